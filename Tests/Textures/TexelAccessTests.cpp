// Texel reads and writes over formats and wrap modes, bilinear samples, rectangles and their messages.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/TexelAccess.h"
#include "Support/LogCapture.h"

namespace
{
// Both texts are compared whole with the captured log, so a change of wording in the runtime has
// to be made here too. BGRA32 and DXT stand in the read text alone: the tests below read both and
// expect writes to them to be refused.
const char kReadMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const char kWriteMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

std::vector<uint8_t> PatternRGBA32(int width, int height)
{
    // Each colour tells where its texel lies: red is 10 x column, green 10 x row, blue their sum,
    // so texel (3, 0) is (30, 0, 3, 255). Columns and rows above 25 would wrap in the byte and
    // make texels ambiguous; the tests use 4 x 4.
    std::vector<uint8_t> image((size_t)width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image[((size_t)y * width + x) * 4];
            p[0] = (uint8_t)(x * 10), p[1] = (uint8_t)(y * 10), p[2] = (uint8_t)(x + y), p[3] = 255;
        }
    return image;
}

::testing::AssertionResult Is(const ColorRGBA32& c, int r, int g, int b, int a)
{
    // The expected channels are ints, so they are compared exactly and without narrowing.
    if (c.r == r && c.g == g && c.b == b && c.a == a)
        return ::testing::AssertionSuccess();
    // The casts make the channels print as numbers; a uint8_t sent to a stream prints as a
    // character.
    return ::testing::AssertionFailure() << "(" << (int)c.r << ", " << (int)c.g << ", " << (int)c.b << ", " << (int)c.a
                                         << ") instead of (" << r << ", " << g << ", " << b << ", " << a << ")";
}

::testing::AssertionResult Near(const ColorRGBAf& c, float r, float g, float b, float a)
{
    // The tolerance is far below one byte step (1 / 255 is about 0.0039), so a channel that is off
    // by one stored value fails. A NaN channel fails too, since every comparison with NaN is
    // false.
    const float e = 1e-4f;
    if (std::abs(c.r - r) < e && std::abs(c.g - g) < e && std::abs(c.b - b) < e && std::abs(c.a - a) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ") instead of ("
                                         << r << ", " << g << ", " << b << ", " << a << ")";
}

// A DXT1 image of solid blocks: block i gets colours[i] (RGB565), index 0 everywhere.
std::vector<uint8_t> SolidDXT1(const std::vector<uint16_t>& colours)
{
    // A block is 8 bytes: the first colour with its low byte first, a second colour of 0 and four
    // index bytes of 0, which pick the first colour for all 16 texels. 0xF800 becomes 00 F8 and
    // six zeros. Colour 0 makes both endpoints equal, and index 0 still gives opaque black.
    std::vector<uint8_t> blocks;
    for (uint16_t c : colours)
        blocks.insert(blocks.end(), {(uint8_t)c, (uint8_t)(c >> 8), 0, 0, 0, 0, 0, 0});
    return blocks;
}
} // namespace

// Checks the coordinate function by itself, then through ReadTexel, where the pattern's colour
// shows which texel was picked.
TEST(TexelAccess, WrapAndClampCoordinates)
{
    struct Case
    {
        int c, size, mode, expected;
    };
    // Repeat has to give a result from 0 to size - 1 for negative input: -5 % 4 is -1 in C++, and
    // adding 4 gives 3, while -4 must stay 0 and not become 4. INT_MIN is 3 x -715827883 + 1,
    // hence 1. Size 0 gives 0, where a remainder would divide by zero. Mode 2, neither of the
    // named ones, clamps.
    const Case cases[] = {
        {-1, 4, kTexelWrapRepeat, 3}, {-1, 4, kTexelWrapClamp, 0}, {5, 4, kTexelWrapRepeat, 1},
        {9, 4, kTexelWrapRepeat, 1},  {-5, 4, kTexelWrapRepeat, 3}, {-4, 4, kTexelWrapRepeat, 0},
        {7, 4, kTexelWrapClamp, 3},   {7, 4, 2, 3},                  {2, 4, kTexelWrapClamp, 2},
        {3, 0, kTexelWrapRepeat, 0},  {3, 0, kTexelWrapClamp, 0},    {INT_MIN, 3, kTexelWrapRepeat, 1},
        {INT_MAX, 3, kTexelWrapRepeat, 1}, {INT_MIN, 3, kTexelWrapClamp, 0}, {INT_MAX, 3, kTexelWrapClamp, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapTexelCoordinate(c.c, c.size, c.mode), c.expected) << c.c << " in " << c.size << " mode " << c.mode;

    const std::vector<uint8_t> image = PatternRGBA32(4, 4);
    EXPECT_TRUE(Is(ReadTexel(image.data(), 4, 4, kTexFormatRGBA32, kTexelWrapRepeat, -1, 0), 30, 0, 3, 255));
    EXPECT_TRUE(Is(ReadTexel(image.data(), 4, 4, kTexFormatRGBA32, kTexelWrapClamp, -1, 0), 0, 0, 0, 255));
    // Column 5 repeats to 1 and row 9 to 1, which gives (10, 10, 2); clamped, the same coordinates
    // end at (3, 3), which gives (30, 30, 6).
    EXPECT_TRUE(Is(ReadTexel(image.data(), 4, 4, kTexFormatRGBA32, kTexelWrapRepeat, 5, 9), 10, 10, 2, 255));
    EXPECT_TRUE(Is(ReadTexel(image.data(), 4, 4, kTexFormatRGBA32, kTexelWrapClamp, 5, 9), 30, 30, 6, 255));
}

TEST(TexelAccess, ReadTexelOfEveryLayout)
{
    struct Case
    {
        int format;
        // The bytes of a single texel in memory order, the whole of a 1 x 1 image.
        std::vector<uint8_t> stored;
        int r, g, b, a;
    };
    // The 16-bit formats are words with the low byte first: A5 F0 is 0xF0A5, so alpha is 15, red
    // 0, green 10 and blue 5, and each nibble times 17 fills the byte range (10 becomes 170).
    // Formats without alpha read as 255, and Alpha8 reads as white with its byte as alpha.
    const Case cases[] = {
        {kTexFormatAlpha8, {0x80}, 255, 255, 255, 128},
        {kTexFormatARGB4444, {0xA5, 0xF0}, 0, 170, 85, 255},
        {kTexFormatRGB24, {1, 2, 3}, 1, 2, 3, 255},
        {kTexFormatRGBA32, {1, 2, 3, 4}, 1, 2, 3, 4},
        {kTexFormatARGB32, {4, 1, 2, 3}, 1, 2, 3, 4},
        {kTexFormatRGB565, {0x1F, 0xF8}, 255, 0, 255, 255},
        {kTexFormatRGB565, {0xE0, 0x07}, 0, 255, 0, 255},
        {kTexFormatRGB565, {0x21, 0x84}, 132, 134, 8, 255}, // 16, 33, 1
        {kTexFormatRGBA4444, {0x34, 0x12}, 17, 34, 51, 68},
        {kTexFormatBGRA32, {3, 2, 1, 4}, 1, 2, 3, 4},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the count of one format apart from the others.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(Is(ReadTexel(c.stored.data(), 1, 1, c.format, kTexelWrapClamp, 0, 0), c.r, c.g, c.b, c.a))
            << "format " << c.format;
        EXPECT_EQ(log.Count(), 0);
    }
    // Layouts without a read give white and the read message once.
    const std::vector<uint8_t> bytes(64, 0);
    // The bytes are all zero, so the expected white cannot have come from the image.
    for (int format : {(int)kTexFormatARGBFloat, (int)kTexFormatBGR24, (int)kTexFormatAlpha16, 30, 34, 45, 48, 0, 99})
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(Is(ReadTexel(bytes.data(), 2, 2, format, kTexelWrapClamp, 1, 1), 255, 255, 255, 255)) << format;
        EXPECT_EQ(log.Texts(), std::vector<std::string>{kReadMessage}) << format;
    }
}

TEST(TexelAccess, DXTReadsDecodeTheOneBlock)
{
    // 10 x 8 texels: three blocks a row; only block 1 x 3 + 2 = 5 is red.
    std::vector<uint16_t> colours(6, 0);
    // Blue in block 4, the left neighbour of the red block, and black in the rest make a wrong
    // block index show up as a wrong colour.
    colours[5] = 0xF800;
    colours[4] = 0x001F;
    const std::vector<uint8_t> image = SolidDXT1(colours);
    // The block is (y / 4) x 3 + x / 4, with the width of 10 rounded up to three blocks: (9, 5)
    // gives 3 + 2 = 5, and (7, 5) gives 3 + 1 = 4. (8, 4) is the first texel of block 5. (19, 13)
    // repeats to (9, 5) before the block is chosen.
    EXPECT_TRUE(Is(ReadTexel(image.data(), 10, 8, kTexFormatDXT1, kTexelWrapClamp, 9, 5), 255, 0, 0, 255));
    EXPECT_TRUE(Is(ReadTexel(image.data(), 10, 8, kTexFormatDXT1, kTexelWrapClamp, 8, 4), 255, 0, 0, 255));
    EXPECT_TRUE(Is(ReadTexel(image.data(), 10, 8, kTexFormatDXT1, kTexelWrapClamp, 7, 5), 0, 0, 255, 255));
    EXPECT_TRUE(Is(ReadTexel(image.data(), 10, 8, kTexFormatDXT1, kTexelWrapRepeat, 19, 13), 255, 0, 0, 255));
    EXPECT_TRUE(Is(ReadTexel(image.data(), 10, 8, kTexFormatDXT1, kTexelWrapClamp, 0, 0), 0, 0, 0, 255));
}

TEST(TexelAccess, BilinearSamples)
{
    const uint8_t blackWhite[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    // The sample position is the coordinate times the size, with no half-texel shift: 0.25 x 2 =
    // 0.5 lies halfway between texels 0 and 1, and 0.0 is exactly texel 0.
    EXPECT_TRUE(Near(SampleBilinear(blackWhite, 2, 1, kTexFormatRGBA32, kTexelWrapClamp, 0.25f, 0.0f), 0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(Near(SampleBilinear(blackWhite, 2, 1, kTexFormatRGBA32, kTexelWrapClamp, 0.0f, 0.0f), 0, 0, 0, 1));
    // Past the last texel: clamp stays white, repeat blends back towards the first texel.
    EXPECT_TRUE(Near(SampleBilinear(blackWhite, 2, 1, kTexFormatRGBA32, kTexelWrapClamp, 0.75f, 0.0f), 1, 1, 1, 1));
    // 0.75 x 2 = 1.5 blends texel 1 with texel 2, which repeat turns into texel 0 (black) and
    // clamp into texel 1 (white).
    EXPECT_TRUE(Near(SampleBilinear(blackWhite, 2, 1, kTexFormatRGBA32, kTexelWrapRepeat, 0.75f, 0.0f), 0.5f, 0.5f, 0.5f, 1));
    // Vertical blend, Alpha8 as white with alpha.
    const uint8_t alphas[2] = {0, 255};
    // 0.25 x 2 = 0.5 blends the two rows. Both texels read as white, so just the alpha changes, to
    // half of 255.
    EXPECT_TRUE(Near(SampleBilinear(alphas, 1, 2, kTexFormatAlpha8, kTexelWrapClamp, 0.0f, 0.25f), 1, 1, 1, 0.5f));
    const uint8_t bgra[8] = {255, 0, 0, 255, 0, 0, 255, 255}; // blue, red
    EXPECT_TRUE(Near(SampleBilinear(bgra, 2, 1, kTexFormatBGRA32, kTexelWrapClamp, 0.25f, 0.0f), 0.5f, 0, 0.5f, 1));

    // DXT: red blocks left, blue right. Inside the image one 2 x 2 block read, at the edge per texel.
    const std::vector<uint8_t> dxt = SolidDXT1({0xF800, 0x001F, 0xF800, 0x001F});
    // 3.5 lies between texel 3 (red block) and texel 4 (blue block), so the 2 x 2 texels span two
    // blocks. 7.5 needs texel 8, which repeats to the red texel 0 or clamps to the blue texel 7.
    // The vertical position 0.5 x 8 = 4 falls on a row exactly.
    const float r = 0.5f, b = 0.5f;
    EXPECT_TRUE(Near(SampleBilinear(dxt.data(), 8, 8, kTexFormatDXT1, kTexelWrapClamp, 3.5f / 8, 0.5f), r, 0, b, 1));
    EXPECT_TRUE(Near(SampleBilinear(dxt.data(), 8, 8, kTexFormatDXT1, kTexelWrapRepeat, 7.5f / 8, 0.5f), r, 0, b, 1));
    EXPECT_TRUE(Near(SampleBilinear(dxt.data(), 8, 8, kTexFormatDXT1, kTexelWrapClamp, 7.5f / 8, 0.5f), 0, 0, 1, 1));
    // No floating-point trouble far outside or with NaN.
    SampleBilinear(dxt.data(), 8, 8, kTexFormatDXT1, kTexelWrapRepeat, 1e30f, -1e30f);
    // The result is dropped; the call just has to return. Converting NaN or a float beyond the int
    // range to int is undefined in C++, so such input must be dealt with before a texel index is
    // made from it.
    SampleBilinear(blackWhite, 2, 1, kTexFormatRGBA32, kTexelWrapRepeat, std::nanf(""), 0.0f);

    // Sampling takes fewer formats than ReadTexel, which reads RGB565 and ARGB4444. A sample of
    // these bytes as RGBA32 would be grey 0.5 here, so white shows the refusal.
    for (int format : {(int)kTexFormatRGB565, (int)kTexFormatARGB4444, 45, 30})
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(Near(SampleBilinear(blackWhite, 2, 1, format, kTexelWrapClamp, 0.25f, 0.0f), 1, 1, 1, 1)) << format;
        // One message for the whole sample, not one for each texel that it would blend.
        EXPECT_EQ(log.Texts(), std::vector<std::string>{kReadMessage}) << format;
    }
}

TEST(TexelAccess, BlockReadMessages)
{
    const std::vector<uint8_t> image = PatternRGBA32(4, 4);
    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    // A size that is not positive is refused before the position is looked at. Where both axes are
    // out of bounds the row is the one reported: (-1, -2) names -2, and (-1, 3) names 3 + 2 > 4
    // although the column is negative.
    const Case cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 2, -1, "Width and height must be positive"},
        {-1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {-1, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {3, 0, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {-1, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {3, 1, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {0, 0, INT_MAX, 1, "Texture rectangle is out of bounds (0 + 2147483647 > 4)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Room for 2 x 2 colours, enough for the valid reads below. The INT_MAX case would run far
        // past it if the read were not refused first.
        std::vector<ColorRGBAf> out(4);
        EXPECT_FALSE(ReadTexelBlock(image.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out.data()));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.message}) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    LogCapture log(LogCapture::kQuietConsole);
    std::vector<ColorRGBAf> out(4);
    // A rectangle of ARGB4444 is refused although ReadTexel reads single texels of it; RGB565 is
    // read both ways.
    EXPECT_FALSE(ReadTexelBlock(image.data(), 4, 4, kTexFormatARGB4444, 0, 0, 2, 2, out.data()));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{kReadMessage});

    // Colours come out row by row from the rectangle's first texel: out[0] is texel (1, 2), which
    // is (10, 20, 3), and out[3] is texel (2, 3), which is (20, 30, 5).
    ASSERT_TRUE(ReadTexelBlock(image.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, out.data()));
    EXPECT_TRUE(Near(out[0], 10 / 255.0f, 20 / 255.0f, 3 / 255.0f, 1));
    EXPECT_TRUE(Near(out[3], 20 / 255.0f, 30 / 255.0f, 5 / 255.0f, 1));
    const uint8_t rgb565[4] = {0x1F, 0xF8, 0xE0, 0x07};
    ASSERT_TRUE(ReadTexelBlock(rgb565, 2, 1, kTexFormatRGB565, 0, 0, 2, 1, out.data()));
    EXPECT_TRUE(Near(out[0], 1, 0, 1, 1));
    EXPECT_TRUE(Near(out[1], 0, 1, 0, 1));
}

// DXT rectangles are widened to whole blocks and decoded band by band: every texel must match the
// single-texel read, for small rectangles (stack scratch) and large ones (heap scratch).
TEST(TexelAccess, DXTBlockReadsMatchTexelReads)
{
    const int w = 64, h = 40;
    // 16 x 10 blocks of 16 bytes, the block size of DXT3 and DXT5. DXT1 blocks have 8 bytes, so
    // that format uses the first half.
    std::vector<uint8_t> image((size_t)(w / 4) * (h / 4) * 16);
    // A fixed seed gives the same blocks in each run. The unsigned arithmetic wraps by definition,
    // and the byte is taken from bit 16 upwards because the low bits of such a generator repeat
    // after a short period.
    uint32_t seed = 12345;
    for (uint8_t& b : image)
        b = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16);
    struct Rect
    {
        int x, y, w, h;
    };
    for (int format : {(int)kTexFormatDXT1, (int)kTexFormatDXT3, (int)kTexFormatDXT5})
    {
        // The rectangle at (3, 2) of 6 x 5 covers columns 3 to 8 and rows 2 to 6, so it widens to
        // 12 x 8 texels and is cropped on all four sides. The others are a single texel, a
        // one-texel column over three block rows, the image less its border and the whole image.
        for (const Rect& r : {Rect{3, 2, 6, 5}, Rect{0, 0, 1, 1}, Rect{5, 7, 1, 9}, Rect{1, 1, 62, 38}, Rect{0, 0, w, h}})
        {
            std::vector<ColorRGBAf> out((size_t)r.w * r.h);
            ASSERT_TRUE(ReadTexelBlock(image.data(), w, h, format, r.x, r.y, r.w, r.h, out.data()));
            for (int i = 0; i < r.h; ++i)
                for (int j = 0; j < r.w; ++j)
                {
                    // The single-texel read is the reference. Its coordinates stay inside the
                    // image, so the wrap mode has no effect on it.
                    const ColorRGBA32 t = ReadTexel(image.data(), w, h, format, kTexelWrapClamp, r.x + j, r.y + i);
                    ASSERT_TRUE(Near(out[(size_t)i * r.w + j], t.r / 255.0f, t.g / 255.0f, t.b / 255.0f, t.a / 255.0f))
                        << "format " << format << " texel " << r.x + j << "," << r.y + i;
                }
        }
    }
}

TEST(TexelAccess, WriteTexelConvertsAndWraps)
{
    struct Case
    {
        int format;
        ColorRGBAf color;
        std::vector<uint8_t> stored;
    };
    // Channels are clamped to 0 to 1, scaled and rounded to the nearest: 0.5 x 255 = 127.5 is
    // stored as 128, and 0.25 x 255 = 63.75 as 64. In RGB565 green 0.5 x 63 = 31.5 becomes 32 and
    // blue 0.5 x 31 = 15.5 becomes 16. The word is stored low byte first, so 0xFC00 is 00 FC.
    const Case cases[] = {
        {kTexFormatRGBA32, {1.2f, -0.3f, 0.5f, 1.0f}, {255, 0, 128, 255}},
        {kTexFormatARGB32, {0.2f, 0.4f, 0.6f, 0.8f}, {204, 51, 102, 153}},
        {kTexFormatRGB24, {0.0f, 1.0f, 0.25f, 0.0f}, {0, 255, 64}},
        {kTexFormatAlpha8, {1.0f, 1.0f, 1.0f, 0.5f}, {128}},
        {kTexFormatRGB565, {1.0f, 0.5f, 0.0f, 0.0f}, {0x00, 0xFC}}, // 31 << 11 | 32 << 5
        {kTexFormatRGB565, {2.0f, -1.0f, 0.5f, 0.0f}, {0x10, 0xF8}}, // 31 << 11 | 0 | 16
    };
    for (const Case& c : cases)
    {
        const int bpp = GetBytesFromTextureFormat(c.format);
        // The fill 0xEE makes bytes that were not written recognisable.
        std::vector<uint8_t> pixels((size_t)4 * 2 * bpp, 0xEE);
        const ImageView view(4, 2, 4 * bpp, c.format, pixels.data());
        WriteTexel(view, -1, 3, kTexelWrapRepeat, c.color); // repeats to (3, 1)
        // Texel (3, 1) is the last of the 4 x 2 image, so its bytes end the buffer. The clamped
        // write goes to (0, 1), which starts right after the first row at 4 x bpp.
        EXPECT_EQ(std::vector<uint8_t>(pixels.end() - bpp, pixels.end()), c.stored) << "format " << c.format;
        EXPECT_EQ(pixels[0], 0xEE);
        WriteTexel(view, -1, 3, kTexelWrapClamp, c.color); // clamps to (0, 1)
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * bpp, pixels.begin() + 5 * bpp), c.stored);
    }
    // BGRA32 and ARGB4444 can be read by ReadTexel but not written. The colour is all zero, so a
    // write would show against the fill.
    for (int format : {(int)kTexFormatBGRA32, (int)kTexFormatARGB4444, (int)kTexFormatDXT5})
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<uint8_t> pixels(64, 0xEE);
        WriteTexel(ImageView(2, 2, 8, format, pixels.data()), 0, 0, kTexelWrapClamp, ColorRGBAf(0, 0, 0, 0));
        EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0xEE));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{kWriteMessage}) << format;
    }
}

