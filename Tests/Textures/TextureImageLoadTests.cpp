// PNG and JPEG bytes loaded into textures: the layouts the texture takes, row order, the error image,
// re-creation only when needed, a re-creation that fails (the texture's old block is never written),
// mip levels and the unreadable choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureBlockCodec.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/LoopbackHttpServer.h"
#include "Textures/ImageFileFixtures.h"

using namespace ImageFileFixtures;

namespace
{
// The error image's stored rows, bottom of the picture first.
const char* const kErrorRows[8] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

// Each ASSERT here returns from this helper alone, so the calling test runs on after a failure.
// The size and format checks come first because the texel loop below indexes the block as 8 x 8
// tightly packed RGB triples.
void ExpectErrorImage(Texture2D& texture)
{
    ASSERT_EQ(texture.GetImageWidth(), 8);
    ASSERT_EQ(texture.GetImageHeight(), 8);
    ASSERT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(texture.IsMipmapped());
    const uint8_t* texels = texture.GetRawImageData(0);
    ASSERT_NE(texels, nullptr);
    for (int y = 0; y < 8; ++y)
    {
        std::string row;
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* t = texels + (y * 8 + x) * 3;
            // Turning a row into letters lets a mismatch print as a picture. A texel that is
            // neither pure white nor pure red becomes '?', which no expected row contains, so it
            // always fails the comparison.
            row += t[0] == 255 && t[1] == 255 && t[2] == 255 ? 'W' : t[0] == 255 && t[1] == 0 && t[2] == 0 ? 'R' : '?';
        }
        EXPECT_EQ(row, kErrorRows[y]) << "stored row " << y;
    }
}

// The graphics caps are global and some tests switch DXT support on or off. The fixture saves the
// flag before each test and puts it back afterwards, so those tests may change it freely.
class TextureImageLoad : public ::testing::Test
{
protected:
    void SetUp() override { m_SupportsDXT = GetGraphicsCaps().supportsDXT; }
    void TearDown() override { GetGraphicsCaps().supportsDXT = m_SupportsDXT; }

private:
    bool m_SupportsDXT = false;
};

TEST_F(TextureImageLoad, NoBytesGarbageAndRefusedFilesGiveTheErrorImage)
{
    const std::vector<uint8_t> garbage(500, 0x33);
    // A well-formed JPEG whose colour layout is refused. It is 8 x 8 like the error image, so only
    // the texel comparison can tell the two apart by content.
    const std::vector<uint8_t> cmyk = MakeJPEG(8, 8, 4, JCS_CMYK, std::vector<uint8_t>(8 * 8 * 4, 40));
    const PNGFixture png = MakePNG(PNGSpec{12, 12, 8, PNG_COLOR_TYPE_RGB});
    // The first half still begins with the PNG signature, so the file is recognised as a PNG and
    // the failure comes from its missing data.
    const std::vector<uint8_t> cutPNG(png.bytes.begin(), png.bytes.begin() + (long)png.bytes.size() / 2);
    struct Case
    {
        const char* name;
        const void* bytes;
        size_t size;
    };
    // The first two cases separate a null pointer from a valid pointer with size 0.
    const Case cases[] = {
        {"no pointer", nullptr, 0},
        {"zero bytes", garbage.data(), 0},
        {"garbage", garbage.data(), garbage.size()},
        {"CMYK JPEG", cmyk.data(), cmyk.size()},
        {"PNG cut in half", cutPNG.data(), cutPNG.size()},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool mipmapped : {false, true})
        {
            Texture2D texture;
            // The texture starts with another size and format than the error image, and in one
            // pass with mip levels. The error image therefore has to replace all three, and unlike
            // a decoded picture it does not keep the mip setting.
            ASSERT_TRUE(texture.CreateImage(16, 16, kTexFormatRGBA32, mipmapped ? Texture2D::kMipmapMask : 0));
            // The load returns true although none of these inputs decodes. A caller cannot use the
            // result to tell a good file from a bad one.
            EXPECT_TRUE(LoadMemoryBufferIntoTexture(texture, c.bytes, c.size, kTextureLoadUncompressed, false));
            ExpectErrorImage(texture);
        }
    }
}

