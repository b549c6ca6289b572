// Shadow maps without a device: the map size table, the memory budget, the cascade splits, the
// distance fade, the shadow range test, the cascade set-up of a real camera's culling block, and the
// shadowed lights culling hands to the render loops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ShadowMaps.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{

// One call of CalculateShadowMapSize: the fields from type to maxCube are its arguments in order.
struct SizeRow
{
    const char* what;
    int32_t type;
    Rectf rect;
    float viewportWidth, viewportHeight;
    // Number of halvings after rounding up to a power of two. The rows use 3 minus the light's
    // resolution: 0 for resolution 3, 1 for 2 and 2 for 1.
    int32_t shift;
    float memoryMB;
    int32_t maxTexture, maxCube;
    int32_t expected;
};

TEST(ShadowMapSize, FollowsTheTableOfLightTypesCapsAndMinimums)
{
    const Rectf full(0, 0, 1, 1);
    // In the first row 800 pixels become 3040, a factor of 3.8, which rounds up to 4096 and is
    // halved once to 2048. At 640 pixels the same factor gives 2432, again 4096, and two halvings
    // leave 1024. A NaN memory size compares false with everything, so its row expects the same
    // 2048 as the 256 MB device. The huge rectangle must end at the cap, although its pixel size
    // is far beyond what an int32_t can hold.
    const SizeRow rows[] = {
        {"800x600 resolution 2: 3040 -> 4096 >> 1", kLightDirectional, full, 800, 600, 1, 512, 8192, 8192, 2048},
        {"resolution 3 on a 256 MB device: capped", kLightDirectional, full, 800, 600, 0, 256, 8192, 8192, 2048},
        {"resolution 3 with 480 MB", kLightDirectional, full, 800, 600, 0, 480, 8192, 8192, 4096},
        {"640x480 at Good (resolution 1)", kLightDirectional, full, 640, 480, 2, 512, 8192, 8192, 1024},
        {"unknown memory counts as small", kLightDirectional, full, 800, 600, 0, NAN, 8192, 8192, 2048},
        {"the device's texture limit", kLightDirectional, full, 800, 600, 0, 512, 1024, 8192, 1024},
        {"tiny viewport: the minimum", kLightDirectional, full, 4, 4, 0, 512, 8192, 8192, 32},
        {"tiny spot rectangle: the minimum", kLightSpot, Rectf(0, 0, 0.001f, 0.001f), 800, 600, 0, 512, 8192, 8192, 16},
        {"half-screen spot", kLightSpot, Rectf(0, 0, 0.5f, 0.5f), 800, 600, 1, 512, 8192, 8192, 512},
        {"spot cap on a small device", kLightSpot, full, 800, 600, 0, 256, 8192, 8192, 1024},
        {"point light cap", kLightPoint, full, 800, 600, 0, 256, 8192, 8192, 512},
        {"point light by the cube limit", kLightPoint, full, 800, 600, 0, 512, 8192, 256, 256},
        {"point light at 600 px", kLightPoint, Rectf(0, 0, 0.75f, 0.75f), 800, 600, 0, 512, 8192, 8192, 1024},
        {"area lights", kLightArea, full, 800, 600, 0, 512, 8192, 8192, 128},
        {"a NaN rectangle", kLightSpot, Rectf(0, 0, NAN, NAN), 800, 600, 0, 512, 8192, 8192, 16},
        {"a huge rectangle", kLightSpot, Rectf(0, 0, 1e30f, 1e30f), 800, 600, 0, 512, 8192, 8192, 2048},
    };
    // The row's text is streamed into the failure message, since the loop goes on after a
    // mismatch.
    for (const SizeRow& row : rows)
        EXPECT_EQ(row.expected, CalculateShadowMapSize(row.type, row.rect, row.viewportWidth, row.viewportHeight,
                                                       row.shift, row.memoryMB, row.maxTexture, row.maxCube))
            << row.what;
}

