// Lights on game objects with the null device: defaults, setter clamps, derived values (linear
// colour, cone values, light texture, kind, keyword), the light manager's order, fixed-function
// records, vertex lights, scissor rectangles, importance with NaN, halo and flare hand-offs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// A light on an active game object of its own, added to the manager.
struct LightObject
{
    // Once stored in m_Lights the pair belongs to the fixture, and deleting the game object takes
    // the light with it.
    GameObject* gameObject = nullptr;
    Light* light = nullptr;
};

// Reset comes before SetType because it puts the type back to point. PostLoad runs last, when the
// light already sits on its game object with its layer and type set.
LightObject MakeLight(const char* name, int32_t type = kLightPoint, int32_t layer = 0)
{
    LightObject made;
    made.gameObject = NewGameObject(name);
    made.gameObject->SetLayer(layer);
    made.light = NewObject<Light>();
    made.light->Reset();
    made.light->SetType(type);
    made.gameObject->AttachComponent(*made.light);
    made.light->PostLoad(kPostLoadDefault);
    return made;
}

// Reset gives the new object its defaults before Resize allocates the pixels. The caller owns the
// result and normally passes it to Keep.
Texture2D* MakeTexture(int width, int height)
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    texture->Resize(width, height, kTexFormatRGBA32, false);
    return texture;
}

Cubemap* MakeCubemap()
{
    Cubemap* cube = NewObject<Cubemap>();
    cube->Reset();
    return cube;
}

class LightTest : public ::testing::Test
{
protected:
    // The settings object goes into the manager context's slot, where lights look up the fallback
    // spot cookie and the halo strength.
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetLightManagerPtr());
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
    }
    // The order matters. The colour space query and effect callbacks go first, so deleting a light
    // no longer reaches the fakes. Lights then go before the cookies they may refer to, and the
    // settings slot is emptied before its object is deleted.
    void TearDown() override
    {
        SetValidatedColorSpaceQuery(nullptr);
        GetLightEffectManagers() = LightEffectManagers();
        for (LightObject& made : m_Lights)
            DeleteGameObjectTree(made.gameObject);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
        DeleteObjectInternal(m_Settings);
        // The device is shared between tests, so vertex lights and the scissor must not stay on
        // for the next one.
        GetGfxDevice().DisableLights(0);
        GetGfxDevice().DisableScissor();
    }
    // The returned reference is to the light object and not to the vector's element, so it stays
    // valid when later calls make m_Lights grow.
    Light& Add(const char* name, int32_t type = kLightPoint, int32_t layer = 0)
    {
        m_Lights.push_back(MakeLight(name, type, layer));
        return *m_Lights.back().light;
    }
    // Hands the object to the fixture for deletion in TearDown and returns the same pointer, so
    // creation and registration fit in one expression.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    RenderSettings* m_Settings = nullptr;
    std::vector<LightObject> m_Lights;
    std::vector<Object*> m_Objects;
};

// Walks the manager's own iteration order, so comparing the result with a list of names checks
// order as well as membership.
std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    for (Light& light : GetLightManager())
        names.push_back(light.GetGameObject().GetName());
    return names;
}
} // namespace

TEST_F(LightTest, ANewLightIsAWhitePointLight)
{
    // Built directly, with no game object and no Reset, to see what the constructor alone leaves.
    // The record's type is directional here, while Reset below makes the light a point light.
    Light light(kMemBaseObject, kCreateObjectDefault);
    // The constructor's fixed-function record.
    const DeviceLight& record = light.GetDeviceLight();
    EXPECT_EQ(1.0f, record.position[3]);
    EXPECT_EQ(1.0f, record.spotDirection[3]);
    EXPECT_EQ(1.0f, record.color[3]);
    EXPECT_EQ(0.0f, record.spotAngle);
    EXPECT_EQ(kLightDirectional, record.type);
    EXPECT_FALSE(light.IsDeviceLightValid());
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(kKeywordDirectional, light.GetLightKeyword());
    EXPECT_TRUE(light.GetWorldToLightMatrix().IsIdentity());

    light.Reset();
    EXPECT_EQ(kLightPoint, light.GetType());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), light.GetColor());
    EXPECT_EQ(1.0f, light.GetIntensity());
    EXPECT_EQ(10.0f, light.GetRange());
    EXPECT_EQ(30.0f, light.GetSpotAngle());
    EXPECT_EQ(10.0f, light.GetCookieSize());
    EXPECT_EQ(0xFFFFFFFFu, light.GetCullingMask());
    EXPECT_EQ(kLightRenderModeAuto, light.GetRenderMode());
    EXPECT_EQ(kLightmappingAuto, light.GetLightmapping());
    EXPECT_FALSE(light.GetDrawHalo());
    const ShadowSettings& shadows = light.GetShadowSettings();
    EXPECT_EQ(kShadowNone, shadows.m_Type);
    EXPECT_EQ(-1, shadows.m_Resolution);
    EXPECT_EQ(1.0f, shadows.m_Strength);
    EXPECT_EQ(0.05f, shadows.m_Bias);
    EXPECT_EQ(4.0f, shadows.m_Softness);
    EXPECT_EQ(1.0f, shadows.m_SoftnessFade);
    // Both cone values come from half the spot angle. For the default 30 degrees that is 15: cot
    // 15 = 3.7320508 and 1 / cos 15 = 1.0352762.
    EXPECT_FLOAT_EQ(3.7320508f, light.GetConeCotangent());
    EXPECT_FLOAT_EQ(1.0352762f, light.GetConeSecant());
}

