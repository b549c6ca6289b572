// Animators per frame: 1,000 Animator components, each playing a two-state controller ("Raise", a
// rotation of each of 20 chained bones over 1 s, then at its exit time "Swing", looping) on a generic
// avatar of its 21 transforms, through the animator manager's two frame passes as the player loop
// calls them (jobs on the workers), 300 frames, against Godot 3.2's AnimationTree state machine of
// the same two animations on 1,000 chains of 20 nodes (GodotPeer/AnimatorPeer.tscn; the peer runs
// first and alone; goal: at least 1.5x faster per frame). And the load of a controller of 100 states
// from a serialized file held in memory (read and post-loaded). And the slot workload: 1,000
// Animators sharing one controller whose one state loops a 2 s clip of a position and a rotation
// curve on the slot's child "Body", each on a generic avatar of its slot, in batch frames through the
// animator manager's passes as the player loop calls them (the player's job scheduler in place),
// against Godot 3.2's 1,000 AnimationPlayers of one transform track (GodotPeer/SlotPeer.tscn), by
// wall time, main-thread and all-thread CPU per frame and thread count, in turns:
//   build/Benchmarks/BenchAnimation --benchmark_filter='Animator'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/Animation/BenchFrameClock.h"
#include "Benchmarks/Animation/GodotAnimationPeer.h"
#include "Benchmarks/ProcessCPU.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kAnimatorCharacters = 1000;
constexpr int kAnimatorBones = 20;
constexpr int kAnimatorGodotFrames = 300;

std::vector<std::string> ChainPaths()
{
    std::vector<std::string> paths = {""};
    std::string path;
    for (int b = 0; b < kAnimatorBones; ++b)
    {
        path += (b == 0 ? "" : "/") + std::string("b") + std::to_string(b);
        paths.push_back(path);
    }
    return paths;
}

struct AnimatorScene
{
    BenchFrameClock clock{1.0 / 60.0};
    AnimationClip* clips[2] = {};
    Avatar* avatar = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Transform*> probes;
    bool built = false;

    AnimatorScene()
    {
        const std::vector<std::string> paths = ChainPaths();
        const std::vector<std::string> bones(paths.begin() + 1, paths.end());
        clips[0] = NewAnimatorAsset<AnimationClip>("Raise");
        clips[1] = NewAnimatorAsset<AnimationClip>("Swing");
        avatar = NewAnimatorAsset<Avatar>("Chain");
        controller = NewAnimatorAsset<AnimatorController>("Raise and Swing");
        built = BuildBoneTurnClip(*clips[0], bones, 0.0f, 90.0f, 2.0f) &&
                BuildBoneTurnClip(*clips[1], bones, 90.0f, -90.0f, 2.0f, true) && BuildGenericAvatar(*avatar, paths) &&
                BuildStateRowController(*controller, {clips[0], clips[1]}, {"Raise", "Swing"});
        if (!built)
            return;
        controller->PostLoad(kPostLoadDefault);
        for (int i = 0; i < kAnimatorCharacters; ++i)
        {
            GameObject* root = NewGameObject("Character");
            Transform* parent = GetTransform(*root);
            for (int b = 0; b < kAnimatorBones; ++b)
            {
                GameObject* bone = NewGameObject(("b" + std::to_string(b)).c_str());
                GetTransform(*bone)->SetParent(parent);
                parent = GetTransform(*bone);
                if (b == 5)
                    probes.push_back(parent);
            }
            Animator* animator = NewObject<Animator>();
            animator->Reset();
            root->AttachComponent(*animator);
            animator->SetAvatar(avatar);
            animator->SetRuntimeAnimatorController(controller);
            built = built && animator->IsInitialized() && animator->IsInManagerList();
            roots.push_back(root);
        }
    }
    ~AnimatorScene()
    {
        for (GameObject* root : roots)
            DeleteGameObjectTree(root);
        DeleteObjectInternal(controller);
        DeleteObjectInternal(avatar);
        for (AnimationClip* clip : clips)
            DeleteObjectInternal(clip);
    }
    // The frame passes around where the legacy pass would run.
    void Frame()
    {
        clock.Advance(1.0 / 60.0);
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.animatorFrameBegin();
        hooks.animatorFrameEnd();
    }
};

