// The built KavraPlayer run as a process in batch mode on the sample games' data (copied, and
// damaged where a test needs it): exit status, the start-up and shutdown lines in order, start-up
// failures that end with status 1 and a clear message, the log file choices, data folders with
// spaces and non-ASCII characters, the data folder found beside or inside a bundle, and the
// screenshots a game's script asks for, the switches and their help, the quit signals and damaged
// preferences. Each run has its own configuration folder and a time limit.
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/PreferenceStore.h"
#include "Support/EnvironmentOverride.h"
#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace fs = std::filesystem;

namespace
{
using PlayerRun = PlayerProcess::Run;
using PlayerProcess::CountOf;
using PlayerProcess::HoldsInOrder;
using PlayerProcess::ReadText;

// Runs the executable with the arguments (after the program path) and the work folder's own
// configuration folder; its output goes to a file of the work folder.
PlayerRun RunProgram(const std::string& executable, std::vector<std::string> arguments, const TempFolder& work,
                     const std::string& logPath = std::string())
{
    return PlayerProcess::Spawn(executable, std::move(arguments), work.Path("config"), work.Path("output.txt"), logPath);
}

PlayerRun RunPlayer(const std::string& dataFolder, std::vector<std::string> extra, const TempFolder& work)
{
    const std::string log = work.Path("Player.log");
    std::vector<std::string> arguments = {"-batchmode", "-dataFolder", dataFolder, "-logFile", log};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(KAVRA_PLAYER_PATH, arguments, work, log);
}

// As RunProgram, with standard error kept apart from standard output (in run.errors).
PlayerRun RunProgramApart(const std::string& executable, std::vector<std::string> arguments, const TempFolder& work,
                          const std::string& logPath = std::string(), PlayerProcess::SpawnOptions options = {})
{
    options.errorPath = work.Path("errors.txt");
    return PlayerProcess::SpawnWith(executable, std::move(arguments), work.Path("config"), work.Path("output.txt"), logPath,
                                    options);
}

PlayerRun RunPlayerApart(const std::string& dataFolder, std::vector<std::string> extra, const TempFolder& work)
{
    const std::string log = work.Path("Player.log");
    std::vector<std::string> arguments = {"-batchmode", "-dataFolder", dataFolder, "-logFile", log};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgramApart(KAVRA_PLAYER_PATH, arguments, work, log);
}

// A copy of a built game's data folder to change.
std::string CopyData(const char* source, const std::string& destination)
{
    fs::create_directories(fs::path(destination).parent_path());
    fs::copy(source, destination, fs::copy_options::recursive);
    return destination;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The start-up lines, from the data folder to the first level.
const std::vector<std::string> kStartupLines = {
    "Data folder: ",
    "Mono path[0] = ",
    "Initialize engine version: 4.3.4f1 (",
    "Begin MonoManager ReloadAssembly",
    "- Completed reload",
};
const std::vector<std::string> kShutdownLines = {
    "Player quitting\n",
    "Engine shut down\n",
    "Script runtime shut down\n",
    "Player exits with status 0\n",
};
} // namespace

TEST(PlayerProcess, GoodGameStartsRunsItsLevelsAndShutsDownInOrder)
{
    TempFolder work;
    const PlayerRun run = RunPlayer(KAVRA_SAMPLE_GAME_DATA, {}, work);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    std::vector<std::string> lines = kStartupLines;
    lines.insert(lines.end(), {"Loading level 1", "UnloadTime: ", "OnLevelWasLoaded 1"});
    lines.insert(lines.end(), kShutdownLines.begin(), kShutdownLines.end());
    EXPECT_TRUE(HoldsInOrder(run.log, lines));
    EXPECT_EQ(CountOf(run.log, "Initialize engine version"), 1u);
    EXPECT_EQ(run.log.find("Aborting batchmode"), std::string::npos);
    // The console went to the log file, not to standard output.
    EXPECT_EQ(run.output.find("Initialize engine version"), std::string::npos) << run.output;
}

TEST(PlayerProcess, StartupFailuresEndWithStatusOneAndSayWhy)
{
    struct Case
    {
        const char* name;
        const char* game;
        std::function<void(const std::string& data)> damage;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no mainData", KAVRA_EMPTY_GAME_DATA, [](const std::string& data) { fs::remove(data + "/mainData"); },
         {"holds no \"mainData\"", "Failed to locate data folder"}},
        {"truncated mainData", KAVRA_EMPTY_GAME_DATA,
         [](const std::string& data) { fs::resize_file(data + "/mainData", 64); },
         {"mainData could not be read: it is damaged", "Failed to initialize engine"}},
        {"mainData of garbage", KAVRA_EMPTY_GAME_DATA,
         [](const std::string& data) {
             std::string garbage(8192, '\0');
             for (size_t i = 0; i < garbage.size(); ++i)
                 garbage[i] = (char)((i * 2654435761u) >> 13);
             WriteBytes(data + "/mainData", garbage);
         },
         {"mainData could not be read: it is damaged", "Failed to initialize engine"}},
        {"mainData header only", KAVRA_EMPTY_GAME_DATA,
         [](const std::string& data) { fs::resize_file(data + "/mainData", 20); },
         {"mainData could not be read: it is damaged", "Failed to initialize engine"}},
        {"no engine assembly", KAVRA_SAMPLE_GAME_DATA,
         [](const std::string& data) { fs::remove(data + "/Managed/KavraEngine.dll"); },
         {"Managed/KavraEngine.dll", "Failed to initialize engine graphics"}},
        {"no game assembly", KAVRA_SAMPLE_GAME_DATA,
         [](const std::string& data) { fs::remove(data + "/Managed/SampleGame.dll"); },
         {"script assemblies could not be loaded: Managed/SampleGame.dll", "Failed to initialize engine graphics"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder work;
        const std::string data = CopyData(c.game, work.Path("Game/Data"));
        c.damage(data);
        const PlayerRun run = RunPlayerApart(data, {"-quitAfterFrames", "2"}, work);
        EXPECT_EQ(run.status, 1) << run.log << run.output << run.errors;
        std::vector<std::string> expected = c.expected;
        expected.push_back("Aborting batchmode due to failure");
        EXPECT_TRUE(HoldsInOrder(run.log, expected));
        // The caller of a batch run reads why on standard output as well, and on standard error
        // with the reason.
        EXPECT_NE(run.output.find("Aborting batchmode due to failure"), std::string::npos) << run.output;
        EXPECT_TRUE(HoldsInOrder(run.errors, c.expected));
        EXPECT_NE(run.errors.find("Aborting batchmode due to failure"), std::string::npos) << run.errors;
        EXPECT_EQ(run.log.find("Player exits with status 0"), std::string::npos);
    }
}

// A level whose file is missing is reported as one the build lacks.
TEST(PlayerProcess, AMissingLevelFileIsReportedAndTheGameGoesOn)
{
    TempFolder work;
    const std::string data = CopyData(KAVRA_SAMPLE_GAME_DATA, work.Path("Game/Data"));
    fs::remove(data + "/level0");
    // The level script waits for a level that never comes: the player asks itself to quit.
    const PlayerRun run = RunPlayer(data, {"-quitAfterFrames", "400"}, work);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(HoldsInOrder(run.log, {"Loading level 1", "(1) couldn't be loaded because it has not been added to the build settings",
                                       "Player quitting\n", "Player exits with status 0\n"}));
    EXPECT_EQ(run.log.find("OnLevelWasLoaded 1"), std::string::npos);
}

TEST(PlayerProcess, DataFolderWithSpacesAndNonAsciiCharacters)
{
    TempFolder work;
    const std::string data = CopyData(KAVRA_EMPTY_GAME_DATA, work.Path("Spiel Daten \xc3\xa4\xc3\xb6 \xe6\x97\xa5/Data folder"));
    const PlayerRun run = RunPlayer(data, {"-quitAfterFrames", "3"}, work);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(HoldsInOrder(run.log, {"Data folder: " + data + "\n", "Mono config path = '" + data + "/Managed/etc'",
                                       "Initialize engine version", "Player exits with status 0\n"}));
}

TEST(PlayerProcess, LogFileChoices)
{
    // "-logFile" without a value keeps the console on standard output.
    {
        TempFolder work;
        const PlayerRun run =
            RunProgram(KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "2", "-logFile"}, work);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(HoldsInOrder(run.output, {"Initialize engine version", "Player exits with status 0\n"}));
    }
    // Without the switch the log is Player.log in the game's configuration folder (company and
    // product from the player settings); lines before the settings are known go to standard output.
    {
        TempFolder work;
        const PlayerRun run =
            RunProgram(KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "2"}, work);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string log = ReadText(work.Path("config/kavra/Kavra/Kavra Empty/Player.log"));
        EXPECT_TRUE(HoldsInOrder(log, {"Initialize engine version", "Player exits with status 0\n"})) << run.output;
        EXPECT_EQ(run.output.find("Initialize engine version"), std::string::npos);
    }
    // "-cleanedLogFile": the bare messages of the log entries, beside the full log.
    {
        TempFolder work;
        const std::string cleaned = work.Path("cleaned.log");
        const PlayerRun run = RunPlayer(KAVRA_SAMPLE_GAME_DATA, {"-cleanedLogFile", cleaned}, work);
        EXPECT_EQ(run.status, 0) << run.log;
        const std::string text = ReadText(cleaned);
        EXPECT_TRUE(HoldsInOrder(text, {"Run count: 1", "Hello from the Kavra sample game", "OnApplicationQuit in level 8"}));
        EXPECT_EQ(text.find("(Filename:"), std::string::npos) << text;
    }
    // "-logFile" without a value and standard output a file: a start-up failure's last words come
    // after the log's first lines instead of over them.
    {
        TempFolder work;
        const std::string data = CopyData(KAVRA_EMPTY_GAME_DATA, work.Path("Game/Data"));
        fs::resize_file(data + "/mainData", 64);
        const PlayerRun run = RunProgram(KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", data, "-logFile"}, work);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output.rfind("Data folder: " + data + "\n", 0), 0u) << run.output;
        EXPECT_TRUE(HoldsInOrder(run.output, {"Data folder: ", "Mono path[0] = ", "Failed to initialize engine",
                                              "Aborting batchmode due to failure"}));
    }
    // A log file that cannot be opened (a folder, or a file in a missing folder): the game runs with
    // the log on standard output, and standard error says so.
    for (const std::string& path : {std::string("folder"), std::string("missing/Player.log")})
    {
        SCOPED_TRACE(path);
        TempFolder work;
        fs::create_directories(work.Path("folder"));
        const std::string logPath = work.Path(path);
        const PlayerRun run = RunProgramApart(
            KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "2", "-logFile", logPath},
            work);
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_TRUE(HoldsInOrder(run.output, {"Initialize engine version", "Player exits with status 0\n"}));
        EXPECT_TRUE(HoldsInOrder(run.errors, {"Failed to open the log file " + logPath + ": ", "The log goes to standard output"}));
        EXPECT_FALSE(fs::is_regular_file(logPath));
    }
    // "-LOGFILE": switches are read ignoring case.
    {
        TempFolder work;
        const std::string path = work.Path("upper.log");
        const PlayerRun run = RunProgram(KAVRA_PLAYER_PATH,
                                  {"-BatchMode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "2", "-LOGFILE", path},
                                  work, path);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(HoldsInOrder(run.log, {"Initialize engine version", "Player exits with status 0\n"}));
    }
}

// A batch run ends without the libraries' exit handlers once everything is written: the log and the
// cleaned log are complete to their last line, the preferences a script set are on disk for the next
// run (the sample game counts its runs), and the script runtime's shared memory file is gone as
// the runtime's own exit handler would leave it.
TEST(PlayerProcess, ABatchRunEndsWithEverythingWrittenAndNothingLeftBehind)
{
    TempFolder work;
    for (int expected = 1; expected <= 2; ++expected)
    {
        SCOPED_TRACE(expected);
        const std::string log = work.Path("Player" + std::to_string(expected) + ".log");
        const std::string cleaned = work.Path("cleaned" + std::to_string(expected) + ".log");
        const PlayerRun run = RunProgram(
            KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", KAVRA_SAMPLE_GAME_DATA, "-cleanedLogFile", cleaned, "-logFile", log},
            work, log);
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_TRUE(HoldsInOrder(run.log, {"Run count: " + std::to_string(expected) + "\n", "Player exits with status 0\n"}));
        EXPECT_TRUE(HoldsInOrder(ReadText(cleaned), {"Run count: " + std::to_string(expected), "OnApplicationQuit in level 8"}));
        ASSERT_NE(run.pid, 0);
        EXPECT_FALSE(fs::exists("/dev/shm/mono." + std::to_string(run.pid)));
    }
    // Standard output, a pipe or file rather than a terminal, is flushed too.
    const PlayerRun run =
        RunProgram(KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "1", "-logFile"}, work);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(HoldsInOrder(run.output, {"Player quitting\n", "Script runtime shut down\n", "Player exits with status 0\n"}));
}

