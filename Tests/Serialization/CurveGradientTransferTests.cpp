// The curve and gradient records through the engine's own transfer kinds.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Writes a record with flags 0. CompleteWriting has to run before the bytes are used, and its
// result is checked here so that a failed write shows up in the test that caused it.
template<class T>
dynamic_array<uint8_t> WriteRecord(T& record)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    record.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Reads a record from the start of the bytes and returns the position End reports, which a caller
// can compare with the stream's length.
template<class Reader, class T>
size_t ReadRecord(T& record, dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    Reader reader(flags);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    record.Transfer(reader);
    return reader.GetCachedReader().End();
}

template<class T>
void BuildRecordTree(T& record, TypeTree& root)
{
    TypeTreeBuilder builder(root, 0);
    builder.Transfer(record, "record");
}

// Returns a child by its position in transfer order; index has to be below the number of children.
const TypeTree& Child(const TypeTree& node, size_t index)
{
    auto it = node.m_Children.begin();
    std::advance(it, index);
    return *it;
}
} // namespace

TEST(CurveGradientTransferTests, GradientTypeTree)
{
    Gradient gradient;
    TypeTree root;
    BuildRecordTree(gradient, root);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "GradientNEW");
    // Eight 4-byte colours, sixteen 2-byte times and two 1-byte counts: 32 + 32 + 2 = 66.
    EXPECT_EQ(root.m_ByteSize, 66); // 68 in the stream with the closing alignment
    ASSERT_EQ(root.m_Children.size(), 26u);
    for (int i = 0; i < 8; ++i)
    {
        const TypeTree& key = Child(root, i);
        EXPECT_EQ(std::string(key.m_Name.c_str()), "key" + std::to_string(i));
        EXPECT_EQ(std::string(key.m_Type.c_str()), "ColorRGBA");
        EXPECT_EQ(key.m_Version, 2);
        EXPECT_EQ(key.m_ByteSize, 4);
        EXPECT_TRUE(key.m_MetaFlag & 1u);
        EXPECT_EQ(std::string(Child(key, 0).m_Type.c_str()), "unsigned int");
        EXPECT_EQ(std::string(Child(root, 8 + i).m_Type.c_str()), "UInt16");
        EXPECT_EQ(std::string(Child(root, 16 + i).m_Name.c_str()), "atime" + std::to_string(i));
    }
    const TypeTree& numAlpha = Child(root, 25);
    EXPECT_EQ(std::string(numAlpha.m_Name.c_str()), "m_NumAlphaKeys");
    EXPECT_EQ(std::string(numAlpha.m_Type.c_str()), "UInt8");
    EXPECT_TRUE(numAlpha.m_MetaFlag & MetaFlag::AlignAfter);
    // The first count must not align, or the second would move from byte 65 to byte 68.
    EXPECT_FALSE(Child(root, 24).m_MetaFlag & MetaFlag::AlignAfter);
}

