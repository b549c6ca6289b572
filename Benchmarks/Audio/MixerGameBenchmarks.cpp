// The mixer as the real player runs it: the tones game (32 audio sources looping a 2D clip of a
// 48 kHz mono tone, written by the data writer) run by KavraPlayer -batchmode, whose audio manager
// opens the kit's "no sound" output, mixed in real time by the kit's mixing thread. Its CPU per
// second of sound is the CPU the process spends in a window of wall time beyond what the same game
// without the sources (the silent game) spends in the same window. Godot 3.2 runs its peer in
// turns (GodotPeer: 32 AudioStreamPlayers looping the same tone, godot3-server with the dummy audio
// driver mixing at 48 kHz), with and without its players, measured the same way.
// A round runs each side's sound game and silent game at the same time, both sampled
// (Benchmarks/ProcessCPU.h) once their start is over (kSettleSeconds after the spawn) and again
// kWindowSeconds later, then ended: the pair shares the window's load, so the difference is the
// sound's, not the machine's. (One after the other, the silent game's own CPU, at its 1,000
// frames a second, moved by more than the whole sound costs.) The sides take their turns.
// Columns per side, in milliseconds of CPU per second of wall time, the median of the rounds
// (each round's sound run less its own silent run; every round is printed on stderr):
// *_all_ms_per_s (every thread), *_main_ms_per_s (the main thread) and *_others_ms_per_s (the
// rest: the mixing threads); *_silent_all_ms_per_s the silent run's own; *_threads the thread
// count with sound; godot_over_kavra Godot's all-thread figure over the player's (above 1: the
// player is ahead).
// *_rounds_at_most_godot and *_rounds_at_most_half_godot count the rounds whose all-thread
// figure was at most Godot's, or half of it, in the same round.
// KAVRA_BENCH_PLAYER names another player program to run instead; KAVRA_BENCH_OTHER_PLAYER one to
// run as well, in the same turns (other_* columns: a before-and-after in one run).
// KAVRA_BENCH_MIXER_ROUNDS (default 9) and KAVRA_BENCH_MIXER_WINDOW_S (default 4) set the rounds
// and each window's seconds: more rounds steady the medians against the rounds' swings.
// Each round also prints, for each game of each pair, its main thread's scheduling over the window
// (run-queue wait, time slices, sleeps, preemptions) and the process's minor faults, to tell
// whether a round's outlier is the player's or the machine's.
// BM_Mixer_32LoopingTonesAmongMovers_PerSecondOfSound runs the same with 8 other game objects
// moved every frame in both of the player's games.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Benchmarks/ProcessCPU.h"

extern char** environ;