// Each row feeds one value through a setter and reads back what was stored. The rows cover both
// ends of a range where there are two, a value inside it that must pass unchanged, and NaN for the
// range.
TEST_F(LightTest, SettersKeepTheirRanges)
{
    struct Row
    {
        const char* name;
        // Plain function pointers are enough because the lambdas below capture nothing.
        void (*set)(Light&, float);
        float (*get)(const Light&);
        float value;
        float stored;
    };
    auto intensity = [](Light& l, float v) { l.SetIntensity(v); };
    auto getIntensity = [](const Light& l) { return l.GetIntensity(); };
    auto range = [](Light& l, float v) { l.SetRange(v); };
    auto getRange = [](const Light& l) { return l.GetRange(); };
    auto spot = [](Light& l, float v) { l.SetSpotAngle(v); };
    auto getSpot = [](const Light& l) { return l.GetSpotAngle(); };
    auto cookie = [](Light& l, float v) { l.SetCookieSize(v); };
    auto getCookie = [](const Light& l) { return l.GetCookieSize(); };
    const Row rows[] = {
        {"intensity 9", intensity, getIntensity, 9.0f, 8.0f},
        {"intensity -1", intensity, getIntensity, -1.0f, 0.0f},
        {"intensity 2.5", intensity, getIntensity, 2.5f, 2.5f},
        {"range -5", range, getRange, -5.0f, 0.0f},
        {"range NaN", range, getRange, NAN, 0.0f},
        {"range 7", range, getRange, 7.0f, 7.0f},
        {"spot angle 0", spot, getSpot, 0.0f, 1.0f},
        {"spot angle 200", spot, getSpot, 200.0f, 179.0f},
        {"spot angle 45", spot, getSpot, 45.0f, 45.0f},
        {"cookie size -3", cookie, getCookie, -3.0f, 0.0f},
    };
    Light& light = Add("light");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Fills the record and marks it valid before each setter. Without this the check below
        // would pass from the second row on, even if a setter forgot to invalidate the record.
        light.GetValidDeviceLight();
        row.set(light, row.value);
        EXPECT_EQ(row.stored, row.get(light));
        EXPECT_FALSE(light.IsDeviceLightValid());
    }
    // The consistency check's clamps of the shadow settings.
    light.SetShadowBias(11.0f);
    light.SetShadowSoftness(0.5f);
    light.SetShadowSoftnessFade(9.0f);
    // Bias comes down from 11 to 10, softness goes up from 0.5 to 1, and the fade comes down from
    // 9 to 5.
    light.CheckConsistency();
    EXPECT_EQ(10.0f, light.GetShadowSettings().m_Bias);
    EXPECT_EQ(1.0f, light.GetShadowSettings().m_Softness);
    EXPECT_EQ(5.0f, light.GetShadowSettings().m_SoftnessFade);
}

