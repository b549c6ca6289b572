// The texture base: sampler settings and the anisotropy policy as the device receives them, the
// master texture limit and reloads, the ID registry and the release step, and enlarged screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// What the texture base sends to the device, in the order it arrives.
class TextureCallDevice : public GfxNullDevice
{
public:
    // One record serves the four overridden callbacks. A callback fills only the fields it has
    // values for and the rest stay 0 or false, so check the kind before reading a field: a zero
    // filter in an upload record says nothing about the texture.
    struct Call
    {
        // The kind and the texture stay the first two members because the records are built as
        // Call{kind, texture}, with the other members falling back to their defaults.
        enum Kind { kParams, kUpload, kDelete, kFree } kind;
        TextureID texture;
        int32_t dimension = 0, filter = 0, wrap = 0, aniso = 0, colorSpace = 0; // kParams
        bool mipmapped = false;
        // baseLevel holds the skipMipLevels argument, the number of top levels the upload leaves
        // out.
        int32_t mipCount = 0, baseLevel = 0; // kUpload
        uint32_t flags = 0;
    };

    // Recording is all this does: the base class is not called, and a test sees the values exactly
    // as the texture code passed them.
    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filterMode, int32_t wrapMode, int32_t anisoLevel,
                          bool hasMipMaps, int32_t colorSpace) override
    {
        Call c{Call::kParams, texture};
        c.dimension = dimension, c.filter = filterMode, c.wrap = wrapMode, c.aniso = anisoLevel;
        c.mipmapped = hasMipMaps, c.colorSpace = colorSpace;
        calls.push_back(c);
    }
    // The pixel pointer is not stored, since nothing here guarantees that it outlives the call.
    // Size, format, usage mode and colour space are dropped as well, so a test that needs them has
    // to extend Call first.
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t skipMipLevels,
                         int32_t usageMode, int32_t colorSpace) override
    {
        Call c{Call::kUpload, texture};
        c.dimension = dimension, c.mipCount = mipCount, c.baseLevel = skipMipLevels, c.flags = uploadFlags;
        calls.push_back(c);
    }
    // Deleting the device texture and giving its ID back are separate calls and get separate
    // kinds. The registry test depends on that to check their order and to count frees apart from
    // deletes.
    void DeleteTexture(TextureID texture) override { calls.push_back(Call{Call::kDelete, texture}); }
    void FreeTextureID(TextureID texture) override { calls.push_back(Call{Call::kFree, texture}); }

    // Returns copies in arrival order, so the result stays usable after the test clears the call
    // list or triggers more calls.
    std::vector<Call> Of(Call::Kind kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    // Grows until a test clears it. Most checks clear it right before the step under test, so that
    // counts cover that step alone.
    std::vector<Call> calls;
};

struct ProceduralReload
{
    bool unload, reload;
    size_t callsBefore; // device calls made before the procedural textures were asked
};
// The hook is a lambda without captures, so what it records, and the device whose calls it counts,
// must be reachable at namespace scope.
std::vector<ProceduralReload> s_ProceduralReloads;
// Valid only between SetUp and TearDown. The reload hook and the screenshot callback use it
// without a null check.
TextureCallDevice* s_Device = nullptr;

