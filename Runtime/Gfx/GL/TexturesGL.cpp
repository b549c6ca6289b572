// The OpenGL device's textures: texture IDs mapped to GL names, 2D, region, cube-map and 3D uploads
// with the format table, CPU decompression where the driver cannot take the data, the fit into
// video memory, and deletion.
#include "Runtime/Gfx/GL/GfxDeviceGL.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryReports.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/TextureFormatsGL.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/ImageColorOperations.h"

namespace
{
const void* MemoryKey(TextureID texture)
{
    // The ID is only reinterpreted as a key for the allocation records. It is not an address, and
    // registering and unregistering must derive it the same way.
    return reinterpret_cast<const void*>((uintptr_t)texture);
}

// Compressed formats without a GL form here or a CPU decoder (ETC2 is decoded for upload).
bool IsCpuOnlyCompressedFormat(int32_t format)
{
    // The gaps are deliberate boundaries: 37 has a row in the format table, and numbers outside
    // these ranges are left to CheckTextureUpload.
    return (format >= 30 && format <= 36) || (format >= 38 && format <= 40) || (format >= 48 && format <= 59);
}

// Whether GL holds storage of this size (and compression) at the level of the bound texture.
bool HasMatchingStorage(GLenum target, int32_t level, int32_t width, int32_t height, bool compressed)
{
    // The zeros matter: if a query writes nothing, the size compares unequal to any real level and
    // the caller falls back to a full upload.
    GLint w = 0, h = 0, isCompressed = 0;
    gGL.glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
    gGL.glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &h);
    gGL.glGetTexLevelParameteriv(target, level, GL_TEXTURE_COMPRESSED, &isCompressed);
    return w == width && h == height && (isCompressed != 0) == compressed;
}

void SetUnpackDefaults()
{
    // Level data is tightly packed. With GL's default alignment of 4, a 3 texel wide RGB row of 9
    // bytes would be read as 12 and the following rows would come out skewed.
    gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Decodes a block-compressed level into width x height RGBA32 texels in scratch. The decoder writes
// whole 4 x 4 blocks, so it decodes into padded rows first and the rows are then closed up.
void DecodeLevelToRGBA32(TextureLevelDecompressor* decompressor, int32_t format, const uint8_t* source,
                         size_t sourceBytes, int32_t width, int32_t height, std::vector<uint8_t>& scratch)
{
    // Rounds up to whole blocks: 5 becomes 8, 2 becomes 4, and 8 stays 8.
    const int32_t paddedWidth = (width + 3) & ~3, paddedHeight = (height + 3) & ~3;
    scratch.resize((size_t)paddedWidth * paddedHeight * 4);
    decompressor(format, width, height, sourceBytes, source, paddedWidth, paddedHeight, scratch.data());
    // Row 0 is already in place. At width 5, row 1 moves from byte 32 to byte 20, and its 20 bytes
    // overlap their new place, so memmove is required. Going from the top down keeps a row from
    // being overwritten before it has moved.
    if (paddedWidth != width)
        for (int32_t y = 1; y < height; ++y)
            std::memmove(&scratch[(size_t)y * width * 4], &scratch[(size_t)y * paddedWidth * 4], (size_t)width * 4);
    // Shrinking keeps the front of the buffer, so this drops the leftover padding and the extra
    // rows.
    scratch.resize((size_t)width * height * 4);
}

// A tightly packed level of an uncompressed format converted into RGBA32 (width x height x 4 bytes).
void ConvertLevelToRGBA32(const uint8_t* source, int32_t width, int32_t height, int32_t format, uint8_t* rgba)
{
    // The caller must have sized rgba to width * height * 4 beforehand; unlike
    // DecodeLevelToRGBA32, nothing is allocated here.
    ImageView target(width, height, width * 4, kTexFormatRGBA32, rgba);
    target.BlitImage(ImageView(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                               const_cast<uint8_t*>(source)),
                     kImageBlitCopy);
}

// Point-samples a tightly packed level to another size. Alpha16 has no per-texel view; same-format
// point sampling only moves whole texels, so the converter is told it as one 16-bit channel.
void ScaleLevel(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* dest, int32_t width,
                int32_t height, int32_t format)
{
    // Row strides are computed as width * bpp, so this works for uncompressed formats only;
    // block-compressed levels must be decoded first.
    const int32_t bpp = GetBytesFromTextureFormat(format);
    if (format != kTexFormatAlpha16)
    {
        ImageView target(width, height, width * bpp, format, dest);
        target.BlitImage(ImageView(sourceWidth, sourceHeight, sourceWidth * bpp, format, const_cast<uint8_t*>(source)),
                         kImageBlitPointScale);
        return;
    }
    const pixelconvert::PixelFormat alpha16 = {16, pixelconvert::kPixelLuminance, 0, 0, 0, 0xFFFF};
    pixelconvert::Surface to{width, height, width * bpp, alpha16, dest};
    pixelconvert::Surface from{sourceWidth, sourceHeight, sourceWidth * bpp, alpha16, const_cast<uint8_t*>(source)};
    pixelconvert::Blit(to, from, pixelconvert::kBlitPoint);
}
} // namespace

