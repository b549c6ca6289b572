// The bit-packed float, integer and quaternion vectors, and the rotation-curve packers built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Serialization/SerializationTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/MathNear.h"

TEST(PackedFloatVector, TwoBitExampleGivesTheDocumentedByte)
{
    const float values[] = {0.0f, 0.5f, 1.0f};
    PackedFloatVector packed;
    // One float per chunk, 4 bytes from chunk to chunk, 3 chunks, 2 bits, no adjustment. Two bits
    // give codes 0 to 3: 0.5 scales to 1.5 and is cut to 1. With the first item in the lowest
    // bits, codes 0, 1, 3 form binary 110100, which is 0x34.
    packed.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(3u, packed.m_NumItems);
    EXPECT_EQ(2, packed.m_BitSize);
    EXPECT_EQ(1.0f, packed.m_Range);
    EXPECT_EQ(0.0f, packed.m_Start);
    ASSERT_EQ(1u, packed.m_Data.size());
    EXPECT_EQ(0x34, packed.m_Data[0]);
    float out[3];
    // A count of -1 unpacks everything. The result is the number of bytes advanced in the output,
    // three strides of 4. Code 1 of 3 comes back as 1/3, not as the 0.5 that went in.
    EXPECT_EQ(12u, packed.UnpackFloats(out, 1, 4, 0, -1));
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, out[1]);
    EXPECT_EQ(1.0f, out[2]);
}

TEST(PackedFloatVector, EqualValuesUnpackToTheStart)
{
    const float values[] = {2.5f, 2.5f, 2.5f, 2.5f};
    PackedFloatVector packed;
    // Two chunks of two floats. Equal values leave a range of 0, which has no usable reciprocal or
    // logarithm, so both the scaling and the bit adjustment must cope with it and return the start
    // exactly.
    packed.PackFloats(values, 2, 8, 2, 10, true);
    EXPECT_EQ(0.0f, packed.m_Range);
    float out[4] = {};
    packed.UnpackFloats(out, 2, 8, 0, 2);
    for (float v : out)
        EXPECT_EQ(2.5f, v);
}

TEST(PackedFloatVector, RoundTripsWithinOneStepAtEveryBitSize)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-40.0f, 25.0f);
    // An odd count, so at most bit sizes items straddle byte borders and the last byte is only
    // partly filled. At 3 bits, 903 bits take 113 bytes.
    std::vector<float> source(301);
    for (float& v : source)
        v = value(random);
    for (int bits = 1; bits <= 32; ++bits)
    {
        SCOPED_TRACE(bits);
        PackedFloatVector packed;
        packed.PackFloats(source.data(), 1, 4, (int)source.size(), bits, false);
        EXPECT_EQ(bits, packed.m_BitSize);
        EXPECT_EQ(((size_t)source.size() * bits + 7) / 8, packed.m_Data.size());
        EXPECT_TRUE(packed.IsConsistent());
        std::vector<float> out(source.size());
        packed.UnpackFloats(out.data(), 1, 4, 0, -1);
        // 1ull because a shift by 32 does not fit a 32-bit integer. At 1 bit the step is the whole
        // range; at 32 bits it is finer than a float near 40 can resolve, and the 1e-5 covers that
        // rounding.
        const double step = (double)packed.m_Range / (double)((1ull << bits) - 1);
        for (size_t i = 0; i < source.size(); ++i)
            ASSERT_LE(std::fabs((double)out[i] - source[i]), step + 1e-5) << i;
        // From an item on: the same values.
        float tail[3];
        // Starts in the middle of the stream: at 3 bits item 298 begins at bit 894, six bits into
        // byte 111, and runs on into the next byte.
        packed.UnpackFloats(tail, 1, 4, 298, 3);
        EXPECT_EQ(0, memcmp(tail, &out[298], sizeof(tail)));
    }
}

