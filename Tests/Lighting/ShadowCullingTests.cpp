#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ShadowCulling.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/MathNear.h"

namespace
{
const float kHalf = 0.70710678f;

::testing::AssertionResult PlanesNear(const std::vector<Plane>& expected, const ShadowCasterPlanes& actual)
{
    if ((int32_t)expected.size() != actual.count)
        return ::testing::AssertionFailure() << actual.count << " planes, expected " << expected.size();
    for (int32_t i = 0; i < actual.count; ++i)
    {
        const Plane& a = actual.planes[i];
        const Plane& e = expected[(size_t)i];
        if (!VectorsNear(a.normal, e.normal, 1e-4f) || std::fabs(a.distance - e.distance) > 1e-3f)
            return ::testing::AssertionFailure() << "plane " << i << ": (" << a.normal.x << ", " << a.normal.y << ", "
                                                 << a.normal.z << ", " << a.distance << ") expected (" << e.normal.x
                                                 << ", " << e.normal.y << ", " << e.normal.z << ", " << e.distance << ")";
    }
    return ::testing::AssertionSuccess();
}

// A light on an active game object of its own.
struct ShadowLight
{
    GameObject* gameObject = nullptr;
    Light* light = nullptr;
};

const char kCasterShaderText[] = "Shader \"Tests/Caster\" { SubShader { Pass { Color (1,1,1,1) } "
                                 "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Color (0,0,0,1) } } }";
const char kPlainShaderText[] = "Shader \"Tests/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }";

// A camera at the origin looking down -z (90 degrees, aspect 1, near 1, far 50), renderers and
// lights in the scene, and a quality level of the test's own.
class ShadowCulling : public testing::Test
{
protected:
    void SetUp() override
    {
        VisibilityReceiver::Log().clear();
        savedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        Level().shadowProjection = 0;
        Level().shadowDistance = 30.0f;
        camera->SetFov(90.0f);
        camera->SetNear(1.0f);
        camera->SetFar(50.0f);
    }
    void TearDown() override
    {
        for (ShadowLight& light : lights)
            DeleteGameObjectTree(light.gameObject);
        DestroySceneObjects(objects);
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            DeleteObjectInternal(*it);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, savedQuality);
        DeleteObjectInternal(quality);
        VisibilityReceiver::Log().clear();
    }
    QualitySetting& Level() { return quality->GetCurrentMutable(); }
    SceneObject& Add(const char* name, const Vector3f& position, int32_t layer = 0)
    {
        objects.push_back(MakeSceneObject(name, position, layer));
        return objects.back();
    }
    // Directional lights shine straight down unless told otherwise.
    Light& AddLight(int32_t type, const Vector3f& position, const Quaternionf& rotation = Down())
    {
        ShadowLight made;
        made.gameObject = NewGameObject("light");
        made.light = NewObject<Light>();
        made.light->Reset();
        made.light->SetType(type);
        made.gameObject->AttachComponent(*made.light);
        made.light->PostLoad(kPostLoadDefault);
        GetTransform(*made.gameObject)->SetPosition(position);
        GetTransform(*made.gameObject)->SetRotation(rotation);
        lights.push_back(made);
        return *made.light;
    }
    static Quaternionf Down() { return AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2); }
    Shader* NewShader(const char* text)
    {
        ShaderLang::InstallDeviceValueLookups();
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text));
        assets.push_back(shader);
        return shader;
    }
    Material* NewMaterial(Shader* shader)
    {
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        assets.push_back(material);
        return material;
    }
    const ShadowCullData& Cull()
    {
        results = std::make_unique<CullResults>();
        camera->Cull(*results);
        EXPECT_NE(nullptr, results->shadowCullData);
        return *static_cast<const ShadowCullData*>(results->shadowCullData);
    }
    static std::string NameOf(const SceneNode& node)
    {
        return static_cast<Renderer*>(node.renderer)->GetGameObject().GetName();
    }
    std::vector<std::string> Casters(const Light& light, bool excludeLightmapped = false)
    {
        const ShadowCullData& data = Cull();
        CullingOutput output;
        AllocateCullingOutputLists(results->parameters.nodeLists, output);
        CullShadowCasters(light, data, excludeLightmapped, output);
        std::vector<std::string> names;
        for (int k = 0; k < kCullingNodeListCount; ++k)
            for (int32_t i = 0; i < output.lists[k].size; ++i)
                names.push_back(NameOf(results->parameters.nodeLists[k].nodes[output.lists[k].indices[i]]));
        FreeCullingOutputLists(output);
        std::sort(names.begin(), names.end());
        return names;
    }

    TestCamera camera;
    std::unique_ptr<CullResults> results;
    std::deque<SceneObject> objects;
    std::vector<ShadowLight> lights;
    std::vector<Object*> assets;
    QualitySettings* quality = nullptr;
    Object* savedQuality = nullptr;
};
} // namespace

