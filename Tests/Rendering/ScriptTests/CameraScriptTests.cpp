// Camera.RenderToCubemap on the real script runtime: both forms reach the camera with the script's
// targets and face mask; refused targets answer false with the camera's errors. This program has no
// graphics device, so the accepted targets answer false without a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Run before main for their effect, so that the script runtime knows the texture and rendering
// classes when the first test starts it.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_RenderingModuleAdded = AddBehaviourTestModule(&RegisterModule_Rendering);

std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

// Offers the script one camera and a target of each kind: a flat render texture, a cube render
// texture and a cubemap with an image. CameraTable builds on it with a window of known size.
class CameraScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_GameObject = NewGameObject("viewer");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_GameObject->AttachComponent(*m_Camera);
        m_Camera->SetEnabled(false);
        // Neither render texture is created, as there is no device. They exist as objects with a
        // size and a dimension, which is enough for the checks made before drawing.
        m_Flat = NewObject<RenderTexture>();
        m_Flat->SetWidth(16);
        m_Flat->SetHeight(16);
        m_Cube = NewObject<RenderTexture>();
        m_Cube->SetWidth(16);
        m_Cube->SetHeight(16);
        m_Cube->SetDimension(kTexDimensionCube);
        m_Cubemap = NewObject<Cubemap>();
        m_Cubemap->Reset();
        // A fatal failure in SetUp makes the test framework skip the test body, though TearDown
        // still runs.
        ASSERT_TRUE(m_Cubemap->CreateCubeImage(16, 16, kTexFormatARGB32));
    }
    void TearDown() override
    {
        DestroyGameObject(m_GameObject);
        for (Object* object : std::vector<Object*>{m_Flat, m_Cube, m_Cubemap})
            DeleteObjectInternal(object);
        BehaviourTest::TearDown();
    }

    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Flat = nullptr;
    RenderTexture* m_Cube = nullptr;
    Cubemap* m_Cubemap = nullptr;
};
} // namespace

TEST_F(CameraScripts, RefusedTargetsAnswerFalseWithTheCamerasErrors)
{
    LogCapture log(LogCapture::kQuietConsole);
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(m_Flat)};
    // Three calls and three answers, matched by the three messages below in the same order: two
    // for missing cube maps and one for the flat texture.
    EXPECT_EQ("False False False", Text(CallStatic("CubemapProbe", "Refusals", arguments)));
    // Missing cube maps are refused by the binding before the camera is looked at.
    EXPECT_EQ((std::vector<std::string>{"Cubemap must not be null", "Cubemap must not be null",
                                        "Render texture must be a cubemap"}),
              log.Texts(LogType::Error));
}

TEST_F(CameraScripts, AcceptedTargetsReachTheCamera)
{
    LogCapture log(LogCapture::kQuietConsole);
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(m_Cubemap),
                         GetOrCreateScriptingWrapper(m_Cube)};
    // No render textures without a device: false, silently, and the camera as it was.
    EXPECT_EQ("False False", Text(CallStatic("CubemapProbe", "Render", arguments)));
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    // 60 is the field of view that Reset gave the camera. A call that had changed it for the cube
    // faces and then failed would show here.
    EXPECT_EQ(60.0f, m_Camera->GetFov());
}

namespace
{
// 0.### as the scripts print it.
std::string F(double v)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}
// Joins three numbers with commas and no spaces, the form in which the scripts answer points and
// vectors.
std::string V(double x, double y, double z)
{
    return F(x) + "," + F(y) + "," + F(z);
}

// A camera at the origin looking down +z over a 200 x 100 window: field of view 60, aspect 2.
class CameraTable : public CameraScripts
{
protected:
    void SetUp() override
    {
        CameraScripts::SetUp();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 100));
        // Has to follow the window change: the aspect of 2 is taken from the 200 x 100 window.
        m_Camera->ResetAspect();
    }
    void TearDown() override
    {
        // The window belongs to the global render manager and would otherwise stay changed for
        // later tests.
        GetRenderManager().SetWindowRect(m_SavedWindow);
        CameraScripts::TearDown();
    }
    std::string Call(const char* method)
    {
        void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera)};
        return Text(CallStatic("CameraTable", method, arguments));
    }
    Rectf m_SavedWindow;
};

// Half the width of the view at distance 10: tan 30° x aspect 2 x 10. Half the height is half of
// that, 5.774.
const double kHalfWidthAt10 = std::tan(30.0 * M_PI / 180.0) * 2.0 * 10.0; // 11.547
} // namespace