TEST(TexelAccess, WriteTexelBlockChecksInOrder)
{
    struct Case
    {
        int format, x, y, w, h, arraySize;
        const char* message;
    };
    // The first row breaks the size and count rules as well, yet reports the format. The count is
    // tested in more than 32 bits: 65536 x 65536 would wrap to 0 and pass. Likewise INT_MAX + 2
    // must not wrap to a negative number and pass as inside.
    const Case cases[] = {
        {kTexFormatDXT1, 0, 0, 0, 0, 0, kWriteMessage},
        {kTexFormatRGBA32, 0, 0, 0, 2, 4, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 0, 0, 65536, 65536, INT_MAX, "Array size must be at least width*height"},
        {kTexFormatRGBA32, -1, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 3, 3, 2, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, INT_MAX, 1, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 0, 0, 2, 2, 4, kWriteMessage},
        {kTexFormatRGBA4444, 0, 0, 2, 2, 4, kWriteMessage},
    };
    // Four colours back the cases with 2 x 2 texels. The count of INT_MAX is a claim with no such
    // array behind it, so the refusal must come before the colours are read.
    const std::vector<ColorRGBAf> colors(4, ColorRGBAf(1, 0, 0, 1));
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<uint8_t> pixels(4 * 4 * 4, 0xEE);
        EXPECT_FALSE(WriteTexelBlock(pixels.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.arraySize, colors.data()));
        EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0xEE));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.message}) << c.format << " " << c.x << "," << c.y;
    }

    // Colour i x w + j lands on texel (x + j, y + i) and reads back.
    std::vector<uint8_t> pixels(4 * 4 * 3, 0);
    const std::vector<ColorRGBAf> block = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 1}, {0, 0, 0, 1}};
    // A count of 7 for a 3 x 2 rectangle passes, because the count may exceed what is needed.
    ASSERT_TRUE(WriteTexelBlock(pixels.data(), 4, 4, kTexFormatRGB24, 1, 2, 3, 2, 7, block.data()));
    std::vector<ColorRGBAf> back(6);
    ASSERT_TRUE(ReadTexelBlock(pixels.data(), 4, 4, kTexFormatRGB24, 1, 2, 3, 2, back.data()));
    // The channels are multiples of 1 / 255 (0.2 is 51), so they survive storage in bytes. RGB24
    // stores no alpha, which therefore reads as 1.
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_TRUE(Near(back[i], block[i].r, block[i].g, block[i].b, 1)) << i;
    // Texel (0, 2) lies just left of the rectangle and must keep its zeros. Colour 4 is 1 x 3 + 1,
    // so it lands on (1 + 1, 2 + 1) = (2, 3).
    EXPECT_TRUE(Is(ReadTexel(pixels.data(), 4, 4, kTexFormatRGB24, kTexelWrapClamp, 0, 2), 0, 0, 0, 255));
    EXPECT_TRUE(Is(ReadTexel(pixels.data(), 4, 4, kTexFormatRGB24, kTexelWrapClamp, 2, 3), 51, 102, 153, 255));
}