class TextureBaseTest : public ::testing::Test
{
protected:
    // The policies walk live textures by class: the texture classes must be known.
    static void SetUpTestSuite()
    {
        // Registration outlives this suite, so it is skipped if the class is already known. The
        // class bit sets are built after registering because they have to include the new class.
        if (!Object::IsClassRegistered(ClassID_Texture2D))
        {
            Texture2D::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        // The device goes in before the policies are reset, because applying a policy can already
        // send calls to it. The pointer is also set before the hook that reads it is installed.
        s_Device = &m_Device;
        SetGfxDevice(&m_Device);
        ResetPolicies();
        s_ProceduralReloads.clear();
        SetProceduralTextureReloadHook([](bool unload, bool reload) {
            s_ProceduralReloads.push_back({unload, reload, s_Device->calls.size()});
        });
        // Resetting the policies may have produced calls, so the list is emptied last and the test
        // body starts from zero.
        m_Device.calls.clear();
    }
    void TearDown() override
    {
        // Destroying a texture makes delete and free calls, so this happens while the device is
        // still installed.
        for (Texture2D* texture : m_Textures)
            DeleteObjectInternal(texture);
        ResetPolicies();
        // The hook goes before s_Device becomes null, because it reads the device's call count
        // through that pointer.
        SetProceduralTextureReloadHook(nullptr);
        SetGfxDevice(nullptr);
        s_Device = nullptr;
    }
    static void ResetPolicies()
    {
        // These policies are static state shared by all textures and would leak from one test into
        // the next. The pair -1, -1 stands for the default user limits 9 and 16, and the master
        // limit is stored without a reload.
        Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
        Texture::ApplyAnisoLimit(Texture::kAnisoPerTexture, true);
        Texture::SetMasterTextureLimit(0, false);
    }
    // A live 8 x 8 texture (four levels with mipmaps), uploaded when asked.
    Texture2D* NewTexture(bool mipmapped, bool upload = true)
    {
        // The instance ID matters here: reloading walks the live textures in the order of these
        // IDs, not in the order they were created.
        Texture2D* texture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        EXPECT_TRUE(texture->CreateImage(8, 8, kTexFormatARGB32, mipmapped ? Texture2D::kMipmapMask : 0));
        if (upload)
            texture->PostLoad(kPostLoadDefault);
        // The fixture owns the texture from here on and deletes it in TearDown. A test that wants
        // it gone earlier must call Destroy and not delete it directly.
        m_Textures.push_back(texture);
        return texture;
    }
    void Destroy(Texture2D* texture)
    {
        // Taken off the list first, otherwise TearDown would delete the same texture again. The
        // caller's pointer is dangling afterwards.
        std::erase(m_Textures, texture);
        DeleteObjectInternal(texture);
    }
    // Matches against the ID the texture has now. Once the release step has set that ID to 0,
    // earlier calls for the texture are no longer found, so a test must save the ID beforehand.
    std::vector<TextureCallDevice::Call> ParamsFor(const Texture& texture) const
    {
        std::vector<TextureCallDevice::Call> out;
        for (const TextureCallDevice::Call& c : m_Device.Of(TextureCallDevice::Call::kParams))
            if (c.texture == texture.GetTextureID())
                out.push_back(c);
        return out;
    }

    TextureCallDevice m_Device;
    std::vector<Texture2D*> m_Textures;
};

TEST(GLTextureSettingsTests, DefaultsClampsAndStoredFields)
{
    GLTextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);

    struct Case { int filter, wrap, aniso; float bias; int filterAfter, wrapAfter; };
    // Filter is held to 0..2 and wrap to 0..1: in the fourth row filter 3 becomes 2 and wrap 2
    // becomes 1, while anisotropy 99 and bias 7 pass through unchanged.
    const Case cases[] = {{-3, -1, -5, -2.5f, 0, 0}, {0, 0, 0, 0.0f, 0, 0}, {2, 1, 16, 1.0f, 2, 1},
                          {3, 2, 99, 7.0f, 2, 1}, {1, 100, 1, 0.0f, 1, 1}};
    for (const Case& c : cases)
    {
        // All four fields are written for each row, so no row depends on what the previous one
        // left behind.
        settings.m_FilterMode = c.filter, settings.m_WrapMode = c.wrap, settings.m_Aniso = c.aniso, settings.m_MipBias = c.bias;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, c.filterAfter) << c.filter;
        EXPECT_EQ(settings.m_WrapMode, c.wrapAfter) << c.wrap;
        EXPECT_EQ(settings.m_Aniso, c.aniso); // never clamped
        EXPECT_EQ(settings.m_MipBias, c.bias);
    }
    // The last row left the wrap mode at 1, so reading 0 below shows that Reset really wrote the
    // field.
    settings.Reset();
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_WrapMode, 0);

    // The type tree describes the serialized layout, so names, types and their order are pinned.
    // Reordering the fields in the struct's Transfer would fail here even though the runtime
    // behaviour stays the same.
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.Transfer(settings, "m_TextureSettings");
    EXPECT_EQ(std::string(root.m_Type.c_str()), "GLTextureSettings");
    const char* names[] = {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode"};
    const char* types[] = {"int", "int", "float", "int"};
    // Must stop the test on a mismatch, because the loop indexes the two four-entry arrays by
    // child position.
    ASSERT_EQ(root.m_Children.size(), 4u);
    int i = 0;
    for (const TypeTree& field : root.m_Children)
    {
        EXPECT_EQ(std::string(field.m_Name.c_str()), names[i]);
        EXPECT_EQ(std::string(field.m_Type.c_str()), types[i]);
        ++i;
    }
}

