/*
 * Holds and transforms 2D pixel data in memory and computes the byte sizes of images and mip
 * chains. ImageView describes pixels that it does not own, while Image allocates and frees its own
 * storage and reuses the view operations on it. Both set their geometry through SetFields, which
 * keeps a pixel pointer only for a valid size and format, so the operations need just one check
 * for pixels. Scaling and format conversion go to pixelconvert. Free functions build mip chains on
 * top of temporary views, and two more move compressed data as whole 4x4 blocks.
 */
#include "Runtime/Gfx/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/ColorRGBA32.h"

using pixelconvert::PixelFormat;

namespace
{
// The range test depends on the numeric order of the format constants. A format accepted here also
// needs its own case in GetKitPixelFormat, otherwise it is blitted with an empty description.
bool IsPixelFormat(int format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || format == kTexFormatRGBA4444 ||
           format == kTexFormatBGRA32;
}

// Row bytes of a tightly packed row, or -1 when they do not fit an int.
int TightRowBytes(int width, int format)
{
    // The product is formed in 64 bits so that it can be tested before narrowing: a width of
    // 600000000 at 4 bytes per texel is 2400000000, above INT_MAX, and gives -1.
    const int64_t bytes = (int64_t)width * GetBytesFromTextureFormat(format);
    return bytes > INT_MAX || bytes < INT_MIN ? -1 : (int)bytes;
}

// Adds room for one texel of the largest size after the last row. rowBytes must not be negative,
// because the cast to size_t would turn -1 into a huge request; callers check this first. The
// memory must be released with the same label, as FreeStorage does.
uint8_t* AllocateStorage(int height, int rowBytes)
{
    const size_t bytes = (size_t)height * (size_t)rowBytes + (size_t)GetMaxBytesPerPixel();
    return static_cast<uint8_t*>(
        MallocWithLabel(bytes, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__));
}

pixelconvert::Surface ToSurface(const ImageView& view)
{
    pixelconvert::Surface s;
    s.width = view.GetWidth();
    s.height = view.GetHeight();
    s.pitch = view.GetRowBytes();
    s.format = GetKitPixelFormat(view.GetFormat());
    s.image = view.GetData();
    return s;
}

// Limits only the upper end, so callers must pass values that are not negative.
int Saturate(int64_t v)
{
    return v > INT_MAX ? INT_MAX : (int)v;
}

// Rounds up to whole blocks: 5 texels in blocks of 4 give (5 + 3) / 4 = 2, and 0 texels give 0.
// Widening first keeps sizes near INT_MAX from overflowing in the addition.
int64_t BlocksOf(int size, int block)
{
    return ((int64_t)size + block - 1) / block;
}

// __builtin_clz is undefined for 0, hence the separate case. For 256 it counts 23 leading zeros,
// so the result is 31 - 23 = 8.
int FloorLog2OrMinusOne(int v)
{
    return v <= 0 ? -1 : 31 - __builtin_clz((unsigned)v);
}

// Halves with rounding down and never goes below 1: size 5 gives 5, 2, 1, 1. From level 31 on the
// shift is skipped, since any int would have become 0 anyway and shifting by 32 or more is
// undefined.
int LevelSize(int size, int level)
{
    const int v = level < 31 ? size >> level : 0;
    return v > 1 ? v : 1;
}

// Formats not listed count as 16 bytes per block, uncompressed ones included, so the caller has to
// pass a block format.
int CompressedBlockBytes(int format)
{
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatETC_RGB4:
        case kTexFormatATC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1: return 8;
        default: return 16;
    }
}
} // namespace