TEST_F(LightTest, FinalColourIsLinearisedInLinearSpaceThenScaledByTheIntensity)
{
    Light& light = Add("light");
    light.SetColor(ColorRGBAf(0.5f, 2.0f, 0.02f, 0.5f));
    light.SetIntensity(2.0f);
    // With no colour space query installed the colour is only multiplied by the intensity, alpha
    // included: 0.5 x 2 = 1. The green value of 2 is not clamped and becomes 4.
    EXPECT_EQ(ColorRGBAf(1.0f, 4.0f, 0.04f, 1.0f), light.GetFinalColor());
    SetValidatedColorSpaceQuery(&LinearSpace);
    // The value is unchanged; setting it again makes the light work out its final colour under the
    // new colour space.
    light.SetIntensity(2.0f);
    const ColorRGBAf& c = light.GetFinalColor();
    // The three channels take different branches of the conversion: 0.5 uses the sRGB curve, 2.0
    // lies above 1 and uses a plain power of 2.4, and 0.02 lies on the linear part near black. The
    // intensity of 2 is applied after the conversion.
    EXPECT_FLOAT_EQ(0.21404114f * 2.0f, c.r);
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.4f) * 2.0f, c.g);
    EXPECT_FLOAT_EQ(0.02f / 12.92f * 2.0f, c.b);
    EXPECT_FLOAT_EQ(1.0f, c.a); // alpha is never converted
}

// One light is taken through the types in sequence, so each step also checks what is carried over
// from the step before. The order of the blocks is part of the test.
TEST_F(LightTest, LightTextureKindAndKeywordFollowTypeAndCookie)
{
    Texture2D* square = Keep(MakeTexture(64, 64));
    Texture2D* wide = Keep(MakeTexture(128, 64));
    Cubemap* cube = Keep(MakeCubemap());
    Texture2D* defaultCookie = Keep(MakeTexture(32, 32));
    // Only the spot light without a cookie of its own is expected to use this texture.
    m_Settings->SetSpotCookie(defaultCookie);

    Light& light = Add("light", kLightPoint);
    EXPECT_EQ(kLightTexturePoint, light.GetLightTextureKind());
    EXPECT_EQ(kKeywordPoint, light.GetLightKeyword());
    // A 2D cookie on a point light is dropped silently.
    light.SetCookie(square);
    EXPECT_EQ(0, light.GetCookieID());
    EXPECT_EQ(kKeywordPoint, light.GetLightKeyword());
    light.SetCookie(cube);
    EXPECT_EQ(cube->GetInstanceID(), light.GetLightTextureID());
    EXPECT_EQ(kKeywordPointCookie, light.GetLightKeyword());

    // A cube map on any other light goes too.
    light.SetType(kLightDirectional);
    // The consistency check drops the cube map that no longer suits the type, and the
    // recomputation then brings texture, kind and keyword into line with the missing cookie.
    light.CheckConsistency();
    light.RecomputeDerivedValues();
    EXPECT_EQ(0, light.GetCookieID());
    EXPECT_EQ(0, light.GetLightTextureID());
    EXPECT_EQ(kLightTextureDirectional, light.GetLightTextureKind());
    EXPECT_EQ(kKeywordDirectional, light.GetLightKeyword());
    light.SetCookie(square);
    EXPECT_EQ(square->GetInstanceID(), light.GetLightTextureID());
    EXPECT_EQ(kLightTextureDirectionalCookie, light.GetLightTextureKind());
    EXPECT_EQ(kKeywordDirectionalCookie, light.GetLightKeyword());

    // A square 2D cookie suits both directional and spot lights, so it survives this change of
    // type.
    light.SetType(kLightSpot);
    EXPECT_EQ(square->GetInstanceID(), light.GetLightTextureID());
    EXPECT_EQ(kKeywordSpot, light.GetLightKeyword());
    {
        // The capture lives only in this block, so the count covers just the one SetCookie call.
        LogCapture log(LogCapture::kQuietConsole);
        light.SetCookie(wide);
        EXPECT_EQ(1, log.Count(LogType::Error));
        EXPECT_NE(std::string::npos,
                  log.Text().find("Spotlight cookies must be square (width and height must be equal)"));
    }
    // The rejected cookie clears the slot; the square one set earlier does not come back.
    EXPECT_EQ(0, light.GetCookieID());
    // Falls back to the render settings' spot cookie.
    EXPECT_EQ(defaultCookie->GetInstanceID(), light.GetLightTextureID());
    EXPECT_EQ(kLightTextureSpot, light.GetLightTextureKind());

    // Other types keep what they had.
    light.SetType(kLightArea);
    // The area light still shows the texture and keyword worked out while it was a spot light.
    EXPECT_EQ(defaultCookie->GetInstanceID(), light.GetLightTextureID());
    EXPECT_EQ(kKeywordSpot, light.GetLightKeyword());
}

