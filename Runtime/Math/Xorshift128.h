#pragma once
// Marsaglia's xorshift128 generator, seeded the usual way (each next word = previous x 1812433253
// + 1). Shared by the script API's Random and the engine's generated textures.
#include <cstdint>

struct Xorshift128
{
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;

    void Seed(uint32_t seed)
    {
        s0 = seed;
        s1 = s0 * 1812433253u + 1u;
        s2 = s1 * 1812433253u + 1u;
        s3 = s2 * 1812433253u + 1u;
    }

    uint32_t Draw()
    {
        const uint32_t t = s0 ^ (s0 << 11);
        s0 = s1;
        s1 = s2;
        s2 = s3;
        s3 = s3 ^ (s3 >> 19) ^ t ^ (t >> 8);
        return s3;
    }

    // The low 23 bits times 1/8388607 (the float with bits 0x34000001): both ends of [0, 1] are
    // reachable, 1.0 exactly when all 23 bits are set.
    static float BitsToFloat01(uint32_t bits) { return float(bits & 0x7FFFFFu) * (1.0f / 8388607.0f); }
    float DrawFloat() { return BitsToFloat01(Draw()); }
};
