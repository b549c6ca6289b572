#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Support/EnvironmentOverride.h"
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

// The window of that process with exactly this name (xdotool), 0 when none is there within a few
// seconds: a window another player left behind does not count.
unsigned long WaitForPlayerWindow(pid_t pid, const std::string& name, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::string output;
        if (RunTool({"xdotool", "search", "--all", "--pid", std::to_string(pid), "--name", "^" + name + "$"}, &output) == 0 &&
            !output.empty())
            return std::stoul(output);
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

// SIGTERM asks a game in a window to quit as Application.Quit() does: the ordinary way out, status 0.
TEST(PlayerWindowProcess, SIGTERMQuitsTheGameInItsWindow)
{
    SKIP_WITHOUT_WINDOW_SYSTEM();
    TempFolder work;
    // The empty game runs until it is asked to quit.
    RunningPlayer player = StartPlayer(KAVRA_EMPTY_GAME_DATA, {}, work);
    ASSERT_NE(WaitForPlayerWindow(player.pid, "Kavra Empty"), 0u) << PlayerProcess::ReadText(player.log);
    kill(player.pid, SIGTERM);
    ASSERT_EQ(WaitForExit(player), 0) << PlayerProcess::ReadText(player.log) << PlayerProcess::ReadText(player.output);
    EXPECT_TRUE(HoldsInOrder(PlayerProcess::ReadText(player.log),
                             {"Window: SDL video driver x11\n", "SIGTERM received: the player quits\n", "Player quitting\n",
                              "Engine shut down\n", "Player exits with status 0\n"}));
}

namespace
{
// Kills the player and every process it started (SDL's message box runs in a child of its own).
void KillPlayerAndChildren(RunningPlayer& player)
{
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(player.pid) + "/task";
    if (DIR* folder = opendir(tasks.c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream list(tasks + "/" + entry->d_name + "/children");
            for (pid_t child; list >> child;)
                children.push_back(child);
        }
        closedir(folder);
    }
    for (pid_t child : children)
        kill(child, SIGKILL);
    kill(player.pid, SIGKILL);
    waitpid(player.pid, nullptr, 0);
}
} // namespace

TEST(PlayerWindowProcess, TheCloseButtonAsksAndQuitEndsTheGame)
{
    SKIP_WITHOUT_WINDOW_SYSTEM();
    // SDL forks its message box on X11 while the game's other threads keep allocating. A sanitizer
    // runtime without fork handling can leave that child stuck on an allocator lock held at the
    // fork, so the question never shows: such a try is started again, up to three in all.
    std::unique_ptr<TempFolder> work;
    RunningPlayer player;
    unsigned long question = 0;
    for (int attempt = 0; attempt < 3 && question == 0; ++attempt)
    {
        work = std::make_unique<TempFolder>();
        // The empty game runs until it is asked to quit.
        player = StartPlayer(KAVRA_EMPTY_GAME_DATA, {}, *work);
        const unsigned long window = WaitForXWindow("Kavra Empty");
        ASSERT_NE(window, 0u) << PlayerProcess::ReadText(player.log);
        // The game's default size (nothing stored yet in the test's own configuration folder).
        std::string geometry;
        RunTool({"xdotool", "getwindowgeometry", std::to_string(window)}, &geometry);
        EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;

        SendCloseRequest(window);
        question = WaitForXWindow("Do you really want to quit?");
        if (question == 0)
        {
            std::fprintf(stderr, "no quit question in try %d:\n%s", attempt + 1, PlayerProcess::ReadText(player.log).c_str());
            KillPlayerAndChildren(player);
        }
    }
    ASSERT_NE(question, 0u) << "no quit question in three tries";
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

namespace
{
// The pixels of a PNG file as RGBA rows from the top; empty when it does not decode.
std::vector<uint8_t> ReadPNG(const std::string& path, int& width, int& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    width = height = 0;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = (int)image.width;
    height = (int)image.height;
    return pixels;
}
} // namespace

// An interactive run on a machine with several processors drives the device from its worker thread,
// which gets the window's contexts handed over; forced onto the main thread it runs without one.
// Either way the window shows the frame the device drew, and the game's screenshot (read back
// through the device) holds the same pixels: its main camera's view, cleared to the camera's
// background colour around the cubes.
TEST(PlayerWindowProcess, TheDeviceThreadsOnSeveralProcessorsAndDrawsTheSameEitherWay)
{
    SKIP_WITHOUT_WINDOW_SYSTEM();
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        bool threaded;
    } cases[] = {
        {"automatic", {}, GetProcessorCount() > 1},
        {"forced onto the main thread", {"-force-gfx-st"}, false},
    };
    std::vector<uint8_t> firstShot;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string created = std::string("GfxDevice: creating device client; threaded=") + (c.threaded ? "1" : "0");
        {
            // The window: the empty game runs until it is stopped.
            TempFolder work;
            RunningPlayer player = StartPlayer(KAVRA_EMPTY_GAME_DATA, c.arguments, work);
            const unsigned long window = WaitForPlayerWindow(player.pid, "Kavra Empty");
            EXPECT_NE(window, 0u) << PlayerProcess::ReadText(player.log);
            // Once its first frame is up, the window shows the device's frame.
            for (int i = 0; i < 100 && !WindowPixelNear(ReadXWindowPixel(window, 320, 240), 255, 255, 255); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}})
                EXPECT_TRUE(WindowPixelNear(ReadXWindowPixel(window, x, y), 255, 255, 255)) << x << ", " << y;
            kill(player.pid, SIGTERM);
            WaitForExit(player);
            EXPECT_NE(PlayerProcess::ReadText(player.log).find(created + "\n"), std::string::npos)
                << PlayerProcess::ReadText(player.log);
        }
        // The screenshot: the sample game asks for one on its first frame and quits by itself.
        TempFolder work;
        const std::string shot = work.Path("first-frame.png");
        EnvironmentOverride environment("KAVRA_SAMPLE_SCREENSHOT", shot.c_str());
        RunningPlayer player = StartPlayer(KAVRA_SAMPLE_GAME_DATA, c.arguments, work);
        // It plays all nine levels in the window before it quits: under the thread sanitizer that
        // takes over a minute.
        ASSERT_EQ(WaitForExit(player, 240), 0) << PlayerProcess::ReadText(player.log) << PlayerProcess::ReadText(player.output);
        const std::string log = PlayerProcess::ReadText(player.log);
        EXPECT_TRUE(HoldsInOrder(log, {created + "\n", "Screenshot requested: " + shot, "Player exits with status 0\n"}))
            << log;
        EXPECT_EQ(log.find("Gfx command"), std::string::npos) << log;
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = ReadPNG(shot, width, height);
        ASSERT_EQ(width, 640) << log;
        ASSERT_EQ(height, 480);
        // The corners show the camera's background colour (0.19, 0.3, 0.47).
        for (const size_t corner : {size_t(0), size_t(639), size_t(479 * 640), size_t(479 * 640 + 639)})
        {
            EXPECT_NEAR(pixels[corner * 4 + 0], 48, 1) << corner;
            EXPECT_NEAR(pixels[corner * 4 + 1], 77, 1) << corner;
            EXPECT_NEAR(pixels[corner * 4 + 2], 120, 1) << corner;
        }
        // The middle cube lies below the centre (the camera looks from one unit above it).
        const size_t cube = (size_t)310 * 640 + 320;
        EXPECT_FALSE(std::abs(pixels[cube * 4 + 0] - 48) <= 1 && std::abs(pixels[cube * 4 + 1] - 77) <= 1 &&
                     std::abs(pixels[cube * 4 + 2] - 120) <= 1)
            << "the middle cube is not drawn";
        // Lit by the sun and textured: a block of the cube's face is far from black on average.
        double sum = 0;
        for (int y = 300; y <= 320; ++y)
            for (int x = 310; x <= 330; ++x)
                sum += pixels[((size_t)y * 640 + x) * 4] + pixels[((size_t)y * 640 + x) * 4 + 1];
        EXPECT_GT(sum / (21 * 21), 60.0) << "the middle cube is drawn unlit";
        // The skinned arm above the cubes: its upper quad (x -1..0, y 2.375..2.625, 6 in front of the
        // camera at height 1) covers (285, 136) from the top; just above it is the background.
        auto isBackground = [&](int x, int y) {
            const size_t at = (size_t)y * 640 + x;
            return std::abs(pixels[at * 4 + 0] - 48) <= 1 && std::abs(pixels[at * 4 + 1] - 77) <= 1 &&
                   std::abs(pixels[at * 4 + 2] - 120) <= 1;
        };
        EXPECT_FALSE(isBackground(285, 136)) << "the skinned arm is not drawn";
        EXPECT_TRUE(isBackground(285, 118));
        if (firstShot.empty())
            firstShot = pixels;
        else
            EXPECT_TRUE(firstShot == pixels) << "the threaded and the direct device drew different frames";
    }
}

// Xlib's None would rename the engine's enumerators of that name in the sources after this one
// in a batch.
#undef None
