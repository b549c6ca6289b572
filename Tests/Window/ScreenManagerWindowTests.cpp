#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/SDLEventPump.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Main/SDLGLContextBackend.h"
#include "Runtime/Main/SDLScreenManager.h"
#include "Support/LogCapture.h"
#include "Window/WindowTestSupport.h"

namespace
{
class ScreenManagerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_WINDOW_SYSTEM();
        ASSERT_TRUE(SDLScreenManager::IsAvailable());
        m_Screen = std::make_unique<SDLScreenManager>();
        SetScreenManager(m_Screen.get());
    }
    void TearDown() override
    {
        SetScreenManager(nullptr);
        m_Screen.reset();
        SetApplicationQuitRequested(false);
    }

    // Clears the engine's screen to the colour through the device, reads it back there, presents
    // the frame and waits until the window shows it.
    void PresentClear(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, m_Screen->GetWidth(), m_Screen->GetHeight());
        device.Clear(kGfxClearAll, color, 1.0f, 0);
        EXPECT_TRUE(WindowPixelNear(ReadScreenPixel(m_Screen->GetWidth() / 2, m_Screen->GetHeight() / 2),
                                    (int)std::lround(r * 255), (int)std::lround(g * 255), (int)std::lround(b * 255)));
        device.PresentFrame();
        WaitForPresentedFrames();
    }

    std::unique_ptr<SDLScreenManager> m_Screen;
};

const int kChannel20 = 51, kChannel60 = 153, kChannel40 = 102;
} // namespace

TEST_F(ScreenManagerWindow, TheWindowOpensWithTheTitleAndSizeAndTheSizeIsStored)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    SDL_Window* window = m_Screen->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Kavra Player");
    int width = 0, height = 0;
    GetXWindowSize(window, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(m_Screen->GetWidth(), 640);
    EXPECT_EQ(m_Screen->GetHeight(), 480);
    EXPECT_FALSE(m_Screen->GetFullScreen());
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    // The context the engine draws with is the window's.
    EXPECT_EQ(SDLGLContextBackend::GetContextWindow(GetCurrentGraphicsContext()), window);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 640);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", 0), 480);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
}

TEST_F(ScreenManagerWindow, AFramesClearColourIsWhatTheWindowShows)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(320, 240, false, 0));
    PresentClear(0.2f, 0.6f, 0.4f);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{160, 120}, std::pair{319, 239}})
        EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(m_Screen->GetWindow(), x, y), kChannel20, kChannel60, kChannel40))
            << x << ", " << y;
    PresentClear(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(m_Screen->GetWindow(), 160, 120), 255, 0, 0));
}

// An interactive run on a machine with several processors draws on the device's worker thread: the
// window's contexts are made and switched on the main thread while the worker gives the device up,
// and the worker draws into each new context (the main thread keeps none).
TEST_F(ScreenManagerWindow, TheWorkerThreadDrawsIntoEachNewWindowContext)
{
    EXPECT_EQ(GetGfxDeviceMode(), GetProcessorCount() > 1 ? 1 : 2);
    if (GetGfxDeviceMode() != 1)
        GTEST_SKIP() << "one processor: the device runs on the main thread";
    const struct
    {
        int32_t width, height;
        bool fullScreen;
        float r, g, b;
    } cases[] = {
        {320, 240, false, 1.0f, 0.0f, 0.0f},
        {400, 300, false, 0.0f, 0.0f, 1.0f},
        {kXvfbWidth, kXvfbHeight, true, 0.0f, 1.0f, 0.0f},
        {640, 480, false, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        GraphicsContextHandle before = GetCurrentGraphicsContext();
        ASSERT_TRUE(m_Screen->SwitchResolution(c.width, c.height, c.fullScreen, 0));
        EXPECT_NE(GetCurrentGraphicsContext(), before);
        EXPECT_FALSE(IsRealGfxDeviceThread());
        EXPECT_EQ(GetGraphicsContextOnThisThread(), nullptr);
        // The switch's white clear reached the new context, over the whole new size.
        EXPECT_TRUE(WindowPixelNear(ReadScreenPixel(c.width - 1, c.height - 1), 255, 255, 255));
        PresentClear(c.r, c.g, c.b);
        EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(m_Screen->GetWindow(), c.width / 2, c.height / 2),
                                    (int)c.r * 255, (int)c.g * 255, (int)c.b * 255));
    }
}