TEST_F(ShadowCulling, TheCamerasCullingFillsTheBlockFromTheCameraAndTheQualityLevel)
{
    Level().shadowDistance = 10.0f;
    const ShadowCullData& data = Cull();
    EXPECT_EQ(&*camera, data.camera);
    EXPECT_EQ(&results->parameters, data.cullingParameters);
    EXPECT_EQ(nullptr, data.occlusionCullResults);
    EXPECT_FLOAT_EQ(10.0f, data.shadowDistance);
    EXPECT_FLOAT_EQ(1.0f, data.projectionNear);
    EXPECT_FLOAT_EQ(50.0f, data.projectionFar);
    EXPECT_FLOAT_EQ(0.2f, data.shadowDistanceOverProjectionFar);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -1), data.viewDirection, 1e-6f));
    EXPECT_FLOAT_EQ(0.0f, data.forwardBaseDistance);
    EXPECT_EQ(camera->GetScreenViewportRect(false).width, data.viewportWidth);
    EXPECT_EQ(camera->GetScreenViewportRect(false).height, data.viewportHeight);
    // Near at the near clip; far at the shadow distance, and at the far clip for the view planes.
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -1), data.shadowPlanes[4].normal, 1e-6f));
    EXPECT_FLOAT_EQ(-1.0f, data.shadowPlanes[4].distance);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 1), data.shadowPlanes[5].normal, 1e-6f));
    EXPECT_FLOAT_EQ(10.0f, data.shadowPlanes[5].distance);
    EXPECT_FLOAT_EQ(50.0f, data.viewPlanes[5].distance);
    EXPECT_TRUE(VectorsNear(Vector3f(kHalf, 0, -kHalf), data.shadowPlanes[0].normal, 1e-5f));
    // A plain perspective from the camera's position: the culling matrix is the camera's.
    EXPECT_TRUE(CompareApproximately(data.cameraViewProjection, data.cullingViewProjection, 1e-6f));
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToClipMatrix(), data.cameraViewProjection, 1e-6f));
    // Close fit: no sphere.
    EXPECT_FALSE(data.shadowSphereValid);
    EXPECT_FLOAT_EQ(1e15f, data.shadowSphereRadius);

    // Stable fit: factor 0.4 * (1 - 90/180) = 0.2, centre 2 units ahead, radius 8.
    Level().shadowProjection = 1;
    const ShadowCullData& stable = Cull();
    EXPECT_TRUE(stable.shadowSphereValid);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -2), stable.shadowSphereCenter, 1e-5f));
    EXPECT_FLOAT_EQ(8.0f, stable.shadowSphereRadius);
    EXPECT_FLOAT_EQ(64.0f, stable.shadowSphereRadiusSqr);

    // Culling without the request leaves no block.
    CullResults plain;
    CullingOptions options;
    options.camera = &*camera;
    camera->CustomCull(options, plain);
    EXPECT_EQ(nullptr, plain.shadowCullData);
}

