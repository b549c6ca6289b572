#pragma once
// Conversions between indexed triangle lists and triangle strips. A strip of n indices s0 ... s(n-1)
// stands for n - 2 triangles: triangle k is (s(k), s(k+1), s(k+2)) for even k and
// (s(k+1), s(k), s(k+2)) for odd k, so each keeps one winding. A triangle whose three indices are
// not all different is degenerate: it draws nothing and only links pieces of a strip.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

// Turns the indexCount / 3 whole triangles of indices (trailing indices ignored) into one strip
// that draws every non-degenerate triangle once in its own winding. Clears strip first; false, with
// strip empty, when there is no whole triangle, an edge is shared by three or more triangles, or
// memory runs out.
bool Stripify(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& strip);

// The number of non-degenerate triangles of a strip; 0 for fewer than 3 indices.
int CountTrianglesInStrip(const uint16_t* strip, int indexCount);
int CountTrianglesInStrip(const uint32_t* strip, int indexCount);

// Writes the non-degenerate triangles of a strip as a triangle list, three indices each, in strip
// order with the first two indices of every odd triangle swapped. The caller provides
// 3 x CountTrianglesInStrip entries; returns the number of triangles written.
int Destripify(const uint16_t* strip, int indexCount, uint16_t* triangles);
int Destripify(const uint32_t* strip, int indexCount, uint32_t* triangles);
int Destripify(const uint16_t* strip, int indexCount, uint32_t* triangles);
// The same, appended after the vector's old contents (grown once). False, with the vector
// unchanged, when the result would not fit a dynamic_array.
bool Destripify(const uint32_t* strip, int indexCount, dynamic_array<uint32_t>& triangles);
bool Destripify(const uint16_t* strip, int indexCount, dynamic_array<uint32_t>& triangles);
bool Destripify(const uint16_t* strip, int indexCount, dynamic_array<uint16_t>& triangles);
