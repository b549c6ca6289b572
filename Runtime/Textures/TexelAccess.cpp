/*
 * Reads, filters and writes texels in raw image memory, converting between stored formats and
 * 8-bit or float RGBA. DXT reads decode whole 4 x 4 blocks into RGBA32 scratch and pick texels
 * out, while plain formats go texel by texel through DecodePlainTexel. ReadTexel, SampleBilinear
 * and WriteTexel wrap or clamp coordinates; the block functions refuse a rectangle that leaves the
 * image. Both writers go through EncodeTexel, which decides what can be written. An unsupported
 * format is reported, and reads then give white or false.
 */
#include "Runtime/Textures/TexelAccess.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/TextureBlockCodec.h"

namespace
{
const char kReadFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const char kWriteFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const ColorRGBA32 kWhite32(255, 255, 255, 255);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The largest scratch of a block read kept on the stack (texels x 4 + 15 bytes).
const size_t kStackScratchBytes = 1999;

bool IsDXT(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

inline uint16_t Word(const uint8_t* p)
{
    // Low byte first on any machine: bytes 0x34 0x12 give 0x1234.
    return (uint16_t)(p[0] | (p[1] << 8));
}

// One stored texel of a plain format by the layout table; false for formats outside it.
bool DecodePlainTexel(const uint8_t* p, int format, ColorRGBA32& out)
{
    switch (format)
    {
        case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return true;
        case kTexFormatARGB4444:
        {
            // Times 17 spreads 4 bits over the full byte range, 15 to 255 and 8 to 136. The word
            // 0xF840 gives alpha 255, red 136, green 68 and blue 0.
            const uint16_t w = Word(p);
            out = ColorRGBA32((uint8_t)(((w >> 8) & 15) * 17), (uint8_t)(((w >> 4) & 15) * 17), (uint8_t)((w & 15) * 17),
                              (uint8_t)(((w >> 12) & 15) * 17));
            return true;
        }
        case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return true;
        case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
        case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
        case kTexFormatRGB565:
        {
            const uint16_t w = Word(p);
            const int r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
            // The added high bits make the top value reach 255: red 31 gives 248 + 7 and green 63
            // gives 252 + 3.
            out = ColorRGBA32((uint8_t)(8 * r + r / 4), (uint8_t)(4 * g + g / 16), (uint8_t)(8 * b + b / 4), 255);
            return true;
        }
        case kTexFormatRGBA4444:
        {
            const uint16_t w = Word(p);
            out = ColorRGBA32((uint8_t)(((w >> 12) & 15) * 17), (uint8_t)(((w >> 8) & 15) * 17),
                              (uint8_t)(((w >> 4) & 15) * 17), (uint8_t)((w & 15) * 17));
            return true;
        }
        case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
        default: return false;
    }
}

inline ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(ByteToFloatChannel(c.r), ByteToFloatChannel(c.g), ByteToFloatChannel(c.b), ByteToFloatChannel(c.a));
}

// Alpha8 reads as white with its alpha, in floats as in bytes.
inline ColorRGBAf TexelToFloat(const uint8_t* p, int format)
{
    ColorRGBA32 c;
    // The result is ignored, so callers must first check the format with IsBilinearPlainFormat or
    // IsBlockReadPlainFormat, whose formats DecodePlainTexel all knows.
    DecodePlainTexel(p, format, c);
    return ToFloat(c);
}

// The DXT block holding texel (x, y), decoded into 16 RGBA32 texels.
void DecodeDXTBlockAt(const uint8_t* pixels, int width, int format, int x, int y, uint8_t texels[16 * 4])
{
    const int blockBytes = GetDecodableBlockBytes(format);
    // Blocks at the right edge may be partly outside the image but are stored whole: width 10 has
    // 3 blocks per row, so texel (5, 6) is in block 1 * 3 + 1 = 4.
    const size_t blocksPerRow = ((size_t)width + 3) / 4;
    const uint8_t* block = pixels + ((size_t)(y / 4) * blocksPerRow + (size_t)(x / 4)) * (size_t)blockBytes;
    DecodeBlockImage(format, 4, 4, (size_t)blockBytes, block, 4, 4, texels);
}

inline uint16_t PackRGB565(const ColorRGBAf& c)
{
    auto channel = [](float v, float scale) {
        // The negated test sends NaN to 0, so the conversion to int gets a value within the
        // channel's range; 0.5 * 31 + 0.5 gives 16.
        const float clamped = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
        return (uint16_t)(int)(clamped * scale + 0.5f);
    };
    return (uint16_t)(channel(c.r, 31.0f) << 11 | channel(c.g, 63.0f) << 5 | channel(c.b, 31.0f));
}

// Writes one colour into a texel of a writable format; false for the others.
bool EncodeTexel(uint8_t* p, int format, const ColorRGBAf& c)
{
    switch (format)
    {
        case kTexFormatAlpha8: p[0] = FloatChannelToByte(c.a); return true;
        case kTexFormatRGB24:
            p[0] = FloatChannelToByte(c.r), p[1] = FloatChannelToByte(c.g), p[2] = FloatChannelToByte(c.b);
            return true;
        case kTexFormatRGBA32:
            p[0] = FloatChannelToByte(c.r), p[1] = FloatChannelToByte(c.g), p[2] = FloatChannelToByte(c.b);
            p[3] = FloatChannelToByte(c.a);
            return true;
        case kTexFormatARGB32:
            p[0] = FloatChannelToByte(c.a), p[1] = FloatChannelToByte(c.r), p[2] = FloatChannelToByte(c.g);
            p[3] = FloatChannelToByte(c.b);
            return true;
        case kTexFormatRGB565:
        {
            const uint16_t w = PackRGB565(c);
            p[0] = (uint8_t)(w & 0xFF);
            p[1] = (uint8_t)(w >> 8);
            return true;
        }
        // Formats such as BGRA32 and the 4444 ones can be read but end up here; p is left
        // untouched.
        default: return false;
    }
}

bool IsBilinearPlainFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
           format == kTexFormatARGB32 || format == kTexFormatBGRA32;
}