// Filter, m_Aniso, mode and user limits -> the level the device receives, when the mode is applied
// to every live texture.
TEST_F(TextureBaseTest, AnisotropyLevelTable)
{
    struct Case { int filter, aniso, mode, userMin, userMax, level; };
    // The user minimum raises a level only in forced mode: with the default minimum of 9, level 1
    // stays 1 in mode 1, while level 2 becomes 9 in mode 2. The maximum then caps the result, so
    // 12 with limits 9 and 10 gives 10. Point filtering and level 0 give 1 whatever the limits.
    const Case cases[] = {
        {0, 16, 1, -1, -1, 1},  // point sampling is never anisotropic
        {1, 0, 1, -1, -1, 1},   // 0 means none
        {1, 1, 1, -1, -1, 1},
        {2, 4, 1, -1, -1, 4},
        {1, 32, 1, -1, -1, 16}, // the user maximum
        {1, 8, 1, 2, 4, 4},
        {1, 16, 0, -1, -1, 1},  // off
        {2, 4, 0, -1, -1, 1},
        {1, 2, 2, -1, -1, 9},   // forced: at least the user minimum
        {2, 12, 2, -1, -1, 12},
        {1, 12, 2, 9, 10, 10},
        {1, 2, 2, 3, 6, 3},
        {1, 0, 2, -1, -1, 1},   // forced mode still leaves "none" alone
        {0, 2, 2, -1, -1, 1},
        {1, 8, 7, -1, -1, 8},   // an unknown mode acts per texture
        {1, 8, 7, 2, 5, 5},
    };
    Texture2D* texture = NewTexture(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "filter " << c.filter << " aniso " << c.aniso << " mode " << c.mode
                                          << " limits " << c.userMin << ", " << c.userMax);
        // Written straight into the settings, bypassing the setters, so the new values reach the
        // device only through the policy call below.
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        Texture::SetGlobalAnisotropicFilteringLimits(c.userMin, c.userMax);
        // Changing the user limits re-applies the current mode by itself. Clearing between the two
        // calls leaves exactly one parameter call to expect, the one from ApplyAnisoLimit.
        m_Device.calls.clear();
        // Passing true makes the mode go out again even when it equals the current one, which is
        // the case for most neighbouring rows.
        Texture::ApplyAnisoLimit(c.mode, true);
        const std::vector<TextureCallDevice::Call> params = ParamsFor(*texture);
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0].aniso, c.level);
        EXPECT_EQ(params[0].filter, c.filter);
        EXPECT_EQ(params[0].dimension, 2);
        EXPECT_TRUE(params[0].mipmapped);
        EXPECT_EQ(Texture::GetAnisoLimit(), c.mode);
    }
}

TEST_F(TextureBaseTest, ModesAndUserLimitsReapplyOnlyWhenTheyChange)
{
    Texture2D* texture = NewTexture(false);
    // Level 2 lies below both minimums used in this test, so in forced mode the level the device
    // gets is the minimum itself: 9 by default, 4 after the limits become 4 and 6.
    texture->SetAnisoLevel(2);
    Texture::SetAnisoLimit(Texture::kAnisoForceEnable);
    int minLevel = 0, maxLevel = 0;
    GetEffectiveAnisoLimits(minLevel, maxLevel);
    EXPECT_EQ(minLevel, 9);
    EXPECT_EQ(maxLevel, 16);

    Texture::SetGlobalAnisotropicFilteringLimits(4, 6);
    ASSERT_FALSE(ParamsFor(*texture).empty());
    EXPECT_EQ(ParamsFor(*texture).back().aniso, 4);

    // -1, -1 restores 9 and 16 and re-applies the unchanged mode.
    m_Device.calls.clear();
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    ASSERT_EQ(ParamsFor(*texture).size(), 1u);
    EXPECT_EQ(ParamsFor(*texture).back().aniso, 9);
    Texture::GetUserAnisoLimits(minLevel, maxLevel);
    EXPECT_EQ(minLevel, 9);
    EXPECT_EQ(maxLevel, 16);

    // Nothing changed: nothing reaches the device.
    m_Device.calls.clear();
    // Passing 9 and 16 explicitly equals what -1, -1 has just restored, so this counts as no
    // change.
    Texture::SetGlobalAnisotropicFilteringLimits(9, 16);
    Texture::SetAnisoLimit(Texture::kAnisoForceEnable);
    EXPECT_TRUE(m_Device.calls.empty());

    Texture::SetAnisoLimit(Texture::kAnisoDisable);
    // Disabling collapses the effective range to 1..1 but leaves the texture's own level of 2
    // alone.
    GetEffectiveAnisoLimits(minLevel, maxLevel);
    EXPECT_EQ(minLevel, 1);
    EXPECT_EQ(maxLevel, 1);
    EXPECT_EQ(ParamsFor(*texture).back().aniso, 1);
}

