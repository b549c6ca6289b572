/*
 * Serializes the list of always-included shaders and answers lookups against it, by instance ID or
 * by index. The membership test compares stored IDs and resolves nothing, while the indexed getter
 * turns the stored ID into an object.
 */
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(GraphicsSettings)

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
}

bool GraphicsSettings::IsAlwaysIncludedShader(int32_t instanceID) const
{
    for (const ShaderReference& shader : m_AlwaysIncludedShaders)
    {
        if (shader.GetInstanceID() == instanceID)
            return true;
    }
    return false;
}

Shader* GraphicsSettings::GetAlwaysIncludedShader(size_t index) const
{
    if (index >= m_AlwaysIncludedShaders.size())
        return nullptr;
    return CastInstanceIDToObject<Shader>(m_AlwaysIncludedShaders[index].GetInstanceID());
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    // The context hands back a plain Object, so the class ID is checked before the downcast; a
    // manager of another class gives null.
    if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_GraphicsSettings))
        return nullptr;
    return static_cast<GraphicsSettings*>(manager);
}