// Compares text with text, so the expected numbers go through the same rounding that the scripts
// use.
TEST_F(CameraTable, ScriptCallsAnswerAsComputed)
{
    struct Case
    {
        const char* method;
        std::string expected;
    };
    // Worked from the fixture's camera: a point 5 to the right at distance 10 lands at 100 + 100 x
    // 5 / 11.547 = 143.301 pixels, and the top edge of the view at distance 10 is 5.774 high. The
    // explicit projection case expects 1 / (tan 15° x 2) = 1.866, a field of view of 30 at aspect
    // 2.
    const Case cases[] = {
        {"WorldToScreen", V(100, 50, 10)},
        {"WorldToScreenRight", V(100 + 100 * 5 / kHalfWidthAt10, 50, 10)},
        {"WorldToViewport", V(0.5, 0.5, 10)},
        {"ScreenToWorldCentre", V(0, 0, 5)},
        {"ScreenToWorldRight", V(kHalfWidthAt10, 0, 10)},
        {"ViewportToWorldTop", V(0, kHalfWidthAt10 / 2, 10)},
        {"ViewportToScreen", V(100, 25, 3)},
        {"ScreenToViewport", V(0.25, 0.25, 3)},
        {"ViewportRay", V(0, 0, 0.3) + " " + V(0, 0, 1)},
        {"ScreenRay", V(0, 0, 1)},
        {"PixelSize", "200 100 2"},
        {"WorldToCameraMatrix", "-1 -1 -3"},
        {"LayerCull31", "KavraException: Array needs to contain exactly 32 floats for layerCullDistances."},
        {"LayerCull33", "KavraException: Array needs to contain exactly 32 floats for layerCullDistances."},
        {"LayerCullNull", "NullReferenceException:(null)"},
        {"LayerCullKept", "32 224"},
        {"LayerCull32", "32 5 496"},
        {"ExplicitProjectionKept", "1 0 " + F(1.0 / (std::tan(15.0 * M_PI / 180.0) * 2.0))},
        {"PixelRectHalf", "0.25,0,0.5,0.5"},
        {"PlainState", "3 Depth 5 9 DeferredLighting Orthographic False True True 0.75"},
        {"CopyFromNull", "none"},
        {"ResetReplacement", "reset"},
    };
    // All rows share one camera and run from top to bottom, so what a call sets and does not undo
    // is still set for the rows after it. Mind this when adding or moving a row.
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(c.expected, Call(c.method)) << c.method;
    }
}

// The table above checks what scripts read back; this reads the same state from the engine's side,
// so that a value kept only in the script layer would not pass.
TEST_F(CameraTable, StateReachesTheCamera)
{
    Call("PlainState");
    EXPECT_EQ(3, m_Camera->GetDepthTextureMode());
    EXPECT_EQ(Camera::kClearDepthOnly, m_Camera->GetClearFlags());
    EXPECT_EQ(5u, m_Camera->GetCullingMask());
    EXPECT_TRUE(m_Camera->GetLayerCullSpherical());
    Call("LayerCull32");
    EXPECT_EQ(31.0f, m_Camera->GetLayerCullDistances()[31]);
    Call("LayerCull31");
    // The array of 31 is refused as a whole: the distance stored by the call before is still
    // there.
    EXPECT_EQ(31.0f, m_Camera->GetLayerCullDistances()[31]);
    Call("ExplicitProjectionKept");
    // After the script has finished, the projection is again derived from the camera's settings,
    // with the field of view of 30 that the script left.
    EXPECT_TRUE(m_Camera->IsImplicitProjectionMatrix());
    EXPECT_EQ(30.0f, m_Camera->GetFov());
}

TEST_F(CameraTable, ZeroWidthTargetGivesAnEmptyRectangle)
{
    // Set after the fixture's SetUp, so the camera itself is unchanged and just the window has
    // lost its width.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 100));
    EXPECT_EQ("0,0,0,0", Call("PixelRectHalf"));
}

TEST_F(CameraTable, ZeroWidthViewportAnswersFiniteViewportPoints)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 100));
    // The empty side answers 0; the other keeps its fraction.
    EXPECT_EQ(V(0, 0.25, 3), Call("ScreenToViewport"));
    // The point straight ahead: the middle of the side that has a size, its distance kept.
    EXPECT_EQ(V(0, 0.5, 10), Call("WorldToViewport"));
    // Both sides are empty now, so x and y are both 0, while the distance still comes through.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 0));
    EXPECT_EQ(V(0, 0, 3), Call("ScreenToViewport"));
    EXPECT_EQ(V(0, 0, 10), Call("WorldToViewport"));
    GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 0));
    // The mirror case: x has a size and keeps its middle, y has none.
    EXPECT_EQ(V(0.5, 0, 10), Call("WorldToViewport"));
}

