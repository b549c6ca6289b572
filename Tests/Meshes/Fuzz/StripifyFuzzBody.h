#pragma once
// Triangle lists through Stripify and strips through every Destripify form, on arbitrary bytes.
// Byte 0 picks how the rest becomes indices: bits 6-7 = 0: one byte each, modulo (bits 0-5) + 1
// (small vertex sets, many shared edges); 1: 16-bit little-endian; 2: 32-bit little-endian; 3: one
// byte each above 0x7FFFFFF0 (across the sign bit the edge sort sees). The indices are stripified
// as a list and also expanded as a strip. Returns 0; a broken invariant aborts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Meshes/TriStripper.h"

namespace StripifyFuzz
{
typedef std::array<uint32_t, 3> Triangle;

// The non-degenerate triangles of a list, each rotated to start at its smallest index (rotation
// keeps the winding), sorted.
inline std::vector<Triangle> CanonicalTriangles(const uint32_t* list, size_t count)
{
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 3 <= count; i += 3)
    {
        const uint32_t a = list[i], b = list[i + 1], c = list[i + 2];
        if (a == b || a == c || b == c)
            continue;
        if (a < b && a < c)
            triangles.push_back({a, b, c});
        else if (b < a && b < c)
            triangles.push_back({b, c, a});
        else
            triangles.push_back({c, a, b});
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// Whether Stripify must succeed: a whole triangle, and no vertex pair on three or more edges
// (an edge counts once for each face side that lies on it, so a face with a repeated index
// counts its doubled edge twice).
inline bool ShouldStripify(const uint32_t* indices, int indexCount)
{
    if (indexCount < 3)
        return false;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (int i = 0; i + 3 <= indexCount; i += 3)
    {
        const uint32_t v[3] = {indices[i], indices[i + 1], indices[i + 2]};
        const int sides[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& side : sides)
            edges.push_back({std::min(v[side[0]], v[side[1]]), std::max(v[side[0]], v[side[1]])});
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 2; i < edges.size(); ++i)
    {
        if (edges[i] == edges[i - 2])
            return false;
    }
    return true;
}

// Every form of CountTrianglesInStrip and Destripify on one strip agrees with the 32-bit vector
// form, which appends after old contents. Empty when all holds, else what broke.
inline std::string CheckDestripify(const uint32_t* strip, int indexCount, std::vector<uint32_t>* listOut = nullptr)
{
    const int count = CountTrianglesInStrip(strip, indexCount);
    dynamic_array<uint32_t> list{7u, 8u};
    if (!Destripify(strip, indexCount, list))
        return "Destripify (32-bit into vector) failed";
    if (list.size() != 2 + (size_t)count * 3 || list[0] != 7 || list[1] != 8)
        return "Destripify (32-bit into vector) did not append 3 x count indices";
    std::vector<uint32_t> expected(list.begin() + 2, list.end());
    std::vector<uint32_t> array32((size_t)count * 3 + 1, 0xDEADBEEF);
    if (Destripify(strip, indexCount, array32.data()) != count || array32.back() != 0xDEADBEEF ||
        !std::equal(expected.begin(), expected.end(), array32.begin()))
        return "Destripify (32-bit into array) differs";
    bool fits16 = true;
    for (int i = 0; i < indexCount; ++i)
        fits16 = fits16 && strip[i] <= 0xFFFF;
    if (fits16)
    {
        std::vector<uint16_t> strip16((size_t)std::max(indexCount, 0));
        for (size_t i = 0; i < strip16.size(); ++i)
            strip16[i] = (uint16_t)strip[i];
        if (CountTrianglesInStrip(strip16.data(), indexCount) != count)
            return "CountTrianglesInStrip (16-bit) differs";
        std::vector<uint16_t> a16((size_t)count * 3 + 1, 0xBEEF);
        std::vector<uint32_t> a32((size_t)count * 3 + 1, 0xDEADBEEF);
        if (Destripify(strip16.data(), indexCount, a16.data()) != count || a16.back() != 0xBEEF ||
            !std::equal(expected.begin(), expected.end(), a16.begin()))
            return "Destripify (16-bit into 16-bit array) differs";
        if (Destripify(strip16.data(), indexCount, a32.data()) != count || a32.back() != 0xDEADBEEF ||
            !std::equal(expected.begin(), expected.end(), a32.begin()))
            return "Destripify (16-bit into 32-bit array) differs";
        dynamic_array<uint32_t> v32{9u};
        dynamic_array<uint16_t> v16{9};
        if (!Destripify(strip16.data(), indexCount, v32) || v32.size() != 1 + expected.size() || v32[0] != 9 ||
            !std::equal(expected.begin(), expected.end(), v32.begin() + 1))
            return "Destripify (16-bit into 32-bit vector) differs";
        if (!Destripify(strip16.data(), indexCount, v16) || v16.size() != 1 + expected.size() || v16[0] != 9 ||
            !std::equal(expected.begin(), expected.end(), v16.begin() + 1))
            return "Destripify (16-bit into 16-bit vector) differs";
    }
    if (listOut)
        *listOut = expected;
    return std::string();
}

// Stripify of a list succeeds exactly when it should, and its strip draws every non-degenerate
// triangle once in its winding and nothing else. Empty when all holds, else what broke.
inline std::string CheckStripify(const uint32_t* indices, int indexCount)
{
    dynamic_array<uint32_t> strip{1u, 2u, 3u};
    const bool stripped = Stripify(indices, indexCount, strip);
    if (stripped != ShouldStripify(indices, indexCount))
        return stripped ? "Stripify succeeded on a list it must refuse" : "Stripify failed on a list it must take";
    if (!stripped)
        return strip.empty() ? std::string() : "Stripify failed but left indices";
    if (strip.capacity() != strip.size())
        return "the strip's capacity is not its length";
    // Per face at most 3 of its own, 1 leading duplicate and 3 joining indices.
    if (strip.size() > (size_t)(indexCount / 3) * 7)
        return "the strip is longer than its faces can make it";
    std::vector<uint32_t> list;
    const std::string destripified = CheckDestripify(strip.data(), (int)strip.size(), &list);
    if (!destripified.empty())
        return destripified;
    if (CanonicalTriangles(list.data(), list.size()) != CanonicalTriangles(indices, (size_t)(indexCount / 3) * 3))
        return "the strip does not draw exactly the list's triangles in their winding";
    return std::string();
}

inline void Check(const std::string& failure)
{
    if (!failure.empty())
        abort();
}

inline int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] >> 6;
    const uint32_t modulus = (data[0] & 63u) + 1;
    const size_t width = mode == 1 ? 2 : mode == 2 ? 4 : 1;
    std::vector<uint32_t> indices;
    for (size_t i = 1; i + width <= size; i += width)
    {
        uint32_t value = 0;
        for (size_t b = 0; b < width; ++b)
            value |= (uint32_t)data[i + b] << (8 * b);
        if (mode == 0)
            value %= modulus;
        else if (mode == 3)
            value += 0x7FFFFFF0u;
        indices.push_back(value);
    }
    // Copied to a block of exactly its size, so the sanitizers see any read past it.
    const std::vector<uint32_t> exact(indices.begin(), indices.end());
    const int count = (int)exact.size();
    Check(CheckStripify(count ? exact.data() : nullptr, count));
    Check(CheckDestripify(exact.data(), count));
    return 0;
}
} // namespace StripifyFuzz