TEST_F(TextureBaseTest, EffectiveLimitsOutOfRangeAreReportedAndKept)
{
    // The effective limits are global, and this test sets them to invalid values, so they are
    // saved here and put back at the end.
    int savedMin = 0, savedMax = 0;
    GetEffectiveAnisoLimits(savedMin, savedMax);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // 0 and 17 lie just outside the valid range 1..16. Each bound is reported on its own, the
        // minimum first, and both values are stored all the same.
        SetEffectiveAnisoLimits(0, 17);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], "gUserMinAniso < 1");
        EXPECT_EQ(errors[1], "gUserMaxAniso > 16");
    }
    int minLevel = 0, maxLevel = 0;
    GetEffectiveAnisoLimits(minLevel, maxLevel);
    EXPECT_EQ(minLevel, 0);
    EXPECT_EQ(maxLevel, 17);
    {
        LogCapture log(LogCapture::kQuietConsole);
        SetEffectiveAnisoLimits(savedMin, savedMax);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
}

// Each setter stores and applies only on a change; a NaN bias never equals the stored one.
TEST_F(TextureBaseTest, SettersApplyOnlyOnChange)
{
    Texture2D* texture = NewTexture(true);
    struct Step { const char* what; void (*set)(Texture&); size_t applies; };
    // The steps run in order on one texture and build on each other: "bias again" applies nothing
    // only because the step before stored -0.5. Moving or inserting a row can change the counts
    // expected after it.
    const Step steps[] = {
        {"filter unchanged", [](Texture& t) { t.SetFilterMode(1); }, 0},
        {"filter", [](Texture& t) { t.SetFilterMode(2); }, 1},
        {"wrap unchanged", [](Texture& t) { t.SetWrapMode(0); }, 0},
        {"wrap", [](Texture& t) { t.SetWrapMode(1); }, 1},
        {"aniso unchanged", [](Texture& t) { t.SetAnisoLevel(1); }, 0},
        {"aniso", [](Texture& t) { t.SetAnisoLevel(3); }, 1},
        {"bias unchanged", [](Texture& t) { t.SetMipMapBias(0.0f); }, 0},
        {"bias", [](Texture& t) { t.SetMipMapBias(-0.5f); }, 1},
        {"bias again", [](Texture& t) { t.SetMipMapBias(-0.5f); }, 0},
        {"NaN bias", [](Texture& t) { t.SetMipMapBias(std::numeric_limits<float>::quiet_NaN()); }, 1},
        {"NaN bias again", [](Texture& t) { t.SetMipMapBias(std::numeric_limits<float>::quiet_NaN()); }, 1},
        {"lightmap format unchanged", [](Texture& t) { t.SetLightmapFormat(0); }, 0},
        {"lightmap format", [](Texture& t) { t.SetLightmapFormat(2); }, 1},
        {"colour space unchanged", [](Texture& t) { t.SetColorSpace(0); }, 0},
        {"colour space", [](Texture& t) { t.SetColorSpace(1); }, 1},
        {"colour space without the device", [](Texture& t) { t.SetColorSpaceNoApply(0); }, 0},
    };
    for (const Step& step : steps)
    {
        m_Device.calls.clear();
        step.set(*texture);
        EXPECT_EQ(ParamsFor(*texture).size(), step.applies) << step.what;
    }
    // Checked on the texture because the device's parameter call carries no bias.
    EXPECT_TRUE(std::isnan(texture->GetMipMapBias()));
    // ApplySamplerSettings sends the parameters without looking for a change, which shows the
    // final state in one call. The value is copied out, and at(0) throws if nothing was sent.
    const TextureCallDevice::Call last = [&] {
        m_Device.calls.clear();
        texture->ApplySamplerSettings();
        return ParamsFor(*texture).at(0);
    }();
    EXPECT_EQ(last.filter, 2);
    EXPECT_EQ(last.wrap, 1);
    EXPECT_EQ(last.aniso, 3);
}

// The sRGB flag follows the texture's colour space only while the player renders in linear space.
TEST_F(TextureBaseTest, SamplerColorSpaceFollowsTheActiveColorSpace)
{
    Texture2D* texture = NewTexture(false);
    // Stores the colour space without a device call, so only the explicit apply in the loop talks
    // to the device.
    texture->SetColorSpaceNoApply(1);
    struct Case { int32_t active; int32_t flag; };
    const Case cases[] = {{kLinearColorSpace, 1}, {kGammaColorSpace, 0}, {kUninitializedColorSpace, 0}};
    for (const Case& c : cases)
    {
        // Static so that the query lambda can read it without a capture.
        static int32_t s_Active;
        s_Active = c.active;
        SetValidatedColorSpaceQuery([] { return s_Active; });
        m_Device.calls.clear();
        texture->ApplySamplerSettings();
        ASSERT_EQ(ParamsFor(*texture).size(), 1u);
        EXPECT_EQ(ParamsFor(*texture)[0].colorSpace, c.flag) << c.active;
    }
    // The query is global and the fixture does not reset it, so the test removes it itself.
    SetValidatedColorSpaceQuery(nullptr);
}

