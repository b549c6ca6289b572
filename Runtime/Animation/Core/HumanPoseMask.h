#pragma once
// The selection of parts of a humanoid pose: 59 bits, bit 0 the root, bit 1 + k body muscle k
// (k = 0 .. 51), bit 53 + g goal g (g = 0 .. 3), bit 57 the left hand, bit 58 the right hand.
#include <cstdint>

struct HumanPoseMask
{
    uint32_t word0; // bits 0 .. 31
    uint32_t word1; // bits 32 .. 58; 59 .. 63 are 0
};
static_assert(sizeof(HumanPoseMask) == 8, "the stored form is two 32-bit words");

constexpr int kHumanPoseMaskRootBit = 0;

inline bool HumanPoseMaskBit(const HumanPoseMask& mask, int bit)
{
    return bit < 32 ? ((mask.word0 >> bit) & 1u) != 0 : ((mask.word1 >> (bit - 32)) & 1u) != 0;
}

inline HumanPoseMask FullHumanPoseMask() { return HumanPoseMask{0xFFFFFFFFu, 0x07FFFFFFu}; }

// True when every leg muscle (body muscles 18 to 33, bits 19 to 34) is selected.
inline bool HumanPoseMaskHasLegs(const HumanPoseMask& mask)
{
    for (int bit = 19; bit <= 26; ++bit)
        if (!HumanPoseMaskBit(mask, bit) || !HumanPoseMaskBit(mask, bit + 8))
            return false;
    return true;
}
