// 10,000 RPC round trips C# -> C# between two player processes on 127.0.0.1 (the network sample
// game with KAVRA_NET_PINGPONG: the client's cube script calls Ping on the server, the server's
// answers Pong to the sender, the client calls the next), against Godot 3.2's high-level
// multiplayer doing the same with rpc_id over NetworkedMultiplayerENet in two godot3-server
// processes (Benchmarks/Network/GodotPeer). Each call waits for the next frame's network pass on
// both engines, so both run at most 1000 frames a second without vertical sync (the player's
// limit; Godot's headless sleep set to 1 ms). The time is the client's own, from the first call to
// the last answer. Goal: not slower than Godot (`kavra_over_godot` at most 1).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr int kRoundTrips = 10000;
constexpr int kProcessSeconds = 120;

// A player of the network game in one role, its log in the scratch folder; 0 when it did not start.
pid_t SpawnNetPlayer(const std::string& scratch, const std::string& role, int port)
{
    std::vector<std::string> arguments = {KAVRA_PLAYER_PATH, "-batchmode", "-dataFolder", KAVRA_NETWORK_GAME_DATA,
                                          "-logFile", scratch + "/" + role + ".log"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back("XDG_CONFIG_HOME=" + scratch + "/config-" + role);
    environment.push_back("KAVRA_NET_ROLE=" + role);
    environment.push_back("KAVRA_NET_PORT=" + std::to_string(port));
    environment.push_back("KAVRA_NET_PINGPONG=" + std::to_string(kRoundTrips));
    environment.push_back("KAVRA_NET_SECONDS=" + std::to_string(kProcessSeconds - 10));
    std::vector<char*> argv, envp;
    for (std::string& text : arguments)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = scratch + "/" + role + "-output.txt";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Waits for the process until the deadline, then ends it.
void WaitOrEnd(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    if (pid == 0)
        return;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The milliseconds after "<key>=<count> ms=" in the text, or a negative number.
double RoundTripMs(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + "=" + std::to_string(kRoundTrips) + " ms=");
    if (at == std::string::npos)
        return -1.0;
    return std::atof(text.c_str() + text.find(" ms=", at) + 4);
}

double KavraRoundTrips(int port)
{
    char folder[] = "/tmp/kavra-rpc-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return -1.0;
    const std::string scratch = folder;
    const pid_t server = SpawnNetPlayer(scratch, "server", port);
    // The server listens within a moment; the client's connect retries for seconds anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t client = SpawnNetPlayer(scratch, "client", port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProcessSeconds);
    WaitOrEnd(client, deadline);
    WaitOrEnd(server, deadline);
    std::ifstream log(scratch + "/client.log");
    std::stringstream text;
    text << log.rdbuf();
    const double ms = RoundTripMs(text.str(), "rpc_round_trips");
    if (ms < 0.0)
        fprintf(stderr, "The Kavra client logged no round trips:\n%s\n", text.str().c_str());
    std::system(("rm -rf '" + scratch + "'").c_str());
    return ms;
}

// -1 when Godot's server build is not installed or the peer gave no result.
double GodotRoundTrips(int port)
{
    const std::string command =
        std::string(KAVRA_GODOT_RPC_PEER_SCRIPT) + " " + std::to_string(kRoundTrips) + " " + std::to_string(port);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    std::string text;
    char line[256];
    while (fgets(line, sizeof(line), pipe) != nullptr)
        text += line;
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        fprintf(stderr, "godot3-server is not installed: the Godot side is skipped\n");
    return RoundTripMs(text, "godot_rpc_round_trips");
}

void RPCRoundTrips10000OverGodot(benchmark::State& state)
{
    const int port = 30000 + (int)(getpid() % 10000);
    double kavraTotal = 0.0, godotTotal = 0.0;
    int godotRuns = 0;
    for (auto _ : state)
    {
        // In turns, never at the same time.
        const double godot = GodotRoundTrips(port + 1);
        const double kavra = KavraRoundTrips(port);
        if (kavra < 0.0)
        {
            state.SkipWithError("the players gave no round-trip time");
            break;
        }
        state.SetIterationTime(kavra / 1000.0);
        kavraTotal += kavra;
        if (godot >= 0.0)
        {
            godotTotal += godot;
            ++godotRuns;
        }
    }
    const double runs = (double)state.iterations();
    if (runs == 0 || kavraTotal <= 0.0)
        return;
    state.counters["kavra_ms"] = kavraTotal / runs;
    state.counters["kavra_round_trips_per_s"] = kRoundTrips * runs * 1000.0 / kavraTotal;
    if (godotRuns > 0)
    {
        state.counters["godot_ms"] = godotTotal / godotRuns;
        state.counters["kavra_over_godot"] = (kavraTotal / runs) / (godotTotal / godotRuns);
    }
}
} // namespace

BENCHMARK(RPCRoundTrips10000OverGodot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