TEST(PackedFloatVector, AdjustedBitsFollowTheRangeAndStayInBounds)
{
    // Range 100: 8 + ceil(log2 100) = 15 bits; range 0.25 takes two away; 30 + 7 is capped at 32.
    const float wide[] = {0.0f, 100.0f}, narrow[] = {0.0f, 0.25f}, tiny[] = {0.0f, 1e-6f};
    PackedFloatVector a, b, c, d;
    a.PackFloats(wide, 1, 4, 2, 8, true);
    b.PackFloats(narrow, 1, 4, 2, 8, true);
    c.PackFloats(wide, 1, 4, 2, 30, true);
    // ceil(log2 1e-6) is -19, so 8 bits would fall to -11 and must stop at 1.
    d.PackFloats(tiny, 1, 4, 2, 8, true);
    EXPECT_EQ(15, a.m_BitSize);
    EXPECT_EQ(6, b.m_BitSize);
    EXPECT_EQ(32, c.m_BitSize);
    EXPECT_EQ(1, d.m_BitSize); // never 0 bits with items
    float out[2];
    // The largest 32-bit code, 2^32 - 1, has no exact float and rounds up to 2^32. The top value
    // must still come back as 100 and not wrap round to 0.
    c.UnpackFloats(out, 1, 4, 0, 2);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_FLOAT_EQ(100.0f, out[1]);
}

TEST(PackedIntVector, BitSizesFollowTheLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
    };
    // The width is the position of the highest set bit: 7 needs 3 bits, 8 needs 4, and all zeros
    // need none. As a float, 2^25 - 1 rounds to 2^25, which would ask for 26 bits instead of 25.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5}, 3}, {{0, 1, 2, 3, 4, 5, 6, 7}, 3}, {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 4},
        {{0, 0, 0}, 0},          {{}, 0},                       {{0xFFFFFFFFu, 1}, 32},
        // Exact at sizes a single-precision log2 gets wrong.
        {{1u << 24}, 25},        {{(1u << 25) - 1}, 25},        {{0x80000000u}, 32},
    };
    for (const Case& c : cases)
    {
        PackedIntVector packed;
        packed.PackInts(c.values.data(), c.values.size());
        EXPECT_EQ(c.bits, packed.m_BitSize);
        EXPECT_EQ((c.values.size() * c.bits + 7) / 8, packed.m_Data.size());
        // Filled with a non-zero value because three zeros pack to no bytes at all: unpacking must
        // still write the zeros.
        std::vector<uint32_t> out(c.values.size(), 0xDEAD);
        packed.UnpackInts(out.data());
        EXPECT_EQ(c.values, out);
    }
}

TEST(PackedIntVector, SixteenBitValuesRoundTripAtEveryWidth)
{
    for (int bits = 1; bits <= 16; ++bits)
    {
        std::vector<uint16_t> values;
        // The multiplication wraps in 32 bits, which is defined for unsigned values, and scatters
        // the bits; the mask then keeps each value within the width under test.
        for (uint32_t i = 0; i < 77; ++i)
            values.push_back((uint16_t)((i * 2654435761u) & ((1u << bits) - 1)));
        // The scattered values may all miss the top bit. This one has every bit set, so the chosen
        // width is exactly the one under test.
        values.push_back((uint16_t)((1u << bits) - 1));
        PackedIntVector packed;
        packed.PackInts(values.data(), values.size());
        EXPECT_EQ(bits, packed.m_BitSize);
        std::vector<uint16_t> out(values.size());
        packed.UnpackInts(out.data());
        EXPECT_EQ(values, out);
    }
}

TEST(PackedVectors, StoredCountsThatDisagreeWithTheirBytesAreInconsistent)
{
    PackedFloatVector f;
    const float values[] = {1, 2, 3, 4};
    f.PackFloats(values, 1, 4, 4, 12, false);
    EXPECT_TRUE(f.IsConsistent());
    // Four items of 12 bits fill 6 bytes exactly; a fifth would need 8.
    f.m_NumItems = 5; // 60 bits in 6 bytes: one item too many
    EXPECT_FALSE(f.IsConsistent());
    f.m_NumItems = 4;
    f.m_BitSize = 33;
    EXPECT_FALSE(f.IsConsistent());
    f.m_BitSize = 0; // 0/0 for every item
    EXPECT_FALSE(f.IsConsistent());
    // The six bytes are still there, so with no items left over bytes do not count against the
    // vector, and neither does a width of 0.
    f.m_NumItems = 0;
    EXPECT_TRUE(f.IsConsistent());

    PackedIntVector i;
    i.m_NumItems = 1000;
    i.m_BitSize = 0; // all zeros, no bytes: consistent
    EXPECT_TRUE(i.IsConsistent());
    i.m_BitSize = 1;
    EXPECT_FALSE(i.IsConsistent());
    // 1000 items of 1 bit need exactly 125 bytes.
    i.m_Data.resize_initialized(125, 0);
    EXPECT_TRUE(i.IsConsistent());
    i.m_BitSize = 40;
    EXPECT_FALSE(i.IsConsistent());

    PackedQuatVector q;
    // Each quaternion takes 4 bytes, so two need 8 and 7 fall short.
    q.m_NumItems = 2;
    q.m_Data.resize_initialized(7, 0);
    EXPECT_FALSE(q.IsConsistent());
}

