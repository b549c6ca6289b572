// Building a muscle clip around a clip and measuring it: per-curve start and stop values over all
// three encodings, motion xforms, the humanoid delta pose and start xforms, and root and goal sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// The streamed clip keeps times and coefficients as raw 32-bit words, so floats are stored by bit
// pattern; a numeric cast would turn 2.0f into the integer 2.
uint32_t ClipSetupBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// A clip of one streamed curve 2t + 1, dense curves linear from at0 (time 0) to at1 (time 1), then
// constants. Curve numbers: 0 streamed, 1.. dense, then the constants.
class ClipMuscleSetupTest : public ::testing::Test
{
protected:
    // Curve numbers run through the three encodings in turn, so dense curve i is number 1 + i with
    // the streamed curve and i without it. at0 and at1 are two rows of the same dense clip and
    // must have equal length: the dense curve count comes from at0 alone, and the copy reads that
    // many floats from at1.
    Clip* MakeClip(const std::vector<float>& at0, const std::vector<float>& at1, const std::vector<float>& constants,
                   bool streamed = true)
    {
        Clip* clip = CreateClip(heap);
        clips.push_back(clip);
        if (streamed)
        {
            // One key at time 0 for curve 0: time, key count, curve index, then the four cubic
            // coefficients with the highest power first, 0, 0, 2, 1, which is 2t + 1. The frame at
            // infinity with no keys closes the stream, so the first key holds for any later finite
            // time.
            const std::vector<uint32_t> words = {ClipSetupBits(0.0f), 1u, 0u, ClipSetupBits(0.0f), ClipSetupBits(0.0f),
                                                 ClipSetupBits(2.0f), ClipSetupBits(1.0f),
                                                 ClipSetupBits(std::numeric_limits<float>::infinity()), 0u};
            uint32_t* data = AllocateAnimationArray<uint32_t>(heap, static_cast<uint32_t>(words.size()));
            std::memcpy(data, words.data(), words.size() * 4);
            clip->m_StreamedClip.data = data;
            clip->m_StreamedClip.dataSize = static_cast<uint32_t>(words.size());
            clip->m_StreamedClip.curveCount = 1;
        }
        const uint32_t dense = static_cast<uint32_t>(at0.size());
        if (dense != 0)
        {
            // Two frames at one sample per second from time 0 cover 0 to 1, so reading at t blends
            // the rows with weight t. Samples are stored frame by frame: with three dense curves,
            // the last one's value in the second frame is sample 3 + 2 = 5.
            clip->m_DenseClip.m_FrameCount = 2;
            clip->m_DenseClip.m_CurveCount = dense;
            clip->m_DenseClip.m_SampleRate = 1.0f;
            clip->m_DenseClip.m_BeginTime = 0.0f;
            clip->m_DenseClip.m_SampleArraySize = 2 * dense;
            float* s = AllocateAnimationArray<float>(heap, 2 * dense);
            std::memcpy(s, at0.data(), dense * 4);
            std::memcpy(s + dense, at1.data(), dense * 4);
            clip->m_DenseClip.m_SampleArray = s;
        }
        AllocateConstantClipData(clip->m_ConstantClip, static_cast<uint32_t>(constants.size()), heap);
        if (!constants.empty())
            std::memcpy(clip->m_ConstantClip.data.Get(), constants.data(), constants.size() * 4);
        return clip;
    }
    ClipMuscleConstant* Muscle(Clip& clip)
    {
        ClipMuscleConstant* m = CreateClipMuscleConstantForClip(clip, heap);
        muscles.push_back(m);
        return m;
    }
    void TearDown() override
    {
        // A muscle clip points at its clip through m_Clip, so muscle clips are released first and
        // none is left holding a freed clip.
        for (ClipMuscleConstant* m : muscles)
            DestroyClipMuscleConstantDeltas(m, heap);
        for (Clip* c : clips)
            DestroyClip(c, heap);
    }
    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    // Components come in curve order: translation x, y, z, then rotation x, y, z, w. The
    // quaternion is normalised in the test's own arithmetic, so a case may pass raw curve values
    // such as (0, 2, 0, 1); a rotation of four zeros has no direction to normalise.
    static xform ReferenceXform(const float v[7])
    {
        const AnimTestQuat q = AnimTestQuat{v[3], v[4], v[5], v[6]}.Normalized();
        return xform(float4(v[0], v[1], v[2], 0.0f), q.ToFloat4(), float4(1.0f));
    }

