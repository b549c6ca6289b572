// Root motion of a generic clip: no motion curves, a step inside the clip and over the loop seam
// (forward and reversed) against a double-precision composition of the frames, orientation offset,
// loop-blend options, tilted rotations keeping their yaw; the average speeds of a walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Core/ClipMotion.h"
#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

AnimTestQuat YawQuat(double radians) { return {0.0, std::sin(radians / 2), 0.0, std::cos(radians / 2)}; }

// A dense clip sampled at 100 frames per second over 1 s: curve k at time t is f(k, t). The muscle
// clip indexes the first seven curves as the motion curves and the next seven as the body curves.
struct DenseMotionClip
{
    AnimTestCountingAllocator heap;
    Clip* clip = nullptr;
    ClipMuscleConstant* muscle = nullptr;
    ClipMemory* memory = nullptr;
    static constexpr int32_t kFrames = 101;
    static constexpr uint32_t kCurves = 14;

    template<typename F>
    explicit DenseMotionClip(F f)
    {
        clip = CreateClip(heap);
        DenseClip& dense = clip->m_DenseClip;
        dense.m_FrameCount = kFrames;
        dense.m_CurveCount = kCurves;
        dense.m_SampleRate = 100.0f;
        dense.m_BeginTime = 0.0f;
        dense.m_SampleArraySize = kFrames * kCurves;
        float* samples = AllocateAnimationArray<float>(heap, dense.m_SampleArraySize);
        for (int32_t frame = 0; frame < kFrames; ++frame)
        {
            float values[kCurves];
            f(frame / 100.0, values);
            for (uint32_t c = 0; c < kCurves; ++c)
                samples[frame * kCurves + c] = values[c];
        }
        dense.m_SampleArray = samples;
        muscle = CreateClipMuscleConstantForClip(*clip, heap);
        for (int32_t i = 0; i < 14; ++i)
            muscle->m_IndexArray[i] = i;
        muscle->m_KeepOriginalPositionY = false;
        ComputeClipMotionStartStop(*muscle);
        memory = CreateClipMemory(*clip, heap);
    }
    ~DenseMotionClip()
    {
        DestroyClipMemory(memory, heap);
        DestroyClipMuscleConstantDeltas(muscle, heap);
        heap.Deallocate(clip->m_DenseClip.m_SampleArray.Get());
        clip->m_DenseClip.m_SampleArray = nullptr;
        DestroyClip(clip, heap);
    }
    MotionOutput Evaluate(float previous, float now, bool reverse = false)
    {
        ClipMotionArgs args;
        args.m_PreviousStateTime = previous;
        args.m_StateTime = now;
        args.m_Reverse = reverse;
        MotionOutput out;
        ResetMotionOutput(out);
        EvaluateGenericClipMotion(*muscle, args, out, *memory);
        return out;
    }
};

// Walks +z at 2 units/s while turning about y by 90 degrees a second; the body curves the same.
void WalkAndTurn(double t, float* v)
{
    const AnimTestQuat q = YawQuat(t * kPi / 2);
    const float values[7] = {0.0f, 0.0f, float(2 * t), float(q.x), float(q.y), float(q.z), float(q.w)};
    for (int i = 0; i < 7; ++i)
        v[i] = v[i + 7] = values[i];
}

// The reference frames: the motion X at clip time t (linear samples; exact at whole frames).
xform WalkAndTurnX(double t)
{
    const AnimTestQuat q = YawQuat(t * kPi / 2);
    return xform(float4(0, 0, float(2 * t), 0), q.ToFloat4(), float4(1.0f));
}

xform Inverse(const xform& x)
{
    const AnimTestQuat inverse = AnimTestQuat::From(x.q).Conjugate();
    const AnimTestVec t = inverse.Rotate(AnimTestVec::From(x.t)) * -1.0;
    return xform(t.ToFloat4(), inverse.ToFloat4(), float4(1.0f));
}
} // namespace

TEST(ClipMotion, YawAndOrientationOffset)
{
    const AnimTestQuat tilt{std::sin(0.2), 0, 0, std::cos(0.2)};
    const AnimTestQuat q = YawQuat(0.7) * tilt; // a yaw of 0.7 then a tilt about x
    EXPECT_TRUE(AnimTestSameRotation(YawRotation(q.ToFloat4()), YawQuat(0.7).ToFloat4(), 1e-5f));
    EXPECT_TRUE(AnimTestSameRotation(OrientationOffset(90.0f), YawQuat(kPi / 2).ToFloat4(), 1e-6f));
    EXPECT_TRUE(AnimTestSameRotation(OrientationOffset(-30.0f), YawQuat(-kPi / 6).ToFloat4(), 1e-6f));
    EXPECT_TRUE(AnimTestNear(OrientationOffset(0.0f), float4(0, 0, 0, 1), 0.0f));
}

