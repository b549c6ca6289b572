/*
 * Splits a clip's animation into movement of a motion frame, which drives the object, and a
 * remainder that stays in the pose. The generic path reads the motion from seven curves; the human
 * path derives it from the body and, on request, the feet. Both sample the previous and current
 * times, build offset and flattened frames, and share MotionDeltaAcrossSeam for the step,
 * including steps over a loop's end. For human clips EvaluateHumanPreviousX must run before
 * EvaluateHumanClipMotion, which reads its results from MotionOutput and overwrites the feet.
 * ComputeClipAverageSpeed stands apart and samples a clip through a memory of its own.
 */
#include "Runtime/Animation/Core/ClipMotion.h"

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Runtime/Foundation/MemoryLabels.h"

#include <algorithm>
#include <cmath>

// Removes the tilt of q and keeps its turn about Y, by first rotating the tilted up axis back
// upright.
float4 YawRotation(const float4& q)
{
    const float x = q.x(), y = q.y(), z = q.z(), w = q.w();
    // The Y axis as rotated by q, taken from the matrix form of the quaternion.
    const float4 u(2.0f * (x * y - w * z), 2.0f * (w * w + y * y - 0.5f), 2.0f * (w * x + y * z), 0.0f);
    const float length = std::sqrt(u.x() * u.x() + u.y() * u.y() + u.z() * u.z());
    // The shortest rotation from u to +Y, before normalising: the vector part is the cross product
    // of u and Y, and w is the length plus the dot product.
    const float4 r(-u.z(), 0.0f, u.x(), length + u.y());
    const float4 p = QuatProduct(r, q);
    // After r the up axis is upright, so x and z hold rounding residue at most and are dropped.
    return NormalizeQuat(float4(0.0f, p.y(), 0.0f, p.w()));
}

float4 OrientationOffset(float degrees)
{
    const float a = degrees * 0.017453292f;
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    // Half the angle in radians, kept just short of a quarter turn so that the tangent below stays
    // finite. Offsets beyond 180 degrees either way are held at about 180.
    const float h = std::clamp(((std::fabs(a) * 0.5f + 1.5707964f) - 1.5707964f) * sign, -1.5707954f, 1.5707954f);
    // Normalising (0, tan h, 0, 1) gives (0, sin h, 0, cos h). For 90 degrees h is 0.7854 and tan
    // h is 1, which yields y = w = 0.7071.
    return NormalizeQuat(float4(0.0f, std::tan(h), 0.0f, 1.0f));
}

xform EvaluateClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float clipTime)
{
    float c[7];
    // The values of an absent curve: no translation and the identity rotation.
    const float missing[7] = {0, 0, 0, 0, 0, 0, 1};
    const Clip& curves = *clip.m_Clip;
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t index = clip.m_IndexArray[i];
        c[i] = index >= 0 ? EvaluateClipCurve(curves, clipTime, memory, static_cast<uint32_t>(index)) : missing[i];
    }
    // The four rotation curves are interpolated separately, so their result is not of unit length
    // until normalised.
    return xform(float4(c[0], c[1], c[2], 0.0f), NormalizeQuat(float4(c[3], c[4], c[5], c[6])), float4(1.0f));
}

