// The texture script calls from real C# on the OpenGL device (llvmpipe): textures made, written,
// uploaded (read back from the driver), encoded and decoded; the readable test, the creation
// failures and the raw-data size check; ReadPixels from a render texture after a draw and its
// screen-read restriction; render-texture settings, temporaries, the active target and buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Textures/ImageFileFixtures.h"

namespace
{
// Runs during static initialisation, so the textures module is on the list before the first test
// body starts.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);

using ImageFileFixtures::RGBA;

// A script call that returned null becomes the text "<null>", so it shows up as a readable
// mismatch in the comparison.
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

// The cast is unchecked: T has to be the class the wrapper really stands for. The tests assert
// that the result is not null before they use it.
template <class T>
T* Native(MonoObject* wrapper)
{
    return static_cast<T*>(GetCachedPtrFromManagedWrapper(wrapper));
}

MonoArray* ByteArray(const std::vector<uint8_t>& bytes)
{
    // An empty vector gives a managed array of length 0. The copy is skipped then, because data()
    // of an empty vector may be null.
    MonoArray* array = CreateScriptingArray(mono_get_byte_class(), (int32_t)bytes.size());
    if (!bytes.empty())
        memcpy(GetScriptingArrayStart(array), bytes.data(), bytes.size());
    return array;
}

// Level 0 of a 2D device texture as RGBA bytes, bottom row first.
std::vector<uint8_t> DeviceTexels(const Texture& texture, int width, int height)
{
    // The filler 0xEE makes a readback that wrote nothing visible as 238 in every channel, where
    // zeros could pass for black texels.
    std::vector<uint8_t> out((size_t)width * height * 4, 0xEE);
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)texture.GetNativeTexturePtr());
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    // The binding was changed behind the device's back, so its cached state has to be dropped
    // before the next draw or upload.
    GetGfxDevice().InvalidateState();
    return out;
}

// The pattern TextureProbe.MakePattern writes: (x * 60, y * 200, 10, 255 - x), texel (3, 1) blue.
RGBA Pattern(int x, int y)
{
    // The one exception breaks the regularity of the pattern, so a flipped or mirrored copy cannot
    // match. For the other texels the values fit a byte: x is at most 3 and y at most 1, which
    // gives at most 180 and 200.
    if (x == 3 && y == 1)
        return RGBA{0, 0, 255, 255};
    return RGBA{(uint8_t)(x * 60), (uint8_t)(y * 200), 10, (uint8_t)(255 - x)};
}

// Gives each test the same start: a pool of temporary render textures, a known device state and
// permission to read the screen. The pool is made once and stays for the later tests, so its
// counts carry over from one test to the next.
class TextureScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        if (GetTemporaryRenderTexturePool() == nullptr)
            CreateTemporaryRenderTexturePool();
        ResetTestDeviceState();
        // This permission is global and one test takes it away, so it is set both before and after
        // each test.
        SetScreenReadable(true);
    }
    void TearDown() override
    {
        // The render texture stops being the active one before the script's references to it are
        // dropped. The static fields are cleared while the managed side is still up, which is why
        // the base class comes last.
        RenderTexture::SetActive(nullptr);
        SetStaticObject("TextureProbe", "kept", nullptr);
        SetStaticObject("TextureProbe", "keptTarget", nullptr);
        SetScreenReadable(true);
        BehaviourTest::TearDown();
    }
};
} // namespace

TEST_F(TextureScripts, TexelsWrittenFromScriptReadBackAndReachTheDeviceWithApply)
{
    MonoObject* wrapper = CallStatic("TextureProbe", "MakePattern");
    Texture2D* texture = Native<Texture2D>(wrapper);
    ASSERT_NE(nullptr, texture);
    EXPECT_TRUE(texture->IsTextureUploaded());
    void* self[] = {wrapper};
    // The numbers follow from the pattern: 4 x 2 gives n=8, the first texel is (0, 0), the last is
    // the blue one at (3, 1), and 60,0,10,254 is what the pattern gives at (1, 0). The texel size
    // is 1/4 by 1/2.
    EXPECT_EQ("4x2 ARGB32 mips=1 n=8 first=0,0,10,255 last=0,0,255,255 block=4 60,0,10,254 pixel=0,0,255,255 "
              "texel=0.25,0.5",
              Text(CallStatic("TextureProbe", "Describe", self)));
    const std::vector<uint8_t> device = DeviceTexels(*texture, 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const RGBA expected = Pattern(x, y);
            // Rows lie one after the other without gaps: texel (3, 1) starts at byte (1 * 4 + 3) *
            // 4 = 28.
            const uint8_t* p = &device[((size_t)y * 4 + x) * 4];
            EXPECT_EQ(expected, (RGBA{p[0], p[1], p[2], p[3]})) << x << ", " << y;
        }
    EXPECT_EQ("Point Clamp 3 0.5 native=True", Text(CallStatic("TextureProbe", "Settings", self)));
    // The native values behind the words the script printed: 0 for Point and 1 for Clamp.
    EXPECT_EQ(0, texture->GetFilterMode());
    EXPECT_EQ(1, texture->GetWrapMode());
    // A default texture has a mip chain: 8 x 4 has four levels, level 1 is 4 x 2, level 3 is 1 x 1.
    EXPECT_EQ("4 8 1 ARGB32", Text(CallStatic("TextureProbe", "Mipmapped")));
}

