// Render settings with the null device: defaults, the consistency clamps, fog to the device's
// built-ins and the scene's fog mode (modes outside 0..3 draw without fog), linear colours, fog
// amount, the ambient hook of the render loops, the default spot cookie and the skybox choice.
#include <gtest/gtest.h>

#include <cmath>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/TestGameObjects.h"

namespace
{
// Places fresh settings straight into the manager table, so that code asking for the render
// settings finds them. Objects a test creates go into m_Objects and are deleted after the settings
// that may refer to them.
class RenderSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
    }
    void TearDown() override
    {
        // The colour space query is global. Left set, it would make later tests convert their
        // colours.
        SetValidatedColorSpaceQuery(nullptr);
        // The slot is emptied before the object is deleted, so nothing can reach dead settings
        // through the context.
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
        DeleteObjectInternal(m_Settings);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }
    RenderSettings* m_Settings = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(RenderSettingsTest, DefaultsAfterConstructionAndReset)
{
    // Built directly, outside the manager table, to tell constructor values from Reset values: the
    // checks before Reset see only what the constructor sets, and the colours and strengths are
    // read after it.
    RenderSettings made(kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(3.0f, made.GetFlareFadeSpeed());
    EXPECT_FALSE(made.GetUseFog());
    // Mode 3 is stored although fog is off; the mode and the switch are independent.
    EXPECT_EQ(3, made.GetFogMode());
    EXPECT_EQ(0.0f, made.GetLinearFogStart());
    EXPECT_EQ(300.0f, made.GetLinearFogEnd());
    EXPECT_EQ(0.01f, made.GetFogDensity());
    EXPECT_EQ(0, made.GetSkyboxMaterialID());
    made.Reset();
    EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), made.GetAmbientLight());
    EXPECT_EQ(0.5f, made.GetHaloStrength());
    EXPECT_EQ(1.0f, made.GetFlareStrength());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), made.GetFogColor());
}

TEST_F(RenderSettingsTest, ConsistencyClampsDensityAndHaloStrength)
{
    struct Row
    {
        float value, clamped;
    };
    // Values above 1 go to 1, those below 0 go to 0, and 0.25 stays. NAN fails every ordered
    // comparison, so a clamp has to be written such that it ends at 0 instead of passing through.
    const Row rows[] = {{3.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const Row& row : rows)
    {
        m_Settings->SetFogDensity(row.value);
        m_Settings->SetHaloStrength(row.value);
        // The clamped values are expected after this call; nothing is assumed about what the
        // setters store on their own.
        m_Settings->CheckConsistency();
        EXPECT_EQ(row.clamped, m_Settings->GetFogDensity()) << row.value;
        EXPECT_EQ(row.clamped, m_Settings->GetHaloStrength()) << row.value;
    }
}

TEST_F(RenderSettingsTest, FogReachesTheDeviceAndTheScenesFogMode)
{
    // mode is what a script sets and reads back, active is what drawing uses. start, end and
    // density are the values expected on the device, not the ones set.
    struct Row
    {
        const char* name;
        bool fog;
        int32_t mode;
        int32_t active;
        float start, end, density;
    };
    // Rows without active fog expect 10000, 20000 and 0 on the device although the settings hold
    // 2, 40 and 0.25. A fog start that far out and a density of zero leave ordinary distances
    // clear even in a shader that computes fog.
    const Row rows[] = {
        {"off", false, 1, 0, 10000, 20000, 0},
        {"on, mode 0", true, 0, 0, 10000, 20000, 0},
        {"linear", true, 1, 1, 2, 40, 0.25f},
        {"exponential", true, 2, 2, 2, 40, 0.25f},
        {"exponential squared", true, 3, 3, 2, 40, 0.25f},
        // Modes no pass knows draw without fog; the stored value stays for scripts.
        {"mode 4", true, 4, 0, 10000, 20000, 0},
        {"mode -1", true, -1, 0, 10000, 20000, 0},
        {"mode 0x7fffffff", true, 0x7fffffff, 0, 10000, 20000, 0},
    };
    // Set once for all rows, so a row that shows other numbers proves that inactive fog replaces
    // the stored values and does not overwrite them: the next active row has to find them again.
    m_Settings->SetLinearFogStart(2);
    m_Settings->SetLinearFogEnd(40);
    m_Settings->SetFogDensity(0.25f);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Settings->SetFogMode(row.mode);
        m_Settings->SetUseFog(row.fog);
        EXPECT_EQ(row.mode, m_Settings->GetFogMode());
        // The same mode has to arrive in two places, the active mode of the settings and the one
        // the shader code picks its passes by.
        EXPECT_EQ(row.active, GetActiveFogMode());
        EXPECT_EQ(row.active, ShaderLang::GetSceneFogMode());
        // Scalars are spread over all four components of the device vector.
        EXPECT_EQ(Vector4f(row.start, row.start, row.start, row.start), BuiltinVector("kavra_FogStart"));
        EXPECT_EQ(Vector4f(row.end, row.end, row.end, row.end), BuiltinVector("kavra_FogEnd"));
        EXPECT_EQ(Vector4f(row.density, row.density, row.density, row.density), BuiltinVector("kavra_FogDensity"));
    }
}

