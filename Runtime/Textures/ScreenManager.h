#pragma once
// The screen: window size and the mouse cursor's visibility. The platform layer derives from it to
// apply the cursor settings to its window system.
#include <cstdint>

class ScreenManager
{
public:
    ScreenManager() {}
    virtual ~ScreenManager() {}
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The value behind the script property Screen.showCursor; shown at start.
    virtual bool GetShowCursor() const { return m_ShowCursor; }
    virtual void SetShowCursor(bool show) { m_ShowCursor = show; }

    // The screen in pixels (the shell's answer through the application services).
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    // The display's refresh rate in Hz; 0 when unknown (no display).
    virtual int32_t GetRefreshRate() const { return 0; }
    // Whether the mouse is over the window; the frame loop sets it every frame.
    bool IsMouseInWindow() const { return m_MouseInWindow; }
    virtual void SetMouseInWindow(bool inside) { m_MouseInWindow = inside; }
    // The end of the frame: a resolution request takes effect (nothing to do without a window).
    virtual void ApplyRequestedResolution() {}
    // Before a present: the window system gets the frame to show (nothing without a window).
    virtual void SetupScreenBlit() {}

private:
    bool m_ShowCursor = true;
    bool m_MouseInWindow = false;
};

// The process-wide screen manager; the built-in one until the platform installs its own.
ScreenManager& GetScreenManager();
// The caller keeps ownership; null goes back to the built-in one.
void SetScreenManager(ScreenManager* manager);