namespace
{
inline float4 WithX(const float4& v, float x) { return float4(x, v.y(), v.z(), v.w()); }
inline float4 WithY(const float4& v, float y) { return float4(v.x(), y, v.z(), v.w()); }
inline float4 WithXZ(const float4& v, const float4& from) { return float4(from.x(), v.y(), from.z(), v.w()); }

// Carries the current frame over the seam: from the far end it wrapped from (a) through the near end (b).
inline xform CarryOverSeam(const float4& at, const float4& aq, const float4& as, const float4& bt, const float4& bq,
                           const float4& nt, const float4& nq)
{
    // The current pose is measured from the near end b and the same offset is laid on from the far
    // end a. If a loop runs from z = 0 to z = 2 and now stands at 0.3, the carried position is
    // 2.3.
    const float4 t = at + RotateVector(aq, as * RotateVector(QuatConjugate(bq), nt - bt));
    const float4 q = NormalizeQuat(QuatProduct(aq, NormalizeQuat(QuatProduct(QuatConjugate(bq), nq))));
    return xform(t, q, float4(1.0f));
}

inline xform PlainDelta(const float4& pt, const float4& pq, const float4& nt, const float4& nq)
{
    // Moves the step into the previous frame's own axes, so it can be applied whatever way the
    // object faces.
    const float4 inverse = QuatConjugate(pq);
    return xform(RotateVector(inverse, nt - pt), NormalizeQuat(QuatProduct(inverse, nq)), float4(1.0f));
}
} // namespace

xform MotionDeltaAcrossSeam(const MotionFrames& f, bool loop, float previousStateTime, float stateTime,
                            float previousNormalized, float normalized, bool loopBlendPositionY, bool loopBlendPositionXZ,
                            bool loopBlendOrientation)
{
    xform dx;
    if (!loop)
    {
        // An unlooped clip has no seam. Equal state times leave dx as constructed.
        if (previousStateTime != stateTime)
            dx = PlainDelta(f.prevT, f.prevQ, f.nowT, f.nowQ);
    }
    else if (std::fabs(normalized - previousNormalized) <= 0.5f)
    {
        // Up to half a loop of change counts as plain movement. A larger jump, such as 0.9 to 0.1,
        // is taken for a wrap, so a real step of more than half a loop would be read as movement
        // the other way.
        if (normalized != previousNormalized)
            dx = PlainDelta(f.prevT, f.prevQ, f.nowT, f.nowQ);
    }
    else
    {
        // A smaller normalized time means that play ran forward over the stop, so the frame is
        // carried from the stop; otherwise it ran backwards over the start. From z = 1.9 to a
        // wrapped 0.3 in a loop 2 long, the step is 2.3 - 1.9 = 0.4 instead of -1.6.
        const xform carried = normalized < previousNormalized
                                  ? CarryOverSeam(f.stopT, f.stopQ, f.stopS, f.startT, f.startQ, f.nowT, f.nowQ)
                                  : CarryOverSeam(f.startT, f.startQ, f.startS, f.stopT, f.stopQ, f.nowT, f.nowQ);
        dx = PlainDelta(f.prevT, f.prevQ, carried.t, carried.q);
    }
    // Only the turn about Y is kept, as a pure yaw with positive w.
    const float w = dx.q.w() == 0.0f ? 1e-6f : dx.q.w();
    float yaw = dx.q.y() / w;
    // Components flagged here are left in the pose by the evaluators, so the step must not carry
    // them as well.
    if (loopBlendPositionY)
        dx.t = WithY(dx.t, 0.0f);
    if (loopBlendPositionXZ)
        dx.t = float4(0.0f, dx.t.y(), 0.0f, dx.t.w());
    if (loopBlendOrientation)
        yaw = 0.0f;
    dx.q = NormalizeQuat(float4(0.0f, yaw, 0.0f, 1.0f));
    dx.s = float4(1.0f);
    return dx;
}

