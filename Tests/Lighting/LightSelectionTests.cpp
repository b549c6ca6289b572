// Light culling for a camera and the per-object light choice: which lights reach the camera and in
// which group, the main light, off-screen fades, per-renderer lists, the importance sort, the
// forward and vertex-lit blocks and the spherical-harmonics constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightSelection.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Support/TestGameObjects.h"

namespace
{
// Fixture for two kinds of test. Some run the whole light culling of a camera through Cull; others
// build an ActiveLights by hand from Record and pass it to Select, so that group counts, cookies
// or list order can be set freely. The lights made by Add stay alive until TearDown, so a test
// that adds one per loop round has to disable it again.
class LightSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetLightManagerPtr());
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
    }
    // The game objects go first, while the render settings are still registered. The manager slot
    // is cleared before the settings object is deleted, so the context does not hold a pointer to
    // a deleted object.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
        DeleteObjectInternal(m_Settings);
        GetGfxDevice().DisableLights(0);
    }
    // The type, position and intensity are set before the light is attached and PostLoad runs. The
    // reference stays valid until TearDown, because the game object that carries the light is kept
    // in m_GameObjects.
    Light& Add(int32_t type, const Vector3f& position = Vector3f::zero, float intensity = 1.0f)
    {
        GameObject* gameObject = NewGameObject("light");
        GetTransform(*gameObject)->SetPosition(position);
        Light* light = NewObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetIntensity(intensity);
        gameObject->AttachComponent(*light);
        light->PostLoad(kPostLoadDefault);
        m_GameObjects.push_back(gameObject);
        return *light;
    }
    // Runs the three steps in the order they depend on each other: the camera fills the
    // parameters, the view is made from both, and CullLights reads both. Some tests pass the same
    // list twice and then look at entry 0, so they rely on the list being refilled and not
    // appended to.
    void Cull(Camera& camera, ActiveLights& out)
    {
        CullingParameters parameters;
        camera.CalculateCullingParameters(parameters);
        LightCullingView view;
        MakeLightCullingView(camera, parameters, view);
        CullLights(parameters, view, out);
    }
    // A record as light culling makes it for an on-screen light.
    static ActiveLight Record(Light& light)
    {
        // Value initialisation leaves the fields that nothing below sets at zero, among them
        // offScreenGroup unless the fill call writes it.
        ActiveLight r{};
        FillActiveLightRecord(r, light);
        r.onScreen = true;
        r.visibilityFade = 1.0f;
        // The box is a cube of half size range around the light, whatever its type. A light at the
        // origin with range 2 gets bounds from -2 to 2 on each axis.
        r.bounds = AABB(light.GetWorldPosition(), Vector3f(light.GetRange(), light.GetRange(), light.GetRange()));
        return r;
    }
    // A cube of half size 0.5 at the origin. The matrix is the identity, so local and world bounds
    // are equal and the inverse scale is 1. Lights placed at the origin are at distance zero from
    // its centre, so distance does not weaken their importance.
    static VisibleNode Node(RendererBase* renderer = nullptr)
    {
        VisibleNode node{};
        node.worldMatrix.SetIdentity();
        node.worldAABB = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
        node.localAABB = node.worldAABB;
        node.inverseScale = 1.0f;
        node.renderer = renderer;
        return node;
    }
    // Holds a copy of the header and the light pointers that followed it in the buffer. The
    // pointers lead into the ActiveLights passed to Select, so adding records to that list can
    // invalidate an older result.
    struct Selected
    {
        ForwardLightData header;
        std::vector<const ActiveLight*> lights;
    };
    static Selected Select(const ActiveLights& lights, const std::vector<int32_t>& indices, int32_t pixelLights,
                           bool lightmapped = false, bool vertexLit = false, bool noAdditive = false,
                           const ColorRGBAf& ambient = ColorRGBAf(0, 0, 0, 0))
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        // The node has no renderer here; the test that needs a layer passes a node with one to
        // SelectForwardLights itself.
        const VisibleNode node = Node();
        SelectForwardLights(buffer, indices.data(), (int32_t)indices.size(), lights, node, lightmapped, false,
                            vertexLit, pixelLights, noAdditive, ambient);
        Selected out;
        const ForwardLightData& data = *reinterpret_cast<const ForwardLightData*>(buffer.data());
        // The size the block reports must be all that was written: the header plus one pointer per
        // light. A later block is appended right behind it.
        EXPECT_EQ(data.GetSize(), buffer.size());
        out.header = data;
        // The additional (pixel) lights come first, then the vertex lights, so
        // lights[additionalLightCount] is the first vertex light. The main light is only in the
        // header and is not part of this count.
        for (int32_t i = 0; i < data.GetLightCount(); ++i)
            out.lights.push_back(data.GetLights()[i]);
        return out;
    }

    RenderSettings* m_Settings = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

} // namespace

