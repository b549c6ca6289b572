// The value blending kernels slot kind by slot kind, against the formulas written out in scalar form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/ValueArrayBlend.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// One slot of every kind, plus a second float and a bool.
class ValueArrayBlendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seven entries but two are floats, so slots are numbered within a kind: the float entries
        // become float slots 0 and 1 and the other kinds get slot 0. The tests below index the
        // value arrays by these slots, not by entry.
        const uint32_t types[] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kFloatType, kIntType, kBoolType};
        constant = CreateValueArrayConstant(types, 7, heap);
    }
    // gtest runs this after a failed ASSERT too, so whatever the helpers registered is still
    // released. The arrays, masks and constant go back through the heap that made them, before
    // that member is destroyed.
    void TearDown() override
    {
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, heap);
        for (ValueArray* v : arrays)
            DestroyValueArray(v, heap);
        DestroyValueArrayConstant(constant, heap);
    }
    // Fills every slot the layout has, so no test depends on initial values. The fixture owns the
    // result: tests keep the raw pointer but must not destroy it, because TearDown does.
    ValueArray* Values(const float4& p, const float4& q, const float4& s, float f0, float f1, int32_t i, bool b = false)
    {
        ValueArray* v = CreateValueArray(*constant, heap);
        arrays.push_back(v);
        v->m_PositionValues[0] = p;
        v->m_QuaternionValues[0] = q;
        v->m_ScaleValues[0] = s;
        v->m_FloatValues[0] = f0;
        v->m_FloatValues[1] = f1;
        v->m_IntValues[0] = i;
        v->m_BoolValues[0] = b;
        return v;
    }
    // Sets every flag the mask holds to the same value. Tests that need a mixed mask clear single
    // flags afterwards. The pointer is owned by the fixture, like those from Values.
    ValueArrayMask* Mask(bool flag)
    {
        ValueArrayMask* m = CreateValueArrayMask(*constant, heap);
        ValueArrayMaskSet(*m, flag);
        masks.push_back(m);
        return m;
    }

    AnimationHeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
};

// Normalising here lets the tests write rough components such as (0.1, 0.2, -0.3, 0.9). The
// expected values use the same normalised result, so rounding in the literals cannot cause a
// mismatch.
float4 BlendTestQuat(float x, float y, float z, float w)
{
    return NormalizeQuat(float4(x, y, z, w));
}

TEST_F(ValueArrayBlendTest, SubtractGivesTheDifferenceFromTheReference)
{
    const float4 rq = BlendTestQuat(0.1f, 0.2f, -0.3f, 0.9f);
    const float4 vq = BlendTestQuat(-0.4f, 0.1f, 0.2f, 0.8f);
    ValueArray* r = Values(float4(1, 2, 3, 0), rq, float4(2, 4, -1, 1), 1.5f, 7.0f, 3, true);
    ValueArray* v = Values(float4(4, 4, 4, 0), vq, float4(1, 2, 3, 1), 2.0f, 8.0f, 5, false);
    ValueArrayMask* m = Mask(true);
    // The second float differs from its reference, 8 against 7, so a kernel that ignored the flag
    // would leave 1 instead of 8.
    m->m_FloatValues[1] = false;
    // The result replaces the second argument. Positions and floats become v - r, e.g. 4 - 1 = 3,
    // quaternions conjugate(r) * v, and scales the ratio v / r: 1/2, 2/4 and 3/-1 give 0.5, 0.5
    // and -3.
    ValueArraySubtract(*r, *v, *m);
    EXPECT_TRUE(BitEqual(v->m_PositionValues[0], float4(3, 2, 1, 0)));
    EXPECT_TRUE(AnimTestNear(v->m_QuaternionValues[0],
                             (AnimTestQuat::From(rq).Conjugate() * AnimTestQuat::From(vq)).Normalized().ToFloat4(), 1e-6f));
    EXPECT_TRUE(BitEqual(v->m_ScaleValues[0], float4(0.5f, 0.5f, -3.0f, 1.0f)));
    EXPECT_EQ(v->m_FloatValues[0], 0.5f);
    EXPECT_EQ(v->m_FloatValues[1], 8.0f); // masked out
    // The flag for this slot is set, yet the integer stays 5 instead of becoming 5 - 3 = 2:
    // integers take no part in the subtraction. The bool below likewise keeps its own false
    // although the reference holds true.
    EXPECT_EQ(v->m_IntValues[0], 5);
    EXPECT_FALSE(v->m_BoolValues[0]);
}

