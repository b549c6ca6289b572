// The value packer: the exact bits of every kind with and without delta, the images it leaves,
// what counts as a change, reads of short streams, and the string encoding's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitStringCompressor.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/ValuePacker.h"
#include "Support/BitStreamText.h"

namespace
{
// Prints each byte as two upper-case digits, high nibble first, so 0xA5 becomes "A5". Comparing
// text instead of raw bytes makes a failed expectation show both buffers; a size of zero gives an
// empty string.
std::string Hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Covers whole bytes, so a partly filled last byte appears with its unused low bits: a single true
// bit prints as "80". Tests that care about the exact bit count also check GetNumberOfBitsUsed or
// use BitStreamText.
std::string Hex(const NetKit::BitStream& stream) { return Hex(stream.GetData(), stream.GetNumberOfBytesUsed()); }
std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

// Copies the object's bytes as they lie in memory, so T must be trivially copyable. Numbers stay
// in the machine's byte order here, while the stream carries the high byte first; image and stream
// bytes are therefore not interchangeable.
template<class T>
std::vector<uint8_t> Image(const T& value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// A string in an image is a 32-bit length followed by its characters without a terminator, so "ab"
// takes six bytes. The stream uses a 16-bit length instead, which makes the same string four bytes
// there.
std::vector<uint8_t> StringImage(const std::string& value)
{
    std::vector<uint8_t> bytes = Image((uint32_t)value.size());
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

std::string Zeros(size_t bits) { return std::string(bits, '0'); }

TEST(ValuePacker, EachKindWritesItsBitsWithoutDeltaAndReadsBack)
{
    struct Case
    {
        const char* name;
        std::function<void(ValuePacker&)> write;
        size_t bits;
        const char* hex;
    };
    // The view ID row reads as the bits 01, 00000101 and 000000: a two-bit prefix, then the number
    // 5 with its low byte first, giving 4140 in hex. The string row is a 16-bit length of 2
    // followed by 'a' and 'b'.
    const Case cases[] = {
        {"bool", [](ValuePacker& p) { bool v = true; p.Serialize(v); }, 1, "80"},
        {"byte", [](ValuePacker& p) { char v = (char)0xA5; p.Serialize(v); }, 8, "A5"},
        {"short", [](ValuePacker& p) { int16_t v = 0x1234; p.Serialize(v); }, 16, "1234"},
        {"int", [](ValuePacker& p) { int32_t v = -2; p.Serialize(v); }, 32, "FFFFFFFE"},
        {"float", [](ValuePacker& p) { float v = 1.0f; p.Serialize(v, 0.1f); }, 32, "3F800000"},
        {"vector", [](ValuePacker& p) { Vector3f v(1.0f, -2.0f, 0.5f); p.Serialize(v, 0.1f); }, 96,
         "3F800000C00000003F000000"},
        {"quaternion", [](ValuePacker& p) { Quaternionf v = Quaternionf::identity(); p.Serialize(v, 0.1f); }, 128,
         "0000000000000000000000003F800000"},
        {"view id", [](ValuePacker& p) { NetworkViewID v = NetworkViewID::AllocatedID(5); p.Serialize(v); }, 16,
         "4140"},
        {"string", [](ValuePacker& p) { std::string v = "ab"; p.Serialize(v); }, 32, "00026162"},
        {"bytes", [](ValuePacker& p) { uint8_t v[2] = {1, 2}; p.Serialize(v, 2); }, 16, "0102"},
    };
    for (const Case& c : cases)
    {
        NetKit::BitStream stream;
        // This constructor takes no images, so there is no delta and no change bit; the last
        // argument selects writing (false) or reading (true).
        ValuePacker packer(stream, false);
        EXPECT_FALSE(packer.HasChanged());
        c.write(packer);
        // With no previous value to compare against, each kind counts as changed as soon as it is
        // written.
        EXPECT_TRUE(packer.HasChanged()) << c.name;
        EXPECT_EQ(c.bits, stream.GetNumberOfBitsUsed()) << c.name;
        EXPECT_EQ(c.hex, Hex(stream)) << c.name;
    }

    NetKit::BitStream stream;
    ValuePacker writer(stream, false);
    bool b = true;
    char c = 'x';
    int16_t s = -300;
    int32_t i = 123456789;
    float f = -7.25f;
    Vector3f v(1.5f, 2.5f, -3.5f);
    Quaternionf q(0.5f, -0.5f, 0.5f, -0.5f);
    NetworkViewID id{3, 700, 1};
    std::string text = "hello";
    uint8_t block[3] = {9, 8, 7};
    // The bool takes a single bit, so everything after it starts off a byte boundary. That makes
    // the round trip cover unaligned values too, even for the raw byte block.
    writer.Serialize(b), writer.Serialize(c), writer.Serialize(s), writer.Serialize(i), writer.Serialize(f, 0.0f);
    writer.Serialize(v, 0.0f), writer.Serialize(q, 0.0f), writer.Serialize(id), writer.Serialize(text);
    writer.Serialize(block, 3);

    NetKit::BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    ValuePacker reader(in, true);
    EXPECT_TRUE(reader.IsReading());
    // The targets start out different from the written values, so a read that did nothing would
    // fail the comparisons below.
    bool rb = false;
    char rc = 0;
    int16_t rs = 0;
    int32_t ri = 0;
    float rf = 0;
    Vector3f rv(0, 0, 0);
    Quaternionf rq(0, 0, 0, 0);
    NetworkViewID rid;
    std::string rtext;
    uint8_t rblock[3] = {};
    // The stream holds no type or field markers, so the reads must follow the order of the writes
    // exactly. One swapped call would shift the bits of all later values.
    reader.Serialize(rb), reader.Serialize(rc), reader.Serialize(rs), reader.Serialize(ri), reader.Serialize(rf, 0.0f);
    reader.Serialize(rv, 0.0f), reader.Serialize(rq, 0.0f), reader.Serialize(rid), reader.Serialize(rtext);
    reader.Serialize(rblock, 3);
    EXPECT_TRUE(reader.IsOk());
    // Reading leaves the change flag unset, although the values in the variables were replaced.
    EXPECT_FALSE(reader.HasChanged());
    EXPECT_EQ(b, rb);
    EXPECT_EQ(c, rc);
    EXPECT_EQ(s, rs);
    EXPECT_EQ(i, ri);
    EXPECT_EQ(f, rf);
    EXPECT_TRUE(rv.x == v.x && rv.y == v.y && rv.z == v.z);
    EXPECT_TRUE(rq.x == q.x && rq.y == q.y && rq.z == q.z && rq.w == q.w);
    EXPECT_EQ(id, rid);
    EXPECT_EQ(text, rtext);
    EXPECT_EQ(0, std::memcmp(block, rblock, 3));
}

// A null previous state of size 0 acts as zero, false, the unassigned view ID or the empty string,
// depending on the kind. Values equal to that cost one 0 bit, yet still get their place in the new
// image.
TEST(ValuePacker, DeltaAgainstAnEmptyImageSendsOnlyWhatIsNotZero)
{
    struct Case
    {
        const char* name;
        std::function<void(ValuePacker&)> write;
        std::string bits;
        std::vector<uint8_t> image;
        bool changed;
    };
    // A changed value is a 1 bit plus its full encoding: int 7 is 1, 29 zeros and 111. A bool has
    // no separate change bit; its one bit is the value. View ID 0x4000 is the first number that
    // needs more than 14 bits, so it takes the 32-bit form with the prefix 101 instead of the
    // 16-bit one. A float differing by exactly the precision, 0.5 from 0 at 0.5, is sent.
    const Case cases[] = {
        {"int 0", [](ValuePacker& p) { int32_t v = 0; p.Serialize(v); }, "0", Image((int32_t)0), false},
        {"int 7", [](ValuePacker& p) { int32_t v = 7; p.Serialize(v); }, "1" + Zeros(29) + "111", Image((int32_t)7),
         true},
        {"short 0", [](ValuePacker& p) { int16_t v = 0; p.Serialize(v); }, "0", Image((int16_t)0), false},
        {"byte 1", [](ValuePacker& p) { char v = 1; p.Serialize(v); }, "100000001", Image((char)1), true},
        {"float within", [](ValuePacker& p) { float v = 0.000005f; p.Serialize(v, 0.00001f); }, "0", Image(0.0f),
         false},
        {"float at precision", [](ValuePacker& p) { float v = 0.5f; p.Serialize(v, 0.5f); },
         "1" "00111111000000000000000000000000", Image(0.5f), true},
        {"float precision 0", [](ValuePacker& p) { float v = 0.0f; p.Serialize(v, 0.0f); }, "1" + Zeros(32),
         Image(0.0f), true},
        {"bool false", [](ValuePacker& p) { bool v = false; p.Serialize(v); }, "0", {0}, false},
        {"bool true", [](ValuePacker& p) { bool v = true; p.Serialize(v); }, "1", {1}, true},
        {"view id unassigned", [](ValuePacker& p) { NetworkViewID v; p.Serialize(v); }, "0", Image(NetworkViewID()),
         false},
        {"view id short form", [](ValuePacker& p) { NetworkViewID v = NetworkViewID::AllocatedID(5); p.Serialize(v); },
         "1" "01" "00000101" "000000", Image(NetworkViewID::AllocatedID(5)), true},
        {"view id long form",
         [](ValuePacker& p) { NetworkViewID v = NetworkViewID::AllocatedID(0x4000); p.Serialize(v); },
         "1" "101" "00000000" "01000000" "00000000" "00000", Image(NetworkViewID::AllocatedID(0x4000)), true},
        {"empty string", [](ValuePacker& p) { std::string v; p.Serialize(v); }, "0", StringImage(""), false},
        {"string", [](ValuePacker& p) { std::string v = "ab"; p.Serialize(v); },
         "1" "0000000000000010" "01100001" "01100010", StringImage("ab"), true},
    };
    for (const Case& c : cases)
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> image;
        ValuePacker packer(stream, &image, nullptr, 0, false);
        c.write(packer);
        // BitStreamText compares single bits, which Hex can't do, since one bit and eight bits
        // both fill one byte there.
        EXPECT_EQ(c.bits, BitStreamText(stream)) << c.name;
        EXPECT_EQ(Hex(c.image), Hex(image)) << c.name;
        // The image is complete even when nothing was sent, because the next delta walks it value
        // by value.
        EXPECT_EQ(c.image.size(), packer.GetNewStateSize()) << c.name;
        EXPECT_EQ(c.changed, packer.HasChanged()) << c.name;
    }
}

TEST(ValuePacker, AValueWithinPrecisionKeepsThePreviousInTheImageUntilItDriftsFurther)
{
    const std::vector<uint8_t> first = Image(1.0f);
    NetKit::BitStream stream;
    std::vector<uint8_t> second;
    ValuePacker packer(stream, &second, first.data(), (uint32_t)first.size(), false);
    // The difference to 1.0 is about 0.00004, below the precision of 0.0001, so a 0 bit is sent
    // and the image keeps 1.0 instead of the new value.
    float value = 1.00004f;
    packer.Serialize(value, 0.0001f);
    EXPECT_EQ("0", BitStreamText(stream));
    EXPECT_EQ(Hex(first), Hex(second));
    EXPECT_FALSE(packer.HasChanged());

    NetKit::BitStream next;
    std::vector<uint8_t> third;
    ValuePacker later(next, &third, second.data(), (uint32_t)second.size(), false);
    // Measured against the kept 1.0 the difference is about 0.00012, so the value is sent. Had the
    // image taken over 1.00004, the difference would be only 0.00008, and a slow drift could go on
    // without ever reaching the receiver.
    value = 1.00012f;
    later.Serialize(value, 0.0001f);
    // One change bit and the 32 bits of the float.
    EXPECT_EQ(33u, next.GetNumberOfBitsUsed());
    EXPECT_EQ(Hex(Image(1.00012f)), Hex(third));
    EXPECT_TRUE(later.HasChanged());
}

TEST(ValuePacker, ZeroPrecisionAndNaNAlwaysCountAsChanged)
{
    // The results fit a test of whether the difference is below the precision. 2 - 2 = 0 is not
    // below 0, and any comparison with NaN is false; infinity minus infinity is NaN as well, so
    // equal infinities are sent again.
    const float cases[][3] = {// value, previous, precision
                              {2.0f, 2.0f, 0.0f},
                              {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f},
                              {0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f},
                              {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> previous = Image(c[1]);
        NetKit::BitStream stream;
        std::vector<uint8_t> image;
        ValuePacker packer(stream, &image, previous.data(), (uint32_t)previous.size(), false);
        float value = c[0];
        packer.Serialize(value, c[2]);
        EXPECT_EQ(33u, stream.GetNumberOfBitsUsed()) << c[0] << " " << c[1];
        EXPECT_TRUE(packer.HasChanged());
    }
}

TEST(ValuePacker, UnchangedValuesCostOneBitAndBoolsAlwaysOne)
{
    // The previous state: true, 'q', 40000 cut to a short, view ID, "name", vector.
    const NetworkViewID id{0, 77, 0};
    // The parts lie back to back without padding, in the order of the Serialize calls below. The
    // packer finds each previous value by its running position, so a part in the wrong place would
    // make the later ones compare against foreign bytes.
    std::vector<uint8_t> previous = {1, 'q'};
    for (auto part : {Image((int16_t)-25536), Image(id), StringImage("name"), Image(Vector3f(1, 2, 3))})
        previous.insert(previous.end(), part.begin(), part.end());

    NetKit::BitStream stream;
    std::vector<uint8_t> image;
    ValuePacker packer(stream, &image, previous.data(), (uint32_t)previous.size(), false);
    bool b = true;
    char c = 'q';
    int16_t s = -25536;
    NetworkViewID v = id;
    std::string text = "name";
    Vector3f vec(1, 2, 3);
    packer.Serialize(b), packer.Serialize(c), packer.Serialize(s), packer.Serialize(v), packer.Serialize(text);
    packer.Serialize(vec, 0.01f);
    // The leading 1 is the bool's own value, not a change mark. Byte, short, view ID and string
    // each cost one 0 bit, and the vector costs three because each component is compared on its
    // own.
    EXPECT_EQ("1" "0" "0" "0" "0" "000", BitStreamText(stream));
    EXPECT_EQ(Hex(previous), Hex(image));
    EXPECT_FALSE(packer.HasChanged());

    // A changed bool still costs one bit but now counts as a change.
    NetKit::BitStream again;
    std::vector<uint8_t> image2;
    ValuePacker flipped(again, &image2, previous.data(), (uint32_t)previous.size(), false);
    b = false;
    flipped.Serialize(b);
    EXPECT_EQ("0", BitStreamText(again));
    EXPECT_TRUE(flipped.HasChanged());
}

// Writes a full state with delta, then reads it with the same previous image.
struct MixedState
{
    bool b = false;
    char c = 0;
    int16_t s = 0;
    int32_t i = 0;
    float f = 0;
    Vector3f v = Vector3f(0, 0, 0);
    Quaternionf q = Quaternionf(0, 0, 0, 0);
    NetworkViewID id;
    std::string text;

    // The members are passed by reference, so the same calls send them when the packer writes and
    // overwrite them when it reads. One shared order keeps both sides and the image positions in
    // step; a new member must be added here once for both directions.
    void Serialize(ValuePacker& packer)
    {
        packer.Serialize(b), packer.Serialize(c), packer.Serialize(s), packer.Serialize(i);
        packer.Serialize(f, 0.01f), packer.Serialize(v, 0.01f), packer.Serialize(q, 0.01f);
        packer.Serialize(id), packer.Serialize(text);
    }
};

TEST(ValuePacker, DeltaReadRebuildsTheWritersImage)
{
    MixedState old;
    old.b = true, old.c = 'a', old.s = 5, old.i = 1000, old.f = 2.0f, old.v = Vector3f(1, 1, 1);
    old.q = Quaternionf::identity(), old.id = NetworkViewID{2, 9, 1}, old.text = "before";
    NetKit::BitStream first;
    std::vector<uint8_t> previous;
    // Only the image of this first pass matters. It becomes the previous state for writer and
    // reader alike, while the bits in the first stream are not used.
    ValuePacker seed(first, &previous, nullptr, 0, false);
    old.Serialize(seed);

    MixedState now = old;
    now.c = 'b', now.f = 2.001f /* within precision */, now.v.y = 4.0f, now.id = NetworkViewID::AllocatedID(300);
    now.text = "after";
    NetKit::BitStream stream;
    std::vector<uint8_t> written;
    ValuePacker writer(stream, &written, previous.data(), (uint32_t)previous.size(), false);
    now.Serialize(writer);
    EXPECT_TRUE(writer.HasChanged());

    NetKit::BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    std::vector<uint8_t> read;
    ValuePacker reader(in, &read, previous.data(), (uint32_t)previous.size(), true);
    MixedState got;
    got.Serialize(reader);
    EXPECT_TRUE(reader.IsOk());
    // Both sides must end with the same image, as it is the base for the next delta. If they
    // differed, a later 0 bit would stand for different values on each side.
    EXPECT_EQ(Hex(written), Hex(read));
    EXPECT_EQ('b', got.c);
    // The writer held 2.001, but that lies within 0.01 of the previous 2.0 and was not sent. The
    // reader therefore gets the value from the image, just as the writer's own image has it.
    EXPECT_EQ(2.0f, got.f);
    EXPECT_EQ(4.0f, got.v.y);
    EXPECT_EQ(1.0f, got.v.x);
    EXPECT_EQ(now.id, got.id);
    EXPECT_EQ("after", got.text);
    EXPECT_EQ(1000, got.i);
}

TEST(ValuePacker, ADeltaStreamThatEndsEarlyLeavesThePreviousValues)
{
    // Two ints, a string and a view ID, in the order in which they are read below.
    const std::vector<uint8_t> previous = [] {
        std::vector<uint8_t> bytes = Image((int32_t)10);
        for (auto part : {Image((int32_t)20), StringImage("kept"), Image(NetworkViewID::AllocatedID(4))})
            bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    }();
    // Only the first value arrived: a change bit and 32 bits of 11.
    NetKit::BitStream in;
    in.WriteBit(true);
    in.Write((int32_t)11);
    std::vector<uint8_t> image;
    ValuePacker reader(in, &image, previous.data(), (uint32_t)previous.size(), true);
    int32_t a = 0, b = 0;
    // These starting values differ from the previous state, so "kept" and ID 4 can only come from
    // the image.
    std::string text = "junk";
    NetworkViewID id = NetworkViewID::AllocatedID(99);
    reader.Serialize(a), reader.Serialize(b), reader.Serialize(text), reader.Serialize(id);
    // The first read uses up all 33 bits. The later ones find not even a change bit, which clears
    // IsOk and makes them fall back to the previous values.
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(11, a);
    EXPECT_EQ(20, b);
    EXPECT_EQ("kept", text);
    EXPECT_EQ(NetworkViewID::AllocatedID(4), id);

    // A change bit whose value bits are missing also keeps the previous value.
    NetKit::BitStream cut;
    cut.WriteBit(true);
    // Only 16 of the 32 value bits are there.
    cut.Write((uint16_t)1);
    std::vector<uint8_t> image2;
    ValuePacker short_(cut, &image2, previous.data(), (uint32_t)previous.size(), true);
    int32_t c = 0;
    short_.Serialize(c);
    EXPECT_FALSE(short_.IsOk());
    EXPECT_EQ(10, c);
    // The fallback value goes into the new image as well, so its layout stays complete despite the
    // failed read.
    EXPECT_EQ(Hex(Image((int32_t)10)), Hex(image2));
}

TEST(ValuePacker, AShortStreamWithoutDeltaKeepsOrClearsAsEachKindSays)
{
    NetKit::BitStream in;
    // Sixteen bits can't fill an int, and the result is the old 42, not a half-read number.
    in.Write((uint16_t)0xFFFF);
    ValuePacker reader(in, true);
    int32_t number = 42;
    reader.Serialize(number);
    EXPECT_EQ(42, number);
    EXPECT_FALSE(reader.IsOk());

    NetKit::BitStream empty;
    ValuePacker none(empty, true);
    bool flag = true;
    float f = 3.0f;
    NetworkViewID id = NetworkViewID::AllocatedID(8);
    std::string text = "old";
    uint8_t block[4] = {1, 2, 3, 4};
    // Without an image to fall back on, the kinds differ: bool and float keep the caller's value,
    // while the view ID becomes unassigned and the string empty.
    none.Serialize(flag), none.Serialize(f, 0.1f), none.Serialize(id), none.Serialize(text);
    EXPECT_TRUE(flag);
    EXPECT_EQ(3.0f, f);
    EXPECT_EQ(NetworkViewID(), id);
    EXPECT_EQ("", text);
    EXPECT_FALSE(none.IsOk());

    NetKit::BitStream three;
    three.WriteBytes("abc", 3);
    ValuePacker bytes(three, true);
    // Three of the four bytes are present. Only the failure is checked here; what the block holds
    // afterwards is left open.
    bytes.Serialize(block, 4);
    EXPECT_FALSE(bytes.IsOk());
}

TEST(ValuePacker, APreviousStringThatDoesNotFitIsEmptyAndLeavesThePosition)
{
    // A length word of 100 with two bytes after it: the string is empty, and the int that follows
    // is compared against the same first four bytes.
    std::vector<uint8_t> previous = Image((uint32_t)100);
    previous.push_back('x');
    previous.push_back('y');
    NetKit::BitStream stream;
    std::vector<uint8_t> image;
    ValuePacker packer(stream, &image, previous.data(), (uint32_t)previous.size(), false);
    std::string text;
    int32_t number = 100;
    packer.Serialize(text);
    packer.Serialize(number);
    // Both values count as unchanged. The previous state has six bytes, so if the string had moved
    // past its length word, only two would remain and the int could not match 100.
    EXPECT_EQ("00", BitStreamText(stream));
    EXPECT_FALSE(packer.HasChanged());
}

TEST(ValuePacker, StringsAreBoundedByTheLimitAndTheBitsLeft)
{
    const std::string longText(5000, 'z');
    NetKit::BitStream stream;
    std::vector<uint8_t> image;
    ValuePacker packer(stream, &image, nullptr, 0, false);
    std::string value = longText;
    packer.Serialize(value);
    // The 5000 characters are cut to 4096: one change bit, a 16-bit length and 32768 character
    // bits.
    EXPECT_EQ(1u + 16u + 4096u * 8u, stream.GetNumberOfBitsUsed());
    // The image holds the cut string, the same text the reader can decode, behind its four length
    // bytes.
    EXPECT_EQ(4u + 4096u, image.size());

    struct Case
    {
        // The length the stream claims, which may differ from the number of bytes that follow it.
        uint16_t count;
        size_t bytesAfter;
        uint32_t limit;
        bool ok;
    };
    // A count of 4 with 3 bytes needs 32 bits where 24 are left. 4097 fails on the limit although
    // enough bytes follow, and 5 with a limit of 4 shows that the caller's limit applies.
    const Case cases[] = {{3, 3, 4096, true}, {4, 3, 4096, false}, {4097, 5000, 4096, false},
                          {0, 0, 4096, true}, {0xFFFF, 2, 4096, false}, {5, 5, 4, false}};
    for (const Case& c : cases)
    {
        NetKit::BitStream in;
        in.Write(c.count);
        in.WriteBytes(std::string(c.bytesAfter, 'a').data(), c.bytesAfter);
        std::string out = "x";
        EXPECT_EQ(c.ok, NetKit::StringCompressor::DecodeString(out, c.limit, in)) << c.count;
        EXPECT_EQ(c.ok ? std::string(c.count, 'a') : std::string(), out);
        // Success consumes the length and the characters, 40 bits for a count of 3. A failure
        // moves the read offset back to 0, before the length word.
        EXPECT_EQ(c.ok ? 16u + c.count * 8u : 0u, in.GetReadOffset());
    }

    // A changed string that fails to decode keeps the previous one, and ok is left alone.
    const std::vector<uint8_t> previous = StringImage("prev");
    NetKit::BitStream bad;
    // The change bit and a length of 50 arrive with no characters behind them.
    bad.WriteBit(true);
    bad.Write((uint16_t)50);
    std::vector<uint8_t> read;
    ValuePacker reader(bad, &read, previous.data(), (uint32_t)previous.size(), true);
    std::string got;
    reader.Serialize(got);
    EXPECT_EQ("prev", got);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(Hex(previous), Hex(read));
}
} // namespace