TEST_F(LightSelection, CullingRejectsLightsByTypeModeMaskIntensityAndSize)
{
    TestCamera camera;
    struct Row
    {
        const char* what;
        int32_t type;
        float intensity;
        float range;
        bool bakedOnly;
        uint32_t lightMask;
        uint32_t cameraMask;
        bool kept;
    };
    // The rows mostly come in pairs around one rule. Intensity 0.0099 is dropped and 0.01 is kept;
    // a range of 0.0005 drops a spot light but not a point light. In the layer row the masks share
    // no bit, as 0x4 & ~0x4 is 0, and even a directional light is dropped.
    const Row rows[] = {
        {"intensity 0.0099", kLightPoint, 0.0099f, 10.0f, false, ~0u, ~0u, false},
        {"intensity 0.01", kLightPoint, 0.01f, 10.0f, false, ~0u, ~0u, true},
        {"spot of range 0.0005", kLightSpot, 1.0f, 0.0005f, false, ~0u, ~0u, false},
        {"point of range 0.0005", kLightPoint, 1.0f, 0.0005f, false, ~0u, ~0u, true},
        {"area", kLightArea, 1.0f, 10.0f, false, ~0u, ~0u, false},
        {"baked only", kLightPoint, 1.0f, 10.0f, true, ~0u, ~0u, false},
        {"camera sees none of its layers", kLightDirectional, 1.0f, 10.0f, false, 0x4u, ~0x4u, false},
        {"directional", kLightDirectional, 1.0f, 10.0f, false, ~0u, ~0u, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // In front of the camera (which looks down -z).
        Light& light = Add(row.type, Vector3f(0, 0, -5), row.intensity);
        light.SetRange(row.range);
        light.SetCullingMask(row.lightMask);
        // The row sets both the mode and the flag for being lightmapped, so it tests the two
        // together and not either one alone.
        if (row.bakedOnly)
        {
            light.SetLightmapping(kLightmappingBakedOnly);
            light.SetActuallyLightmapped(true);
        }
        camera->SetCullingMask(row.cameraMask);
        ActiveLights active;
        Cull(*camera, active);
        // Fatal on purpose: the next check reads entry 0, which must exist.
        ASSERT_EQ(row.kept ? 1u : 0u, active.lights.size());
        if (row.kept)
        {
            EXPECT_EQ(&light, active.lights[0].light);
        }
        // The light lives until TearDown. Left enabled, a kept light would be counted again in the
        // next row, which expects 0 or 1 in total.
        light.SetEnabled(false);
    }
}

TEST_F(LightSelection, TheMainLightWeighsShadowsSixteenTimesAndSkipsNotImportantLights)
{
    TestCamera camera;
    Light& bright = Add(kLightDirectional, Vector3f::zero, 1.0f);
    Light& shadowed = Add(kLightDirectional, Vector3f::zero, 0.1f);
    // The intensities alone would put the other light first, 1 against 0.1, so the result below
    // can only come from the shadow weight.
    shadowed.SetShadowType(kShadowHard);
    ActiveLights active;
    Cull(*camera, active);
    ASSERT_TRUE(active.hasMainLight);
    ASSERT_EQ(2, active.counts[kActiveDirectional]);
    // 0.1 x 16 = 1.6 beats 1.
    EXPECT_EQ(&shadowed, active.lights[0].light);
    EXPECT_EQ(&bright, active.lights[1].light);

    // Equal importance: the earlier light.
    shadowed.SetShadowType(kShadowNone);
    // Both lights now have intensity 1 and no shadows, so only their order in the list can decide.
    shadowed.SetIntensity(1.0f);
    Cull(*camera, active);
    EXPECT_EQ(&bright, active.lights[0].light);

    // Not important lights are never the main light; with only those, list order and no main light.
    bright.SetRenderMode(kLightRenderModeNotImportant);
    shadowed.SetRenderMode(kLightRenderModeNotImportant);
    Cull(*camera, active);
    EXPECT_FALSE(active.hasMainLight);
    EXPECT_EQ(&bright, active.lights[0].light);
    EXPECT_EQ(&shadowed, active.lights[1].light);
}

TEST_F(LightSelection, ANaNColourCountsAsTheLeastImportantLight)
{
    TestCamera camera;
    // The NaN light is added first. Each comparison with NaN is false, so a search that started
    // with the first light and asked whether the next one is greater would never leave it.
    Light& damaged = Add(kLightDirectional);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    damaged.SetColor(ColorRGBAf(nan, nan, nan, 1.0f));
    Light& dim = Add(kLightDirectional, Vector3f::zero, 0.05f);
    ActiveLights active;
    Cull(*camera, active);
    ASSERT_TRUE(active.hasMainLight);
    EXPECT_EQ(&dim, active.lights[0].light);

    // In the per-object sort a NaN light comes last, with a finite importance.
    Light& point = Add(kLightPoint, Vector3f::zero, 0.5f);
    // The sort reads records through an index list, so it can be tested without a camera. The NaN
    // light again has the first place, and the sort has to move it.
    ActiveLights records;
    records.lights.push_back(Record(damaged));
    records.lights.push_back(Record(point));
    records.counts[kActiveDirectional] = 1;
    records.counts[kActiveOnScreenPoint] = 1;
    const int32_t indices[2] = {0, 1};
    LightSortRecord sorted[2];
    SortLightsByImportance(indices, 2, records, Vector3f::zero, sorted);
    EXPECT_EQ(1, sorted[0].index);
    EXPECT_EQ(0, sorted[1].index);
    // The importance is replaced by a finite lowest value and not left as NaN, so later
    // subtractions and comparisons of importances stay meaningful.
    EXPECT_TRUE(std::isfinite(sorted[1].importance));
    EXPECT_LT(sorted[1].importance, sorted[0].importance);
}

// The importance formula and a stable largest-first order, against the sort for 1 to 20 lights
// through shuffled indices, with tied importances, both zeros, NaN and the infinities.
TEST_F(LightSelection, TheImportanceSortMatchesTheFormulaInAStableOrder)
{
    // The fixed seed repeats the same cases on each run, so a failing count and round in the trace
    // can be found again.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The value 1 is listed twice to make ties more likely. -FLT_MAX equals the lower limit that
    // NaN and -infinity are raised to, so a record holding it can tie with those.
    const float specials[] = {0.0f, -0.0f, nan, -inf, inf, -FLT_MAX, 1.0f, 1.0f};
    for (int32_t count = 1; count <= 20; ++count)
    {
        for (int round = 0; round < 40; ++round)
        {
            ActiveLights records;
            for (int32_t i = 0; i < count; ++i)
            {
                ActiveLight& r = records.lights.push_back();
                r = ActiveLight{};
                r.importancePosition = Vector3f(unit(random) * 10, unit(random) * 10, unit(random) * 10);
                r.importanceAttenuated = (random() & 1) != 0;
                // Lies between 1 and 101. It stays positive, so the divisor of the attenuation is
                // never zero, even at distance zero.
                r.importanceRange2 = 1.0f + 50.0f * (unit(random) + 1.0f);
                // Quantised so that ties are common.
                r.importanceBase = (float)(random() % 4);
                r.importanceBias = (random() % 3) == 0 ? 0.0f : 0.5f;
                if ((random() % 5) == 0)
                    r.importanceBase = specials[random() % 8];
            }
            std::vector<int32_t> indices((size_t)count);
            for (int32_t i = 0; i < count; ++i)
                indices[(size_t)i] = i;
            // Separates the place in the list from the record number. A stable order means that
            // equal lights keep their place in this shuffled list, not that the lower record comes
            // first.
            std::shuffle(indices.begin(), indices.end(), random);
            const Vector3f position(unit(random) * 10, unit(random) * 10, unit(random) * 10);

            std::vector<LightSortRecord> expected;
            for (int32_t k = 0; k < count; ++k)
            {
                const ActiveLight& r = records.lights[(size_t)indices[(size_t)k]];
                const Vector3f d = position - r.importancePosition;
                // The brackets fix the order of the additions. Float sums depend on it in the last
                // bit, and the importances are compared byte by byte below.
                const float d2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
                float importance = r.importanceBase;
                // With importanceRange2 = 100 and a distance of 2, d2 is 4 and the factor is 100 /
                // (100 + 25 * 4) = 0.5, so a base of 2 becomes 1. The bias is added afterwards and
                // is not weakened by distance.
                if (r.importanceAttenuated)
                    importance *= r.importanceRange2 / (r.importanceRange2 + 25.0f * d2);
                importance += r.importanceBias;
                // Written as a negated comparison so that NaN is caught too, since NaN > -FLT_MAX
                // is false. -infinity is raised in the same way, while +infinity passes through.
                // Without this the comparison used by stable_sort would not be a valid ordering.
                if (!(importance > -FLT_MAX))
                    importance = -FLT_MAX;
                expected.push_back(LightSortRecord{indices[(size_t)k], importance});
            }
            std::stable_sort(expected.begin(), expected.end(),
                             [](const LightSortRecord& a, const LightSortRecord& b) { return a.importance > b.importance; });
            std::vector<LightSortRecord> sorted((size_t)count);
            SortLightsByImportance(indices.data(), count, records, position, sorted.data());
            for (int32_t k = 0; k < count; ++k)
            {
                SCOPED_TRACE(testing::Message() << "count " << count << " round " << round << " place " << k);
                // Compares bits, not values: -0 and +0 would be equal under ==, yet they count as
                // different here.
                EXPECT_EQ(0, memcmp(&expected[(size_t)k].importance, &sorted[(size_t)k].importance, sizeof(float)))
                    << expected[(size_t)k].importance << " " << sorted[(size_t)k].importance;
                // Past the stack lists the order among equal importances is free.
                if (count <= 16)
                {
                    EXPECT_EQ(expected[(size_t)k].index, sorted[(size_t)k].index);
                }
            }
        }
    }
}

TEST_F(LightSelection, APointLightOutsideTheFrustumFadesOverOneRadius)
{
    TestCamera camera;
    // The camera's far plane is at z = -100; the light of range 1 lies behind it by 1.5 and 2.
    struct Row
    {
        float outside;
        bool kept;
        float fade;
    };
    // The light has radius 1. At 1.5 beyond the plane its sphere misses by 0.5, half a radius, so
    // the fade is 1 - 0.5 = 0.5. At 2 it misses by a full radius and is dropped. At 0.5 the sphere
    // still reaches into view and nothing fades.
    for (const Row row : {Row{1.5f, true, 0.5f}, Row{2.0f, false, 0.0f}, Row{0.5f, true, 1.0f}})
    {
        SCOPED_TRACE(row.outside);
        Light& light = Add(kLightPoint, Vector3f(0, 0, -100.0f - row.outside));
        light.SetRange(1.0f);
        ActiveLights active;
        Cull(*camera, active);
        ASSERT_EQ(row.kept ? 1u : 0u, active.lights.size());
        // A distance above the radius of 1 means the sphere does not touch the frustum, so a kept
        // light must be in the off-screen group; otherwise it belongs to the on-screen one.
        if (row.kept && row.outside > 1.0f)
        {
            EXPECT_EQ(1, active.counts[kActiveOffScreenPoint]);
            EXPECT_TRUE(active.lights[0].offScreenGroup);
            EXPECT_FALSE(active.lights[0].onScreen);
            // The far plane comes out of the projection with some rounding.
            EXPECT_NEAR(row.fade, active.lights[0].visibilityFade, 5e-3f);
        }
        else if (row.kept)
        {
            EXPECT_EQ(1, active.counts[kActiveOnScreenPoint]);
            EXPECT_EQ(1.0f, active.lights[0].visibilityFade);
        }
        // Keeps this light out of the next row, which counts the lights in the whole scene.
        light.SetEnabled(false);
    }
}

TEST_F(LightSelection, OnScreenLightsGetTheirScreenRectangleAndGroupOrder)
{
    TestCamera camera;
    // The lights are added as point, spot, directional, the reverse of the order expected below.
    // The result therefore shows an order by group and not by creation.
    Light& point = Add(kLightPoint, Vector3f(0, 0, -10));
    point.SetRange(1.0f);
    Light& spot = Add(kLightSpot, Vector3f(0, 0, -10));
    Light& sun = Add(kLightDirectional);
    ActiveLights active;
    Cull(*camera, active);
    ASSERT_EQ(3u, active.lights.size());
    EXPECT_EQ(&sun, active.lights[0].light);
    EXPECT_EQ(&spot, active.lights[1].light);
    EXPECT_EQ(&point, active.lights[2].light);
    EXPECT_EQ(1, active.counts[kActiveOnScreenSpot]);
    EXPECT_EQ(1, active.counts[kActiveOnScreenPoint]);
    // The cube of half size 1 at distance 10 spans tan-space (9..11): centred, at most 1/(9 tan 30).
    const Rectf& r = active.lights[2].screenRect;
    EXPECT_NEAR(0.5f, r.x + r.width * 0.5f, 1e-4f);
    // The near face of the cube is at distance 9, so its half width in tan-space is 1/9. Divided
    // by tan 30 that is about 0.192 of the half screen, and the full width has the same value when
    // the screen runs from 0 to 1.
    EXPECT_NEAR(1.0f / (9.0f * std::tan(30.0f * 3.14159265f / 180.0f)), r.width, 1e-3f);
    // A directional light has no limited extent, so its rectangle is the whole screen.
    EXPECT_EQ(Rectf(0, 0, 1, 1), active.lights[0].screenRect);
}

TEST_F(LightSelection, PerRendererListsKeepOnlyLightsThatTouchTheRenderer)
{
    TestCamera camera;
    Add(kLightDirectional);
    Light& near = Add(kLightPoint, Vector3f(0, 0, -10));
    near.SetRange(2.0f);
    // The renderer's box ends at x = 0.5, which leaves 3.5 to this light, more than its range of
    // 2. The near light is only 0.5 away from the box face at z = -10.5.
    Light& far = Add(kLightPoint, Vector3f(4, 0, -10));
    far.SetRange(2.0f);
    Light& otherLayer = Add(kLightPoint, Vector3f(0, 0, -10));
    // Placed where the near light stands but lighting only layer bit 0x2, while the renderer is
    // passed as layer bit 1. Its position gives no reason to drop it.
    otherLayer.SetCullingMask(0x2u);
    ActiveLights active;
    Cull(*camera, active);
    // All four lights reach the camera, so what is missing from the list below was removed for
    // this renderer and not by the camera.
    ASSERT_EQ(4u, active.lights.size());
    dynamic_array<int32_t> out(kMemTempAlloc);
    const AABB local(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 0, -11));
    const AABB worldBounds(Vector3f(0, 0, -11), Vector3f(0.5f, 0.5f, 0.5f));
    CullLightsForRenderer(active, worldBounds, local, world, 1.0f, 1u, false, false, out);
    ASSERT_EQ(2u, out.size());
    // The list holds indices into active.lights. The directional light comes first in the group
    // order, so it has index 0.
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(&near, active.lights[(size_t)out[1]].light);
}