TEST_F(ValueArrayBlendTest, AddDeltaAddsTheWeightedDifference)
{
    const float4 aq = BlendTestQuat(0.0f, 0.0f, 0.6f, 0.8f);
    const float4 bq = BlendTestQuat(0.0f, 0.0f, 0.0f, 1.0f);
    const float4 oq = BlendTestQuat(0.3f, 0.0f, 0.0f, 0.95f);
    ValueArray* a = Values(float4(2, 0, 0, 0), aq, float4(4, -8, 1, 1), 3.0f, 0, 1);
    ValueArray* b = Values(float4(1, 0, 0, 0), bq, float4(1, 2, 1, 1), 1.0f, 0, 2);
    ValueArray* o = Values(float4(0, 5, 0, 0), oq, float4(1, 1, 2, 1), 10.0f, 0, 9);
    const float w = 0.5f;
    // Computes o + w * (a - b) in place: the position x is 0 + 0.5 * (2 - 1) = 0.5 and the float
    // 10 + 0.5 * (3 - 1) = 11. The integer keeps 9, since there is no weighted integer difference.
    ValueArrayAddDelta(*a, *b, *o, w, *Mask(true));
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(0.5f, 5, 0, 0)));
    EXPECT_EQ(o->m_FloatValues[0], 11.0f);
    EXPECT_EQ(o->m_IntValues[0], 9);
    // Half of a 73.7 degree turn about z, after o.
    const AnimTestQuat delta = AnimTestQuat::From(bq).Conjugate() * AnimTestQuat::From(aq);
    // The weight scales the vector lanes and leaves w alone, so (0, 0, 0.6, 0.8) becomes (0, 0,
    // 0.3, 0.8) before normalising. That is near half the angle but not a true slerp, and the
    // kernel has to match this form.
    const AnimTestQuat half = AnimTestQuat{delta.x * w, delta.y * w, delta.z * w, delta.w}.Normalized();
    EXPECT_TRUE(AnimTestNear(o->m_QuaternionValues[0], (AnimTestQuat::From(oq) * half).Normalized().ToFloat4(), 1e-6f));
    // Ratios 4, -4, 1: |r|^0.5 with the ratio's sign.
    EXPECT_TRUE(AnimTestNear(o->m_ScaleValues[0], float4(2.0f, -2.0f, 2.0f, 1.0f), 1e-6f));
}

