// RGBM decoding, premultiplied alpha, channel and byte-order operations on 32-bit images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/ImageColorOperations.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Support/LogCapture.h"

// The results fit channel x alpha x 8 / 510, held at 255. With alpha 32, 100 becomes 50.2 and is
// stored as 50; with alpha 64, 255 would become 256 and stays at 255. Alpha itself ends at 255.
TEST(ImageColorOperations, DecodeRGBMDividesBy510)
{
    // Two texels per row and four bytes of row padding that must stay untouched.
    std::vector<uint8_t> rgba = {255, 128, 0, 64, 100, 50, 10, 32, 9, 9, 9, 9,
                                 0, 0, 0, 0, 255, 255, 255, 255, 9, 9, 9, 9};
    // Rows are 12 bytes apart but hold only 8 bytes of texels, so the second row is found through
    // the pitch.
    DecodeRGBMPixels(2, 2, rgba.data(), 12, GetKitPixelFormat(kTexFormatRGBA32));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 128, 0, 255, 50, 25, 5, 255, 9, 9, 9, 9,
                                          0, 0, 0, 255, 255, 255, 255, 255, 9, 9, 9, 9}));
    // The channels are found through the layout: BGRA32 keeps blue in byte 0.
    std::vector<uint8_t> bgra = {0, 128, 255, 64, 10, 50, 100, 32};
    DecodeRGBMPixels(2, 1, bgra.data(), 8, GetKitPixelFormat(kTexFormatBGRA32));
    EXPECT_EQ(bgra, (std::vector<uint8_t>{0, 128, 255, 255, 5, 25, 50, 255}));
    std::vector<uint8_t> argb = {32, 100, 50, 10};
    DecodeRGBMPixels(1, 1, argb.data(), 4, GetKitPixelFormat(kTexFormatARGB32));
    EXPECT_EQ(argb, (std::vector<uint8_t>{255, 50, 25, 5}));
    // Not a 32-bit layout: untouched.
    std::vector<uint8_t> rgb = {100, 50, 10, 32};
    DecodeRGBMPixels(1, 1, rgb.data(), 3, GetKitPixelFormat(kTexFormatRGB24));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{100, 50, 10, 32}));
}

// Each colour is scaled by alpha / 255 and alpha is kept: 200 x 128 / 255 = 100.4 gives 100. Alpha
// 255 leaves the colours as they are, and alpha 0 turns them black.
TEST(ImageColorOperations, PremultiplyAlpha)
{
    std::vector<uint8_t> rgba = {200, 100, 50, 128, 255, 255, 255, 0};
    PremultiplyAlpha(ImageView(2, 1, 8, kTexFormatRGBA32, rgba.data()));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{100, 50, 25, 128, 0, 0, 0, 0}));
    std::vector<uint8_t> argb = {128, 200, 100, 50, 255, 1, 2, 3};
    PremultiplyAlpha(ImageView(2, 1, 8, kTexFormatARGB32, argb.data()));
    EXPECT_EQ(argb, (std::vector<uint8_t>{128, 100, 50, 25, 255, 1, 2, 3}));
    // BGRA32 is refused as well, although it has an alpha channel and 32-bit texels, so the layout
    // alone does not make a format supported.
    for (int format : {(int)kTexFormatRGB24, (int)kTexFormatBGRA32, (int)kTexFormatDXT5})
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<uint8_t> pixels = {200, 100, 50, 128};
        PremultiplyAlpha(ImageView(1, 1, 4, format, pixels.data()));
        EXPECT_EQ(pixels, (std::vector<uint8_t>{200, 100, 50, 128}));
        // Compares the whole list of messages, so a second message would fail the test too.
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Unsupported"}) << format;
    }
}

// The steps build on each other: the red copy overwrites the alpha of 200 set just before, and the
// ARGB part runs in reverse order, with alpha in byte 0.
TEST(ImageColorOperations, ChannelOperations)
{
    std::vector<uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 80};
    SetAlphaChannel(2, 1, rgba.data(), 8, GetKitPixelFormat(kTexFormatRGBA32), 200);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{10, 20, 30, 200, 50, 60, 70, 200}));
    CopyRedToAlpha(2, 1, rgba.data(), 8, GetKitPixelFormat(kTexFormatRGBA32));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{10, 20, 30, 10, 50, 60, 70, 50}));
    std::vector<uint8_t> argb = {40, 10, 20, 30};
    CopyRedToAlpha(1, 1, argb.data(), 4, GetKitPixelFormat(kTexFormatARGB32));
    EXPECT_EQ(argb, (std::vector<uint8_t>{10, 10, 20, 30}));
    SetAlphaChannel(1, 1, argb.data(), 4, GetKitPixelFormat(kTexFormatARGB32), 7);
    EXPECT_EQ(argb, (std::vector<uint8_t>{7, 10, 20, 30}));

    // Piecewise curve then sRGB: 0 -> 0; 1 -> 0.0039 x 0.25 -> 12.92 x -> 3; 51 -> 0.05 -> 63;
    // 128 -> 0.2520 -> 137; 230 -> 0.8039 -> 231; 255 -> 1 -> 255 (or 254 by float rounding).
    std::vector<uint8_t> ramp = {0, 1, 51, 77, 128, 230, 255, 77};
    ConvertPiecewiseToSRGB(2, 1, ramp.data(), 8, GetKitPixelFormat(kTexFormatRGBA32));
    const int expected[8] = {0, 3, 63, 77, 137, 231, 255, 77};
    // Every fourth byte is alpha and must match exactly, since the curve applies to colour only.
    // The colours may be off by one through float rounding.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(ramp[i], expected[i], i % 4 == 3 ? 0 : 1) << i;
}

// The second argument is a byte count, and none of the counts here is a multiple of the texel
// size. Bytes after the last whole texel stay in place, such as the 7 in the first list.
TEST(ImageColorOperations, ByteOrder)
{
    std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7};
    SwapRedBlue24(rgb.data(), rgb.size());
    EXPECT_EQ(rgb, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 7}));
    std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SwapRedBlue32(rgba.data(), rgba.size());
    EXPECT_EQ(rgba, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 9, 10}));
    std::vector<uint8_t> argb = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ReverseBytes32(argb.data(), argb.size());
    EXPECT_EQ(argb, (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5, 9}));
}
