/*
 * Hashes a byte range and a seed to 32, 64 or 128 bits. Each public function clamps the length,
 * runs whole blocks through rounds of multiplies with shifts or rotations, folds in the leftover
 * bytes and ends with a step that spreads the last input over the result. The two 32-bit cores are
 * templates over a word source with a Next method, so variants that differ only in how they touch
 * memory share the same arithmetic. Sums and products wrap, which unsigned types make well
 * defined. Changing a constant, a shift or the order of steps changes the hash values.
 */
#include "Runtime/Foundation/HashFunctions.h"

#include <cstring>

namespace
{
// Loads go through memcpy: any alignment is fine and the compiler emits a plain load.
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The count must lie between 1 and 31, since a count of 0 would shift right by the full 32 bits,
// which is undefined. Callers here pass constants from 13 to 19.
inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
inline uint64_t Rotl64(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A multiply carries changes only towards higher bits, so each right shift and XOR brings them
// back down. Both multipliers are odd, so every step can be undone and two different inputs never
// give the same output; 0 stays 0.
inline uint32_t FMix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

inline uint64_t FMix64(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

// A negative length reads nothing: the reference functions would walk outside the key.
inline int ReadableLength(int len) { return len < 0 ? 0 : len; }

// Hands out the key's 4-byte words in order while touching memory only through 4-byte aligned
// word loads (and single bytes where a word would reach outside the key).
class AlignedWordReader
{
public:
    // Gathers the bytes before the first 4-byte boundary into the carry, lowest byte first, so
    // that later word loads are aligned. A key at address 4n + 1 leaves three carried bytes and an
    // aligned key none. A key that ends before the boundary stops the loop early.
    AlignedWordReader(const uint8_t* data, int len) : m_Next(data), m_End(data + len)
    {
        while ((reinterpret_cast<uintptr_t>(m_Next) & 3u) != 0 && m_Next < m_End)
        {
            m_Carry |= uint32_t(*m_Next++) << (8 * m_Have);
            ++m_Have;
        }
    }

    // The caller guarantees at least four unread key bytes remain.
    uint32_t Next()
    {
        if (m_End - m_Next >= 4)
        {
            const uint32_t w = Load32(static_cast<const uint8_t*>(__builtin_assume_aligned(m_Next, 4)));
            m_Next += 4;
            // An empty carry has to leave here, because the right shift below would then be by 32
            // bits, which is undefined.
            if (m_Have == 0)
                return w;
            // With bytes 11 22 33 (hex) carried and 44 55 66 77 loaded, the carry is 0x332211 and
            // w is 0x77665544. k becomes 0x44332211 and the new carry 0x776655, so m_Have stays 3.
            const uint32_t k = m_Carry | (w << (8 * m_Have));
            m_Carry = w >> (8 * (4 - m_Have));
            return k;
        }
        // Fewer than four bytes are left to load, so single bytes top up the carry and no load
        // passes m_End. At most three carried and three unloaded bytes exist at this point, so no
        // whole word can follow this one.
        uint32_t k = m_Carry;
        for (int n = m_Have; n < 4; ++n)
            k |= uint32_t(*m_Next++) << (8 * n);
        m_Carry = 0;
        m_Have = 0;
        return k;
    }

private:
    const uint8_t* m_Next;
    const uint8_t* m_End;
    // Key bytes already loaded but not yet handed out sit in the low m_Have bytes. The bits above
    // them are zero, which the OR in Next relies on.
    uint32_t m_Carry = 0;
    int m_Have = 0;
};

// The word source must start at data: it supplies the len / 4 whole words, while the tail is read
// straight from data.
template<typename WordSource>
uint32_t MurmurHash1Core(WordSource& words, const uint8_t* data, int len, uint32_t seed)
{
    const uint32_t m = 0xc6a4a793u;
    // The length is part of the starting state, so keys of one and two zero bytes start
    // differently although their tail bytes add nothing.
    uint32_t h = seed ^ (uint32_t(len) * m);
    const int nblocks = len / 4;
    for (int i = 0; i < nblocks; ++i)
    {
        h += words.Next();
        h *= m;
        h ^= h >> 16;
    }
    const uint8_t* tail = data + nblocks * 4;
    // A 7-byte key has one word and three tail bytes: case 3 adds byte 6, case 2 byte 5, and case
    // 1 byte 4 before mixing once for the whole tail. A length divisible by 4 skips that mixing.
    switch (len & 3)
    {
        case 3: h += uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: h += uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            h += tail[0];
            h *= m;
            h ^= h >> 16;
    }
    h *= m;
    h ^= h >> 10;
    h *= m;
    h ^= h >> 17;
    return h;
}

// Unlike MurmurHash1Core, this scrambles each word on its own before it meets the state. The word
// source must start at data here too.
template<typename WordSource>
uint32_t MurmurHash2Core(WordSource& words, const uint8_t* data, int len, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995u;
    const int r = 24;
    uint32_t h = seed ^ uint32_t(len);
    const int nblocks = len / 4;
    for (int i = 0; i < nblocks; ++i)
    {
        uint32_t k = words.Next();
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    }
    const uint8_t* tail = data + nblocks * 4;
    switch (len & 3)
    {
        case 3: h ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            h ^= tail[0];
            h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// There is no bounds check: the core's len / 4 calls keep p inside the key. Words come in the
// machine's own byte order.
struct UnalignedWords
{
    const uint8_t* p;
    uint32_t Next()
    {
        const uint32_t k = Load32(p);
        p += 4;
        return k;
    }
};

struct NeutralWords
{
    const uint8_t* p;
    uint32_t Next()
    {
        // Bytes 01 02 03 04 give 0x04030201 on any machine. The casts come before the shifts
        // because a byte would otherwise promote to signed int, where a high top byte does not
        // fit.
        const uint32_t k = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        p += 4;
        return k;
    }
};

// The same round as the loop in MurmurHash2Core, updating h in place. When k is 0, only the
// multiply of h has an effect.
inline void MMix(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5bd1e995u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
} // namespace

uint32_t MurmurHash1(const void* key, int len, uint32_t seed)
{
    // The clamp must come before the length enters the starting state, so a negative length hashes
    // as an empty key. With seed 0 that gives 0.
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    UnalignedWords words{data};
    return MurmurHash1Core(words, data, len, seed);
}

uint32_t MurmurHash1Aligned(const void* key, int len, uint32_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    // The reader needs the clamped length, because it takes data + len as its end.
    AlignedWordReader words(data, len);
    return MurmurHash1Core(words, data, len, seed);
}

uint32_t MurmurHash2(const void* key, int len, uint32_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    UnalignedWords words{data};
    return MurmurHash2Core(words, data, len, seed);
}

uint32_t MurmurHashNeutral2(const void* key, int len, uint32_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    NeutralWords words{data};
    return MurmurHash2Core(words, data, len, seed);
}

uint32_t MurmurHashAligned2(const void* key, int len, uint32_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    AlignedWordReader words(data, len);
    return MurmurHash2Core(words, data, len, seed);
}

uint32_t MurmurHash2A(const void* key, int len, uint32_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const uint32_t m = 0x5bd1e995u;
    // Saved now because the loop counts len down to the 0 to 3 tail bytes, while the last mix
    // needs the full length.
    const uint32_t l = uint32_t(len);
    uint32_t h = seed;
    while (len >= 4)
    {
        MMix(h, Load32(data));
        data += 4;
        len -= 4;
    }
    // The tail is packed into its own word first: final bytes 0A 0B (hex) give 0x0B0A. Without a
    // tail t stays 0, and mixing it still multiplies h.
    uint32_t t = 0;
    switch (len)
    {
        case 3: t ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: t ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1: t ^= data[0];
    }
    MMix(h, t);
    MMix(h, l);
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* key, int len, uint64_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = seed ^ (uint64_t(len) * m);
    const int nblocks = len / 8;
    for (int i = 0; i < nblocks; ++i)
    {
        uint64_t k = Load64(data + i * 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const uint8_t* tail = data + nblocks * 8;
    // A 13-byte key has one 8-byte block and five tail bytes, which enter at case 5 and land in
    // the low 40 bits of h, followed by a single multiply.
    switch (len & 7)
    {
        case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint64_t(tail[0]);
            h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint64_t MurmurHash64B(const void* key, int len, uint64_t seed)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const uint32_t m = 0x5bd1e995u;
    const int r = 24;
    // The low half of the seed and the length start h1, and the high half starts h2, so a seed
    // below 2^32 starts h2 at 0.
    uint32_t h1 = uint32_t(seed) ^ uint32_t(len);
    uint32_t h2 = uint32_t(seed >> 32);
    auto mix = [&](uint32_t& h, uint32_t k) {
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    };
    while (len >= 8)
    {
        mix(h1, Load32(data));
        mix(h2, Load32(data + 4));
        data += 8;
        len -= 8;
    }
    // For a 15-byte key the loop takes bytes 0 to 7, h1 takes bytes 8 to 11 here, and h2 gets the
    // last three below.
    if (len >= 4)
    {
        mix(h1, Load32(data));
        data += 4;
        len -= 4;
    }
    switch (len)
    {
        case 3: h2 ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: h2 ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1:
            h2 ^= data[0];
            h2 *= m;
    }
    // The lanes have not met until now. Each step uses the half just updated, so both halves of
    // the result come to depend on both lanes, and the steps cannot be swapped.
    h1 ^= h2 >> 18;
    h1 *= m;
    h2 ^= h1 >> 22;
    h2 *= m;
    h1 ^= h2 >> 17;
    h1 *= m;
    h2 ^= h1 >> 19;
    h2 *= m;
    return (uint64_t(h1) << 32) | h2;
}

void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int nblocks = len / 4;
    const uint32_t c1 = 0xcc9e2d51u;
    const uint32_t c2 = 0x1b873593u;
    uint32_t h1 = seed;
    for (int i = 0; i < nblocks; ++i)
    {
        uint32_t k1 = Load32(data + i * 4);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + nblocks * 4;
    // The tail word gets the same scrambling as a block word, but h1 skips the rotation and the
    // multiply-add that end a block.
    uint32_t k1 = 0;
    switch (len & 3)
    {
        case 3: k1 ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k1 ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k1 ^= tail[0];
            k1 *= c1;
            k1 = Rotl32(k1, 15);
            k1 *= c2;
            h1 ^= k1;
    }
    // Zero tail bytes leave h1 unchanged, so keys of one and two zero bytes are told apart only by
    // this step.
    h1 ^= uint32_t(len);
    h1 = FMix32(h1);
    // Copying bytes lets out have any alignment; it needs room for 4 bytes.
    std::memcpy(out, &h1, sizeof(h1));
}

void MurmurHash3_x86_128(const void* key, int len, uint32_t seed, void* out)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int nblocks = len / 16;
    uint32_t h1 = seed, h2 = seed, h3 = seed, h4 = seed;
    const uint32_t c1 = 0x239b961bu;
    const uint32_t c2 = 0xab0e9789u;
    const uint32_t c3 = 0x38b34ae5u;
    const uint32_t c4 = 0xa1e38b93u;
    for (int i = 0; i < nblocks; ++i)
    {
        const uint8_t* block = data + i * 16;
        uint32_t k1 = Load32(block), k2 = Load32(block + 4), k3 = Load32(block + 8), k4 = Load32(block + 12);
        // The order of the lanes matters: h1 adds the h2 from before this block, while h4 adds the
        // h1 just updated.
        k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
        h1 = Rotl32(h1, 19); h1 += h2; h1 = h1 * 5 + 0x561ccd1bu;
        k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
        h2 = Rotl32(h2, 17); h2 += h3; h2 = h2 * 5 + 0x0bcaa747u;
        k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
        h3 = Rotl32(h3, 15); h3 += h4; h3 = h3 * 5 + 0x96cd1c35u;
        k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
        h4 = Rotl32(h4, 13); h4 += h1; h4 = h4 * 5 + 0x32ac3b17u;
    }
    const uint8_t* tail = data + nblocks * 16;
    uint32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    // Falling through finishes the lanes from last to first. A 21-byte key leaves five tail bytes:
    // case 5 mixes byte 4 into h2, then cases 4 to 1 mix bytes 3 to 0 into h1, and h3 and h4 get
    // nothing.
    switch (len & 15)
    {
        case 15: k4 ^= uint32_t(tail[14]) << 16; [[fallthrough]];
        case 14: k4 ^= uint32_t(tail[13]) << 8; [[fallthrough]];
        case 13:
            k4 ^= uint32_t(tail[12]);
            k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
            [[fallthrough]];
        case 12: k3 ^= uint32_t(tail[11]) << 24; [[fallthrough]];
        case 11: k3 ^= uint32_t(tail[10]) << 16; [[fallthrough]];
        case 10: k3 ^= uint32_t(tail[9]) << 8; [[fallthrough]];
        case 9:
            k3 ^= uint32_t(tail[8]);
            k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
            [[fallthrough]];
        case 8: k2 ^= uint32_t(tail[7]) << 24; [[fallthrough]];
        case 7: k2 ^= uint32_t(tail[6]) << 16; [[fallthrough]];
        case 6: k2 ^= uint32_t(tail[5]) << 8; [[fallthrough]];
        case 5:
            k2 ^= uint32_t(tail[4]);
            k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
            [[fallthrough]];
        case 4: k1 ^= uint32_t(tail[3]) << 24; [[fallthrough]];
        case 3: k1 ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k1 ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k1 ^= uint32_t(tail[0]);
            k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
    }
    h1 ^= uint32_t(len); h2 ^= uint32_t(len); h3 ^= uint32_t(len); h4 ^= uint32_t(len);
    // h1 gathers the sum of the lanes and is then added to the others: 1, 2, 3, 4 become 10, 12,
    // 13, 14. Doing this before and after FMix32 makes each output word depend on all four lanes.
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    h1 = FMix32(h1); h2 = FMix32(h2); h3 = FMix32(h3); h4 = FMix32(h4);
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    const uint32_t result[4] = {h1, h2, h3, h4};
    std::memcpy(out, result, sizeof(result));
}

void MurmurHash3_x64_128(const void* key, int len, uint32_t seed, void* out)
{
    len = ReadableLength(len);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int nblocks = len / 16;
    // The 32-bit seed is widened with zero upper bits and starts both lanes.
    uint64_t h1 = seed, h2 = seed;
    const uint64_t c1 = 0x87c37b91114253d5ull;
    const uint64_t c2 = 0x4cf5ad432745937full;
    for (int i = 0; i < nblocks; ++i)
    {
        uint64_t k1 = Load64(data + i * 16);
        uint64_t k2 = Load64(data + i * 16 + 8);
        k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
        h1 = Rotl64(h1, 27); h1 += h2; h1 = h1 * 5 + 0x52dce729u;
        k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
        h2 = Rotl64(h2, 31); h2 += h1; h2 = h2 * 5 + 0x38495ab5u;
    }
    const uint8_t* tail = data + nblocks * 16;
    uint64_t k1 = 0, k2 = 0;
    // Tail bytes 8 to 14 go to k2 and bytes 0 to 7 to k1. The casts must come before the shifts,
    // since shifting a promoted 32-bit int by 32 or more is undefined.
    switch (len & 15)
    {
        case 15: k2 ^= uint64_t(tail[14]) << 48; [[fallthrough]];
        case 14: k2 ^= uint64_t(tail[13]) << 40; [[fallthrough]];
        case 13: k2 ^= uint64_t(tail[12]) << 32; [[fallthrough]];
        case 12: k2 ^= uint64_t(tail[11]) << 24; [[fallthrough]];
        case 11: k2 ^= uint64_t(tail[10]) << 16; [[fallthrough]];
        case 10: k2 ^= uint64_t(tail[9]) << 8; [[fallthrough]];
        case 9:
            k2 ^= uint64_t(tail[8]);
            k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
            [[fallthrough]];
        case 8: k1 ^= uint64_t(tail[7]) << 56; [[fallthrough]];
        case 7: k1 ^= uint64_t(tail[6]) << 48; [[fallthrough]];
        case 6: k1 ^= uint64_t(tail[5]) << 40; [[fallthrough]];
        case 5: k1 ^= uint64_t(tail[4]) << 32; [[fallthrough]];
        case 4: k1 ^= uint64_t(tail[3]) << 24; [[fallthrough]];
        case 3: k1 ^= uint64_t(tail[2]) << 16; [[fallthrough]];
        case 2: k1 ^= uint64_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k1 ^= uint64_t(tail[0]);
            k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
    }
    h1 ^= uint64_t(len);
    h2 ^= uint64_t(len);
    // The second sum uses the new h1, so lanes 1 and 2 become 3 and 5.
    h1 += h2;
    h2 += h1;
    h1 = FMix64(h1);
    h2 = FMix64(h2);
    h1 += h2;
    h2 += h1;
    const uint64_t result[2] = {h1, h2};
    std::memcpy(out, result, sizeof(result));
}
