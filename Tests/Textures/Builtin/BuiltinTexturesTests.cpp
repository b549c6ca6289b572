// The generated built-in textures on the OpenGL device (llvmpipe), made as the player makes them: by
// the engine's graphics start-up callbacks once the device exists. Texels are read back from the
// driver and compared with the formulas computed here; texture slots without a texture are drawn
// and show the default of their dimension; a re-created device gets the same texels and slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Linux/PlatformEGL.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Gfx/ShaderValueRef.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
// What the default textures answered after the device was made but before the start-up callbacks
// ran. The environment fills it once and the first test checks it, because by the time a test runs
// the textures exist.
struct BeforeCreation
{
    // Indexed by texture dimension, 0 to 5; an ID of 0 means there is no texture.
    TextureID byDimension[6] = {};
    bool anyAccessor = false;
};
BeforeCreation s_Before;
// The CTest test BuiltinTexturesWithoutVolumeTextures runs this program as on a device without
// volume textures.
bool s_WithoutVolumes = false;

// The device as the player makes it in batch mode (direct, so the test reads the driver itself),
// then the engine's graphics start-up callbacks.
class BuiltinTextureEnvironment : public ::testing::Environment
{
public:
    // The order matters: classes and hooks first, then the parameter names and the device, then
    // the capability switch, then the record of the empty state, and the callbacks that make the
    // textures last.
    void SetUp() override
    {
        // Skipped when the classes are registered already. The bit sets come after the last class
        // so that they include them all; the tests later search objects by the base class Texture.
        if (!Object::IsClassRegistered(ClassID_Texture2D))
        {
            Texture::RegisterClass();
            Texture2D::RegisterClass();
            Cubemap::RegisterClass();
            Texture3D::RegisterClass();
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
        // The hooks have to be in place before the callbacks run at the end, as those create the
        // textures through them.
        InstallTextureDeviceHooks();
        InstallBuiltinTextureHooks();
        ShaderLang::InstallDeviceValueLookups();
        InitializeBuiltinShaderParamNames();
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        // Stops SetUp here when there is no device; the lines below would ask it for its
        // capabilities.
        ASSERT_TRUE(InitializeGfxDevice(true)) << "no OpenGL device";
        const char* withoutVolumes = getenv("KAVRA_TEST_NO_VOLUME_TEXTURES");
        s_WithoutVolumes = withoutVolumes != nullptr && std::string(withoutVolumes) == "1";
        // Changed after the device has filled in its capabilities and before the textures are
        // made, so creation sees a device without volume textures.
        if (s_WithoutVolumes)
            GetGraphicsCaps().supports3DTextures = false;
        // Taken after the device exists and before the callbacks, to show that neither of the
        // earlier steps makes the textures by itself.
        for (int d = 0; d < 6; ++d)
            s_Before.byDimension[d] = DefaultTextures::ForDimension(d);
        s_Before.anyAccessor = DefaultTextures::White() || DefaultTextures::Black() || DefaultTextures::Attenuation() ||
                               DefaultTextures::HaloFalloff() || DefaultTextures::DitherMask() ||
                               DefaultTextures::BlackTextureID() != 0;
        GetGlobalCallbacks().afterEngineInit.Invoke();
    }
    // As the player's shutdown: the textures go while the device still exists.
    void TearDown() override
    {
        DestroyEveryObject();
        DestroyGfxDevice();
    }
};
::testing::Environment* const s_BuiltinTextureEnvironment = ::testing::AddGlobalTestEnvironment(new BuiltinTextureEnvironment);

GLint GetTexParameter(GLenum target, GLenum name)
{
    // The entry point is asked for once and kept. The query concerns the texture bound to the
    // target, so the caller binds it first; the -1 tells an unanswered query from a real value.
    static auto get =
        reinterpret_cast<void (*)(GLenum, GLenum, GLint*)>(PlatformEGL::GetProcAddress("glGetTexParameteriv"));
    GLint value = -1;
    get(target, name, &value);
    return value;
}

GLuint NameOf(TextureID id)
{
    return (GLuint)GetGfxDevice().GetNativeTextureID(id);
}

// Level 0 of a device texture (one face or the whole volume) as the driver holds it.
std::vector<uint8_t> ReadLevel(TextureID id, GLenum bindTarget, GLenum imageTarget, GLenum format, GLenum type,
                               size_t bytes)
{
    // The byte count must match the level exactly, since the driver writes as much as format, type
    // and size demand. The filler 0xEE shows a readback that wrote nothing.
    std::vector<uint8_t> out(bytes, 0xEE);
    // Two targets, because a cube map is bound as a whole but read one face at a time. For 2D and
    // volume textures both are the same.
    gGL.glBindTexture(bindTarget, NameOf(id));
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glGetTexImage(imageTarget, 0, format, type, out.data());
    gGL.glBindTexture(bindTarget, 0);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    // The raw calls left the device's cached bindings out of date, so they are dropped before
    // anyone draws.
    GetGfxDevice().InvalidateState();
    return out;
}

std::vector<uint8_t> ReadRGBA(TextureID id, int width, int height)
{
    return ReadLevel(id, GL_TEXTURE_2D, GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE, (size_t)width * height * 4);
}

std::vector<uint8_t> ReadAlpha8(TextureID id, int width, int height)
{
    return ReadLevel(id, GL_TEXTURE_2D, GL_TEXTURE_2D, GL_ALPHA, GL_UNSIGNED_BYTE, (size_t)width * height);
}

std::vector<uint16_t> ReadAlpha16(TextureID id, int width)
{
    const std::vector<uint8_t> bytes =
        ReadLevel(id, GL_TEXTURE_2D, GL_TEXTURE_2D, GL_ALPHA, GL_UNSIGNED_SHORT, (size_t)width * 2);
    // The bytes are copied into 16-bit values in the machine's own order, which is how the driver
    // delivers unsigned shorts.
    std::vector<uint16_t> out((size_t)width);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

Texture2D* BuiltinSlotTexture(int slot)
{
    // The dynamic cast gives null for a slot that holds another kind of texture, such as the
    // volume texture in slot 12, as well as for an empty slot.
    ShaderLang::TexEnv* env = ShaderLang::GetBuiltinTexEnv((uint32_t)slot);
    return env != nullptr ? dynamic_cast<Texture2D*>(env->GetOwnerTexture()) : nullptr;
}

// ---- the formulas, written out again from their definitions

struct Generator
{
    // The four words of a xorshift generator with fixed start values, so each new Generator
    // repeats the same series from the beginning.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        // The first draw has x = 0 and so t = 0, which leaves w ^ (w >> 19): 0x714ACB3F ^ 0xE29 =
        // 0x714AC516. The second has x = 1 and t = 0x801, and gives 0x714AC336. The state shifts
        // down before w is replaced; another order changes the series.
        const uint32_t t = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
int ToByte(float v)
{
    return (int)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
}

std::vector<uint8_t> ExpectedRandomRotation()
{
    // One draw per texel, row by row, so a fill that visited the texels in another order would not
    // match.
    Generator generator;
    std::vector<uint8_t> out;
    for (int i = 0; i < 16 * 16; ++i)
    {
        // The low 23 bits are scaled to 0..1 and then to a full turn. The first draw keeps
        // 0x4AC516, which is about 0.584 of a turn or 3.67 radians.
        const float angle = (float)(generator.Next() & 0x7FFFFF) * 1.1920930e-7f * 6.2831855f;
        const float c = cosf(angle), s = sinf(angle);
        // The 2 x 2 rotation matrix (c, -s, s, c), each entry moved from -1..1 to a byte. At 3.67
        // radians c is about -0.86 and s about -0.50, which gives 17, 192, 63, 17.
        for (const int v : {ToByte(0.5f * c + 0.5f), ToByte(0.5f - 0.5f * s), ToByte(0.5f * s + 0.5f), ToByte(0.5f * c + 0.5f)})
            out.push_back((uint8_t)v);
    }
    return out;
}

int ExpectedHalo(int x, int y)
{
    // The centre is texel 32, not the middle between 31 and 32, so the left edge is a full radius
    // away and the right edge slightly less. The falloff uses the squared distance: at (16, 32) it
    // is 0.25, leaving 0.75 * 255 = 191. The minimum keeps the corners at 0 instead of going
    // negative.
    const float dx = (float)(x - 32) / 32.0f, dy = (float)(y - 32) / 32.0f;
    return (int)std::floor((1.0f - std::min(1.0f, dx * dx + dy * dy)) * 255.0f + 0.5f);
}

float Attenuation(float d)
{
    if (d > 1.0f)
        return 0.0f;
    // The curve 1 / (1 + 25d) would still be about 0.04 at d = 1, so from 0.64 on it is multiplied
    // by a factor that falls linearly from 1 to 0. At d = 0.5 only the curve counts: 1 / 13.5 =
    // 0.0741.
    const float a = 1.0f / (1.0f + 25.0f * d);
    return d < 0.64000005f ? a : a * (1.0f + (d - 0.64000005f) / -0.35999995f);
}

int ExpectedDither(int slice, int j)
{
    // Eight cells of the 4 x 4 tile carry the ranks 0 to 7 and the other eight a 9, which no
    // comparison below treats as small.
    static const int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    // Up to slice 7 the cells with a rank below the slice turn opaque: slice 3 has three. From
    // slice 8 on the rule is reversed and the cells below 15 - slice stay clear: slice 8 leaves 7
    // clear and 9 opaque, slice 15 leaves none.
    return slice < 8 ? (kPattern[j] < slice ? 255 : 0) : (kPattern[j] < 15 - slice ? 0 : 255);
}

// ---- drawing through a fixed-function stage whose texture property the sheet leaves empty

void ResetDeviceForDraw()
{
    // The matrices are identity, so the quads below are given directly in clip space and a corner
    // at 1 lies on the edge of the viewport.
    GfxDevice& device = GetGfxDevice();
    device.DisableScissor();
    device.SetViewport(0, 0, 16, 16);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.SetFFLighting(false, false, 0);
    device.DisableLights(0);
    device.DisableFog();
    // Depth, culling and blending are switched off, so the quad's colour reaches the target as it
    // is, whichever way the corners turn.
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    gGL.glDisable(GL_BLEND);
    // In bytes this is (51, 102, 153), a colour that none of the drawn textures has: a quad that
    // did not appear fails the comparison.
    const float clear[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
}

// The pixel at (8, 8) of a 16 x 16 quad drawn through one fixed-function stage (colour and alpha
// from the texture) with the binding the sheet gives a sampler of that dimension for the property.
std::vector<int> DrawSlot(const ShaderLang::PropertySheet& sheet, int32_t property, int32_t dimension,
                          TexEnvBinding& binding)
{
    GfxDevice& device = GetGfxDevice();
    ResetDeviceForDraw();
    int32_t source = 0;
    binding = TexEnvBinding();
    // Here the sheet decides which texture an empty property stands for. The result goes to the
    // caller as well, who compares its ID and dimension, so a right colour from the wrong texture
    // is still noticed.
    sheet.GetTexEnvProp(property, dimension, source)->PrepareBindingWithMatrix(0, -1, &sheet, binding);
    ShaderLang::TextureStage stage;
    stage.textureProperty = property;
    stage.colorCombiner = 1u << 16;
    stage.alphaCombiner = (1u << 16) | (1u << 18);
    TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, nullptr);
    EXPECT_NE(combiners, nullptr);
    // An empty result makes the size test in the caller fail before it looks at a channel.
    if (combiners == nullptr)
        return {};
    const float colors[4] = {0, 0, 0, 0};
    device.SetTextureCombinersThreadable(combiners, &binding, colors);
    device.ImmediateBegin(kPrimitiveQuads);
    // White vertices, so the vertex colour cannot tint what comes from the texture.
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
    {
        // The corners map to 0.25 and 0.75, so the quad samples the inner part of the texture and
        // the pixel in the middle lies about at its centre.
        device.ImmediateTexCoord(0, 0.5f + 0.25f * c[0], 0.5f + 0.25f * c[1]);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
    device.DeleteTextureCombiners(combiners);
    // A set without stages takes the place of the one just used, so the texture stage does not
    // stay active for the next draw.
    TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
    device.SetTextureCombiners(none, nullptr);
    device.DeleteTextureCombiners(none);
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(8, 8, 1, 1, rgba));
    // The raw disables in the reset went past the device's cache, so it is told to set its state
    // anew.
    device.InvalidateState();
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Gives the ID whatever kind of texture the slot holds, but expects the slot to exist: there is no
// null test.
TextureID SlotTextureID(int slot)
{
    return ShaderLang::GetBuiltinTexEnv((uint32_t)slot)->GetTextureID();
}

// A material texture property left without a texture: a sampler of each dimension gets the default
// of that dimension, or the built-in texture the property names as its default.
void ExpectSlotsShowDefaults()
{
    struct Case
    {
        const char* what;
        int32_t dimension; // of the sampler asking
        const char* defaultName; // "" for none
        TextureID expected;
        // Can differ from the dimension asked for: the two cases that ask with 5 end up with a 2D
        // texture.
        int expectedDimension;
        std::vector<int> pixel;
    };
    // The default 2D texture is a solid 128 and the named grey a solid 127. The tolerance of 1
    // lets their pixels pass for each other, so the texture IDs are what keeps them apart.
    const TextureID default2D = DefaultTextures::ForDimension(2);
    // Neighbours differ, so a draw that bound nothing new would show the previous colour.
    const Case cases[] = {
        {"named white", 2, "white", SlotTextureID(0), 2, {255, 255, 255, 255}},
        {"cube map sampler", 4, "", DefaultTextures::ForDimension(4), 4, {128, 128, 128, 128}},
        {"named black", 2, "black", SlotTextureID(1), 2, {0, 0, 0, 0}},
        {"volume sampler", 3, "", DefaultTextures::ForDimension(3), 3, {128, 128, 128, 128}},
        {"named bump", 5, "bump", SlotTextureID(7), 2, {127, 127, 255, 127}},
        {"fixed-function stage (any)", 5, "", default2D, 2, {128, 128, 128, 128}},
        {"named red", 2, "red", SlotTextureID(2), 2, {255, 0, 0, 0}},
        {"2D sampler", 2, "", default2D, 2, {128, 128, 128, 128}},
        {"named grey", 2, "grey", SlotTextureID(3), 2, {127, 127, 127, 127}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new sheet for each case, so a default name set in one cannot reach the next.
        ShaderLang::PropertySheet sheet;
        const int32_t property = FastPropertyName("_BuiltinTexturesSlot").index;
        // Setting a null texture still creates the slot, which is the situation of a material
        // property that was declared and never filled.
        ShaderLang::TexEnv* slot = sheet.SetTexture(property, nullptr);
        ASSERT_NE(slot, nullptr);
        // Without a name the slot has only the sampler's dimension to go by.
        if (c.defaultName[0] != '\0')
            slot->SetDefaultTextureName(FastPropertyName(c.defaultName).index);
        TexEnvBinding binding;
        const std::vector<int> pixel = DrawSlot(sheet, property, c.dimension, binding);
        // Rules out that two missing textures, both with ID 0, count as equal in the next line.
        EXPECT_NE(c.expected, 0u);
        EXPECT_EQ(binding.textureID, c.expected);
        EXPECT_EQ(binding.GetDimension(), c.expectedDimension);
        ASSERT_EQ(pixel.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], c.pixel[i], 1) << "channel " << i;
    }
}

// Every built-in texture's level 0 as the driver holds it, by name.
std::map<std::string, std::vector<uint8_t>> ReadAllBuiltins()
{
    // Used both against the formulas and to compare the state before and after the device is made
    // again. It uses the dither mask without a null test, so it needs a device with volume
    // textures.
    std::map<std::string, std::vector<uint8_t>> out;
    // One slot for each distinct texture: the other spellings and the lightmap slots show textures
    // that are already in this list. An empty slot leaves its key out, and at() then throws in the
    // test that looks for it.
    const char* const rgbaSlots[][2] = {{"white", "0"}, {"black", "1"}, {"red", "2"}, {"grey", "3"},
                                        {"ramp", "5"},  {"bump", "7"},  {"rotation", "13"}};
    for (const auto& s : rgbaSlots)
        if (Texture2D* t = BuiltinSlotTexture(std::stoi(s[1])))
            out[s[0]] = ReadRGBA(t->GetTextureID(), t->GetDataWidth(), t->GetDataHeight());
    out["halo"] = ReadAlpha8(DefaultTextures::HaloFalloff()->GetTextureID(), 64, 64);
    const std::vector<uint16_t> attenuation = ReadAlpha16(DefaultTextures::Attenuation()->GetTextureID(), 1024);
    // The 1024 values of 16 bits are kept as 2048 raw bytes so that they fit the same map; the
    // test of the formulas turns them back.
    out["attenuation"].assign((const uint8_t*)attenuation.data(), (const uint8_t*)attenuation.data() + 2048);
    out["default2D"] = ReadRGBA(DefaultTextures::ForDimension(2), 16, 16);
    // The default cube map has one texel on each face, hence 4 bytes.
    for (int face = 0; face < 6; ++face)
        out["cube" + std::to_string(face)] = ReadLevel(DefaultTextures::ForDimension(4), GL_TEXTURE_CUBE_MAP,
                                                       GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGBA,
                                                       GL_UNSIGNED_BYTE, 4);
    out["volume"] = ReadLevel(DefaultTextures::ForDimension(3), GL_TEXTURE_3D, GL_TEXTURE_3D, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    // 16 slices of 4 x 4 alpha bytes make the 256.
    out["dither"] = ReadLevel(DefaultTextures::DitherMask()->GetTextureID(), GL_TEXTURE_3D, GL_TEXTURE_3D, GL_ALPHA,
                              GL_UNSIGNED_BYTE, 256);
    return out;
}
} // namespace

TEST(BuiltinTextures, NothingExistsBeforeTheGraphicsStartUpAndCreationHappensOnce)
{
    // Reads the record from the environment; asking now would find the textures already made.
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(s_Before.byDimension[d], 0u) << d;
    EXPECT_FALSE(s_Before.anyAccessor);

    ASSERT_TRUE(GetGraphicsCaps().supports3DTextures); // llvmpipe
    // Dimensions 0 and 1 have no default, 5 gives the 2D one, and numbers outside the range answer
    // 0 instead of reading past the table.
    EXPECT_EQ(DefaultTextures::ForDimension(0), 0u);
    EXPECT_EQ(DefaultTextures::ForDimension(1), 0u);
    EXPECT_NE(DefaultTextures::ForDimension(2), 0u);
    EXPECT_NE(DefaultTextures::ForDimension(3), 0u);
    EXPECT_NE(DefaultTextures::ForDimension(4), 0u);
    EXPECT_EQ(DefaultTextures::ForDimension(5), DefaultTextures::ForDimension(2));
    EXPECT_EQ(DefaultTextures::ForDimension(6), 0u);
    EXPECT_EQ(DefaultTextures::ForDimension(-1), 0u);
    ASSERT_NE(DefaultTextures::White(), nullptr);
    ASSERT_NE(DefaultTextures::Black(), nullptr);
    EXPECT_EQ(DefaultTextures::BlackTextureID(), DefaultTextures::Black()->GetTextureID());
    ASSERT_NE(DefaultTextures::DitherMask(), nullptr);
    EXPECT_EQ(DefaultTextures::DitherMask()->GetTextureDimension(), kTexDimension3D);

    // The slots' hook is this layer's table.
    EXPECT_EQ(ShaderLang::GetDefaultTextureForDimension(4), DefaultTextures::ForDimension(4));

    // Each default is a texture object of its kind, hidden like every generated one.
    struct Kind
    {
        int dimension;
        int classID;
    };
    for (const Kind& k : {Kind{2, ClassID_Texture2D}, Kind{3, ClassID_Texture3D}, Kind{4, ClassID_Cubemap}})
    {
        // The registry leads from the ID back to the object, which shows that the ID belongs to a
        // live texture of the expected class and not just to a name in the driver.
        Texture* t = TextureIDRegistry::Find(DefaultTextures::ForDimension(k.dimension));
        ASSERT_NE(t, nullptr) << k.dimension;
        EXPECT_EQ(t->GetClassID(), k.classID);
        EXPECT_EQ(t->GetTextureDimension(), k.dimension);
        EXPECT_EQ(t->GetHideFlags(), 13);
    }
    EXPECT_EQ(DefaultTextures::DitherMask()->GetHideFlags(), 13);

    // Counted before creation is asked for again, once directly and once through the callback. The
    // same count, pointer and ID afterwards show that a second run makes nothing and replaces
    // nothing.
    const int textures = Object::FindObjectsOfType(ClassID_Texture, nullptr, false);
    Texture2D* white = DefaultTextures::White();
    const TextureID default2D = DefaultTextures::ForDimension(2);
    DefaultTextures::Create();
    GetGlobalCallbacks().afterEngineInit.Invoke();
    EXPECT_EQ(Object::FindObjectsOfType(ClassID_Texture, nullptr, false), textures);
    EXPECT_EQ(DefaultTextures::White(), white);
    EXPECT_EQ(DefaultTextures::ForDimension(2), default2D);
    // The nine 2D textures of the table, the default 2D, volume and cube textures, the dither mask.
    EXPECT_EQ(textures, 13);
    EXPECT_EQ(white->GetHideFlags(), 13);
}

TEST(BuiltinTexturesWithoutVolumes, NoDefaultVolumeAndNoDitherMask)
{
    // In the ordinary run the volume textures exist and the expectations below would be wrong, so
    // the test skips itself.
    if (!s_WithoutVolumes)
        GTEST_SKIP() << "its own CTest test runs it with KAVRA_TEST_NO_VOLUME_TEXTURES=1";
    EXPECT_EQ(DefaultTextures::ForDimension(3), 0u);
    EXPECT_NE(DefaultTextures::ForDimension(2), 0u);
    EXPECT_NE(DefaultTextures::ForDimension(4), 0u);
    EXPECT_EQ(DefaultTextures::DitherMask(), nullptr);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID_Texture3D, nullptr, false), 0);
    // The slot itself remains, but with no owner and the ID 0, so code that looks it up gets an
    // empty slot and not a null pointer.
    ShaderLang::TexEnv* dither = ShaderLang::GetBuiltinTexEnv(12);
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->GetOwnerTexture(), nullptr);
    EXPECT_EQ(dither->GetTextureID(), 0u);
    // The rest is there.
    EXPECT_NE(ShaderLang::GetBuiltinTexEnv(13)->GetOwnerTexture(), nullptr);
    // The 13 textures of the full set without the default volume texture and the dither mask.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID_Texture, nullptr, false), 11);
}

// Each built-in slot shows its texture, and its texel-size vector holds (1/w, 1/h, w, h).
TEST(BuiltinTextures, TheDeviceSlotsShowTheTexturesWithTheirTexelSizes)
{
    struct Case
    {
        int slot;
        const char* name;
        int width, height;
        int vector;
        const char* vectorName;
    };
    // For slots 0 to 11 the vector is the slot plus 85. Slot 12 goes with 99 and slot 13 with 100,
    // because 97 and 98 lie between them and belong to no slot of this table.
    const Case cases[] = {
        {0, "white", 4, 4, 85, "white_TexelSize"},
        {1, "black", 4, 4, 86, "black_TexelSize"},
        {2, "red", 4, 4, 87, "red_TexelSize"},
        {3, "gray", 4, 4, 88, "gray_TexelSize"},
        {4, "grey", 4, 4, 89, "grey_TexelSize"},
        {5, "grayscaleRamp", 256, 2, 90, "grayscaleRamp_TexelSize"},
        {6, "greyscaleRamp", 256, 2, 91, "greyscaleRamp_TexelSize"},
        {7, "bump", 4, 4, 92, "bump_TexelSize"},
        {8, "lightmap", 4, 4, 93, "lightmap_TexelSize"},
        {9, "kavra_Lightmap", 4, 4, 94, "kavra_Lightmap_TexelSize"},
        {10, "kavra_LightmapInd", 4, 4, 95, "kavra_LightmapInd_TexelSize"},
        {11, "kavra_LightmapThird", 4, 4, 96, "kavra_LightmapThird_TexelSize"},
        {12, "_DitherMaskLOD", 4, 4, 99, "_DitherMaskLOD_TexelSize"},
        {13, "kavra_RandomRotation16", 16, 16, 100, "kavra_RandomRotation16_TexelSize"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The names are checked against the indices as well, so an entry inserted into either list
        // shows up here and not as a shader reading its neighbour's value.
        EXPECT_STREQ(GetBuiltinTexEnvParamName(c.slot), c.name);
        EXPECT_STREQ(GetBuiltinVectorParamName(c.vector), c.vectorName);
        ShaderLang::TexEnv* env = ShaderLang::GetBuiltinTexEnv((uint32_t)c.slot);
        ASSERT_NE(env, nullptr);
        ASSERT_NE(env->GetOwnerTexture(), nullptr);
        EXPECT_EQ(env->GetTextureID(), env->GetOwnerTexture()->GetTextureID());
        // For the volume texture in slot 12 only width and height count; the vector has no place
        // for its 16 slices.
        EXPECT_EQ(env->GetOwnerTexture()->GetGLWidth(), c.width);
        EXPECT_EQ(env->GetOwnerTexture()->GetGLHeight(), c.height);
        const Vector4f* v = ShaderLang::GetBuiltinVector((uint32_t)c.vector);
        ASSERT_NE(v, nullptr);
        // For the 256 x 2 ramp this is (1/256, 1/2, 256, 2).
        EXPECT_FLOAT_EQ(v->x, 1.0f / (float)c.width);
        EXPECT_FLOAT_EQ(v->y, 1.0f / (float)c.height);
        EXPECT_FLOAT_EQ(v->z, (float)c.width);
        EXPECT_FLOAT_EQ(v->w, (float)c.height);
    }
    // The black texture stands in for the lightmaps; grey for both spellings.
    EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(1)->GetOwnerTexture(), DefaultTextures::Black());
    for (int slot : {8, 9, 10, 11})
        EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(slot)->GetOwnerTexture(), DefaultTextures::Black()) << slot;
    EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(3)->GetOwnerTexture(), ShaderLang::GetBuiltinTexEnv(4)->GetOwnerTexture());
    EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(12)->GetOwnerTexture(), DefaultTextures::DitherMask());
    EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(0)->GetOwnerTexture(), DefaultTextures::White());
    // Not set here.
    for (int vector : {97, 98})
        EXPECT_EQ(ShaderLang::GetBuiltinVector((uint32_t)vector)->z, 0.0f) << vector;
}

