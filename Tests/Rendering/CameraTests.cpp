// The camera on the null device: defaults, consistency checks, the resolved rendering path, pixel
// rectangles and their rounding, conversions between screen and world against the formulas, the
// built-in values it sets, the render guard and what a standalone render puts back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Objects/ObjectTestSupport.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Support/LogCapture.h"
#include "Support/MathNear.h"

namespace
{
// Owns what the tests create: cameras made by AddCamera go into m_GameObjects with their game
// object, and loose objects have to be pushed into m_Objects by the test. TearDown deletes both
// lists.
class CameraTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterModule_Rendering();
        // Read before the manager is initialised; afterwards the pointer is set either way and no
        // longer tells whether this suite made it. A manager that was there before is left alone
        // at the end.
        s_MadeRenderManager = GetRenderManagerPtr() == nullptr;
        InitializeRenderManager();
    }
    // The render manager goes again, so later tests start without one, as in a process of their own.
    static void TearDownTestSuite()
    {
        if (s_MadeRenderManager)
            CleanupRenderManager();
    }
    static inline bool s_MadeRenderManager = false;
    void SetUp() override
    {
        // Hooks left by an earlier test are dropped, and the window returns to 640 x 480. Many
        // expected values below rest on that size and its aspect of 4/3.
        GetSceneHooks() = SceneHooks();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
        {
            // The camera is switched off while its game object is still whole, and the tree is
            // deleted after that.
            if (Camera* camera = static_cast<Camera*>(gameObject->QueryComponentExactType(ClassID_Camera)))
                camera->SetEnabled(false);
            DeleteGameObjectTree(gameObject);
        }
        // Loose objects such as a target texture go after the cameras that may still refer to
        // them.
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        // Render leaves its camera as the current one, so the manager could otherwise keep a
        // pointer to a deleted camera into the next test.
        GetRenderManager().SetCurrentCamera(nullptr);
    }
    // Builds a camera in loading order: defaults, attachment, then PostLoad. With a listener
    // pointer given, a script component is attached first and returned through it, so the test can
    // watch the messages the camera sends. The game object owns both components.
    Camera* AddCamera(const Vector3f& position = Vector3f::zero, TestScriptLike** listener = nullptr)
    {
        GameObject* gameObject = NewGameObject("camera");
        m_GameObjects.push_back(gameObject);
        if (listener != nullptr)
        {
            *listener = NewObject<TestScriptLike>();
            gameObject->AttachComponent(**listener);
        }
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        gameObject->AttachComponent(*camera);
        camera->PostLoad(kPostLoadDefault);
        GetTransform(*gameObject)->SetPosition(position);
        return camera;
    }
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

Vector4f BuiltinVector(const char* name)
{
    int number = -1;
    // An unknown name is reported and then answered with zeros, so the table is never indexed with
    // -1.
    EXPECT_TRUE(IsBuiltinVectorParam(name, number)) << name;
    return number >= 0 ? GetGfxDevice().GetBuiltinParamValues().vectors[number] : Vector4f(0, 0, 0, 0);
}
} // namespace