// Returns the registered GL name, or generates and registers one. glGenTextures only reserves a
// name; the texture object comes into being at its first bind, which is why UploadTexture2D asks
// glIsTexture and does not rely on the name alone.
uint32_t GfxDeviceGL::GetOrCreateGLTextureName(TextureID texture)
{
    const intptr_t registered = GetNativeTextureID(texture);
    if (registered != 0)
        return (uint32_t)registered;
    GLuint name = 0;
    gGL.glGenTextures(1, &name);
    RegisterNativeTexture(texture, (intptr_t)name);
    return name;
}

intptr_t GfxDeviceGL::GetNativeTexturePointer(TextureID texture)
{
    return GetNativeTextureID(texture);
}

// Moves the duty to restore the binding. Clearing the other guard's target turns its destructor
// into a no-op, so the restore happens once. A binding already held by this guard would be
// overwritten without being restored, so assign only to an idle one.
GfxDeviceGL::TextureBindingGuard& GfxDeviceGL::TextureBindingGuard::operator=(TextureBindingGuard&& other) noexcept
{
    m_Target = other.m_Target;
    m_Previous = other.m_Previous;
    m_PreviousUnit = other.m_PreviousUnit;
    other.m_Target = 0;
    return *this;
}

GfxDeviceGL::TextureBindingGuard::~TextureBindingGuard()
{
    if (m_Target == 0)
        return;
    // The binding is restored while the upload unit is still active. Switching units first would
    // put the previous texture on the wrong unit.
    gGL.glBindTexture(m_Target, m_Previous);
    if (m_PreviousUnit >= 0 && gGL.glActiveTextureARB != nullptr)
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB + m_PreviousUnit);
}

// Binds the texture on unit 0 and returns a guard that puts back the earlier binding and active
// unit. The caller must keep the guard in a named variable for as long as it issues GL calls on
// the texture, because its destructor rebinds the old one.
GfxDeviceGL::TextureBindingGuard GfxDeviceGL::BindTextureForUpload(uint32_t target, uint32_t name)
{
    TextureBindingGuard guard;
    GLint unit = GL_TEXTURE0_ARB;
    if (gGL.glActiveTextureARB != nullptr)
    {
        gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
        // Bindings belong to a unit, so unit 0 has to be active before the previous binding is
        // queried below.
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        guard.m_PreviousUnit = unit - GL_TEXTURE0_ARB;
    }
    // Targets other than cube map and 3D are treated as 2D, so a new target needs its own case
    // here or the guard would restore the wrong binding.
    const GLenum binding = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP
                           : target == GL_TEXTURE_3D     ? GL_TEXTURE_BINDING_3D
                                                         : GL_TEXTURE_BINDING_2D;
    GLint previous = 0;
    gGL.glGetIntegerv(binding, &previous);
    guard.m_Target = target;
    guard.m_Previous = (uint32_t)previous;
    gGL.glBindTexture(target, name);
    return guard;
}

// Drops the byte record of a texture from the sorted list, the running total and the external
// allocation records together. Without a record it does nothing, so uploads can call it for a
// texture that is new.
void GfxDeviceGL::ForgetTextureMemory(TextureID texture)
{
    auto it = std::lower_bound(m_TextureBytes.begin(), m_TextureBytes.end(), texture,
                               [](const TextureMemoryEntry& e, TextureID t) { return e.texture < t; });
    if (it == m_TextureBytes.end() || it->texture != texture)
        return;
    // The total is adjusted before the erase, which invalidates the iterator.
    m_TextureBytesTotal -= it->bytes;
    m_TextureBytes.erase(it);
    UnregisterExternalAllocation(MemoryKey(texture), __FILE__, __LINE__);
}

