/*
 * Decodes DXT and ETC2 block images into RGBA32 texels and compresses RGBA32 images to DXT through
 * stb_dxt, whose code is built into this unit with static linkage. DecodeBlockImage walks a grid
 * of 4 x 4 blocks, expands each into a local BlockTexels and hands it to WriteBlockTexels, which
 * clips it to the destination. Inside a block, colour is decoded before separate alpha, because
 * the colour step writes all four bytes of a texel. CompressImageDXT runs the other way, filling a
 * 4 x 4 tile from the image and appending one compressed block per tile. No state is kept between
 * calls.
 */
#include "Runtime/Textures/TextureBlockCodec.h"

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
enum : int
{
    // The three DXT numbers must stay consecutive, since DecodeBlockImage recognises DXT by a
    // range test, and equal to their counterparts in TextureFormat.h.
    kFormatDXT1 = 10,
    kFormatDXT3 = 11,
    kFormatDXT5 = 12,
    kFormatETC2RGB = 45,
    kFormatETC2RGBA1 = 46,
    kFormatETC2RGBA8 = 47,
};

// 16 texels of a block, texel (x, y) at 4y + x, RGBA bytes each.
typedef uint8_t BlockTexels[16][4];

inline int BlockCount(int texels)
{
    // The sum is made in 64 bits so that a side near the int limit does not overflow when 3 is
    // added. 5 texels give 2 blocks; zero or negative sizes give 0.
    return texels > 0 ? (int)(((int64_t)texels + 3) / 4) : 0;
}

inline uint8_t ClampByte(int v)
{
    return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// ---- DXT ----

void Expand565(uint16_t c, uint8_t out[4])
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Dividing by 4 or 16 puts the channel's top bits into the freed low bits, so the full range
    // is reached: red 31 gives 248 + 7 = 255, green 63 gives 252 + 3 = 255.
    out[0] = (uint8_t)(8 * r + r / 4);
    out[1] = (uint8_t)(4 * g + g / 16);
    out[2] = (uint8_t)(8 * b + b / 4);
    out[3] = 255;
}

