// The lights the forward loop chooses per object, seen on screen (llvmpipe) through a whole camera
// render: probe shaders with a forward base pass write one built-in value as their colour (the
// spherical-harmonics ambient, the four vertex lights' attenuation), and the shipped "Diffuse"
// shader is lit by directional and point lights (as vertex lights of its forward base pass, and as
// pixel lights of its base and additive passes), each checked against the value the lighting
// formulas give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Support/TestGameObjects.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
// An odd size and an orthographic camera of half height 81 x 0.125 / 2: pixel centres fall on
// whole world units (pixel 40 is x = 0, pixel 56 is x = 2).
constexpr int kSelectionSize = 81;
constexpr float kUnitsPerPixel = 0.125f;
constexpr float kOrthoSize = kSelectionSize * kUnitsPerPixel * 0.5f;

int PixelOf(float world)
{
    return (int)std::lround((world + kOrthoSize) / kUnitsPerPixel - 0.5f);
}

// A forward base pass whose fragment colour is the expression.
std::string ForwardBaseProbe(const std::string& declarations, const std::string& color)
{
    return "Shader \"Tests/ForwardProbe\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n"
           "Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
           "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           declarations + "\nvoid main() { gl_FragColor = " + color +
           "; }\n"
           "#endif\n"
           "\" } } } } }";
}

class LightSelectionPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        ASSERT_NE(nullptr, GetLightManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSelectionSize, kSelectionSize));
        DefaultTextures::Create();
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
        m_Settings->PostLoad(kPostLoadDefault);
        m_Settings->SetAmbientLight(ColorRGBAf(0, 0, 0, 1));
        AddCamera();
    }
    void TearDown() override
    {
        m_Camera->SetEnabled(false);
        DeleteGameObjectTree(&m_Camera->GetGameObject());
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
        DeleteObjectInternal(m_Settings);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        TestGLDevice().DisableLights(0);
        TestGLDevice().SetFFLighting(false, false, 0);
    }

    Material* MakeMaterial(const std::string& text)
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text)) << text;
        EXPECT_TRUE(shader->IsSupported()) << text;
        m_Objects.push_back(shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        m_Objects.push_back(material);
        return material;
    }
    Material* DiffuseMaterial()
    {
        std::string text;
        EXPECT_TRUE(ReadBuiltinShaderText("Normal-Diffuse.shader", text));
        return MakeMaterial(text);
    }
    Light& AddLight(int32_t type, const Vector3f& position, float intensity)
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
    // An orthographic camera at the origin looking along +z.
    void AddCamera()
    {
        GameObject* gameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kOrthoSize);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    // A square of (cells + 1)² vertices, normal -z (towards the camera), at the position and
    // rotation, drawn with the material.
    void AddSquare(Material& material, const Vector3f& position, float halfSize, int cells,
                   const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        std::vector<Vector3f> vertices, normals;
        std::vector<uint32_t> triangles;
        const int n = cells + 1;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                vertices.push_back(Vector3f(-halfSize + 2.0f * halfSize * x / cells, -halfSize + 2.0f * halfSize * y / cells, 0));
                normals.push_back(Vector3f(0, 0, -1));
            }
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
            {
                const uint32_t a = (uint32_t)(y * n + x), b = a + 1, c = a + (uint32_t)n + 1, d = a + (uint32_t)n;
                // Both windings: whichever faces the camera is drawn.
                const uint32_t quad[12] = {a, b, c, a, c, d, a, c, b, a, d, c};
                triangles.insert(triangles.end(), quad, quad + 12);
            }
        Mesh* mesh = NewObject<Mesh>();
        ASSERT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
        ASSERT_TRUE(mesh->SetNormals(normals.data(), (uint32_t)normals.size()));
        ASSERT_TRUE(mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kMeshTopologyTriangles));
        mesh->RecalculateBounds();
        m_Objects.push_back(mesh);
        GameObject* gameObject = NewGameObject("square");
        GetTransform(*gameObject)->SetPosition(position);
        GetTransform(*gameObject)->SetRotation(rotation);
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(&material), 0);
        m_GameObjects.push_back(gameObject);
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        ASSERT_TRUE(renderer->IsInScene());
    }
    void RenderCamera()
    {
        CullResults results;
        m_Camera->Cull(results);
        ASSERT_TRUE(results.culled);
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        GetSceneHooks().applyPendingRemovals();
    }

    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(LightSelectionPixels, AmbientReachesAForwardBasePassThroughTheSHConstants)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
    Material* probe = MakeMaterial(ForwardBaseProbe("uniform vec4 kavra_SHAr; uniform vec4 kavra_SHAg; "
                                                    "uniform vec4 kavra_SHAb;",
                                                    "vec4(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w, 1.0)"));
    AddSquare(*probe, Vector3f(0, 0, 5), 2.0f, 1);
    RenderCamera();
    // 0.28209478 x ambient x 3.5449078 is the ambient colour.
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), ChannelByte(0.2f), ChannelByte(0.4f), ChannelByte(0.6f), 255));
}

