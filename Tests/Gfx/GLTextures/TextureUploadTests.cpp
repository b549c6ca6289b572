/*
 * Uploads small synthetic images through the GL device and checks the result by drawing and
 * reading back pixels, by querying GL level parameters and contents, or by comparing the device's
 * upload and memory counters. The helpers encode a four-quadrant pattern and later compare the
 * screen with the same colour tables, so encoder and check cannot drift apart. The fixture owns
 * the texture IDs and restores the graphics caps that tests overwrite to force a path. The
 * memory-fit test needs no texture and calls the fitting function directly. Console output is
 * captured where a refusal or a size reduction is expected.
 */
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GL/TextureFormatsGL.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Quadrant colours of the test pattern: red, green, blue, white; alpha-only formats hold these
// alpha levels instead.
const uint8_t kUploadColors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// The levels are 0.2, 0.4, 0.6 and 1.0 of full scale and all differ, so a swapped or mirrored
// quadrant shows up in the grey read back.
const uint8_t kUploadAlphas[4] = {51, 102, 153, 255};

// Low byte first: pure red in RGB565 is 0xF800 and is stored as the bytes 00 F8.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back((uint8_t)(v & 0xFF));
    out.push_back((uint8_t)(v >> 8));
}

// The four bytes are copied in the host's own order, without conversion.
void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &v, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// One texel of quadrant q in an uncompressed format.
void EncodeTexel(int format, int q, std::vector<uint8_t>& out)
{
    const uint8_t r = kUploadColors[q][0], g = kUploadColors[q][1], b = kUploadColors[q][2], a = kUploadAlphas[q];
    // Keeps the top four bits. The pattern's colour channels are either 0 or 255, so they become 0
    // or 15 and nothing is lost by the shorter format.
    const int r4 = r >> 4, g4 = g >> 4, b4 = b >> 4;
    switch (format)
    {
        case kTexFormatAlpha8: out.push_back(a); break;
        // Alpha sits in the top four bits here: red becomes 0xFF00. In RGBA4444 below it sits in
        // the lowest four, and red becomes 0xF00F.
        case kTexFormatARGB4444: Put16(out, (uint16_t)(0xF000 | r4 << 8 | g4 << 4 | b4)); break;
        case kTexFormatRGB24: out.insert(out.end(), {r, g, b}); break;
        case kTexFormatRGBA32: out.insert(out.end(), {r, g, b, 255}); break;
        case kTexFormatARGB32: out.insert(out.end(), {255, r, g, b}); break;
        case kTexFormatRGB565: Put16(out, (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))); break;
        case kTexFormatBGR24: out.insert(out.end(), {b, g, r}); break;
        // Repeating the byte scales 8 bits to 16 exactly: 51 becomes 0x3333, which is still 0.2 of
        // the full range.
        case kTexFormatAlpha16: Put16(out, (uint16_t)(a << 8 | a)); break;
        case kTexFormatRGBA4444: Put16(out, (uint16_t)(r4 << 12 | g4 << 8 | b4 << 4 | 0xF)); break;
        case kTexFormatBGRA32: out.insert(out.end(), {b, g, r, 255}); break;
        // Four floats in the order alpha, red, green, blue, so 16 bytes per texel; the colour
        // values come out as exactly 0.0 or 1.0.
        case kTexFormatARGBFloat:
            for (const float v : {1.0f, r / 255.0f, g / 255.0f, b / 255.0f})
                PutFloat(out, v);
            break;
        // An unlisted format adds no bytes, so its pattern comes out empty and fails a comparison
        // with the expected image size.
        default: break;
    }
}

// An 8 x 8 texture: quadrant 0 bottom-left (rows 0-3, columns 0-3), 1 bottom-right, 2 top-left, 3 top-right.
std::vector<uint8_t> MakePattern(int format)
{
    std::vector<uint8_t> out;
    if (IsDXTFormat(format))
    {
        // One solid 4 x 4 block per quadrant, in row order.
        for (int q = 0; q < 4; ++q)
        {
            // The block's first end colour is the quadrant colour in RGB565, the second is 0, and
            // the four index bytes are 0. Index 0 selects the first end colour, so all 16 texels
            // get it. Green, for example, gives the bytes E0 07 00 00 00 00 00 00.
            const uint16_t c = (uint16_t)((kUploadColors[q][0] >> 3) << 11 | (kUploadColors[q][1] >> 2) << 5 | (kUploadColors[q][2] >> 3));
            // DXT3 and DXT5 put 8 alpha bytes ahead of the colour block. For DXT3 these are
            // sixteen 4-bit values of 15; for DXT5 they are the end points 255 and 0 with zero
            // indices, which pick the 255. Both make the block opaque, and the pattern grows from
            // 32 to 64 bytes.
            if (format == kTexFormatDXT3)
                out.insert(out.end(), 8, 0xFF);
            else if (format == kTexFormatDXT5)
                out.insert(out.end(), {255, 0, 0, 0, 0, 0, 0, 0});
            Put16(out, c);
            Put16(out, 0);
            out.insert(out.end(), 4, 0);
        }
        return out;
    }
    // Rows go out from y = 0 upwards, and GL takes the first row as the bottom one. The texel at x
    // = 5, y = 2 gets 0 + 1 = quadrant 1, bottom-right.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EncodeTexel(format, (y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0), out);
    return out;
}

