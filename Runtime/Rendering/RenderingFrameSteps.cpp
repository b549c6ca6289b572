#include "Runtime/Rendering/RenderingFrameSteps.h"

#include <vector>

#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Screenshot.h"

namespace
{
std::vector<int32_t> s_CaptureCameras;

void UpdateAllRenderersStep()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->UpdateAllRenderers();
}

void RenderOffscreenCamerasStep()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderCamerasStep()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}

void ClearFrameIntermediateRenderersStep()
{
    ClearIntermediateRenderersAtFrameEnd();
}

// The cameras of the enlarged capture are the on-screen cameras when it begins.
void BeginCapture(int32_t)
{
    s_CaptureCameras.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
        s_CaptureCameras.assign(manager->GetOnscreenCameras().begin(), manager->GetOnscreenCameras().end());
}

void JitterCameras(float dx, float dy)
{
    for (int32_t id : s_CaptureCameras)
    {
        // A camera destroyed between the tiles is skipped.
        Camera* camera = PPtr<Camera>::Deref(id);
        if (camera == nullptr)
            continue;
        // Each tile starts again from the automatic projection.
        camera->ResetProjectionMatrix();
        const Rectf rect = camera->GetScreenViewportRect();
        Matrix4x4f projection = camera->GetProjectionMatrix();
        JitterProjectionMatrix(projection, camera->GetOrthographic(), dx, dy, rect.width * 0.5f, rect.height * 0.5f);
        camera->SetProjectionMatrix(projection);
    }
}

void EndCapture()
{
    for (int32_t id : s_CaptureCameras)
    {
        if (Camera* camera = PPtr<Camera>::Deref(id))
            camera->SetNormalizedViewportRect(camera->GetNormalizedViewportRect());
    }
    s_CaptureCameras.clear();
}
} // namespace

void InstallRenderingFrameSteps()
{
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.renderManagerEndFrameUpdate = &UpdateAllRenderersStep;
    steps.renderOffscreenCameras = &RenderOffscreenCamerasStep;
    steps.renderCameras = &RenderCamerasStep;
    // The scene registry owns the end of the frame once its library is linked; it clears this
    // list there too.
    if (steps.sceneEndFrame == nullptr)
        steps.sceneEndFrame = &ClearFrameIntermediateRenderersStep;
    SuperSizeCaptureHooks hooks;
    hooks.begin = &BeginCapture;
    hooks.jitter = &JitterCameras;
    hooks.end = &EndCapture;
    SetSuperSizeCaptureHooks(hooks);
}
