// The player's start-to-quit in batch mode, one process per iteration, on the empty game (one level
// without objects or game scripts: the engine alone, with the script runtime started; nothing in it
// quits, so the player is told to quit after its first frame) and on the sample game (two levels,
// scripts, a level change; it quits by itself), next to each other in one run. Time is the
// wall time from spawning the process to reaping it; peak_rss_MiB is the process's peak resident
// memory as wait4 reports it. The games live in the build (Tools/SampleGame); the preferences and
// logs go to a private folder.
// The yardstick is the least a process does to get the player's kind of OpenGL context: a bare
// surfaceless EGL context (Reference/BareEGLContext.c), measured the same way, alone and in turns
// with the empty game (time_ratio and peak_ratio: the player's figures over the bare context's).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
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
    // Spawn to reaping.
    double seconds = 0;
};

ProcessResult RunProcess(std::vector<std::string> arguments, const std::string& scratch)
{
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
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.peakResidentKiB = usage.ru_maxrss;
    return result;
}

ProcessResult RunPlayer(const char* dataFolder, const std::vector<std::string>& extraArguments,
                        const std::string& scratch)
{
    std::vector<std::string> arguments = {KAVRA_PLAYER_PATH, "-batchmode", "-dataFolder", dataFolder, "-logFile",
                                          scratch + "/Player.log"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return RunProcess(std::move(arguments), scratch);
}

ProcessResult RunBareEGLContext(const std::string& scratch)
{
    return RunProcess({KAVRA_BARE_EGL_CONTEXT_PATH}, scratch);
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

// The bare context alone, as the games are measured.
void BM_BareEGLContext_StartToQuit(benchmark::State& state)
{
    ScratchFolder scratch;
    long peakSum = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const ProcessResult result = RunBareEGLContext(scratch.Path());
        if (!result.exited || result.status != 0)
        {
            state.SkipWithError("the bare EGL context program failed (no surfaceless EGL with desktop OpenGL?)");
            break;
        }
        peakSum += result.peakResidentKiB;
        ++runs;
    }
    if (runs > 0)
        state.counters["peak_rss_MiB"] = (double)peakSum / (double)runs / 1024.0;
}

// The empty game and the bare context in turns (a drift of the machine's speed meets both): the
// iteration time is the player's; the ratios are the player's over the bare context's, of the
// summed times and of the mean peaks.
void BM_PlayerStartToQuit_EmptyGame_OverBareEGLContext(benchmark::State& state)
{
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    double playerSeconds = 0, bareSeconds = 0;
    long playerPeak = 0, barePeak = 0;
    for (auto _ : state)
    {
        const ProcessResult player = RunPlayer(KAVRA_EMPTY_GAME_DATA, {"-quitAfterFrames", "1"}, scratch.Path());
        const ProcessResult bare = RunBareEGLContext(scratch.Path());
        if (!player.exited || player.status != 0 || !bare.exited || bare.status != 0)
        {
            state.SkipWithError("the player or the bare EGL context program failed");
            break;
        }
        state.SetIterationTime(player.seconds);
        playerSeconds += player.seconds;
        bareSeconds += bare.seconds;
        playerPeak += player.peakResidentKiB;
        barePeak += bare.peakResidentKiB;
    }
    if (bareSeconds > 0 && barePeak > 0)
    {
        const double runs = (double)state.iterations();
        state.counters["bare_ms"] = bareSeconds / runs * 1000.0;
        state.counters["time_ratio"] = playerSeconds / bareSeconds;
        state.counters["peak_rss_MiB"] = (double)playerPeak / runs / 1024.0;
        state.counters["bare_peak_rss_MiB"] = (double)barePeak / runs / 1024.0;
        state.counters["peak_ratio"] = (double)playerPeak / (double)barePeak;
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
BENCHMARK(BM_BareEGLContext_StartToQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_EmptyGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_EmptyGame_OverBareEGLContext)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_SampleGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