bool IsAlphaFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatAlpha16;
}

::testing::AssertionResult ShowsPattern(int format)
{
    // Needs the texture to have been drawn with DrawTextureSquare, with alphaAsColor set for the
    // alpha formats, because it samples the screen and not the texture. The alpha read back is
    // replaced by 255, so just the three colour channels are compared, each within 3. The first
    // quadrant that differs ends the check and is named in the failure.
    for (int q = 0; q < 4; ++q)
    {
        const Pixel p = ReadPixel(kQuadrantCentres[q][0], kQuadrantCentres[q][1]);
        const int r = IsAlphaFormat(format) ? kUploadAlphas[q] : kUploadColors[q][0];
        const int g = IsAlphaFormat(format) ? kUploadAlphas[q] : kUploadColors[q][1];
        const int b = IsAlphaFormat(format) ? kUploadAlphas[q] : kUploadColors[q][2];
        ::testing::AssertionResult near = PixelNear(Pixel{p.r, p.g, p.b, 255}, r, g, b, 255, 3);
        if (!near)
            return near << " in quadrant " << q;
    }
    return ::testing::AssertionSuccess();
}

// A cube map has no level of its own to query, so its positive X face is asked instead. The value
// stays 0 if GL rejects the query. Afterwards nothing is bound to the target on the active unit,
// so a caller that needs its binding has to set it again.
GLint LevelParameter(GLuint name, GLint level, GLenum parameter, GLenum target = GL_TEXTURE_2D)
{
    gGL.glBindTexture(target, name);
    GLint value = 0;
    gGL.glGetTexLevelParameteriv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target, level,
                                 parameter, &value);
    gGL.glBindTexture(target, 0);
    return value;
}

// Fixture for tests that create device textures. IDs are recorded as they are made, so they are
// deleted even when an assertion leaves the test body early.
class TextureUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTextureDeviceHooks();
        // A copy by value: tests write straight into the global caps (DXT support, texture units,
        // maximum size), and a forced value left behind would steer the uploads of later tests.
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        // An ID may already have been deleted by its test, or never have received a texture; both
        // are passed to DeleteTexture again here.
        for (TextureID id : m_Textures)
            TestGLDevice().DeleteTexture(id);
        // Picks up a GL error that the test did not look for itself, so it is reported against
        // this test and does not surface in a later one.
        ASSERT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    TextureID NewTexture()
    {
        m_Textures.push_back(TestGLDevice().CreateTextureID());
        return m_Textures.back();
    }
    // Gives 0 for an ID that has no GL texture, which the tests use to recognise a refused upload
    // or a deleted texture.
    GLuint NameOf(TextureID id) { return (GLuint)TestGLDevice().GetNativeTexturePointer(id); }

    GraphicsCaps m_SavedCaps;
    std::vector<TextureID> m_Textures;
};

// Every format of the upload table with a GL form: a known pattern uploaded, drawn and read back.
// The block-compressed ones also go through the CPU decoder, as on a driver without them; float
// texels are converted to RGBA32 on the way.
TEST_F(TextureUpload, EveryFormatDrawsItsPattern)
{
    const struct
    {
        int format;
        const char* name;
    } formats[] = {{kTexFormatAlpha8, "Alpha8"},   {kTexFormatARGB4444, "ARGB4444"}, {kTexFormatRGB24, "RGB24"},
                   {kTexFormatRGBA32, "RGBA32"},   {kTexFormatARGB32, "ARGB32"},     {kTexFormatRGB565, "RGB565"},
                   {kTexFormatBGR24, "BGR24"},     {kTexFormatAlpha16, "Alpha16"},   {kTexFormatDXT1, "DXT1"},
                   {kTexFormatDXT3, "DXT3"},       {kTexFormatDXT5, "DXT5"},         {kTexFormatRGBA4444, "RGBA4444"},
                   {kTexFormatBGRA32, "BGRA32"},   {kTexFormatARGBFloat, "ARGBFloat"}};
    GfxDeviceGL& device = TestGLDevice();
    // The first pass uploads all the formats with DXT marked as supported. The second turns that
    // off and repeats just the three DXT formats, whose blocks then have to be expanded before GL
    // gets them.
    for (const bool driverTakesDXT : {true, false})
    {
        GetGraphicsCaps().supportsDXT = driverTakesDXT;
        for (const auto& f : formats)
        {
            if (!driverTakesDXT && !IsDXTFormat(f.format))
                continue;
            SCOPED_TRACE(std::string(f.name) + (driverTakesDXT ? "" : " decoded on the CPU"));
            const std::vector<uint8_t> pattern = MakePattern(f.format);
            // Checks the test's own encoder against the engine's size calculation before the
            // upload. For 8 x 8 texels that is 64 bytes for Alpha8, 32 for DXT1 and 1024 for
            // ARGBFloat.
            ASSERT_EQ(pattern.size(), (size_t)CalculateImageSize(8, 8, f.format));
            const TextureID id = NewTexture();
            device.UploadTexture2D(id, kTexDimension2D, pattern.data(), pattern.size(), 8, 8, f.format, 1, 1, 0, 0, 0);
            const GLuint name = NameOf(id);
            ASSERT_NE(name, 0u);
            EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
            EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 8);
            // The picture is the same whether blocks or decoded texels were stored, so this flag
            // is what tells the two paths apart.
            EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_COMPRESSED) != 0, IsDXTFormat(f.format) && driverTakesDXT);
            const float black[4] = {0, 0, 0, 1};
            // Without the clear, a draw that produced nothing would leave the previous format's
            // identical pattern on the screen and the check would pass.
            device.Clear(kGfxClearColor, black, 1.0f, 0);
            DrawTextureSquare(name, IsAlphaFormat(f.format));
            EXPECT_TRUE(ShowsPattern(f.format));
        }
    }
}

