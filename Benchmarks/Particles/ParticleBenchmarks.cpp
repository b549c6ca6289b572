// The particle system update, two ways.
// - 100 particle systems (components of class 198) of 1,000 live particles each, updated once a frame
//   of 1/60 s as jobs through ParticleSystemScheduling (BeginUpdateAll / EndUpdateAll on a job
//   scheduler of two workers), side by side with Godot 3.2 running 100 CPUParticles nodes with the
//   same settings under its own Xvfb on llvmpipe (Benchmarks/Particles/GodotPeer): lifetime 2 s,
//   1,000 particles, speed 5 along +z, gravity (0, -9.81, 0), a cone of angle 25 and radius 1, a
//   colour gradient and a size curve over the lifetime. Godot's figure is its nodes' internal
//   processing per frame (see GodotPeer/Main.gd); ours is the wall time of the two calls per frame.
//   Goal: ours at least 2x faster per frame. The colour and size over lifetime modules are enabled,
//   but they are evaluated in the render values when drawing (ParticleDrawBenchmarks.cpp), which
//   this frame does not do.
// - One system of 1,000 (and 100,000) live particles with lifetimes too long to end, no emission,
//   updated a frame at a time (PrepareForUpdate, Update, FinishUpdate) against a plain C++ loop of
//   the same semi-implicit integration (velocity += gravity * dt; position += velocity * dt;
//   lifetime -= dt with a kill below 0) over copies of the same arrays, taken in turns.
//   Goal: within 1.5x. Both sides' positions are compared afterwards and must be equal.
// - 10 systems of 1,000 live particles (the same settings) in frames as the batch-mode player runs
//   them: the process-wide job scheduler (its own worker count), the frame's two calls, then a sleep
//   to the next tick of a 1 ms timer (the frame limiter's rate is capped at 1,000). Wall, main-thread
//   and all-thread CPU per frame (the scheduler's run times of every thread of the process) and the
//   thread count, in turns with Godot 3.2 running 10 CPUParticles of the same settings headless
//   (godot3-server, at most 1,000 frames a second), whose process is sampled the same way. Goal:
//   ours ahead of Godot in all-thread CPU.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../ProcessCPU.h"

#include "ParticleGodotPeer.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Tests/Support/GravityOnlyPhysics.h"

// Shared with the drawing benchmarks: the engine's classes are started once per process.
void StartParticleClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The physics module's gravity, without a physics world behind it.
    static GravityOnlyPhysics gravity;
    ExecuteInitializations();
    RegisterModule_Particles();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    SetPhysicsModuleInterface(&gravity);
}

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kSystems = 100;
constexpr int kParticlesPerSystem = 1000;
constexpr float kLifetime = 2.0f;
constexpr float kStartSpeed = 5.0f;
constexpr float kFrameDelta = 1.0f / 60.0f;
// Past one lifetime, so that every system holds its full count when the measured frames begin.
constexpr int kWarmupFrames = 150;
constexpr int kGodotFrames = 300;
constexpr int kEngineFrames = 600;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void SetCurve(MinMaxCurve& curve, const Keyframe* keys, int count)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    curve.maxCurve.Assign(keys, keys + count);
    curve.minCurve.Assign(keys, keys + count);
    curve.BuildOptimizedForms();
}