TEST_F(LightTest, TheKeywordTakesOneOfTheFiveLightBits)
{
    Light& light = Add("light", kLightDirectional);
    // Two light keywords are switched on beforehand, so the test shows that the stale ones are
    // cleared and not just that the right one is set. The vertex light keyword lies outside the
    // group and must survive.
    GlobalShaderKeywords.Enable(kKeywordPoint);
    GlobalShaderKeywords.Enable(kKeywordSpot);
    GlobalShaderKeywords.Enable(kKeywordVertexLightOn);
    light.SetLightKeyword();
    // The loop relies on the five light keywords having consecutive values from kKeywordSpot to
    // kKeywordPointCookie.
    for (int32_t k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        EXPECT_EQ(k == kKeywordDirectional, GlobalShaderKeywords.IsEnabled(k)) << k;
    EXPECT_TRUE(GlobalShaderKeywords.IsEnabled(kKeywordVertexLightOn));
    // Keywords are global state that TearDown does not reset, so the test switches off what it
    // left on.
    GlobalShaderKeywords.Disable(kKeywordVertexLightOn);
    GlobalShaderKeywords.Disable(kKeywordDirectional);
}

TEST_F(LightTest, LightTextureMatricesMapTheLightVolume)
{
    Light& light = Add("light", kLightSpot);
    light.SetRange(4.0f);
    light.SetSpotAngle(90.0f);
    Matrix4x4f translate;
    // This is the world to light matrix of an unrotated light at (1, 2, 3).
    translate.SetTranslate(Vector3f(-1, -2, -3));
    Matrix4x4f out;
    light.ComputeLightTextureMatrix(translate, out);
    // (1, 2, 7): light space (0, 0, 4), scaled (0, 0, 1); w' = 2 tan(45) z' = 2.
    float p[4];
    // The product is written out by hand because the spot matrix is a projection and the test
    // needs the undivided w. A point is expected at z = 1 when its depth equals the range of 4.
    const float in[4] = {1, 2, 7, 1};
    for (int r = 0; r < 4; ++r)
        p[r] = out.Get(r, 0) * in[0] + out.Get(r, 1) * in[1] + out.Get(r, 2) * in[2] + out.Get(r, 3) * in[3];
    EXPECT_NEAR(0.0f, p[0], 1e-6f);
    EXPECT_NEAR(1.0f, p[2], 1e-6f);
    EXPECT_NEAR(2.0f, p[3], 1e-5f);

    light.SetType(kLightPoint);
    light.ComputeLightTextureMatrix(translate, out);
    // A point light only scales by the range: (3, 2, 3) is (2, 0, 0) in light space, and 2 / 4 =
    // 0.5.
    EXPECT_NEAR(0.5f, out.MultiplyPoint3(Vector3f(3, 2, 3)).x, 1e-6f);

    Texture2D* cookie = Keep(MakeTexture(16, 16));
    light.SetType(kLightDirectional);
    light.SetCookie(cookie);
    light.SetCookieSize(8.0f);
    light.ComputeLightTextureMatrix(translate, out);
    // A directional cookie is centred on the light and tiles by its size. (5, 2, 9) is (4, 0, 6)
    // in light space, so x = 4 / 8 + 0.5 = 1 and y = 0 / 8 + 0.5 = 0.5, while depth is flattened
    // to 0.
    const Vector3f d = out.MultiplyPoint3(Vector3f(5, 2, 9));
    EXPECT_NEAR(1.0f, d.x, 1e-6f);
    EXPECT_NEAR(0.5f, d.y, 1e-6f);
    EXPECT_NEAR(0.0f, d.z, 1e-6f);

    // Without a cookie the matrix is not written.
    light.SetCookie(nullptr);
    Matrix4x4f untouched;
    // A scale of 3 serves as a marker that none of the light's own matrices would give here.
    untouched.SetScale(Vector3f(3, 3, 3));
    light.ComputeLightTextureMatrix(translate, untouched);
    EXPECT_EQ(3.0f, untouched.Get(0, 0));
}

TEST_F(LightTest, TheManagerListsLightsInTheOrderTheyWereEnabled)
{
    // The three lights differ in type and layer, and their indices in m_Lights stay 0, 1 and 2
    // whatever order the manager lists them in.
    Light& a = Add("A", kLightPoint, 0);
    Add("B", kLightDirectional, 3);
    Light& c = Add("C", kLightPoint, 3);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), ListedNames());
    a.SetEnabled(false);
    EXPECT_FALSE(LightManager::IsListed(a));
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), ListedNames());
    // Enabling again appends at the end; the light does not get its old place back.
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<std::string>{"B", "C", "A"}), ListedNames());
    // Deactivating the game object unlists the light just as disabling the component does.
    m_Lights[1].gameObject->SetActive(false);
    EXPECT_EQ((std::vector<std::string>{"C", "A"}), ListedNames());
    m_Lights[1].gameObject->SetActive(true);

    EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), ListedNames());

    // By type and by the light's own culling mask.
    a.SetCullingMask(1u << 0);
    c.SetCullingMask(1u << 3);
    dynamic_array<Light*> found(kMemTempAlloc);
    // A is a point light too, but its mask holds only layer 0, so just C is found for layer 3.
    GetLightManager().GetLights(kLightPoint, 3, found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(&c, found[0]);
    // The same array is passed again and still holds one entry, so GetLights replaces earlier
    // contents and does not append to them.
    GetLightManager().GetLights(kLightPoint, 0, found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(&a, found[0]);
    // B keeps the default mask with all 32 bits set, so even the highest layer, 31, matches.
    GetLightManager().GetLights(kLightDirectional, 31, found);
    EXPECT_EQ(1u, found.size());

    // A destroyed light leaves the list.
    DeleteGameObjectTree(m_Lights[2].gameObject);
    // The entry must go, or TearDown would delete the game object a second time. The reference c
    // must not be used from here on.
    m_Lights.erase(m_Lights.begin() + 2);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), ListedNames());
    EXPECT_EQ(2u, GetLightManager().GetLightCount());
}