// A full mip chain lands level by level; skipped levels shift the chain; RGBA32 level contents
// read back as given.
TEST_F(TextureUpload, MipChainsAndSkippedLevels)
{
    GfxDeviceGL& device = TestGLDevice();
    const int levels = GetMipLevelCount(8, 8, 1);
    ASSERT_EQ(levels, 4);
    std::vector<uint8_t> chain;
    // Each level has one flat colour that names it: red is 0, 60, 120, 180 and green is 255, 195,
    // 135, 75. The levels hold 64 + 16 + 4 + 1 = 85 texels, which makes a chain of 340 bytes.
    for (int level = 0, size = 8; level < levels; ++level, size /= 2)
        for (int i = 0; i < size * size; ++i)
            chain.insert(chain.end(), {(uint8_t)(level * 60), (uint8_t)(255 - level * 60), 7, 255});
    ASSERT_EQ(chain.size(), (size_t)GetMipLevelOffset(8, 8, kTexFormatRGBA32, levels));

    for (const int skip : {0, 1, 2})
    {
        SCOPED_TRACE(skip);
        const TextureID id = NewTexture();
        device.UploadTexture2D(id, kTexDimension2D, chain.data(), chain.size(), 8, 8, kTexFormatRGBA32, levels, 1, skip, 0, 0);
        const GLuint name = NameOf(id);
        for (int level = 0; level < levels - skip; ++level)
        {
            // GL level numbers restart at 0 after skipping. With skip = 2, GL level 0 comes from
            // source level 2: it is 2 x 2 and holds red 120 and green 135.
            const int size = 8 >> (level + skip);
            EXPECT_EQ(LevelParameter(name, level, GL_TEXTURE_WIDTH), size);
            std::vector<uint8_t> pixels((size_t)size * size * 4);
            gGL.glBindTexture(GL_TEXTURE_2D, name);
            gGL.glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            gGL.glBindTexture(GL_TEXTURE_2D, 0);
            EXPECT_EQ(pixels[0], (level + skip) * 60);
            // Three from the end is the green byte of the last texel. Together with the red of the
            // first texel this checks both ends of the level, so a source offset that is slightly
            // off shows at one of them.
            EXPECT_EQ(pixels[pixels.size() - 3], 255 - (level + skip) * 60);
        }
        // A lower bound, since the counter covers the other live textures as well. For skip = 2
        // the chain is 2 x 2 plus 1 x 1, so 5 texels or 20 bytes.
        EXPECT_EQ(device.GetTextureMemoryBytes() >= (size_t)GetMipLevelOffset(8 >> skip, 8 >> skip, kTexFormatRGBA32, levels - skip), true);
    }
}