class ShadowMapBudget : public testing::Test
{
protected:
    // The caps are global, so the whole structure is copied and put back for the tests that
    // follow.
    void SetUp() override { saved = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = saved; }
    GraphicsCaps saved;
};

TEST_F(ShadowMapBudget, HalvesUntilTheMapFitsAndStopsBelowTenPixels)
{
    // ARGB32 and a 16-bit depth buffer: 6 bytes a pixel.
    int32_t width = 1024, height = 1024;
    // The size is passed by reference and shrunk in place. 1024 x 1024 x 6 bytes is 6144 KB, over
    // the budget of 2000; 512 x 512 takes 1536 KB and fits.
    FitShadowMapToBudget(width, height, kRTFormatARGB32, false, 2000);
    EXPECT_EQ(512, width);
    EXPECT_EQ(512, height);
    // Two cascades keep the aspect.
    width = 2048, height = 1024;
    // 12288 KB, then 3072 KB at 1024 x 512, then 768 KB at 512 x 256. Both sides are halved
    // together, which keeps the 2:1 shape.
    FitShadowMapToBudget(width, height, kRTFormatARGB32, false, 2000);
    EXPECT_EQ(512, width);
    EXPECT_EQ(256, height);
    // A cube counts six faces.
    width = height = 512;
    // A flat 512 map fitted this budget above, so going down to 256 shows that the faces are
    // counted.
    FitShadowMapToBudget(width, height, kRTFormatARGB32, true, 2000);
    EXPECT_EQ(256, width);
    // A map that fits stays.
    width = height = 256;
    // 256 x 256 x 6 bytes is 384 KB, far below the budget of 1048576 KB.
    FitShadowMapToBudget(width, height, kRTFormatARGB32, false, 1 << 20);
    EXPECT_EQ(256, width);
    // No room at all: 16 is halved to 8, which was below 10 and is halved once more.
    width = height = 1024;
    FitShadowMapToBudget(width, height, kRTFormatARGB32, false, 0);
    EXPECT_EQ(4, width);
    EXPECT_EQ(4, height);
}

TEST_F(ShadowMapBudget, IsThirtyPercentOfTheMemoryTheTexturesLeave)
{
    GetGraphicsCaps().graphicsMemorySize = 256.0f;
    GfxDevice& device = GetGfxDevice();
    // Read from the live device right before the call under test, so nothing may create or free a
    // texture in between. With nothing in use, 256 MB would give 262144 x 0.3 = 78643.2, cut to
    // 78643 KB.
    const int64_t usedKB =
        (int64_t)((device.GetTextureMemoryBytes() + (uint64_t)device.GetRenderTextureBytes()) / 1024);
    EXPECT_EQ((int64_t)((256 * 1024 - usedKB) * 0.3), GetShadowMapBudgetKB());
    // A device that reports no memory gives no budget.
    GetGraphicsCaps().graphicsMemorySize = NAN;
    // A budget of zero or less makes FitShadowMapToBudget shrink a map all the way, as in its zero
    // budget case.
    EXPECT_LE(GetShadowMapBudgetKB(), 0);
}