void EvaluateGenericClipMotion(const ClipMuscleConstant& clip, const ClipMotionArgs& args, MotionOutput& output,
                               ClipMemory& memory)
{
    // Set before the early return, so a clip without motion curves reports no step and an identity
    // frame.
    output.m_DX = XformIdentity();
    output.m_MotionX = XformIdentity();
    if (clip.m_IndexArray[0] == -1)
        return;
    const float cycleOffset = clip.m_CycleOffset + args.m_CycleOffset;
    float nPrev = 0.0f, nNow = 0.0f, cycles = 0.0f;
    const float tPrev = ClipLocalTime(args.m_PreviousStateTime, clip.m_StartTime, clip.m_StopTime, cycleOffset,
                                      clip.m_LoopTime, args.m_Reverse, nPrev, cycles);
    const float tNow = ClipLocalTime(args.m_StateTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime,
                                     args.m_Reverse, nNow, cycles);
    // The previous time is sampled first. In forward play the stream cursor then just moves on,
    // while the opposite order would restart the stream at every step.
    const xform P = EvaluateClipMotionX(clip, memory, tPrev);
    const xform N = EvaluateClipMotionX(clip, memory, tNow);
    const xform& S = clip.m_MotionStartX;
    const xform& E = clip.m_MotionStopX;

    float4 O = OrientationOffset(clip.m_OrientationOffsetY);
    const float4 startYaw = YawRotation(S.q);
    // Cancels the start yaw, so the start frame faces along the offset alone. With a start yaw of
    // 30 degrees and an offset of 10, it faces 10 degrees when the flag is set and 40 when it is
    // not.
    if (clip.m_KeepOriginalOrientation)
        O = NormalizeQuat(QuatProduct(O, QuatConjugate(startYaw)));
    float4 o(0.0f, clip.m_Level, 0.0f, 0.0f);
    // The start height is taken off, so the motion starts at m_Level. For a level of 0.1 and a
    // start height of 1.0, o.y is -0.9 and the start lands at 0.1.
    if (clip.m_KeepOriginalPositionY)
        o = WithY(o, clip.m_Level - S.t.y());
    if (clip.m_KeepOriginalPositionXZ)
        o = float4(-S.t.x(), o.y(), -S.t.z(), 0.0f);

    MotionFrames f;
    f.startQ = NormalizeQuat(QuatProduct(O, startYaw));
    f.prevQ = NormalizeQuat(QuatProduct(O, YawRotation(P.q)));
    f.nowQ = NormalizeQuat(QuatProduct(O, YawRotation(N.q)));
    f.stopQ = NormalizeQuat(QuatProduct(O, YawRotation(E.q)));
    // With one rotation for the four frames the motion does not turn.
    if (clip.m_LoopBlendOrientation)
        f.prevQ = f.nowQ = f.stopQ = f.startQ;
    f.prevT = P.t + o;
    f.nowT = N.t + o;
    f.startT = S.t + o;
    f.stopT = E.t + o;
    // The frames are levelled to the offset start, so this has to follow the additions above.
    if (clip.m_LoopBlendPositionY)
    {
        f.prevT = WithY(f.prevT, f.startT.y());
        f.nowT = WithY(f.nowT, f.startT.y());
        f.stopT = WithY(f.stopT, f.startT.y());
    }
    if (clip.m_LoopBlendPositionXZ)
    {
        f.prevT = WithXZ(f.prevT, f.startT);
        f.nowT = WithXZ(f.nowT, f.startT);
        f.stopT = WithXZ(f.stopT, f.startT);
    }
    f.startS = S.s;
    f.stopS = E.s;
    output.m_MotionX = xform(f.nowT, f.nowQ, N.s);
    output.m_MotionStartX = xform(f.startT, f.startQ, S.s);
    output.m_MotionStopX = xform(f.stopT, f.stopQ, E.s);
    output.m_DX = MotionDeltaAcrossSeam(f, clip.m_LoopTime, args.m_PreviousStateTime, args.m_StateTime, nPrev, nNow,
                                        clip.m_LoopBlendPositionY, clip.m_LoopBlendPositionXZ, clip.m_LoopBlendOrientation);
}

// Samples the body and both feet at the previous time into motion output. EvaluateHumanClipMotion
// replaces the feet with loop-corrected and possibly mirrored ones, so this has to run anew before
// each such call, with the same args.
void EvaluateHumanPreviousX(const ClipMuscleConstant& clip, const ClipMotionArgs& args, MotionOutput& output,
                            ClipMemory& memory)
{
    float normalized = 0.0f, cycles = 0.0f;
    const float t = ClipLocalTime(args.m_PreviousStateTime, clip.m_StartTime, clip.m_StopTime,
                                  clip.m_CycleOffset + args.m_CycleOffset, clip.m_LoopTime, args.m_Reverse, normalized, cycles);
    SampleClipRootX(output.m_PrevRootX, clip, memory, t);
    SampleClipGoalX(output.m_PrevLeftFootX, clip, memory, t, kLeftFootGoal);
    SampleClipGoalX(output.m_PrevRightFootX, clip, memory, t, kRightFootGoal);
}

