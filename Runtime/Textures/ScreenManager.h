#pragma once
// The screen: its size and full-screen state, focus, and the mouse cursor's visibility and lock.
// This base is the screen without a display (batch mode, runs without a display); the player's
// window layer derives from it to apply the same requests to its window.
#include <cstddef>
#include <cstdint>
#include <vector>

class ScreenManager
{
public:
    struct DisplayMode
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t refreshRate = 0; // 0: the display does not say
    };

    ScreenManager() {}
    virtual ~ScreenManager() {}
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The value behind the script property Screen.showCursor; shown at start.
    virtual bool GetShowCursor() const { return m_ShowCursor; }
    virtual void SetShowCursor(bool show) { m_ShowCursor = show; }
    void ShowCursor(bool show) { SetShowCursor(show); }

    // The screen in pixels; the script API's Screen reads it through the application services.
    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    bool IsFullScreen() const { return m_FullScreen; }
    // Applies the resolution at once; false when the screen refuses it. Without a display the size
    // is recorded as asked (sizes below 1 are refused).
    virtual bool SwitchResolutionNow(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // The batch-mode screen: 640 x 480, windowed, no display.
    void SetupBatchModeScreen();
    // The display's current mode (no display: 0 x 0 at refresh rate 0).
    virtual DisplayMode GetDisplayMode() const { return DisplayMode(); }

    virtual bool HasFocus() const { return m_HasFocus; }
    void SetHasFocus(bool focus) { m_HasFocus = focus; }

    // The display's refresh rate in Hz; 0 when unknown (no display).
    virtual int32_t GetRefreshRate() const { return GetDisplayMode().refreshRate; }
    // Whether the mouse is over the window; the frame loop sets it every frame.
    bool IsMouseInWindow() const { return m_MouseInWindow; }
    bool GetMouseInWindow() const { return m_MouseInWindow; }
    virtual void SetMouseInWindow(bool inside) { m_MouseInWindow = inside; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Disallowing also releases a held lock.
    virtual void SetAllowCursorLock(bool allow);
    bool GetLockCursor() const { return m_LockCursor; }
    // A lock is taken only while locking is allowed.
    virtual void LockCursor(bool lock);

    // A script's resolution request. Without a display it is applied at once; a window system keeps
    // it and applies it at the end of the frame (ApplyRequestedResolution).
    virtual void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
    {
        SwitchResolutionNow(width, height, fullScreen, refreshRate);
    }
    // The end of the frame: a resolution request takes effect (nothing to do without a window).
    virtual void ApplyRequestedResolution() {}
    // Render pixels per window point (the mouse's coordinates): (1, 1) without a window or when the
    // frame is drawn at the window's size; other values while a smaller frame is stretched.
    virtual void GetRenderToWindowScale(float& x, float& y) const { x = y = 1.0f; }
    // The display modes a player may choose, sorted by width then height (none without a display).
    virtual std::vector<DisplayMode> GetResolutions() const { return std::vector<DisplayMode>(); }
    // The mode at an index of that list (a stored choice, a script's): false, with mode untouched,
    // for an index that names no mode.
    bool GetResolutionAt(int64_t index, DisplayMode& mode) const
    {
        const std::vector<DisplayMode> modes = GetResolutions();
        if (index < 0 || (uint64_t)index >= modes.size())
            return false;
        mode = modes[(size_t)index];
        return true;
    }

    // Called after every resolution switch a window system makes (the input layer resets its
    // state there); null for none.
    typedef void (*ResolutionChangedCallback)();
    void SetResolutionChangedCallback(ResolutionChangedCallback callback) { m_ResolutionChanged = callback; }
    ResolutionChangedCallback GetResolutionChangedCallback() const { return m_ResolutionChanged; }
    // Before a present: the window system gets the frame to show (nothing without a window).
    virtual void SetupScreenBlit() {}

private:
    ResolutionChangedCallback m_ResolutionChanged = nullptr;
    bool m_ShowCursor = true;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_FullScreen = false;
    bool m_HasFocus = true;
    bool m_MouseInWindow = false;
    bool m_AllowCursorLock = false;
    bool m_LockCursor = false;
};

// The process-wide screen manager; the built-in one until the platform installs its own.
ScreenManager& GetScreenManager();
// The caller keeps ownership; null goes back to the built-in one.
void SetScreenManager(ScreenManager* manager);
// The installed screen manager, null while the built-in one serves.
ScreenManager* GetInstalledScreenManager();
