#pragma once
// In-place colour operations on images: RGBM decoding (the device's texture upload uses it),
// premultiplied alpha, channel operations on 32-bit texels described by the converter's layout
// (GetKitPixelFormat), and byte-order swaps of 24- and 32-bit texels.
#include <cstddef>
#include <cstdint>

#include "PixelConvert/PixelConvert.h"

class ImageView;

// RGBM-encoded 32-bit texels to plain colour: each colour channel c becomes
// min(255, c x alpha x 8 / 510) and alpha 255. Texels of other sizes are left alone.
void DecodeRGBMPixels(int width, int height, uint8_t* pixels, int rowBytes, const pixelconvert::PixelFormat& format);

// Colour times alpha / 255 for ARGB32 and RGBA32 views; any other format reports "Unsupported".
void PremultiplyAlpha(const ImageView& view);

// value into the alpha bits of every 32-bit texel.
void SetAlphaChannel(int width, int height, uint8_t* pixels, int rowBytes, const pixelconvert::PixelFormat& format,
                     uint8_t value);
// The red channel copied into alpha.
void CopyRedToAlpha(int width, int height, uint8_t* pixels, int rowBytes, const pixelconvert::PixelFormat& format);
// Each colour channel through a piecewise-linear curve, then to sRGB; alpha kept.
void ConvertPiecewiseToSRGB(int width, int height, uint8_t* pixels, int rowBytes,
                            const pixelconvert::PixelFormat& format);

// Bytes 0 and 2 of every 3-byte texel of the bytes exchanged.
void SwapRedBlue24(uint8_t* bytes, size_t length);
// Bytes 0 and 2 of every 4-byte texel exchanged.
void SwapRedBlue32(uint8_t* bytes, size_t length);
// The four bytes of every texel reversed (ARGB to BGRA and back).
void ReverseBytes32(uint8_t* bytes, size_t length);