TEST(BuiltinTextures, SamplerSettingsFormatsAndMipChains)
{
    struct Case
    {
        int slot;
        int format;
        int wrap;
        bool mipmapped;
    };
    // The red texture is the only one of these with a mip chain, and the ramp the only one that
    // clamps, so its dark and bright ends do not blend into each other at the border.
    const Case cases[] = {{0, kTexFormatRGBA32, 0, false}, {1, kTexFormatRGBA32, 0, false},
                          {2, kTexFormatRGBA32, 0, true},  {3, kTexFormatRGBA32, 0, false},
                          {5, kTexFormatRGBA32, 1, false}, {7, kTexFormatRGBA32, 0, false},
                          {13, kTexFormatRGBA32, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        Texture2D* t = BuiltinSlotTexture(c.slot);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetTextureFormat(), c.format);
        EXPECT_EQ(t->GetWrapMode(), c.wrap);
        EXPECT_EQ(t->GetFilterMode(), 1);
        EXPECT_EQ(t->GetAnisoLevel(), 0);
        EXPECT_EQ(t->HasMipMap(), c.mipmapped);
        // The texels must be on the device already, without a draw to trigger the upload.
        EXPECT_TRUE(t->IsTextureUploaded());
    }
    for (Texture2D* t : {DefaultTextures::HaloFalloff(), DefaultTextures::Attenuation()})
    {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetWrapMode(), 1);
        EXPECT_EQ(t->GetAnisoLevel(), 0);
    }
    EXPECT_EQ(DefaultTextures::HaloFalloff()->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(DefaultTextures::Attenuation()->GetTextureFormat(), kTexFormatAlpha16); // llvmpipe takes Alpha16

    // The red texture's chain reached the driver: its 1 x 1 level is red too.
    std::vector<uint8_t> last(4, 0xEE);
    // Level 2 is the last of a 4 x 4 texture: 4, 2, 1. Reading it from the driver proves more than
    // HasMipMap, which only tells what the object was set up for.
    gGL.glBindTexture(GL_TEXTURE_2D, NameOf(BuiltinSlotTexture(2)->GetTextureID()));
    gGL.glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, last.data());
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    GetGfxDevice().InvalidateState();
    EXPECT_EQ(last, (std::vector<uint8_t>{255, 0, 0, 0}));

    // The dither mask samples its exact texels, repeated; the default cube map is clamped.
    gGL.glBindTexture(GL_TEXTURE_3D, NameOf(DefaultTextures::DitherMask()->GetTextureID()));
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    gGL.glBindTexture(GL_TEXTURE_3D, 0);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, NameOf(DefaultTextures::ForDimension(4)));
    EXPECT_NE(GetTexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_REPEAT);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // The bindings above were made with raw calls, so the device has to forget what it believes is
    // bound.
    GetGfxDevice().InvalidateState();
}