TEST_F(CameraTable, ErrorsAndNullsOfArguments)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The script gets an ordinary answer and no exception; the refusal shows in the log alone.
    EXPECT_EQ("none", Call("CopyFromNull"));
    EXPECT_EQ((std::vector<std::string>{"Camera to copy from must not be null"}), log.Texts(LogType::Error));
}

TEST_F(CameraTable, CopyFromTakesPlacementAndSettings)
{
    GameObject* otherObject = NewGameObject("other");
    Camera* other = NewObject<Camera>();
    other->Reset();
    otherObject->AttachComponent(*other);
    // Disabled like the fixture's camera, so that neither takes part in the render manager's
    // lists.
    other->SetEnabled(false);
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(other)};
    EXPECT_EQ("45 " + V(1, 2, 3), Text(CallStatic("CameraTable", "CopyFrom", arguments)));
    // The fixture does not know this object, so the test has to remove it itself.
    DestroyGameObject(otherObject);
}

TEST_F(CameraTable, ReplacementShaderIsStoredAndCleared)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(shader)};
    EXPECT_EQ("set", Text(CallStatic("CameraTable", "Replacement", arguments)));
    // The camera holds the shader by instance ID, together with the tag passed by the script.
    EXPECT_EQ(shader->GetInstanceID(), m_Camera->GetReplacementShaderID());
    EXPECT_EQ("RenderType", m_Camera->GetReplacementTag());
    Call("ResetReplacement");
    EXPECT_EQ(0, m_Camera->GetReplacementShaderID());
    EXPECT_EQ("", m_Camera->GetReplacementTag());
    // Deleted after the reset, when the camera no longer holds its ID.
    DeleteObjectInternal(shader);
}

TEST_F(CameraTable, DestroyedCameraRaisesButAMissingCubemapIsRefusedFirst)
{
    LogCapture log(LogCapture::kQuietConsole);
    GameObject* object = NewGameObject("doomed");
    Camera* camera = NewObject<Camera>();
    camera->Reset();
    object->AttachComponent(*camera);
    void* arguments[] = {GetOrCreateScriptingWrapper(camera)};
    // Two calls, two answers and two messages about the cubemap: the missing target is noticed
    // before the destroyed camera could raise an exception.
    EXPECT_EQ("none False", Text(CallStatic("CameraTable", "CubemapOnDestroyedCamera", arguments)));
    EXPECT_EQ((std::vector<std::string>{"Cubemap must not be null", "Cubemap must not be null"}),
              log.Texts(LogType::Error));
    DestroyGameObject(object);

    // A second camera is needed because the script destroyed the first one.
    GameObject* second = NewGameObject("doomed2");
    Camera* secondCamera = NewObject<Camera>();
    secondCamera->Reset();
    second->AttachComponent(*secondCamera);
    void* secondArguments[] = {GetOrCreateScriptingWrapper(secondCamera)};
    // Here nothing is refused beforehand, so using the destroyed camera raises the exception,
    // whose text the script returns.
    EXPECT_EQ("NullReferenceException:", Text(CallStatic("CameraTable", "SelfNull", secondArguments)));
    DestroyGameObject(second);
}

TEST_F(CameraTable, MainCameraIsTheFirstEnabledTaggedCamera)
{
    RegisterDefaultTagsAndLayers();
    EXPECT_EQ("null", Text(CallStatic("CameraTable", "MainCamera")));
    // Tag 5 is the one the lookup asks for: the camera is found with it below as soon as it is
    // enabled.
    m_GameObject->SetTag(5);
    EXPECT_EQ("null", Text(CallStatic("CameraTable", "MainCamera"))); // disabled
    m_Camera->SetEnabled(true);
    EXPECT_EQ("viewer", Text(CallStatic("CameraTable", "MainCamera")));

    // An enabled camera without the tag beside a disabled one with it: neither meets both
    // conditions, so the answer stays null.
    GameObject* untagged = NewGameObject("untagged");
    Camera* plain = NewObject<Camera>();
    plain->Reset();
    untagged->AttachComponent(*plain);
    m_Camera->SetEnabled(false);
    EXPECT_EQ("null", Text(CallStatic("CameraTable", "MainCamera")));
    DestroyGameObject(untagged);
}

