/*
 * Answers the questions an upload has to settle before it touches OpenGL. A constant table turns a
 * format number into GL enums, and the predicates beside it sort out formats that take another
 * route. The upload check combines both with the image size arithmetic to refuse bad input, and
 * the fit then picks the source level and upload size by plain calculation, without GL calls. The
 * one mutable state is the decoder pointer, which must be set before an upload that needs CPU
 * decoding.
 */
#include "Runtime/Gfx/GL/TextureFormatsGL.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/Image.h"

namespace
{
const GLTextureFormat kNoFormat = {};
// The format number is the row index, so inserting or removing a row shifts every later format.
// Compressed rows leave the last two columns 0, and callers use that to tell them from
// uncompressed ones.
const GLTextureFormat kFormats[38] = {
    {},
    {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {GL_RGB, GL_SRGB8_EXT, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_SRGB8_ALPHA8_EXT, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_SRGB8_ALPHA8_EXT, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8},
    {},
    {GL_RGB, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB, GL_SRGB8_EXT, GL_BGR, GL_UNSIGNED_BYTE},
    {GL_ALPHA16, GL_ALPHA16, GL_ALPHA, GL_UNSIGNED_SHORT},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0},
    {GL_RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {}, {}, {}, {}, {}, {}, {}, {}, // 14-21
    {}, {}, {}, {}, {}, {}, {}, {}, // 22-29
    {}, {}, {}, {}, {}, {}, {}, // 30-36: no OpenGL form here
    {GL_RGBA, GL_SRGB8_ALPHA8_EXT, GL_BGRA, GL_UNSIGNED_BYTE},
};

TextureLevelDecompressor* s_Decompressor = nullptr;
} // namespace

const GLTextureFormat& GetGLTextureFormat(int32_t format)
{
    // Negative numbers and numbers from 38 up share the empty row, so callers test for a zero
    // field instead of checking the range.
    return format >= 0 && format < 38 ? kFormats[format] : kNoFormat;
}

bool IsDXTFormat(int32_t format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

bool IsConvertedForUpload(int32_t format)
{
    return format == kTexFormatARGBFloat;
}

bool IsDecodedForUpload(int32_t format)
{
    return format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 || format == kTexFormatETC2_RGBA8;
}

bool CheckTextureUpload(const char* kind, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                        int32_t format, int32_t mipCount)
{
    if (width < 1 || height < 1 || width > kMaxTextureDimension || height > kMaxTextureDimension)
    {
        ErrorStringFormat("%s upload refused: size %dx%d is out of range", kind, width, height);
        return false;
    }
    if (GetGLTextureFormat(format).internalFormat == 0 && !IsConvertedForUpload(format) && !IsDecodedForUpload(format))
    {
        ErrorStringFormat("%s upload refused: texture format %d has no device form", kind, format);
        return false;
    }
    const int32_t fullChain = GetMipLevelCount(width, height, 1);
    if (mipCount < 1 || mipCount > fullChain)
    {
        ErrorStringFormat("%s upload refused: %d mip levels for a %dx%d texture (1 to %d)", kind, mipCount, width,
                          height, fullChain);
        return false;
    }
    // A chain too large for the size arithmetic is refused with it.
    const int needed = GetMipLevelOffset(width, height, format, mipCount);
    // The offset of the level after the last is the size of the whole chain, hence the call with
    // mipCount as the level.
    if (data == nullptr || needed == INT32_MAX || (uint64_t)dataSize < (uint64_t)needed)
    {
        ErrorStringFormat("%s upload refused: %dx%d format %d with %d mip levels needs %llu bytes, %llu given", kind,
                          width, height, format, mipCount, (unsigned long long)needed,
                          (unsigned long long)(data != nullptr ? dataSize : 0));
        return false;
    }
    return true;
}

TextureFitResult FitTextureToMemory(int32_t skipMipLevels, int32_t format, int32_t uploadFormat, int32_t mipCount,
                                    bool compressed, int32_t width, int32_t height, int32_t maxTextureSize,
                                    float memoryMB, uint64_t usedBytes)
{
    TextureFitResult r;
    if (skipMipLevels < 0)
        skipMipLevels = 0;
    r.lastLevel = mipCount - 1;
    // Past the last level nothing changes (and shifts stay within the word).
    if (skipMipLevels > r.lastLevel)
        skipMipLevels = r.lastLevel > 0 ? r.lastLevel : 0;
    // A 16x16 texture with 3 levels to skip would start at 2x2, so the skip drops to 2 and the
    // upload starts at 4x4.
    if (compressed)
        while (skipMipLevels > 0 && ((width >> skipMipLevels) < 4 || (height >> skipMipLevels) < 4))
            --skipMipLevels;
    r.firstLevel = skipMipLevels;
    r.sourceOffset = (uint64_t)GetMipLevelOffset(width, height, format, r.firstLevel);
    const int32_t w = std::max(width >> r.firstLevel, 1), h = std::max(height >> r.firstLevel, 1);
    r.sourceWidth = r.uploadWidth = w;
    r.sourceHeight = r.uploadHeight = h;
    r.uploadBytes = (uint64_t)CalculateImageSize(w, h, uploadFormat);
    // The levels below the first add 1/4 + 1/16 + ... of its size, which is close to one third.
    if (mipCount > 1)
        r.uploadBytes += r.uploadBytes / 3;

    const int64_t used = (int64_t)(usedBytes / 1024);
    // Works in KB: with 256 MB in total and 64 MB used, (262144 - 65536) * 0.4 allows 78643 KB.
    // The floor of 1 on the next line keeps the limit positive once memory is overspent.
    const double left = ((double)memoryMB * 1024.0 - (double)used) * 0.4;
    const int64_t allowed = left > 1.0 ? (int64_t)left : 1;
    int64_t needed = (int64_t)(r.uploadBytes / 1024);
    if (maxTextureSize < 1)
        maxTextureSize = 1;
    while (r.uploadWidth > maxTextureSize || r.uploadHeight > maxTextureSize ||
           (needed > allowed && format != kTexFormatAlpha8))
    {
        // The loop gives up here, so a result of 4x4 or less may still exceed a limit.
        if (r.uploadWidth <= 4 && r.uploadHeight <= 4)
            break;
        ConsolePrintf("Texture2D %ix%i won't fit, reducing size (needed mem=%i used mem=%i allowedmem=%i)\n",
                      r.uploadWidth, r.uploadHeight, (int)needed, (int)used, (int)allowed);
        r.reduced = true;
        if (r.firstLevel < r.lastLevel)
        {
            // The offset must grow by the current level's size before that size is halved. Once
            // the last stored level is reached the source stays put and only the upload size
            // shrinks, which leaves the caller to scale the pixels.
            r.sourceOffset += (uint64_t)CalculateImageSize(r.sourceWidth, r.sourceHeight, format);
            r.sourceWidth = r.sourceWidth > 1 ? r.sourceWidth / 2 : 1;
            r.sourceHeight = r.sourceHeight > 1 ? r.sourceHeight / 2 : 1;
            ++r.firstLevel;
        }
        r.uploadWidth = r.uploadWidth > 1 ? r.uploadWidth / 2 : 1;
        r.uploadHeight = r.uploadHeight > 1 ? r.uploadHeight / 2 : 1;
        r.uploadBytes /= 4;
        needed /= 4;
    }
    return r;
}

void SetTextureLevelDecompressor(TextureLevelDecompressor* decompressor)
{
    s_Decompressor = decompressor;
}

TextureLevelDecompressor* GetTextureLevelDecompressor()
{
    return s_Decompressor;
}
