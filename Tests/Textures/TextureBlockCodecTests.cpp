// Block decoding of DXT and ETC2 against texels worked out by hand from the formats' definitions,
// and DXT compression judged by the error of its decoded result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Textures/TextureBlockCodec.h"

namespace
{
struct BlockRGBA
{
    int r, g, b, a;
};

std::vector<uint8_t> Decode(int format, int width, int height, const std::vector<uint8_t>& blocks, int dw, int dh)
{
    std::vector<uint8_t> out((size_t)dw * dh * 4, 0xEE);
    EXPECT_TRUE(DecodeBlockImage(format, width, height, blocks.size(), blocks.data(), dw, dh, out.data()));
    return out;
}

BlockRGBA TexelAt(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* p = &image[((size_t)y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// An ETC2 or EAC block built field by field, bit 63 the first bit of the first byte.
struct BigEndianBlock
{
    uint64_t bits = 0;
    BigEndianBlock& Put(int high, int low, uint64_t value)
    {
        const uint64_t mask = ((1ull << (high - low + 1)) - 1) << low;
        bits = (bits & ~mask) | ((value << low) & mask);
        return *this;
    }
    // The 2-bit ETC index of texel (x, y): its high bit at 16 + 4x + y, its low bit at 4x + y.
    BigEndianBlock& Index(int x, int y, int index)
    {
        const int i = 4 * x + y;
        return Put(16 + i, 16 + i, (uint64_t)index >> 1).Put(i, i, (uint64_t)index & 1);
    }
    // The 3-bit EAC index of texel (x, y), from the most significant bits down.
    BigEndianBlock& AlphaIndex(int x, int y, int index)
    {
        const int i = 4 * x + y;
        return Put(47 - 3 * i, 45 - 3 * i, (uint64_t)index);
    }
    void AppendTo(std::vector<uint8_t>& out) const
    {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back((uint8_t)(bits >> shift));
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        AppendTo(out);
        return out;
    }
};

struct TexelCase
{
    int x, y;
    BlockRGBA expected;
};

void ExpectTexels(const std::vector<uint8_t>& image, int width, const std::vector<TexelCase>& cases)
{
    for (const TexelCase& c : cases)
    {
        const BlockRGBA t = TexelAt(image, width, c.x, c.y);
        EXPECT_EQ(t.r, c.expected.r) << "texel " << c.x << "," << c.y;
        EXPECT_EQ(t.g, c.expected.g) << "texel " << c.x << "," << c.y;
        EXPECT_EQ(t.b, c.expected.b) << "texel " << c.x << "," << c.y;
        EXPECT_EQ(t.a, c.expected.a) << "texel " << c.x << "," << c.y;
    }
}

// Individual mode: R 0xA / 0x5, G 0x0 / 0xF, B 0x3 / 0xC (doubled nibbles 170/85, 0/255, 51/204);
// tables 0 (2, 8) and 7 (47, 183).
BigEndianBlock IndividualBlock(bool flip)
{
    BigEndianBlock b;
    b.Put(63, 60, 0xA).Put(59, 56, 0x5).Put(55, 52, 0x0).Put(51, 48, 0xF).Put(47, 44, 0x3).Put(43, 40, 0xC);
    b.Put(39, 37, 0).Put(36, 34, 7).Put(33, 33, 0).Put(32, 32, flip ? 1 : 0);
    return b;
}

// Differential mode: R 20 (+3), G 10 (-4), B 31 (+0) -> 165/189, 82/49, 255/255; tables 2 (9, 29), 4 (18, 60).
BigEndianBlock DifferentialBlock(bool bit33)
{
    BigEndianBlock b;
    b.Put(63, 59, 20).Put(58, 56, 3).Put(55, 51, 10).Put(50, 48, 4).Put(47, 43, 31).Put(42, 40, 0);
    b.Put(39, 37, 2).Put(36, 34, 4).Put(33, 33, bit33 ? 1 : 0).Put(32, 32, 0);
    return b;
}

// T mode (red overflows: R = 2, dR = -3): colour 1 = (9, 3, 14) -> (153, 51, 238), colour 2 =
// (8, 4, 0) -> (136, 68, 0), distance index 0b101 -> 32.
BigEndianBlock TModeBlock(bool bit33)
{
    BigEndianBlock b;
    b.Put(63, 61, 0).Put(60, 59, 2).Put(58, 58, 1).Put(57, 56, 1).Put(55, 52, 3).Put(51, 48, 0xE);
    b.Put(47, 44, 8).Put(43, 40, 4).Put(39, 36, 0).Put(35, 34, 2).Put(33, 33, bit33 ? 1 : 0).Put(32, 32, 1);
    return b.Index(0, 0, 0).Index(1, 0, 1).Index(2, 0, 2).Index(3, 0, 3);
}

// H mode (green overflows: G = 31, dG = +2): colour 1 = (r1, 7, 13), colour 2 = (2, 10, 1), distance
// bits 1, 0 and the order bit.
BigEndianBlock HModeBlock(int r1)
{
    BigEndianBlock b;
    b.Put(63, 63, 0).Put(62, 59, (uint64_t)r1).Put(58, 56, 3).Put(55, 53, 7).Put(52, 52, 1).Put(51, 51, 1);
    b.Put(50, 50, 0).Put(49, 47, 5).Put(46, 43, 2).Put(42, 39, 0xA).Put(38, 35, 1).Put(34, 34, 1);
    b.Put(33, 33, 1).Put(32, 32, 0);
    return b.Index(0, 0, 0).Index(1, 0, 1).Index(2, 0, 2).Index(3, 0, 3);
}

// Planar mode (blue overflows: B = 31, dB = +2): O = (32, 32, 28) -> (130, 64, 113),
// H = (63, 0, 32) -> (255, 0, 130), V = (0, 127, 28) -> (0, 255, 113).
BigEndianBlock PlanarBlock(bool bit33)
{
    BigEndianBlock b;
    b.Put(63, 63, 0).Put(62, 57, 32).Put(56, 56, 0).Put(55, 55, 0).Put(54, 49, 32).Put(48, 48, 0);
    b.Put(47, 45, 7).Put(44, 43, 3).Put(42, 42, 0).Put(41, 39, 4).Put(38, 34, 31).Put(33, 33, bit33 ? 1 : 0);
    b.Put(32, 32, 1).Put(31, 25, 0).Put(24, 19, 32).Put(18, 13, 0).Put(12, 6, 127).Put(5, 0, 28);
    return b;
}

// Planar texels: ((x (H - O) + y (V - O) + 4 O + 2) >> 2) per channel.
const std::vector<TexelCase> kPlanarTexels = {{0, 0, {130, 64, 113, 255}},
                                              {3, 0, {224, 16, 126, 255}},
                                              {0, 3, {33, 207, 113, 255}},
                                              {3, 3, {126, 159, 126, 255}}};
} // namespace

TEST(TextureBlockCodec, DXT1Palettes)
{
    // c0 red, c1 blue, indices 0, 1, 2, 3 across every row.
    const std::vector<uint8_t> fourColour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    const std::vector<uint8_t> image = Decode(10, 4, 4, fourColour, 4, 4);
    for (int y = 0; y < 4; ++y)
        ExpectTexels(image, 4, {{0, y, {255, 0, 0, 255}}, {1, y, {0, 0, 255, 255}}, {2, y, {170, 0, 85, 255}},
                                {3, y, {85, 0, 170, 255}}});
    // c0 < c1: three colours and transparent black.
    const std::vector<uint8_t> threeColour = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    const std::vector<uint8_t> image3 = Decode(10, 4, 4, threeColour, 4, 4);
    for (int y = 0; y < 4; ++y)
        ExpectTexels(image3, 4, {{0, y, {0, 0, 255, 255}}, {1, y, {255, 0, 0, 255}}, {2, y, {127, 0, 127, 255}},
                                 {3, y, {0, 0, 0, 0}}});
    // Bit replication of the end points: 5-bit 16 -> 132, 6-bit 33 -> 134.
    const uint16_t c = (uint16_t)(16 << 11 | 33 << 5 | 1);
    const std::vector<uint8_t> expand = {(uint8_t)c, (uint8_t)(c >> 8), 0, 0, 0, 0, 0, 0};
    ExpectTexels(Decode(10, 4, 4, expand, 4, 4), 4, {{2, 2, {132, 134, 8, 255}}});
}

TEST(TextureBlockCodec, DXT3AndDXT5Alpha)
{
    // DXT3: nibble 0xA (170) at texel 0, 0xF at texel 1, 0 elsewhere; a four-colour white block.
    std::vector<uint8_t> dxt3 = {0xFA, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0};
    const std::vector<uint8_t> image3 = Decode(11, 4, 4, dxt3, 4, 4);
    ExpectTexels(image3, 4, {{0, 0, {255, 255, 255, 170}}, {1, 0, {255, 255, 255, 255}}, {2, 3, {255, 255, 255, 0}}});

    // DXT5 indices: texel i's 3 bits at 3i of the little-endian 48-bit value.
    auto dxt5 = [](int a0, int a1, const std::vector<int>& indices) {
        uint64_t bits = 0;
        for (size_t i = 0; i < indices.size(); ++i)
            bits |= (uint64_t)indices[i] << (3 * i);
        std::vector<uint8_t> block = {(uint8_t)a0, (uint8_t)a1};
        for (int i = 0; i < 6; ++i)
            block.push_back((uint8_t)(bits >> (8 * i)));
        for (uint8_t b : {0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0})
            block.push_back(b);
        return block;
    };
    struct Case
    {
        int a0, a1, index, alpha;
    };
    const Case cases[] = {
        {255, 0, 0, 255}, {255, 0, 1, 0}, {255, 0, 2, 219}, {255, 0, 7, 36},  // (6 * 255 + 3) / 7, (255 + 3) / 7
        {200, 100, 4, 157},                                                    // (4 * 200 + 3 * 100 + 3) / 7
        {0, 255, 2, 51},  {0, 255, 5, 204}, {0, 255, 6, 0}, {0, 255, 7, 255}, // (4 * 0 + 255 + 2) / 5, ...
        {100, 100, 3, 100},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> image = Decode(12, 4, 4, dxt5(c.a0, c.a1, {0, 0, 0, 0, 0, c.index}), 4, 4);
        EXPECT_EQ(TexelAt(image, 4, 1, 1).a, c.alpha) << c.a0 << " " << c.a1 << " index " << c.index;
        EXPECT_EQ(TexelAt(image, 4, 1, 1).r, 255);
    }
}

TEST(TextureBlockCodec, ETC2IndividualAndDifferentialModes)
{
    // Side by side sub-blocks: left uses (170, 0, 51) and table 0, right (85, 255, 204) and table 7.
    BigEndianBlock side = IndividualBlock(false);
    side.Index(0, 0, 0).Index(1, 0, 1).Index(0, 1, 2).Index(1, 1, 3).Index(2, 0, 0).Index(3, 3, 3);
    ExpectTexels(Decode(45, 4, 4, side.Bytes(), 4, 4), 4,
                 {{0, 0, {172, 2, 53, 255}}, {1, 0, {178, 8, 59, 255}}, {0, 1, {168, 0, 49, 255}},
                  {1, 1, {162, 0, 43, 255}}, {2, 0, {132, 255, 251, 255}}, {3, 3, {0, 72, 21, 255}}});
    // Flipped: the top two rows are the first sub-block.
    BigEndianBlock flipped = IndividualBlock(true);
    ExpectTexels(Decode(45, 4, 4, flipped.Bytes(), 4, 4), 4,
                 {{3, 0, {172, 2, 53, 255}}, {3, 1, {172, 2, 53, 255}}, {0, 2, {132, 255, 251, 255}}});

    BigEndianBlock diff = DifferentialBlock(true);
    diff.Index(0, 0, 1).Index(3, 0, 2).Index(1, 3, 3).Index(2, 2, 0);
    ExpectTexels(Decode(45, 4, 4, diff.Bytes(), 4, 4), 4,
                 {{0, 0, {194, 111, 255, 255}}, {1, 1, {174, 91, 255, 255}}, {3, 0, {171, 31, 237, 255}},
                  {1, 3, {136, 53, 226, 255}}, {2, 2, {207, 67, 255, 255}}});
}

TEST(TextureBlockCodec, ETC2TPlanarAndHModes)
{
    ExpectTexels(Decode(45, 4, 4, TModeBlock(true).Bytes(), 4, 4), 4,
                 {{0, 0, {153, 51, 238, 255}}, {1, 0, {168, 100, 32, 255}}, {2, 0, {136, 68, 0, 255}},
                  {3, 0, {104, 36, 0, 255}}});
    // Colour 1 above colour 2: distance index 0b101 (32).
    ExpectTexels(Decode(45, 4, 4, HModeBlock(6).Bytes(), 4, 4), 4,
                 {{0, 0, {134, 151, 253, 255}}, {1, 0, {70, 87, 189, 255}}, {2, 0, {66, 202, 49, 255}},
                  {3, 0, {2, 138, 0, 255}}});
    // Colour 1 = (1, 7, 13) below colour 2: distance index 0b100 (23).
    ExpectTexels(Decode(45, 4, 4, HModeBlock(1).Bytes(), 4, 4), 4,
                 {{0, 0, {40, 142, 244, 255}}, {3, 0, {11, 147, 0, 255}}});
    ExpectTexels(Decode(45, 4, 4, PlanarBlock(true).Bytes(), 4, 4), 4, kPlanarTexels);
}

TEST(TextureBlockCodec, ETC2PunchThroughAlpha)
{
    // Opaque bit clear: index 0 is the base colour, 2 is transparent black, 1 and 3 add and subtract b.
    BigEndianBlock clear = DifferentialBlock(false);
    clear.Index(0, 0, 0).Index(0, 1, 1).Index(0, 2, 2).Index(0, 3, 3);
    ExpectTexels(Decode(46, 4, 4, clear.Bytes(), 4, 4), 4,
                 {{0, 0, {165, 82, 255, 255}}, {0, 1, {194, 111, 255, 255}}, {0, 2, {0, 0, 0, 0}},
                  {0, 3, {136, 53, 226, 255}}});
    // Opaque bit set: the RGB decoding, never the individual mode.
    BigEndianBlock set = DifferentialBlock(true);
    set.Index(0, 0, 0).Index(0, 2, 2);
    ExpectTexels(Decode(46, 4, 4, set.Bytes(), 4, 4), 4, {{0, 0, {174, 91, 255, 255}}, {0, 2, {156, 73, 246, 255}}});
    // T mode with the bit clear: index 2 becomes transparent, the others keep their paint colours.
    ExpectTexels(Decode(46, 4, 4, TModeBlock(false).Bytes(), 4, 4), 4,
                 {{0, 0, {153, 51, 238, 255}}, {2, 0, {0, 0, 0, 0}}, {3, 0, {104, 36, 0, 255}}});
    // Planar blocks stay opaque whatever the bit.
    ExpectTexels(Decode(46, 4, 4, PlanarBlock(false).Bytes(), 4, 4), 4, kPlanarTexels);
}

TEST(TextureBlockCodec, ETC2WithEACAlpha)
{
    // Base 100, multiplier 3, table 13 (-1, -2, -3, -10, 0, 1, 2, 9).
    BigEndianBlock alpha;
    alpha.Put(63, 56, 100).Put(55, 52, 3).Put(51, 48, 13);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            alpha.AlphaIndex(x, y, 4);
    alpha.AlphaIndex(0, 0, 7).AlphaIndex(0, 1, 3).AlphaIndex(1, 0, 0);
    // Base 250, multiplier 15, table 0 (-3, -6, -9, -15, 2, 5, 8, 14): clamped both ways.
    BigEndianBlock clamped;
    clamped.Put(63, 56, 250).Put(55, 52, 15).Put(51, 48, 0).AlphaIndex(0, 0, 7).AlphaIndex(3, 3, 3);
    std::vector<uint8_t> blocks;
    alpha.AppendTo(blocks);
    IndividualBlock(false).AppendTo(blocks);
    clamped.AppendTo(blocks);
    PlanarBlock(true).AppendTo(blocks);
    const std::vector<uint8_t> image = Decode(47, 8, 4, blocks, 8, 4);
    ExpectTexels(image, 8,
                 {{0, 0, {172, 2, 53, 127}}, {0, 1, {172, 2, 53, 70}}, {1, 0, {172, 2, 53, 97}},
                  {2, 3, {132, 255, 251, 100}}, {4, 0, {130, 64, 113, 255}}, {7, 3, {126, 159, 126, 25}},
                  {5, 1, {129, 96, 117, 205}}});
}

TEST(TextureBlockCodec, BlockGridsAndEdges)
{
    // DXT1 6 x 6 (2 x 2 blocks) into an 8 x 8 destination fills all 64 texels.
    std::vector<uint8_t> dxt(4 * 8, 0);
    for (int b = 0; b < 4; ++b)
        dxt[b * 8 + 1] = 0xF8; // red, index 0
    const std::vector<uint8_t> full = Decode(10, 6, 6, dxt, 8, 8);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(full[i * 4 + 0], 255) << i;

    // ETC2 RGB with a 6 x 6 destination writes exactly its 36 texels.
    std::vector<uint8_t> etc;
    for (int b = 0; b < 4; ++b)
        PlanarBlock(true).AppendTo(etc);
    std::vector<uint8_t> out(6 * 6 * 4 + 64, 0xEE);
    ASSERT_TRUE(DecodeBlockImage(45, 0, 0, etc.size(), etc.data(), 6, 6, out.data()));
    ExpectTexels(out, 6, {{5, 5, {129, 96, 117, 255}}, {4, 4, {130, 64, 113, 255}}});
    for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << i;

    // Other codes decode nothing.
    for (int format : {4, 34, 35, 41, 48})
    {
        std::vector<uint8_t> untouched(64, 0xEE);
        EXPECT_FALSE(DecodeBlockImage(format, 4, 4, etc.size(), etc.data(), 4, 4, untouched.data())) << format;
        EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xEE));
    }
}

// A 5 x 5 ETC2 level is stored in (5 * 5 * 4 + 7) / 8 = 13 bytes, less than its four blocks: only the
// first block lies inside and the rest is decoded as transparent black without reading past the level.
TEST(TextureBlockCodec, ShortLevelsDecodeOnlyTheBlocksInside)
{
    struct Case
    {
        int format;
        size_t bytes;
        BlockRGBA first;
    };
    const Case cases[] = {{45, 13, {130, 64, 113, 255}}, {46, 13, {130, 64, 113, 255}}, {47, 25, {130, 64, 113, 100}},
                          {10, 12, {255, 0, 0, 255}}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> whole;
        if (c.format == 10)
            whole = {0x00, 0xF8, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0, 0, 0, 0, 0, 0};
        else
        {
            if (c.format == 47)
                BigEndianBlock().Put(63, 56, 100).AppendTo(whole);
            PlanarBlock(true).AppendTo(whole);
        }
        // Exactly the level's bytes on the heap, so a read past them is caught by the sanitizers.
        std::unique_ptr<uint8_t[]> level(new uint8_t[c.bytes]);
        std::memset(level.get(), 0x5A, c.bytes);
        std::memcpy(level.get(), whole.data(), std::min(whole.size(), c.bytes));
        std::vector<uint8_t> out(8 * 8 * 4, 0xEE);
        ASSERT_TRUE(DecodeBlockImage(c.format, 5, 5, c.bytes, level.get(), 5, 5, out.data())) << c.format;
        ExpectTexels(out, 5, {{0, 0, c.first}, {4, 0, {0, 0, 0, 0}}, {0, 4, {0, 0, 0, 0}}, {4, 4, {0, 0, 0, 0}}});
    }
}

namespace
{
// A smooth test picture with an alpha ramp.
std::vector<uint8_t> BlockGradient(int width, int height)
{
    std::vector<uint8_t> image((size_t)width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image[((size_t)y * width + x) * 4];
            p[0] = (uint8_t)(x * 255 / (width - 1));
            p[1] = (uint8_t)(y * 255 / (height - 1));
            p[2] = (uint8_t)(128 + 100 * std::sin(0.2 * (x + y)));
            p[3] = (uint8_t)((x + y) * 255 / (width + height - 2));
        }
    return image;
}
} // namespace

TEST(TextureBlockCodec, CompressionRoundTripStaysClose)
{
    const int w = 32, h = 32;
    const std::vector<uint8_t> source = BlockGradient(w, h);
    for (bool alpha : {false, true})
    {
        for (bool dither : {false, true})
        {
            std::vector<uint8_t> blocks((size_t)(w / 4) * (h / 4) * (alpha ? 16 : 8) + 16, 0xCC);
            CompressImageDXT(w, h, source.data(), blocks.data(), alpha, dither);
            for (size_t i = blocks.size() - 16; i < blocks.size(); ++i)
                EXPECT_EQ(blocks[i], 0xCC); // nothing past the last block
            std::vector<uint8_t> decoded((size_t)w * h * 4);
            ASSERT_TRUE(DecodeBlockImage(alpha ? 12 : 10, w, h, blocks.size() - 16, blocks.data(), w, h, decoded.data()));
            double sum = 0;
            int worst = 0;
            for (size_t i = 0; i < decoded.size(); ++i)
            {
                if (i % 4 == 3 && !alpha)
                {
                    EXPECT_EQ(decoded[i], 255);
                    continue;
                }
                const int error = std::abs((int)decoded[i] - (int)source[i]);
                sum += error;
                worst = std::max(worst, error);
            }
            const double mean = sum / (double)(w * h * (alpha ? 4 : 3));
            EXPECT_LT(mean, 7.0) << "alpha " << alpha << " dither " << dither;
            EXPECT_LE(worst, 24) << "alpha " << alpha << " dither " << dither;
        }
    }
}

// Blocks of one colour each come back within the 5- and 6-bit end points' rounding.
TEST(TextureBlockCodec, FlatBlocksRoundTripAlmostExactly)
{
    const int w = 16, h = 16;
    std::vector<uint8_t> source((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int block = (y / 4) * 4 + x / 4;
            uint8_t* p = &source[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(block * 17);
            p[1] = (uint8_t)(255 - block * 13);
            p[2] = (uint8_t)(block * 37 % 256);
            p[3] = (uint8_t)(block * 16 + 7);
        }
    for (bool alpha : {false, true})
    {
        std::vector<uint8_t> blocks((size_t)16 * (alpha ? 16 : 8));
        CompressImageDXT(w, h, source.data(), blocks.data(), alpha, false);
        std::vector<uint8_t> decoded((size_t)w * h * 4);
        ASSERT_TRUE(DecodeBlockImage(alpha ? 12 : 10, w, h, blocks.size(), blocks.data(), w, h, decoded.data()));
        int worst = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
            if (i % 4 != 3 || alpha)
                worst = std::max(worst, std::abs((int)decoded[i] - (int)source[i]));
        EXPECT_LE(worst, 4) << "alpha " << alpha;
    }
}

// A 3 x 3 image makes one block whose fourth column repeats the second and fourth row the first.
TEST(TextureBlockCodec, CompressionCompletesEdgeTiles)
{
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}};
    std::vector<uint8_t> source(3 * 3 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            std::memcpy(&source[(y * 3 + x) * 4], colours[(x + y) % 3], 4);
    std::vector<uint8_t> block(16 + 16, 0xCC);
    CompressImageDXT(3, 3, source.data(), block.data(), true, false);
    EXPECT_EQ(block[16], 0xCC);
    std::vector<uint8_t> decoded(4 * 4 * 4);
    ASSERT_TRUE(DecodeBlockImage(12, 3, 3, 16, block.data(), 4, 4, decoded.data()));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(&decoded[(y * 4 + 3) * 4], &decoded[(y * 4 + 1) * 4], 4), 0) << y;
    EXPECT_EQ(std::memcmp(&decoded[3 * 16], &decoded[0], 16), 0);

    // 5 x 6 makes 2 x 2 DXT1 blocks, one after the other.
    const std::vector<uint8_t> odd = BlockGradient(5, 6);
    std::vector<uint8_t> blocks(4 * 8 + 8, 0xCC);
    CompressImageDXT(5, 6, odd.data(), blocks.data(), false, false);
    for (size_t i = 32; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i], 0xCC);
    // Nothing for an empty image.
    std::vector<uint8_t> none(8, 0xCC);
    CompressImageDXT(0, 4, odd.data(), none.data(), false, false);
    EXPECT_EQ(none, std::vector<uint8_t>(8, 0xCC));
}