TEST_F(CameraTest, ANewCameraHasTheDefaultsAndTheWindowsAspectOnceAdded)
{
    // This camera is never attached to a game object, so its aspect stays at 1. The one from
    // AddCamera takes 640 / 480 from the window.
    Camera* fresh = NewObject<Camera>();
    fresh->Reset();
    m_Objects.push_back(fresh);
    EXPECT_EQ(Camera::kClearSkybox, fresh->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(49.0f / 255, 77.0f / 255, 121.0f / 255, 5.0f / 255), fresh->GetBackgroundColor());
    EXPECT_EQ(Rectf(0, 0, 1, 1), fresh->GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(0.3f, fresh->GetNear());
    EXPECT_FLOAT_EQ(1000.0f, fresh->GetFar());
    EXPECT_FLOAT_EQ(60.0f, fresh->GetFov());
    EXPECT_FLOAT_EQ(5.0f, fresh->GetOrthographicSize());
    EXPECT_EQ(-1, fresh->GetRenderingPath());
    EXPECT_EQ(0xFFFFFFFFu, fresh->GetCullingMask());
    EXPECT_EQ(0xFFFFFFFFu, fresh->GetEventMask());
    EXPECT_TRUE(fresh->GetOcclusionCulling());
    EXPECT_FALSE(fresh->GetHDR());
    EXPECT_FLOAT_EQ(1.0f, fresh->GetAspect());
    Camera* added = AddCamera();
    EXPECT_FLOAT_EQ(640.0f / 480.0f, added->GetAspect());
}

TEST_F(CameraTest, ConsistencyClampsThePathAndPushesTheClipPlanesApart)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn, nearOut, farOut;
        int32_t pathIn, pathOut;
    };
    // In the first case the perspective near plane is raised from 0 to 0.01, and far, no longer
    // beyond it, moves to near + 0.01 = 0.02. An orthographic camera may keep a negative near
    // plane, so -5 stays and far becomes -4.99. Paths are held to -1..2, which turns 7 into 2 and
    // -3 into -1. The last case is already consistent and comes through unchanged.
    const Case cases[] = {
        {false, 0.0f, 0.0f, 0.01f, 0.02f, 7, 2},
        {true, -5.0f, -10.0f, -5.0f, -4.99f, -3, -1},
        {false, 1.0f, 500.0f, 1.0f, 500.0f, 1, 1},
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewObject<Camera>();
        m_Objects.push_back(camera);
        camera->Reset();
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearIn);
        camera->SetFar(c.farIn);
        camera->SetRenderingPath(c.pathIn);
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearOut, camera->GetNear());
        EXPECT_FLOAT_EQ(c.farOut, camera->GetFar());
        EXPECT_EQ(c.pathOut, camera->GetRenderingPath());
    }
}

TEST_F(CameraTest, RenderingPathResolvesByDeviceAndProjection)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // caps refers to the device's global capabilities, so a copy is kept and written back at the
    // end together with the render texture switch. The checks are EXPECTs, which let a failing
    // test still reach that restore.
    const GraphicsCaps saved = caps;
    const bool renderTextures = RenderTexture::IsEnabled();
    caps.supportsDeferredLighting = true;
    RenderTexture::SetEnabled(true);
    Camera* camera = AddCamera();
    camera->SetRenderingPath(2);
    struct Case
    {
        bool orthographic;
        int shaderLevel;
        RenderingPath expected;
    };
    // Read back after the switch was set: if the device keeps render textures off, the deferred
    // path is not to be had and forward is expected instead.
    const bool deferredAvailable = RenderTexture::IsEnabled();
    // The camera asks for path 2 throughout. An orthographic projection rules out deferred and
    // drops it to forward, and shader level 10 drops it further to vertex lit.
    const Case cases[] = {{false, 30, deferredAvailable ? kRenderPathDeferredLighting : kRenderPathForward},
                          {true, 30, kRenderPathForward},
                          {true, 10, kRenderPathVertexLit}};
    for (const Case& c : cases)
    {
        caps.graphicsShaderLevel = c.shaderLevel;
        camera->SetOrthographic(c.orthographic);
        EXPECT_EQ(c.expected, camera->GetActualRenderingPath()) << c.orthographic << " " << c.shaderLevel;
    }
    camera->SetRenderingPath(0);
    EXPECT_EQ(kRenderPathVertexLit, camera->GetActualRenderingPath());
    caps = saved;
    RenderTexture::SetEnabled(renderTextures);
}