// The edge case of the format: a 3 x 2 RGB PNG loaded into an RGBA32 texture.
TEST_F(TextureImageLoad, PNGBecomesARGB32WithItsTopRowLast)
{
    const PNGFixture png = MakePNG(PNGSpec{3, 2, 8, PNG_COLOR_TYPE_RGB});
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(4, 4, kTexFormatRGBA32));
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, png.bytes.data(), png.bytes.size(), kTextureLoadUncompressed, false));
    ASSERT_EQ(texture.GetImageWidth(), 3);
    ASSERT_EQ(texture.GetImageHeight(), 2);
    ASSERT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
    const uint8_t* texels = texture.GetRawImageData(0);
    ASSERT_NE(texels, nullptr);
    for (int row = 0; row < 2; ++row)
    {
        for (int x = 0; x < 3; ++x)
        {
            const uint8_t* t = texels + (row * 3 + x) * 4;
            // The fixture lists pixels from the top and the texture stores them from the bottom,
            // hence 1 - row. Stored row 0, x 2 sits at byte 8 and must equal topFirst[5], the last
            // pixel of the lower picture row.
            const RGBA want = png.topFirst[(size_t)(1 - row) * 3 + (size_t)x];
            // Alpha is the first byte of an ARGB32 texel. The RGB file has none, so it must be
            // filled in as opaque.
            EXPECT_EQ(t[0], 255);
            EXPECT_EQ(t[1], want.r);
            EXPECT_EQ(t[2], want.g);
            EXPECT_EQ(t[3], want.b);
        }
    }
    EXPECT_TRUE(texture.IsReadable());
}

// JPEG is lossy, so the picture is built to survive it. The band edge at row 8 falls on the
// boundary of JPEG's 8 x 8 blocks, which leaves each brightness block flat.
TEST_F(TextureImageLoad, JPEGBecomesRGB24GreyAsThreeEqualChannels)
{
    // Two flat 8-row bands, light above dark.
    std::vector<uint8_t> grey(16 * 16, 0);
    std::vector<uint8_t> rgb(16 * 16 * 3, 0);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            grey[(size_t)y * 16 + x] = y < 8 ? 200 : 40;
            const uint8_t colour[3] = {(uint8_t)(y < 8 ? 230 : 20), 120, (uint8_t)(y < 8 ? 10 : 250)};
            std::memcpy(&rgb[((size_t)y * 16 + x) * 3], colour, 3);
        }
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        uint8_t top[3], bottom[3];
    };
    const Case cases[] = {
        {"grey", MakeJPEG(16, 16, 1, JCS_GRAYSCALE, grey), {200, 200, 200}, {40, 40, 40}},
        {"rgb", MakeJPEG(16, 16, 3, JCS_RGB, rgb), {230, 120, 10}, {20, 120, 250}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D texture;
        // The texture already has the size and format that the JPEG decodes to, so this load needs
        // no re-creation.
        ASSERT_TRUE(texture.CreateImage(16, 16, kTexFormatRGB24));
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, c.file.data(), c.file.size(), kTextureLoadUncompressed, false));
        ASSERT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
        ASSERT_EQ(texture.GetImageWidth(), 16);
        const uint8_t* texels = texture.GetRawImageData(0);
        // The first and last stored row of each band. A flip that is off by one row would show at
        // 7 or 8, where the bands meet.
        for (int row : {0, 7, 8, 15})
        {
            // Stored rows 0-7 are the picture's bottom band.
            const uint8_t* want = row < 8 ? c.bottom : c.top;
            for (int x : {0, 9, 15})
            {
                const uint8_t* t = texels + (row * 16 + x) * 3;
                // The tolerance of 3 leaves room for rounding in the JPEG coding and colour
                // conversion. It is far smaller than the difference between the bands in the
                // channels that change.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(t[k], want[k], 3) << "row " << row << ", texel " << x << ", channel " << k;
            }
        }
    }
}

