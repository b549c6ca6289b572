// Real X input on an X server of the test's own: text typed with xdotool reaches the input string
// and the GUI as key and character events, keys and mouse buttons set their states, and the pointer
// position comes from the X server. The window is a plain SDL window; the input layer listens on the
// player's event pump.
#include <gtest/gtest.h>

#include <SDL.h>
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/XvfbSession.h"

// POSIX leaves the declaration of environ to the program. Passing it on gives xdotool the test's
// environment, which is where an X client looks for its display.
extern char** environ;

namespace
{
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 200;

// Starts the program named by arguments[0], searched for in PATH, and blocks until it ends.
// Returns its exit code, or -1 when it could not be started or was ended by a signal. The list
// must not be empty.
int RunProgram(const std::vector<std::string>& arguments)
{
    // argv needs writable char pointers, so they point into this copy, which must stay alive and
    // unchanged until the spawn has happened.
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so any nonzero result means that nothing was
    // started.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait; the loop then waits again, so the child is still reaped.
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
    {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The output height the pointer position flips with: the window's.
class WindowScreen : public ScreenManager
{
public:
    int32_t GetHeight() const override { return kWindowHeight; }
    int32_t GetWidth() const override { return kWindowWidth; }
};

// Pumps the player's event pump until done() or about five seconds passed.
bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500; ++i)
    {
        // Each round pumps first and then calls done once, so a predicate can collect the round's
        // input and end the frame itself.
        SDLEventPump::PumpEvents(0.01);
        if (done())
            return true;
    }
    return false;
}

// SetUp starts the X server, then video, managers and window, and finally waits for keyboard
// focus. TearDown also runs after a skipped or failed SetUp and uses input to tell how far it got.
class TypedTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!XvfbSession::FindProgram("xdotool").size())
            GTEST_SKIP() << "xdotool is not installed (package xdotool)";
        // The server has to be up before video is initialised below, because SDL connects to the
        // display then.
        xvfb = std::make_unique<XvfbSession>(640, 480);
        if (!xvfb->SkipReason().empty())
            GTEST_SKIP() << xvfb->SkipReason();
        ASSERT_TRUE(xvfb->IsRunning()) << xvfb->Error();
        std::string error;
        ASSERT_TRUE(SDLEventPump::InitializeVideo(error)) << error;

        BuildKeyNameTables();
        input = NewObject<InputManager>(kMemBaseObject);
        previousInput = GetManagerContext().m_Managers[ManagerContext::kInputManager];
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = input;
        previousScreen = GetInstalledScreenManager();
        // Makes the pointer flip use this fixture's height of 200.
        SetScreenManager(&screen);
        GUIManager::Create();
        GetGUIManager().ClearQueuedEvents();

        window = SDL_CreateWindow("Kavra input", 40, 30, kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        InitializeInput();
        SetInputWindow(window);
        SDL_StartTextInput();
        // No window manager: the window gets the keyboard from xdotool.
        ASSERT_TRUE(PumpUntil([&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0; }));
        // The first --sync waits until a window with exactly this title exists; windowfocus then
        // acts on the window found.
        ASSERT_EQ(RunProgram({"xdotool", "search", "--sync", "--name", "^Kavra input$", "windowfocus", "--sync"}), 0);
        // SDL learns of the focus change through an event, so pumping must go on until it reports
        // it. Keys typed earlier could be lost.
        ASSERT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == window; }));
    }

    void TearDown() override
    {
        // Null when SetUp stopped before creating the managers, so at most the video system needs
        // shutting down.
        if (input == nullptr)
        {
            if (SDLEventPump::IsVideoInitialized())
                SDLEventPump::Shutdown();
            return;
        }
        // Input is shut down while its window still exists, and the window is destroyed before the
        // video system goes.
        ShutdownInput();
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDLEventPump::Shutdown();
        SetScreenManager(previousScreen);
        GUIManager::Destroy();
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = previousInput;
        DeleteObjectInternal(input);
    }

    // Destroyed with the fixture, after TearDown has closed SDL's connection to this server.
    std::unique_ptr<XvfbSession> xvfb;
    WindowScreen screen;
    ScreenManager* previousScreen = nullptr;
    InputManager* input = nullptr;
    Object* previousInput = nullptr;
    SDL_Window* window = nullptr;
};
} // namespace