bool IsBlockReadPlainFormat(int format)
{
    return IsBilinearPlainFormat(format) || format == kTexFormatRGB565;
}

// Float texel coordinates to ints without undefined conversions (NaN gives 0).
int FloorToInt(float v)
{
    // Floor rounds down where a cast would go toward 0: -0.25 gives -1. The limits of 2^30 either
    // way leave room for the + 1 that SampleBilinear adds to reach the next texel.
    const float f = std::floor(v);
    if (!(f > -1073741824.0f))
        return f < 0.0f ? -1073741824 : 0;
    return f < 1073741824.0f ? (int)f : 1073741824;
}

// The DXT part of ReadTexelBlock: the rectangle widened to whole blocks, decoded band by band.
void ReadDXTTexelBlock(const uint8_t* pixels, int width, int height, int format, int x, int y, int w, int h,
                       ColorRGBAf* colors)
{
    // Needs x and y of at least 0, as ReadTexelBlock has checked. For x 5 and w 6, left is 4 and
    // right is 12, which holds texels 5 to 10; the 64-bit sum cannot overflow.
    const int left = x - x % 4;
    const int right = (int)(((int64_t)x + w + 3) / 4 * 4);
    const int top = y - y % 4;
    const int bottom = (int)(((int64_t)y + h + 3) / 4 * 4);
    const int wideWidth = right - left, bands = (bottom - top) / 4;
    const size_t texels = (size_t)wideWidth * (size_t)(bottom - top);
    const size_t scratchBytes = texels * 4 + 15;
    alignas(16) uint8_t stackScratch[kStackScratchBytes];
    uint8_t* scratch = stackScratch;
    // The stack buffer holds up to 496 texels (496 * 4 + 15 = 1999); a widened 32 x 16 rectangle
    // has 512 and goes to the heap.
    if (scratchBytes > kStackScratchBytes)
        scratch = static_cast<uint8_t*>(MallocWithLabel(scratchBytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    const int blockBytes = GetDecodableBlockBytes(format);
    const size_t blocksPerRow = ((size_t)width + 3) / 4;
    const size_t imageBytes = (size_t)CalculateImageSize(width, height, format);
    // One block row per call, because a row of the rectangle can be shorter than a row of the
    // image: the next band starts blocksPerRow blocks on, not wideWidth / 4.
    for (int k = 0; k < bands; ++k)
    {
        const size_t offset = ((size_t)(top / 4 + k) * blocksPerRow + (size_t)(left / 4)) * (size_t)blockBytes;
        DecodeBlockImage(format, wideWidth, 4, imageBytes > offset ? imageBytes - offset : 0, pixels + offset,
                         wideWidth, 4, scratch + (size_t)k * 4 * (size_t)wideWidth * 4);
    }
    for (int i = 0; i < h; ++i)
    {
        // Steps over the rows and columns that the widening added: with y 6 and x 5 that is 2 rows
        // and 1 texel.
        const uint8_t* row = scratch + ((size_t)(y - top + i) * (size_t)wideWidth + (size_t)(x - left)) * 4;
        for (int j = 0; j < w; ++j)
        {
            const uint8_t* t = row + (size_t)j * 4;
            colors[(size_t)i * w + j] = ToFloat(ColorRGBA32(t[0], t[1], t[2], t[3]));
        }
    }
    if (scratch != stackScratch)
        FreeWithLabel(scratch, kMemTempAlloc);
}
} // namespace

int WrapTexelCoordinate(int coordinate, int size, int wrapMode)
{
    if (coordinate >= 0 && coordinate < size)
        return coordinate;
    // Any other mode clamps to the edge: with size 4, -3 gives 0 and 9 gives 3.
    if (wrapMode != kTexelWrapRepeat)
        return size <= 0 || coordinate < 0 ? 0 : size - 1;
    if (size <= 0)
        return 0;
    int64_t c = coordinate;
    // Division rounds toward 0, so adding one size more than the quotient lifts c above 0: with
    // size 4, -5 becomes -5 + 2 * 4 = 3, and -4 becomes 4, which the remainder turns into 0.
    if (c < 0)
        c += (1 - c / size) * (int64_t)size;
    return (int)(c % size);
}

ColorRGBA32 ReadTexel(const uint8_t* pixels, int width, int height, int format, int wrapMode, int x, int y)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return kWhite32;
    x = WrapTexelCoordinate(x, width, wrapMode);
    y = WrapTexelCoordinate(y, height, wrapMode);
    if (IsDXT(format))
    {
        uint8_t texels[16 * 4];
        DecodeDXTBlockAt(pixels, width, format, x, y, texels);
        // The decoded block is 4 texels wide: (5, 6) lies at column 1, row 2, so at texel 9 and
        // byte 36.
        const uint8_t* t = texels + (size_t)(4 * (y % 4) + x % 4) * 4;
        return ColorRGBA32(t[0], t[1], t[2], t[3]);
    }
    ColorRGBA32 c;
    const int bpp = GetBytesFromTextureFormat(format);
    if (IsCompressedTextureFormat(format) || bpp == 0 ||
        !DecodePlainTexel(pixels + ((size_t)y * width + x) * (size_t)bpp, format, c))
    {
        ErrorString(kReadFormatMessage);
        return kWhite32;
    }
    return c;
}