TEST(PackedQuatVector, IdentityPacksToTheMiddleValues)
{
    const Quaternionf identity(0, 0, 0, 1);
    PackedQuatVector packed;
    // The largest component, here w, is left out; 2 bits name it and 1 holds its sign. The other
    // three map from -1..1 onto 9, 10 and 10 bits, 32 in all. Zero lands halfway, at 255.5 of 511
    // and 511.5 of 1023, and is cut down to 255 and 511.
    packed.PackQuats(&identity, 1);
    ASSERT_EQ(4u, packed.m_Data.size());
    uint32_t word;
    memcpy(&word, packed.m_Data.data(), 4);
    EXPECT_EQ(3u, word & 7);                 // index 3, sign clear
    EXPECT_EQ(255u, (word >> 3) & 0x1FF);    // x: 9 bits (follows w cyclically)
    EXPECT_EQ(511u, (word >> 12) & 0x3FF);   // y: 10 bits
    EXPECT_EQ(511u, (word >> 22) & 0x3FF);   // z: 10 bits
    Quaternionf out;
    packed.UnpackQuats(&out);
    // The cut leaves x at 2 x 255 / 511 - 1, about -0.002, which the tolerance has to admit.
    EXPECT_TRUE(QuaternionsNear(identity, out, 0.003f));
}

TEST(PackedQuatVector, UnitQuaternionsRoundTripWithSignsAndTies)
{
    std::mt19937 random(3);
    std::normal_distribution<float> normal;
    std::vector<Quaternionf> source;
    // Each of the three stored components is truncated by less than a step of 2/511 or 2/1023; the
    // largest, rebuilt from them, moves by about as much again.
    for (int i = 0; i < 200; ++i)
    {
        Quaternionf q(normal(random), normal(random), normal(random), normal(random));
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        source.push_back(Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length));
    }
    // A tie between x and y (x wins) and a negative largest component.
    source.push_back(Quaternionf(0.5f, 0.5f, 0.5f, -0.5f));
    // z is the largest in size though negative, so its index 2 is stored with the sign bit, 4: the
    // low three bits read 6.
    source.push_back(Quaternionf(0, 0, -1, 0));
    PackedQuatVector packed;
    packed.PackQuats(source.data(), source.size());
    std::vector<Quaternionf> out(source.size());
    packed.UnpackQuats(out.data());
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_TRUE(QuaternionsNear(source[i], out[i], 0.01f)) << i;
    uint32_t tie;
    // Four bytes an item, so item 200 is the first one added after the random ones. All four of
    // its components have the same size, and index 0 shows that the earliest wins.
    memcpy(&tie, &packed.m_Data[4 * 200], 4);
    EXPECT_EQ(0u, tie & 7);
    uint32_t negative;
    memcpy(&negative, &packed.m_Data[4 * 201], 4);
    EXPECT_EQ(2u + 4u, negative & 7);
}

TEST(PackedVectors, EmptyStoredFormsTakeTheirFixedSizes)
{
    PackedFloatVector f;
    PackedIntVector i;
    // Nothing but the fixed fields, as there are no items. The float form is 8 bytes longer, room
    // for the floats m_Range and m_Start.
    EXPECT_EQ(20u, SerializationTest::WriteObject<DirectWriter>(f, 0).size());
    EXPECT_EQ(12u, SerializationTest::WriteObject<DirectWriter>(i, 0).size());
}

namespace
{
QuaternionCurve MakeRotationCurve(bool distinctOutSlopes)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    const float times[] = {-0.5f, 0.0f, 0.25f, 1.0f, 2.37f};
    for (int k = 0; k < 5; ++k)
    {
        // Sine and cosine of one angle keep each key a unit quaternion, as packing needs in order
        // to rebuild the component it drops.
        const float angle = 0.4f * (float)k;
        KeyframeQuat key(times[k], Quaternionf(0, std::sin(angle), 0, std::cos(angle)));
        key.inSlope = Quaternionf(0, 0.2f * (float)k, 0, -0.1f);
        key.outSlope = distinctOutSlopes ? Quaternionf(0.3f, 0, -0.2f, 0) : key.inSlope;
        curve.curve.GetContainer().push_back(key);
    }
    curve.curve.SetPreInfinity(8);  // clamp
    curve.curve.SetPostInfinity(2); // loop
    // The keys went straight into the container, past the curve's own methods, so whatever it has
    // cached must be dropped by hand.
    curve.curve.InvalidateCache();
    return curve;
}
} // namespace