    AnimTestCountingAllocator heap;
    std::vector<Clip*> clips;
    std::vector<ClipMuscleConstant*> muscles;
};

TEST_F(ClipMuscleSetupTest, NewMuscleClipHasTheBuildingDefaultsAndOneEntryPerCurve)
{
    struct Case
    {
        std::vector<float> dense;
        std::vector<float> constants;
        bool streamed;
        uint32_t curves;
    };
    // Expected curve counts are streamed + dense + constant: 1 + 2 + 1 = 4, then 0 + 0 + 1 = 1,
    // then none. The dense values serve as both rows, so those curves hold still.
    for (const Case& c : {Case{{1.0f, 2.0f}, {3.0f}, true, 4}, Case{{}, {5.0f}, false, 1}, Case{{}, {}, false, 0}})
    {
        Clip* clip = MakeClip(c.dense, c.dense, c.constants, c.streamed);
        ClipMuscleConstant* m = Muscle(*clip);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
        EXPECT_EQ(m->m_Clip.Get(), clip);
        EXPECT_EQ(m->m_StartTime, 0.0f);
        EXPECT_EQ(m->m_StopTime, 1.0f);
        EXPECT_EQ(m->m_Level, 0.0f);
        EXPECT_EQ(m->m_CycleOffset, 0.0f);
        EXPECT_TRUE(m->m_KeepOriginalPositionY);
        for (bool flag : {m->m_Mirror, m->m_LoopTime, m->m_LoopBlend, m->m_LoopBlendOrientation, m->m_LoopBlendPositionY,
                          m->m_LoopBlendPositionXZ, m->m_KeepOriginalOrientation, m->m_KeepOriginalPositionXZ,
                          m->m_HeightFromFeet})
            EXPECT_FALSE(flag);
        EXPECT_EQ(m->m_ValueArrayDeltaCount, c.curves);
        EXPECT_EQ(m->m_ValueArrayDelta.IsNull(), c.curves == 0);
        // Measuring a clip without curves leaves identity motion and nothing to fill.
        ComputeClipMotionStartStop(*m);
        if (c.curves == 0)
        {
            EXPECT_TRUE(AnimTestNear(m->m_MotionStartX, XformIdentity(), 0.0f));
            EXPECT_TRUE(AnimTestNear(m->m_MotionStopX, XformIdentity(), 0.0f));
        }
    }
    // Everything made for the muscle clips goes back with them.
    const int clipAllocations = heap.live;
    // The loop variable is a reference so that the stored pointer is cleared; TearDown walks the
    // same vector and would otherwise release each muscle clip twice.
    for (ClipMuscleConstant*& m : muscles)
    {
        DestroyClipMuscleConstantDeltas(m, heap);
        m = nullptr;
    }
    DestroyClipMuscleConstantDeltas(nullptr, heap);
    int clipOnly = 0;
    // A clip counts as one allocation for itself and one for each encoding that has data: 4 for
    // the first case, 2 for the constant-only one and 1 for the empty one, 7 in total.
    for (Clip* c : clips)
        clipOnly += 1 + (c->m_StreamedClip.dataSize ? 1 : 0) + (c->m_DenseClip.m_SampleArraySize ? 1 : 0) +
                    (c->m_ConstantClip.dataSize ? 1 : 0);
    EXPECT_EQ(heap.live, clipOnly);
    EXPECT_LT(heap.live, clipAllocations);
}