TEST_F(RenderSettingsTest, FogAndAmbientColoursAreLinearisedInLinearSpace)
{
    m_Settings->SetFogColor(ColorRGBAf(2.0f, 0.5f, 0.0f, 0.5f));
    // Without a linear colour space the colour passes unchanged, including the red value above 1.
    EXPECT_EQ(Vector4f(2.0f, 0.5f, 0.0f, 0.5f), BuiltinVector("kavra_FogColor"));
    SetValidatedColorSpaceQuery(&LinearSpace);
    // Fog is applied again after the switch, because the colour on the device was worked out under
    // the old colour space.
    m_Settings->ApplyFog();
    const Vector4f color = BuiltinVector("kavra_FogColor");
    // Above 1 the conversion is a plain power: 2 to the 2.4 is 5.278. The green 0.5 follows the
    // sRGB curve, ((0.5 + 0.055) / 1.055) to the 2.4 = 0.214. Alpha is not a colour and stays 0.5.
    EXPECT_NEAR(5.278f, color.x, 1e-3f);
    EXPECT_NEAR(0.214f, color.y, 1e-3f);
    EXPECT_EQ(0.5f, color.w);
    // The render loops' ambient is the stored (gamma) colour.
    m_Settings->SetAmbientLight(ColorRGBAf(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), GetRenderLoopLightingHooks().getAmbientLight());
    // With no settings registered the hook has to answer with zeros and not follow a null pointer.
    // TearDown clears the same slot once more.
    GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), GetRenderLoopLightingHooks().getAmbientLight());
}

TEST_F(RenderSettingsTest, FogAmountFadesWithTheSquaredDensityAndDistance)
{
    m_Settings->SetFogDensity(0.1f);
    // Fog is still off here, so the amount is 0 whatever the density.
    EXPECT_EQ(0.0f, m_Settings->GetFogAmount(10));
    m_Settings->SetUseFog(true);
    // The amount is 1 - exp(-(density * distance)^2). With 0.1 * 10 = 1 that is 1 - 0.368 = 0.632,
    // and at distance 0 it is 1 - 1 = 0.
    EXPECT_NEAR(0.632f, m_Settings->GetFogAmount(10), 1e-3f);
    EXPECT_EQ(0.0f, m_Settings->GetFogAmount(0));
}

TEST_F(RenderSettingsTest, PostLoadSetsTheHaloFalloffAndSwitchesDeviceLightsOff)
{
    // The downcast holds because the tests run on the null device, which can be asked about its
    // lights.
    GfxNullDevice& device = static_cast<GfxNullDevice&>(GetGfxDevice());
    // Switches light 0 on first; otherwise the check after the post-load step would pass without
    // anything having been switched off.
    device.SetLight(0, VertexLightDesc());
    Texture2D* halo = NewObject<Texture2D>();
    halo->Reset();
    halo->Resize(8, 8, kTexFormatRGBA32, false);
    m_Objects.push_back(halo);
    m_Settings->SetHaloTexture(halo);
    m_Settings->SetUseFog(true);
    m_Settings->SetFogMode(1);
    m_Settings->PostLoad(kPostLoadDefault);
    EXPECT_FALSE(device.IsLightEnabled(0));
    EXPECT_EQ(1, GetActiveFogMode());
    const ShaderLang::PropertySheet::TextureEntry* entry =
        ShaderLang::GetGlobalPropertySheet().FindTextureEntry(FastPropertyName("_HaloFalloff").index);
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->texEnv);
    EXPECT_EQ(halo->GetTextureID(), entry->texEnv->GetTextureID());
}

TEST_F(RenderSettingsTest, TheDefaultSpotCookieIsTheBuiltinSoftTexture)
{
    // No cookie is set and no builtin is registered, so the answer is null. This miss must not be
    // remembered, since the texture registered below has to be found afterwards.
    EXPECT_EQ(nullptr, m_Settings->GetSpotCookie());
    Texture2D* soft = NewObject<Texture2D>();
    soft->Reset();
    m_Objects.push_back(soft);
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.RegisterResource("Soft.psd", ClassID_Texture2D, 1, soft->GetInstanceID());
    EXPECT_EQ(soft, m_Settings->GetSpotCookie());
    // Remembered: found again without its row.
    builtins.ClearResources();
    EXPECT_EQ(soft, m_Settings->GetSpotCookie());
    Texture2D* own = NewObject<Texture2D>();
    own->Reset();
    m_Objects.push_back(own);
    // An explicit cookie wins over the remembered default.
    m_Settings->SetSpotCookie(own);
    EXPECT_EQ(own, m_Settings->GetSpotCookie());
}

