// BlitImage against a model of the conversion rules written here from channel positions and
// widths (not masks): every pair of the ten addressable formats, unscaled and point-scaled, then
// scaling by hand-computed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/ColorRGBA32.h"

namespace
{
struct Channel
{
    int shift;
    int bits; // 0: the format lacks the channel
};

// A texel layout as a test sees it: little-endian integer texels with channels at (shift, bits),
// or four floats.
struct Layout
{
    int code;
    const char* name;
    int bytes;
    bool isFloat;
    Channel ch[4];  // red, green, blue, alpha
    int slot[4];    // float slot of red, green, blue, alpha
};

const Layout kLayouts[10] = {
    {1, "Alpha8", 1, false, {{0, 0}, {0, 0}, {0, 0}, {0, 8}}, {}},
    {2, "ARGB4444", 2, false, {{8, 4}, {4, 4}, {0, 4}, {12, 4}}, {}},
    {3, "RGB24", 3, false, {{0, 8}, {8, 8}, {16, 8}, {0, 0}}, {}},
    {4, "RGBA32", 4, false, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}, {}},
    {5, "ARGB32", 4, false, {{8, 8}, {16, 8}, {24, 8}, {0, 8}}, {}},
    {6, "ARGBFloat", 16, true, {}, {1, 2, 3, 0}},
    {7, "RGB565", 2, false, {{11, 5}, {5, 6}, {0, 5}, {0, 0}}, {}},
    {8, "BGR24", 3, false, {{0, 8}, {8, 8}, {16, 8}, {0, 0}}, {}}, // described like RGB24
    {13, "RGBA4444", 2, false, {{12, 4}, {8, 4}, {4, 4}, {0, 4}}, {}},
    {37, "BGRA32", 4, false, {{16, 8}, {8, 8}, {0, 8}, {24, 8}}, {}},
};

uint32_t ReadWord(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void WriteWord(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

float ReadFloat(const uint8_t* p, int slot)
{
    float f;
    std::memcpy(&f, p + 4 * slot, 4);
    return f;
}

// The rules: a channel moves so that its top bit lands on the destination's top bit (zeros below,
// no replication); missing colour 0, missing alpha all ones; ARGB4444 -> BGRA32 alpha v * 17;
// floats are value / (2^n - 1) and back rounded to nearest after clamping to [0, 1].
void ModelConvert(const Layout& to, uint8_t* out, const Layout& from, const uint8_t* in)
{
    if (to.code == from.code)
    {
        std::memcpy(out, in, (size_t)to.bytes);
        return;
    }
    const uint32_t word = from.isFloat ? 0 : ReadWord(in, from.bytes);
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c)
    {
        const bool present = from.isFloat || from.ch[c].bits > 0;
        const uint32_t sourceMax = from.isFloat ? 0 : (1u << from.ch[c].bits) - 1;
        const uint32_t v = present && !from.isFloat ? (word >> from.ch[c].shift) & sourceMax : 0;
        if (to.isFloat)
        {
            float f = c == 3 ? 1.0f : 0.0f;
            if (present)
                f = from.isFloat ? ReadFloat(in, from.slot[c]) : (float)((double)v / (double)sourceMax);
            std::memcpy(out + 4 * to.slot[c], &f, 4);
            continue;
        }
        const int bits = to.ch[c].bits;
        if (bits == 0)
            continue;
        const uint32_t max = (1u << bits) - 1;
        uint32_t d;
        if (!present)
            d = c == 3 ? max : 0;
        else if (from.isFloat)
        {
            const float f = ReadFloat(in, from.slot[c]);
            const double clamped = std::isnan(f) ? 0.0 : std::clamp((double)f, 0.0, 1.0);
            d = (uint32_t)std::floor(clamped * max + 0.5);
        }
        else if (c == 3 && from.code == 2 && to.code == 37)
            d = v * 17;
        else if (bits >= from.ch[c].bits)
            d = v << (bits - from.ch[c].bits);
        else
            d = v >> (from.ch[c].bits - bits);
        result |= d << to.ch[c].shift;
    }
    if (!to.isFloat)
        WriteWord(out, to.bytes, result);
}

// Ten source texels of a layout with varied channel values (floats include out-of-range ones).
std::vector<uint8_t> SourceTexels(const Layout& l)
{
    std::vector<uint8_t> out((size_t)l.bytes * 10);
    if (l.isFloat)
    {
        const float values[10][4] = {{0.8f, 0.0f, 1.0f, 0.9f}, {0.05f, 0.95f, 0.45f, 0.55f},{0.0f, 0.25f, 0.5f, 1.0f},   {1.0f, 0.0f, 0.75f, 0.2f},
                                    {0.6f, 0.9f, 0.1f, 0.33f},  {1.7f, -0.3f, 0.5f, 0.999f},
                                    {0.004f, 0.002f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f},
                                    {0.1f, 0.2f, 0.3f, 0.4f},   {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 0.7f}};
        for (int t = 0; t < 10; ++t)
            std::memcpy(&out[(size_t)t * 16], values[t], 16);
        return out;
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (uint8_t)(i * 73 + 29 + (i / (size_t)l.bytes) * 151);
    out[0] = 0xFF; // one texel with every bit set
    for (int i = 1; i < l.bytes; ++i)
        out[(size_t)i] = 0xFF;
    return out;
}

bool SameLayout(const Layout& a, const Layout& b)
{
    if (a.bytes != b.bytes || a.isFloat != b.isFloat)
        return false;
    for (int c = 0; c < 4; ++c)
        if (a.ch[c].shift != b.ch[c].shift || a.ch[c].bits != b.ch[c].bits || a.slot[c] != b.slot[c])
            return false;
    return true;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t v : bytes)
    {
        snprintf(b, sizeof(b), "%02x ", v);
        s += b;
    }
    return s;
}
} // namespace