// One system as the Godot peer's nodes are set up: see the comment at the top.
ParticleSystem* MakeSystem(uint32_t seed, float rate, float lifetime, int32_t cap)
{
    // On an active game object of its own, as a level holds it: the frame's refresh reads its
    // transform, and the system adds its renderer.
    GameObject* holder = CreateGameObject("Particle System", "Transform", nullptr);
    std::string error;
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*holder, ClassID_ParticleSystem, nullptr, &error));
    if (system == nullptr)
    {
        fprintf(stderr, "BenchParticles: no particle system: %s\n", error.c_str());
        abort();
    }
    ParticleSystemCore& core = system->GetCore();
    core.GetReadOnlyState().randomSeed = seed;
    core.GetReadOnlyState().lengthInSec = 5.0f;
    core.GetReadOnlyState().looping = true;
    InitialModule& initial = core.GetInitialModule();
    initial.startLifetime.scalar = lifetime;
    initial.startSpeed.scalar = kStartSpeed;
    initial.startSize.scalar = 0.1f;
    initial.gravityModifier = 1.0f;
    initial.maxNumParticles = cap;
    initial.Validate();
    initial.startSpeed.BuildOptimizedForms();
    EmissionModule& emission = core.GetEmissionModule();
    emission.rate.scalar = rate;
    emission.rate.BuildOptimizedForms();
    emission.SetEnabled(rate > 0.0f);

    ShapeModule& shape = system->GetShapeModule();
    shape.SetEnabled(true);
    shape.type = kShapeCone;
    shape.angle = 25.0f;
    shape.radius = 1.0f;

    EnableGodotPeerColorAndSize(*system);

    core.GetInitialModule().Reseed(core.GetReadOnlyState());
    // As a read of the stored form leaves it.
    core.CheckSupportsProcedural();
    return system;
}

JobScheduler& TwoWorkers()
{
    static JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    return scheduler;
}

// The systems playing (a hundred unless told), past their warm-up. A null scheduler is the
// process-wide one.
struct ParticleScene
{
    std::vector<ParticleSystem*> systems;
    JobScheduler* scheduler;

    explicit ParticleScene(JobScheduler* jobs, int count = kSystems) : scheduler(jobs)
    {
        StartParticleClasses();
        SetIsWorldPlaying(true);
        const ParticleSystemEnvironment env;
        for (int i = 0; i < count; ++i)
        {
            systems.push_back(MakeSystem(1000u + (uint32_t)i, kParticlesPerSystem / kLifetime, kLifetime, kParticlesPerSystem));
            systems.back()->GetCore().Play(env, false);
        }
        for (int i = 0; i < kWarmupFrames; ++i)
            Frame();
    }
    ~ParticleScene()
    {
        for (ParticleSystem* system : systems)
            DestroyObjectHighLevel(system->GetGameObjectPtr(), true);
    }
    void Frame() const
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = kFrameDelta;
        inputs.scheduler = scheduler;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
    // Milliseconds per frame over frames frames.
    double TimeFrames(int frames) const
    {
        const Clock::time_point a = Clock::now();
        for (int i = 0; i < frames; ++i)
            Frame();
        return Seconds(a, Clock::now()) * 1000.0 / frames;
    }
    // A scene whose systems emit nothing would time an empty frame.
    bool Warm() { return MeanLiveParticles() >= 0.9 * kParticlesPerSystem; }
    double MeanLiveParticles()
    {
        double sum = 0.0;
        for (ParticleSystem* system : systems)
            sum += (double)system->GetCore().GetParticles().array_size();
        return sum / (double)systems.size();
    }
};

// The engine alone: 100 systems a frame on two workers (and on no worker: the main thread runs every
// job while it waits), milliseconds per frame.
void BM_ParticleFrame_100Systems(benchmark::State& state)
{
    std::unique_ptr<JobScheduler> mainThreadOnly;
    if (state.range(0) == 0)
        mainThreadOnly = std::make_unique<JobScheduler>(0, JobScheduler::kGroupCount, -1);
    ParticleScene scene(mainThreadOnly != nullptr ? mainThreadOnly.get() : &TwoWorkers());
    if (!scene.Warm())
    {
        state.SkipWithError("the systems did not reach their live particle count");
        return;
    }
    for (auto _ : state)
        scene.Frame();
    state.counters["live_per_system"] = scene.MeanLiveParticles();
    state.SetItemsProcessed(state.iterations() * kSystems * kParticlesPerSystem);
}
BENCHMARK(BM_ParticleFrame_100Systems)->Arg(2)->Arg(0)->ArgName("workers")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