TEST_F(ValueArrayBlendTest, OverrideLayerAtFullHalfAndJustAboveHalfWeight)
{
    // Length is the square root of 8, not 1, so the full-weight check can tell a plain copy from a
    // path that normalises its output.
    const float4 unnormalised(0.0f, 0.0f, 2.0f, 2.0f);
    ValueArray* d = Values(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 0.0f, 0.0f, 0);
    ValueArray* x = Values(float4(4, 0, 0, 0), unnormalised, float4(-4, 9, 1, 1), 8.0f, 8.0f, 7, true);
    ValueArray* base = Values(float4(2, 0, 0, 0), QuatIdentity(), float4(1, -1, 4, 1), 2.0f, 2.0f, 3);
    ValueArrayMask* layer = Mask(true);

    // w = 1: the input itself, the quaternion not normalised.
    ValueArray* o = Values(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 0, 0, 0);
    // The layer blend works in place on o, so the base has to be restored before each new weight.
    // Otherwise the second blend would start from the first one's result.
    ValueArrayCopy(*base, *o);
    // With all flags false every slot counts as already written, and the blend starts from o
    // rather than from the defaults d. The position at half weight shows it: (2 + 4) / 2 = 3,
    // where starting from d would give 2.
    ValueArrayMask* untouched = Mask(false);
    ValueArrayBlendLayer(*d, *x, *layer, 1.0f, false, *o, *untouched);
    EXPECT_TRUE(BitEqual(o->m_QuaternionValues[0], unnormalised));
    EXPECT_TRUE(BitEqual(o->m_ScaleValues[0], float4(-4, 9, 1, 1)));
    EXPECT_EQ(o->m_IntValues[0], 7);
    EXPECT_FALSE(o->m_BoolValues[0]); // bools are never blended

    // w = 0.5: scales take the base's sign, integers keep the base.
    ValueArrayCopy(*base, *o);
    ValueArrayBlendLayer(*d, *x, *layer, 0.5f, false, *o, *untouched);
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(3, 0, 0, 0)));
    EXPECT_EQ(o->m_FloatValues[0], 5.0f);
    EXPECT_EQ(o->m_IntValues[0], 3);
    // Scales blend geometrically on magnitudes, |base|^(1-w) * |x|^w, and the sign is chosen
    // separately. A linear mix of 1 and -4 would pass through zero and flatten the object.
    const float4 s = o->m_ScaleValues[0];
    EXPECT_NEAR(s.x(), 2.0f, 1e-6f);  // sqrt(1 * 4), base sign +
    EXPECT_NEAR(s.y(), -3.0f, 1e-6f); // sqrt(1 * 9), base sign -
    EXPECT_NEAR(s.z(), 2.0f, 1e-6f);
    const AnimTestQuat nx = AnimTestQuat::From(unnormalised);
    // Built from the raw input, so the kernel must not normalise x before mixing: identity and (0,
    // 0, 2, 2) give (0, 0, 1, 1.5), and only that sum is normalised.
    const AnimTestQuat mid = AnimTestQuat{nx.x * 0.5, nx.y * 0.5, nx.z * 0.5, 0.5 + nx.w * 0.5}.Normalized();
    EXPECT_TRUE(AnimTestNear(o->m_QuaternionValues[0], mid.ToFloat4(), 1e-6f));

    // w = 0.51: integers take the input, scales the input's sign.
    ValueArrayCopy(*base, *o);
    // Just past one half the discrete choices switch sides: the integer goes from 3 to 7, and the
    // scale signs follow x, so lane x turns negative and lane y positive. Exactly 0.5 still
    // belongs to the base.
    ValueArrayBlendLayer(*d, *x, *layer, 0.51f, false, *o, *untouched);
    EXPECT_EQ(o->m_IntValues[0], 7);
    EXPECT_LT(o->m_ScaleValues[0].x(), 0.0f);
    EXPECT_GT(o->m_ScaleValues[0].y(), 0.0f);
    EXPECT_NEAR(o->m_ScaleValues[0].x(), -std::pow(1.0f, 0.49f) * std::pow(4.0f, 0.51f), 1e-5f);
}

TEST_F(ValueArrayBlendTest, UntouchedSlotsBlendAgainstTheDefaults)
{
    ValueArray* d = Values(float4(10, 0, 0, 0), QuatIdentity(), float4(2, 2, 2, 1), 100.0f, 50.0f, 4);
    ValueArray* x = Values(float4(20, 0, 0, 0), QuatIdentity(), float4(2, 2, 2, 1), 200.0f, 60.0f, 5);
    // The odd negative values stand for stale content left in the output. Any of them leaking into
    // a slot flagged as untouched would show up in the expectations.
    ValueArray* o = Values(float4(-1, -1, -1, 0), QuatIdentity(), float4(3, 3, 3, 1), -1.0f, -2.0f, -3);
    ValueArrayMask* layer = Mask(true);
    layer->m_FloatValues[1] = false;
    ValueArrayMask* untouched = Mask(true);
    // A slot inside the layer that is still flagged starts from d: position 10 + 0.25 * (20 - 10)
    // = 12.5 and float 100 + 0.25 * 100 = 125. The blend then clears the flag, which is how later
    // layers know there is a value to build on.
    ValueArrayBlendLayer(*d, *x, *layer, 0.25f, false, *o, *untouched);
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(12.5f, 0, 0, 0))); // from the default, not the stale -1
    EXPECT_EQ(o->m_FloatValues[0], 125.0f);
    // A weight of 0.25 keeps the base integer, and for an untouched slot the base is the default
    // 4, not the stale -3.
    EXPECT_EQ(o->m_IntValues[0], 4);
    EXPECT_FALSE(untouched->m_PositionValues[0]);
    EXPECT_FALSE(untouched->m_FloatValues[0]);
    EXPECT_FALSE(untouched->m_IntValues[0]);
    // The slot outside the layer keeps both its value and its flag.
    EXPECT_EQ(o->m_FloatValues[1], -2.0f);
    EXPECT_TRUE(untouched->m_FloatValues[1]);
    // A second layer now blends over what the first wrote.
    ValueArrayBlendLayer(*d, *x, *layer, 0.5f, false, *o, *untouched);
    // The flags are now clear, so the base is the earlier 12.5: 12.5 + 0.5 * (20 - 12.5) = 16.25.
    // Starting from the default again would give 15.
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(16.25f, 0, 0, 0)));
}