// SetPixels32 and Apply of rows longer than the reorder's runs of 32 texels, and of rows with a
// remainder: the script reads its colours back, the pixel block holds the format's byte order
// (ARGB32: alpha first) and the device texture the colours.
TEST_F(TextureScripts, NumberedTexelsKeepTheirOrderInTheBlockTheScriptAndTheDevice)
{
    struct Shape
    {
        int format;
        int width;
        int height;
    };
    // The widths are chosen around the run of 32: 67 is two runs and a remainder of 3, 32 exactly
    // one run, 5 less than a run, 128 four runs and 96 three. The RGBA32 shapes cover the format
    // whose stored order already equals the script's.
    const Shape shapes[] = {{kTexFormatARGB32, 67, 3}, {kTexFormatARGB32, 32, 2}, {kTexFormatARGB32, 5, 7},
                            {kTexFormatARGB32, 128, 4}, {kTexFormatRGBA32, 67, 3}, {kTexFormatRGBA32, 96, 1}};
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(testing::Message() << shape.format << " " << shape.width << "x" << shape.height);
        int32_t width = shape.width, height = shape.height, format = shape.format;
        void* arguments[] = {&width, &height, &format};
        MonoObject* wrapper = CallStatic("TextureProbe", "MakeNumbered", arguments);
        Texture2D* texture = Native<Texture2D>(wrapper);
        ASSERT_NE(nullptr, texture);
        const int count = width * height;
        // The casts wrap at 256: texel 40 gives 280 - 256 = 24 for red, 5 for green, 215 for blue
        // and 525 - 512 = 13 for alpha. Red, blue and alpha repeat after 256 texels; green differs
        // there by 32, so the 512 texels of the 128 x 4 shape are all distinct.
        auto expected = [](int i) {
            return RGBA{(uint8_t)(i * 7), (uint8_t)(i >> 3), (uint8_t)(255 - i), (uint8_t)(i * 13 + 5)};
        };
        void* self[] = {wrapper};
        MonoArray* colors = (MonoArray*)CallStatic("TextureProbe", "Pixels32", self);
        ASSERT_NE(nullptr, colors);
        // The length is asserted first, as the loop below reads four bytes for each of the count
        // texels through raw pointers.
        ASSERT_EQ(count, (int)GetScriptingArrayLength(colors));
        const uint8_t* read = reinterpret_cast<const uint8_t*>(GetScriptingArrayStart(colors));
        const uint8_t* block = texture->GetRawImageData(0);
        ASSERT_NE(nullptr, block);
        const std::vector<uint8_t> device = DeviceTexels(*texture, width, height);
        // The loop stops after four wrong texels, so one broken order does not print hundreds of
        // failures.
        int wrong = 0;
        for (int i = 0; i < count && wrong < 4; ++i)
        {
            const RGBA e = expected(i);
            const uint8_t* p = read + (size_t)i * 4;
            const uint8_t* b = block + (size_t)i * 4;
            const uint8_t* d = &device[(size_t)i * 4];
            // The stored bytes are put back into red, green, blue, alpha order before the
            // comparison; for ARGB32 the alpha byte is b[0].
            const RGBA stored = format == kTexFormatARGB32 ? RGBA{b[1], b[2], b[3], b[0]} : RGBA{b[0], b[1], b[2], b[3]};
            const bool ok = (RGBA{p[0], p[1], p[2], p[3]}) == e && stored == e && (RGBA{d[0], d[1], d[2], d[3]}) == e;
            EXPECT_TRUE(ok) << "texel " << i;
            wrong += ok ? 0 : 1;
        }
    }
}