GodotRun RunGodotPeer(std::string& output)
{
    return RunGodotParticlesPeer(kSystems, kParticlesPerSystem, kWarmupFrames, kGodotFrames, "simulate", "640x360", output);
}

// Godot first and alone, then ours on the same machine right after.
void BM_GodotPeer_ParticleFrame_100Systems(benchmark::State& state)
{
    GodotRun godot;
    double engineMs = 0.0;
    double live = 0.0;
    std::string output;
    for (auto _ : state)
    {
        godot = RunGodotPeer(output);
        if (godot.particlesMs < 0.0)
            break;
        ParticleScene scene(&TwoWorkers());
        if (!scene.Warm())
            break;
        engineMs = scene.TimeFrames(kEngineFrames);
        live = scene.MeanLiveParticles();
    }
    if (godot.particlesMs >= 0.0 && live == 0.0)
    {
        state.SkipWithError("the systems did not reach their live particle count");
        return;
    }
    if (godot.particlesMs < 0.0)
    {
        fprintf(stderr, "%s", output.c_str());
        state.SkipWithError(godot.particlesMs < -1.5 ? "Godot did not render on llvmpipe"
                                                     : "the Godot peer did not run (godot3 and xvfb-run are needed)");
        return;
    }
    state.counters["godot_particles_ms"] = godot.particlesMs;
    state.counters["godot_frame_ms"] = godot.frameMs;
    state.counters["engine_ms"] = engineMs;
    state.counters["godot_over_engine"] = engineMs > 0.0 ? godot.particlesMs / engineMs : 0.0;
    state.counters["live_per_system"] = live;
}
BENCHMARK(BM_GodotPeer_ParticleFrame_100Systems)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Per frame, over the measured frames.
struct CpuFrames
{
    double wallMs = 0.0;
    double mainMs = 0.0;
    double allMs = 0.0;
    int threads = 0;
    bool ran = false;
};

constexpr int kBatchSystems = 10;
constexpr int kBatchFrames = 600;

// Ours: the frames on a 1 ms timer, as the batch-mode player's frame driver ticks.
CpuFrames RunBatchFrames(const ParticleScene& scene, int frames)
{
    const std::chrono::microseconds tick(1000);
    const benchcpu::ProcessSample a = benchcpu::SampleProcess();
    const double mainA = benchcpu::CallingThreadSeconds();
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    for (int i = 0; i < frames; ++i)
    {
        scene.Frame();
        next += tick;
        const Clock::time_point now = Clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;
    }
    const double wall = Seconds(start, Clock::now());
    const double mainB = benchcpu::CallingThreadSeconds();
    const benchcpu::ProcessSample b = benchcpu::SampleProcess();
    CpuFrames result;
    result.wallMs = wall * 1000.0 / frames;
    result.mainMs = (mainB - mainA) * 1000.0 / frames;
    result.allMs = (b.allThreadsSeconds - a.allThreadsSeconds) * 1000.0 / frames;
    result.threads = b.threads;
    result.ran = true;
    return result;
}