TEST_F(CameraTest, PixelRectangleScalesClampsAndFollowsTheWindowOrigin)
{
    GetRenderManager().SetWindowRect(Rectf(10, 20, 800, 600));
    Camera* camera = AddCamera();
    struct Case
    {
        Rectf viewport;
        bool ignoreOrigin;
        Rectf expected;
    };
    // The rectangle is scaled by the window size, cut to the window, and shifted by the origin
    // last. (0.5, 0.5, 1, 1) scales to (400, 300, 800, 600) and is cut to 400 x 300; with the
    // origin (10, 20) it then starts at (410, 320). At x = -0.5 the right edge stays at 400, so
    // the part left of the window is lost from the width.
    const Case cases[] = {
        {Rectf(0.5f, 0.5f, 1, 1), true, Rectf(400, 300, 400, 300)},
        {Rectf(0.5f, 0.5f, 1, 1), false, Rectf(410, 320, 400, 300)},
        {Rectf(-0.5f, 0, 1, 1), true, Rectf(0, 0, 400, 600)},
        {Rectf(0, 0, 0, 0), true, Rectf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(c.expected, camera->GetScreenViewportRect(c.ignoreOrigin));
    }
    // A zero-height rectangle gives the aspect 1.
    EXPECT_FLOAT_EQ(1.0f, camera->GetAspect());
    // The inverse divides by the window size and takes no account of its origin: 200 / 800 = 0.25,
    // where subtracting the 10 first would give 0.2375.
    camera->SetScreenViewportRect(Rectf(200, 150, 400, 300));
    EXPECT_EQ(Rectf(0.25f, 0.25f, 0.5f, 0.5f), camera->GetNormalizedViewportRect());
}

TEST_F(CameraTest, RectfToRectIntRoundsEdgesSoNeighboursShareThem)
{
    struct Case
    {
        Rectf in;
        RectInt out;
    };
    // The edges are rounded and the size is their difference; the size is not rounded by itself.
    // In the first case x runs from 0.4 to 10.6, which gives 0 to 11, and y from 0.6 to 10.1,
    // which gives 1 to 10, hence a height of 9. Halves go up, also below zero: -1.5 becomes -1 and
    // 319.5 becomes 320, so two rectangles that meet at 319.5 share the column.
    const Case cases[] = {
        {Rectf(0.4f, 0.6f, 10.2f, 9.5f), RectInt(0, 1, 11, 9)},
        {Rectf(0, 0, 640, 480), RectInt(0, 0, 640, 480)},
        {Rectf(-0.6f, -1.5f, 2.0f, 3.0f), RectInt(-1, -1, 2, 3)},
        {Rectf(319.5f, 0, 320.5f, 0.49f), RectInt(320, 0, 320, 0)},
        // Damaged values: NaN edges count as 0, far edges are held at 2^29.
        {Rectf(NAN, 10, 20, NAN), RectInt(0, 10, 0, -10)},
        {Rectf(-INFINITY, 0, INFINITY, 1e30f), RectInt(-536870912, 0, 536870912, 536870912)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, RectfToRectInt(c.in)) << c.in.x << "," << c.in.y << "," << c.in.width << "," << c.in.height;
}

TEST_F(CameraTest, WorldAndScreenPointsFollowThePerspectiveFormulas)
{
    Camera* camera = AddCamera();
    // Looking down world +z: camera space flips z, so x stays x.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    // With a field of view of 60 degrees, t is the tangent of half the angle, so z * t is half the
    // visible height at distance z, and times the aspect half the width.
    const float aspect = 640.0f / 480.0f;
    struct Case
    {
        Vector3f world;
    };
    const Vector3f points[] = {Vector3f(0, 0, 5), Vector3f(1, 0.5f, 5), Vector3f(-2, 3, 10), Vector3f(0.3f, -0.2f, 1)};
    for (const Vector3f& p : points)
    {
        bool inFront = false;
        const Vector3f s = camera->WorldToScreenPoint(p, &inFront);
        EXPECT_TRUE(inFront);
        // Half the window size times 1 plus the position in -1..1. For the point (1, 0.5, 5), x is
        // 320 * (1 + 1 / 3.849), about 403.1, and y is 240 * (1 + 0.5 / 2.887), about 281.6.
        const float x = 320.0f * (1.0f + p.x / (p.z * t * aspect));
        const float y = 240.0f * (1.0f + p.y / (p.z * t));
        EXPECT_NEAR(x, s.x, 1e-3f);
        EXPECT_NEAR(y, s.y, 1e-3f);
        // The screen z is the distance along the view axis in world units, not a 0..1 depth, and
        // ScreenToWorldPoint needs it in that form to find the way back.
        EXPECT_NEAR(p.z, s.z, 1e-4f);
        // And back.
        const Vector3f w = camera->ScreenToWorldPoint(s);
        EXPECT_NEAR(p.x, w.x, 1e-3f);
        EXPECT_NEAR(p.y, w.y, 1e-3f);
        EXPECT_NEAR(p.z, w.z, 1e-3f);
    }
    // Behind the camera: still coordinates, with a negative distance.
    bool inFront = false;
    EXPECT_NEAR(-5.0f, camera->WorldToScreenPoint(Vector3f(0, 0, -5), &inFront).z, 1e-4f);
    // The flag is set for a point behind the camera too, so the sign of z is what tells front from
    // back.
    EXPECT_TRUE(inFront);
    // z = near lies on the near plane; z = 0 is the camera position.
    EXPECT_NEAR(0.3f, camera->ScreenToWorldPoint(Vector3f(320, 240, 0.3f)).z, 1e-5f);
    EXPECT_TRUE(VectorsNear(Vector3f::zero, camera->ScreenToWorldPoint(Vector3f(100, 50, 0)), 1e-5f));
    // Viewport points are fractions of the pixel rectangle.
    EXPECT_TRUE(VectorsNear(Vector3f(160, 360, 2), camera->ViewportToScreenPoint(Vector3f(0.25f, 0.75f, 2)), 1e-4f));
    EXPECT_TRUE(VectorsNear(Vector3f(0.25f, 0.75f, 2), camera->ScreenToViewportPoint(Vector3f(160, 360, 2)), 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(0.5f, 0.5f, 5), camera->WorldToViewportPoint(Vector3f(0, 0, 5)), 1e-5f));
}

TEST_F(CameraTest, OrthographicPointsMoveAlongTheViewAxis)
{
    Camera* camera = AddCamera(Vector3f(1, 2, 0));
    camera->SetOrthographic(true);
    const float aspect = 640.0f / 480.0f;
    const Vector3f s = camera->WorldToScreenPoint(Vector3f(3, 4, 7));
    // The orthographic size 5 is half the visible height. The point lies 2 to the right of the
    // camera and 2 above it, which gives 320 * 1.3 = 416 and 240 * 1.4 = 336 at whatever depth.
    EXPECT_NEAR(320.0f * (1.0f + 2.0f / (5.0f * aspect)), s.x, 1e-3f);
    EXPECT_NEAR(240.0f * (1.0f + 2.0f / 5.0f), s.y, 1e-3f);
    EXPECT_NEAR(7.0f, s.z, 1e-4f);
    // The same pixel with another depth changes z alone; in a perspective view x and y would move
    // as well.
    const Vector3f w = camera->ScreenToWorldPoint(Vector3f(s.x, s.y, 2.5f));
    EXPECT_TRUE(VectorsNear(Vector3f(3, 4, 2.5f), w, 1e-3f));
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneOrFallBackForASingularCamera)
{
    Camera* camera = AddCamera(Vector3f(0, 0, -2));
    const Camera::Ray centre = camera->ScreenPointToRay(Vector3f(320, 240, 0));
    // The camera stands at z = -2 and the near plane 0.3 in front of it, so the ray starts at -1.7
    // and not at the camera.
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -1.7f), centre.origin, 1e-4f));
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 1), centre.direction, 1e-5f));
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    const Camera::Ray top = camera->ViewportPointToRay(Vector3f(0.5f, 1.0f, 0));
    EXPECT_TRUE(VectorsNear(Normalize(Vector3f(0, t, 1)), top.direction, 1e-4f));
    // A zero matrix cannot be inverted: the ray starts at the camera and points along +z.
    Matrix4x4f zero;
    zero.SetZero();
    camera->SetProjectionMatrix(zero);
    const Camera::Ray fallback = camera->ScreenPointToRay(Vector3f(10, 10, 0));
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -2), fallback.origin, 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 1), fallback.direction, 1e-6f));
}