// Sizes, mip counts and data lengths from callers are checked against the format before anything
// is uploaded: a refused upload logs an error and leaves no texture behind.
TEST_F(TextureUpload, CallerSizesAreCheckedAgainstTheFormat)
{
    GfxDeviceGL& device = TestGLDevice();
    // 512 bytes, twice what one 8 x 8 RGBA32 level needs and more than its full chain of 340.
    // Cases that pass the whole buffer with that format therefore fail for the reason they name
    // and not for lack of data.
    std::vector<uint8_t> data(8 * 8 * 4 * 2, 0x80);
    // Each row breaks one rule, and its message is a part of the log text that must appear. The
    // byte counts follow from the format: 256 + 64 + 16 + 4 = 340 for four RGBA32 levels, 16384 x
    // 16384 x 4 = 1073741824, 64 texels x 16 = 1024 for floats, and 4 blocks x 16 = 64 for DXT5.
    const struct
    {
        const char* what;
        int dimension, width, height, format, mips;
        // The length told to the device. No row claims more than the 512 bytes that really exist.
        size_t size;
        bool nullData;
        const char* message;
    } cases[] = {
        {"data one byte short", 2, 8, 8, kTexFormatRGBA32, 1, 8 * 8 * 4 - 1, false, "needs 256 bytes, 255 given"},
        {"mip chain longer than the data", 2, 8, 8, kTexFormatRGBA32, 4, 8 * 8 * 4, false, "needs 340 bytes"},
        {"no mip levels", 2, 8, 8, kTexFormatRGBA32, 0, data.size(), false, "0 mip levels"},
        {"more mip levels than the size has", 2, 8, 8, kTexFormatRGBA32, 5, data.size(), false, "5 mip levels"},
        {"zero width", 2, 0, 8, kTexFormatRGBA32, 1, data.size(), false, "out of range"},
        {"negative height", 2, 8, -8, kTexFormatRGBA32, 1, data.size(), false, "out of range"},
        {"size past any driver", 2, 1 << 20, 1, kTexFormatAlpha8, 1, data.size(), false, "out of range"},
        {"size whose bytes pass the data by far", 2, 16384, 16384, kTexFormatRGBA32, 1, data.size(), false, "needs 1073741824 bytes"},
        {"format without a device form", 2, 8, 8, kTexFormatEAC_R, 1, data.size(), false, "has no device form"},
        {"float data of RGBA32 size", 2, 8, 8, kTexFormatARGBFloat, 1, data.size(), false, "needs 1024 bytes, 512 given"},
        {"unknown format", 2, 8, 8, 99, 1, data.size(), false, "has no device form"},
        {"no data", 2, 8, 8, kTexFormatRGBA32, 1, data.size(), true, "given"},
        {"DXT data short of its blocks", 2, 8, 8, kTexFormatDXT5, 1, 63, false, "needs 64 bytes"},
        {"wrong dimension", 3, 8, 8, kTexFormatRGBA32, 1, data.size(), false, "Incorrect texture dimension!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID id = NewTexture();
        // A fresh capture for each case, so that exactly one message can be demanded of each
        // refusal.
        LogCapture log(LogCapture::kQuietConsole);
        device.UploadTexture2D(id, c.dimension, c.nullData ? nullptr : data.data(), c.size, c.width, c.height, c.format,
                               c.mips, 1, 0, 0, 0);
        EXPECT_EQ(NameOf(id), 0u);
        const std::vector<std::string> texts = log.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
    }

    // The same checks guard the cube-map, 3D and region paths.
    LogCapture log(LogCapture::kQuietConsole);
    const TextureID cube = NewTexture();
    // Six faces of 64 bytes need 384 and 320 are given, so one face is missing. In the next call
    // the total would do, but two levels take 64 + 16 = 80 bytes per face while the face size
    // passed is 64.
    device.UploadTextureCube(cube, data.data(), 5 * 64, 64, 4, kTexFormatRGBA32, 1, 1, 0);
    device.UploadTextureCube(cube, data.data(), data.size(), 64, 4, kTexFormatRGBA32, 2, 1, 0);
    EXPECT_EQ(NameOf(cube), 0u);
    const TextureID volume = NewTexture();
    // One byte short of the 256 that 4 x 4 x 4 RGBA32 texels need. The next call has ample data
    // and is refused for its compressed format.
    device.UploadTexture3D(volume, data.data(), 4 * 4 * 4 * 4 - 1, 4, 4, 4, kTexFormatRGBA32, 1, 1);
    device.UploadTexture3D(volume, data.data(), data.size(), 4, 4, 4, kTexFormatDXT1, 1, 1);
    EXPECT_EQ(NameOf(volume), 0u);
    const TextureID flat = NewTexture();
    // A valid upload of exactly 64 bytes. The region updates below need existing storage, so that
    // they are refused for their own arguments.
    device.UploadTexture2D(flat, kTexDimension2D, data.data(), 64, 4, 4, kTexFormatRGBA32, 1, 1, 0, 0, 0);
    ASSERT_NE(NameOf(flat), 0u);
    device.UploadTextureRegion2D(flat, data.data(), data.size(), 0, 2, 2, 4, 4, kTexFormatRGBA32, 0); // past the edge
    device.UploadTextureRegion2D(flat, data.data(), 15, 0, 0, 0, 2, 2, kTexFormatRGBA32, 0);           // short data
    device.UploadTextureRegion2D(flat, data.data(), data.size(), 0, 0, 0, 2, 2, kTexFormatDXT1, 0);    // compressed
    // Two cube, two volume and three region refusals; the valid upload of the flat texture in
    // between adds no message.
    EXPECT_EQ(log.Texts().size(), 7u);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}

// Whether a texture already has storage is asked of its own GL name, never of the engine's ID: an
// unrelated GL texture whose name equals the ID must not turn the first upload into an update of
// storage that does not exist.
TEST_F(TextureUpload, ExistenceIsAskedOfTheGLName)
{
    GfxDeviceGL& device = TestGLDevice();
    const TextureID id = NewTexture();
    // A texture object named like the engine's ID, made behind the device's back.
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)id);
    // The stray texture is a single texel. Taking it for existing storage would mean writing 8 x 8
    // texels into a 1 x 1 level, which GL rejects.
    const uint8_t one[4] = {1, 2, 3, 4};
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, one);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    // Binding an unused name is what creates the object. The test proves nothing unless that name
    // really is in use now.
    ASSERT_TRUE(gGL.glIsTexture((GLuint)id));

    const std::vector<uint8_t> pattern = MakePattern(kTexFormatRGBA32);
    // The upload counters are running totals, so they are compared with a value read just before
    // the step under test.
    const uint32_t fullBefore = device.GetFullTextureUploadCount();
    device.UploadTexture2D(id, kTexDimension2D, pattern.data(), pattern.size(), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    const GLuint name = NameOf(id);
    ASSERT_NE(name, 0u);
    EXPECT_NE(name, (GLuint)id);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(device.GetFullTextureUploadCount(), fullBefore + 1);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 8);
    DrawTextureSquare(name);
    EXPECT_TRUE(ShowsPattern(kTexFormatRGBA32));

    // The same size again updates in place; another size reallocates.
    const uint32_t subBefore = device.GetSubTextureUploadCount();
    device.UploadTexture2D(id, kTexDimension2D, pattern.data(), pattern.size(), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_EQ(device.GetSubTextureUploadCount(), subBefore + 1);
    // A 4 x 4 level needs 64 of the 256 bytes given; longer data is accepted. The in-place count
    // must stand still, and the GL name fetched earlier must now report width 4, so the storage
    // was replaced under the same name.
    device.UploadTexture2D(id, kTexDimension2D, pattern.data(), pattern.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_EQ(device.GetSubTextureUploadCount(), subBefore + 1);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    // This object is not in the fixture's list and the device does not own it, so the test has to
    // delete it.
    const GLuint stray = (GLuint)id;
    gGL.glDeleteTextures(1, &stray);
}

// DXT levels below 4 x 4 are always allocated anew; DXT with colour space 2 is decoded and stored
// as sRGB RGBA32.
TEST_F(TextureUpload, CompressedEdgeCases)
{
    GfxDeviceGL& device = TestGLDevice();
    GetGraphicsCaps().supportsDXT = true;
    const int levels = GetMipLevelCount(8, 8, 1);
    // Zeros will do, because this part counts uploads and does not draw. A DXT1 level smaller than
    // 4 x 4 still takes a whole 8-byte block, so the chain is 32 + 8 + 8 + 8 = 56 bytes.
    std::vector<uint8_t> chain((size_t)GetMipLevelOffset(8, 8, kTexFormatDXT1, levels), 0);
    const TextureID id = NewTexture();
    device.UploadTexture2D(id, kTexDimension2D, chain.data(), chain.size(), 8, 8, kTexFormatDXT1, levels, 1, 0, 0, 0);
    // Read after the first upload, which had to allocate all the levels, so the differences below
    // belong to the second upload alone.
    const uint32_t full = device.GetFullTextureUploadCount(), sub = device.GetSubTextureUploadCount();
    device.UploadTexture2D(id, kTexDimension2D, chain.data(), chain.size(), 8, 8, kTexFormatDXT1, levels, 0, 0, 0, 0);
    EXPECT_EQ(device.GetSubTextureUploadCount() - sub, 2u);  // 8x8 and 4x4
    EXPECT_EQ(device.GetFullTextureUploadCount() - full, 2u); // 2x2 and 1x1
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);

    const std::vector<uint8_t> pattern = MakePattern(kTexFormatDXT5);
    const TextureID srgb = NewTexture();
    device.UploadTexture2D(srgb, kTexDimension2D, pattern.data(), pattern.size(), 8, 8, kTexFormatDXT5, 1, 1, 0, 0, 2);
    // DXT support is still switched on here, so it is the colour space argument that makes the
    // stored level uncompressed.
    EXPECT_EQ(LevelParameter(NameOf(srgb), 0, GL_TEXTURE_COMPRESSED), 0);
    EXPECT_EQ(LevelParameter(NameOf(srgb), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_SRGB8_ALPHA8);
    DrawTextureSquare(NameOf(srgb));
    EXPECT_TRUE(ShowsPattern(kTexFormatDXT5)); // pure primaries and white look the same in both spaces
}

// RGBM-encoded lightmaps are decoded on upload when the device has few texture units: each colour
// channel becomes min(255, c x alpha x 8 / 510), alpha 255; RGBA32 and ARGB32 alike.
TEST_F(TextureUpload, RGBMLightmapsAreDecodedForFewUnits)
{
    GfxDeviceGL& device = TestGLDevice();
    // Worked through for the first texel: 255 x 64 x 8 / 510 = 256, capped to 255, and 128 x 64 x
    // 8 / 510 = 128.5, expected as 128, so the fraction is dropped. In the second, 100, 50 and 10
    // at alpha 32 become 50, 25 and 5. The array below holds the same texels with alpha first.
    const std::vector<uint8_t> rgba = {255, 128, 0, 64, 100, 50, 10, 32};
    const std::vector<uint8_t> argb = {64, 255, 128, 0, 32, 100, 50, 10};
    for (const int units : {2, 8})
    {
        for (const int format : {(int)kTexFormatRGBA32, (int)kTexFormatARGB32})
        {
            SCOPED_TRACE(testing::Message() << units << " units, format " << format);
            GetGraphicsCaps().maxTextureUnits = units;
            const TextureID id = NewTexture();
            const std::vector<uint8_t>& encoded = format == kTexFormatRGBA32 ? rgba : argb;
            // The 2 before the last argument is what sets this upload apart: the other 2D uploads
            // in these tests pass 0 there.
            device.UploadTexture2D(id, kTexDimension2D, encoded.data(), encoded.size(), 2, 1, format, 1, 1, 0, 2, 0);
            uint8_t stored[8] = {};
            gGL.glBindTexture(GL_TEXTURE_2D, NameOf(id));
            gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, stored);
            gGL.glBindTexture(GL_TEXTURE_2D, 0);
            // With eight units the texels must come back undecoded. The expected bytes are in RGBA
            // order for both formats, because the read-back asks for RGBA whatever the upload
            // order was.
            const std::vector<uint8_t> expected =
                units == 2 ? std::vector<uint8_t>{255, 128, 0, 255, 50, 25, 5, 255} : rgba;
            EXPECT_EQ(std::vector<uint8_t>(stored, stored + 8), expected);
        }
    }
}

