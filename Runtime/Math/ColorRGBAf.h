#pragma once
// Colour, nominally 0...1 per channel, not clamped. Stored under the type name "ColorRGBA", which
// it shares with ColorRGBA32; the field list tells them apart.
#include <cstdint>

class ColorRGBA32;

class ColorRGBAf
{
public:
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
    // Each byte divided by 255.
    explicit ColorRGBAf(const ColorRGBA32& c);

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    ColorRGBAf operator+(const ColorRGBAf& c) const { return ColorRGBAf(r + c.r, g + c.g, b + c.b, a + c.a); }
    ColorRGBAf operator-(const ColorRGBAf& c) const { return ColorRGBAf(r - c.r, g - c.g, b - c.b, a - c.a); }
    ColorRGBAf operator*(float s) const { return ColorRGBAf(r * s, g * s, b * s, a * s); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr uint32_t kTypeMetaFlags = 0x200000u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", 1u);
        transfer.Transfer(g, "g", 1u);
        transfer.Transfer(b, "b", 1u);
        transfer.Transfer(a, "a", 1u);
    }
};