namespace
{
constexpr double kSettleSeconds = 1.5;

double EnvNumber(const char* name, double fallback, double low, double high)
{
    const char* text = getenv(name);
    if (text == nullptr || text[0] == 0)
        return fallback;
    char* end = nullptr;
    const double value = strtod(text, &end);
    return end != text && *end == 0 && value >= low && value <= high ? value : fallback;
}

const double kWindowSeconds = EnvNumber("KAVRA_BENCH_MIXER_WINDOW_S", 4.0, 0.5, 120.0);
const int kRounds = (int)EnvNumber("KAVRA_BENCH_MIXER_ROUNDS", 9.0, 1.0, 200.0);

using Clock = std::chrono::steady_clock;

struct WindowSample
{
    bool ok = false;
    double wallSeconds = 0.0;
    double allSeconds = 0.0;
    double mainSeconds = 0.0;
    int threads = 0;
    // The main thread's scheduling over the window, to tell a round's outlier apart: seconds it
    // waited to run once woken, its time slices, its sleeps and preemptions, and the process's
    // minor page faults.
    double mainWaitSeconds = 0.0;
    long long mainSlices = 0, mainVoluntary = 0, mainPreempted = 0, minorFaults = 0;
};

// The main thread's schedstat (run, wait, slices), its switch counts and the process's minor
// faults, read beside benchcpu::SampleProcess.
struct SchedulingSample
{
    unsigned long long waitNs = 0, slices = 0;
    long long voluntary = 0, preempted = 0, minorFaults = 0;
};

SchedulingSample SampleScheduling(pid_t pid)
{
    SchedulingSample sample;
    if (pid == 0)
        return sample;
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    if (FILE* f = fopen((task + "/schedstat").c_str(), "r"))
    {
        unsigned long long run = 0;
        if (fscanf(f, "%llu %llu %llu", &run, &sample.waitNs, &sample.slices) != 3)
            sample.waitNs = sample.slices = 0;
        fclose(f);
    }
    if (FILE* f = fopen((task + "/status").c_str(), "r"))
    {
        char line[256];
        while (fgets(line, sizeof(line), f) != nullptr)
        {
            long long value = 0;
            if (sscanf(line, "voluntary_ctxt_switches: %lld", &value) == 1)
                sample.voluntary = value;
            else if (sscanf(line, "nonvoluntary_ctxt_switches: %lld", &value) == 1)
                sample.preempted = value;
        }
        fclose(f);
    }
    // /proc/<pid>/stat: the 10th field is minflt; the name (field 2) may hold spaces, so count
    // from its closing parenthesis.
    if (FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r"))
    {
        char text[1024];
        const size_t n = fread(text, 1, sizeof(text) - 1, f);
        text[n] = 0;
        fclose(f);
        if (const char* close = strrchr(text, ')'))
        {
            long long fields[8] = {};
            char state = 0;
            if (sscanf(close + 1, " %c %lld %lld %lld %lld %lld %lld %lld", &state, &fields[0], &fields[1], &fields[2],
                       &fields[3], &fields[4], &fields[5], &fields[6]) == 8)
                sample.minorFaults = fields[6];
        }
    }
    return sample;
}

// A scratch folder for preferences, logs and Godot's project copy and user data; removed at exit.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/kavra-bench-mixer-XXXXXX";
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

// A program run by the window: its arguments and its own scratch folder (configuration, data and
// cache folders, its output).
struct Run
{
    std::vector<std::string> arguments;
    std::string scratch;
};

bool Alive(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

pid_t Spawn(std::vector<std::string> arguments, const std::string& scratch)
{
    std::vector<std::string> environment;
    const char* const kReplaced[] = {"XDG_CONFIG_HOME=", "HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="};
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        bool replaced = false;
        for (const char* prefix : kReplaced)
            replaced = replaced || strncmp(*entry, prefix, strlen(prefix)) == 0;
        if (!replaced)
            environment.push_back(*entry);
    }
    for (const char* prefix : kReplaced)
        environment.push_back(std::string(prefix) + scratch + "/home");
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string output = scratch + "/output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return spawned ? pid : 0;
}

void End(pid_t pid)
{
    if (pid == 0)
        return;
    if (Alive(pid))
    {
        kill(pid, SIGTERM);
        for (int i = 0; i < 200 && Alive(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Alive(pid))
            kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// Spawns the programs together, samples them over the same window and ends them: the sound run
// and its silent run share the machine's load of that window, so what the other work on the
// machine costs them (a busier second, a frame limiter's late wake-ups) falls out of the
// difference. Not ok when one did not start or ended before the window was over.
std::vector<WindowSample> RunTogether(const std::vector<Run>& runs)
{
    std::vector<WindowSample> samples(runs.size());
    std::vector<pid_t> pids;
    for (const Run& run : runs)
        pids.push_back(Spawn(run.arguments, run.scratch));
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const Clock::time_point start = Clock::now();
    std::vector<benchcpu::ProcessSample> first, last;
    std::vector<SchedulingSample> firstScheduling, lastScheduling;
    for (pid_t pid : pids)
    {
        first.push_back(benchcpu::SampleProcess(pid));
        firstScheduling.push_back(SampleScheduling(pid));
    }
    std::vector<bool> lived;
    for (pid_t pid : pids)
        lived.push_back(pid != 0 && Alive(pid));
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
    for (pid_t pid : pids)
    {
        last.push_back(benchcpu::SampleProcess(pid));
        lastScheduling.push_back(SampleScheduling(pid));
    }
    const Clock::time_point end = Clock::now();
    for (size_t i = 0; i < pids.size(); ++i)
    {
        lived[i] = lived[i] && Alive(pids[i]);
        End(pids[i]);
        samples[i].ok = lived[i];
        samples[i].wallSeconds = std::chrono::duration<double>(end - start).count();
        samples[i].allSeconds = last[i].allThreadsSeconds - first[i].allThreadsSeconds;
        samples[i].mainSeconds = last[i].mainThreadSeconds - first[i].mainThreadSeconds;
        samples[i].threads = last[i].threads;
        samples[i].mainWaitSeconds = (double)(lastScheduling[i].waitNs - firstScheduling[i].waitNs) * 1e-9;
        samples[i].mainSlices = (long long)(lastScheduling[i].slices - firstScheduling[i].slices);
        samples[i].mainVoluntary = lastScheduling[i].voluntary - firstScheduling[i].voluntary;
        samples[i].mainPreempted = lastScheduling[i].preempted - firstScheduling[i].preempted;
        samples[i].minorFaults = lastScheduling[i].minorFaults - firstScheduling[i].minorFaults;
    }
    return samples;
}

// Each run of a pair has its own scratch folder, "sound" or "silent" in the benchmark's.
std::string RunFolder(const std::string& scratch, const char* name)
{
    const std::string folder = scratch + "/" + name;
    std::error_code error;
    std::filesystem::create_directories(folder + "/home", error);
    return folder;
}

Run PlayerRun(const char* player, const char* dataFolder, const std::string& folder)
{
    return {{player, "-batchmode", "-dataFolder", dataFolder, "-logFile", folder + "/Player.log"}, folder};
}

// The peer project copied into the scratch folder (Godot writes its cache beside it).
bool CopyGodotProject(const std::string& to)
{
    std::error_code error;
    std::filesystem::create_directories(to, error);
    for (const char* name : {"project.godot", "Main.tscn", "Main.gd"})
        if (!std::filesystem::copy_file(std::string(KAVRA_GODOT_MIXER_PEER_DIR) + "/" + name, to + "/" + name,
                                        std::filesystem::copy_options::overwrite_existing, error))
            return false;
    return true;
}

std::string FindGodotServer()
{
    const char* named = getenv("GODOT3_SERVER");
    const std::string program = named != nullptr && named[0] != 0 ? named : "godot3-server";
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin";
    for (size_t at = 0; at <= folders.size();)
    {
        const size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::string();
}

Run GodotRun(const std::string& godot, const std::string& project, int players, const std::string& folder)
{
    return {{godot, "--audio-driver", "Dummy", "--path", project, "--players=" + std::to_string(players)}, folder};
}

// The rounds of one side: each round's figures beyond its own silent run, and the medians of them
// (a round whose machine was busier than the others' does not move the median).
struct SideRounds
{
    // others: every thread but the main one (the mixing threads), apart from the main thread's
    // frame-limiter wake-ups, whose cost moves with the machine's load.
    std::vector<double> all, main, others, silentAll;
    int threads = 0;
    // Each round's scheduling of both games of the pair, per second of the window, on stderr.
    static void PrintScheduling(const std::string& side, size_t round, const char* game, const WindowSample& w)
    {
        const double s = w.wallSeconds > 0.0 ? w.wallSeconds : 1.0;
        fprintf(stderr,
                "%s round %zu %s: all %.1f main %.1f others %.1f ms/s, main waited %.2f ms/s, slices %.0f/s, "
                "sleeps %.0f/s, preempted %.1f/s, minor faults %.1f/s\n",
                side.c_str(), round, game, 1000.0 * w.allSeconds / s, 1000.0 * w.mainSeconds / s,
                1000.0 * (w.allSeconds - w.mainSeconds) / s, 1000.0 * w.mainWaitSeconds / s, (double)w.mainSlices / s,
                (double)w.mainVoluntary / s, (double)w.mainPreempted / s, (double)w.minorFaults / s);
    }
    void Add(const WindowSample& sound, const WindowSample& silent, const std::string& side)
    {
        PrintScheduling(side, all.size(), "sound", sound);
        PrintScheduling(side, all.size(), "silent", silent);
        all.push_back(1000.0 * (sound.allSeconds / sound.wallSeconds - silent.allSeconds / silent.wallSeconds));
        main.push_back(1000.0 * (sound.mainSeconds / sound.wallSeconds - silent.mainSeconds / silent.wallSeconds));
        others.push_back(all.back() - main.back());
        silentAll.push_back(1000.0 * silent.allSeconds / silent.wallSeconds);
        threads = sound.threads;
    }
    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }
    double AllBeyond() const { return Median(all); }
    void Report(benchmark::State& state, const std::string& side) const
    {
        state.counters[side + "_all_ms_per_s"] = Median(all);
        state.counters[side + "_main_ms_per_s"] = Median(main);
        state.counters[side + "_others_ms_per_s"] = Median(others);
        state.counters[side + "_silent_all_ms_per_s"] = Median(silentAll);
        state.counters[side + "_threads"] = threads;
        auto print = [&side](const char* what, const std::vector<double>& values) {
            std::string rounds;
            for (double value : values)
                rounds += (rounds.empty() ? "" : " ") + std::to_string(value);
            fprintf(stderr, "%s %s ms per second of sound, by round: %s\n", side.c_str(), what, rounds.c_str());
        };
        print("all-thread", all);
        print("main-thread", main);
        print("other-thread", others);
    }
};

// The rounds of the pair of games named (their data folders).
void RunMixerRounds(benchmark::State& state, const char* soundData, const char* silentData)
{
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const char* replaced = getenv("KAVRA_BENCH_PLAYER");
    const char* player = replaced != nullptr && replaced[0] != 0 ? replaced : KAVRA_PLAYER_PATH;
    const char* other = getenv("KAVRA_BENCH_OTHER_PLAYER");
    const bool withOther = other != nullptr && other[0] != 0;
    const std::string godot = FindGodotServer();
    const std::string soundFolder = RunFolder(scratch.Path(), "sound");
    const std::string silentFolder = RunFolder(scratch.Path(), "silent");
    // A project copy for each of the pair (Godot writes its cache beside it).
    const bool withGodot = !godot.empty() && CopyGodotProject(soundFolder + "/godot-mixer") &&
                           CopyGodotProject(silentFolder + "/godot-mixer");
    if (!withGodot)
        fprintf(stderr, "the mixer benchmark runs without the Godot peer (install godot3-server)\n");
    SideRounds kavra, before, peer;
    double wall = 0.0;
    for (auto _ : state)
    {
        const std::vector<WindowSample> kavraPair =
            RunTogether({PlayerRun(player, soundData, soundFolder), PlayerRun(player, silentData, silentFolder)});
        if (!kavraPair[0].ok || !kavraPair[1].ok)
        {
            state.SkipWithError(("a player run ended early; its logs: " + scratch.Path() + "/*/Player.log").c_str());
            return;
        }
        kavra.Add(kavraPair[0], kavraPair[1], "kavra");
        wall += kavraPair[0].wallSeconds;
        state.SetIterationTime(kavraPair[0].wallSeconds);
        if (withOther)
        {
            const std::vector<WindowSample> otherPair =
                RunTogether({PlayerRun(other, soundData, soundFolder), PlayerRun(other, silentData, silentFolder)});
            if (!otherPair[0].ok || !otherPair[1].ok)
            {
                state.SkipWithError("a run of KAVRA_BENCH_OTHER_PLAYER ended early");
                return;
            }
            before.Add(otherPair[0], otherPair[1], "other");
        }
        if (withGodot)
        {
            const std::vector<WindowSample> godotPair = RunTogether(
                {GodotRun(godot, soundFolder + "/godot-mixer", 32, soundFolder),
                 GodotRun(godot, silentFolder + "/godot-mixer", 0, silentFolder)});
            if (!godotPair[0].ok || !godotPair[1].ok)
            {
                state.SkipWithError(
                    ("the Godot peer ended early; its output: " + scratch.Path() + "/*/output.txt").c_str());
                return;
            }
            peer.Add(godotPair[0], godotPair[1], "godot");
        }
    }
    state.counters["window_wall_s"] = wall / (double)state.iterations();
    kavra.Report(state, "kavra");
    if (withOther)
        before.Report(state, "other");
    if (withGodot)
    {
        peer.Report(state, "godot");
        state.counters["godot_over_kavra"] = peer.AllBeyond() / kavra.AllBeyond();
        // Rounds whose all-thread figure is at most Godot's, and at most half of it, in that round.
        auto rounds = [&peer](const SideRounds& side, double share) {
            int met = 0;
            for (size_t i = 0; i < side.all.size() && i < peer.all.size(); ++i)
                met += side.all[i] <= share * peer.all[i] ? 1 : 0;
            return (double)met;
        };
        state.counters["kavra_rounds_at_most_godot"] = rounds(kavra, 1.0);
        state.counters["kavra_rounds_at_most_half_godot"] = rounds(kavra, 0.5);
        if (withOther)
        {
            state.counters["other_rounds_at_most_godot"] = rounds(before, 1.0);
            state.counters["other_rounds_at_most_half_godot"] = rounds(before, 0.5);
        }
    }
}
void BM_Mixer_32LoopingTones_PerSecondOfSound(benchmark::State& state)
{
    RunMixerRounds(state, KAVRA_TONES_GAME_DATA, KAVRA_SILENT_GAME_DATA);
}
BENCHMARK(BM_Mixer_32LoopingTones_PerSecondOfSound)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

// The same among 8 other game objects moved every frame by looping legacy Animations (both games
// of the player's pair have them; Godot's pair is the plain one): a still source keeps its skip
// only if the moves that do not reach its transform leave it. Both games' movers cost the same,
// so the difference is still the sound's.
void BM_Mixer_32LoopingTonesAmongMovers_PerSecondOfSound(benchmark::State& state)
{
    RunMixerRounds(state, KAVRA_TONES_BUSY_GAME_DATA, KAVRA_SILENT_BUSY_GAME_DATA);
}
BENCHMARK(BM_Mixer_32LoopingTonesAmongMovers_PerSecondOfSound)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds);
} // namespace
