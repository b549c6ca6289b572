// The player run as a process on the sample game in batch mode, as scripts/run runs it: exit status,
// the log's start-up, script, level-change and shutdown lines in order, and the run counter that the
// preferences keep between runs. Each test has its own configuration folder (XDG_CONFIG_HOME), so
// the preferences start empty.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Support/TempFiles.h"

extern char** environ;

namespace
{
struct PlayerRun
{
    int status = -1;
    std::string log;
};

// The environment of this process with XDG_CONFIG_HOME replaced.
std::vector<std::string> EnvironmentWithConfigFolder(const std::string& folder)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0)
            result.push_back(*entry);
    }
    result.push_back("XDG_CONFIG_HOME=" + folder);
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

PlayerRun RunPlayer(const std::string& configFolder, const std::string& logPath)
{
    std::vector<std::string> arguments = {KAVRA_PLAYER_PATH, "-batchmode", "-dataFolder", KAVRA_SAMPLE_GAME_DATA,
                                          "-logFile", logPath};
    std::vector<std::string> environment = EnvironmentWithConfigFolder(configFolder);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    PlayerRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KAVRA_PLAYER_PATH, nullptr, nullptr, argv.data(), envp.data());
    EXPECT_EQ(spawned, 0) << strerror(spawned);
    if (spawned != 0)
        return run;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the player ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(logPath);
    std::stringstream text;
    text << file.rdbuf();
    run.log = text.str();
    return run;
}

// Each text in order in the log; reports the first one missing after the previous one's place.
testing::AssertionResult LogHoldsInOrder(const std::string& log, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts)
    {
        const size_t found = log.find(text, at);
        if (found == std::string::npos)
        {
            return testing::AssertionFailure() << "\"" << text << "\" is missing"
                                               << (log.find(text) != std::string::npos ? " (it comes too early)" : "")
                                               << " in the log:\n" << log;
        }
        at = found + text.size();
    }
    return testing::AssertionSuccess();
}

size_t CountOf(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

TEST(SampleGameProcess, RunsBothLevelsAndQuitsWithStatusZero)
{
    TempFolder folder;
    const PlayerRun run = RunPlayer(folder.Path("config"), folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(LogHoldsInOrder(run.log, {
        // Start-up: the data folder, the engine, the game's assemblies.
        "Data folder: " KAVRA_SAMPLE_GAME_DATA "\n",
        "Initialize engine version: 4.3.4f1 (",
        "Managed/KavraEngine.dll into",
        "Managed/SampleGame.dll into",
        "- Completed reload",
        // Level 0's scripts: Awake (run counter), Start, the first Update, the repeating invoke, the
        // coroutine's wait, the load of level 1.
        "Run count: 1",
        "Hello from the Kavra sample game",
        "Level 0 started: 0 of 2 levels, 1 child (Spinner)",
        "First Update in level 0",
        "Tick 1",
        "Tick 2",
        "Tick 3",
        "Waited 0.05 s (at least True)",
        "Loading level 1",
        // The level change: level 0 unloaded, level 1 woken and told.
        "UnloadTime:",
        "OnLevelWasLoaded 1 (Level1)",
        // Level 1's quit, the scripts' quit notice, then the shutdown in its order.
        "Quitting after 5 frames in level 1",
        "OnApplicationQuit in level 1",
        "Player quitting",
        "Engine shut down",
        "Script runtime shut down",
        "Player exits with status 0",
    }));
    // Each step once: the repeating invoke was cancelled after its third call, the level loaded once,
    // the quit notice went out once.
    EXPECT_EQ(CountOf(run.log, "Tick "), 3u) << run.log;
    EXPECT_EQ(CountOf(run.log, "OnLevelWasLoaded"), 1u) << run.log;
    EXPECT_EQ(CountOf(run.log, "UnloadTime:"), 1u) << run.log;
    EXPECT_EQ(CountOf(run.log, "OnApplicationQuit"), 1u) << run.log;
    // No script or engine error on the way.
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Aborting batchmode"), std::string::npos) << run.log;
}

TEST(SampleGameProcess, TheRunCounterGrowsFromRunToRun)
{
    TempFolder folder;
    for (int expected = 1; expected <= 2; ++expected)
    {
        const std::string log = folder.Path("Player" + std::to_string(expected) + ".log");
        const PlayerRun run = RunPlayer(folder.Path("config"), log);
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_NE(run.log.find("Run count: " + std::to_string(expected) + "\n"), std::string::npos) << run.log;
    }
}
} // namespace
