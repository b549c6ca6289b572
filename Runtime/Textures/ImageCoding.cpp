/*
 * Decodes PNG and JPEG bytes into images or textures and encodes images as PNG. A decoder reads
 * the header, asks an ImageDecodeDestination for memory of that size, checks what it got and then
 * writes the rows bottom-up. For textures the destination is either level 0 itself or, when
 * compressing, a scratch buffer that LoadMemoryBufferIntoTexture turns into DXT blocks afterwards.
 * That function tries JPEG, then PNG, and falls back to an error picture.
 * InstallImageDecodingHooks connects it to WWW downloads.
 */
#include "Runtime/Textures/ImageCoding.h"

#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/JPEGMemorySource.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureBlockCodec.h"

// libpng and libjpeg report errors by longjmp. Every function below that calls setjmp keeps its
// state in a record owned by its caller and constructs no C++ object with a destructor itself, so
// a jump skips no clean-up; the caller frees what the record holds.

namespace
{
// The decoders' destination must have the file's size and layout, or the rows would land outside
// its memory.
bool DestinationFits(const ImageView& view, int width, int height, int format)
{
    // Size and format must match exactly, but rows may be longer than needed, since DestinationRow
    // steps by the view's own row bytes.
    return view.HasPixels() && view.GetWidth() == width && view.GetHeight() == height && view.GetFormat() == format &&
           view.GetRowBytes() >= GetRowBytesFromWidthAndFormat(width, format);
}

// With 4 rows, file row 0 goes to stored row 3 and file row 3 to stored row 0.
uint8_t* DestinationRow(const ImageView& view, int fileRow)
{
    // The file's first row is the picture's top: the destination's last row.
    return view.GetData() + (size_t)(view.GetHeight() - 1 - fileRow) * (size_t)view.GetRowBytes();
}

// ---------------------------------------------------------------------------------------------
// PNG decoding

const png_byte kPNGSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Lives in DecodePNGImage, outside the function that calls setjmp, so what is stored here before a
// jump still has its value afterwards. Plain locals changed after setjmp would not be reliable.
struct PNGReadState
{
    const uint8_t* next = nullptr;
    size_t remaining = 0;
    int format = 0;
    ImageDecodeDestination* destination = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageView view;
    png_bytep* rows = nullptr;
};

// libpng requires an error handler that does not return, so the jump back to the setjmp in ReadPNG
// ends the decode.
void ReportPNGReadError(png_structp png, png_const_charp message)
{
    ErrorStringFormat("PNG decoding failed: %s", message);
    png_longjmp(png, 1);
}

void IgnorePNGWarning(png_structp, png_const_charp) {}

void ReadPNGBytes(png_structp png, png_bytep out, png_size_t count)
{
    PNGReadState& state = *static_cast<PNGReadState*>(png_get_io_ptr(png));
    const size_t n = count < state.remaining ? count : state.remaining;
    if (n > 0)
        std::memcpy(out, state.next, n);
    state.next += n;
    state.remaining -= n;
    // The callback cannot report a short read, so running out is an error: a request for 8 bytes
    // with 3 left copies 3, clears 5 and jumps away.
    if (n < count)
    {
        // libpng takes the buffer as filled: never leave it bytes from an earlier read.
        std::memset(out + n, 0, count - n);
        png_error(png, "the data ends inside the file");
    }
}

bool ReadPNG(PNGReadState& state)
{
    png_structp png = state.png;
    png_infop info = state.info;
    // Has to precede the first call that can fail, as the error handler jumps here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &state, &ReadPNGBytes);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

    // These settings bring the different kinds of file to four 8-bit channels: 16-bit samples are
    // cut to 8, small ones unpacked, palette and grey widened to RGB, and transparency entries
    // turned into alpha. They have to be made before png_read_update_info, which fixes the row
    // layout.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (state.format == kTexFormatARGB32)
    {
        // Both calls are needed: the swap moves an alpha from the file to the front, and the
        // filler puts 255 there for files without one.
        png_set_swap_alpha(png);
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    else
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);

    // libpng leaves the samples alone when 2.0 x file gamma is within 0.05 of 1.
    double fileGamma = 0.0;
    // A file gamma of 0.5 gives 1 and changes nothing, while 0.45455 gives 0.909 and is corrected.
    // Files without the entry are left as they are.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);

    // Gives 7 for interlaced files and 1 otherwise. Each pass fills in more pixels of the same
    // rows, so the rows must persist between passes.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Keeps width * 4 and the casts to int below within range, so it has to come before Prepare is
    // given the size.
    if (width > (png_uint_32)INT_MAX / 4 || height >= (1u << 30))
        png_error(png, "image too large");
    // png_read_rows writes this many bytes to each row, so a larger layout would run past the four
    // bytes per pixel that the destination is checked for.
    if (png_get_rowbytes(png, info) != (size_t)width * 4)
        png_error(png, "unexpected row layout");
    if (!state.destination->Prepare((int)width, (int)height, state.format, state.view) ||
        !DestinationFits(state.view, (int)width, (int)height, state.format))
        return false;

    // Stored in the state at once, so the caller can free it even if a later call jumps.
    state.rows = static_cast<png_bytep*>(
        KAVRA_MALLOC_NULL(kMemTempAlloc, (size_t)height * sizeof(png_bytep)));
    if (state.rows == nullptr)
        png_error(png, "out of memory for row pointers");
    for (png_uint_32 i = 0; i < height; ++i)
        state.rows[i] = DestinationRow(state.view, (int)i);
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, state.rows, nullptr, height);
    // Reads what follows the pixels; an error there fails the decode although the rows are already
    // written.
    png_read_end(png, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// JPEG decoding

struct JPEGErrorManager
{
    // Must stay the first member: libjpeg hands back a pointer to it, which is cast to the whole
    // record to reach jump.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void ExitOnJPEGError(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    ErrorStringFormat("JPEG decoding failed: %s", message);
    longjmp(reinterpret_cast<JPEGErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (data cut short, corrupt entropy data) decode on; they go to the log, not stderr.
void LogJPEGMessage(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    WarningStringFormat("JPEG data: %s", message);
}

struct JPEGReadState
{
    const void* bytes = nullptr;
    size_t size = 0;
    int format = 0;
    ImageDecodeDestination* destination = nullptr;
    jpeg_decompress_struct cinfo;
    JPEGErrorManager error;
    bool created = false;
    ImageView view;
};

bool ReadJPEG(JPEGReadState& state)
{
    j_decompress_ptr cinfo = &state.cinfo;
    // The error manager and the jump target are set before jpeg_create_decompress, since that call
    // can already report an error.
    cinfo->err = jpeg_std_error(&state.error.pub);
    state.error.pub.error_exit = &ExitOnJPEGError;
    state.error.pub.output_message = &LogJPEGMessage;
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_decompress(cinfo);
    // Set only once creation has returned, so that after an earlier failure the caller does not
    // destroy a record that was not set up.
    state.created = true;
    SetJPEGMemorySource(cinfo, state.bytes, state.size);
    jpeg_read_header(cinfo, TRUE);
    jpeg_start_decompress(cinfo);

    const JDIMENSION width = cinfo->output_width;
    const JDIMENSION height = cinfo->output_height;
    const int components = cinfo->output_components;
    const uint64_t stride = (uint64_t)width * (uint64_t)components;
    if (stride == 0 || stride > (uint64_t)INT_MAX || width > (JDIMENSION)INT_MAX / 4 || height > (JDIMENSION)INT_MAX)
        return false;
    // Grey or RGB only; a four-channel file is refused here, without a message.
    if (components != 1 && components != 3)
        return false;
    // One row, taken from libjpeg's image pool, so it is released with the decompressor however
    // this function ends.
    JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, (JDIMENSION)stride, 1);

    if (!state.destination->Prepare((int)width, (int)height, state.format, state.view) ||
        !DestinationFits(state.view, (int)width, (int)height, state.format))
        return false;

    const bool rgba = state.format == kTexFormatRGBA32;
    while (cinfo->output_scanline < height)
    {
        // Read before the next call, which advances output_scanline.
        const JDIMENSION line = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, buffer, 1) != 1)
            return false;
        const JSAMPLE* in = buffer[0];
        uint8_t* out = DestinationRow(state.view, (int)line);
        // Equal layouts are copied. Otherwise grey is repeated in the three colour channels and
        // RGBA32 gets alpha 255: a grey 40 becomes 40, 40, 40, 255.
        if (components == 3 && !rgba)
            std::memcpy(out, in, (size_t)stride);
        else
        {
            for (JDIMENSION x = 0; x < width; ++x, in += components)
            {
                const uint8_t r = in[0];
                const uint8_t g = components == 3 ? in[1] : in[0];
                const uint8_t b = components == 3 ? in[2] : in[0];
                *out++ = r;
                *out++ = g;
                *out++ = b;
                if (rgba)
                    *out++ = 0xFF;
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PNG encoding

struct PNGWriteState
{
    dynamic_array<uint8_t>* out = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    const Image* image = nullptr;
    png_bytep* rows = nullptr;
};

void ReportPNGWriteError(png_structp png, png_const_charp message)
{
    ErrorStringFormat("PNG encoding failed: %s", message);
    png_longjmp(png, 1);
}

void AppendPNGBytes(png_structp png, png_bytep data, png_size_t count)
{
    dynamic_array<uint8_t>& out = *static_cast<PNGWriteState*>(png_get_io_ptr(png))->out;
    const size_t needed = out.size() + count;
    // Growth is requested and checked first, so lack of memory ends in png_error, and the insert
    // then fits the capacity already there.
    if (needed > out.capacity())
        out.reserve(needed);
    if (needed > out.capacity())
        png_error(png, "out of memory for the encoded bytes");
    out.insert(out.end(), data, data + count);
}

void FlushNothing(png_structp) {}

bool WritePNG(PNGWriteState& state, int colorType)
{
    png_structp png = state.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &state, &AppendPNGBytes, &FlushNothing);
    // The fastest deflate level, at the cost of larger output.
    png_set_compression_level(png, 1);
    const Image& image = *state.image;
    png_set_IHDR(png, state.info, (png_uint_32)image.GetWidth(), (png_uint_32)image.GetHeight(), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, state.info);
    png_write_image(png, state.rows);
    png_write_end(png, state.info);
    return true;
}
} // namespace

bool DecodePNGImage(const void* bytes, size_t size, int format, ImageDecodeDestination& destination)
{
    // The size test guards the eight signature bytes read next. Other formats return false without
    // a log entry, which lets callers try one decoder after another.
    if (bytes == nullptr || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) != 0)
        return false;
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32)
        return false;
    PNGReadState state;
    state.next = static_cast<const uint8_t*>(bytes);
    state.remaining = size;
    state.format = format;
    state.destination = &destination;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &ReportPNGReadError, &IgnorePNGWarning);
    if (state.png == nullptr)
        return false;
    state.info = png_create_info_struct(state.png);
    const bool ok = state.info != nullptr && ReadPNG(state);
    // Runs on success and failure alike, since ReadPNG frees nothing itself.
    png_destroy_read_struct(&state.png, state.info != nullptr ? &state.info : nullptr, nullptr);
    if (state.rows != nullptr)
        KAVRA_FREE(kMemTempAlloc, state.rows);
    return ok;
}

