#include "Runtime/Lighting/LightingModule.h"

#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/IntermediateRenderers.h"
#include "Runtime/Rendering/SceneHooks.h"

namespace
{
// Every hook tolerates a missing registry (before the class callbacks ran, after cleanup).
SceneHandle AddRenderer(Renderer& renderer)
{
    Scene* scene = GetScenePtr();
    return scene != nullptr ? scene->AddRenderer(renderer) : kInvalidSceneHandle;
}

RendererBase* RemoveRenderer(SceneHandle handle)
{
    Scene* scene = GetScenePtr();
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

void SceneEndFrame()
{
    if (Scene* scene = GetScenePtr())
        scene->ClearIntermediateRenderers();
    else
        GetFrameIntermediateRenderers().Clear(0);
}
} // namespace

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
    hooks.executeCulling = &ExecuteSceneCulling;
    hooks.applyPendingRemovals = &ApplyPendingRemovals;
}

void RegisterModule_Lighting()
{
    SetCoreClassCallbacks(ClassID_SceneSettings, &SceneSettings::RegisterClass, &SceneSettings::InitializeClass,
                          nullptr, &SceneSettings::CleanupClass);
    SetCoreClassCallbacks(ClassID_LightProbes, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
    InstallSceneHooks();
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.beginFrameVisibility = &BeginFrameVisibility;
    steps.sceneEndFrame = &SceneEndFrame;
}