TEST_F(LightTest, TransformChangesRefreshTheCachedPosition)
{
    Light& light = Add("light", kLightPoint);
    GetTransform(light.GetGameObject())->SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), light.GetWorldPosition());
    // The matrix follows the move as well: the light's own world position maps to its origin.
    EXPECT_EQ(Vector3f(0, 0, 0), light.GetWorldToLightMatrix().MultiplyPoint3(Vector3f(1, 2, 3)));
    // The move only invalidates the record; the next line's GetValidDeviceLight fills it with the
    // new position.
    EXPECT_FALSE(light.IsDeviceLightValid());
    EXPECT_EQ(1.0f, light.GetValidDeviceLight().position[0]);
}

// The same record is filled again for each type, so fields that a type leaves alone keep the
// values of the type before.
TEST_F(LightTest, FixedFunctionRecordsFollowTheType)
{
    Light& light = Add("light", kLightDirectional);
    light.SetRange(5.0f);
    light.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    // Pointing down -y.
    GetTransform(light.GetGameObject())->SetRotation(Quaternionf(0.70710677f, 0, 0, 0.70710677f));
    DeviceLight record;
    light.FillDeviceLight(record);
    // For a directional light the position holds a direction, marked by w = 0. The rotation is 90
    // degrees about x, which turns forward from +z to -y.
    EXPECT_EQ(0.0f, record.position[3]);
    EXPECT_NEAR(-1.0f, record.position[1], 1e-6f);
    EXPECT_EQ(0.0f, record.attenuationFactor);
    // Lights without a cone carry a spot angle of -1, as the point light further down does too.
    EXPECT_EQ(-1.0f, record.spotAngle);
    EXPECT_EQ(1.0f, record.spotDirection[0]);
    EXPECT_EQ(0.25f, record.color[1]);
    EXPECT_EQ(5.0f, record.range);

    light.SetType(kLightSpot);
    light.SetSpotAngle(50.0f);
    light.FillDeviceLight(record);
    EXPECT_EQ(1.0f, record.position[3]);
    EXPECT_EQ(50.0f, record.spotAngle);
    // The factor is 25 divided by the squared range, so a range of 5 gives exactly 1.
    EXPECT_FLOAT_EQ(1.0f, record.attenuationFactor);
    EXPECT_NEAR(-1.0f, record.spotDirection[1], 1e-6f);
    EXPECT_EQ(0.0f, record.spotDirection[3]);

    light.SetType(kLightPoint);
    light.FillDeviceLight(record);
    EXPECT_EQ(-1.0f, record.spotAngle);
    EXPECT_FLOAT_EQ(25.0f / 25.0f, record.attenuationFactor);

    // Area lights leave position, direction and attenuation; other values are reported.
    light.SetType(kLightArea);
    // A marker value: if the area light wrote a position, 42 would be lost.
    record.position[0] = 42.0f;
    light.FillDeviceLight(record);
    EXPECT_EQ(42.0f, record.position[0]);
    // No light type has this value, so filling the record takes the error path.
    light.SetType(9);
    LogCapture log(LogCapture::kQuietConsole);
    light.SetColor(ColorRGBAf(0.125f, 0, 0, 1));
    light.FillDeviceLight(record);
    EXPECT_EQ(1, log.Count(LogType::Error));
    EXPECT_NE(std::string::npos, log.Text().find("Unsupported light type"));
    // Colour, range and type are filled in even for the unsupported type; the error does not leave
    // the record empty.
    EXPECT_EQ(0.125f, record.color[0]);
    EXPECT_EQ(5.0f, record.range);
    EXPECT_EQ(9, record.type);
}

