#include "Runtime/Rendering/Renderer.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Rendering/MaterialPropertyBinding.h"

PPtr<Material> Renderer::GetMaterial(int32_t index) const
{
    if (index < 0 || (size_t)index >= m_Materials.size())
        return PPtr<Material>();
    return m_Materials[index];
}

void Renderer::SetMaterial(PPtr<Material> material, int32_t index)
{
    if (index < 0)
    {
        ErrorStringObject("Material index out of range.", GetInstanceID());
        return;
    }
    if ((size_t)index >= m_Materials.size())
        m_Materials.resize_initialized((size_t)index + 1, PPtr<Material>());
    m_Materials[index] = material;
}

void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    m_Materials.resize_initialized((size_t)count, PPtr<Material>());
}

// The renderer module owns the binding that lets animation drive material properties.
static RegisterRuntimeInitializeAndCleanup s_MaterialPropertyBindingRegistration(
    InitializeMaterialPropertyAnimationBinding, CleanupMaterialPropertyAnimationBinding);