TEST_F(ShadowCulling, AProjectionNotSeenFromTheCameraCullsWithThePlainOne)
{
    // An off-centre frustum still has its apex at the camera: kept.
    Matrix4x4f offCentre;
    offCentre.SetFrustum(0.5f, 2.5f, -1.0f, 1.0f, 1.0f, 50.0f);
    camera->SetProjectionMatrix(offCentre);
    const ShadowCullData& kept = Cull();
    EXPECT_TRUE(CompareApproximately(offCentre, kept.cullingViewProjection, 1e-6f));

    // A projection whose apex sits 3 units to the side of the camera.
    Matrix4x4f shifted;
    shifted.SetPerspective(90.0f, 1.0f, 1.0f, 50.0f);
    shifted.Translate(Vector3f(3, 0, 0));
    camera->SetProjectionMatrix(shifted);
    const ShadowCullData& data = Cull();
    Matrix4x4f plain;
    camera->GetImplicitProjectionMatrix(1.0f, 50.0f, plain);
    EXPECT_TRUE(CompareApproximately(shifted, data.cameraViewProjection, 1e-6f));
    EXPECT_TRUE(CompareApproximately(plain, data.cullingViewProjection, 1e-5f));
    Matrix4x4f product;
    MultiplyMatrices4x4(data.cullingViewProjection, data.clipToWorld, product);
    EXPECT_TRUE(product.IsIdentity(1e-4f));
}

TEST_F(ShadowCulling, CasterPlanesOfALightShiningDownOnACameraLookingAtTheHorizon)
{
    // Worked by hand: the bottom plane faces the light; the silhouette edges left-bottom and
    // bottom-right give vertical planes through them (the left and right planes); the near and far
    // edges along the bottom give the near plane and the far plane at the shadow distance. Nothing
    // bounds the casters above the frustum, towards the light.
    Level().shadowDistance = 10.0f;
    const ShadowCullData& data = Cull();
    ShadowCasterPlanes planes;
    const bool none[6] = {};
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, kLightDirectional, Vector3f(0, -1, 0), planes,
                                none);
    EXPECT_TRUE(PlanesNear({Plane(0, kHalf, -kHalf, 0), Plane(kHalf, 0, -kHalf, 0), Plane(-kHalf, 0, -kHalf, 0),
                            Plane(0, 0, -1, -1), Plane(0, 0, 1, 10)},
                           planes));

    // The convenience form reads the light's transform (whose rotation is not exactly the one
    // above: planes parallel to the light then count as facing it or not by rounding).
    Light& light = AddLight(kLightDirectional, Vector3f(0, 10, 0));
    EXPECT_TRUE(VectorsNear(Vector3f(0, -1, 0), light.GetWorldDirection(), 1e-6f));
    ShadowCasterPlanes fromLight;
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, light, fromLight);
    ShadowCasterPlanes fromVector;
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, kLightDirectional, light.GetWorldDirection(),
                                fromVector, none);
    EXPECT_TRUE(PlanesNear(std::vector<Plane>(fromVector.planes, fromVector.planes + fromVector.count), fromLight));
}

TEST_F(ShadowCulling, APointLightOnAFrustumPlaneLeavesThatPlaneOutOfEveryEdge)
{
    Level().shadowDistance = 10.0f;
    const ShadowCullData& data = Cull();
    ShadowCasterPlanes planes;
    const bool none[6] = {};
    // On the near plane, left of the left plane: the left plane drops out; the near plane stays
    // (the light lies on it) but makes no edge with the left plane.
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, kLightPoint, Vector3f(-5, 0, -1), planes, none);
    ASSERT_EQ(8, planes.count);
    EXPECT_TRUE(VectorsNear(data.shadowPlanes[1].normal, planes.planes[0].normal, 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -1), planes.planes[3].normal, 1e-6f));
    EXPECT_FLOAT_EQ(-1.0f, planes.planes[3].distance);
    // Every edge plane holds the light.
    for (int32_t i = 5; i < planes.count; ++i)
        EXPECT_NEAR(0.0f, planes.planes[i].GetDistanceToPoint(Vector3f(-5, 0, -1)), 1e-4f) << i;

    // Excluded planes are neither emitted nor start an edge.
    ShadowCasterPlanes some;
    const bool sides[6] = {true, true, true, true, false, false};
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, kLightPoint, Vector3f(-5, 0, -1), some, sides);
    EXPECT_EQ(3, some.count); // near, far, and the far plane's edge with the left plane
}

