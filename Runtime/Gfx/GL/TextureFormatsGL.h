#pragma once
// How texture formats reach OpenGL: the upload table, the byte sizes every upload is checked
// against, and the fit of a texture into the video memory the device may still use.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxTextureTypes.h"

// Texture format numbers the device knows (as stored in data).
enum GfxTextureFormat : int32_t
{
    kGfxTexAlpha8 = 1,
    kGfxTexARGB4444 = 2,
    kGfxTexRGB24 = 3,
    kGfxTexRGBA32 = 4,
    kGfxTexARGB32 = 5,
    kGfxTexARGBFloat = 6,
    kGfxTexRGB565 = 7,
    kGfxTexBGR24 = 8,
    kGfxTexAlpha16 = 9,
    kGfxTexDXT1 = 10,
    kGfxTexDXT3 = 11,
    kGfxTexDXT5 = 12,
    kGfxTexRGBA4444 = 13,
};

struct GLTextureFormat
{
    uint32_t internalFormat = 0; // 0: no OpenGL form
    uint32_t internalFormatSRGB = 0;
    uint32_t format = 0; // 0 for compressed formats
    uint32_t type = 0;
};

// The table row of a format; an all-zero row for formats without an OpenGL form.
const GLTextureFormat& GetGLTextureFormat(int32_t format);
bool IsDXTFormat(int32_t format);
// Bytes of a 4x4 block (DXT) or 0.
int32_t GetGfxBlockBytes(int32_t format);
// Bytes per pixel of an uncompressed format with an OpenGL form; 0 otherwise.
int32_t GetGfxBytesPerPixel(int32_t format);
// Bytes of one width x height level; 0 for an unknown format or a size below 1.
uint64_t GetGfxLevelBytes(int32_t width, int32_t height, int32_t format);
// Bytes of mipCount levels from width x height down (halving, never below 1).
uint64_t GetGfxMipChainBytes(int32_t width, int32_t height, int32_t format, int32_t mipCount);
// Levels of a full chain for the size.
int32_t GetGfxFullMipCount(int32_t width, int32_t height);

// Checks what a caller hands to a 2D upload before anything is uploaded: a size of 1 to
// kMaxTextureDimension each way, a known format, a mip count of 1 to the full chain, and data holding
// the whole chain. Logs and returns false otherwise.
enum { kMaxTextureDimension = 16384 };
bool CheckTextureUpload(const char* kind, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                        int32_t format, int32_t mipCount);

struct TextureFitResult
{
    int32_t firstLevel = 0;   // first source level uploaded
    int32_t lastLevel = 0;    // last source level
    int32_t uploadWidth = 0;  // size of the first uploaded level
    int32_t uploadHeight = 0;
    int32_t sourceWidth = 0;  // size of the first source level uploaded
    int32_t sourceHeight = 0;
    uint64_t uploadBytes = 0;
    uint64_t sourceOffset = 0; // bytes of the skipped source levels
    bool reduced = false;
};

// Chooses the levels to upload: skipMipLevels from the top (fewer for compressed data that would
// fall below 4x4), then halves while the size exceeds maxTextureSize or, except for Alpha8, the
// upload needs more than 40% of the memory left (memoryMB total, usedBytes counted), printing
// "Texture2D %ix%i won't fit, ..." each time.
TextureFitResult FitTextureToMemory(int32_t skipMipLevels, int32_t format, int32_t uploadFormat, int32_t mipCount,
                                    bool compressed, int32_t width, int32_t height, int32_t maxTextureSize,
                                    float memoryMB, uint64_t usedBytes);

// Scales an uncompressed level (nearest sample) to another size.
void ScaleTextureLevel(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                       int32_t width, int32_t height, int32_t bytesPerPixel);
// RGBM-encoded RGBA32 pixels to plain colour in place: each colour channel becomes
// min(255, c * a * 8 / 255), alpha 255.
void DecodeRGBMPixels(uint8_t* rgba, size_t pixelCount);
