/*
 * Compares the CRC-32, MD5 and SHA-1 functions with known answers, and the CRC also with zlib's
 * result and table. A CRC runs through init, update and finish, and the value one update returns
 * must be passed to the next, while a digest is computed in a single call. Hex turns digest bytes
 * into text so that they can be compared with the written digests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "Runtime/Foundation/CRC32.h"
#include "Runtime/Foundation/Checksum.h"

namespace
{
// Writes the high half of each byte first, so 0xd4 becomes "d4" and the text is twice as long as
// count.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

uint32_t Crc32Of(const std::string& text)
{
    return Crc32Finish(Crc32Update(Crc32Init(), text.data(), text.size()));
}

// Shared by the MD5 and SHA-1 cases, which point at it instead of holding a copy each.
const std::string kMillionA(1000000, 'a');
} // namespace

TEST(Checksum, Crc32KnownValues)
{
    struct Case
    {
        std::string text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Crc32Of(c.text), c.crc) << c.text;
        // The content code's names give the same value, in one piece or two.
        const size_t half = c.text.size() / 2;
        // The first piece may be empty: for "a" half is 0, and the whole text goes into the second
        // update.
        uint32_t crc = CRC32Update(CRC32Begin(), c.text.data(), half);
        crc = CRC32Update(crc, c.text.data() + half, c.text.size() - half);
        EXPECT_EQ(CRC32Finish(crc), c.crc) << c.text;
    }
}

TEST(Checksum, Crc32InPiecesEqualsWholeAndZlib)
{
    std::vector<uint8_t> data(5000);
    // i * 7 alone repeats every 256 bytes. Adding i >> 8 shifts each block by one, so data[0] is 0
    // but data[256] is 1, and swapped blocks would change the result.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + (i >> 8));
    const uint32_t whole = Crc32Finish(Crc32Update(Crc32Init(), data.data(), data.size()));
    uint32_t crc = Crc32Init();
    // The pieces are 1, 3, 7, 15 bytes and so on, so they start at uneven offsets such as 1, 4, 11
    // and 26. After eleven pieces 4083 bytes are done, and min cuts the next step of 4095 to the
    // 917 that remain.
    for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 2 + 1)
        crc = Crc32Update(crc, data.data() + at, std::min(step, data.size() - at));
    EXPECT_EQ(Crc32Finish(crc), whole);
    EXPECT_EQ(whole, uint32_t(crc32(0, data.data(), uInt(data.size()))));
    // An update with no bytes must hand back the running value unchanged, even for a null pointer.
    EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 0), 0x12345678u);
}

// The table rule: entry i is the reflected CRC of the reflected byte i under 0x04C11DB7.
TEST(Checksum, ReflectBitsBuildsTheCrcTable)
{
    const z_crc_t* zlibTable = get_crc_table();
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Puts the mirrored byte in the top eight bits and shifts it out one bit at a time. For i
        // = 1 the mirrored byte is 0x80, so c starts as 0x80000000 and the very first shift
        // applies the polynomial.
        uint32_t c = ReflectBits(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        ASSERT_EQ(ReflectBits(c, 32), uint32_t(zlibTable[i])) << i;
    }
    // Only the given number of low bits is mirrored, so 0001 in four bits becomes 1000. A count of
    // zero or less gives 0, and a count of 40 acts like 32, which moves bit 0 to bit 31.
    EXPECT_EQ(ReflectBits(0x1, 4), 0x8u);
    EXPECT_EQ(ReflectBits(0xF0, 8), 0x0Fu);
    EXPECT_EQ(ReflectBits(0x3, 0), 0u);
    EXPECT_EQ(ReflectBits(0x3, -2), 0u);
    EXPECT_EQ(ReflectBits(0x1, 40), 0x80000000u);
}

TEST(Checksum, MD5KnownDigests)
{
    struct Case
    {
        // When set, this is the input; when null, plain is used.
        const std::string* text;
        std::string plain;
        const char* digest;
    };
    const Case cases[] = {
        {nullptr, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {nullptr, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {nullptr, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {nullptr, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {nullptr, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {nullptr, "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
        {&kMillionA, "", "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases)
    {
        const std::string& text = c.text ? *c.text : c.plain;
        uint8_t digest[16];
        ASSERT_TRUE(ComputeMD5(text.data(), text.size(), digest));
        // Only the first 20 characters go into a failure message, so that the million-letter case
        // does not flood the log.
        EXPECT_EQ(Hex(digest, 16), c.digest) << text.substr(0, 20);
    }
}

TEST(Checksum, SHA1KnownDigests)
{
    struct Case
    {
        const std::string* text;
        std::string plain;
        const char* digest;
    };
    const Case cases[] = {
        {nullptr, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {nullptr, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {nullptr, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {nullptr, "The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        {&kMillionA, "", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        const std::string& text = c.text ? *c.text : c.plain;
        uint8_t digest[20];
        ASSERT_TRUE(ComputeSHA1(text.data(), text.size(), digest));
        EXPECT_EQ(Hex(digest, 20), c.digest) << text.substr(0, 20);
        // The text form must agree with the raw bytes checked just above: 20 bytes, 40 lowercase
        // digits.
        EXPECT_EQ(SHA1HexDigest(text.data(), text.size()), c.digest);
    }
}

TEST(Checksum, SHA1HexDigestOfEmptyInputIsLowercase)
{
    // A null pointer is accepted together with a length of 0 and counts as an empty message.
    const std::string text = SHA1HexDigest(nullptr, 0);
    EXPECT_EQ(text, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(text.size(), 40u);
}
