// Halos on the OpenGL device (llvmpipe): the level's halo manager registered with the render
// manager, drawn by a camera's render loop at queue 3000 in one strip through the dynamic vertex
// buffer. The fade between one and two radii is read through a halo shader that outputs the vertex
// colour; the built-in "Hidden/Internal-Halo" comes from "kavra default resources" as the data
// writer stores it. Halo components and lights reach the manager's list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Halo.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kSize = 64;
constexpr int32_t kHaloShaderRow = 105;

// The vertex colour, unblended: the fade is read back as it was written.
const char kVertexColorHalo[] =
    "Shader \"Hidden/Internal-Halo\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always Lighting Off "
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } "
    "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n#ifdef VERTEX\nvoid main() { gl_Position = "
    "gl_ModelViewProjectionMatrix * gl_Vertex; gl_FrontColor = gl_Color; }\n#endif\n#ifdef FRAGMENT\nvoid main() "
    "{ gl_FragColor = gl_Color; }\n#endif\n\" } } } } }";

// Red, green and blue within tolerance; alpha is not looked at.
::testing::AssertionResult RgbNear(const Pixel& p, int r, int g, int b, int tolerance)
{
    return PixelNear(Pixel{p.r, p.g, p.b, 0}, r, g, b, 0, tolerance);
}

class HaloDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        DropHaloMaterial();

        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_SavedHalos = GetManagerPtrFromContext(ManagerContext::kHaloManager);
        m_Manager = NewObject<HaloManager>();
        SetManagerPtrInContext(ManagerContext::kHaloManager, m_Manager);
        m_Manager->PostLoad(kPostLoadDefault);

        m_CameraObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetNear(0.1f);
        m_Camera->SetEnabled(false); // drawn by the test
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        DeleteGameObjectTree(m_CameraObject);
        SetManagerPtrInContext(ManagerContext::kHaloManager, m_SavedHalos);
        DeleteObjectInternal(m_Manager);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DeleteObjectInternal(m_Mapper);
        DropHaloMaterial();
        if (m_TestShader != nullptr)
            DeleteObjectInternal(m_TestShader);
        m_Files.reset();
        TestGLDevice().InvalidateState();
    }

    // The halo material lives for the process; each test makes it from its own shader.
    static void DropHaloMaterial()
    {
        if (Material* material = GetHaloMaterial())
            DeleteObjectInternal(material);
    }
    void UseVertexColorShader()
    {
        Material* holder = Material::CreateMaterialFromShaderText(kVertexColorHalo, 0);
        ASSERT_NE(nullptr, holder);
        m_TestShader = holder->GetShader();
        DeleteObjectInternal(holder);
        ASSERT_TRUE(m_TestShader->IsSupported());
        m_Mapper->AddShaderByOwnName(*m_TestShader);
    }
    // One halo straight ahead at a distance, in view space at z = -distance.
    int32_t AddHalo(float distance, float radius, const ColorRGBA32& color, uint32_t layers = 1)
    {
        const int32_t handle = m_Manager->AddHalo();
        m_Manager->UpdateHalo(handle, Vector3f(0, 0, distance), color, radius, layers);
        return handle;
    }
    void Render()
    {
        GetRenderManager().SetCurrentCamera(m_Camera);
        CullResults results;
        results.culled = true;
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }

    std::unique_ptr<BuiltinMeshFiles> m_Files;
    Object* m_SavedMapper = nullptr;
    Object* m_SavedHalos = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    HaloManager* m_Manager = nullptr;
    Shader* m_TestShader = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(HaloDrawTest, ManagerRegistersAtTheTransparentQueue)
{
    const RenderManager::CustomRenderCallbacks& callbacks = GetRenderManager().GetCustomRenderCallbacks();
    int found = 0;
    for (const auto& entry : callbacks)
        if (entry.second == m_Manager)
        {
            EXPECT_EQ(3000, entry.first);
            ++found;
        }
    EXPECT_EQ(1, found);
}

TEST_F(HaloDrawTest, AManagerPostLoadedAgainStaysRegisteredOnce)
{
    m_Manager->PostLoad(kPostLoadDefault);
    m_Manager->PostLoad(kPostLoadReadFromFileBit);
    int found = 0;
    for (const auto& entry : GetRenderManager().GetCustomRenderCallbacks())
        found += entry.second == m_Manager ? 1 : 0;
    EXPECT_EQ(1, found);
}

