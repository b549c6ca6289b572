/*
 * Changes texels in place, one at a time and without allocating. The mask-driven operations accept
 * only 32-bit integer layouts: each builds a Channel per mask and passes a lambda to
 * ForEachTexel32, which does the walking, so they work for different channel orders.
 * PremultiplyAlpha instead picks byte positions from the format code, and the byte swaps see just
 * a run of bytes.
 */
#include "Runtime/Gfx/ImageColorOperations.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"

namespace
{
// An 8-bit channel of a 32-bit texel: its mask and the shift of its lowest bit.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    // __builtin_ctz is undefined for 0, hence the test. A format without such a channel gets mask
    // 0: Get then returns 0 and Set leaves the texel unchanged.
    explicit Channel(uint32_t m) : mask(m), shift(m != 0 ? __builtin_ctz(m) : 0) {}
    uint32_t Get(uint32_t texel) const { return (texel & mask) >> shift; }
    // Bits of value that fall outside the mask are dropped, not clamped, so callers limit it to
    // 255 first.
    uint32_t Set(uint32_t texel, uint32_t value) const { return (texel & ~mask) | ((value << shift) & mask); }
};

bool IsTexel32(const pixelconvert::PixelFormat& format)
{
    return format.bits == 32 && format.kind == pixelconvert::kPixelInteger;
}

// Calls op(texel) on every 32-bit texel of the rows, in place.
template<class Op>
void ForEachTexel32(int width, int height, uint8_t* pixels, int rowBytes, Op op)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return;
    for (int y = 0; y < height; ++y)
    {
        // The offset is computed in ptrdiff_t, so tall images do not overflow an int.
        uint8_t* row = pixels + (ptrdiff_t)y * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            uint32_t texel;
            // memcpy lets rows start at any address; a uint32_t pointer would need 4-byte
            // alignment.
            std::memcpy(&texel, row + (size_t)x * 4, 4);
            texel = op(texel);
            std::memcpy(row + (size_t)x * 4, &texel, 4);
        }
    }
}

// The pieces meet at 0.25 (0.0625), 0.375 (0.125), 0.75 (0.5) and 1 (1), so the curve has no
// jumps. An input of 0.5 gives 0.25.
float PiecewiseCurve(float t)
{
    if (t < 0.25f)
        return 0.25f * t;
    if (t < 0.375f)
        return (t - 0.25f) * 0.5f + 0.0625f;
    if (t < 0.75f)
        return t - 0.375f + 0.125f;
    if (t < 1.0f)
        return (t - 0.75f) * 2.0f + 0.5f;
    return 1.0f;
}

float LinearToSRGB(float x)
{
    return x < 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666f) - 0.055f;
}
} // namespace

void DecodeRGBMPixels(int width, int height, uint8_t* pixels, int rowBytes, const pixelconvert::PixelFormat& format)
{
    if (!IsTexel32(format))
        return;
    const Channel colors[3] = {Channel(format.red), Channel(format.green), Channel(format.blue)};
    const Channel alpha(format.alpha);
    ForEachTexel32(width, height, pixels, rowBytes, [&](uint32_t texel) {
        const uint32_t a = alpha.Get(texel);
        for (const Channel& c : colors)
        {
            // Full alpha multiplies by 4 and the division truncates: colour 64 with alpha 128
            // gives 65536 / 510 = 128, while 128 with alpha 255 gives 512 and is clamped to 255.
            const uint32_t v = c.Get(texel) * a * 8 / 510;
            texel = c.Set(texel, v > 255 ? 255 : v);
        }
        return alpha.Set(texel, 255);
    });
}

void PremultiplyAlpha(const ImageView& view)
{
    const int format = view.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32)
    {
        ErrorString("Unsupported");
        return;
    }
    if (!view.HasPixels())
        return;
    // Rows are walked as one run of height x row bytes / 4 texels.
    const size_t texels = (size_t)view.GetHeight() * (size_t)view.GetRowBytes() / 4;
    const int alphaByte = format == kTexFormatARGB32 ? 0 : 3;
    const int firstColor = format == kTexFormatARGB32 ? 1 : 0;
    uint8_t* p = view.GetData();
    for (size_t i = 0; i < texels; ++i, p += 4)
    {
        const int a = p[alphaByte];
        // The product is computed as int and truncated: 200 with alpha 128 gives 25600 / 255 =
        // 100. Alpha itself stays as it is.
        for (int c = firstColor; c < firstColor + 3; ++c)
            p[c] = (uint8_t)(p[c] * a / 255);
    }
}

void SetAlphaChannel(int width, int height, uint8_t* pixels, int rowBytes, const pixelconvert::PixelFormat& format,
                     uint8_t value)
{
    if (!IsTexel32(format))
        return;
    const Channel alpha(format.alpha);
    ForEachTexel32(width, height, pixels, rowBytes, [&](uint32_t texel) { return alpha.Set(texel, value); });
}

void CopyRedToAlpha(int width, int height, uint8_t* pixels, int rowBytes, const pixelconvert::PixelFormat& format)
{
    if (!IsTexel32(format))
        return;
    const Channel red(format.red), alpha(format.alpha);
    ForEachTexel32(width, height, pixels, rowBytes, [&](uint32_t texel) { return alpha.Set(texel, red.Get(texel)); });
}

void ConvertPiecewiseToSRGB(int width, int height, uint8_t* pixels, int rowBytes,
                            const pixelconvert::PixelFormat& format)
{
    if (!IsTexel32(format))
        return;
    const Channel colors[3] = {Channel(format.red), Channel(format.green), Channel(format.blue)};
    ForEachTexel32(width, height, pixels, rowBytes, [&](uint32_t texel) {
        for (const Channel& c : colors)
        {
            // The result is cut to an integer, not rounded: 128 becomes about 0.252 on the curve,
            // 0.539 in sRGB and 137 as a byte.
            const float x = LinearToSRGB(PiecewiseCurve((float)c.Get(texel) / 255.0f)) * 255.0f;
            texel = c.Set(texel, x >= 255.0f ? 255u : (x > 0.0f ? (uint32_t)x : 0u));
        }
        return texel;
    });
}

void SwapRedBlue24(uint8_t* bytes, size_t length)
{
    // An incomplete texel at the end stays untouched: of 8 bytes, two texels are swapped and the
    // last 2 bytes are left.
    for (size_t i = 0; i + 3 <= length; i += 3)
        std::swap(bytes[i], bytes[i + 2]);
}

void SwapRedBlue32(uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4)
        std::swap(bytes[i], bytes[i + 2]);
}

void ReverseBytes32(uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}
