/*
 * Checks how a gradient stores, sorts, evaluates and serializes its colour and alpha keys. Colour
 * and alpha are two separate tracks with their own times and counts, yet they share the same key
 * slots: r, g and b belong to the colour track, a to the alpha track. Float times go in through
 * the setters and come back as 16-bit values from 0 to 65535. The later tests pass gradients
 * through a type recorder, a stream writer and a stream reader, which pins the field order and
 * byte offsets of the stored form.
 */
#include <gtest/gtest.h>

#include "Runtime/Math/Gradient.h"
#include "CurveTestTransfer.h"

namespace
{
// Colour rises from 0 to 1 while alpha falls from 1 to 0, so a mix-up of the two tracks shows in
// the results.
Gradient BlackToWhiteFading()
{
    Gradient g;
    const GradientColorKey colors[] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    g.SetKeys(colors, 2, alphas, 2);
    return g;
}
} // namespace

TEST(GradientTests, NewGradientIsOpaqueWhite)
{
    Gradient g;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    // Slot 2 lies past both key counts and is expected to be zeroed, so unused slots hold a known
    // value.
    EXPECT_EQ(g.GetKey(2), ColorRGBA32(0, 0, 0, 0));
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f})
        EXPECT_EQ(g.Evaluate(t), ColorRGBA32(255, 255, 255, 255)) << t;
}

TEST(GradientTests, EvaluateTwoKeysAtHalf)
{
    const Gradient g = BlackToWhiteFading();
    // The exact middle is 127.5, and both the rising colour and the falling alpha must give 127,
    // not 128.
    EXPECT_EQ(g.Evaluate(0.5f), ColorRGBA32(127, 127, 127, 127));
    EXPECT_EQ(g.Evaluate(-3.0f), g.Evaluate(0.0f));
    EXPECT_EQ(g.Evaluate(7.0f), g.Evaluate(1.0f));
    EXPECT_EQ(g.Evaluate(0.0f), ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(g.Evaluate(1.0f), ColorRGBA32(255, 255, 255, 0));
    // NaN fails ordered comparisons, so a plain clamp could let it through; it has to act like
    // time 0.
    EXPECT_EQ(g.Evaluate(std::numeric_limits<float>::quiet_NaN()), g.Evaluate(0.0f));
}

TEST(GradientTests, EvaluateOutsideKeysReturnsEndKeys)
{
    Gradient g;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 0, 0, 1), 0.25f}, {ColorRGBAf(0, 0, 1, 1), 0.75f}};
    g.SetColorKeys(colors, 2);
    // Before 0.25 and after 0.75 the nearest key's colour holds, with no blend towards the
    // opposite end.
    EXPECT_EQ(g.Evaluate(0.1f), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(g.Evaluate(0.9f), ColorRGBA32(0, 0, 255, 255));
}

TEST(GradientTests, TenKeysCutToEightAndSorted)
{
    Gradient g;
    GradientColorKey keys[10];
    GradientAlphaKey alphas[10];
    for (int i = 0; i < 10; ++i)
    {
        // Descending times: the setter must sort the first eight.
        keys[i] = {ColorRGBAf(i / 10.0f, 0, 0, 1), 0.9f - i * 0.1f};
        alphas[i] = {i / 10.0f, 0.9f - i * 0.1f};
    }
    // Inputs 0 to 7 survive and 8 and 9 are dropped, although those two have the earliest times
    // (about 0.1 and 0): the cut comes before the sort.
    g.SetColorKeys(keys, 10);
    g.SetAlphaKeys(alphas, 10);
    ASSERT_EQ(g.GetNumColorKeys(), 8);
    ASSERT_EQ(g.GetNumAlphaKeys(), 8);
    for (int i = 0; i < 8; ++i)
    {
        // Sorting reverses the kept keys: slot 0 holds input 7 (time about 0.2, red 0.7) and slot
        // 7 holds input 0 (time 0.9).
        const int source = 7 - i;
        EXPECT_EQ(g.GetColorTime(i), FloatTimeToGradientTime(keys[source].time)) << i;
        EXPECT_EQ(g.GetKey(i).r, FloatChannelToByte(keys[source].color.r)) << i;
        EXPECT_EQ(g.GetAlphaTime(i), FloatTimeToGradientTime(alphas[source].time)) << i;
        EXPECT_EQ(g.GetKey(i).a, FloatChannelToByte(alphas[source].alpha)) << i;
        if (i > 0)
        {
            EXPECT_LT(g.GetColorTime(i - 1), g.GetColorTime(i));
        }
    }
}