// Replaces the record of a texture, so repeated uploads do not add up in the total that later
// feeds FitTextureToMemory. The insert position is searched for after the old entry is gone, and
// inserting there keeps the list sorted by ID, as both binary searches require.
void GfxDeviceGL::RememberTextureMemory(TextureID texture, uint64_t bytes)
{
    ForgetTextureMemory(texture);
    auto it = std::lower_bound(m_TextureBytes.begin(), m_TextureBytes.end(), texture,
                               [](const TextureMemoryEntry& e, TextureID t) { return e.texture < t; });
    m_TextureBytes.insert(it, TextureMemoryEntry{texture, bytes});
    m_TextureBytesTotal += bytes;
    RegisterExternalAllocation(MemoryKey(texture), (size_t)bytes, nullptr, __FILE__, __LINE__);
}

// Validates the input, decides whether levels go up as stored, decoded or converted, lets
// FitTextureToMemory pick the starting level and size, then sends one level per pass. The refusals
// come before the old memory record and GL object are touched, so a refused upload leaves the
// texture as it was.
void GfxDeviceGL::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                  int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                  uint32_t uploadFlags, int32_t skipMipLevels, int32_t usageMode, int32_t colorSpace)
{
    if (dimension != kTexDimension2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    if (IsCpuOnlyCompressedFormat(format))
    {
        // No decoder for these in this player: nothing to upload.
        ErrorStringFormat("Texture2D upload refused: texture format %d cannot be decoded", format);
        return;
    }
    if (!CheckTextureUpload("Texture2D", data, dataSize, width, height, format, mipCount))
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Mode 2 takes effect only on devices with at most two texture units; otherwise usage is 0 and
    // no RGBM decoding happens on the CPU.
    const int32_t usage = usageMode == 2 && caps.maxTextureUnits <= 2 ? 2 : 0;
    const bool dxt = IsDXTFormat(format);
    TextureLevelDecompressor* decompressor = GetTextureLevelDecompressor();
    // DXT data is also decoded on drivers that support it when the pixels themselves are needed,
    // for RGBM, or when the colour space is 2.
    const bool decompress = (dxt && (!caps.supportsDXT || usage == 2 || colorSpace == 2)) || IsDecodedForUpload(format);
    if (decompress && decompressor == nullptr)
    {
        ErrorStringFormat("Texture2D upload refused: format %d needs a CPU decoder and none is installed", format);
        return;
    }
    const bool convert = IsConvertedForUpload(format);
    const int32_t uploadFormat = decompress || convert ? (int32_t)kTexFormatRGBA32 : format;
    // False for DXT data that gets decoded, which frees the fit from the 4x4 limit when skipping
    // levels.
    const bool compressed = dxt && !decompress;
    const GLTextureFormat& gl = GetGLTextureFormat(uploadFormat);
    // Some table rows hold the same value in both columns, RGB565 for one, so those formats get
    // the same storage in each colour space.
    const GLenum internalFormat = colorSpace == 1 || colorSpace == 2 ? gl.internalFormatSRGB : gl.internalFormat;
    // RGBM decoding needs the pixels as RGBA32 bytes.
    const bool decodeRGBM = usage == 2 && (uploadFormat == kTexFormatRGBA32 || uploadFormat == kTexFormatARGB32);

    const TextureFitResult fit = FitTextureToMemory(skipMipLevels, format, uploadFormat, mipCount, compressed, width,
                                                    height, caps.maxTextureSize, caps.graphicsMemorySize,
                                                    m_TextureBytesTotal);

    // The texture exists when its own GL name (not the engine's ID) names a texture object.
    const intptr_t known = GetNativeTextureID(texture);
    // This has to be asked before the bind below, because binding a fresh name creates the object
    // and the answer would then be true every time.
    const bool existed = known != 0 && gGL.glIsTexture((GLuint)known) == GL_TRUE;
    ForgetTextureMemory(texture);
    const GLuint name = GetOrCreateGLTextureName(texture);
    const TextureBindingGuard bound = BindTextureForUpload(GL_TEXTURE_2D, name);
    SetUnpackDefaults();

    std::vector<uint8_t> scratch;
    std::vector<uint8_t> scaled;
    const uint8_t* source = data + fit.sourceOffset;
    // Two sizes are tracked: sw and sh walk the stored levels, uw and uh the levels GL receives.
    // They differ only if the fit ran out of stored levels.
    int32_t sw = fit.sourceWidth, sh = fit.sourceHeight;
    int32_t uw = fit.uploadWidth, uh = fit.uploadHeight;
    uint64_t uploaded = 0;
    for (int32_t level = fit.firstLevel; level <= fit.lastLevel; ++level)
    {
        // GL levels count from 0 whatever was skipped: with firstLevel 2, source level 2 becomes
        // GL level 0.
        const GLint glLevel = level - fit.firstLevel;
        const uint64_t sourceBytes = (uint64_t)CalculateImageSize(sw, sh, format);
        const uint8_t* pixels = source;
        int32_t pw = sw, ph = sh;
        if (decompress || decodeRGBM || convert)
        {
            scratch.resize((size_t)sw * sh * 4);
            if (decompress)
                DecodeLevelToRGBA32(decompressor, format, source, (size_t)sourceBytes, sw, sh, scratch);
            else
                ConvertLevelToRGBA32(source, sw, sh, format, scratch.data());
            // Runs after the level has become RGBA32 in scratch, since it rewrites the pixels in
            // place and is told that layout.
            if (usage == 2)
                DecodeRGBMPixels(sw, sh, scratch.data(), sw * 4, GetKitPixelFormat(kTexFormatRGBA32));
            pixels = scratch.data();
        }
        // Describes the bytes about to be sent, which may differ from uploadFormat: an ARGB32
        // level decoded from RGBM now lies in scratch as RGBA32. Passing the ARGB32 enums for it
        // would swap the channels.
        const int32_t pixelFormat = (decodeRGBM || convert) && !decompress ? (int32_t)kTexFormatRGBA32 : uploadFormat;
        const GLTextureFormat& pixelGL = GetGLTextureFormat(pixelFormat);
        // Applies to one level at most, because the sizes part only when firstLevel has reached
        // lastLevel. A single 4096x4096 level under a 2048 limit is sampled down to 2048x2048
        // here.
        if (!compressed && (uw != sw || uh != sh))
        {
            // The fit shrank past the stored levels: scale this one down.
            scaled.resize((size_t)uw * uh * GetBytesFromTextureFormat(pixelFormat));
            ScaleLevel(pixels, sw, sh, scaled.data(), uw, uh, pixelFormat);
            pixels = scaled.data();
            pw = uw;
            ph = uh;
        }
        // A compressed level that cannot shrink further is uploaded at its stored size.
        const int32_t levelWidth = compressed ? sw : pw, levelHeight = compressed ? sh : ph;
        const bool tiny = compressed && (levelWidth < 4 || levelHeight < 4);
        // A sub-image call can only fill storage that already exists with the same size and
        // compression. Bit 0 of the flags, a new texture, a compressed level under 4 texels on a
        // side or a mismatch therefore specifies the level anew.
        const bool full = (uploadFlags & 1) != 0 || !existed || tiny ||
                          !HasMatchingStorage(GL_TEXTURE_2D, glLevel, levelWidth, levelHeight, compressed);
        // Counts the bytes handed to GL, not those read: a 64x64 DXT1 level decoded to RGBA32
        // counts 16384 bytes although it is stored in 2048.
        const uint64_t levelBytes = (uint64_t)CalculateImageSize(levelWidth, levelHeight, compressed ? format : pixelFormat);
        if (compressed)
        {
            if (full)
                gGL.glCompressedTexImage2DARB(GL_TEXTURE_2D, glLevel, internalFormat, levelWidth, levelHeight, 0,
                                              (GLsizei)levelBytes, pixels);
            else
                gGL.glCompressedTexSubImage2DARB(GL_TEXTURE_2D, glLevel, 0, 0, levelWidth, levelHeight,
                                                 internalFormat, (GLsizei)levelBytes, pixels);
        }
        else if (full)
            gGL.glTexImage2D(GL_TEXTURE_2D, glLevel, (GLint)internalFormat, levelWidth, levelHeight, 0, pixelGL.format,
                             pixelGL.type, pixels);
        else
            gGL.glTexSubImage2D(GL_TEXTURE_2D, glLevel, 0, 0, levelWidth, levelHeight, pixelGL.format, pixelGL.type,
                                pixels);
        if (full)
            ++m_FullTextureUploads;
        else
            ++m_SubTextureUploads;
        uploaded += levelBytes;
        // Advances by the stored size, which is in the source format even when the level was
        // decoded or scaled.
        source += sourceBytes;
        // Each side stops at 1 on its own, so 8x2 goes to 4x1, 2x1 and 1x1.
        sw = sw > 1 ? sw / 2 : 1;
        sh = sh > 1 ? sh / 2 : 1;
        uw = uw > 1 ? uw / 2 : 1;
        uh = uh > 1 ? uh / 2 : 1;
    }
    // Sampling must not reach past the levels that were uploaded.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, fit.lastLevel - fit.firstLevel);
    RememberTextureMemory(texture, uploaded);
}

// Overwrites part of one level of a texture that already has a GL name. An unknown texture is
// ignored without a message, while bad arguments are logged.
void GfxDeviceGL::UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                        int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                        int32_t colorSpace)
{
    const intptr_t name = GetNativeTextureID(texture);
    if (name == 0)
        return;
    // Compressed rows have a zero format column, so they end up with bpp 0 and are refused below
    // together with formats that have no table row.
    const int32_t bpp = GetGLTextureFormat(format).format != 0 ? GetBytesFromTextureFormat(format) : 0;
    if (bpp == 0 || mipLevel < 0 || x < 0 || y < 0 || width < 1 || height < 1 || data == nullptr ||
        (uint64_t)dataSize < (uint64_t)width * (uint64_t)height * (uint64_t)bpp)
    {
        ErrorStringFormat("Texture region upload refused: %dx%d at (%d, %d) level %d, format %d, %llu bytes", width,
                          height, x, y, mipLevel, format, (unsigned long long)dataSize);
        return;
    }
    const TextureBindingGuard bound = BindTextureForUpload(GL_TEXTURE_2D, (GLuint)name);
    GLint levelWidth = 0, levelHeight = 0;
    gGL.glGetTexLevelParameteriv(GL_TEXTURE_2D, mipLevel, GL_TEXTURE_WIDTH, &levelWidth);
    gGL.glGetTexLevelParameteriv(GL_TEXTURE_2D, mipLevel, GL_TEXTURE_HEIGHT, &levelHeight);
    // The sum is taken in 64 bits so that a large x or y cannot wrap round and pass. A level
    // without storage reports 0x0, which refuses every region.
    if ((int64_t)x + width > levelWidth || (int64_t)y + height > levelHeight)
    {
        ErrorStringFormat("Texture region upload refused: %dx%d at (%d, %d) lies outside the %dx%d level %d", width,
                          height, x, y, levelWidth, levelHeight, mipLevel);
        return;
    }
    SetUnpackDefaults();
    const GLTextureFormat& gl = GetGLTextureFormat(format);
    gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.format, gl.type, data);
}