TEST_F(LightSelectionPixels, AVertexLightOfAForwardBasePassGetsItsAttenuation)
{
    Material* probe = MakeMaterial(ForwardBaseProbe("uniform vec4 kavra_4LightAtten0;",
                                                    "vec4(kavra_4LightAtten0.x, kavra_4LightAtten0.y, 0.0, 1.0)"));
    AddSquare(*probe, Vector3f(0, 0, 5), 2.0f, 1);
    Light& point = AddLight(kLightPoint, Vector3f(0, 0, 3), 1.0f);
    // Never a pixel light: the first vertex light; slot 1 stays empty with attenuation 1.
    point.SetRenderMode(kLightRenderModeNotImportant);
    RenderCamera();
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), ChannelByte(25.0f / (10.0f * 10.0f)), 255, 0, 255));
}

TEST_F(LightSelectionPixels, DiffuseFacingADirectionalLightIsTwiceAsBrightAsAt60Degrees)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    Material* diffuse = DiffuseMaterial();
    AddSquare(*diffuse, Vector3f(-2.5f, 0, 5), 1.0f, 1);
    const float half = 30.0f * 3.14159265f / 180.0f;
    AddSquare(*diffuse, Vector3f(2.5f, 0, 5), 1.0f, 1, Quaternionf(0, std::sin(half), 0, std::cos(half)));
    // Shines along +z, away from the camera: towards the light is the squares' normal -z.
    AddLight(kLightDirectional, Vector3f::zero, 0.5f);
    RenderCamera();
    // Half the ambient (fixed function), plus the light's colour by N.L.
    const float ambient = 0.1f;
    const Pixel facing = ReadPixel(PixelOf(-2.5f), PixelOf(0));
    const Pixel turned = ReadPixel(PixelOf(2.5f), PixelOf(0));
    EXPECT_TRUE(PixelNear(facing, ChannelByte(ambient + 0.5f), ChannelByte(ambient + 0.5f), ChannelByte(ambient + 0.5f), 255));
    EXPECT_TRUE(PixelNear(turned, ChannelByte(ambient + 0.25f), ChannelByte(ambient + 0.25f), ChannelByte(ambient + 0.25f), 255));
    EXPECT_NEAR(2.0f, (facing.r - 255.0f * ambient) / (turned.r - 255.0f * ambient), 0.05f);
}

TEST_F(LightSelectionPixels, DiffuseUnderAPointLightFollowsItsAttenuationAndAngle)
{
    Material* diffuse = DiffuseMaterial();
    AddSquare(*diffuse, Vector3f(0, 0, 5), 4.0f, 4);
    // Range 10, two units in front of the floor; no pixel lights here (no quality settings), so a
    // vertex light of the forward base pass.
    AddLight(kLightPoint, Vector3f(0, 0, 3), 1.0f);
    RenderCamera();
    // Below: 1 / (1 + 25 x 4 / 100) = 0.5. Two units aside: d² = 8 gives 1 / 3, times cos 45.
    const float below = 1.0f / (1.0f + 25.0f * 4.0f / 100.0f);
    const float aside = 1.0f / (1.0f + 25.0f * 8.0f / 100.0f) * std::cos(45.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(0.2357f, aside, 1e-4f);
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), ChannelByte(below), ChannelByte(below), ChannelByte(below), 255, 3));
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(2), PixelOf(0)), ChannelByte(aside), ChannelByte(aside), ChannelByte(aside), 255, 3));
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(-2)), ChannelByte(aside), ChannelByte(aside), ChannelByte(aside), 255, 3));
}

// Pixel lights through the shipped "Diffuse" on the forward path: the main directional light in the
// base pass, a second directional light and a point light in the additive pass (one draw each).
// The square has vertices at its corners only, so the point light's falloff and angle at the
// points checked come from the per-pixel terms: 1 / (1 + 25 d² / range²) (the falloff texture)
// times N.L.
TEST_F(LightSelectionPixels, DiffusePixelLightsAddTheirCosinesAndThePointLightsFalloff)
{
    Material* diffuse = DiffuseMaterial();
    AddSquare(*diffuse, Vector3f(0, 0, 5), 4.0f, 1);
    // Whichever directional light is the main one, the two give 0.2 x 1 + 0.4 x cos 60.
    AddLight(kLightDirectional, Vector3f::zero, 0.2f);
    const float half = 30.0f * 3.14159265f / 180.0f;
    Light& turned = AddLight(kLightDirectional, Vector3f::zero, 0.4f);
    GetTransform(turned.GetGameObject())->SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
    turned.SetRenderMode(kLightRenderModeImportant);
    Light& point = AddLight(kLightPoint, Vector3f(0, 0, 3), 1.0f);
    point.SetRenderMode(kLightRenderModeImportant);
    RenderCamera();
    // The point light's draw was scissored to its screen rectangle; the test is off again after.
    EXPECT_FALSE(TestGLDevice().IsScissorEnabled());
    EXPECT_FALSE(gGL.glIsEnabled(GL_SCISSOR_TEST));
    const float directional = 0.2f + 0.4f * 0.5f;
    const float below = directional + 1.0f / (1.0f + 25.0f * 4.0f / 100.0f);
    const float aside = directional + 1.0f / (1.0f + 25.0f * 8.0f / 100.0f) * std::cos(45.0f * 3.14159265f / 180.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), ChannelByte(below), ChannelByte(below), ChannelByte(below), 255, 3));
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(2), PixelOf(0)), ChannelByte(aside), ChannelByte(aside), ChannelByte(aside), 255, 3));
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(-2)), ChannelByte(aside), ChannelByte(aside), ChannelByte(aside), 255, 3));
}
