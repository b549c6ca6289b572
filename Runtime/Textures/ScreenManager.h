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

private:
    bool m_ShowCursor = true;
};

// The process-wide screen manager; the built-in one until the platform installs its own.
ScreenManager& GetScreenManager();
// The caller keeps ownership; null goes back to the built-in one.
void SetScreenManager(ScreenManager* manager);