TEST_F(CameraTest, ACustomProjectionStaysUntilResetAndGivesItsClipPlanes)
{
    Camera* camera = AddCamera();
    Matrix4x4f custom;
    custom.SetPerspective(90.0f, 1.0f, 2.0f, 50.0f);
    camera->SetProjectionMatrix(custom);
    // Has no effect on the matrix while a custom projection is set, but the value is stored and
    // used after the reset.
    camera->SetFov(20.0f);
    EXPECT_TRUE(CompareApproximately(custom, camera->GetProjectionMatrix(), 1e-6f));
    // The clip planes are worked out from the custom matrix, so they read 2 and 50 and not the
    // camera's own 0.3 and 1000.
    EXPECT_NEAR(2.0f, camera->GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(50.0f, camera->GetProjectionFar(), 1e-2f);
    // Off-centre (m[8] not 0): the stored values.
    custom.Get(0, 2) = 0.25f;
    camera->SetProjectionMatrix(custom);
    EXPECT_FLOAT_EQ(1000.0f, camera->GetProjectionFar());
    // Goes back to a matrix built from the stored settings: the 20 degrees set earlier, the
    // window's aspect and the default clip planes.
    camera->ResetProjectionMatrix();
    Matrix4x4f expected;
    expected.SetPerspective(20.0f, 640.0f / 480.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(expected, camera->GetProjectionMatrix(), 1e-6f));
}

TEST_F(CameraTest, CullingPlanesAreExactForAnImplicitViewAndLayerDistancesStartAtTheCamera)
{
    Camera* camera = AddCamera(Vector3f(0, 0, 3));
    float distances[Camera::kLayerCount] = {};
    // The other layers stay at 0, which stands for no distance of their own.
    distances[2] = 50.0f;
    camera->SetLayerCullDistances(distances);
    CullingParameters p;
    camera->CalculateCullingParameters(p);
    EXPECT_EQ(6, p.planeCount);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 1), p.planes[4].normal, 1e-6f));
    // A point is inside where normal . p + distance >= 0. The camera is at z = 3, so the near
    // plane at 3.3 gives z - 3.3 and the far plane at 1003 gives 1003 - z.
    EXPECT_NEAR(-3.3f, p.planes[4].distance, 1e-5f);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, -1), p.planes[5].normal, 1e-6f));
    EXPECT_NEAR(1003.0f, p.planes[5].distance, 1e-3f);
    EXPECT_EQ(kLayerCullPlanar, p.layerCullMode);
    // In planar mode the distances are measured along the view axis from the world origin, so the
    // camera's 3 is added: 50 becomes 53, and a layer at 0 gets the far plane's 1003.
    EXPECT_NEAR(1003.0f, p.layerCullDistances[0], 1e-3f);
    EXPECT_NEAR(53.0f, p.layerCullDistances[2], 1e-4f);
    EXPECT_EQ(480, (int)p.viewportHeight);
    camera->SetLayerCullSpherical(true);
    camera->CalculateCullingParameters(p);
    EXPECT_EQ(kLayerCullRadial, p.layerCullMode);
    // In radial mode the values pass through as they were set, and a 0 stays 0 rather than turning
    // into the far distance.
    EXPECT_EQ(0.0f, p.layerCullDistances[0]);
    EXPECT_EQ(50.0f, p.layerCullDistances[2]);
}