TEST_F(LightSelection, FadeOfTheLastAutomaticPixelLightFromImportances531)
{
    Light& a = Add(kLightPoint, Vector3f::zero, 5.0f);
    Light& b = Add(kLightPoint, Vector3f::zero, 3.0f);
    Light& c = Add(kLightPoint, Vector3f::zero, 1.0f);
    ActiveLights lights;
    // Listed out of importance order on purpose.
    lights.lights.push_back(Record(c));
    lights.lights.push_back(Record(a));
    lights.lights.push_back(Record(b));
    // The group counts belong to the records and are set by hand here, because CullLights did not
    // build the list.
    lights.counts[kActiveOnScreenPoint] = 3;
    const Selected s = Select(lights, {0, 1, 2}, 2);
    EXPECT_EQ(nullptr, s.header.mainLight);
    ASSERT_EQ(2, s.header.additionalLightCount);
    // One place is for the light that found no pixel slot, the other for the faded pixel light,
    // which appears in both lists so that the vertex part can make up for what the pixel part
    // loses.
    ASSERT_EQ(2, s.header.vertexLightCount);
    EXPECT_EQ(&a, s.lights[0]->light);
    EXPECT_EQ(&b, s.lights[1]->light);
    // The faded pixel light is also the first vertex light, the third one after it.
    EXPECT_EQ(&b, s.lights[2]->light);
    EXPECT_EQ(&c, s.lights[3]->light);
    EXPECT_NEAR((3.0f - 1.0f) / (5.0f - 1.0f + 0.001f), s.header.lastAdditionalLightFade, 1e-5f);
    EXPECT_NEAR(0.49988f, s.header.lastAdditionalLightFade, 1e-5f);
}

