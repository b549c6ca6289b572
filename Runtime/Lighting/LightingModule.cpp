/*
 * Connects the lighting and culling code to the rest of the player through tables of function
 * pointers. RegisterModule_Lighting sets the class callbacks first, then fills the render loop,
 * light effect, scene and frame step tables, so callers reach this layer without naming its types.
 * The scene adapters look up the current scene registry on every call and keep no pointer to it,
 * so the tables can be filled before a registry exists and stay usable after it is gone.
 */
#include "Runtime/Lighting/LightingModule.h"

#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/DeferredLightSetup.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightSelection.h"
#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Lighting/ScreenSpaceShadows.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Lighting/ShadowCulling.h"
#include "Runtime/Lighting/ShadowKeywords.h"
#include "Runtime/Lighting/ShadowMaps.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Halo.h"
#include "Runtime/Rendering/IntermediateRenderers.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"

// Declared here by hand because only their addresses are needed: RegisterModule_Lighting hands
// them to AddModuleICallRegistration and does not call them itself.
void RegisterGizmoBindings();
void RegisterLensFlareBindings();
void RegisterLightBindings();
void RegisterLightProbeGroupBindings();
void RegisterLightProbesBindings();
void RegisterLODGroupBindings();
void RegisterRenderSettingsBindings();
void RegisterSceneComponentBindings();

namespace
{
// Every hook tolerates a missing registry (before the class callbacks ran, after cleanup).
SceneHandle AddRenderer(Renderer& renderer)
{
    Scene* scene = GetScenePtr();
    // Without a registry the renderer is not remembered for later: the caller gets
    // kInvalidSceneHandle and has to add it again once a registry exists.
    return scene != nullptr ? scene->AddRenderer(renderer) : kInvalidSceneHandle;
}

RendererBase* RemoveRenderer(SceneHandle handle)
{
    Scene* scene = GetScenePtr();
    // Null here can simply mean that there is no registry, so callers must check the result before
    // using it.
    return scene != nullptr ? scene->RemoveRenderer(handle) : nullptr;
}

SceneNode* GetNode(SceneHandle handle)
{
    Scene* scene = GetScenePtr();
    return scene != nullptr ? scene->GetNode(handle) : nullptr;
}

AABB* GetBounds(SceneHandle handle)
{
    Scene* scene = GetScenePtr();
    return scene != nullptr ? scene->GetBoundsEntry(handle) : nullptr;
}

void QueueDirtyBounds(SceneHandle handle)
{
    if (Scene* scene = GetScenePtr())
        scene->QueueDirtyBounds(handle);
}

void InitializeOcclusionDataIfDirty()
{
    if (Scene* scene = GetScenePtr())
        scene->InitializeOcclusionDataIfDirty();
}

void RefreshQueuedBounds()
{
    // Works off the handles that QueueDirtyBounds collected; until this runs, a queued renderer's
    // bounds entry may still be the old one.
    if (Scene* scene = GetScenePtr())
        scene->RecalculateDirtyBounds();
}

void ApplyPendingRemovals()
{
    if (Scene* scene = GetScenePtr())
        scene->ApplyPendingRemovals();
}

void BeginFrameVisibility()
{
    if (Scene* scene = GetScenePtr())
        scene->NotifyInvisible();
}

// The render settings' part of the render loops: ambient for the passes and the device.
ColorRGBAf LevelAmbientLight()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Without settings the passes get black with zero alpha, so ambient adds no light.
    return settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0);
}

void SetupLevelAmbient()
{
    // Without settings the device keeps whatever ambient state it already had, unlike
    // LevelAmbientLight, which reports black.
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
}

void* PrepareCameraShadowCulling(Camera& camera, CullResults& results)
{
    return PrepareShadowCulling(camera, results);
}

// Lights reach the level's halo list through these.
void* LevelHaloManager()
{
    // The manager travels through the effects table as an untyped pointer. The three functions
    // below cast it straight back to HaloManager, so they must be given only the pointer returned
    // here.
    return GetHaloManager();
}

int32_t AddLightHalo(void* manager)
{
    // The returned number is the handle that UpdateLightHalo and RemoveLightHalo expect later,
    // together with the same manager.
    return static_cast<HaloManager*>(manager)->AddHalo();
}

void UpdateLightHalo(void* manager, int32_t handle, const Vector3f& position, const ColorRGBA32& color, float size,
                     uint32_t layerMask)
{
    static_cast<HaloManager*>(manager)->UpdateHalo(handle, position, color, size, layerMask);
}

void RemoveLightHalo(void* manager, int32_t handle)
{
    static_cast<HaloManager*>(manager)->RemoveHalo(handle);
}

void SceneEndFrame()
{
    // This is the one adapter that still does work without a registry: the free function takes
    // over, so the frame-end clearing of intermediate renderers happens in both cases.
    if (Scene* scene = GetScenePtr())
        scene->ClearIntermediateRenderers();
    else
        ClearIntermediateRenderersAtFrameEnd();
}
} // namespace