bool DecodeJPEGImage(const void* bytes, size_t size, int format, ImageDecodeDestination& destination)
{
    // Bytes that do not start with a JPEG marker are another format: no library message for them.
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    if (format != kTexFormatRGB24 && format != kTexFormatRGBA32)
        return false;
    // The state holds libjpeg's records (large): on the heap, not the stack.
    JPEGReadState* state = KAVRA_NEW(JPEGReadState, kMemTempAlloc)();
    state->bytes = bytes;
    state->size = size;
    state->format = format;
    state->destination = &destination;
    const bool ok = ReadJPEG(*state);
    if (state->created)
        jpeg_destroy_decompress(&state->cinfo);
    KAVRA_DELETE(state, kMemTempAlloc);
    return ok;
}

bool ImageDecodeIntoImage::Prepare(int width, int height, int format, ImageView& view)
{
    if (!m_Image.Reformat(width, height, format))
        return false;
    // The view shares the image's pixels, so it is good only until the image is reformatted or
    // destroyed.
    view = m_Image;
    return true;
}

bool EncodeImageToPNG(const ImageView& view, dynamic_array<uint8_t>& out)
{
    if (!view.HasPixels())
    {
        ErrorStringFormat("Cannot encode an image of %dx%d in format %d as PNG", view.GetWidth(), view.GetHeight(),
                          view.GetFormat());
        return false;
    }
    // RGB24 and RGB565 carry no alpha and go out as RGB; other formats are converted to RGBA32.
    const bool rgb = view.GetFormat() == kTexFormatRGB24 || view.GetFormat() == kTexFormatRGB565;
    Image image(view.GetWidth(), view.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    if (!image.HasPixels())
        return false;
    image.BlitImage(view, kImageBlitCopy);

    // The rows from the image's last to its first: the picture's top first in the file.
    std::vector<png_bytep> rows((size_t)image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
        rows[(size_t)y] = image.GetData() + (size_t)(image.GetHeight() - 1 - y) * (size_t)image.GetRowBytes();

    if (out.capacity() < 4096)
        out.reserve(4096);
    PNGWriteState state;
    state.out = &out;
    state.image = &image;
    state.rows = rows.data();
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ReportPNGWriteError, &IgnorePNGWarning);
    if (state.png == nullptr)
        return false;
    state.info = png_create_info_struct(state.png);
    const bool ok = state.info != nullptr && WritePNG(state, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
    png_destroy_write_struct(&state.png, state.info != nullptr ? &state.info : nullptr);
    // The PNG is appended to whatever out held before, and a failed encode can leave part of a
    // file there, so callers have to go by the return value.
    return ok && !out.empty();
}

bool EncodeImageToPNGFile(const ImageView& image, const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    // Reached only with a complete encoding, so a failed one leaves the file at path alone.
    return WriteBytesToFile(bytes.data(), (int64_t)bytes.size(), path);
}

// ---------------------------------------------------------------------------------------------
// Textures

namespace
{
// Rows of the 8 x 8 error image from the first stored row (the picture's bottom) up: R red, W white.
const char* const kErrorImageRows[8] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

bool IsDXTFormat(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// RGBA32 room for level 0, or for the whole chain when the texture has mipmaps; null when the size
// checks fail or there is no memory.
uint8_t* AllocateDecodeScratch(int width, int height, bool mipChain)
{
    // The casts turn a negative size into a huge one for the limits to refuse: -1 becomes
    // 0xFFFFFFFF. A product of 2^27 texels, such as 16384 x 8192, is already too many.
    const uint64_t texels = (uint64_t)(uint32_t)width * (uint64_t)(uint32_t)height;
    if ((uint32_t)width > 0xFFFFFFFCu || (uint32_t)height > 0xFFFFFFFCu || texels > UINT32_MAX || texels >= (1u << 27))
        return nullptr;
    const int levels = mipChain ? GetMipLevelCount(width, height, 1) : 1;
    // Summed in 64 bits so that the limit test cannot itself wrap. A 4 x 2 image with a chain
    // takes 32 + 8 + 4 = 44 bytes.
    uint64_t bytes = 0;
    for (int k = 0; k < levels; ++k)
    {
        const uint64_t w = (uint64_t)(width >> k > 0 ? width >> k : 1);
        const uint64_t h = (uint64_t)(height >> k > 0 ? height >> k : 1);
        bytes += w * h * 4;
        if (bytes > UINT32_MAX)
            return nullptr;
    }
    // To be released through FreeDecodeScratch, which passes the same memory label.
    return static_cast<uint8_t*>(MallocWithLabel((size_t)bytes, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory,
                                                 __FILE__, __LINE__));
}

// The texture as a decoder's destination: re-created at the file's size and the target format when
// it differs, keeping its mip setting; then its level 0, or (compressing) an RGBA32 scratch buffer.
// A failed re-creation fails the decode, so rows never go into the old, differently sized block.
class TextureDestination : public ImageDecodeDestination
{
public:
    // scratch is the caller's variable: the buffer outlives this object and is the caller's to
    // free, also after a failed decode. It has to be null on entry, as Prepare overwrites it.
    TextureDestination(Texture2D& texture, int target, bool compress, uint8_t*& scratch)
        : m_Texture(texture), m_Target(target), m_Compress(compress), m_Scratch(scratch)
    {
    }

    bool Prepare(int width, int height, int format, ImageView& view) override
    {
        if (m_Texture.GetImageWidth() != width || m_Texture.GetImageHeight() != height ||
            m_Texture.GetTextureFormat() != m_Target)
        {
            const int flags = m_Texture.IsMipmapped() ? Texture2D::kMipmapMask : 0;
            if (!m_Texture.CreateImage(width, height, m_Target, flags, 1))
                return false;
        }
        if (!m_Compress)
            return m_Texture.GetWriteImageView(view, 0, 0);
        m_Scratch = AllocateDecodeScratch(width, height, m_Texture.IsMipmapped());
        if (m_Scratch == nullptr)
        {
            ErrorStringObjectFormat(m_Texture.GetInstanceID(), "No room to compress an image of %dx%d", width, height);
            return false;
        }
        view = ImageView(width, height, width * 4, format, m_Scratch);
        return true;
    }

private:
    Texture2D& m_Texture;
    int m_Target;
    bool m_Compress;
    uint8_t*& m_Scratch;
};

void StoreErrorImage(Texture2D& texture)
{
    if (!texture.CreateImage(8, 8, kTexFormatRGB24, 0, 1))
        return;
    uint8_t* texels = texture.GetRawImageData(0);
    if (texels == nullptr)
        return;
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* t = texels + (y * 8 + x) * 3;
            const bool red = kErrorImageRows[y][x] == 'R';
            t[0] = 255;
            t[1] = red ? 0 : 255;
            t[2] = red ? 0 : 255;
        }
    }
}

// Compresses level 0 from the scratch and, with a mip chain, the chain built in the scratch level
// by level.
void CompressDecodedTexels(Texture2D& texture, uint8_t* scratch, bool dither)
{
    const int width = texture.GetImageWidth();
    const int height = texture.GetImageHeight();
    const int format = texture.GetTextureFormat();
    uint8_t* blocks = texture.GetRawImageData(0);
    if (blocks == nullptr)
        return;
    const bool alpha = format == kTexFormatDXT5;
    CompressImageDXT(width, height, scratch, blocks, alpha, dither);
    if (!texture.IsMipmapped())
        return;
    // The scratch has room for these levels because AllocateDecodeScratch counted them for a
    // texture with mipmaps.
    BuildMipChain(scratch, width, height, 1, kTexFormatRGBA32);
    const int levels = texture.CountDataMipmaps();
    for (int k = 1; k < levels; ++k)
    {
        const int w = width >> k > 0 ? width >> k : 1;
        const int h = height >> k > 0 ? height >> k : 1;
        // The offsets differ by format: an 8 x 8 level 0 takes 256 bytes in the scratch but 32 as
        // DXT1.
        CompressImageDXT(w, h, scratch + GetMipLevelOffset(width, height, kTexFormatRGBA32, k),
                         blocks + GetMipLevelOffset(width, height, format, k), alpha, dither);
    }
}
} // namespace

bool DecodePNGIntoTexture(Texture2D& texture, const void* bytes, size_t size, bool compress, uint8_t*& scratch)
{
    // When compressing, the decoder delivers RGBA32 to the scratch and the texture becomes DXT5,
    // which keeps alpha; otherwise ARGB32 is decoded directly into the texture.
    TextureDestination destination(texture, compress ? kTexFormatDXT5 : kTexFormatARGB32, compress, scratch);
    return DecodePNGImage(bytes, size, compress ? kTexFormatRGBA32 : kTexFormatARGB32, destination);
}

bool DecodeJPEGIntoTexture(Texture2D& texture, const void* bytes, size_t size, bool compress, uint8_t*& scratch)
{
    // JPEG has no alpha, so DXT1 and RGB24 suffice. The compressing path still decodes to RGBA32,
    // the layout the scratch uses.
    TextureDestination destination(texture, compress ? kTexFormatDXT1 : kTexFormatRGB24, compress, scratch);
    return DecodeJPEGImage(bytes, size, compress ? kTexFormatRGBA32 : kTexFormatRGB24, destination);
}

void FreeDecodeScratch(uint8_t*& scratch)
{
    if (scratch != nullptr)
        FreeWithLabel(scratch, kMemNewDelete);
    // Cleared so that a second call does nothing, as happens at the end of
    // LoadMemoryBufferIntoTexture after a failed decode.
    scratch = nullptr;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* bytes, size_t size, int compressionMode,
                                 bool makeUnreadable)
{
    // Without DXT support on the device the compressing modes load plain texels.
    const int compress = GetGraphicsCaps().supportsDXT ? compressionMode : kTextureLoadUncompressed;
    uint8_t* scratch = nullptr;
    if (!DecodeJPEGIntoTexture(texture, bytes, size, compress != 0, scratch))
    {
        // A JPEG decode can fail after its scratch was allocated; the buffer must go before the
        // PNG attempt stores another pointer there.
        FreeDecodeScratch(scratch);
        if (!DecodePNGIntoTexture(texture, bytes, size, compress != 0, scratch))
        {
            FreeDecodeScratch(scratch);
            StoreErrorImage(texture);
        }
    }
    // A compressing decode succeeded when the texture is DXT now: its texels wait in the scratch.
    if (scratch != nullptr && IsDXTFormat(texture.GetTextureFormat()))
        CompressDecodedTexels(texture, scratch, compress == kTextureLoadCompressDXTDithered);
    FreeDecodeScratch(scratch);
    // Plain formats get their mip levels rebuilt from level 0; DXT ones were compressed level by level.
    texture.Apply(true, makeUnreadable);
    // Also true when neither decoder took the bytes and the error picture was stored instead.
    return true;
}

void InstallImageDecodingHooks()
{
    WWWTextureHooks& hooks = GetWWWTextureHooks();
    hooks.createTexture = [](WWW& www, bool readable, bool nonReadable) -> Object* {
        Object* object = Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
        Texture2D* texture = dynamic_cast<Texture2D*>(object);
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->PostLoad(kPostLoadCreated);
        // A download that may not be read yet gives no bytes, and so the error image.
        const uint8_t* data = readable ? www.GetData() : nullptr;
        // With null and size 0 both decoders refuse, which leads to the error picture.
        const size_t size = data != nullptr ? www.GetSize() : 0;
        LoadMemoryBufferIntoTexture(*texture, data, size, kTextureLoadUncompressed, nonReadable);
        return texture;
    };
    hooks.loadImageIntoTexture = [](WWW& www, Object& object) {
        // The cast is unchecked, so the caller has to pass a Texture2D.
        Texture2D& texture = static_cast<Texture2D&>(object);
        // A DXT texture stays compressed where the device supports it, as DXT1 for a JPEG and DXT5
        // for a PNG, even if it was DXT3 before.
        const int mode = IsDXTFormat(texture.GetTextureFormat()) ? kTextureLoadCompressDXTDithered : kTextureLoadUncompressed;
        const uint8_t* data = www.GetData();
        LoadMemoryBufferIntoTexture(texture, data, data != nullptr ? www.GetSize() : 0, mode, false);
    };
    hooks.asTexture2D = [](Object* object) -> Object* { return dynamic_cast<Texture2D*>(object); };
}
