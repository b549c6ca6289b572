// The player's start-to-quit in batch mode, one process per iteration, on the empty game (one level
// without objects or game scripts: the engine alone, with the script runtime started; nothing in it
// quits, so the player is told to quit after its first frame) and on the sample game (two levels,
// scripts, a level change; it quits by itself), next to each other in one run. Time is the
// wall time from spawning the process to reaping it; peak_rss_MiB is the process's peak resident
// memory as wait4 reports it. The games live in the build (Tools/SampleGame); the preferences and
// logs go to a private folder.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// A scratch folder for the runs' preferences and logs, removed at exit.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/kavra-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code error;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, error);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

struct ProcessResult
{
    bool exited = false;
    int status = -1;
    // Kilobytes, as wait4 reports ru_maxrss on Linux.
    long peakResidentKiB = 0;
};

ProcessResult RunPlayer(const char* dataFolder, const std::vector<std::string>& extraArguments,
                        const std::string& scratch)
{
    std::vector<std::string> arguments = {KAVRA_PLAYER_PATH, "-batchmode", "-dataFolder", dataFolder, "-logFile",
                                          scratch + "/Player.log"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (strncmp(*entry, "XDG_CONFIG_HOME=", 16) != 0)
            environment.push_back(*entry);
    }
    environment.push_back("XDG_CONFIG_HOME=" + scratch + "/config");
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProcessResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, KAVRA_PLAYER_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.peakResidentKiB = usage.ru_maxrss;
    return result;
}

void StartToQuit(benchmark::State& state, const char* dataFolder, const std::vector<std::string>& extraArguments)
{
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    long peakSum = 0;
    long peakMax = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const ProcessResult result = RunPlayer(dataFolder, extraArguments, scratch.Path());
        if (!result.exited || result.status != 0)
        {
            state.SkipWithError(("the player did not quit with status 0; its log: " + scratch.Path() + "/Player.log").c_str());
            break;
        }
        peakSum += result.peakResidentKiB;
        peakMax = std::max(peakMax, result.peakResidentKiB);
        ++runs;
    }
    if (runs > 0)
    {
        state.counters["peak_rss_MiB"] = (double)peakSum / (double)runs / 1024.0;
        state.counters["peak_rss_max_MiB"] = (double)peakMax / 1024.0;
    }
}

void BM_PlayerStartToQuit_EmptyGame(benchmark::State& state)
{
    StartToQuit(state, KAVRA_EMPTY_GAME_DATA, {"-quitAfterFrames", "1"});
}
void BM_PlayerStartToQuit_SampleGame(benchmark::State& state)
{
    StartToQuit(state, KAVRA_SAMPLE_GAME_DATA, {});
}
} // namespace

// Whole processes: wall time, a few seconds per game.
BENCHMARK(BM_PlayerStartToQuit_EmptyGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_SampleGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