TEST_F(ClipMuscleSetupTest, StartAndStopValuesOfEveryCurveAndTheMotionXforms)
{
    // Motion t from dense curves, motion q.x from a constant, q.w from the streamed curve; q.y, q.z have
    // no curve and read 0.
    const std::vector<float> at0 = {1.0f, -2.0f, 0.5f};
    const std::vector<float> at1 = {3.0f, 2.0f, 0.5f};
    const std::vector<float> constants = {0.75f, 9.0f};
    Clip* clip = MakeClip(at0, at1, constants);
    ClipMuscleConstant* m = Muscle(*clip);
    ASSERT_NE(m, nullptr);
    // Each entry maps a humanoid quantity to the clip curve that drives it: offsets 0 to 2 are the
    // translation and 3 to 6 the rotation x, y, z, w. Offsets 4 and 5 are left as created, which
    // means no curve.
    m->m_IndexArray[kHumanoidMotionCurve + 0] = 1;
    m->m_IndexArray[kHumanoidMotionCurve + 1] = 2;
    m->m_IndexArray[kHumanoidMotionCurve + 2] = 3;
    m->m_IndexArray[kHumanoidMotionCurve + 3] = 4;
    m->m_IndexArray[kHumanoidMotionCurve + 6] = 0;
    m->m_StartTime = 0.25f;
    m->m_StopTime = 0.75f;
    const int before = heap.live;
    ComputeClipMotionStartStop(*m);
    EXPECT_EQ(heap.live, before); // scratch came from elsewhere and went back

    ASSERT_EQ(m->m_ValueArrayDeltaCount, 6u);
    for (float t : {0.25f, 0.75f})
    {
        // At t = 0.25 this is 1.5, 1.5, -1, 0.5, 0.75, 9. The motion is then translation (1.5, -1,
        // 0.5) with rotation (0.75, 0, 0, 1.5), normalised to about (0.447, 0, 0, 0.894).
        const float expected[6] = {2.0f * t + 1.0f, Lerp(at0[0], at1[0], t), Lerp(at0[1], at1[1], t),
                                   Lerp(at0[2], at1[2], t), constants[0], constants[1]};
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_NEAR(t == 0.25f ? m->m_ValueArrayDelta[i].m_Start : m->m_ValueArrayDelta[i].m_Stop, expected[i], 1e-6f)
                << "curve " << i << " at " << t;
        const float motion[7] = {expected[1], expected[2], expected[3], expected[4], 0.0f, 0.0f, expected[0]};
        EXPECT_TRUE(AnimTestNear(t == 0.25f ? m->m_MotionStartX : m->m_MotionStopX, ReferenceXform(motion), 1e-6f))
            << "at " << t;
    }
}

TEST_F(ClipMuscleSetupTest, ClipWithoutMotionCurvesHasIdentityMotion)
{
    Clip* clip = MakeClip({4.0f, 5.0f}, {6.0f, 7.0f}, {8.0f});
    ClipMuscleConstant* m = Muscle(*clip);
    ASSERT_NE(m, nullptr);
    // A value far from identity goes in first, so the check below fails if the call leaves the
    // field alone instead of resetting it.
    m->m_MotionStartX = xform(float4(1.0f, 1.0f, 1.0f, 0.0f), QuatIdentity(), float4(2.0f));
    ComputeClipMotionStartStop(*m);
    EXPECT_TRUE(AnimTestNear(m->m_MotionStartX, XformIdentity(), 0.0f));
    EXPECT_TRUE(AnimTestNear(m->m_MotionStopX, XformIdentity(), 0.0f));
    // The per-curve values are filled even without motion curves. Curve 1 is the first dense one,
    // and with the default stop time of 1 it ends on its second row, 6.
    EXPECT_EQ(m->m_ValueArrayDelta[1].m_Stop, 6.0f);
}

