// The screen without a display: resolution requests, the batch-mode screen and the cursor lock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Support/LogCapture.h"

TEST(ScreenManager, ResolutionSwitchesAreRecordedAndNonsenseRefused)
{
    ScreenManager screen;
    EXPECT_EQ(screen.GetWidth(), 0);
    EXPECT_TRUE(screen.SwitchResolution(800, 600, true, 60));
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_EQ(screen.GetHeight(), 600);
    EXPECT_TRUE(screen.GetFullScreen());
    // One bad side is enough for a refusal, so zero width, zero height and two negative sides are
    // each tried.
    const int32_t refused[][2] = {{0, 600}, {800, 0}, {-1, -1}};
    for (const auto& size : refused)
    {
        EXPECT_FALSE(screen.SwitchResolution(size[0], size[1], false, 0));
        EXPECT_EQ(screen.GetWidth(), 800);
        // The refused call asked for a window, so full screen still being on shows that no part of
        // a refused switch is taken over.
        EXPECT_TRUE(screen.GetFullScreen());
    }
    // Starts from 800x600 full screen, so both the size and the full-screen state have to be
    // replaced.
    screen.SetupBatchModeScreen();
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetHeight(), 480);
    EXPECT_FALSE(screen.GetFullScreen());
    // No display: its mode is unknown.
    EXPECT_EQ(screen.GetCurrentResolution().width, 0);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 0);
}

TEST(ScreenManager, TheCursorLocksOnlyWhileLockingIsAllowed)
{
    ScreenManager screen;
    // Allowed from the start.
    EXPECT_TRUE(screen.GetAllowCursorLock());
    screen.SetAllowCursorLock(false);
    screen.SetLockCursor(true);
    // A lock asked for while locking is disallowed has no effect on the state.
    EXPECT_FALSE(screen.GetLockCursor());
    screen.SetAllowCursorLock(true);
    screen.SetLockCursor(true);
    EXPECT_TRUE(screen.GetLockCursor());
    // Disallowing lets go of a held lock.
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetLockCursor());
}

TEST(ScreenManager, InstalledScreenReplacesTheBuiltInOne)
{
    ScreenManager own;
    // Null although GetScreenManager still returns a screen: the built-in one does not count as
    // installed. This also relies on earlier tests having removed theirs.
    EXPECT_EQ(GetInstalledScreenManager(), nullptr);
    SetScreenManager(&own);
    EXPECT_EQ(&GetScreenManager(), &own);
    EXPECT_EQ(GetInstalledScreenManager(), &own);
    // Must come before the local screen goes out of scope, or the installed pointer would outlive
    // it.
    SetScreenManager(nullptr);
    EXPECT_NE(&GetScreenManager(), &own);
}

namespace
{
// Counts the switches the requests lead to.
class SwitchRecordingScreen : public ScreenManager
{
public:
    struct Switch
    {
        int32_t width, height;
        bool fullScreen;
        int32_t refreshRate;
    };
    // Records the call before the base class judges it, so a refused switch would be listed too.
    // Forwarding keeps the size and full-screen state real, which later requests are compared
    // with.
    bool SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override
    {
        switches.push_back({width, height, fullScreen, refreshRate});
        return ScreenManager::SwitchResolution(width, height, fullScreen, refreshRate);
    }
    void SetShowCursor(bool show) override
    {
        ++showCursorCalls;
        ScreenManager::SetShowCursor(show);
    }
    // Stores the value asked for, not the resulting state, which makes a release by the base class
    // visible as a false entry.
    void SetLockCursor(bool lock) override
    {
        lockCalls.push_back(lock);
        ScreenManager::SetLockCursor(lock);
    }
    std::vector<Switch> switches;
    int showCursorCalls = 0;
    std::vector<bool> lockCalls;
};
} // namespace