TEST_F(HaloDrawTest, ColourFadesInBetweenOneAndTwoRadii)
{
    ASSERT_NO_FATAL_FAILURE(UseVertexColorShader());
    struct Row
    {
        float distance; // in radii
        int expected;   // of the colour byte 200
    };
    // k = floor(255 (d - 1) + 0.5) + 1: 1 at one radius, 129 at 1.5; full colour from two radii.
    const Row rows[] = {{1.0f, 0}, {1.5f, 100}, {2.0f, 200}, {3.0f, 200}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.distance);
        AddHalo(row.distance * 2.0f, 2.0f, ColorRGBA32(200, 200, 200, 255));
        Render();
        EXPECT_TRUE(RgbNear(ReadPixel(kSize / 2, kSize / 2), row.expected, row.expected, row.expected, 1));
        m_Manager->RemoveHalo(1);
    }
    EXPECT_EQ(129, HaloFadeFactor(-1.5f, 1.0f));
    EXPECT_EQ(1, HaloFadeFactor(-1.0f, 1.0f));
    EXPECT_EQ(256, HaloFadeFactor(-2.0f, 1.0f));
}

TEST_F(HaloDrawTest, HalosNearerThanOneRadiusBehindOrOnOtherLayersAreSkipped)
{
    ASSERT_NO_FATAL_FAILURE(UseVertexColorShader());
    m_Camera->SetCullingMask(1u << 3);
    AddHalo(4.0f, 1.0f, ColorRGBA32(255, 255, 255, 255), 1u << 4); // other layer
    AddHalo(0.5f, 1.0f, ColorRGBA32(255, 255, 255, 255), 1u << 3); // too near
    AddHalo(-4.0f, 1.0f, ColorRGBA32(255, 255, 255, 255), 1u << 3); // behind
    Render();
    EXPECT_TRUE(RgbNear(ReadPixel(kSize / 2, kSize / 2), 0, 0, 0, 0));
    // The same halo on the camera's layer shows; the others stay out of the strip.
    AddHalo(4.0f, 1.0f, ColorRGBA32(0, 255, 0, 255), 1u << 3);
    Render();
    EXPECT_TRUE(RgbNear(ReadPixel(kSize / 2, kSize / 2), 0, 255, 0, 1));
    // A halo covers its radius around the centre and no more.
    const int inside = kSize / 2 + 3, outside = kSize - 2;
    EXPECT_TRUE(RgbNear(ReadPixel(inside, kSize / 2), 0, 255, 0, 1));
    EXPECT_TRUE(RgbNear(ReadPixel(outside, kSize / 2), 0, 0, 0, 0));
}

TEST_F(HaloDrawTest, HandlesFollowTheLastEntry)
{
    EXPECT_EQ(1, m_Manager->AddHalo());
    EXPECT_EQ(2, m_Manager->AddHalo());
    EXPECT_EQ(3, m_Manager->AddHalo());
    m_Manager->RemoveHalo(3);
    EXPECT_EQ(3, m_Manager->AddHalo());
    m_Manager->RemoveHalo(2);
    EXPECT_EQ(4, m_Manager->AddHalo());
    ASSERT_EQ(3u, m_Manager->GetHalos().size());
    EXPECT_EQ(1, m_Manager->GetHalos()[0].handle);
    EXPECT_EQ(3, m_Manager->GetHalos()[1].handle);
    // Unknown handles change nothing.
    m_Manager->RemoveHalo(9);
    m_Manager->UpdateHalo(9, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 7.0f, 2);
    EXPECT_EQ(3u, m_Manager->GetHalos().size());
    EXPECT_EQ(1.0f, m_Manager->GetHalos()[0].size);
}

TEST_F(HaloDrawTest, OnlyTheFirst3120HalosAreDrawn)
{
    ASSERT_NO_FATAL_FAILURE(UseVertexColorShader());
    // 3120 halos far off to the side, then one straight ahead that the cap leaves out.
    for (int i = 0; i < HaloManager::kMaxHalos; ++i)
    {
        const int32_t handle = m_Manager->AddHalo();
        m_Manager->UpdateHalo(handle, Vector3f(1000.0f, 0, 10.0f), ColorRGBA32(255, 0, 0, 255), 1.0f, 1);
    }
    AddHalo(4.0f, 1.0f, ColorRGBA32(255, 255, 255, 255));
    Render();
    EXPECT_TRUE(RgbNear(ReadPixel(kSize / 2, kSize / 2), 0, 0, 0, 0));
    m_Manager->RemoveHalo(1);
    Render();
    EXPECT_TRUE(RgbNear(ReadPixel(kSize / 2, kSize / 2), 255, 255, 255, 1));
}

