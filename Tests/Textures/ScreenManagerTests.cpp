// The screen without a display: resolution requests, the batch-mode screen and the cursor lock.
#include <gtest/gtest.h>

#include "Runtime/Textures/ScreenManager.h"

TEST(ScreenManager, ResolutionSwitchesAreRecordedAndNonsenseRefused)
{
    ScreenManager screen;
    EXPECT_EQ(screen.GetWidth(), 0);
    EXPECT_TRUE(screen.SwitchResolutionNow(800, 600, true, 60));
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_EQ(screen.GetHeight(), 600);
    EXPECT_TRUE(screen.IsFullScreen());
    const int32_t refused[][2] = {{0, 600}, {800, 0}, {-1, -1}};
    for (const auto& size : refused)
    {
        EXPECT_FALSE(screen.SwitchResolutionNow(size[0], size[1], false, 0));
        EXPECT_EQ(screen.GetWidth(), 800);
        EXPECT_TRUE(screen.IsFullScreen());
    }
    screen.SetupBatchModeScreen();
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetHeight(), 480);
    EXPECT_FALSE(screen.IsFullScreen());
    // No display: its mode is unknown.
    EXPECT_EQ(screen.GetDisplayMode().width, 0);
    EXPECT_EQ(screen.GetDisplayMode().refreshRate, 0);
}

TEST(ScreenManager, TheCursorLocksOnlyWhileLockingIsAllowed)
{
    ScreenManager screen;
    screen.LockCursor(true);
    EXPECT_FALSE(screen.GetLockCursor());
    screen.SetAllowCursorLock(true);
    screen.LockCursor(true);
    EXPECT_TRUE(screen.GetLockCursor());
    // Disallowing lets go of a held lock.
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetLockCursor());
}

TEST(ScreenManager, InstalledScreenReplacesTheBuiltInOne)
{
    ScreenManager own;
    EXPECT_EQ(GetInstalledScreenManager(), nullptr);
    SetScreenManager(&own);
    EXPECT_EQ(&GetScreenManager(), &own);
    EXPECT_EQ(GetInstalledScreenManager(), &own);
    SetScreenManager(nullptr);
    EXPECT_NE(&GetScreenManager(), &own);
}
