/*
 * Checks the MurmurHash functions against known results and against each other. Wrappers give the
 * functions that return their hash the same signature as the MurmurHash3 ones, which write through
 * a pointer, so one table can send them all through VerificationCode. The other tests compare
 * pairs of results: aligned and neutral variants with the plain form, shifted keys with aligned
 * ones, seeds that differ only in their upper half, and negative lengths with zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/HashFunctions.h"

namespace
{
using HashInto = void (*)(const void* key, int len, uint32_t seed, void* out);

// memcpy stores the hash in the machine's byte order, and VerificationCode hashes those stored
// bytes again, so the expected codes assume a little-endian machine.
void Hash1(const void* k, int n, uint32_t s, void* o) { uint32_t h = MurmurHash1(k, n, s); std::memcpy(o, &h, 4); }
void Hash1Aligned(const void* k, int n, uint32_t s, void* o) { uint32_t h = MurmurHash1Aligned(k, n, s); std::memcpy(o, &h, 4); }
void Hash2(const void* k, int n, uint32_t s, void* o) { uint32_t h = MurmurHash2(k, n, s); std::memcpy(o, &h, 4); }
void Hash2A(const void* k, int n, uint32_t s, void* o) { uint32_t h = MurmurHash2A(k, n, s); std::memcpy(o, &h, 4); }
void HashNeutral2(const void* k, int n, uint32_t s, void* o) { uint32_t h = MurmurHashNeutral2(k, n, s); std::memcpy(o, &h, 4); }
void HashAligned2(const void* k, int n, uint32_t s, void* o) { uint32_t h = MurmurHashAligned2(k, n, s); std::memcpy(o, &h, 4); }
// Writes 8 bytes, so its table entry must say 8. The 32-bit seed is widened with zeros, which is
// why the upper seed bits have a test of their own.
void Hash64A(const void* k, int n, uint32_t s, void* o) { uint64_t h = MurmurHash64A(k, n, s); std::memcpy(o, &h, 8); }
void Hash64B(const void* k, int n, uint32_t s, void* o) { uint64_t h = MurmurHash64B(k, n, s); std::memcpy(o, &h, 8); }

// The published verification code of the reference test suite: keys {}, {0}, {0,1}, ... {0..254}
// hashed with seed 256 - length, then the table of results hashed with seed 0; the first four
// bytes of that, little-endian. It covers every tail length and block count up to 255 bytes.
uint32_t VerificationCode(HashInto hash, int hashBytes)
{
    std::vector<uint8_t> key(256, 0);
    std::vector<uint8_t> hashes(size_t(hashBytes) * 256, 0);
    std::vector<uint8_t> final(hashBytes, 0);
    for (int i = 0; i < 256; ++i)
    {
        // Byte i is set before the call but lies just past the key of length i. With i = 3 the
        // hash covers {0, 1, 2} with seed 253, and byte 3 joins in the next round.
        key[i] = uint8_t(i);
        hash(key.data(), i, uint32_t(256 - i), &hashes[size_t(i) * hashBytes]);
    }
    hash(hashes.data(), hashBytes * 256, 0, final.data());
    // Needs a hash of at least 4 bytes. Result bytes 56 D0 A7 9E, for example, give 0x9EA7D056.
    return uint32_t(final[0]) | (uint32_t(final[1]) << 8) | (uint32_t(final[2]) << 16) | (uint32_t(final[3]) << 24);
}

struct VerificationCase
{
    const char* name;
    HashInto hash;
    // Must equal the number of bytes the hash writes, since it sets both the spacing of the
    // results and the size of the final buffer.
    int hashBytes;
    uint32_t expected;
};
} // namespace

TEST(HashFunctions, MatchPublishedVerificationCodes)
{
    // Variants that compute the same function in another way share a code: the two MurmurHash1
    // forms have one, and MurmurHash2 shares its own with the neutral and aligned forms.
    // MurmurHash2A is a different function and has a different code.
    const VerificationCase cases[] = {
        {"MurmurHash1", Hash1, 4, 0x9EA7D056u},
        {"MurmurHash1Aligned", Hash1Aligned, 4, 0x9EA7D056u},
        {"MurmurHash2", Hash2, 4, 0x27864C1Eu},
        {"MurmurHash2A", Hash2A, 4, 0x7FBD4396u},
        {"MurmurHashNeutral2", HashNeutral2, 4, 0x27864C1Eu},
        {"MurmurHashAligned2", HashAligned2, 4, 0x27864C1Eu},
        {"MurmurHash64A", Hash64A, 8, 0x1F0D3804u},
        {"MurmurHash64B", Hash64B, 8, 0xDD537C05u},
        {"MurmurHash3_x86_32", MurmurHash3_x86_32, 4, 0xB0F57EE3u},
        {"MurmurHash3_x86_128", MurmurHash3_x86_128, 16, 0xB3ECE62Au},
        {"MurmurHash3_x64_128", MurmurHash3_x64_128, 16, 0x6384BA69u},
    };
    for (const VerificationCase& c : cases)
        EXPECT_EQ(VerificationCode(c.hash, c.hashBytes), c.expected) << c.name;
}

TEST(HashFunctions, MurmurHash3KnownValues)
{
    struct Case
    {
        const char* text;
        // Given explicitly because one key consists of four zero bytes, which strlen would count
        // as empty.
        int len;
        uint32_t seed;
        uint32_t expected;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7u},
        {"", 0, 0xffffffffu, 0x81F16F39u},
        {"\0\0\0\0", 4, 0, 0x2362F9DEu},
        {"aaaa", 4, 0x9747b28cu, 0x5A97808Au},
        {"aaa", 3, 0x9747b28cu, 0x283E0130u},
        {"aa", 2, 0x9747b28cu, 0x5D211726u},
        {"a", 1, 0x9747b28cu, 0x7FA09EA6u},
        {"abcd", 4, 0x9747b28cu, 0xF0478627u},
        {"abc", 3, 0x9747b28cu, 0xC84A62DDu},
        {"ab", 2, 0x9747b28cu, 0x74875592u},
        {"Hello, world!", 13, 0x9747b28cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747b28cu, 0x2FA826CDu},
    };
    for (const Case& c : cases)
    {
        uint32_t h = 0;
        MurmurHash3_x86_32(c.text, c.len, c.seed, &h);
        EXPECT_EQ(h, c.expected) << '"' << c.text << "\" seed " << c.seed;
    }
}

// Each aligned or byte-order-neutral variant equals its plain form for every tail length, at every
// start offset within a word, for the seeds the engine uses.
TEST(HashFunctions, AlignedAndNeutralVariantsAgreeAtEveryOffset)
{
    // The 16-byte alignment makes each offset below a real misalignment. The furthest byte read is
    // at index 3 + 100 - 1 = 102, inside the buffer.
    alignas(16) uint8_t buffer[128];
    // 37 is odd, so the 128 byte values are all different and a byte read from the wrong place
    // changes the input.
    for (int i = 0; i < 128; ++i)
        buffer[i] = uint8_t(i * 37 + 11);
    for (uint32_t seed : {0u, 0x9747b28cu})
        for (int offset = 0; offset < 4; ++offset)
            for (int len = 0; len <= 100; ++len)
            {
                const uint8_t* key = buffer + offset;
                EXPECT_EQ(MurmurHash1Aligned(key, len, seed), MurmurHash1(key, len, seed)) << offset << "/" << len;
                EXPECT_EQ(MurmurHashAligned2(key, len, seed), MurmurHash2(key, len, seed)) << offset << "/" << len;
                EXPECT_EQ(MurmurHashNeutral2(key, len, seed), MurmurHash2(key, len, seed)) << offset << "/" << len;
            }
}

// Unaligned input gives the same result as the same bytes at an aligned address.
TEST(HashFunctions, UnalignedInputHashesLikeAligned)
{
    alignas(16) uint8_t aligned[40];
    // Room for the largest shift of 7 plus the 40 key bytes, 47 in all.
    alignas(16) uint8_t shifted[48];
    for (int i = 0; i < 40; ++i)
        aligned[i] = uint8_t(0xA5 ^ (i * 13));
    for (int offset = 1; offset < 8; ++offset)
    {
        std::memcpy(shifted + offset, aligned, sizeof(aligned));
        // Lengths up to 40 give every tail of 0 to 15 bytes, both without and with a full 16-byte
        // block before it.
        for (int len = 0; len <= 40; ++len)
        {
            const uint8_t* key = shifted + offset;
            EXPECT_EQ(MurmurHash2A(key, len, 0x9747b28cu), MurmurHash2A(aligned, len, 0x9747b28cu));
            EXPECT_EQ(MurmurHash64A(key, len, 0xdeadbeef186726feull), MurmurHash64A(aligned, len, 0xdeadbeef186726feull));
            EXPECT_EQ(MurmurHash64B(key, len, 7), MurmurHash64B(aligned, len, 7));
            uint32_t a[4], b[4];
            MurmurHash3_x64_128(key, len, 3, a);
            MurmurHash3_x64_128(aligned, len, 3, b);
            // The 128-bit result fills all four words, so the whole array is compared.
            EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
            MurmurHash3_x86_128(key, len, 3, a);
            MurmurHash3_x86_128(aligned, len, 3, b);
            EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
        }
    }
}

TEST(HashFunctions, SeedUsesAllSixtyFourBits)
{
    const char key[] = "voxel";
    // The two seeds agree in their lower 32 bits and differ only in bit 40, so a seed cut to 32
    // bits would give equal hashes and fail here.
    EXPECT_NE(MurmurHash64A(key, 5, 1), MurmurHash64A(key, 5, 1ull | (1ull << 40)));
    EXPECT_NE(MurmurHash64B(key, 5, 1), MurmurHash64B(key, 5, 1ull | (1ull << 40)));
}

TEST(HashFunctions, NegativeLengthReadsNothing)
{
    // A bad length must not walk outside the key; it hashes like an empty key.
    const char key[] = "abc";
    uint32_t a = 0, b = 0;
    MurmurHash3_x86_32(key, -5, 9, &a);
    MurmurHash3_x86_32(key, 0, 9, &b);
    EXPECT_EQ(a, b);
    // Murmur hashes mix in the length itself, so these match only if a negative length is treated
    // as 0 throughout. Skipping the read loops alone would not be enough.
    EXPECT_EQ(MurmurHash64A(key, -1, 9), MurmurHash64A(key, 0, 9));
}