TEST_F(ScreenManagerWindow, DisplayModesComeFromTheXServersScreen)
{
    const ScreenManager::Resolution desktop = m_Screen->GetCurrentResolution();
    EXPECT_EQ(desktop.width, kXvfbWidth);
    EXPECT_EQ(desktop.height, kXvfbHeight);
    const std::vector<ScreenManager::Resolution> modes = m_Screen->GetResolutionList();
    ASSERT_FALSE(modes.empty());
    bool desktopListed = false;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        desktopListed |= modes[i].width == kXvfbWidth && modes[i].height == kXvfbHeight;
        EXPECT_LE(modes[i].width, kXvfbWidth);
        if (i > 0)
        {
            EXPECT_TRUE(modes[i - 1].width < modes[i].width ||
                        (modes[i - 1].width == modes[i].width && modes[i - 1].height < modes[i].height));
        }
    }
    EXPECT_TRUE(desktopListed);

    // Indices into the list name existing modes only.
    ScreenManager::Resolution mode{7, 7, 7};
    EXPECT_TRUE(m_Screen->GetResolutionAt(0, mode));
    EXPECT_EQ(mode.width, modes[0].width);
    for (int64_t bad : {(int64_t)-1, (int64_t)modes.size(), (int64_t)1 << 40})
    {
        ScreenManager::Resolution untouched{7, 7, 7};
        EXPECT_FALSE(m_Screen->GetResolutionAt(bad, untouched)) << bad;
        EXPECT_EQ(untouched.width, 7);
    }
    // The screen without a display lists none.
    ScreenManager none;
    EXPECT_FALSE(none.GetResolutionAt(0, mode));
}

