// Legacy animation per frame: 1,000 Animation components, each cross-fading two looping clips of 20
// curves (8 child positions, 8 child rotations, 4 child x scales, 5 keys over 1 s) on 8 children,
// advanced and sampled by the animation manager, against Godot 3.2's AnimationPlayer blending two
// animations of 20 tracks on 1,000 nodes (the peer runs first and alone; goal: at least as fast per
// frame). And the sampling pass alone against a plain C++ loop of the same Hermite evaluations,
// blend and writes (goal: at most 1.5 times), in turns inside one benchmark (time_ratio). And the
// slot workload: 1,000 slots, each a root and a child "Body" with one looping 2 s clip of a position
// and a rotation curve (61 keys), played by the Animation component in batch frames as the player
// loop calls them, against Godot 3.2's 1,000 AnimationPlayers of one transform track
// (GodotPeer/LegacyPeer.tscn), by wall time, main-thread and all-thread CPU per frame, in turns
// (goal: at most half of Godot's all-thread CPU):
//   build/Benchmarks/BenchAnimation --benchmark_filter='Legacy'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/Animation/BenchFrameClock.h"
#include "Benchmarks/Animation/GodotAnimationPeer.h"
#include "Benchmarks/ProcessCPU.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

namespace
{
constexpr int kComponents = 1000;
constexpr int kChildren = 8;
constexpr int kScaleCurves = 4;
constexpr int kGodotFrames = 300;

AnimationClip* MakeLegacyClip(const char* name, float phase)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->SetWrapMode(kWrapLoop);
    for (int c = 0; c < kChildren; ++c)
    {
        const std::string path = "C" + std::to_string(c);
        AnimationCurveVec3 position;
        AnimationCurveQuat rotation;
        for (int k = 0; k < 5; ++k)
        {
            const float t = 0.25f * (float)k;
            KeyframeVec3 p(t, Vector3f(std::sin(t * 6.0f + phase + (float)c), 0.1f * (float)k, phase));
            p.inSlope = p.outSlope = Vector3f(0.5f, 0.0f, 0.0f);
            position.AddKey(p);
            const float half = 0.25f * std::sin(t * 3.0f + phase);
            KeyframeQuat q(t, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
            q.inSlope = q.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            rotation.AddKey(q);
        }
        clip->AddPositionCurve(position, path);
        clip->AddRotationCurve(rotation, path);
        if (c < kScaleCurves)
        {
            AnimationCurve scale;
            for (int k = 0; k < 5; ++k)
                scale.AddKey(Keyframe(0.25f * (float)k, 1.0f + 0.1f * (float)k + phase));
            clip->AddFloatCurve(scale, path, ClassID_Transform, "m_LocalScale.x");
        }
    }
    clip->PostLoad(0);
    return clip;
}

// 1,000 cross-fading components on a controllable clock.
struct LegacyScene
{
    BenchFrameClock clock{0.02};
    AnimationClip* clips[2] = {};
    std::vector<GameObject*> roots;
    std::vector<Animation*> animations;

    LegacyScene()
    {
        clips[0] = MakeLegacyClip("a", 0.0f);
        clips[1] = MakeLegacyClip("b", 1.0f);
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject* root = NewGameObject("Root");
            for (int c = 0; c < kChildren; ++c)
            {
                GameObject* child = NewGameObject(("C" + std::to_string(c)).c_str());
                GetTransform(*child)->SetParent(GetTransform(*root));
            }
            Animation* animation = NewObject<Animation>();
            animation->Reset();
            root->AttachComponent(*animation);
            animation->AddClip(*clips[0]);
            animation->AddClip(*clips[1]);
            animation->Play("a", Animation::kStopSameLayer);
            roots.push_back(root);
            animations.push_back(animation);
        }
        Frame();
        // A fade longer than any run, from half way: both states blend in every frame.
        for (Animation* animation : animations)
        {
            animation->CrossFade("b", 1.0e6f, Animation::kStopSameLayer);
            animation->GetState("a")->SetWeight(0.5f);
            animation->GetState("b")->SetWeight(0.5f);
        }
        Frame();
    }
    ~LegacyScene()
    {
        for (GameObject* root : roots)
            DeleteGameObjectTree(root);
        for (AnimationClip* clip : clips)
            DeleteObjectInternal(clip);
    }
    void Frame()
    {
        clock.Advance(1.0 / 60.0);
        GetAnimationManagerPtr()->Update();
    }
};