void ComputeClipAverageSpeed(ClipMuscleConstant& clip, int32_t sampleCount)
{
    // Cleared first, so the early returns leave zero speeds.
    clip.m_AverageSpeed = float4(0.0f);
    clip.m_AverageAngularSpeed = 0.0f;
    if (sampleCount <= 0 || clip.m_Clip.IsNull())
        return;
    AnimationHeapAllocator heap(kMemAnimation);
    // A private memory keeps this sampling from moving the cursor of whoever is playing the clip.
    ClipMemory* memory = CreateClipMemory(*clip.m_Clip, heap);
    if (memory == nullptr)
        return;
    const float dt = (clip.m_StopTime - clip.m_StartTime) / static_cast<float>(sampleCount);
    float4 O = OrientationOffset(clip.m_OrientationOffsetY);
    if (clip.m_KeepOriginalOrientation)
        O = NormalizeQuat(QuatProduct(O, QuatConjugate(clip.m_StartX.q)));
    float4 linear(0.0f);
    float angular = 0.0f;
    xform previous;
    float4 previousYaw;
    // One sample more than sampleCount, because a step lies between two samples.
    for (int32_t i = 0; i <= sampleCount; ++i)
    {
        xform x;
        SampleClipRootX(x, clip, *memory, clip.m_StartTime + static_cast<float>(i) * dt);
        // A fixed rotation makes every turn between samples zero, so the angular speed comes out
        // as 0.
        const float4 q = clip.m_LoopBlendOrientation ? clip.m_StartX.q : x.q;
        const float4 yaw = NormalizeQuat(QuatProduct(O, YawRotation(q)));
        if (i > 0)
        {
            // The movement is expressed in the previous sample's heading, so walking in a circle
            // averages to a forward speed instead of cancelling out.
            float4 v = RotateVector(QuatConjugate(previousYaw), x.t - previous.t) / previous.s;
            float4 r = NormalizeQuat(QuatProduct(QuatConjugate(previousYaw), yaw));
            if (clip.m_Mirror)
            {
                // Mirroring across the YZ plane reverses sideways movement and the direction of
                // turning.
                r = float4(r.x(), -r.y(), -r.z(), r.w());
                v = WithX(v, -v.x());
            }
            linear += v * (1.0f / dt);
            const float w = r.w() == 0.0f ? 1e-6f : r.w();
            // The angle is twice the arctangent of y / w. A quarter turn has y = w, so atan gives
            // 0.785 and the turn is 1.571 radians; over a dt of 0.5 that adds 3.14 radians per
            // second.
            angular += 2.0f * std::atan(r.y() / w) / dt;
        }
        previous = x;
        previousYaw = yaw;
    }
    DestroyClipMemory(memory, heap);
    // The steps are equally long, so the mean of their speeds is the mean over the clip.
    float4 average = linear * (1.0f / static_cast<float>(sampleCount));
    average = float4(average.x(), average.y(), average.z(), 0.0f);
    if (clip.m_LoopBlendPositionY)
        average = WithY(average, 0.0f);
    if (clip.m_LoopBlendPositionXZ)
        average = float4(0.0f, average.y(), 0.0f, 0.0f);
    clip.m_AverageSpeed = average;
    clip.m_AverageAngularSpeed = angular / static_cast<float>(sampleCount);
}