TEST_F(ScreenManagerWindow, UserResizesAndFullScreenSwitchesUpdateTheScreen)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    SDL_Window* window = m_Screen->GetWindow();
    GraphicsContextHandle windowed = GetCurrentGraphicsContext();

    // The user resizes the window through the X server.
    const std::string xwindow = std::to_string(GetXWindowID(window));
    ASSERT_EQ(RunTool({"xdotool", "windowsize", xwindow, "800", "600"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return m_Screen->GetWidth() == 800 && m_Screen->GetHeight() == 600; }))
        << m_Screen->GetWidth() << " x " << m_Screen->GetHeight();
    EXPECT_FALSE(m_Screen->GetFullScreen());
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 800);
    // Each switch makes the window a new context; the old one is gone.
    EXPECT_NE(GetCurrentGraphicsContext(), windowed);

    // Full screen at the display's size: the window covers the display, no offscreen framebuffer.
    ASSERT_TRUE(m_Screen->SwitchResolution(kXvfbWidth, kXvfbHeight, true, 0));
    EXPECT_TRUE(m_Screen->GetFullScreen());
    EXPECT_EQ(m_Screen->GetOffscreenFramebuffer(), 0u);
    int width = 0, height = 0;
    GetXWindowSize(window, width, height);
    EXPECT_EQ(width, kXvfbWidth);
    EXPECT_EQ(height, kXvfbHeight);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 1);
    // A size change while full screen is not a user's resize.
    ASSERT_EQ(RunTool({"xdotool", "windowsize", xwindow, "500", "400"}), 0);
    SDLEventPump::PumpEvents(0.2);
    EXPECT_EQ(m_Screen->GetWidth(), kXvfbWidth);

    // Back to a window.
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    EXPECT_FALSE(m_Screen->GetFullScreen());
    GetXWindowSize(window, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(ScreenManagerWindow, AFullScreenSizeOtherThanTheDisplaysIsDrawnOffscreenAndStretched)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(512, 384, true, 0));
    EXPECT_EQ(m_Screen->GetWidth(), 512);
    EXPECT_EQ(m_Screen->GetHeight(), 384);
    ASSERT_NE(m_Screen->GetOffscreenFramebuffer(), 0u);
    // The engine's screen is the offscreen framebuffer.
    GraphicsContextHandle context = GetCurrentGraphicsContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->screenFramebuffer, m_Screen->GetMultisampleFramebuffer() != 0
                                              ? m_Screen->GetMultisampleFramebuffer()
                                              : m_Screen->GetOffscreenFramebuffer());
    int32_t drawableWidth = 0, drawableHeight = 0;
    m_Screen->GetDrawableSize(drawableWidth, drawableHeight);
    EXPECT_EQ(drawableWidth, kXvfbWidth);
    EXPECT_EQ(drawableHeight, kXvfbHeight);
    // The mouse's window points map onto the smaller frame.
    float scaleX = 0.0f, scaleY = 0.0f;
    m_Screen->GetRenderToWindowScale(scaleX, scaleY);
    EXPECT_FLOAT_EQ(scaleX, 0.5f);
    EXPECT_FLOAT_EQ(scaleY, 0.5f);

    // Left half red and right half blue at 512 x 384 fill the 1024 x 768 window.
    GfxDevice& device = GetGfxDevice();
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
    device.SetViewport(0, 0, 512, 384);
    device.SetScissorRect(0, 0, 256, 384);
    device.Clear(kGfxClearColor, red, 1.0f, 0);
    device.SetScissorRect(256, 0, 256, 384);
    device.Clear(kGfxClearColor, blue, 1.0f, 0);
    device.DisableScissor();
    EXPECT_TRUE(WindowPixelNear(ReadScreenPixel(10, 10), 255, 0, 0));
    EXPECT_TRUE(WindowPixelNear(ReadScreenPixel(500, 370), 0, 0, 255));
    device.PresentFrame();
    WaitForPresentedFrames();
    SDL_Window* window = m_Screen->GetWindow();
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(window, 10, 10), 255, 0, 0));
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(window, 500, 760), 255, 0, 0));
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(window, 530, 10), 0, 0, 255));
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(window, 1020, 760), 0, 0, 255));
    // After the present the engine draws into the offscreen framebuffer again: the window keeps
    // the presented frame until the next present.
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    EXPECT_TRUE(WindowPixelNear(ReadScreenPixel(10, 10), 0, 255, 0));
    WaitForPresentedFrames();
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(window, 10, 10), 255, 0, 0));

    // Going back to a window drops it: the frame goes straight to the window.
    ASSERT_TRUE(m_Screen->SwitchResolution(320, 240, false, 0));
    EXPECT_EQ(m_Screen->GetOffscreenFramebuffer(), 0u);
    EXPECT_EQ(GetCurrentGraphicsContext()->screenFramebuffer, 0u);
    PresentClear(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(window, 160, 120), 0, 255, 0));
}

TEST_F(ScreenManagerWindow, AFailedSwitchKeepsTheOldContextDrawingIntoTheWindow)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(400, 300, false, 0));
    GraphicsContextHandle before = GetCurrentGraphicsContext();
    GetSDLGLContextBackend().FailContextCreations(1);
    {
        LogCapture log;
        EXPECT_FALSE(m_Screen->SwitchResolution(640, 480, false, 0));
    }
    EXPECT_EQ(GetCurrentGraphicsContext(), before);
    // The old context is back where the device draws (a worker thread has it, not this one).
    EXPECT_EQ(GetGraphicsContextOnThisThread(), GetGfxDeviceMode() == 1 ? nullptr : before);
    EXPECT_EQ(m_Screen->GetWidth(), 400);
    EXPECT_EQ(m_Screen->GetHeight(), 300);
    // The game goes on with output.
    PresentClear(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(WindowPixelNear(ReadWindowPixel(m_Screen->GetWindow(), 200, 150), 0, 0, 255));
    // And the next switch works.
    EXPECT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    EXPECT_EQ(m_Screen->GetWidth(), 640);
}