// Uploads six faces stored one after the other, each with its full chain of mipCount levels. No
// fit into memory takes place: levels go up at their stored sizes, and each is specified in full.
void GfxDeviceGL::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                    int32_t faceSize, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                    int32_t colorSpace)
{
    // One face is checked as a 2D texture against faceDataSize; the test that follows extends this
    // to all six.
    if (!CheckTextureUpload("Cubemap", data, faceDataSize, faceSize, faceSize, format, mipCount))
        return;
    if ((uint64_t)faceDataSize * 6 > (uint64_t)dataSize)
    {
        ErrorStringFormat("Cubemap upload refused: six faces of %llu bytes need more than the %llu given",
                          (unsigned long long)faceDataSize, (unsigned long long)dataSize);
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool dxt = IsDXTFormat(format);
    const bool decompress = (dxt && !caps.supportsDXT) || IsDecodedForUpload(format);
    TextureLevelDecompressor* decompressor = GetTextureLevelDecompressor();
    if (decompress && decompressor == nullptr)
    {
        ErrorStringFormat("Cubemap upload refused: format %d needs a CPU decoder and none is installed", format);
        return;
    }
    const bool convert = IsConvertedForUpload(format);
    const int32_t uploadFormat = decompress || convert ? (int32_t)kTexFormatRGBA32 : format;
    const GLTextureFormat& gl = GetGLTextureFormat(uploadFormat);
    const GLenum internalFormat = colorSpace == 1 || colorSpace == 2 ? gl.internalFormatSRGB : gl.internalFormat;

    ForgetTextureMemory(texture);
    const GLuint name = GetOrCreateGLTextureName(texture);
    const TextureBindingGuard bound = BindTextureForUpload(GL_TEXTURE_CUBE_MAP, name);
    SetUnpackDefaults();
    std::vector<uint8_t> scratch;
    uint64_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        // Each face starts at its own multiple of faceDataSize, so a face may hold more bytes than
        // its chain needs without shifting the next one.
        const uint8_t* source = data + faceDataSize * (size_t)face;
        int32_t size = faceSize;
        for (int32_t level = 0; level < mipCount; ++level)
        {
            const uint64_t sourceBytes = (uint64_t)CalculateImageSize(size, size, format);
            const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            if (dxt && !decompress)
                gGL.glCompressedTexImage2DARB(target, level, internalFormat, size, size, 0, (GLsizei)sourceBytes, source);
            else if (decompress || convert)
            {
                if (decompress)
                    DecodeLevelToRGBA32(decompressor, format, source, (size_t)sourceBytes, size, size, scratch);
                else
                {
                    // The converter writes into memory it is given, whereas DecodeLevelToRGBA32
                    // sizes scratch itself, so only this branch resizes.
                    scratch.resize((size_t)size * size * 4);
                    ConvertLevelToRGBA32(source, size, size, format, scratch.data());
                }
                gGL.glTexImage2D(target, level, (GLint)internalFormat, size, size, 0, gl.format, gl.type, scratch.data());
            }
            else
                gGL.glTexImage2D(target, level, (GLint)internalFormat, size, size, 0, gl.format, gl.type, source);
            ++m_FullTextureUploads;
            total += sourceBytes;
            source += sourceBytes;
            size = size > 1 ? size / 2 : 1;
        }
    }
    // GL's default maximum level is far above a real chain. With a partial chain and mipmapped
    // filtering the texture would count as incomplete without this limit.
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RememberTextureMemory(texture, total);
}