// For integer formats the last four values are bit masks over the texel read with its first byte
// lowest, so 0xFF is the first byte. For the float format they are component positions counted
// from 1, with 0 meaning absent: in ARGBFloat alpha is float 1 and red is float 2. Fill relies on
// both readings.
pixelconvert::PixelFormat GetKitPixelFormat(int format)
{
    using namespace pixelconvert;
    switch (format)
    {
        case kTexFormatAlpha8: return PixelFormat{8, kPixelLuminance, 0, 0, 0, 0xFF};
        case kTexFormatARGB4444: return PixelFormat{16, kPixelInteger, 0x0F00, 0x00F0, 0x000F, 0xF000};
        case kTexFormatRGB24: return PixelFormat{24, kPixelInteger, 0xFF, 0xFF00, 0xFF0000, 0};
        case kTexFormatRGBA32: return PixelFormat{32, kPixelInteger, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u};
        case kTexFormatARGB32: return PixelFormat{32, kPixelInteger, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF};
        case kTexFormatARGBFloat: return PixelFormat{128, kPixelFloat, 2, 3, 4, 1};
        case kTexFormatRGB565: return PixelFormat{16, kPixelInteger, 0xF800, 0x07E0, 0x001F, 0};
        // Described like RGB24 (red in the first byte), not swapped.
        case kTexFormatBGR24: return PixelFormat{24, kPixelInteger, 0xFF, 0xFF00, 0xFF0000, 0};
        case kTexFormatRGBA4444: return PixelFormat{16, kPixelInteger, 0xF000, 0x0F00, 0x00F0, 0x000F};
        case kTexFormatBGRA32: return PixelFormat{32, kPixelInteger, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
        default: return PixelFormat{};
    }
}

bool IsValidImageFormatAndSize(int width, int height, int format)
{
    return width > 0 && height > 0 && IsPixelFormat(format);
}

// --- ImageView ---

ImageView::ImageView(int width, int height, int rowBytes, int format, void* pixels)
{
    SetFields(width, height, rowBytes, format, static_cast<uint8_t*>(pixels));
}

// Describes a layout without pixels; blits, fills and comparisons treat it as empty.
ImageView::ImageView(int width, int height, int format)
{
    SetFields(width, height, GetRowBytesFromWidthAndFormat(width, format), format, nullptr);
}

void ImageView::SetFields(int width, int height, int rowBytes, int format, uint8_t* pixels)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    // This keeps the rule that a non-null m_Pixels implies a positive width and height and a pixel
    // format. The other fields keep the requested values even when the pointer is dropped.
    m_Pixels = pixels != nullptr && IsValidImageFormatAndSize(width, height, format) ? pixels : nullptr;
}

void ImageView::BlitImage(const ImageView& source, ImageBlitMode mode)
{
    if (!HasPixels() || !source.HasPixels())
        return;
    pixelconvert::Blit(ToSurface(*this), ToSurface(source), (pixelconvert::BlitMode)mode);
}

// Copies without scaling and trims whatever falls outside either image. A source 10 wide placed at
// x = -3 on a target 8 wide skips 3 source columns and copies min(10 - 3, 8 - 0) = 7 columns to x
// = 0.
void ImageView::BlitImageAt(int x, int y, const ImageView& source)
{
    if (!HasPixels() || !source.HasPixels())
        return;
    // Negating in 64 bits also works for INT_MIN, which has no positive counterpart in an int.
    const int64_t sx = x < 0 ? -(int64_t)x : 0, sy = y < 0 ? -(int64_t)y : 0;
    const int64_t dx = x < 0 ? 0 : x, dy = y < 0 ? 0 : y;
    const int64_t w = std::min<int64_t>(source.m_Width - sx, m_Width - dx);
    const int64_t h = std::min<int64_t>(source.m_Height - sy, m_Height - dy);
    if (w <= 0 || h <= 0)
        return;
    // Both clips have the same size, which is what makes the blit a plain copy.
    ImageView target = ClipImage((int)dx, (int)dy, (int)w, (int)h);
    const ImageView from = source.ClipImage((int)sx, (int)sy, (int)w, (int)h);
    target.BlitImage(from, kImageBlitCopy);
}

// Returns a window onto the same memory, so writes through it change this image and it must not be
// used after the pixels are freed. A negative origin moves to 0 without shortening the requested
// size, while the far edges are cut at the image border. An empty result carries no pixels.
ImageView ImageView::ClipImage(int x, int y, int width, int height) const
{
    if (!HasPixels())
        return ImageView(0, 0, 0, m_Format, nullptr);
    const int64_t x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int64_t y0 = y < 0 ? 0 : std::min(y, m_Height);
    const int64_t w = std::max<int64_t>(0, std::min<int64_t>(x0 + width, m_Width) - x0);
    const int64_t h = std::max<int64_t>(0, std::min<int64_t>(y0 + height, m_Height) - y0);
    uint8_t* start = m_Pixels + x0 * GetBytesFromTextureFormat(m_Format) + y0 * (int64_t)m_RowBytes;
    // The parent's row stride is kept, because stepping down one row in the window still means
    // crossing a full row of the parent.
    return ImageView((int)w, (int)h, m_RowBytes, m_Format, start);
}