// The colour block: three-colour mode with transparent black whenever c0 <= c1, for every DXT code.
void DecodeDXTColorBlock(const uint8_t* block, BlockTexels texels)
{
    // The endpoints are little-endian and built byte by byte, so neither host byte order nor
    // alignment of block matters.
    const uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8));
    const uint16_t c1 = (uint16_t)(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The packed 16-bit values are compared, not the expanded colours; their order is what selects
    // the mode.
    if (c0 > c1)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The division truncates: endpoints 255 and 0 give 170 and 85.
            palette[2][i] = (uint8_t)((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = (uint8_t)((palette[0][i] + 2 * palette[1][i]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            palette[2][i] = (uint8_t)((palette[0][i] + palette[1][i]) / 2);
        palette[2][3] = 255;
        std::memset(palette[3], 0, 4);
    }
    const uint32_t indices = (uint32_t)block[4] | ((uint32_t)block[5] << 8) | ((uint32_t)block[6] << 16) |
                             ((uint32_t)block[7] << 24);
    for (int p = 0; p < 16; ++p)
        std::memcpy(texels[p], palette[(indices >> (2 * p)) & 3], 4);
}

void DecodeDXT3Alpha(const uint8_t* block, BlockTexels texels)
{
    // Two texels share a byte, the lower nibble first: texel 5 is the high nibble of byte 2.
    // Multiplying by 17 maps 0..15 exactly onto 0..255.
    for (int p = 0; p < 16; ++p)
        texels[p][3] = (uint8_t)(((block[p / 2] >> ((p & 1) * 4)) & 15) * 17);
}

void DecodeDXT5Alpha(const uint8_t* block, BlockTexels texels)
{
    const int a0 = block[0], a1 = block[1];
    uint8_t alpha[8] = {(uint8_t)a0, (uint8_t)a1};
    if (a0 > a1)
    {
        // Six steps between the endpoints, rounded to nearest by the + 3: for 200 and 60 the first
        // is (1200 + 60 + 3) / 7 = 180.
        for (int i = 1; i <= 6; ++i)
            alpha[1 + i] = (uint8_t)(((7 - i) * a0 + i * a1 + 3) / 7);
    }
    else
    {
        // Equal endpoints also come here. Only four steps are interpolated, which leaves the last
        // two entries for exact 0 and 255.
        for (int i = 1; i <= 4; ++i)
            alpha[1 + i] = (uint8_t)(((5 - i) * a0 + i * a1 + 2) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The six index bytes are joined first because a 3-bit index can straddle two of them: texel 5
    // uses bits 15 to 17.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= (uint64_t)block[2 + i] << (8 * i);
    for (int p = 0; p < 16; ++p)
        texels[p][3] = alpha[(bits >> (3 * p)) & 7];
}

void DecodeDXTBlock(int format, const uint8_t* block, BlockTexels texels)
{
    if (format == kFormatDXT1)
    {
        DecodeDXTColorBlock(block, texels);
        return;
    }
    // A 16-byte block holds alpha in its first half and colour in its second. The colour step sets
    // alpha too, so the alpha step has to follow and overwrite it.
    DecodeDXTColorBlock(block + 8, texels);
    if (format == kFormatDXT3)
        DecodeDXT3Alpha(block, texels);
    else
        DecodeDXT5Alpha(block, texels);
}

// ---- ETC2 and EAC (big-endian 64-bit blocks; texel i = 4x + y, column by column) ----

const int kETCModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row comes from the block's 4-bit table number, the column from a texel's 3-bit index. In
// every row, entry k + 4 equals minus entry k, minus 1: -3 pairs with 2, -15 with 14.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The first byte lands in bits 63 to 56, the numbering that the bit positions in the ETC2 and EAC
// decoders rely on.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Bits high..low (inclusive) of v.
inline int Bits(uint64_t v, int high, int low)
{
    // The field must be narrower than 64 bits, as a shift by 64 is undefined, and must fit an int.
    return (int)((v >> low) & ((1ull << (high - low + 1)) - 1));
}

// These widen an n-bit channel to 8 bits by repeating its top bits at the bottom, so 0 stays 0 and
// the maximum becomes 255: Extend5(16) is 128 + 4 = 132. The input must already lie within its n
// bits.
inline int Extend4(int v) { return (v << 4) | v; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }

// The 2-bit index of texel (x, y): most significant bit at 16 + i, least at i.
inline int ETCIndex(uint64_t block, int x, int y)
{
    // Indices run down the columns: texel (2, 1) is number 9 and uses bits 25 and 9.
    const int i = 4 * x + y;
    return (int)(((block >> (16 + i)) & 1) << 1 | ((block >> i) & 1));
}

inline void SetTexel(BlockTexels texels, int x, int y, int r, int g, int b, int a)
{
    uint8_t* t = texels[4 * y + x];
    t[0] = ClampByte(r);
    t[1] = ClampByte(g);
    t[2] = ClampByte(b);
    t[3] = (uint8_t)a;
}

inline void SetEntry(uint8_t entry[4], const int rgb[3], int modifier, int alpha)
{
    entry[0] = ClampByte(rgb[0] + modifier);
    entry[1] = ClampByte(rgb[1] + modifier);
    entry[2] = ClampByte(rgb[2] + modifier);
    entry[3] = (uint8_t)alpha;
}

// Each texel takes the entry its 2-bit index selects from its sub-block's palette.
void PaintETCTexels(uint64_t block, const uint8_t palettes[2][4][4], bool flip, BlockTexels texels)
{
    // With flip the halves are the top and bottom two rows, otherwise the left and right two
    // columns. The bits are numbered by column but texels are stored by row, hence 4 * y + x.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            std::memcpy(texels[4 * y + x], palettes[flip ? (y >= 2) : (x >= 2)][ETCIndex(block, x, y)], 4);
}

// Individual and differential modes: two sub-blocks with a base colour and a modifier table each.
// Index 0 adds the table's small value, 1 the large one, 2 and 3 subtract them; with punch-through
// alpha and the opaque bit clear, index 0 keeps the base colour and 2 is transparent black.
void DecodeETCSubBlocks(uint64_t block, const int base[2][3], bool punchThrough, bool opaque, BlockTexels texels)
{
    const int tables[2] = {Bits(block, 39, 37), Bits(block, 36, 34)};
    uint8_t palettes[2][4][4];
    for (int sub = 0; sub < 2; ++sub)
    {
        const int* mods = kETCModifiers[tables[sub]];
        const bool transparent = punchThrough && !opaque;
        // With base 100 and table 0, indices 0 to 3 give 102, 108, 98 and 92. In the transparent
        // case entry 0 takes modifier 0.
        SetEntry(palettes[sub][0], base[sub], transparent ? 0 : mods[0], 255);
        SetEntry(palettes[sub][1], base[sub], mods[1], 255);
        if (transparent)
            std::memset(palettes[sub][2], 0, 4);
        else
            SetEntry(palettes[sub][2], base[sub], -mods[0], 255);
        SetEntry(palettes[sub][3], base[sub], -mods[1], 255);
    }
    PaintETCTexels(block, palettes, Bits(block, 32, 32) != 0, texels);
}

// T and H modes: four paint colours chosen directly by the index.
void PaintETCBlock(uint64_t block, const int paint[4][3], bool punchThrough, bool opaque, BlockTexels texels)
{
    uint8_t palettes[2][4][4];
    for (int i = 0; i < 4; ++i)
        SetEntry(palettes[0][i], paint[i], 0, 255);
    if (punchThrough && !opaque)
        std::memset(palettes[0][2], 0, 4);
    // Both halves get the same palette, so the flip argument passed below has no effect on the
    // result.
    std::memcpy(palettes[1], palettes[0], sizeof(palettes[0]));
    PaintETCTexels(block, palettes, false, texels);
}

void DecodeETC2TMode(uint64_t block, bool punchThrough, bool opaque, BlockTexels texels)
{
    // Red is split around bit 58. That bit and bits 63 to 61 are not colour here: they serve to
    // push the red sum out of range, which is how this mode is signalled.
    const int c1[3] = {Extend4(Bits(block, 60, 59) << 2 | Bits(block, 57, 56)), Extend4(Bits(block, 55, 52)),
                       Extend4(Bits(block, 51, 48))};
    const int c2[3] = {Extend4(Bits(block, 47, 44)), Extend4(Bits(block, 43, 40)), Extend4(Bits(block, 39, 36))};
    // Bits 35, 34 and 32 form the index; bit 33 between them is the mode or opaque flag. Bits 1, 0
    // and 1 give index 5, a distance of 32.
    const int d = kETCDistances[Bits(block, 35, 34) << 1 | Bits(block, 32, 32)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c];
        paint[1][c] = c2[c] + d;
        paint[2][c] = c2[c];
        paint[3][c] = c2[c] - d;
    }
    PaintETCBlock(block, paint, punchThrough, opaque, texels);
}

void DecodeETC2HMode(uint64_t block, bool punchThrough, bool opaque, BlockTexels texels)
{
    const int r1 = Bits(block, 62, 59), g1 = Bits(block, 58, 56) << 1 | Bits(block, 52, 52);
    const int b1 = Bits(block, 51, 51) << 3 | Bits(block, 49, 47);
    const int r2 = Bits(block, 46, 43), g2 = Bits(block, 42, 39), b2 = Bits(block, 38, 35);
    // The distance's lowest bit is implied by the order of the two colours.
    const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    // With bits 34 and 32 both set, the index is 7 (distance 64) when the first colour is at least
    // the second, and 6 (distance 41) otherwise.
    const int d = kETCDistances[Bits(block, 34, 34) << 2 | Bits(block, 32, 32) << 1 | order];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c] + d;
        paint[1][c] = c1[c] - d;
        paint[2][c] = c2[c] + d;
        paint[3][c] = c2[c] - d;
    }
    PaintETCBlock(block, paint, punchThrough, opaque, texels);
}

// Stores the colours at (0, 0), (4, 0) and (0, 4) and extends a plane through them. Neither
// per-texel indices nor the opaque flag are used, so alpha is 255 throughout.
void DecodeETC2Planar(uint64_t block, BlockTexels texels)
{
    const int o[3] = {Extend6(Bits(block, 62, 57)), Extend7(Bits(block, 56, 56) << 6 | Bits(block, 54, 49)),
                      Extend6(Bits(block, 48, 48) << 5 | Bits(block, 44, 43) << 3 | Bits(block, 41, 39))};
    const int h[3] = {Extend6(Bits(block, 38, 34) << 1 | Bits(block, 32, 32)), Extend7(Bits(block, 31, 25)),
                      Extend6(Bits(block, 24, 19))};
    const int v[3] = {Extend6(Bits(block, 18, 13)), Extend7(Bits(block, 12, 6)), Extend6(Bits(block, 5, 0))};
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = (x * (h[k] - o[k]) + y * (v[k] - o[k]) + 4 * o[k] + 2) >> 2;
            // The plane can leave the byte range inside the block, so SetTexel's clamp is needed:
            // with o = 0 and h = v = 255, texel (3, 3) comes to 383.
            SetTexel(texels, x, y, c[0], c[1], c[2], 255);
        }
    }
}

