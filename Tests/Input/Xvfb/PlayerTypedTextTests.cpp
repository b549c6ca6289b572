// The built player in a window on an X server of the test's own: text typed into its window with
// xdotool travels the event pump, the input layer and the input manager to a game script, which
// logs the line; then the right arrow held down moves the script's "Horizontal" axis.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Support/PlayerProcess.h"
#include "Support/RunTool.h"
#include "Support/TempFiles.h"
#include "Support/XvfbSession.h"

namespace fs = std::filesystem;

TEST(PlayerTypedText, TextTypedIntoThePlayersWindowReachesTheGamesScript)
{
    if (XvfbSession::FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    XvfbSession xvfb(800, 600);
    if (!xvfb.SkipReason().empty())
        GTEST_SKIP() << xvfb.SkipReason();
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error();

    TempFolder work;
    const std::string data = work.Path("Game/Data");
    fs::create_directories(fs::path(data).parent_path());
    fs::copy(KAVRA_SAMPLE_GAME_DATA, data, fs::copy_options::recursive);
    fs::copy_file(KAVRA_TYPED_TEXT_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    fs::create_directories(work.Path("config"));

    // The typist waits until the game's script runs, gives the player's window (found by its title:
    // the root window matches any name too) the keyboard and types a line; the player runs meanwhile.
    const std::string log = work.Path("Player.log");
    std::atomic<bool> typed{false};
    std::atomic<bool> stop{false};
    std::thread typist([&] {
        for (int i = 0; i < 600 && !stop; ++i)
        {
            if (PlayerProcess::ReadText(log).find("Ready for typing") != std::string::npos &&
                RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Kavra Sample$", "windowfocus", "--sync", "%1"}) == 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (RunTool({"xdotool", "type", "--delay", "30", "kavra"}) == 0 &&
                    RunTool({"xdotool", "key", "Return"}) == 0)
                    typed = true;
                // Held until the player quits (it quits once the axis has risen), bounded.
                RunTool({"xdotool", "keydown", "Right"});
                for (int j = 0; j < 100 && !stop; ++j)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                RunTool({"xdotool", "keyup", "Right"});
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const PlayerProcess::Run run = PlayerProcess::Spawn(
        KAVRA_PLAYER_PATH, {"-dataFolder", data, "-logFile", log},
        work.Path("config"), work.Path("output.txt"), log);
    stop = true;
    typist.join();
    EXPECT_TRUE(typed);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {"Typed line: [kavra] key k seen: True", "Horizontal axis rose from ",
                                                       "(right arrow held: True)"}))
        << run.log << run.output;
}
