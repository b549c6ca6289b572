// The whole frame on the OpenGL device (llvmpipe): mesh renderers on game objects join the scene
// registry through the end-of-frame pending pass, each camera culls them into its own results and
// draws what its culling found visible, and the frame's immediate draws go through culling too.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/UnlitColorShader.h"

namespace
{
constexpr int kSceneWidth = 64, kSceneHeight = 32;
const ColorRGBAf kRedColor(1, 0, 0, 1), kGreenColor(0, 1, 0, 1), kBlueColor(0, 0, 1, 1), kBlackColor(0, 0, 0, 1);

::testing::AssertionResult PixelIs(int x, int y, const ColorRGBAf& c)
{
    return PixelNear(ReadPixel(x, y), (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), 255);
}

class SceneRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        // Passes read material values through the device's lookups.
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSceneWidth, kSceneHeight));
        m_Square = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-4, -4, 0), Vector3f(4, -4, 0), Vector3f(4, 4, 0), Vector3f(-4, 4, 0)};
        ASSERT_TRUE(m_Square->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        m_Square->RecalculateBounds();
        m_Objects.push_back(m_Square);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
        {
            if (Camera* camera = static_cast<Camera*>(gameObject->QueryComponent(ClassID_Camera)))
                camera->SetEnabled(false);
            DeleteGameObjectTree(gameObject);
        }
        GetPlayerFrameSteps().sceneEndFrame();
        // The registry applies the removals the deletions queued.
        GetSceneHooks().applyPendingRemovals();
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }
    // The render loop draws with the material's shader: one that shows _Color unlit.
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
    // An orthographic camera at the origin looking along +z over a viewport of the window; one
    // world unit is one pixel.
    Camera* AddCamera(float depth, const Rectf& viewport, uint32_t cullingMask)
    {
        GameObject* gameObject = NewGameObject("camera");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetBackgroundColor(kBlackColor);
        camera->SetNormalizedViewportRect(viewport);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kSceneHeight * viewport.height * 0.5f);
        camera->SetCullingMask(cullingMask);
        gameObject->AttachComponent(*camera);
        camera->PostLoad(kPostLoadDefault);
        m_GameObjects.push_back(gameObject);
        return camera;
    }
    // The square mesh at (x, y, 5) on a layer, drawn in one colour.
    MeshRenderer* AddSquare(const char* name, float x, float y, int32_t layer, const ColorRGBAf& color)
    {
        GameObject* gameObject = NewGameObject(name);
        gameObject->SetLayer(layer);
        GetTransform(*gameObject)->SetPosition(Vector3f(x, y, 5));
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(m_Square));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(MakeMaterial(color)), 0);
        m_GameObjects.push_back(gameObject);
        return renderer;
    }
    static void RunFrame()
    {
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
    }

    Mesh* m_Square = nullptr;
    Shader* m_ColorShader = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

// Two cameras side by side over the same world: the right one's culling mask leaves out layer 1.
// Renderers reach the scene through the pending pass, and each camera draws only its own visible
// nodes, so the layer-1 square is missing from the right half alone; a square outside both views
// never becomes visible.
TEST_F(SceneRenderTest, RenderersAreRegisteredCulledPerCameraAndDrawn)
{
    AddCamera(0, Rectf(0, 0, 0.5f, 1), 0xffffffffu);
    AddCamera(1, Rectf(0.5f, 0, 0.5f, 1), ~(1u << 1));
    MeshRenderer* red = AddSquare("red", -8, 0, 0, kRedColor);
    MeshRenderer* green = AddSquare("green", 8, 0, 1, kGreenColor);
    MeshRenderer* outside = AddSquare("outside", 40, 0, 0, kRedColor);
    EXPECT_FALSE(red->IsInScene());
    // A frame-wide immediate draw on layer 0, culled like the scene nodes.
    Matrix4x4f above;
    above.SetTranslate(Vector3f(0, 10, 5));
    DrawMeshIntermediate(above, m_Square, MakeMaterial(kBlueColor)->GetInstanceID(), 0, false, false, 0, nullptr);

    RunFrame();
    EXPECT_TRUE(red->IsInScene());
    EXPECT_TRUE(green->IsInScene());
    EXPECT_TRUE(outside->IsInScene());
    // Each half is 32 x 32 pixels centred on its camera: x = -8 at 8 (left) / 40 (right).
    EXPECT_TRUE(PixelIs(8, 16, kRedColor));
    EXPECT_TRUE(PixelIs(24, 16, kGreenColor));
    EXPECT_TRUE(PixelIs(16, 26, kBlueColor));
    EXPECT_TRUE(PixelIs(40, 16, kRedColor));
    EXPECT_TRUE(PixelIs(56, 16, kBlackColor));
    EXPECT_TRUE(PixelIs(48, 26, kBlueColor));
    EXPECT_TRUE(PixelIs(16, 16, kBlackColor));
    EXPECT_TRUE(red->IsVisibleInScene());
    EXPECT_TRUE(green->IsVisibleInScene());
    EXPECT_FALSE(outside->IsVisibleInScene());

    // The frame's immediate draw ends with the frame; the scene renderers stay registered.
    GetPlayerFrameSteps().sceneEndFrame();
    EXPECT_EQ(0u, GetFrameIntermediateRenderers().GetRendererCount());
    RunFrame();
    EXPECT_TRUE(PixelIs(16, 26, kBlackColor));
    EXPECT_TRUE(PixelIs(8, 16, kRedColor));
    EXPECT_TRUE(PixelIs(56, 16, kBlackColor));
}