TEST_F(TextureBaseTest, MasterLimitUnchangedDoesNothing)
{
    NewTexture(true);
    NewTexture(false);
    m_Device.calls.clear();
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(m_Device.calls.empty());
    EXPECT_TRUE(s_ProceduralReloads.empty());

    // A change without reload is only stored.
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_TRUE(m_Device.calls.empty());
    // The limit already holds 1, so asking for a reload now does nothing. A change stored without
    // a reload is not made up for by repeating the same value.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(m_Device.calls.empty());
    EXPECT_TRUE(s_ProceduralReloads.empty());
}

// Every live texture is released and uploaded again in ascending instance-ID order, each with the
// base level min(limit, levels - 1); the procedural textures come last.
TEST_F(TextureBaseTest, MasterLimitReloadsInInstanceIDOrderWithTheNewBaseLevel)
{
    std::vector<Texture2D*> textures = {NewTexture(true), NewTexture(false), NewTexture(true), NewTexture(true)};
    std::vector<Texture2D*> byID = textures;
    // The expected order comes from the instance IDs themselves, so the test does not assume that
    // they ascend with creation.
    std::sort(byID.begin(), byID.end(), [](Texture2D* a, Texture2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });

    struct Case { int limit; int mipmappedBase; };
    // The four levels of an 8 x 8 texture cap the base at 3, so limit 9 gives 3, and a texture
    // with one level stays at 0. Each limit differs from the one before it, starting from 0,
    // because an unchanged limit reloads nothing.
    const Case cases[] = {{2, 2}, {9, 3}, {1, 1}, {0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        m_Device.calls.clear();
        s_ProceduralReloads.clear();
        Texture::SetMasterTextureLimit(c.limit, true);
        std::vector<TextureID> released, uploaded;
        for (const TextureCallDevice::Call& call : m_Device.calls)
        {
            if (call.kind == TextureCallDevice::Call::kDelete)
                released.push_back(call.texture);
            if (call.kind != TextureCallDevice::Call::kUpload)
                continue;
            uploaded.push_back(call.texture);
            // Each upload follows its own texture's release.
            ASSERT_FALSE(released.empty());
            EXPECT_EQ(released.back(), call.texture);
            EXPECT_EQ(call.flags & 1u, 1u); // storage made anew
            EXPECT_EQ(call.baseLevel, call.mipCount > 1 ? c.mipmappedBase : 0);
        }
        std::vector<TextureID> expected;
        // Read after the reload and compared with the IDs seen during it: releasing and uploading
        // again must keep a texture's ID.
        for (Texture2D* texture : byID)
            expected.push_back(texture->GetTextureID());
        EXPECT_EQ(released, expected);
        EXPECT_EQ(uploaded, expected);
        ASSERT_EQ(s_ProceduralReloads.size(), 1u);
        EXPECT_TRUE(s_ProceduralReloads[0].unload);
        EXPECT_TRUE(s_ProceduralReloads[0].reload);
        // Equal counts mean that no device call came after the hook ran, so the procedural
        // textures were handled last.
        EXPECT_EQ(s_ProceduralReloads[0].callsBefore, m_Device.calls.size());
    }
}

TEST_F(TextureBaseTest, ReloadAllReleasesAndUploadsAsAsked)
{
    NewTexture(true);
    NewTexture(false);
    struct Case { bool unload, reload; size_t deletes, uploads; };
    const Case cases[] = {{true, true, 2, 2}, {false, true, 0, 2}, {true, false, 2, 0}, {false, false, 0, 0}};
    for (const Case& c : cases)
    {
        m_Device.calls.clear();
        s_ProceduralReloads.clear();
        Texture::ReloadAll(c.unload, c.reload, false);
        EXPECT_EQ(m_Device.Of(TextureCallDevice::Call::kDelete).size(), c.deletes) << c.unload << c.reload;
        EXPECT_EQ(m_Device.Of(TextureCallDevice::Call::kUpload).size(), c.uploads) << c.unload << c.reload;
        // The hook runs once with the flags passed on unchanged, even when both are false and the
        // device gets neither deletes nor uploads.
        ASSERT_EQ(s_ProceduralReloads.size(), 1u);
        EXPECT_EQ(s_ProceduralReloads[0].unload, c.unload);
        EXPECT_EQ(s_ProceduralReloads[0].reload, c.reload);
    }
}

// A negative limit (the script property passes any value) is stored as 0, so uploads never get a
// negative base level.
TEST_F(TextureBaseTest, NegativeMasterLimitIsClampedToZero)
{
    Texture2D* texture = NewTexture(true);
    // Starting from 2 makes the step to -3 a real change, from 2 to 0, so a reload and its upload
    // can be observed.
    Texture::SetMasterTextureLimit(2, true);
    m_Device.calls.clear();
    Texture::SetMasterTextureLimit(-3, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 0);
    const std::vector<TextureCallDevice::Call> uploads = m_Device.Of(TextureCallDevice::Call::kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].texture, texture->GetTextureID());
    EXPECT_EQ(uploads[0].baseLevel, 0);

    // From 0, a negative limit is no change at all.
    m_Device.calls.clear();
    // The value is clamped before it is compared: -1 becomes 0, which equals the stored limit, and
    // no reload follows.
    Texture::SetMasterTextureLimit(-1, true);
    EXPECT_TRUE(m_Device.calls.empty());
    texture->PostLoad(kPostLoadDefault);
    ASSERT_EQ(m_Device.Of(TextureCallDevice::Call::kUpload).size(), 1u);
    EXPECT_EQ(m_Device.Of(TextureCallDevice::Call::kUpload)[0].baseLevel, 0);
}

