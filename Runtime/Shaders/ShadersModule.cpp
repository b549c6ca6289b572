#include "Runtime/Shaders/ShadersModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Shaders/GraphicsSettings.h"
#include "Runtime/Shaders/Material.h"

void RegisterModule_Shaders()
{
    SetCoreClassCallbacks(ClassID_GraphicsSettings, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Material, &Material::RegisterClass, nullptr, nullptr, nullptr);
}
