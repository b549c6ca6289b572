// PNG and JPEG decoding into images (layouts, row order, gamma rule, refusals) and PNG encoding, on
// files made here with libpng and libjpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Textures/ImageFileFixtures.h"

using namespace ImageFileFixtures;

namespace
{
// Texel (x, row) of a decoded image as RGBA, whatever of the decoders' layouts it has.
RGBA TexelOf(const ImageView& image, int x, int row)
{
    // Rows are stepped by the image's own row size, not width times texel size, so a view with
    // padded rows is read correctly too.
    const uint8_t* p = image.GetData() + (size_t)row * (size_t)image.GetRowBytes();
    switch (image.GetFormat())
    {
        case kTexFormatARGB32: p += x * 4; return RGBA{p[1], p[2], p[3], p[0]};
        case kTexFormatRGBA32: p += x * 4; return RGBA{p[0], p[1], p[2], p[3]};
        // RGB24 stores no alpha, so 255 is filled in; ExpectPicture compares alpha exactly and its
        // opaque pictures then match.
        case kTexFormatRGB24: p += x * 3; return RGBA{p[0], p[1], p[2], 255};
        default: return RGBA{0, 0, 0, 0};
    }
}

// Serves as failure text and also as the compared value in the encoder round trip, where a
// mismatch then prints both texels in readable form.
std::string Describe(const RGBA& t)
{
    return "(" + std::to_string(t.r) + ", " + std::to_string(t.g) + ", " + std::to_string(t.b) + ", " +
           std::to_string(t.a) + ")";
}

// The decoded image holds the picture bottom row first: file row y is image row height - 1 - y.
void ExpectPicture(const ImageView& image, int width, int height, const std::vector<RGBA>& topFirst, int tolerance = 0)
{
    // These assertions leave only this helper, not the calling test, but they keep the loops from
    // reading an image that has no pixels or another size.
    ASSERT_TRUE(image.HasPixels());
    ASSERT_EQ(image.GetWidth(), width);
    ASSERT_EQ(image.GetHeight(), height);
    // Both loops stop at five mismatches, so a wholly wrong picture does not flood the output.
    int failures = 0;
    for (int y = 0; y < height && failures < 5; ++y)
    {
        for (int x = 0; x < width && failures < 5; ++x)
        {
            const RGBA want = topFirst[(size_t)y * (size_t)width + (size_t)x];
            // With a height of 3, file row 0 is looked up in image row 2 and file row 2 in image
            // row 0.
            const RGBA got = TexelOf(image, x, height - 1 - y);
            // The tolerance covers colour only; alpha must match exactly, even for lossy or
            // gamma-corrected pictures.
            const bool near = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                              std::abs(got.b - want.b) <= tolerance && got.a == want.a;
            if (!near)
            {
                ++failures;
                ADD_FAILURE() << "texel " << x << ", file row " << y << ": got " << Describe(got) << ", want "
                              << Describe(want);
            }
        }
    }
}

struct PNGCase
{
    const char* name;
    PNGSpec spec;
};

// The fields after the name are width, height, bits per sample, colour type, interlacing,
// transparency chunk and file gamma. Below 8 bits most widths end inside a byte: 19 texels of 1
// bit take 3 bytes with only 3 bits used in the last, so a decoder that unpacks whole bytes
// without regard to the width goes wrong there.
const PNGCase kPNGCases[] = {
    {"rgb 8", {3, 2, 8, PNG_COLOR_TYPE_RGB}},
    {"rgba 8", {5, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA}},
    {"grey 8", {7, 3, 8, PNG_COLOR_TYPE_GRAY}},
    {"grey 1", {19, 3, 1, PNG_COLOR_TYPE_GRAY}},
    {"grey 2", {9, 5, 2, PNG_COLOR_TYPE_GRAY}},
    {"grey 4", {11, 2, 4, PNG_COLOR_TYPE_GRAY}},
    {"grey with alpha 8", {6, 6, 8, PNG_COLOR_TYPE_GRAY_ALPHA}},
    {"grey 16", {4, 3, 16, PNG_COLOR_TYPE_GRAY}},
    {"rgb 16", {5, 3, 16, PNG_COLOR_TYPE_RGB}},
    {"rgba 16", {3, 5, 16, PNG_COLOR_TYPE_RGB_ALPHA}},
    {"grey with alpha 16", {4, 4, 16, PNG_COLOR_TYPE_GRAY_ALPHA}},
    {"palette 8", {13, 4, 8, PNG_COLOR_TYPE_PALETTE}},
    {"palette 4 with tRNS", {9, 7, 4, PNG_COLOR_TYPE_PALETTE, false, true}},
    {"palette 2 with tRNS", {10, 3, 2, PNG_COLOR_TYPE_PALETTE, false, true}},
    {"palette 1", {17, 2, 1, PNG_COLOR_TYPE_PALETTE}},
    {"palette 8 with tRNS", {16, 16, 8, PNG_COLOR_TYPE_PALETTE, false, true}},
    {"rgb 8 with colour key", {6, 5, 8, PNG_COLOR_TYPE_RGB, false, true}},
    {"rgb 16 with colour key", {6, 5, 16, PNG_COLOR_TYPE_RGB, false, true}},
    {"grey 8 with colour key", {8, 4, 8, PNG_COLOR_TYPE_GRAY, false, true}},
    {"grey 2 with colour key", {8, 4, 2, PNG_COLOR_TYPE_GRAY, false, true}},
    {"interlaced rgba 8", {9, 7, 8, PNG_COLOR_TYPE_RGB_ALPHA, true}},
    {"interlaced palette 4 with tRNS", {13, 11, 4, PNG_COLOR_TYPE_PALETTE, true, true}},
    {"interlaced grey 16", {10, 9, 16, PNG_COLOR_TYPE_GRAY, true}},
    {"interlaced 1 x 1", {1, 1, 8, PNG_COLOR_TYPE_RGB, true}},
    {"gAMA 0.5: 2.0 x 0.5 = 1, no correction", {4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, false, false, 0.5}},
    {"gAMA 0.52: within 0.05 of 1, no correction", {4, 4, 8, PNG_COLOR_TYPE_RGB, false, false, 0.52}},
};

TEST(ImageCodingPNG, EveryColourTypeAndDepthDecodesToBothLayoutsBottomRowFirst)
{
    // A failed ASSERT ends the whole test, so later cases do not run after one; the traces name
    // the case and layout that failed.
    for (const PNGCase& c : kPNGCases)
    {
        SCOPED_TRACE(c.name);
        const PNGFixture file = MakePNG(c.spec);
        ASSERT_FALSE(file.bytes.empty());
        for (int format : {kTexFormatARGB32, kTexFormatRGBA32})
        {
            SCOPED_TRACE(format == kTexFormatARGB32 ? "ARGB32" : "RGBA32");
            // The image starts empty for each layout, so size, format and texels can come only
            // from this decode.
            Image image;
            ImageDecodeIntoImage destination(image);
            ASSERT_TRUE(DecodePNGImage(file.bytes.data(), file.bytes.size(), format, destination));
            EXPECT_EQ(image.GetFormat(), format);
            // No tolerance is given: 16-bit, palette and low-depth sources must also arrive at
            // exactly the 8-bit values the fixture lists.
            ExpectPicture(image, c.spec.width, c.spec.height, file.topFirst);
        }
    }
}

// The byte order of the two PNG layouts, spelled out on one texel.
TEST(ImageCodingPNG, ARGB32PutsAlphaFirstAndRGBA32Last)
{
    // Four different values in one texel make any exchange of channels visible.
    const std::vector<uint8_t> bytes = MakeRGBAPNG(1, 1, {RGBA{10, 20, 30, 40}});
    Image argb, rgba;
    ImageDecodeIntoImage toARGB(argb), toRGBA(rgba);
    ASSERT_TRUE(DecodePNGImage(bytes.data(), bytes.size(), kTexFormatARGB32, toARGB));
    ASSERT_TRUE(DecodePNGImage(bytes.data(), bytes.size(), kTexFormatRGBA32, toRGBA));
    EXPECT_EQ(std::vector<uint8_t>(argb.GetData(), argb.GetData() + 4), (std::vector<uint8_t>{40, 10, 20, 30}));
    EXPECT_EQ(std::vector<uint8_t>(rgba.GetData(), rgba.GetData() + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
}

// A gamma chunk far enough from 1 / 2.0 corrects colour by (v / 255) ^ (1 / (2.0 x file gamma));
// alpha is left alone.
TEST(ImageCodingPNG, GammaChunkCorrectsForAScreenGammaOfTwo)
{
    // Times 2.0 these give 2.0, about 0.91 and 0.5, each more than 0.05 away from 1, so correction
    // applies to all three. The exponents become 0.5, about 1.1 and 2, which covers brightening
    // and darkening.
    for (double fileGamma : {1.0, 0.45455, 0.25})
    {
        SCOPED_TRACE(fileGamma);
        PNGSpec spec{16, 16, 8, PNG_COLOR_TYPE_RGB_ALPHA};
        spec.gamma = fileGamma;
        const PNGFixture file = MakePNG(spec);
        std::vector<RGBA> expected = file.topFirst;
        const double exponent = 1.0 / (2.0 * fileGamma);
        for (RGBA& t : expected)
        {
            // Works through pointers so that the three colours change in place and alpha stays
            // out. For file gamma 1.0 a sample of 64 becomes 255 x (64 / 255) ^ 0.5 = 127.7,
            // rounded to 128; for 0.25 it becomes 16.
            for (uint8_t* v : {&t.r, &t.g, &t.b})
                *v = (uint8_t)std::floor(255.0 * std::pow(*v / 255.0, exponent) + 0.5);
        }
        Image image;
        ImageDecodeIntoImage destination(image);
        ASSERT_TRUE(DecodePNGImage(file.bytes.data(), file.bytes.size(), kTexFormatARGB32, destination));
        // One step of tolerance leaves room for rounding that differs between this formula and the
        // decoder.
        ExpectPicture(image, 16, 16, expected, 1);
    }
}

// A destination that hands back a view of its own choosing, inside a guarded buffer.
class FixedViewDestination : public ImageDecodeDestination
{
public:
    // The view describes only the requested size, with tightly packed rows, while the buffer
    // behind it is 4096 bytes longer. A full 32 x 4 ARGB32 picture is 512 bytes, so a decoder that
    // ignored a smaller view would write into the guard, where it is noticed, rather than past the
    // allocation. The view points into m_Memory, so the buffer must be filled first and not
    // resized later.
    FixedViewDestination(int width, int height, int format, bool accept) : m_Accept(accept)
    {
        const int rowBytes = width * GetBytesFromTextureFormat(format);
        m_Memory.assign((size_t)rowBytes * (size_t)height + kGuard, 0xAB);
        m_View = ImageView(width, height, rowBytes, format, m_Memory.data());
    }
    bool Prepare(int width, int height, int format, ImageView& view) override
    {
        // Records the request and hands out the view even when refusing, so a decoder that looks
        // only at the view and not at the result would be caught writing.
        asked = {width, height, format};
        view = m_View;
        return m_Accept;
    }
    // Scans the guard as well as the view. A write of 0xAB (171) itself would go unnoticed, so the
    // test pictures use other values: 1 to 4 for the PNG and 200 for the JPEG.
    bool Untouched() const
    {
        for (uint8_t b : m_Memory)
            if (b != 0xAB)
                return false;
        return true;
    }

    // Width, height and format of the latest Prepare call; empty as long as none was made.
    std::vector<int> asked;

private:
    static const size_t kGuard = 4096;
    bool m_Accept;
    std::vector<uint8_t> m_Memory;
    ImageView m_View;
};

// The decoders write nothing unless the destination made room for exactly the file's size and
// layout: a refused preparation (a texture that could not be re-created) or a smaller, narrower or
// other-format view (the texture's old block) fails the decode before any row is written.
TEST(ImageCodingDecode, NoRowIsWrittenUnlessTheDestinationFitsTheFile)
{
    const std::vector<uint8_t> png = MakeRGBAPNG(32, 4, std::vector<RGBA>(32 * 4, RGBA{1, 2, 3, 4}));
    std::vector<uint8_t> grey(32 * 4, 200);
    const std::vector<uint8_t> jpeg = MakeJPEG(32, 4, 1, JCS_GRAYSCALE, grey);
    struct Case
    {
        const char* name;
        int width, height, format;
        bool accept;
    };
    // A format of -1 stands for the layout the decoder is asked for, ARGB32 for PNG and RGB24 for
    // JPEG, so one row serves both. In the refused case the view fits perfectly and only the false
    // result can stop the decode; in the others Prepare accepts and only the view is wrong.
    const Case cases[] = {
        {"refused", 32, 4, -1, false},
        {"narrower", 16, 4, -1, true},
        {"lower", 32, 2, -1, true},
        {"one texel", 1, 1, -1, true},
        {"other format", 32, 4, kTexFormatAlpha8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            FixedViewDestination d(c.width, c.height, c.format < 0 ? kTexFormatARGB32 : c.format, c.accept);
            EXPECT_FALSE(DecodePNGImage(png.data(), png.size(), kTexFormatARGB32, d));
            // The request carries the file's own size and layout, which shows that the decode got
            // as far as Prepare and did not fail earlier for some other reason.
            EXPECT_EQ(d.asked, (std::vector<int>{32, 4, kTexFormatARGB32}));
            EXPECT_TRUE(d.Untouched());
        }
        {
            FixedViewDestination d(c.width, c.height, c.format < 0 ? kTexFormatRGB24 : c.format, c.accept);
            // The file is grey but the request is for RGB24, so the size check has to use the
            // output layout, not the file's one sample per texel.
            EXPECT_FALSE(DecodeJPEGImage(jpeg.data(), jpeg.size(), kTexFormatRGB24, d));
            EXPECT_EQ(d.asked, (std::vector<int>{32, 4, kTexFormatRGB24}));
            EXPECT_TRUE(d.Untouched());
        }
    }
    // The fitting view takes the rows.
    FixedViewDestination fits(32, 4, kTexFormatARGB32, true);
    // The counterpart to the cases above: the same file and buffer type with a fitting view must
    // succeed and must change the buffer, which proves that Untouched can tell the difference.
    EXPECT_TRUE(DecodePNGImage(png.data(), png.size(), kTexFormatARGB32, fits));
    EXPECT_FALSE(fits.Untouched());
}

// Components and space describe the samples given to the JPEG writer; format is the layout asked
// of the decoder, so each kind of file is tried with both layouts.
struct JPEGCase
{
    const char* name;
    int components;
    J_COLOR_SPACE space;
    int format;
};

// Flat 8 x 8 blocks of colour, each block one texel value, so quality 100 keeps them within a step
// or two; the top and bottom halves differ, which shows the row order.
TEST(ImageCodingJPEG, RGBAndGreyDecodeToTheirLayoutsBottomRowFirst)
{
    const int width = 24, height = 16;
    const JPEGCase cases[] = {
        {"rgb into RGB24", 3, JCS_RGB, kTexFormatRGB24},
        {"rgb into RGBA32", 3, JCS_RGB, kTexFormatRGBA32},
        {"grey into RGB24", 1, JCS_GRAYSCALE, kTexFormatRGB24},
        {"grey into RGBA32", 1, JCS_GRAYSCALE, kTexFormatRGBA32},
    };
    // The first index is the half of the picture, top first, and the second the column of blocks.
    // Texel (17, 9) takes blocks[9 / 8][17 / 8] = blocks[1][2], black.
    const RGBA blocks[2][3] = {{{250, 10, 10, 255}, {10, 240, 20, 255}, {30, 30, 220, 255}},
                               {{128, 128, 128, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}};
    for (const JPEGCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> samples;
        std::vector<RGBA> expected;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const RGBA t = blocks[y / 8][x / 8];
                if (c.components == 3)
                {
                    samples.insert(samples.end(), {t.r, t.g, t.b});
                    expected.push_back(t);
                }
                else
                {
                    // The grey files reuse the green values, so the first block (250, 10, 10)
                    // becomes grey 10 and must decode to (10, 10, 10) with alpha 255.
                    samples.push_back(t.g);
                    expected.push_back(RGBA{t.g, t.g, t.g, 255});
                }
            }
        }
        const std::vector<uint8_t> file = MakeJPEG(width, height, c.components, c.space, samples);
        Image image;
        ImageDecodeIntoImage destination(image);
        ASSERT_TRUE(DecodeJPEGImage(file.data(), file.size(), c.format, destination));
        EXPECT_EQ(image.GetFormat(), c.format);
        // JPEG is lossy, hence 3 steps of tolerance for colour. Alpha is not stored in the file
        // and must still come out as exactly 255 in RGBA32.
        ExpectPicture(image, width, height, expected, 3);
    }
}

TEST(ImageCodingJPEG, CMYKIsRefused)
{
    const std::vector<uint8_t> samples(8 * 8 * 4, 100);
    const std::vector<uint8_t> file = MakeJPEG(8, 8, 4, JCS_CMYK, samples);
    // Without this check an empty fixture would be refused as well and the test would pass without
    // ever meeting a CMYK file.
    ASSERT_FALSE(file.empty());
    Image image;
    ImageDecodeIntoImage destination(image);
    EXPECT_FALSE(DecodeJPEGImage(file.data(), file.size(), kTexFormatRGB24, destination));
    // The refusal must leave the image as empty as it was constructed.
    EXPECT_FALSE(image.HasPixels());
}

// Bytes that are not the decoder's format, or too few of them, fail; so do files cut short.
TEST(ImageCodingDecode, ForeignEmptyAndCutShortBytesFail)
{
    const PNGFixture png = MakePNG(PNGSpec{40, 30, 8, PNG_COLOR_TYPE_RGB_ALPHA});
    std::vector<uint8_t> samples(40 * 30 * 3, 77);
    const std::vector<uint8_t> jpeg = MakeJPEG(40, 30, 3, JCS_RGB, samples);
    const std::vector<uint8_t> garbage(300, 0x5A);
    // Starts after the fixtures are made, so the entries checked below come from the decoders
    // alone.
    LogCapture log(LogCapture::kQuietConsole);
    Image image;
    ImageDecodeIntoImage destination(image);

    EXPECT_FALSE(DecodePNGImage(nullptr, 0, kTexFormatARGB32, destination));
    EXPECT_FALSE(DecodeJPEGImage(nullptr, 0, kTexFormatRGB24, destination));
    EXPECT_FALSE(DecodePNGImage(garbage.data(), garbage.size(), kTexFormatARGB32, destination));
    EXPECT_FALSE(DecodeJPEGImage(garbage.data(), garbage.size(), kTexFormatRGB24, destination));
    // Each decoder now gets a valid file of the other format, which must be turned away just like
    // garbage.
    EXPECT_FALSE(DecodePNGImage(jpeg.data(), jpeg.size(), kTexFormatARGB32, destination));
    EXPECT_FALSE(DecodeJPEGImage(png.bytes.data(), png.bytes.size(), kTexFormatRGB24, destination));
    // Formats the decoders do not write.
    EXPECT_FALSE(DecodePNGImage(png.bytes.data(), png.bytes.size(), kTexFormatRGB24, destination));
    EXPECT_FALSE(DecodeJPEGImage(jpeg.data(), jpeg.size(), kTexFormatARGB32, destination));
    // Checked before the cut files are tried, since those are genuine files with damage and may
    // log.
    EXPECT_TRUE(log.Entries().empty()) << "foreign bytes are not an error of either library";

    // The fixed cuts follow the PNG layout: 8 bytes are the signature alone, 20 end inside the
    // IHDR chunk after the width, and 33 end just behind that chunk (8 + 25). The last cut drops
    // one byte of the closing chunk's checksum, so a decoder that stopped once it had all rows
    // would wrongly succeed.
    for (size_t cut : {(size_t)8, (size_t)20, (size_t)33, png.bytes.size() / 2, png.bytes.size() - 1})
    {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(DecodePNGImage(png.bytes.data(), cut, kTexFormatARGB32, destination));
    }
    // A JPEG cut after its header decodes with the missing data made up (libjpeg's warning), one
    // cut inside the header fails.
    EXPECT_FALSE(DecodeJPEGImage(jpeg.data(), 30, kTexFormatRGB24, destination));
    EXPECT_TRUE(DecodeJPEGImage(jpeg.data(), jpeg.size() - 20, kTexFormatRGB24, destination));
    // The size comes from the header, so missing picture data does not shrink the image.
    EXPECT_EQ(image.GetWidth(), 40);
}

// ------------------------------------------------------------------------------------------------
// Encoding

// Each format the encoder meets: its texels converted as a Copy blit into RGB24 (RGB24, RGB565) or
// RGBA32 (all others), written last row first.
TEST(ImageCodingEncode, EveryPixelFormatRoundTripsThroughLibpng)
{
    const int width = 5, height = 3;
    for (int format : {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                       kTexFormatRGB565, kTexFormatBGR24, kTexFormatRGBA4444, kTexFormatBGRA32})
    {
        SCOPED_TRACE(format);
        Image source(width, height, format);
        // The factor 37 is odd, so no value repeats within 256 bytes and exchanged channels or
        // texels show up.
        for (int i = 0; i < source.GetRowBytes() * height; ++i)
            source.GetData()[i] = (uint8_t)(i * 37 + 11);
        const bool rgb = format == kTexFormatRGB24 || format == kTexFormatRGB565;
        Image model(width, height, rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
        // The expected texels come from the image code's own blit. The test therefore checks
        // choice of layout, row order and PNG writing, but not whether the blit converts
        // correctly.
        model.BlitImage(source, kImageBlitCopy);

        dynamic_array<uint8_t> out;
        ASSERT_TRUE(EncodeImageToPNG(source, out));
        std::vector<uint8_t> bytes(out.begin(), out.end());
        int w = 0, h = 0, colorType = -1;
        std::vector<RGBA> texels;
        ASSERT_TRUE(ReadBackPNG(bytes, w, h, colorType, texels));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(colorType, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
        // Offsets in the file: 8 bytes of signature, 4 of chunk length, 4 of chunk type, 4 of
        // width and 4 of height put the bit depth at 24 and the colour type at 25. Type 2 is RGB,
        // 6 is RGB with alpha.
        EXPECT_EQ(bytes[25], rgb ? 2 : 6) << "the header's colour type byte";
        EXPECT_EQ(bytes[24], 8) << "8 bits per sample";
        // The file is read top row first and the model is stored bottom row first, so file row 0
        // is compared with model row 2.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(Describe(texels[(size_t)y * width + x]), Describe(TexelOf(model, x, height - 1 - y)))
                    << "file row " << y << ", texel " << x;
    }
}

TEST(ImageCodingEncode, RGB565TwoByTwoWritesItsSecondRowFirst)
{
    const uint16_t texels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF}; // row 0 red, green; row 1 blue, white
    // The third argument is the row size: two texels of 2 bytes each.
    Image source(2, 2, 4, kTexFormatRGB565, texels);
    dynamic_array<uint8_t> out;
    ASSERT_TRUE(EncodeImageToPNG(source, out));
    int w, h, colorType;
    std::vector<RGBA> read;
    ASSERT_TRUE(ReadBackPNG(std::vector<uint8_t>(out.begin(), out.end()), w, h, colorType, read));
    EXPECT_EQ(colorType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(read.size(), 4u);
    // Image row 1 comes first in the file, so blue and white lead. The 5 and 6 bit samples are
    // shifted up with zeros below, not stretched to 255: 31 x 8 = 248 and 63 x 4 = 252, which is
    // why white reads (248, 252, 248).
    EXPECT_EQ(read[0], (RGBA{0, 0, 248, 255}));
    EXPECT_EQ(read[1], (RGBA{248, 252, 248, 255}));
    EXPECT_EQ(read[2], (RGBA{248, 0, 0, 255}));
    EXPECT_EQ(read[3], (RGBA{0, 252, 0, 255}));
}

// What the encoder writes, the decoder reads back texel for texel, rows in their places.
TEST(ImageCodingEncode, EncodedImageDecodesToTheSameTexels)
{
    Image source(37, 23, kTexFormatRGBA32);
    // The product i * 7 alone repeats every 256 bytes, that is every 64 texels; the i >> 5 part
    // differs there, so texels displaced by that distance do not match by chance. Alpha varies
    // too, so a lost alpha channel is noticed.
    for (int i = 0; i < source.GetRowBytes() * source.GetHeight(); ++i)
        source.GetData()[i] = (uint8_t)((i * 7) ^ (i >> 5));
    dynamic_array<uint8_t> out;
    ASSERT_TRUE(EncodeImageToPNG(source, out));
    Image decoded;
    ImageDecodeIntoImage destination(decoded);
    ASSERT_TRUE(DecodePNGImage(out.data(), out.size(), kTexFormatRGBA32, destination));
    EXPECT_TRUE(decoded.Equals(source));
}

TEST(ImageCodingEncode, AppendsAfterWhatTheArrayHolds)
{
    Image source(4, 4, kTexFormatRGB24);
    // 48 bytes are the whole image, 4 x 4 texels of 3 bytes.
    std::memset(source.GetData(), 90, 48);
    dynamic_array<uint8_t> alone;
    ASSERT_TRUE(EncodeImageToPNG(source, alone));

    dynamic_array<uint8_t> out;
    for (uint8_t i = 0; i < 10; ++i)
        out.push_back(i);
    ASSERT_TRUE(EncodeImageToPNG(source, out));
    // The earlier ten bytes stay in front and the PNG follows at offset 10, byte for byte the same
    // as one encoded into an empty array. Callers who want only the PNG must pass an empty array.
    ASSERT_EQ(out.size(), 10 + alone.size());
    for (uint8_t i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], i);
    EXPECT_EQ(std::memcmp(out.data() + 10, alone.data(), alone.size()), 0);
    EXPECT_GE(alone.capacity(), 4096u) << "small arrays start with 4096 bytes of room";

    // Borrowed storage is copied out, never written.
    uint8_t borrowed[3] = {7, 8, 9};
    // The array starts out pointing at the local buffer. Appending has to move it to memory of its
    // own, taking the three old bytes along and leaving the local buffer unchanged.
    dynamic_array<uint8_t> lent;
    lent.borrow(borrowed, 3);
    ASSERT_TRUE(EncodeImageToPNG(source, lent));
    EXPECT_TRUE(lent.owns_data());
    EXPECT_EQ(lent[2], 9);
    EXPECT_EQ(borrowed[0], 7);
}

TEST(ImageCodingEncode, ImagesWithoutPixelsAreRefused)
{
    LogCapture log(LogCapture::kQuietConsole);
    uint8_t block[16] = {};
    dynamic_array<uint8_t> out;
    // A DXT1 image of 4 x 4 is one block of 8 bytes, so its data is present but holds no single
    // texels to write as rows. The next call has a plain format but a width of zero.
    EXPECT_FALSE(EncodeImageToPNG(ImageView(4, 4, 8, kTexFormatDXT1, block), out));
    EXPECT_FALSE(EncodeImageToPNG(ImageView(0, 4, 0, kTexFormatRGBA32, block), out));
    EXPECT_TRUE(out.empty());
    // Each refusal logs exactly one message, and neither puts anything into the output.
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(ImageCodingEncode, FileHoldsTheEncodedBytes)
{
    TempFolder folder;
    Image source(3, 2, kTexFormatRGB24);
    // 18 bytes are 3 x 2 texels of 3 bytes; the largest value, 17 x 14 = 238, still fits a byte.
    for (int i = 0; i < 18; ++i)
        source.GetData()[i] = (uint8_t)(i * 14);
    const std::string path = folder.Path("shot.png");
    ASSERT_TRUE(EncodeImageToPNGFile(source, path));
    dynamic_array<uint8_t> expected;
    // Encoding the same image again must give the same bytes, so the result in memory can stand as
    // the expected file content.
    ASSERT_TRUE(EncodeImageToPNG(source, expected));
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, path));
    // Sizes are asserted first because memcmp reads that many bytes from both; it also compares
    // past zero bytes, which a PNG contains.
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_EQ(std::memcmp(text.data(), expected.data(), text.size()), 0);

    // The two failures below are expected, so the capture begins only here and keeps the console
    // quiet.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(EncodeImageToPNGFile(source, folder.Path("missing/folder/shot.png")));
    EXPECT_FALSE(EncodeImageToPNGFile(ImageView(), folder.Path("empty.png")));
    // An image that cannot be encoded must not leave an empty file behind at the target path.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("empty.png")));
}
} // namespace
