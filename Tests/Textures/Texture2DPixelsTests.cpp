// Texture2D's pixel operations on the pixel block (null device): texels and rectangles over the
// formats with their refusals, whole levels as 32-bit colours (block formats decoded), Resize,
// Compress judged by its decoded error, EncodeToPNG read back with libpng, and the checks ReadPixels
// makes before it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ImageFileFixtures.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureBlockCodec.h"
#include "Support/LogCapture.h"

namespace
{
// The text holds the texture's name, so a texture tested against it must first be named Bricks.
const char kNotReadable[] = "Texture 'Bricks' is not readable, the texture memory can not be accessed from scripts. "
                            "You can make the texture readable in the Texture Import Settings.";
const char kWriteFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// The graphics capabilities are shared by the whole process, and the compression tests change
// them. The fixture copies them before each test and puts them back afterwards, also when an
// assertion ends a test early.
class Texture2DPixels : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }
    GraphicsCaps m_SavedCaps;
};

std::vector<std::string> Errors(const LogCapture& log)
{
    // Only entries of type Error count here; tests that demand complete silence use log.Count()
    // instead.
    return log.Texts(LogType::Error);
}

::testing::AssertionResult IsOnly(const std::vector<std::string>& errors, const std::string& text)
{
    // Exactly one error with exactly this text: a second report fails as much as a missing one.
    if (errors.size() == 1 && errors[0] == text)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "expected only \"" << text << "\", got";
    for (const std::string& e : errors)
        failure << " \"" << e << "\"";
    return failure;
}