// Converts the colour to one texel in the target format, then writes it to each position through a
// byte mask that protects the channels not chosen.
void ImageView::Fill(const ColorRGBA32& color, int channels)
{
    if (!HasPixels())
        return;
    const PixelFormat format = GetKitPixelFormat(m_Format);
    const int bytes = GetBytesFromTextureFormat(m_Format);
    uint8_t texel[16] = {};
    pixelconvert::ConvertTexel(format, texel, GetKitPixelFormat(kTexFormatRGBA32), &color);

    // Which bytes of a texel the chosen channels own, bit by bit.
    uint8_t mask[16] = {};
    const uint32_t colorMasks[3] = {format.red, format.green, format.blue};
    if (format.kind == pixelconvert::kPixelFloat)
    {
        const uint32_t components[4] = {format.red, format.green, format.blue, format.alpha};
        // Positions count from 1, so component 2 covers bytes 4 to 7 of the texel. Components at 0
        // do not exist in the format and are skipped.
        for (int c = 0; c < 4; ++c)
            if (components[c] != 0 && ((c < 3 && (channels & kImageFillColor)) || (c == 3 && (channels & kImageFillAlpha))))
                std::memset(mask + 4 * (components[c] - 1), 0xFF, 4);
    }
    else
    {
        uint32_t bits = 0;
        if (channels & kImageFillColor)
            bits |= colorMasks[0] | colorMasks[1] | colorMasks[2];
        if (channels & kImageFillAlpha)
            bits |= format.alpha;
        // Splits the channel bits into bytes, lowest first. A colour-only fill of ARGB4444 has
        // bits 0x0FFF, giving masks 0xFF and 0x0F, so the alpha in the top half of the second byte
        // survives.
        for (int i = 0; i < bytes; ++i)
            mask[i] = (uint8_t)(bits >> (8 * i));
    }
    bool all = true, none = true;
    for (int i = 0; i < bytes; ++i)
    {
        all = all && mask[i] == 0xFF;
        none = none && mask[i] == 0;
    }
    // Reached when the format lacks the chosen channels, for example an alpha-only fill of RGB565
    // or a colour-only fill of Alpha8.
    if (none)
        return;
    for (int y = 0; y < m_Height; ++y)
    {
        uint8_t* row = m_Pixels + (size_t)y * m_RowBytes;
        for (int x = 0; x < m_Width; ++x)
        {
            uint8_t* p = row + (size_t)x * bytes;
            // With full masks the old texel need not be read, so the whole texel is copied;
            // otherwise old and new bits are merged byte by byte.
            if (all)
                std::memcpy(p, texel, (size_t)bytes);
            else
                for (int i = 0; i < bytes; ++i)
                    p[i] = (uint8_t)((p[i] & ~mask[i]) | (texel[i] & mask[i]));
        }
    }
}

// Turns the image upside down in place by swapping rows from the outside in. With 5 rows it swaps
// 0 with 4 and 1 with 3, and row 2 stays. Only the texels of each row move, so bytes between the
// rows of a clipped view are left alone.
void ImageView::MirrorRows()
{
    if (!HasPixels())
        return;
    const size_t rowBytes = (size_t)m_Width * GetBytesFromTextureFormat(m_Format);
    for (int i = 0; i < m_Height / 2; ++i)
    {
        uint8_t* a = m_Pixels + (size_t)i * m_RowBytes;
        uint8_t* b = m_Pixels + (size_t)(m_Height - 1 - i) * m_RowBytes;
        std::swap_ranges(a, a + rowBytes, b);
    }
}