ColorRGBAf SampleBilinear(const uint8_t* pixels, int width, int height, int format, int wrapMode, float u, float v)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return kWhite;
    // There is no half-texel shift, so whole numbers fall on texels: u 0.3125 on a width of 8
    // gives 2.5, halfway between columns 2 and 3.
    const float fx = u * (float)width, fy = v * (float)height;
    const int ix = FloorToInt(fx), iy = FloorToInt(fy);
    const float tx = fx - (float)ix, ty = fy - (float)iy;
    ColorRGBAf c[4];
    if (IsDXT(format))
    {
        // Inside the image one block read fetches all four neighbours. ReadTexelBlock refuses
        // rectangles over the edge, so there each neighbour is wrapped and read alone.
        if (ix >= 0 && ix + 1 < width && iy >= 0 && iy + 1 < height)
            ReadTexelBlock(pixels, width, height, format, ix, iy, 2, 2, c);
        else
        {
            for (int k = 0; k < 4; ++k)
                c[k] = ToFloat(ReadTexel(pixels, width, height, format, wrapMode, ix + (k & 1), iy + (k >> 1)));
        }
    }
    else if (IsBilinearPlainFormat(format))
    {
        const int bpp = GetBytesFromTextureFormat(format);
        // Bit 0 of k picks the column and bit 1 the row. Each neighbour is wrapped by itself: at
        // column 3 of 4, repeat pairs it with column 0 and clamping with itself.
        for (int k = 0; k < 4; ++k)
        {
            const int x = WrapTexelCoordinate(ix + (k & 1), width, wrapMode);
            const int y = WrapTexelCoordinate(iy + (k >> 1), height, wrapMode);
            c[k] = TexelToFloat(pixels + ((size_t)y * width + x) * (size_t)bpp, format);
        }
    }
    else
    {
        ErrorString(kReadFormatMessage);
        return kWhite;
    }
    const float sx = 1.0f - tx, sy = 1.0f - ty;
    // The weights add up to 1: tx 0.25 and ty 0.5 give 0.375, 0.125, 0.375 and 0.125.
    return (c[0] * sx + c[1] * tx) * sy + (c[2] * sx + c[3] * tx) * ty;
}