::testing::AssertionResult ColorNear(const ColorRGBAf& c, float r, float g, float b, float a, float tolerance = 0.002f)
{
    // The comparison includes the tolerance itself, so a tolerance of 0 asks for equality. The
    // default 0.002 is about half a byte step (1 / 255), which lets rounding pass but not the next
    // byte value.
    if (std::fabs(c.r - r) <= tolerance && std::fabs(c.g - g) <= tolerance && std::fabs(c.b - b) <= tolerance &&
        std::fabs(c.a - a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a
                                         << ") is not near (" << r << ", " << g << ", " << b << ", " << a << ")";
}

// A readable texture whose pixels were dropped by an upload, as one made unreadable on import.
void DropPixels(Texture2D& texture)
{
    // The flag has to be cleared before Apply, since it is the upload that then frees the pixels.
    // A failing ASSERT leaves this helper but not the test that called it.
    texture.SetIsReadable(false);
    texture.Apply(false, false);
    ASSERT_EQ(texture.GetRawImageData(), nullptr);
}

// One solid DXT1 block of a 5:6:5 colour (every index 0).
void SolidDXT1Block(uint8_t* block, int r5, int g6, int b5)
{
    // The channels are given in their stored ranges, 0 to 31, 0 to 63 and 0 to 31. (31, 0, 0)
    // packs to 0xF800 and is stored as 00 F8. The caller provides room for 8 bytes.
    const uint16_t c = (uint16_t)(r5 << 11 | g6 << 5 | b5);
    const uint8_t bytes[8] = {(uint8_t)(c & 0xFF), (uint8_t)(c >> 8), 0, 0, 0, 0, 0, 0};
    std::memcpy(block, bytes, 8);
}

// A smooth picture with an alpha ramp, RGBA32 texels.
std::vector<ColorRGBA32> Gradient(int width, int height)
{
    // Both sides must be at least 2, since the ramps divide by side - 1. Red and green run from 0
    // to 255 across and down, blue stays between 28 and 228, and alpha is 0 in the first corner
    // and 255 in the opposite one.
    std::vector<ColorRGBA32> texels((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[(size_t)y * width + x] =
                ColorRGBA32((uint8_t)(x * 255 / (width - 1)), (uint8_t)(y * 255 / (height - 1)),
                            (uint8_t)(128 + 100 * std::sin(0.2 * (x + y))),
                            (uint8_t)((x + y) * 255 / (width + height - 2)));
    return texels;
}
} // namespace

// Every single-texel operation refuses a texture without pixels (by why they are missing) and an
// image index it does not have; each returns white or changes nothing.
TEST_F(Texture2DPixels, SingleTexelsRefuseMissingPixelsAndUndefinedImages)
{
    // Two ways to have no pixels, with different messages: this texture had an image whose memory
    // was dropped, while the next one never got an image.
    Texture2D unreadable;
    unreadable.SetName("Bricks");
    ASSERT_TRUE(unreadable.CreateImage(4, 4, kTexFormatRGBA32));
    DropPixels(unreadable);
    Texture2D empty;
    empty.SetName("Bricks");
    Texture2D plain;
    ASSERT_TRUE(plain.CreateImage(4, 4, kTexFormatRGBA32));
    // Six images in one texture show that the upper bound in the message follows the image count:
    // index 6 is refused with 0 - 5, while a plain texture reports 0 - 0.
    Texture2D cube;
    ASSERT_TRUE(cube.CreateImage(4, 4, kTexFormatRGBA32, 0, 6));

    struct Case
    {
        const char* what;
        Texture2D* texture;
        int image;
        std::string message;
    };
    const Case cases[] = {
        {"GetPixel", &unreadable, 0, kNotReadable},
        {"GetPixel", &empty, 0, "Texture 'Bricks' has no data"},
        {"GetPixel", &plain, 1, "GetPixel called on an undefined image (valid values are 0 - 0"},
        {"GetPixel", &plain, -1, "GetPixel called on an undefined image (valid values are 0 - 0"},
        {"GetPixel", &cube, 6, "GetPixel called on an undefined image (valid values are 0 - 5"},
        {"GetPixelBilinear", &unreadable, 0, kNotReadable},
        {"GetPixelBilinear", &plain, 1, "GetPixelBilinear called on an undefined image (valid values are 0 - 0"},
        {"SetPixel", &unreadable, 0, kNotReadable},
        {"SetPixel", &empty, 0, "Texture 'Bricks' has no data"},
        {"SetPixel", &plain, 1, "SetPixel called on an undefined image (valid values are 0 - 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + " image " + std::to_string(c.image));
        // Stays empty for textures without pixels, and the byte comparison at the end is then
        // skipped.
        std::vector<uint8_t> before;
        if (c.texture->GetRawImageData() != nullptr)
            before.assign(c.texture->GetRawImageData(), c.texture->GetRawImageData() + c.texture->GetRawImageDataSize());
        LogCapture log(LogCapture::kQuietConsole);
        const std::string what = c.what;
        // The name picks the call, and a name other than the two getters ends in SetPixel. The
        // getters must return exactly white, hence the tolerance of 0.
        if (what == "GetPixel")
            EXPECT_TRUE(ColorNear(c.texture->GetPixel(c.image, 1, 1), 1, 1, 1, 1, 0));
        else if (what == "GetPixelBilinear")
            EXPECT_TRUE(ColorNear(c.texture->GetPixelBilinear(c.image, 0.5f, 0.5f), 1, 1, 1, 1, 0));
        else
            c.texture->SetPixel(c.image, 1, 1, ColorRGBAf(0, 0, 0, 0));
        EXPECT_TRUE(IsOnly(Errors(log), c.message));
        if (!before.empty())
        {
            EXPECT_EQ(0, std::memcmp(before.data(), c.texture->GetRawImageData(), before.size()));
        }
    }
}

// SetPixel then GetPixel in each writable format: the stored bytes in the format's layout, the
// colour back within the format's precision, coordinates outside wrapped or clamped.
TEST_F(Texture2DPixels, SetPixelAndGetPixelOverTheFormats)
{
    // One row per writable format. The two flags say which channels the format stores; a channel
    // it lacks is expected to read back as 1.
    struct Case
    {
        int format;
        std::vector<uint8_t> bytes; // of texel (1, 2) after writing (0.2, 0.4, 0.6, 0.8)
        float tolerance;
        bool hasColor, hasAlpha;
    };
    // 0.2, 0.4, 0.6 and 0.8 are 51, 102, 153 and 204 of 255, so the byte formats hold them
    // exactly. RGB565 cannot: its byte list is left empty, which skips that check, and its
    // tolerance is one step of a 5-bit channel.
    const Case cases[] = {
        {kTexFormatRGBA32, {51, 102, 153, 204}, 0.002f, true, true},
        {kTexFormatARGB32, {204, 51, 102, 153}, 0.002f, true, true},
        {kTexFormatRGB24, {51, 102, 153}, 0.002f, true, false},
        {kTexFormatAlpha8, {204}, 0.002f, false, true},
        {kTexFormatRGB565, {}, 1.0f / 31, true, false},
    };
    const ColorRGBAf color(0.2f, 0.4f, 0.6f, 0.8f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetTextureFormatString(c.format));
        // 0 repeats and 1 clamps, as the expected positions below show.
        for (int wrap : {0, 1})
        {
            Texture2D texture;
            ASSERT_TRUE(texture.CreateImage(4, 4, c.format));
            texture.SetWrapMode(wrap);
            LogCapture log(LogCapture::kQuietConsole);
            texture.SetPixel(0, 1, 2, color);
            const int bpp = GetBytesFromTextureFormat(c.format);
            // Rows are packed without padding, so texel (1, 2) of the 4 x 4 level is texel 2 x 4 +
            // 1 = 9.
            const uint8_t* texel = texture.GetRawImageData() + (2 * 4 + 1) * bpp;
            if (!c.bytes.empty())
            {
                EXPECT_EQ(std::vector<uint8_t>(texel, texel + bpp), c.bytes);
            }
            const ColorRGBAf back = texture.GetPixel(0, 1, 2);
            EXPECT_TRUE(ColorNear(back, c.hasColor ? 0.2f : 1, c.hasColor ? 0.4f : 1, c.hasColor ? 0.6f : 1,
                                  c.hasAlpha ? 0.8f : 1, c.tolerance));
            // (5, 6): repeated (1, 2), clamped (3, 3). (-3, -2) reads (1, 2) repeated.
            texture.SetPixel(0, 5, 6, ColorRGBAf(1, 1, 1, 1));
            const uint8_t* written = texture.GetRawImageData() + (wrap == 0 ? (2 * 4 + 1) : (3 * 4 + 3)) * bpp;
            // Opaque white sets every byte of a texel to 0xFF in these formats, so checking the
            // first byte is enough to see where the write went.
            EXPECT_EQ(written[0], 0xFF);
            // The expected colour is read at the inside position that (-3, -2) should map to.
            // Clamped, that is (0, 0), which this test has not written, so the colour is taken
            // from the texture and not spelled out.
            const ColorRGBAf expected = texture.GetPixel(0, wrap == 0 ? 1 : 0, wrap == 0 ? 2 : 0);
            EXPECT_TRUE(ColorNear(texture.GetPixel(0, -3, -2), expected.r, expected.g, expected.b, expected.a, 0));
            EXPECT_TRUE(Errors(log).empty()) << log.Text();
        }
    }
}

// Block-compressed textures read texel by texel but refuse writes; formats without per-texel
// access refuse both with the texel layer's messages.
TEST_F(Texture2DPixels, CompressedAndUnaddressableFormats)
{
    Texture2D dxt;
    ASSERT_TRUE(dxt.CreateImage(8, 4, kTexFormatDXT1));
    // The 8 x 4 level is two blocks side by side, and the second starts at byte 8.
    SolidDXT1Block(dxt.GetRawImageData(), 31, 0, 0);
    SolidDXT1Block(dxt.GetRawImageData() + 8, 0, 0, 31);
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(ColorNear(dxt.GetPixel(0, 1, 1), 1, 0, 0, 1));
        EXPECT_TRUE(ColorNear(dxt.GetPixel(0, 6, 3), 0, 0, 1, 1));
        // 0.25 x 8 = 2 and 0.5 x 4 = 2, so the sample is texel (2, 2); its right neighbour is
        // still in the red block.
        EXPECT_TRUE(ColorNear(dxt.GetPixelBilinear(0, 0.25f, 0.5f), 1, 0, 0, 1));
        EXPECT_TRUE(Errors(log).empty()) << log.Text();
    }
    const std::vector<uint8_t> blocks(dxt.GetRawImageData(), dxt.GetRawImageData() + dxt.GetRawImageDataSize());
    {
        LogCapture log(LogCapture::kQuietConsole);
        dxt.SetPixel(0, 1, 1, ColorRGBAf(0, 1, 0, 1));
        // The refusal is the same text the texel layer gives, and the compressed bytes must be
        // unchanged after it.
        EXPECT_TRUE(IsOnly(Errors(log), kWriteFormat));
        EXPECT_EQ(0, std::memcmp(blocks.data(), dxt.GetRawImageData(), blocks.size()));
    }
    Texture2D alpha16;
    ASSERT_TRUE(alpha16.CreateImage(4, 4, kTexFormatAlpha16));
    {
        LogCapture log(LogCapture::kQuietConsole);
        alpha16.SetPixel(0, 1, 1, ColorRGBAf(0, 1, 0, 1));
        EXPECT_TRUE(IsOnly(Errors(log), kWriteFormat));
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(ColorNear(alpha16.GetPixel(0, 1, 1), 1, 1, 1, 1, 0));
        // One report is required here, without fixing its wording.
        EXPECT_EQ(Errors(log).size(), 1u);
    }
}

// Rectangles of any level: written and read back in place, and every refusal with its message
// and without a byte changed outside (or inside) the block.
TEST_F(Texture2DPixels, RectanglesOfLevels)
{
    // Two images with a full chain of 8, 4, 2 and 1 texels a side, so that both a wrong level and
    // a wrong image would land somewhere visible.
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 2));
    ASSERT_EQ(texture.CountDataMipmaps(), 4);
    // Red rises and blue falls with the index, so no two colours are equal and a changed order is
    // noticed.
    std::vector<ColorRGBAf> colors;
    for (int i = 0; i < 6; ++i)
        colors.emplace_back((float)i / 10, 0.5f, 1.0f - (float)i / 10, 1.0f);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Level 1 is 4 x 4, and the rectangle covers columns 1 and 2 and rows 1 to 3, down to the
        // last row. SetPixels takes the colour count after the size, while GetPixels takes the
        // level there.
        texture.SetPixels(1, 1, 2, 3, 6, colors.data(), 1, 1);
        std::vector<ColorRGBAf> back(6);
        ASSERT_TRUE(texture.GetPixels(1, 1, 2, 3, 1, back.data(), 1));
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(ColorNear(back[i], colors[i].r, colors[i].g, colors[i].b, colors[i].a));
        // Level 1 of image 1, texel (2, 3): the last colour, bytes in place.
        const uint8_t* level = texture.GetRawImageData(1) + texture.GetMipLevelOffset(1);
        // The last colour, index 5, is 0.5 in red and in blue. It belongs to texel (1 + 1, 1 + 2)
        // = (2, 3), 14 texels or 56 bytes into the level.
        EXPECT_EQ(level[(3 * 4 + 2) * 4 + 0], FloatChannelToByte(0.5f));
        EXPECT_EQ(level[(3 * 4 + 2) * 4 + 2], FloatChannelToByte(0.5f));
        // Image 0 untouched.
        EXPECT_EQ(texture.GetRawImageData(0)[texture.GetMipLevelOffset(1) + (3 * 4 + 2) * 4], 0xCD);
        EXPECT_TRUE(Errors(log).empty()) << log.Text();
    }

    const std::vector<uint8_t> before(texture.GetRawImageData(), texture.GetRawImageData() + texture.GetRawImageDataSize());
    // The value 9 cannot come from a byte texel, so it marks output that was not written. The same
    // array is the source for the SetPixels cases.
    std::vector<ColorRGBAf> out(64, ColorRGBAf(9, 9, 9, 9));
    struct Case
    {
        bool set;
        int x, y, w, h, count, level, image;
        // Compared for the GetPixels cases only; SetPixels is judged by its message and by the
        // unchanged pixels.
        bool result;
        std::string message; // empty: none
    };
    // A rectangle with a side of 0 is accepted in silence here, though the texel functions report
    // it; a negative side is reported in both. Levels run from 0 to 3, so 4 is the first invalid
    // one, and level 3 is a single texel, which puts (1, 1) outside. 2147483600 + 100 exceeds the
    // int range and must still count as out of bounds.
    const Case cases[] = {
        {false, 0, 0, 0, 5, 0, 0, 0, true, ""},
        {false, 0, 0, 1, 1, 0, 4, 0, false, "Invalid mip level"},
        {false, 0, 0, 1, 1, 0, -1, 0, false, "Invalid mip level"},
        {false, 0, 0, 1, 1, 0, 0, 2, false, "GetPixels called on an undefined image (valid values are 0 - 1"},
        {false, 3, 0, 2, 1, 0, 1, 0, false, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {false, 0, -1, 1, 1, 0, 0, 0, false, "Texture rectangle is out of bounds (-1 < 0)"},
        {false, 0, 0, -1, 1, 0, 0, 0, false, "Width and height must be positive"},
        {true, 0, 0, 5, 0, 0, 0, 0, true, ""},
        {true, 0, 0, 1, 1, 1, 4, 0, true, "Invalid mip level"},
        {true, 0, 0, 1, 1, 1, 0, -1, true, "SetPixels called on an undefined image (valid values are 0 - 1"},
        {true, 0, 0, 2, 2, 3, 0, 0, true, "Array size must be at least width*height"},
        {true, 1, 1, 1, 1, 1, 3, 0, true, "Texture rectangle is out of bounds"},
        {true, 0, 0, -2, 2, 64, 0, 0, true, "Width and height must be positive"},
        {true, 2147483600, 0, 100, 1, 100, 0, 0, true, "Texture rectangle is out of bounds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.set ? "SetPixels" : "GetPixels") + " " + c.message + " level " +
                     std::to_string(c.level));
        LogCapture log(LogCapture::kQuietConsole);
        if (c.set)
            texture.SetPixels(c.x, c.y, c.w, c.h, c.count, out.data(), c.level, c.image);
        else
            EXPECT_EQ(texture.GetPixels(c.x, c.y, c.w, c.h, c.level, out.data(), c.image), c.result);
        if (c.message.empty())
            EXPECT_TRUE(Errors(log).empty()) << log.Text();
        else
            EXPECT_TRUE(IsOnly(Errors(log), c.message));
        // Compared after each case, so the first case that changes a byte is the one that the
        // trace names.
        EXPECT_EQ(0, std::memcmp(before.data(), texture.GetRawImageData(), before.size()));
        EXPECT_TRUE(ColorNear(out[0], 9, 9, 9, 9, 0));
    }
}

