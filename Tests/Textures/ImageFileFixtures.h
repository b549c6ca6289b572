#pragma once
// PNG and JPEG files made with libpng and libjpeg themselves, with the texels a decoder must give
// for them, for the image-coding tests and the seeds of their fuzz target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace ImageFileFixtures
{
// One texel as 8-bit red, green, blue, alpha.
struct RGBA
{
    uint8_t r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct PNGSpec
{
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    bool transparency = false; // tRNS: alpha per palette entry, or the colour key of grey / RGB
    double gamma = 0.0;        // gAMA chunk when above 0
};

// A file and the picture's texels, top row first, as 8-bit samples before any gamma correction.
struct PNGFixture
{
    std::vector<uint8_t> bytes;
    std::vector<RGBA> topFirst;
};

inline void AppendToVector(png_structp png, png_bytep data, png_size_t size)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + size);
}

inline void FlushNothing(png_structp) {}

// Samples of texel (x, y) channel c of a file with the given bit depth: spread over the range.
inline unsigned SampleAt(int x, int y, int c, int bitDepth)
{
    const unsigned max = (1u << bitDepth) - 1;
    return (unsigned)(x * 37 + y * 91 + c * 53 + x * y * 7) % (max + 1);
}

inline uint8_t To8Bit(unsigned sample, int bitDepth)
{
    if (bitDepth == 16)
        return (uint8_t)(sample >> 8);
    return (uint8_t)(sample * 255 / ((1u << bitDepth) - 1));
}

inline int ChannelsOf(int colorType)
{
    switch (colorType)
    {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1; // palette index
    }
}

inline PNGFixture MakePNG(const PNGSpec& spec)
{
    PNGFixture fixture;
    const int channels = ChannelsOf(spec.colorType);
    const int depth = spec.bitDepth;
    const unsigned maxSample = (1u << depth) - 1;

    // The palette (16 entries at most for low depths) with a falling alpha table.
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        const int entries = (int)maxSample + 1 < 256 ? (int)maxSample + 1 : 256;
        for (int i = 0; i < entries; ++i)
        {
            palette.push_back(png_color{(png_byte)(i * 29 + 3), (png_byte)(255 - i * 13), (png_byte)(i * 71)});
            paletteAlpha.push_back((png_byte)(255 - i * 17));
        }
    }
    // The colour key: the sample value of texel (0, 0).
    png_color_16 key{};
    key.red = (png_uint_16)SampleAt(0, 0, 0, depth);
    key.green = (png_uint_16)SampleAt(0, 0, 1, depth);
    key.blue = (png_uint_16)SampleAt(0, 0, 2, depth);
    key.gray = (png_uint_16)SampleAt(0, 0, 0, depth);

    // Rows of samples and the texels they mean.
    std::vector<std::vector<uint8_t>> rows((size_t)spec.height);
    for (int y = 0; y < spec.height; ++y)
    {
        std::vector<uint8_t>& row = rows[(size_t)y];
        row.assign((size_t)spec.width * (size_t)channels * 2 + 8, 0);
        for (int x = 0; x < spec.width; ++x)
        {
            unsigned s[4];
            for (int c = 0; c < channels; ++c)
            {
                s[c] = SampleAt(x, y, c, depth);
                if (spec.colorType == PNG_COLOR_TYPE_PALETTE && s[c] >= palette.size())
                    s[c] %= (unsigned)palette.size();
            }
            // Pack the samples: low depths fill bytes from the high bits.
            for (int c = 0; c < channels; ++c)
            {
                const size_t index = (size_t)x * (size_t)channels + (size_t)c;
                if (depth < 8)
                {
                    const size_t bit = index * (size_t)depth;
                    row[bit / 8] |= (uint8_t)(s[c] << (8 - depth - (int)(bit % 8)));
                }
                else if (depth == 8)
                    row[index] = (uint8_t)s[c];
                else
                {
                    row[index * 2] = (uint8_t)(s[c] >> 8);
                    row[index * 2 + 1] = (uint8_t)s[c];
                }
            }
            RGBA t{};
            switch (spec.colorType)
            {
                case PNG_COLOR_TYPE_GRAY:
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    t.r = t.g = t.b = To8Bit(s[0], depth);
                    t.a = spec.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? To8Bit(s[1], depth) : 255;
                    if (spec.transparency && spec.colorType == PNG_COLOR_TYPE_GRAY && s[0] == key.gray)
                        t.a = 0;
                    break;
                case PNG_COLOR_TYPE_PALETTE:
                    t.r = palette[s[0]].red, t.g = palette[s[0]].green, t.b = palette[s[0]].blue;
                    t.a = spec.transparency ? paletteAlpha[s[0]] : 255;
                    break;
                default:
                    t.r = To8Bit(s[0], depth), t.g = To8Bit(s[1], depth), t.b = To8Bit(s[2], depth);
                    t.a = channels == 4 ? To8Bit(s[3], depth) : 255;
                    if (spec.transparency && channels == 3 && s[0] == key.red && s[1] == key.green && s[2] == key.blue)
                        t.a = 0;
                    break;
            }
            fixture.topFirst.push_back(t);
        }
    }
    std::vector<png_bytep> rowPointers;
    for (std::vector<uint8_t>& row : rows)
        rowPointers.push_back(row.data());

    // Nothing with a destructor is made after setjmp: an error's longjmp skips no clean-up.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fixture.bytes.clear();
        return fixture;
    }
    png_set_write_fn(png, &fixture.bytes, &AppendToVector, &FlushNothing);
    png_set_IHDR(png, info, (png_uint_32)spec.width, (png_uint_32)spec.height, depth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), (int)palette.size());
    if (spec.transparency)
    {
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, paletteAlpha.data(), (int)paletteAlpha.size(), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (spec.gamma > 0.0)
        png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fixture;
}

// An 8-bit RGBA PNG of the given texels (top row first), written plainly with libpng.
inline std::vector<uint8_t> MakeRGBAPNG(int width, int height, const std::vector<RGBA>& topFirst, int compression = 6)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, &AppendToVector, &FlushNothing);
    png_set_compression_level(png, compression);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(topFirst.data() + (size_t)y * (size_t)width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A JPEG (quality 100, no chroma subsampling) of samples given top row first, components per
// texel in the colour space: JCS_GRAYSCALE 1, JCS_RGB 3, JCS_CMYK 4.
inline std::vector<uint8_t> MakeJPEG(int width, int height, int components, J_COLOR_SPACE space,
                                     const std::vector<uint8_t>& samples)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + (size_t)cinfo.next_scanline * (size_t)width * (size_t)components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> result(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return result;
}

// Decodes a PNG with libpng's simplified reader into 8-bit RGBA, top row first; also gives the
// file's colour type.
inline bool ReadBackPNG(const std::vector<uint8_t>& bytes, int& width, int& height, int& colorType,
                        std::vector<RGBA>& texels)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    colorType = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_RGBA;
    width = (int)image.width;
    height = (int)image.height;
    texels.resize((size_t)width * (size_t)height);
    return png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr) != 0;
}
} // namespace ImageFileFixtures