TEST_F(LightTest, VertexLightsSkipNullsAndSwitchOffTheRest)
{
    // The cast holds because these tests run on the null device, whose recorded state can be read
    // back.
    GfxNullDevice& device = static_cast<GfxNullDevice&>(GetGfxDevice());
    Light& a = Add("A", kLightPoint);
    a.SetColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    a.SetIntensity(2.0f);
    // Switches on all four slots first; otherwise the check that the rest are off would prove
    // nothing.
    for (int32_t i = 0; i < 4; ++i)
        device.SetLight(i, VertexLightDesc());
    // The null comes first on purpose: the light after it must land in slot 0, not in slot 1.
    const Light* lights[2] = {nullptr, &a};
    SetupVertexLights(lights, 2);
    EXPECT_TRUE(device.IsLightEnabled(0));
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_FALSE(device.IsLightEnabled(i)) << i;
    // Colour times intensity, alpha included: (0.5, 0.25, 0.125, 1) x 2 = (1, 0.5, 0.25, 2).
    EXPECT_EQ(Vector4f(1.0f, 0.5f, 0.25f, 2.0f), device.GetBuiltinParamValues().vectors[kBuiltinVectorLightColor0]);
    EXPECT_TRUE(a.IsDeviceLightValid());

    // One light with a fade scales red, green and blue only.
    a.SetupVertexLight(2, 0.5f);
    // Slot 2 gets red 0.5 x 2 x 0.5 = 0.5, while alpha stays at 1 x 2 = 2 without the fade.
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.125f, 2.0f),
              device.GetBuiltinParamValues().vectors[kBuiltinVectorLightColor0 + 2]);
}

TEST_F(LightTest, ScissorRectanglesScaleIntoTheViewport)
{
    GfxDevice& device = GetGfxDevice();
    // The light's rectangle is in fractions of the viewport, given as x, y, width and height.
    const Rectf light(0.25f, 0.5f, 0.5f, 0.25f);
    const Rectf viewport(10, 20, 200, 100);
    int32_t rect[4];
    SetLightScissorRect(light, viewport, false, device);
    device.GetScissorRect(rect);
    EXPECT_TRUE(device.IsScissorEnabled());
    // x = 10 + 0.25 x 200 = 60, y = 20 + 0.5 x 100 = 70, width 0.5 x 200 = 100, height 0.25 x 100
    // = 25.
    EXPECT_EQ((std::vector<int32_t>{60, 70, 100, 25}), std::vector<int32_t>(rect, rect + 4));
    SetLightScissorRect(light, viewport, true, device);
    device.GetScissorRect(rect);
    // With the flag set the viewport's origin is left out: x = 0.25 x 200 = 50 and y = 0.5 x 100 =
    // 50, with the size unchanged.
    EXPECT_EQ((std::vector<int32_t>{50, 50, 100, 25}), std::vector<int32_t>(rect, rect + 4));

    const int32_t saved[4] = {1, 2, 3, 4};
    // The first argument tells whether the scissor was on before. True puts the saved rectangle
    // back; false switches the scissor off.
    RestoreScissorRect(true, saved, device);
    device.GetScissorRect(rect);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}), std::vector<int32_t>(rect, rect + 4));
    RestoreScissorRect(false, saved, device);
    EXPECT_FALSE(device.IsScissorEnabled());
}