// Whole levels as 32-bit colours: plain formats converted, block formats decoded (levels below a
// block decoded whole and cropped), a count that does not match ignored.
TEST_F(Texture2DPixels, WholeLevelsAsColors32)
{
    Texture2D rgb;
    ASSERT_TRUE(rgb.CreateImage(3, 2, kTexFormatRGB24, Texture2D::kMipmapMask));
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < 6; ++i)
        colors.emplace_back((uint8_t)(i * 40), (uint8_t)(200 - i * 30), (uint8_t)(i * 7), (uint8_t)(i * 50));
    {
        LogCapture log(LogCapture::kQuietConsole);
        rgb.SetPixels32(0, colors.data(), 6);
        // One element more than the level's 3 x 2 texels; its old value proves that the copy stops
        // in time.
        std::vector<ColorRGBA32> back(7, ColorRGBA32(1, 2, 3, 4));
        ASSERT_TRUE(rgb.GetPixels32(0, back.data()));
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(back[i].r, colors[i].r);
            EXPECT_EQ(back[i].g, colors[i].g);
            EXPECT_EQ(back[i].b, colors[i].b);
            EXPECT_EQ(back[i].a, 255); // no alpha in RGB24
        }
        EXPECT_EQ(back[6].r, 1); // nothing past the level
        // Level 1 (1 x 1): one texel.
        std::vector<ColorRGBA32> one(2, ColorRGBA32(1, 2, 3, 4));
        ASSERT_TRUE(rgb.GetPixels32(1, one.data()));
        // Still the fill byte: setting level 0 does not rebuild the smaller levels.
        EXPECT_EQ(one[0].r, 0xCD);
        EXPECT_EQ(one[1].r, 1);
        EXPECT_TRUE(Errors(log).empty()) << log.Text();
    }
    {
        // One colour too few (or too many): nothing changes, nothing is said.
        const std::vector<uint8_t> before(rgb.GetRawImageData(), rgb.GetRawImageData() + rgb.GetRawImageDataSize());
        LogCapture log(LogCapture::kQuietConsole);
        // Seven colours, so that even the call with the larger count has that many behind it.
        // Black differs from the stored picture, so a partial write would show.
        std::vector<ColorRGBA32> black(7, ColorRGBA32(0, 0, 0, 0));
        rgb.SetPixels32(0, black.data(), 5);
        rgb.SetPixels32(0, black.data(), 7);
        // Level 2 does not exist, since a 3 x 2 texture has the levels 0 and 1. SetPixels32
        // ignores it silently, whereas GetPixels32 below reports it.
        rgb.SetPixels32(2, black.data(), 1);
        EXPECT_EQ(0, std::memcmp(before.data(), rgb.GetRawImageData(), before.size()));
        EXPECT_EQ(log.Count(), 0);
        std::vector<ColorRGBA32> out(1);
        EXPECT_FALSE(rgb.GetPixels32(2, out.data()));
        EXPECT_TRUE(IsOnly(Errors(log), "Invalid mip level"));
    }

    // A 4 x 4 mipmapped DXT1 texture: level 2 is one texel, decoded from its block.
    Texture2D dxt;
    ASSERT_TRUE(dxt.CreateImage(4, 4, kTexFormatDXT1, Texture2D::kMipmapMask));
    ASSERT_EQ(dxt.CountDataMipmaps(), 3);
    // Each level gets its own colour, so a wrong level offset shows as a wrong colour. The levels
    // of 2 x 2 and 1 x 1 texels still occupy a whole block of 8 bytes each.
    SolidDXT1Block(dxt.GetRawImageData(), 31, 0, 0);
    SolidDXT1Block(dxt.GetRawImageData() + dxt.GetMipLevelOffset(1), 0, 63, 0);
    SolidDXT1Block(dxt.GetRawImageData() + dxt.GetMipLevelOffset(2), 0, 0, 31);
    const int sides[3] = {4, 2, 1};
    const ColorRGBA32 expected[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int level = 0; level < 3; ++level)
    {
        SCOPED_TRACE(level);
        const int count = sides[level] * sides[level];
        // The extra element catches a decoder that writes all 16 texels of a block into the output
        // of a smaller level.
        std::vector<ColorRGBA32> out((size_t)count + 1, ColorRGBA32(1, 2, 3, 4));
        ASSERT_TRUE(dxt.GetPixels32(level, out.data()));
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(out[i].r, expected[level].r);
            EXPECT_EQ(out[i].g, expected[level].g);
            EXPECT_EQ(out[i].b, expected[level].b);
            EXPECT_EQ(out[i].a, 255);
        }
        EXPECT_EQ(out[count].r, 1) << "written past the level";
    }
    // Writes into a block format are ignored.
    const std::vector<uint8_t> blocks(dxt.GetRawImageData(), dxt.GetRawImageData() + dxt.GetRawImageDataSize());
    std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
    // The count of 16 is right for the level, so it is the block format that makes this call do
    // nothing.
    dxt.SetPixels32(0, white.data(), 16);
    EXPECT_EQ(0, std::memcmp(blocks.data(), dxt.GetRawImageData(), blocks.size()));

    Texture2D empty;
    std::vector<ColorRGBA32> out(1);
    // A texture that never got an image returns false and has no level 0 to copy.
    EXPECT_FALSE(empty.GetPixels32(0, out.data()));
}

