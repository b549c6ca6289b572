/*
 * Stores a corner and a size in floats, derives the far edges on demand, and hands its four fields
 * by name to a transfer object.
 */
#pragma once
// Rectangle by its minimum corner and size (viewports, GUI, atlas rectangles).
#include <cstdint>

class Rectf
{
public:
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    // Half-open on both axes: x = 0 with width 10 contains 0 but not 10, so rectangles sharing an
    // edge don't both claim it. A zero or negative size contains nothing.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    static const char* GetTypeString() { return "Rectf"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