TEST(ScreenManager, RequestsWaitForApplyPendingRequests)
{
    struct Case
    {
        const char* name;
        bool startFullScreen;
        // Requests in order: 'r' a resolution (w, h, full, rate), 'f' a full-screen change (full).
        std::vector<std::vector<int32_t>> requests;
        // The switches that one ApplyPendingRequests should make, in order; empty when the
        // requests change nothing.
        std::vector<SwitchRecordingScreen::Switch> expected;
    };
    // For example, 800x600 windowed at 60 followed by a full-screen request gives one switch,
    // 800x600 full screen at 60. With width -1 the size is dropped but its full-screen part still
    // counts: the screen is windowed, so the switch is 640x480 full screen at rate 0.
    const Case cases[] = {
        {"size", false, {{'r', 800, 600, 1, 60}}, {{800, 600, true, 60}}},
        {"windowed size", true, {{'r', 320, 200, 0, 0}}, {{320, 200, false, 0}}},
        {"later replaces earlier", false, {{'r', 800, 600, 1, 60}, {'r', 1024, 768, 0, 75}}, {{1024, 768, false, 75}}},
        {"full screen after a size changes only its part", false, {{'r', 800, 600, 0, 60}, {'f', 1}},
         {{800, 600, true, 60}}},
        {"full screen alone", false, {{'f', 1}}, {{640, 480, true, 0}}},
        {"full screen already", true, {{'f', 1}}, {}},
        {"windowed already", false, {{'f', 0}}, {}},
        {"no width: only the full-screen part", false, {{'r', -1, 600, 1, 60}}, {{640, 480, true, 0}}},
        {"no height, same full screen", false, {{'r', 800, -1, 0, 60}}, {}},
    };
    for (const Case& c : cases)
    {
        SwitchRecordingScreen screen;
        screen.SwitchResolution(640, 480, c.startFullScreen, 0);
        // The switch to the starting size was recorded as well and must not count as a result of
        // the requests.
        screen.switches.clear();
        for (const std::vector<int32_t>& r : c.requests)
        {
            if (r[0] == 'r')
                screen.RequestResolution(r[1], r[2], r[3] != 0, r[4]);
            else
                screen.RequestFullScreen(r[1] != 0);
        }
        // Nothing happens before the end of the frame.
        EXPECT_TRUE(screen.switches.empty()) << c.name;
        EXPECT_EQ(screen.GetWidth(), 640) << c.name;
        screen.ApplyPendingRequests();
        // Stops the test on a different count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(screen.switches.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(screen.switches[i].width, c.expected[i].width) << c.name;
            EXPECT_EQ(screen.switches[i].height, c.expected[i].height) << c.name;
            EXPECT_EQ(screen.switches[i].fullScreen, c.expected[i].fullScreen) << c.name;
            EXPECT_EQ(screen.switches[i].refreshRate, c.expected[i].refreshRate) << c.name;
        }
        // A half-given size is never used; a later request replaces it.
        const bool halfSize = c.requests[0][0] == 'r' && (c.requests[0][1] == -1 || c.requests[0][2] == -1);
        if (!halfSize)
        {
            EXPECT_EQ(screen.GetRequestedWidth(), -1) << c.name;
            EXPECT_EQ(screen.GetRequestedHeight(), -1) << c.name;
        }
        // Holds for half-given sizes too: their full-screen part is used up even where the size is
        // not.
        EXPECT_EQ(screen.GetRequestedFullScreen(), -1) << c.name;
        EXPECT_FALSE(screen.IsFullScreenRequested()) << c.name;
        // Every request was used up.
        screen.switches.clear();
        // A second apply must find nothing to do, also in the half-size cases, whose requested
        // size is not checked above.
        screen.ApplyPendingRequests();
        EXPECT_TRUE(screen.switches.empty()) << c.name;
    }
}

TEST(ScreenManager, FullScreenImmediateSwitchesOnlyOnAChange)
{
    SwitchRecordingScreen screen;
    screen.SwitchResolution(800, 600, false, 0);
    screen.switches.clear();
    // The screen is already windowed, so no switch may be made at all, not even one to the same
    // state.
    screen.SetFullScreenImmediate(false);
    EXPECT_TRUE(screen.switches.empty());
    screen.SetFullScreenImmediate(true);
    ASSERT_EQ(screen.switches.size(), 1u);
    // The switch happens without ApplyPendingRequests and passes the current width along with the
    // new state.
    EXPECT_EQ(screen.switches[0].width, 800);
    EXPECT_TRUE(screen.switches[0].fullScreen);
    EXPECT_TRUE(screen.GetFullScreen());
}