// A 6 x 6 ETC2 level is stored in 18 bytes, less than its four whole blocks: the two blocks that lie
// inside are decoded, the others are not read (their texels are 0), nothing past the level written.
TEST_F(Texture2DPixels, Colors32OfAnETC2LevelShorterThanItsBlocks)
{
    Texture2D etc;
    ASSERT_TRUE(etc.CreateImage(6, 6, kTexFormatETC2_RGB));
    // 36 texels at 4 bits are 18 bytes, whereas 2 x 2 blocks of 8 bytes would take 32. Blocks 0
    // and 1 end at byte 16 and fit; block 2 would end at byte 24.
    ASSERT_EQ(etc.GetRawImageDataSize(), 18u);
    std::vector<ColorRGBA32> out(37, ColorRGBA32(1, 2, 3, 4));
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(etc.GetPixels32(0, out.data()));
    EXPECT_EQ(log.Count(), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const ColorRGBA32& t = out[(size_t)y * 6 + x];
            // Alpha tells the two kinds of block apart: the decoded upper blocks cover rows 0 to 3
            // and are opaque, while rows 4 and 5 belong to the blocks that are not read and stay
            // 0.
            EXPECT_EQ(t.a, y < 4 ? 255 : 0) << x << ", " << y;
        }
    EXPECT_EQ(out[36].r, 1);
}

