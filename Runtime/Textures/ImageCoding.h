#pragma once
// PNG and JPEG bytes into textures and images (libpng, libjpeg), and images out as PNG bytes.
//
// Row order: a texture's first stored row is the bottom of the picture, so the decoders write the
// file's first (top) row into the destination's last row, and the encoder writes an image's last
// row first.
//
// Decoded layouts: PNG of any colour type gives ARGB32 texels (a, r, g, b), or RGBA32 (r, g, b, a)
// when the texels are to be compressed; grey becomes (l, l, l), palettes and low bit depths expand
// to 8 bits, 16 bits reduce to 8, a transparency chunk becomes alpha, no alpha gives 255. A gamma
// chunk is corrected for a screen gamma of 2.0 (only when 2.0 x file gamma is more than 0.05 from 1).
// JPEG with 3 or 1 components gives RGB24 (r, g, b) or (l, l, l), or RGBA32 with alpha 255 when
// compressing; other component counts (CMYK) are refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"

class ImageView;
class Texture2D;

// Where a decoder writes its texels. Asked once, after the header, with the file's size and the
// layout the decoder writes; it makes room and returns a view of that size and layout. The decoder
// refuses (fails) a view without pixels, of another size or format, or with rows too short, so a
// destination that could not make room never gets rows written past its memory.
class ImageDecodeDestination
{
public:
    virtual bool Prepare(int width, int height, int format, ImageView& view) = 0;

protected:
    ~ImageDecodeDestination() = default;
};

// True when the bytes were a whole image of that kind and all its rows went into the destination.
// PNG format: ARGB32 or RGBA32; JPEG format: RGB24 or RGBA32 (any other is refused). Bytes without
// the format's signature fail quietly (the other decoder is tried); errors of the library inside a
// file are logged with its message.
bool DecodePNGImage(const void* bytes, size_t size, int format, ImageDecodeDestination& destination);
bool DecodeJPEGImage(const void* bytes, size_t size, int format, ImageDecodeDestination& destination);

// A destination that is a plain Image, reformatted to the file's size and layout.
class Image;
class ImageDecodeIntoImage : public ImageDecodeDestination
{
public:
    explicit ImageDecodeIntoImage(Image& image) : m_Image(image) {}
    bool Prepare(int width, int height, int format, ImageView& view) override;

private:
    Image& m_Image;
};

// LoadMemoryBufferIntoTexture compression modes.
enum TextureLoadCompression : int
{
    kTextureLoadUncompressed = 0,
    kTextureLoadCompressDXT = 1,
    kTextureLoadCompressDXTDithered = 2,
};

// Decodes into the texture: re-created at the file's size when its size or format is not the
// layout above (DXT1 for JPEG / DXT5 for PNG when compressing), keeping its mip setting. When
// compressing, the texels go to an RGBA32 scratch buffer (the whole mip chain's room when the
// texture has mipmaps) handed out in scratch, which the caller frees with FreeDecodeScratch.
// False when the bytes are not such an image, when the texture could not be re-created at the
// file's size or offers no writable pixels of that size.
bool DecodePNGIntoTexture(Texture2D& texture, const void* bytes, size_t size, bool compress, uint8_t*& scratch);
bool DecodeJPEGIntoTexture(Texture2D& texture, const void* bytes, size_t size, bool compress, uint8_t*& scratch);
void FreeDecodeScratch(uint8_t*& scratch);

// JPEG, then PNG; when both fail the texture becomes the 8 x 8 RGB24 error image. Compression
// (DXT, dithered by mode 2) only when the device supports DXT. makeUnreadable drops the pixels
// after upload for good. The texture is then uploaded (mip levels rebuilt for plain formats).
// Always true.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* bytes, size_t size, int compressionMode,
                                 bool makeUnreadable);

// Appends the image as a PNG file (RGB for RGB24 and RGB565 views, else RGBA; compression level 1)
// to out. True when out is not empty afterwards; false on a libpng error or an image without
// pixels. out keeps whatever was appended.
bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& out);
// EncodeImageToPNG, then the bytes written to path; true only when both succeed.
bool EncodeImageToPNGFile(const ImageView& image, const std::string& path);

// The download script calls (WWW.texture, WWW.LoadImageIntoTexture) decode through
// LoadMemoryBufferIntoTexture; the texture module installs them.
void InstallImageDecodingHooks();