TEST_F(LightSelection, ForwardBlocksByPixelCountLightmapsAndPasses)
{
    Light& sun = Add(kLightDirectional);
    Light& sky = Add(kLightDirectional, Vector3f::zero, 0.5f);
    std::vector<Light*> points;
    // Intensities run from 1.0 to 1.5, so the last point light is the most important one at the
    // shared position.
    for (int i = 0; i < 6; ++i)
        points.push_back(&Add(kLightPoint, Vector3f::zero, 1.0f + 0.1f * (float)i));
    ActiveLights lights;
    // Record 0 is the main light by its place in the list, so the directional light meant for it
    // has to be added first.
    lights.hasMainLight = true;
    lights.lights.push_back(Record(sun));
    lights.lights.push_back(Record(sky));
    for (Light* p : points)
        lights.lights.push_back(Record(*p));
    lights.counts[kActiveDirectional] = 2;
    lights.counts[kActiveOnScreenPoint] = 6;
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 5, 6, 7};

    // No pixel lights: four vertex lights, the rest and the second directional light in SH.
    Selected s = Select(lights, all, 0);
    EXPECT_EQ(&sun, s.header.mainLight->light);
    EXPECT_EQ(0, s.header.additionalLightCount);
    // Of the six point lights the four strongest become vertex lights; the other two join the
    // weaker directional light in the spherical harmonics.
    ASSERT_EQ(4, s.header.vertexLightCount);
    EXPECT_EQ(points[5], s.lights[0]->light);
    EXPECT_GT(s.header.shCoefficients[0], 0.0f);

    // No additive pass: the same, whatever the pixel count allows.
    s = Select(lights, all, 4, false, false, true);
    EXPECT_EQ(0, s.header.additionalLightCount);
    EXPECT_EQ(4, s.header.vertexLightCount);

    // Lightmapped: no vertex and no SH light from lights; only the ambient term.
    s = Select(lights, all, 0, true, false, false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(0, s.header.vertexLightCount);
    EXPECT_FLOAT_EQ(0.2f * 3.5449078f, s.header.shCoefficients[0]);
    // The first three coefficients are the constant terms of red, green and blue, where the
    // ambient colour goes. The other 24 stay zero when no light is added.
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ(0.0f, s.header.shCoefficients[i]);

    // Vertex-lit: at most eight, most important first, no SH.
    for (int i = 0; i < 4; ++i)
        lights.lights.push_back(Record(Add(kLightPoint, Vector3f::zero, 0.1f)));
    // The list now holds 2 directional and 10 point lights. Adding records may have moved the
    // earlier ones, so the result of the last Select is replaced before its pointers are read
    // again.
    lights.counts[kActiveOnScreenPoint] = 10;
    s = Select(lights, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, false, true);
    EXPECT_EQ(8, s.header.vertexLightCount);
    EXPECT_EQ(0, s.header.additionalLightCount);
    EXPECT_EQ(0.0f, s.header.shCoefficients[0]);

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const VisibleNode node = Node();
    const int32_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    SelectVertexLitLights(buffer, indices, 12, lights, node);
    // This block has no ForwardLightData header: just a 32-bit count with the pointers packed
    // directly behind it, 4 + 8 * 8 = 68 bytes with 8-byte pointers.
    ASSERT_EQ(sizeof(int32_t) + 8 * sizeof(ActiveLight*), buffer.size());
    EXPECT_EQ(8, *reinterpret_cast<const int32_t*>(buffer.data()));
}