// A texture of the file's size and layout is written in place; any other is made anew at the
// file's size, with the texture's mip setting.
TEST_F(TextureImageLoad, SameLayoutIsDecodedInPlaceOtherwiseReCreatedKeepingTheMipSetting)
{
    const PNGFixture png = MakePNG(PNGSpec{8, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA});
    uint8_t* scratch = nullptr;
    Texture2D same;
    // 8 x 4 in ARGB32 is exactly what the PNG decodes to, which is the condition for writing in
    // place.
    ASSERT_TRUE(same.CreateImage(8, 4, kTexFormatARGB32));
    const uint8_t* block = same.GetRawImageData(0);
    ASSERT_TRUE(DecodePNGIntoTexture(same, png.bytes.data(), png.bytes.size(), false, scratch));
    // An unchanged block address is the sign that the texture was not re-created. The scratch
    // pointer, passed by reference, must also still be null, as the rows went straight into the
    // texture.
    EXPECT_EQ(same.GetRawImageData(0), block);
    EXPECT_EQ(scratch, nullptr);

    Texture2D mipmapped;
    // Size and format both differ from the file's, so the texture is made anew and only its mip
    // flag carries over.
    ASSERT_TRUE(mipmapped.CreateImage(2, 2, kTexFormatAlpha8, Texture2D::kMipmapMask));
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(mipmapped, png.bytes.data(), png.bytes.size(), kTextureLoadUncompressed, false));
    ASSERT_TRUE(mipmapped.IsMipmapped());
    // The chain for 8 x 4 is 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(mipmapped.CountDataMipmaps(), 4);
    // Level 1 was rebuilt from level 0: each texel the average of its 2 x 2 block.
    const uint8_t* level0 = mipmapped.GetRawImageData(0);
    const uint8_t* level1 = level0 + mipmapped.GetMipLevelOffset(1);
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            for (int k = 0; k < 4; ++k)
            {
                int sum = 0;
                // For the level 1 texel x 3, y 1 this adds columns 6 and 7 of rows 2 and 3 in
                // level 0, whose rows are 8 texels wide.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += level0[((y * 2 + dy) * 8 + x * 2 + dx) * 4 + k];
                // sum / 4 truncates, so the tolerance of 1 also accepts an average that was
                // rounded: a sum of 7 gives 1 here and 2 when rounded.
                EXPECT_NEAR(level1[(y * 4 + x) * 4 + k], sum / 4, 1);
            }
        }
    }
}

