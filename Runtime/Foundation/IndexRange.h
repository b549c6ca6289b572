#pragma once
// The smallest and largest of a run of 16-bit indices. Meshes check every index they load and
// devices every index they upload, so this runs over all index data: eight lanes at a time in
// SSE registers (the compiler's vector extension; a plain loop is not vectorised at -O2).
#include <cstdint>
#include <cstring>

// False (lowest and highest untouched) for an empty run.
inline bool GetIndexRange16(const uint16_t* indices, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    if (count == 0)
        return false;
    // Signed lanes: SSE2 compares and takes minima of signed 16-bit values only, so indices are
    // biased by 0x8000 (which keeps their order) and the bias is undone at the end.
    typedef int16_t Lanes __attribute__((vector_size(16)));
    constexpr uint32_t kLanes = sizeof(Lanes) / sizeof(int16_t);
    uint32_t i = 0;
    uint16_t lowValue = 0xFFFF, highValue = 0;
    if (count >= kLanes)
    {
        const Lanes bias = (Lanes){} + INT16_MIN;
        Lanes low, high;
        std::memcpy(&low, indices, sizeof(Lanes));
        low ^= bias;
        high = low;
        for (i = kLanes; i + kLanes <= count; i += kLanes)
        {
            Lanes value;
            std::memcpy(&value, indices + i, sizeof(Lanes));
            value ^= bias;
            const Lanes below = value < low;
            const Lanes above = value > high;
            low = (value & below) | (low & ~below);
            high = (value & above) | (high & ~above);
        }
        for (uint32_t lane = 0; lane < kLanes; ++lane)
        {
            const uint16_t laneLow = (uint16_t)(low[lane] ^ (int16_t)0x8000);
            const uint16_t laneHigh = (uint16_t)(high[lane] ^ (int16_t)0x8000);
            lowValue = laneLow < lowValue ? laneLow : lowValue;
            highValue = laneHigh > highValue ? laneHigh : highValue;
        }
    }
    for (; i < count; ++i)
    {
        lowValue = indices[i] < lowValue ? indices[i] : lowValue;
        highValue = indices[i] > highValue ? indices[i] : highValue;
    }
    lowest = lowValue;
    highest = highValue;
    return true;
}