TEST(GradientTests, SetterConversionsAndGuards)
{
    Gradient g;
    const GradientColorKey two[] = {{ColorRGBAf(0, 1, 0, 1), 0.9f}, {ColorRGBAf(1, 0, 0, 1), 0.1f}};
    g.SetColorKeys(two, 2);
    EXPECT_EQ(g.GetColorTime(0), FloatTimeToGradientTime(0.1f));
    EXPECT_EQ(g.GetKey(0).r, 255);
    EXPECT_EQ(g.GetKey(1).g, 255);

    // A single key becomes a pair with the same colour at both ends of the range, so its own time
    // of 0.5 is lost.
    const GradientColorKey one[] = {{ColorRGBAf(0.2f, 0.4f, 0.6f, 1), 0.5f}};
    g.SetColorKeys(one, 1);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetKey(1).r, g.GetKey(0).r);
    EXPECT_EQ(g.GetKey(1).b, FloatChannelToByte(0.6f));

    // Value and time are clamped separately: alpha 1.2 at -0.5 becomes 255 at 0, and alpha -1 at 2
    // becomes 0 at 65535.
    const GradientAlphaKey odd[] = {{1.2f, -0.5f}, {-1.0f, 2.0f}};
    g.SetAlphaKeys(odd, 2);
    EXPECT_EQ(g.GetKey(0).a, 255);
    EXPECT_EQ(g.GetAlphaTime(0), 0);
    EXPECT_EQ(g.GetKey(1).a, 0);
    EXPECT_EQ(g.GetAlphaTime(1), 65535);
}

TEST(GradientTests, SwapsAndConstantColour)
{
    Gradient g = BlackToWhiteFading();
    // The swap moves r, g, b and the colour time but leaves alpha in place. It does not sort
    // again, so slot 0 ends up with time 65535.
    g.SwapColorKeys(0, 1);
    EXPECT_EQ(g.GetKey(0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(g.GetKey(1), ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(g.GetColorTime(0), 65535);
    g.SwapAlphaKeys(0, 1);
    EXPECT_EQ(g.GetKey(0).a, 0);
    EXPECT_EQ(g.GetAlphaTime(0), 65535);

    // Unlike SetColorKeys with one key, this leaves a count of 1 in both tracks.
    // ReadRepairsKeyCounts relies on that to write such a count.
    g.SetConstantColor(ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(g.GetNumColorKeys(), 1);
    EXPECT_EQ(g.GetNumAlphaKeys(), 1);
    EXPECT_EQ(g.GetKey(0), ColorRGBA32(1, 2, 3, 4));
}

TEST(GradientTests, OptimizedGradientTable)
{
    Gradient g;
    // The default colour keys sit at 0 and 65535, so merging them with the alpha times 0, 32768
    // and 65535 leaves three distinct times. Dividing by 65535 makes the middle time convert to
    // exactly 32768.
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.5f, 32768.0f / 65535.0f}, {0.0f, 1.0f}};
    g.SetAlphaKeys(alphas, 3);
    ASSERT_EQ(g.GetAlphaTime(1), 32768);
    OptimizedGradient table;
    table.Build(g);
    ASSERT_EQ(table.count, 3u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 32768u);
    EXPECT_EQ(table.times[2], 65535u);
    // The spans before entries 1 and 2 are 32768 and 32767 units long; both must give the same
    // integer.
    EXPECT_EQ(table.rcpDelta[1], 513u);
    EXPECT_EQ(table.rcpDelta[2], 513u);
    EXPECT_EQ(table.colors[1], g.Evaluate(32768.0f / 65535.0f).GetUInt32());
}

TEST(GradientTests, SerializedFormIs68Bytes)
{
    Gradient g = BlackToWhiteFading();
    curvetest::TypeRecorder recorder;
    recorder.Transfer(g, "gradient");
    const auto& nodes = recorder.nodes;
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0].type, "GradientNEW");
    // Eight 4-byte keys, sixteen 2-byte times and two 1-byte counts make 32 + 32 + 2 = 66.
    EXPECT_EQ(nodes[0].byteSize, 66); // data bytes; the align pads to 68
    // key0..7 each with its "rgba" child, then 16 times, then the two counts.
    ASSERT_EQ(nodes.size(), 1u + 16 + 16 + 2);
    // Node 0 is the gradient itself. For i = 3 the key is node 7, its child node 8, its colour
    // time node 20 and its alpha time node 28.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(nodes[1 + 2 * i].name, "key" + std::to_string(i));
        EXPECT_EQ(nodes[1 + 2 * i].type, "ColorRGBA");
        EXPECT_EQ(nodes[2 + 2 * i].name, "rgba");
        EXPECT_EQ(nodes[2 + 2 * i].type, "unsigned int");
        EXPECT_EQ(nodes[17 + i].name, "ctime" + std::to_string(i));
        EXPECT_EQ(nodes[17 + i].type, "UInt16");
        EXPECT_EQ(nodes[25 + i].name, "atime" + std::to_string(i));
        EXPECT_EQ(nodes[25 + i].byteSize, 2);
    }
    EXPECT_EQ(nodes[33].name, "m_NumColorKeys");
    EXPECT_EQ(nodes[33].type, "UInt8");
    EXPECT_EQ(nodes[34].name, "m_NumAlphaKeys");
    EXPECT_TRUE(nodes[34].alignAfter);
    for (size_t i = 1; i < nodes.size(); ++i)
        EXPECT_TRUE(nodes[i].metaFlags & 1u) << nodes[i].name;
    EXPECT_EQ(recorder.versions, std::vector<int>(8, 2)); // each ColorRGBA is version 2

    for (uint32_t flags : {0u, curvetest::kSwapped})
    {
        curvetest::StreamWriter writer(flags);
        writer.Transfer(g, "gradient");
        ASSERT_EQ(writer.bytes.size(), 68u);
        // Key bytes r, g, b, a whatever the byte order; times follow it.
        EXPECT_EQ(writer.bytes[4 + 0], 255);
        EXPECT_EQ(writer.bytes[4 + 3], 0);
        // Times start after the 32 key bytes. 0xFFFF looks the same in both byte orders, so this
        // check fits both passes.
        const unsigned char* ctime1 = &writer.bytes[32 + 2];
        EXPECT_TRUE(ctime1[0] == 0xFF && ctime1[1] == 0xFF);
        Gradient read;
        // Start from other colours and counts, so that a field the reader skipped would not match
        // by chance.
        read.SetConstantColor(ColorRGBA32(9, 9, 9, 9));
        curvetest::StreamReader reader(writer.bytes, flags);
        reader.Transfer(read, "gradient");
        EXPECT_EQ(reader.GetPosition(), 68u);
        EXPECT_EQ(read.Evaluate(0.5f), g.Evaluate(0.5f));
        EXPECT_EQ(read.GetNumColorKeys(), 2);
    }
}

