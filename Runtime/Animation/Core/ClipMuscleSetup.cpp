/*
 * Wraps a clip in a muscle clip record and fills in its measurements by evaluating the clip at two
 * times. The measuring functions share a scratch helper that evaluates every curve, and they leave
 * their results unwritten if the scratch cannot be allocated. The samplers at the end instead
 * evaluate just the curves of one xform, with the caller's clip memory. The index table and the
 * start and stop times must be in the record before anything is measured, because the measurements
 * read them.
 */
#include "Runtime/Animation/Core/ClipMuscleSetup.h"

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Foundation/MemoryLabels.h"

#include <algorithm>

ClipMuscleConstant* CreateClipMuscleConstantForClip(Clip& clip, AnimationAllocator& allocator)
{
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator, 16);
    if (constant == nullptr)
        return nullptr;
    // The record's own defaults are the building defaults: times 0 and 1, level and cycle offset 0,
    // only m_KeepOriginalPositionY set.
    constant->m_Clip = &clip;
    const uint32_t curves = GetClipCurveCount(clip);
    if (curves != 0)
    {
        ValueDelta* deltas = AllocateAnimationArray<ValueDelta>(allocator, curves);
        if (deltas == nullptr)
        {
            // The delta pointer has not been set yet, so this frees just the record. The clip
            // stays with the caller.
            DestroyClipMuscleConstant(constant, allocator);
            return nullptr;
        }
        constant->m_ValueArrayDelta = deltas;
    }
    // A clip without curves ends up with a null array and a count of 0, so loops over the entries
    // do nothing.
    constant->m_ValueArrayDeltaCount = curves;
    return constant;
}

void DestroyClipMuscleConstantDeltas(ClipMuscleConstant* constant, AnimationAllocator& allocator)
{
    DestroyClipMuscleConstant(constant, allocator);
}

namespace
{
// The seven-curve xform: translation, normalised rotation (a missing w reads 1), unit scale.
template<typename Read>
xform XformFromCurves(const ClipMuscleConstant& constant, int32_t first, Read read)
{
    auto v = [&](int32_t k) {
        // The seven indices are looked up one by one, so an xform with only some of its curves
        // still works: with a lone k = 1 curve it is a pure Y translation.
        const int32_t index = constant.m_IndexArray[first + k];
        return index >= 0 ? read(static_cast<uint32_t>(index)) : (k == 6 ? 1.0f : 0.0f);
    };
    return xform(float4(v(0), v(1), v(2), 0.0f), NormalizeQuat(float4(v(3), v(4), v(5), v(6))), float4(1.0f));
}

// The clip evaluated at two times into scratch records of one allocator, released on leaving.
class TwoTimeEvaluation
{
public:
    TwoTimeEvaluation(const Clip& clip, AnimationAllocator& allocator) : m_Allocator(allocator)
    {
        m_Memory = CreateClipMemory(clip, allocator);
        m_First = CreateClipOutput(clip, allocator);
        m_Second = CreateClipOutput(clip, allocator);
        // Any of the three allocations can fail. An output with no value array is accepted only
        // for a clip with no curves, where there is nothing to read from it.
        m_Ready = m_Memory != nullptr && m_First != nullptr && m_Second != nullptr &&
                  (GetClipCurveCount(clip) == 0 || (!m_First->m_Values.IsNull() && !m_Second->m_Values.IsNull()));
        if (m_Ready)
            m_Clip = &clip;
    }
    ~TwoTimeEvaluation()
    {
        DestroyClipOutput(m_Second, m_Allocator);
        DestroyClipOutput(m_First, m_Allocator);
        DestroyClipMemory(m_Memory, m_Allocator);
    }
    TwoTimeEvaluation(const TwoTimeEvaluation&) = delete;
    TwoTimeEvaluation& operator=(const TwoTimeEvaluation&) = delete;