TEST_F(Texture2DPixels, ResizeMakesANewUncompressedBlock)
{
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(8, 8, kTexFormatARGB32, Texture2D::kMipmapMask));
    {
        LogCapture log(LogCapture::kQuietConsole);
        // The compressed format is refused before anything is changed: size, format and mip flag
        // are still the old ones.
        EXPECT_FALSE(texture.Resize(16, 16, kTexFormatDXT5, false));
        EXPECT_TRUE(IsOnly(Errors(log), "Can't resize to a compressed texture format"));
        EXPECT_EQ(texture.GetDataWidth(), 8);
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
        EXPECT_TRUE(texture.HasMipMap());
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_TRUE(texture.Resize(5, 3, kTexFormatRGB24, false));
        EXPECT_TRUE(Errors(log).empty());
        EXPECT_EQ(texture.GetDataWidth(), 5);
        EXPECT_EQ(texture.GetDataHeight(), 3);
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_EQ(texture.GetImageCount(), 1);
        // 5 x 3 texels of 3 bytes are 45, so rows have no padding and no smaller levels follow.
        ASSERT_EQ(texture.GetRawImageDataSize(), 45u);
        // The new block holds the fill byte throughout; the old picture is not carried over or
        // scaled.
        EXPECT_TRUE(std::all_of(texture.GetRawImageData(), texture.GetRawImageData() + 45,
                                [](uint8_t b) { return b == 0xCD; }));
        // A refused size leaves the texture as the last successful Resize made it.
        EXPECT_FALSE(texture.Resize(10001, 3, kTexFormatRGB24, false));
        EXPECT_EQ(texture.GetDataWidth(), 5);
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        DropPixels(texture);
        // The format and size are valid, so the missing pixels are what stops this call. The
        // message has no texture name, unlike those of the texel operations.
        EXPECT_FALSE(texture.Resize(4, 4, kTexFormatRGBA32, true));
        EXPECT_TRUE(IsOnly(Errors(log), "Texture is not readable."));
    }
}

