// Cameras of the render manager drawing on the OpenGL device (llvmpipe): depth order decides which
// clear colour is left, cameras enabled while the list renders wait a frame, immediate draws reach
// every camera or only theirs, a destroyed mesh draws nothing, and an enlarged screenshot offsets
// every camera per tile.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Support/UnlitColorShader.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/PNGFiles.h"
#include "Support/TempFiles.h"

namespace
{
constexpr int kManagerWidth = 64, kManagerHeight = 32;

struct Colors
{
    static constexpr ColorRGBAf red{1, 0, 0, 1};
    static constexpr ColorRGBAf green{0, 1, 0, 1};
    static constexpr ColorRGBAf blue{0, 0, 1, 1};
    static constexpr ColorRGBAf black{0, 0, 0, 1};
    static constexpr ColorRGBAf white{1, 1, 1, 1};
};

::testing::AssertionResult PixelIs(int x, int y, const ColorRGBAf& c)
{
    return PixelNear(ReadPixel(x, y), (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), 255);
}

class RenderManagerDrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterModule_Textures();
        RegisterModule_Rendering();
        InitializeRenderManager();
    }
    void SetUp() override
    {
        TestGLDevice();
        ResetTestDeviceState();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kManagerWidth, kManagerHeight));
    }
    void TearDown() override
    {
        for (Entry& e : m_Cameras)
        {
            e.camera->SetEnabled(false);
            DeleteGameObjectTree(e.gameObject);
        }
        GetFrameIntermediateRenderers().Clear(0);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }

    struct Entry
    {
        GameObject* gameObject;
        Camera* camera;
        TestScriptLike* listener;
    };
    // An orthographic camera at the origin looking along +z; one world unit is one pixel when the
    // viewport is the whole window.
    Entry& AddCamera(float depth, const ColorRGBAf& clear, const Rectf& viewport = Rectf(0, 0, 1, 1),
                     bool enabled = true)
    {
        Entry e;
        e.gameObject = NewGameObject("camera");
        e.listener = NewObject<TestScriptLike>();
        e.gameObject->AttachComponent(*e.listener);
        e.camera = NewObject<Camera>();
        e.camera->Reset();
        e.camera->SetDepth(depth);
        e.camera->SetBackgroundColor(clear);
        e.camera->SetNormalizedViewportRect(viewport);
        e.camera->SetOrthographic(true);
        e.camera->SetOrthographicSize(kManagerHeight * viewport.height * 0.5f);
        if (!enabled)
            e.camera->SetEnabled(false);
        e.gameObject->AttachComponent(*e.camera);
        e.camera->PostLoad(kPostLoadDefault);
        m_Cameras.push_back(e);
        return m_Cameras.back();
    }
    Material* MakeMaterial(const ColorRGBAf& color)
    {
        if (m_ColorShader == nullptr)
        {
            m_ColorShader = NewUnlitColorShader();
            EXPECT_NE(nullptr, m_ColorShader);
            m_Objects.push_back(m_ColorShader);
        }
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(m_ColorShader);
        material->SetColor(FastPropertyName("_Color"), color);
        m_Objects.push_back(material);
        return material;
    }
    // A square of the given half size in the z = 0 plane, drawn at z = 5 by the matrix.
    Mesh* MakeSquare(float half)
    {
        Mesh* mesh = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-half, -half, 0), Vector3f(half, -half, 0), Vector3f(half, half, 0),
                                    Vector3f(-half, half, 0)};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        mesh->RecalculateBounds();
        return mesh;
    }
    static Matrix4x4f At(float x, float y)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, y, 5));
        return m;
    }
    void EndFrame() { GetPlayerFrameSteps().sceneEndFrame(); }

    std::deque<Entry> m_Cameras;
    std::vector<Object*> m_Objects;
    Shader* m_ColorShader = nullptr;
};
} // namespace