TEST(BuiltinTextures, TexelsFollowTheirFormulas)
{
    const std::map<std::string, std::vector<uint8_t>> texels = ReadAllBuiltins();
    // Repeats one colour for the given number of texels: 16 for the 4 x 4 textures, 256 for the 16
    // x 16 default and 1 for a cube face or the volume.
    const auto solid = [](int count, std::vector<uint8_t> rgba) {
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i)
            out.insert(out.end(), rgba.begin(), rgba.end());
        return out;
    };
    EXPECT_EQ(texels.at("white"), solid(16, {255, 255, 255, 255}));
    EXPECT_EQ(texels.at("black"), solid(16, {0, 0, 0, 0}));
    EXPECT_EQ(texels.at("red"), solid(16, {255, 0, 0, 0}));
    EXPECT_EQ(texels.at("grey"), solid(16, {127, 127, 127, 127}));
    EXPECT_EQ(texels.at("bump"), solid(16, {127, 127, 255, 127}));
    EXPECT_EQ(texels.at("default2D"), solid(256, {128, 128, 128, 128}));
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(texels.at("cube" + std::to_string(face)), solid(1, {128, 128, 128, 128})) << face;
    EXPECT_EQ(texels.at("volume"), solid(1, {128, 128, 128, 128}));

    // Each texel of the ramp holds its column number in all four channels, and both rows are
    // alike.
    const std::vector<uint8_t>& ramp = texels.at("ramp");
    // Wrong values are counted and reported once, since a check per channel could print 2048
    // failures.
    int wrongRamp = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 4; ++c)
                wrongRamp += ramp[(size_t)(y * 256 + x) * 4 + c] != x;
    EXPECT_EQ(wrongRamp, 0);

    // The generator's first two draws and the texels they make, then the whole table.
    Generator generator;
    // Pins the generator itself first: if these two hold and the table differs, the fault lies in
    // the conversion to bytes or in the order of the texels.
    EXPECT_EQ(generator.Next(), 0x714AC516u);
    EXPECT_EQ(generator.Next(), 0x714AC336u);
    const std::vector<uint8_t>& rotation = texels.at("rotation");
    // The first two texels are equal although the draws differ: the low 23 bits are only 480 apart
    // out of more than 8 million, too little to move a byte.
    EXPECT_EQ(std::vector<uint8_t>(rotation.begin(), rotation.begin() + 8),
              (std::vector<uint8_t>{17, 192, 63, 17, 17, 192, 63, 17}));
    EXPECT_EQ(rotation, ExpectedRandomRotation());

    const std::vector<uint8_t>& halo = texels.at("halo");
    // Centre, left edge and halfway between them, written as fixed numbers so that the helper's
    // formula is itself held to known values.
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[32 * 64 + 0], 0);
    EXPECT_EQ(halo[32 * 64 + 16], 191);
    int wrongHalo = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            wrongHalo += halo[(size_t)(y * 64 + x)] != ExpectedHalo(x, y);
    EXPECT_EQ(wrongHalo, 0);

    std::vector<uint16_t> attenuation(1024);
    // Back from raw bytes to 16-bit values, the reverse of what ReadAllBuiltins did.
    std::memcpy(attenuation.data(), texels.at("attenuation").data(), 2048);
    EXPECT_EQ(attenuation[0], 65535);
    // Texel 512 is d = 0.5: 65535 / 13.5 + 0.5 = 4854.9, cut to 4854. The last texel is d =
    // 1023/1024, where the fade leaves almost nothing: 7.
    EXPECT_EQ(attenuation[512], 4854);
    EXPECT_EQ(attenuation[1023], 7);
    int wrongAttenuation = 0;
    for (int x = 0; x < 1024; ++x)
        wrongAttenuation += attenuation[(size_t)x] != (int)(Attenuation((float)x / 1024.0f) * 65535.0f + 0.5f);
    EXPECT_EQ(wrongAttenuation, 0);

    const std::vector<uint8_t>& dither = texels.at("dither");
    for (int slice = 0; slice < 16; ++slice)
    {
        // The count checks the pattern apart from the helper's formula.
        int opaque = 0, wrong = 0;
        for (int j = 0; j < 16; ++j)
        {
            opaque += dither[(size_t)(slice * 16 + j)] == 255;
            wrong += dither[(size_t)(slice * 16 + j)] != ExpectedDither(slice, j);
        }
        EXPECT_EQ(wrong, 0) << "slice " << slice;
        // The number of opaque cells rises by one per slice but jumps from 7 to 9 between slices 7
        // and 8, so the last slice reaches the full 16.
        EXPECT_EQ(opaque, slice <= 7 ? slice : slice + 1) << "slice " << slice;
    }
}