// Compress: DXT5 for formats with alpha, DXT1 without, same size and mip flag, uploaded. Level 0
// decodes close to the original; every level is the compression of that level's own texels.
TEST_F(Texture2DPixels, CompressRoundTrip)
{
    // Compress does nothing without this capability, so the test switches it on itself; TearDown
    // puts the old value back.
    GetGraphicsCaps().supportsDXT = true;
    struct Case
    {
        int format;
        bool mipMap;
        int compressed;
    };
    const Case cases[] = {
        {kTexFormatARGB32, false, kTexFormatDXT5},
        {kTexFormatRGB24, false, kTexFormatDXT1},
        {kTexFormatRGBA32, true, kTexFormatDXT5},
        {kTexFormatRGB565, true, kTexFormatDXT1},
    };
    const int w = 32, h = 32;
    const std::vector<ColorRGBA32> source = Gradient(w, h);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetTextureFormatString(c.format));
        Texture2D texture;
        ASSERT_TRUE(texture.CreateImage(w, h, c.format, c.mipMap ? Texture2D::kMipmapMask : 0));
        texture.SetPixels32(0, source.data(), w * h);
        texture.Apply(true, false);
        std::vector<std::vector<ColorRGBA32>> levels;
        // The texels are taken before Compress, because the uncompressed levels are gone
        // afterwards. A side is halved at each level but stays at least 1.
        for (int k = 0; k < texture.CountDataMipmaps(); ++k)
        {
            levels.emplace_back((size_t)std::max(1, w >> k) * std::max(1, h >> k));
            ASSERT_TRUE(texture.GetPixels32(k, levels.back().data()));
        }
        const int uploads = texture.GetUploadCount();
        LogCapture log(LogCapture::kQuietConsole);
        texture.Compress(false);
        EXPECT_TRUE(Errors(log).empty()) << log.Text();
        const bool alpha = c.compressed == kTexFormatDXT5;
        EXPECT_EQ(texture.GetTextureFormat(), c.compressed);
        EXPECT_EQ(texture.GetDataWidth(), w);
        EXPECT_EQ(texture.GetDataHeight(), h);
        EXPECT_EQ(texture.HasMipMap(), c.mipMap);
        EXPECT_EQ(texture.GetImageCount(), 1);
        // Compress uploads the result itself, exactly once.
        EXPECT_EQ(texture.GetUploadCount(), uploads + 1);
        ASSERT_EQ(texture.CountDataMipmaps(), (int)levels.size());

        std::vector<ColorRGBA32> decoded(levels[0].size());
        ASSERT_TRUE(texture.GetPixels32(0, decoded.data()));
        double sum = 0;
        int worst = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
        {
            const ColorRGBA32& a = decoded[i];
            // The reference is level 0 as read back and not the gradient, so the rounding of
            // RGB565 is not counted as a compression error.
            const ColorRGBA32& b = levels[0][i];
            // The channels are promoted to int before the subtraction, so a negative difference
            // does not wrap. DXT1 output carries no alpha to compare and counts 0 there.
            const int errors[4] = {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                                   alpha ? std::abs(a.a - b.a) : 0};
            if (!alpha)
            {
                EXPECT_EQ(a.a, 255);
            }
            for (int e : errors)
            {
                sum += e;
                worst = std::max(worst, e);
            }
        }
        // The mean is taken over the channels that count, 4 with alpha and 3 without; dividing by
        // 4 for DXT1 would hide a quarter of the error. The second limit catches single bad texels
        // that a mean would swallow.
        EXPECT_LT(sum / (double)(decoded.size() * (alpha ? 4 : 3)), 7.0);
        EXPECT_LE(worst, 24);

        for (int k = 0; k < (int)levels.size(); ++k)
        {
            SCOPED_TRACE(k);
            const int lw = std::max(1, w >> k), lh = std::max(1, h >> k);
            const size_t bytes = (size_t)CalculateImageSize(lw, lh, c.compressed);
            std::vector<uint8_t> direct(bytes);
            // The level's own texels go straight to the block codec, with the same false that
            // Compress was given, and the bytes must be identical. This would fail if a smaller
            // level were built from decoded blocks or stored at a wrong offset.
            CompressImageDXT(lw, lh, reinterpret_cast<const uint8_t*>(levels[k].data()), direct.data(), alpha, false);
            EXPECT_EQ(0, std::memcmp(direct.data(), texture.GetRawImageData() + texture.GetMipLevelOffset(k), bytes));
        }
    }
}