TEST(ShadowSplits, FourTwoAndOneCascades)
{
    // Four cascades have five borders, so both arrays need five entries; d holds distances and f
    // fractions of the range from near to far. All five are written even for fewer cascades.
    float d[5], f[5];
    // Each cascade is twice as deep as the one before, 1 + 2 + 4 + 8 = 15 parts, so the borders
    // lie at 1/15, 3/15, 7/15 and 1. Over the 30 units from 1 to 31 that gives 1 + 2 = 3, 1 + 6 =
    // 7 and 1 + 14 = 15.
    CalculateShadowSplits(1.0f, 31.0f, 4, d, f);
    EXPECT_EQ(0.0f, f[0]);
    EXPECT_EQ(0.06666667f, f[1]);
    EXPECT_EQ(0.2f, f[2]);
    EXPECT_EQ(0.46666667f, f[3]);
    EXPECT_EQ(1.0f, f[4]);
    EXPECT_EQ(1.0f, d[0]);
    EXPECT_FLOAT_EQ(3.0f, d[1]);
    EXPECT_FLOAT_EQ(7.0f, d[2]);
    EXPECT_FLOAT_EQ(15.0f, d[3]);
    EXPECT_EQ(31.0f, d[4]);

    // Two cascades share 1 + 2 = 3 parts: the border is at 0.5 + 30 / 3 = 10.5.
    CalculateShadowSplits(0.5f, 30.5f, 2, d, f);
    EXPECT_EQ(1.0f / 3.0f, f[1]);
    EXPECT_FLOAT_EQ(10.5f, d[1]);
    EXPECT_EQ(30.5f, d[2]);
    // Past the count, each entry is the one before x1.1.
    EXPECT_FLOAT_EQ(1.1f, f[3]);
    EXPECT_FLOAT_EQ(1.21f, f[4]);
    EXPECT_FLOAT_EQ(30.5f * 1.1f, d[3]);
    EXPECT_FLOAT_EQ(30.5f * 1.21f, d[4]);

    // A single cascade spans the whole range, and the entry after it is 40 x 1.1 = 44.
    CalculateShadowSplits(0.3f, 40.0f, 1, d, f);
    EXPECT_EQ(0.3f, d[0]);
    EXPECT_EQ(40.0f, d[1]);
    EXPECT_EQ(1.0f, f[1]);
    EXPECT_FLOAT_EQ(44.0f, d[2]);
}

// A directional light shining down on a camera at the origin looking down -z (60 degrees, near 0.3,
// far 100), with a quality level of the test's own.
class ShadowMapCamera : public testing::Test
{
protected:
    // The test's own quality level is in place before the light is made, with hard shadows up to
    // 50 units and projection 0, the close fit. Tests that want the stable fit set projection 1
    // themselves.
    void SetUp() override
    {
        savedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        Level().shadows = 1;
        Level().shadowDistance = 50.0f;
        Level().shadowProjection = 0;
        lightObject = NewGameObject("sun");
        light = NewObject<Light>();
        light->Reset();
        light->SetType(kLightDirectional);
        light->SetShadowType(kShadowHard);
        lightObject->AttachComponent(*light);
        light->PostLoad(kPostLoadDefault);
        // A quarter turn about x takes the +z axis to -y, straight down.
        GetTransform(*lightObject)->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2));
    }
    void TearDown() override
    {
        // The cull results hold pointers to lights, so they go before the light object does.
        results.reset();
        DeleteGameObjectTree(lightObject);
        DestroySceneObjects(objects);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, savedQuality);
        DeleteObjectInternal(quality);
    }
    QualitySetting& Level() { return quality->GetCurrentMutable(); }
    // Every call replaces the results, so references obtained from an earlier call are dead
    // afterwards. Settings must be changed before the call that is meant to see them.
    const ShadowCullData& Cull()
    {
        results = std::make_unique<CullResults>();
        camera->Cull(*results);
        EXPECT_NE(nullptr, results->shadowCullData);
        return *static_cast<const ShadowCullData*>(results->shadowCullData);
    }

    TestCamera camera;
    std::unique_ptr<CullResults> results;
    std::deque<SceneObject> objects;
    GameObject* lightObject = nullptr;
    Light* light = nullptr;
    QualitySettings* quality = nullptr;
    Object* savedQuality = nullptr;
};

