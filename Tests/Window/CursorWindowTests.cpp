/*
 * Drives the shared cursor manager against a live SDL window system and compares its own record of
 * the cursor with what SDL reports as active. The fixture empties the manager, then builds two
 * small textures that the tests pass to it as cursor images. The tests follow a cursor from
 * creation through caching, replacement and return to the default, and check the pixel conversion
 * separately. Since the manager outlives each test, cursors are released both before and after
 * every one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Window/WindowTestSupport.h"

namespace
{
class CursorWindow : public ::testing::Test
{
protected:
    // When the skip fires, both texture pointers stay null; TearDown still runs, hence its null
    // check.
    void SetUp() override
    {
        SKIP_WITHOUT_WINDOW_SYSTEM();
        // The exact counts expected below, such as 1 after the first SetCursor, need a manager
        // with nothing left from earlier tests.
        ReleaseCursors();
        texture = MakeTexture(32, 32);
        other = MakeTexture(16, 16);
    }
    void TearDown() override
    {
        // Released before the textures are deleted, because the manager can still hand out a
        // texture pointer in software mode.
        ReleaseCursors();
        for (Texture2D* t : {texture, other})
        {
            if (t != nullptr)
                DeleteObjectInternal(t);
        }
    }
    // RGBA32 with only its bottom row (the texture's first row) opaque white.
    static Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* t = NewObject<Texture2D>(kMemTexture);
        EXPECT_TRUE(t->CreateImage(width, height, kTexFormatRGBA32));
        uint8_t* pixels = t->GetRawImageData();
        // The index has no row term, so only the first width * 4 bytes are written. The test of
        // the top row relies on the others being clear.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[x * 4 + c] = 255;
        return t;
    }

    Texture2D* texture = nullptr;
    Texture2D* other = nullptr;
};
} // namespace

TEST_F(CursorWindow, AHardwareCursorIsMadeOncePerTextureAndHotspot)
{
    CursorManager& cursors = GetCursorManager();
    cursors.SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    ASSERT_NE(cursors.GetCurrentSystemCursor(), nullptr);
    EXPECT_EQ(SDL_GetCursor(), cursors.GetCurrentSystemCursor());
    EXPECT_EQ(cursors.GetSoftwareCursorTexture(), nullptr);
    EXPECT_EQ(cursors.GetCreatedCursorCount(), 1);

    // The same texture, hotspot and mode: no new cursor.
    SDL_Cursor* first = cursors.GetCurrentSystemCursor();
    cursors.SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    EXPECT_EQ(cursors.GetCreatedCursorCount(), 1);
    EXPECT_EQ(cursors.GetCurrentSystemCursor(), first);

    // Another hotspot replaces the texture's entry.
    cursors.SetCursor(texture, Vector2f(5, 5), kCursorModeAuto);
    // The created count is a running total, while the cached count is what is held now: two
    // cursors made, one entry left.
    EXPECT_EQ(cursors.GetCreatedCursorCount(), 2);
    EXPECT_EQ(cursors.GetCachedCursorCount(), 1u);
    EXPECT_EQ(cursors.GetCursorHotspot().x, 5.0f);

    cursors.SetCursor(other, Vector2f(0, 0), kCursorModeAuto);
    EXPECT_EQ(cursors.GetCachedCursorCount(), 2u);

    // Null brings the default back (the system arrow without the settings' cursor).
    cursors.SetCursor(nullptr, Vector2f(9, 9), kCursorModeAuto);
    // The hotspot passed with null is ignored: it reads back as 0, not 9.
    EXPECT_EQ(cursors.GetCurrentSystemCursor(), nullptr);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    EXPECT_EQ(cursors.GetCursorHotspot().x, 0.0f);
}

TEST_F(CursorWindow, ASoftwareCursorHidesTheSystemCursorAndStaysSoftware)
{
    CursorManager& cursors = GetCursorManager();
    cursors.SetCursor(texture, Vector2f(1, 2), kCursorModeForceSoftware);
    EXPECT_EQ(cursors.GetSoftwareCursorTexture(), texture);
    // Software mode still installs a system cursor of its own, so this is not null as it is for
    // the default arrow.
    ASSERT_NE(cursors.GetCurrentSystemCursor(), nullptr);
    EXPECT_EQ(SDL_GetCursor(), cursors.GetCurrentSystemCursor());
    // An automatic request for the same texture and hotspot reuses the entry: still software.
    const int made = cursors.GetCreatedCursorCount();
    cursors.SetCursor(texture, Vector2f(1, 2), kCursorModeAuto);
    EXPECT_EQ(cursors.GetSoftwareCursorTexture(), texture);
    EXPECT_EQ(cursors.GetCreatedCursorCount(), made);
}

TEST_F(CursorWindow, TheSettingsDefaultCursorComesBackAndIsReappliedEachFrame)
{
    CursorManager& cursors = GetCursorManager();
    cursors.SetDefaultCursor(texture, Vector2f(2, 2));
    SDL_Cursor* defaultCursor = cursors.GetCurrentSystemCursor();
    ASSERT_NE(defaultCursor, nullptr);
    cursors.SetCursor(other, Vector2f(0, 0), kCursorModeAuto);
    EXPECT_NE(SDL_GetCursor(), defaultCursor);
    cursors.SetCursor(nullptr, Vector2f(0, 0), kCursorModeAuto);
    EXPECT_EQ(SDL_GetCursor(), defaultCursor);
    // The default's own hotspot returns with it, not the zero passed alongside null.
    EXPECT_EQ(cursors.GetCursorHotspot().x, 2.0f);
    // Something else sets the system cursor; the next frame puts the game's back.
    SDL_SetCursor(SDL_GetDefaultCursor());
    cursors.ApplyCurrentCursor();
    EXPECT_EQ(SDL_GetCursor(), defaultCursor);
}

TEST_F(CursorWindow, TheCursorImageKeepsTheTexturesBottomRowAtTheBottom)
{
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CursorManager::GetCursorPixels(*texture, pixels, width, height));
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 32);
    // Texture row 0 lands in image row 31: pixel 31 * 32 + 5 = 997, whose alpha is byte 3991.
    EXPECT_EQ(pixels[(31 * 32 + 5) * 4 + 3], 255); // bottom row opaque
    EXPECT_EQ(pixels[(0 * 32 + 5) * 4 + 3], 0);    // top row clear

    // Sizes no cursor can have are refused.
    Texture2D* huge = MakeTexture(2048, 4);
    LogCapture log;
    // The width of 2048 is enough for refusal, although the height is only 4.
    EXPECT_FALSE(CursorManager::GetCursorPixels(*huge, pixels, width, height));
    GetCursorManager().SetCursor(huge, Vector2f(0, 0), kCursorModeAuto);
    EXPECT_EQ(GetCursorManager().GetCurrentSystemCursor(), nullptr);
    DeleteObjectInternal(huge);
}
