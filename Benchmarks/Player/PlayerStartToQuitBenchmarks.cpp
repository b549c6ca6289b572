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
//
// The level load in the real player: the level-load game's first level calls Application.LoadLevel
// from C# on a level of 50,000 game objects (1,000 roots with 49 children, each with a transform),
// whose script logs its first Update and quits. The player's log comes through a pipe and each line
// is timed as it arrives: the time is LoadLevel's call (the line logged just before it) to the first
// Update after the load; quit_ms is the quit call's line to the process reaped (OnApplicationQuit,
// the level's destruction, the engine's shutdown); script_ms is the script's own LoadLevel-to-Update
// figure. KAVRA_BENCH_PLAYER names another player program to run (a build of another branch, for a
// before-and-after on the same games). Godot 3.2 runs the same level in turns with the player
// (GodotPeer/run-godot-peer.sh: the scene of 50,000 Spatial nodes loaded from its binary file,
// instanced and added to the tree at the first frame, timed to its first root's first _process):
// godot_ms is its figure and godot_over_player its time over the player's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Benchmarks/ProcessCPU.h"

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

const char* PlayerPath()
{
    const char* other = getenv("KAVRA_BENCH_PLAYER");
    return other != nullptr && other[0] != 0 ? other : KAVRA_PLAYER_PATH;
}

using Clock = std::chrono::steady_clock;
// Called with each line of the player's log as it arrives, and the time it arrived.
using LineReader = std::function<void(const std::string&, Clock::time_point)>;

// Runs a program with the scratch folder as its configuration folder. With a line reader its
// standard output is read through a pipe, line by line, as it arrives.
// Godot's user data go there too (HOME and the other XDG folders with homeToo).
ProcessResult RunProcess(std::vector<std::string> arguments, const std::string& scratch,
                         const LineReader& readLine = nullptr, Clock::time_point* reaped = nullptr,
                         bool homeToo = false, pid_t* spawnedPid = nullptr)
{
    std::vector<std::string> environment;
    const char* const kReplaced[] = {"XDG_CONFIG_HOME=", "HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="};
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        bool replaced = false;
        for (size_t i = 0; i < (homeToo ? 4u : 1u); ++i)
            replaced = replaced || strncmp(*entry, kReplaced[i], strlen(kReplaced[i])) == 0;
        if (!replaced)
            environment.push_back(*entry);
    }
    environment.push_back("XDG_CONFIG_HOME=" + scratch + "/config");
    if (homeToo)
    {
        environment.push_back("HOME=" + scratch + "/home");
        environment.push_back("XDG_DATA_HOME=" + scratch + "/home");
        environment.push_back("XDG_CACHE_HOME=" + scratch + "/home");
    }
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProcessResult result;
    int output[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readLine)
    {
        if (pipe2(output, O_CLOEXEC) != 0)
        {
            posix_spawn_file_actions_destroy(&actions);
            return result;
        }
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    }
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (spawnedPid != nullptr)
        *spawnedPid = spawned ? pid : 0;
    if (readLine)
    {
        close(output[1]);
        std::string pending;
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = spawned ? read(output[0], buffer, sizeof(buffer)) : 0;
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const Clock::time_point now = Clock::now();
            pending.append(buffer, (size_t)n);
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                readLine(pending.substr(0, end), now);
        }
        close(output[0]);
    }
    if (!spawned)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    const Clock::time_point end = Clock::now();
    if (reaped != nullptr)
        *reaped = end;
    result.seconds = std::chrono::duration<double>(end - start).count();
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.peakResidentKiB = usage.ru_maxrss;
    return result;
}

// With a line reader the log goes to the player's standard output ("-logFile" last), read through a
// pipe; otherwise to Player.log in the scratch folder.
ProcessResult RunPlayer(const char* dataFolder, const std::vector<std::string>& extraArguments,
                        const std::string& scratch, const LineReader& readLine = nullptr,
                        Clock::time_point* reaped = nullptr, pid_t* spawnedPid = nullptr)
{
    std::vector<std::string> arguments = {PlayerPath(), "-batchmode", "-dataFolder", dataFolder};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    arguments.push_back("-logFile");
    if (!readLine)
        arguments.push_back(scratch + "/Player.log");
    return RunProcess(std::move(arguments), scratch, readLine, reaped, false, spawnedPid);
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

// Every live thread of the process: its ID, name (comm) and run time in seconds.
struct ThreadSample
{
    std::string name;
    double seconds = 0.0;
};
std::map<std::string, ThreadSample> SampleThreads(pid_t pid)
{
    std::map<std::string, ThreadSample> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    {
        ThreadSample sample;
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, sample.name);
        sample.seconds = (double)benchcpu::TaskRunNanoseconds(task.path()) * 1e-9;
        threads[task.path().filename().string()] = sample;
    }
    return threads;
}

