/*
 * Fetches the settings from their manager slot, giving null for an empty slot or an object of
 * another class.
 */
#include "Runtime/Shaders/GraphicsSettings.h"

#include "Runtime/Objects/ManagerContext.h"

GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_GraphicsSettings))
        return nullptr;
    return static_cast<GraphicsSettings*>(manager);
}
