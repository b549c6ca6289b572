#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"
#include "Window/WindowTestSupport.h"

using PlayerProcess::HoldsInOrder;

namespace
{
// The X window with exactly this name (xwininfo), 0 when none is there within a few seconds.
unsigned long WaitForXWindow(const std::string& name, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::string output;
        if (RunTool({"xwininfo", "-name", name}, &output) == 0)
        {
            const size_t at = output.find("Window id: ");
            if (at != std::string::npos)
                return std::stoul(output.substr(at + 11), nullptr, 16);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// What a window manager sends when the user clicks the close button.
void SendCloseRequest(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, (Window)window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

struct RunningPlayer
{
    pid_t pid = -1;
    std::string output;
    std::string log;
};

RunningPlayer StartPlayer(const std::string& data, const std::vector<std::string>& extra, TempFolder& work)
{
    RunningPlayer player;
    player.output = work.Path("output.txt");
    player.log = work.Path("Player.log");
    std::vector<std::string> arguments = {KAVRA_PLAYER_PATH, "-dataFolder", data, "-logFile", player.log};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<std::string> environment = PlayerProcess::Environment(work.Path("config"));
    std::vector<char*> argv = PlayerProcess::Pointers(arguments);
    std::vector<char*> envp = PlayerProcess::Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, player.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    EXPECT_EQ(posix_spawn(&player.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return player;
}

// The exit status; -1 (and the player killed) when it runs past the limit.
int WaitForExit(RunningPlayer& player, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(player.pid, &status, WNOHANG) != player.pid)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(player.pid, SIGKILL);
            waitpid(player.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(PlayerWindowProcess, TheSampleGameRunsInAWindowForItsFramesAndQuits)
{
    SKIP_WITHOUT_WINDOW_SYSTEM();
    TempFolder work;
    RunningPlayer player = StartPlayer(KAVRA_SAMPLE_GAME_DATA, {"-quitAfterFrames", "30"}, work);
    ASSERT_EQ(WaitForExit(player), 0) << PlayerProcess::ReadText(player.log) << PlayerProcess::ReadText(player.output);
    const std::string log = PlayerProcess::ReadText(player.log);
    EXPECT_TRUE(HoldsInOrder(log, {"Window: SDL video driver x11\n", "Initialize engine version", "Hello from the Kavra sample game",
                                   "Tick 3", "Player quitting\n", "Player exits with status 0\n"}));
    EXPECT_EQ(log.find("No window"), std::string::npos);
    EXPECT_EQ(log.find("could not switch resolutions"), std::string::npos);
}

TEST(PlayerWindowProcess, TheCloseButtonAsksAndQuitEndsTheGame)
{
    SKIP_WITHOUT_WINDOW_SYSTEM();
    TempFolder work;
    // The empty game runs until it is asked to quit.
    RunningPlayer player = StartPlayer(KAVRA_EMPTY_GAME_DATA, {}, work);
    const unsigned long window = WaitForXWindow("Kavra Empty");
    ASSERT_NE(window, 0u) << PlayerProcess::ReadText(player.log);
    // The game's default size (nothing stored yet in the test's own configuration folder).
    std::string geometry;
    RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}, &geometry);
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;

    SendCloseRequest(window);
    const unsigned long question = WaitForXWindow("Do you really want to quit?");
    if (question == 0)
        kill(player.pid, SIGTERM);
    ASSERT_NE(question, 0u) << "no quit question\n" << PlayerProcess::ReadText(player.log) << PlayerProcess::ReadText(player.output);
    // The game keeps running behind the question until it is answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(waitpid(player.pid, nullptr, WNOHANG), player.pid);
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(question)});
    RunTool({"xdotool", "key", "Return"});
    ASSERT_EQ(WaitForExit(player), 0) << PlayerProcess::ReadText(player.log) << PlayerProcess::ReadText(player.output);
    EXPECT_TRUE(HoldsInOrder(PlayerProcess::ReadText(player.log),
                             {"Window: SDL video driver x11\n", "The window was asked to close: asking before quitting\n",
                              "Quit question answered: Quit\n", "Player quitting\n", "Player exits with status 0\n"}));
}
