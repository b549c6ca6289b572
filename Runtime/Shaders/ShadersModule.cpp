#include "Runtime/Shaders/ShadersModule.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBindings.h"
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
    Shader::DestroyDefaultRuntimeShader(true);
    CleanupFastPropertyNames();
    CleanupShaderKeywords();
    ShaderLang::CleanupShaderTagNames();
}
RegisterRuntimeInitializeAndCleanup s_ShaderNamesCleanup(&InitializeShaderSystem, &CleanupShaderSystemNames);

template<class Operation>
void ForEachMaterial(Operation operation)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Material, &materials, false);
    for (Object* object : materials)
        operation(*static_cast<Material*>(object));
}

// After every object was unloaded, the materials that remain rebuild their sheets on next use.
void InvalidateMaterialPropertySheets()
{
    ForEachMaterial([](Material& material) { material.InvalidatePropertySheet(); });
}

void ClearMaterialPassCaches()
{
    ForEachMaterial([](Material& material) { material.ClearPassCache(); });
}

// Programs and combiners belong to the device: every runtime shader, the default one too, goes
// before it is destroyed; the restore parses them again.
void ReleaseShadersBeforeDeviceTearDown()
{
    Shader::DropAllRuntimeShaders();
    Shader::DestroyDefaultRuntimeShader(false);
}

// Class clean-up runs before the engine destroys the device: the default shader's combiners go to
// the device that made them.
void DestroyDefaultShaderWithDevice()
{
    Shader::DestroyDefaultRuntimeShader(false);
}

void RestoreShadersAfterDeviceReset(uint32_t restoreFlags)
{
    if (restoreFlags & kGfxRestoreShaderPrograms)
        Shader::ReloadAll();
}
} // namespace

void RegisterModule_Shaders()
{
    SetCoreClassCallbacks(ClassID_Material, &Material::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Shader, &Shader::RegisterClass, nullptr, nullptr, &DestroyDefaultShaderWithDevice);
    SetCoreClassCallbacks(ClassID_CGProgram, &CGProgram::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_ScriptMapper, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_ComputeShader, &ComputeShader::RegisterClass, nullptr, nullptr, nullptr);
    InstallComputeShaderDeviceCallbacks();
    AddGfxDeviceTearDownCallback(&ReleaseShadersBeforeDeviceTearDown);
    AddGfxDeviceRestoreCallback(&RestoreShadersAfterDeviceReset);
    GetGfxDeviceReloadHooks().reloadAllShaders = &Shader::ReloadAll;
    // The graphics device reads property values only through the shader layer's lookups.
    ShaderLang::InstallDeviceValueLookups();
    GetLevelLoadingHooks().forgetGrabTextures = &ShaderLang::ForgetGrabTextures;
    GetLevelLoadingHooks().resetMaterialPropertyCaches = &InvalidateMaterialPropertySheets;
    SetClearMaterialPassCachesFunction(&ClearMaterialPassCaches);
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterShaderBindings);
        AddModuleICallRegistration(&RegisterComputeShaderBindings);
    }
    s_CallsAdded = true;
}
