// Root-motion records: group selection by flags and body mask, weighted sums, override and additive
// blends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Animation/Core/MotionOutput.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// Every xform of the record, in field order.
xform* MotionTestXforms(MotionOutput& m, int i)
{
    // The order is a contract with the moved columns in CopyMovesOnlyTheSelectedGroups. The
    // pointers lead into m, so they stay valid after this local array is gone; i must be 0 to 7.
    xform* all[] = {&m.m_DX, &m.m_MotionX, &m.m_MotionStartX, &m.m_MotionStopX,
                    &m.m_PrevRootX, &m.m_PrevLeftFootX, &m.m_PrevRightFootX, &m.m_TargetX};
    return all[i];
}

// Field i gets x = base + i, so a value that lands in the wrong field is visible. Gravity gets
// base itself.
MotionOutput MotionTestFilled(float base)
{
    MotionOutput m;
    for (int i = 0; i < 8; ++i)
        *MotionTestXforms(m, i) = xform(float4(base + i, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1));
    m.m_GravityWeight = base;
    return m;
}

// A full mask with the root bit or one leg bit removed. A single missing leg muscle is enough to
// lose the whole leg group.
HumanPoseMask MotionTestMask(bool root, bool legs)
{
    HumanPoseMask mask = FullHumanPoseMask();
    if (!root)
        mask.word0 &= ~1u;
    if (!legs)
        mask.word0 &= ~(1u << 23); // body muscle 22, a leg muscle
    return mask;
}

TEST(MotionOutput, ResetGivesIdentitiesAndNoGravity)
{
    // Starts from values that are neither identity nor zero, so a field the reset skipped would
    // show.
    MotionOutput m = MotionTestFilled(5.0f);
    ResetMotionOutput(m);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(AnimTestNear(*MotionTestXforms(m, i), XformIdentity(), 0.0f)) << i;
    EXPECT_EQ(m.m_GravityWeight, 0.0f);
}

TEST(MotionOutput, LegsNeedAllSixteenLegMuscles)
{
    EXPECT_TRUE(HumanPoseMaskHasLegs(FullHumanPoseMask()));
    // The sixteen bits cross the word boundary: 19..31 are the top 13 bits of word0, and 32..34
    // the low 3 of word1.
    for (int bit = 19; bit <= 34; ++bit)
    {
        HumanPoseMask mask = FullHumanPoseMask();
        if (bit < 32)
            mask.word0 &= ~(1u << bit);
        else
            mask.word1 &= ~(1u << (bit - 32));
        EXPECT_FALSE(HumanPoseMaskHasLegs(mask)) << bit;
    }
    // The reverse check: with just the leg bits set the answer is still true, so no other bit is
    // required.
    HumanPoseMask onlyLegs{0, 0};
    for (int bit = 19; bit <= 31; ++bit)
        onlyLegs.word0 |= 1u << bit;
    onlyLegs.word1 = 0x7u; // bits 32 .. 34
    EXPECT_TRUE(HumanPoseMaskHasLegs(onlyLegs));
}

// Which xforms a copy moves, by the flags and the mask.
TEST(MotionOutput, CopyMovesOnlyTheSelectedGroups)
{
    struct Case
    {
        bool rootMotionBone, humanoid, root, legs;
        bool moved[8]; // DX, Motion x3, feet x3, Target
        bool gravity;
    };
    // A root motion bone selects the first four transforms and gravity whatever the mask says. A
    // humanoid selects DX, Target and gravity by the root bit, and the three previous transforms
    // by the legs. With both flags the groups add up, and with neither nothing moves, even under a
    // full mask.
    const Case cases[] = {
        {true, false, false, false, {1, 1, 1, 1, 0, 0, 0, 0}, true},
        {false, true, true, true, {1, 0, 0, 0, 1, 1, 1, 1}, true},
        {false, true, false, true, {0, 0, 0, 0, 1, 1, 1, 0}, false},
        {false, true, true, false, {1, 0, 0, 0, 0, 0, 0, 1}, true},
        {false, false, true, true, {0, 0, 0, 0, 0, 0, 0, 0}, false},
        {true, true, true, true, {1, 1, 1, 1, 1, 1, 1, 1}, true},
    };
    const MotionOutput source = MotionTestFilled(10.0f);
    for (const Case& c : cases)
    {
        // Destination base 0 against source base 10: field i reads 10 + i if it was copied and i
        // if it was left alone.
        MotionOutput d = MotionTestFilled(0.0f);
        MotionOutputCopy(d, source, c.rootMotionBone, c.humanoid, MotionTestMask(c.root, c.legs));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(MotionTestXforms(d, i)->t.x(), (c.moved[i] ? 10.0f : 0.0f) + i) << i;
        EXPECT_EQ(d.m_GravityWeight, c.gravity ? 10.0f : 0.0f);
        // The override blend at full weight and the additive blend select the same groups.
        MotionOutput o = MotionTestFilled(0.0f);
        // The weight is 0.5, so a selected field ends halfway between i and 10 + i, which is 5 +
        // i.
        MotionOutputBlendOverride(o, source, 0.5f, c.rootMotionBone, c.humanoid, MotionTestMask(c.root, c.legs));
        MotionOutput a = MotionTestFilled(0.0f);
        // Rotations are identities and scales are 1, so adding at weight 1 is a plain sum: i + (10
        // + i) = 10 + 2i.
        MotionOutputBlendAdditive(a, source, 1.0f, c.rootMotionBone, c.humanoid, MotionTestMask(c.root, c.legs));
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(MotionTestXforms(o, i)->t.x(), c.moved[i] ? 5.0f + i : float(i)) << i;
            EXPECT_EQ(MotionTestXforms(a, i)->t.x(), c.moved[i] ? 10.0f + 2 * i : float(i)) << i;
        }
    }
}

