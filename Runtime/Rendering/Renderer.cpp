#include "Runtime/Rendering/Renderer.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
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

int32_t Renderer::GetLayer() const
{
    const GameObject* go = const_cast<Renderer*>(this)->GetGameObjectPtr();
    return go != nullptr ? (int32_t)go->GetLayer() : 0;
}

void Renderer::UpdateTransformInfo()
{
    m_WorldMatrix.SetIdentity();
    m_TransformType = kNoScale;
    m_InverseScale = 1.0f;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    if (transform != nullptr)
    {
        m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
        if ((m_TransformType & kUniformScale) != 0)
        {
            const float scale = Magnitude(m_WorldMatrix.GetAxisX());
            m_InverseScale = scale > 0.0f ? 1.0f / scale : 1.0f;
        }
    }
    if (m_BoundsDirty)
        m_LocalAABB = ComputeLocalBounds();
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

// The renderer module owns the binding that lets animation drive material properties.
static RegisterRuntimeInitializeAndCleanup s_MaterialPropertyBindingRegistration(
    InitializeMaterialPropertyAnimationBinding, CleanupMaterialPropertyAnimationBinding);
