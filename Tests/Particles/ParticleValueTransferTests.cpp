// The stored form of the curve and gradient values through the engine's direct transfers.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
// The array grows as the value's own Transfer writes into it, so a test can check the stored size
// and offsets. Finishing the cached writer comes before the return, so callers only see the bytes
// of a closed stream.
template<class T>
dynamic_array<uint8_t> WriteParticleValue(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    value.Transfer(writer);
    writer.GetCachedWriter().FinishWriting();
    return bytes;
}

// Only the reader type has to be named at the call; T is deduced from the value.
template<class Reader, class T>
void ReadParticleValue(dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader memory(bytes);
    // A swapped file's reader carries the swapped-stream flag, as the file loader gives it.
    Reader reader(std::is_same_v<Reader, DirectReaderSwapped> ? ColorRGBA32::kSwappedStreamFlag : 0u);
    reader.GetCachedReader().StartReading(memory, 0, bytes.size());
    value.Transfer(reader);
    // Ending exactly at the last byte shows that the read took as many bytes as the write
    // produced. A skipped field or missed padding could otherwise go unnoticed while the checked
    // values still match.
    EXPECT_EQ(reader.GetCachedReader().GetAbsolutePosition(), bytes.size());
    reader.GetCachedReader().FinishReading();
}

// Reverses width bytes in place: a width of 4 exchanges bytes 0 and 3, then 1 and 2. The caller
// keeps at + width within the array.
void SwapParticleBytes(dynamic_array<uint8_t>& bytes, size_t at, size_t width)
{
    for (size_t i = 0; i < width / 2; ++i)
        std::swap(bytes[at + i], bytes[at + width - 1 - i]);
}

// The two curves differ in key count and values, and the middle key's slopes differ from each
// other, so a mix-up between them changes the results.
MinMaxCurve MakeStoredCurve()
{
    MinMaxCurve c;
    c.scalar = 2.5f;
    c.minMaxState = kMinMaxCurveTwoCurves;
    Keyframe max[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 3.0f), Keyframe(1.0f, 0.0f)};
    max[1].inSlope = 1.0f;
    max[1].outSlope = -2.0f;
    const Keyframe min[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 0.5f)};
    c.maxCurve.Assign(max, max + 3);
    c.minCurve.Assign(min, min + 2);
    return c;
}
} // namespace

TEST(ParticleValueTransferTests, CurveRoundTripsAndRebuildsItsFastForms)
{
    MinMaxCurve stored = MakeStoredCurve();
    dynamic_array<uint8_t> bytes = WriteParticleValue(stored);
    // scalar, two curves (count, keys, two infinity modes), the state and its padding.
    ASSERT_EQ(bytes.size(), 4u + (4 + 3 * 16 + 8) + (4 + 2 * 16 + 8) + 4);
    float scalar;
    std::memcpy(&scalar, bytes.data(), 4);
    EXPECT_EQ(scalar, 2.5f);

    // A byte-swapped file: every word of the curve part, then the state's two bytes.
    dynamic_array<uint8_t> swapped = bytes;
    // The size is 4 + 60 + 44 + 4 = 112, so the strict comparison makes 104 the last offset
    // swapped. The final word at 108 is left out because it holds a two-byte state, not a
    // four-byte value.
    for (size_t at = 0; at + 4 < swapped.size(); at += 4)
        SwapParticleBytes(swapped, at, 4);
    SwapParticleBytes(swapped, swapped.size() - 4, 2);

    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "direct");
        MinMaxCurve read;
        // A fresh curve starts unoptimized, so the check after the read can only pass if reading
        // built the fast form.
        ASSERT_FALSE(read.IsOptimized());
        if (swap)
            ReadParticleValue<DirectReaderSwapped>(swapped, read);
        else
            ReadParticleValue<DirectReader>(bytes, read);
        EXPECT_EQ(read.scalar, 2.5f);
        EXPECT_EQ(read.minMaxState, kMinMaxCurveTwoCurves);
        ASSERT_EQ(read.maxCurve.GetKeyCount(), 3);
        EXPECT_EQ(read.maxCurve.GetKey(1).outSlope, -2.0f);
        ASSERT_EQ(read.minCurve.GetKeyCount(), 2);
        EXPECT_TRUE(read.IsOptimized());
        // The factor 0.25 weights the maximum curve by 0.25 and the minimum by 0.75, both scaled
        // by 2.5. At t = 0 that is 0.625 - 1.875 = -1.25.
        for (float t : {0.0f, 0.3f, 0.5f, 0.9f})
            EXPECT_NEAR(read.Evaluate(t, 0.25f), stored.maxCurve.Evaluate(t) * 2.5f * 0.25f + stored.minCurve.Evaluate(t) * 2.5f * 0.75f, 1e-5f);
    }
}

TEST(ParticleValueTransferTests, GradientRoundTripsWithColoursInMemoryOrder)
{
    MinMaxGradient stored;
    stored.minMaxState = kMinMaxGradientTwoGradients;
    stored.minColor = ColorRGBA32(1, 2, 3, 4);
    stored.maxColor = ColorRGBA32(5, 6, 7, 8);
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 0.75f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    stored.maxGradient.SetKeys(colors, 2, alphas, 2);
    const GradientColorKey minColors[2] = {{ColorRGBAf(0, 1, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    stored.minGradient.SetKeys(minColors, 2, alphas, 2);
    dynamic_array<uint8_t> bytes = WriteParticleValue(stored);
    // Each gradient: 8 keys, 16 times, two counts and padding; two colours; the state and padding.
    const size_t gradientBytes = 8 * 4 + 16 * 2 + 2 + 2;
    ASSERT_EQ(bytes.size(), 2 * gradientBytes + 8 + 4);
    // Each gradient takes 68 bytes, so the colours fill 136 to 143: the minimum's first byte opens
    // them and the maximum's last byte closes them.
    EXPECT_EQ(bytes[2 * gradientBytes], 1);
    EXPECT_EQ(bytes[2 * gradientBytes + 7], 8);

    // Byte-swapped: the 16-bit times and the state swap, the colour bytes stay in order.
    dynamic_array<uint8_t> swapped = bytes;
    // The 32 steps over the eight four-byte keys; the second gradient's times therefore start at
    // 68 + 32 = 100. The single-byte counts need no swap.
    for (size_t g = 0; g < 2; ++g)
        for (size_t i = 0; i < 16; ++i)
            SwapParticleBytes(swapped, g * gradientBytes + 32 + 2 * i, 2);
    SwapParticleBytes(swapped, 2 * gradientBytes + 8, 2);

    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "direct");
        MinMaxGradient read;
        if (swap)
            ReadParticleValue<DirectReaderSwapped>(swapped, read);
        else
            ReadParticleValue<DirectReader>(bytes, read);
        EXPECT_EQ(read.minMaxState, kMinMaxGradientTwoGradients);
        EXPECT_EQ(read.minColor, ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(read.maxColor, ColorRGBA32(5, 6, 7, 8));
        EXPECT_EQ(read.maxGradient.GetColorTime(1), stored.maxGradient.GetColorTime(1));
        for (float t : {0.0f, 0.4f, 1.0f})
        {
            // The expected value comes from the stored gradient, not from the literal keys, so
            // rounding to 16-bit times affects both sides alike and exact equality holds.
            EXPECT_EQ(read.maxGradient.Evaluate(t), stored.maxGradient.Evaluate(t));
            EXPECT_EQ(read.Evaluate(t, 100), stored.Evaluate(t, 100));
        }
    }
}