// The memory fit, as a table: what is printed and which level the upload starts from.
TEST(TextureFit, ShrinksToTheMemoryLeft)
{
    const uint64_t mb = 1024 * 1024;
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Sizes in KB: a 2048 x 2048 RGBA32 chain needs 16384 x 4/3 = 21845. Of 64 MB, 60 are
        // used, which leaves 4096, and the 1638 allowed is 0.4 of that. The 1024 chain needs 5461
        // and is still too large; the 512 chain needs 1365 and fits. That makes two reductions,
        // two console lines and first level 2.
        const TextureFitResult fit = FitTextureToMemory(0, kTexFormatRGBA32, kTexFormatRGBA32, 12, false, 2048, 2048, 8192, 64.0f, 60 * mb);
        EXPECT_EQ(fit.firstLevel, 2);
        EXPECT_EQ(fit.uploadWidth, 512);
        EXPECT_EQ(fit.sourceWidth, 512);
        EXPECT_EQ(fit.sourceOffset, (size_t)GetMipLevelOffset(2048, 2048, kTexFormatRGBA32, 2));
        EXPECT_EQ(fit.uploadBytes / 1024, 1365u);
        const std::vector<ConsoleLine> lines = log.ConsoleLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "Texture2D 2048x2048 won't fit, reducing size (needed mem=21845 used mem=61440 allowedmem=1638)\n");
        EXPECT_NE(lines[1].text.find("Texture2D 1024x1024 won't fit"), std::string::npos) << lines[1].text;
    }
    {
        // Alpha8 shrinks only for the size limit.
        LogCapture log(LogCapture::kQuietConsole);
        // The texture takes 4 MB and just 1 MB is left, yet it keeps its size. The second call
        // leaves memory as it was and lowers the size limit to 1024, which forces one halving and
        // the single console line counted at the end.
        TextureFitResult fit = FitTextureToMemory(0, kTexFormatAlpha8, kTexFormatAlpha8, 1, false, 2048, 2048, 8192, 64.0f, 63 * mb);
        EXPECT_EQ(fit.uploadWidth, 2048);
        EXPECT_FALSE(fit.reduced);
        fit = FitTextureToMemory(0, kTexFormatAlpha8, kTexFormatAlpha8, 1, false, 2048, 2048, 1024, 64.0f, 63 * mb);
        EXPECT_EQ(fit.uploadWidth, 1024);
        EXPECT_EQ(fit.sourceWidth, 2048); // no level to take: the level is scaled
        EXPECT_EQ(log.ConsoleLines().size(), 1u);
    }
    {
        // Compressed data never skips below 4 x 4 for the master limit.
        const TextureFitResult fit = FitTextureToMemory(3, kTexFormatDXT1, kTexFormatDXT1, 4, true, 16, 16, 8192, 64.0f, 0);
        // Level 3 of a 16 x 16 image would be 2 x 2, so the requested 3 stops at level 2, which is
        // 4 x 4. The offset passes 16 blocks of 8 bytes and then 4 blocks.
        EXPECT_EQ(fit.firstLevel, 2);
        EXPECT_EQ(fit.uploadWidth, 4);
        EXPECT_EQ(fit.sourceOffset, 128u + 32u);
    }
    {
        // A limit past every level starts from the last one.
        const TextureFitResult fit = FitTextureToMemory(100, kTexFormatRGBA32, kTexFormatRGBA32, 4, false, 8, 8, 8192, 64.0f, 0);
        // Four levels are numbered 0 to 3, so 100 is brought down to 3, the 1 x 1 level. The DXT5
        // case has five levels but still stops at 2, because the 4 x 4 rule applies before the end
        // of the chain is reached.
        EXPECT_EQ(fit.firstLevel, 3);
        EXPECT_EQ(fit.sourceWidth, 1);
        EXPECT_EQ(fit.sourceOffset, 256u + 64u + 16u);
        const TextureFitResult dxt = FitTextureToMemory(100, kTexFormatDXT5, kTexFormatDXT5, 5, true, 16, 16, 8192, 64.0f, 0);
        EXPECT_EQ(dxt.firstLevel, 2);
    }
}

