// Skin matrices of 200 characters of 60 bones without transform hierarchies: one SkinMatrixJob per
// character in one job group on the JobScheduler (argument: worker count; 0 runs the group on the
// waiting thread alone, the job's own cost), against a plain C++ loop over the same world poses
// (exact normalisation, SetTRS, root x pose x bind pose), in turns, matrices checked to agree.
// Goal: the job group within 1.2x of the loop.
// Against Godot 3.2: 200 Skeletons of 60 bones played by AnimationPlayers with a skin bound
// (GodotPeer/SkeletonPeer.tscn, headless), its whole frame and its frame without the skin
// (--bare=1), in turns with the job group on the waiting thread alone; the ratio is reported.
//   build/Benchmarks/BenchAnimation --benchmark_filter='SkinMatrices'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "Benchmarks/Animation/GodotAnimationPeer.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/JobScheduler.h"

namespace
{
constexpr int kSkinCharacters = 200;
constexpr int kSkinBones = 60;
constexpr int kSkinPasses = 50;

struct SkinCharacter
{
    SkeletonPose* pose = nullptr;
    std::vector<uint16_t> nodes;
    std::vector<Matrix4x4f> bindPoses, jobOut, loopOut;
    SkinMatrixJobData job;
};

struct SkinScene
{
    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    std::vector<SkinCharacter> characters;
    Matrix4x4f root;