// The empty game's batch frames, by CPU: 300 frames, the child's threads sampled from
// /proc/<pid>/task/*/schedstat when its log says the scripts are loaded and again when it says it
// is quitting. outside_main_pct is the share of the frames' CPU spent outside the main thread (idle
// job workers and any other thread); whole_outside_main_pct the same from the start to the quit.
// ms_<name> is the frames' CPU of the threads of that name other than the main thread (per run;
// unnamed threads carry the program's name).
void BM_PlayerEmptyGame_300Frames_CPU(benchmark::State& state)
{
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    double allTotal = 0.0, mainTotal = 0.0, wholeAll = 0.0, wholeMain = 0.0, wallTotal = 0.0;
    int threads = 0;
    std::map<std::string, double> byName;
    for (auto _ : state)
    {
        pid_t pid = 0;
        benchcpu::ProcessSample loaded, quitting;
        std::map<std::string, ThreadSample> loadedThreads, quittingThreads;
        bool sawLoaded = false, sawQuitting = false;
        Clock::time_point loadedAt{}, quittingAt{};
        const ProcessResult result = RunPlayer(
            KAVRA_EMPTY_GAME_DATA, {"-quitAfterFrames", "300"}, scratch.Path(),
            [&](const std::string& line, Clock::time_point at) {
                if (pid == 0)
                    return;
                if (line.rfind("- Completed reload", 0) == 0)
                {
                    loaded = benchcpu::SampleProcess(pid);
                    loadedThreads = SampleThreads(pid);
                    loadedAt = at;
                    sawLoaded = true;
                }
                else if (line == "Player quitting")
                {
                    quitting = benchcpu::SampleProcess(pid);
                    quittingThreads = SampleThreads(pid);
                    quittingAt = at;
                    sawQuitting = true;
                }
            },
            nullptr, &pid);
        if (!result.exited || result.status != 0 || !sawLoaded || !sawQuitting)
        {
            state.SkipWithError("the empty game did not run its frames and quit");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(quittingAt - loadedAt).count());
        allTotal += quitting.allThreadsSeconds - loaded.allThreadsSeconds;
        mainTotal += quitting.mainThreadSeconds - loaded.mainThreadSeconds;
        wholeAll += quitting.allThreadsSeconds;
        wholeMain += quitting.mainThreadSeconds;
        wallTotal += std::chrono::duration<double>(quittingAt - loadedAt).count();
        threads = std::max(threads, quitting.threads);
        for (const auto& [id, sample] : quittingThreads)
        {
            if (id == std::to_string(pid))
                continue;
            std::string name;
            for (char c : sample.name)
                name += std::isalnum((unsigned char)c) ? c : '_';
            const auto before = loadedThreads.find(id);
            byName[name] += sample.seconds - (before != loadedThreads.end() ? before->second.seconds : 0.0);
        }
    }
    const double iterations = (double)std::max<int64_t>(state.iterations(), 1);
    for (const auto& [name, seconds] : byName)
        if (seconds * 1e3 / iterations >= 0.005)
            state.counters["ms_" + name] = seconds * 1e3 / iterations;
    state.counters["frames_cpu_all_ms"] = allTotal * 1e3 / iterations;
    state.counters["frames_cpu_main_ms"] = mainTotal * 1e3 / iterations;
    state.counters["frames_wall_ms"] = wallTotal * 1e3 / iterations;
    state.counters["outside_main_pct"] = allTotal > 0.0 ? 100.0 * (allTotal - mainTotal) / allTotal : 0.0;
    state.counters["whole_outside_main_pct"] = wholeAll > 0.0 ? 100.0 * (wholeAll - wholeMain) / wholeAll : 0.0;
    state.counters["threads"] = threads;
}

