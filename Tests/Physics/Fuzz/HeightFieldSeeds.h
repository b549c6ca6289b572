/*
 * Builds height-field inputs in memory and writes each one out as a raw binary file. Every seed
 * pairs a header with a separately generated sample block through Encode, so a change to a
 * header's rows, columns or stride needs the same change in its Samples call. Variants copy one 9
 * x 9 base header and alter only the fields they are about.
 */
#pragma once
// The height-field fuzz target's seeds: flat, sloped and holed fields, the smallest field, a wide
// stride, and descriptions the module refuses (short samples, too few rows, a bad format, flags).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Physics/Fuzz/HeightFieldFuzzBody.h"

namespace HeightFieldSeeds
{
struct Seed
{
    // Becomes the file name in the corpus folder, so two seeds sharing a name would overwrite each
    // other.
    const char* name;
    std::vector<uint8_t> bytes;
};

// rows x columns samples of `stride` bytes: height by the function, material 1 where holed.
template<class Height, class Hole>
std::vector<uint8_t> Samples(uint32_t rows, uint32_t columns, uint32_t stride, Height height, Hole hole)
{
    // Zero-filled, so with a stride of 8 bytes 4 to 7 of each sample stay 0. The stride must be at
    // least 4.
    std::vector<uint8_t> bytes((size_t)rows * columns * stride);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            const int16_t h = height(r, c);
            const uint16_t m = hole(r, c) ? 1 : 0;
            // A solid sample gives 0x0080, a holed one 0x0181: the material goes into both bytes.
            const uint16_t word = (uint16_t)(m | 0x80 | (m << 8));
            // Row-major: with 7 columns and stride 8, row 1, column 2 starts at byte 72.
            uint8_t* p = bytes.data() + ((size_t)r * columns + c) * stride;
            std::memcpy(p, &h, 2);
            std::memcpy(p + 2, &word, 2);
        }
    return bytes;
}

inline std::vector<Seed> AllSeeds()
{
    using HeightFieldFuzz::Encode;
    using HeightFieldFuzz::Header;
    auto flat = [](uint32_t, uint32_t) { return (int16_t)1000; };
    // Peaks at 8 * 300 + 8 * 50 = 2800 on the 9 x 9 grid, well inside int16_t.
    auto slope = [](uint32_t r, uint32_t c) { return (int16_t)(r * 300 + c * 50); };
    auto none = [](uint32_t, uint32_t) { return false; };
    auto middle = [](uint32_t r, uint32_t c) { return r >= 3 && r <= 5 && c >= 3 && c <= 5; };
    Header h;
    h.rows = h.columns = 9;
    h.heightScale = 0.001f;
    std::vector<Seed> seeds;
    seeds.push_back({"flat", Encode(h, Samples(9, 9, 4, flat, none))});
    seeds.push_back({"slope-with-hole", Encode(h, Samples(9, 9, 4, slope, middle))});
    Header smallest = h;
    smallest.rows = smallest.columns = 2;
    seeds.push_back({"smallest", Encode(smallest, Samples(2, 2, 4, slope, none))});
    Header wide = h;
    wide.stride = 8;
    wide.rows = 5;
    wide.columns = 7;
    wide.highBits = 3;
    seeds.push_back({"wide-stride", Encode(wide, Samples(5, 7, 8, slope, none))});
    Header shortData = h;
    shortData.heldBack = 1;
    seeds.push_back({"short-samples", Encode(shortData, Samples(9, 9, 4, flat, none))});
    Header oneRow = h;
    oneRow.rows = 1;
    seeds.push_back({"one-row", Encode(oneRow, Samples(1, 9, 4, flat, none))});
    Header badFormat = h;
    badFormat.format = 2;
    seeds.push_back({"bad-format", Encode(badFormat, Samples(9, 9, 4, flat, none))});
    Header zeroScale = h;
    zeroScale.heightScale = 0.0f;
    seeds.push_back({"zero-height-scale", Encode(zeroScale, Samples(9, 9, 4, flat, none))});
    return seeds;
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), (std::streamsize)seed.bytes.size());
    // False if the file could not be opened, since the write then fails too.
    return (bool)out;
}
} // namespace HeightFieldSeeds
