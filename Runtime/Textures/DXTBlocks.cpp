/*
 * Turns DXT1, DXT3 and DXT5 images into plain RGBA32. DecompressDXTImage walks the 4 x 4 blocks
 * row by row, decodes each into a 16-pixel scratch array and copies the pixels that lie inside the
 * image. The colour decoder writes all four channels, so for DXT3 and DXT5 the alpha decoder has
 * to run after it and replace the alpha.
 */
#include "Runtime/Textures/DXTBlocks.h"

#include <cstring>

#include "Runtime/Gfx/TextureFormat.h"

namespace
{
// Rounds up, since a partly covered block is still stored whole: 5 pixels need 2 blocks.
inline int Blocks(int pixels) { return pixels > 0 ? (pixels + 3) / 4 : 0; }

void DecodeColor565(uint16_t c, uint8_t out[4])
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 |
    // 7 = 255, and 16 becomes 132.
    out[0] = (uint8_t)((r << 3) | (r >> 2));
    out[1] = (uint8_t)((g << 2) | (g >> 4));
    out[2] = (uint8_t)((b << 3) | (b >> 2));
    out[3] = 255;
}

// Colour block: 16 pixels, RGBA each. fourColour forces the four-colour mode (DXT3/DXT5).
void DecodeColorBlock(const uint8_t* block, uint8_t pixels[16][4], bool fourColour)
{
    const uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8));
    const uint16_t c1 = (uint16_t)(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    DecodeColor565(c0, palette[0]);
    DecodeColor565(c1, palette[1]);
    // In DXT1 the order of the raw endpoints picks the mode. Red 0xF800 above blue 0x001F gives
    // four colours, the third being (170, 0, 85); otherwise the third is the midpoint and the
    // fourth transparent black.
    if (fourColour || c0 > c1)
    {
        for (int i = 0; i < 3; ++i)
        {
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
        palette[3][0] = palette[3][1] = palette[3][2] = palette[3][3] = 0;
    }
    const uint32_t indices = (uint32_t)block[4] | ((uint32_t)block[5] << 8) | ((uint32_t)block[6] << 16) | ((uint32_t)block[7] << 24);
    for (int p = 0; p < 16; ++p)
        std::memcpy(pixels[p], palette[(indices >> (2 * p)) & 3], 4);
}

void DecodeAlphaBlockDXT5(const uint8_t* block, uint8_t pixels[16][4])
{
    uint8_t alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    // A larger first endpoint gives an eight-step ramp: 255 and 0 yield 218 for code 2. Otherwise
    // the ramp has six steps, and codes 6 and 7 are exactly 0 and 255.
    if (alpha[0] > alpha[1])
    {
        for (int i = 1; i < 7; ++i)
            alpha[1 + i] = (uint8_t)(((7 - i) * alpha[0] + i * alpha[1]) / 7);
    }
    else
    {
        for (int i = 1; i < 5; ++i)
            alpha[1 + i] = (uint8_t)(((5 - i) * alpha[0] + i * alpha[1]) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // Gathered into one number because the 3-bit codes cross byte borders: pixel 2 uses bits 6 to
    // 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= (uint64_t)block[2 + i] << (8 * i);
    for (int p = 0; p < 16; ++p)
        pixels[p][3] = alpha[(bits >> (3 * p)) & 7];
}

void DecodeAlphaBlockDXT3(const uint8_t* block, uint8_t pixels[16][4])
{
    for (int p = 0; p < 16; ++p)
    {
        const int nibble = (block[p / 2] >> ((p & 1) * 4)) & 15;
        pixels[p][3] = (uint8_t)(nibble * 17);
    }
}
} // namespace

bool DecompressDXTImage(int format, const uint8_t* src, int width, int height, uint8_t* rgba)
{
    if (format < kTexFormatDXT1 || format > kTexFormatDXT5)
        return false;
    const int blockSize = format == kTexFormatDXT1 ? 8 : 16;
    if (src == nullptr || rgba == nullptr || width < 0 || height < 0)
        return false;
    const int rowBlocks = Blocks(width), rows = Blocks(height);
    uint8_t pixels[16][4];
    for (int by = 0; by < rows; ++by)
    {
        for (int bx = 0; bx < rowBlocks; ++bx)
        {
            const uint8_t* block = src + ((size_t)by * rowBlocks + bx) * blockSize;
            if (format == kTexFormatDXT1)
                DecodeColorBlock(block, pixels, false);
            else
            {
                DecodeColorBlock(block + 8, pixels, true);
                if (format == kTexFormatDXT5)
                    DecodeAlphaBlockDXT5(block, pixels);
                else
                    DecodeAlphaBlockDXT3(block, pixels);
            }
            for (int p = 0; p < 16; ++p)
            {
                const int x = bx * 4 + (p & 3), y = by * 4 + (p >> 2);
                // Blocks can overhang the right and bottom edges: at width 5 the second block
                // supplies only column 4.
                if (x < width && y < height)
                    std::memcpy(rgba + ((size_t)y * width + x) * 4, pixels[p], 4);
            }
        }
    }
    return true;
}
