// Cameras on the deferred-lighting path drawn on llvmpipe: the built-in resources (light-volume
// meshes, the three hidden shaders) written by the data writer and read back through the asset-file
// manager, lights and planes on game objects, pixels checked against the light shader's formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GPUSupportCheck.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRenderScope.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/ConsoleOnStandardOutput.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Builds small scenes for a camera on the deferred-lighting path, renders them on the OpenGL
// device and compares single pixels with light values computed on the CPU. SetUp installs the
// managers, hooks and built-in resources the path needs, and the helpers add lights, squares and
// one camera. RenderCamera culls and draws, and the expected colour comes from PixelOnPlane, then
// PointLightTerm, then ThroughLightBuffer, with the ambient added last. Managers and the texture
// pool are process-wide, so TearDown must put each one back for the next test. The 64 x 32 window
// gives an aspect of 2, which the pixel positions depend on.
constexpr int kWidth = 64, kHeight = 32;

// Normals (world space, 0..1) from the base pass; the final pass decodes the light buffer (2^-light)
// and adds the ambient the loop hands over as the first spherical-harmonics coefficient.
const char kDeferredShader[] = R"(Shader "Tests/DeferredDiffuse" {
Properties { _Color ("Color", Color) = (1,1,1,1) }
SubShader {
Pass { Tags { "LightMode" = "PrePassBase" } Cull Off Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _CameraToWorld;
varying vec3 normal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 n = gl_NormalMatrix * gl_Normal;
    normal = (_CameraToWorld * vec4(n.xy, -n.z, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying vec3 normal;
void main() { gl_FragColor = vec4(normalize(normal) * 0.5 + 0.5, 0.0); }
#endif
" } } }
Pass { Tags { "LightMode" = "PrePassFinal" } Cull Off Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
uniform vec4 _Color;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
void main()
{
    vec3 light = -log2(texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb);
    light += vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w);
    gl_FragColor = vec4(_Color.rgb * light, 1.0);
}
#endif
" } } }
}
})";

// It has no deferred passes and ignores lights, so both rendering paths should give the same flat
// colour.
const char kForwardShader[] = "Shader \"Tests/FlatForward\" { SubShader { Pass { Cull Off Lighting Off "
                              "Fog { Mode Off } Color (0.25,0.5,0.75,1) } } }";

// What the light buffer gives back for a light value: 2^-light stored in 8 bits, decoded.
float ThroughLightBuffer(float light)
{
    // The 8-bit rounding is part of the expected value. A light of 0.5 gives 0.7071, stored as 180
    // / 255, which decodes to about 0.5025; a light of 0 is stored as 1 and decodes to exactly 0.
    // Beyond about 9 the stored value rounds to 0 and the result is infinite.
    const float stored = std::round(std::exp2(-light) * 255.0f) / 255.0f;
    return -std::log2(stored);
}

class DeferredDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The level test makes default player settings: its player log must not take the output.
        KeepConsoleOnStandardOutput();
        TestGLDevice();
        ComputeDeferredLightingSupport(GetGraphicsCaps(), 0);
        // Stops here with a clear reason when the device cannot run the path, instead of failing
        // later on pixel colours. The support flag is computed just above, from the device's own
        // capabilities.
        ASSERT_TRUE(GetGraphicsCaps().supportsDeferredLighting);
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        ASSERT_NE(nullptr, GetLightManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        DefaultTextures::Create();
        // The pool is made afresh for each test and destroyed in TearDown, so its in-use and free
        // counts describe one test alone.
        CreateTemporaryRenderTexturePool();
        InstallCameraRenderHooks();
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
        m_Settings->PostLoad(kPostLoadDefault);
        // Black ambient by default, so a test that sets none sees no light but that of its lamps.
        // Most tests raise it to 0.1, which makes an unlit surface distinguishable from the black
        // background.
        m_Settings->SetAmbientLight(ColorRGBAf(0, 0, 0, 1));

        // The process's mapper is set aside and replaced for the length of the test, then put back
        // in TearDown. The ID is kept beside the pointer because a level load may remove the
        // mapper first.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        m_MapperID = m_Mapper->GetInstanceID();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        // The light-volume meshes are registered under their names with the instance IDs of loaded
        // objects, so the resource manager can answer requests for them. The rows refer to meshes
        // held by m_Builtins, which must outlive them.
        m_Builtins = std::make_unique<BuiltinMeshFiles>();
        for (const BuiltinMeshFiles::Entry& entry : m_Builtins->meshes)
            GetBuiltinResourceManager().RegisterResource(entry.name.c_str(), ClassID_Mesh, entry.localFileID,
                                                         entry.mesh->GetInstanceID());
        for (int32_t fileID : {63, 64, 65})
        {
            // Each hidden shader is read from the written resource file and entered in the mapper
            // under its own declared name. This needs both m_Builtins and the new mapper to exist
            // already. AMissingLightingShaderSkipsTheLightPass shows what happens when the mapper
            // has no such entry.
            Object* object = m_Builtins->LoadDefaultResource(fileID, ClassID_Shader);
            ASSERT_NE(nullptr, object) << fileID;
            Shader* shader = static_cast<Shader*>(object);
            ASSERT_TRUE(shader->IsSupported()) << shader->GetDeclaredName();
            m_Mapper->AddShaderByOwnName(*shader);
        }
        const float black[4] = {0, 0, 0, 1};
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        // The camera's game object is not in m_GameObjects, so it is deleted here separately and
        // only once. Going first also means nothing can be drawn while the scene is taken apart.
        if (m_Camera != nullptr)
        {
            m_Camera->SetEnabled(false);
            DeleteGameObjectTree(&m_Camera->GetGameObject());
        }
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        // Removals are queued by the scene and by the renderers. They are worked off here, while
        // the meshes, materials and shaders in m_Objects still exist, and only then are those
        // deleted.
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        // The slot is cleared before the settings are deleted, so no code can reach them through
        // the manager context. The level test has already deleted its settings and left m_Settings
        // null.
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
        if (m_Settings != nullptr)
            DeleteObjectInternal(m_Settings);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        // The rows go before m_Builtins is reset, since they name the meshes it holds.
        GetBuiltinResourceManager().ClearResources();
        GetTemporaryRenderTexturePool()->DestroyAll();
        DestroyTemporaryRenderTexturePool();
        m_Builtins.reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        // Looked up by ID, not through m_Mapper: the lookup gives null when the mapper is already
        // gone, where the pointer would dangle.
        if (Object* mapper = Object::IDToPointerNoLoad(m_MapperID))
            DeleteObjectInternal(mapper);
    }

    Material* MakeMaterial(const std::string& text, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. A broken shader is reported with its text and the test runs on.
        EXPECT_TRUE(shader->SetScript(text)) << text;
        EXPECT_TRUE(shader->IsSupported()) << text;
        m_Objects.push_back(shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        material->SetColor(FastPropertyName("_Color"), color);
        m_Objects.push_back(material);
        return material;
    }
    Light& AddPointLight(const Vector3f& position, float range)
    {
        GameObject* gameObject = NewGameObject("light");
        Light* light = NewObject<Light>();
        light->Reset();
        light->SetType(kLightPoint);
        light->SetRange(range);
        gameObject->AttachComponent(*light);
        // The position is set before PostLoad. The reference stays valid until TearDown, so a test
        // can go on to change the intensity, the mask or even the type; the spot tests start from
        // this point light.
        GetTransform(*gameObject)->SetPosition(position);
        light->PostLoad(kPostLoadDefault);
        m_GameObjects.push_back(gameObject);
        return *light;
    }
    // A perspective camera at the origin looking along +z (60 degrees, near 0.3, far 100) that
    // clears to black.
    void AddCamera(int32_t path)
    {
        GameObject* gameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        // Callers choose the path, so one scene can be drawn both ways. PostLoad comes last, when
        // the camera has its game object and all its settings.
        m_Camera->SetRenderingPath(path);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    // A square of half-size `half` facing the camera (normal -z) at the position, on a layer.
    MeshRenderer* AddSquare(const Vector3f& position, float half, Material* material, int32_t layer = 0)
    {
        Mesh* square = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-half, -half, 0), Vector3f(half, -half, 0), Vector3f(half, half, 0),
                                    Vector3f(-half, half, 0)};
        EXPECT_TRUE(square->SetVertices(corners, 4));
        // The normals point back towards the camera, along -z. PointLightTerm assumes this very
        // direction, so a square with other normals would not match it.
        const Vector3f normals[] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
        EXPECT_TRUE(square->SetNormals(normals, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        square->RecalculateBounds();
        // The mesh goes to m_Objects and the game object to m_GameObjects. TearDown empties the
        // second list first, so the mesh outlives the renderer that uses it.
        m_Objects.push_back(square);
        GameObject* gameObject = NewGameObject("square");
        gameObject->SetLayer(layer);
        GetTransform(*gameObject)->SetPosition(position);
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(square));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        m_GameObjects.push_back(gameObject);
        // A new renderer does not join the scene at once; this end-of-frame step adds it, as the
        // next line checks. Without it the camera's culling would have no square to find.
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        EXPECT_TRUE(renderer->IsInScene());
        return renderer;
    }
    void RenderCamera()
    {
        // Culling fills the results that Render then draws from, so both calls must see the same
        // scene. The ASSERT leaves only this helper; the calling test goes on to its pixel checks.
        CullResults results;
        m_Camera->Cull(results);
        ASSERT_TRUE(results.culled);
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        GetSceneHooks().applyPendingRemovals();
    }
    std::vector<Pixel> ReadScreen()
    {
        // Row by row from y = 0, so pixel (x, y) is at index y * 64 + x and two captures can be
        // compared index by index.
        std::vector<Pixel> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(ReadPixel(x, y));
        return pixels;
    }
    // Where the ray through the centre of pixel (x, y) meets the plane z = depth.
    static Vector3f PixelOnPlane(int x, int y, float depth)
    {
        // Half the 60 degree field of view. For pixel (32, 16) at depth 5, nx is 0.0156 and ny is
        // 0.0313; with the aspect of 2 both world coordinates come to about 0.09. The centre
        // pixels therefore lie slightly off the axis.
        const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        const float aspect = (float)kWidth / (float)kHeight;
        const float nx = ((x + 0.5f) / kWidth) * 2.0f - 1.0f, ny = ((y + 0.5f) / kHeight) * 2.0f - 1.0f;
        return Vector3f(nx * tanHalf * aspect * depth, ny * tanHalf * depth, depth);
    }
    // The point light's term the light shader computes for a plane facing -z.
    static float PointLightTerm(const Vector3f& world, const Vector3f& lightPosition, float range, float intensity)
    {
        // With the light at (0, 0, 4) and a point at (0, 0, 5), toLight is (0, 0, -1), so N dot L
        // is 1; range 5 passes 1 / 25 = 0.04 to the attenuation curve. A light behind the plane
        // has a positive z here and is clamped to 0. The curve takes the squared distance over the
        // squared range, so no second root is needed.
        const Vector3f toLight = lightPosition - world;
        const float d2 = Dot(toLight, toLight);
        const float nDotL = std::max(0.0f, -toLight.z / std::sqrt(d2));
        return 2.0f * intensity * nDotL * LightAttenuationCurve(d2 / (range * range));
    }

    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    int32_t m_MapperID = 0;
    Object* m_SavedMapper = nullptr;
    std::unique_ptr<BuiltinMeshFiles> m_Builtins;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(DeferredDraw, ASceneWithoutDeferredSubShadersDrawsAsOnTheForwardPath)
{
    Material* flat = MakeMaterial(kForwardShader);
    AddSquare(Vector3f(-1.5f, 0, 5), 1.0f, flat);
    AddSquare(Vector3f(1.5f, 0.5f, 6), 1.0f, flat);
    AddPointLight(Vector3f(0, 0, 4), 5.0f);
    AddCamera(kRenderPathForward);
    RenderCamera();
    const std::vector<Pixel> forward = ReadScreen();
    // The forward image is wiped first, so that a deferred pass that draws nothing cannot pass on
    // the old pixels.
    const float black[4] = {0, 0, 0, 1};
    TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    m_Camera->SetRenderingPath(kRenderPathDeferredLighting);
    // A silent fallback to the forward path would make the comparison below trivially true, so the
    // path really in use is checked first.
    ASSERT_EQ(kRenderPathDeferredLighting, m_Camera->GetActualRenderingPath());
    RenderCamera();
    const std::vector<Pixel> deferred = ReadScreen();
    ASSERT_EQ(forward.size(), deferred.size());
    int differing = 0;
    // Tolerance 0: the two images must agree byte for byte, alpha included. A count is kept so
    // that one failure sums up the whole image.
    for (size_t i = 0; i < forward.size(); ++i)
        if (!PixelNear(deferred[i], forward[i].r, forward[i].g, forward[i].b, forward[i].a, 0))
            ++differing;
    EXPECT_EQ(0, differing);
    // The left square's middle (x = -1.5 at depth 5).
    EXPECT_TRUE(PixelNear(ReadPixel(23, kHeight / 2), ChannelByte(0.25f), ChannelByte(0.5f), ChannelByte(0.75f), 255));
}

TEST_F(DeferredDraw, WithoutLightsTheFinalPassReadsAWhiteLightBuffer)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
    // The material's blue is 0.5, so the ambient of 0.6 shows as 0.3 there, while red and green
    // pass through unchanged. This proves that the colour and the ambient are multiplied and not
    // merely copied.
    AddSquare(Vector3f(0, 0, 5), 3.0f, MakeMaterial(kDeferredShader, ColorRGBAf(1, 1, 0.5f, 1)));
    AddCamera(kRenderPathDeferredLighting);
    RenderCamera();
    // No light: the ambient alone (2^-0 from the white buffer decodes to no light).
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), ChannelByte(0.2f), ChannelByte(0.4f), ChannelByte(0.3f), 255));
    // The 16 x 16 white buffer went back to the pool with the camera's other textures.
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
}

TEST_F(DeferredDraw, APointLightLightsAPlaneByItsAttenuationAndNDotL)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    const ColorRGBAf color(0.5f, 0.75f, 1.0f, 1.0f);
    AddSquare(Vector3f(0, 0, 5), 8.0f, MakeMaterial(kDeferredShader, color));
    // The camera at the origin is about 3.54 away from the light, inside its range of 4, so this
    // case has the viewer within the light's sphere. The stencil test below covers a sphere far
    // from the camera.
    const Vector3f lightPosition(0.5f, 0.25f, 3.5f);
    const float range = 4.0f;
    Light& light = AddPointLight(lightPosition, range);
    light.SetIntensity(0.75f);
    AddCamera(kRenderPathDeferredLighting);
    RenderCamera();
    struct Point
    {
        int x, y;
    };
    // The first three pixels lie within the range; for the centre one the squared ratio is about
    // 0.15. Pixel (3, 2) has a ratio of about 2.6, so it checks the plane beyond the light's
    // reach.
    for (const Point& p : {Point{kWidth / 2, kHeight / 2}, Point{kWidth / 2 + 5, kHeight / 2 + 3},
                           Point{kWidth / 2 - 9, kHeight / 2 - 6}, Point{3, 2}})
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const Vector3f world = PixelOnPlane(p.x, p.y, 5.0f);
        // The ambient is added after the trip through the light buffer, as in the final pass, so
        // it takes no part in the buffer's rounding. The sum is then multiplied by the material's
        // colour for each channel.
        const float lit = ThroughLightBuffer(PointLightTerm(world, lightPosition, range, 0.75f)) + 0.1f;
        EXPECT_TRUE(PixelNear(ReadPixel(p.x, p.y), ChannelByte(color.r * lit), ChannelByte(color.g * lit), ChannelByte(color.b * lit), 255, 4));
    }
}

TEST_F(DeferredDraw, APointLightAwayFromTheCameraLightsThroughItsStencilCulledVolume)
{
    // The light's sphere reaches neither clip plane: its volume is marked in the stencil first and
    // only the marked pixels are lit; the ones outside keep the ambient.
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    // The square is large enough to fill the view at depth 20, so the pixels outside the light
    // still show the surface and not the black background.
    AddSquare(Vector3f(0, 0, 20), 40.0f, MakeMaterial(kDeferredShader));
    const Vector3f lightPosition(1.0f, 0.5f, 18.0f);
    const float range = 3.0f;
    AddPointLight(lightPosition, range);
    AddCamera(kRenderPathDeferredLighting);
    RenderCamera();
    struct Point
    {
        int x, y;
    };
    // The sphere meets the plane in a circle of radius sqrt(9 - 4), about 2.24. The first pixel is
    // inside it; the second and third lie just outside, with squared ratios of about 1.28 and
    // 1.11; the last two are far away. A volume drawn too large or too small would show at these
    // edges.
    for (const Point& p : {Point{kWidth / 2 + 2, kHeight / 2 + 1}, Point{kWidth / 2 + 4, kHeight / 2 - 2},
                           Point{kWidth / 2 - 1, kHeight / 2 + 3}, Point{2, 2}, Point{kWidth - 3, kHeight - 3}})
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const float lit = ThroughLightBuffer(PointLightTerm(PixelOnPlane(p.x, p.y, 20.0f), lightPosition, range, 1.0f)) + 0.1f;
        EXPECT_TRUE(PixelNear(ReadPixel(p.x, p.y), ChannelByte(lit), ChannelByte(lit), ChannelByte(lit), 255, 4));
    }
    // Checked once more against the plain ambient, without PointLightTerm, so that an error in the
    // helper's value outside the range cannot hide.
    EXPECT_TRUE(PixelNear(ReadPixel(2, 2), ChannelByte(0.1f), ChannelByte(0.1f), ChannelByte(0.1f), 255));
}

TEST_F(DeferredDraw, ASpotLightLightsThroughItsPyramidVolumeAndCookie)
{
    // A white cookie: inside the cone the spot light is the point light's term.
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    AddSquare(Vector3f(0, 0, 5), 8.0f, MakeMaterial(kDeferredShader));
    const Vector3f lightPosition(0.25f, 0, 3.0f);
    // The light is not rotated, so its axis is +z, straight at the square 2 units in front of it.
    // With an angle of 90 degrees the cone has a radius of 2 on that plane.
    Light& spot = AddPointLight(lightPosition, 5.0f);
    spot.SetType(kLightSpot);
    spot.SetSpotAngle(90.0f);
    spot.SetCookie(DefaultTextures::White());
    AddCamera(kRenderPathDeferredLighting);
    RenderCamera();
    struct Point
    {
        int x, y;
    };
    // All three points fall well inside the cone: the outer two are about 1.1 and 1.2 units from
    // the axis, where the limit is 2. The soft edge of a cookie therefore does not enter the
    // expected values.
    for (const Point& p : {Point{kWidth / 2, kHeight / 2}, Point{kWidth / 2 + 6, kHeight / 2 + 3},
                           Point{kWidth / 2 - 5, kHeight / 2 - 4}})
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const float lit = ThroughLightBuffer(PointLightTerm(PixelOnPlane(p.x, p.y, 5.0f), lightPosition, 5.0f, 1.0f)) + 0.1f;
        EXPECT_TRUE(PixelNear(ReadPixel(p.x, p.y), ChannelByte(lit), ChannelByte(lit), ChannelByte(lit), 255, 4));
    }
    // Outside the pyramid (beyond 45 degrees off the axis, 2 away at the plane): ambient only.
    EXPECT_TRUE(PixelNear(ReadPixel(3, kHeight / 2), ChannelByte(0.1f), ChannelByte(0.1f), ChannelByte(0.1f), 255));
}

TEST_F(DeferredDraw, ALightWhoseCullingMaskExcludesALayerLeavesThatLayerUnlit)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    Material* material = MakeMaterial(kDeferredShader);
    // Both squares share one material and lie almost evenly about the light, so the layer is the
    // only thing that can leave one of them dark.
    AddSquare(Vector3f(-1.2f, 0, 5), 1.0f, material, 0);
    AddSquare(Vector3f(1.2f, 0, 5), 1.0f, material, 8);
    const Vector3f lightPosition(0, 0, 4);
    Light& light = AddPointLight(lightPosition, 6.0f);
    light.SetCullingMask(~(1u << 8));
    AddCamera(kRenderPathDeferredLighting);
    RenderCamera();
    // Seven pixels from the middle is about 1.17 units to the left and 1.35 to the right at depth
    // 5. The squares run from 0.2 to 2.2 on each side, so both samples hit their square.
    const int left = kWidth / 2 - 7, right = kWidth / 2 + 7, y = kHeight / 2;
    const float leftLit = ThroughLightBuffer(PointLightTerm(PixelOnPlane(left, y, 5.0f), lightPosition, 6.0f, 1.0f)) + 0.1f;
    EXPECT_TRUE(PixelNear(ReadPixel(left, y), ChannelByte(leftLit), ChannelByte(leftLit), ChannelByte(leftLit), 255, 4));
    // Layer 8 has stencil bit 3, which the light's draws read: ambient only.
    EXPECT_TRUE(PixelNear(ReadPixel(right, y), ChannelByte(0.1f), ChannelByte(0.1f), ChannelByte(0.1f), 255));
}

TEST_F(DeferredDraw, ALightOfBakedModeOneLightsOnlyWhatTheLightmapsDoNotHold)
{
    // An auto light the lightmaps hold (baked mode 1, no dual lightmaps) is drawn once, on the pixels
    // with stencil bit 6: objects neither lightmapped nor probe-lit. Within the shadow distance the
    // light stays in the camera's list.
    QualitySettings* quality = NewObject<QualitySettings>();
    quality->Reset();
    GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = quality;
    quality->SetShadowDistance(50.0f);
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    Material* material = MakeMaterial(kDeferredShader);
    AddSquare(Vector3f(-1.2f, 0, 5), 1.0f, material);
    MeshRenderer* lightmapped = AddSquare(Vector3f(1.2f, 0, 5), 1.0f, material);
    // An index of 0 is enough to count this square as lightmapped. No lightmap is supplied, so
    // when the light passes it over only the ambient remains. The other square keeps its default
    // and must be lit in full.
    lightmapped->SetLightmapIndex(0);
    const Vector3f lightPosition(0, 0, 4);
    Light& light = AddPointLight(lightPosition, 6.0f);
    light.SetLightmapping(kLightmappingAuto);
    light.SetActuallyLightmapped(true);
    AddCamera(kRenderPathDeferredLighting);
    RenderCamera();
    const int left = kWidth / 2 - 7, right = kWidth / 2 + 7, y = kHeight / 2;
    const float leftLit = ThroughLightBuffer(PointLightTerm(PixelOnPlane(left, y, 5.0f), lightPosition, 6.0f, 1.0f)) + 0.1f;
    EXPECT_TRUE(PixelNear(ReadPixel(left, y), ChannelByte(leftLit), ChannelByte(leftLit), ChannelByte(leftLit), 255, 4));
    EXPECT_TRUE(PixelNear(ReadPixel(right, y), ChannelByte(0.1f), ChannelByte(0.1f), ChannelByte(0.1f), 255));
    GetManagerContext().m_Managers[ManagerContext::kQualitySettings] = nullptr;
    DeleteObjectInternal(quality);
}

// Two lights of different ranges and a depth texture make each frame borrow several temporary
// textures. A buffer that is not given back shows at once in the in-use count; one that is made
// anew each frame shows in the free count at the end.
TEST_F(DeferredDraw, TheTemporaryPoolDoesNotGrowOverFrames)
{
    AddSquare(Vector3f(0, 0, 5), 3.0f, MakeMaterial(kDeferredShader));
    AddPointLight(Vector3f(0, 0, 4), 5.0f);
    AddPointLight(Vector3f(1, 0, 4), 3.0f);
    AddCamera(kRenderPathDeferredLighting);
    m_Camera->SetDepthTextureMode(2);
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    int afterSecond = 0;
    for (int frame = 1; frame <= 100; ++frame)
    {
        RenderCamera();
        pool.ReleaseUnusedBuffers(16);
        EXPECT_EQ(0, pool.GetInUseCount()) << frame;
        // The free count after the second frame is the baseline, which leaves the first frame for
        // filling the pool. After 100 frames the pool may not hold more than that.
        if (frame == 2)
            afterSecond = pool.GetFreeCount();
    }
    // Guards the comparison below: a baseline above 0 proves that the path really took its
    // textures from this pool.
    EXPECT_GT(afterSecond, 0);
    EXPECT_LE(pool.GetFreeCount(), afterSecond);
}

TEST_F(DeferredDraw, AMissingLightVolumeMeshSkipsTheLight)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    AddSquare(Vector3f(0, 0, 5), 3.0f, MakeMaterial(kDeferredShader));
    // A spot light in front of the square, shining at it: its volume is the pyramid.
    Light& spot = AddPointLight(Vector3f(0, 0, 3), 5.0f);
    spot.SetType(kLightSpot);
    spot.SetSpotAngle(60.0f);
    AddCamera(kRenderPathDeferredLighting);
    // The row stays, its object is gone: the resource manager reports the missing mesh.
    for (BuiltinMeshFiles::Entry& entry : m_Builtins->meshes)
        if (entry.name == "pyramid.fbx")
        {
            // The entry is set to null so that m_Builtins keeps no pointer to the deleted mesh.
            DeleteObjectInternal(entry.mesh);
            entry.mesh = nullptr;
        }
    // Registers the name again with 0 in place of the instance ID that SetUp gave, so the request
    // finds a row but no loaded object.
    GetBuiltinResourceManager().RegisterResource("pyramid.fbx", ClassID_Mesh, 10213, 0);
    // Begun only now, so the text searched holds just what this one draw reports.
    LogCapture log(LogCapture::kQuietConsole);
    RenderCamera();
    // The lamp is 2 units from the square and aimed at it, so it would brighten the centre if it
    // were drawn. Bare ambient there shows that the light was skipped, and the pool count shows
    // that skipping it still gave every texture back.
    EXPECT_NE(std::string::npos, log.Text().find("pyramid.fbx could not be loaded")) << log.Text();
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), ChannelByte(0.1f), ChannelByte(0.1f), ChannelByte(0.1f), 255));
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
}

TEST_F(DeferredDraw, AMissingLightingShaderSkipsTheLightPass)
{
    // A name map without the hidden lighting shader.
    ScriptMapper* bare = NewObject<ScriptMapper>();
    // The replacement is empty and covers the whole draw. The lamp stands 1 unit in front of the
    // square, so any result above the ambient would mean that a light pass ran after all.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, bare);
    m_Settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    AddSquare(Vector3f(0, 0, 5), 3.0f, MakeMaterial(kDeferredShader));
    AddPointLight(Vector3f(0, 0, 4), 5.0f);
    AddCamera(kRenderPathDeferredLighting);
    m_Camera->SetDepthTextureMode(2);
    RenderCamera();
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), ChannelByte(0.1f), ChannelByte(0.1f), ChannelByte(0.1f), 255));
    // The full mapper returns to the slot before the bare one is deleted, so the context never
    // points at a freed object.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    DeleteObjectInternal(bare);
}

TEST_F(DeferredDraw, ACameraOnTheDeferredPathFromALevelFileDraws)
{
    // The level: render settings, a camera on path 2, a point light and a square with the deferred
    // test shader, its mesh and material; written by the data writer, loaded as the player loads it.
    constexpr int32_t kSettingsID = 1, kCameraID = 10, kLightID = 13, kSquareID = 16;
    constexpr int32_t kMeshID = 40, kMaterialID = 41, kShaderID = 42;
    TempFolder folder;
    const std::string path = folder.Path("deferred-level");
    {
        SerializedFileWriter writer;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(kDeferredShader));
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));
        Mesh* square = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-3, -3, 0), Vector3f(3, -3, 0), Vector3f(3, 3, 0), Vector3f(-3, 3, 0)};
        const Vector3f normals[] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(square->SetVertices(corners, 4));
        ASSERT_TRUE(square->SetNormals(normals, 4));
        ASSERT_TRUE(square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        square->RecalculateBounds();
        RenderSettings* settings = NewObject<RenderSettings>();
        settings->Reset();
        settings->SetAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));

        GameObject* cameraObject = NewGameObject("Viewer");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetRenderingPath(kRenderPathDeferredLighting);
        cameraObject->AttachComponent(*camera);
        GameObject* lightObject = NewGameObject("Lamp");
        Light* light = NewObject<Light>();
        light->Reset();
        light->SetType(kLightPoint);
        light->SetRange(5.0f);
        lightObject->AttachComponent(*light);
        GetTransform(*lightObject)->SetPosition(Vector3f(0, 0, 4));
        GameObject* squareObject = NewGameObject("Square");
        GetTransform(*squareObject)->SetPosition(Vector3f(0, 0, 5));
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        squareObject->AttachComponent(*filter);
        squareObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(square));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);

        // Every object gets its file ID before the first one is written. The objects refer to each
        // other, as the renderer does to its material, and such references can then be stored
        // whatever the order of writing.
        writer.MapReference(shader->GetInstanceID(), 0, kShaderID);
        writer.MapReference(material->GetInstanceID(), 0, kMaterialID);
        writer.MapReference(square->GetInstanceID(), 0, kMeshID);
        struct Written
        {
            GameObject* gameObject;
            int32_t pathID;
        };
        const Written written[] = {{cameraObject, kCameraID}, {lightObject, kLightID}, {squareObject, kSquareID}};
        for (const Written& w : written)
        {
            writer.MapReference(w.gameObject->GetInstanceID(), 0, w.pathID);
            writer.MapReference(GetTransform(*w.gameObject)->GetInstanceID(), 0, w.pathID + 1);
        }
        writer.MapReference(camera->GetInstanceID(), 0, kCameraID + 2);
        writer.MapReference(light->GetInstanceID(), 0, kLightID + 2);
        writer.MapReference(filter->GetInstanceID(), 0, kSquareID + 2);
        writer.MapReference(renderer->GetInstanceID(), 0, kSquareID + 3);
        // The chain stops at the first object that cannot be written, and the file is then not
        // written either.
        bool added = writer.AddObject(kSettingsID, ClassID_RenderSettings, *settings) &&
                     writer.AddObject(kShaderID, ClassID_Shader, *shader) &&
                     writer.AddObject(kMaterialID, ClassID_Material, *material) &&
                     writer.AddObject(kMeshID, ClassID_Mesh, *square);
        for (const Written& w : written)
            added = added && writer.AddObject(w.pathID, ClassID_GameObject, *w.gameObject) &&
                    writer.AddObject(w.pathID + 1, ClassID_Transform, *GetTransform(*w.gameObject));
        added = added && writer.AddObject(kCameraID + 2, ClassID_Camera, *camera) &&
                writer.AddObject(kLightID + 2, ClassID_Light, *light) &&
                writer.AddObject(kSquareID + 2, ClassID_MeshFilter, *filter) &&
                writer.AddObject(kSquareID + 3, ClassID_MeshRenderer, *renderer);
        // The result is kept and asserted only after the clean-up, because a failed ASSERT returns
        // at once and would leave all these objects alive.
        const bool stored = added && writer.WriteToFile(path);
        // The originals are deleted before the level is loaded, so whatever appears on screen
        // later must have come from the file.
        for (const Written& w : written)
            DeleteGameObjectTree(w.gameObject);
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        for (Object* object : std::initializer_list<Object*>{settings, material, shader, square})
            DeleteObjectInternal(object);
        ASSERT_TRUE(stored);
    }

    // The level brings its own render settings; a single-mode load unloads the scene's.
    GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
    DeleteObjectInternal(m_Settings);
    m_Settings = nullptr;
    // What the load adds goes with the test (below): the managers it makes, and the level's objects,
    // whose IDs are taken now (a loaded scene leaves the file's list of loaded objects).
    int32_t managersBefore[ManagerContext::kManagerCount];
    // The IDs present before the load are noted, with 0 for an empty slot. The clean-up compares
    // against them to tell the managers the load made from those that belong to the fixture.
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const Object* manager = GetManagerContext().m_Managers[slot];
        managersBefore[slot] = manager != nullptr ? manager->GetInstanceID() : 0;
    }
    auto levelID = [&](int32_t pathID) { return GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, pathID); };
    const int32_t levelObjects[] = {levelID(kCameraID), levelID(kLightID), levelID(kSquareID)};
    const int32_t levelAssets[] = {levelID(kMeshID), levelID(kMaterialID), levelID(kShaderID)};
    {
        LogCapture log(LogCapture::kQuietConsole);
        LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 3, kLoadLevelSingle, true);
        ASSERT_NE(nullptr, operation);
        // A single step has to finish the whole load; the outcome is asserted below. It is read
        // before Release, since the operation may not be used afterwards, and the ASSERT waits
        // until the reference has been given back.
        GetPreloadManager().RunFrameStep();
        const bool done = operation->IsDone() && operation->Succeeded();
        operation->Release();
        ASSERT_TRUE(done);
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    }
    // The level had no player settings, so defaults were made; the console stays on standard output.
    ASSERT_NE(nullptr, GetProductInfoPtr());
    ConsolePrintf("%s", "");
    EXPECT_EQ("", GetConsoleLogPath());
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    // Runs the player's own sequence of steps in place of RenderCamera, because the camera now
    // belongs to the level and is found through the render manager. The end-of-frame update comes
    // before drawing so that the loaded square is in the scene.
    steps.beginFrameVisibility();
    steps.renderManagerEndFrameUpdate();
    steps.renderOffscreenCameras();
    steps.renderCameras();
    // White under the lamp: its term through the light buffer plus the level's ambient.
    const float lit = ThroughLightBuffer(PointLightTerm(PixelOnPlane(kWidth / 2 + 6, kHeight / 2, 5.0f),
                                                        Vector3f(0, 0, 4), 5.0f, 1.0f)) + 0.1f;
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2 + 6, kHeight / 2), ChannelByte(lit), ChannelByte(lit), ChannelByte(lit), 255, 4));
    // Above 1 the channel would be clamped and a wrong light could still read as white. The sample
    // is taken 6 pixels off the middle, about 1.17 units from the lamp's axis, where the light is
    // weaker.
    EXPECT_LT(lit, 1.0f);

    // The level leaves with the test: a camera left listed would draw over later tests. Its game
    // objects go the engine's way (deactivated first, which takes the camera and the light off their
    // lists), then its assets, then the managers the load made (the level's render and lightmap
    // settings, and the default global managers of a level without them).
    for (int32_t id : levelObjects)
        if (GameObject* gameObject = dynamic_cast<GameObject*>(Object::IDToPointerNoLoad(id)))
            DestroyObjectHighLevel(gameObject, true);
    GetSceneHooks().applyPendingRemovals();
    Renderer::ProcessPendingSceneUpdates();
    for (int32_t id : levelAssets)
        if (Object* asset = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(asset);
    ManagerContext& context = GetManagerContext();
    // Goes through the slots backwards and touches only managers whose ID differs from the one
    // noted before the load. The slot then gets its earlier manager back, if that still exists; a
    // slot noted as 0 becomes null again.
    for (int32_t slot = ManagerContext::kManagerCount - 1; slot >= 0; --slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager == nullptr || manager->GetInstanceID() == managersBefore[slot])
            continue;
        DeleteObjectInternal(manager);
        context.m_Managers[slot] = managersBefore[slot] != 0 ? Object::IDToPointerNoLoad(managersBefore[slot]) : nullptr;
    }
    // The load above brought the preload manager into use, so it is shut down here and not left
    // running for later tests.
    ShutdownPreloadManager();
}
