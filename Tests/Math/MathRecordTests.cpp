/*
 * Pins down the memory layout, the conversions and the stored form of the small math types. In the
 * transfer tests one Transfer method per type serves three kinds of target: a recorder that lists
 * names, types, depths and values, a writer that produces bytes and a reader that fills a value
 * from bytes. Matrices lie column by column in memory but are stored row by row, so index and
 * field order differ. Field names, their order and the version numbers are all part of what is
 * checked, so renaming or reordering a member makes these tests fail.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix3x4f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector4f.h"
#include "TestTransfer.h"

TEST(MathRecords, LayoutsArePlainFloatsAndBytes)
{
    // These checks run at compile time. Vector3f must stay at 12 bytes, without padding to 16, or
    // the boxes built from two of them would grow past 24.
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
    static_assert(sizeof(Quaternionf) == 16 && sizeof(Matrix3x3f) == 36 && sizeof(Matrix3x4f) == 48);
    static_assert(sizeof(Matrix4x4f) == 64 && sizeof(AABB) == 24 && sizeof(MinMaxAABB) == 24);
    static_assert(sizeof(Rectf) == 16 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4);
    // Trivial default construction means that a plain local Vector3f starts with indeterminate
    // values; it has to be assigned before it is read.
    static_assert(std::is_trivially_copyable_v<Matrix4x4f> && std::is_trivially_default_constructible_v<Vector3f>);
    SUCCEED();
}

TEST(MathRecords, CrossFollowsRightHandRule)
{
    EXPECT_EQ(Cross(Vector3f(1, 0, 0), Vector3f(0, 1, 0)), Vector3f(0, 0, 1));
    EXPECT_EQ(Cross(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), Vector3f(0, 0, -1));
}

TEST(MathRecords, MinMaxToAABBTakesAbsoluteExtent)
{
    // The corners are inverted on z (3 down to -1). The centre is (3 - 1) / 2 = 1 and the half
    // size -2 is turned into 2; y has equal ends and gives 0.
    const AABB box(MinMaxAABB(Vector3f(1, 2, 3), Vector3f(3, 2, -1)));
    EXPECT_EQ(box.m_Center, Vector3f(2, 2, 1));
    EXPECT_EQ(box.m_Extent, Vector3f(1, 0, 2));
}

TEST(MathRecords, EmptyMinMaxBecomesValidByEncapsulating)
{
    // An empty box has its limits the wrong way round, so the first point added becomes both
    // minimum and maximum without a special case.
    MinMaxAABB box;
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(box.m_Min, Vector3f::infinityVec);
    EXPECT_EQ(box.m_Max, -Vector3f::infinityVec);
    box.Encapsulate(Vector3f(1, -2, 3));
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box.m_Min, Vector3f(1, -2, 3));
    EXPECT_EQ(box.m_Max, Vector3f(1, -2, 3));
}

TEST(MathRecords, FloatChannelToByteTable)
{
    struct Case { float in; uint8_t out; };
    // Input is clamped and then rounded: 0.5 * 255 = 127.5 goes up to 128. NaN needs a defined
    // result, since converting it straight to an integer is undefined behaviour in C++.
    const Case cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 128}, {0.0f, 0}, {1.0f, 255}, {NAN, 0}, {INFINITY, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatChannelToByte(c.in), c.out) << c.in;
    EXPECT_FLOAT_EQ(ByteToFloatChannel(51), 0.2f);
    const ColorRGBA32 packed(ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f));
    EXPECT_EQ(packed, ColorRGBA32(255, 0, 128, 255));
}

TEST(MathRecords, ColorRGBA32UInt32HasRedInLowBits)
{
    // Four different bytes, so a swapped pair of channels can't go unnoticed.
    const ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetUInt32(), 0x44332211u);
    EXPECT_EQ(c.GetUInt32() >> 24, 0x44u);
    EXPECT_EQ(c.GetUInt32() & 0xff, 0x11u);
}

TEST(MathRecordTransfer, Matrix4x4FieldsAreStoredRowByRow)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = (float)i;
    RecordingTransfer transfer;
    m.Transfer(transfer);
    ASSERT_EQ(transfer.entries.size(), 16u);
    const char* names[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                             "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int k = 0; k < 16; ++k)
    {
        // Elements hold their own memory index, which is row + 4 * column. Field e12 is the
        // seventh stored (k = 6): row 1, column 2, so its value is 1 + 4 * 2 = 9.
        const int row = k / 4, column = k % 4;
        EXPECT_EQ(transfer.entries[k].name, names[k]);
        EXPECT_EQ(transfer.entries[k].type, "float");
        EXPECT_EQ(transfer.entries[k].value, (double)(row + 4 * column)) << names[k];
    }
    EXPECT_STREQ(Matrix4x4f::GetTypeString(), "Matrix4x4f");
}

TEST(MathRecordTransfer, StoredMatrixFieldsLandAtColumnMajorElements)
{
    // Stored e00 = 1, e01 = 2, e02 = 3, e03 = 4, the rest 0.
    std::vector<unsigned char> stream(64, 0);
    const float first[4] = {1, 2, 3, 4};
    std::memcpy(stream.data(), first, sizeof(first));
    Matrix4x4f m;
    ByteReader reader(stream);
    m.Transfer(reader);
    // The first stored row ends up at every fourth element, because neighbours within a row are
    // one column of four floats apart.
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[4], 2.0f);
    EXPECT_EQ(m[8], 3.0f);
    EXPECT_EQ(m[12], 4.0f);
    // Writing must undo the reordering exactly and give back the same 64 bytes.
    ByteWriter writer;
    m.Transfer(writer);
    EXPECT_EQ(writer.bytes, stream);
}

TEST(MathRecordTransfer, Matrix3x4FieldE01IsFloat3)
{
    Matrix3x4f m;
    for (int i = 0; i < 12; ++i)
        m[i] = (float)i;
    RecordingTransfer transfer;
    m.Transfer(transfer);
    ASSERT_EQ(transfer.entries.size(), 12u);
    EXPECT_EQ(transfer.entries[1].name, "e01");
    // Columns have three elements here, so e01 is element 0 + 3 * 1 = 3, and e23 is element 2 + 3
    // * 3 = 11.
    EXPECT_EQ(transfer.entries[1].value, 3.0);
    EXPECT_EQ(transfer.entries[11].name, "e23");
    EXPECT_EQ(transfer.entries[11].value, 11.0);
}

// Built from a 3x3 matrix: the same rows and columns, a zero fourth column.
TEST(MathRecordTransfer, Matrix3x4FromMatrix3x3KeepsItsElements)
{
    Matrix3x3f three;
    // Distinct values from 1 to 9 expose a transposed copy, and as none of them is 0, the zeros in
    // the fourth column can't have come from the source.
    for (int i = 0; i < 9; ++i)
        three[i] = (float)(i + 1);
    const Matrix3x4f m(three);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(m.Get(row, column), three.Get(row, column));
        EXPECT_EQ(m.Get(row, 3), 0.0f);
    }
}

TEST(MathRecordTransfer, RecordNamesTypesAndOrder)
{
    struct Expect { std::string name, type; int depth; };
    // ASSERT_EQ returns from the lambda on a mismatch, so the loop does not index past the shorter
    // list. This requires the lambda to return void.
    auto check = [](RecordingTransfer& t, const std::vector<Expect>& expected) {
        ASSERT_EQ(t.entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(t.entries[i].name, expected[i].name) << i;
            EXPECT_EQ(t.entries[i].type, expected[i].type) << i;
            EXPECT_EQ(t.entries[i].depth, expected[i].depth) << i;
        }
    };
    {
        AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
        RecordingTransfer t;
        t.Transfer(box, "m_Bounds");
        // Records are listed before their members, and depth counts the nesting: the box at 0, its
        // vectors at 1, their floats at 2. Entry 8 is therefore the z of m_Extent.
        check(t, {{"m_Bounds", "AABB", 0}, {"m_Center", "Vector3f", 1}, {"x", "float", 2}, {"y", "float", 2},
                  {"z", "float", 2}, {"m_Extent", "Vector3f", 1}, {"x", "float", 2}, {"y", "float", 2}, {"z", "float", 2}});
        EXPECT_EQ(t.entries[8].value, 6.0);
        EXPECT_EQ(t.entries[1].metaFlags, 0x200000u);
    }
    {
        Rectf r(1, 2, 3, 4);
        RecordingTransfer t;
        t.Transfer(r, "m_Rect");
        check(t, {{"m_Rect", "Rectf", 0}, {"x", "float", 1}, {"y", "float", 1}, {"width", "float", 1}, {"height", "float", 1}});
        EXPECT_EQ(t.versions, std::vector<int>{2});
    }
    {
        Quaternionf q(1, 2, 3, 4);
        Vector4f v(1, 2, 3, 4);
        Vector2f v2(1, 2);
        RecordingTransfer t;
        t.Transfer(q, "q");
        t.Transfer(v, "v");
        t.Transfer(v2, "v2");
        check(t, {{"q", "Quaternionf", 0}, {"x", "float", 1}, {"y", "float", 1}, {"z", "float", 1}, {"w", "float", 1},
                  {"v", "Vector4f", 0}, {"x", "float", 1}, {"y", "float", 1}, {"z", "float", 1}, {"w", "float", 1},
                  {"v2", "Vector2f", 0}, {"x", "float", 1}, {"y", "float", 1}});
    }
    {
        ColorRGBAf c(0.1f, 0.2f, 0.3f, 0.4f);
        ColorRGBA32 c32(1, 2, 3, 4);
        RecordingTransfer t;
        t.Transfer(c, "c");
        t.Transfer(c32, "c32");
        // Both colours use the same type name, so the child fields and the version are what tells
        // them apart.
        check(t, {{"c", "ColorRGBA", 0}, {"r", "float", 1}, {"g", "float", 1}, {"b", "float", 1}, {"a", "float", 1},
                  {"c32", "ColorRGBA", 0}, {"rgba", "unsigned int", 1}});
        // Only the packed colour declares version 2; the float colour keeps the default.
        EXPECT_EQ(t.versions, std::vector<int>{2});
        // Entries 0 to 4 belong to the float colour and 5 is the packed one, so 6 is its value,
        // with red in the lowest byte.
        EXPECT_EQ(t.entries[6].value, (double)0x04030201u);
    }
}

TEST(MathRecordTransfer, ColorRGBA32BytesAreNeverSwapped)
{
    // The colour is recorded as one integer, yet its bytes must come out as r, g, b, a with either
    // flag, unlike other 4-byte values.
    for (uint32_t flags : {0u, kTestSwappedStream})
    {
        ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
        ByteWriter writer(flags);
        writer.Transfer(c, "c");
        const std::vector<unsigned char> expected = {0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(writer.bytes, expected) << flags;
        // Writing has to leave the source colour as it was.
        EXPECT_EQ(c, ColorRGBA32(0x11, 0x22, 0x33, 0x44));

        ColorRGBA32 read(0, 0, 0, 0);
        ByteReader reader(writer.bytes, flags);
        reader.Transfer(read, "c");
        EXPECT_EQ(read, ColorRGBA32(0x11, 0x22, 0x33, 0x44)) << flags;
    }
}

TEST(MathRecordTransfer, SwappedStreamSwapsFloats)
{
    Vector3f v(1, 2, 3);
    ByteWriter writer(kTestSwappedStream);
    v.Transfer(writer);
    ASSERT_EQ(writer.bytes.size(), 12u);
    // A round trip alone would also pass if neither side swapped; looking at the first byte proves
    // that the swap took place.
    EXPECT_EQ(writer.bytes[0], 0x3f); // 1.0f big-endian
    Vector3f back(0, 0, 0);
    ByteReader reader(writer.bytes, kTestSwappedStream);
    back.Transfer(reader);
    EXPECT_EQ(back, v);
}