// The movers' Godot peer: the project of GodotMovers copied into the scratch folder with its two
// scenes written beside it (a root that quits after the frames, and with movers the 10,000 scripted
// Spatial nodes at the movers game's places and speeds). False when it cannot be written.
bool WriteGodotMoversProject(const std::string& folder, int movers, int frames)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const char* file : {"project.godot", "Mover.gd", "Quit.gd"})
    {
        std::filesystem::copy_file(std::string(KAVRA_GODOT_MOVERS_PEER_DIR) + "/" + file, folder + "/" + file,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    auto writeScene = [&](const char* name, int count, int quitAfter) {
        FILE* file = fopen((folder + "/" + name).c_str(), "w");
        if (file == nullptr)
            return false;
        fprintf(file, "[gd_scene load_steps=3 format=2]\n\n[ext_resource path=\"res://Mover.gd\" type=\"Script\" id=1]\n"
                      "[ext_resource path=\"res://Quit.gd\" type=\"Script\" id=2]\n\n"
                      "[node name=\"Root\" type=\"Spatial\"]\nscript = ExtResource( 2 )\nframes = %d\n", quitAfter);
        for (int i = 0; i < count; ++i)
            fprintf(file, "\n[node name=\"mover %d\" type=\"Spatial\" parent=\".\"]\n"
                          "transform = Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, %d, 0, %d )\nscript = ExtResource( 1 )\nspeed = %.9g\n",
                    i, i % 100, i / 100, (double)(0.5f + 0.001f * (float)i));
        return fclose(file) == 0;
    };
    return writeScene("Movers.tscn", movers, frames) && writeScene("Empty.tscn", 0, 1);
}

// The Godot server build on PATH (or GODOT3_SERVER); empty when there is none.
std::string FindGodotServer()
{
    const char* named = getenv("GODOT3_SERVER");
    std::string program = named != nullptr && named[0] != 0 ? named : "godot3-server";
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();)
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// One headless Godot run of a scene; frames is what its root printed on quitting (0 when nothing).
ProcessResult RunGodotScene(const std::string& godot, const std::string& project, const char* scene,
                            const std::string& scratch, int& frames)
{
    frames = 0;
    return RunProcess({godot, "--path", project, std::string("res://") + scene}, scratch,
                      [&frames](const std::string& line, Clock::time_point) {
                          if (line.rfind("godot_frames=", 0) == 0)
                              frames = atoi(line.c_str() + 13);
                      },
                      nullptr, true);
}

// 10,000 game objects moved by C# scripts for 300 frames, and the empty game for one frame, in
// turns: growth_MiB is the movers' peak resident memory beyond the empty game's, and
// growth_per_object_B that growth over the 10,000 scripted game objects. The movers game runs
// without vertical sync, so the time is the work of its start, 300 frames and quit.
// With Godot's server build installed, its peer runs in the same turns: 10,000 Spatial nodes with
// a GDScript _process each for 300 frames, and its empty scene for one frame (godot_ms,
// godot_peak_rss_MiB, godot_growth_MiB; godot_over_kavra is Godot's summed time over the player's).
void BM_PlayerMovers_10000_OverEmptyGame(benchmark::State& state)
{
    constexpr int kMovers = 10000, kFrames = 300;
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string godot = FindGodotServer();
    const std::string project = scratch.Path() + "/godot-movers";
    const bool withGodot = !godot.empty() && WriteGodotMoversProject(project, kMovers, kFrames);
    if (!withGodot)
        fprintf(stderr, "BM_PlayerMovers_10000_OverEmptyGame: without the Godot peer (install godot3-server)\n");
    long moversPeak = 0, emptyPeak = 0, godotPeak = 0, godotEmptyPeak = 0;
    double moversSeconds = 0.0, emptySeconds = 0.0, godotSeconds = 0.0, godotEmptySeconds = 0.0;
    for (auto _ : state)
    {
        const ProcessResult movers = RunPlayer(KAVRA_MOVERS_GAME_DATA, {"-quitAfterFrames", "300"}, scratch.Path());
        const ProcessResult empty = RunPlayer(KAVRA_EMPTY_GAME_DATA, {"-quitAfterFrames", "1"}, scratch.Path());
        if (!movers.exited || movers.status != 0 || !empty.exited || empty.status != 0)
        {
            state.SkipWithError(("a player run did not quit with status 0; its log: " + scratch.Path() + "/Player.log").c_str());
            break;
        }
        state.SetIterationTime(movers.seconds);
        moversSeconds += movers.seconds;
        emptySeconds += empty.seconds;
        moversPeak += movers.peakResidentKiB;
        emptyPeak += empty.peakResidentKiB;
        if (withGodot)
        {
            int frames = 0, emptyFrames = 0;
            const ProcessResult peer = RunGodotScene(godot, project, "Movers.tscn", scratch.Path(), frames);
            const ProcessResult peerEmpty = RunGodotScene(godot, project, "Empty.tscn", scratch.Path(), emptyFrames);
            if (!peer.exited || frames != kFrames || !peerEmpty.exited || emptyFrames != 1)
            {
                state.SkipWithError("the Godot peer did not run its frames and quit");
                break;
            }
            godotSeconds += peer.seconds;
            godotEmptySeconds += peerEmpty.seconds;
            godotPeak += peer.peakResidentKiB;
            godotEmptyPeak += peerEmpty.peakResidentKiB;
        }
    }
    if (state.iterations() > 0 && emptyPeak > 0)
    {
        const double runs = (double)state.iterations();
        state.counters["peak_rss_MiB"] = (double)moversPeak / runs / 1024.0;
        state.counters["empty_peak_rss_MiB"] = (double)emptyPeak / runs / 1024.0;
        state.counters["empty_ms"] = emptySeconds / runs * 1000.0;
        state.counters["growth_MiB"] = (double)(moversPeak - emptyPeak) / runs / 1024.0;
        state.counters["growth_per_object_B"] = (double)(moversPeak - emptyPeak) / runs * 1024.0 / kMovers;
        if (withGodot && godotPeak > 0)
        {
            state.counters["godot_ms"] = godotSeconds / runs * 1000.0;
            state.counters["godot_empty_ms"] = godotEmptySeconds / runs * 1000.0;
            state.counters["godot_peak_rss_MiB"] = (double)godotPeak / runs / 1024.0;
            state.counters["godot_growth_MiB"] = (double)(godotPeak - godotEmptyPeak) / runs / 1024.0;
            state.counters["godot_over_kavra"] = godotSeconds / moversSeconds;
        }
    }
}

double StartToQuitMilliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The Godot peer's load-to-first-_process time in ms, or a negative value when it did not run. The
// folder keeps its project and scene between runs.
double RunGodotLevelLoadPeer(const std::string& folder)
{
    const std::string command = std::string("'") + KAVRA_GODOT_LEVEL_LOAD_PEER_SCRIPT + "' '" + folder + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    double ms = -1.0;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        double value = 0.0;
        int nodes = 0, children = 0;
        // The level's 50,000 nodes, the loader, its scene's root and the tree's root.
        if (sscanf(line, "godot_level_load_ms=%lf nodes=%d children=%d", &value, &nodes, &children) == 3 &&
            nodes == 50003 && children == 49)
            ms = value;
    }
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        fprintf(stderr, "godot3-server is not installed: the Godot side is skipped\n");
    else if (ms < 0.0)
        fprintf(stderr, "The Godot level-load peer gave no result: the Godot side is skipped\n");
    return ms;
}