TEST_F(HaloDrawTest, ReplacementShaderCamerasDrawNoHalos)
{
    ASSERT_NO_FATAL_FAILURE(UseVertexColorShader());
    AddHalo(4.0f, 1.0f, ColorRGBA32(255, 255, 255, 255));
    CullResults results;
    results.replacementShader = m_TestShader;
    GetRenderManager().SetCurrentCamera(m_Camera);
    const float black[4] = {0, 0, 0, 1};
    TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    m_Manager->RenderHalos(results);
    EXPECT_TRUE(RgbNear(ReadPixel(kSize / 2, kSize / 2), 0, 0, 0, 0));
}

TEST_F(HaloDrawTest, BuiltinHaloShaderGlowsWithTheFalloff)
{
    m_Files = std::make_unique<BuiltinMeshFiles>();
    Shader* shader = static_cast<Shader*>(m_Files->LoadDefaultResource(kHaloShaderRow, ClassID_Shader));
    ASSERT_NE(nullptr, shader);
    EXPECT_STREQ("Hidden/Internal-Halo", shader->GetName());
    ASSERT_TRUE(shader->IsSupported());
    m_Mapper->AddShaderByOwnName(*shader);
    DefaultTextures::Create();
    ASSERT_NE(nullptr, DefaultTextures::HaloFalloff());
    ShaderLang::GetGlobalPropertySheet().SetTexture(FastPropertyName("_HaloFalloff").index,
                                                    DefaultTextures::HaloFalloff());
    AddHalo(4.0f, 1.0f, ColorRGBA32(200, 200, 200, 255));
    Render();
    ASSERT_NE(nullptr, GetHaloMaterial());
    EXPECT_EQ(shader, GetHaloMaterial()->GetShader());
    // Full falloff at the centre, added over black; fading out towards the rim, nothing beyond it.
    const Pixel centre = ReadPixel(kSize / 2, kSize / 2);
    EXPECT_TRUE(RgbNear(centre, 200, 200, 200, 4));
    const Pixel half = ReadPixel(kSize / 2 + 10, kSize / 2);
    EXPECT_GT(half.g, 20);
    EXPECT_LT(half.g, centre.g - 20);
    EXPECT_TRUE(RgbNear(ReadPixel(kSize - 2, kSize / 2), 0, 0, 0, 0));
}

TEST_F(HaloDrawTest, HaloComponentsAndLightsKeepTheirEntries)
{
    GameObject* gameObject = NewGameObject("halo");
    m_GameObjects.push_back(gameObject);
    gameObject->SetLayer(5);
    GetTransform(*gameObject)->SetPosition(Vector3f(1, 2, 3));
    Halo* halo = NewObject<Halo>();
    halo->Reset();
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), halo->GetColor());
    EXPECT_EQ(5.0f, halo->GetSize());
    halo->SetSize(2.5f);
    gameObject->AttachComponent(*halo);
    halo->PostLoad(kPostLoadDefault);
    ASSERT_EQ(1, halo->GetHaloHandle());
    ASSERT_EQ(1u, m_Manager->GetHalos().size());
    const HaloEntry& entry = m_Manager->GetHalos()[0];
    EXPECT_EQ(Vector3f(1, 2, 3), entry.position);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), entry.color);
    EXPECT_EQ(2.5f, entry.size);
    EXPECT_EQ(1u << 5, entry.layerMask);
    // Moving the transform refreshes the entry.
    GetTransform(*gameObject)->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(4, 5, 6), m_Manager->GetHalos()[0].position);
    halo->SetEnabled(false);
    EXPECT_EQ(0, halo->GetHaloHandle());
    EXPECT_TRUE(m_Manager->GetHalos().empty());

    // A light that draws a halo takes the next entry through the level's manager.
    GameObject* lamp = NewGameObject("lamp");
    m_GameObjects.push_back(lamp);
    Light* light = NewObject<Light>();
    light->Reset();
    lamp->AttachComponent(*light);
    light->PostLoad(kPostLoadDefault);
    light->SetDrawHalo(true);
    EXPECT_EQ(1, light->GetHaloHandle());
    EXPECT_EQ(1u, m_Manager->GetHalos().size());
    light->SetDrawHalo(false);
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_TRUE(m_Manager->GetHalos().empty());
}
