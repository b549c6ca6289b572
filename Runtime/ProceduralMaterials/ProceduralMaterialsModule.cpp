#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"

#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralScriptBindings.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Texture.h"

namespace
{
void RegisterProceduralClasses()
{
    Object::RegisterClassCallbacks(ClassID_SubstanceArchive, &SubstanceArchive::RegisterClass, nullptr,
                                   &SubstanceArchive::PostInitializeClass, &SubstanceArchive::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_ProceduralMaterial, &ProceduralMaterial::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_ProceduralTexture, &ProceduralTexture::RegisterClass, nullptr, nullptr, nullptr);
}

void UpdateProceduralMaterials()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update();
}

void StartLoadBatch()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->NextLoadBatch();
}

void WaitForLoadBatch()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForLoadBatch(nullptr);
}
} // namespace

void RegisterModule_ProceduralMaterials()
{
    AddModuleClassRegistration(&RegisterProceduralClasses);
    GetPlayerFrameSteps().updateProceduralMaterials = &UpdateProceduralMaterials;
    GetLevelLoadingHooks().startLoadBatch = &StartLoadBatch;
    GetLevelLoadingHooks().waitForLoadBatch = &WaitForLoadBatch;
    SetProceduralTextureReloadHook(&ProceduralMaterial::ReloadAll);
    InstallProceduralScriptBindings();
}
