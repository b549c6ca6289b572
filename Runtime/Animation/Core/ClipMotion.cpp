#include "Runtime/Animation/Core/ClipMotion.h"

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Runtime/Foundation/MemoryLabels.h"

#include <algorithm>
#include <cmath>

float4 YawRotation(const float4& q)
{
    const float x = q.x(), y = q.y(), z = q.z(), w = q.w();
    const float4 u(2.0f * (x * y - w * z), 2.0f * (w * w + y * y - 0.5f), 2.0f * (w * x + y * z), 0.0f);
    const float length = std::sqrt(u.x() * u.x() + u.y() * u.y() + u.z() * u.z());
    const float4 r(-u.z(), 0.0f, u.x(), length + u.y());
    const float4 p = QuatProduct(r, q);
    return NormalizeQuat(float4(0.0f, p.y(), 0.0f, p.w()));
}

float4 OrientationOffset(float degrees)
{
    const float a = degrees * 0.017453292f;
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    const float h = std::clamp(((std::fabs(a) * 0.5f + 1.5707964f) - 1.5707964f) * sign, -1.5707954f, 1.5707954f);
    return NormalizeQuat(float4(0.0f, std::tan(h), 0.0f, 1.0f));
}

xform EvaluateClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float clipTime)
{
    float c[7];
    const float missing[7] = {0, 0, 0, 0, 0, 0, 1};
    const Clip& curves = *clip.m_Clip;
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t index = clip.m_IndexArray[i];
        c[i] = index >= 0 ? EvaluateClipCurve(curves, clipTime, memory, static_cast<uint32_t>(index)) : missing[i];
    }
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
    const float4 t = at + RotateVector(aq, as * RotateVector(QuatConjugate(bq), nt - bt));
    const float4 q = NormalizeQuat(QuatProduct(aq, NormalizeQuat(QuatProduct(QuatConjugate(bq), nq))));
    return xform(t, q, float4(1.0f));
}

inline xform PlainDelta(const float4& pt, const float4& pq, const float4& nt, const float4& nq)
{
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
        if (previousStateTime != stateTime)
            dx = PlainDelta(f.prevT, f.prevQ, f.nowT, f.nowQ);
    }
    else if (std::fabs(normalized - previousNormalized) <= 0.5f)
    {
        if (normalized != previousNormalized)
            dx = PlainDelta(f.prevT, f.prevQ, f.nowT, f.nowQ);
    }
    else
    {
        const xform carried = normalized < previousNormalized
                                  ? CarryOverSeam(f.stopT, f.stopQ, f.stopS, f.startT, f.startQ, f.nowT, f.nowQ)
                                  : CarryOverSeam(f.startT, f.startQ, f.startS, f.stopT, f.stopQ, f.nowT, f.nowQ);
        dx = PlainDelta(f.prevT, f.prevQ, carried.t, carried.q);
    }
    // Only the turn about Y is kept, as a pure yaw with positive w.
    const float w = dx.q.w() == 0.0f ? 1e-6f : dx.q.w();
    float yaw = dx.q.y() / w;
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
    const xform P = EvaluateClipMotionX(clip, memory, tPrev);
    const xform N = EvaluateClipMotionX(clip, memory, tNow);
    const xform& S = clip.m_MotionStartX;
    const xform& E = clip.m_MotionStopX;

    float4 O = OrientationOffset(clip.m_OrientationOffsetY);
    const float4 startYaw = YawRotation(S.q);
    if (clip.m_KeepOriginalOrientation)
        O = NormalizeQuat(QuatProduct(O, QuatConjugate(startYaw)));
    float4 o(0.0f, clip.m_Level, 0.0f, 0.0f);
    if (clip.m_KeepOriginalPositionY)
        o = WithY(o, clip.m_Level - S.t.y());
    if (clip.m_KeepOriginalPositionXZ)
        o = float4(-S.t.x(), o.y(), -S.t.z(), 0.0f);

    MotionFrames f;
    f.startQ = NormalizeQuat(QuatProduct(O, startYaw));
    f.prevQ = NormalizeQuat(QuatProduct(O, YawRotation(P.q)));
    f.nowQ = NormalizeQuat(QuatProduct(O, YawRotation(N.q)));
    f.stopQ = NormalizeQuat(QuatProduct(O, YawRotation(E.q)));
    if (clip.m_LoopBlendOrientation)
        f.prevQ = f.nowQ = f.stopQ = f.startQ;
    f.prevT = P.t + o;
    f.nowT = N.t + o;
    f.startT = S.t + o;
    f.stopT = E.t + o;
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
    clip.m_AverageSpeed = float4(0.0f);
    clip.m_AverageAngularSpeed = 0.0f;
    if (sampleCount <= 0 || clip.m_Clip.IsNull())
        return;
    AnimationHeapAllocator heap(kMemAnimation);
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
    for (int32_t i = 0; i <= sampleCount; ++i)
    {
        xform x;
        SampleClipRootX(x, clip, *memory, clip.m_StartTime + static_cast<float>(i) * dt);
        const float4 q = clip.m_LoopBlendOrientation ? clip.m_StartX.q : x.q;
        const float4 yaw = NormalizeQuat(QuatProduct(O, YawRotation(q)));
        if (i > 0)
        {
            float4 v = RotateVector(QuatConjugate(previousYaw), x.t - previous.t) / previous.s;
            float4 r = NormalizeQuat(QuatProduct(QuatConjugate(previousYaw), yaw));
            if (clip.m_Mirror)
            {
                r = float4(r.x(), -r.y(), -r.z(), r.w());
                v = WithX(v, -v.x());
            }
            linear += v * (1.0f / dt);
            const float w = r.w() == 0.0f ? 1e-6f : r.w();
            angular += 2.0f * std::atan(r.y() / w) / dt;
        }
        previous = x;
        previousYaw = yaw;
    }
    DestroyClipMemory(memory, heap);
    float4 average = linear * (1.0f / static_cast<float>(sampleCount));
    average = float4(average.x(), average.y(), average.z(), 0.0f);
    if (clip.m_LoopBlendPositionY)
        average = WithY(average, 0.0f);
    if (clip.m_LoopBlendPositionXZ)
        average = float4(0.0f, average.y(), 0.0f, 0.0f);
    clip.m_AverageSpeed = average;
    clip.m_AverageAngularSpeed = angular / static_cast<float>(sampleCount);
}
