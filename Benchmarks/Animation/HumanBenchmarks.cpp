// Muscles to rotations (HumanDoFToSkeletonPose on a human of 24 bones and two hands) for 10,000 poses
// next to a plain scalar loop of the same mapping with std::tan and scalar quaternion products, in
// turns within one benchmark; goal: at least 2x faster. And RetargetTo plus HumanIK of 1,000
// humanoids on the "KavraWorker" threads against one thread; goal: a speed-up of at least
// 0.6 x the worker count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Animation/Core/HumanIK.h"
#include "Runtime/Animation/Core/HumanMuscle.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Support/HumanTestSupport.h"

namespace
{
constexpr int kHumanBenchPoses = 10000;

struct HumanBenchQuat
{
    float x, y, z, w;
};

HumanBenchQuat HumanBenchMul(const HumanBenchQuat& a, const HumanBenchQuat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

HumanBenchQuat HumanBenchNormalize(const HumanBenchQuat& q)
{
    const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x * n, q.y * n, q.z * n, q.w * n};
}

HumanBenchQuat HumanBenchLoad(const float4& v) { return {v.x(), v.y(), v.z(), v.w()}; }

// One bone of the scalar loop: its node, its Axes as plain floats and where its three values come from.
struct HumanBenchBone
{
    int32_t node;
    HumanBenchQuat pre, postConjugate;
    float lo[3], hi[3], sign[3];
    const float* source[3]; // null: the value is 0
};

float HumanBenchAngle(float v, float lo, float hi)
{
    if (v >= 0.0f)
        return hi > 0.0f ? v * hi : (hi < 0.0f ? v : 0.0f);
    return lo < 0.0f ? -v * lo : (lo > 0.0f ? v : 0.0f);
}

struct HumanBenchScalar
{
    std::vector<HumanBenchBone> bones;
    std::vector<HumanBenchQuat> out;

    HumanBenchScalar(const TestHuman& h, HumanPose& pose)
    {
        auto add = [&](int32_t node, const float* x, const float* y, const float* z) {
            if (node < 0)
                return;
            const Axes& a = h.skeleton->m_AxesArray[h.skeleton->m_Node[node].m_AxesId];
            HumanBenchBone b;
            b.node = node;
            b.pre = HumanBenchLoad(a.m_PreQ);
            b.postConjugate = HumanBenchLoad(QuatConjugate(a.m_PostQ));
            for (int i = 0; i < 3; ++i)
            {
                b.lo[i] = a.m_Limit.m_Min[i];
                b.hi[i] = a.m_Limit.m_Max[i];
                b.sign[i] = std::signbit(a.m_Sgn[i]) ? -1.0f : 1.0f;
            }
            b.source[0] = x;
            b.source[1] = y;
            b.source[2] = z;
            bones.push_back(b);
        };
        for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        {
            const float* s[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                const int32_t m = MuscleFromBone(bone, axis);
                s[axis] = m >= 0 ? &pose.m_DoFArray[m] : nullptr;
            }
            add(h.human->m_HumanBoneIndex[bone], s[0], s[1], s[2]);
        }
        for (int side = 0; side < 2; ++side)
        {
            const Hand& hand = side == 0 ? *h.leftHand : *h.rightHand;
            float* v = side == 0 ? pose.m_LeftHandPose.m_DoFArray : pose.m_RightHandPose.m_DoFArray;
            for (int32_t f = 0; f < kFingerCount; ++f)
                for (int32_t p = 0; p < kPhalangeCount; ++p)
                    add(hand.m_HandBoneIndex[f * 3 + p], nullptr, p == 0 ? &v[f * 4 + 1] : nullptr, p == 0 ? &v[f * 4] : &v[f * 4 + p + 1]);
        }
        out.resize(h.skeleton->m_Count);
    }