// A device without Alpha16 textures gets Alpha8 attenuation texels from the 8-bit fill; the
// 16-bit form refuses a one-byte format instead of writing every texel onto the first.
TEST(BuiltinTextures, AttenuationWithoutAlpha16IsAlpha8)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capability is switched off for the one call and restored before the first assertion, so
    // a failure below cannot leave the other tests with a changed device.
    const bool saved = caps.textureFormatSupported[kTexFormatAlpha16];
    caps.textureFormatSupported[kTexFormatAlpha16] = false;
    Texture2D* alpha8 = CreateLightAttenuationTexture();
    caps.textureFormatSupported[kTexFormatAlpha16] = saved;
    ASSERT_NE(alpha8, nullptr);
    EXPECT_EQ(alpha8->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(alpha8->GetWrapMode(), 1);
    const std::vector<uint8_t> texels = ReadAlpha8(alpha8->GetTextureID(), 1024, 1);
    // The same curve in 8 bits: texel 512 gives 255 / 13.5 + 0.5 = 19.4 and so 19, texel 1000
    // rounds to 1, and the last one falls to 0.
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[512], 19);
    EXPECT_EQ(texels[1000], 1);
    EXPECT_EQ(texels[1023], 0);
    int wrong = 0;
    for (int x = 0; x < 1024; ++x)
        wrong += texels[(size_t)x] != (int)(Attenuation((float)x / 1024.0f) * 255.0f + 0.5f);
    EXPECT_EQ(wrong, 0);
    // Removed by hand, as this extra texture is not one of the built-in set and would count in any
    // later search for textures.
    DestroyObjectHighLevel(alpha8, true);

    LogCapture log(LogCapture::kQuietConsole);
    // The refusal must come without a leftover object, so the number of 2D textures is compared
    // around the call.
    const int before = Object::FindObjectsOfType(ClassID_Texture2D, nullptr, false);
    EXPECT_EQ(CreateGeneratedTexture2D16(4, 4, kTexFormatAlpha8, [](Texture2D&, uint16_t* t, int, int, int, int) { *t = 1; },
                                         false),
              nullptr);
    EXPECT_EQ(log.Count("cannot have format 1"), 1);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID_Texture2D, nullptr, false), before);
}

