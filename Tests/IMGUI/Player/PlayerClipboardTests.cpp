// The built player in a window on an X server of the test's own: the GUI's copy buffer is the
// display's clipboard. The game script puts a text on it, which this test (another X client, through
// SDL) reads; then the test puts its own text there, and the script reads that and quits.
#include <SDL.h>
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
        SDL_Window* window = SDL_CreateWindow("clipboard test", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
        // The player answers the selection request between its frames; a slow frame (sanitizers,
        // a loaded machine) lets one request time out, so ask again for a while (up to about 30 s;
        // the player waits for the test's text, so it cannot quit meanwhile).
        for (int attempt = 0; attempt < 300 && !stop && read.empty(); ++attempt)
        {
            char* text = SDL_GetClipboardText();
            read = text != nullptr ? text : "";
            SDL_free(text);
            if (read.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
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