TEST_F(ScreenManagerWindow, RequestedSizesAreCheckedAgainstTheDisplaysModes)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        bool fullScreen;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"a size the display can show", 640, 480, false, 640, 480},
        {"larger than the display", 4000, 3000, true, kXvfbWidth, kXvfbHeight},
        {"wider than the display", 1600, 200, false, kXvfbWidth, kXvfbHeight},
        {"zero", 0, 0, false, kXvfbWidth, kXvfbHeight},
        {"negative", -640, 480, true, kXvfbWidth, kXvfbHeight},
        {"huge (would wrap in 32 bits)", 2147483647, 2147483647, false, kXvfbWidth, kXvfbHeight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ASSERT_TRUE(m_Screen->SwitchResolution(c.width, c.height, c.fullScreen, 0));
        EXPECT_EQ(m_Screen->GetWidth(), c.expectedWidth);
        EXPECT_EQ(m_Screen->GetHeight(), c.expectedHeight);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), c.expectedWidth);
    }
    // Display indices name existing displays only.
    LogCapture log;
    EXPECT_FALSE(m_Screen->SetDisplayIndex(1));
    EXPECT_FALSE(m_Screen->SetDisplayIndex(-1));
    EXPECT_EQ(m_Screen->GetDisplayIndex(), 0);
    EXPECT_TRUE(m_Screen->SetDisplayIndex(0));
}

TEST_F(ScreenManagerWindow, StoredPreferencesTheDisplayCannotShowStartAtTheClosestMode)
{
    struct Case
    {
        const char* name;
        int32_t width, height, fullScreen;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"stored size within the display", 800, 600, 0, 800, 600},
        {"stored size beyond the display", 5000, 4000, 0, kXvfbWidth, kXvfbHeight},
        {"damaged negative size", -1, -1, 1, kXvfbWidth, kXvfbHeight},
        {"damaged huge size", 2147483647, 1, 1, kXvfbWidth, kXvfbHeight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerPrefs::SetInt("Screenmanager Resolution Width", c.width);
        PlayerPrefs::SetInt("Screenmanager Resolution Height", c.height);
        PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", c.fullScreen);
        LogCapture log;
        ASSERT_TRUE(ApplyInitialScreenResolution());
        EXPECT_EQ(m_Screen->GetWidth(), c.expectedWidth);
        EXPECT_EQ(m_Screen->GetHeight(), c.expectedHeight);
        EXPECT_EQ(m_Screen->GetFullScreen(), c.fullScreen != 0);
        // What the display shows is what is stored back.
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), c.expectedWidth);
    }
}

TEST_F(ScreenManagerWindow, AScriptsRequestWaitsForTheEndOfTheFrame)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    m_Screen->RequestResolution(320, 200, false, 0);
    EXPECT_EQ(m_Screen->GetRequestedWidth(), 320);
    EXPECT_EQ(m_Screen->GetWidth(), 640);
    m_Screen->ApplyPendingRequests();
    EXPECT_EQ(m_Screen->GetRequestedWidth(), -1);
    EXPECT_EQ(m_Screen->GetWidth(), 320);
    EXPECT_EQ(m_Screen->GetHeight(), 200);
}

namespace
{
// Asks for a size in the middle of the frame, as a script's Update does, and notes the window's
// size the rest of that frame still has.
class RequestingFrameStep : public PlayerLoopFrameCallback
{
public:
    explicit RequestingFrameStep(SDLScreenManager& screen) : m_Screen(screen) {}
    void OnFrameStep() override
    {
        if (!asked)
            m_Screen.RequestResolution(320, 200, false, 0);
        asked = true;
        widthsDuringFrame.push_back(m_Screen.GetWidth());
    }
    bool asked = false;
    std::vector<int32_t> widthsDuringFrame;

private:
    SDLScreenManager& m_Screen;
};
} // namespace