namespace
{
// Expresses x in the given frame; its scale is dropped and replaced by 1.
inline xform Relative(const float4& frameT, const float4& frameQ, const xform& x)
{
    const float4 inverse = QuatConjugate(frameQ);
    return xform(RotateVector(inverse, x.t - frameT), NormalizeQuat(QuatProduct(inverse, x.q)), float4(1.0f));
}

inline float4 WeightedRotation(const float4& q, float n)
{
    // Scales the vector part and renormalises, which is exact for n = 0 and n = 1 and an
    // approximation between. Half of a 90 degree turn has a half-angle tangent of 0.5 and comes
    // out as about 53 degrees, not 45.
    return NormalizeQuat(float4(n * q.x(), n * q.y(), n * q.z(), q.w()));
}

// The power is taken of the magnitude and the sign is put back, because pow of a negative number
// with a fractional exponent is NaN. For n = 0 the result is 1 or -1.
inline float SignedPower(float s, float n) { return (s < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(s), n); }

// x followed by the fraction n of the goal delta.
inline void ComposeWeighted(xform& x, const xform& delta, float n)
{
    // Translation comes first: it needs the rotation and scale that x has before the delta changes
    // them.
    x.t = x.t + RotateVector(x.q, delta.t * x.s * n);
    x.q = NormalizeQuat(QuatProduct(x.q, WeightedRotation(delta.q, n)));
    x.s = float4(x.s.x() * SignedPower(delta.s.x(), n), x.s.y() * SignedPower(delta.s.y(), n),
                 x.s.z() * SignedPower(delta.s.z(), n), x.s.w());
}

// The fraction n of the loop gap applied to a body-relative X.
inline void ApplyGap(xform& r, const xform& gap, float n)
{
    // As in ComposeWeighted, the translation uses the rotation before it is updated; scale plays
    // no part here.
    r.t = r.t + RotateVector(r.q, gap.t * n);
    r.q = NormalizeQuat(QuatProduct(r.q, WeightedRotation(gap.q, n)));
}

inline xform InverseXform(const xform& x) { return RelativeXform(x, XformIdentity()); }

// The lowest of the body and its two feet (body-relative, placed by the body).
inline float LowestHeight(const xform& body, const xform& left, const xform& right)
{
    return std::min(body.t.y(), std::min(ComposeXform(body, left).t.y(), ComposeXform(body, right).t.y()));
}

inline xform MirrorX(const xform& x) { return xform(float4(-x.t.x(), x.t.y(), x.t.z(), x.t.w()), float4(x.q.x(), -x.q.y(), -x.q.z(), x.q.w()), x.s); }
} // namespace