// A too-large upload really goes up smaller, and the device counts what it keeps.
TEST_F(TextureUpload, LargeTextureIsReducedToTheSizeLimit)
{
    GfxDeviceGL& device = TestGLDevice();
    // Set before the upload, which compares the image size with it; the fixture puts the real
    // limit back afterwards.
    GetGraphicsCaps().maxTextureSize = 8;
    std::vector<uint8_t> pattern;
    // Each quadrant is 8 x 8 texels of one colour. Halving the image merges 2 x 2 groups that
    // never cross a quadrant border, so the reduced picture keeps the pure colours that
    // ShowsPattern expects.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EncodeTexel(kTexFormatRGBA32, (y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0), pattern);
    const TextureID id = NewTexture();
    LogCapture log(LogCapture::kQuietConsole);
    device.UploadTexture2D(id, kTexDimension2D, pattern.data(), pattern.size(), 16, 16, kTexFormatRGBA32, 1, 1, 0, 0, 0);
    EXPECT_EQ(log.ConsoleLines().size(), 1u);
    EXPECT_EQ(LevelParameter(NameOf(id), 0, GL_TEXTURE_WIDTH), 8);
    DrawTextureSquare(NameOf(id));
    EXPECT_TRUE(ShowsPattern(kTexFormatRGBA32));
}