// An ETC2 colour block. With punchThrough, bit 33 is the opaque flag and there is no individual mode.
void DecodeETC2ColorBlock(const uint8_t* bytes, bool punchThrough, BlockTexels texels)
{
    const uint64_t block = ReadBigEndian64(bytes);
    const bool flag33 = Bits(block, 33, 33) != 0;
    const bool opaque = punchThrough ? flag33 : true;
    if (!punchThrough && !flag33)
    {
        const int base[2][3] = {{Extend4(Bits(block, 63, 60)), Extend4(Bits(block, 55, 52)), Extend4(Bits(block, 47, 44))},
                                {Extend4(Bits(block, 59, 56)), Extend4(Bits(block, 51, 48)), Extend4(Bits(block, 43, 40))}};
        DecodeETCSubBlocks(block, base, false, true, texels);
        return;
    }
    const int r = Bits(block, 63, 59), g = Bits(block, 55, 51), b = Bits(block, 47, 43);
    // The deltas are 3-bit two's complement numbers.
    const int dr = (Bits(block, 58, 56) ^ 4) - 4, dg = (Bits(block, 50, 48) ^ 4) - 4, db = (Bits(block, 42, 40) ^ 4) - 4;
    // Sums outside 0..31 are no valid 5-bit colour and so select the other modes. The order of
    // tests matters: once red is out of range, green and blue are not looked at. Red 30 with delta
    // 3 gives 33, hence T mode.
    if (r + dr < 0 || r + dr > 31)
        DecodeETC2TMode(block, punchThrough, opaque, texels);
    else if (g + dg < 0 || g + dg > 31)
        DecodeETC2HMode(block, punchThrough, opaque, texels);
    else if (b + db < 0 || b + db > 31)
        DecodeETC2Planar(block, texels);
    else
    {
        // Both sets of channels are known to be within 0..31 here, as Extend5 requires.
        const int base[2][3] = {{Extend5(r), Extend5(g), Extend5(b)}, {Extend5(r + dr), Extend5(g + dg), Extend5(b + db)}};
        DecodeETCSubBlocks(block, base, punchThrough, opaque, texels);
    }
}