namespace
{
// The forward choice written out plainly, one decision after another with a stable sort: what the
// light selection must give to the byte.
std::vector<uint8_t> ReferenceForwardBlock(const ActiveLights& lights, const std::vector<int32_t>& indices,
                                          const VisibleNode& node, uint32_t layerBit, bool lightmapped,
                                          int32_t pixelLightCount, bool noAdditive, const ColorRGBAf& ambient)
{
    const ActiveLight* records = lights.lights.data();
    // Counts the lights before the first off-screen one. Off-screen lights have to form the tail
    // of the list, because everything from the first of them on is ignored.
    size_t n = 0;
    while (n < indices.size() && !records[indices[n]].offScreenGroup)
        ++n;
    std::vector<LightSortRecord> sorted(n);
    SortLightsByImportance(indices.data(), (int32_t)n, lights, node.worldAABB.GetCenter(), sorted.data());

    ForwardLightData block;
    // The whole struct is later compared by bytes, padding included, so the padding must be zero
    // too. Setting the members alone would leave it undefined.
    memset(&block, 0, sizeof(block));
    block.lastAdditionalLightFade = 1.0f;
    block.lastVertexLightFade = 1.0f;
    const ActiveLight* main = nullptr;
    // Record 0 becomes the main light only if it is first in this object's list, lights the
    // object's layer and has no cookie. Importance plays no part here; it matters only in the loop
    // below, when this choice fails.
    if (lights.hasMainLight && n > 0 && indices[0] == 0 && (records[0].cullingMask & layerBit) != 0 &&
        !records[0].hasCookie)
        main = &records[0];
    block.shCoefficients[0] = ambient.r * 3.5449078f;
    block.shCoefficients[1] = ambient.g * 3.5449078f;
    block.shCoefficients[2] = ambient.b * 3.5449078f;
    std::vector<const ActiveLight*> pixel, vertex, sh;
    // A place in the sorted order, not a record index, because the fade needs the importances of
    // the two neighbours. -1 means that no light fades.
    int32_t lastAutoPixel = -1;
    for (size_t k = 0; k < n; ++k)
    {
        const int32_t index = sorted[k].index;
        const ActiveLight& r = records[index];
        const bool realtimeOnly = lightmapped && r.lightmapping == kLightmappingRealtimeOnly;
        if (main == &records[0] && index == 0 && !realtimeOnly)
            continue;
        // The loop runs from the most important light down, so the first directional light to pass
        // takes the place of the main light and later ones are treated as ordinary lights.
        if (main == nullptr && r.renderMode != kLightRenderModeNotImportant && r.type == kLightDirectional &&
            !realtimeOnly && !r.hasCookie)
        {
            main = &r;
            continue;
        }
        // Important lights become pixel lights whatever the limit, but they still use it up. With
        // a limit of 1 and two important lights ahead, both are taken and an automatic light
        // behind them gets no slot.
        if (r.renderMode == kLightRenderModeImportant ||
            (r.renderMode != kLightRenderModeNotImportant && (int32_t)pixel.size() < pixelLightCount))
        {
            if (!noAdditive)
            {
                pixel.push_back(&r);
                // Set only when an automatic light takes exactly the last slot. If an important
                // light fills it, or the limit is never reached, there is no light whose slot
                // could be lost to the next one.
                if ((int32_t)pixel.size() == pixelLightCount && r.renderMode != kLightRenderModeImportant)
                    lastAutoPixel = (int32_t)k;
                continue;
            }
        }
        // On a lightmapped object a light that is not a pixel light is dropped, so neither the
        // vertex list nor the spherical harmonics receive it.
        if (lightmapped)
            continue;
        // Directional lights never become vertex lights. The others fill four vertex slots in
        // order of importance, and the fifth and later ones go to the spherical harmonics.
        if (r.type == kLightDirectional || vertex.size() >= 4)
            sh.push_back(&r);
        else
            vertex.push_back(&r);
    }
    for (const ActiveLight* r : sh)
        AddLightToSH(*r->light, node, 1.0f, block.shCoefficients);
    const int32_t last = (int32_t)n - 1;
    // Worked out before the faded pixel light is put in front of the vertex lights, so that light
    // is not counted twice.
    int32_t j = (int32_t)(pixel.size() + vertex.size()) - 1;
    // The fade needs a neighbour on both sides. Neighbours 1000 or more apart give no fade, and
    // neither do infinite importances: infinity minus a number is not below 1000, and infinity
    // minus infinity is NaN, which fails the comparison.
    if (lastAutoPixel > 0 && lastAutoPixel < last &&
        sorted[lastAutoPixel - 1].importance - sorted[lastAutoPixel + 1].importance < 1000.0f)
    {
        const float wk = sorted[lastAutoPixel].importance;
        const float below = sorted[lastAutoPixel + 1].importance;
        const float above = sorted[lastAutoPixel - 1].importance;
        // Falls to 0 as the last pixel light sinks to the importance of the next one, so it is
        // already dark when the two change places. The 0.001 avoids a division by zero: with three
        // equal importances the result is 0 / 0.001 = 0.
        const float fade = (wk - below) / (above - below + 0.001f);
        block.lastAdditionalLightFade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
        if (!lightmapped)
        {
            const ActiveLight& faded = records[sorted[lastAutoPixel].index];
            // A faded directional light gives its lost share to the spherical harmonics; at a fade
            // of 0.25 they receive 0.75 of it. Other types become the first vertex light instead.
            if (faded.type == kLightDirectional)
                AddLightToSH(*faded.light, node, 1.0f - block.lastAdditionalLightFade, block.shCoefficients);
            else
            {
                const int32_t before = (int32_t)vertex.size();
                vertex.insert(vertex.begin(), pixel.back());
                // Four vertex lights were already there, so the weakest one gives way. The place
                // for the vertex fade moves up by one: with 2 pixel and 4 vertex lights, j goes
                // from 5 to 4.
                if (vertex.size() == 5)
                {
                    vertex.pop_back();
                    j = (int32_t)pixel.size() + before - 2;
                }
            }
        }
    }
    if (!vertex.empty() && j > 0 && j < last && sorted[j - 1].importance - sorted[j + 1].importance < 1000.0f)
    {
        const float fade = (sorted[j].importance - sorted[j + 1].importance) /
                           (sorted[j - 1].importance - sorted[j + 1].importance + 0.001f);
        block.lastVertexLightFade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    }
    block.mainLight = main;
    // The counts are taken after the faded light was inserted, since they must match the number of
    // pointers written behind the header.
    block.additionalLightCount = (int32_t)pixel.size();
    block.vertexLightCount = (int32_t)vertex.size();
    std::vector<uint8_t> out(sizeof(block));
    memcpy(out.data(), &block, sizeof(block));
    // Pixel lights first, then vertex lights, with no separator: a reader splits them by the two
    // counts in the header.
    for (const std::vector<const ActiveLight*>* list : {&pixel, &vertex})
        for (const ActiveLight* r : *list)
        {
            const size_t at = out.size();
            out.resize(at + sizeof(r));
            memcpy(out.data() + at, &r, sizeof(r));
        }
    return out;
}
} // namespace

