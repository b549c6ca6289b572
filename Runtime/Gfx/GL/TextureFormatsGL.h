#pragma once
// How texture formats reach OpenGL: the upload table, the check of what callers hand to an upload,
// and the fit of a texture into the video memory the device may still use. Byte sizes of levels
// and chains come from the image size arithmetic (Runtime/Gfx/Image.h).
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"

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
// Uncompressed formats with no OpenGL form that uploads convert to RGBA32 first.
bool IsConvertedForUpload(int32_t format);
// Block-compressed formats with no OpenGL form here that uploads always decode to RGBA32 with the
// installed CPU decoder (ETC2).
bool IsDecodedForUpload(int32_t format);

// Checks what a caller hands to a 2D upload before anything is uploaded: a size of 1 to
// kMaxTextureDimension each way, a format with an OpenGL form (or one converted for upload), a mip
// count of 1 to the full chain, and data holding the whole chain. Logs and returns false otherwise.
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

