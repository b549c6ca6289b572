/*
 * Clips, converts and scales pixel rectangles, and manages the storage of Image. BlitImage reads
 * source pixels into a common 8-bit RGBA form and writes them in the target's format, except where
 * equal formats let whole rows be copied. Rows are stepped by the view's row bytes throughout,
 * which is what lets a clipped view work on its parent's memory. Image keeps its block across
 * Reformat calls and grows it only when needed.
 */
#include "Runtime/Textures/Image.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"

namespace
{
struct Pixel
{
    uint8_t r, g, b, a;
};

// Colour or alpha that a format lacks reads as 255, so Alpha8 turns into white with that alpha and
// RGB24 into opaque colour. An unlisted format reads as transparent black.
inline Pixel ReadPixel(const uint8_t* p, int format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return Pixel{255, 255, 255, p[0]};
        case kTexFormatRGB24: return Pixel{p[0], p[1], p[2], 255};
        case kTexFormatRGBA32: return Pixel{p[0], p[1], p[2], p[3]};
        case kTexFormatARGB32: return Pixel{p[1], p[2], p[3], p[0]};
        default: return Pixel{0, 0, 0, 0};
    }
}

inline void WritePixel(uint8_t* p, int format, const Pixel& c)
{
    switch (format)
    {
        case kTexFormatAlpha8: p[0] = c.a; break;
        case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
        case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
        case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
        default: break;
    }
}

inline const uint8_t* PixelAt(const ImageView& view, int x, int y)
{
    return view.GetData() + (size_t)y * view.GetRowBytes() + (size_t)x * GetBytesPerPixel(view.GetFormat());
}
} // namespace

ImageView ImageView::ClipImage(int x, int y, int width, int height) const
{
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    // 64-bit sums keep x + width from overflowing. In a view 10 wide, x = -2 and width = 5 give x0
    // = 0 and x1 = 3, so three columns remain.
    int64_t x1 = (int64_t)x + width, y1 = (int64_t)y + height;
    if (x1 > m_Width)
        x1 = m_Width;
    if (y1 > m_Height)
        y1 = m_Height;
    if (m_Data == nullptr || x1 <= x0 || y1 <= y0)
        return ImageView(0, 0, m_RowBytes, m_Format, nullptr);
    const int bpp = GetBytesPerPixel(m_Format);
    return ImageView((int)(x1 - x0), (int)(y1 - y0), m_RowBytes, m_Format, m_Data + (size_t)y0 * m_RowBytes + (size_t)x0 * bpp);
}

void ImageView::BlitImage(const ImageView& source, int mode)
{
    if (!IsValid() || !source.IsValid() || GetBytesPerPixel(m_Format) == 0 || GetBytesPerPixel(source.m_Format) == 0)
        return;
    const int dstBpp = GetBytesPerPixel(m_Format);
    // Equal sizes take the copy path even in scale mode, as there is nothing to interpolate.
    if (mode != kBlitScale || (source.m_Width == m_Width && source.m_Height == m_Height))
    {
        const int w = source.m_Width < m_Width ? source.m_Width : m_Width;
        const int h = source.m_Height < m_Height ? source.m_Height : m_Height;
        for (int y = 0; y < h; ++y)
        {
            uint8_t* dst = m_Data + (size_t)y * m_RowBytes;
            if (source.m_Format == m_Format)
            {
                // The two rows must not overlap, as memcpy does not allow it.
                std::memcpy(dst, PixelAt(source, 0, y), (size_t)w * dstBpp);
                continue;
            }
            for (int x = 0; x < w; ++x)
                WritePixel(dst + (size_t)x * dstBpp, m_Format, ReadPixel(PixelAt(source, x, y), source.m_Format));
        }
        return;
    }

    // Bilinear, sampling at pixel centres.
    const float sx = (float)source.m_Width / (float)m_Width;
    const float sy = (float)source.m_Height / (float)m_Height;
    for (int y = 0; y < m_Height; ++y)
    {
        // Shrinking 4 rows to 2 gives sy = 2, so row 0 samples at 0.5, halfway between source rows
        // 0 and 1. Growing 2 to 4 gives -0.25 for row 0, which is clamped to 0, and 1.25 for row
        // 3, where y0 and y1 are both the last row.
        float fy = (y + 0.5f) * sy - 0.5f;
        fy = fy < 0.0f ? 0.0f : fy;
        int y0 = (int)fy;
        if (y0 > source.m_Height - 1)
            y0 = source.m_Height - 1;
        const int y1 = y0 + 1 < source.m_Height ? y0 + 1 : y0;
        const float ty = fy - (float)y0;
        for (int x = 0; x < m_Width; ++x)
        {
            float fx = (x + 0.5f) * sx - 0.5f;
            fx = fx < 0.0f ? 0.0f : fx;
            int x0 = (int)fx;
            if (x0 > source.m_Width - 1)
                x0 = source.m_Width - 1;
            const int x1 = x0 + 1 < source.m_Width ? x0 + 1 : x0;
            const float tx = fx - (float)x0;
            const Pixel p00 = ReadPixel(PixelAt(source, x0, y0), source.m_Format);
            const Pixel p10 = ReadPixel(PixelAt(source, x1, y0), source.m_Format);
            const Pixel p01 = ReadPixel(PixelAt(source, x0, y1), source.m_Format);
            const Pixel p11 = ReadPixel(PixelAt(source, x1, y1), source.m_Format);
            auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
                const float top = a + (b - a) * tx;
                const float bottom = c + (d - c) * tx;
                return (uint8_t)(top + (bottom - top) * ty + 0.5f);
            };
            const Pixel out{mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g), mix(p00.b, p10.b, p01.b, p11.b),
                            mix(p00.a, p10.a, p01.a, p11.a)};
            WritePixel(m_Data + (size_t)y * m_RowBytes + (size_t)x * dstBpp, m_Format, out);
        }
    }
}

Image::Image(int width, int height, int format)
{
    // A refused format or failed allocation shows only as an image for which IsValid is false.
    Reformat(width, height, format);
}

Image::~Image()
{
    if (m_Data != nullptr)
        KAVRA_FREE(kMemTexture, m_Data);
}

bool Image::Reformat(int width, int height, int format, int flags)
{
    const int bpp = GetBytesPerPixel(format);
    if (bpp == 0 || width < 0 || height < 0)
    {
        // The block and its capacity are kept, so a later Reformat can use them again.
        m_Width = m_Height = m_RowBytes = 0;
        m_Format = format;
        return false;
    }
    const size_t size = (size_t)width * (size_t)height * (size_t)bpp;
    // A smaller or equal size reuses the block without clearing it, so old bytes stay until
    // overwritten. A size of 0 succeeds without allocating.
    if (size > m_Capacity)
    {
        uint8_t* data = static_cast<uint8_t*>(KAVRA_REALLOC(kMemTexture, m_Data, size));
        if (data == nullptr)
        {
            m_Width = m_Height = m_RowBytes = 0;
            return false;
        }
        // Replaced only after success, so on failure the old pointer is still held for the
        // destructor.
        m_Data = data;
        m_Capacity = size;
    }
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * bpp;
    m_Format = format;
    return true;
}