// Writes straight into the shared table, so each entry takes effect at once and entries not named
// here keep their value. Calling it again stores the same pointers, which lets tests and
// RegisterModule_Lighting both use it.
void InstallSceneHooks()
{
    SceneHooks& hooks = GetSceneHooks();
    hooks.addRenderer = &AddRenderer;
    hooks.removeRenderer = &RemoveRenderer;
    hooks.getNode = &GetNode;
    hooks.getBounds = &GetBounds;
    hooks.queueDirtyBounds = &QueueDirtyBounds;
    hooks.initializeOcclusionDataIfDirty = &InitializeOcclusionDataIfDirty;
    hooks.refreshQueuedBounds = &RefreshQueuedBounds;
    hooks.cullScene = &CullScene;
    hooks.prepareShadowCulling = &PrepareCameraShadowCulling;
    hooks.executeCulling = &ExecuteSceneCulling;
    hooks.applyPendingRemovals = &ApplyPendingRemovals;
}

// Works on a local copy of the render loop table and publishes it with one call near the end. The
// skybox, fog and halo hooks live in places of their own and are set directly.
void InstallLightingHooks()
{
    // Keeps what other parts of this layer installed.
    RenderLoopLightingHooks hooks = GetRenderLoopLightingHooks();
    hooks.getAmbientLight = &LevelAmbientLight;
    hooks.setupAmbient = &SetupLevelAmbient;
    // This and the other installers that take the table write to the local copy, so they must run
    // before SetRenderLoopLightingHooks; entries added to the copy after that call would not reach
    // the render loops.
    InstallLightSelectionHooks(hooks);
    InstallDeferredLightHooks(hooks);
    hooks.checkPlatformSupportsShadows = &CheckPlatformSupportsShadows;
    hooks.areSoftShadowsEnabled = &GetSoftShadowsEnabled;
    hooks.setNoShadowsKeywords = &SetNoShadowsKeywords;
    hooks.setShadowKeywords = &SetShadowsKeywords;
    hooks.blurScreenSpaceShadows = &BlurActiveLightScreenSpaceShadows;
    InstallShadowMapHooks(hooks);
    // Publishes the finished copy, replacing the table as a whole. Entries from other installers
    // survive because the copy started from the current table.
    SetRenderLoopLightingHooks(hooks);
    // Passes that fog with the scene's settings read the render settings' active mode.
    ShaderLang::SetSceneFogModeGetter(&GetActiveFogMode);
    InstallSkyboxHooks();
    // A reference to the shared table, so these four assignments need no publishing step. They
    // belong together, since the last three rely on the pointer type that the first one returns.
    LightEffectManagers& effects = GetLightEffectManagers();
    effects.getHaloManager = &LevelHaloManager;
    effects.addHalo = &AddLightHalo;
    effects.updateHalo = &UpdateLightHalo;
    effects.removeHalo = &RemoveLightHalo;
}

// The four function arguments of SetCoreClassCallbacks are, in order, register, initialize,
// post-initialize and cleanup; nullptr marks a stage the class does not use. RenderSettings is the
// one class here that uses all four.
void RegisterModule_Lighting()
{
    SetCoreClassCallbacks(ClassID_Light, &Light::RegisterClass, &Light::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_RenderSettings, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass,
                          &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass);
    SetCoreClassCallbacks(ClassID_Skybox, &Skybox::RegisterClass, nullptr, nullptr, nullptr);
    // Comes before InstallLightingHooks so that the keywords are set up before this function
    // publishes the hooks that switch them.
    InitializeShadowKeywords();
    InstallLightingHooks();
    SetCoreClassCallbacks(ClassID_SceneSettings, &SceneSettings::RegisterClass, &SceneSettings::InitializeClass,
                          nullptr, &SceneSettings::CleanupClass);
    SetCoreClassCallbacks(ClassID_LightProbes, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_LODGroup, &LODGroup::RegisterClass, &LODGroup::InitializeClass, nullptr,
                          &LODGroup::CleanupClass);
    InstallLODGroupHooks();
    SetCoreClassCallbacks(ClassID_OcclusionArea, &OcclusionArea::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_OcclusionPortal, &OcclusionPortal::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_WindZone, &WindZone::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Projector, &Projector::RegisterClass, &Projector::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Flare, &Flare::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_LensFlare, &LensFlare::RegisterClass, &LensFlare::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_FlareLayer, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
    InstallLensFlareHooks();
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    // The hook tables can be filled repeatedly because each assignment overwrites the last, but
    // these calls add entries, so a second pass is kept out by the flag.
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterLODGroupBindings);
        AddModuleICallRegistration(&RegisterLensFlareBindings);
        AddModuleICallRegistration(&RegisterRenderSettingsBindings);
        AddModuleICallRegistration(&RegisterSceneComponentBindings);
        AddModuleICallRegistration(&RegisterLightBindings);
        AddModuleICallRegistration(&RegisterLightProbesBindings);
        AddModuleICallRegistration(&RegisterGizmoBindings);
        AddModuleICallRegistration(&RegisterLightProbeGroupBindings);
    }
    s_CallsAdded = true;
    InstallSceneHooks();
    // The frame steps are the player's way into the registry: the first marks the start of a
    // frame's visibility, the second clears the intermediate renderers at its end.
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.beginFrameVisibility = &BeginFrameVisibility;
    steps.sceneEndFrame = &SceneEndFrame;
}
