#pragma once
// The smallest and largest of a run of 16-bit indices. Meshes check every index they load and
// devices every index they upload, so this runs over all index data: 32 indices a step in SSE2
// registers with the signed 16-bit minimum and maximum instructions.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// False (lowest and highest untouched) for an empty run.
inline bool GetIndexRange16(const uint16_t* indices, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    if (count == 0)
        return false;
    uint32_t i = 0;
    uint16_t lowValue = 0xFFFF, highValue = 0;
#if defined(__SSE2__)
    if (count >= 32)
    {
        // The signed instructions order indices biased by 0x8000 as the unsigned values; the bias is
        // undone at the end. Two pairs of accumulators keep the dependency chains short.
        const __m128i bias = _mm_set1_epi16(INT16_MIN);
        __m128i lowA = _mm_set1_epi16(INT16_MAX), highA = _mm_set1_epi16(INT16_MIN);
        __m128i lowB = lowA, highB = highA;
        for (; i + 32 <= count; i += 32)
        {
            const __m128i* p = reinterpret_cast<const __m128i*>(indices + i);
            const __m128i v0 = _mm_xor_si128(_mm_loadu_si128(p), bias);
            const __m128i v1 = _mm_xor_si128(_mm_loadu_si128(p + 1), bias);
            const __m128i v2 = _mm_xor_si128(_mm_loadu_si128(p + 2), bias);
            const __m128i v3 = _mm_xor_si128(_mm_loadu_si128(p + 3), bias);
            lowA = _mm_min_epi16(lowA, _mm_min_epi16(v0, v1));
            highA = _mm_max_epi16(highA, _mm_max_epi16(v0, v1));
            lowB = _mm_min_epi16(lowB, _mm_min_epi16(v2, v3));
            highB = _mm_max_epi16(highB, _mm_max_epi16(v2, v3));
        }
        for (; i + 8 <= count; i += 8)
        {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
            lowA = _mm_min_epi16(lowA, v);
            highA = _mm_max_epi16(highA, v);
        }
        int16_t lanesLow[8], lanesHigh[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanesLow), _mm_min_epi16(lowA, lowB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanesHigh), _mm_max_epi16(highA, highB));
        for (int lane = 0; lane < 8; ++lane)
        {
            const uint16_t laneLow = (uint16_t)(lanesLow[lane] ^ (int16_t)INT16_MIN);
            const uint16_t laneHigh = (uint16_t)(lanesHigh[lane] ^ (int16_t)INT16_MIN);
            lowValue = laneLow < lowValue ? laneLow : lowValue;
            highValue = laneHigh > highValue ? laneHigh : highValue;
        }
    }
#endif
    for (; i < count; ++i)
    {
        lowValue = indices[i] < lowValue ? indices[i] : lowValue;
        highValue = indices[i] > highValue ? indices[i] : highValue;
    }
    lowest = lowValue;
    highest = highValue;
    return true;
}