void BM_Animator1000Characters(benchmark::State& state)
{
    const GodotAnimationPeerResult godot = RunGodotAnimationPeer(kAnimatorCharacters, kAnimatorGodotFrames, "AnimatorPeer.tscn");
    AnimatorScene scene;
    if (!scene.built)
    {
        state.SkipWithError("the animator scene could not be built");
        return;
    }
    double seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kAnimatorGodotFrames; ++f)
            scene.Frame();
        const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(run);
        seconds += run;
        frames += kAnimatorGodotFrames;
    }
    const double ms = seconds / (double)frames * 1e3;
    state.counters["frame_ms"] = ms;
    state.counters["probe_z"] = scene.probes.back()->GetLocalRotation().z;
    if (godot.ran)
    {
        state.counters["godot_frame_ms"] = godot.msPerFrame;
        state.counters["speedup"] = godot.msPerFrame / ms;
    }
}
BENCHMARK(BM_Animator1000Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A controller of 100 states written once; each iteration opens the bytes as a serialized file and
// reads and post-loads the controller.
void BM_AnimatorControllerLoad100States(benchmark::State& state)
{
    StartBenchEngineOnce();
    AnimationClip* clip = NewAnimatorAsset<AnimationClip>("Turn");
    AnimatorController* source = NewAnimatorAsset<AnimatorController>("Hundred");
    std::vector<std::string> names;
    for (int s = 0; s < 100; ++s)
        names.push_back("State " + std::to_string(s));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    SerializedFileWriter writer;
    const bool written = BuildBoneTurnClip(*clip, {"b0"}, 0.0f, 90.0f) && BuildStateRowController(*source, {clip}, names) &&
                         writer.AddObject(1, ClassID_AnimatorController, *source) && writer.Write(bytes);
    DeleteObjectInternal(source);
    DeleteObjectInternal(clip);
    if (!written)
    {
        state.SkipWithError("the controller could not be written");
        return;
    }
    size_t constantBytes = 0;
    for (auto _ : state)
    {
        FuzzSerializedFile file(bytes.data(), bytes.size());
        file.ReadEach<AnimatorController>(ClassID_AnimatorController, "AnimatorController", [&](AnimatorController& loaded) {
            loaded.PostLoad(kPostLoadDefault);
            constantBytes = loaded.GetAllocator().GetFirstBlock() != nullptr ? loaded.GetAllocator().GetFirstBlock()->capacity : 0;
            benchmark::DoNotOptimize(loaded.GetClipBindings());
        });
    }
    state.counters["file_bytes"] = (double)bytes.size();
    state.counters["first_block_bytes"] = (double)constantBytes;
}
BENCHMARK(BM_AnimatorControllerLoad100States)->Unit(benchmark::kMicrosecond);

// --- 1,000 slots of one looping state against Godot's AnimationPlayer ---

constexpr int kSlots = 1000;
constexpr int kSlotSamples = 61;
constexpr int kSlotFrames = 2000;
constexpr int kSlotTurns = 3;

// "Body" moves on a loop of 2 s, sampled 30 times a second as the peer keys its transform track:
// position (sin a, 0.5 cos a, 0.25 t) and a turn of a about y, a = pi t.
bool BuildSlotMoveClip(AnimationClip& clip)
{
    clip.SetAnimationType(AnimationClip::kGeneric);
    StoredMuscleClipCurves curves;
    curves.denseCurveCount = 7;
    for (int k = 0; k < kSlotSamples; ++k)
    {
        const float t = 2.0f * (float)k / (float)(kSlotSamples - 1);
        const float angle = 3.14159265f * t;
        curves.denseSamples.insert(curves.denseSamples.end(), {std::sin(angle), 0.5f * std::cos(angle), 0.25f * t, 0.0f,
                                                               std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)});
    }
    for (uint32_t i = 0; i < curves.denseCurveCount; ++i)
        curves.values.push_back(ValueConstant{i, 0, kFloatType, i});
    StoredMuscleClipSettings settings;
    settings.stopTime = 2.0f;
    settings.loopTime = true;
    if (!BuildClipMuscleConstant(clip, curves, settings, false))
        return false;
    GenericBinding position, rotation;
    CreateTransformBinding("Body", 1, position);
    CreateTransformBinding("Body", 2, rotation);
    clip.GetBindingConstant().genericBindings.push_back(position);
    clip.GetBindingConstant().genericBindings.push_back(rotation);
    return true;
}