TEST_F(ScreenManagerWindow, ARequestMadeDuringAFrameResizesTheWindowAfterThatFrame)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    ResetPlayerLoopStateForTests();
    RequestingFrameStep step(*m_Screen);
    ASSERT_TRUE(PlayerLoop(false, true, &step));
    // Both steps of the frame ran at the old size; the window has the new one afterwards.
    EXPECT_EQ(step.widthsDuringFrame, (std::vector<int32_t>{640, 640}));
    EXPECT_EQ(m_Screen->GetWidth(), 320);
    EXPECT_EQ(m_Screen->GetHeight(), 200);
    EXPECT_EQ(m_Screen->GetRequestedWidth(), -1);
    int width = 0, height = 0;
    GetXWindowSize(m_Screen->GetWindow(), width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    ResetPlayerLoopStateForTests();
}

TEST_F(ScreenManagerWindow, TheCursorHidesShowsAndLocksAsAllowed)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    // Hidden in a window while the window may hide it.
    m_Screen->SetShowCursor(false);
    EXPECT_FALSE(m_Screen->IsCursorVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    m_Screen->SetWindowCursorHideAllowed(false);
    EXPECT_TRUE(m_Screen->IsCursorVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    m_Screen->SetWindowCursorHideAllowed(true);
    m_Screen->SetShowCursor(true);
    EXPECT_TRUE(m_Screen->IsCursorVisible());

    // No lock without permission.
    m_Screen->SetAllowCursorLock(false);
    m_Screen->SetLockCursor(true);
    EXPECT_FALSE(m_Screen->IsCursorLocked());
    m_Screen->SetAllowCursorLock(true);
    m_Screen->SetLockCursor(true);
    EXPECT_TRUE(m_Screen->IsCursorLocked());
    EXPECT_TRUE(m_Screen->GetLockCursor());
    // The pointer is parked in the middle of the window.
    int x = -1, y = -1;
    PumpUntil([&] { return GetPointerInWindow(m_Screen->GetWindow(), x, y) && x == 320 && y == 240; });
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    // Taking the permission away lets go.
    m_Screen->SetAllowCursorLock(false);
    EXPECT_FALSE(m_Screen->IsCursorLocked());
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

namespace
{
int s_QuestionsAsked = 0;
void CountQuestion(SDLScreenManager&)
{
    ++s_QuestionsAsked;
}

void PushCloseEvent(SDL_Window* window)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&event);
}
} // namespace

TEST_F(ScreenManagerWindow, TheCloseButtonAsksBeforeTheGameQuits)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    s_QuestionsAsked = 0;
    m_Screen->SetQuitQuestion(&CountQuestion);
    m_Screen->SetShowCursor(false);

    PushCloseEvent(m_Screen->GetWindow());
    SDLEventPump::PumpEvents(0.0);
    EXPECT_EQ(s_QuestionsAsked, 1);
    EXPECT_TRUE(m_Screen->IsQuitQuestionOpen());
    EXPECT_FALSE(IsApplicationQuitRequested());
    // The cursor shows over the question; a second click does not ask twice.
    EXPECT_TRUE(m_Screen->IsCursorVisible());
    PushCloseEvent(m_Screen->GetWindow());
    SDLEventPump::PumpEvents(0.0);
    EXPECT_EQ(s_QuestionsAsked, 1);

    // "Cancel": the game goes on.
    SDL_Event answer;
    SDL_zero(answer);
    answer.type = SDLScreenManager::GetQuitAnswerEventType();
    answer.user.code = 0;
    SDL_PushEvent(&answer);
    SDLEventPump::PumpEvents(0.0);
    EXPECT_FALSE(m_Screen->IsQuitQuestionOpen());
    EXPECT_FALSE(IsApplicationQuitRequested());
    EXPECT_FALSE(m_Screen->IsCursorVisible());

    // "Quit": the quit flag is set for the next frame.
    PushCloseEvent(m_Screen->GetWindow());
    SDLEventPump::PumpEvents(0.0);
    EXPECT_EQ(s_QuestionsAsked, 2);
    answer.user.code = 1;
    SDL_PushEvent(&answer);
    SDLEventPump::PumpEvents(0.0);
    EXPECT_TRUE(IsApplicationQuitRequested());
}

