#include "Runtime/Player/SettingsModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"

// Defined beside the bindings.
void RegisterQualitySettingsBindings();

namespace
{
void NoClassWork()
{
}
}

void RegisterModule_Settings()
{
    SetCoreClassCallbacks(ClassID_BuildSettings, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_PlayerSettings, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                          &PlayerSettings::PostInitializeClass, nullptr);
    SetCoreClassCallbacks(ClassID_QualitySettings, &QualitySettings::RegisterClass, &NoClassWork, nullptr,
                          &NoClassWork);
    SetCoreClassCallbacks(ClassID_ResourceManager, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
    // Read from the shared-assets files by the level loads, beside the settings of "mainData".
    RegisterPreloadDataClass();
    // Packages loaded at run time describe themselves with one; its look-up serves the asynchronous
    // asset loads.
    RegisterAssetBundleClass();
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
        AddModuleICallRegistration(&RegisterQualitySettingsBindings);
    s_CallsAdded = true;
}
