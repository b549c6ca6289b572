/*
 * Makes one strip from a triangle list by running the builder over it, and turns strips back into
 * lists or counts their triangles. The public overloads for strips only choose index widths for
 * the templates in the unnamed namespace. Those templates step over the same windows of three
 * indices with the same test for repeated indices. The appending version depends on that
 * agreement: it sizes the list with the count and then lets the writer fill it.
 */
#include "Runtime/Meshes/TriStripper.h"

#include <cstring>

#include "Runtime/Meshes/StripBuilder.h"

bool Stripify(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& strip)
{
    strip.clear();
    if (indexCount < 3 || indices == nullptr)
        return false;
    StripBuilder builder;
    StripBuilderResult result = {};
    const StripBuilderInput input = {(uint32_t)(indexCount / 3), indices, nullptr};
    if (!builder.Init(input) || !builder.Build(result) || result.stripCount != 1)
        return false;
    const uint32_t length = result.stripLengths[0];
    if (length > dynamic_array<uint32_t>::kMaxCapacity)
        return false;
    // The result points into memory the builder owns, so the indices are copied out before the
    // builder goes out of scope.
    strip.resize_uninitialized(length);
    if (strip.size() != length)
    {
        strip.clear();
        return false;
    }
    if (length)
        memcpy(strip.data(), result.stripIndices, (size_t)length * sizeof(uint32_t));
    return true;
}

namespace
{
template<typename Index>
int CountTriangles(const Index* strip, int indexCount)
{
    // Each position starts a window of three: 0 1 2 2 3 gives (0, 1, 2), (1, 2, 2) and (2, 2, 3),
    // so the count is 1.
    int count = 0;
    for (int k = 0; k + 2 < indexCount; ++k)
    {
        const Index a = strip[k], b = strip[k + 1], c = strip[k + 2];
        count += a != b && a != c && b != c;
    }
    return count;
}

template<typename Index, typename Out>
int DestripifyInto(const Index* strip, int indexCount, Out* triangles)
{
    Out* out = triangles;
    for (int k = 0; k + 2 < indexCount; ++k)
    {
        const Index a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (a == b || a == c || b == c)
            continue;
        // The swap follows the position k, not the number of triangles written, so a skipped
        // window still flips the winding. In 5 5 6 7 the window at 0 is skipped and the one at 1
        // is written as 6 5 7.
        if (k & 1)
            *out++ = (Out)b, *out++ = (Out)a;
        else
            *out++ = (Out)a, *out++ = (Out)b;
        *out++ = (Out)c;
    }
    return (int)((out - triangles) / 3);
}

template<typename Index, typename Out>
bool DestripifyAppend(const Index* strip, int indexCount, dynamic_array<Out>& triangles)
{
    const size_t oldSize = triangles.size();
    const size_t added = (size_t)CountTriangles(strip, indexCount) * 3;
    // A long strip of mostly real triangles triples in size: check before the count wraps.
    if (added > dynamic_array<Out>::kMaxCapacity - oldSize)
        return false;
    if (added == 0)
        return true;
    triangles.resize_uninitialized(oldSize + added);
    if (triangles.size() != oldSize + added)
        return false;
    // The address is taken after the resize, which may have moved the elements.
    DestripifyInto(strip, indexCount, triangles.data() + oldSize);
    return true;
}
} // namespace

int CountTrianglesInStrip(const uint16_t* strip, int indexCount)
{
    return CountTriangles(strip, indexCount);
}

int CountTrianglesInStrip(const uint32_t* strip, int indexCount)
{
    return CountTriangles(strip, indexCount);
}

int Destripify(const uint16_t* strip, int indexCount, uint16_t* triangles)
{
    return DestripifyInto(strip, indexCount, triangles);
}

int Destripify(const uint32_t* strip, int indexCount, uint32_t* triangles)
{
    return DestripifyInto(strip, indexCount, triangles);
}

int Destripify(const uint16_t* strip, int indexCount, uint32_t* triangles)
{
    return DestripifyInto(strip, indexCount, triangles);
}

bool Destripify(const uint32_t* strip, int indexCount, dynamic_array<uint32_t>& triangles)
{
    return DestripifyAppend(strip, indexCount, triangles);
}

bool Destripify(const uint16_t* strip, int indexCount, dynamic_array<uint32_t>& triangles)
{
    return DestripifyAppend(strip, indexCount, triangles);
}

bool Destripify(const uint16_t* strip, int indexCount, dynamic_array<uint16_t>& triangles)
{
    return DestripifyAppend(strip, indexCount, triangles);
}