// Re-creation at the file's size fails for sides above 10000: the decoder then fails without
// writing a row, and the texture keeps its size and texels (before the mend the file's rows went into
// the old block). LoadMemoryBufferIntoTexture then shows the error image.
TEST_F(TextureImageLoad, FailedReCreationFailsTheDecodeAndLeavesTheOldBlockAlone)
{
    // One past the limit on one side, with the other side kept small so the fixtures stay cheap.
    // The wide and tall files test width and height separately.
    const PNGFixture wide = MakePNG(PNGSpec{10001, 2, 8, PNG_COLOR_TYPE_GRAY});
    const std::vector<uint8_t> wideJPEG = MakeJPEG(10001, 8, 1, JCS_GRAYSCALE, std::vector<uint8_t>(10001 * 8, 90));
    const PNGFixture tall = MakePNG(PNGSpec{1, 10001, 8, PNG_COLOR_TYPE_GRAY});
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* file;
        bool png;
    };
    const Case cases[] = {{"wide PNG", &wide.bytes, true}, {"tall PNG", &tall.bytes, true}, {"wide JPEG", &wideJPEG, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D texture;
        // The format is the one the decoder would choose for this file, so the size alone forces
        // the re-creation.
        const int format = c.png ? kTexFormatARGB32 : kTexFormatRGB24;
        ASSERT_TRUE(texture.CreateImage(16, 16, format));
        const size_t bytes = (size_t)16 * 16 * GetBytesFromTextureFormat(format);
        // Since 13 is odd, the pattern runs through all 256 byte values before it repeats. Rows
        // written into the old block would disturb it visibly.
        for (size_t i = 0; i < bytes; ++i)
            texture.GetRawImageData(0)[i] = (uint8_t)(i * 13);
        const std::vector<uint8_t> before(texture.GetRawImageData(0), texture.GetRawImageData(0) + bytes);

        LogCapture log(LogCapture::kQuietConsole);
        uint8_t* scratch = nullptr;
        // The decoder is called directly because LoadMemoryBufferIntoTexture would cover the old
        // texels with the error image before they could be compared.
        const bool decoded = c.png ? DecodePNGIntoTexture(texture, c.file->data(), c.file->size(), false, scratch)
                                   : DecodeJPEGIntoTexture(texture, c.file->data(), c.file->size(), false, scratch);
        EXPECT_FALSE(decoded);
        EXPECT_EQ(scratch, nullptr);
        // The message ties the failure to the size limit, not to a file the decoder could not
        // read.
        EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
        EXPECT_EQ(texture.GetImageWidth(), 16);
        EXPECT_EQ(texture.GetImageHeight(), 16);
        EXPECT_EQ(texture.GetTextureFormat(), format);
        EXPECT_EQ(std::vector<uint8_t>(texture.GetRawImageData(0), texture.GetRawImageData(0) + bytes), before);

        // The same texture goes through the full loader now, which reports success and replaces
        // the untouched 16 x 16 block with the error image.
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(texture, c.file->data(), c.file->size(), kTextureLoadUncompressed, false));
        ExpectErrorImage(texture);
    }
}

// A texture of the file's size and format whose pixels were dropped offers no rows: the decode
// fails (nothing to write into) and the error image takes its place.
TEST_F(TextureImageLoad, UnreadableTextureOfTheSameLayoutFailsTheDecode)
{
    const PNGFixture png = MakePNG(PNGSpec{4, 4, 8, PNG_COLOR_TYPE_RGB});
    Texture2D texture;
    ASSERT_TRUE(texture.CreateImage(4, 4, kTexFormatARGB32));
    texture.Apply(false, true);
    // This confirms the precondition: the texture keeps its size and format but has no pixel
    // memory.
    ASSERT_EQ(texture.GetRawImageData(0), nullptr);
    uint8_t* scratch = nullptr;
    // Size and format match the file, so no re-creation supplies a new block. The decoder has to
    // notice the null pixel pointer itself and return false.
    EXPECT_FALSE(DecodePNGIntoTexture(texture, png.bytes.data(), png.bytes.size(), false, scratch));
}

TEST_F(TextureImageLoad, MakeUnreadableDropsThePixelsAfterUpload)
{
    const PNGFixture png = MakePNG(PNGSpec{4, 4, 8, PNG_COLOR_TYPE_RGB});
    // No CreateImage call here: the load has to give a default-constructed texture its size and
    // format.
    Texture2D texture;
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, png.bytes.data(), png.bytes.size(), kTextureLoadUncompressed, true));
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_TRUE(texture.IsUnreloadable());
    EXPECT_EQ(texture.GetRawImageData(0), nullptr);
    EXPECT_EQ(texture.GetImageWidth(), 4);
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatARGB32);
    // At least one upload must have happened, since once the pixels are dropped the device copy is
    // the only one left. Size and format remain known without them.
    EXPECT_GE(texture.GetUploadCount(), 1);
}