TEST(MotionOutput, WeightedSumFillsTheMissingWeightWithTheIdentity)
{
    const float4 qa = NormalizeQuat(float4(0.0f, 0.6f, 0.0f, 0.8f));
    const float4 qb = NormalizeQuat(float4(0.5f, 0.0f, 0.0f, 0.5f));
    MotionOutput a = MotionTestFilled(1.0f);
    MotionOutput b = MotionTestFilled(3.0f);
    a.m_DX.q = qa;
    b.m_DX.q = qb;
    // This scale must not reach the result: the sum writes a scale of 1 whatever the sources hold.
    a.m_DX.s = float4(2, 2, 2, 1);
    a.m_GravityWeight = 0.2f;
    b.m_GravityWeight = 0.6f;
    const MotionOutput* sources[] = {&a, &b};
    // The weights add up to 0.6. The missing 0.4 goes to the identity quaternion, while
    // translations are left short: 0.3 * 1 + 0.3 * 3 = 1.2, not 2.
    const float weights[] = {0.3f, 0.3f};
    // Old contents of -5 show that the sum replaces the destination instead of adding to it.
    MotionOutput d = MotionTestFilled(-5.0f);
    MotionOutputWeightedSum(d, sources, weights, 2, true, false, FullHumanPoseMask());
    EXPECT_NEAR(d.m_DX.t.x(), 0.3f * 1.0f + 0.3f * 3.0f, 1e-6f); // not renormalised
    EXPECT_TRUE(AnimTestNear(d.m_DX.q, NormalizeQuat(qa * float4(0.3f) + qb * float4(0.3f) + float4(0, 0, 0, 0.4f)), 1e-6f));
    EXPECT_TRUE(BitEqual(d.m_DX.s, float4(1, 1, 1, 1)));
    // Gravity ignores the weights: (0.2 + 0.6) / 2 = 0.4, where a weighted sum would give 0.24.
    EXPECT_NEAR(d.m_GravityWeight, 0.4f, 1e-6f); // the plain average
    // Unselected groups end cleared, with zero quaternions.
    EXPECT_TRUE(BitEqual(d.m_TargetX.q, float4(0, 0, 0, 0)));
    // A zero quaternion is not a rotation, so a caller must not use the groups it did not select.
    EXPECT_TRUE(BitEqual(d.m_TargetX.t, float4(0, 0, 0, 0)));
    EXPECT_TRUE(BitEqual(d.m_PrevRootX.s, float4(1, 1, 1, 1)));

    // No sources: identity rotations for the selected groups, zero elsewhere.
    MotionOutputWeightedSum(d, sources, weights, 0, true, false, FullHumanPoseMask());
    // With no sources the whole weight is missing, so the identity fills the rotation completely.
    // The gravity average must also give 0 here rather than divide by the count of zero.
    EXPECT_TRUE(BitEqual(d.m_MotionX.q, QuatIdentity()));
    EXPECT_TRUE(BitEqual(d.m_MotionX.t, float4(0, 0, 0, 0)));
    EXPECT_EQ(d.m_GravityWeight, 0.0f);

    // q and -q: aligned against the running sum, never cancelled.
    MotionOutput c = a;
    // A plain sum would be 0.5 * qa - 0.5 * qa = 0, which cannot be normalised. Flipping the
    // second term to the side of the running sum gives qa.
    c.m_DX.q = -qa;
    const MotionOutput* opposite[] = {&a, &c};
    const float halves[] = {0.5f, 0.5f};
    MotionOutputWeightedSum(d, opposite, halves, 2, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(d.m_DX.q, qa, 1e-6f));
}

