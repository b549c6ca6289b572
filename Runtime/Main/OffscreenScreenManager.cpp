#include "Runtime/Main/OffscreenScreenManager.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Rendering/RenderManager.h"

bool OffscreenScreenManager::SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    if (width < 1 || height < 1)
        return false;
    if (IsGfxDevice())
    {
        // The screen is a pair of renderbuffers: the driver refuses them past its size limit.
        const int32_t limit = GetGraphicsCaps().maxTextureSize;
        if (width > limit || height > limit)
        {
            WarningStringFormat("The offscreen screen cannot be %d x %d (limit %d); it stays %d x %d", width, height,
                                limit, GetWidth(), GetHeight());
            return false;
        }
        GetGfxDevice().FinishRendering();
        // Resized on this thread: a worker driving the device gives the context up meanwhile.
        ScopedGfxDeviceOwnership ownership;
        SetGraphicsContextScreenSize(GetCurrentGraphicsContext(), width, height);
        for (GfxDevice* device : {&GetRealGfxDevice(), &GetGfxDevice()})
        {
            device->SetCurrentTargetSize(width, height);
            device->GetFrameStats().SetScreenParams(width, height, 4, 4, 4, 0);
        }
        GetGfxDevice().SetViewport(0, 0, width, height);
    }
    ScreenManager::SwitchResolution(width, height, fullScreen, refreshRate);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    PlayerPrefs::SetInt("Screenmanager Resolution Width", width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", fullScreen ? 1 : 0);
    if (DisplayChangeCallback callback = GetDisplayChangeCallback())
        callback();
    return true;
}