TEST_F(ClipMuscleSetupTest, RootAndGoalSamplingAtAnyTime)
{
    // Root: only RootT.y, a dense curve 1 -> 3. Goal 2 (left hand): all seven curves, dense 2..8.
    const std::vector<float> at0 = {1.0f, 0.5f, -1.0f, 2.0f, 0.1f, 0.2f, -0.3f, 0.9f};
    const std::vector<float> at1 = {3.0f, 1.5f, 1.0f, -2.0f, 0.4f, -0.2f, 0.3f, 0.5f};
    Clip* clip = MakeClip(at0, at1, {});
    ClipMuscleConstant* m = Muscle(*clip);
    ASSERT_NE(m, nullptr);
    m->m_IndexArray[kHumanoidRootCurve + 1] = 1;
    const int32_t goal2 = kHumanoidGoalCurve + 7 * 2;
    for (int32_t k = 0; k < 7; ++k)
        m->m_IndexArray[goal2 + k] = 2 + k;
    // Goal 3: only its rotation's y, sharing the root's curve; its missing w reads 1.
    m->m_IndexArray[kHumanoidGoalCurve + 7 * 3 + 4] = 1;
    ClipMemory* memory = CreateClipMemory(*clip, heap);
    ASSERT_NE(memory, nullptr);
    // Forward, back and past the end: each sample stands on its own.
    for (float t : {0.6f, 0.1f, 1.0f, 0.35f})
    {
        xform root;
        SampleClipRootX(root, *m, *memory, t);
        EXPECT_TRUE(AnimTestNear(root.t, float4(0.0f, Lerp(1.0f, 3.0f, t), 0.0f, 0.0f), 1e-6f)) << t;
        EXPECT_TRUE(BitEqual(root.q, QuatIdentity()));
        EXPECT_TRUE(BitEqual(root.s, float4(1.0f)));

        float v[7];
        for (int32_t k = 0; k < 7; ++k)
            v[k] = Lerp(at0[1 + k], at1[1 + k], t);
        xform goal;
        SampleClipGoalX(goal, *m, *memory, t, 2);
        EXPECT_TRUE(AnimTestNear(goal, ReferenceXform(v), 2e-6f)) << t;
        SampleClipGoalX(goal, *m, *memory, t, 3);
        // At t = 0.6 the raw rotation is (0, 2.2, 0, 1), far from unit length, so this also checks
        // that sampling normalises.
        const float y[7] = {0.0f, 0.0f, 0.0f, 0.0f, Lerp(1.0f, 3.0f, t), 0.0f, 1.0f};
        EXPECT_TRUE(AnimTestNear(goal, ReferenceXform(y), 1e-6f)) << t;
        // The feet have no curves.
        for (int32_t g : {0, 1})
        {
            SampleClipGoalX(goal, *m, *memory, t, g);
            EXPECT_TRUE(AnimTestNear(goal, XformIdentity(), 0.0f)) << g;
        }
    }
    // The record starts with a translation and a scale of 3, so the identity read afterwards has
    // to have been written by the call for goal index 4.
    xform outside(float4(1.0f, 0.0f, 0.0f, 0.0f), QuatIdentity(), float4(3.0f));
    SampleClipGoalX(outside, *m, *memory, 0.5f, 4);
    EXPECT_TRUE(AnimTestNear(outside, XformIdentity(), 0.0f));
    DestroyClipMemory(memory, heap);
}