// The ID comes from the device at construction; an upload registers it (the first entry stays);
// destruction erases the entry, deletes the device texture and gives the ID back.
TEST_F(TextureBaseTest, RegistryEntryLivesFromUploadToDestruction)
{
    Texture2D* uploaded = NewTexture(false);
    // Holds an ID from construction but is not in the registry yet, because nothing has been
    // uploaded.
    Texture2D* idle = NewTexture(false, false);
    const TextureID id = uploaded->GetTextureID();
    const TextureID idleID = idle->GetTextureID();
    EXPECT_NE(id, 0u);
    EXPECT_NE(idleID, 0u);
    EXPECT_NE(id, idleID);
    EXPECT_EQ(TextureIDRegistry::Find(id), uploaded);
    EXPECT_EQ(TextureIDRegistry::Find(idleID), nullptr);
    // A second entry for a taken ID is refused and the first owner stays, so a lookup cannot
    // silently switch to another texture.
    EXPECT_FALSE(TextureIDRegistry::Insert(id, idle));
    EXPECT_EQ(TextureIDRegistry::Find(id), uploaded);
    // Compared as a difference, because the registry is global and holds other textures too.
    const size_t count = TextureIDRegistry::GetCount();

    m_Device.calls.clear();
    Destroy(uploaded);
    EXPECT_EQ(TextureIDRegistry::Find(id), nullptr);
    EXPECT_EQ(TextureIDRegistry::GetCount(), count - 1);
    // The device texture, then the padded ID (never uploaded here), then the texture's own ID.
    ASSERT_EQ(m_Device.calls.size(), 3u);
    EXPECT_EQ(m_Device.calls[0].kind, TextureCallDevice::Call::kDelete);
    EXPECT_EQ(m_Device.calls[0].texture, id);
    EXPECT_EQ(m_Device.calls[1].kind, TextureCallDevice::Call::kFree);
    EXPECT_NE(m_Device.calls[1].texture, id);
    EXPECT_EQ(m_Device.calls[2].kind, TextureCallDevice::Call::kFree);
    EXPECT_EQ(m_Device.calls[2].texture, id);

    // The release step alone, then destruction: the ID is freed once.
    idle->PostLoad(kPostLoadDefault);
    // The upload has now registered the texture, so the release step below has an entry to erase.
    EXPECT_EQ(TextureIDRegistry::Find(idleID), idle);
    m_Device.calls.clear();
    EXPECT_TRUE(idle->UnloadRuntimeData());
    // The zero ID marks the texture as released. Destruction then has nothing left to free under
    // the old ID, which keeps the count below at two frees and one delete.
    EXPECT_EQ(idle->GetTextureID(), 0u);
    EXPECT_EQ(TextureIDRegistry::Find(idleID), nullptr);
    Destroy(idle);
    EXPECT_EQ(m_Device.Of(TextureCallDevice::Call::kFree).size(), 2u); // its ID and its padded ID
    EXPECT_EQ(m_Device.Of(TextureCallDevice::Call::kDelete).size(), 1u);
}

TEST(TextureNPOT, AllowedBySupportLevelAndMipChain)
{
    // The capabilities are global and this test runs without the fixture, so the old level is
    // saved and written back by hand.
    const int saved = GetGraphicsCaps().npotSupport;
    struct Case { int support; bool mipmapped, allowed; };
    // Level 0 allows no such texture, level 1 only those without a mip chain, and level 2 both
    // kinds.
    const Case cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, false}, {2, false, true}, {2, true, true}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.support;
        EXPECT_EQ(IsNPOTTextureAllowed(c.mipmapped), c.allowed) << c.support << " " << c.mipmapped;
    }
    GetGraphicsCaps().npotSupport = saved;
}