void BM_PlayerLevelLoad_50000(benchmark::State& state)
{
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    double quitTotal = 0.0;
    double scriptTotal = 0.0;
    double wholeTotal = 0.0;
    double playerTotal = 0.0;
    double godotTotal = 0.0;
    bool godotRan = true;
    const std::string godotFolder = scratch.Path() + "/godot";
    for (auto _ : state)
    {
        Clock::time_point started = Clock::now();
        Clock::time_point loadCalled{}, firstUpdate{}, quitCalled{}, reaped{};
        std::string updateLine;
        std::string log;
        const ProcessResult result = RunPlayer(
            KAVRA_LEVEL_LOAD_GAME_DATA, {}, scratch.Path(),
            [&](const std::string& line, Clock::time_point at) {
                log += line + "\n";
                if (line.rfind("Loading the large level", 0) == 0)
                    loadCalled = at;
                else if (line.rfind("First Update after the load: ", 0) == 0)
                {
                    firstUpdate = at;
                    updateLine = line;
                }
                else if (line.rfind("Quitting after ", 0) == 0)
                    quitCalled = at;
            },
            &reaped);
        const bool complete = loadCalled != Clock::time_point{} && firstUpdate != Clock::time_point{} &&
                              quitCalled != Clock::time_point{};
        if (!result.exited || result.status != 0 || !complete ||
            updateLine.find("(OnLevelWasLoaded 1, 49 children") == std::string::npos)
        {
            fprintf(stderr, "%s", log.c_str());
            state.SkipWithError("the level-load game did not load its level and quit (its log is above)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(firstUpdate - loadCalled).count());
        playerTotal += StartToQuitMilliseconds(firstUpdate - loadCalled);
        if (godotRan)
        {
            const double godot = RunGodotLevelLoadPeer(godotFolder);
            godotRan = godot >= 0.0;
            godotTotal += godot;
        }
        quitTotal += StartToQuitMilliseconds(reaped - quitCalled);
        wholeTotal += StartToQuitMilliseconds(reaped - started);
        scriptTotal += strtod(updateLine.c_str() + strlen("First Update after the load: "), nullptr);
    }
    const double iterations = (double)std::max<int64_t>(state.iterations(), 1);
    state.counters["quit_ms"] = quitTotal / iterations;
    state.counters["script_ms"] = scriptTotal / iterations;
    state.counters["start_to_quit_ms"] = wholeTotal / iterations;
    if (godotRan && playerTotal > 0.0)
    {
        state.counters["godot_ms"] = godotTotal / iterations;
        state.counters["godot_over_player"] = godotTotal / playerTotal;
    }
}
} // namespace

// Whole processes: wall time, a few seconds per game.
BENCHMARK(BM_BareEGLContext_StartToQuit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_EmptyGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_EmptyGame_OverBareEGLContext)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_PlayerStartToQuit_SampleGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// Time: the frames' wall time (scripts loaded to quitting), from the log as it comes.
BENCHMARK(BM_PlayerEmptyGame_300Frames_CPU)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// Time: LoadLevel called to the first Update after the load, timed from the log as it comes.
BENCHMARK(BM_PlayerMovers_10000_OverEmptyGame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlayerLevelLoad_50000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