TEST_F(CameraTable, AllCamerasListsOnscreenThenOffscreen)
{
    std::vector<GameObject*> objects;
    // Depth and target are set before the camera is attached, so it already has them when the
    // render manager takes it in.
    auto addCamera = [&](const char* name, float depth, RenderTexture* target) {
        GameObject* object = NewGameObject(name);
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetTargetTexture(target);
        object->AttachComponent(*camera);
        objects.push_back(object);
    };
    // Added out of order on purpose: the onscreen cameras must come out by depth, -1 before 2, and
    // the offscreen one last although its depth of 0 lies between them.
    addCamera("late", 2, nullptr);
    addCamera("offscreen", 0, m_Flat);
    addCamera("early", -1, nullptr);
    RenderManager& manager = GetRenderManager();
    const size_t expected = manager.GetOnscreenCameras().size() + manager.GetOffscreenCameras().size();
    // The fixture's camera is disabled and so not counted.
    ASSERT_EQ(3u, expected);
    EXPECT_EQ("3 early late offscreen", Text(CallStatic("CameraTable", "AllCameras")));
    for (GameObject* object : objects)
        DestroyGameObject(object);
    EXPECT_EQ("0", Text(CallStatic("CameraTable", "AllCameras")));
}

TEST_F(CameraTable, ForgedRenderBuffersAreRefused)
{
    struct Case
    {
        const char* method;
        std::string error;
    };
    const Case cases[] = {
        {"ForgedTextureBuffer", "Camera.SetTargetBuffers: the render buffer is not a surface of render texture ''"},
        {"ForgedScreenBuffer", "Camera.SetTargetBuffers: the render buffer is not a surface of the screen"},
        {"ForgedMissingTexture", "Camera.SetTargetBuffers: the render buffer's render texture does not exist"},
        // A texture without surfaces (no device here) has no buffer to give.
        {"TextureBuffers", "Camera.SetTargetBuffers: the render buffer is not a surface of render texture ''"},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Every row gets the same two arguments, including those whose forged buffer names the
        // screen or a missing texture. The texture has no name, hence the empty quotes in the
        // messages.
        void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(m_Flat)};
        EXPECT_EQ("done", Text(CallStatic("CameraTable", c.method, arguments)));
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        // Stops before back(), which must not be called on an empty vector. The last message is
        // compared, so earlier ones do not matter.
        ASSERT_FALSE(errors.empty()) << c.method;
        EXPECT_EQ(c.error, errors.back()) << c.method;
        // Still the screen's own buffer.
        EXPECT_EQ(1, m_Camera->GetTargetColorBufferCount()) << c.method;
        // An invalid surface in slot 0 is how the camera stands for the screen, so the count is 1
        // even with no texture set.
        EXPECT_FALSE(m_Camera->GetTargetColorBuffer(0).IsValid()) << c.method;
        EXPECT_EQ(nullptr, m_Camera->GetTargetTexture()) << c.method;
    }
}

TEST_F(CameraTable, MultipleTargetCountOutsideOneToFourIsLogged)
{
    // 0 and 5 lie just outside the permitted range; -1 is no count but marks the turn with a null
    // array, which must end in the same message.
    for (int32_t count : {0, 5, -1})
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::string answer;
        if (count < 0)
        {
            answer = Call("MrtNull");
        }
        else
        {
            // A value type argument is passed as the address of the value, unlike the camera,
            // which is passed as its object.
            void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), &count};
            answer = Text(CallStatic("CameraTable", "MrtCount", arguments));
        }
        EXPECT_EQ("done", answer);
        EXPECT_EQ((std::vector<std::string>{"Invalid color buffer count for SetTargetBuffers"}), log.Texts(LogType::Error))
            << count;
        EXPECT_EQ(1, m_Camera->GetTargetColorBufferCount());
        EXPECT_FALSE(m_Camera->GetTargetColorBuffer(0).IsValid());
    }
}

TEST_F(CameraTable, ScreenSizeIsTheScreenManagers)
{
    // The expected text is built from the same screen services, so the test holds for any screen
    // size.
    EXPECT_EQ(F(GetScreenWidthService()) + " " + F(GetScreenHeightService()), Text(CallStatic("CameraTable", "ScreenSize")));
}
