/*
 * Creates and frees the muscle clip record, and turns a flat list of curve numbers into a
 * HumanPose. Both pose readers run the same template and differ only in where a curve's number
 * comes from: an array of evaluated values, or the start half of each delta entry. The record's
 * index table picks the curve for each humanoid quantity.
 */
#include "Runtime/Animation/Core/ClipMuscleConstant.h"

#include <algorithm>

ClipMuscleConstant::ClipMuscleConstant()
{
    m_DeltaPose.Reset();
    m_AverageSpeed = float4(0.0f);
    // Zero is a valid curve index, so unused entries must be -1 for a quantity to read its
    // default.
    std::fill(m_IndexArray, m_IndexArray + kHumanoidCurveCount, -1);
}

ClipMuscleConstant* CreateClipMuscleConstant(AnimationAllocator& allocator, size_t alignment)
{
    return AllocateAnimationRecord<ClipMuscleConstant>(allocator, alignment);
}

void DestroyClipMuscleConstant(ClipMuscleConstant* constant, AnimationAllocator& allocator)
{
    if (constant == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(constant->m_ValueArrayDelta.Get(), allocator);
    allocator.Deallocate(constant);
}

namespace
{
// Is quantity k a quaternion's w component: the last of each seven-component xform.
bool IsQuatW(int32_t k) { return k < kHumanoidMuscleCurve && k % 7 == 6; }

template<typename Read>
void ToHumanPose(const ClipMuscleConstant& constant, Read read, HumanPose& pose)
{
    auto v = [&](int32_t k) {
        const int32_t index = constant.m_IndexArray[k];
        return index >= 0 ? read(index) : (IsQuatW(k) ? 1.0f : 0.0f);
    };
    auto readXform = [&](int32_t b, xform& x) {
        x.t = float4(v(b), v(b + 1), v(b + 2), 0.0f);
        // Curve values need not form a unit quaternion. With no rotation curves the defaults give
        // (0, 0, 0, 1), the identity.
        x.q = NormalizeQuat(float4(v(b + 3), v(b + 4), v(b + 5), v(b + 6)));
    };
    readXform(kHumanoidRootCurve, pose.m_RootX);
    pose.m_RootX.s = float4(1.0f);
    // Goal xforms lie seven curves apart, so goal 2 starts at kHumanoidGoalCurve + 14.
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        readXform(kHumanoidGoalCurve + 7 * g, pose.m_GoalArray[g].m_X);
    for (int32_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = v(kHumanoidMuscleCurve + i);
    for (int32_t i = 0; i < kHandMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = v(kHumanoidLeftHandCurve + i);
        pose.m_RightHandPose.m_DoFArray[i] = v(kHumanoidRightHandCurve + i);
    }
}
} // namespace

void ClipValuesToHumanPose(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    ToHumanPose(constant, [values](int32_t index) { return values[index]; }, pose);
}

void ClipStartToHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose)
{
    ToHumanPose(constant, [deltas](int32_t index) { return deltas[index].m_Start; }, pose);
}