TEST(ClipMotion, WithoutMotionCurvesOnlyTheStepAndMotionAreReset)
{
    DenseMotionClip c(WalkAndTurn);
    c.muscle->m_IndexArray[0] = -1;
    ClipMotionArgs args;
    args.m_StateTime = 0.5f;
    MotionOutput out;
    ResetMotionOutput(out);
    out.m_DX.t = float4(9, 9, 9, 0);
    out.m_MotionStartX.t = float4(4, 4, 4, 0);
    EvaluateGenericClipMotion(*c.muscle, args, out, *c.memory);
    EXPECT_TRUE(AnimTestNear(out.m_DX, XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(out.m_MotionX, XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(out.m_MotionStartX.t, float4(4, 4, 4, 0), 0.0f));
}

// Every step is the previous frame's inverse composed with the current one; over the seam the current
// frame is first carried past the stop (forward) or the start (reversed).
TEST(ClipMotion, StepsInsideAndOverTheLoopSeam)
{
    DenseMotionClip c(WalkAndTurn);
    c.muscle->m_LoopTime = true;
    const xform S = WalkAndTurnX(0.0), E = WalkAndTurnX(1.0);
    struct Case
    {
        float previous, now;
        bool reverse;
    };
    const Case cases[] = {{0.2f, 0.3f, false}, {0.95f, 1.05f, false}, {1.95f, 2.07f, false}, {0.95f, 1.05f, true},
                          {0.5f, 0.5f, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(&k - cases);
        const MotionOutput out = c.Evaluate(k.previous, k.now, k.reverse);
        auto clipTime = [&](float t) {
            double f = std::fmod(double(t), 1.0);
            return k.reverse ? 1.0 - f : f;
        };
        const double tp = clipTime(k.previous), tn = clipTime(k.now);
        const xform P = WalkAndTurnX(tp), N = WalkAndTurnX(tn);
        xform X = N;
        if (!k.reverse && tn < tp)
            X = AnimTestCompose(E, AnimTestCompose(Inverse(S), N));
        if (k.reverse && tn > tp)
            X = AnimTestCompose(S, AnimTestCompose(Inverse(E), N));
        const xform expected = AnimTestCompose(Inverse(P), X);
        EXPECT_TRUE(AnimTestNear(out.m_DX.t, expected.t, 2e-5f));
        EXPECT_TRUE(AnimTestSameRotation(out.m_DX.q, expected.q, 2e-5f));
        EXPECT_TRUE(AnimTestNear(out.m_MotionX.t, N.t, 1e-5f));
    }
    // Continuity: on a straight walk at constant speed the step across the seam equals the same-length
    // step inside the clip (no jump back to the start).
    DenseMotionClip straight([](double t, float* v) {
        WalkAndTurn(t, v);
        v[3] = v[4] = v[5] = 0.0f;
        v[6] = 1.0f;
    });
    straight.muscle->m_LoopTime = true;
    const MotionOutput inside = straight.Evaluate(0.40f, 0.50f);
    const MotionOutput seam = straight.Evaluate(0.95f, 1.05f);
    EXPECT_TRUE(AnimTestNear(inside.m_DX.t, float4(0, 0, 0.2f, 0), 1e-5f));
    EXPECT_TRUE(AnimTestNear(seam.m_DX, inside.m_DX, 2e-5f));
}

TEST(ClipMotion, StillTimeOfANonLoopingClipGivesNoStep)
{
    DenseMotionClip c(WalkAndTurn);
    const MotionOutput same = c.Evaluate(0.4f, 0.4f);
    EXPECT_TRUE(AnimTestNear(same.m_DX, XformIdentity(), 0.0f));
    // Past the end of a non-looping clip the time holds at the stop.
    const MotionOutput past = c.Evaluate(1.2f, 1.5f);
    EXPECT_TRUE(AnimTestNear(past.m_DX, XformIdentity(), 1e-6f));
}

TEST(ClipMotion, OrientationOffsetTurnsRotationsNotTranslations)
{
    DenseMotionClip c(WalkAndTurn);
    c.muscle->m_OrientationOffsetY = 90.0f;
    const MotionOutput out = c.Evaluate(0.2f, 0.3f);
    const AnimTestQuat offset = YawQuat(kPi / 2);
    EXPECT_TRUE(AnimTestSameRotation(out.m_MotionX.q, (offset * AnimTestQuat::From(WalkAndTurnX(0.3).q)).ToFloat4(), 1e-5f));
    EXPECT_TRUE(AnimTestSameRotation(out.m_MotionStartX.q, offset.ToFloat4(), 1e-6f));
    EXPECT_TRUE(AnimTestSameRotation(out.m_MotionStopX.q, (offset * YawQuat(kPi / 2)).ToFloat4(), 1e-5f));
    EXPECT_TRUE(AnimTestNear(out.m_MotionX.t, float4(0, 0, 0.6f, 0), 1e-5f));
    // The step is seen from the turned previous frame: 0.2 units along z arrive along its -x.
    const AnimTestQuat previous = offset * AnimTestQuat::From(WalkAndTurnX(0.2).q);
    const float4 expected = previous.Conjugate().Rotate(float4(0, 0, 0.2f, 0));
    EXPECT_TRUE(AnimTestNear(out.m_DX.t, expected, 1e-5f));
}

TEST(ClipMotion, LoopBlendOptions)
{
    // Bobbing up and down on top of the walk.
    DenseMotionClip c([](double t, float* v) {
        WalkAndTurn(t, v);
        v[1] = v[8] = float(0.5 + 0.1 * t);
    });
    c.muscle->m_LoopTime = true;
    c.muscle->m_LoopBlendOrientation = true;
    c.muscle->m_LoopBlendPositionY = true;
    const MotionOutput out = c.Evaluate(0.2f, 0.3f);
    EXPECT_TRUE(AnimTestNear(out.m_DX.q, float4(0, 0, 0, 1), 1e-6f));
    EXPECT_EQ(out.m_DX.t.y(), 0.0f);
    for (const xform* x : {&out.m_MotionX, &out.m_MotionStartX, &out.m_MotionStopX})
    {
        EXPECT_TRUE(AnimTestSameRotation(x->q, float4(0, 0, 0, 1), 1e-6f));
        EXPECT_NEAR(x->t.y(), 0.5f, 1e-6f);
    }
    c.muscle->m_LoopBlendPositionXZ = true;
    const MotionOutput still = c.Evaluate(0.2f, 0.3f);
    EXPECT_TRUE(AnimTestNear(still.m_DX.t, float4(0, 0, 0, 0), 1e-6f));
    EXPECT_NEAR(still.m_MotionX.t.z(), 0.0f, 1e-6f);
}

TEST(ClipMotion, AverageSpeedOfAWalk)
{
    DenseMotionClip c([](double t, float* v) {
        for (int i = 0; i < 14; ++i)
            v[i] = 0.0f;
        v[6] = v[13] = 1.0f;
        v[2] = v[9] = float(2 * t);
    });
    ComputeClipDeltaPoseAndStartX(*c.muscle);
    ComputeClipAverageSpeed(*c.muscle, 20);
    EXPECT_TRUE(AnimTestNear(c.muscle->m_AverageSpeed, float4(0, 0, 2, 0), 1e-4f));
    EXPECT_EQ(c.muscle->m_AverageAngularSpeed, 0.0f);
    c.muscle->m_LoopBlendPositionXZ = true;
    ComputeClipAverageSpeed(*c.muscle, 20);
    EXPECT_TRUE(AnimTestNear(c.muscle->m_AverageSpeed, float4(0, 0, 0, 0), 0.0f));
    // A turn of 90 degrees a second, mirrored: the angular speed changes sign.
    DenseMotionClip turn(WalkAndTurn);
    ComputeClipAverageSpeed(*turn.muscle, 20);
    EXPECT_NEAR(turn.muscle->m_AverageAngularSpeed, kPi / 2, 1e-3f);
    turn.muscle->m_Mirror = true;
    ComputeClipAverageSpeed(*turn.muscle, 20);
    EXPECT_NEAR(turn.muscle->m_AverageAngularSpeed, -kPi / 2, 1e-3f);
    ComputeClipAverageSpeed(*turn.muscle, -3);
    EXPECT_EQ(turn.muscle->m_AverageAngularSpeed, 0.0f);
}

TEST(ClipMotion, HumanPreviousX)
{
    DenseMotionClip c(WalkAndTurn);
    ClipMotionArgs args;
    args.m_PreviousStateTime = 0.25f;
    MotionOutput out;
    ResetMotionOutput(out);
    EvaluateHumanPreviousX(*c.muscle, args, out, *c.memory);
    EXPECT_TRUE(AnimTestNear(out.m_PrevRootX, WalkAndTurnX(0.25), 2e-5f));
    EXPECT_TRUE(AnimTestNear(out.m_PrevLeftFootX, XformIdentity(), 0.0f)); // no goal curves
}

namespace
{
// One humanoid leaf evaluated the way the controller does: previous body and feet, the clip at the
// current time, then the split into pose and motion.
struct HumanLeaf
{
    MotionOutput motion;
    HumanPose pose;
};

HumanLeaf EvaluateHumanLeaf(DenseMotionClip& c, ClipMotionArgs args)
{
    HumanLeaf leaf;
    ResetMotionOutput(leaf.motion);
    EvaluateHumanPreviousX(*c.muscle, args, leaf.motion, *c.memory);
    float normalized = 0.0f, cycles = 0.0f;
    const float t = ClipLocalTime(args.m_StateTime, c.muscle->m_StartTime, c.muscle->m_StopTime, c.muscle->m_CycleOffset,
                                  c.muscle->m_LoopTime, args.m_Reverse, normalized, cycles);
    ClipOutput* output = CreateClipOutput(*c.clip, c.heap);
    EvaluateClip(*c.clip, t, *c.memory, *output);
    EvaluateHumanClipMotion(*c.muscle, args, *output, leaf.motion, leaf.pose, *c.memory);
    DestroyClipOutput(output, c.heap);
    return leaf;
}

ClipMotionArgs Step(float previous, float now)
{
    ClipMotionArgs args;
    args.m_PreviousStateTime = previous;
    args.m_StateTime = now;
    return args;
}

// The body walks +z at 2 units/s at height 1, turning by turnPerSecond radians about y.
auto HumanWalk(double turnPerSecond, double tiltPerSecond = 0.0)
{
    return [turnPerSecond, tiltPerSecond](double t, float* v) {
        const AnimTestQuat tilt{std::sin(t * tiltPerSecond / 2), 0, 0, std::cos(t * tiltPerSecond / 2)};
        const AnimTestQuat q = YawQuat(t * turnPerSecond) * tilt;
        const float values[7] = {0.0f, 1.0f, float(2 * t), float(q.x), float(q.y), float(q.z), float(q.w)};
        for (int i = 0; i < 7; ++i)
            v[i] = v[i + 7] = values[i];
    };
}
} // namespace

TEST(HumanClipMotion, StraightWalkKeepsHeightInThePose)
{
    DenseMotionClip c(HumanWalk(0.0));
    c.muscle->m_KeepOriginalPositionY = true;
    ComputeClipDeltaPoseAndStartX(*c.muscle);
    const HumanLeaf leaf = EvaluateHumanLeaf(c, Step(0.2f, 0.3f));
    EXPECT_TRUE(AnimTestNear(leaf.motion.m_DX.t, float4(0, 0, 0.2f, 0), 1e-5f));
    EXPECT_TRUE(AnimTestNear(leaf.motion.m_DX.q, float4(0, 0, 0, 1), 1e-6f));
    // Keep-original-y puts the motion frame at the start height: the pose keeps the body 1 above it.
    EXPECT_TRUE(AnimTestNear(leaf.pose.m_RootX.t, float4(0, 1, 0, 0), 1e-5f));
    EXPECT_TRUE(AnimTestNear(leaf.motion.m_MotionX.t, float4(0, 0, 0.6f, 0), 1e-5f));
    // The goals without curves sit on the body, placed by the pose root.
    EXPECT_TRUE(AnimTestNear(leaf.pose.m_GoalArray[kLeftFootGoal].m_X.t, float4(0, 1, 0, 0), 1e-5f));
    // The previous feet, in the previous motion frame: the body there is 1 above the frame too.
    EXPECT_TRUE(AnimTestNear(leaf.motion.m_PrevLeftFootX.t, float4(0, 1, 0, 0), 1e-5f));
}

TEST(HumanClipMotion, TargetAtTheStop)
{
    DenseMotionClip c(HumanWalk(0.0));
    c.muscle->m_KeepOriginalPositionY = true;
    ComputeClipDeltaPoseAndStartX(*c.muscle);
    ClipMotionArgs args = Step(0.2f, 0.3f);
    args.m_TargetIndex = 0;
    args.m_TargetNormalizedTime = 1.0f;
    EXPECT_TRUE(AnimTestNear(EvaluateHumanLeaf(c, args).motion.m_TargetX.t, float4(0, 0, 1.4f, 0), 1e-5f));
    args.m_TargetIndex = 1; // the body: its frame plus the body 1 above it
    EXPECT_TRUE(AnimTestNear(EvaluateHumanLeaf(c, args).motion.m_TargetX.t, float4(0, 1, 1.4f, 0), 1e-5f));
    args.m_TargetNormalizedTime = 0.5f;
    EXPECT_TRUE(AnimTestNear(EvaluateHumanLeaf(c, args).motion.m_TargetX.t, float4(0, 1, 0.4f, 0), 1e-5f));
}

TEST(HumanClipMotion, LoopBlendOrientationKeepsTheTurnInThePose)
{
    DenseMotionClip c(HumanWalk(kPi / 2));
    c.muscle->m_LoopTime = true;
    c.muscle->m_LoopBlendOrientation = true;
    ComputeClipDeltaPoseAndStartX(*c.muscle);
    const HumanLeaf leaf = EvaluateHumanLeaf(c, Step(0.2f, 0.3f));
    EXPECT_TRUE(AnimTestNear(leaf.motion.m_DX.q, float4(0, 0, 0, 1), 1e-6f));
    EXPECT_TRUE(AnimTestSameRotation(leaf.pose.m_RootX.q, YawQuat(0.3 * kPi / 2).ToFloat4(), 1e-5f));
    EXPECT_TRUE(AnimTestNear(leaf.motion.m_DX.t, float4(0, 0, 0.2f, 0), 1e-5f));
}

TEST(HumanClipMotion, MirrorFlagsCancel)
{
    DenseMotionClip c(HumanWalk(kPi / 2));
    ComputeClipDeltaPoseAndStartX(*c.muscle);
    const HumanLeaf plain = EvaluateHumanLeaf(c, Step(0.2f, 0.3f));
    c.muscle->m_Mirror = true;
    const HumanLeaf mirrored = EvaluateHumanLeaf(c, Step(0.2f, 0.3f));
    ClipMotionArgs both = Step(0.2f, 0.3f);
    both.m_Mirror = true;
    const HumanLeaf cancelled = EvaluateHumanLeaf(c, both);
    EXPECT_TRUE(AnimTestNear(cancelled.motion.m_DX, plain.motion.m_DX, 0.0f));
    EXPECT_NEAR(mirrored.motion.m_DX.q.y(), -plain.motion.m_DX.q.y(), 1e-6f);
    EXPECT_NEAR(mirrored.motion.m_DX.t.x(), -plain.motion.m_DX.t.x(), 1e-6f);
    EXPECT_TRUE(AnimTestNear(mirrored.motion.m_PrevLeftFootX.t, float4(-plain.motion.m_PrevRightFootX.t.x(),
                                                                        plain.motion.m_PrevRightFootX.t.y(),
                                                                        plain.motion.m_PrevRightFootX.t.z(), 0), 1e-6f));
}

// A body that tilts forward over the clip: with loop pose on, the tilt is taken back in proportion to
// the time, so just before the stop the pose root is back at the start's.
TEST(HumanClipMotion, LoopPoseBringsTheStopOntoTheStart)
{
    DenseMotionClip c(HumanWalk(0.0, 0.5));
    c.muscle->m_LoopTime = true;
    c.muscle->m_LoopBlend = true;
    ComputeClipDeltaPoseAndStartX(*c.muscle);
    const HumanLeaf nearStop = EvaluateHumanLeaf(c, Step(0.99f, 0.999f));
    EXPECT_TRUE(AnimTestSameRotation(nearStop.pose.m_RootX.q, float4(0, 0, 0, 1), 1e-3f));
    const HumanLeaf half = EvaluateHumanLeaf(c, Step(0.4f, 0.5f));
    // Half the tilt made, half taken back.
    const AnimTestQuat expected{std::sin(0.25 / 2 - 0.25 / 2), 0, 0, 1};
    EXPECT_TRUE(AnimTestSameRotation(half.pose.m_RootX.q, expected.Normalized().ToFloat4(), 1e-2f));
    c.muscle->m_LoopBlend = false;
    const HumanLeaf uncorrected = EvaluateHumanLeaf(c, Step(0.99f, 0.999f));
    EXPECT_TRUE(AnimTestSameRotation(uncorrected.pose.m_RootX.q, AnimTestQuat{std::sin(0.2498), 0, 0, std::cos(0.2498)}.ToFloat4(), 1e-3f));
}