// All 100 pairs: a 5 x 2 source converted at equal size (every texel) and point-scaled to 2 x 1
// (texels 1 and 3 of the second row: floor((i + 0.5) * 5 / 2) and floor(0.5 * 2 / 1)).
TEST(ImageBlitTable, EveryPairOfTheTenFormats)
{
    for (const Layout& from : kLayouts)
    {
        std::vector<uint8_t> source = SourceTexels(from);
        const ImageView sourceView(5, 2, 5 * from.bytes, from.code, source.data());
        ASSERT_TRUE(sourceView.HasPixels());
        for (const Layout& to : kLayouts)
        {
            SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
            std::vector<uint8_t> expected((size_t)to.bytes * 10);
            for (int t = 0; t < 10; ++t)
                ModelConvert(to, &expected[(size_t)t * to.bytes], from, &source[(size_t)t * from.bytes]);

            std::vector<uint8_t> dest(expected.size(), 0xCD);
            ImageView destView(5, 2, 5 * to.bytes, to.code, dest.data());
            destView.BlitImage(sourceView, kImageBlitCopy);
            EXPECT_EQ(Hex(dest), Hex(expected));

            for (const ImageBlitMode mode : {kImageBlitPointScale, kImageBlitBilinearScale})
            {
                if (mode == kImageBlitBilinearScale && SameLayout(from, to))
                    continue; // filtered, not sampled (RGB24 and BGR24 too): tested below
                std::vector<uint8_t> small((size_t)to.bytes * 2, 0xCD);
                ImageView smallView(2, 1, 2 * to.bytes, to.code, small.data());
                smallView.BlitImage(sourceView, mode);
                std::vector<uint8_t> sampled((size_t)to.bytes * 2);
                std::memcpy(&sampled[0], &expected[(size_t)6 * to.bytes], (size_t)to.bytes);
                std::memcpy(&sampled[(size_t)to.bytes], &expected[(size_t)8 * to.bytes], (size_t)to.bytes);
                EXPECT_EQ(Hex(small), Hex(sampled)) << "mode " << mode;
            }
        }
    }
}