// The download script calls (WWW.texture, WWW.textureNonReadable, WWW.LoadImageIntoTexture) as the
// texture module installs them, on downloads from a loopback server.
TEST_F(TextureImageLoad, DownloadsDecodeIntoTexturesThroughTheInstalledHooks)
{
    EnvironmentOverride environment;
    // Proxy settings from the machine running the tests could send the loopback requests
    // elsewhere. Both spellings are cleared because HTTP clients may read either.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        environment.Unset(name);
    // Registration is done once per process, so it is skipped if the class is already registered.
    // The bit sets are built after the new class has been added.
    if (!Object::IsClassRegistered(ClassID_Texture2D))
    {
        Texture2D::RegisterClass();
        Object::BuildClassBitSets();
    }
    // A copy of the hook table, taken before installing and written back at the end. The reference
    // below is to the live table, so it sees the installed functions and can also restore the old
    // ones.
    const WWWTextureHooks saved = GetWWWTextureHooks();
    InstallImageDecodingHooks();
    WWWTextureHooks& hooks = GetWWWTextureHooks();

    const PNGFixture png = MakePNG(PNGSpec{3, 2, 8, PNG_COLOR_TYPE_RGB});
    LoopbackHttpServer server;
    // The handler captures png by reference. png is declared before the server and so is destroyed
    // after it.
    ASSERT_TRUE(server.Start([&](const LoopbackHttpServer::Request& request) {
        if (request.target == "/picture.png")
        {
            LoopbackHttpServer::Response response;
            response.body = std::make_shared<std::string>(png.bytes.begin(), png.bytes.end());
            return response;
        }
        // Status 200 makes this a successful download, so the error image it leads to comes from
        // the content and not from a failed request.
        return LoopbackHttpServer::Response::Text(200, "not a picture");
    }));
    WWW* picture = WWW::Create(server.Url("/picture.png").c_str(), nullptr, -1, WWW::Headers());
    WWW* text = WWW::Create(server.Url("/text").c_str(), nullptr, -1, WWW::Headers());
    // Both downloads must be complete before the hooks decode their bytes.
    picture->WaitUntilDone();
    text->WaitUntilDone();

    std::vector<Texture2D*> made;
    // The second argument says whether the download may be read yet, the third whether the texture
    // drops its pixels after upload. Each texture is recorded in made for deletion at the end, and
    // a null result is reported but still returned, so callers check it.
    const auto create = [&](WWW& www, bool readable, bool nonReadable) {
        Texture2D* texture = static_cast<Texture2D*>(hooks.createTexture(www, readable, nonReadable));
        EXPECT_NE(texture, nullptr);
        if (texture != nullptr)
        {
            made.push_back(texture);
            EXPECT_NE(texture->GetInstanceID(), 0);
        }
        return texture;
    };
    LogCapture log(LogCapture::kQuietConsole);
    if (Texture2D* texture = create(*picture, true, false))
    {
        EXPECT_EQ(texture->GetImageWidth(), 3);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_TRUE(texture->IsReadable());
        EXPECT_GE(texture->GetUploadCount(), 1);
    }
    // The same download is decoded a second time, so creating a texture does not use up its bytes.
    if (Texture2D* texture = create(*picture, true, true))
    {
        EXPECT_EQ(texture->GetImageWidth(), 3);
        EXPECT_FALSE(texture->IsReadable());
        EXPECT_EQ(texture->GetRawImageData(0), nullptr);
    }
    // A download that may not be read yet gives the error image, as do bytes that are no picture.
    if (Texture2D* texture = create(*picture, false, false))
        ExpectErrorImage(*texture);
    if (Texture2D* texture = create(*text, true, false))
        ExpectErrorImage(*texture);

    // Loading into a script's texture; a DXT texture asks for compression, which a device without
    // DXT support turns into plain texels.
    GetGraphicsCaps().supportsDXT = false;
    Texture2D* target = create(*text, true, false);
    ASSERT_NE(target, nullptr);
    // The texture starts as the error image and is remade as 8 x 8 DXT1, so the checks below can
    // only pass if the hook changes both size and format.
    ASSERT_TRUE(target->CreateImage(8, 8, kTexFormatDXT1));
    EXPECT_EQ(hooks.asTexture2D(target), target);
    hooks.loadImageIntoTexture(*picture, *target);
    EXPECT_EQ(target->GetImageWidth(), 3);
    EXPECT_EQ(target->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_TRUE(target->IsReadable());

    // The textures and downloads are not owned by this scope, so they are released by hand. The
    // target texture is in made as well, since it came from create.
    for (Texture2D* texture : made)
        DeleteObjectInternal(texture);
    picture->Release();
    text->Release();
    hooks = saved;
}
// Texels of level k of a DXT texture, decoded by the block codec: RGBA32, w x h.
std::vector<RGBA> DecodeDXTLevel(Texture2D& texture, int level, int& w, int& h)
{
    const int format = texture.GetTextureFormat();
    // Each level halves the size, rounded down but never below 1. A 13 x 6 texture gives 6 x 3 at
    // level 1, 3 x 1 at level 2 and 1 x 1 at level 3.
    w = texture.GetImageWidth() >> level > 0 ? texture.GetImageWidth() >> level : 1;
    h = texture.GetImageHeight() >> level > 0 ? texture.GetImageHeight() >> level : 1;
    // DXT stores whole 4 x 4 blocks, so the decode target is rounded up to multiples of 4: 13 x 6
    // becomes 16 x 8.
    const int paddedW = (w + 3) & ~3, paddedH = (h + 3) & ~3;
    std::vector<RGBA> padded((size_t)paddedW * paddedH);
    const uint8_t* blocks = texture.GetRawImageData(0) + texture.GetMipLevelOffset(level);
    EXPECT_TRUE(DecodeBlockImage(format, w, h, (size_t)CalculateImageSize(w, h, format), blocks, paddedW, paddedH,
                                 reinterpret_cast<uint8_t*>(padded.data())));
    std::vector<RGBA> texels;
    // Cuts the padding off again by copying the first w texels of each padded row. The result is
    // tightly packed and can be compared index by index.
    for (int y = 0; y < h; ++y)
        texels.insert(texels.end(), padded.begin() + (long)y * paddedW, padded.begin() + (long)y * paddedW + w);
    return texels;
}

// Compressed output is judged by its decoded error (the compressor's exact bytes are its own).
void ExpectNear(const std::vector<RGBA>& got, const std::vector<RGBA>& want, bool alpha)
{
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Without alpha the wanted alpha is ignored and the decoded one is measured against 255,
        // so a DXT1 result must come out opaque.
        const int d[4] = {std::abs(got[i].r - want[i].r), std::abs(got[i].g - want[i].g), std::abs(got[i].b - want[i].b),
                          alpha ? std::abs(got[i].a - want[i].a) : std::abs(got[i].a - 255)};
        for (int v : d)
        {
            worst = std::max(worst, v);
            sum += v;
        }
    }
    // Two limits work together: the worst channel error catches a single bad block, and the mean
    // catches a small error spread over the whole level.
    EXPECT_LE(worst, 24);
    EXPECT_LE(sum / (double)(got.size() * 4), 6.0);
}