TEST_F(CameraTest, IsValidToRenderRejectsEmptyViewportsAndDegenerateProjections)
{
    Camera* camera = AddCamera();
    struct Case
    {
        const char* name;
        Rectf viewport;
        bool orthographic;
        float nearPlane, farPlane, fov, size;
        bool valid;
    };
    // A viewport is judged by what is left of it on the target: at x = 1 nothing remains, while
    // the rectangle at (-0.5, 0.5) still covers a quarter. The field of view counts for
    // perspective cameras and the size for orthographic ones, so a zero in the unused setting does
    // no harm. A near plane at or below 0 is ruled out for perspective alone.
    const Case cases[] = {
        {"default", Rectf(0, 0, 1, 1), false, 0.3f, 1000, 60, 5, true},
        {"zero width", Rectf(0, 0, 0, 1), false, 0.3f, 1000, 60, 5, false},
        {"tiny height", Rectf(0, 0, 1, 1e-6f), false, 0.3f, 1000, 60, 5, false},
        {"right of the target", Rectf(1, 0, 1, 1), false, 0.3f, 1000, 60, 5, false},
        {"left of the target", Rectf(-1, 0, 1, 1), false, 0.3f, 1000, 60, 5, false},
        {"above", Rectf(0, 1, 1, 1), false, 0.3f, 1000, 60, 5, false},
        {"below", Rectf(0, -1, 1, 1), false, 0.3f, 1000, 60, 5, false},
        {"partly off", Rectf(-0.5f, 0.5f, 1, 1), false, 0.3f, 1000, 60, 5, true},
        {"near at far", Rectf(0, 0, 1, 1), false, 5, 5, 60, 5, false},
        {"perspective near 0", Rectf(0, 0, 1, 1), false, 0, 10, 60, 5, false},
        {"orthographic near -5", Rectf(0, 0, 1, 1), true, -5, 10, 60, 5, true},
        {"zero fov", Rectf(0, 0, 1, 1), false, 0.3f, 10, 0, 5, false},
        {"zero fov orthographic", Rectf(0, 0, 1, 1), true, 0.3f, 10, 0, 5, true},
        {"zero size orthographic", Rectf(0, 0, 1, 1), true, 0.3f, 10, 60, 0, false},
        {"NaN viewport", Rectf(0, 0, NAN, 1), false, 0.3f, 10, 60, 5, false},
    };
    for (const Case& c : cases)
    {
        // One camera serves all the cases, so each of them sets all six values; one left out would
        // carry over from the case before.
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetOrthographic(c.orthographic);
        // The setter takes the 0 as it is. Raising it to 0.01 is the work of CheckConsistency,
        // which this test does not call.
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(c.valid, camera->IsValidToRender()) << c.name;
    }
}