TEST_F(ShadowCulling, DirectionalCastersInsideTheSweptVolumeAndThroughTheNodeTests)
{
    Add("Inside", Vector3f(0, 0, -5));
    Add("Above", Vector3f(0, 20, -5));
    Add("Below", Vector3f(0, -20, -5));
    Add("Left", Vector3f(-20, 0, -5));
    Add("Beyond", Vector3f(0, 0, -40));
    Add("Behind", Vector3f(0, 0, 5));
    Add("NoShadows", Vector3f(1, 0, -5)).renderer->SetCastShadows(false);
    Add("Lightmapped", Vector3f(2, 0, -5)).renderer->SetLightmapIndex(3);
    Add("LightMasked", Vector3f(-1, 0, -5), 5);
    Add("CameraMasked", Vector3f(-2, 0, -5), 6);
    camera->SetCullingMask(~(1u << 6));
    Light& light = AddLight(kLightDirectional, Vector3f(0, 10, 0));
    light.SetCullingMask(~(1u << 5));
    EXPECT_EQ((std::vector<std::string>{"Above", "Inside", "Lightmapped"}), Casters(light));
    EXPECT_EQ((std::vector<std::string>{"Above", "Inside"}), Casters(light, true));
}

TEST_F(ShadowCulling, LayerCullDistancesBoundCasters)
{
    Add("Near", Vector3f(0, 0, -8), 2);
    Add("Far", Vector3f(0, 0, -20), 2);
    Add("OtherLayer", Vector3f(0, 0, -20), 1);
    camera.SetLayerCullDistance(2, 10.0f);
    Light& light = AddLight(kLightDirectional, Vector3f(0, 10, 0));
    EXPECT_EQ((std::vector<std::string>{"Near", "OtherLayer"}), Casters(light));
    camera->SetLayerCullSpherical(true);
    EXPECT_EQ((std::vector<std::string>{"Near", "OtherLayer"}), Casters(light));

    // The test itself: a box reaching back inside the distance along the view is kept in planar
    // mode; radial mode measures its centre.
    SceneObject& far = objects[1];
    const SceneNode node = *GetSceneHooks().getNode(far.renderer->GetSceneHandle());
    const AABB reaching(Vector3f(0, 0, -20), Vector3f(1, 1, 10.5f));
    EXPECT_FALSE(IsShadowCasterCandidate(node, Cull(), false, ~0u, reaching));
    camera->SetLayerCullSpherical(false);
    EXPECT_TRUE(IsShadowCasterCandidate(node, Cull(), false, ~0u, reaching));
    EXPECT_FALSE(IsShadowCasterCandidate(node, Cull(), false, ~(1u << 2), reaching));
}

TEST_F(ShadowCulling, CastersBeyondTheFarClipTowardsALightFacingTheCamera)
{
    // The light travels towards the camera: the volume reaches back past the far clip.
    Add("BeyondFar", Vector3f(0, 0, -60));
    Add("Inside", Vector3f(0, 0, -5));
    Add("WideBeyond", Vector3f(40, 0, -60));
    Light& light = AddLight(kLightDirectional, Vector3f(0, 0, -100), Quaternionf::identity());
    EXPECT_EQ((std::vector<std::string>{"BeyondFar", "Inside"}), Casters(light));
}

TEST_F(ShadowCulling, PointAndSpotLightsKeepCastersTheyReach)
{
    Add("Near", Vector3f(0, 0, -6));
    Add("OutOfRange", Vector3f(0, 0, -9.5f));
    Add("Between", Vector3f(0, 10, -5));
    Add("PastTheLight", Vector3f(0, 30, -5));
    Add("Side", Vector3f(3, 0, -5));
    Light& point = AddLight(kLightPoint, Vector3f(0, 0, -5));
    point.SetRange(3.0f);
    EXPECT_EQ((std::vector<std::string>{"Near", "Side"}), Casters(point));

    // A point light above the frustum: casters between it and the view, none beyond it.
    point.SetRange(100.0f);
    GetTransform(*lights.back().gameObject)->SetPosition(Vector3f(0, 20, -5));
    EXPECT_EQ((std::vector<std::string>{"Between", "Near", "OutOfRange", "Side"}), Casters(point));

    // A spot light 5 above (0, 0, -5) shining down with a 30 degree cone: the box below it only.
    Add("Below", Vector3f(0, 0, -5));
    Light& spot = AddLight(kLightSpot, Vector3f(0, 5, -5));
    spot.SetSpotAngle(30.0f);
    spot.SetRange(10.0f);
    EXPECT_EQ((std::vector<std::string>{"Below", "Near"}), Casters(spot));

    // Area lights take every node inside their planes.
    Light& area = AddLight(kLightArea, Vector3f(0, 0, -5));
    EXPECT_EQ((std::vector<std::string>{"Below", "Near", "OutOfRange", "Side"}), Casters(area));
}

