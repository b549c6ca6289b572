#pragma once
// Where the sample game's grass and trees stand: plain rules that the writer and the tests share.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"

namespace SampleFoliage
{
constexpr int32_t kTreeCount = 200;
constexpr int32_t kTreeColumns = 20;
constexpr int32_t kDetailResolution = 128;
constexpr int32_t kDetailResolutionPerPatch = 16;
constexpr float kGrassWidth = 0.6f;
constexpr float kGrassHeight = 0.8f;
constexpr float kTreeBendFactor = 0.5f;

namespace detail
{
// A small integer hash: the jitter must not depend on any random generator's state.
inline float Jitter(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352du;
    value ^= value >> 15;
    value *= 0x846ca68bu;
    value ^= value >> 16;
    return (float)(value & 0xFFFFu) / 65535.0f;
}
} // namespace detail

// Grass quads standing in detail sample (x, z) of the layer (0 outside the band).
inline int32_t GrassCount(int32_t x, int32_t z)
{
    // A band over x 8..119 and z 8..55 of the 128 samples, thinner towards its far edge.
    if (x < 8 || x >= 120 || z < 8 || z >= 56)
        return 0;
    return z < 40 ? 3 : 1;
}

// The normalized position (x, z; y left 0 for the heightmap) and scale of tree i.
inline Vector3f TreePosition(int32_t i)
{
    const int32_t column = i % kTreeColumns, row = i / kTreeColumns;
    const float x = 0.08f + 0.84f * ((float)column + 0.2f + 0.6f * detail::Jitter((uint32_t)i * 2u + 1u)) / (float)kTreeColumns;
    const float z = 0.55f + 0.4f * ((float)row + 0.2f + 0.6f * detail::Jitter((uint32_t)i * 2u + 2u)) /
                                (float)(kTreeCount / kTreeColumns);
    return Vector3f(x, 0.0f, z);
}

inline float TreeScale(int32_t i)
{
    return 0.8f + 0.4f * detail::Jitter((uint32_t)i + 1000u);
}
} // namespace SampleFoliage