TEST_F(RenderSettingsTest, ACamerasEnabledSkyboxOverridesTheLevelsSkybox)
{
    Material* level = NewObject<Material>();
    Material* own = NewObject<Material>();
    m_Objects.push_back(level);
    m_Objects.push_back(own);
    TestCamera camera;
    // Neither the camera nor the level has a skybox yet.
    EXPECT_EQ(nullptr, camera->GetSkyboxMaterial());
    m_Settings->SetSkyboxMaterial(level);
    EXPECT_EQ(level, camera->GetSkyboxMaterial());

    Skybox* skybox = NewObject<Skybox>();
    skybox->Reset();
    camera->GetGameObject().AttachComponent(*skybox);
    skybox->PostLoad(kPostLoadDefault);
    // Without a material the level's stays.
    EXPECT_EQ(level, camera->GetSkyboxMaterial());
    skybox->SetMaterial(own);
    EXPECT_EQ(own->GetInstanceID(), skybox->GetMaterialID());
    EXPECT_EQ(own, camera->GetSkyboxMaterial());
    // Only an enabled skybox counts, so the lookup falls back to the level's material although the
    // component still holds its own.
    skybox->SetEnabled(false);
    EXPECT_EQ(level, camera->GetSkyboxMaterial());
    m_Settings->SetSkyboxMaterial(nullptr);
    EXPECT_EQ(nullptr, camera->GetSkyboxMaterial());
}

TEST_F(RenderSettingsTest, TheSkyboxProjectionPutsTheCubeOnTheFarPlane)
{
    TestCamera camera;
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    camera->SetFov(60.0f);
    camera->SetAspect(1.5f);
    const Matrix4x4f p = CalculateSkyboxProjection(*camera);
    // Depth comes from rows 2 and 3. For a point at distance t in front of the camera, clip z is t
    // - 0.0002 and w is t, with 0.0002 = 2 * 1000 * 1e-7. The quotient nears 1 as t grows.
    EXPECT_EQ(-1.0f, p.Get(2, 2));
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_FLOAT_EQ(-2.0f * 1000.0f * 1e-7f, p.Get(2, 3));
    // Every corner and face centre of the cube of scale 10000 in front of the camera lies on the far
    // plane, never beyond it; the clip near plane stays in front of the camera.
    const float s = 1000.0f * 10.0f;
    // Applies only the z and w rows of the projection and returns the depth after the divide. w is
    // handed back so the caller can tell points behind the camera.
    auto depth = [&](const Vector3f& v, float& w) {
        const float z = p.Get(2, 0) * v.x + p.Get(2, 1) * v.y + p.Get(2, 2) * v.z + p.Get(2, 3);
        w = p.Get(3, 0) * v.x + p.Get(3, 1) * v.y + p.Get(3, 2) * v.z + p.Get(3, 3);
        return z / w;
    };
    // The three low bits of the counter pick the signs of x, y and z, which gives the eight
    // corners.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f v((corner & 1) ? s : -s, (corner & 2) ? s : -s, (corner & 4) ? s : -s);
        float w = 0.0f;
        const float d = depth(v, w);
        // Corners with positive z lie behind the camera and have w = -10000, so their quotient
        // means nothing and is skipped. Corners 0 to 3 are the ones checked.
        if (w > 0.0f)
        {
            EXPECT_EQ(1.0f, d) << corner;
        }
    }
    float w = 0.0f;
    // Exact equality holds because floats near 10000 are about 0.001 apart: subtracting 0.0002
    // rounds back to 10000, and the quotient is 1.
    EXPECT_EQ(1.0f, depth(Vector3f(0, 0, -s), w));
    // At distance 0.0001 clip z is 0.0001 - 0.0002 = -0.0001, so the depth is -1, the near plane.
    EXPECT_EQ(-1.0f, depth(Vector3f(0, 0, -1000.0f * 1e-7f), w));
    // Orthographic: the identity's x and y, whatever the size.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(25.0f);
    const Matrix4x4f o = CalculateSkyboxProjection(*camera);
    EXPECT_EQ(1.0f, o.Get(0, 0));
    EXPECT_EQ(1.0f, o.Get(1, 1));
    // The divide by distance stays even for an orthographic camera, since a parallel projection
    // would not show a surrounding cube as a sky.
    EXPECT_EQ(-1.0f, o.Get(3, 2));
}