// Compress does nothing where it cannot: no DXT on the device, already compressed, unreadable, or
// (mended) no texels to compress, which would otherwise compress the fill bytes.
TEST_F(Texture2DPixels, CompressRefusals)
{
    Texture2D texture;
    texture.SetName("Bricks");
    ASSERT_TRUE(texture.CreateImage(8, 8, kTexFormatRGBA32));
    GetGraphicsCaps().supportsDXT = false;
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Without the capability the call returns quietly: the format stays and nothing is logged.
        texture.Compress(true);
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(log.Count(), 0);
    }
    // Switched on again, so that the cases below are refused for their own reasons.
    GetGraphicsCaps().supportsDXT = true;
    Texture2D dxt;
    ASSERT_TRUE(dxt.CreateImage(8, 8, kTexFormatDXT1));
    const std::vector<uint8_t> blocks(dxt.GetRawImageData(), dxt.GetRawImageData() + dxt.GetRawImageDataSize());
    dxt.Compress(true);
    EXPECT_EQ(dxt.GetTextureFormat(), kTexFormatDXT1);
    EXPECT_EQ(0, std::memcmp(blocks.data(), dxt.GetRawImageData(), blocks.size()));
    {
        // Texels that extraction cannot convert (Alpha16) compress as transparent black, not as
        // whatever memory held.
        Texture2D alpha16;
        ASSERT_TRUE(alpha16.CreateImage(8, 8, kTexFormatAlpha16));
        alpha16.Compress(false);
        EXPECT_EQ(alpha16.GetTextureFormat(), kTexFormatDXT5);
        // The start value 1 differs from the expected 0, so the zeros must have come from
        // decoding.
        std::vector<ColorRGBA32> decoded(64, ColorRGBA32(1, 1, 1, 1));
        ASSERT_TRUE(alpha16.GetPixels32(0, decoded.data()));
        for (const ColorRGBA32& t : decoded)
            EXPECT_TRUE(t.r == 0 && t.g == 0 && t.b == 0 && t.a == 0);
    }
    {
        Texture2D empty;
        empty.SetName("Bricks");
        LogCapture log(LogCapture::kQuietConsole);
        empty.Compress(false);
        EXPECT_TRUE(IsOnly(Errors(log), "Texture 'Bricks' has no data"));
        // ARGB32 is the format of a texture that has no image yet, and the refused call keeps it.
        EXPECT_EQ(empty.GetTextureFormat(), kTexFormatARGB32);
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        // The texture from the start of the test, still RGBA32 because its first Compress did
        // nothing. It has a size and a format but no pixels, so it gets another message than the
        // empty one.
        DropPixels(texture);
        texture.Compress(false);
        EXPECT_TRUE(IsOnly(Errors(log), "Texture 'Bricks' is not readable, Compress will not work. You can make the "
                                        "texture readable in the Texture Import Settings."));
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGBA32);
    }
}