TEST_F(ShadowMapCamera, FadeParamsFollowTheShadowDistance)
{
    camera->SetFar(100.0f);
    Vector4f data, center;
    // False means that no sphere is used. The strength of 0.75 comes back as 1 - 0.75 = 0.25 in
    // data.x.
    EXPECT_FALSE(CalculateShadowFadeParams(*camera, 0.75f, data, center));
    // d = 50: far / d, 5 / d, and the fade starting at 80% of the distance.
    EXPECT_FLOAT_EQ(0.25f, data.x);
    EXPECT_FLOAT_EQ(2.0f, data.y);
    EXPECT_FLOAT_EQ(0.1f, data.z);
    // The fade is distance x z + w: 40 x 0.1 - 4 = 0 where it starts and 50 x 0.1 - 4 = 1 at the
    // shadow distance.
    EXPECT_FLOAT_EQ(-4.0f, data.w);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), center);

    // Stable fit: the sphere ahead of the camera, type 1.
    Level().shadowProjection = 1;
    EXPECT_TRUE(CalculateShadowFadeParams(*camera, 1.0f, data, center));
    // At 60 degrees m is 0.2667, so the centre lies 13.33 ahead and the radius is 36.67. Together
    // they are 50, which puts the far side of the sphere exactly at the shadow distance.
    const float m = 0.4f * (1.0f - 60.0f / 180.0f);
    const float radius = (1.0f - m) * 50.0f;
    EXPECT_FLOAT_EQ(-50.0f * m, center.z);
    EXPECT_EQ(1.0f, center.w);
    // The fade takes the last 10 units of the radius, from 26.67 to 36.67, measured from the
    // sphere's centre.
    const float f = radius - 10.0f;
    EXPECT_FLOAT_EQ(0.1f, data.z);
    EXPECT_FLOAT_EQ(-f * 0.1f, data.w);

    // No shadow distance: nothing fades in.
    Level().shadowProjection = 0;
    Level().shadowDistance = 0.0f;
    // The far plane divided by 0 gives infinity, while z and w must stay finite: 0 and 1 make the
    // fade 1 at every distance.
    CalculateShadowFadeParams(*camera, 1.0f, data, center);
    EXPECT_EQ(INFINITY, data.y);
    EXPECT_EQ(0.0f, data.z);
    EXPECT_EQ(1.0f, data.w);
}