// Repeats the border of the used top-left area over the rest of the image. With 3 of 4 columns
// used, column 3 becomes a copy of column 2. A used area that is empty or larger than the image
// changes nothing.
void ImageView::ExtendEdges(int usedWidth, int usedHeight)
{
    if (!HasPixels() || usedWidth < 1 || usedHeight < 1 || usedWidth > m_Width || usedHeight > m_Height)
        return;
    const size_t bpp = (size_t)GetBytesFromTextureFormat(m_Format);
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = m_Pixels + (size_t)y * m_RowBytes;
        const uint8_t* last = row + (size_t)(usedWidth - 1) * bpp;
        for (int x = usedWidth; x < m_Width; ++x)
            std::memcpy(row + (size_t)x * bpp, last, bpp);
    }
    // The rows below repeat the last used row, and their right-hand part repeats its last used
    // texel, so the corner area gets a single colour.
    const uint8_t* lastRow = m_Pixels + (size_t)(usedHeight - 1) * m_RowBytes;
    for (int y = usedHeight; y < m_Height; ++y)
    {
        uint8_t* row = m_Pixels + (size_t)y * m_RowBytes;
        std::memcpy(row, lastRow, (size_t)usedWidth * bpp);
        const uint8_t* corner = lastRow + (size_t)(usedWidth - 1) * bpp;
        for (int x = usedWidth; x < m_Width; ++x)
            std::memcpy(row + (size_t)x * bpp, corner, bpp);
    }
}

// Compares geometry first, including the row stride, so equal texels stored with different strides
// count as different. Two views without pixels are equal when their geometry matches. Float texels
// are compared as raw bytes.
bool ImageView::Equals(const ImageView& other) const
{
    if (m_Format != other.m_Format || m_Width != other.m_Width || m_Height != other.m_Height ||
        m_RowBytes != other.m_RowBytes)
        return false;
    if (!HasPixels() || !other.HasPixels())
        return HasPixels() == other.HasPixels();
    // The texels of each row: the bytes between rows of a clipped view belong to someone else.
    const size_t rowBytes = (size_t)m_Width * GetBytesFromTextureFormat(m_Format);
    for (int y = 0; y < m_Height; ++y)
        if (std::memcmp(m_Pixels + (size_t)y * m_RowBytes, other.m_Pixels + (size_t)y * m_RowBytes, rowBytes) != 0)
            return false;
    return true;
}

// --- Image ---

Image::Image(int width, int height, int format)
{
    Reformat(width, height, format, true);
}

Image::Image(int width, int height, int rowBytes, int format, const void* pixels)
{
    Reformat(width, height, format, true);
    // The source may have padded rows, while the new storage is tightly packed; the blit handles
    // the difference. The const_cast is there because views take a writable pointer, and the
    // pixels are only read. With null pixels the new storage is left unfilled.
    BlitImage(ImageView(width, height, rowBytes, format, const_cast<void*>(pixels)), kImageBlitCopy);
}

Image::~Image()
{
    FreeStorage();
}

void Image::FreeStorage()
{
    if (m_Pixels != nullptr)
        FreeWithLabel(m_Pixels, kMemNewDelete);
    // Clearing the pointer makes a second call do nothing.
    m_Pixels = nullptr;
}

// Changes size and format without converting the contents: kept storage still has its old bytes
// under the new layout. Returns false when the size or format is not allowed or no memory was
// obtained, and the image then has no pixels.
bool Image::Reformat(int width, int height, int format, bool exact)
{
    // The old size comes from the current fields, so it must be read before SetFields replaces
    // them. After a shrink that kept its storage the smaller size counts, and growing back
    // allocates again.
    const int64_t oldSize = (int64_t)m_Height * m_RowBytes + GetBytesFromTextureFormat(m_Format);
    const int rowBytes = TightRowBytes(width, format);
    const int64_t newSize = (int64_t)height * rowBytes + GetBytesFromTextureFormat(format);
    uint8_t* storage = m_Pixels;
    const bool allowed = IsValidImageFormatAndSize(width, height, format) && rowBytes >= 0;
    // From 4x4 RGBA32 (64 + 4 = 68 bytes) to 8x4 RGB565 (64 + 2 = 66), an exact request allocates
    // anew, while an inexact one keeps the larger block.
    const bool keep = storage != nullptr && allowed && (exact ? oldSize == newSize : oldSize >= newSize);
    if (!keep)
    {
        FreeStorage();
        storage = allowed ? AllocateStorage(height, rowBytes) : nullptr;
    }
    SetFields(width, height, rowBytes >= 0 ? rowBytes : 0, format, storage);
    return HasPixels();
}