// The cube map fill sees each face's axis and the texel's place across the face (as the driver
// lays faces out); the volume fill every texel with its coordinates, slice after slice.
TEST(BuiltinTextures, GeneratedCubemapAndVolumeFillsGetDirectionsAndCoordinates)
{
    // The direction is coded into the colour so that it can be read back: 1 becomes 192, 0 becomes
    // 128 and -1 becomes 64. With two texels across, the place on the face runs through -1 and 0.
    Cubemap* cube = CreateGeneratedCubemap(2, kTexFormatRGBA32, [](Cubemap&, uint8_t* t, const Vector3f& d) {
        t[0] = (uint8_t)(128 + 64 * d.x), t[1] = (uint8_t)(128 + 64 * d.y), t[2] = (uint8_t)(128 + 64 * d.z), t[3] = 255;
    });
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    EXPECT_EQ(cube->GetHideFlags(), 13);
    // Texels (0, 0) and (1, 0) of each face: a = -1 then 0, b = -1.
    const uint8_t expected[6][8] = {
        {192, 192, 192, 255, 192, 192, 128, 255}, // +X: (1, -b, -a)
        {64, 192, 64, 255, 64, 192, 128, 255},    // -X: (-1, -b, a)
        {64, 192, 64, 255, 128, 192, 64, 255},    // +Y: (a, 1, b)
        {64, 64, 192, 255, 128, 64, 192, 255},    // -Y: (a, -1, -b)
        {64, 192, 192, 255, 128, 192, 192, 255},  // +Z: (a, -b, 1)
        {192, 192, 64, 255, 128, 192, 64, 255},   // -Z: (-a, -b, -1)
    };
    for (int face = 0; face < 6; ++face)
    {
        // A face of 2 x 2 texels has 16 bytes. The first 8 are the row with b = -1, the only one
        // compared.
        const std::vector<uint8_t> texels = ReadLevel(cube->GetTextureID(), GL_TEXTURE_CUBE_MAP,
                                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGBA, GL_UNSIGNED_BYTE, 16);
        EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 8),
                  std::vector<uint8_t>(expected[face], expected[face] + 8))
            << "face " << face;
    }
    DestroyObjectHighLevel(cube, true);

    // A local object that is filled and read in memory only; nothing here uploads it.
    Texture3D volume;
    ASSERT_TRUE(volume.InitVolume(4, 2, 2, kTexFormatRGBA32, false));
    FillVolume(volume, [](Texture3D&, uint8_t* t, int x, int y, int z, int w, int h, int d) {
        // The first three bytes are the coordinates and the last packs the size: 4 * 16 + 2 * 4 +
        // 2 = 74, which shows that the fill was told width, height and depth in the right order.
        t[0] = (uint8_t)x, t[1] = (uint8_t)y, t[2] = (uint8_t)z, t[3] = (uint8_t)(w * 16 + h * 4 + d);
    });
    const uint8_t* texels = volume.GetVolumeData();
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Slices hold 2 rows of 4 texels: (1, 1, 1) is texel (1 * 2 + 1) * 4 + 1 = 13 and
                // starts at byte 52.
                const uint8_t* t = texels + ((z * 2 + y) * 4 + x) * 4;
                EXPECT_EQ(std::vector<int>(t, t + 4), (std::vector<int>{x, y, z, 4 * 16 + 2 * 4 + 2})) << x << y << z;
            }
}

