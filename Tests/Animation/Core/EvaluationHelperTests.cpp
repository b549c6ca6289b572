// The evaluation helpers: clip-local time, clip curves into values (integer tables bounded), leaf
// blending rules with full-weight copies, skeleton poses to and from values, root motion taken out of
// a bone against a double-precision reference, and layer blending of humanoid poses and motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// Two of each stored kind.
struct HelperValues
{
    // Tests also take their extra arrays from this heap. They must release them before the fixture
    // goes out of scope, because its destructor expects no live allocation.
    AnimTestCountingAllocator heap;
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    HelperValues()
    {
        // Values are stored per kind, so the ten entries become indices 0 and 1 within each of
        // five arrays. Index 1 of the floats, for example, is the eighth entry of this list.
        const uint32_t types[] = {kPositionType, kPositionType, kQuaternionType, kQuaternionType, kScaleType,
                                  kScaleType,    kFloatType,    kFloatType,      kIntType,        kIntType};
        constant = CreateValueArrayConstant(types, 10, heap);
        defaults = CreateValueArray(*constant, heap);
        values = CreateValueArray(*constant, heap);
        mask = CreateValueArrayMask(*constant, heap);
        // Negative defaults (and a scale of 3) cannot be confused with the curve values used
        // below, so a slot that fell back is easy to recognise. Floats become -7 and -8, integers
        // -70 and -71.
        for (uint32_t i = 0; i < 2; ++i)
        {
            defaults->m_PositionValues[i] = float4(-1.0f - i, -2, -3, 0);
            defaults->m_FloatValues[i] = -7.0f - i;
            // The cast keeps the subtraction signed. With the unsigned i, -70 would first be
            // converted to a large unsigned number.
            defaults->m_IntValues[i] = -70 - int32_t(i);
            defaults->m_ScaleValues[i] = float4(3, 3, 3, 1);
        }
    }
    ~HelperValues()
    {
        DestroyValueArrayMask(mask, heap);
        DestroyValueArray(values, heap);
        DestroyValueArray(defaults, heap);
        DestroyValueArrayConstant(constant, heap);
        EXPECT_EQ(heap.live, 0);
    }
};
} // namespace