TEST_F(TextureScripts, EncodeToPNGGivesAFileOfTheTexelsThatLoadImageReadsBack)
{
    void* self[] = {CallStatic("TextureProbe", "MakePattern")};
    MonoArray* png = (MonoArray*)CallStatic("TextureProbe", "Encode", self);
    ASSERT_NE(nullptr, png);
    // The managed bytes are copied to a native vector for the decoder in the test support, which
    // checks the file independently of LoadImage.
    std::vector<uint8_t> bytes(GetScriptingArrayStart(png), GetScriptingArrayStart(png) + GetScriptingArrayLength(png));
    int width = 0, height = 0, colorType = 0;
    std::vector<RGBA> topFirst;
    ASSERT_TRUE(ImageFileFixtures::ReadBackPNG(bytes, width, height, colorType, topFirst));
    ASSERT_EQ(4, width);
    ASSERT_EQ(2, height);
    // The file's first row is the texture's top row.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pattern(x, y), topFirst[(size_t)(1 - y) * 4 + x]) << x << ", " << y;

    // The bytes just encoded go back in. Load leaves its texture with the script, where Kept
    // fetches it for the next check.
    void* load[] = {png};
    EXPECT_EQ("True 4x2 ARGB32", Text(CallStatic("TextureProbe", "Load", load)));
    void* kept[] = {CallStatic("TextureProbe", "Kept")};
    // Same texels as the pattern, but now with three mip levels (4 x 2, 2 x 1, 1 x 1), where the
    // pattern texture had one.
    EXPECT_EQ("4x2 ARGB32 mips=3 n=8 first=0,0,10,255 last=0,0,255,255 block=4 60,0,10,254 pixel=0,0,255,255 "
              "texel=0.25,0.5",
              Text(CallStatic("TextureProbe", "Describe", kept)));
}

TEST_F(TextureScripts, LoadImageTakesJPEGBytesAndGivesTheErrorImageForOthers)
{
    // 8 x 8 RGB: red rises to the right, green downwards, blue 128.
    std::vector<uint8_t> samples;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The largest value is 7 * 32 = 224, so nothing wraps. The samples are listed from the
            // image's top row down.
            samples.push_back((uint8_t)(x * 32));
            samples.push_back((uint8_t)(y * 32));
            samples.push_back(128);
        }
    void* jpeg[] = {ByteArray(ImageFileFixtures::MakeJPEG(8, 8, 3, JCS_RGB, samples))};
    EXPECT_EQ("True 8x8 RGB24", Text(CallStatic("TextureProbe", "Load", jpeg)));
    Texture2D* texture = Native<Texture2D>(CallStatic("TextureProbe", "Kept"));
    ASSERT_NE(nullptr, texture);
    // Quality 100 without subsampling: within a few steps of the samples; the top row is stored last.
    const std::vector<uint8_t> device = DeviceTexels(*texture, 8, 8);
    for (int y : {0, 7})
        for (int x : {0, 5})
        {
            // The image's row y lies in texture row 7 - y. For x = 5, y = 7 this reads row 0 and
            // expects about (160, 224, 128).
            const uint8_t* p = &device[((size_t)(7 - y) * 8 + x) * 4];
            EXPECT_NEAR(x * 32, p[0], 4) << x << ", " << y;
            EXPECT_NEAR(y * 32, p[1], 4) << x << ", " << y;
            EXPECT_NEAR(128, p[2], 4) << x << ", " << y;
        }

    LogCapture log(LogCapture::kQuietConsole);
    // Bytes that are no image, and then no array at all, are still answered with True and an 8 x 8
    // RGB24 texture; the script sees no exception.
    void* junk[] = {ByteArray({1, 2, 3, 4, 5})};
    EXPECT_EQ("True 8x8 RGB24", Text(CallStatic("TextureProbe", "Load", junk)));
    void* none[] = {nullptr};
    EXPECT_EQ("True 8x8 RGB24", Text(CallStatic("TextureProbe", "Load", none)));
}

TEST_F(TextureScripts, CreationWithInvalidParametersRaises)
{
    LogCapture log(LogCapture::kQuietConsole);
    const std::string failed = "KavraException: Failed to create texture because of invalid parameters.";
    // The script tries three creations and joins the texts with a bar; each one has to raise on
    // its own.
    EXPECT_EQ(failed + "|" + failed + "|" + failed, Text(CallStatic("TextureProbe", "CreationFailures")));
}

