// The built player in a window on an X server of the test's own: the GUI's copy buffer is the
// display's clipboard. The game script puts a text on it, which this test (another X client) reads;
// then the test puts its own text there through SDL, and the script reads that and quits.
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"
#include "Support/XvfbSession.h"

namespace fs = std::filesystem;

namespace
{
// The clipboard read with Xlib rather than SDL: SDL gives the owner one second and, when that runs
// out, takes the selection itself, so the player's text is gone for every later attempt. Here the
// owner has as long as a sanitized player's slow frame needs.
std::string ReadClipboard(int timeoutMilliseconds, std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "cannot open the display";
        return {};
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "KAVRA_TEST_PASTE", False);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    std::string text;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!answered && std::chrono::steady_clock::now() < deadline)
    {
        while (!answered && XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            answered = true;
            if (event.xselection.property == None)
                break;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* bytes = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format,
                                   &count, &after, &bytes) == Success &&
                bytes != nullptr && format == 8)
                text.assign(reinterpret_cast<const char*>(bytes), count);
            if (bytes != nullptr)
                XFree(bytes);
        }
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}
} // namespace

TEST(PlayerClipboard, TheCopyBufferIsTheDisplaysClipboardBothWays)
{
    XvfbSession xvfb(640, 480);
    if (!xvfb.SkipReason().empty())
        GTEST_SKIP() << xvfb.SkipReason();
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error();

    TempFolder work;
    const std::string data = work.Path("Game/Data");
    fs::create_directories(fs::path(data).parent_path());
    fs::copy(KAVRA_SAMPLE_GAME_DATA, data, fs::copy_options::recursive);
    fs::copy_file(KAVRA_CLIPBOARD_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    fs::create_directories(work.Path("config"));

    const std::string log = work.Path("Player.log");
    std::string read;
    std::atomic<bool> stop{false};
    bool set = false;
    std::string sdlError;
    // Every SDL call of the test on this one thread: the player runs meanwhile.
    std::thread other([&] {
        for (int i = 0; i < 600 && !stop; ++i)
        {
            if (PlayerProcess::ReadText(log).find("Copied to the clipboard") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (stop)
            return;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            sdlError = SDL_GetError();
            return;
        }
        // The player answers the selection request between its frames; it waits for the test's
        // text, so it cannot quit meanwhile.
        for (int attempt = 0; attempt < 6 && !stop && read.empty() && sdlError.empty(); ++attempt)
        {
            read = ReadClipboard(10000, sdlError);
            if (read.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        SDL_Window* window = SDL_CreateWindow("clipboard test", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
        set = SDL_SetClipboardText("set by the test \xC3\xBC") == 0;
        // The owner of the selection answers the player's requests while it pumps its events.
        while (!stop && PlayerProcess::ReadText(log).find("Pasted from the clipboard") == std::string::npos)
        {
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    });
    const PlayerProcess::Run run = PlayerProcess::Spawn(KAVRA_PLAYER_PATH, {"-dataFolder", data, "-logFile", log},
                                                        work.Path("config"), work.Path("output.txt"), log);
    stop = true;
    other.join();
    EXPECT_EQ(sdlError, "");
    EXPECT_EQ(read, "copied by the player \xC3\xA9");
    EXPECT_TRUE(set);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {"Copied to the clipboard: [copied by the player \xC3\xA9]",
                                                      "Pasted from the clipboard: [set by the test \xC3\xBC]"}))
        << run.log << run.output;
}
