/*
 * Keeps the screen's state and turns recorded requests into changes of it. Requests wait in fields
 * where -1 means none, until ApplyPendingRequests passes them to the virtual SwitchResolution,
 * which in this base only stores the new values. Cursor lock and orientation flags change at once
 * instead. GetScreenManager picks the installed manager or a built-in one, so callers reach a
 * derived window layer through the same interface.
 */
#include "Runtime/Textures/ScreenManager.h"

#include <cmath>
#include <cstdlib>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
// Not owned: whoever installs a manager must reset this to null before destroying it, or
// GetScreenManager returns a dangling reference.
ScreenManager* s_InstalledScreenManager = nullptr;
}

void ScreenManager::ApplyPendingRequests()
{
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        // The result is not looked at: a refused size is dropped with the reset below and not
        // tried again next frame.
        SwitchResolution(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        // Clearing the full-screen part as well keeps the block below from switching a second
        // time.
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    }
    // A full-screen request without a size.
    if (m_RequestedFullScreen != -1)
    {
        const bool fullScreen = m_RequestedFullScreen != 0;
        // Cleared before the comparison, so a request for the state already in effect is used up
        // too.
        m_RequestedFullScreen = -1;
        if (fullScreen != GetFullScreen())
            SwitchResolution(GetWidth(), GetHeight(), fullScreen, 0);
    }
}

// The base has no display to set, so it ignores the refresh rate.
bool ScreenManager::SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    if (width < 1 || height < 1)
        return false;
    StoreScreenSize(width, height, fullScreen);
    return true;
}

void ScreenManager::StoreScreenSize(int32_t width, int32_t height, bool fullScreen)
{
    m_Width = width;
    m_Height = height;
    m_FullScreen = fullScreen;
}

void ScreenManager::SetCursorInWindow(bool inside)
{
    // Stored before the visibility is applied again, because an overridden SetShowCursor may read
    // it.
    m_CursorInWindow = inside;
    // The cursor's visibility may depend on where it is.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetSizeFromFloat(float width, float height)
{
    // The float-to-unsigned conversion is undefined for these.
    const float largest = 2147483520.0f; // the largest float below 2^31
    // Written as a negated range check because every comparison with NaN is false, so NaN ends up
    // refused as well.
    if (!(width >= 0.0f && width + 0.5f <= largest) || !(height >= 0.0f && height + 0.5f <= largest))
    {
        ErrorStringFormat("Screen size %g x %g is not a size; the screen stays %d x %d", (double)width, (double)height,
                          m_Width, m_Height);
        return;
    }
    // Adding 0.5 and truncating rounds to the nearest pixel: 1279.6 becomes 1280.1 and then 1280.
    // The full-screen state is left alone.
    m_Width = (int32_t)(uint32_t)(width + 0.5f);
    m_Height = (int32_t)(uint32_t)(height + 0.5f);
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

// Goes around the recorded requests and leaves them pending. While the size is still 0 x 0, the
// base SwitchResolution refuses the change.
void ScreenManager::SetFullScreenImmediate(bool fullScreen)
{
    if (fullScreen != GetFullScreen())
        SwitchResolution(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetupBatchModeScreen()
{
    StoreScreenSize(640, 480, false);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

// Allowing again does not hide the cursor by itself; the earlier hidden state is lost and has to
// be set anew.
void ScreenManager::SetAllowCursorHide(bool allow)
{
    m_AllowCursorHide = allow;
    if (!allow)
        SetShowCursor(true);
}

// A lock refused here is not remembered, so allowing locks later does not take it.
void ScreenManager::SetLockCursor(bool lock)
{
    m_LockCursor = lock && m_AllowCursorLock;
}

void ScreenManager::SetIsOrientationEnabled(int32_t bits, bool enabled)
{
    if (enabled)
        m_AutorotationFlags |= bits;
    else
        m_AutorotationFlags &= ~bits;
}

// Each call sets or clears its bit, so earlier choices for these four are replaced: portrait and
// landscape left alone give 1 + 4 = 5. Without settings the flags stay as they are.
void ScreenManager::LoadAutorotationFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    SetIsOrientationEnabled(kAutorotateToPortrait, settings->allowedAutorotateToPortrait);
    SetIsOrientationEnabled(kAutorotateToPortraitUpsideDown, settings->allowedAutorotateToPortraitUpsideDown);
    SetIsOrientationEnabled(kAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeRight);
    SetIsOrientationEnabled(kAutorotateToLandscapeLeft, settings->allowedAutorotateToLandscapeLeft);
}

namespace
{
// Device orientations 0-3 as screen orientation codes; 0 for values outside.
int32_t ScreenOrientationFromDevice(int32_t deviceOrientation)
{
    // Not a plain offset: the last two are swapped, so device value 2 gives 4 and 3 gives 3. No
    // code is 0, which lets callers use 0 for "ignore".
    static const int32_t kCodes[4] = {1, 2, 4, 3};
    return deviceOrientation >= 0 && deviceOrientation < 4 ? kCodes[deviceOrientation] : 0;
}
} // namespace

void ScreenManager::SetOrientationFromDevice(int32_t deviceOrientation)
{
    if (const int32_t orientation = ScreenOrientationFromDevice(deviceOrientation))
        SetOrientation(orientation);
}

void ScreenManager::SetRequestedOrientationFromDevice(int32_t deviceOrientation)
{
    if (const int32_t orientation = ScreenOrientationFromDevice(deviceOrientation))
        m_RequestedOrientation = orientation;
}

int32_t ScreenManager::FindClosestResolution(const std::vector<Resolution>& modes, int32_t width, int32_t height)
{
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        // In 64 bits: sizes from scripts may be anything.
        const int64_t distance = std::llabs((int64_t)modes[i].width - width) + std::llabs((int64_t)modes[i].height - height);
        // The first entry is taken unconditionally, later ones only when strictly closer. For 1000
        // x 700, 800 x 600 and 1280 x 720 are both 300 away, so the earlier one stays.
        if (best < 0 || distance < bestDistance)
        {
            best = (int32_t)i;
            bestDistance = distance;
        }
    }
    return best;
}

ScreenManager& GetScreenManager()
{
    // Built on the first call and kept for the whole run. Installing another manager copies no
    // state between the two, so pending requests stay with the manager that received them.
    static ScreenManager s_DefaultScreenManager;
    return s_InstalledScreenManager != nullptr ? *s_InstalledScreenManager : s_DefaultScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    s_InstalledScreenManager = manager;
}

ScreenManager* GetInstalledScreenManager()
{
    return s_InstalledScreenManager;
}
