// The built-in "Hidden/BlitCopy" and "Hidden/Internal-Flare" as the data writer stores them in
// "kavra default resources" and the asset-file manager reads them back, found by name, on the
// OpenGL device (llvmpipe): Graphics.Blit's plain copy puts a render texture on screen, and a lens
// flare slot faded in for a camera with a flare layer draws its element's quad where the formulas
// put it, tinted by the element colour.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kWidth = 64, kHeight = 64;

class BuiltinBlitAndFlare : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        m_Files = std::make_unique<BuiltinMeshFiles>();
        m_Copy = static_cast<Shader*>(m_Files->LoadDefaultResource(66, ClassID_Shader));
        m_FlareShader = static_cast<Shader*>(m_Files->LoadDefaultResource(102, ClassID_Shader));
        ASSERT_NE(nullptr, m_Copy);
        ASSERT_NE(nullptr, m_FlareShader);
        EXPECT_STREQ("Hidden/BlitCopy", m_Copy->GetName());
        EXPECT_STREQ("Hidden/Internal-Flare", m_FlareShader->GetName());
        ASSERT_TRUE(m_Copy->IsSupported());
        ASSERT_TRUE(m_FlareShader->IsSupported());
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->AddShaderByOwnName(*m_Copy);
        m_Mapper->AddShaderByOwnName(*m_FlareShader);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        if (m_Mapper != nullptr)
            DeleteObjectInternal(m_Mapper);
        RenderTexture::SetActive(nullptr);
        m_Files.reset();
        TestGLDevice().InvalidateState();
    }
    static void ClearScreen(float r, float g, float b)
    {
        RenderTexture::SetActive(nullptr);
        TestGLDevice().SetViewport(0, 0, kWidth, kHeight);
        const float color[4] = {r, g, b, 1};
        TestGLDevice().Clear(kGfxClearAll, color, 1.0f, 0);
    }

    std::unique_ptr<BuiltinMeshFiles> m_Files;
    Shader* m_Copy = nullptr;
    Shader* m_FlareShader = nullptr;
    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace

TEST_F(BuiltinBlitAndFlare, TheBuiltinCopyPutsARenderTextureOnScreen)
{
    RenderTexture* source = NewObject<RenderTexture>();
    source->SetWidth(16);
    source->SetHeight(16);
    ASSERT_TRUE(source->Create());
    RenderTexture::SetActive(source);
    TestGLDevice().SetViewport(0, 0, 16, 16);
    const float teal[4] = {0, 0.5f, 0.75f, 1};
    TestGLDevice().Clear(kGfxClearColor, teal, 1.0f, 0);
    ClearScreen(1, 0, 0);
    ImageFilters::BlitCopy(source, nullptr);
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), 0, 128, 191, 255));
    DeleteObjectInternal(source);
}

TEST_F(BuiltinBlitAndFlare, AFadedInFlareDrawsItsElementQuad)
{
    FlareManager& manager = GetFlareManager();
    ASSERT_NE(nullptr, manager.GetMaterial());
    // A white 2 x 2 texture in grid layout 2: one image over the whole texture.
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->Resize(2, 2, kTexFormatRGBA32, false));
    const ColorRGBAf white[4] = {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1),
                                 ColorRGBAf(1, 1, 1, 1)};
    texture->SetPixels(0, 0, 2, 2, 4, white, 0);
    texture->Apply(false, false);
    Flare* flare = NewObject<Flare>();
    flare->Reset();
    flare->SetTexture(texture);
    flare->SetTextureLayout(2);
    flare->SetUseFog(false);
    FlareElement element;
    element.m_Size = 10.0f;
    element.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    element.m_UseLightColor = false;
    element.m_Zoom = false;
    flare->SetElements({element});

    GameObject* viewer = NewGameObject("viewer");
    Camera* camera = NewObject<Camera>();
    camera->Reset();
    viewer->AttachComponent(*camera);
    camera->PostLoad(kPostLoadDefault);
    manager.AddCamera(camera);
    const int32_t slot = manager.AddFlare();
    // Straight ahead at distance 5: the quad's half size is 10 x 5 x 0.01 = 0.5 units around the centre.
    manager.UpdateFlare(slot, flare, Vector3f(0, 0, 5), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 3.0f, 1u, 0u);

    ClearScreen(0, 0, 0);
    GetRenderManager().SetCurrentCamera(camera);
    camera->SetupCurrent();
    // Outside play mode one render fades by the whole fade speed: fully in.
    manager.RenderFlares();
    ASSERT_EQ(1.0f, (*manager.GetFades(camera))[slot]);
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), 255, 128, 64, 255));
    // 0.5 units at distance 5 under a 60-degree view: 0.5 / (5 tan 30) x 32 = 5.5 pixels.
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2 + 4, kHeight / 2 - 4), 255, 128, 64, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2 + 8, kHeight / 2), 0, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(2, 2), 0, 0, 0, 255));

    manager.RemoveFlare(slot);
    manager.RemoveCamera(camera);
    GetRenderManager().SetCurrentCamera(nullptr);
    DeleteGameObjectTree(viewer);
    DeleteObjectInternal(flare);
    DeleteObjectInternal(texture);
}
