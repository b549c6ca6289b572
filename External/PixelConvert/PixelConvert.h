#pragma once
// Pixel-format conversion and scaling between surfaces described by their texel layout alone:
// bits per texel, a kind, and where red, green, blue and alpha sit in the texel. No engine
// dependencies; the engine maps its texture formats onto these descriptions.
//
// Rules every caller may rely on:
// - Equal descriptions and no scaling: rows are copied with a plain memory copy.
// - Otherwise each channel is moved by shifting, so that the highest bit of its source mask lands
//   on the highest bit of its destination mask, then cut to the destination mask (no bit
//   replication: a 4-bit 15 becomes 240). A colour channel the source lacks becomes 0; when the
//   source has no alpha, the destination's alpha bits are all set. The one exception: 16-bit
//   A4R4G4B4 into 32-bit B8G8R8A8 (the ARGB4444 -> BGRA32 pair) replicates alpha (v * 17).
// - Point scaling samples source column floor((i + 0.5) * sourceWidth / destWidth), in 16.16 fixed
//   point; rows likewise.
// - Bilinear scaling only between equal descriptions (else point sampling); a narrower destination
//   samples at texel centres ((i + 0.5) * sw / dw - 0.5), an equal or wider one at
//   i * (sw - 1) / (dw - 1) so that the first and last texels meet; rounds to nearest.
// - Float layouts: an integer channel of n bits becomes value / (2^n - 1) and back as
//   round(clamp(f, 0, 1) * (2^n - 1)) (NaN gives 0); a missing colour is 0.0, a missing alpha 1.0.
#include <cstdint>

namespace pixelconvert
{
enum PixelKind : uint8_t
{
    kPixelNone = 0,      // empty description: no surface of it is ever touched
    kPixelInteger = 1,   // channel masks within a little-endian texel of 8 to 32 bits
    kPixelLuminance = 2, // as integer; marks single-channel layouts
    kPixelFloat = 3,     // 32-bit float components; the "masks" are 1-based component numbers
};

struct PixelFormat
{
    uint32_t bits = 0;
    PixelKind kind = kPixelNone;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;

    bool operator==(const PixelFormat& other) const = default;
    // Integer kinds of 8, 16, 24 or 32 bits; float kinds of 32 to 128 bits with component numbers
    // within the texel.
    bool IsUsable() const;
    int GetBytesPerTexel() const { return (int)(bits / 8); }
};

struct Surface
{
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes from one row to the next
    PixelFormat format;
    uint8_t* image = nullptr;
};

enum BlitMode
{
    kBlitCopy = 0,     // no scaling: the overlap of the two sizes
    kBlitPoint = 1,    // scale with point sampling
    kBlitBilinear = 2, // scale with bilinear filtering (equal descriptions only)
};

// Converts and scales source into dest. False, touching nothing, when either surface has no image,
// a size below 1, an unusable description or a pitch shorter than its row.
bool Blit(const Surface& dest, const Surface& source, BlitMode mode);

// One texel of sourceFormat converted into destFormat by the channel rules above.
void ConvertTexel(const PixelFormat& destFormat, void* dest, const PixelFormat& sourceFormat, const void* source);
} // namespace pixelconvert