    void Run()
    {
        for (const HumanBenchBone& b : bones)
        {
            float t[3];
            for (int i = 0; i < 3; ++i)
            {
                const float v = b.source[i] != nullptr ? *b.source[i] : 0.0f;
                t[i] = b.sign[i] * std::tan(0.5f * HumanBenchAngle(v, b.lo[i], b.hi[i]));
            }
            const HumanBenchQuat r = HumanBenchNormalize({t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f});
            out[b.node] = HumanBenchNormalize(HumanBenchMul(HumanBenchNormalize(HumanBenchMul(b.pre, r)), b.postConjugate));
        }
    }
};

std::vector<HumanPose> HumanBenchPoses(int count, float range, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> v(-range, range);
    std::vector<HumanPose> poses(count);
    for (HumanPose& pose : poses)
    {
        for (float& x : pose.m_DoFArray)
            x = v(rng);
        for (int32_t k = 0; k < kHandMuscleCount; ++k)
        {
            pose.m_LeftHandPose.m_DoFArray[k] = v(rng);
            pose.m_RightHandPose.m_DoFArray[k] = v(rng);
        }
    }
    return poses;
}

void BM_HumanDoFToSkeletonPoseAgainstScalarLoop(benchmark::State& state)
{
    TestHuman h;
    h.Setup();
    const std::vector<HumanPose> poses = HumanBenchPoses(kHumanBenchPoses, 1.0f, 51);
    SkeletonPose* local = CreateSkeletonPose(*h.skeleton, h.heap);
    SkeletonPoseCopy(*h.local, *local);
    HumanPose scalarPose;
    HumanBenchScalar scalar(h, scalarPose);
    double engineSeconds = 0.0, scalarSeconds = 0.0;
    int64_t count = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const HumanPose& pose : poses)
        {
            HumanDoFToSkeletonPose(*h.human, pose, *local);
            benchmark::DoNotOptimize(local->m_X[5].q);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (const HumanPose& pose : poses)
        {
            HumanPoseCopy(scalarPose, pose, true);
            scalar.Run();
            benchmark::DoNotOptimize(scalar.out[5]);
        }
        const auto end = std::chrono::steady_clock::now();
        const double e = std::chrono::duration<double>(middle - start).count();
        engineSeconds += e;
        scalarSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(e);
        count += kHumanBenchPoses;
    }
    // Both sides turn the bones alike (the rational tangent against std::tan).
    for (const HumanBenchBone& b : scalar.bones)
    {
        const HumanBenchQuat& s = scalar.out[b.node];
        const float4 e = local->m_X[b.node].q;
        const float dot = std::fabs(s.x * e.x() + s.y * e.y() + s.z * e.z() + s.w * e.w());
        if (dot < 0.9999f)
        {
            state.SkipWithError("the engine and the scalar loop disagree");
            break;
        }
    }
    state.counters["engine_us_per_pose"] = engineSeconds * 1e6 / double(count);
    state.counters["scalar_us_per_pose"] = scalarSeconds * 1e6 / double(count);
    state.counters["scalar_over_engine"] = scalarSeconds / engineSeconds;
    DestroySkeletonPose(local, h.heap);
}
BENCHMARK(BM_HumanDoFToSkeletonPoseAgainstScalarLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kHumanBenchAnimators = 1000;

// Each animator on cache lines of its own, so neighbouring jobs on other threads share none.
struct alignas(64) HumanBenchAnimator
{
    const Human* human;
    const HumanPose* source;
    HumanPose output;
    SkeletonPose* local;
    SkeletonPose* global;
    SkeletonPose* scratch;
};

int32_t HumanBenchRetargetAndIK(void* userData)
{
    HumanBenchAnimator& a = *static_cast<HumanBenchAnimator*>(userData);
    RetargetTo(*a.human, *a.source, nullptr, XformIdentity(), a.output, *a.local, *a.global);
    SkeletonPoseComputeGlobal(*a.human->m_Skeleton, *a.local, *a.global);
    HumanIK(*a.human, a.output, *a.local, *a.global, *a.scratch);
    return 0;
}

// A run of neighbouring animators for one job, and the job's result slot on a line of its own.
struct alignas(64) HumanBenchBatch
{
    HumanBenchAnimator* first;
    int32_t count;
    int32_t result;
};

int32_t HumanBenchRetargetAndIKBatch(void* userData)
{
    HumanBenchBatch& b = *static_cast<HumanBenchBatch*>(userData);
    for (int32_t i = 0; i < b.count; ++i)
        HumanBenchRetargetAndIK(&b.first[i]);
    return 0;
}

void BM_RetargetAndIKOnWorkersAgainstOneThread(benchmark::State& state)
{
    TestHuman h;
    h.Setup();
    std::vector<HumanPose> sources = HumanBenchPoses(kHumanBenchAnimators, 0.6f, 52);
    std::mt19937 rng(53);
    std::uniform_real_distribution<float> v(-0.3f, 0.3f);
    for (HumanPose& pose : sources)
    {
        pose.m_RootX.t = float4(v(rng), 1.0f, v(rng), 0.0f);
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_X.t = float4(v(rng), 0.6f + v(rng), v(rng), 0.0f);
    }
    std::vector<HumanBenchAnimator> animators(kHumanBenchAnimators);
    for (int i = 0; i < kHumanBenchAnimators; ++i)
    {
        HumanBenchAnimator& a = animators[i];
        a.human = h.human;
        a.source = &sources[i];
        a.output.m_LookAtPosition = float4(0.5f, 1.6f, 2.0f, 0.0f);
        a.output.m_LookAtWeight = float4(0.5f, 0.5f, 1.0f, 1.0f);
        for (HumanGoal& goal : a.output.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = 0.7f;
        a.local = CreateSkeletonPose(*h.skeleton, h.heap);
        a.global = CreateSkeletonPose(*h.skeleton, h.heap);
        a.scratch = CreateSkeletonPose(*h.skeleton, h.heap);
    }
    // Argument 0: one fewer worker than the physical cores, as the player runs; otherwise that many
    // workers, to tell the scheduler's scaling from the machine's load.
    const int workers = state.range(0) > 0 ? int(state.range(0))
                                           : std::clamp(GetPhysicalProcessorCount() - 1, 1, int(JobScheduler::kMaxWorkers));
    JobScheduler scheduler(workers, JobScheduler::kGroupCount, -1);
    // Argument 1: animators per job.
    const int perJob = std::max(1, int(state.range(1)));
    std::vector<HumanBenchBatch> batches;
    for (int i = 0; i < kHumanBenchAnimators; i += perJob)
        batches.push_back({&animators[i], std::min(perJob, kHumanBenchAnimators - i), 0});
    double workerSeconds = 0.0, oneSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const JobGroupID group = scheduler.BeginGroup(int(batches.size()));
        for (HumanBenchBatch& b : batches)
            scheduler.SubmitJob(group, &HumanBenchRetargetAndIKBatch, &b, &b.result);
        scheduler.WaitForGroup(group);
        const auto middle = std::chrono::steady_clock::now();
        for (HumanBenchAnimator& a : animators)
            HumanBenchRetargetAndIK(&a);
        const auto end = std::chrono::steady_clock::now();
        const double w = std::chrono::duration<double>(middle - start).count();
        workerSeconds += w;
        oneSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(w);
    }
    state.counters["workers"] = workers;
    state.counters["per_job"] = perJob;
    state.counters["speed_up"] = oneSeconds / workerSeconds;
    state.counters["speed_up_per_worker"] = oneSeconds / workerSeconds / workers;
    for (HumanBenchAnimator& a : animators)
    {
        DestroySkeletonPose(a.scratch, h.heap);
        DestroySkeletonPose(a.global, h.heap);
        DestroySkeletonPose(a.local, h.heap);
    }
}
BENCHMARK(BM_RetargetAndIKOnWorkersAgainstOneThread)->ArgsProduct({{0, 2, 4, 8}, {1, 4, 16}})->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