TEST_F(ShadowCulling, CollectingMakesAnEntryPerCasterMaterialAndARangePerRenderer)
{
    Shader* caster = NewShader(kCasterShaderText);
    Shader* plain = NewShader(kPlainShaderText);
    ASSERT_NE(nullptr, caster->GetShadowCasterPassToUse(caster->GetActiveSubShaderIndex()));
    ASSERT_EQ(nullptr, plain->GetShadowCasterPassToUse(plain->GetActiveSubShaderIndex()));
    Material* casting = NewMaterial(caster);
    Material* notCasting = NewMaterial(plain);

    SceneObject& three = Add("Three", Vector3f(0, 0, -5));
    three.renderer->SetMaterialCount(4);
    three.renderer->SetMaterial(PPtr<Material>(casting), 0);
    three.renderer->SetMaterial(PPtr<Material>(notCasting), 1);
    three.renderer->SetMaterial(PPtr<Material>(casting), 2);
    // Slot 3 is empty.
    SceneObject& above = Add("Above", Vector3f(0, 20, -5));
    above.renderer->SetMaterialCount(1);
    above.renderer->SetMaterial(PPtr<Material>(casting), 0);
    SceneObject& none = Add("NoCasterPass", Vector3f(1, 0, -5));
    none.renderer->SetMaterialCount(1);
    none.renderer->SetMaterial(PPtr<Material>(notCasting), 0);

    Light& light = AddLight(kLightDirectional, Vector3f(0, 10, 0));
    const ShadowCullData& data = Cull();
    CullingOutput output;
    AllocateCullingOutputLists(results->parameters.nodeLists, output);
    CullShadowCasters(light, data, false, output);
    MinMaxAABB bounds;
    dynamic_array<ShadowCasterRange> ranges(kMemTempAlloc);
    dynamic_array<ShadowCasterEntry> entries(kMemTempAlloc);
    CollectShadowCasters(light, data, output, bounds, ranges, entries);
    FreeCullingOutputLists(output);

    EXPECT_GE(ranges.capacity(), 64u);
    EXPECT_GE(entries.capacity(), 64u);
    ASSERT_EQ(2u, ranges.size());
    std::vector<std::string> names;
    for (const ShadowCasterRange& range : ranges)
        names.push_back(NameOf(*range.node));
    const size_t t = names[0] == "Three" ? 0 : 1;
    EXPECT_EQ("Three", names[t]);
    EXPECT_EQ("Above", names[1 - t]);
    const ShadowCasterRange& r = ranges[t];
    EXPECT_EQ(2, r.endCaster - r.firstCaster);
    EXPECT_EQ(1u, r.cascadeMask);
    EXPECT_EQ(0, entries[(size_t)r.firstCaster].subMeshIndex);
    EXPECT_EQ(2, entries[(size_t)r.firstCaster + 1].subMeshIndex);
    EXPECT_EQ(caster, entries[(size_t)r.firstCaster].shader);
    EXPECT_EQ(casting, entries[(size_t)r.firstCaster].material);
    EXPECT_EQ(Vector3f(0, 0, -5), r.worldAABB->GetCenter());
    // Only the casters the camera sees grow the bounds: the box above the view does not.
    EXPECT_TRUE(VectorsNear(Vector3f(-0.5f, -0.5f, -5.5f), bounds.GetMin(), 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(1.5f, 0.5f, -4.5f), bounds.GetMax(), 1e-6f));

    // A replacement shader without a tag draws every material with it; one without a caster pass
    // draws nothing.
    ShadowCullData replaced = data;
    replaced.replacementShader = plain;
    ranges.clear();
    entries.clear();
    AllocateCullingOutputLists(results->parameters.nodeLists, output);
    CullShadowCasters(light, replaced, false, output);
    CollectShadowCasters(light, replaced, output, bounds, ranges, entries);
    FreeCullingOutputLists(output);
    EXPECT_EQ(0u, ranges.size());
    replaced.replacementShader = caster;
    AllocateCullingOutputLists(results->parameters.nodeLists, output);
    CullShadowCasters(light, replaced, false, output);
    CollectShadowCasters(light, replaced, output, bounds, ranges, entries);
    FreeCullingOutputLists(output);
    EXPECT_EQ(3u, ranges.size());
    EXPECT_EQ(5u, entries.size());
}