// Takes uncompressed formats only and sends them without conversion. A device without 3D textures
// skips the upload without a message; bad arguments are logged.
void GfxDeviceGL::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                  int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags)
{
    if (!GetGraphicsCaps().supports3DTextures || gGL.glTexImage3D == nullptr)
        return;
    const int32_t bpp = GetGLTextureFormat(format).format != 0 ? GetBytesFromTextureFormat(format) : 0;
    const int32_t fullChain = GetMipLevelCount(width, height, depth);
    uint64_t needed = 0;
    for (int32_t level = 0, w = width, h = height, d = depth; level < mipCount && bpp != 0; ++level)
    {
        // A level's bytes are its slice size times its depth: 4x4x4 RGBA32 with 3 levels needs 256
        // + 32 + 4 = 292 bytes.
        needed += (uint64_t)CalculateImageSize(w, h, format) * (uint64_t)d;
        w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1, d = d > 1 ? d / 2 : 1;
    }
    if (bpp == 0 || width < 1 || height < 1 || depth < 1 || width > 2048 || height > 2048 || depth > 2048 ||
        mipCount < 1 || mipCount > fullChain || data == nullptr || (uint64_t)dataSize < needed)
    {
        ErrorStringFormat("Texture3D upload refused: %dx%dx%d format %d with %d mip levels, %llu bytes given", width,
                          height, depth, format, mipCount, (unsigned long long)dataSize);
        return;
    }
    // Reached only after the checks, so a refused upload keeps the previous contents and their
    // memory record.
    ForgetTextureMemory(texture);
    const GLuint name = GetOrCreateGLTextureName(texture);
    const TextureBindingGuard bound = BindTextureForUpload(GL_TEXTURE_3D, name);
    SetUnpackDefaults();
    const GLTextureFormat& gl = GetGLTextureFormat(format);
    const uint8_t* source = data;
    for (int32_t level = 0, w = width, h = height, d = depth; level < mipCount; ++level)
    {
        gGL.glTexImage3D(GL_TEXTURE_3D, level, (GLint)gl.internalFormat, w, h, d, 0, gl.format, gl.type, source);
        ++m_FullTextureUploads;
        source += (size_t)w * h * d * bpp;
        w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1, d = d > 1 ? d / 2 : 1;
    }
    gGL.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RememberTextureMemory(texture, needed);
}