TEST(ScreenManager, CursorInWindowAppliesVisibilityAgainAndAllowancesReleaseTheCursor)
{
    SwitchRecordingScreen screen;
    EXPECT_FALSE(screen.GetCursorInWindow());
    screen.SetCursorInWindow(true);
    EXPECT_TRUE(screen.GetCursorInWindow());
    // Visibility is applied again on entering and on leaving, so the count goes up by one each
    // time.
    EXPECT_EQ(screen.showCursorCalls, 1);
    screen.SetCursorInWindow(false);
    EXPECT_FALSE(screen.GetCursorInWindow());
    EXPECT_EQ(screen.showCursorCalls, 2);

    screen.SetLockCursor(true);
    EXPECT_TRUE(screen.GetLockCursor());
    screen.SetAllowCursorLock(false);
    // The release goes through the virtual SetLockCursor, so an overriding screen is told of it:
    // true from the call above, false from the withdrawn allowance.
    EXPECT_EQ(screen.lockCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(screen.GetLockCursor());

    screen.SetShowCursor(false);
    screen.SetAllowCursorHide(false);
    EXPECT_FALSE(screen.GetAllowCursorHide());
    // The cursor was hidden just before, so withdrawing the allowance must show it again without a
    // further SetShowCursor from the caller.
    EXPECT_TRUE(screen.GetShowCursor());
}

TEST(ScreenManager, FindClosestResolutionTable)
{
    const std::vector<ScreenManager::Resolution> modes = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}};
    struct Case
    {
        std::vector<ScreenManager::Resolution> modes;
        // The expected value is an index into modes, or -1 when there are no modes to choose from.
        int32_t width, height, expected;
    };
    // 850x650 is 50 and 50 away from 800x600 but 174 and 118 from 1024x768, so index 1 wins. In
    // the tie, both modes differ from 500x500 by 100 on each side. With the extreme sizes, a
    // difference such as 640 minus the smallest int32_t does not fit in 32 bits.
    const Case cases[] = {
        {modes, 850, 650, 1},
        {modes, 1200, 900, 2},
        {modes, 640, 480, 0},
        {modes, 0, 0, 0},
        {{}, 800, 600, -1},
        // Ties: the first.
        {{{600, 400, 0}, {400, 600, 0}}, 500, 500, 0},
        // Sizes from scripts may be anything: no overflow.
        {modes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0},
        {modes, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenManager::FindClosestResolution(c.modes, c.width, c.height), c.expected)
            << c.width << " x " << c.height;
}

TEST(ScreenManager, SetSizeFromFloatRoundsAndRefusesNonsense)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float width, height;
        int32_t expectedWidth, expectedHeight;
        bool refused;
    };
    // Halves round up, not to even: 1.5 gives 2 and 2.5 gives 3. A size of 0 x 0 is accepted here
    // although SwitchResolution refuses it. 3.0e9 is finite but above the int32_t maximum of
    // 2147483647, so it is refused like NaN, infinity and negative values.
    const Case cases[] = {
        {799.6f, 600.4f, 800, 600, false},
        {0.0f, 0.49f, 0, 0, false},
        {1.5f, 2.5f, 2, 3, false},
        {1920.0f, 1080.0f, 1920, 1080, false},
        {nan, 600.0f, 100, 50, true},
        {800.0f, nan, 100, 50, true},
        {-1.0f, 600.0f, 100, 50, true},
        {inf, 600.0f, 100, 50, true},
        {800.0f, 3.0e9f, 100, 50, true},
    };
    for (const Case& c : cases)
    {
        ScreenManager screen;
        // Refused cases expect this size back, and no accepted case gives 100x50, so the two
        // outcomes cannot be confused.
        screen.SwitchResolution(100, 50, false, 0);
        LogCapture log;
        screen.SetSizeFromFloat(c.width, c.height);
        EXPECT_EQ(screen.GetWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(screen.GetHeight(), c.expectedHeight) << c.width << " x " << c.height;
        // Checks both directions: a refusal must be logged, and an accepted size must not be.
        EXPECT_EQ(log.Contains("is not a size"), c.refused) << c.width << " x " << c.height;
    }
}

TEST(ScreenManager, OrientationsFromDeviceAndPlayerSettings)
{
    ScreenManager screen;
    EXPECT_EQ(screen.GetOrientation(), 1);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    // Indexed by the device value. The last two are crossed: device 2 gives orientation 4 and
    // device 3 gives 3, so adding one to the device value would be wrong.
    const int32_t expected[] = {1, 2, 4, 3};
    for (int32_t device = 0; device < 4; ++device)
    {
        screen.SetOrientationFromDevice(device);
        EXPECT_EQ(screen.GetOrientation(), expected[device]);
        screen.SetRequestedOrientationFromDevice(device);
        EXPECT_EQ(screen.GetRequestedOrientation(), expected[device]);
    }
    // Other values are ignored.
    screen.SetOrientationFromDevice(4);
    screen.SetRequestedOrientationFromDevice(-1);
    // 3 is what the last pass of the loop left, so values just outside 0 to 3 change neither
    // orientation.
    EXPECT_EQ(screen.GetOrientation(), 3);
    EXPECT_EQ(screen.GetRequestedOrientation(), 3);

    EXPECT_EQ(screen.GetAutorotationFlags(), 0);
    screen.SetIsOrientationEnabled(ScreenManager::kAutorotateToPortrait | ScreenManager::kAutorotateToLandscapeLeft, true);
    // The flags are bits: portrait is 1 and landscape left is 4, together 5. Disabling portrait
    // below clears its bit alone and leaves 4.
    EXPECT_EQ(screen.GetAutorotationFlags(), 5);
    screen.SetIsOrientationEnabled(ScreenManager::kAutorotateToPortrait, false);
    EXPECT_EQ(screen.GetAutorotationFlags(), 4);
}