TEST_F(CameraTest, AnInvalidCameraGetsNoPreCullAndAnEnabledOneDoes)
{
    TestScriptLike* listener = nullptr;
    Camera* camera = AddCamera(Vector3f::zero, &listener);
    int preCulls = 0;
    // Other messages reach the listener as well, so they are filtered by ID.
    listener->onMessage = [&](int32_t id) { preCulls += id == kOnPreCull.messageID ? 1 : 0; };
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    {
        CullResults results;
        camera->Cull(results);
    }
    EXPECT_EQ(0, preCulls);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    // A disabled camera is told and culls nothing; a standalone cull ignores the switch.
    camera->SetEnabled(false);
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(1, preCulls);
        EXPECT_EQ(Vector3f::zero, results.parameters.position);
        // The camera stands at the origin, so a zero position alone would prove little. A filled
        // near plane would have a normal of length 1 along z, and the 0 shows that no parameters
        // were computed.
        EXPECT_EQ(0.0f, results.parameters.planes[4].normal.z);
    }
}

TEST_F(CameraTest, BuiltinValuesFollowTheClipPlanesAndTheRectangle)
{
    Camera* camera = AddCamera(Vector3f(1, 2, 3));
    camera->SetupRender(0);
    const Vector4f z = BuiltinVector("_ZBufferParams");
    // With near 0.3 and far 1000 the four values are 1 - far / near, far / near, and both of these
    // divided by far: 1 - 3333.33 = -3332.33, and -3332.33 / 1000 = -3.33233.
    EXPECT_NEAR(-3332.3333f, z.x, 1e-2f);
    EXPECT_NEAR(3333.3333f, z.y, 1e-2f);
    EXPECT_NEAR(-3.3323333f, z.z, 1e-5f);
    EXPECT_NEAR(3.3333333f, z.w, 1e-5f);
    const Vector4f projection = BuiltinVector("_ProjectionParams");
    // The last three values are near, far and 1 / far.
    EXPECT_EQ(Vector4f(1.0f, 0.3f, 1000.0f, 0.001f), projection);
    const Vector4f screen = BuiltinVector("_ScreenParams");
    EXPECT_EQ(Vector4f(640, 480, 1.0f + 1.0f / 640, 1.0f + 1.0f / 480), screen);
    EXPECT_EQ(Vector4f(1, 2, 3, 0), BuiltinVector("_WorldSpaceCameraPos"));
    // The near clip plane of the device's matrices: z >= 3.3 in world space.
    const Vector4f nearPlane = BuiltinVector("kavra_CameraWorldClipPlanes4");
    EXPECT_NEAR(1.0f, nearPlane.z, 1e-5f);
    EXPECT_NEAR(-3.3f, nearPlane.w, 1e-3f);
    const Vector4f delta = BuiltinVector("kavra_DeltaTime");
    // The frame time depends on the run, so its limits are checked rather than a value. The second
    // component is its reciprocal: 0.02 goes with 50.
    EXPECT_GE(delta.x, 0.005f);
    EXPECT_LE(delta.x, 0.2f);
    EXPECT_NEAR(1.0f / delta.x, delta.y, 1e-2f);
}