void DecodeEACAlpha(const uint8_t* bytes, BlockTexels texels)
{
    const uint64_t block = ReadBigEndian64(bytes);
    const int base = Bits(block, 63, 56), multiplier = Bits(block, 55, 52);
    const int* mods = kEACModifiers[Bits(block, 51, 48)];
    // Indices run from bits 47..45 for texel (0, 0) down to bits 2..0 for (3, 3), by column. Base
    // 100, multiplier 3 and modifier -3 give alpha 91; a multiplier of 0 gives the base
    // everywhere.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            texels[4 * y + x][3] = ClampByte(base + mods[Bits(block, 47 - 3 * (4 * x + y), 45 - 3 * (4 * x + y))] * multiplier);
}

void DecodeETC2Block(int format, const uint8_t* block, BlockTexels texels)
{
    if (format == kFormatETC2RGBA8)
    {
        DecodeETC2ColorBlock(block + 8, false, texels);
        DecodeEACAlpha(block, texels);
    }
    else
        DecodeETC2ColorBlock(block, format == kFormatETC2RGBA1, texels);
}

void WriteBlockTexels(const BlockTexels texels, int bx, int by, int destinationWidth, int destinationHeight,
                      uint8_t* destination)
{
    const int x0 = bx * 4, y0 = by * 4;
    // The block must start inside the destination: a negative count would turn into a huge size_t
    // in the copy. At width 10, block 2 starts at 8 and copies 2 columns.
    const int columns = destinationWidth - x0 < 4 ? destinationWidth - x0 : 4;
    const int rows = destinationHeight - y0 < 4 ? destinationHeight - y0 : 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + ((size_t)(y0 + y) * (size_t)destinationWidth + (size_t)x0) * 4, texels[4 * y],
                    (size_t)columns * 4);
}
} // namespace