// Random scenes of 0 to 12 lights of every type, mode, lightmapping and cookie, importances with
// ties, both zeros, NaN and the infinities, off-screen tails and every pass option: the block,
// appended after another, equals the plain choice to the byte.
TEST_F(LightSelection, ForwardBlocksMatchThePlainChoiceToTheByte)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f, -0.0f, nan, -inf, inf, -FLT_MAX, 1.0f, 1.0f};
    std::vector<Light*> pool;
    // Four lights of each type. Each round draws different ones from this pool, so no light
    // appears twice in a scene.
    for (int i = 0; i < 12; ++i)
    {
        const int32_t type = i % 3 == 0 ? kLightDirectional : (i % 3 == 1 ? kLightPoint : kLightSpot);
        Light& light = Add(type, Vector3f(unit(random) * 4, unit(random) * 4, unit(random) * 4), 0.5f + unit(random) * 0.4f);
        light.SetRange(2.0f + 3.0f * (unit(random) + 1.0f));
        light.SetColor(ColorRGBAf(0.5f + 0.5f * unit(random), 0.5f, 0.5f - 0.4f * unit(random), 1.0f));
        pool.push_back(&light);
    }
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    VisibleNode node = Node(renderer);
    node.worldAABB = AABB(Vector3f(0.5f, -0.25f, 1.0f), Vector3f(0.5f, 0.5f, 0.5f));
    // The plain choice takes the layer as a bit, while the light selection is given only the node,
    // so both must start from the same renderer.
    const uint32_t layerBit = 1u << renderer->GetLayer();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (int32_t count = 0; count <= 12; ++count)
    {
        for (int round = 0; round < 60; ++round)
        {
            ActiveLights lights;
            std::vector<Light*> chosen = pool;
            std::shuffle(chosen.begin(), chosen.end(), random);
            // About one round in four has an off-screen tail, which may cover the whole list.
            // Adding 1 to the count also keeps the remainder defined for an empty scene.
            const int32_t onScreen = (random() % 4) == 0 ? (int32_t)(random() % (count + 1)) : count;
            for (int32_t i = 0; i < count; ++i)
            {
                ActiveLight& r = lights.lights.push_back();
                // The fields below overwrite what the light itself gave, which reaches
                // combinations that would be laborious to set up through real lights.
                r = Record(*chosen[(size_t)i]);
                r.renderMode = (int32_t)(random() % 3);
                r.lightmapping = (int32_t)(random() % 3);
                r.hasCookie = (random() % 6) == 0;
                r.cullingMask = (random() % 4) == 0 ? ~layerBit : ~0u;
                r.importanceBase = (float)(random() % 4);
                // Gives -1000, 0 or 1000 in half of the draws and -0.25, 0 or 0.25 in the rest, so
                // the gaps between neighbours fall on both sides of the limit of 1000 for fading.
                r.importanceBias = (float)((int)(random() % 3) - 1) * ((random() % 2) == 0 ? 1000.0f : 0.25f);
                if ((random() % 5) == 0)
                    r.importanceBase = specials[random() % 8];
                r.offScreenGroup = i >= onScreen;
            }
            // The flag is set only if record 0 is directional. It is left off in about a quarter
            // of those rounds, so that the main light has to be found among the sorted lights.
            lights.hasMainLight = count > 0 && lights.lights[0].type == kLightDirectional && (random() % 4) != 0;
            std::vector<int32_t> indices((size_t)count);
            for (int32_t i = 0; i < count; ++i)
                indices[(size_t)i] = i;
            // The main light stays first when the list has it; the rest in any order.
            if (count > 1)
                std::shuffle(indices.begin() + ((random() % 2) == 0 ? 1 : 0), indices.end(), random);
            const int32_t pixelLights = (int32_t)(random() % 6);
            const bool lightmapped = (random() % 4) == 0;
            const bool noAdditive = (random() % 5) == 0;
            const ColorRGBAf ambient(0.1f * (float)(random() % 4), 0.2f, 0.05f, 1.0f);
            SCOPED_TRACE(testing::Message() << "count " << count << " round " << round);

            const std::vector<uint8_t> expected =
                ReferenceForwardBlock(lights, indices, node, layerBit, lightmapped, pixelLights, noAdditive, ambient);
            // Appended behind a block of another size, as the render loop appends one per object.
            buffer.resize_uninitialized(0);
            // A block for the first half of the indices goes in front. The second call must then
            // append at a changing offset and leave no trace of the first block's lights or totals
            // in its own.
            SelectForwardLights(buffer, indices.data(), (int32_t)indices.size() / 2, lights, node, false, false, false,
                                1, false, ambient);
            const size_t offset = buffer.size();
            SelectForwardLights(buffer, indices.data(), count, lights, node, lightmapped, false, false, pixelLights,
                                noAdditive, ambient);
            // Fatal if the sizes differ, because the byte comparison below would otherwise read
            // past the shorter block.
            ASSERT_EQ(expected.size(), buffer.size() - offset);
            EXPECT_EQ(0, memcmp(expected.data(), buffer.data() + offset, expected.size()));
        }
    }
    // The renderer was made without a game object, so TearDown does not know it and it has to be
    // deleted here.
    DeleteObjectInternal(renderer);
}