struct AnimatorSlotScene
{
    BenchFrameClock clock{1.0 / 60.0};
    AnimationClip* clip = nullptr;
    Avatar* avatar = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> roots;
    Transform* probe = nullptr;
    bool ownScheduler = false;
    bool built = false;

    AnimatorSlotScene()
    {
        // The player makes its scheduler at start: the passes hand their jobs to its workers.
        ownScheduler = GetJobScheduler() == nullptr;
        if (ownScheduler)
            CreateJobScheduler();
        clip = NewAnimatorAsset<AnimationClip>("Move");
        avatar = NewAnimatorAsset<Avatar>("Slot");
        controller = NewAnimatorAsset<AnimatorController>("Move");
        built = BuildSlotMoveClip(*clip) && BuildGenericAvatar(*avatar, {"", "Body"}) &&
                BuildStateRowController(*controller, {clip}, {"Move"});
        if (!built)
            return;
        controller->PostLoad(kPostLoadDefault);
        for (int i = 0; i < kSlots; ++i)
        {
            GameObject* root = NewGameObject("Slot");
            GameObject* body = NewGameObject("Body");
            GetTransform(*body)->SetParent(GetTransform(*root));
            probe = GetTransform(*body);
            Animator* animator = NewObject<Animator>();
            animator->Reset();
            root->AttachComponent(*animator);
            animator->SetAvatar(avatar);
            animator->SetRuntimeAnimatorController(controller);
            built = built && animator->IsInitialized() && animator->IsInManagerList();
            roots.push_back(root);
        }
        Frame();
    }
    ~AnimatorSlotScene()
    {
        for (GameObject* root : roots)
            DeleteGameObjectTree(root);
        DeleteObjectInternal(controller);
        DeleteObjectInternal(avatar);
        DeleteObjectInternal(clip);
        if (ownScheduler)
            DestroyJobScheduler();
    }
    void Frame()
    {
        clock.Advance(1.0 / 60.0);
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.animatorFrameBegin();
        hooks.animatorFrameEnd();
    }
};

struct SlotTurn
{
    double wallMs = 0.0, mainCpuMs = 0.0, allCpuMs = 0.0;
    int threads = 0;
};

SlotTurn RunSlotFrames(AnimatorSlotScene& scene)
{
    const benchcpu::ProcessSample before = benchcpu::SampleProcess();
    const double mainBefore = benchcpu::CallingThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kSlotFrames; ++f)
        scene.Frame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double main = benchcpu::CallingThreadSeconds() - mainBefore;
    const benchcpu::ProcessSample after = benchcpu::SampleProcess();
    SlotTurn turn;
    turn.wallMs = wall / kSlotFrames * 1e3;
    turn.mainCpuMs = main / kSlotFrames * 1e3;
    turn.allCpuMs = (after.allThreadsSeconds - before.allThreadsSeconds) / kSlotFrames * 1e3;
    turn.threads = after.threads;
    return turn;
}

