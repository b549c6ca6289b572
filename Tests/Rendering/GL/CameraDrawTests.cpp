// Cameras of the render manager on the OpenGL device (llvmpipe): a unit quad at distance 5 covers
// the pixels its projection gives, perspective and orthographic, in a sub-viewport and in a render
// texture target; a DrawMesh property block reaches fixed-function passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Support/UnlitColorShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Draws a unit quad through the render manager on the OpenGL device and compares the pixels read
// back with rectangles worked out beforehand. SetUp gives each test a cleared target, a quad mesh
// and a white unlit material; the test then adds a camera, queues the quad at depth 5 and runs the
// player's frame steps, which do the drawing. The queue of intermediate renderers and the active
// render texture are shared by the whole process, so TearDown resets both. The literal pixel
// bounds in the tests hold for a 640 x 480 window alone.
constexpr int kWidth = 640, kHeight = 480;

class CameraDrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite, not for each test: SetUp and the tests reach straight for
        // the render manager and the player's frame steps.
        RegisterModule_Textures();
        RegisterModule_Rendering();
        InitializeRenderManager();
    }
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        // The target may be larger than the window, so only a minimum is required. The viewport
        // and the clear below cover the whole target, while the window rectangle places the
        // cameras in its first 640 x 480 pixels.
        ASSERT_GE(device.GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(device.GetCurrentTargetHeight(), kHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);

        m_Quad = NewObject<Mesh>();
        // Centred on the mesh's own origin, so a translation gives the quad's centre directly and
        // every expected rectangle extends half a unit, 0.5, to each side of it.
        const Vector3f corners[] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                    Vector3f(-0.5f, 0.5f, 0)};
        ASSERT_TRUE(m_Quad->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Quad->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        m_Quad->RecalculateBounds();
        m_Shader = NewUnlitColorShader();
        ASSERT_NE(nullptr, m_Shader);
        m_Material = NewObject<Material>();
        m_Material->Reset();
        m_Material->SetShader(m_Shader);
        m_Material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    }
    void TearDown() override
    {
        if (m_Camera != nullptr)
        {
            // The camera is switched off before its game object is deleted, so later tests do not
            // draw it. It stays null when a test stops before AddCamera.
            m_Camera->SetEnabled(false);
            DeleteGameObjectTree(m_GameObject);
        }
        // Queued draws refer to the quad and the material, so the queue is emptied before either
        // is deleted. In the same way the render texture stops being the active target before it
        // goes.
        GetFrameIntermediateRenderers().Clear(0);
        RenderTexture::SetActive(nullptr);
        if (m_Texture != nullptr)
            DeleteObjectInternal(m_Texture);
        DeleteObjectInternal(m_Material);
        if (m_Shader != nullptr)
            DeleteObjectInternal(m_Shader);
        DeleteObjectInternal(m_Quad);
    }
    // At the origin looking along +z, clearing to black.
    Camera& AddCamera()
    {
        m_GameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        // Black matches the 0 that ExpectRectangle wants outside the quad, so the white material
        // gives the strongest contrast at the edge.
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_GameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
        return *m_Camera;
    }
    void DrawQuadAtFive()
    {
        // This only queues the quad for the frame; no pixel changes until one of the camera steps
        // runs. It must therefore be called before renderCameras or renderOffscreenCameras.
        Matrix4x4f at;
        at.SetTranslate(Vector3f(0, 0, 5));
        DrawMeshIntermediate(at, m_Quad, m_Material->GetInstanceID(), 0, true, true, 0, nullptr);
    }
    // Every pixel white inside the rectangle (inclusive) and black outside, over width x height.
    static void ExpectRectangle(int width, int height, int left, int right, int bottom, int top)
    {
        // Reads the current target back as four bytes per pixel and compares the first of them,
        // red, which is enough to tell white from black. The bounds are inclusive, so a right
        // bound below the left one describes an empty rectangle and asks for black everywhere.
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        ASSERT_TRUE(TestGLDevice().CaptureScreenshot(0, 0, width, height, rgba.data()));
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool inside = x >= left && x <= right && y >= bottom && y <= top;
                const uint8_t value = rgba[((size_t)y * width + x) * 4];
                // The counter rises at each mismatch, but only the first five are printed; a badly
                // placed quad would otherwise flood the log with thousands of lines. The total is
                // checked at the end.
                if (value != (inside ? 255 : 0) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << (int)value;
            }
        EXPECT_EQ(0, wrong);
    }
    // The first and last pixel whose centre lies inside [centre - half, centre + half].
    static void CoveredPixels(float centre, float half, int& first, int& last)
    {
        // Pixel i has its centre at i + 0.5, hence the shift before rounding. With centre 64 and
        // half 6.4 the first is ceil(57.1) = 58 and the last is floor(69.9) = 69.
        first = (int)std::ceil(centre - half - 0.5f);
        last = (int)std::floor(centre + half - 0.5f);
    }

    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    Mesh* m_Quad = nullptr;
    Material* m_Material = nullptr;
    Shader* m_Shader = nullptr;
    RenderTexture* m_Texture = nullptr;
};
} // namespace