// The 32-bit reorders run 32 texels at a time where the processor allows: rows shorter than a run,
// of whole runs and with a remainder, at an odd address and with padding past each row, convert
// like the model, and the padding stays untouched.
TEST(ImageBlitTable, LongRowsOfThe32BitFormatsMatchTheModel)
{
    for (const Layout& from : kLayouts)
    {
        if (from.bytes != 4 || from.isFloat)
            continue;
        for (const Layout& to : kLayouts)
        {
            if (to.bytes != 4 || to.isFloat)
                continue;
            for (const int width : {31, 32, 33, 64, 67, 131})
            {
                SCOPED_TRACE(std::string(from.name) + " -> " + to.name + " width " + std::to_string(width));
                const int height = 2, pitch = width * 4 + 8;
                std::vector<uint8_t> sourceBytes((size_t)pitch * height + 1);
                for (size_t i = 0; i < sourceBytes.size(); ++i)
                    sourceBytes[i] = (uint8_t)(i * 37 + (i >> 8) * 11);
                uint8_t* source = sourceBytes.data() + 1;
                std::vector<uint8_t> expected((size_t)pitch * height, 0xCD);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                    {
                        const size_t at = (size_t)y * pitch + (size_t)x * 4;
                        ModelConvert(to, &expected[at], from, &source[at]);
                    }
                std::vector<uint8_t> dest(expected.size() + 1, 0xCD);
                ImageView destView(width, height, pitch, to.code, dest.data() + 1);
                destView.BlitImage(ImageView(width, height, pitch, from.code, source), kImageBlitCopy);
                EXPECT_EQ(Hex(std::vector<uint8_t>(dest.begin() + 1, dest.end())), Hex(expected));
                EXPECT_EQ(dest[0], 0xCD);
            }
        }
    }
}