// Level 0 as a PNG file: its last row is the picture's top row; the refusals by format and pixels.
TEST_F(Texture2DPixels, EncodeToPNGReadsBackWithLibpng)
{
    struct Case
    {
        int format;
        int colorType;
        bool alpha;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, PNG_COLOR_TYPE_RGB_ALPHA, true},
        {kTexFormatARGB32, PNG_COLOR_TYPE_RGB_ALPHA, true},
        {kTexFormatRGB24, PNG_COLOR_TYPE_RGB, false},
    };
    const int w = 5, h = 3;
    std::vector<ColorRGBA32> colors;
    // Alpha runs from 40 to 180 and is never 255, so a file that lost its alpha cannot pass for
    // one that kept it.
    for (int i = 0; i < w * h; ++i)
        colors.emplace_back((uint8_t)(i * 17), (uint8_t)(255 - i * 9), (uint8_t)(i * 31 % 256), (uint8_t)(40 + i * 10));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetTextureFormatString(c.format));
        Texture2D texture;
        // The mip levels are there to show that the file has the size of level 0.
        ASSERT_TRUE(texture.CreateImage(w, h, c.format, Texture2D::kMipmapMask));
        texture.SetPixels32(0, colors.data(), w * h);
        dynamic_array<uint8_t> png;
        png.push_back(7); // replaced, not appended to
        ASSERT_TRUE(texture.EncodeToPNG(png));
        int width = 0, height = 0, colorType = 0;
        std::vector<ImageFileFixtures::RGBA> texels;
        ASSERT_TRUE(ImageFileFixtures::ReadBackPNG(std::vector<uint8_t>(png.begin(), png.end()), width, height,
                                                   colorType, texels));
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(colorType, c.colorType);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Texture rows run from the bottom up and PNG rows from the top down: row 0 of the
                // file is texture row 2, which starts at colour 10.
                const ColorRGBA32& e = colors[(size_t)(h - 1 - y) * w + x];
                const ImageFileFixtures::RGBA& t = texels[(size_t)y * w + x];
                EXPECT_TRUE(t.r == e.r && t.g == e.g && t.b == e.b && t.a == (c.alpha ? e.a : 255))
                    << x << ", " << y;
            }
    }

    struct Refusal
    {
        int format; // 0: a texture without pixels
        const char* message;
    };
    // The format is refused with the same text as a texel write. Alpha16 passes that check and
    // fails later in the encoder, whose own report may come first.
    const Refusal refusals[] = {
        {kTexFormatDXT5, kWriteFormat},
        {0, "Unable to retrieve image reference"},
        {kTexFormatAlpha16, "Failed to encode to PNG"},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.message);
        Texture2D texture;
        if (r.format != 0)
        {
            ASSERT_TRUE(texture.CreateImage(8, 8, r.format));
        }
        LogCapture log(LogCapture::kQuietConsole);
        dynamic_array<uint8_t> png;
        EXPECT_FALSE(texture.EncodeToPNG(png));
        // The encoder may say why first.
        const std::vector<std::string> errors = Errors(log);
        // An ASSERT, because calling back() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), r.message);
        EXPECT_LE(errors.size(), 2u);
    }
}

// What ReadPixels checks before reading (on the null device the back buffer is never inside a frame:
// that report comes first and the read goes on to the next check).
TEST_F(Texture2DPixels, ReadPixelsChecks)
{
    const std::string outsideFrame =
        "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.";
    struct Case
    {
        int format, x, y, width, height, destX, destY, image;
        std::vector<std::string> messages;
    };
    // The order of the checks shows in the messages. A bad destination or a negative size stops
    // the call before the frame is looked at; the image index and the format are checked after the
    // frame report. A source rectangle that starts at -100 adds no message of its own.
    const Case cases[] = {
        {kTexFormatARGB32, 0, 0, 4, 4, -1, 0, 0, {"Trying to read pixels out of bounds"}},
        {kTexFormatARGB32, 0, 0, 4, 4, 0, 8, 0, {"Trying to read pixels out of bounds"}},
        {kTexFormatARGB32, 0, 0, -4, 4, 0, 0, 0, {"Negative read pixels rectangle width|height"}},
        {kTexFormatARGB32, 0, 0, 4, 4, 0, 0, 1,
         {outsideFrame, "ReadPixels called on undefined image 1 (valid values are 0 - 0"}},
        {kTexFormatRGBA32, 0, 0, 4, 4, 0, 0, 0,
         {outsideFrame, "Unsupported image format - the texture needs to be ARGB32 or RGB24"}},
        {kTexFormatAlpha8, 0, 0, 4, 4, 0, 0, 0,
         {outsideFrame, "Unsupported image format - the texture needs to be ARGB32 or RGB24"}},
        {kTexFormatRGB24, -100, 0, 4, 4, 0, 0, 0, {outsideFrame}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.messages.back());
        Texture2D texture;
        ASSERT_TRUE(texture.CreateImage(8, 8, c.format));
        LogCapture log(LogCapture::kQuietConsole);
        texture.ReadPixels(c.image, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        // The whole list is compared, so the order of the reports counts as well as their text.
        EXPECT_EQ(Errors(log), c.messages);
        // The texture is freshly created, so the fill byte everywhere means that no path wrote a
        // pixel.
        EXPECT_TRUE(std::all_of(texture.GetRawImageData(), texture.GetRawImageData() + texture.GetRawImageDataSize(),
                                [](uint8_t b) { return b == 0xCD; }));
    }
    Texture2D empty;
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A texture without an image has no size, so even a 1 x 1 rectangle at (0, 0) lies outside
        // it and the call ends at the first check.
        empty.ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
        EXPECT_TRUE(IsOnly(Errors(log), "Trying to read pixels out of bounds"));
    }
    Texture2D dropped;
    ASSERT_TRUE(dropped.CreateImage(8, 8, kTexFormatRGB24));
    DropPixels(dropped);
    LogCapture log(LogCapture::kQuietConsole);
    // The dropped texture still has its size of 8 x 8, so it passes the bounds check and is
    // stopped later, where the pixels themselves are needed.
    dropped.ReadPixels(0, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_EQ(Errors(log), (std::vector<std::string>{outsideFrame, "Unable to retrieve image reference"}));
}