// Cube maps: six faces in order, each level; 3D textures level by level.
TEST_F(TextureUpload, CubeMapsAndVolumes)
{
    GfxDeviceGL& device = TestGLDevice();
    // The offset just past the last level is the size of the whole chain: 64 + 16 + 4 = 84 bytes,
    // or 21 texels per face.
    const size_t face = (size_t)GetMipLevelOffset(4, 4, kTexFormatRGBA32, 3);
    std::vector<uint8_t> faces;
    // Red names the face (0, 40, up to 200) and green counts the texels within it from 0 to 20, so
    // a wrong face stride or level offset changes a value that is read back.
    for (int f = 0; f < 6; ++f)
        for (size_t i = 0; i < face / 4; ++i)
            faces.insert(faces.end(), {(uint8_t)(f * 40), (uint8_t)(i & 0xFF), 9, 255});
    const TextureID cube = NewTexture();
    device.UploadTextureCube(cube, faces.data(), faces.size(), face, 4, kTexFormatRGBA32, 3, 1, 0);
    const GLuint cubeName = NameOf(cube);
    ASSERT_NE(cubeName, 0u);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, cubeName);
    for (int f = 0; f < 6; ++f)
    {
        std::vector<uint8_t> level1(2 * 2 * 4);
        gGL.glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
        EXPECT_EQ(level1[0], f * 40) << f;
        EXPECT_EQ(level1[1], 16) << f; // the second level starts after the 16 texels of the first
    }
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // The cube-map checks have already run by now, so a device without 3D textures skips just the
    // volume half. TearDown still runs after a skip.
    if (!GetGraphicsCaps().supports3DTextures)
        GTEST_SKIP() << "no 3D textures";
    std::vector<uint8_t> volume;
    // Level 0 has four slices of 16 texels with red 0, 50, 100 and 150. The 2 x 2 x 2 level after
    // it has 8 texels with red 200, a value no slice uses.
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i)
            volume.insert(volume.end(), {(uint8_t)(z * 50), 1, 2, 255});
    for (int i = 0; i < 8; ++i)
        volume.insert(volume.end(), {200, 1, 2, 255});
    const TextureID v = NewTexture();
    device.UploadTexture3D(v, volume.data(), volume.size(), 4, 4, 4, kTexFormatRGBA32, 2, 1);
    gGL.glBindTexture(GL_TEXTURE_3D, NameOf(v));
    std::vector<uint8_t> level0(4 * 4 * 4 * 4), level1(2 * 2 * 2 * 4);
    gGL.glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    gGL.glGetTexImage(GL_TEXTURE_3D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
    gGL.glBindTexture(GL_TEXTURE_3D, 0);
    // A slice is 16 texels x 4 = 64 bytes, so this is the first red byte of slice 3.
    EXPECT_EQ(level0[3 * 64], 150);
    EXPECT_EQ(level1[0], 200);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}