TEST(MotionOutput, OverrideBlend)
{
    MotionOutput d = MotionTestFilled(0.0f);
    MotionOutput s = MotionTestFilled(4.0f);
    // Scale magnitudes blend geometrically: 1 and 4 at weight 0.5 give sqrt(1 * 4) = 2, where a
    // linear blend would give 2.5. The -1 checks that the sign is handled apart from the
    // magnitude.
    d.m_DX.s = float4(1, -1, 4, 1);
    s.m_DX.s = float4(4, 4, 1, 1);
    const float4 q = NormalizeQuat(float4(0.2f, 0.3f, 0.1f, 0.9f));
    d.m_DX.q = q;
    s.m_DX.q = -q; // the same rotation: the blend keeps it
    d.m_GravityWeight = 0.0f;
    s.m_GravityWeight = 1.0f;
    MotionOutputBlendOverride(d, s, 0.5f, true, false, FullHumanPoseMask());
    EXPECT_NEAR(d.m_DX.t.x(), 2.0f, 1e-6f);
    EXPECT_TRUE(AnimTestNear(d.m_DX.q, q, 1e-6f));
    EXPECT_TRUE(AnimTestNear(d.m_DX.s, float4(2.0f, -2.0f, 2.0f, 1.0f), 1e-6f)); // signs from the destination at 0.5
    EXPECT_NEAR(d.m_GravityWeight, 0.5f, 1e-6f);
    // Full weight copies.
    MotionOutputBlendOverride(d, s, 1.0f, true, false, FullHumanPoseMask());
    // Full weight takes the source bits as they are, with no sign alignment: the result is -q
    // although the destination held q.
    EXPECT_TRUE(BitEqual(d.m_DX.q, -q));
    EXPECT_TRUE(BitEqual(d.m_DX.s, float4(4, 4, 1, 1)));
}

TEST(MotionOutput, AdditiveBlend)
{
    MotionOutput d = MotionTestFilled(0.0f);
    MotionOutput s = MotionTestFilled(0.0f);
    // Sine and cosine of 45 degrees, the half angle of the quarter turn below.
    const float half = std::sqrt(0.5f);
    d.m_DX = xform(float4(1, 0, 0, 0), float4(0, 0, half, half), float4(2, 2, 2, 1)); // quarter turn about z
    // Perfect squares in the scale give exact roots at weight 0.5, and the negative x follows the
    // sign on its own.
    s.m_DX = xform(float4(1, 0, 0, 0), NormalizeQuat(float4(0.3f, 0, 0, 0.9f)), float4(-4, 9, 1, 1));
    const xform before = d.m_DX;
    // w = 0: translation and rotation unchanged, scale times the source's sign.
    MotionOutputBlendAdditive(d, s, 0.0f, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(d.m_DX.t, before.t, 0.0f));
    EXPECT_TRUE(AnimTestNear(d.m_DX.q, before.q, 1e-6f));
    // A magnitude to the power 0 is 1, but the sign is not weighted: 2 * -1 = -2 on x even at
    // weight 0.
    EXPECT_TRUE(BitEqual(d.m_DX.s, float4(-2, 2, 2, 1)));
    // w = 0.5: the source translation scaled and turned by the destination, the rotation partly.
    d.m_DX = before;
    // Scale is multiplied by the source magnitude to the power of the weight, with its sign: x = 2
    // * -sqrt(4) = -4, y = 2 * sqrt(9) = 6, z = 2 * 1 = 2.
    MotionOutputBlendAdditive(d, s, 0.5f, true, false, FullHumanPoseMask());
    EXPECT_TRUE(AnimTestNear(d.m_DX.t, float4(1, 1, 0, 0), 1e-6f)); // 2 * 0.5 * (1, 0, 0) turned onto y
    // The partial turn weights the vector part and keeps w before normalising, which scales the
    // half-angle tangent and not the angle. It multiplies on the right, so the source turn acts in
    // the destination's own frame.
    const AnimTestQuat partial = AnimTestQuat{s.m_DX.q.x() * 0.5, 0, 0, s.m_DX.q.w()}.Normalized();
    EXPECT_TRUE(AnimTestNear(d.m_DX.q, (AnimTestQuat::From(before.q) * partial).Normalized().ToFloat4(), 1e-6f));
    EXPECT_TRUE(AnimTestNear(d.m_DX.s, float4(-4, 6, 2, 1), 1e-5f));
}
}