// With DXT support, compressing loads give DXT5 (PNG) or DXT1 (JPEG) at the file's size, every
// level compressed from the chain built in RGBA32; without it, the plain layouts.
TEST_F(TextureImageLoad, CompressingLoadsGiveDXTLevelByLevelOnlyWithDeviceSupport)
{
    // Neither side is a multiple of 4, so the blocks at the right and top edges of the stored
    // image are only partly covered by the picture.
    const int width = 13, height = 6;
    // Top row first: colours along one line of colour space (what a DXT block can hold), alpha
    // falling on its own ramp.
    std::vector<RGBA> picture;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // t reaches 12 + 2 * 5 = 22, so red ends at 198, green at 174, blue at 88 and alpha at
            // 66. Nothing wraps around in its byte.
            const int t = x + 2 * y;
            picture.push_back(RGBA{(uint8_t)(t * 9), (uint8_t)(20 + t * 7), (uint8_t)(220 - t * 6), (uint8_t)(255 - x * 12 - y * 9)});
        }
    const std::vector<uint8_t> png = MakeRGBAPNG(width, height, picture);
    std::vector<uint8_t> rgb;
    for (const RGBA& t : picture)
        rgb.insert(rgb.end(), {t.r, t.g, t.b});
    const std::vector<uint8_t> jpeg = MakeJPEG(width, height, 3, JCS_RGB, rgb);

    // The picture bottom row first, with its chain built as the loader builds it.
    const bool isPNG[2] = {true, false};
    for (bool fromPNG : isPNG)
    {
        std::vector<uint8_t> storage((size_t)GetMipChainSize(width, height, kTexFormatRGBA32) + 16);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                RGBA t = picture[(size_t)(height - 1 - y) * width + x];
                // JPEG carries no alpha, so the reference is made opaque before its chain is built
                // and the smaller levels are opaque too.
                if (!fromPNG)
                    t.a = 255;
                std::memcpy(&storage[((size_t)y * width + x) * 4], &t, 4);
            }
        // Level 0 is filled in above and the smaller levels are derived from it within the same
        // buffer, which is why storage is sized for the whole chain.
        BuildMipChain(storage.data(), width, height, 1, kTexFormatRGBA32);

        for (int mode : {kTextureLoadCompressDXT, kTextureLoadCompressDXTDithered})
        {
            for (bool mipmapped : {false, true})
            {
                SCOPED_TRACE(std::string(fromPNG ? "PNG" : "JPEG") + " mode " + std::to_string(mode) +
                             (mipmapped ? " mipmapped" : ""));
                const std::vector<uint8_t>& file = fromPNG ? png : jpeg;
                // Set again in every pass, because the second half of the loop body switches it
                // off.
                GetGraphicsCaps().supportsDXT = true;
                Texture2D texture;
                // The start format is DXT5 for both files, so the JPEG case shows that the file,
                // not the old texture, decides between DXT1 and DXT5.
                ASSERT_TRUE(texture.CreateImage(4, 4, kTexFormatDXT5, mipmapped ? Texture2D::kMipmapMask : 0));
                ASSERT_TRUE(LoadMemoryBufferIntoTexture(texture, file.data(), file.size(), mode, false));
                ASSERT_EQ(texture.GetTextureFormat(), fromPNG ? kTexFormatDXT5 : kTexFormatDXT1);
                ASSERT_EQ(texture.GetImageWidth(), width);
                ASSERT_EQ(texture.GetImageHeight(), height);
                ASSERT_EQ(texture.IsMipmapped(), mipmapped);
                for (int level = 0; level < texture.CountDataMipmaps(); ++level)
                {
                    SCOPED_TRACE(level);
                    int w = 0, h = 0;
                    const std::vector<RGBA> got = DecodeDXTLevel(texture, level, w, h);
                    // The offset is computed for the RGBA32 chain. DecodeDXTLevel finds the same
                    // level at its own offset in the compressed texture.
                    const RGBA* want = reinterpret_cast<const RGBA*>(
                        storage.data() + GetMipLevelOffset(width, height, kTexFormatRGBA32, level));
                    ExpectNear(got, std::vector<RGBA>(want, want + (size_t)w * h), fromPNG);
                }

                // The same file and mode without device support: the compression request is
                // dropped, even though the texture was in a DXT format before.
                GetGraphicsCaps().supportsDXT = false;
                Texture2D plain;
                ASSERT_TRUE(plain.CreateImage(4, 4, kTexFormatDXT5));
                ASSERT_TRUE(LoadMemoryBufferIntoTexture(plain, file.data(), file.size(), mode, false));
                EXPECT_EQ(plain.GetTextureFormat(), fromPNG ? kTexFormatARGB32 : kTexFormatRGB24);
                EXPECT_EQ(plain.GetImageWidth(), width);
            }
        }
    }
}
} // namespace