TEST_F(LightSelection, RecordZeroIsAnOrdinaryLightWhenAnotherBecameTheMainLight)
{
    // Record 0 is the camera's main light but has a cookie, so it cannot be an object's main
    // light; the brighter second directional light takes that place. Record 0 must still light
    // the object.
    Light& cookied = Add(kLightDirectional, Vector3f::zero, 0.5f);
    Light& other = Add(kLightDirectional, Vector3f::zero, 1.0f);
    ActiveLights lights;
    lights.hasMainLight = true;
    lights.lights.push_back(Record(cookied));
    // The cookie is set on the record alone: the selection works from the culled record, so no
    // cookie texture is needed.
    lights.lights[0].hasCookie = true;
    lights.lights.push_back(Record(other));
    lights.counts[kActiveDirectional] = 2;

    Selected s = Select(lights, {0, 1}, 1);
    EXPECT_EQ(&other, s.header.mainLight->light);
    ASSERT_EQ(1, s.header.additionalLightCount);
    EXPECT_EQ(&cookied, s.lights[0]->light);

    // Without pixel lights it goes into the spherical harmonics.
    s = Select(lights, {0, 1}, 0);
    EXPECT_EQ(&other, s.header.mainLight->light);
    // The main light is not part of this count. A directional light cannot be a vertex light
    // either, which leaves the spherical harmonics for record 0.
    EXPECT_EQ(0, s.header.GetLightCount());
    EXPECT_GT(s.header.shCoefficients[0], 0.0f);

    // When record 0 is the main light it is not counted twice.
    lights.lights[0].hasCookie = false;
    cookied.SetIntensity(2.0f);
    s = Select(lights, {0, 1}, 1);
    EXPECT_EQ(&cookied, s.header.mainLight->light);
    // Exactly one additional light although a single pixel slot was free: the main light does not
    // use up a slot.
    ASSERT_EQ(1, s.header.additionalLightCount);
    EXPECT_EQ(&other, s.lights[0]->light);
}

TEST_F(LightSelection, AmbientOnlyGivesTheAmbientColourThroughTheSHConstants)
{
    // No lights and no indices: the selection must still write a complete header, which carries
    // the ambient term.
    ActiveLights none;
    const Selected s = Select(none, {}, 4, false, false, false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(0, s.header.GetLightCount());
    SetSHConstants(s.header.shCoefficients);
    for (const char* name : {"kavra_SHAr", "kavra_SHAg", "kavra_SHAb"})
    {
        SCOPED_TRACE(name);
        const Vector4f v = BuiltinVector(name);
        // The ambient colour was scaled when it went into the coefficients. Reading 0.2 back shows
        // that the constants undo that scale, and the zeros after it show that ambient light has
        // no direction.
        EXPECT_NEAR(0.2f, v.w, 1e-6f);
        EXPECT_EQ(0.0f, v.x);
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
    }
    EXPECT_EQ(Vector4f(0, 0, 0, 0), BuiltinVector("kavra_SHBr"));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), BuiltinVector("kavra_SHC"));
}

TEST_F(LightSelection, TheLightingModuleInstallsTheSelectionHooks)
{
    // Compares function addresses, so it checks which functions are registered and does not run
    // them.
    EXPECT_EQ(&SetSHConstants, GetRenderLoopLightingHooks().setSHCoefficients);
    EXPECT_EQ(&SetupForwardAddLight, GetRenderLoopLightingHooks().setupForwardAddLight);
}