int GetDecodableBlockBytes(int format)
{
    switch (format)
    {
        case kFormatDXT1:
        case kFormatETC2RGB:
        case kFormatETC2RGBA1:
            return 8;
        case kFormatDXT3:
        case kFormatDXT5:
        case kFormatETC2RGBA8:
            return 16;
        default:
            return 0;
    }
}

bool DecodeBlockImage(int format, int width, int height, size_t sourceBytes, const uint8_t* source,
                      int destinationWidth, int destinationHeight, uint8_t* destination)
{
    const int blockBytes = GetDecodableBlockBytes(format);
    if (blockBytes == 0)
        return false;
    const bool dxt = format >= kFormatDXT1 && format <= kFormatDXT5;
    // DXT walks the source's grid, ETC2 the destination's.
    const int blocksX = BlockCount(dxt ? width : destinationWidth);
    const int blocksY = BlockCount(dxt ? height : destinationHeight);
    // An empty image succeeds before the pointers are checked, so they may be null in that case.
    if (blocksX == 0 || blocksY == 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return true;
    // A null source is accepted with zero bytes; each block then counts as absent and is written
    // as zeros.
    if (destination == nullptr || (source == nullptr && sourceBytes != 0))
        return false;
    // The division drops a partial last block, so reads stay within sourceBytes.
    const size_t wholeBlocks = sourceBytes / (size_t)blockBytes;
    BlockTexels texels;
    // A DXT grid can extend past the destination. Blocks starting outside are skipped, which keeps
    // WriteBlockTexels' counts positive.
    for (int by = 0; by < blocksY && by * 4 < destinationHeight; ++by)
    {
        for (int bx = 0; bx < blocksX && bx * 4 < destinationWidth; ++bx)
        {
            // The index uses the full grid width, so columns skipped on the right do not shift
            // later rows.
            const size_t index = (size_t)by * (size_t)blocksX + (size_t)bx;
            if (index >= wholeBlocks)
                std::memset(texels, 0, sizeof(texels));
            else if (dxt)
                DecodeDXTBlock(format, source + index * (size_t)blockBytes, texels);
            else
                DecodeETC2Block(format, source + index * (size_t)blockBytes, texels);
            WriteBlockTexels(texels, bx, by, destinationWidth, destinationHeight, destination);
        }
    }
    return true;
}

// The destination needs room for ceil(width / 4) x ceil(height / 4) blocks: 5 x 5 texels take 4
// blocks, 32 bytes without alpha and 64 with it.
void CompressImageDXT(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool dither)
{
    if (width < 1 || height < 1 || source == nullptr || destination == nullptr)
        return;
    const size_t blockBytes = alpha ? 16 : 8;
    const size_t rowBytes = (size_t)width * 4;
    uint8_t tile[16][4];
    for (int y = 0; y < height; y += 4)
    {
        const int rows = height - y < 4 ? height - y : 4;
        for (int x = 0; x < width; x += 4)
        {
            const int columns = width - x < 4 ? width - x : 4;
            for (int r = 0; r < rows; ++r)
            {
                std::memcpy(tile[4 * r], source + (size_t)(y + r) * rowBytes + (size_t)x * 4, (size_t)columns * 4);
                // 1 column: all repeat it; 2: columns 2, 3 = 0, 1; 3: column 3 = column 1.
                for (int c = columns; c < 4; ++c)
                    std::memcpy(tile[4 * r + c], tile[4 * r + (columns == 1 ? 0 : c - 2)], 4);
            }
            // Going downwards, each missing row copies one already filled. With 3 rows, row 3
            // repeats row 0, unlike the columns, where column 3 repeats column 1.
            for (int r = rows; r < 4; ++r)
                std::memcpy(tile[4 * r], tile[4 * (r - rows)], 16);
            stb_compress_dxt_block(destination, &tile[0][0], alpha ? 1 : 0, dither ? STB_DXT_DITHER : STB_DXT_NORMAL);
            destination += blockBytes;
        }
    }
}

#undef STB_DXT_STATIC
#undef STB_DXT_IMPLEMENTATION