TEST_F(ValueArrayBlendTest, AdditiveLayer)
{
    const float4 xq = BlendTestQuat(0.0f, 0.6f, 0.0f, 0.8f);
    const float4 bq = BlendTestQuat(0.2f, 0.0f, 0.1f, 0.9f);
    ValueArray* d = Values(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 0, 0, 0);
    ValueArray* x = Values(float4(2, 4, 0, 0), xq, float4(4, -9, 1, 1), 3.0f, 0.0f, 8);
    ValueArray* o = Values(float4(1, 1, 1, 0), bq, float4(2, 2, 2, 1), 1.0f, 0.0f, 2);
    ValueArrayMask* untouched = Mask(false);
    const float w = 0.5f;
    // The additive mode adds x's weighted value to o instead of moving towards it: position y is 1
    // + 0.5 * 4 = 3 and the float 1 + 0.5 * 3 = 2.5. No slot is flagged untouched, so o is the
    // base throughout.
    ValueArrayBlendLayer(*d, *x, *Mask(true), w, true, *o, *untouched);
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(2, 3, 1, 0)));
    EXPECT_EQ(o->m_FloatValues[0], 2.5f);
    EXPECT_EQ(o->m_IntValues[0], 2); // w <= 0.5 keeps the base in both modes
    const AnimTestQuat weighted = AnimTestQuat{xq.x() * w, xq.y() * w, xq.z() * w, xq.w()}.Normalized();
    EXPECT_TRUE(AnimTestNear(o->m_QuaternionValues[0], (AnimTestQuat::From(bq) * weighted).ToFloat4(), 1e-6f));
    // The base is multiplied by |x|^w carrying x's sign: 2 * sqrt(4) = 4, 2 * -sqrt(9) = -6, 2 * 1
    // = 2. Unlike the override mode, half weight here does not fall back to the base's sign.
    EXPECT_TRUE(AnimTestNear(o->m_ScaleValues[0], float4(4.0f, -6.0f, 2.0f, 1.0f), 1e-5f));
}

TEST_F(ValueArrayBlendTest, WeightedBlendOfOneQuarterInputTopsUpWithRestValues)
{
    const float4 q = BlendTestQuat(0.3f, -0.2f, 0.5f, 0.7f);
    ValueArray* x = Values(float4(4, 8, -4, 0), q, float4(-16, 81, 1, 1), 8.0f, 4.0f, 6);
    ValueArray* o = Values(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 0, 0, 0);
    const ValueArray* inputs[] = {x};
    const float weights[] = {0.25f};
    // The weights sum to 0.25 and there are no defaults, so the missing 0.75 goes to rest values:
    // zero for positions and floats, identity for quaternions, one for scales. Position x is 0.25
    // * 4 = 1. The integer is taken whole from the heaviest input, however small its weight.
    ValueArrayWeightedBlend(nullptr, *o, inputs, weights, 1, *Mask(true));
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(1, 2, -1, 0)));
    EXPECT_EQ(o->m_FloatValues[0], 2.0f);
    EXPECT_EQ(o->m_IntValues[0], 6);
    EXPECT_TRUE(AnimTestNear(o->m_QuaternionValues[0], NormalizeQuat(q * float4(0.25f) + float4(0, 0, 0, 0.75f)), 1e-6f));
    // |x|^0.25, positive even for the negative lane: the rest factor comes last with its own sign.
    EXPECT_TRUE(AnimTestNear(o->m_ScaleValues[0], float4(2.0f, 3.0f, 1.0f, 1.0f), 1e-5f));

    // With defaults the remainder weight goes to them.
    ValueArray* d = Values(float4(4, 4, 4, 0), QuatIdentity(), float4(1, 1, 1, 1), 4.0f, 4.0f, 1);
    // Now 0.75 goes to d: position y is 0.75 * 4 + 0.25 * 8 = 5 and the float 0.75 * 4 + 0.25 * 8
    // = 5. The earlier result in o is overwritten, not accumulated.
    ValueArrayWeightedBlend(d, *o, inputs, weights, 1, *Mask(true));
    EXPECT_TRUE(BitEqual(o->m_PositionValues[0], float4(4, 5, 2, 0)));
    EXPECT_EQ(o->m_FloatValues[0], 5.0f);
}

