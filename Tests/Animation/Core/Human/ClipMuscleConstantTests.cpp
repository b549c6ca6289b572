// The muscle clip constant: its defaults, and clip values and start values into a human pose.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ClipMuscleConstant.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// Checks a freshly created record field by field, then that it can be destroyed with and without a
// delta array.
TEST(ClipMuscleConstant, NewRecordHasItsDefaults)
{
    AnimationHeapAllocator heap(kMemAnimation);
    ClipMuscleConstant* c = CreateClipMuscleConstant(heap, 16);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
    EXPECT_EQ(c->m_StopTime, 1.0f);
    EXPECT_EQ(c->m_StartTime, 0.0f);
    EXPECT_TRUE(c->m_KeepOriginalPositionY);
    for (bool flag : {c->m_Mirror, c->m_LoopTime, c->m_LoopBlend, c->m_LoopBlendOrientation, c->m_LoopBlendPositionY,
                      c->m_LoopBlendPositionXZ, c->m_KeepOriginalOrientation, c->m_KeepOriginalPositionXZ, c->m_HeightFromFeet})
        EXPECT_FALSE(flag);
    // -1 marks a quantity that no curve drives.
    for (int32_t k = 0; k < kHumanoidCurveCount; ++k)
        EXPECT_EQ(c->m_IndexArray[k], -1);
    EXPECT_TRUE(c->m_Clip.IsNull());
    EXPECT_EQ(c->m_ValueArrayDeltaCount, 0u);
    EXPECT_TRUE(AnimTestNear(c->m_MotionStopX, XformIdentity(), 0.0f));
    EXPECT_TRUE(BitEqual(c->m_AverageSpeed, float4(0.0f)));
    // Gives the record an array from the same heap, so that destroying it covers a record with
    // deltas attached.
    c->m_ValueArrayDeltaCount = 2;
    c->m_ValueArrayDelta = AllocateAnimationArray<ValueDelta>(heap, 2);
    DestroyClipMuscleConstant(c, heap);
    // Null has to be accepted as well.
    DestroyClipMuscleConstant(nullptr, heap);
}

// With no curve mapped there is nothing to look up, which is why the values pointer may be null.
TEST(ClipMuscleConstant, ClipWithoutHumanoidCurvesGivesTheNeutralPose)
{
    ClipMuscleConstant c;
    HumanPose pose;
    // Start from a pose that is neutral nowhere it matters, so that both what is reset and what is
    // kept shows up.
    pose.m_RootX = xform(float4(1.0f, 2.0f, 3.0f, 0.0f), NormalizeQuat(float4(1.0f, 0.0f, 0.0f, 1.0f)), float4(2.0f));
    pose.m_DoFArray[5] = 0.5f;
    pose.m_LookAtWeight = float4(0.25f);
    pose.m_GoalArray[1].m_WeightT = 0.75f;
    pose.m_GoalArray[1].m_X.s = float4(3.0f);
    ClipValuesToHumanPose(c, nullptr, pose);
    EXPECT_TRUE(AnimTestNear(pose.m_RootX, XformIdentity(), 0.0f));
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_TRUE(BitEqual(goal.m_X.t, float4(0.0f)));
        EXPECT_TRUE(BitEqual(goal.m_X.q, QuatIdentity()));
    }
    EXPECT_EQ(pose.m_DoFArray[5], 0.0f);
    // Goal scale and weights and the look-at stay.
    EXPECT_TRUE(BitEqual(pose.m_GoalArray[1].m_X.s, float4(3.0f)));
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.75f);
    EXPECT_TRUE(BitEqual(pose.m_LookAtWeight, float4(0.25f)));
}

// Each quantity k gets the value 0.01 * k, so an expected number names its curve. Goal 3 starts at
// 14 + 3 * 7 = 35, hence 0.35, and the last right hand value is 94 + 20 + 19 = 133, hence 1.33.
TEST(ClipMuscleConstant, ValuesThroughTheIndexArray)
{
    ClipMuscleConstant c;
    std::vector<float> values;
    // Curves in reverse order of the quantities they drive, the motion entries left out.
    for (int32_t k = kHumanoidCurveCount - 1; k >= kHumanoidRootCurve; --k)
    {
        // The highest k lands in slot 0, so code that ignored the index array would read wrong
        // values.
        c.m_IndexArray[k] = static_cast<int32_t>(values.size());
        values.push_back(0.01f * k);
    }
    // Root rotation (0, 0, 0, 2) normalises to the identity.
    for (int32_t k = 10; k < 13; ++k)
        values[c.m_IndexArray[k]] = 0.0f;
    // Length 2 rather than 1, so the identity expected below also proves the normalisation.
    values[c.m_IndexArray[13]] = 2.0f;
    std::vector<ValueDelta> deltas;
    // The second member is far from any expected value and would show at once if it leaked into
    // the start pose.
    for (float v : values)
        deltas.push_back({v, -100.0f});
    HumanPose fromValues, fromStart;
    ClipValuesToHumanPose(c, values.data(), fromValues);
    ClipStartToHumanPose(c, deltas.data(), fromStart);
    for (const HumanPose* pose : {&fromValues, &fromStart})
    {
        EXPECT_TRUE(AnimTestNear(pose->m_RootX.t, float4(0.07f, 0.08f, 0.09f, 0.0f), 1e-6f));
        EXPECT_TRUE(AnimTestNear(pose->m_RootX.q, QuatIdentity(), 1e-6f));
        EXPECT_TRUE(AnimTestNear(pose->m_GoalArray[3].m_X.t, float4(0.35f, 0.36f, 0.37f, 0.0f), 1e-6f));
        // The four raw values are not of unit length, so the expected rotation is normalised too.
        EXPECT_TRUE(AnimTestSameRotation(pose->m_GoalArray[3].m_X.q, NormalizeQuat(float4(0.38f, 0.39f, 0.40f, 0.41f)), 1e-6f));
        EXPECT_FLOAT_EQ(pose->m_DoFArray[0], 0.42f);
        EXPECT_FLOAT_EQ(pose->m_DoFArray[51], 0.93f);
        EXPECT_FLOAT_EQ(pose->m_LeftHandPose.m_DoFArray[0], 0.94f);
        EXPECT_FLOAT_EQ(pose->m_RightHandPose.m_DoFArray[19], 1.33f);
    }
}
} // namespace
