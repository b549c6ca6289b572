#pragma once
// The PNG/JPEG fuzz target's body: arbitrary bytes through LoadMemoryBufferIntoTexture into a texture
// of some starting layout, then every texel of the result read. Shared by the libFuzzer target and
// the corpus test, which runs the seeds on every compiler.
//
// Input: one byte of set-up (bits 0-1 compression mode, bit 2 mipmapped, bits 3-5 the starting
// texture), then the file.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/Texture2D.h"

namespace ImageFileFuzz
{
// Files may declare sides up to 10000 with a few bytes; decoding them is what the tests do. The
// fuzzer skips declared sizes above a million texels, which would spend its time filling blocks.
const uint64_t kMaxDeclaredTexels = 1u << 20;

struct QuietJPEGErrors
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

inline void JumpOnJPEGError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<QuietJPEGErrors*>(cinfo->err)->jump, 1);
}

inline void IgnoreJPEGMessage(j_common_ptr) {}

// Width x height a JPEG header declares, 0 when there is no readable header.
inline uint64_t JPEGDeclaredTexels(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    QuietJPEGErrors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = &JumpOnJPEGError;
    errors.pub.output_message = &IgnoreJPEGMessage;
    volatile uint64_t texels = 0;
    if (setjmp(errors.jump) == 0)
    {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, (unsigned long)size);
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
            texels = (uint64_t)cinfo.image_width * (uint64_t)cinfo.image_height;
    }
    jpeg_destroy_decompress(&cinfo);
    return texels;
}

inline uint64_t PNGDeclaredTexels(const uint8_t* data, size_t size)
{
    if (size < 24)
        return 0;
    const auto be32 = [&](size_t at) {
        return (uint64_t)data[at] << 24 | (uint64_t)data[at + 1] << 16 | (uint64_t)data[at + 2] << 8 | data[at + 3];
    };
    return be32(16) * be32(20);
}

inline int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t setup = data[0];
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    if (PNGDeclaredTexels(file, fileSize) > kMaxDeclaredTexels || JPEGDeclaredTexels(file, fileSize) > kMaxDeclaredTexels)
        return 0;

    static const int kStart[8][3] = {{0, 0, kTexFormatARGB32}, {3, 2, kTexFormatARGB32}, {16, 16, kTexFormatRGB24},
                                     {8, 8, kTexFormatRGBA32}, {1, 1, kTexFormatAlpha8}, {4, 4, kTexFormatDXT5},
                                     {8, 4, kTexFormatDXT1},   {64, 64, kTexFormatARGB32}};
    const int* start = kStart[(setup >> 3) & 7];
    const int mode = setup & 3;
    const bool mipmapped = (setup & 4) != 0;

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool supportsDXT = caps.supportsDXT;
    caps.supportsDXT = (setup & 0x40) != 0;
    Texture2D texture;
    texture.CreateImage(start[0], start[1], start[2], mipmapped ? Texture2D::kMipmapMask : 0);
    if (!LoadMemoryBufferIntoTexture(texture, file, fileSize, mode == 3 ? 0 : mode, (setup & 0x80) != 0))
        __builtin_trap();
    caps.supportsDXT = supportsDXT;

    // A loaded texture always has a picture: the file's or the error image.
    if (texture.GetImageWidth() < 1 || texture.GetImageHeight() < 1)
        __builtin_trap();
    const uint8_t* texels = texture.GetRawImageData(0);
    if (texels != nullptr)
    {
        unsigned sum = 0;
        const size_t bytes = (size_t)texture.GetCompleteImageSize();
        for (size_t i = 0; i < bytes; ++i)
            sum += texels[i];
        volatile unsigned sink = sum;
        (void)sink;
    }
    return 0;
}
} // namespace ImageFileFuzz