// Godot: the peer project copied to a scratch folder (Godot writes beside it) and run by
// godot3-server in mode "cpu"; the process is sampled at its two marks (see GodotPeer/Main.gd).
CpuFrames RunGodotCpuPeer(int nodes, int frames, std::string& output)
{
    CpuFrames result;
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kavra-godot-particles-cpu-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return result;
    const fs::path scratch = pattern;
    const fs::path source = fs::path(KAVRA_GODOT_PARTICLES_PEER_SCRIPT).parent_path();
    std::error_code error;
    fs::create_directories(scratch / "project", error);
    fs::create_directories(scratch / "home", error);
    for (const char* name : {"project.godot", "Main.tscn", "Main.gd", "Mark.gd"})
        fs::copy_file(source / name, scratch / "project" / name, error);
    const std::string home = (scratch / "home").string();
    std::vector<std::string> arguments = {"env", "HOME=" + home, "XDG_DATA_HOME=" + home, "XDG_CONFIG_HOME=" + home,
        "XDG_CACHE_HOME=" + home, "godot3-server", "--path", (scratch / "project").string(), "--audio-driver", "Dummy",
        "--fixed-fps", "60", "--nodes=" + std::to_string(nodes), "--amount=" + std::to_string(kParticlesPerSystem),
        "--warmup=" + std::to_string(kWarmupFrames), "--frames=" + std::to_string(frames), "--mode=cpu"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0)
    {
        fs::remove_all(scratch, error);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    benchcpu::ProcessSample begin, end;
    bool begun = false, ended = false;
    double wallMs = 0.0;
    if (FILE* in = spawned == 0 ? fdopen(ends[0], "r") : nullptr)
    {
        char line[512];
        while (fgets(line, sizeof(line), in) != nullptr)
        {
            // Sampled first: the peer pauses after each mark, so the sample lands in the pause.
            if (strncmp(line, "kavra_cpu_mark begin", 20) == 0)
            {
                begin = benchcpu::SampleProcess(pid);
                begun = true;
            }
            else if (strncmp(line, "kavra_cpu_mark end", 18) == 0)
            {
                end = benchcpu::SampleProcess(pid);
                int gotNodes = -1, gotAmount = 0, gotFrames = 0;
                ended = begun &&
                        sscanf(line, "kavra_cpu_mark end godot_cpu_wall_ms=%lf nodes=%d amount=%d frames=%d", &wallMs,
                            &gotNodes, &gotAmount, &gotFrames) == 4 &&
                        gotNodes == nodes && gotAmount == kParticlesPerSystem && gotFrames == frames;
            }
            output += line;
        }
        fclose(in);
    }
    else
        close(ends[0]);
    if (spawned == 0)
    {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
        {
        }
    }
    fs::remove_all(scratch, error);
    if (!ended)
        return result;
    result.wallMs = wallMs;
    result.mainMs = (end.mainThreadSeconds - begin.mainThreadSeconds) * 1000.0 / frames;
    result.allMs = (end.allThreadsSeconds - begin.allThreadsSeconds) * 1000.0 / frames;
    result.threads = end.threads;
    result.ran = true;
    return result;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Three rounds, each Godot's 10 nodes, Godot's empty scene, then our 10 systems (a fresh scene on
// the process-wide scheduler); the medians of the rounds, every round on standard error.
void BM_GodotPeer_ParticleBatchFrames_10Systems(benchmark::State& state)
{
    constexpr int kRounds = 3;
    CreateJobScheduler();
    std::vector<double> ours[3], godot[3], godotEmpty;
    int ourThreads = 0, godotThreads = 0;
    bool withGodot = true;
    double live = 0.0;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            if (withGodot)
            {
                std::string output;
                const CpuFrames peer = RunGodotCpuPeer(kBatchSystems, kBatchFrames, output);
                const CpuFrames empty = RunGodotCpuPeer(0, kBatchFrames, output);
                if (!peer.ran || !empty.ran)
                {
                    fprintf(stderr, "%sBM_GodotPeer_ParticleBatchFrames_10Systems: without the Godot peer (godot3-server is needed)\n",
                        output.c_str());
                    withGodot = false;
                }
                else
                {
                    godot[0].push_back(peer.wallMs);
                    godot[1].push_back(peer.mainMs);
                    godot[2].push_back(peer.allMs);
                    godotEmpty.push_back(empty.allMs);
                    godotThreads = peer.threads;
                    fprintf(stderr, "round %d godot: wall %.3f main %.3f all %.3f ms, %d threads; empty scene all %.3f ms\n",
                        round, peer.wallMs, peer.mainMs, peer.allMs, peer.threads, empty.allMs);
                }
            }
            ParticleScene scene(nullptr, kBatchSystems);
            if (!scene.Warm())
            {
                state.SkipWithError("the systems did not reach their live particle count");
                return;
            }
            const CpuFrames engine = RunBatchFrames(scene, kBatchFrames);
            live = scene.MeanLiveParticles();
            ours[0].push_back(engine.wallMs);
            ours[1].push_back(engine.mainMs);
            ours[2].push_back(engine.allMs);
            ourThreads = engine.threads;
            fprintf(stderr, "round %d engine: wall %.3f main %.3f all %.3f ms, %d threads (%d workers)\n", round,
                engine.wallMs, engine.mainMs, engine.allMs, engine.threads, GetJobScheduler()->GetWorkerCount());
        }
    }
    state.counters["engine_wall_ms"] = Median(ours[0]);
    state.counters["engine_main_ms"] = Median(ours[1]);
    state.counters["engine_all_ms"] = Median(ours[2]);
    state.counters["engine_threads"] = ourThreads;
    state.counters["live_per_system"] = live;
    if (withGodot)
    {
        state.counters["godot_wall_ms"] = Median(godot[0]);
        state.counters["godot_main_ms"] = Median(godot[1]);
        state.counters["godot_all_ms"] = Median(godot[2]);
        state.counters["godot_empty_all_ms"] = Median(godotEmpty);
        state.counters["godot_threads"] = godotThreads;
        const double engineAll = Median(ours[2]);
        state.counters["godot_over_engine_all"] = engineAll > 0.0 ? Median(godot[2]) / engineAll : 0.0;
    }
}
BENCHMARK(BM_GodotPeer_ParticleBatchFrames_10Systems)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Ours alone on schedulers of 0 to 14 workers (0: the main thread runs every job while it waits):
// what the hand-off to the workers costs against the work it hands off.
void BM_ParticleBatchFrames_10Systems(benchmark::State& state)
{
    JobScheduler scheduler((int)state.range(0), JobScheduler::kGroupCount, -1);
    CpuFrames engine;
    for (auto _ : state)
    {
        ParticleScene scene(&scheduler, kBatchSystems);
        if (!scene.Warm())
        {
            state.SkipWithError("the systems did not reach their live particle count");
            return;
        }
        engine = RunBatchFrames(scene, kBatchFrames);
    }
    state.counters["engine_wall_ms"] = engine.wallMs;
    state.counters["engine_main_ms"] = engine.mainMs;
    state.counters["engine_all_ms"] = engine.allMs;
    state.counters["engine_threads"] = engine.threads;
}
BENCHMARK(BM_ParticleBatchFrames_10Systems)
    ->Arg(0)->Arg(1)->Arg(3)->Arg(14)->ArgName("workers")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

void EnableGodotPeerColorAndSize(ParticleSystem& system)
{
    system.colorModule.SetEnabled(true);
    MinMaxGradient& color = system.colorModule.gradient;
    color.minMaxState = kMinMaxGradientGradient;
    const GradientColorKey colorKeys[3] = {
        {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.8f, 0.2f, 1.0f), 0.5f}, {ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphaKeys[3] = {{1.0f, 0.0f}, {0.8f, 0.5f}, {0.0f, 1.0f}};
    color.maxGradient.SetKeys(colorKeys, 3, alphaKeys, 3);

    system.sizeModule.SetEnabled(true);
    const Keyframe sizeKeys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
    SetCurve(system.sizeModule.curve, sizeKeys, 2);
}

GodotRun RunGodotParticlesPeer(int nodes, int amount, int warmup, int frames, const char* mode, const char* size,
                               std::string& output)
{
    const std::string command = std::string("'") + KAVRA_GODOT_PARTICLES_PEER_SCRIPT + "' " + std::to_string(nodes) + " " +
                                std::to_string(amount) + " " + std::to_string(warmup) + " " + std::to_string(frames) +
                                " " + mode + " " + size + " 2>&1";
    GodotRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        output += line;
        double particles = 0.0, frame = 0.0;
        int gotNodes = 0, gotAmount = 0, gotFrames = 0;
        if (sscanf(line, "godot_particles_ms=%lf godot_frame_ms=%lf nodes=%d amount=%d frames=%d", &particles, &frame,
                &gotNodes, &gotAmount, &gotFrames) == 5 &&
            gotNodes == nodes && gotAmount == amount && gotFrames == frames)
        {
            run.particlesMs = strstr(line, "renderer=llvmpipe") != nullptr ? particles : -2.0;
            run.frameMs = frame;
        }
    }
    pclose(pipe);
    return run;
}

namespace
{
// The plain loop's arrays, copied from the system's.
struct PlainParticles
{
    std::vector<Vector3f> position;
    std::vector<Vector3f> velocity;
    std::vector<float> lifetime;
    size_t count = 0;

    explicit PlainParticles(const ParticleSystemParticles& ps)
        : position(ps.position.begin(), ps.position.end()), velocity(ps.velocity.begin(), ps.velocity.end()),
          lifetime(ps.lifetime.begin(), ps.lifetime.end()), count(ps.array_size())
    {
    }

    void Step(const Vector3f& gravity, float dt)
    {
        const Vector3f d = gravity * dt;
        for (size_t i = 0; i < count;)
        {
            lifetime[i] -= dt;
            if (lifetime[i] < 0.0f)
            {
                --count;
                position[i] = position[count];
                velocity[i] = velocity[count];
                lifetime[i] = lifetime[count];
                continue;
            }
            velocity[i] = velocity[i] + d;
            position[i] = position[i] + velocity[i] * dt;
            ++i;
        }
    }
};

// In turns, batches of frames of each; the median of the batches' ratios.
void BM_OneSystemUpdate_OverPlainLoop(benchmark::State& state)
{
    StartParticleClasses();
    const int count = (int)state.range(0);
    constexpr int kBatch = 32;
    ParticleSystem* system = MakeSystem(77u, 0.0f, 100000.0f, count);
    ParticleSystemCore& core = system->GetCore();
    const ParticleSystemEnvironment env;
    core.Play(env, false);
    core.Emit(env, count);
    core.RemoveFromList();
    PlainParticles plain(core.GetParticles());
    const Vector3f gravity(0.0f, -9.81f, 0.0f);

    std::vector<double> ratios;
    double engineSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            core.PrepareForUpdate(env, kFrameDelta, false);
            core.Update(kFrameDelta, false, false, 0);
            core.FinishUpdate();
        }
        const Clock::time_point b = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            plain.Step(gravity, kFrameDelta);
        benchmark::DoNotOptimize(plain.position.data());
        const Clock::time_point c = Clock::now();
        engineSeconds += Seconds(a, b);
        plainSeconds += Seconds(b, c);
        ratios.push_back(Seconds(a, b) / Seconds(b, c));
        state.SetIterationTime(Seconds(a, b) / kBatch);
    }
    const ParticleSystemParticles& ps = core.GetParticles();
    bool same = ps.array_size() == plain.count;
    for (size_t i = 0; same && i < plain.count; ++i)
        same = ps.position[i].x == plain.position[i].x && ps.position[i].y == plain.position[i].y &&
               ps.position[i].z == plain.position[i].z;
    const size_t live = ps.array_size();
    DestroyObjectHighLevel(system->GetGameObjectPtr(), true);
    if (!same)
    {
        state.SkipWithError("the system's positions differ from the plain loop's");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double frames = (double)state.iterations() * kBatch;
    state.counters["engine_us"] = engineSeconds * 1e6 / frames;
    state.counters["plain_us"] = plainSeconds * 1e6 / frames;
    state.counters["engine_over_plain"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["live_at_end"] = (double)live;
}
// A fixed count of iterations: 64,000 frames stay far below the particles' lifetime (about 1,070 of
// its 100,000 seconds), so every particle is alive throughout.
BENCHMARK(BM_OneSystemUpdate_OverPlainLoop)
    ->Arg(1000)->Arg(100000)->ArgName("particles")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
} // namespace