TEST_F(ClipMuscleSetupTest, DeltaPoseAndStartXformsOfAHumanoidClip)
{
    // Curves: root t (dense 1..3), root q.y (dense 4), left foot t.x (dense 5), right foot q.x (dense 6),
    // muscle 10 (dense 7), left hand muscle 3 (dense 8), and a constant muscle 20.
    const std::vector<float> at0 = {0.0f, 1.0f, 0.0f, 0.3f, 0.2f, 0.4f, 0.5f, -0.25f};
    const std::vector<float> at1 = {2.0f, 1.0f, -1.0f, -0.6f, -0.2f, -0.4f, -0.5f, 0.75f};
    Clip* clip = MakeClip(at0, at1, {0.125f});
    ClipMuscleConstant* m = Muscle(*clip);
    ASSERT_NE(m, nullptr);
    for (int32_t k = 0; k < 3; ++k)
        m->m_IndexArray[kHumanoidRootCurve + k] = 1 + k;
    m->m_IndexArray[kHumanoidRootCurve + 4] = 4;
    m->m_IndexArray[kHumanoidGoalCurve + 0] = 5;
    m->m_IndexArray[kHumanoidGoalCurve + 7 + 3] = 6;
    m->m_IndexArray[kHumanoidMuscleCurve + 10] = 7;
    m->m_IndexArray[kHumanoidLeftHandCurve + 3] = 8;
    m->m_IndexArray[kHumanoidMuscleCurve + 20] = 9;
    m->m_StartTime = 0.2f;
    m->m_StopTime = 0.9f;

    auto at = [&](uint32_t curve, float t) { return Lerp(at0[curve - 1], at1[curve - 1], t); };
    auto rootAt = [&](float t) {
        const float v[7] = {at(1, t), at(2, t), at(3, t), 0.0f, at(4, t), 0.0f, 1.0f};
        return ReferenceXform(v);
    };
    auto leftFootAt = [&](float t) {
        const float v[7] = {at(5, t), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        return ReferenceXform(v);
    };
    auto rightFootAt = [&](float t) {
        const float v[7] = {0.0f, 0.0f, 0.0f, at(6, t), 0.0f, 0.0f, 1.0f};
        return ReferenceXform(v);
    };
    // b^-1 * a in double precision, unit scales.
    auto delta = [](const xform& a, const xform& b) {
        // The inverse turns the translation difference into b's frame as well as undoing b's
        // rotation, so the result is a relative to b. The checks pass the start as a and the stop
        // as b: the delta leads from the stop pose back to the start pose.
        const AnimTestQuat inverse = AnimTestQuat::From(b.q).Conjugate();
        const AnimTestVec t = inverse.Rotate(AnimTestVec::From(a.t) - AnimTestVec::From(b.t));
        return xform(t.ToFloat4(), (inverse * AnimTestQuat::From(a.q)).Normalized().ToFloat4(), float4(1.0f));
    };

    const int before = heap.live;
    ComputeClipDeltaPoseAndStartX(*m);
    EXPECT_EQ(heap.live, before);
    EXPECT_TRUE(AnimTestNear(m->m_StartX, rootAt(0.2f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(m->m_LeftFootStartX, leftFootAt(0.2f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(m->m_RightFootStartX, rightFootAt(0.2f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(m->m_DeltaPose.m_RootX, delta(rootAt(0.2f), rootAt(0.9f)), 2e-6f));
    EXPECT_TRUE(AnimTestNear(m->m_DeltaPose.m_GoalArray[0].m_X, delta(leftFootAt(0.2f), leftFootAt(0.9f)), 2e-6f));
    EXPECT_TRUE(AnimTestNear(m->m_DeltaPose.m_GoalArray[1].m_X, delta(rightFootAt(0.2f), rightFootAt(0.9f)), 2e-6f));
    // Muscles subtract plainly, start minus stop: muscle 10 is 0.3 at time 0.2 and -0.4 at 0.9,
    // giving 0.7, and the hand muscle is -0.05 minus 0.65, giving -0.7.
    EXPECT_NEAR(m->m_DeltaPose.m_DoFArray[10], at(7, 0.2f) - at(7, 0.9f), 1e-6f);
    EXPECT_NEAR(m->m_DeltaPose.m_LeftHandPose.m_DoFArray[3], at(8, 0.2f) - at(8, 0.9f), 1e-6f);
    EXPECT_EQ(m->m_DeltaPose.m_DoFArray[20], 0.0f); // constant: no change

    // The same measure between other times, into the caller's records and from its allocator.
    HumanPose deltaPose;
    deltaPose.Reset();
    xform rootX, leftX, rightX;
    AnimTestCountingAllocator scratch;
    // The times come as arguments here and differ from the stored 0.2 and 0.9; muscle 10 now gives
    // 0.5 - (-0.5) = 1. The start xforms belong to the first time, 0.
    ComputeClipDeltaPose(*m, 0.0f, 1.0f, deltaPose, rootX, leftX, rightX, scratch);
    EXPECT_EQ(scratch.live, 0);
    EXPECT_TRUE(AnimTestNear(rootX, rootAt(0.0f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(leftX, leftFootAt(0.0f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(rightX, rightFootAt(0.0f), 1e-6f));
    EXPECT_TRUE(AnimTestNear(deltaPose.m_RootX, delta(rootAt(0.0f), rootAt(1.0f)), 2e-6f));
    EXPECT_NEAR(deltaPose.m_DoFArray[10], at(7, 0.0f) - at(7, 1.0f), 1e-6f);
    // The constant's own measurement was left alone.
    EXPECT_TRUE(AnimTestNear(m->m_StartX, rootAt(0.2f), 1e-6f));
}

TEST_F(ClipMuscleSetupTest, EqualStartAndStopPosesGiveANeutralDeltaPose)
{
    // Every humanoid quantity driven by a constant: the pose does not change over the clip.
    std::vector<float> constants;
    // The values are distinct, 0.01 for curve 0, 0.02 for curve 1 and so on, so a quantity read
    // from the wrong curve gives a different number. The rotations they form are not unit
    // quaternions and have to be normalised before the delta can be identity.
    for (int32_t k = 0; k < kHumanoidCurveCount; ++k)
        constants.push_back(0.01f * float(k + 1));
    Clip* probe = MakeClip({}, {}, constants, false);
    ClipMuscleConstant* m = Muscle(*probe);
    ASSERT_NE(m, nullptr);
    for (int32_t k = 0; k < kHumanoidCurveCount; ++k)
        m->m_IndexArray[k] = k;
    m->m_StartTime = 0.1f;
    m->m_StopTime = 0.8f;
    ComputeClipDeltaPoseAndStartX(*m);
    EXPECT_TRUE(AnimTestNear(m->m_DeltaPose.m_RootX, XformIdentity(), 1e-6f));
    for (const HumanGoal& goal : m->m_DeltaPose.m_GoalArray)
        EXPECT_TRUE(AnimTestNear(goal.m_X, XformIdentity(), 1e-6f));
    // Equal floats subtract to exactly 0, whereas the xforms above go through normalising and
    // rotating and need a tolerance.
    for (float v : m->m_DeltaPose.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    for (int32_t i = 0; i < kHandMuscleCount; ++i)
    {
        EXPECT_EQ(m->m_DeltaPose.m_LeftHandPose.m_DoFArray[i], 0.0f);
        EXPECT_EQ(m->m_DeltaPose.m_RightHandPose.m_DoFArray[i], 0.0f);
    }
    const float root[7] = {constants[7], constants[8], constants[9], constants[10], constants[11], constants[12],
                           constants[13]};
    EXPECT_TRUE(AnimTestNear(m->m_StartX, ReferenceXform(root), 1e-6f));
}

// Fails every allocation after the first `budget`, so running out part way can be checked.
class ClipSetupLimitedAllocator final : public AnimationAllocator
{
public:
    explicit ClipSetupLimitedAllocator(int budget) : m_Budget(budget) {}
    // The budget drops on each request, also on refused ones, so once it reaches 0 later requests
    // keep failing. With a budget of 1 the first request passes and the second gets null.
    void* Allocate(size_t size, size_t align) override { return m_Budget-- > 0 ? counting.Allocate(size, align) : nullptr; }
    void Deallocate(void* address) override { counting.Deallocate(address); }
    AnimTestCountingAllocator counting;

private:
    int m_Budget;
};

TEST_F(ClipMuscleSetupTest, RunningOutOfMemoryGivesNoMuscleClipAndKeepsNothing)
{
    Clip* clip = MakeClip({1.0f}, {2.0f}, {3.0f});
    // Creation takes two blocks for this clip. Budget 0 refuses the first and budget 1 the second;
    // in the latter case the block already obtained has to be given back for the live count to be
    // 0.
    for (int budget : {0, 1})
    {
        ClipSetupLimitedAllocator limited(budget);
        EXPECT_EQ(CreateClipMuscleConstantForClip(*clip, limited), nullptr) << budget;
        EXPECT_EQ(limited.counting.live, 0) << budget;
    }
    ClipSetupLimitedAllocator enough(2);
    ClipMuscleConstant* m = CreateClipMuscleConstantForClip(*clip, enough);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_ValueArrayDeltaCount, 3u);
    DestroyClipMuscleConstantDeltas(m, enough);
    EXPECT_EQ(enough.counting.live, 0);
}

TEST_F(ClipMuscleSetupTest, MeasuringWithoutAClipLeavesTheRecord)
{
    ClipMuscleConstant m;
    m.m_MotionStartX = xform(float4(1.0f, 2.0f, 3.0f, 0.0f), QuatIdentity(), float4(1.0f));
    ComputeClipMotionStartStop(m);
    ComputeClipDeltaPoseAndStartX(m);
    EXPECT_TRUE(BitEqual(m.m_MotionStartX.t, float4(1.0f, 2.0f, 3.0f, 0.0f)));
    EXPECT_TRUE(AnimTestNear(m.m_StartX, XformIdentity(), 0.0f));
    // Sampling differs from measuring here: without a clip it still writes identity over what the
    // caller passed in.
    xform root(float4(5.0f), QuatIdentity(), float4(2.0f));
    ClipMemory memory{};
    SampleClipRootX(root, m, memory, 0.5f);
    EXPECT_TRUE(AnimTestNear(root, XformIdentity(), 0.0f));
}
} // namespace