TEST_F(ValueArrayBlendTest, WeightedBlendChoosesTheHeaviestIntegerAndNeverCancelsOppositeQuaternions)
{
    const float4 q = BlendTestQuat(0.1f, 0.7f, -0.2f, 0.6f);
    ValueArray* a = Values(float4(2, 0, 0, 0), q, float4(2, 2, 2, 1), 2.0f, 0, 10);
    // q and -q are the same rotation, but a plain sum at equal weights would be the zero
    // quaternion, which cannot be normalised. The blend has to bring the inputs to one sign first.
    ValueArray* b = Values(float4(4, 0, 0, 0), -q, float4(8, 8, 8, 1), 4.0f, 0, 20);
    ValueArray* o = Values(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 0, 0, 0);
    const ValueArray* inputs[] = {a, b};
    struct Case
    {
        float w0, w1;
        int32_t integer;
    };
    // On a tie the earlier input wins, so equal weights give 10. The second input has to be
    // strictly heavier to deliver 20.
    const Case cases[] = {{0.5f, 0.5f, 10}, {0.4f, 0.6f, 20}, {0.6f, 0.4f, 10}, {0.7f, 0.3f, 10}};
    for (const Case& c : cases)
    {
        const float weights[] = {c.w0, c.w1};
        ValueArrayWeightedBlend(nullptr, *o, inputs, weights, 2, *Mask(true));
        EXPECT_EQ(o->m_IntValues[0], c.integer) << c.w0;
        EXPECT_TRUE(AnimTestSameRotation(o->m_QuaternionValues[0], q, 1e-6f)) << c.w0;
    }
    const float halves[] = {0.5f, 0.5f};
    ValueArrayWeightedBlend(nullptr, *o, inputs, halves, 2, *Mask(true));
    EXPECT_EQ(o->m_FloatValues[0], 3.0f);
    EXPECT_TRUE(AnimTestNear(o->m_ScaleValues[0], float4(4, 4, 4, 1), 1e-5f)); // sqrt(2 * 8)
    // Masked-out slots keep their values.
    o->m_FloatValues[0] = -1.0f;
    ValueArrayMask* none = Mask(false);
    ValueArrayWeightedBlend(nullptr, *o, inputs, halves, 2, *none);
    EXPECT_EQ(o->m_FloatValues[0], -1.0f);
}

// An override blend of a quaternion with its own negation goes through the nearer sign.
TEST_F(ValueArrayBlendTest, OverrideLayerTakesTheNearerHemisphere)
{
    const float4 q = BlendTestQuat(0.4f, 0.1f, 0.3f, 0.8f);
    ValueArray* d = Values(float4(0, 0, 0, 0), QuatIdentity(), float4(1, 1, 1, 1), 0, 0, 0);
    ValueArray* x = Values(float4(0, 0, 0, 0), -q, float4(1, 1, 1, 1), 0, 0, 0);
    ValueArray* o = Values(float4(0, 0, 0, 0), q, float4(1, 1, 1, 1), 0, 0, 0);
    ValueArrayMask* untouched = Mask(false);
    ValueArrayBlendLayer(*d, *x, *Mask(true), 0.5f, false, *o, *untouched);
    // At half weight q and -q would cancel if mixed as they stand. Turning x to the base's side
    // gives 0.5q + 0.5q = q, and the comparison by component also demands that the base's sign is
    // kept.
    EXPECT_TRUE(AnimTestNear(o->m_QuaternionValues[0], q, 1e-6f));
}
}