TEST(ImageBlitTable, WorkedConversions)
{
    struct Case
    {
        int from, to;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {kTexFormatRGB24, kTexFormatARGB32, {1, 2, 3}, {255, 1, 2, 3}},
        {kTexFormatRGBA32, kTexFormatRGB24, {1, 2, 3, 4}, {1, 2, 3}},
        {kTexFormatRGB565, kTexFormatRGB24, {0xFF, 0xFF}, {248, 252, 248}},
        {kTexFormatARGB4444, kTexFormatRGBA32, {0xFF, 0xFF}, {240, 240, 240, 240}},
        {kTexFormatARGB4444, kTexFormatBGRA32, {0xFF, 0xFF}, {240, 240, 240, 255}},
        {kTexFormatARGB4444, kTexFormatBGRA32, {0x21, 0x73}, {16, 32, 48, 119}},
        {kTexFormatAlpha8, kTexFormatRGBA32, {77}, {0, 0, 0, 77}},
        {kTexFormatRGBA32, kTexFormatAlpha8, {1, 2, 3, 99}, {99}},
        {kTexFormatRGB24, kTexFormatAlpha8, {1, 2, 3}, {255}},
        {kTexFormatBGR24, kTexFormatRGB24, {1, 2, 3}, {1, 2, 3}},
        {kTexFormatRGBA32, kTexFormatBGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {kTexFormatRGBA32, kTexFormatRGBA4444, {0x1F, 0x2F, 0x3F, 0x4F}, {0x34, 0x12}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> in = c.in;
        std::vector<uint8_t> out(c.out.size(), 0xCD);
        ImageView(1, 1, (int)out.size(), c.to, out.data()).BlitImage(ImageView(1, 1, (int)in.size(), c.from, in.data()));
        EXPECT_EQ(out, c.out) << c.from << " -> " << c.to;
    }
}

// Views that cannot have pixels never reach the converter.
TEST(ImageBlit, ViewsWithoutPixelsChangeNothing)
{
    std::vector<uint8_t> a(64, 7), b(64, 9);
    const ImageView noPixels[] = {ImageView(4, 4, 16, kTexFormatDXT5, a.data()), ImageView(4, 4, 8, kTexFormatAlpha16, a.data()),
                                  ImageView(0, 4, 16, kTexFormatRGBA32, a.data()), ImageView(4, -1, 16, kTexFormatRGBA32, a.data()),
                                  ImageView(4, 4, 16, kTexFormatRGBA32, nullptr)};
    ImageView good(4, 4, 16, kTexFormatRGBA32, b.data());
    for (ImageView v : noPixels)
    {
        EXPECT_FALSE(v.HasPixels());
        EXPECT_EQ(v.GetWidth() == 0 || v.GetWidth() == 4, true); // fields kept as given
        good.BlitImage(v, kImageBlitPointScale);
        v.BlitImage(good, kImageBlitPointScale);
    }
    EXPECT_EQ(a, std::vector<uint8_t>(64, 7));
    EXPECT_EQ(b, std::vector<uint8_t>(64, 9));
    EXPECT_EQ(ImageView(3, 2, kTexFormatRGB24).GetRowBytes(), 9);
    EXPECT_FALSE(ImageView(3, 2, kTexFormatRGB24).HasPixels());
}

// Copy keeps the overlap only; point scaling fills the destination.
TEST(ImageBlit, CopyTakesTheOverlapAndPointScaleFillsAll)
{
    std::vector<uint8_t> src(4 * 4 * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (uint8_t)i;
    const ImageView source(4, 4, 16, kTexFormatRGBA32, src.data());

    std::vector<uint8_t> dst(8 * 2 * 4, 0xEE);
    ImageView(8, 2, 32, kTexFormatRGBA32, dst.data()).BlitImage(source, kImageBlitCopy);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(dst[(size_t)(y * 8 + x) * 4 + k], x < 4 ? src[(size_t)(y * 4 + x) * 4 + k] : 0xEE) << x << "," << y;

    ImageView(8, 2, 32, kTexFormatRGBA32, dst.data()).BlitImage(source, kImageBlitPointScale);
    // Columns floor((i + 0.5) / 2) = i / 2; rows floor((j + 0.5) * 2) = 1, 3.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst[(size_t)(y * 8 + x) * 4], src[(size_t)((2 * y + 1) * 4 + x / 2) * 4]) << x << "," << y;
}

// Point sampling, worked by hand from floor((i + 0.5) * source / dest).
TEST(ImageBlit, PointScaleColumnsAndRows)
{
    uint8_t row3[3] = {10, 20, 30};
    uint8_t out2[2] = {};
    ImageView(2, 1, 2, kTexFormatAlpha8, out2).BlitImage(ImageView(3, 1, 3, kTexFormatAlpha8, row3), kImageBlitPointScale);
    EXPECT_EQ(std::vector<uint8_t>(out2, out2 + 2), (std::vector<uint8_t>{10, 30})); // 0.75 -> 0, 2.25 -> 2

    uint8_t row2[2] = {10, 20};
    uint8_t out5[5] = {};
    ImageView(5, 1, 5, kTexFormatAlpha8, out5).BlitImage(ImageView(2, 1, 2, kTexFormatAlpha8, row2), kImageBlitPointScale);
    EXPECT_EQ(std::vector<uint8_t>(out5, out5 + 5), (std::vector<uint8_t>{10, 10, 20, 20, 20})); // 0.2 0.6 1.0 1.4 1.8

    // 6 -> 9 hits exact integers (1.5 * 6 / 9 = 1.0): the sample is the texel itself.
    uint8_t row6[6] = {0, 1, 2, 3, 4, 5};
    uint8_t out9[9] = {};
    ImageView(9, 1, 9, kTexFormatAlpha8, out9).BlitImage(ImageView(6, 1, 6, kTexFormatAlpha8, row6), kImageBlitPointScale);
    EXPECT_EQ(std::vector<uint8_t>(out9, out9 + 9), (std::vector<uint8_t>{0, 1, 1, 2, 3, 3, 4, 5, 5}));

    // Rows: a 1 x 3 column to 1 x 2 takes rows 0 and 2; with a conversion on the way.
    uint8_t column[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t argb[8] = {};
    ImageView(1, 2, 4, kTexFormatARGB32, argb).BlitImage(ImageView(1, 3, 3, kTexFormatRGB24, column), kImageBlitPointScale);
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 8), (std::vector<uint8_t>{255, 1, 2, 3, 255, 7, 8, 9}));
}

// Bilinear filtering, worked by hand: texel centres when narrower, end texels meeting when wider,
// rounding to nearest.
TEST(ImageBlit, BilinearScaleByHand)
{
    // Exact halving averages each 2 x 2 block: (10 + 20 + 50 + 62) / 4 = 35.5 -> 36, (30 + 40 + 70 + 80) / 4 = 55.
    uint8_t block[8] = {10, 20, 30, 40, 50, 62, 70, 80};
    uint8_t half[2] = {};
    ImageView(2, 1, 2, kTexFormatAlpha8, half).BlitImage(ImageView(4, 2, 4, kTexFormatAlpha8, block), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<uint8_t>(half, half + 2), (std::vector<uint8_t>{36, 55}));

    // Wider: positions i * (2 - 1) / (5 - 1).
    uint8_t two[2] = {0, 200};
    uint8_t five[5] = {};
    ImageView(5, 1, 5, kTexFormatAlpha8, five).BlitImage(ImageView(2, 1, 2, kTexFormatAlpha8, two), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<uint8_t>(five, five + 5), (std::vector<uint8_t>{0, 50, 100, 150, 200}));

    // 3 -> 4: positions 0, 2/3, 4/3, 2.
    uint8_t three[3] = {0, 90, 255};
    uint8_t four[4] = {};
    ImageView(4, 1, 4, kTexFormatAlpha8, four).BlitImage(ImageView(3, 1, 3, kTexFormatAlpha8, three), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{0, 60, 145, 255}));

    // 3 -> 2: positions 0.25 and 1.75: 22.5 -> 23, 213.75 -> 214.
    uint8_t narrow[2] = {};
    ImageView(2, 1, 2, kTexFormatAlpha8, narrow).BlitImage(ImageView(3, 1, 3, kTexFormatAlpha8, three), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<uint8_t>(narrow, narrow + 2), (std::vector<uint8_t>{23, 214}));

    // Wider rows: a 1 x 2 column to 1 x 3 gives the ends and their mean.
    uint8_t col[2] = {100, 201};
    uint8_t col3[3] = {};
    ImageView(1, 3, 1, kTexFormatAlpha8, col3).BlitImage(ImageView(1, 2, 1, kTexFormatAlpha8, col), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<uint8_t>(col3, col3 + 3), (std::vector<uint8_t>{100, 151, 201}));

    // Packed channels are filtered each on its own: RGB565 red 31/0, green 63/1, blue 0/31.
    const uint16_t packed[2] = {(uint16_t)(31 << 11 | 63 << 5 | 0), (uint16_t)(0 << 11 | 1 << 5 | 31)};
    uint16_t mean = 0;
    ImageView(1, 1, 2, kTexFormatRGB565, &mean).BlitImage(ImageView(2, 1, 4, kTexFormatRGB565, const_cast<uint16_t*>(packed)), kImageBlitBilinearScale);
    EXPECT_EQ(mean, (uint16_t)(16 << 11 | 32 << 5 | 16));

    // Floats interpolate as floats.
    float floats[8] = {0.0f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.25f};
    float outFloat[4] = {};
    ImageView(1, 1, 16, kTexFormatARGBFloat, outFloat).BlitImage(ImageView(2, 1, 32, kTexFormatARGBFloat, floats), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<float>(outFloat, outFloat + 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.375f}));

    // Between different layouts the mode samples points: RGB24 4 x 1 -> RGBA32 2 x 1 takes columns 1 and 3.
    uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t rgba[8] = {};
    ImageView(2, 1, 8, kTexFormatRGBA32, rgba).BlitImage(ImageView(4, 1, 12, kTexFormatRGB24, rgb), kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{4, 5, 6, 255, 10, 11, 12, 255}));
}

