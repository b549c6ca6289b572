#pragma once
// The screen of an interactive run without a display: no window, but the context's offscreen
// screen takes every size the settings and scripts ask for, as a window would (batch mode keeps
// the base manager's fixed screen).
#include "Runtime/Textures/ScreenManager.h"

class OffscreenScreenManager : public ScreenManager
{
public:
    // Resizes the current context's offscreen screen and tells the device, the render manager and
    // the player preferences; sizes below 1 or above the device's texture limit are refused.
    bool SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
};