TEST(BuiltinTextures, ASlotWithoutATextureSamplesTheDefaultOfItsDimensionOrName)
{
    ExpectSlotsShowDefaults();
}

// Last: the device is destroyed and made again. Every texture is uploaded again with the same
// texels, the new device's built-in slots show them, and slots without a texture still draw.
TEST(BuiltinTextures, ARecreatedDeviceGetsTheSameTexelsAndSlots)
{
    // The texels are taken while the old device still exists; after it is gone this state cannot
    // be read any more.
    const std::map<std::string, std::vector<uint8_t>> before = ReadAllBuiltins();
    const TextureID byDimension[3] = {DefaultTextures::ForDimension(2), DefaultTextures::ForDimension(3),
                                      DefaultTextures::ForDimension(4)};
    // A render texture's surfaces belong to the device: released before it goes, made again on use.
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    target->Reset();
    target->SetWidth(16);
    target->SetHeight(16);
    target->PostLoad(kPostLoadCreated);
    ASSERT_TRUE(target->Create());
    LogCapture log(LogCapture::kQuietConsole);
    // Destroys the device and makes a new one in its place. The log is captured around it, since
    // an upload or release that went wrong may show up only as a message.
    ASSERT_TRUE(RecreateGfxDevice(true));
    EXPECT_TRUE(IsGfxDevice());
    // The object outlives the device but its surfaces do not, so it has to report itself as not
    // created until EnsureCreated makes them again.
    EXPECT_FALSE(target->IsCreated());
    EXPECT_NE(target->EnsureCreated(), nullptr);
    EXPECT_TRUE(target->IsCreated());
    DestroyObjectHighLevel(target, true);
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");

    // The IDs must stay the same, because slots and bindings hold them and are not told about the
    // new device.
    EXPECT_EQ(DefaultTextures::ForDimension(2), byDimension[0]);
    EXPECT_EQ(DefaultTextures::ForDimension(3), byDimension[1]);
    EXPECT_EQ(DefaultTextures::ForDimension(4), byDimension[2]);
    ASSERT_NE(ShaderLang::GetBuiltinTexEnv(0)->GetOwnerTexture(), nullptr);
    EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(0)->GetOwnerTexture(), DefaultTextures::White());
    EXPECT_EQ(ShaderLang::GetBuiltinTexEnv(12)->GetOwnerTexture(), DefaultTextures::DitherMask());
    // The size vectors are checked too, as a new device needs its built-in values filled in again,
    // not just the textures.
    EXPECT_FLOAT_EQ(ShaderLang::GetBuiltinVector(100)->z, 16.0f);

    const std::map<std::string, std::vector<uint8_t>> after = ReadAllBuiltins();
    EXPECT_EQ(after.size(), before.size());
    // The lookup with at() throws when a texture is missing afterwards, so a lost one cannot pass
    // unnoticed.
    for (const auto& [name, texels] : before)
        EXPECT_EQ(after.at(name), texels) << name;
    ExpectSlotsShowDefaults();
}