// Vertically the same 41.57 pixels surround row 240: ceil(197.93) = 198 up to floor(281.07) = 281.
// Horizontally they surround column 320, giving 278 to 361.
TEST_F(CameraDrawTest, PerspectiveQuadCoversTheProjectedPixels)
{
    AddCamera();
    DrawQuadAtFive();
    GetPlayerFrameSteps().renderCameras();
    // Half-size 0.5 at distance 5 under tan(30 degrees): 41.57 pixels each side of the centre.
    ExpectRectangle(kWidth, kHeight, 278, 361, 198, 281);
}

// At 48 pixels per unit the 480 rows show 10 units, and the quad reaches 24 pixels from the
// centre. Around column 320 that is ceil(295.5) = 296 to floor(343.5) = 343, exactly 48 columns;
// depth plays no part.
TEST_F(CameraDrawTest, OrthographicQuadCoversFortyEightPixelsPerUnit)
{
    AddCamera().SetOrthographic(true);
    DrawQuadAtFive();
    GetPlayerFrameSteps().renderCameras();
    ExpectRectangle(kWidth, kHeight, 296, 343, 216, 263);
}

TEST_F(CameraDrawTest, AViewportInTheTopRightQuarterDrawsThereAlone)
{
    AddCamera().SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    DrawQuadAtFive();
    GetPlayerFrameSteps().renderCameras();
    // The quarter is 320 x 240 from (320, 240): 0.5 / (5 tan 30) of its half height each side.
    const float half = 0.5f / (5.0f * std::tan(30.0f * 3.14159265f / 180.0f)) * 120.0f;
    int left, right, bottom, top;
    // Half is about 20.78 pixels, so the columns run from 459 to 500 and the rows from 339 to 380.
    // The check still covers the full window, so anything drawn outside the quarter fails too.
    CoveredPixels(480.0f, half, left, right);
    CoveredPixels(360.0f, half, bottom, top);
    EXPECT_EQ(459, left);
    ExpectRectangle(kWidth, kHeight, left, right, bottom, top);
}

TEST_F(CameraDrawTest, ARenderTextureTargetGetsTheQuadAndTheScreenStaysClear)
{
    m_Texture = NewObject<RenderTexture>();
    m_Texture->SetWidth(128);
    m_Texture->SetHeight(128);
    ASSERT_TRUE(m_Texture->Create());
    Camera& camera = AddCamera();
    camera.SetOrthographic(true);
    camera.SetTargetTexture(m_Texture);
    // Setting a target texture moves the camera to the offscreen list, which is why the offscreen
    // step below is the one that draws it.
    ASSERT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    EXPECT_EQ(Rectf(0, 0, 128, 128), camera.GetScreenViewportRect());
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect());
    DrawQuadAtFive();
    GetPlayerFrameSteps().renderOffscreenCameras();
    // The on-screen step runs as well, so that a camera wrongly drawn to both places would show in
    // the last check.
    GetPlayerFrameSteps().renderCameras();
    // 12.8 pixels per unit around the centre 64.
    int first, last;
    CoveredPixels(64.0f, 6.4f, first, last);
    EXPECT_EQ(58, first);
    EXPECT_EQ(69, last);
    // Accepts either a successful switch or a texture that is already active; the readback that
    // follows takes its pixels from the active target.
    ASSERT_TRUE(RenderTexture::SetActive(m_Texture) || RenderTexture::GetActive() == m_Texture);
    ExpectRectangle(128, 128, first, last, first, last);
    RenderTexture::SetActive(nullptr);
    // An empty rectangle: no column is both at least 0 and at most -1, so the whole window must
    // still be black.
    ExpectRectangle(kWidth, kHeight, 0, -1, 0, -1);
}