// The same work without the component: both clips' curves evaluated at the states' times, blended
// by the states' weights and written into the same fields, the post-load notice after each written
// stored float field and one change notice per root.
double PlainSample(LegacyScene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    for (Animation* animation : scene.animations)
    {
        AnimationState* a = animation->GetState("a");
        AnimationState* b = animation->GetState("b");
        const float ta = a->GetWrappedTime(), tb = b->GetWrappedTime();
        float wa = a->GetWeight(), wb = b->GetWeight();
        const float total = wa + wb;
        wa /= total;
        wb /= total;
        Transform& root = *GetTransform(animation->GetGameObject());
        AnimationClip& ca = *a->GetClip();
        AnimationClip& cb = *b->GetClip();
        for (int c = 0; c < kChildren; ++c)
        {
            Transform& child = root.GetChild(c);
            Vector3f& position = const_cast<Vector3f&>(child.GetLocalPosition());
            position = ca.GetPositionCurves()[c].curve.EvaluateClamp(ta) * wa +
                       cb.GetPositionCurves()[c].curve.EvaluateClamp(tb) * wb;
            const Quaternionf qa = ca.GetRotationCurves()[c].curve.EvaluateClamp(ta);
            Quaternionf qb = cb.GetRotationCurves()[c].curve.EvaluateClamp(tb);
            const float sign = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f ? -1.0f : 1.0f;
            Quaternionf q(qa.x * wa + qb.x * wb * sign, qa.y * wa + qb.y * wb * sign, qa.z * wa + qb.z * wb * sign,
                          qa.w * wa + qb.w * wb * sign);
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            const_cast<Quaternionf&>(child.GetLocalRotation()) =
                Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
            if (c < kScaleCurves)
            {
                const_cast<Vector3f&>(child.GetLocalScale()).x =
                    ca.GetFloatCurves()[c].curve.EvaluateClamp(ta) * wa + cb.GetFloatCurves()[c].curve.EvaluateClamp(tb) * wb;
                // A stored field written behind the object's back: it is told, as the component tells it.
                child.PostLoad(0);
            }
        }
        root.SendTransformChanged(3);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double EngineSample(LegacyScene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    for (Animation* animation : scene.animations)
        animation->Sample();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LegacyCrossFade1000Components(benchmark::State& state)
{
    const GodotAnimationPeerResult godot = RunGodotAnimationPeer(kComponents, kGodotFrames, "");
    LegacyScene scene;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        scene.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(frame);
        seconds += frame;
    }
    const double ms = seconds / (double)state.iterations() * 1e3;
    state.counters["frame_ms"] = ms;
    if (godot.ran)
    {
        state.counters["godot_frame_ms"] = godot.msPerFrame;
        state.counters["time_ratio"] = ms / godot.msPerFrame;
    }
}
BENCHMARK(BM_LegacyCrossFade1000Components)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LegacySampleOverPlainLoop(benchmark::State& state)
{
    LegacyScene scene;
    double engine = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        const double e = EngineSample(scene);
        const double p = PlainSample(scene);
        state.SetIterationTime(e + p);
        engine += e;
        plain += p;
    }
    const double n = (double)state.iterations();
    state.counters["sample_ms"] = engine / n * 1e3;
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["time_ratio"] = plain > 0.0 ? engine / plain : 0.0;
}
BENCHMARK(BM_LegacySampleOverPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
// --- 1,000 slots of one clip against Godot's AnimationPlayer ---

constexpr int kLegacySlots = 1000;
constexpr int kSlotKeys = 61;
constexpr int kLegacySlotFrames = 2000;
constexpr int kLegacySlotTurns = 3;

// One looping 2 s clip: the child's position and rotation, keyed as the peer keys its transform track.
AnimationClip* MakeSlotClip()
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Move");
    clip->SetWrapMode(kWrapLoop);
    AnimationCurveVec3 position;
    AnimationCurveQuat rotation;
    const float pi = 3.14159265f;
    for (int k = 0; k < kSlotKeys; ++k)
    {
        const float t = 2.0f * (float)k / (float)(kSlotKeys - 1);
        const float angle = pi * t;
        KeyframeVec3 p(t, Vector3f(std::sin(angle), 0.5f * std::cos(angle), 0.25f * t));
        p.inSlope = p.outSlope = Vector3f(pi * std::cos(angle), -0.5f * pi * std::sin(angle), 0.25f);
        position.AddKey(p);
        KeyframeQuat q(t, Quaternionf(0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)));
        q.inSlope = q.outSlope =
            Quaternionf(0.0f, 0.5f * pi * std::cos(0.5f * angle), 0.0f, -0.5f * pi * std::sin(0.5f * angle));
        rotation.AddKey(q);
    }
    clip->AddPositionCurve(position, "Body");
    clip->AddRotationCurve(rotation, "Body");
    clip->PostLoad(0);
    return clip;
}

struct SlotScene
{
    BenchFrameClock clock{1.0 / 60.0};
    AnimationClip* clip = nullptr;
    std::vector<GameObject*> roots;
    Transform* probe = nullptr;