namespace
{
// Works for both Texture2D and Cubemap: images is 1 or 6, and colors needs that many entries, one
// solid colour per image.
template<class T>
T* NewUnreadableTestTexture(int width, int images, const uint8_t (*colors)[4])
{
    T* texture = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    EXPECT_TRUE(texture->CreateImage(width, width, kTexFormatRGBA32, 0, images));
    for (int image = 0; image < images; ++image)
    {
        // The pixels are written while the copy in memory still exists. The call to Apply below
        // uploads them and then gives that copy up.
        uint8_t* texels = texture->GetRawImageData(image);
        for (int i = 0; i < width * width; ++i)
            std::memcpy(texels + i * 4, colors[image], 4);
    }
    texture->Apply(false, true);
    // Confirms the starting point the test depends on: from here on the device has the only copy
    // of the texels.
    EXPECT_EQ(texture->GetRawImageData(0), nullptr);
    return texture;
}

// The pixel a quad shows through one fixed-function stage sampling the texture.
std::vector<int> DrawTexture(TextureID texture)
{
    GfxDevice& device = GetGfxDevice();
    ResetDeviceForDraw();
    // The binding is filled in by hand with a given texture, where DrawSlot lets a property sheet
    // choose it. The drawing is otherwise the same.
    TexEnvBinding binding;
    binding.textureID = texture;
    binding.flags = kTexDimension2D | 0x100;
    ShaderLang::TextureStage stage;
    stage.colorCombiner = 1u << 16;
    stage.alphaCombiner = (1u << 16) | (1u << 18);
    TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, nullptr);
    EXPECT_NE(combiners, nullptr);
    // The empty vector cannot equal the four channels the caller expects.
    if (combiners == nullptr)
        return {};
    const float colors[4] = {0, 0, 0, 0};
    device.SetTextureCombinersThreadable(combiners, &binding, colors);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoord(0, 0.5f + 0.25f * c[0], 0.5f + 0.25f * c[1]);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
    device.DeleteTextureCombiners(combiners);
    TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
    device.SetTextureCombiners(none, nullptr);
    device.DeleteTextureCombiners(none);
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(8, 8, 1, 1, rgba));
    device.InvalidateState();
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}
} // namespace