TEST_F(TypedTextTest, TypedTextReachesTheInputStringAndTheGUI)
{
    std::string typed;
    ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "20", "Hi there"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        typed += input->GetInputString();
        // Ending the frame after reading the string keeps the next round from adding the same
        // characters again.
        input->InputEndFrame();
        return typed.size() >= 8;
    })) << "typed so far: '" << typed << "'";
    EXPECT_EQ(typed, "Hi there");

    // Each character came as a key event, then a character event.
    std::string characters;
    int keyEvents = 0;
    for (const InputEvent& event : GetGUIManager().GetQueuedEvents())
    {
        if (event.type == kKeyDown && event.character != 0)
        {
            EXPECT_EQ(event.keyCode, 0);
            characters.push_back(static_cast<char>(event.character));
        }
        else if (event.type == kKeyDown && event.keyCode == 'h')
            ++keyEvents;
    }
    EXPECT_EQ(characters, "Hi there");
    // The key code ignores Shift: the H of "Hi" and the h of "there" both arrive as 'h'.
    EXPECT_EQ(keyEvents, 2);
}

TEST_F(TypedTextTest, ReturnAndBackspaceAreControlCharactersAndKeysSetTheirStates)
{
    ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "20", "a", "Return", "BackSpace"}), 0);
    std::string typed;
    bool sawA = false;
    bool sawReturn = false;
    ASSERT_TRUE(PumpUntil([&] {
        typed += input->GetInputString();
        // A key counts as newly down only within its frame, and the frame ends below, so the
        // result is latched across rounds.
        sawA = sawA || input->GetKeyDown('a');
        sawReturn = sawReturn || input->GetKeyDown(kKeyReturn);
        input->InputEndFrame();
        return typed.size() >= 3;
    })) << "typed so far: '" << typed << "'";
    // Return arrives as a line feed, not a carriage return, and BackSpace as a character of its
    // own rather than erasing the a.
    EXPECT_EQ(typed, "a\n\b");
    EXPECT_TRUE(sawA);
    EXPECT_TRUE(sawReturn);

    // Shift held: the left shift key is down.
    ASSERT_EQ(RunProgram({"xdotool", "keydown", "shift"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return input->GetKey(kKeyLeftShift); }));
    ASSERT_EQ(RunProgram({"xdotool", "keyup", "shift"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return input->GetKeyUp(kKeyLeftShift); }));
}

TEST_F(TypedTextTest, MouseButtonAndPointerPosition)
{
    ASSERT_EQ(RunProgram({"xdotool", "search", "--name", "^Kavra input$", "mousemove", "--window", "%1", "--sync", "50", "20"}), 0);
    ASSERT_EQ(RunProgram({"xdotool", "click", "1"}), 0);
    // The predicate does not end the frame, so the press is still set beside the release when
    // GetKeyDown is checked next.
    ASSERT_TRUE(PumpUntil([&] { return input->GetKeyUp(kKeyMouse0); }));
    EXPECT_TRUE(input->GetKeyDown(kKeyMouse0));
    PollMousePosition();
    // The input manager counts y from the bottom: 20 pixels below the window's top is 200 - 20 =
    // 180. The GUI event checked below keeps y from the top, so it holds 20.
    EXPECT_EQ(input->GetMousePosition(), Vector2f(50, kWindowHeight - 20));

    bool sawDown = false;
    for (const InputEvent& event : GetGUIManager().GetQueuedEvents())
        if (event.type == kMouseDown)
        {
            sawDown = true;
            EXPECT_EQ(event.mousePosition, Vector2f(50, 20));
            EXPECT_EQ(event.button, 0);
        }
    // Without this the loop above would pass on a queue that holds no mouse press.
    EXPECT_TRUE(sawDown);
}