TEST_F(TextureScripts, AnUnreadableTextureRefusesTexelAccessWithItsName)
{
    MonoObject* wrapper = CallStatic("TextureProbe", "MakePattern");
    Texture2D* texture = Native<Texture2D>(wrapper);
    ASSERT_NE(nullptr, texture);
    texture->SetName("Locked");
    // Set on the native object behind the script's back, after the pattern was written, so the
    // later calls meet a texture that holds texels but refuses access.
    texture->SetIsReadable(false);
    const std::string refused = "KavraException: Texture 'Locked' is not readable, the texture memory can not be "
                                "accessed from scripts. You can make the texture readable in the Texture Import Settings.";
    void* self[] = {wrapper};
    LogCapture log(LogCapture::kQuietConsole);
    // Resize with a format makes no readable test of its own: the operation refuses (logged).
    EXPECT_EQ(refused + "|" + refused + "|" + refused + "|" + refused + "|" + refused + "|False",
              Text(CallStatic("TextureProbe", "NotReadable", self)));
    // Exactly one message: the five calls before raise an exception instead of logging, and only
    // the sixth reports this way.
    EXPECT_EQ(1, log.Count("Texture is not readable."));
    // The refused resize has left the size as it was.
    EXPECT_EQ(4, texture->GetImageWidth());
}

TEST_F(TextureScripts, LoadRawTextureDataNeedsTheWholeImage)
{
    MonoObject* wrapper = CallStatic("TextureProbe", "MakePattern");
    Texture2D* texture = Native<Texture2D>(wrapper);
    ASSERT_NE(nullptr, texture);
    // 4 x 2 texels of 4 bytes with a single level make 32 bytes. The raw copies below rely on this
    // size.
    ASSERT_EQ(32, texture->GetCompleteImageSize());
    const std::vector<uint8_t> before(texture->GetRawImageData(), texture->GetRawImageData() + 32);

    // One byte less than the image needs, the closest case that must be refused.
    std::vector<uint8_t> bytes(31);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 7 + 1);
    void* shortOne[] = {wrapper, ByteArray(bytes)};
    EXPECT_EQ("KavraException: LoadRawTextureData: not enough data provided (will result in overread).",
              Text(CallStatic("TextureProbe", "RawData", shortOne)));
    // The size is tested before anything is copied, so a refused call leaves the texels as they
    // were and does not fill the first 31.
    EXPECT_EQ(before, std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 32));
    // A null array gets the same answer as one that is too short; it does not raise a null
    // reference.
    void* nothing[] = {wrapper, nullptr};
    EXPECT_EQ("KavraException: LoadRawTextureData: not enough data provided (will result in overread).",
              Text(CallStatic("TextureProbe", "RawData", nothing)));

    // More than enough: exactly the image's bytes are taken.
    bytes.resize(40, 0x55);
    // Overwrites the filler from the resize too, so the bytes past the 32nd carry the series on
    // and a copy from the wrong offset would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 7 + 1);
    void* enough[] = {wrapper, ByteArray(bytes)};
    EXPECT_EQ("none", Text(CallStatic("TextureProbe", "RawData", enough)));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 32),
              std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 32));
}

TEST_F(TextureScripts, PackTexturesSkipsNullAndUnreadableInputs)
{
    MonoObject* atlas = CallStatic("TextureProbe", "MakePattern");
    MonoObject* a = CallStatic("TextureProbe", "MakePattern");
    MonoObject* b = CallStatic("TextureProbe", "MakePattern");
    // Only b is locked; a stays readable and is the input that ends up in the atlas.
    Native<Texture2D>(b)->SetIsReadable(false);
    void* arguments[] = {atlas, a, b};
    LogCapture log(LogCapture::kQuietConsole);
    MonoArray* rects = (MonoArray*)CallStatic("TextureProbe", "Pack", arguments);
    ASSERT_NE(nullptr, rects);
    ASSERT_EQ(3, GetScriptingArrayLength(rects));
    // One message, although two of the three inputs get an empty rectangle below.
    EXPECT_EQ(1, log.Count("Texture atlas needs textures to have Readable flag set!"));
    // Rectangles are fractions of the atlas: (0, 0, 1, 0.5) of 4 x 4 is the 4 x 2 block at the
    // origin, which the loop below compares texel by texel.
    const Rectf* r = GetScriptingArrayElements<Rectf>(rects);
    // The one packed input takes the lower half of the square 4 x 4 atlas; the others get empty rectangles.
    EXPECT_EQ(Rectf(0, 0, 1, 0.5f), r[0]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), r[1]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), r[2]);
    Texture2D* packed = Native<Texture2D>(atlas);
    ASSERT_EQ(4, packed->GetImageWidth());
    ASSERT_EQ(4, packed->GetImageHeight());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const ColorRGBAf c = packed->GetPixel(0, x, y);
            const RGBA expected = Pattern(x, y);
            // The pixel comes back as floats. Adding 0.5 rounds to the nearest byte; a plain cast
            // could turn 60 into 59 when the product falls just short.
            EXPECT_EQ(expected, (RGBA{(uint8_t)(c.r * 255 + 0.5f), (uint8_t)(c.g * 255 + 0.5f), (uint8_t)(c.b * 255 + 0.5f),
                                      (uint8_t)(c.a * 255 + 0.5f)}))
                << x << ", " << y;
        }
}