    SlotScene()
    {
        clip = MakeSlotClip();
        for (int i = 0; i < kLegacySlots; ++i)
        {
            GameObject* root = NewGameObject("Slot");
            GameObject* body = NewGameObject("Body");
            GetTransform(*body)->SetParent(GetTransform(*root));
            probe = GetTransform(*body);
            Animation* animation = NewObject<Animation>();
            animation->Reset();
            root->AttachComponent(*animation);
            animation->AddClip(*clip);
            animation->Play("Move", Animation::kStopSameLayer);
            roots.push_back(root);
        }
        Frame();
    }
    ~SlotScene()
    {
        for (GameObject* root : roots)
            DeleteGameObjectTree(root);
        DeleteObjectInternal(clip);
    }
    // The animation section of a batch frame, as the player loop runs it.
    void Frame()
    {
        clock.Advance(1.0 / 60.0);
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        if (hooks.animatorFrameBegin != nullptr)
            hooks.animatorFrameBegin();
        hooks.legacyAnimationUpdate();
        if (hooks.animatorFrameEnd != nullptr)
            hooks.animatorFrameEnd();
    }
};

struct SlotPeerResult
{
    bool ran = false;
    double wallMs = 0.0, allCpuMs = 0.0, mainCpuMs = 0.0;
    int threads = 0;
};

// The slot peer with its CPU columns (GodotAnimationPeer.h reads only the frame time).
SlotPeerResult RunSlotPeer(bool bare)
{
    SlotPeerResult result;
    const std::string command = std::string("'") + KAVRA_GODOT_ANIMATION_PEER_SCRIPT + "' " + std::to_string(kLegacySlots) +
                                " " + std::to_string(kLegacySlotFrames) + " LegacyPeer.tscn" + (bare ? " --bare=1" : "");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        double probe = 0.0;
        int nodes = 0, frames = 0;
        if (sscanf(line, "godot_frame_ms=%lf nodes=%d frames=%d probe=%lf all_cpu_ms=%lf main_cpu_ms=%lf threads=%d",
                   &result.wallMs, &nodes, &frames, &probe, &result.allCpuMs, &result.mainCpuMs, &result.threads) == 7)
            result.ran = nodes == kLegacySlots && frames == kLegacySlotFrames;
    }
    pclose(pipe);
    if (!result.ran)
        fprintf(stderr, "The Godot slot peer gave no result: the Godot side is skipped\n");
    return result;
}

void BM_Legacy1000SlotsAgainstGodotPlayer(benchmark::State& state)
{
    SlotScene scene;
    double wall = 0.0, mainCpu = 0.0, allCpu = 0.0, godotWall = 0.0, godotAll = 0.0, godotMain = 0.0, godotBare = 0.0;
    int threads = 0, godotThreads = 0, godotRuns = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        for (int turn = 0; turn < kLegacySlotTurns; ++turn)
        {
            const SlotPeerResult godot = RunSlotPeer(false);
            const SlotPeerResult bare = RunSlotPeer(true);
            if (godot.ran && bare.ran)
            {
                godotWall += godot.wallMs;
                godotAll += godot.allCpuMs;
                godotMain += godot.mainCpuMs;
                godotBare += bare.allCpuMs;
                godotThreads = godot.threads;
                ++godotRuns;
            }
            const benchcpu::ProcessSample before = benchcpu::SampleProcess();
            const double mainBefore = benchcpu::CallingThreadSeconds();
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < kLegacySlotFrames; ++f)
                scene.Frame();
            const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double mainRun = benchcpu::CallingThreadSeconds() - mainBefore;
            const benchcpu::ProcessSample after = benchcpu::SampleProcess();
            wall += run;
            mainCpu += mainRun;
            // The calling thread's own clock is exact; the others' run times come from the scheduler.
            allCpu += mainRun + (after.allThreadsSeconds - after.mainThreadSeconds) -
                      (before.allThreadsSeconds - before.mainThreadSeconds);
            threads = after.threads;
            frames += kLegacySlotFrames;
            state.SetIterationTime(run);
        }
    }
    const double perFrame = 1e3 / (double)frames;
    state.counters["wall_ms"] = wall * perFrame;
    state.counters["main_cpu_ms"] = mainCpu * perFrame;
    state.counters["all_cpu_ms"] = allCpu * perFrame;
    state.counters["threads"] = threads;
    state.counters["probe_x"] = scene.probe->GetLocalPosition().x;
    if (godotRuns > 0)
    {
        const double n = (double)godotRuns;
        state.counters["godot_wall_ms"] = godotWall / n;
        state.counters["godot_all_cpu_ms"] = godotAll / n;
        state.counters["godot_main_cpu_ms"] = godotMain / n;
        state.counters["godot_bare_cpu_ms"] = godotBare / n;
        state.counters["godot_threads"] = godotThreads;
        // Above 1: the engine is ahead; the goal is 2 on Godot's whole frame.
        state.counters["godot_over_engine_cpu"] = allCpu > 0.0 ? (godotAll / n) / (allCpu * perFrame) : 0.0;
    }
}
BENCHMARK(BM_Legacy1000SlotsAgainstGodotPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
