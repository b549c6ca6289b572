#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Rendering/SceneHooks.h"

namespace
{
RenderManager* s_RenderManager = nullptr;
RenderingJobsSyncFunction* s_RenderingJobsSync = nullptr;

void SyncJobsBeforeRendering()
{
    if (s_RenderingJobsSync != nullptr)
        s_RenderingJobsSync();
}

Camera* ResolveCamera(int32_t instanceID)
{
    return PPtr<Camera>::Deref(instanceID);
}

void EraseID(RenderManager::CameraList& list, int32_t id)
{
    list.remove(id);
}
} // namespace

RenderManager::~RenderManager() = default;

void SetRenderingJobsSyncHook(RenderingJobsSyncFunction* sync)
{
    s_RenderingJobsSync = sync;
}

void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRenderOrCull)
    {
        EraseID(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    EraseID(m_CamerasToAdd, id);
    EraseID(m_CamerasToRemove, id);
    EraseID(m_Cameras, id);
    EraseID(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;

    CameraList& list = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // Equal depths keep the order of addition: insert before the first deeper camera only.
    auto at = list.begin();
    for (; at != list.end(); ++at)
    {
        const Camera* other = ResolveCamera(*at);
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    list.insert(at, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t id = camera != nullptr ? camera->GetInstanceID() : 0;
    EraseID(m_CamerasToAdd, id);
    EraseID(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
    {
        m_CamerasToRemove.push_back(id);
    }
    else
    {
        EraseID(m_Cameras, id);
        EraseID(m_OffscreenCameras, id);
    }
    Camera* current = GetCurrentCamera();
    if (current != nullptr && current == camera)
        m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

void RenderManager::ApplyPendingCameraChanges()
{
    // RemoveCamera edits the pending lists: walk copies.
    const CameraList removals(m_CamerasToRemove);
    for (int32_t id : removals)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr)
        {
            RemoveCamera(camera);
        }
        else
        {
            // Resolving a destroyed camera gives null, which names ID 0: its own ID is erased here
            // so the lists never keep an entry that can no longer be removed.
            EraseID(m_Cameras, id);
            EraseID(m_OffscreenCameras, id);
        }
    }
    m_CamerasToRemove.clear();
    const CameraList additions(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (int32_t id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
    }
}

void RenderManager::RenderCameraList(CameraList& cameras, bool onscreen)
{
    const SceneHooks& scene = GetSceneHooks();
    // The list does not change while the flag is set: additions and removals are queued.
    for (int32_t id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (onscreen && scene.initializeOcclusionDataIfDirty != nullptr)
            scene.initializeOcclusionDataIfDirty();
        m_CurrentCamera = camera != nullptr ? id : 0;
        if (camera != nullptr && camera->GetEnabled())
        {
            // Fresh for each camera; its arrays come from the temporary allocator.
            CullResults results;
            camera->Cull(results);
            // A pre-cull script may have disabled it.
            if (camera->GetEnabled())
                camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        }
        if (onscreen && scene.applyPendingRemovals != nullptr)
            scene.applyPendingRemovals();
    }
}

void RenderManager::RenderCameras()
{
    SyncJobsBeforeRendering();
    m_InsideRenderOrCull = true;
    RenderCameraList(m_Cameras, true);
    m_InsideRenderOrCull = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    SyncJobsBeforeRendering();
    m_InsideRenderOrCull = true;
    int32_t saved[4];
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, saved);
    RenderCameraList(m_OffscreenCameras, false);
    // Off-screen cameras skip the scene's queued removals per camera; without an on-screen camera
    // they would never be applied, and a removed (perhaps destroyed) renderer would keep its node.
    if (!m_OffscreenCameras.empty() && GetSceneHooks().applyPendingRemovals != nullptr)
        GetSceneHooks().applyPendingRemovals();
    SetCurrentViewport(saved);
    m_InsideRenderOrCull = false;
    ApplyPendingCameraChanges();
}

void RenderManager::UpdateAllRenderers()
{
    // Particle jobs move renderer bounds: they are done before the scene takes the updates.
    SyncJobsBeforeRendering();
    Renderer::ProcessPendingSceneUpdates();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (const CameraList* list : {&m_Cameras, &m_OffscreenCameras})
        for (int32_t id : *list)
        {
            if (Camera* camera = ResolveCamera(id))
                camera->UpdateImplicitAspect();
        }
}

void RenderManager::SetCurrentViewport(const int32_t viewport[4])
{
    std::copy(viewport, viewport + 4, m_CurrentViewport);
}

void RenderManager::SetCurrentViewport(const RectInt& viewport)
{
    m_CurrentViewport[0] = viewport.x;
    m_CurrentViewport[1] = viewport.y;
    m_CurrentViewport[2] = viewport.width;
    m_CurrentViewport[3] = viewport.height;
}

void RenderManager::AddCustomRenderCallback(CustomRenderCallback* callback, int32_t renderQueue)
{
    // A multimap inserts after the existing equal keys.
    m_CustomCallbacks.insert(std::make_pair(renderQueue, callback));
}

void RenderManager::RemoveCustomRenderCallbacks(CustomRenderCallback* callback)
{
    for (auto it = m_CustomCallbacks.begin(); it != m_CustomCallbacks.end();)
    {
        if (it->second == callback)
            it = m_CustomCallbacks.erase(it);
        else
            ++it;
    }
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    ScriptBehaviourList& list = GetRenderObjectBehaviours();
    if (list.IsEmpty())
        return;
    // Behaviours link in at the front, so the oldest is last. Snapshot by instance ID: one that
    // joins during a call waits for the next invocation; one destroyed or unlinked before its
    // turn is not called.
    std::vector<int32_t> ids;
    for (ScriptBehaviourListNode* node = list.Begin(); node != list.End(); node = node->next)
    {
        if (node->behaviour != nullptr)
            ids.push_back(node->behaviour->GetInstanceID());
    }
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    {
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>::Deref(*it);
        if (behaviour == nullptr || !behaviour->IsInRenderObjectList())
            continue;
        behaviour->CallOnRenderObject();
    }
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

RenderManager& GetRenderManager()
{
    return *s_RenderManager;
}

void InitializeRenderManager()
{
    if (s_RenderManager != nullptr)
        return;
    s_RenderManager = new RenderManager();
    // The screen may have its size before the render manager exists (it is made when the global
    // managers load); later size changes reach it from the screen manager.
    const ScreenManager& screen = GetScreenManager();
    if (screen.GetWidth() > 0 && screen.GetHeight() > 0)
        s_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, (float)screen.GetWidth(), (float)screen.GetHeight()));
}

void CleanupRenderManager()
{
    delete s_RenderManager;
    s_RenderManager = nullptr;
}