TEST_F(ShadowCulling, CascadeMasks)
{
    Level().shadowDistance = 10.0f;
    const ShadowCullData& data = Cull();
    const Quaternionf down = Down();
    const Vector3f direction = RotateVectorByQuat(down, Vector3f(0, 0, 1));
    const AABB boxes[] = {AABB(Vector3f(0, 0, -3), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0, 0, -7), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0, 0, -5), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(20, 0, -10), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0, 0, -4), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(0, -50, -10), Vector3f(0.5f, 0.5f, 0.5f))};
    dynamic_array<ShadowCasterRange> ranges(kMemTempAlloc);
    const auto reset = [&] {
        ranges.clear();
        for (const AABB& box : boxes)
            ranges.push_back(ShadowCasterRange{nullptr, &box, 0, 1, 1u});
    };
    const auto masks = [&] {
        std::vector<uint32_t> out;
        for (const ShadowCasterRange& range : ranges)
            out.push_back(range.cascadeMask);
        return out;
    };

    // Close fit with one cascade: nothing to do.
    ShadowCascadeSplit one[1];
    one[0].valid = true;
    one[0].nearDistance = 1.0f;
    one[0].farDistance = 10.0f;
    reset();
    ComputeCascadeCasterMasks(ranges, one, 1, down, direction, data);
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 1, 1, 1}), masks());

    // Two cascades split at 5: the near one ends at depth 5, the far one starts there.
    ShadowCascadeSplit two[2];
    two[0].valid = two[1].valid = true;
    two[0].nearDistance = 1.0f;
    two[0].farDistance = two[1].nearDistance = 5.0f;
    two[1].farDistance = 10.0f;
    reset();
    ComputeCascadeCasterMasks(ranges, two, 2, down, direction, data);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 2, 1, 2}), masks());

    // An invalid cascade keeps its bit (it is never drawn).
    two[1].valid = false;
    reset();
    ComputeCascadeCasterMasks(ranges, two, 2, down, direction, data);
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 3, 2, 3, 2}), masks());

    // Stable fit with one cascade: the sphere (0, 0, -10) radius 8 seen along the light; a caster
    // far to the side gets mask 0 and is not drawn, depth along the light does not count.
    Level().shadowProjection = 1;
    one[0].sphereCenter = Vector3f(0, 0, -10);
    one[0].sphereRadius = 8.0f;
    reset();
    ComputeCascadeCasterMasks(ranges, one, 1, down, direction, data);
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 0, 1, 1}), masks());
    // Radius 5: the box at depth 3 is 7 away, more than 5 plus its half diagonal.
    one[0].sphereRadius = 5.0f;
    reset();
    ComputeCascadeCasterMasks(ranges, one, 1, down, direction, data);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1, 0, 0, 1}), masks());
}

TEST_F(ShadowCulling, CascadeCountsOutsideOneToFourAreClamped)
{
    Level().shadowDistance = 10.0f;
    const ShadowCullData& data = Cull();
    const Quaternionf down = Down();
    const Vector3f direction = RotateVectorByQuat(down, Vector3f(0, 0, 1));
    ShadowCascadeSplit four[4];
    const float borders[5] = {1.0f, 2.5f, 5.0f, 7.5f, 10.0f};
    for (int i = 0; i < 4; ++i)
    {
        four[i].valid = true;
        four[i].nearDistance = borders[i];
        four[i].farDistance = borders[i + 1];
    }
    const AABB box(Vector3f(0, 0, -4), Vector3f(0.5f, 0.5f, 0.5f));
    dynamic_array<ShadowCasterRange> ranges(kMemTempAlloc);
    ranges.push_back(ShadowCasterRange{nullptr, &box, 0, 1, 1u});
    // A count from a damaged quality level reads four records at most.
    ComputeCascadeCasterMasks(ranges, four, 9, down, direction, data);
    EXPECT_EQ(2u, ranges[0].cascadeMask);
    ranges[0].cascadeMask = 1u;
    ComputeCascadeCasterMasks(ranges, four, -3, down, direction, data);
    EXPECT_EQ(1u, ranges[0].cascadeMask);
}
