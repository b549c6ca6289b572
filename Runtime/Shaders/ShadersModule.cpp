#include "Runtime/Shaders/ShadersModule.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"

namespace
{
// Names are interned from static initialisers before the run time starts; the global sheet and
// default texture slots are made when it starts, and they and the shader system's names go when
// it ends.
void InitializeShaderSystem()
{
    ShaderLang::InitializeShaderLang();
}

void CleanupShaderSystemNames()
{
    ShaderLang::CleanupShaderLang();
    CleanupFastPropertyNames();
    CleanupShaderKeywords();
    ShaderLang::CleanupShaderTagNames();
}
RegisterRuntimeInitializeAndCleanup s_ShaderNamesCleanup(&InitializeShaderSystem, &CleanupShaderSystemNames);
} // namespace

void RegisterModule_Shaders()
{
    SetCoreClassCallbacks(ClassID_Material, &Material::RegisterClass, nullptr, nullptr, nullptr);
    // The graphics device reads property values only through the shader layer's lookups.
    ShaderLang::InstallDeviceValueLookups();
    GetLevelLoadingHooks().forgetGrabTextures = &ShaderLang::ForgetGrabTextures;
}