    bool Evaluate(float a, float b)
    {
        if (!m_Ready)
            return false;
        // Both evaluations use the same clip memory but write to separate outputs, so the values
        // at a are still there after b is evaluated.
        EvaluateClip(*m_Clip, a, *m_Memory, *m_First);
        EvaluateClip(*m_Clip, b, *m_Memory, *m_Second);
        return true;
    }
    const float* First() const { return m_First->m_Values.Get(); }
    const float* Second() const { return m_Second->m_Values.Get(); }

private:
    AnimationAllocator& m_Allocator;
    const Clip* m_Clip = nullptr;
    ClipMemory* m_Memory = nullptr;
    ClipOutput* m_First = nullptr;
    ClipOutput* m_Second = nullptr;
    bool m_Ready = false;
};

void MeasureDeltaPose(const ClipMuscleConstant& constant, float a, float b, HumanPose& deltaPose, xform& rootX,
                      xform& leftFootX, xform& rightFootX, AnimationAllocator& allocator)
{
    if (constant.m_Clip.IsNull())
        return;
    HumanPose poseA, poseB;
    // ClipValuesToHumanPose writes only part of a pose. Without the resets, the remaining fields
    // would enter the subtraction with whatever they held.
    poseA.Reset();
    poseB.Reset();
    {
        // The inner block releases the scratch as soon as both poses are filled; they hold plain
        // copies of the values and do not need it afterwards.
        TwoTimeEvaluation evaluation(*constant.m_Clip, allocator);
        if (!evaluation.Evaluate(a, b))
            return;
        ClipValuesToHumanPose(constant, evaluation.First(), poseA);
        ClipValuesToHumanPose(constant, evaluation.Second(), poseB);
    }
    HumanPoseSub(deltaPose, poseA, poseB);
    // The start xforms come from the pose at a, not from the difference.
    rootX = poseA.m_RootX;
    leftFootX = poseA.m_GoalArray[0].m_X;
    rightFootX = poseA.m_GoalArray[1].m_X;
}
} // namespace

void ComputeClipMotionStartStop(ClipMuscleConstant& constant)
{
    if (constant.m_Clip.IsNull())
        return;
    AnimationHeapAllocator temp(kMemTempAlloc);
    TwoTimeEvaluation evaluation(*constant.m_Clip, temp);
    if (!evaluation.Evaluate(constant.m_StartTime, constant.m_StopTime))
        return;
    const float* start = evaluation.First();
    const float* stop = evaluation.Second();
    constant.m_MotionStartX = XformFromCurves(constant, kHumanoidMotionCurve, [start](uint32_t i) { return start[i]; });
    constant.m_MotionStopX = XformFromCurves(constant, kHumanoidMotionCurve, [stop](uint32_t i) { return stop[i]; });
    ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // The entries were made one per curve of this clip; a record that has fewer covers only those.
    const uint32_t count = std::min(constant.m_ValueArrayDeltaCount, GetClipCurveCount(*constant.m_Clip));
    // Entry i belongs to curve i: a curve that reads 0.2 at the start time and 0.8 at the stop
    // time stores {0.2, 0.8}.
    for (uint32_t i = 0; i < count; ++i)
        deltas[i] = {start[i], stop[i]};
}

void ComputeClipDeltaPoseAndStartX(ClipMuscleConstant& constant)
{
    AnimationHeapAllocator temp(kMemTempAlloc);
    MeasureDeltaPose(constant, constant.m_StartTime, constant.m_StopTime, constant.m_DeltaPose, constant.m_StartX,
                     constant.m_LeftFootStartX, constant.m_RightFootStartX, temp);
}

void ComputeClipDeltaPose(const ClipMuscleConstant& constant, float a, float b, HumanPose& deltaPose, xform& rootX,
                          xform& leftFootX, xform& rightFootX, AnimationAllocator& allocator)
{
    MeasureDeltaPose(constant, a, b, deltaPose, rootX, leftFootX, rightFootX, allocator);
}

namespace
{
void SampleSevenCurves(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time, int32_t first)
{
    // Set first, so that a record without a clip yields the identity instead of leaving out
    // unwritten.
    out = XformIdentity();
    if (constant.m_Clip.IsNull())
        return;
    const Clip& clip = *constant.m_Clip;
    // At most seven single-curve evaluations are made, because an unmapped component takes its
    // default without touching the clip.
    out = XformFromCurves(constant, first,
                          [&](uint32_t index) { return EvaluateClipCurve(clip, time, memory, index); });
}
} // namespace

void SampleClipRootX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    SampleSevenCurves(out, constant, memory, time, kHumanoidRootCurve);
}

void SampleClipGoalX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time, int32_t goal)
{
    out = XformIdentity();
    // Any other goal would index outside the goal curves, so it returns the identity set above.
    if (goal < 0 || goal >= kHumanGoalCount)
        return;
    SampleSevenCurves(out, constant, memory, time, kHumanoidGoalCurve + 7 * goal);
}