TEST(CurveGradientTransferTests, GradientStreamsNativeAndSwapped)
{
    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 0.5f, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 0.3f}, {ColorRGBAf(0, 1, 0, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.2f, 1.0f}};
    gradient.SetKeys(colors, 3, alphas, 2);

    dynamic_array<uint8_t> bytes = WriteRecord(gradient);
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(bytes[0], 255); // r, g, b, a of key0
    // 0.5 * 255 is 127.5, which is stored rounded up.
    EXPECT_EQ(bytes[1], 128);

    Gradient read;
    read.SetConstantColor(ColorRGBA32(1, 1, 1, 1));
    EXPECT_EQ(ReadRecord<DirectReader>(read, bytes, 0), 68u);
    for (float t : {0.0f, 0.2f, 0.5f, 0.9f})
        EXPECT_EQ(read.Evaluate(t), gradient.Evaluate(t)) << t;

    // The swapped file: 16-bit times reversed, key bytes as they are.
    dynamic_array<uint8_t> swapped = bytes;
    // Bytes 0 to 31 are the colours and 32 to 63 the sixteen times; the counts at 64 and 65 are
    // single bytes and need no swap.
    for (size_t at = 32; at < 64; at += 2)
        std::swap(swapped[at], swapped[at + 1]);
    Gradient readSwapped;
    ReadRecord<DirectReaderSwapped>(readSwapped, swapped, TransferInstructionFlags::kSwapEndianess);
    EXPECT_EQ(readSwapped.GetKey(0), gradient.GetKey(0));
    // Key 1 sits at 0.3, a time whose two bytes differ, so a reader that left them unswapped would
    // give another value.
    EXPECT_EQ(readSwapped.GetColorTime(1), gradient.GetColorTime(1));
    EXPECT_EQ(readSwapped.Evaluate(0.4f), gradient.Evaluate(0.4f));

    // Stored counts of one and of more than eight are repaired by the reader.
    bytes[64] = 1;
    // Byte 64 is the colour count and byte 65 the alpha count: 1 is raised to 2 and 40 is cut to
    // 8. Key 1, stored at 0.3, moves to the end of the range.
    bytes[65] = 40;
    Gradient repaired;
    ReadRecord<DirectReader>(repaired, bytes, 0);
    EXPECT_EQ(repaired.GetNumColorKeys(), 2);
    EXPECT_EQ(repaired.GetColorTime(1), 65535);
    EXPECT_EQ(repaired.GetNumAlphaKeys(), 8);
}

TEST(CurveGradientTransferTests, CurveTreeAndStream)
{
    AnimationCurveQuat quat;
    TypeTree quatTree;
    BuildRecordTree(quat, quatTree);
    EXPECT_EQ(std::string(quatTree.m_Type.c_str()), "AnimationCurve");
    const TypeTree& vec = Child(quatTree, 0);
    EXPECT_EQ(std::string(vec.m_Name.c_str()), "m_Curve");
    EXPECT_EQ(std::string(vec.m_Type.c_str()), "vector");
    const TypeTree& key = Child(Child(vec, 0), 1);
    EXPECT_EQ(std::string(key.m_Type.c_str()), "Keyframe");
    EXPECT_EQ(std::string(Child(key, 1).m_Type.c_str()), "Quaternionf");
    // A 4-byte time and three quaternions of 16 bytes: 4 + 48 = 52.
    EXPECT_EQ(key.m_ByteSize, 52);
    EXPECT_EQ(std::string(Child(quatTree, 1).m_Type.c_str()), "int");
    EXPECT_EQ(std::string(Child(quatTree, 2).m_Name.c_str()), "m_PostInfinity");

    AnimationCurve curve;
    Keyframe a(0.0f, 1.0f), b(2.0f, 3.0f);
    // An infinite outgoing slope makes the segment stepped, so it holds 1.0 at time 1 instead of
    // moving towards 3.0.
    a.outSlope = std::numeric_limits<float>::infinity();
    curve.AddKey(a);
    curve.AddKey(b);
    // The setters number the modes differently from the stored fields: 2 reads back as 1 and 4 as
    // 0 through the internal getters.
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(4);
    dynamic_array<uint8_t> bytes = WriteRecord(curve);
    // The key count, two keys of four floats each, and the two infinity modes: 44 bytes.
    EXPECT_EQ(bytes.size(), 4u + 2 * 16 + 8);

    AnimationCurve read;
    read.Evaluate(0.0f);
    ReadRecord<DirectReader>(read, bytes, 0);
    ASSERT_EQ(read.GetKeyCount(), 2);
    EXPECT_EQ(read.GetPreInfinityInternal(), 1);
    EXPECT_EQ(read.GetPostInfinityInternal(), 0);
    // A read has to leave the cache invalid, marked by an infinite time, or a later Evaluate could
    // answer from the old keys. This is checked before the Evaluate below, which may fill the
    // cache again.
    EXPECT_EQ(read.GetCache().time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(read.Evaluate(1.0f), 1.0f); // stepped
}