// A region update reaches only its rectangle; deleting a texture frees its name and its memory count.
TEST_F(TextureUpload, RegionUpdatesAndDeletion)
{
    GfxDeviceGL& device = TestGLDevice();
    std::vector<uint8_t> black;
    for (int i = 0; i < 64; ++i)
        black.insert(black.end(), {0, 0, 0, 255});
    const TextureID id = NewTexture();
    // Taken before the first upload, because the counter may include other textures. It is
    // compared again after deletion, when the 8 x 8 x 4 = 256 bytes must be gone.
    const uint64_t before = device.GetTextureMemoryBytes();
    device.UploadTexture2D(id, kTexDimension2D, black.data(), black.size(), 8, 8, kTexFormatRGBA32, 1, 1, 0, 0, 0);
    EXPECT_EQ(device.GetTextureMemoryBytes(), before + 256);
    std::vector<uint8_t> red;
    for (int i = 0; i < 16; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    // The rectangle starts at x = 4, y = 4 and is 4 x 4, which is the top-right quadrant. On the
    // screen its centre is (48, 48), while (16, 16) must stay black.
    device.UploadTextureRegion2D(id, red.data(), red.size(), 0, 4, 4, 4, 4, kTexFormatRGBA32, 0);
    DrawTextureSquare(NameOf(id));
    EXPECT_TRUE(PixelNear(ReadPixel(48, 48), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(16, 16), 0, 0, 0, 255));
    // Uploads leave the unit bindings and the active unit as they found them.
    GLuint other = 0;
    // An unrelated texture is bound on unit 0 and unit 1 is made active. An upload that binds its
    // own texture without restoring would then disturb one or the other.
    gGL.glGenTextures(1, &other);
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGL.glBindTexture(GL_TEXTURE_2D, other);
    gGL.glActiveTextureARB(GL_TEXTURE1_ARB);
    device.UploadTextureRegion2D(id, red.data(), red.size(), 0, 0, 0, 4, 4, kTexFormatRGBA32, 0);
    device.UploadTexture2D(id, kTexDimension2D, black.data(), black.size(), 8, 8, kTexFormatRGBA32, 1, 1, 0, 0, 0);
    GLint active = 0, bound = 0;
    // The active unit has to be read before switching to unit 0, since the switch overwrites it
    // and the binding query answers for the active unit.
    gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    EXPECT_EQ((GLuint)bound, other);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    gGL.glDeleteTextures(1, &other);

    // Kept from before the deletion, because afterwards the ID no longer leads to a GL name that
    // could be tested.
    const GLuint name = NameOf(id);
    device.DeleteTexture(id);
    EXPECT_FALSE(gGL.glIsTexture(name));
    EXPECT_EQ(NameOf(id), 0u);
    EXPECT_EQ(device.GetTextureMemoryBytes(), before);
    device.DeleteTexture(id); // a second delete does nothing
}

// The texture asset reaches the device through its own upload: PostLoad puts its pixels on the GPU
// and destroying it deletes the device texture.
TEST(Texture2DUpload, PostLoadUploadsToTheInstalledDevice)
{
    // Declared outside the inner block so that the GL name outlives the texture object, whose
    // destructor runs at the closing brace.
    GLuint name = 0;
    {
        Texture2D texture;
        ASSERT_TRUE(texture.CreateImage(8, 8, kTexFormatRGBA32));
        const std::vector<uint8_t> pattern = MakePattern(kTexFormatRGBA32);
        // The pixels have to be in place before PostLoad, which is the step that uploads them. The
        // pattern is 8 x 8 x 4 = 256 bytes, the size of the image just created.
        std::memcpy(texture.GetRawImageData(), pattern.data(), pattern.size());
        texture.PostLoad(kPostLoadDefault);
        ASSERT_NE(texture.GetTextureID(), 0u);
        name = (GLuint)TestGLDevice().GetNativeTexturePointer(texture.GetTextureID());
        ASSERT_TRUE(gGL.glIsTexture(name));
        DrawTextureSquare(name);
        EXPECT_TRUE(ShowsPattern(kTexFormatRGBA32));
    }
    EXPECT_FALSE(gGL.glIsTexture(name));
}
} // namespace