// Copies one level back into dest and returns true only if GL holds it in the size and format
// asked for and reported no error. The checks run from cheap argument tests to GL queries, and
// dest is not written until they have passed.
bool GfxDeviceGL::ReadbackTextureLevel(TextureID texture, int32_t dimension, int32_t face, int32_t level,
                                       int32_t width, int32_t height, int32_t format, uint8_t* dest, size_t destSize)
{
    const intptr_t name = GetNativeTextureID(texture);
    if (name == 0 || dest == nullptr || level < 0 || width < 1 || height < 1 ||
        gGL.glIsTexture((GLuint)name) != GL_TRUE)
        return false;
    GLenum bindTarget = GL_TEXTURE_2D, imageTarget = GL_TEXTURE_2D;
    if (dimension == kTexDimensionCube && face >= 0 && face < 6)
    {
        bindTarget = GL_TEXTURE_CUBE_MAP;
        imageTarget = (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
    }
    else if (dimension != kTexDimension2D || face != 0)
        return false;
    const bool dxt = IsDXTFormat(format);
    const GLTextureFormat& gl = GetGLTextureFormat(format);
    // Only a level stored as it was handed over reads back byte for byte: a converted,
    // decoded or shrunk upload does not.
    if (IsConvertedForUpload(format) || IsDecodedForUpload(format) || (!dxt && gl.format == 0) ||
        (dxt && gGL.glGetCompressedTexImageARB == nullptr))
        return false;
    // The exact byte count is fixed before GL writes anything, as the readback calls used here
    // take no buffer size.
    const uint64_t bytes = (uint64_t)CalculateImageSize(width, height, format);
    if (bytes == 0 || bytes > (uint64_t)destSize)
        return false;
    const TextureBindingGuard bound = BindTextureForUpload(bindTarget, (GLuint)name);
    if (!HasMatchingStorage(imageTarget, level, width, height, dxt))
        return false;
    GLint internal = 0;
    gGL.glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    // The upload may have used either column, depending on the colour space, so both are accepted.
    if ((GLenum)internal != gl.internalFormat && (GLenum)internal != gl.internalFormatSRGB)
        return false;
    // Clears errors left by earlier calls, so that the check at the end reflects this readback
    // alone.
    while (gGL.glGetError() != GL_NO_ERROR)
    {
    }
    if (dxt)
    {
        GLint stored = 0;
        gGL.glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &stored);
        // GL writes as many bytes as it has stored, so a different count would overrun dest or
        // leave it partly filled.
        if (stored < 0 || (uint64_t)stored != bytes)
            return false;
        gGL.glGetCompressedTexImageARB(imageTarget, level, dest);
    }
    else
    {
        // Rows must be written without padding, or the data would exceed the size checked against
        // destSize.
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        gGL.glGetTexImage(imageTarget, level, gl.format, gl.type, dest);
    }
    return gGL.glGetError() == GL_NO_ERROR;
}

void GfxDeviceGL::DeleteTexture(TextureID texture)
{
    const intptr_t name = GetNativeTextureID(texture);
    if (name == 0)
        return;
    // The memory record goes first, and the name is copied out while it is still registered.
    ForgetTextureMemory(texture);
    const GLuint glName = (GLuint)name;
    // GL may hand a deleted name out again, so a unit mirror that kept it could be mistaken for
    // holding a later texture. The mirrors store GL names, hence the comparison with glName and
    // not with the ID.
    gGL.glDeleteTextures(1, &glName);
    // GL unbinds a deleted texture: units that held it are unknown now.
    for (TextureUnitMirror& unit : m_TextureUnits)
        if (unit.texture == (int32_t)glName)
            unit.texture = -1;
    // After this the ID has no GL name: deleting it again does nothing, and a new upload generates
    // a fresh name.
    UnregisterNativeTexture(texture);
}