// Clipped views keep their row bytes; the blit writes only inside them.
TEST(ImageBlit, BlitIntoClippedViewsAndAtOffsets)
{
    Image dest(4, 3, kTexFormatRGBA32);
    dest.Fill(ColorRGBA32(0, 0, 0, 0));
    Image source(2, 2, kTexFormatRGB24);
    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(source.GetData(), rgb, 12);

    ImageView inner = dest.ClipImage(1, 1, 2, 2);
    inner.BlitImage(source);
    EXPECT_EQ(dest.GetData()[(1 * 4 + 1) * 4], 1);
    EXPECT_EQ(dest.GetData()[(2 * 4 + 2) * 4 + 2], 12);
    EXPECT_EQ(dest.GetData()[(2 * 4 + 2) * 4 + 3], 255);
    EXPECT_EQ(dest.GetData()[(1 * 4 + 3) * 4], 0);

    // BlitImageAt clips against both: at (-1, 2) only source texel (1, 0) lands, on (0, 2).
    dest.Fill(ColorRGBA32(0, 0, 0, 0));
    dest.BlitImageAt(-1, 2, source);
    EXPECT_EQ(dest.GetData()[(2 * 4 + 0) * 4], 4);
    int written = 0;
    for (int i = 0; i < 4 * 3 * 4; ++i)
        written += dest.GetData()[i] != 0;
    EXPECT_EQ(written, 4);
    dest.BlitImageAt(4, 0, source); // fully outside
    dest.BlitImageAt(3, 1, source);
    EXPECT_EQ(dest.GetData()[(1 * 4 + 3) * 4], 1);
    EXPECT_EQ(dest.GetData()[(2 * 4 + 3) * 4], 7);
}

