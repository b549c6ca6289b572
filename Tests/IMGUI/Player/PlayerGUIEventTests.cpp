// The built player in a window on an X server of the test's own: keys typed and a click made with
// xdotool travel the event pump and the input layer into the GUI manager's queue, and the player
// loop dispatches them to a game script's OnGUI, which logs what it saw; and the sample game's own
// GUI: Tab focuses its text field, typed text reaches it and a click reaches its button.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Support/EnvironmentOverride.h"
#include "Support/PlayerProcess.h"
#include "Support/RunTool.h"
#include "Support/TempFiles.h"
#include "Support/XvfbSession.h"

namespace fs = std::filesystem;

// Two threads work together: this one blocks in Spawn until the player exits, while `user` follows
// the player's log and sends the input. The log is the only signal from the player to the test, so
// the script's ready message has to be there before anything is typed.
TEST(PlayerGUIEvents, KeysAndAClickReachTheGamesOnGUI)
{
    if (XvfbSession::FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    XvfbSession xvfb(800, 600);
    // A reason to skip means the machine cannot run the test; a server that should run but does
    // not is a failure.
    if (!xvfb.SkipReason().empty())
        GTEST_SKIP() << xvfb.SkipReason();
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error();

    TempFolder work;
    const std::string data = work.Path("Game/Data");
    // The recursive copy creates the last folder of its target but not the parents, so "Game" must
    // exist first.
    fs::create_directories(fs::path(data).parent_path());
    fs::copy(KAVRA_SAMPLE_GAME_DATA, data, fs::copy_options::recursive);
    // The sample data already holds an assembly of this name, and copy_file reports an error for
    // an existing target unless told to overwrite it. Working on a copy leaves the shared sample
    // data as it was.
    fs::copy_file(KAVRA_GUI_EVENT_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    // The symbol file belongs to the assembly just replaced and does not match the new one.
    // Removing a file that is not there is no error.
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    fs::create_directories(work.Path("config"));

    const std::string log = work.Path("Player.log");
    // Both flags are shared between the two threads, hence atomic.
    std::atomic<bool> sent{false};
    std::atomic<bool> stop{false};
    std::thread user([&] {
        // Waits for about a minute at most, 600 rounds of 100 milliseconds plus the time the tools
        // take, and less when the player has already ended.
        for (int i = 0; i < 600 && !stop; ++i)
        {
            // The window is searched for only once the script is ready. If it cannot be found or
            // focused yet, the condition fails and the next round tries again. "%1" stands for the
            // first window the search found.
            if (PlayerProcess::ReadText(log).find("Ready for GUI input") != std::string::npos &&
                RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Kavra Sample$", "windowfocus", "--sync", "%1"}) == 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // The steps are chained, so a failing one ends the sequence and `sent` stays
                // false. The pointer goes to (40, 30) relative to the window, the position the
                // script must log for the press.
                if (RunTool({"xdotool", "type", "--delay", "30", "gui"}) == 0 &&
                    RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Kavra Sample$", "mousemove", "--window",
                             "%1", "40", "30"}) == 0)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (RunTool({"xdotool", "click", "1"}) == 0)
                        sent = true;
                }
                // Only one attempt at the input, even if it failed: typing again would add a
                // second "gui" to what the script collects.
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const PlayerProcess::Run run = PlayerProcess::Spawn(KAVRA_PLAYER_PATH, {"-dataFolder", data, "-logFile", log},
                                                        work.Path("config"), work.Path("output.txt"), log);
    // Set before the join, so that a player that quit early does not leave the thread polling for
    // the rest of its minute.
    stop = true;
    // The thread uses locals of this test by reference, and destroying a thread that was not
    // joined would end the program.
    user.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(
        run.log, {"GUI typed: [gui] mouse down at 40,30 repainted: True laid out: True"}))
        << run.log << run.output;
}

// Runs the sample game with its own assembly, so the data folder is used in place and only the
// settings, log and output go to the temporary folder.
TEST(PlayerGUIEvents, TheSampleGamesButtonTextFieldAndTabFocusTakeRealInput)
{
    if (XvfbSession::FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    XvfbSession xvfb(800, 600);
    if (!xvfb.SkipReason().empty())
        GTEST_SKIP() << xvfb.SkipReason();
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error();

    TempFolder work;
    fs::create_directories(work.Path("config"));
    // The level script holds level 0 until the button was clicked.
    EnvironmentOverride wait("KAVRA_SAMPLE_WAIT_FOR_CLICK", "1");
    const std::string log = work.Path("Player.log");
    std::atomic<bool> sent{false};
    std::atomic<bool> stop{false};
    std::thread user([&] {
        for (int i = 0; i < 600 && !stop; ++i)
        {
            // The level script writes this line when it starts to wait, so the GUI is up by the
            // time the input is sent.
            if (PlayerProcess::ReadText(log).find("Waiting for the button") != std::string::npos &&
                RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Kavra Sample$", "windowfocus", "--sync", "%1"}) == 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // Typing before Tab reaches no field; Tab focuses the one field, then the text goes in.
                if (RunTool({"xdotool", "type", "--delay", "30", "x"}) == 0 &&
                    RunTool({"xdotool", "key", "Tab"}) == 0 &&
                    RunTool({"xdotool", "type", "--delay", "30", "kavra"}) == 0 &&
                    RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Kavra Sample$", "mousemove", "--window",
                             "%1", "480", "54"}) == 0)
                {
                    // Gives the player time to handle the typing and the move before the press
                    // arrives.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (RunTool({"xdotool", "click", "1"}) == 0)
                        sent = true;
                }
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const PlayerProcess::Run run = PlayerProcess::Spawn(
        KAVRA_PLAYER_PATH, {"-dataFolder", KAVRA_SAMPLE_GAME_DATA, "-logFile", log}, work.Path("config"),
        work.Path("output.txt"), log);
    stop = true;
    // Also keeps the environment override and the X server alive until the thread has finished
    // with them, as they are destroyed at the end of the test.
    user.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    // The order matters: the click comes before the next level is loaded. The text is exactly
    // "kavra", so the "x" typed before Tab was dropped.
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(
        run.log, {"Run count: 1", "Waiting for the button", "Button clicked", "Text field: [kavra]", "Loading level 1"}))
        << run.log << run.output;
}
