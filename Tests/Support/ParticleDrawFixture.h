#pragma once
// Particles drawn on the OpenGL test device (llvmpipe) and read back: a 60-degree 640 x 480 camera
// at the origin looking along +z, a blended vertex-colour-times-texture material on a white
// texture, and the screen measures the tests compare with projected sizes (focal length
// 240 / tan 30 degrees). Needs the rendering, textures and particles modules registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/TestGameObjects.h"

namespace ParticleDraw
{
constexpr int kWidth = 640, kHeight = 480;
inline const float kFocal = 240.0f / std::tan(30.0f * 3.14159265f / 180.0f);

// Vertex colour times texture, blended over what is there.
inline constexpr char kShader[] =
    "Shader \"Tests/Particle\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
    "Cull Off Lighting Off ZWrite Off ZTest Always Blend SrcAlpha OneMinusSrcAlpha "
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord0 } "
    "SetTexture [_MainTex] { combine texture * primary } } } }";

inline void FillWhite(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = texel[1] = texel[2] = texel[3] = 255;
}

// The first and last pixel whose centre lies inside [centre - half, centre + half].
inline void CoveredPixels(float centre, float half, int& first, int& last)
{
    first = (int)std::ceil(centre - half - 0.5f);
    last = (int)std::floor(centre + half - 0.5f);
}

struct Extent
{
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
};
// The lit pixels' bounding box (red channel above 0).
inline Extent LitExtent()
{
    std::vector<uint8_t> rgba((size_t)kWidth * kHeight * 4);
    EXPECT_TRUE(TestGLDevice().CaptureScreenshot(0, 0, kWidth, kHeight, rgba.data()));
    Extent e;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (rgba[((size_t)y * kWidth + x) * 4] > 0)
            {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.bottom = std::min(e.bottom, y), e.top = std::max(e.top, y);
            }
    return e;
}

// The lit box is the square of the given half size in pixels around the centre.
inline void ExpectSquare(float halfPixels, float centreX = 320.0f, float centreY = 240.0f)
{
    int left, right, bottom, top;
    CoveredPixels(centreX, halfPixels, left, right);
    CoveredPixels(centreY, halfPixels, bottom, top);
    const Extent e = LitExtent();
    EXPECT_EQ(left, e.left);
    EXPECT_EQ(right, e.right);
    EXPECT_EQ(bottom, e.bottom);
    EXPECT_EQ(top, e.top);
}

// The camera, material and white texture of every draw; game objects and assets a test adds are
// deleted after it.
class CameraTest : public ::testing::Test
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
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        ASSERT_GE(device.GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(device.GetCurrentTargetHeight(), kHeight);
        ShaderLang::InstallDeviceValueLookups();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        m_CameraObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetEnabled(false);
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
        m_Material = Material::CreateMaterialFromShaderText(kShader, 0);
        ASSERT_NE(nullptr, m_Material);
        m_White = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillWhite, false);
        ASSERT_NE(nullptr, m_White);
        m_Material->SetTexture(FastPropertyName("_MainTex"), m_White);
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DeleteGameObjectTree(go);
        DeleteGameObjectTree(m_CameraObject);
        GetRenderManager().SetCurrentCamera(nullptr);
        Shader* shader = m_Material != nullptr ? m_Material->GetShader() : nullptr;
        if (m_Material != nullptr)
            DeleteObjectInternal(m_Material);
        if (shader != nullptr)
            DeleteObjectInternal(shader);
        if (m_White != nullptr)
            DeleteObjectInternal(m_White);
        for (Object* o : m_Assets)
            DeleteObjectInternal(o);
    }
    // The camera current with its matrices on the device, the screen cleared to black, the pass set.
    const VertexChannelBindings& BeginFrame()
    {
        m_Camera->SetupCurrent();
        TestGLDevice().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        const VertexChannelBindings* bindings = m_Material->SetPass(0, 0);
        EXPECT_NE(nullptr, bindings);
        return *bindings;
    }
    // The renderers (their bounds as they are) drawn by the forward render loop as the visible
    // nodes of one cull, the screen cleared to black first; the frame's counters.
    DeviceFrameStats::Counters DrawWithForwardLoop(const std::vector<Renderer*>& renderers)
    {
        CullResults results;
        for (Renderer* renderer : renderers)
        {
            VisibleNode& node = results.visibleNodes.push_back();
            renderer->GetWorldAABB(node.worldAABB);
            renderer->GetLocalAABB(node.localAABB);
            node.worldMatrix = renderer->GetWorldMatrix();
            node.inverseScale = renderer->GetInverseScale();
            node.transformType = renderer->GetTransformType();
            node.renderer = renderer;
            node.lodFade = 0;
        }
        results.culled = true;
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetupCurrent();
        TestGLDevice().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        RenderLoop* loop = CreateRenderLoop(*m_Camera);
        GfxDeviceGL& device = TestGLDevice();
        device.ResetFrameStats();
        device.BeginFrameStats();
        DispatchRenderLoop(*loop, kRenderPathForward, results);
        device.EndFrameStats();
        DeleteRenderLoop(loop);
        return device.GetFrameStats().counters;
    }
    // Gives the renderer a new vertex-colour material (a shader of its own, no texture), writes
    // its game object as a level with the shader and material before it and deletes all three;
    // returns the renderer's file ID, 0 when the level could not be written.
    int32_t WriteRendererLevel(const std::string& path, Renderer& renderer)
    {
        const char kVertexColorShader[] = "Shader \"Tests/ParticleColor\" { SubShader { Pass { Cull Off Lighting Off "
                                          "ZWrite Off ZTest Always BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(kVertexColorShader));
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));
        renderer.SetMaterial(PPtr<Material>(material), 0);
        GameObject& go = renderer.GetGameObject();
        int32_t fileID = 0;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (&go.GetComponentAtIndex(i) == &renderer)
                fileID = 2 + 1 + i + 1; // after the two assets and the game object
        const bool written = WriteGameObjectLevel(path, {&go}, {shader, material});
        m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), &go), m_Objects.end());
        DeleteGameObjectTree(&go);
        DeleteObjectInternal(material);
        DeleteObjectInternal(shader);
        return written ? fileID : 0;
    }
    void LookDown()
    {
        GetTransform(*m_CameraObject)->SetRotation(Quaternionf(0.70710677f, 0, 0, 0.70710677f));
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
};
} // namespace ParticleDraw