TEST_F(TextureScripts, CubemapAndVolumeTexelsPassBothWays)
{
    EXPECT_EQ("4 ARGB32 16 255 85", Text(CallStatic("TextureProbe", "Volume")));
    EXPECT_EQ("ARGB32 4 4 0,255,0,255 255,0,0,255", Text(CallStatic("TextureProbe", "Cube")));
    // A compressed cube map is uploaded without the rebuild it asked for, which is reported.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("DXT1", Text(CallStatic("TextureProbe", "CompressedCubeApply")));
    EXPECT_EQ(1, log.Count("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(TextureScripts, ReadPixelsCopiesARenderTextureAfterADraw)
{
    int32_t width = 16, height = 8;
    void* size[] = {&width, &height};
    MonoObject* targetWrapper = CallStatic("TextureProbe", "MakeTarget", size);
    RenderTexture* target = Native<RenderTexture>(targetWrapper);
    ASSERT_NE(nullptr, target);
    void* targetArgument[] = {targetWrapper};
    EXPECT_EQ("True True", Text(CallStatic("TextureProbe", "Activate", targetArgument)));
    // The script's activation has to reach the native side, since the draws below go through the
    // device and not through the script.
    ASSERT_EQ(target, RenderTexture::GetActive());

    // Left half red, right half a green-blue, drawn with the device into the active texture.
    ResetTestDeviceState();
    // The device leaves the last texture it set up enabled on unit 0: the draw must not sample it.
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGL.glDisable(GL_TEXTURE_2D);
    GfxDevice& device = GetGfxDevice();
    device.InvalidateState();
    device.SetViewport(0, 0, 16, 8);
    // The green-blue fills the whole target first, then the smaller viewport puts red over the
    // left 8 columns. 0.6 and 0.4 become 153 and 102 in bytes.
    DrawClipSpaceQuad(0, ColorRGBAf(0.0f, 0.6f, 0.4f, 1.0f));
    device.SetViewport(0, 0, 8, 8);
    DrawClipSpaceQuad(0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Back to the whole target, so the small viewport does not stay behind for what follows.
    device.SetViewport(0, 0, 16, 8);

    int32_t format = kTexFormatARGB32;
    void* readBack[] = {&width, &height, &format};
    Texture2D* copy = Native<Texture2D>(CallStatic("TextureProbe", "ReadBack", readBack));
    ASSERT_NE(nullptr, copy);
    const std::vector<uint8_t> texels = DeviceTexels(*copy, 16, 8);
    // The outer columns and the two beside the edge at 8, in row 4: an offset of one column would
    // change the colour at 7 or at 8.
    for (int x : {0, 7, 8, 15})
    {
        const uint8_t* p = &texels[((size_t)4 * 16 + x) * 4];
        if (x < 8)
            EXPECT_EQ((RGBA{255, 0, 0, 255}), (RGBA{p[0], p[1], p[2], p[3]})) << x;
        else
            EXPECT_EQ((RGBA{0, 153, 102, 255}), (RGBA{p[0], p[1], p[2], p[3]})) << x;
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        // The negative size is reported in the log only; the script gets no exception.
        EXPECT_EQ("none", Text(CallStatic("TextureProbe", "ReadWildRectangle")));
        EXPECT_EQ(1, log.Count("Negative read pixels rectangle width|height"));
    }
    EXPECT_EQ("True", Text(CallStatic("TextureProbe", "ActivateScreen")));
    // A null active texture stands for the screen.
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    // The back buffer writes sRGB only in linear colour space.
    EXPECT_EQ(GetActiveColorSpace() == kLinearColorSpace, GetGfxDevice().GetSRGBWrite());
}

TEST_F(TextureScripts, ReadPixelsIsASecurityErrorOnceADownloadWithoutPermissionWasUsed)
{
    // TearDown gives the permission back, so the later tests can read again.
    SetScreenReadable(false);
    EXPECT_EQ("SecurityException: Reading from the screen is not allowed when you have used a downloaded texture "
              "without proper crossdomain.xml authorization",
              Text(CallStatic("TextureProbe", "ReadPixelsRefused")));
}

TEST_F(TextureScripts, RenderTextureSettingsBuffersAndCreateMessages)
{
    int32_t width = 256, height = 256;
    void* size[] = {&width, &height};
    MonoObject* wrapper = CallStatic("TextureProbe", "MakeTarget", size);
    RenderTexture* target = Native<RenderTexture>(wrapper);
    ASSERT_NE(nullptr, target);
    EXPECT_TRUE(target->GetUserCreated());
    void* self[] = {wrapper};
    // The state right after the constructor: the settings are there but created=False, as the
    // surfaces are not made until they are asked for.
    EXPECT_EQ("256x256 depth=24 ARGB32 created=False pot=True cube=False volume=False aa=1 sRGB=False stencil=True",
              Text(CallStatic("TextureProbe", "TargetState", self)));
    LogCapture log(LogCapture::kQuietConsole);
    // isPowerOfTwo = false changes nothing; once created, size and depth are frozen (logged).
    EXPECT_EQ("True 256 24 True True True True True offset=0", Text(CallStatic("TextureProbe", "Settle", self)));
    EXPECT_EQ(1, log.Count("Resizing of render texture that is loaded not supported!"));
    EXPECT_EQ(1, log.Count("Setting depth of render texture that is loaded not supported!"));
    // Both calls answer False and raise nothing; the message about the size appears once.
    EXPECT_EQ("False False", Text(CallStatic("TextureProbe", "BadCreate")));
    EXPECT_EQ(1, log.Count("RenderTexture.Create failed: width & height must be larger than 0"));

    // Published under a name: the global sheet shows the texture through a plain slot.
    void* publish[] = {wrapper, CreateScriptingString("_ScriptTarget")};
    CallStatic("TextureProbe", "Publish", publish);
    // The slot is found by the name's index, the same key under which the script published the
    // texture. The slot must carry the texture's ID and an untouched scale of 1 and offset of 0.
    const ShaderLang::TexEnv* slot = ShaderLang::GetGlobalPropertySheet().FindTexEnv(FastPropertyName("_ScriptTarget").index);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(target->GetTextureID(), slot->GetTextureID());
    EXPECT_TRUE(slot->IsIdentity());
    EXPECT_EQ(1.0f, slot->GetScaleX());
    EXPECT_EQ(0.0f, slot->GetOffsetX());
}

TEST_F(TextureScripts, TemporariesComeFromThePoolWithTheirDepth)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Compared as a difference, since earlier tests may have used the same pool. The equal count
    // afterwards proves that the script gave back whatever it took.
    const int inUse = pool->GetInUseCount();
    EXPECT_EQ("24 16 0 True reused=True", Text(CallStatic("TextureProbe", "Temporaries")));
    EXPECT_EQ(inUse, pool->GetInUseCount());
    // At least three, not exactly: textures released by earlier tests may still wait in the pool.
    EXPECT_GE(pool->GetFreeCount(), 3);
}

TEST_F(TextureScripts, DestroyedTexturesRaiseExceptWhereTheCallToleratesThem)
{
    // Only the start of each message is compared, because the text after the colon is not what
    // matters here.
    const std::string gone = "NullReferenceException: ";
    const std::string text = Text(CallStatic("TextureProbe", "AfterDestroy"));
    // The script joins four results with three bars: the first has to be an exception, a later one
    // too, and one has to be the tolerated answer True 0 True.
    EXPECT_EQ(0u, text.find(gone)) << text;
    EXPECT_NE(std::string::npos, text.find("|" + gone)) << text;
    EXPECT_NE(std::string::npos, text.find("|True 0 True")) << text;
    EXPECT_EQ(3, (int)std::count(text.begin(), text.end(), '|')) << text;
}

TEST_F(TextureScripts, GlobalSettingsPassThrough)
{
    // The limit reloads every texture; the earlier tests' unreadable ones cannot be read again.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("1 ForceEnable True", Text(CallStatic("TextureProbe", "Globals")));
    // The limit is global, so the script has to leave it at 0 or the later tests would work on
    // reduced textures.
    EXPECT_EQ(0, Texture::GetMasterTextureLimit());
}