TEST(ImageBlit, ClipAndBlit)
{
    Image dst(4, 4, kTexFormatARGB32);
    std::memset(dst.GetData(), 0, 64);
    Image src(2, 2, kTexFormatRGBA32);
    const uint8_t pixels[16] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
    std::memcpy(src.GetData(), pixels, 16);

    ImageView region = dst.ClipImage(3, 3, 5, 5);
    EXPECT_EQ(region.GetWidth(), 1);
    EXPECT_EQ(region.GetHeight(), 1);
    EXPECT_FALSE(dst.ClipImage(5, 0, 2, 2).HasPixels());

    ImageView inner = dst.ClipImage(1, 1, 2, 2);
    inner.BlitImage(src, kImageBlitCopy);
    const uint8_t* p = dst.GetData() + 1 * 16 + 1 * 4;
    EXPECT_EQ(p[0], 40); // ARGB order
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(p[3], 30);
    EXPECT_EQ(dst.GetData()[0], 0); // outside untouched

    dst.BlitImage(src, kImageBlitBilinearScale); // uniform colour scales to itself
    EXPECT_EQ(dst.GetData()[15 * 4 + 2], 20);

    Image grown;
    EXPECT_TRUE(grown.Reformat(8, 8, kTexFormatAlpha8));
    EXPECT_EQ(grown.GetRowBytes(), 8);
    EXPECT_FALSE(grown.Reformat(8, 8, kTexFormatDXT1)); // no pixels for block formats
}

// Random sizes, row paddings, formats and modes: the destination's padding bytes and the bytes
// after its last texel stay as they were (under AddressSanitizer reads are checked as well).
TEST(ImageBlit, NothingIsWrittenOutsideTheDestinationTexels)
{
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 3000; ++round)
    {
        const Layout& from = kLayouts[next(10)];
        const Layout& to = kLayouts[next(10)];
        const int sw = 1 + (int)next(9), sh = 1 + (int)next(5), dw = 1 + (int)next(9), dh = 1 + (int)next(5);
        const int sourcePitch = sw * from.bytes + (int)next(6), destPitch = dw * to.bytes + (int)next(6);
        // Exactly the bytes the views span: no slack after the last texel.
        std::vector<uint8_t> source((size_t)(sh - 1) * sourcePitch + (size_t)sw * from.bytes);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = (uint8_t)next(256);
        std::vector<uint8_t> dest((size_t)(dh - 1) * destPitch + (size_t)dw * to.bytes + 16, 0xAB);
        const ImageBlitMode mode = (ImageBlitMode)next(3);
        ImageView(dw, dh, destPitch, to.code, dest.data()).BlitImage(ImageView(sw, sh, sourcePitch, from.code, source.data()), mode);
        const int rowBytes = dw * to.bytes;
        for (size_t i = 0; i < dest.size(); ++i)
        {
            const bool inTexels = (int)(i / (size_t)destPitch) < dh && (int)(i % (size_t)destPitch) < rowBytes;
            if (!inTexels)
            {
                ASSERT_EQ(dest[i], 0xAB) << from.name << " " << sw << "x" << sh << " -> " << to.name << " " << dw << "x"
                                         << dh << " mode " << mode << " byte " << i;
            }
        }
    }
}