// A game without movies or tracker modules never loads their decoders (libtheora, with cairo and X11
// behind it, and libopenmpt): the dynamic loader's own report of the run names none of them.
TEST(PlayerProcess, AGameWithoutMoviesOrModulesLoadsNoDecoderForThem)
{
    TempFolder work;
    const PlayerRun run = PlayerProcess::Spawn(
        KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "1", "-logFile", work.Path("Player.log")},
        work.Path("config"), work.Path("output.txt"), work.Path("Player.log"), {"LD_DEBUG=files"});
    EXPECT_EQ(run.status, 0) << run.log;
    // The report is there at all: the script runtime is loaded at start.
    EXPECT_NE(run.output.find("file=libmonosgen-2.0.so.1"), std::string::npos) << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("file=libtheora.so.0"), std::string::npos);
    EXPECT_EQ(run.output.find("file=libcairo.so.2"), std::string::npos);
    EXPECT_EQ(run.output.find("file=libopenmpt.so.0"), std::string::npos);
}

TEST(PlayerProcess, DataFolderBesideOrInsideTheBundleAndTheRuntimeConfigurationFollowsIt)
{
    // The player is linked into a bundle-like layout; its bundle is the folder holding
    // "Contents/<platform>/KavraPlayer", else the executable's own folder.
    auto placePlayer = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::error_code error;
        fs::create_hard_link(KAVRA_PLAYER_PATH, path, error);
        if (error)
            fs::copy_file(KAVRA_PLAYER_PATH, path);
    };
    struct Case
    {
        const char* name;
        const char* executable;
        const char* data; // empty: no data folder anywhere
        int status;
    };
    const Case cases[] = {
        {"Data beside the bundle", "Game/KavraPlayer", "Data", 0},
        {"Contents/Data inside the bundle", "Game.app/Contents/Linux/KavraPlayer", "Game.app/Contents/Data", 0},
        {"no data folder", "Lonely/KavraPlayer", "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder work;
        const std::string executable = work.Path(c.executable);
        placePlayer(executable);
        std::string data;
        if (c.data[0] != '\0')
            data = CopyData(KAVRA_EMPTY_GAME_DATA, work.Path(c.data));
        const std::string log = work.Path("Player.log");
        const PlayerRun run = RunProgram(executable, {"-batchmode", "-quitAfterFrames", "2", "-logFile", log}, work, log);
        EXPECT_EQ(run.status, c.status) << run.log << run.output;
        if (c.status == 0)
            EXPECT_TRUE(HoldsInOrder(run.log, {"Data folder: " + data + "\n", "Mono config path = '" + data + "/Managed/etc'",
                                               "Player exits with status 0\n"}));
        else
            EXPECT_TRUE(HoldsInOrder(run.log, {"Failed to locate data folder", "Aborting batchmode due to failure"}));
    }
}