TEST_F(CameraTest, RenderingFromInsideTheCamerasOwnRenderIsRefusedWithAWarning)
{
    TestScriptLike* listener = nullptr;
    Camera* camera = AddCamera(Vector3f::zero, &listener);
    int renders = 0;
    listener->onMessage = [&](int32_t id) {
        if (id != kOnPostRender.messageID)
            return;
        // Counted before the nested call. If that call were let through, it would send the message
        // again and the count would pass 1.
        ++renders;
        CullResults inner;
        camera->Render(inner, 0);
    };
    LogCapture log(LogCapture::kQuietConsole);
    CullResults results;
    camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(1, renders);
    EXPECT_EQ(1, log.Count(LogType::Warning));
    EXPECT_NE(std::string::npos, log.Text().find("Attempting to render from a camera that is currently rendering"));
    // The refused inner call must leave the outer render's state alone, and the flag has to be
    // cleared when the outer one ends, or the camera could not render again.
    EXPECT_FALSE(camera->IsRendering());
    EXPECT_EQ(camera, GetRenderManager().GetCurrentCamera());
}

TEST_F(CameraTest, StandaloneRenderPutsBackViewportMatricesCameraAndTarget)
{
    Camera* other = AddCamera(Vector3f(5, 0, 0));
    Camera* camera = AddCamera(Vector3f(0, 0, -4));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 0.5f));
    GfxDevice& device = GetGfxDevice();
    // The state set from here on differs from what the camera would set itself, and the three
    // matrices differ from each other, so a value that is not put back or lands in the wrong slot
    // shows up.
    GetRenderManager().SetCurrentCamera(other);
    device.SetViewport(3, 4, 50, 60);
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetOrtho(-1, 1, -1, 1, 0, 10);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);

    camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    int32_t viewport[4];
    device.GetViewport(viewport);
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector<int32_t>{3, 4, 50, 60}), std::vector<int32_t>(viewport, viewport + 4));
    EXPECT_TRUE(CompareApproximately(world, device.GetWorldMatrix(), 1e-6f));
    EXPECT_TRUE(CompareApproximately(view, device.GetViewMatrix(), 1e-6f));
    EXPECT_TRUE(CompareApproximately(projection, device.GetProjectionMatrix(), 1e-6f));
    EXPECT_EQ(other, GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    // Without restoring, the camera's own viewport and matrices stay.
    camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestore, nullptr, "");
    device.GetViewport(viewport);
    // The lower right quarter set above, in pixels of the 640 x 480 window: 0.5 * 640 = 320 and
    // 0.5 * 480 = 240.
    EXPECT_EQ((std::vector<int32_t>{320, 0, 320, 240}), std::vector<int32_t>(viewport, viewport + 4));
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), device.GetViewMatrix(), 1e-6f));
    EXPECT_EQ(camera, GetRenderManager().GetCurrentCamera());
}

