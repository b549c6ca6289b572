#include "Runtime/Shaders/ShadersModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Shaders/GraphicsSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"

void RegisterModule_Shaders()
{
    SetCoreClassCallbacks(ClassID_GraphicsSettings, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Material, &Material::RegisterClass, nullptr, nullptr, nullptr);
    // The graphics device reads property values only through the shader layer's lookups.
    ShaderLang::InstallDeviceValueLookups();
}