TEST(CompressedAnimationCurve, RotationCurvesRoundTripWithTimesBeforeZeroShiftedToZero)
{
    for (bool distinct : {false, true})
    {
        SCOPED_TRACE(distinct);
        const QuaternionCurve source = MakeRotationCurve(distinct);
        CompressedAnimationCurve compressed;
        compressed.CompressQuatCurve(source);
        EXPECT_EQ(5u, compressed.m_Values.m_NumItems);
        // Five keys of four components give 20 values. Out slopes are added, for 40, only when
        // they differ from the in slopes; otherwise unpacking uses the in slopes for both sides.
        EXPECT_EQ(distinct ? 40u : 20u, compressed.m_Slopes.m_NumItems);
        EXPECT_EQ(6, compressed.m_Slopes.m_BitSize);

        QuaternionCurve out;
        ASSERT_TRUE(compressed.DecompressQuatCurve(out));
        EXPECT_EQ(source.path, out.path);
        EXPECT_EQ(source.curve.GetPreInfinityInternal(), out.curve.GetPreInfinityInternal());
        EXPECT_EQ(source.curve.GetPostInfinityInternal(), out.curve.GetPostInfinityInternal());
        ASSERT_EQ(5, out.curve.GetKeyCount());
        for (int k = 0; k < 5; ++k)
        {
            const KeyframeQuat& a = source.curve.GetKey(k);
            const KeyframeQuat& b = out.curve.GetKey(k);
            // The earliest key (-0.5) comes back at 0.
            EXPECT_NEAR(a.time + 0.5f, b.time, 0.0101f);
            EXPECT_TRUE(QuaternionsNear(a.value, b.value, 0.004f));
            // Slopes at 6 bits over their range.
            const float step = compressed.m_Slopes.m_Range / 63.0f + 1e-6f;
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(a.inSlope[c], b.inSlope[c], step);
                EXPECT_NEAR(a.outSlope[c], b.outSlope[c], step);
            }
        }
        EXPECT_FLOAT_EQ(0.0f, out.curve.GetKey(0).time);
    }
}

TEST(CompressedAnimationCurve, VectorsThatDisagreeAreRefused)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(MakeRotationCurve(false));
    CompressedAnimationCurve shortValues = compressed;
    // Four values against the five key times.
    shortValues.m_Values.m_NumItems = 4;
    CompressedAnimationCurve oddSlopes = compressed;
    // Five keys need 20 slopes, or 40 with separate out slopes; 12 is neither.
    oddSlopes.m_Slopes.m_NumItems = 12;
    LogCapture log(LogCapture::kQuietConsole);
    // Filled beforehand with distinct slopes, so that its 0.3 shows whether a refused call wrote
    // anything into the output.
    QuaternionCurve out = MakeRotationCurve(true);
    EXPECT_FALSE(shortValues.DecompressQuatCurve(out));
    EXPECT_FALSE(oddSlopes.DecompressQuatCurve(out));
    EXPECT_EQ(2, log.Count("refused"));
    EXPECT_EQ(0.3f, out.curve.GetKey(0).outSlope.x); // unchanged
}

TEST(PackedQuatVector, OthersPastTheUnitSphereRebuildTheLargestAsZero)
{
    // Not unit: the three stored components' squares sum past 1, where a square root would give NaN.
    const Quaternionf loose(0.6f, 0.6f, 0.6f, 0.6f);
    PackedQuatVector packed;
    packed.PackQuats(&loose, 1);
    Quaternionf out;
    packed.UnpackQuats(&out);
    // All four tie, so x is the one dropped. The rest give 1 - 3 x 0.36 = -0.08, which must be
    // raised to 0 before the root is taken.
    EXPECT_EQ(0.0f, out.x);
    EXPECT_NEAR(0.6f, out.y, 0.005f);
    EXPECT_NEAR(0.6f, out.w, 0.005f);
}