// The new storage is allocated and filled before the old is freed, so the source may be this image
// or a clip of it. Such a clip points to freed memory afterwards. When the requested size or
// format is not allowed, the image loses its old pixels and ends up empty.
void Image::ConvertFrom(const ImageView& source, int width, int height, int format, ImageBlitMode mode)
{
    const int rowBytes = TightRowBytes(width, format);
    const bool allowed = IsValidImageFormatAndSize(width, height, format) && rowBytes >= 0;
    uint8_t* storage = allowed ? AllocateStorage(height, rowBytes) : nullptr;
    ImageView target(width, height, rowBytes, format, storage);
    target.BlitImage(source, mode); // reads the old storage when source is this image
    FreeStorage();
    SetFields(width, height, rowBytes >= 0 ? rowBytes : 0, format, storage);
}

// When size and format already match, the storage stays as it is and the mode has no effect.
void Image::Convert(int width, int height, int format, ImageBlitMode mode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ConvertFrom(*this, width, height, format, mode);
}

// Reformat may free the old storage before the source is read, so unlike in ConvertFrom the source
// must not be a clip of this image.
void Image::CopyFrom(const ImageView& source, bool exact)
{
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    BlitImage(source, kImageBlitCopy);
}

// --- Sizes ---

int CalculateImageSize(int width, int height, int format)
{
    if (width < 0 || height < 0)
        return 0;
    const int64_t w = width, h = height;
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatATC_RGB4: return Saturate(BlocksOf(width, 4) * BlocksOf(height, 4) * 8);
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatATC_RGBA8: return Saturate(BlocksOf(width, 4) * BlocksOf(height, 4) * 16);
        case kTexFormatPVRTC_RGB2:
        // These formats have a smallest stored size: a 1x1 level counts as 16x8 at 2 bits, which
        // is 32 bytes. The 4-bit variants below count at least 8x8, also 32 bytes.
        case kTexFormatPVRTC_RGBA2: return Saturate((std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8);
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4: return Saturate((std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8);
        case kTexFormatETC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1: return Saturate((std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8);
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
        case kTexFormatETC2_RGBA8: return Saturate((std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 8 + 7) / 8);
        case kTexFormatDXT1Alternate:
        case kTexFormatJPG_RGBA:
        case kTexFormatJPG_RGB: return 0;
        default: break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        static const int kBlock[6] = {4, 5, 6, 8, 10, 12};
        // The remainder works because the RGB and RGBA variants each list the six block sizes in
        // the same order. With 6x6 blocks a 10x10 image needs 2 * 2 blocks, or 64 bytes.
        const float block = (float)kBlock[(format - kTexFormatASTC_RGB_4x4) % 6];
        const int64_t across = (int64_t)std::ceil((float)width / block);
        const int64_t down = (int64_t)std::ceil((float)height / block);
        return Saturate(across * down * 16);
    }
    return Saturate(h * w * GetBytesFromTextureFormat(format));
}

// The largest dimension decides the count: 256x64x1 gives 1 + 8 = 9 levels. A dimension of 0
// contributes -1, so three zeros give 0 levels.
int GetMipLevelCount(int width, int height, int depth)
{
    return 1 + std::max(FloorLog2OrMinusOne(width), std::max(FloorLog2OrMinusOne(height), FloorLog2OrMinusOne(depth)));
}

// Sums the sizes of the levels before the requested one, for a chain of single slices. In 8x8
// RGBA32, level 2 starts at 256 + 64 = 320.
int GetMipLevelOffset(int width, int height, int format, int level)
{
    if (width <= 0 || height <= 0 || level <= 0)
        return 0;
    int64_t total = 0;
    // Stopping at INT_MAX loses nothing, since the result is limited to it anyway, and it keeps
    // the 64-bit sum small.
    for (int k = 0; k < level && total < INT_MAX; ++k)
        total += CalculateImageSize(LevelSize(width, k), LevelSize(height, k), format);
    return Saturate(total);
}

int GetMipChainSize(int width, int height, int format)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The offset just past the last level is the size of the whole chain: 4x4 RGBA32 gives 64 + 16
    // + 4 = 84.
    return GetMipLevelOffset(width, height, format, GetMipLevelCount(width, height, 1));
}

namespace
{
uint16_t LoadTexel16(const uint8_t* p)
{
    uint16_t v;
    // Copying through memcpy avoids reading a 16-bit value through a byte pointer that may not be
    // aligned for it.
    std::memcpy(&v, p, 2);
    return v;
}

void StoreTexel16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// Each field of a packed 16-bit texel averaged on its own (rounded down), so carries never cross.
uint16_t AveragePackedFields(uint16_t a, uint16_t b, const int* widths, int fields)
{
    // Widths run from the lowest bits upwards. For 565 texels 0x001F and 0x0001 the low field
    // gives (31 + 1) / 2 = 16, and the other fields stay 0.
    uint16_t out = 0;
    int shift = 0;
    for (int f = 0; f < fields; ++f)
    {
        const uint16_t mask = (uint16_t)((1u << widths[f]) - 1u);
        const unsigned fa = (a >> shift) & mask, fb = (b >> shift) & mask;
        out = (uint16_t)(out | (((fa + fb) / 2) << shift));
        shift += widths[f];
    }
    return out;
}

// Two slices of one volume level averaged into the first, channel by channel in the format's own
// channel type: 8-bit channels byte by byte, 16-bit and packed texels by field, floats as floats.
void AverageVolumeSlices(uint8_t* slice, const uint8_t* other, size_t bytes, int format)
{
    static const int k565[3] = {5, 6, 5};
    static const int k4444[4] = {4, 4, 4, 4};
    switch (format)
    {
        case kTexFormatARGBFloat:
            for (size_t i = 0; i + 4 <= bytes; i += 4)
            {
                float a, b;
                std::memcpy(&a, slice + i, 4);
                std::memcpy(&b, other + i, 4);
                const float m = (a + b) * 0.5f;
                std::memcpy(slice + i, &m, 4);
            }
            return;
        case kTexFormatAlpha16:
            for (size_t i = 0; i + 2 <= bytes; i += 2)
                StoreTexel16(slice + i, (uint16_t)(((unsigned)LoadTexel16(slice + i) + LoadTexel16(other + i)) / 2));
            return;
        case kTexFormatRGB565:
            for (size_t i = 0; i + 2 <= bytes; i += 2)
                StoreTexel16(slice + i, AveragePackedFields(LoadTexel16(slice + i), LoadTexel16(other + i), k565, 3));
            return;
        case kTexFormatARGB4444:
        // Both channel orders share this case because all four fields are 4 bits wide.
        case kTexFormatRGBA4444:
            for (size_t i = 0; i + 2 <= bytes; i += 2)
                StoreTexel16(slice + i, AveragePackedFields(LoadTexel16(slice + i), LoadTexel16(other + i), k4444, 4));
            return;
        default:
            // The sum is computed as an int, so 255 + 255 does not wrap before it is halved.
            for (size_t i = 0; i < bytes; ++i)
                slice[i] = (uint8_t)((slice[i] + other[i]) / 2);
            return;
    }
}
} // namespace

// Fills in all the smaller levels directly behind level 0, so the buffer must already have room
// for the whole chain. For 4x4x4 RGBA32 the levels start at bytes 0, 256 and 288 and end at 292.
void BuildMipChain(uint8_t* pixels, int width, int height, int depth, int format)
{
    const int levels = GetMipLevelCount(width, height, depth) - 1;
    if (pixels == nullptr || levels <= 0 || depth < 1 || !IsValidImageFormatAndSize(width, height, format))
        return;
    const int bpp = GetBytesFromTextureFormat(format);
    uint8_t* scratch = nullptr;
    if (depth > 1)
    {
        // Sized for one slice of the first reduced level, the largest the loop ever needs, so one
        // block serves every level.
        const size_t texels = (size_t)std::max(width / 2, 1) * (size_t)std::max(height / 2, 1) + 1;
        scratch = static_cast<uint8_t*>(
            MallocWithLabel(texels * (size_t)bpp, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    }
    uint8_t* current = pixels;
    int w = width, h = height, d = depth;
    for (int level = 0; level < levels; ++level)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = (size_t)w * h * bpp, nextSliceBytes = (size_t)nw * nh * bpp;
        uint8_t* next = current + sliceBytes * (size_t)d;
        // A volume also takes this path once its depth has shrunk to 1 while its width or height
        // is still larger.
        if (d == 1)
            ImageView(nw, nh, nw * bpp, format, next).BlitImage(ImageView(w, h, w * bpp, format, current), kImageBlitBilinearScale);
        else
        {
            // Each new slice is the mean of old slices 2k and 2k + 1, both scaled down first. An
            // old depth of 5 gives 2 new slices made from slices 0 to 3, and slice 4 does not
            // contribute.
            for (int k = 0; k < nd; ++k)
            {
                uint8_t* slice = next + nextSliceBytes * (size_t)k;
                ImageView target(nw, nh, nw * bpp, format, slice);
                target.BlitImage(ImageView(w, h, w * bpp, format, current + sliceBytes * (size_t)(2 * k)),
                                 kImageBlitBilinearScale);
                if (2 * k + 1 >= d)
                    continue;
                ImageView(nw, nh, nw * bpp, format, scratch)
                    .BlitImage(ImageView(w, h, w * bpp, format, current + sliceBytes * (size_t)(2 * k + 1)),
                               kImageBlitBilinearScale);
                AverageVolumeSlices(slice, scratch, nextSliceBytes, format);
            }
        }
        // Each level is built from the one just written, so the sizes must move on together with
        // the pointer.
        current = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        FreeWithLabel(scratch, kMemTempAlloc);
}

// --- Block rows ---

void CopyBlockRows(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* dest, int destWidth,
                   int destHeight, bool zeroPad)
{
    // Copies the top-left blocks that both images have in common; the buffers must not overlap.
    // From 8 to 16 texels wide in DXT1, each row copies 16 of 32 bytes. The other 16 are cleared
    // with zeroPad and keep their old contents without it.
    if (source == nullptr || dest == nullptr || sourceWidth < 0 || destWidth < 0 || destHeight < 0)
        return;
    const size_t blockBytes = (size_t)CompressedBlockBytes(format);
    const size_t sourceRowBytes = (size_t)BlocksOf(sourceWidth, 4) * blockBytes;
    const size_t destRowBytes = (size_t)BlocksOf(destWidth, 4) * blockBytes;
    const int64_t destRows = BlocksOf(destHeight, 4);
    int64_t copied = 0;
    if (sourceHeight >= 1)
    {
        copied = std::min<int64_t>(std::max<int64_t>(1, BlocksOf(sourceHeight, 4)), destRows);
        const size_t rowBytes = std::min(sourceRowBytes, destRowBytes);
        for (int64_t row = 0; row < copied; ++row)
        {
            uint8_t* d = dest + (size_t)row * destRowBytes;
            std::memcpy(d, source + (size_t)row * sourceRowBytes, rowBytes);
            if (zeroPad && destRowBytes > rowBytes)
                std::memset(d + rowBytes, 0, destRowBytes - rowBytes);
        }
    }
    // Clears the block rows below the copied ones. With a source height below 1 nothing was
    // copied, so this clears the whole destination.
    if (zeroPad && destRows > copied)
        std::memset(dest + (size_t)copied * destRowBytes, 0, (size_t)(destRows - copied) * destRowBytes);
}

// Puts an opaque alpha block in front of each 8-byte colour block, making 16 bytes. Source and
// destination step by their own row widths: extra source blocks are skipped, and extra destination
// blocks are not written.
void ExpandDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* dest, int destWidth)
{
    if (source == nullptr || dest == nullptr || width < 1 || height < 1 || destWidth < 1)
        return;
    const int64_t blocks = BlocksOf(width, 4);
    const int64_t written = std::min(blocks, BlocksOf(destWidth, 4));
    const size_t destRowBytes = (size_t)BlocksOf(destWidth, 4) * 16;
    for (int64_t row = 0; row < BlocksOf(height, 4); ++row)
    {
        const uint8_t* s = source + (size_t)(row * blocks) * 8;
        uint8_t* d = dest + (size_t)row * destRowBytes;
        for (int64_t b = 0; b < written; ++b)
        {
            // All bits set means both alpha endpoints are 255 and each texel has index 7, which
            // DXT5 decodes as 255 in this endpoint order.
            std::memset(d + b * 16, 0xFF, 8);
            std::memcpy(d + b * 16 + 8, s + b * 8, 8);
        }
    }
}
