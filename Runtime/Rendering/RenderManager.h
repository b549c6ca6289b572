#pragma once
// The global owner of the cameras' rendering order: the enabled cameras in two depth-ordered lists
// (on-screen, and off-screen for cameras with a target texture), rendered once per frame by the
// player loop. Cameras added or removed while a list is rendered are queued until it is done. It
// also keeps the window rectangle, the pixel viewport of the camera last set up, the objects drawn
// at a fixed render-queue position and the behaviours that receive "OnRenderObject".
#include <cstdint>
#include <list>
#include <map>

#include "Runtime/Math/RectInt.h"
#include "Runtime/Math/Rectf.h"

class Camera;
struct CullResults;

// An object the render loops call with the camera's culling results at its render queue (halos,
// projectors).
class CustomRenderCallback
{
public:
    virtual ~CustomRenderCallback() {}
    virtual void RenderCustom(CullResults& cullResults) = 0;
};

class RenderManager
{
public:
    typedef std::list<int32_t> CameraList;
    typedef std::multimap<int32_t, CustomRenderCallback*> CustomRenderCallbacks;

    RenderManager() = default;
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // The camera calls these when it is enabled or disabled (and around depth or target changes).
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // Removals first, then additions.
    void ApplyPendingCameraChanges();

    void RenderCameras();
    // Leaves the current viewport as it found it.
    void RenderOffscreenCameras();
    // The renderers' pending scene updates (registration, bounds), before any camera culls.
    void UpdateAllRenderers();

    // Resolved by instance ID (loading it when it is in an asset file); null when gone.
    Camera* GetCurrentCamera() const;
    int32_t GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);
    void SetCurrentCameraID(int32_t instanceID) { m_CurrentCamera = instanceID; }

    // Cameras with an implicit aspect follow the new size.
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const int32_t* GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const int32_t viewport[4]);
    // The pixel rectangle of the camera set up last.
    void SetCurrentViewport(const RectInt& viewport);

    // Same queue: registration order.
    void AddCustomRenderCallback(CustomRenderCallback* callback, int32_t renderQueue);
    void RemoveCustomRenderCallbacks(CustomRenderCallback* callback);
    const CustomRenderCallbacks& GetCustomRenderCallbacks() const { return m_CustomCallbacks; }

    // Calls the behaviours in the list when the call starts, oldest first.
    void InvokeOnRenderObjectCallbacks();

    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsRendering() const { return m_InsideRenderOrCull; }

private:
    void RenderCameraList(CameraList& cameras, bool onscreen);

    int32_t m_CurrentCamera = 0;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    Rectf m_WindowRect = Rectf(0, 0, 128, 128);
    int32_t m_CurrentViewport[4] = {0, 0, 128, 128};
    CustomRenderCallbacks m_CustomCallbacks;
};

// Work of a higher layer that runs on worker threads and changes what is drawn (the particle
// updates) must be complete before the renderers are updated and the cameras render; that layer
// installs its wait here. Null: nothing to wait for.
typedef void RenderingJobsSyncFunction();
void SetRenderingJobsSyncHook(RenderingJobsSyncFunction* sync);

// Null before the class hooks created it and after they destroyed it.
RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();
// The graphics settings class hooks.
void InitializeRenderManager();
void CleanupRenderManager();