// Three cameras of depths 1, 0 and 1 clear the same viewport: the later depth-1 camera renders last.
TEST_F(RenderManagerDrawTest, TheLastCameraInDepthOrderLeavesItsClearColour)
{
    AddCamera(1, Colors::red);
    AddCamera(0, Colors::green);
    AddCamera(1, Colors::blue);
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(kManagerWidth / 2, kManagerHeight / 2, Colors::blue));
    EXPECT_TRUE(PixelIs(0, 0, Colors::blue));

    // Raised above the others, the green camera renders last.
    m_Cameras[1].camera->SetDepth(2);
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(kManagerWidth / 2, kManagerHeight / 2, Colors::green));
}

// A camera enabled from a pre-cull message of the list being rendered joins the list afterwards:
// its clear colour shows from the next frame on.
TEST_F(RenderManagerDrawTest, ACameraEnabledInAPreCullMessageDrawsFromTheNextFrame)
{
    Entry& first = AddCamera(0, Colors::green);
    Entry& late = AddCamera(1, Colors::red, Rectf(0, 0, 1, 1), false);
    first.listener->onMessage = [&](int32_t messageID) {
        if (messageID == kOnPreCull.messageID)
            late.camera->SetEnabled(true);
    };
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(kManagerWidth / 2, kManagerHeight / 2, Colors::green));
    first.listener->onMessage = nullptr;
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(kManagerWidth / 2, kManagerHeight / 2, Colors::red));
}

// Two cameras side by side: a draw without a camera shows in both halves, a draw for the left camera
// only in the left half, and neither survives the end of the frame.
TEST_F(RenderManagerDrawTest, ImmediateDrawsReachEveryCameraOrOnlyTheirs)
{
    Entry& left = AddCamera(0, Colors::black, Rectf(0, 0, 0.5f, 1));
    AddCamera(1, Colors::black, Rectf(0.5f, 0, 0.5f, 1));
    Mesh* square = MakeSquare(4);
    m_Objects.push_back(square);
    const int32_t red = MakeMaterial(Colors::red)->GetInstanceID();
    const int32_t blue = MakeMaterial(Colors::blue)->GetInstanceID();

    // Each half is 32 x 32 pixels centred on the camera: the frame draw at the centre, the left
    // camera's draw 10 pixels up.
    DrawMeshIntermediate(At(0, 0), square, red, 0, true, true, 0, nullptr);
    DrawMeshIntermediate(At(0, 10), square, blue, 0, true, true, 0, left.camera);
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(16, 16, Colors::red));
    EXPECT_TRUE(PixelIs(48, 16, Colors::red));
    EXPECT_TRUE(PixelIs(16, 26, Colors::blue));
    EXPECT_TRUE(PixelIs(48, 26, Colors::black));
    // Outside the squares: the clear colour (the square covers 12..19 around the centre).
    EXPECT_TRUE(PixelIs(16, 11, Colors::black));
    EXPECT_TRUE(PixelIs(11, 16, Colors::black));

    // Next frame: the camera's list went when it rendered, the frame's list at the end of the frame.
    EndFrame();
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(16, 16, Colors::black));
    EXPECT_TRUE(PixelIs(48, 16, Colors::black));
    EXPECT_TRUE(PixelIs(16, 26, Colors::black));

    // A draw for a camera that is not rendered in the frame is not drawn by the others.
    DrawMeshIntermediate(At(0, 0), square, red, 0, true, true, 0, left.camera);
    left.camera->SetEnabled(false);
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(48, 16, Colors::black));
    left.camera->GetIntermediateRenderers().Clear(0);
}

