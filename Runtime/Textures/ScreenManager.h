#pragma once
// The screen: its size and full-screen state, the resolution and full-screen changes scripts asked
// for, focus, the mouse cursor's visibility and lock, the sleep timeout and the orientations the
// screen may rotate to. This base is the screen without a display (batch mode, runs without a
// display); the player's window layer derives from it to apply the same requests to its window.
//
// Requests are recorded and carried out once per frame after rendering (ApplyPendingRequests), so
// a script that changes the resolution in the middle of a frame does not disturb that frame.
#include <cstddef>
#include <cstdint>
#include <vector>

class ScreenManager
{
public:
    struct Resolution
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t refreshRate = 0; // 0: the display does not say
    };

    // Auto-rotation bits.
    enum
    {
        kAutorotateToPortrait = 1,
        kAutorotateToPortraitUpsideDown = 2,
        kAutorotateToLandscapeLeft = 4,
        kAutorotateToLandscapeRight = 8,
    };

    ScreenManager() {}
    virtual ~ScreenManager() {}
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Carries out the recorded requests: a size (with its full-screen part), else a full-screen
    // change alone; every request is cleared afterwards.
    virtual void ApplyPendingRequests();
    // Applies the resolution at once; false when the screen refuses it. Without a display the size
    // is recorded as asked (sizes below 1 are refused).
    virtual bool SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // The display modes a player may choose, sorted by width then height (none without a display).
    virtual std::vector<Resolution> GetResolutionList() const { return std::vector<Resolution>(); }
    // The display's current mode (no display: 0 x 0 at refresh rate 0).
    virtual Resolution GetCurrentResolution() const { return Resolution(); }

    // The value behind the script property Screen.showCursor; shown at start.
    virtual bool GetShowCursor() const { return m_ShowCursor; }
    virtual void SetShowCursor(bool show) { m_ShowCursor = show; }
    void ShowCursor(bool show) { SetShowCursor(show); }
    virtual bool GetLockCursor() const { return m_LockCursor; }
    // A lock is taken only while locking is allowed.
    virtual void SetLockCursor(bool lock);

    virtual bool GetPlatformFlag() const { return true; }
    virtual void SetPlatformFlag(bool) {}
    // Seconds without input before the display may sleep; -1: never.
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t) {}

    virtual bool HasWindowFocus() const { return m_HasFocus; }
    virtual void SetWindowFocus(bool) {}
    void SetHasFocus(bool focus) { m_HasFocus = focus; }

    // Whether the mouse is over the window; the frame loop sets it every frame. Setting it applies
    // the cursor's visibility again.
    virtual bool GetCursorInWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInWindow(bool inside);

    // The screen in pixels.
    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    // Dots per inch; 0 when unknown.
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetFullScreen() const { return m_FullScreen; }
    virtual int32_t GetOrientation() const { return m_Orientation; }
    virtual void SetOrientation(int32_t orientation) { m_Orientation = orientation; }
    // Stores a size given in floats, rounded to whole pixels; negative, non-finite or too large
    // sizes are refused (the size stays).
    virtual void SetSizeFromFloat(float width, float height);

    // --- Requests (carried out by ApplyPendingRequests) ---
    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    void RequestFullScreen(bool fullScreen) { m_RequestedFullScreen = fullScreen ? 1 : 0; }
    bool IsFullScreenRequested() const { return m_RequestedFullScreen == 1; }
    int32_t GetRequestedWidth() const { return m_RequestedWidth; }
    int32_t GetRequestedHeight() const { return m_RequestedHeight; }
    // -1: none, else 0 or 1.
    int32_t GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int32_t GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    // Switches to or from full screen at once at the current size (when it changes).
    void SetFullScreenImmediate(bool fullScreen);

    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Disallowing also releases a held lock.
    virtual void SetAllowCursorLock(bool allow);
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }
    // Disallowing also shows the cursor.
    void SetAllowCursorHide(bool allow);

    // Auto-rotation: sets the given bits when enabled, clears them otherwise.
    void SetIsOrientationEnabled(int32_t bits, bool enabled);
    bool GetIsOrientationEnabled(int32_t bits) const { return (m_AutorotationFlags & bits) != 0; }
    int32_t GetAutorotationFlags() const { return m_AutorotationFlags; }
    // The player settings' allowed auto-rotations.
    void LoadAutorotationFromPlayerSettings();
    // Device orientations 0-3 in screen orientation codes; other values are ignored.
    void SetOrientationFromDevice(int32_t deviceOrientation);
    void SetRequestedOrientationFromDevice(int32_t deviceOrientation);
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }

    // The closest entry to width x height: the smallest |dw| + |dh|, the first on ties; -1 for an
    // empty list.
    static int32_t FindClosestResolution(const std::vector<Resolution>& modes, int32_t width, int32_t height);

    // The batch-mode screen: 640 x 480, windowed, no display.
    void SetupBatchModeScreen();
    // The display's refresh rate in Hz; 0 when unknown (no display).
    virtual int32_t GetRefreshRate() const { return GetCurrentResolution().refreshRate; }
    // Render pixels per window point (the mouse's coordinates): (1, 1) without a window or when the
    // frame is drawn at the window's size; other values while a smaller frame is stretched.
    virtual void GetRenderToWindowScale(float& x, float& y) const { x = y = 1.0f; }
    // The mode at an index of that list (a stored choice, a script's): false, with mode untouched,
    // for an index that names no mode.
    bool GetResolutionAt(int64_t index, Resolution& mode) const
    {
        const std::vector<Resolution> modes = GetResolutionList();
        if (index < 0 || (uint64_t)index >= modes.size())
            return false;
        mode = modes[(size_t)index];
        return true;
    }

    // Called after every resolution switch a window system makes (the input layer resets its
    // state there); null for none.
    typedef void (*DisplayChangeCallback)();
    void SetDisplayChangeCallback(DisplayChangeCallback callback) { m_DisplayChange = callback; }
    DisplayChangeCallback GetDisplayChangeCallback() const { return m_DisplayChange; }
    // Before a present: the window system gets the frame to show (nothing without a window).
    virtual void SetupScreenBlit() {}

protected:
    // What a switch leaves behind: the new size and full-screen state.
    void StoreScreenSize(int32_t width, int32_t height, bool fullScreen);

private:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    DisplayChangeCallback m_DisplayChange = nullptr;
    bool m_AllowCursorHide = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_AutorotationFlags = 0;
    int32_t m_Orientation = 1;
    int32_t m_RequestedOrientation = 0;
    bool m_ShowCursor = true;
    bool m_HasFocus = true;
    bool m_LockCursor = false;
};

// The process-wide screen manager; the built-in one until the platform installs its own.
ScreenManager& GetScreenManager();
// The caller keeps ownership; null goes back to the built-in one.
void SetScreenManager(ScreenManager* manager);
// The installed screen manager, null while the built-in one serves.
ScreenManager* GetInstalledScreenManager();