TEST_F(ShadowMapCamera, ShadowRangeIsTheFarPlaneOrTheSphere)
{
    const ShadowCullData& close = Cull();
    EXPECT_TRUE(IsInsideShadowRange(close, AABB(Vector3f(0, 0, -40), Vector3f(1, 1, 1))));
    // The centre is past 50 but the box starts at 49.5, so it still counts.
    EXPECT_TRUE(IsInsideShadowRange(close, AABB(Vector3f(0, 0, -50.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInsideShadowRange(close, AABB(Vector3f(0, 0, -60), Vector3f(1, 1, 1))));

    Level().shadowProjection = 1;
    // This frees the block that close refers to; it must not be read from here on.
    const ShadowCullData& stable = Cull();
    ASSERT_TRUE(stable.shadowSphereValid);
    const Vector3f c = stable.shadowSphereCenter;
    const float r = stable.shadowSphereRadius;
    EXPECT_TRUE(IsInsideShadowRange(stable, AABB(c, Vector3f(0.1f, 0.1f, 0.1f))));
    // Centre outside, box reaching in.
    EXPECT_TRUE(IsInsideShadowRange(stable, AABB(c + Vector3f(r + 1, 0, 0), Vector3f(2, 2, 2))));
    // The nearest side is at r + 2, outside the sphere. In the case above the box reaches in to r
    // - 1.
    EXPECT_FALSE(IsInsideShadowRange(stable, AABB(c + Vector3f(r + 3, 0, 0), Vector3f(1, 1, 1))));
    // The hook answers the same for the block, and no for none.
    const RenderLoopLightingHooks& hooks = GetRenderLoopLightingHooks();
    EXPECT_TRUE(hooks.isInShadowRange(&stable, AABB(c, Vector3f(0.1f, 0.1f, 0.1f))));
    EXPECT_FALSE(hooks.isInShadowRange(nullptr, AABB(c, Vector3f(0.1f, 0.1f, 0.1f))));
}

TEST_F(ShadowMapCamera, CascadeSetUpByCameraAndLight)
{
    Level().shadowCascades = 4;
    ShadowCascadeInfo info;
    // RenderShadowMap gets no camera argument; what it knows of the camera comes through this
    // block.
    info.cullData = Cull();
    ActiveLight active = {};
    active.light = light;
    active.type = kLightDirectional;
    active.screenRect = Rectf(0, 0, 1, 1);
    const MinMaxAABB receivers(Vector3f(-5, -1, -20), Vector3f(5, 0, -10));
    Matrix4x4f matrices[4];
    // Identity serves as a marker: an entry that still holds it was not written by the call.
    for (Matrix4x4f& m : matrices)
        m.SetIdentity();

    // No receivers: nothing at all is set up.
    EXPECT_EQ(nullptr, RenderShadowMap(info, active, MinMaxAABB(), matrices));
    EXPECT_TRUE(matrices[3].IsIdentity());

    // Without a texture pool the call stops after the set-up.
    light->SetShadowResolution(2);
    EXPECT_EQ(nullptr, RenderShadowMap(info, active, receivers, matrices));
    EXPECT_EQ(4, info.cascadeCount);
    // Resolution 2 means one halving, 3 - 2.
    EXPECT_EQ(1, info.sizeShift);
    EXPECT_EQ(0.06666667f, info.splitFractions[1]);
    // The first of 15 parts between the near plane and the shadow distance, 0.3 + 49.7 / 15 =
    // 3.61. The camera's far plane plays no part here.
    EXPECT_FLOAT_EQ(0.3f + (50.0f - 0.3f) / 15.0f, info.splitDistances[1]);
    // The close fit has no split spheres; no distance is below minus infinity, so nothing can
    // count as inside this one.
    EXPECT_EQ(-INFINITY, info.splitSpheres[0].w);

    // An orthographic camera has one cascade; the matrices from it on are zeroed.
    camera->SetOrthographic(true);
    // The block has to be taken again, as the earlier one describes the perspective camera.
    info.cullData = Cull();
    EXPECT_EQ(nullptr, RenderShadowMap(info, active, receivers, matrices));
    EXPECT_EQ(1, info.cascadeCount);
    EXPECT_EQ(0.3f, info.splitDistances[0]);
    EXPECT_EQ(50.0f, info.splitDistances[1]);
    EXPECT_FLOAT_EQ(55.0f, info.splitDistances[2]);
    // Entry 0 belongs to the one cascade and keeps its identity because the call stops after the
    // set-up. Only entries 1 to 3 are cleared.
    EXPECT_TRUE(matrices[0].IsIdentity());
    for (int i = 1; i < 4; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(0.0f, matrices[i][e]);

    // A stored resolution outside 0..3 (a damaged file) is clamped.
    light->SetShadowResolution(77);
    EXPECT_EQ(3, light->GetShadowResolution());
    light->SetShadowResolution(-9);
    EXPECT_EQ(0, light->GetShadowResolution());
}

TEST_F(ShadowMapCamera, CullingHandsTheShadowedLightsToTheRenderLoops)
{
    Cull();
    const ActiveLights& active = results->activeLights;
    ASSERT_EQ(1u, active.lights.size());
    ASSERT_EQ(1u, results->shadowedLights.size());
    // The entry is an index into the active lights, and the sun is the only one.
    EXPECT_EQ(0, results->shadowedLights[0]);
    // The light points at the element inside the vector, so shadowedLights must not grow or move
    // once these pointers are set.
    EXPECT_EQ(&results->shadowedLights[0], active.lights[0].shadowedLight);
    ActiveLightInfo info;
    GetRenderLoopLightingHooks().getActiveLightInfo(active.lights[0], info);
    EXPECT_TRUE(info.castsShadows);

    // Without shadows in the light or in the quality level, none.
    light->SetShadowType(kShadowNone);
    // The reference named active died with the old results, so the checks below read the lights
    // through results again.
    Cull();
    EXPECT_TRUE(results->shadowedLights.empty());
    EXPECT_EQ(nullptr, results->activeLights.lights[0].shadowedLight);
    // The light casts shadows again, which leaves the quality level as the only reason for an
    // empty list.
    light->SetShadowType(kShadowSoft);
    Level().shadows = 0;
    Cull();
    EXPECT_TRUE(results->shadowedLights.empty());
}
} // namespace
