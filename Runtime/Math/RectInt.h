/*
 * Plain value type of four 32-bit integers, all zero by default and compared exactly; nothing here
 * checks the sign of width or height.
 */
#pragma once
// A rectangle in whole pixels: viewports and scissor boxes.
#include <cstdint>

struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;

    RectInt() = default;
    constexpr RectInt(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight) {}
    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectInt& r) const { return !(*this == r); }
};