namespace
{
// Message boxes in place of SDL's: one that cannot be shown (as SDL's fails without a usable X font
// or helper), and ones answered with a button.
std::atomic<int> s_BoxesShown{0};
int FailToShowBox(const SDL_MessageBoxData*, int*)
{
    ++s_BoxesShown;
    return SDL_SetError("no font for message boxes");
}
int AnswerCancel(const SDL_MessageBoxData*, int* button)
{
    ++s_BoxesShown;
    *button = 0;
    return 0;
}
int AnswerQuit(const SDL_MessageBoxData* data, int* button)
{
    ++s_BoxesShown;
    EXPECT_STREQ(data->title, "Do you really want to quit?");
    *button = 1;
    return 0;
}
} // namespace

// The default question through its message box: a box that cannot be shown is taken as "Quit" and
// the reason is logged, so the close button still ends the game.
TEST_F(ScreenManagerWindow, AQuitQuestionThatCannotBeShownQuits)
{
    ASSERT_TRUE(m_Screen->SwitchResolution(640, 480, false, 0));
    struct Case
    {
        const char* what;
        SDLScreenManager::ShowMessageBoxFunction show;
        bool quits;
        const char* line;
    };
    const Case cases[] = {
        {"the box cannot be shown", &FailToShowBox, true,
         "The quit question could not be shown: no font for message boxes; quitting as the close button asked\n"},
        {"Cancel", &AnswerCancel, false, nullptr},
        {"Quit", &AnswerQuit, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetApplicationQuitRequested(false);
        s_BoxesShown = 0;
        m_Screen->SetShowMessageBox(c.show);
        LogCapture log(LogCapture::kQuietConsole);
        PushCloseEvent(m_Screen->GetWindow());
        EXPECT_TRUE(PumpUntil([&] { return s_BoxesShown != 0 && !m_Screen->IsQuitQuestionOpen(); }));
        EXPECT_EQ(s_BoxesShown, 1);
        EXPECT_EQ(IsApplicationQuitRequested(), c.quits);
        std::vector<std::string> lines;
        for (const ConsoleLine& line : log.ConsoleLines())
            lines.push_back(line.text);
        std::vector<std::string> expected = {"The window was asked to close: asking before quitting\n"};
        if (c.line != nullptr)
            expected.push_back(c.line);
        expected.push_back(std::string("Quit question answered: ") + (c.quits ? "Quit" : "Cancel") + "\n");
        EXPECT_EQ(lines, expected);
    }
    m_Screen->SetShowMessageBox(nullptr);
    EXPECT_EQ(m_Screen->GetShowMessageBox(), &SDL_ShowMessageBox);
}

TEST(ScreenManagerModes, ClosestModesAndMergedRates)
{
    using Mode = ScreenManager::Resolution;
    const std::vector<Mode> modes = {{800, 600, 60}, {1024, 768, 60}};
    EXPECT_EQ(ScreenManager::FindClosestResolution(modes, 1000, 700), 1);
    EXPECT_EQ(ScreenManager::FindClosestResolution({}, 1000, 700), -1);
    EXPECT_EQ(ScreenManager::FindClosestResolution({{640, 480, 0}}, 5000, 5000), 0);
    // Ties go to the first.
    EXPECT_EQ(ScreenManager::FindClosestResolution({{600, 400, 0}, {400, 600, 0}}, 500, 500), 0);
    EXPECT_EQ(ScreenManager::FindClosestResolution(modes, -2147483647 - 1, 2147483647), 0);

    std::vector<Mode> list;
    AddResolution(list, 800, 600, 60, 0);
    AddResolution(list, 800, 600, 75, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].refreshRate, 75);
    list.clear();
    AddResolution(list, 800, 600, 75, 60);
    AddResolution(list, 800, 600, 85, 60);
    EXPECT_EQ(list[0].refreshRate, 75);
    AddResolution(list, 800, 600, 60, 60);
    EXPECT_EQ(list[0].refreshRate, 60);
    AddResolution(list, 1024, 768, 60, 60);
    EXPECT_EQ(list.size(), 2u);
}
