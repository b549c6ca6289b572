/*
 * Writes an uncompressed image to disk through libpng, flipping its bottom-up rows on the way.
 * WriteImageAsPNG rejects unsuitable images before it touches the disk, then gathers the row
 * pointers, the file and the libpng structs in one PNGWriteState for Encode to work on. A libpng
 * error while encoding jumps back into Encode, which returns false, so success and failure both
 * reach the same cleanup in WriteImageAsPNG.
 */
#include "Runtime/Textures/ImagePNG.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/Image.h"

namespace
{
void ReportPNGError(png_structp png, png_const_charp message)
{
    ErrorStringFormat("PNG encoding failed: %s", message);
    // libpng requires that an error handler does not return; while encoding, this lands at the
    // setjmp in Encode, whose frame is still live.
    png_longjmp(png, 1);
}

void IgnorePNGWarning(png_structp, png_const_charp) {}

// Everything the encoder touches after setjmp lives here, so a longjmp leaves no C++ object half
// done on the stack.
struct PNGWriteState
{
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

bool Encode(PNGWriteState& state, const ImageView& image, int colorType)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_init_io(state.png, state.file);
    png_set_IHDR(state.png, state.info, (png_uint_32)image.GetWidth(), (png_uint_32)image.GetHeight(), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    png_write_image(state.png, state.rows.data());
    png_write_end(state.png, nullptr);
    return true;
}
} // namespace

bool WriteImageAsPNG(const ImageView& image, const std::string& path)
{
    int colorType = -1;
    switch (image.GetFormat())
    {
        case kTexFormatRGB24: colorType = PNG_COLOR_TYPE_RGB; break;
        case kTexFormatRGBA32: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
        case kTexFormatAlpha8: colorType = PNG_COLOR_TYPE_GRAY; break;
        default: break;
    }
    if (colorType < 0 || !image.HasPixels())
    {
        ErrorStringFormat("Cannot write '%s' as PNG: image %dx%d in format %d", path.c_str(), image.GetWidth(),
                          image.GetHeight(), image.GetFormat());
        return false;
    }
    // Computed in 64 bits so a large width cannot wrap. Padded rows are fine: five RGB24 pixels
    // need 15 bytes, so a 16-byte row passes.
    const int64_t minRowBytes = (int64_t)image.GetWidth() * GetBytesFromTextureFormat(image.GetFormat());
    if (image.GetRowBytes() < minRowBytes)
    {
        ErrorStringFormat("Cannot write '%s' as PNG: rows of %d bytes hold no %d pixels", path.c_str(), image.GetRowBytes(),
                          image.GetWidth());
        return false;
    }

    PNGWriteState state;
    state.rows.resize((size_t)image.GetHeight());
    // Points at the pixels instead of copying them. With height 4 and 16-byte rows, y = 0 takes
    // offset 48 and y = 3 takes offset 0.
    for (int y = 0; y < image.GetHeight(); ++y)
        state.rows[(size_t)y] = image.GetData() + (size_t)(image.GetHeight() - 1 - y) * (size_t)image.GetRowBytes();

    state.file = std::fopen(path.c_str(), "wb");
    if (state.file == nullptr)
    {
        ErrorStringFormat("Cannot open '%s' for writing", path.c_str());
        return false;
    }
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ReportPNGError, &IgnorePNGWarning);
    if (state.png != nullptr)
        state.info = png_create_info_struct(state.png);
    bool ok = state.info != nullptr && Encode(state, image, colorType);
    png_destroy_write_struct(state.png != nullptr ? &state.png : nullptr, state.info != nullptr ? &state.info : nullptr);
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    // Closing also has to come before the removal below.
    if (std::fclose(state.file) != 0)
        ok = false;
    if (!ok)
    {
        ErrorStringFormat("Writing '%s' as PNG failed", path.c_str());
        std::remove(path.c_str());
    }
    return ok;
}