TEST(GradientTests, SwappedTimesAreSwappedValues)
{
    Gradient g;
    // Writing through the returned reference bypasses the float conversion. The two bytes differ,
    // which makes their order visible at offset 34, where the second colour time starts.
    g.GetColorTime(1) = 0x1234;
    curvetest::StreamWriter writer(curvetest::kSwapped);
    writer.Transfer(g, "gradient");
    EXPECT_EQ(writer.bytes[34], 0x12);
    EXPECT_EQ(writer.bytes[35], 0x34);
}

TEST(GradientTests, ReadRepairsKeyCounts)
{
    Gradient source;
    source.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    curvetest::StreamWriter writer;
    writer.Transfer(source, "gradient");
    EXPECT_EQ(source.GetNumColorKeys(), 1); // writing changes nothing

    Gradient read;
    curvetest::StreamReader reader(writer.bytes);
    reader.Transfer(read, "gradient");
    // The stored count of 1 grows to 2 on reading: slot 1 gets a copy of the key and the times go
    // to the two ends.
    EXPECT_EQ(read.GetNumColorKeys(), 2);
    EXPECT_EQ(read.GetNumAlphaKeys(), 2);
    EXPECT_EQ(read.GetKey(1), ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(read.GetColorTime(0), 0);
    EXPECT_EQ(read.GetColorTime(1), 65535);

    // Counts above the eight slots are cut to eight.
    std::vector<unsigned char> bytes = writer.bytes;
    // Offsets 64 and 65 hold the counts, after 32 bytes of keys and 32 of times. 9 is the first
    // value over the limit, 200 one far above it.
    bytes[64] = 200;
    bytes[65] = 9;
    Gradient big;
    curvetest::StreamReader bigReader(bytes);
    bigReader.Transfer(big, "gradient");
    EXPECT_EQ(big.GetNumColorKeys(), 8);
    EXPECT_EQ(big.GetNumAlphaKeys(), 8);
    // No colour is expected here; the call just runs a lookup over the eight slots left by the
    // repair.
    big.Evaluate(0.5f);
}