TEST_F(RenderManagerDrawTest, AMeshDestroyedWhileQueuedDrawsNothing)
{
    Entry& camera = AddCamera(0, Colors::black);
    const int32_t red = MakeMaterial(Colors::red)->GetInstanceID();
    Mesh* kept = MakeSquare(4);
    m_Objects.push_back(kept);
    Mesh* doomed = MakeSquare(4);
    DrawMeshIntermediate(At(-10, 0), kept, red, 0, true, true, 0, nullptr);
    DrawMeshIntermediate(At(10, 0), doomed, red, 0, true, true, 0, nullptr);
    DrawMeshIntermediate(At(10, 0), doomed, red, 0, true, true, 0, camera.camera);
    DeleteObjectInternal(doomed);
    GetPlayerFrameSteps().renderCameras();
    EXPECT_TRUE(PixelIs(kManagerWidth / 2 - 10, kManagerHeight / 2, Colors::red));
    EXPECT_TRUE(PixelIs(kManagerWidth / 2 + 10, kManagerHeight / 2, Colors::black));
    EndFrame();
}

// A one-pixel line through pixel centres: every second pixel of the 2x screenshot (the tile with no
// offset) equals the 1x screenshot, and the other tiles are rendered with their offsets (not piled
// up from tile to tile).
TEST_F(RenderManagerDrawTest, AnEnlargedScreenshotMatchesTheWindowAtEverySecondPixel)
{
    ScreenManager screen;
    screen.SwitchResolution(kManagerWidth, kManagerHeight, false, 0);
    SetScreenManager(&screen);
    AddCamera(0, Colors::black);
    Mesh* line = NewObject<Mesh>();
    m_Objects.push_back(line);
    // Row 12 of the window (centre y = -16 + 12.5) from x = -20 to x = 20, and a column at x = 7.5.
    const Vector3f points[] = {Vector3f(-20, -3.5f, 0), Vector3f(20, -3.5f, 0), Vector3f(7.5f, -16, 0),
                               Vector3f(7.5f, 16, 0)};
    ASSERT_TRUE(line->SetVertices(points, 4));
    const uint32_t indices[] = {0, 1, 2, 3};
    ASSERT_TRUE(line->SetIndices(indices, 4, 0, kMeshTopologyLines));
    line->RecalculateBounds();
    const int32_t white = MakeMaterial(Colors::white)->GetInstanceID();

    TempFolder folder;
    auto capture = [&](const std::string& name, int32_t superSize) {
        DrawMeshIntermediate(At(0, 0), line, white, 0, true, true, 0, nullptr);
        GetPlayerFrameSteps().renderCameras();
        const std::string path = folder.Path(name);
        RequestScreenshot(path, superSize);
        const ScreenshotRequest request = TakeScreenshotRequest();
        GetPlayerFrameSteps().writeScreenshot(request.path, request.superSize);
        GetLevelLoadingHooks().waitForScreenshotWriter();
        EndFrame();
        return DecodePNG(path);
    };
    const DecodedPNG small = capture("1x.png", 1);
    const DecodedPNG large = capture("2x.png", 2);
    ASSERT_TRUE(small.ok);
    ASSERT_TRUE(large.ok);
    ASSERT_EQ(kManagerWidth, small.width);
    ASSERT_EQ(2 * kManagerWidth, large.width);
    ASSERT_EQ(2 * kManagerHeight, large.height);
    int lit = 0, wrong = 0;
    for (int y = 0; y < kManagerHeight; ++y)
    {
        for (int x = 0; x < kManagerWidth; ++x)
        {
            // PNG rows run top-down: window row r is PNG row height - 1 - r.
            const RGB expected = PixelAt(small, x, kManagerHeight - 1 - y);
            const RGB got = PixelAt(large, 2 * x + 1, 2 * kManagerHeight - 1 - (2 * y + 1));
            lit += expected.r == 255 ? 1 : 0;
            if (!(expected == got) && wrong++ < 5)
                ADD_FAILURE() << "window pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(0, wrong);
    // The row and the column, crossing once.
    EXPECT_EQ(40 + kManagerHeight - 1, lit);
    EXPECT_TRUE(PixelAt(small, kManagerWidth / 2 + 7, 0).r == 255);
    // The cameras got their automatic projections back: the window renders as before.
    const DecodedPNG after = capture("after.png", 1);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(small.pixels, after.pixels);
    SetScreenManager(nullptr);
}
