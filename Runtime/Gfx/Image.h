#pragma once
// CPU pixel memory: ImageView describes pixels it does not own (a texture's level, a region of
// another view), Image owns its storage. Only the ten formats with per-texel addressing (Alpha8,
// ARGB4444, RGB24, RGBA32, ARGB32, ARGBFloat, RGB565, BGR24, RGBA4444, BGRA32) have pixels: a view
// of any other format or of a size below 1 keeps its fields but no pixel pointer, and every
// operation does nothing on it. Rows follow each other from the first to the last; which one is
// the top of a picture is the caller's business.
//
// Also the size arithmetic of levels and mip chains in every texture format, the software mip
// chain, and two operations on rows of 4x4 compressed blocks.
#include <cstddef>
#include <cstdint>

#include "PixelConvert/PixelConvert.h"
#include "Runtime/Gfx/TextureFormat.h"

class ColorRGBA32;

enum ImageBlitMode : int
{
    kImageBlitCopy = 0,           // no scaling: only the overlap of the two sizes
    kImageBlitPointScale = 1,     // scale to the destination's size, point sampled
    kImageBlitBilinearScale = 2,  // scale bilinear (point sampled between different layouts)
};

// ImageView::Fill channel bits.
enum ImageFillChannels : int
{
    kImageFillColor = 1,
    kImageFillAlpha = 2,
    kImageFillAll = 3,
};

class ImageView
{
public:
    ImageView() = default;
    // Keeps pixels only when they are non-null, the size positive and the format addressable.
    ImageView(int width, int height, int rowBytes, int format, void* pixels);
    // Tightly packed rows, no pixels.
    ImageView(int width, int height, int format);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetData() const { return m_Pixels; }
    bool HasPixels() const { return m_Pixels != nullptr; }

    // Converts source into this view and, by mode, scales it to this view's size.
    void BlitImage(const ImageView& source, ImageBlitMode mode = kImageBlitCopy);
    // Converts source into this view with its first texel at (x, y), clipped to both, unscaled.
    void BlitImageAt(int x, int y, const ImageView& source);
    // A view of the rectangle on the same memory: a negative x or y moves the rectangle to 0
    // without shortening it; only the far edges cut.
    ImageView ClipImage(int x, int y, int width, int height) const;
    // Sets every texel to color (converted like a blit from RGBA32); channels picks colour and/or
    // alpha, bits of the others keep their values.
    void Fill(const ColorRGBA32& color, int channels = kImageFillAll);
    // Swaps row i with row height - 1 - i.
    void MirrorRows();
    // Fills what lies outside the used width x height from its last column and last row.
    void ExtendEdges(int usedWidth, int usedHeight);
    // Same layout and the same texels (two views without pixels are equal).
    bool Equals(const ImageView& other) const;

protected:
    void SetFields(int width, int height, int rowBytes, int format, uint8_t* pixels);

    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

// An ImageView with its own storage (rows packed tightly, 16-byte aligned, 16 bytes of slack after
// the pixels, label NewDelete). No storage for formats or sizes that cannot have pixels.
class Image : public ImageView
{
public:
    Image() = default;
    Image(int width, int height, int format);
    // Allocates, then copies the given pixels in.
    Image(int width, int height, int rowBytes, int format, const void* pixels);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Changes the layout without keeping the contents. The storage stays when it is large enough
    // (exact: when it is exactly the size needed). True when the image has pixels afterwards.
    bool Reformat(int width, int height, int format, bool exact = false);
    // Replaces the image by source converted to the new layout (source may be this image).
    void ConvertFrom(const ImageView& source, int width, int height, int format, ImageBlitMode mode);
    // ConvertFrom of this image, when the layout differs.
    void Convert(int width, int height, int format, ImageBlitMode mode);
    // Takes source's layout and texels.
    void CopyFrom(const ImageView& source, bool exact = false);

private:
    void FreeStorage();
};

// The converter's description of a format: bits per texel, kind and channel masks. Empty for codes
// without per-texel addressing.
pixelconvert::PixelFormat GetKitPixelFormat(int format);

// width > 0, height > 0 and one of the ten addressable formats.
bool IsValidImageFormatAndSize(int width, int height, int format);

// Bytes of one width x height level in any format (whole blocks, minimum sizes of bit-rate codes,
// 0 for codes without level data). Sizes that do not fit an int give INT_MAX; negative sizes 0.
int CalculateImageSize(int width, int height, int format);
// 1 + the largest floor(log2) of the three sizes, a size of 0 counting as -1.
int GetMipLevelCount(int width, int height, int depth);
// Bytes of levels 0 to level - 1 of a chain; 0 when a size is 0 or level <= 0.
int GetMipLevelOffset(int width, int height, int format, int level);
// Bytes of a full chain of width x height; 0 when a size is 0.
int GetMipChainSize(int width, int height, int format);
// Fills levels 1 on of a chain lying back to back at pixels (level 0 given), each level tightly
// packed with the slices of a volume one after the other; slices of volumes are averaged in pairs.
void BuildMipChain(uint8_t* pixels, int width, int height, int depth, int format);

// Copies rows of 4x4 blocks into an image of another width (destination rows
// ceil(destWidth / 4) blocks long); zeroPad clears the rest of the destination. Never writes
// outside ceil(destWidth / 4) x ceil(destHeight / 4) blocks.
void CopyBlockRows(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* dest, int destWidth,
                   int destHeight, bool zeroPad);
// DXT1 blocks into DXT5 blocks with an opaque alpha block; destination rows ceil(destWidth / 4)
// blocks long (blocks beyond them are not written).
void ExpandDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* dest, int destWidth);