// While an n x n capture renders, every mipmapped texture's bias is lowered by 1 + log2(n) and the
// anisotropy limits are 16; afterwards both are back, on the textures and on the device.
struct CaptureObservation
{
    // One entry is taken for each camera render inside a capture. The values are copied at that
    // moment, because the capture restores them before the test can look.
    float mipmappedBias, plainBias;
    int minAniso, maxAniso;
    int deviceAniso;
};
std::vector<CaptureObservation> s_Observed;
// Borrowed pointers for the render callback, which cannot capture locals. The fixture owns both
// textures.
Texture2D* s_Mipmapped = nullptr;
Texture2D* s_Plain = nullptr;

TEST_F(TextureBaseTest, EnlargedScreenshotShiftsBiasAndAnisotropyThenRestores)
{
    const int kWidth = 4, kHeight = 3;
    ScreenManager screen;
    screen.SwitchResolution(kWidth, kHeight, false, 0);
    SetScreenManager(&screen);
    // The target matches the window so that the read-back succeeds. The failure case at the end
    // shrinks it to 1 x 1.
    m_Device.SetCurrentTargetSize(kWidth, kHeight);
    TempFolder folder;

    s_Mipmapped = NewTexture(true);
    s_Plain = NewTexture(false);
    // Biases and level differ from the defaults, so the checks after the capture can tell restored
    // values from reset ones.
    s_Mipmapped->SetMipMapBias(0.25f);
    s_Mipmapped->SetAnisoLevel(2);
    s_Plain->SetMipMapBias(-0.5f);
    Texture::SetAnisoLimit(Texture::kAnisoPerTexture);
    int minBefore = 0, maxBefore = 0;
    GetEffectiveAnisoLimits(minBefore, maxBefore);

    struct Case { int superSize; float shift; };
    // The shift is -(1 + log2(n)): -2 for 2, -3 for 4 and about -2.585 for 3, which is not a power
    // of two.
    const Case cases[] = {{2, -2.0f}, {4, -3.0f}, {3, -1.0f - std::log2(3.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.superSize);
        s_Observed.clear();
        m_Device.calls.clear();
        GetPlayerFrameSteps().renderCameras = [] {
            std::vector<TextureCallDevice::Call> params = s_Device->Of(TextureCallDevice::Call::kParams);
            int deviceAniso = 0;
            // Later calls overwrite earlier ones, leaving the level the device holds at the time
            // of this render.
            for (const TextureCallDevice::Call& call : params)
                if (call.texture == s_Mipmapped->GetTextureID())
                    deviceAniso = call.aniso;
            int minLevel = 0, maxLevel = 0;
            GetEffectiveAnisoLimits(minLevel, maxLevel);
            s_Observed.push_back({s_Mipmapped->GetMipMapBias(), s_Plain->GetMipMapBias(), minLevel, maxLevel, deviceAniso});
        };
        ProcessScreenShotRequest(folder.Path("big.png"), c.superSize);
        WaitForScreenShotWriter();
        // The enlarged picture is rendered in n x n passes, so sizes 2, 4 and 3 give 4, 16 and 9
        // observations.
        ASSERT_EQ(s_Observed.size(), (size_t)(c.superSize * c.superSize));
        for (const CaptureObservation& o : s_Observed)
        {
            EXPECT_FLOAT_EQ(o.mipmappedBias, 0.25f + c.shift);
            EXPECT_EQ(o.plainBias, -0.5f); // no mip chain: no shift
            EXPECT_EQ(o.minAniso, 16);
            EXPECT_EQ(o.maxAniso, 16);
            // The texture asks for only 2, but the minimum of 16 raises it, and this shows that
            // the raised level reached the device and not just the global limits.
            EXPECT_EQ(o.deviceAniso, 16);
        }
        // Compared exactly, unlike the shifted value: the old bias has to come back unchanged,
        // without the rounding that taking a shift such as log2(3) off again could leave.
        EXPECT_EQ(s_Mipmapped->GetMipMapBias(), 0.25f);
        EXPECT_EQ(s_Plain->GetMipMapBias(), -0.5f);
        int minLevel = 0, maxLevel = 0;
        GetEffectiveAnisoLimits(minLevel, maxLevel);
        EXPECT_EQ(minLevel, minBefore);
        EXPECT_EQ(maxLevel, maxBefore);
        // The device got the restored level last.
        ASSERT_FALSE(ParamsFor(*s_Mipmapped).empty());
        EXPECT_EQ(ParamsFor(*s_Mipmapped).back().aniso, 2);
    }

    // A failed read-back (window larger than the target) restores as well.
    m_Device.SetCurrentTargetSize(1, 1);
    {
        LogCapture log(LogCapture::kQuietConsole);
        ProcessScreenShotRequest(folder.Path("failed.png"), 2);
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"Failed to capture screen shot"});
    }
    EXPECT_EQ(s_Mipmapped->GetMipMapBias(), 0.25f);
    // Reuses the two variables: 1 and 16 are the effective limits of the per-texture mode chosen
    // above.
    GetEffectiveAnisoLimits(minBefore, maxBefore);
    EXPECT_EQ(maxBefore, 16);
    EXPECT_EQ(minBefore, 1);

    // The callback reads the device and the two textures, which go away with this test, and the
    // screen manager is a local object, so both global hooks are cleared before the function
    // returns.
    GetPlayerFrameSteps().renderCameras = nullptr;
    SetScreenManager(nullptr);
    s_Mipmapped = s_Plain = nullptr;
}
} // namespace

