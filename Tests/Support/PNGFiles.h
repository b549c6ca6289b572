/*
 * Decodes a PNG in the format its header gives, then looks up single pixels in the packed buffer;
 * callers check ok before reading any.
 */
#pragma once
// PNG files read back whole (the screenshot tests check what the writer stored).
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct DecodedPNG
{
    bool ok = false;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels; // rows top-down, as stored
};

inline DecodedPNG DecodePNG(const std::string& path)
{
    DecodedPNG out;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    out.channels = PNG_IMAGE_PIXEL_CHANNELS(image.format);
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows packed without padding, which PixelAt's offset relies on.
    out.ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    return out;
}

struct RGB
{
    uint8_t r, g, b;
    bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline RGB PixelAt(const DecodedPNG& png, int x, int yFromTop)
{
    // Needs x and yFromTop in range and at least three channels: width 10, 4 channels, pixel (3,
    // 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = png.pixels.data() + ((size_t)yFromTop * png.width + x) * png.channels;
    return RGB{p[0], p[1], p[2]};
}