TEST(EvaluationHelpers, ClipLocalTime)
{
    struct Case
    {
        // The input t is already in units of clip length, not seconds: one unit is one pass
        // through the clip.
        float t, offset;
        bool loop, reverse;
        float normalized, cycles;
    };
    // Without looping the time is clamped to 0..1. With looping the offset is added and whole
    // cycles are cut off towards zero: 1.7 + 0.5 = 2.2 gives 0.2 and 2 cycles, while -1.0 - 0.25 =
    // -1.25 gives -0.25 and -1, not 0.75 and -2. Reversal comes last: 0.4 + 0.35 = 0.75 becomes
    // 0.25.
    const Case cases[] = {
        {1.7f, 0.0f, false, false, 1.0f, 1.0f},  {1.7f, 0.5f, true, false, 0.2f, 2.0f},
        {-0.2f, 0.0f, false, false, 0.0f, -0.0f}, {0.3f, 0.0f, false, true, 0.7f, 0.0f},
        {0.4f, 0.35f, true, true, 0.25f, 0.0f},  {-1.0f, -0.25f, true, false, -0.25f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        float normalized = 0.0f, cycles = 0.0f;
        const float time = ClipLocalTime(c.t, 2.0f, 4.0f, c.offset, c.loop, c.reverse, normalized, cycles);
        EXPECT_NEAR(normalized, c.normalized, 1e-6f);
        // Equality treats -0.0 and 0.0 as the same number, so the third row passes with either
        // sign.
        EXPECT_EQ(cycles, c.cycles);
        // The clip runs from 2 to 4, so the time is 2 + 2 * normalized. The last row gives 1.5,
        // which lies before the clip's start: a negative fraction is passed through, not wrapped.
        EXPECT_NEAR(time, 2.0f + 2.0f * c.normalized, 1e-6f);
    }
}

TEST(EvaluationHelpers, ValuesFromClipOutput)
{
    HelperValues v;
    // Curves: p0 0..2, q0 3..6, s1 7..9, f0 10, i0 11, i1 12; p1, q1, s0, f1 have none.
    std::vector<float> curves = {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6, 2.5f, 3.9f, 7.0f};
    ClipOutput output;
    // The output refers to the vector's storage, so later writes to curves[11] reach the next call
    // without further setup. Resizing the vector would leave this pointer dangling.
    output.m_Values = curves.data();
    // Each entry is the first curve of a value, which then reads as many consecutive curves as its
    // kind needs: three for a position or scale, four for a quaternion, one for a float or
    // integer. kNoClipCurve sends the value to its default.
    uint16_t positions[] = {0, kNoClipCurve}, quaternions[] = {3, kNoClipCurve}, scales[] = {kNoClipCurve, 7},
             floats[] = {10, kNoClipCurve}, integers[] = {11, 12};
    int32_t table[] = {100, 101, 102, 103};
    LayerClipSlot slot;
    slot.m_CurveCount = uint32_t(curves.size());
    slot.m_CurveIndices[kSlotPositions] = positions;
    slot.m_CurveIndices[kSlotQuaternions] = quaternions;
    slot.m_CurveIndices[kSlotScales] = scales;
    slot.m_CurveIndices[kSlotFloats] = floats;
    slot.m_CurveIndices[kSlotIntegers] = integers;
    slot.m_IntegerTable = table;
    slot.m_IntegerTableCount = 4;
    ClipMuscleConstant clip;
    // A marker that differs from the default of -71, so the check below can tell "left unchanged"
    // from "reset to the default".
    v.values->m_IntValues[1] = 55;
    ValuesFromClipOutput(*v.defaults, clip, output, slot, 4, *v.values, *v.mask);

    EXPECT_TRUE(AnimTestNear(v.values->m_PositionValues[0], float4(1, 2, 3, 0), 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_PositionValues[1], v.defaults->m_PositionValues[1], 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_QuaternionValues[0], float4(0.1f, 0.2f, 0.3f, 0.9f), 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_ScaleValues[0], float4(3, 3, 3, 1), 0.0f));
    // A scale's fourth component is filled with 1, a position's with 0; the curves supply just the
    // first three.
    EXPECT_TRUE(AnimTestNear(v.values->m_ScaleValues[1], float4(4, 5, 6, 1), 0.0f));
    EXPECT_EQ(v.values->m_FloatValues[0], 2.5f);
    EXPECT_EQ(v.values->m_FloatValues[1], -8.0f);
    EXPECT_EQ(v.values->m_IntValues[0], 103); // 3.9 reads entry 3
    EXPECT_EQ(v.values->m_IntValues[1], 55);  // entry 7 of a 4-entry table: unchanged
    // Rows are position, quaternion, scale, float and integer; columns are index 0 and 1. The last
    // entry is true although its table lookup was rejected: the mask records that a curve exists,
    // not that a new value was written.
    const bool expected[5][2] = {{true, false}, {true, false}, {false, true}, {true, false}, {true, true}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(v.mask->m_PositionValues[i], expected[0][i]);
        EXPECT_EQ(v.mask->m_QuaternionValues[i], expected[1][i]);
        EXPECT_EQ(v.mask->m_ScaleValues[i], expected[2][i]);
        EXPECT_EQ(v.mask->m_FloatValues[i], expected[3][i]);
        EXPECT_EQ(v.mask->m_IntValues[i], expected[4][i]);
    }

    // Entry numbers outside the table, and a curve index past the clip's curves.
    const float outside[] = {-1.0f, -3.5f, 4.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    for (float entry : outside)
    {
        curves[11] = entry;
        // The marker is written again for each entry so that one wrong lookup cannot hide behind
        // the result of the one before.
        v.values->m_IntValues[0] = 9;
        ValuesFromClipOutput(*v.defaults, clip, output, slot, 4, *v.values, *v.mask);
        EXPECT_EQ(v.values->m_IntValues[0], 9) << entry;
    }
    // Together with the rejected -1.0 this fixes the lower bound: anything above -1 truncates
    // towards zero and still finds an entry. At the other end 3.9 is accepted and 4.0 is not.
    curves[11] = -0.5f; // truncates to entry 0
    ValuesFromClipOutput(*v.defaults, clip, output, slot, 4, *v.values, *v.mask);
    EXPECT_EQ(v.values->m_IntValues[0], 100);
    // Valid curves are now 0 to 11. An integer whose curve index is too high counts as having no
    // curve, so it takes the default -71 and a false mask, unlike an entry outside the table,
    // which kept its old value.
    slot.m_CurveCount = 12; // the scale's curves 7..9 fit, integer curve 12 does not
    ValuesFromClipOutput(*v.defaults, clip, output, slot, 4, *v.values, *v.mask);
    EXPECT_EQ(v.values->m_IntValues[1], -71);
    EXPECT_FALSE(v.mask->m_IntValues[1]);
    // The first scale curve, 7, is still below 9, but the value needs 7, 8 and 9. The bound
    // applies to the whole group, so no partly read scale results.
    slot.m_CurveCount = 9; // the scale's three curves 7..9 no longer fit
    ValuesFromClipOutput(*v.defaults, clip, output, slot, 4, *v.values, *v.mask);
    EXPECT_FALSE(v.mask->m_ScaleValues[1]);
    EXPECT_TRUE(AnimTestNear(v.values->m_ScaleValues[1], float4(3, 3, 3, 1), 0.0f));
}

TEST(EvaluationHelpers, ValuesFromClipDeltas)
{
    HelperValues v;
    ClipMuscleConstant clip;
    ValueDelta deltas[8];
    // Entry i starts at i and stops at 10 + i, so a result shows directly which curve and which
    // end it was read from.
    for (uint32_t i = 0; i < 8; ++i)
        deltas[i] = {float(i), 10.0f + float(i)};
    clip.m_ValueArrayDelta = deltas;
    clip.m_ValueArrayDeltaCount = 8;
    // The position uses deltas 0 to 2, the first quaternion 3 to 6 and the first float 7. Scales
    // and integers are given no index array, although the mask is on for them.
    uint16_t positions[] = {0, kNoClipCurve}, quaternions[] = {3, 4}, floats[] = {7, 5};
    LayerClipSlot slot;
    slot.m_CurveCount = 8;
    slot.m_CurveIndices[kSlotPositions] = positions;
    slot.m_CurveIndices[kSlotQuaternions] = quaternions;
    slot.m_CurveIndices[kSlotFloats] = floats;
    ValueArrayMaskSet(*v.mask, true);
    // The second quaternion and float have curve indices that fit in the eight deltas, so the mask
    // alone keeps them out. Without it the float would read 5 instead of the expected 0.
    v.mask->m_QuaternionValues[1] = false;
    v.mask->m_FloatValues[1] = false;
    ValueArray* stop = CreateValueArray(*v.constant, v.heap);
    // One call fills two arrays: the start of each delta goes to the values and the stop to the
    // last argument, both filtered by the same mask.
    ValuesFromClipDeltas(clip, slot, *v.mask, *v.values, *stop);
    EXPECT_TRUE(AnimTestNear(v.values->m_PositionValues[0], float4(0, 1, 2, 0), 0.0f));
    EXPECT_TRUE(AnimTestNear(stop->m_PositionValues[0], float4(10, 11, 12, 0), 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_QuaternionValues[0], float4(3, 4, 5, 6), 0.0f));
    EXPECT_TRUE(AnimTestNear(stop->m_QuaternionValues[0], float4(13, 14, 15, 16), 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_QuaternionValues[1], float4(0, 0, 0, 1), 0.0f)); // masked out
    EXPECT_EQ(v.values->m_FloatValues[0], 7.0f);
    EXPECT_EQ(stop->m_FloatValues[0], 17.0f);
    EXPECT_EQ(v.values->m_FloatValues[1], 0.0f);
    DestroyValueArray(stop, v.heap);
}

TEST(EvaluationHelpers, BlendLeafValues)
{
    HelperValues v;
    ValueArray* a = CreateValueArray(*v.constant, v.heap);
    ValueArray* b = CreateValueArray(*v.constant, v.heap);
    ValueArray* copy = CreateValueArray(*v.constant, v.heap);
    ValueArrayMask* copyMask = CreateValueArrayMask(*v.constant, v.heap);
    a->m_PositionValues[0] = float4(1, 0, 0, 0);
    b->m_PositionValues[0] = float4(0, 4, 0, 0);
    a->m_FloatValues[1] = 2.0f;
    b->m_FloatValues[1] = 6.0f;
    // Every slot is switched on, so the blending rules decide the results and no value is skipped
    // because of the mask.
    ValueArrayMaskSet(*v.mask, true);
    ValueArray* sources[] = {a, b};

    // No source: the defaults.
    EXPECT_FALSE(BlendLeafValues(*v.defaults, *v.mask, sources, nullptr, 0, *v.values, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(v.values->m_FloatValues[0], -7.0f);
    // One source of (nearly) full weight is copied exactly.
    a->m_FloatValues[0] = 0.123456789f;
    const float nearlyOne = 1.0000005f;
    // The two optional outputs receive the same values and mask as the main destination.
    EXPECT_FALSE(BlendLeafValues(*v.defaults, *v.mask, sources, &nearlyOne, 1, *v.values, copy, copyMask, nullptr, false));
    EXPECT_EQ(v.values->m_FloatValues[0], a->m_FloatValues[0]);
    EXPECT_EQ(copy->m_FloatValues[0], a->m_FloatValues[0]);
    EXPECT_TRUE(copyMask->m_FloatValues[0]);
    // With a substitute the values are already in place: nothing blended.
    v.values->m_FloatValues[0] = 42.0f;
    EXPECT_TRUE(BlendLeafValues(*v.defaults, *v.mask, sources, &nearlyOne, 1, *v.values, nullptr, nullptr, v.values, false));
    EXPECT_EQ(v.values->m_FloatValues[0], 42.0f);
    // Two sources: the weighted average, the substitute standing in for the first and restored after.
    const float weights[] = {0.25f, 0.75f};
    BlendLeafValues(*v.defaults, *v.mask, sources, weights, 2, *v.values, nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(AnimTestNear(v.values->m_PositionValues[0], float4(0.25f, 3.0f, 0, 0), 1e-6f));
    EXPECT_NEAR(v.values->m_FloatValues[1], 5.0f, 1e-6f);
    ValueArray* substitute = CreateValueArray(*v.constant, v.heap);
    // The substitute replaces the first source's 2 with 10 at the same weight, so the average
    // rises from 5 to 2.5 + 4.5 = 7.
    substitute->m_FloatValues[1] = 10.0f;
    BlendLeafValues(*v.defaults, *v.mask, sources, weights, 2, *v.values, nullptr, nullptr, substitute, false);
    EXPECT_NEAR(v.values->m_FloatValues[1], 0.25f * 10.0f + 0.75f * 6.0f, 1e-5f);
    EXPECT_EQ(sources[0], a);
    DestroyValueArray(substitute, v.heap);
    DestroyValueArrayMask(copyMask, v.heap);
    DestroyValueArray(copy, v.heap);
    DestroyValueArray(b, v.heap);
    DestroyValueArray(a, v.heap);
}

TEST(EvaluationHelpers, SkeletonPoseToAndFromValues)
{
    HelperValues v;
    // This heap is separate from the fixture's and is checked at the end of the test, so a leak in
    // skeletons or poses is not mixed up with one in the value arrays.
    AnimTestCountingAllocator heap;
    Skeleton* skeleton = CreateSkeleton(3, 0, heap);
    for (int32_t i = 0; i < 3; ++i)
        skeleton->m_Node[i].m_ParentId = i - 1;
    SkeletonPose* defaults = CreateSkeletonPose(*skeleton, heap);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, heap);
    std::mt19937 rng(5);
    for (uint32_t i = 0; i < 3; ++i)
        defaults->m_X[i] = AnimTestRandomXform(rng);
    // Each triple holds a node's value indices for position, rotation and scale; -1 means that
    // part comes from the default pose. Node 1 thus takes position 1 and scale 1 but its default
    // rotation.
    const SkeletonValueTriple triples[] = {{0, 0, -1}, {1, -1, 1}, {-1, 1, 0}};
    v.values->m_PositionValues[0] = float4(1, 1, 1, 0);
    v.values->m_PositionValues[1] = float4(2, 2, 2, 0);
    v.values->m_QuaternionValues[1] = float4(0, 0.6f, 0, 0.8f);
    v.values->m_ScaleValues[0] = float4(5, 5, 5, 1);
    v.values->m_ScaleValues[1] = float4(6, 6, 6, 1);

    const int32_t filter[] = {-1, -1, 4}; // node 2 belongs to someone else
    // With the last argument true the root is left out, and a filter entry other than -1 leaves
    // that node out too. Both keep the identity the pose was created with; they are not set to
    // their defaults.
    SkeletonPoseFromValues(*skeleton, *defaults, *v.values, triples, *pose, filter, true);
    EXPECT_TRUE(AnimTestNear(pose->m_X[0], XformIdentity(), 0.0f)); // root skipped
    EXPECT_TRUE(AnimTestNear(pose->m_X[1], xform(float4(2, 2, 2, 0), defaults->m_X[1].q, float4(6, 6, 6, 1)), 0.0f));
    EXPECT_TRUE(AnimTestNear(pose->m_X[2], XformIdentity(), 0.0f));
    // A null filter admits all three nodes and false includes the root, so this run checks the two
    // nodes that were skipped before.
    SkeletonPoseFromValues(*skeleton, *defaults, *v.values, triples, *pose, nullptr, false);
    EXPECT_TRUE(AnimTestNear(pose->m_X[0], xform(float4(1, 1, 1, 0), float4(0, 0, 0, 1), defaults->m_X[0].s), 0.0f));
    EXPECT_TRUE(AnimTestNear(pose->m_X[2], xform(defaults->m_X[2].t, float4(0, 0.6f, 0, 0.8f), float4(5, 5, 5, 1)), 0.0f));

    // Back into values: each slot from its node.
    for (uint32_t i = 0; i < 3; ++i)
        pose->m_X[i] = AnimTestRandomXform(rng);
    // The reverse direction uses the same triples. The node parts marked -1, such as the root's
    // scale, have no slot and are dropped, which is why the checks cover six values for three
    // nodes.
    ValuesFromSkeletonPose(3, *pose, triples, *v.values);
    EXPECT_TRUE(AnimTestNear(v.values->m_PositionValues[0], pose->m_X[0].t, 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_PositionValues[1], pose->m_X[1].t, 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_QuaternionValues[0], pose->m_X[0].q, 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_QuaternionValues[1], pose->m_X[2].q, 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_ScaleValues[0], pose->m_X[2].s, 0.0f));
    EXPECT_TRUE(AnimTestNear(v.values->m_ScaleValues[1], pose->m_X[1].s, 0.0f));
    DestroySkeletonPose(pose, heap);
    DestroySkeletonPose(defaults, heap);
    DestroySkeleton(skeleton, heap);
    EXPECT_EQ(heap.live, 0);
}

// Avatar root - hips - bone (the root-motion bone, avatar node 2) with an extra avatar node between
// in the avatar's numbering; the bone's values are re-expressed so its global placement is kept when
// the root takes the motion X.
TEST(EvaluationHelpers, RemoveRootMotionFromBoneKeepsTheBoneInPlace)
{
    AnimTestCountingAllocator heap;
    const uint32_t types[] = {kPositionType, kPositionType, kQuaternionType, kQuaternionType, kScaleType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 5, heap);
    ValueArray* values = CreateValueArray(*constant, heap);
    Skeleton* avatarSkeleton = CreateSkeleton(4, 0, heap);
    const int32_t avatarParents[] = {-1, 0, 0, 2};
    for (uint32_t i = 0; i < 4; ++i)
    {
        avatarSkeleton->m_Node[i].m_ParentId = avatarParents[i];
        avatarSkeleton->m_ID[i] = 50 + i;
    }
    Skeleton* chain = CreateSkeleton(3, 0, heap);
    // The chain leaves out ID 51, so its node numbers differ from the avatar's: the bone is node 2
    // of the chain but node 3 of the avatar. IDs are what links the two.
    const uint32_t chainIDs[] = {50, 52, 53};
    for (uint32_t i = 0; i < 3; ++i)
    {
        chain->m_Node[i].m_ParentId = int32_t(i) - 1;
        chain->m_ID[i] = chainIDs[i];
    }
    SkeletonPose* bind = CreateSkeletonPose(*avatarSkeleton, heap);
    std::mt19937 rng(9);
    for (uint32_t i = 0; i < 4; ++i)
        bind->m_X[i] = AnimTestRandomXform(rng);
    AvatarConstant* avatar = CreateAvatarConstant(avatarSkeleton, bind, nullptr, nullptr, chain, 3, XformIdentity(), heap);
    // The rest of the test relies on this mapping, so a mismatch stops it here. Using the chain
    // index directly would pick the hips' triple in place of the bone's.
    ASSERT_EQ(avatar->m_RootMotionSkeletonIndexArray[2], 3);
    // Node 2 (hips) is animated in position only, node 3 (the bone) in position and rotation, with a scale.
    const SkeletonValueTriple triples[] = {{}, {}, {0, -1, -1}, {1, 1, 0}};
    ControllerBindings bindings;
    bindings.m_Avatar = avatar;
    bindings.m_SkeletonTQSMap = triples;
    // The hips have no rotation or scale value, so the reference takes those parts from the bind
    // pose, as the function must when it rebuilds the chain.
    const xform hips(float4(0.3f, 1.0f, -0.2f, 0), bind->m_X[2].q, bind->m_X[2].s);
    const xform bone(float4(0.1f, 0.5f, 0.2f, 0), AnimTestRandomQuat(rng), float4(1.5f, 0.8f, 1.2f, 1));
    values->m_PositionValues[0] = hips.t;
    values->m_PositionValues[1] = bone.t;
    values->m_QuaternionValues[1] = bone.q;
    values->m_ScaleValues[0] = bone.s;
    SkeletonPose* local = CreateSkeletonPose(*chain, heap);
    SkeletonPose* global = CreateSkeletonPose(*chain, heap);
    const xform rootX = AnimTestRandomXform(rng);
    // The values are changed in place, while the two poses are working space sized for the chain.
    // The bone's new local transform has to undo the root and hips above it: inverse(rootX * hips)
    // * hips * bone.
    RemoveRootMotionFromBone(bindings, rootX, *values, *local, *global);

    const xform before = AnimTestCompose(hips, bone); // under an identity root
    const xform after = AnimTestCompose(AnimTestCompose(rootX, hips), xform(values->m_PositionValues[1],
                                                                            values->m_QuaternionValues[1],
                                                                            values->m_ScaleValues[0]));
    // The bone's global position and rotation must match the state before the call, within a
    // tolerance for single-precision rounding. Its scale is not compared.
    EXPECT_TRUE(AnimTestNear(after.t, before.t, 2e-4f));
    EXPECT_TRUE(AnimTestSameRotation(after.q, before.q, 2e-5f));
    // The correction goes into the bone alone. Changing the hips as well would move everything
    // else that hangs from them.
    EXPECT_TRUE(AnimTestNear(values->m_PositionValues[0], hips.t, 0.0f)); // the hips keep their value
    EXPECT_TRUE(AnimTestNear(local->m_X[0], XformIdentity(), 0.0f));
    DestroySkeletonPose(global, heap);
    DestroySkeletonPose(local, heap);
    // The avatar refers to the skeletons and the bind pose without owning them, so it goes first
    // and they are released one by one afterwards.
    DestroyAvatarConstant(avatar, heap);
    DestroySkeletonPose(bind, heap);
    DestroySkeleton(chain, heap);
    DestroySkeleton(avatarSkeleton, heap);
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(constant, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(EvaluationHelpers, LayerBlendingOfPosesAndMotion)
{
    Human human;
    human.m_HasLeftHand = false;
    human.m_HasRightHand = true;
    HumanPose layerPose, full, massCenter;
    // Muscle values rise with the index, so a mix-up of muscles would show. Muscle 7, used in the
    // checks, is 0.5 + 0.07 = 0.57.
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        layerPose.m_DoFArray[k] = 0.5f + 0.01f * float(k);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        layerPose.m_LeftHandPose.m_DoFArray[k] = layerPose.m_RightHandPose.m_DoFArray[k] = 0.8f;
    layerPose.m_RootX.t = float4(1, 2, 3, 0);

    // Layer 0 is copied whatever its weight.
    BlendLayerHumanPose(human, layerPose, FullHumanPoseMask(), 0, 0.0f, false, full, massCenter);
    EXPECT_EQ(full.m_DoFArray[7], layerPose.m_DoFArray[7]);
    EXPECT_EQ(massCenter.m_DoFArray[7], layerPose.m_DoFArray[7]);
    // Layer 0 copies the left hand even though the human has none; the check for existing hands
    // matters when later layers are blended.
    EXPECT_EQ(full.m_LeftHandPose.m_DoFArray[0], 0.8f);

    HumanPose second;
    second.m_DoFArray[7] = -1.0f;
    second.m_LeftHandPose.m_DoFArray[0] = second.m_RightHandPose.m_DoFArray[0] = -0.2f;
    // Weight 0 changes nothing.
    BlendLayerHumanPose(human, second, FullHumanPoseMask(), 1, 0.0f, false, full, massCenter);
    EXPECT_EQ(full.m_DoFArray[7], layerPose.m_DoFArray[7]);
    // Override 0.5 without the root bit: the full pose only, the missing left hand untouched.
    HumanPoseMask noRoot = FullHumanPoseMask();
    // Bit 0 of the first word stands for the root. Clearing it on a copy leaves the body and hand
    // bits of the full mask as they were.
    noRoot.word0 &= ~1u;
    BlendLayerHumanPose(human, second, noRoot, 1, 0.5f, false, full, massCenter);
    // Halfway from 0.57 to -1 is -0.215. The right hand moves from 0.8 towards -0.2 and reaches
    // 0.3 by the same rule.
    EXPECT_NEAR(full.m_DoFArray[7], 0.5f * (layerPose.m_DoFArray[7] - 1.0f), 1e-6f);
    EXPECT_EQ(massCenter.m_DoFArray[7], layerPose.m_DoFArray[7]);
    EXPECT_EQ(full.m_LeftHandPose.m_DoFArray[0], 0.8f);
    EXPECT_NEAR(full.m_RightHandPose.m_DoFArray[0], 0.3f, 1e-6f);
    // With the root bit the mass-center pose follows.
    BlendLayerHumanPose(human, second, FullHumanPoseMask(), 2, 0.5f, false, full, massCenter);
    // The mass-center pose was skipped by the previous blend and still held 0.57, so it reaches
    // -0.215 now. The full pose has been blended twice by this point and is no longer equal to it.
    EXPECT_NEAR(massCenter.m_DoFArray[7], 0.5f * (layerPose.m_DoFArray[7] - 1.0f), 1e-6f);

    // Motion: layer 0 copied whole, a weight-0 layer leaves it, a later override blends toward it.
    MotionOutput a, out;
    ResetMotionOutput(a);
    // The output is read as well as written by later layers, so it needs a defined starting state
    // before the first blend.
    ResetMotionOutput(out);
    a.m_DX.t = float4(0, 0, 2, 0);
    a.m_GravityWeight = 1.0f;
    a.m_TargetX.t = float4(5, 0, 0, 0);
    BlendLayerMotion(a, 0, 0.0f, false, out, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(out.m_TargetX.t, a.m_TargetX.t, 0.0f));
    EXPECT_EQ(out.m_GravityWeight, 1.0f);
    MotionOutput b;
    ResetMotionOutput(b);
    BlendLayerMotion(b, 1, 0.0f, false, out, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(out.m_DX.t, float4(0, 0, 2, 0), 0.0f));
    // The second motion still has its reset displacement of zero, so half weight brings z from 2
    // to 1.
    BlendLayerMotion(b, 1, 0.5f, false, out, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(out.m_DX.t, float4(0, 0, 1, 0), 1e-6f));

    // Leaf rules: one full-weight source is copied, two are summed by weight.
    const MotionOutput* sources[] = {&a, &b};
    const float one = 1.0f, halves[] = {0.5f, 0.5f};
    MotionOutput leaf, copy;
    ResetMotionOutput(leaf);
    ResetMotionOutput(copy);
    // The count of 1 means that the second source is not read. The optional copy receives the full
    // motion of the first.
    BlendLeafMotions(sources, &one, 1, leaf, &copy, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(copy.m_DX.t, float4(0, 0, 2, 0), 0.0f));
    // The copy may be null when it is not wanted. The sum is 0.5 * 2 + 0.5 * 0 = 1.
    BlendLeafMotions(sources, halves, 2, leaf, nullptr, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(leaf.m_DX.t, float4(0, 0, 1, 0), 1e-6f));
    const HumanPose* poses[] = {&layerPose, &second};
    HumanPose blended, poseCopy;
    BlendLeafHumanPoses(poses, halves, 2, blended, &poseCopy);
    EXPECT_NEAR(blended.m_DoFArray[7], 0.5f * (layerPose.m_DoFArray[7] - 1.0f), 1e-6f);
    // The pose copy is filled on the averaging path too, not just when a single source is copied,
    // and it equals the blended result exactly.
    EXPECT_EQ(poseCopy.m_DoFArray[7], blended.m_DoFArray[7]);
}
