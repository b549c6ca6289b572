#pragma once
// Packed colour; the four bytes lie in memory as r, g, b, a and are stored in that order in every
// file, whatever the file's byte order.
#include <cmath>
#include <cstdint>
#include <cstring>

class ColorRGBAf;

// Float channel to byte: clamp to [0, 1], times 255, plus 0.5, truncated.
inline uint8_t FloatChannelToByte(float f)
{
    // NaN takes the low end rather than an undefined conversion.
    const float clamped = !(f > 0.0f) ? 0.0f : (f > 1.0f ? 1.0f : f);
    return (uint8_t)(int)(clamped * 255.0f + 0.5f);
}
inline float ByteToFloatChannel(uint8_t b) { return (float)b / 255.0f; }

class ColorRGBA32
{
public:
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(const ColorRGBAf& c);

    // r + (g << 8) + (b << 16) + (a << 24).
    uint32_t GetUInt32() const { return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24); }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;
    // The transfer flag of streams whose multi-byte values are byte-swapped.
    static constexpr uint32_t kSwappedStreamFlag = 0x200u;

    // The word handed to the transfer is the memory image of the four bytes. A swapping transfer
    // would reverse it, so it is pre-swapped for those and swapped back afterwards: the bytes in the
    // stream stay r, g, b, a for every transfer kind, reading and writing alike.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        const bool swapped = (transfer.GetFlags() & kSwappedStreamFlag) != 0;
        uint32_t word;
        std::memcpy(&word, &r, sizeof(word));
        if (swapped)
            word = __builtin_bswap32(word);
        transfer.Transfer(word, "rgba", 1u);
        if (swapped)
            word = __builtin_bswap32(word);
        std::memcpy(&r, &word, sizeof(word));
    }
};