bool ReadTexelBlock(const uint8_t* pixels, int width, int height, int format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* colors)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The sums are made in 64 bits because x + blockWidth can overflow an int. The tests inside
    // repeat this condition, so at least one of them fills the message.
    if (x < 0 || y < 0 || (int64_t)x + blockWidth > width || (int64_t)y + blockHeight > height)
    {
        // Each case that applies overwrites the one before: the last one is reported.
        char message[255];
        if (x < 0)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        if ((int64_t)x + blockWidth > width)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        if ((int64_t)y + blockHeight > height)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        ErrorString(message);
        return false;
    }
    if (pixels == nullptr || colors == nullptr)
        return false;
    if (IsDXT(format))
    {
        ReadDXTTexelBlock(pixels, width, height, format, x, y, blockWidth, blockHeight, colors);
        return true;
    }
    // Checked once before the loop, since TexelToFloat does not report a format it cannot decode.
    if (!IsBlockReadPlainFormat(format))
    {
        ErrorString(kReadFormatMessage);
        return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    for (int i = 0; i < blockHeight; ++i)
    {
        const uint8_t* row = pixels + ((size_t)(y + i) * width + x) * (size_t)bpp;
        for (int j = 0; j < blockWidth; ++j)
            colors[(size_t)i * blockWidth + j] = TexelToFloat(row + (size_t)j * bpp, format);
    }
    return true;
}

void WriteTexel(const ImageView& view, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    x = WrapTexelCoordinate(x, view.GetWidth(), wrapMode);
    y = WrapTexelCoordinate(y, view.GetHeight(), wrapMode);
    uint8_t scratch[4];
    const int bpp = GetBytesFromTextureFormat(view.GetFormat());
    // Without pixels the colour goes to scratch, so an unsupported format is still reported while
    // nothing is stored. Rows are stepped by the view's own row size, not by width * bpp.
    uint8_t* p = view.HasPixels() ? view.GetData() + (size_t)y * view.GetRowBytes() + (size_t)x * bpp : scratch;
    if (!EncodeTexel(p, view.GetFormat(), color))
        ErrorString(kWriteFormatMessage);
}

bool WriteTexelBlock(uint8_t* pixels, int width, int height, int format, int x, int y, int blockWidth,
                     int blockHeight, int arraySize, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriteFormatMessage);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // In 64 bits, since 65536 x 65536 would wrap to 0 in 32 and pass the size test.
    const int64_t count = (int64_t)blockWidth * blockHeight;
    if (count > INT32_MAX || arraySize < count)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || (int64_t)x + blockWidth > width || (int64_t)y + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (pixels == nullptr || colors == nullptr)
        return false;
    const int bpp = GetBytesFromTextureFormat(format);
    // A trial write of the first colour finds an unsupported format before the image is changed;
    // count is at least 1 here, so colors[0] is within the array.
    uint8_t probe[4];
    if (bpp == 0 || !EncodeTexel(probe, format, colors[0]))
    {
        ErrorString(kWriteFormatMessage);
        return false;
    }
    for (int i = 0; i < blockHeight; ++i)
    {
        uint8_t* row = pixels + ((size_t)(y + i) * width + x) * (size_t)bpp;
        for (int j = 0; j < blockWidth; ++j)
            EncodeTexel(row + (size_t)j * bpp, format, colors[(size_t)i * blockWidth + j]);
    }
    return true;
}