TEST_F(LightTest, AttenuationFunctions)
{
    Light& light = Add("light");
    light.SetRange(10.0f);
    // 1 / (1 + 4 x 25 / 100) = 0.5, using the same quadratic factor of 0.25 that the next line
    // checks for a range of 10.
    EXPECT_FLOAT_EQ(0.5f, light.AttenuationForSqrDistance(4.0f));
    EXPECT_FLOAT_EQ(0.25f, QuadraticAttenuationForRange(10.0f));
    struct Row
    {
        float x, falloff;
    };
    // The argument is squared distance over squared range. Up to 0.64 the falloff is 1 / (1 +
    // 25x); from there it is also faded linearly to 0 at 1. At 0.82 the fade is (1 - 0.82) / 0.36
    // = 0.5, which gives 0.5 / 21.5.
    const Row rows[] = {{0.0f, 1.0f}, {0.04f, 0.5f}, {0.25f, 0.13793103f}, {0.64f, 1.0f / 17.0f},
                        {0.82f, 0.5f / 21.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const Row& row : rows)
        EXPECT_NEAR(row.falloff, LightFalloff(row.x), 1e-6f) << row.x;
}

TEST_F(LightTest, NaNImportanceCountsAsTheLowest)
{
    // A plain comparison is false whenever NaN takes part, which would make NaN equal to every
    // number and break the strict ordering std::sort requires. Ranking NaN below all numbers, and
    // not above itself, keeps the ordering valid.
    EXPECT_TRUE(IsMoreImportant(1.0f, NAN));
    EXPECT_FALSE(IsMoreImportant(NAN, 1.0f));
    EXPECT_FALSE(IsMoreImportant(NAN, NAN));
    EXPECT_TRUE(IsMoreImportant(-1000.0f, NAN));
    EXPECT_TRUE(IsMoreImportant(2.0f, 1.0f));

    Light& bright = Add("bright", kLightDirectional);
    Light& broken = Add("broken", kLightDirectional);
    Light& dim = Add("dim", kLightDirectional);
    bright.SetIntensity(4.0f);
    dim.SetIntensity(0.5f);
    // What a damaged file can hold: the setter's clamp does not mend NaN.
    broken.SetColor(ColorRGBAf(NAN, 1, 1, 1));
    EXPECT_TRUE(std::isnan(broken.GetBaseImportance()));
    // Shadows weigh a directional light 16 times.
    dim.SetShadowType(kShadowHard);
    // 0.5 x 16 = 8, which puts the dim light ahead of the bright one with its intensity of 4.
    EXPECT_FLOAT_EQ(8.0f, dim.GetBaseImportance());
    // The NaN light starts in front, so the sort has to move it to the end.
    std::vector<Light*> order = {&broken, &dim, &bright};
    std::sort(order.begin(), order.end(),
              [](Light* x, Light* y) { return IsMoreImportant(x->GetBaseImportance(), y->GetBaseImportance()); });
    EXPECT_EQ(&dim, order[0]);
    EXPECT_EQ(&bright, order[1]);
    EXPECT_EQ(&broken, order[2]);
    // Halo bytes of NaN are 0.
    EXPECT_EQ(0, HaloColorByte(NAN));
    EXPECT_EQ(255, HaloColorByte(1.5f));
    // 0.5 x 255 = 127.5, which rounds up to 128; values above 1 are clamped to 255 first.
    EXPECT_EQ(128, HaloColorByte(0.5f));
}

namespace
{
// Counts the calls made through the effect callbacks and keeps the values from the latest update,
// so tests can see what a light handed over.
struct FakeEffects
{
    bool hasHaloManager = true;
    int adds = 0, removes = 0, updates = 0;
    ColorRGBA32 color{0, 0, 0, 0};
    float size = 0;
    uint32_t layers = 0;
    int flareAdds = 0, flareUpdates = 0, flareRemoves = 0;
    bool directional = false;
    float brightness = 0;
};
// Global because the callbacks capture nothing and have no other way to reach the state.
FakeEffects s_Fake;

void InstallFakeEffects()
{
    // Clears counts left by an earlier test, and also puts hasHaloManager back to true.
    s_Fake = FakeEffects();
    LightEffectManagers& m = GetLightEffectManagers();
    m.getHaloManager = []() -> void* { return s_Fake.hasHaloManager ? &s_Fake : nullptr; };
    // Counts before returning, so the first handle is 1; 0 means that a light has no halo.
    m.addHalo = [](void*) { return ++s_Fake.adds; };
    m.updateHalo = [](void*, int32_t, const Vector3f&, const ColorRGBA32& color, float size, uint32_t layers) {
        ++s_Fake.updates;
        s_Fake.color = color;
        s_Fake.size = size;
        s_Fake.layers = layers;
    };
    m.removeHalo = [](void*, int32_t) { ++s_Fake.removes; };
    m.getFlareManager = []() -> void* { return &s_Fake; };
    // Counts after returning, so flare handles start at 0; here -1 is the value for none.
    m.addFlare = [](void*) { return s_Fake.flareAdds++; };
    m.updateFlare = [](void*, int32_t, Object&, const Vector3f&, bool directional, float brightness,
                       const ColorRGBAf&, float, uint32_t, uint32_t) {
        ++s_Fake.flareUpdates;
        s_Fake.directional = directional;
        s_Fake.brightness = brightness;
    };
    m.removeFlare = [](void*, int32_t) { ++s_Fake.flareRemoves; };
}
} // namespace

TEST_F(LightTest, WithoutAHaloManagerTheHaloHandleStaysZero)
{
    Light& light = Add("light", kLightPoint, 2);
    // No callbacks are installed yet, so the light must cope with an empty manager table.
    light.SetDrawHalo(true);
    EXPECT_EQ(0, light.GetHaloHandle());
    InstallFakeEffects();
    // Must follow InstallFakeEffects, which would set the flag to true again. This is the second
    // case: the callback exists but returns null.
    s_Fake.hasHaloManager = false;
    light.SetDrawHalo(true);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(0, s_Fake.adds);
    EXPECT_EQ(0, s_Fake.updates);
}

TEST_F(LightTest, HaloAndFlareFollowTheLight)
{
    InstallFakeEffects();
    Light& light = Add("light", kLightPoint, 2);
    light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetRange(8.0f);
    m_Settings->SetHaloStrength(0.5f);
    // Adds the halo and sends its values at once. With k = 0.5 the colour (1, 0.5, 0.25) becomes
    // (0.5, 0.25, 0.125), or bytes 128, 64 and 32, and alpha carries k itself as 128.
    light.SetDrawHalo(true);
    EXPECT_EQ(1, light.GetHaloHandle());
    // k = intensity 1 x strength 0.5 x alpha 1.
    EXPECT_EQ(ColorRGBA32(128, 64, 32, 128), s_Fake.color);
    // Size is the range times the halo strength: 8 x 0.5 = 4.
    EXPECT_EQ(4.0f, s_Fake.size);
    // The halo's layer mask holds just the bit of the game object's layer, 2.
    EXPECT_EQ(1u << 2, s_Fake.layers);
    light.SetEnabled(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(1, s_Fake.removes);
    light.SetEnabled(true);
    // Disabling gave the first halo back, so enabling asks for a new one and gets the second
    // handle.
    EXPECT_EQ(2, light.GetHaloHandle());
    light.SetDrawHalo(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(2, s_Fake.removes);
    // No flare asset resolves in this build (the class has no objects): no flare handle.
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_EQ(0, s_Fake.flareAdds);
}

TEST_F(LightTest, ShadowResolutionFallsBackToTheQualityLevel)
{
    Light& light = Add("light");
    light.SetShadowResolution(3);
    EXPECT_EQ(3, light.GetShadowResolution());
    light.SetShadowResolution(-1);
    // The quality level's own value is not fixed here, so the test only asks that -1 no longer
    // comes through.
    EXPECT_GE(light.GetShadowResolution(), 0);
    // The light is still set to auto and is not marked as lightmapped, which resolves to realtime.
    EXPECT_EQ(kLightmappingRealtimeOnly, light.GetLightmappingForRender());
    light.SetActuallyLightmapped(true);
    light.SetLightmapping(kLightmappingBakedOnly);
    EXPECT_EQ(kLightmappingBakedOnly, light.GetLightmappingForRender());
    light.SetType(kLightArea);
    light.SetActuallyLightmapped(false);
    // An area light counts as baked even when it is not marked as lightmapped.
    EXPECT_EQ(kLightmappingBakedOnly, light.GetLightmappingForRender());
}