void RunAnimator1000Slots(benchmark::State& state)
{
    AnimatorSlotScene scene;
    if (!scene.built)
    {
        state.SkipWithError("the slot scene could not be built");
        return;
    }
    double kavraWall = 0.0, kavraMain = 0.0, kavraAll = 0.0, godotWall = 0.0, godotAll = 0.0, godotMain = 0.0, godotBare = 0.0;
    int kavraThreads = 0, godotThreads = 0, godotTurns = 0, turns = 0;
    for (auto _ : state)
    {
        for (int t = 0; t < kSlotTurns; ++t)
        {
            const GodotAnimationPeerResult godot = RunGodotAnimationPeer(kSlots, kSlotFrames, "SlotPeer.tscn");
            const GodotAnimationPeerResult bare = RunGodotAnimationPeer(kSlots, kSlotFrames, "SlotPeer.tscn", "--bare=1");
            const SlotTurn kavra = RunSlotFrames(scene);
            fprintf(stderr,
                    "turn %d: kavra wall %.3f ms, main %.3f ms, all threads %.3f ms (%d threads); godot wall %.3f ms, main %.3f ms, "
                    "all threads %.3f ms (%d threads), bare all threads %.3f ms\n",
                    t, kavra.wallMs, kavra.mainCpuMs, kavra.allCpuMs, kavra.threads, godot.msPerFrame, godot.mainCpuMsPerFrame,
                    godot.allCpuMsPerFrame, godot.threads, bare.allCpuMsPerFrame);
            kavraWall += kavra.wallMs;
            kavraMain += kavra.mainCpuMs;
            kavraAll += kavra.allCpuMs;
            kavraThreads = kavra.threads;
            ++turns;
            if (godot.ran && bare.ran)
            {
                godotWall += godot.msPerFrame;
                godotMain += godot.mainCpuMsPerFrame;
                godotAll += godot.allCpuMsPerFrame;
                godotBare += bare.allCpuMsPerFrame;
                godotThreads = godot.threads;
                ++godotTurns;
            }
        }
        state.SetIterationTime(kavraWall / turns * 1e-3 * kSlotFrames);
    }
    state.counters["wall_ms"] = kavraWall / turns;
    state.counters["main_cpu_ms"] = kavraMain / turns;
    state.counters["all_cpu_ms"] = kavraAll / turns;
    state.counters["threads"] = kavraThreads;
    state.counters["probe_x"] = scene.probe->GetLocalPosition().x;
    if (godotTurns > 0)
    {
        state.counters["godot_wall_ms"] = godotWall / godotTurns;
        state.counters["godot_main_cpu_ms"] = godotMain / godotTurns;
        state.counters["godot_all_cpu_ms"] = godotAll / godotTurns;
        state.counters["godot_bare_all_cpu_ms"] = godotBare / godotTurns;
        state.counters["godot_threads"] = godotThreads;
        state.counters["godot_over_kavra_all_cpu"] = kavraAll > 0.0 ? (godotAll / godotTurns) / (kavraAll / turns) : 0.0;
    }
}
void BM_Animator1000SlotsAgainstGodotPlayer(benchmark::State& state)
{
    RunAnimator1000Slots(state);
}
BENCHMARK(BM_Animator1000SlotsAgainstGodotPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with every frame kept on the calling thread (the split off).
void BM_Animator1000SlotsInlineAgainstGodotPlayer(benchmark::State& state)
{
    const bool saved = GetAnimatorFramesSplit();
    SetAnimatorFramesSplit(false);
    RunAnimator1000Slots(state);
    SetAnimatorFramesSplit(saved);
}
BENCHMARK(BM_Animator1000SlotsInlineAgainstGodotPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with every pass handed to the workers whatever its weight: what the hand-off costs in
// all threads' CPU against what it takes off the calling thread.
void BM_Animator1000SlotsOnWorkersAgainstGodotPlayer(benchmark::State& state)
{
    const int64_t saved = GetAnimatorWorkOnWorkersFrom();
    SetAnimatorWorkOnWorkersFrom(0);
    RunAnimator1000Slots(state);
    SetAnimatorWorkOnWorkersFrom(saved);
}
BENCHMARK(BM_Animator1000SlotsOnWorkersAgainstGodotPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with a quiet frame's hooks split into batches of at least range(0) animators, each on a
// named worker of its own every frame (the calling thread running the first): 200 gives four
// batches on four processors, 300 three, 500 two.
void BM_Animator1000SlotsSplitAgainstGodotPlayer(benchmark::State& state)
{
    const bool saved = GetAnimatorFramesSplit();
    const uint64_t splitBefore = GetAnimatorHooksSplit();
    SetAnimatorFramesSplit(true);
    SetAnimatorSplitBatchMin(int(state.range(0)));
    RunAnimator1000Slots(state);
    SetAnimatorSplitBatchMin(kAnimatorDefaultSplitBatchMin);
    SetAnimatorFramesSplit(saved);
    state.counters["hooks_split"] = double(GetAnimatorHooksSplit() - splitBefore);
}
BENCHMARK(BM_Animator1000SlotsSplitAgainstGodotPlayer)
    ->Arg(200)
    ->Arg(300)
    ->Arg(kAnimatorDefaultSplitBatchMin)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The default split with the workers looking range(0) rounds for the next hand-off after their
// batches before they sleep (500 by default; 0 sends them straight to sleep, and the calling
// thread then wakes them at every hook).
void BM_Animator1000SlotsSplitSpinAgainstGodotPlayer(benchmark::State& state)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    GetJobScheduler()->SetSpinAfterBatches(int(state.range(0)));
    RunAnimator1000Slots(state);
    GetJobScheduler()->SetSpinAfterBatches(JobScheduler::kJobSpinAfterBatches);
    if (ownScheduler)
        DestroyJobScheduler();
}
BENCHMARK(BM_Animator1000SlotsSplitSpinAgainstGodotPlayer)
    ->Arg(0)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace
