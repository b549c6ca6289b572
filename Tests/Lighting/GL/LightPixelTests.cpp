// Lights, render settings and skyboxes seen on screen (llvmpipe). Probe shaders write one built-in
// value as their colour ("_LightColor0", the fog built-ins, the attenuation texture), each checked
// against the value computed from its formula; a plane lit by a directional light through
// SetupVertexLights against N.L; fog and ambient reaching the fixed-function device; a skybox of
// six passes, one per face, and one of a cube map, drawn behind a square by a camera that clears to
// its skybox.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kLightWidth = 64, kLightHeight = 32;

// A one-pass GLSL shader whose fragment colour is the expression, with the scene's fog off.
std::string ProbeShader(const std::string& declarations, const std::string& color)
{
    return "Shader \"Tests/Probe\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
           "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; gl_TexCoord[0] = gl_MultiTexCoord0; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           declarations + "\nvoid main() { gl_FragColor = " + color +
           "; }\n"
           "#endif\n"
           "\" } } } } }";
}

const ColorRGBAf kFaceColors[6] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                   ColorRGBAf(1, 1, 0, 1), ColorRGBAf(1, 0, 1, 1), ColorRGBAf(0, 1, 1, 1)};

// Six passes, pass i a flat colour: face i shows colour i.
std::string SixSidedSkyboxShader()
{
    std::string text = "Shader \"Tests/SixSided\" { SubShader { ";
    for (const ColorRGBAf& c : kFaceColors)
        text += "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (" + std::to_string(c.r) + "," +
                std::to_string(c.g) + "," + std::to_string(c.b) + ",1) } ";
    return text + "} }";
}

// One pass: the absolute normalised 3D texture coordinate (the view direction) as colour.
std::string CubeSkyboxShader()
{
    return "Shader \"Tests/CubeSky\" { SubShader { Pass { ZWrite Off Cull Off Fog { Mode Off }\n"
           "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; gl_TexCoord[0] = gl_MultiTexCoord0; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(abs(normalize(gl_TexCoord[0].xyz)), 1.0); }\n"
           "#endif\n"
           "\" } } } } }";
}

class LightPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        // The reset switches depth testing off behind the device's back: let the passes set it again.
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        ASSERT_NE(nullptr, GetLightManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kLightWidth, kLightHeight));
        DefaultTextures::Create();
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
        m_Settings->PostLoad(kPostLoadDefault);
        const float black[4] = {0, 0, 0, 1};
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        SetValidatedColorSpaceQuery(nullptr);
        if (m_Camera != nullptr)
        {
            m_Camera->SetEnabled(false);
            DeleteGameObjectTree(&m_Camera->GetGameObject());
        }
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
        TestGLDevice().DisableFog();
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
    // Pass 0 applied, then the clip-space quad (texture coordinates 0..1) at depth z.
    void DrawWith(Material& material, float z = 0.0f)
    {
        ASSERT_NE(nullptr, material.SetPass(0, 0, false));
        GfxDeviceGL& device = TestGLDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
        {
            device.ImmediateNormal(0, 0, 1);
            device.ImmediateTexCoord(0, (c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
            device.ImmediateVertex(c[0], c[1], z);
        }
        device.ImmediateEnd();
    }
    Light& AddLight(int32_t type)
    {
        GameObject* gameObject = NewGameObject("light");
        Light* light = NewObject<Light>();
        light->Reset();
        light->SetType(type);
        gameObject->AttachComponent(*light);
        light->PostLoad(kPostLoadDefault);
        m_GameObjects.push_back(gameObject);
        return *light;
    }
    // A perspective camera at the origin looking along +z (60 degrees, near 0.3, far 1000) that
    // clears to its skybox.
    void AddCamera()
    {
        GameObject* gameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSkybox);
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(1000.0f);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    // A white square of half-size 1 facing the camera at (x, y, z), registered with the scene.
    void AddSquare(const Vector3f& position)
    {
        Mesh* square = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        ASSERT_TRUE(square->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        square->RecalculateBounds();
        m_Objects.push_back(square);
        Material* white = MakeMaterial("Shader \"Tests/White\" { SubShader { Pass { Cull Off Lighting Off "
                                       "Fog { Mode Off } Color (1,1,1,1) } } }");
        GameObject* gameObject = NewGameObject("square");
        GetTransform(*gameObject)->SetPosition(position);
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(square));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(white), 0);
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
    // The view direction through the centre of a pixel of the camera.
    static Vector3f PixelDirection(int x, int y)
    {
        const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        const float aspect = (float)kLightWidth / (float)kLightHeight;
        const float nx = ((x + 0.5f) / kLightWidth) * 2.0f - 1.0f, ny = ((y + 0.5f) / kLightHeight) * 2.0f - 1.0f;
        return Vector3f(nx * tanHalf * aspect, ny * tanHalf, 1.0f);
    }

    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(LightPixels, LightColourProbeShowsTheLinearFinalColour)
{
    // Red and green show the linearised colour, blue the alpha (never converted).
    Material* probe = MakeMaterial(
        ProbeShader("uniform vec4 _LightColor0;", "vec4(_LightColor0.r, _LightColor0.g, _LightColor0.a, 1.0)"));
    Light& light = AddLight(kLightDirectional);
    SetValidatedColorSpaceQuery(&LinearSpace);
    light.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    light.SetIntensity(2.0f);
    light.SetLightColorAndTexture(1.0f);
    DrawWith(*probe);
    const int linear = ChannelByte(0.21404114f * 2.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), linear, linear, 255, 255));
    // The fade scales all four channels.
    light.SetLightColorAndTexture(0.5f);
    DrawWith(*probe);
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(0.21404114f), ChannelByte(0.21404114f), ChannelByte(0.5f), 255));
}

TEST_F(LightPixels, FogProbeShowsStartEndAndDensity)
{
    Material* probe = MakeMaterial(ProbeShader("uniform vec4 kavra_FogStart; uniform vec4 kavra_FogEnd; "
                                               "uniform vec4 kavra_FogDensity;",
                                               "vec4(kavra_FogStart.x / 100.0, kavra_FogEnd.y / 100.0, "
                                               "kavra_FogDensity.z, 1.0)"));
    m_Settings->SetLinearFogStart(25.0f);
    m_Settings->SetLinearFogEnd(75.0f);
    m_Settings->SetFogDensity(0.5f);
    m_Settings->SetFogMode(kFogLinear);
    m_Settings->SetUseFog(true);
    DrawWith(*probe);
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(0.25f), ChannelByte(0.75f), ChannelByte(0.5f), 255));
    // Fog off: the far defaults and no density.
    m_Settings->SetUseFog(false);
    DrawWith(*probe);
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), 255, 255, 0, 255));
}

TEST_F(LightPixels, SceneFogReachesTheDeviceAndAnUnknownModeDrawsWithoutFog)
{
    // Green under red linear fog from 0 to 2, the quad at eye depth 0.5 (identity matrices).
    Material* green = MakeMaterial("Shader \"Tests/Green\" { SubShader { Pass { Cull Off Lighting Off "
                                   "Color (0,1,0,1) } } }");
    m_Settings->SetFogColor(ColorRGBAf(1, 0, 0, 1));
    m_Settings->SetLinearFogStart(0.0f);
    m_Settings->SetLinearFogEnd(2.0f);
    m_Settings->SetFogDensity(0.75f);
    m_Settings->SetFogMode(kFogLinear);
    m_Settings->SetUseFog(true);
    DrawWith(*green, -0.5f);
    const GfxFogParams& fog = TestGLDevice().GetFogParams();
    EXPECT_EQ(kFogLinear, fog.mode);
    EXPECT_EQ(0.0f, fog.start);
    EXPECT_EQ(2.0f, fog.end);
    EXPECT_EQ(0.75f, fog.density);
    const float share = (2.0f - 0.5f) / 2.0f;
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(1.0f - share), ChannelByte(share), 0, 255, 3));

    for (int32_t mode : {7, -3})
    {
        SCOPED_TRACE(mode);
        m_Settings->SetFogMode(mode);
        EXPECT_EQ(mode, m_Settings->GetFogMode());
        DrawWith(*green, -0.5f);
        EXPECT_EQ(kFogDisabled, TestGLDevice().GetFogParams().mode);
        EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), 0, 255, 0, 255));
    }
}

// The scene's fog from the render settings' setters (those the script calls use) on a fixed-function
// pass and on a GLSL pass without parameters of its own, at a known depth (the fixed-function fog reads
// the eye distance, the GLSL fog variant the clip-space z: the projection makes them equal). Green under
// red fog.
TEST_F(LightPixels, SceneFogReachesFixedFunctionAndGlslPassesInEveryMode)
{
    Material* fixedFunction = MakeMaterial("Shader \"Tests/FFGreen\" { SubShader { Pass { Cull Off Lighting Off "
                                           "Color (0,1,0,1) } } }");
    Material* glsl = MakeMaterial("Shader \"Tests/GlslGreen\" { SubShader { Pass { Cull Off\n"
                                  "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
                                  "#ifdef VERTEX\n"
                                  "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                  "#endif\n"
                                  "\" } } } } }");
    // A projection whose clip-space z is the eye distance (w = 1), the quad 0.5 in front of the eye:
    // both depths are 0.5.
    const float d = 0.5f;
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(2, 2) = -1.0f;
    const float clipZ = d;
    m_Settings->SetFogColor(ColorRGBAf(1, 0, 0, 1));
    m_Settings->SetLinearFogStart(0.0f);
    m_Settings->SetLinearFogEnd(2.0f);
    m_Settings->SetFogDensity(1.0f);
    m_Settings->SetUseFog(true);
    struct Case
    {
        int32_t mode;
        const char* name;
    } cases[] = {{kFogLinear, "linear"}, {kFogExp, "exp"}, {kFogExp2, "exp2"}};
    for (const Case& c : cases)
    {
        m_Settings->SetFogMode(c.mode);
        for (const bool useGlsl : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (useGlsl ? " glsl" : " fixed function"));
            const float z = useGlsl ? clipZ : d;
            // The share of the surface colour at that depth.
            float share = 0.0f;
            if (c.mode == kFogLinear)
                share = (2.0f - z) / 2.0f;
            else if (c.mode == kFogExp)
                share = std::exp(-1.0f * z);
            else
                share = 1.0f - m_Settings->GetFogAmount(z);
            const float black[4] = {0, 0, 0, 1};
            TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
            TestGLDevice().SetProjectionMatrix(projection);
            DrawWith(useGlsl ? *glsl : *fixedFunction, -d);
            EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(1.0f - share),
                                  ChannelByte(share), 0, 255, 3));
        }
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    TestGLDevice().SetProjectionMatrix(identity);
}

TEST_F(LightPixels, AttenuationTextureFollowsTheFalloff)
{
    ASSERT_NE(nullptr, DefaultTextures::Attenuation());
    Material* probe = MakeMaterial(ProbeShader("uniform sampler2D _LightTextureB0;",
                                               "vec4(vec3(texture2D(_LightTextureB0, vec2(gl_FragCoord.x / 64.0, 0.5)).a), 1.0)"));
    DrawWith(*probe);
    // The probe samples at each pixel column's centre; columns there lie at (nearly) x = 0.04, 0.25
    // and 1.
    struct Column
    {
        float x;
        float expected;
    };
    const Column columns[] = {{0.04f, 0.5f}, {0.25f, 0.13793103f}, {1.0f, 0.0f}};
    for (const Column& column : columns)
    {
        SCOPED_TRACE(column.x);
        const int px = std::min(kLightWidth - 1, (int)(column.x * kLightWidth));
        const float u = (px + 0.5f) / kLightWidth;
        const int value = ChannelByte(LightFalloff(u));
        EXPECT_NEAR(column.expected, LightFalloff(column.x), 1e-6f);
        EXPECT_TRUE(PixelNear(ReadPixel(px, kLightHeight / 2), value, value, value, 255, 3));
    }
}

TEST_F(LightPixels, AmbientReachesTheFixedFunctionDeviceHalved)
{
    Material* lit = MakeMaterial("Shader \"Tests/Lit\" { SubShader { Pass { Cull Off Lighting On "
                                 "Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } } } }");
    m_Settings->SetAmbientLight(ColorRGBAf(1, 0.5f, 0.25f, 1));
    TestGLDevice().DisableLights(0);
    GetRenderLoopLightingHooks().setupAmbient();
    DrawWith(*lit);
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(0.5f), ChannelByte(0.25f), ChannelByte(0.125f), 255));
}

TEST_F(LightPixels, VertexLightsLightAPlaneByNDotL)
{
    Material* lit = MakeMaterial("Shader \"Tests/Lit\" { SubShader { Pass { Cull Off Lighting On "
                                 "Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } } } }");
    m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    Light& light = AddLight(kLightDirectional);
    light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    struct Row
    {
        float degrees; // between the plane's normal (+z) and the direction towards the light
    };
    for (const Row row : {Row{0.0f}, Row{60.0f}, Row{75.0f}})
    {
        SCOPED_TRACE(row.degrees);
        // The light's +z axis turned about x: it shines along (0, -sin, -cos) of the angle.
        const float a = (180.0f - row.degrees) * 3.14159265f / 180.0f;
        GetTransform(light.GetGameObject())->SetRotation(Quaternionf(std::sin(a * 0.5f), 0, 0, std::cos(a * 0.5f)));
        // The light is placed with the view (identity) current.
        const Light* lights[2] = {&light, nullptr};
        SetupVertexLights(lights, 2);
        DrawWith(*lit);
        const float nDotL = std::cos(row.degrees * 3.14159265f / 180.0f);
        // Half the ambient times the material's ambient, plus the light by N.L.
        const float ambient = 0.1f;
        EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(ambient + nDotL * 1.0f),
                              ChannelByte(ambient + nDotL * 0.5f), ChannelByte(ambient + nDotL * 0.25f), 255, 3));
    }
}

TEST_F(LightPixels, ASixSidedSkyboxIsDrawnBehindGeometryOnePassPerFace)
{
    m_Settings->SetSkyboxMaterial(MakeMaterial(SixSidedSkyboxShader()));
    AddCamera();
    AddSquare(Vector3f(0, 0, 6));
    RenderCamera();
    // The square in the middle, the +z face around it.
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), 255, 255, 255, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight - 2), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, 1), 255, 0, 0, 255));

    // Looking along each axis shows that face's pass: +z, -z, +x, -x, +y, -y.
    const float h = 0.70710677f;
    const Quaternionf views[6] = {Quaternionf(0, 0, 0, 1),  Quaternionf(0, 1, 0, 0),  Quaternionf(0, h, 0, h),
                                  Quaternionf(0, -h, 0, h), Quaternionf(-h, 0, 0, h), Quaternionf(h, 0, 0, h)};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        GetTransform(m_Camera->GetGameObject())->SetRotation(views[face]);
        RenderCamera();
        const ColorRGBAf& c = kFaceColors[face];
        EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2 + 8, kLightHeight / 2 + 4), ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), 255));
    }
}

// The sky lies on the far plane: a square a hair before it (999 of 1000) stays in front of it, for
// both kinds of skybox.
TEST_F(LightPixels, GeometryJustBeforeTheFarPlaneStaysInFrontOfTheSky)
{
    for (const bool sixSided : {true, false})
    {
        SCOPED_TRACE(sixSided);
        m_Settings->SetSkyboxMaterial(MakeMaterial(sixSided ? SixSidedSkyboxShader() : CubeSkyboxShader()));
        if (m_Camera == nullptr)
        {
            AddCamera();
            AddSquare(Vector3f(0, 0, 999));
            GetTransform(*m_GameObjects.back())->SetLocalScale(Vector3f(200, 200, 1));
            GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        }
        RenderCamera();
        // Half-size 200 at 999: the middle third of the height is the square, the edges the sky.
        EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), 255, 255, 255, 255));
        const Pixel edge = ReadPixel(kLightWidth / 2, kLightHeight - 2);
        EXPECT_FALSE(PixelNear(edge, 255, 255, 255, 255));
        if (sixSided)
        {
            EXPECT_TRUE(PixelNear(edge, 255, 0, 0, 255));
        }
    }
}

TEST_F(LightPixels, ACubeMapSkyboxGetsTheViewDirectionAsItsTextureCoordinate)
{
    AddCamera();
    // The camera's own skybox component wins over the (empty) render settings.
    Skybox* skybox = NewObject<Skybox>();
    skybox->Reset();
    m_Camera->GetGameObject().AttachComponent(*skybox);
    skybox->PostLoad(kPostLoadDefault);
    skybox->SetMaterial(MakeMaterial(CubeSkyboxShader()));
    RenderCamera();
    struct Point
    {
        int x, y;
    };
    for (const Point& p : {Point{kLightWidth / 2, kLightHeight / 2}, Point{2, 3}, Point{kLightWidth - 5, kLightHeight - 2}})
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const Vector3f d = Normalize(PixelDirection(p.x, p.y));
        EXPECT_TRUE(PixelNear(ReadPixel(p.x, p.y), ChannelByte(std::fabs(d.x)), ChannelByte(std::fabs(d.y)), ChannelByte(std::fabs(d.z)),
                              255, 3));
    }
    // The script call that clears with the skybox draws it whatever the camera's clear flags.
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    const float black[4] = {0, 0, 0, 1};
    TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    m_Camera->SetupRender(Camera::kRenderFlagSetRenderTarget);
    ClearWithSkybox(true, m_Camera);
    const Vector3f d = Normalize(PixelDirection(kLightWidth / 2, kLightHeight / 2));
    EXPECT_TRUE(PixelNear(ReadPixel(kLightWidth / 2, kLightHeight / 2), ChannelByte(d.x), ChannelByte(d.y), ChannelByte(d.z), 255, 3));
}