    SkinScene()
    {
        // One node more than bones (the root), bones bound in a shuffled order.
        skeleton = CreateSkeleton(kSkinBones + 1, 0, heap);
        std::mt19937 random(78);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        root.SetTRS(Vector3f(0.5f, -1.0f, 2.0f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(1, 1, 1));
        characters.resize(kSkinCharacters);
        for (SkinCharacter& c : characters)
        {
            c.pose = CreateSkeletonPose(*skeleton, heap);
            for (uint32_t n = 0; n < c.pose->m_Count; ++n)
                // Rotations a little off unit length, as blended poses leave them.
                c.pose->m_X[n] = xform(float4(u(random), u(random), u(random), 0.0f),
                                       float4(u(random), u(random), u(random), 1.5f + 0.5f * u(random)),
                                       float4(1.0f + 0.1f * u(random), 1.0f, 1.0f, 1.0f));
            for (int b = 0; b < kSkinBones; ++b)
                c.nodes.push_back(uint16_t(1 + (b * 37) % kSkinBones));
            c.bindPoses.resize(kSkinBones);
            for (int b = 0; b < kSkinBones; ++b)
                c.bindPoses[b].SetTranslate(Vector3f(-0.1f * b, 0.0f, 0.05f * b));
            c.jobOut.resize(kSkinBones);
            c.loopOut.resize(kSkinBones);
            c.job.skeletonPose = c.pose;
            c.job.skeletonIndices = c.nodes.data();
            c.job.rootMatrix = root;
            c.job.boneCount = kSkinBones;
            c.job.bindPoses = c.bindPoses.data();
            c.job.palette = c.jobOut.data();
        }
    }
    ~SkinScene()
    {
        for (SkinCharacter& c : characters)
            DestroySkeletonPose(c.pose, heap);
        DestroySkeleton(skeleton, heap);
    }

    void PlainLoop()
    {
        for (SkinCharacter& c : characters)
            for (int b = 0; b < kSkinBones; ++b)
            {
                const xform& x = c.pose->m_X[c.nodes[b]];
                const float qx = x.q.x(), qy = x.q.y(), qz = x.q.z(), qw = x.q.w();
                const float inverse = 1.0f / std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
                Matrix4x4f m, world;
                m.SetTRS(Vector3f(x.t.x(), x.t.y(), x.t.z()), Quaternionf(qx * inverse, qy * inverse, qz * inverse, qw * inverse),
                         Vector3f(x.s.x(), x.s.y(), x.s.z()));
                MultiplyMatrices4x4(root, m, world);
                MultiplyMatrices4x4(world, c.bindPoses[b], c.loopOut[b]);
            }
    }

    void JobGroup(JobScheduler& scheduler)
    {
        const JobGroupID group = scheduler.BeginGroup(kSkinCharacters);
        for (SkinCharacter& c : characters)
            scheduler.SubmitJob(group, &SkinMatrixJob, &c.job, nullptr);
        scheduler.WaitForGroup(group);
    }

    float LargestDifference() const
    {
        float largest = 0.0f;
        for (const SkinCharacter& c : characters)
            for (int b = 0; b < kSkinBones; ++b)
                for (int i = 0; i < 16; ++i)
                    largest = std::max(largest, std::fabs(c.jobOut[b].m_Data[i] - c.loopOut[b].m_Data[i]));
        return largest;
    }
};

void BM_SkinMatricesJobGroupAgainstPlainLoop(benchmark::State& state)
{
    SkinScene scene;
    JobScheduler scheduler(int(state.range(0)), JobScheduler::kGroupCount, -1);
    double jobSeconds = 0.0, loopSeconds = 0.0;
    uint64_t passes = 0;
    for (auto _ : state)
    {
        for (int p = 0; p < kSkinPasses; ++p)
        {
            const auto a = std::chrono::steady_clock::now();
            scene.JobGroup(scheduler);
            const auto b = std::chrono::steady_clock::now();
            scene.PlainLoop();
            const auto c = std::chrono::steady_clock::now();
            jobSeconds += std::chrono::duration<double>(b - a).count();
            loopSeconds += std::chrono::duration<double>(c - b).count();
        }
        passes += kSkinPasses;
        benchmark::DoNotOptimize(scene.characters.back().jobOut.back().m_Data[0]);
        benchmark::DoNotOptimize(scene.characters.back().loopOut.back().m_Data[0]);
    }
    const float difference = scene.LargestDifference();
    if (difference > 1e-3f)
        state.SkipWithError("the job's matrices differ from the plain loop's");
    state.counters["job_us"] = jobSeconds / double(passes) * 1e6;
    state.counters["loop_us"] = loopSeconds / double(passes) * 1e6;
    state.counters["job_over_loop"] = jobSeconds / loopSeconds;
    state.counters["largest_difference"] = difference;
}
BENCHMARK(BM_SkinMatricesJobGroupAgainstPlainLoop)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond)->Iterations(20);

constexpr int kGodotSkinFrames = 600;
constexpr int kGodotSkinTurns = 3;

// Each turn: Godot's frame with the skin bound, then without it, then our passes on one thread.
void BM_SkinMatricesAgainstGodotSkeleton(benchmark::State& state)
{
    SkinScene scene;
    JobScheduler scheduler(0, JobScheduler::kGroupCount, -1);
    double jobSeconds = 0.0, godotMs = 0.0, bareMs = 0.0;
    int64_t passes = 0;
    int godotRuns = 0;
    for (auto _ : state)
    {
        for (int turn = 0; turn < kGodotSkinTurns; ++turn)
        {
            const GodotAnimationPeerResult skinned = RunGodotAnimationPeer(kSkinCharacters, kGodotSkinFrames, "SkeletonPeer.tscn");
            const GodotAnimationPeerResult bare =
                RunGodotAnimationPeer(kSkinCharacters, kGodotSkinFrames, "SkeletonPeer.tscn", "--bare=1");
            if (skinned.ran && bare.ran)
            {
                godotMs += skinned.msPerFrame;
                bareMs += bare.msPerFrame;
                ++godotRuns;
            }
            const auto start = std::chrono::steady_clock::now();
            for (int p = 0; p < kGodotSkinFrames; ++p)
                scene.JobGroup(scheduler);
            jobSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            passes += kGodotSkinFrames;
        }
        benchmark::DoNotOptimize(scene.characters.back().jobOut.back().m_Data[0]);
    }
    const double jobUs = jobSeconds / double(passes) * 1e6;
    state.counters["job_us"] = jobUs;
    if (godotRuns == 0)
    {
        state.SkipWithError("the Godot peer gave no result");
        return;
    }
    const double frameUs = godotMs / godotRuns * 1e3, bareUs = bareMs / godotRuns * 1e3;
    state.counters["godot_frame_us"] = frameUs;
    state.counters["godot_bare_us"] = bareUs;
    // Godot's frame also samples the animations; the skin's own part is the difference.
    state.counters["godot_frame_over_job"] = frameUs / jobUs;
    state.counters["godot_skin_over_job"] = (frameUs - bareUs) / jobUs;
}
BENCHMARK(BM_SkinMatricesAgainstGodotSkeleton)->Unit(benchmark::kMicrosecond)->Iterations(1);
} // namespace