// Writes the pose relative to the motion frame, plus the step, the target and the current frame.
// clipOutput must already hold the clip's values at the current state time, since nothing here
// evaluates them, and the previous body and feet must be in motion.
void EvaluateHumanClipMotion(const ClipMuscleConstant& clip, const ClipMotionArgs& args, const ClipOutput& clipOutput,
                             MotionOutput& motion, HumanPose& pose, ClipMemory& memory)
{
    // 1. Times.
    const float cycleOffset = clip.m_CycleOffset + args.m_CycleOffset;
    float nNow = 0.0f, cyclesNow = 0.0f, nPrev = 0.0f, cyclesPrev = 0.0f;
    // The returned time is not needed: the current and previous poses are already sampled, and
    // just the normalized times and cycle counts are used later.
    ClipLocalTime(args.m_StateTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime, args.m_Reverse, nNow, cyclesNow);
    ClipLocalTime(args.m_PreviousStateTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime, args.m_Reverse,
                  nPrev, cyclesPrev);
    // Two mirror requests cancel each other.
    const bool mirror = clip.m_Mirror != args.m_Mirror;

    // 2. The pose; its root is the current body X.
    ClipValuesToHumanPose(clip, clipOutput.m_Values.Get(), pose);
    // A copy, because the pose root is replaced in step 7 while N is still needed for the output.
    const xform N = pose.m_RootX;

    // 3. Body X at the previous time, the start, the stop and the target.
    const xform P = motion.m_PrevRootX;
    const xform& S = clip.m_StartX;
    const xform& D = clip.m_DeltaPose.m_RootX;
    // The stop is the start with the clip's delta undone, so no sampling is needed. With no
    // rotation and unit scale, a start at z = 0 and a delta of z = -2 put the stop at z = 2.
    const xform E(S.t + RotateVector(S.q, S.s * RotateVector(QuatConjugate(D.q), -D.t) / D.s),
                  NormalizeQuat(QuatProduct(S.q, QuatConjugate(D.q))), S.s / D.s);
    const int32_t targetIndex = args.m_TargetIndex;
    // A target time of exactly 1 means the stop, which is already known as E.
    float nTarget = 1.0f, cyclesTarget = 0.0f, targetTime = clip.m_StopTime;
    xform T = E;
    if (args.m_TargetNormalizedTime != 1.0f)
    {
        targetTime = ClipLocalTime(args.m_TargetNormalizedTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime,
                                   args.m_Reverse, nTarget, cyclesTarget);
        SampleClipRootX(T, clip, memory, targetTime);
    }
    int32_t targetGoal = -1;
    xform goalX;
    if (targetIndex >= 2 && targetIndex <= 5)
    {
        // Target indices 2 to 5 name goals 0 to 3. Flipping the lowest bit swaps 0 with 1 and 2
        // with 3, so a mirrored index 3 samples goal 0, which the mirroring in step 13 then moves
        // to the other side.
        targetGoal = targetIndex - 2;
        if (mirror)
            targetGoal ^= 1; // left and right exchange
        SampleClipGoalX(goalX, clip, memory, targetTime, targetGoal);
    }

    // 4. Motion-frame heights from the feet.
    float heightS = S.t.y(), heightE = E.t.y(), heightP = P.t.y(), heightN = N.t.y(), heightT = T.t.y();
    if (clip.m_HeightFromFeet)
    {
        // The frame height follows the lowest of the body and the two feet, so it keeps to the
        // ground contact rather than to the body's bobbing.
        heightS = LowestHeight(S, clip.m_LeftFootStartX, clip.m_RightFootStartX);
        // The stop feet are found as the stop body was, by undoing the delta on the start feet.
        const xform stopLeft = ComposeXform(clip.m_LeftFootStartX, InverseXform(clip.m_DeltaPose.m_GoalArray[kLeftFootGoal].m_X));
        const xform stopRight = ComposeXform(clip.m_RightFootStartX, InverseXform(clip.m_DeltaPose.m_GoalArray[kRightFootGoal].m_X));
        heightE = LowestHeight(E, stopLeft, stopRight);
        heightP = LowestHeight(P, motion.m_PrevLeftFootX, motion.m_PrevRightFootX);
        heightN = LowestHeight(N, pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
        xform targetLeft, targetRight;
        SampleClipGoalX(targetLeft, clip, memory, targetTime, kLeftFootGoal);
        SampleClipGoalX(targetRight, clip, memory, targetTime, kRightFootGoal);
        heightT = LowestHeight(T, targetLeft, targetRight);
    }

    // 5. Offsets.
    float4 O = OrientationOffset(clip.m_OrientationOffsetY);
    // Works as in the generic path: the start then faces along the offset alone.
    if (clip.m_KeepOriginalOrientation)
        O = NormalizeQuat(QuatProduct(O, QuatConjugate(YawRotation(S.q))));
    float4 o(0.0f, clip.m_Level, 0.0f, 0.0f);
    // This subtracts the body's start height, even when heightS above comes from the feet.
    if (clip.m_KeepOriginalPositionY)
        o = WithY(o, clip.m_Level - S.t.y());
    if (clip.m_KeepOriginalPositionXZ)
        o = float4(-S.t.x(), o.y(), -S.t.z(), 0.0f);

    // 6. Motion frames.
    auto frameQ = [&O](const xform& k) { return NormalizeQuat(QuatProduct(O, YawRotation(k.q))); };
    MotionFrames f;
    f.startQ = frameQ(S);
    f.stopQ = frameQ(E);
    f.prevQ = frameQ(P);
    f.nowQ = frameQ(N);
    float4 targetQ = frameQ(T);
    // The target follows the same pinning as the other frames, or its distance from them would
    // include motion left in the pose.
    if (clip.m_LoopBlendOrientation)
        f.stopQ = f.prevQ = f.nowQ = targetQ = f.startQ;
    // The chosen height replaces the body's, while x and z still come from the body.
    f.startT = WithY(S.t, heightS) + o;
    f.stopT = WithY(E.t, heightE) + o;
    f.prevT = WithY(P.t, heightP) + o;
    f.nowT = WithY(N.t, heightN) + o;
    float4 targetT = WithY(T.t, heightT) + o;
    if (clip.m_LoopBlendPositionY)
    {
        const float y = f.startT.y();
        f.stopT = WithY(f.stopT, y);
        f.prevT = WithY(f.prevT, y);
        f.nowT = WithY(f.nowT, y);
        targetT = WithY(targetT, y);
    }
    if (clip.m_LoopBlendPositionXZ)
    {
        f.stopT = WithXZ(f.stopT, f.startT);
        f.prevT = WithXZ(f.prevT, f.startT);
        f.nowT = WithXZ(f.nowT, f.startT);
        targetT = WithXZ(targetT, f.startT);
    }
    f.startS = S.s;
    f.stopS = E.s;

    // 7. What stays in the pose.
    pose.m_RootX = Relative(f.nowT, f.nowQ, N);
    xform prevRel = Relative(f.prevT, f.prevQ, P);
    xform targetRel = Relative(targetT, targetQ, T);

    // 8. Loop pose: the stop is brought onto the start over the loop.
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        HumanPose weighted;
        // The correction grows with the normalized time: nothing at 0, a quarter of the delta at
        // 0.25, the whole at 1, where the pose meets the start.
        HumanPoseWeight(weighted, clip.m_DeltaPose, nNow);
        // The root is saved around the addition because it gets its own correction from the gap
        // below, measured relative to the motion frames.
        const xform root = pose.m_RootX;
        HumanPoseAdd(pose, pose, weighted);
        pose.m_RootX = root;
        ComposeWeighted(motion.m_PrevLeftFootX, clip.m_DeltaPose.m_GoalArray[kLeftFootGoal].m_X, nPrev);
        ComposeWeighted(motion.m_PrevRightFootX, clip.m_DeltaPose.m_GoalArray[kRightFootGoal].m_X, nPrev);

        const xform stopRel = Relative(f.stopT, f.stopQ, E);
        const xform startRel = Relative(f.startT, f.startQ, S);
        const float4 inverseStop = QuatConjugate(stopRel.q);
        // What is missing from the stop's remainder to the start's. If the remainder is 1.02 high
        // at the stop and 1.00 at the start, the gap is -0.02 and a time of 0.5 applies -0.01.
        const xform gap(RotateVector(inverseStop, startRel.t - stopRel.t), NormalizeQuat(QuatProduct(inverseStop, startRel.q)),
                        float4(1.0f));
        ApplyGap(targetRel, gap, nTarget);
        ApplyGap(pose.m_RootX, gap, nNow);
        ApplyGap(prevRel, gap, nPrev);

        // A target in a later loop lies further along by the movement of the loops between. With 2
        // cycles and 1.5 forward per loop at unit scale, the target frame moves on by 3.
        const float cycles = cyclesTarget - cyclesNow;
        if (cycles > 0.0f)
        {
            const float4 inverseStart = QuatConjugate(f.startQ);
            const float4 wt = RotateVector(inverseStart, f.stopT - f.startT);
            const float4 wq = NormalizeQuat(QuatProduct(inverseStart, f.stopQ));
            for (float k = 0.0f; k < cycles; k += 1.0f)
            {
                // The loop's displacement is turned by the rotation gathered so far, so position
                // has to be advanced before rotation.
                targetT = targetT + RotateVector(targetQ, T.s * wt);
                targetQ = NormalizeQuat(QuatProduct(targetQ, wq));
            }
        }
        if (targetGoal >= 0)
            ComposeWeighted(goalX, clip.m_DeltaPose.m_GoalArray[targetGoal].m_X, nTarget);
    }

    // 9. Goals placed by the pose root.
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        const xform& root = pose.m_RootX;
        // Takes the goals from body-relative to motion-frame-relative. It must follow the gap
        // correction, as it uses the final pose root.
        goal.m_X = xform(root.t + RotateVector(root.q, goal.m_X.t), NormalizeQuat(QuatProduct(root.q, goal.m_X.q)), goal.m_X.s);
    }

    // 10. Previous feet in the previous motion frame.
    prevRel.s = float4(1.0f);
    // The previous feet are still body-relative up to here, which the height and loop steps above
    // rely on.
    motion.m_PrevLeftFootX = ComposeXform(prevRel, motion.m_PrevLeftFootX);
    motion.m_PrevRightFootX = ComposeXform(prevRel, motion.m_PrevRightFootX);

    // 11, 12. The step and the target frame relative to the current one.
    motion.m_DX = MotionDeltaAcrossSeam(f, clip.m_LoopTime, args.m_PreviousStateTime, args.m_StateTime, nPrev, nNow,
                                        clip.m_LoopBlendPositionY, clip.m_LoopBlendPositionXZ, clip.m_LoopBlendOrientation);
    const float4 inverseNow = QuatConjugate(f.nowQ);
    // Here the target is just the motion frame; the body and goal parts are added in step 14,
    // after mirroring.
    motion.m_TargetX = xform(RotateVector(inverseNow, targetT - f.nowT), NormalizeQuat(QuatProduct(inverseNow, targetQ)), float4(1.0f));

    // 13. Mirror.
    if (mirror)
    {
        // Mirroring comes after the steps are worked out, so everything above deals with the
        // clip's own sides.
        HumanPoseMirror(pose);
        motion.m_DX = MirrorX(motion.m_DX);
        motion.m_TargetX = MirrorX(motion.m_TargetX);
        const float4 halfTurnY(0.0f, 1.0f, 0.0f, 0.0f);
        auto mirrorFoot = [&halfTurnY](const xform& x) {
            xform m = MirrorX(x);
            // The reflected foot is turned half round its own Y axis as well.
            m.q = NormalizeQuat(QuatProduct(m.q, halfTurnY));
            return m;
        };
        // Left and right swap, so one result waits in a temporary until the other foot has been
        // read.
        const xform left = mirrorFoot(motion.m_PrevRightFootX);
        motion.m_PrevRightFootX = mirrorFoot(motion.m_PrevLeftFootX);
        motion.m_PrevLeftFootX = left;
        if (targetIndex >= 1)
            targetRel = MirrorX(targetRel);
        if (targetIndex >= 2)
        {
            goalX = MirrorX(goalX);
            // Target indices 2 and 3 get the half turn about Y, as the previous feet do; higher
            // ones get it about Z.
            const float4 halfTurn = targetIndex <= 3 ? halfTurnY : float4(0.0f, 0.0f, 1.0f, 0.0f);
            goalX.q = NormalizeQuat(QuatProduct(goalX.q, halfTurn));
        }
    }

    // 14. Target composition.
    if (targetIndex >= 1)
        motion.m_TargetX = ComposeXform(motion.m_TargetX, targetRel);
    // The target builds up with its index: 0 stops at the motion frame, 1 adds the body, and from
    // 2 on the goal follows. The order matters, because the goal is relative to the body.
    if (targetIndex >= 2)
        motion.m_TargetX = ComposeXform(motion.m_TargetX, goalX);

    // 15. The current motion frame.
    motion.m_MotionX = xform(f.nowT, f.nowQ, N.s);
}