TEST(PlayerProcess, WithoutBatchModeTheFrameTimerRunsTheFrames)
{
    // No display to open a window on: no X display, no Wayland socket (not even a runtime folder).
    EnvironmentOverride noDisplay("DISPLAY", nullptr);
    noDisplay.Unset("WAYLAND_DISPLAY");
    noDisplay.Unset("WAYLAND_SOCKET");
    noDisplay.Unset("XDG_RUNTIME_DIR");
    noDisplay.Unset("SDL_VIDEODRIVER");
    TempFolder work;
    const std::string log = work.Path("Player.log");
    const PlayerRun run =
        RunProgram(KAVRA_PLAYER_PATH, {"-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "3", "-logFile", log}, work, log);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(HoldsInOrder(run.log, {"No window: the frames run from the frame timer without a display.\n",
                                       "(no display: DISPLAY is not set and there is no Wayland socket)\n",
                                       "Initialize engine version", "Player quitting\n", "Player exits with status 0\n"}));
    // Everything went to the log: nothing (a window system's complaint) on standard output or error.
    EXPECT_EQ(run.output, "");
}

TEST(PlayerProcess, AQuitAScriptCancelsKeepsTheGameRunningUntilTheNextRequest)
{
    TempFolder work;
    const std::string data = CopyData(KAVRA_SAMPLE_GAME_DATA, work.Path("Game/Data"));
    fs::copy_file(KAVRA_QUIT_CANCEL_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    const PlayerRun run = RunPlayer(data, {}, work);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(HoldsInOrder(run.log, {"OnApplicationPause False", "Quit requested at frame 3", "Quit cancelled",
                                       "Quit requested at frame 6", "Quit accepted after frame 6", "Player quitting\n",
                                       "Player exits with status 0\n"}));
    EXPECT_EQ(CountOf(run.log, "Quit cancelled"), 1u);
    EXPECT_EQ(CountOf(run.log, "Player quitting"), 1u);
    EXPECT_EQ(CountOf(run.log, "OnApplicationPause"), 1u);
}

TEST(PlayerProcess, APlugInTheScriptsBindJoinsThePlayersPlugInTable)
{
    TempFolder work;
    const std::string data = CopyData(KAVRA_SAMPLE_GAME_DATA, work.Path("Game/Data"));
    fs::copy_file(KAVRA_PLUGIN_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    fs::create_directories(data + "/Plugins");
    fs::copy_file(KAVRA_TEST_NATIVE_PLUGIN, data + "/Plugins/TestNativePlugin.so");
    const PlayerRun run = RunPlayer(data, {}, work);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    // Opened through the player's table, so the plug-in heard of the device once.
    EXPECT_NE(run.log.find("Plug-in told of the device 1 time(s), last event 0"), std::string::npos) << run.log;
}

// A machine whose EGL offers no OpenGL: the graphics start fails with the reason and the player
// ends with status 1 (the child finds no EGL vendor through the environment it inherits).
TEST(PlayerProcess, WithoutAnOpenGLContextTheGraphicsStartFailsClearly)
{
    TempFolder work;
    EnvironmentOverride noDriver("__EGL_VENDOR_LIBRARY_FILENAMES", work.Path("no-vendor.json").c_str());
    const PlayerRun run = RunPlayer(KAVRA_EMPTY_GAME_DATA, {}, work);
    EXPECT_EQ(run.status, 1) << run.log << run.output;
    EXPECT_TRUE(HoldsInOrder(run.log, {"Initialize engine version: ", "Unable to create OpenGL context format.",
                                       "Failed to initialize engine graphics", "Aborting batchmode due to failure"}));
    EXPECT_EQ(run.log.find("OpenGL:\n"), std::string::npos);
}

namespace
{
// Width and height of a PNG file; 0 x 0 when it does not decode.
std::pair<int, int> PNGSize(const std::string& path)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {0, 0};
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    return ok ? std::make_pair((int)image.width, (int)image.height) : std::make_pair(0, 0);
}

// A script's screenshot requests go from the binding through the frame loop's screenshot step and
// the graphics device to PNG files, written before the player quits; of two requests in one frame
// the later one is written.
TEST(PlayerProcess, ScriptScreenshotsAreWrittenAsPNGFiles)
{
    TempFolder work;
    const std::string data = CopyData(KAVRA_SAMPLE_GAME_DATA, work.Path("Game/Data"));
    fs::copy_file(KAVRA_SCREENSHOT_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    fs::create_directories(work.Path("config"));
    const PlayerRun run = RunPlayer(data, {}, work);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_EQ(CountOf(run.log, "Failed to"), 0u) << run.log;
    // The script writes into the run's configuration folder.
    const std::string folder = work.Path("config");
    // The batch-mode screen is 640 x 480.
    EXPECT_EQ(PNGSize(folder + "/shot.png"), std::make_pair(640, 480));
    EXPECT_EQ(PNGSize(folder + "/big.png"), std::make_pair(1280, 960));
    EXPECT_FALSE(fs::exists(folder + "/replaced.png"));
}

// A copy of the sample game whose script is the screen probe.
std::string ScreenProbeGame(const TempFolder& work)
{
    const std::string data = CopyData(KAVRA_SAMPLE_GAME_DATA, work.Path("Game/Data"));
    fs::copy_file(KAVRA_SCREEN_PROBE_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    fs::create_directories(work.Path("config"));
    return data;
}

// Without a display the interactive player draws on an offscreen screen of the size asked for (the
// settings' 640 x 480, then the script's 1280 x 720), so screenshots come out at the size Screen
// answers; those asked for in the frame that quits and in OnApplicationQuit are complete on disk
// when the process has ended.
TEST(PlayerProcess, WithoutADisplayTheScreenTakesTheAskedSizeAndTheLastScreenshotIsWritten)
{
    EnvironmentOverride noDisplay("DISPLAY", nullptr);
    noDisplay.Unset("WAYLAND_DISPLAY");
    noDisplay.Unset("WAYLAND_SOCKET");
    noDisplay.Unset("XDG_RUNTIME_DIR");
    noDisplay.Unset("SDL_VIDEODRIVER");
    TempFolder work;
    const std::string data = ScreenProbeGame(work);
    const std::string log = work.Path("Player.log");
    const PlayerRun run = RunProgram(KAVRA_PLAYER_PATH, {"-dataFolder", data, "-logFile", log}, work, log);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(HoldsInOrder(run.log, {"No window: ", "Probe screen 640x480", "Probe screen 1280x720",
                                       "Player exits with status 0\n"}))
        << run.log;
    EXPECT_EQ(CountOf(run.log, "Failed to capture screen shot"), 0u) << run.log;
    EXPECT_EQ(CountOf(run.log, "out of bounds"), 0u) << run.log;
    const std::string folder = work.Path("config");
    EXPECT_EQ(PNGSize(folder + "/wide.png"), std::make_pair(1280, 720));
    EXPECT_EQ(PNGSize(folder + "/last.png"), std::make_pair(3840, 2160));
    EXPECT_EQ(PNGSize(folder + "/onquit.png"), std::make_pair(1280, 720));
}

// Scripts see the data folder given on the command line as the data path, the device's own name
// and render-texture, cube-map and shadow support (llvmpipe has all three), and as the processor
// count the processors the player may run on: it is started pinned to two (the mask is inherited
// from the spawning thread).
TEST(PlayerProcess, ScriptsSeeTheLoadedDataFolderAndTheDevicesFacts)
{
    TempFolder work;
    const std::string data = ScreenProbeGame(work);
    cpu_set_t own, two;
    CPU_ZERO(&own);
    CPU_ZERO(&two);
    ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
        if (CPU_ISSET(cpu, &own))
            CPU_SET(cpu, &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    const PlayerRun run = RunPlayer(data, {"-quitAfterFrames", "2"}, work);
    ASSERT_EQ(sched_setaffinity(0, sizeof(own), &own), 0);
    // A cgroup CPU quota below two processors lowers the count further.
    const int processors = std::min(CPU_COUNT(&two), GetProcessorCount());
    EXPECT_NE(run.log.find("Probe processors=" + std::to_string(processors) + "\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_NE(run.log.find("Probe dataPath=[" + data + "]"), std::string::npos) << run.log;
    const size_t device = run.log.find("Probe device=[");
    ASSERT_NE(device, std::string::npos) << run.log;
    const std::string line = run.log.substr(device, run.log.find('\n', device) - device);
    EXPECT_NE(line.find("llvmpipe"), std::string::npos) << line;
    EXPECT_NE(line.find("] shadows=True renderTextures=True renderToCubemap=True"), std::string::npos) << line;
}
} // namespace

// The sample game's player settings never ask for the configuration dialog: start-up reads them
// from the game's data (without them the dialog would be asked for at every start).
TEST(PlayerProcess, TheConfigurationDialogFollowsTheGamesSettings)
{
    for (bool batch : {false, true})
    {
        SCOPED_TRACE(batch);
        TempFolder work;
        const std::string log = work.Path("Player.log");
        std::vector<std::string> arguments = {"-dataFolder", KAVRA_EMPTY_GAME_DATA, "-quitAfterFrames", "2", "-logFile", log};
        if (batch)
            arguments.insert(arguments.begin(), "-batchmode");
        const PlayerRun run = RunProgram(KAVRA_PLAYER_PATH, arguments, work, log);
        EXPECT_EQ(run.status, 0) << run.log << run.output;
        EXPECT_TRUE(HoldsInOrder(run.log, {"Data folder: ", "Initialize engine version", "Player exits with status 0\n"}));
        EXPECT_EQ(run.log.find("Couldn't load Screen selector nib!"), std::string::npos) << run.log;
    }
}

// A data folder that cannot be used says what is wrong with it, and without -dataFolder the
// player names the places it looked in; in batch mode and without it, on standard error as well
// as in the log.
TEST(PlayerProcess, DataFolderFailuresSayWhatIsWrongAndWhereThePlayerLooked)
{
    struct Case
    {
        const char* name;
        const char* dataFolder; // relative to the work folder; null: no -dataFolder
        bool batch;
    };
    const Case cases[] = {
        {"a folder that does not exist", "Missing/Data", true},
        {"a folder that does not exist, without batch mode", "Missing/Data", false},
        {"a file", "file.txt", true},
        {"a folder without mainData", "Empty", true},
        {"no -dataFolder", nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnvironmentOverride noDisplay;
        if (!c.batch)
        {
            noDisplay.Unset("DISPLAY");
            noDisplay.Unset("WAYLAND_DISPLAY");
            noDisplay.Unset("WAYLAND_SOCKET");
            noDisplay.Unset("SDL_VIDEODRIVER");
        }
        TempFolder work;
        fs::create_directories(work.Path("Empty"));
        WriteBytes(work.Path("file.txt"), "not a game");
        // A player of its own, so that no game is found beside it.
        const std::string executable = work.Path("Lonely/KavraPlayer");
        fs::create_directories(work.Path("Lonely"));
        std::error_code error;
        fs::create_hard_link(KAVRA_PLAYER_PATH, executable, error);
        if (error)
            fs::copy_file(KAVRA_PLAYER_PATH, executable);
        const std::string log = work.Path("Player.log");
        std::vector<std::string> arguments = {"-quitAfterFrames", "2", "-logFile", log};
        if (c.batch)
            arguments.insert(arguments.begin(), "-batchmode");
        std::string reason;
        if (c.dataFolder != nullptr)
        {
            const std::string folder = work.Path(c.dataFolder);
            arguments.insert(arguments.end(), {"-dataFolder", folder});
            reason = std::string(c.dataFolder) == "file.txt" ? "The data folder given with -dataFolder is not a folder: " + folder
                     : std::string(c.dataFolder) == "Empty"  ? "The folder given with -dataFolder holds no \"mainData\""
                                                              : "The data folder given with -dataFolder does not exist: " + folder;
        }
        else
            reason = "No \"mainData\" in " + work.Path("Lonely/Contents/Data") + " or in " + work.Path("Data");
        const PlayerRun run = RunProgramApart(executable, arguments, work, log);
        EXPECT_EQ(run.status, 1) << run.log << run.output << run.errors;
        EXPECT_TRUE(HoldsInOrder(run.log, {reason, "Failed to locate data folder"}));
        EXPECT_TRUE(HoldsInOrder(run.errors, {reason, "Failed to locate data folder"}));
        EXPECT_EQ(run.log.find("holds no \"mainData\"") != std::string::npos, std::string(c.dataFolder ? c.dataFolder : "") == "Empty")
            << run.log;
    }
}

// The player's own switches: the help, a number that is not one, and switches it does not know,
// which are the game's.
TEST(PlayerProcess, TheHelpListsTheSwitchesAndBadValuesAreRefused)
{
    for (const char* help : {"--help", "-help", "-h", "-HELP"})
    {
        SCOPED_TRACE(help);
        TempFolder work;
        const PlayerRun run = RunProgramApart(KAVRA_PLAYER_PATH, {"-batchmode", help}, work);
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_TRUE(HoldsInOrder(run.output, {"Usage: KavraPlayer", "-batchmode", "-dataFolder <path>", "-logFile [<path>]",
                                              "-cleanedLogFile <path>", "-quitAfterFrames <n>", "-popupwindow",
                                              "-force-gfx-mt", "-force-gfx-st", "-force-gfx-direct", "-automated",
                                              "-force-gl-ref", "-help"}));
        EXPECT_EQ(run.output.find("Initialize engine"), std::string::npos) << run.output;
        EXPECT_EQ(run.errors, "");
    }
    const std::vector<std::vector<std::string>> refused = {
        {"-quitAfterFrames", "abc"}, {"-quitAfterFrames"},      {"-quitAfterFrames", "12x"},
        {"-quitAfterFrames", "99999999999"}, {"-quitAfterFrames", "-5"}, {"-QUITAFTERFRAMES", "1.5"},
    };
    for (const std::vector<std::string>& bad : refused)
    {
        SCOPED_TRACE(bad.size() > 1 ? bad[1] : "(nothing)");
        TempFolder work;
        const std::string log = work.Path("Player.log");
        std::vector<std::string> arguments = {"-batchmode", "-dataFolder", KAVRA_EMPTY_GAME_DATA, "-logFile", log};
        arguments.insert(arguments.end(), bad.begin(), bad.end());
        const PlayerRun run = RunProgramApart(KAVRA_PLAYER_PATH, arguments, work, log);
        EXPECT_EQ(run.status, 2) << run.log << run.output << run.errors;
        const std::string named = bad.size() > 1 && bad[1] != "-5" ? "not \"" + bad[1] + "\"" : "needs a value";
        EXPECT_TRUE(HoldsInOrder(run.errors, {"The switch -quitAfterFrames ", named, "KavraPlayer --help"}));
        EXPECT_EQ(run.log.find("Initialize engine"), std::string::npos) << run.log;
    }
    // Unknown switches are named once each on standard error; the game runs.
    TempFolder work;
    const std::string log = work.Path("Player.log");
    const PlayerRun run = RunProgramApart(KAVRA_PLAYER_PATH,
                                          {"-batchmode", "-myGameOption", "7", "-dataFolder", KAVRA_EMPTY_GAME_DATA,
                                           "-MYGAMEOPTION", "-quitAfterFrames", "2", "-other", "-logFile", log},
                                          work, log);
    EXPECT_EQ(run.status, 0) << run.log << run.errors;
    EXPECT_TRUE(HoldsInOrder(run.log, {"Initialize engine version", "Player exits with status 0\n"}));
    EXPECT_EQ(CountOf(run.errors, "Unknown switch"), 2u) << run.errors;
    EXPECT_TRUE(HoldsInOrder(run.errors, {"Unknown switch -myGameOption", "Unknown switch -other"}));
}

namespace
{
// A copy of the sample game whose scripts are the signal game's.
std::string SignalGame(const TempFolder& work)
{
    const std::string data = CopyData(KAVRA_SAMPLE_GAME_DATA, work.Path("Game/Data"));
    fs::copy_file(KAVRA_SIGNAL_GAME_ASSEMBLY, data + "/Managed/SampleGame.dll", fs::copy_options::overwrite_existing);
    fs::remove(data + "/Managed/SampleGame.dll.mdb");
    return data;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

// SIGINT and SIGTERM ask the game to quit as Application.Quit() does, in batch mode, without it and
// while a level loads: OnApplicationQuit runs, the preference it sets is saved, the log is complete
// and the status is 0. A second signal before the quit is over ends the player with 128 + its
// number.
TEST(PlayerProcess, QuitSignalsAskTheGameToQuit)
{
    struct Send
    {
        const char* after; // a log text
        int signal;
    };
    struct Case
    {
        const char* name;
        const char* mode;
        bool batch;
        std::vector<Send> sends;
        int status;
        std::vector<std::string> expected;
        const char* storedQuit; // the preference OnApplicationQuit set; null: none saved
    };
    const Case cases[] = {
        {"SIGINT in batch mode", "wait", true, {{"Signal game running", SIGINT}}, 0,
         {"Signal game running (wait)", "SIGINT received: the player quits", "OnApplicationQuit in level 0",
          "Player quitting\n", "Script runtime shut down\n", "Player exits with status 0\n"},
         "level 0"},
        {"SIGTERM without batch mode", "wait", false, {{"Signal game running", SIGTERM}}, 0,
         {"No window: ", "Signal game running (wait)", "SIGTERM received: the player quits", "OnApplicationQuit in level 0",
          "Player quitting\n", "Player exits with status 0\n"},
         "level 0"},
        {"SIGTERM while a level loads", "load", true, {}, 0,
         {"Loading level 1", "SIGTERM sent while level 1 loads", "OnLevelWasLoaded 1", "SIGTERM received: the player quits",
          "OnApplicationQuit in level 1", "Player quitting\n", "Player exits with status 0\n"},
         "level 1"},
        {"a second signal during the quit", "slowquit", true,
         {{"Signal game running", SIGTERM}, {"OnApplicationQuit waits", SIGINT}}, 128 + SIGINT,
         {"SIGTERM received: the player quits", "OnApplicationQuit in level 0", "OnApplicationQuit waits",
          "Second SIGINT: the player ends at once."},
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnvironmentOverride noDisplay;
        if (!c.batch)
        {
            noDisplay.Unset("DISPLAY");
            noDisplay.Unset("WAYLAND_DISPLAY");
            noDisplay.Unset("WAYLAND_SOCKET");
            noDisplay.Unset("SDL_VIDEODRIVER");
        }
        TempFolder work;
        const std::string data = SignalGame(work);
        const std::string log = work.Path("Player.log");
        std::vector<std::string> arguments = {"-dataFolder", data, "-logFile", log};
        if (c.batch)
            arguments.insert(arguments.begin(), "-batchmode");
        PlayerProcess::SpawnOptions options;
        options.extraEnvironment = {std::string("KAVRA_SIGNAL_GAME=") + c.mode};
        size_t sent = 0;
        options.whileRunning = [&](pid_t pid) {
            if (sent < c.sends.size() && PlayerProcess::ReadText(log).find(c.sends[sent].after) != std::string::npos)
                kill(pid, c.sends[sent++].signal);
        };
        const PlayerRun run =
            PlayerProcess::SpawnWith(KAVRA_PLAYER_PATH, arguments, work.Path("config"), work.Path("output.txt"), log, options);
        EXPECT_EQ(sent, c.sends.size());
        EXPECT_EQ(run.status, c.status) << run.log << run.output;
        EXPECT_TRUE(HoldsInOrder(run.log, c.expected));
        EXPECT_EQ(CountOf(run.log, "OnApplicationQuit in"), 1u) << run.log;
        if (c.status == 0)
            EXPECT_TRUE(EndsWith(run.log, "Player exits with status 0\n")) << run.log;
        else
            EXPECT_EQ(run.log.find("OnApplicationQuit done waiting"), std::string::npos) << run.log;
        PreferenceStore prefs(work.Path("config/kavra/Kavra/Kavra Sample/PlayerPrefs.prefs"));
        EXPECT_TRUE(prefs.Load());
        EXPECT_EQ(prefs.GetString("Signal Quit", "(none)"), c.storedQuit != nullptr ? c.storedQuit : "(none)");
    }
}

// A preferences file with a damaged part keeps every entry that reads: the damaged ones are named in
// a warning and dropped, the damaged file is copied beside it, and the game's preferences (the
// sample game's run count among them) carry on from the entries that were sound.
TEST(PlayerProcess, ADamagedPreferenceEntryIsDroppedAndTheOthersKept)
{
    const std::string header = "KavraPreferences 1\n";
    const std::string name = "s 11:Player Name 3:Ada\n";
    const std::string count = "i 16:Sample Run Count 1:4\n";
    const std::string volume = "f 6:Volume 8:0x1.8p-1\n";
    struct Case
    {
        const char* what;
        std::string file;
        std::string named; // in the warning
        int runCount;      // the run the game counts
        bool volumeKept;
    };
    const Case cases[] = {
        {"an entry whose number is damaged", header + name + "i 9:Bad Entry 3:x1y\n" + count + volume,
         "the entry \"Bad Entry\" at byte 42 (its value is not a number of its type)", 5, true},
        {"zeroed bytes between entries", header + name + std::string(24, '\0') + "\n" + count + volume,
         "the entry at byte 42 (its type is unknown)", 5, true},
        {"the last entry cut short", header + name + volume + count.substr(0, 24),
         "the entry \"Sample Run Count\" at byte 64 (it is cut short or malformed)", 1, true},
        {"a damaged header", "KavraPrefer\x01nces 1\n" + count + volume, "the header is damaged", 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder work;
        const std::string folder = work.Path("config/kavra/Kavra/Kavra Sample");
        fs::create_directories(folder);
        const std::string path = folder + "/PlayerPrefs.prefs";
        WriteBytes(path, c.file);
        const PlayerRun run = RunPlayer(KAVRA_SAMPLE_GAME_DATA, {"-quitAfterFrames", "2"}, work);
        EXPECT_EQ(run.status, 0) << run.log << run.output;
        EXPECT_TRUE(HoldsInOrder(run.log, {"Preferences file " + path + " is damaged: dropped " + c.named,
                                           "The damaged file was copied to " + path + ".damaged",
                                           "Run count: " + std::to_string(c.runCount) + "\n"}));
        EXPECT_EQ(CountOf(run.log, " is damaged: dropped "), 1u) << run.log;
        EXPECT_EQ(PlayerProcess::ReadText(path + ".damaged"), c.file);
        PreferenceStore stored(path);
        EXPECT_TRUE(stored.Load());
        EXPECT_EQ(stored.GetInt("Sample Run Count"), c.runCount);
        EXPECT_EQ(stored.GetString("Player Name", "(lost)"), c.file.find(name) != std::string::npos ? "Ada" : "(lost)");
        EXPECT_EQ(stored.GetFloat("Volume", -1.0f), c.volumeKept ? 0.75f : -1.0f);
    }
}