TEST_F(LightSelection, LightRunsFollowTheirNodesWhenARendererLeavesDuringCulling)
{
    // With a range of 1.5 this light covers x from -4.5 to -1.5 and the other one 1.5 to 4.5. They
    // do not overlap, so the light found in a run tells which object the run was built for.
    Light& left = Add(kLightPoint, Vector3f(-3, 0, -10));
    left.SetRange(1.5f);
    Light& right = Add(kLightPoint, Vector3f(3, 0, -10));
    right.SetRange(1.5f);
    SceneObject a = MakeSceneObject("left", Vector3f(-3, 0, -10), 0, true);
    SceneObject b = MakeSceneObject("right", Vector3f(3, 0, -10));
    // The first node's renderer leaves in its callback, after the light lists were built.
    TestSceneRenderer* leaving = a.renderer;
    // Disabling the renderer inside the callback removes a node in the middle of Cull, when its
    // run of light indices already exists.
    a.receiver->onWillRender = [leaving] { leaving->SetEnabled(false); };
    {
        // The camera and results live in an inner scope, so the renderer pointers in the results
        // are gone before the objects are deleted.
        TestCamera camera;
        CullResults results;
        camera->Cull(results);
        ASSERT_EQ(1u, results.visibleNodes.size());
        EXPECT_EQ(b.renderer, results.visibleNodes[0].renderer);
        // There is one offset more than there are nodes: the lights of node i run from
        // lightOffsets[i] up to lightOffsets[i + 1]. One remaining node therefore needs two
        // offsets.
        ASSERT_EQ(2u, results.lightOffsets.size());
        ASSERT_EQ(1, results.lightOffsets[1] - results.lightOffsets[0]);
        const int32_t index = results.lightIndices[(size_t)results.lightOffsets[0]];
        // If the nodes had moved up without their runs, the remaining right object would be given
        // the left light here.
        EXPECT_EQ(&right, results.activeLights.lights[(size_t)index].light);
    }
    GetSceneHooks().applyPendingRemovals();
    DeleteGameObjectTree(a.gameObject);
    DeleteGameObjectTree(b.gameObject);
    GetSceneHooks().applyPendingRemovals();
}

namespace
{
// Baked occlusion data bound through the scene settings, with the deterministic kit: boxes whose
// maximum x lies left of the cut are occluded.
class LightOcclusion : public LightSelection
{
protected:
    // The base fixture comes first because it prepares the light settings. The kit is set before
    // the scene settings exist, so it is in place when a test binds occlusion data.
    void SetUp() override
    {
        LightSelection::SetUp();
        SetOcclusionKit(&kit);
        settings = NewObject<SceneSettings>();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
    }
    // The data is unbound and the scene refreshed while the kit is still set. Only then are the
    // settings unregistered and deleted, the objects destroyed and the kit cleared; the base
    // fixture goes last.
    void TearDown() override
    {
        settings->SetOcclusionData(nullptr);
        GetScene().InitializeOcclusionDataIfDirty();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        DeleteObjectInternal(settings);
        DestroySceneObjects(objects);
        SetOcclusionKit(nullptr);
        LightSelection::TearDown();
    }
    // The kit and data are handed out by pointer and live in the fixture, so TearDown has to clear
    // those pointers before the fixture is destroyed.
    FakeOcclusionKit kit;
    FakeOcclusionData data;
    SceneSettings* settings = nullptr;
    std::deque<SceneObject> objects;
};
} // namespace

TEST_F(LightOcclusion, OccludedLightSpheresAreCulledAndTheRestKeepTheirOrder)
{
    objects.push_back(MakeSceneObject("Baked", Vector3f(0, 0, -5)));
    // The baked data refers to objects by their place in this array, so the renderer has to be
    // entry 0 to match the indices below.
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(objects.back().renderer->GetInstanceID()));
    data.objectUserIndices = {0};
    data.visibleObjects = {0};
    settings->SetOcclusionData(FakeOcclusionKit::AsData(data));
    // Binding the data only makes it pending, so it is initialised here before the camera culls
    // with it.
    GetSceneHooks().initializeOcclusionDataIfDirty();
    // Its box runs from x = -6 to -4, wholly left of the cut at 0, so it is occluded. The other
    // two start at x = 1 and 3. It is added first, so its removal makes both of them move up in
    // the list.
    Light& hidden = Add(kLightPoint, Vector3f(-5, 0, -10));
    hidden.SetRange(1.0f);
    Light& first = Add(kLightPoint, Vector3f(2, 0, -10));
    first.SetRange(1.0f);
    Light& second = Add(kLightPoint, Vector3f(4, 0, -10));
    second.SetRange(1.0f);
    kit.boxCutX = 0.0f;

    TestCamera camera;
    CullResults results;
    camera->Cull(results);
    // Checked first, so that a missing light below is not looked for in occlusion when occlusion
    // was never used.
    ASSERT_TRUE(results.parameters.useOcclusionForLights);
    ASSERT_EQ(2u, results.activeLights.lights.size());
    EXPECT_EQ(&first, results.activeLights.lights[0].light);
    EXPECT_EQ(&second, results.activeLights.lights[1].light);

    // Without occlusion culling every light is there.
    camera->SetOcclusionCulling(false);
    CullResults plain;
    camera->Cull(plain);
    // The third light returns, which shows that it was inside the view and had been removed by
    // occlusion alone.
    EXPECT_EQ(3u, plain.activeLights.lights.size());
}

TEST_F(LightSelection, AnAutoLightmappedLightOutsideTheShadowDistanceHasNoScissor)
{
    TestCamera camera;
    // No quality level here: the shadow distance is 0, so no light is inside it.
    Light& light = Add(kLightPoint, Vector3f(0, 0, -10));
    light.SetRange(1.0f);
    struct Row
    {
        bool lightmapped;
        bool onScreen;
    };
    // Both rows use the same light in automatic mode and differ only in whether it is lightmapped.
    // Without a lightmap it stays on screen even outside the shadow distance.
    for (const Row row : {Row{false, true}, Row{true, false}})
    {
        SCOPED_TRACE(row.lightmapped);
        light.SetLightmapping(kLightmappingAuto);
        light.SetActuallyLightmapped(row.lightmapped);
        ActiveLights active;
        Cull(*camera, active);
        ASSERT_EQ(1u, active.lights.size());
        const ActiveLight& record = active.lights[0];
        EXPECT_FALSE(record.insideShadowDistance);
        EXPECT_EQ(row.onScreen, record.onScreen);
        // Still made in the on-screen group: the lightmaps carry it.
        EXPECT_FALSE(record.offScreenGroup);
        EXPECT_EQ(1, active.counts[kActiveOnScreenPoint]);
        if (!row.onScreen)
        {
            // Nothing is drawn for such a light in real time, so its rectangle is empty although
            // its sphere lies in view.
            EXPECT_EQ(Rectf(0, 0, 0, 0), record.screenRect);
        }
    }
}