namespace
{
void FillDrawMeshRed(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 255, texel[1] = 0, texel[2] = 0, texel[3] = 255;
}
void FillDrawMeshGreen(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 0, texel[1] = 255, texel[2] = 0, texel[3] = 255;
}
} // namespace

// Graphics.DrawMesh's property block reaches a fixed-function pass: its colour for `Color [_Color]`
// and its texture for `SetTexture [_MainTex]`, on its own quad (left); the quad drawn without a
// block (right) keeps the material's. Orthographic: 48 pixels per unit.
TEST_F(CameraDrawTest, ADrawMeshBlockReachesAFixedFunctionColourAndTextureStage)
{
    AddCamera().SetOrthographic(true);
    const FastPropertyName color("_Color"), mainTex("_MainTex");
    m_Material->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    Shader* stageShader = NewObject<Shader>();
    stageShader->Reset();
    ASSERT_TRUE(stageShader->SetScript("Shader \"Tests/Stage\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
                                       "SubShader { Pass { Cull Off Lighting Off "
                                       "SetTexture [_MainTex] { combine texture } } } }"));
    Material* stage = NewObject<Material>();
    stage->Reset();
    stage->SetShader(stageShader);
    Texture2D* red = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillDrawMeshRed, false);
    Texture2D* green = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillDrawMeshGreen, false);
    ASSERT_NE(nullptr, red);
    ASSERT_NE(nullptr, green);
    stage->SetTexture(mainTex, red);

    // The block is attached to the queued renderer after it is made, before the frame step draws
    // it. Each call makes its own renderer, so a block applies to one quad even where two share a
    // material.
    auto draw = [&](Material* material, float x, float y, const MaterialPropertyBlock* block) {
        Matrix4x4f at;
        at.SetTranslate(Vector3f(x, y, 5));
        MeshIntermediateRenderer* renderer =
            DrawMeshIntermediate(at, m_Quad, material->GetInstanceID(), 0, true, true, 0, nullptr);
        ASSERT_NE(nullptr, renderer);
        if (block != nullptr)
            renderer->SetPropertyBlock(*block);
    };
    MaterialPropertyBlock blue;
    blue.AddPropertyVector(color, Vector4f(0, 0, 1, 1));
    MaterialPropertyBlock greenTexture;
    greenTexture.AddPropertyTexture(mainTex, ShaderLang::kTexDim2D, green->GetTextureID());
    // Everything is queued again for the second frame, which repeats the checks with whatever
    // state the first one left on the device. The quads sit 2 units from the centre, so their
    // middles are 2 x 48 = 96 pixels away from (320, 240).
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        draw(m_Material, -2, 2, &blue);
        draw(m_Material, 2, 2, nullptr);
        draw(stage, -2, -2, &greenTexture);
        draw(stage, 2, -2, nullptr);
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(PixelNear(ReadPixel(320 - 96, 240 + 96), 0, 0, 255, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(320 + 96, 240 + 96), 255, 0, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(320 - 96, 240 - 96), 0, 255, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(320 + 96, 240 - 96), 255, 0, 0, 255));
    }
    // TearDown empties the queue too, but only after this body ends; the stage material and the
    // textures made here are deleted first, so the queue has to be empty by now.
    GetFrameIntermediateRenderers().Clear(0);
    DeleteObjectInternal(stage);
    DeleteObjectInternal(stageShader);
    DeleteObjectInternal(red);
    DeleteObjectInternal(green);
}