namespace
{
// Slots of property sheets showing a texture object: the user list with swap-with-last removal,
// the texture's mip-bias changes reaching every slot, and destruction detaching them.
TEST_F(TextureBaseTest, SlotsFollowTheTextureUntilItIsDestroyed)
{
    Texture2D* texture = NewTexture(true);
    const TextureID id = texture->GetTextureID();
    const int32_t property = FastPropertyName("_TextureBaseSlot").index;
    // The sheets live until the end of the function and therefore outlast the texture, which is
    // what the detaching check needs.
    ShaderLang::PropertySheet first, second, third;
    ShaderLang::TexEnv* a = first.SetTexture(property, texture);
    ShaderLang::TexEnv* b = second.SetTexture(property, texture);
    ShaderLang::TexEnv* c = third.SetTexture(property, texture);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    ASSERT_EQ(texture->GetTexEnvUserCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(texture->GetTexEnvUser(i)->GetUserIndex(), i);
        EXPECT_EQ(texture->GetTexEnvUser(i)->GetOwnerTexture(), texture);
        EXPECT_EQ(texture->GetTexEnvUser(i)->GetTextureID(), id);
    }

    // Removing the middle slot moves the last one into its place.
    b->Unregister();
    // The slot from index 2 now sits at index 1, and its own stored index must follow, or its
    // later removal would hit the wrong entry.
    ASSERT_EQ(texture->GetTexEnvUserCount(), 2);
    EXPECT_EQ(texture->GetTexEnvUser(1), c);
    EXPECT_EQ(c->GetUserIndex(), 1);
    EXPECT_EQ(b->GetOwnerTexture(), nullptr);
    // An unregistered slot also reports index 0, the same as the first registered one, so only the
    // null owner tells the two apart.
    EXPECT_EQ(b->GetUserIndex(), 0);

    // A bias change reaches the registered slots only.
    texture->SetMipMapBias(-1.5f);
    EXPECT_EQ(a->GetMipBias(), -1.5f);
    EXPECT_EQ(c->GetMipBias(), -1.5f);
    EXPECT_EQ(b->GetMipBias(), 0.0f);

    a->Unregister();
    ASSERT_EQ(texture->GetTexEnvUserCount(), 1);
    EXPECT_EQ(texture->GetTexEnvUser(0), c);
    // The same swap again, now filling the front: the last slot moves from index 1 to 0.
    EXPECT_EQ(c->GetUserIndex(), 0);
    // Every sheet shows the texture again when it goes.
    first.SetTexture(property, texture);
    second.SetTexture(property, texture);
    // The third sheet never let go, so two new registrations bring the count back to three and not
    // to five.
    ASSERT_EQ(texture->GetTexEnvUserCount(), 3);

    ASSERT_EQ(TextureIDRegistry::Find(id), texture);
    Destroy(texture);
    EXPECT_EQ(TextureIDRegistry::Find(id), nullptr);
    for (const ShaderLang::PropertySheet* sheet : {&first, &second, &third})
    {
        const ShaderLang::TexEnv* slot = sheet->FindTexEnv(property);
        // The slot itself survives the texture, and the sheet still finds it by property. Only the
        // link to the texture is cut, with owner and IDs going to null and 0.
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetOwnerTexture(), nullptr);
        EXPECT_EQ(slot->GetTextureID(), 0u);
        EXPECT_EQ(slot->GetEffectiveTextureID(), 0u);
    }
}
} // namespace