// A texture a script made unreadable keeps its pixels only on the device: a re-created device
// gets them back (read back before the old one went), and the copy in memory goes again. A reload
// of every texture on the same device leaves it as it is.
TEST(BuiltinTextures, UnreadableTexturesSurviveADeviceRecreationAndAReload)
{
    const uint8_t flat[1][4] = {{40, 160, 220, 255}};
    Texture2D* texture = NewUnreadableTestTexture<Texture2D>(4, 1, flat);
    ASSERT_TRUE(texture->IsUnreloadable());
    // Six different colours, so a face restored in the wrong place is told from one restored
    // rightly.
    const uint8_t faces[6][4] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255},
                                 {100, 110, 120, 255}, {130, 140, 150, 255}, {160, 170, 180, 255}};
    Cubemap* cube = NewUnreadableTestTexture<Cubemap>(4, 6, faces);
    const std::vector<int> expected = {40, 160, 220, 255};
    // A first draw before anything is lost, so a later mismatch can be put down to the reload or
    // the new device.
    EXPECT_EQ(DrawTexture(texture->GetTextureID()), expected);

    LogCapture log(LogCapture::kQuietConsole);
    // The harder case for an unreadable texture: a reload from memory would find nothing to
    // upload, so the texture has to be left alone.
    ReloadDeviceResources(kReloadDeviceTextures);
    EXPECT_EQ(DrawTexture(texture->GetTextureID()), expected);
    ASSERT_TRUE(RecreateGfxDevice(true));
    EXPECT_EQ(DrawTexture(texture->GetTextureID()), expected);
    // The pixels were brought back to memory only for the move to the new device; the texture must
    // not stay readable as a side effect.
    EXPECT_EQ(texture->GetRawImageData(0), nullptr);
    EXPECT_EQ(cube->GetRawImageData(0), nullptr);
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> texels = ReadLevel(cube->GetTextureID(), GL_TEXTURE_CUBE_MAP,
                                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGBA, GL_UNSIGNED_BYTE, 64);
        // Each of the 16 texels is compared, as 64 bytes are the full 4 x 4 face and a partly
        // restored one would otherwise go unnoticed.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(std::vector<uint8_t>(texels.begin() + i * 4, texels.begin() + i * 4 + 4),
                      std::vector<uint8_t>(faces[face], faces[face] + 4))
                << "face " << face << " texel " << i;
    }
    // On failure the first message is printed, which usually says more than the count.
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    DestroyObjectHighLevel(texture, true);
    DestroyObjectHighLevel(cube, true);
}

// The lost-device reload on the same device: bit 0 releases the render textures' surfaces, which
// come again on use.
TEST(BuiltinTextures, ReloadDeviceResourcesReleasesRenderTextures)
{
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    target->Reset();
    target->SetWidth(16);
    target->SetHeight(16);
    target->PostLoad(kPostLoadCreated);
    // Surfaces are made explicitly, so the released state below is a real change and not the state
    // of a new object.
    ASSERT_TRUE(target->Create());
    ReloadDeviceResources(kReloadDeviceRenderTextures);
    // The device is still the same one here; only the surfaces went. The object keeps its size and
    // settings, from which EnsureCreated builds them again.
    EXPECT_FALSE(target->IsCreated());
    EXPECT_NE(target->EnsureCreated(), nullptr);
    DestroyObjectHighLevel(target, true);
}