TEST_F(CameraTest, TargetBuffersThatMixScreenAndTextureAreRefused)
{
    Camera* camera = AddCamera();
    RenderTexture* texture = NewObject<RenderTexture>();
    m_Objects.push_back(texture);
    Camera::RenderBuffer fromTexture;
    fromTexture.renderTextureID = texture->GetInstanceID();
    // Left without a texture ID, the buffer stands for the screen.
    Camera::RenderBuffer fromScreen;
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(camera->SetTargetBuffers(1, &fromTexture, fromScreen));
    EXPECT_NE(std::string::npos,
              log.Text().find("You're trying to mix color and depth buffers from RenderTexture and from screen."));
    const Camera::RenderBuffer mixed[2] = {fromTexture, fromScreen};
    EXPECT_FALSE(camera->SetTargetBuffers(2, mixed, fromTexture));
    EXPECT_NE(std::string::npos, log.Text().find("You're trying to mix color buffers from RenderTexture and from screen."));
    // Both refused calls leave the target as it was: one colour buffer and no texture.
    EXPECT_EQ(1, camera->GetTargetColorBufferCount());
    EXPECT_EQ(0, camera->GetTargetTextureID());
    // The same target twice: the second call changes nothing.
    camera->SetTargetTexture(texture);
    // A camera with a target texture is listed as offscreen once. Setting the same texture again
    // must not add a second entry, and setting null takes the camera off the list.
    EXPECT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    camera->SetTargetTexture(texture);
    EXPECT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    camera->SetTargetTexture(nullptr);
    EXPECT_EQ(0u, GetRenderManager().GetOffscreenCameras().size());
}

TEST_F(CameraTest, CopyFromTakesTheSettingsButNotHDR)
{
    Camera* source = AddCamera(Vector3f(4, 5, 6));
    // The values differ from the defaults of a new camera, such as 60 for the field of view and 5
    // for the size, so a setting that is not copied is noticed.
    source->SetFov(33.0f);
    source->SetDepth(7.0f);
    source->SetHDR(true);
    source->SetCullingMask(0x0F);
    source->SetOrthographicSize(2.5f);
    Camera* copy = AddCamera();
    copy->CopyFrom(*source);
    EXPECT_FLOAT_EQ(33.0f, copy->GetFov());
    EXPECT_FLOAT_EQ(7.0f, copy->GetDepth());
    EXPECT_EQ(0x0Fu, copy->GetCullingMask());
    EXPECT_FLOAT_EQ(2.5f, copy->GetOrthographicSize());
    EXPECT_FALSE(copy->GetHDR());
    // The position is taken over too, although it belongs to the transform and not to the camera's
    // settings: the copy was made at the origin.
    EXPECT_TRUE(VectorsNear(Vector3f(4, 5, 6), copy->GetPosition(), 1e-6f));
}
