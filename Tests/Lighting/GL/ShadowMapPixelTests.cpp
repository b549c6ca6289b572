// Shadows on screen (llvmpipe), through the camera's culling and the forward loop: a cube over a
// floor under a directional light (shadow map, screen-space collection, receivers reading the
// collected texture), a spot light (perspective map read by the additive pass) and a point light
// (distance cube map). The test shader's passes are the caster, the collector and the receivers'
// base and additive passes, in variants of the shadow keywords. A shadowed floor pixel shows the
// ambient term alone, a lit one ambient plus the light. The map sizes and the pool hand-over are
// checked on the real pool, and a shadowed light comes from a level file written by the data writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowMaps.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Support/LogCapture.h"
#include "Support/ConsoleOnStandardOutput.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The window, the camera's picture and the arithmetic in PixelOf share this size, so a change here
// moves the tested pixels along with the image.
constexpr int kShadowMapWidth = 64, kShadowMapHeight = 32;
// Written into the material by ShadowMaterial and used in the expected values, where 0.2 becomes
// the byte 51.
const float kAmbient = 0.2f;

// GLSL of one pass: the vertex part hands world position and normal on.
std::string Program(const std::string& keywords, const std::string& fragment)
{
    std::string text = "SubProgram \"opengl \" { ";
    // An empty keyword string leaves the Keywords clause out, which makes this the variant for a
    // pass without any shadow keyword.
    if (!keywords.empty())
        text += "Keywords { \"" + keywords + "\" } ";
    // The fragment text is pasted after the varyings, so it can use wpos, wnormal and vz without
    // declaring them. The normal is transformed with w = 0 so that the object's position drops
    // out. View space looks down -z, so the minus sign makes vz a positive distance ahead of the
    // camera, the form the cascade splits are compared with.
    return text +
           "\"!!GLSL\n"
           "varying vec4 wpos; varying vec3 wnormal; varying float vz;\n"
           "#ifdef VERTEX\n"
           "uniform mat4 _Object2World;\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; wpos = _Object2World * gl_Vertex;\n"
           "  wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz; vz = -(gl_ModelViewMatrix * gl_Vertex).z; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           fragment +
           "\n#endif\n\" } ";
}

// The depth-map lookup: a compare sampler on devices with native shadow maps, else a plain depth
// texture compared here.
std::string DepthLookup(bool native, const char* coord, bool projective)
{
    // The compare sampler tests the third coordinate against the stored depth and returns the
    // result. In the projective form the hardware divides by w after the bias is subtracted, so
    // the bias is multiplied by w to be 0.002 again after the division. The coord text is pasted
    // into Shadow(), so every function or uniform it names has to be declared earlier in the
    // fragment.
    if (native)
        return std::string("uniform sampler2DShadow _ShadowMapTexture;\nfloat Lookup(vec4 c) { return ") +
               (projective ? "shadow2DProj(_ShadowMapTexture, vec4(c.xy, c.z - 0.002 * c.w, c.w)).r; }\n"
                           : "shadow2D(_ShadowMapTexture, vec3(c.xy, c.z - 0.002)).r; }\n") +
               "float Shadow() { return Lookup(" + coord + "); }\n";
    // The same test by hand: divide, subtract the bias, compare. A point at depth 0.5 over a
    // stored 0.4 gives 0.498 > 0.4 and so 0, in shadow; a surface compared with its own depth
    // stays below it and gives 1.
    return std::string("uniform sampler2D _ShadowMapTexture;\nfloat Lookup(vec4 c) { vec3 p = c.xyz / ") +
           (projective ? "c.w" : "1.0") +
           "; return p.z - 0.002 > texture2D(_ShadowMapTexture, p.xy).r ? 0.0 : 1.0; }\n"
           "float Shadow() { return Lookup(" +
           coord + "); }\n";
}

// Builds the whole shader as text for the current device, so the device must exist before the
// call. In the split-sphere collector a point usually lies in several spheres, and the
// subtractions keep just the first: a point in spheres 1, 2 and 3 but not 0 starts as (0,1,1,1),
// and taking each neighbour away leaves (0,1,0,0). The later clamps against x and y cover spheres
// that are not neighbours, such as 0 and 2.
std::string ShadowTestShader()
{
    // Both the additive pass and the collector read a depth map, so this one choice has to reach
    // each of their DepthLookup calls.
    const bool native = GetGraphicsCaps().supportsShadowCompare;
    // For a directional light _WorldSpaceLightPos0.xyz is the direction towards the light, so the
    // dot product with the unit normal is the cosine the directional tests expect.
    const std::string lit = "uniform vec4 _Ambient; uniform vec4 _LightColor0; uniform vec4 _WorldSpaceLightPos0;\n"
                            "float NdotL() { return max(0.0, dot(normalize(wnormal), normalize(_WorldSpaceLightPos0.xyz))); }\n";
    std::string text = "Shader \"Tests/ShadowLit\" { Properties { _Ambient (\"Ambient\", Color) = (0.2,0.2,0.2,1) } "
                       "SubShader { ";
    // Base: ambient plus the main directional light, shadowed through the collected screen texture.
    text += "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off Fog { Mode Off } Program \"vp\" { ";
    text += Program("", lit + "void main() { gl_FragColor = vec4(_Ambient.rgb + _LightColor0.rgb * NdotL(), 1.0); }");
    // The collected texture is laid out like the screen, so the lookup uses the pixel's own
    // position: pixel centre 32.5 of 64 reads at about 0.508. The shadow term scales the light
    // alone and leaves the ambient part, which is why a shadowed pixel equals the ambient value.
    text += Program("SHADOWS_SCREEN", lit + "uniform sampler2D _ShadowMapTexture; uniform vec4 _ScreenParams;\n"
                                            "void main() { float s = texture2D(_ShadowMapTexture, gl_FragCoord.xy / "
                                            "_ScreenParams.xy).r;\n"
                                            "  gl_FragColor = vec4(_Ambient.rgb + _LightColor0.rgb * NdotL() * s, 1.0); }");
    text += "} } ";
    // Additional lights: the light's colour unattenuated, shadowed by its own map.
    text += "Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Cull Off ZWrite Off Blend One One Fog { Mode Off } "
            "Program \"vp\" { ";
    // No ambient here, because the pass is blended onto the base pass's result and would add it
    // twice. There is no N·L or distance falloff either, so a lit floor pixel is exactly ambient
    // plus the light's colour.
    text += Program("", "uniform vec4 _LightColor0; void main() { gl_FragColor = vec4(_LightColor0.rgb, 1.0); }");
    // A spot light's map is a perspective one, so the coordinate still has to be divided by w,
    // hence the projective lookup.
    text += Program("SHADOWS_DEPTH", "uniform vec4 _LightColor0; uniform mat4 _World2Shadow;\n" +
                                         DepthLookup(native, "_World2Shadow * wpos", true) +
                                         "void main() { gl_FragColor = vec4(_LightColor0.rgb * Shadow(), 1.0); }");
    // The receiver scales its distance to the light by the same w the caster pass uses, so the two
    // numbers are comparable. With w = 0.1, a floor point 4 units away behind a caster at 1.5
    // compares 0.4 - 0.03 = 0.37 with 0.15 and is shadowed. The 0.03 keeps a surface from
    // shadowing itself through the cube map's coarse texels.
    text += Program("SHADOWS_CUBE", "uniform vec4 _LightColor0; uniform vec4 _LightPositionRange; "
                                    "uniform samplerCube _ShadowMapTexture;\n"
                                    "void main() { vec3 d = wpos.xyz - _LightPositionRange.xyz;\n"
                                    "  float stored = textureCube(_ShadowMapTexture, d).r;\n"
                                    "  float s = length(d) * _LightPositionRange.w - 0.03 > stored ? 0.0 : 1.0;\n"
                                    "  gl_FragColor = vec4(_LightColor0.rgb * s, 1.0); }");
    text += "} } ";
    // Casters: depth, or the distance to a point light as colour.
    text += "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Cull Off Fog { Mode Off } Program \"vp\" { ";
    // A depth map takes its content from the depth buffer, so the colour written here does not
    // matter.
    text += Program("", "void main() { gl_FragColor = vec4(1.0); }");
    // This formula and the one in the additive SHADOWS_CUBE variant must stay the same, or stored
    // and compared distances no longer match.
    text += Program("SHADOWS_CUBE", "uniform vec4 _LightPositionRange;\n"
                                    "void main() { gl_FragColor = vec4(length(wpos.xyz - _LightPositionRange.xyz) * "
                                    "_LightPositionRange.w); }");
    text += "} } ";
    // Collector: the cascade by view depth, the shadow term as colour.
    text += "Pass { Tags { \"LightMode\"=\"ShadowCollector\" } Cull Off Fog { Mode Off } Program \"vp\" { ";
    // Each component of w is 1 when vz lies in that cascade's near-to-far interval. The intervals
    // are closed at the near end and open at the far end, so a depth on a shared border picks one
    // cascade and not two, whose coordinates would add up to nonsense. Beyond the last split all
    // weights are 0, the coordinate becomes zero and the lookup reports lit. Cascade maps are
    // orthographic, so no divide is needed. The max keeps the term from falling below
    // _LightShadowData.x.
    text += Program("", "uniform mat4 _World2Shadow; uniform mat4 _World2Shadow1; uniform mat4 _World2Shadow2; "
                        "uniform mat4 _World2Shadow3;\n"
                        "uniform vec4 _LightSplitsNear; uniform vec4 _LightSplitsFar; uniform vec4 _LightShadowData;\n"
                        "vec4 Cascaded() { vec4 w = vec4(greaterThanEqual(vec4(vz), _LightSplitsNear)) * "
                        "vec4(lessThan(vec4(vz), _LightSplitsFar));\n"
                        "  return (_World2Shadow * wpos) * w.x + (_World2Shadow1 * wpos) * w.y + "
                        "(_World2Shadow2 * wpos) * w.z + (_World2Shadow3 * wpos) * w.w; }\n" +
                            DepthLookup(native, "Cascaded()", false) +
                            "void main() { gl_FragColor = vec4(max(Shadow(), _LightShadowData.x)); }");
    // Stable fit: the first cascade sphere that holds the point.
    text += Program("SHADOWS_SPLIT_SPHERES",
                    "uniform mat4 _World2Shadow; uniform mat4 _World2Shadow1; uniform mat4 _World2Shadow2; "
                    "uniform mat4 _World2Shadow3; uniform vec4 _LightShadowData;\n"
                    "uniform vec4 kavra_ShadowSplitSpheres0; uniform vec4 kavra_ShadowSplitSpheres1; "
                    "uniform vec4 kavra_ShadowSplitSpheres2; uniform vec4 kavra_ShadowSplitSpheres3; "
                    "uniform vec4 kavra_ShadowSplitSqRadii;\n"
                    "vec4 Cascaded() { vec3 a = wpos.xyz - kavra_ShadowSplitSpheres0.xyz, b = wpos.xyz - "
                    "kavra_ShadowSplitSpheres1.xyz, c = wpos.xyz - kavra_ShadowSplitSpheres2.xyz, d = wpos.xyz - "
                    "kavra_ShadowSplitSpheres3.xyz;\n"
                    "  vec4 w = vec4(lessThan(vec4(dot(a, a), dot(b, b), dot(c, c), dot(d, d)), kavra_ShadowSplitSqRadii));\n"
                    "  w.yzw = clamp(w.yzw - w.xyz, 0.0, 1.0); w.zw = clamp(w.zw - w.xx, 0.0, 1.0); w.w = clamp(w.w - w.y, 0.0, 1.0);\n"
                    "  return (_World2Shadow * wpos) * w.x + (_World2Shadow1 * wpos) * w.y + "
                    "(_World2Shadow2 * wpos) * w.z + (_World2Shadow3 * wpos) * w.w; }\n" +
                        DepthLookup(native, "Cascaded()", false) +
                        "void main() { gl_FragColor = vec4(max(Shadow(), _LightShadowData.x)); }");
    text += "} } ";
    return text + "} }";
}

// Axis-aligned box mesh (24 vertices with face normals).
Mesh* NewBoxMesh(const Vector3f& halfSize)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;
    // Three axes times two signs give six faces; each adds its own four vertices, since the
    // corners cannot share a normal.
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // Indexing from the address of x relies on Vector3f holding x, y and z next to each
            // other.
            Vector3f n(0, 0, 0);
            (&n.x)[axis] = (float)sign;
            // The two axes that span the face: for axis 1 they are 2 and 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint32_t base = (uint32_t)positions.size();
            // The corners go round the face: (-1,-1), (1,-1), (1,1), (-1,1) in u and v.
            for (int k = 0; k < 4; ++k)
            {
                Vector3f p = n;
                (&p.x)[u] = (k == 1 || k == 2) ? 1.0f : -1.0f;
                (&p.x)[v] = (k >= 2) ? 1.0f : -1.0f;
                // The unit cube is stretched per axis while the normals stay as they are. A half
                // size of 0 is allowed and gives a flat box whose two faces coincide.
                positions.push_back(Scale(p, halfSize));
                normals.push_back(n);
            }
            // Two triangles, 0-1-2 and 0-2-3. The corner order is the same for both signs, so
            // opposite faces wind differently as seen from outside; the test shader's passes all
            // use Cull Off and draw both. A material that culls would lose some faces.
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(base + i);
        }
    // The caller takes the mesh over; AddMesh puts it in m_Objects. The checks are EXPECT because
    // an ASSERT cannot be used in a function that returns a value.
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(positions.data(), (uint32_t)positions.size()));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), (uint32_t)normals.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    mesh->RecalculateBounds();
    return mesh;
}

// Owns everything a test creates. The helpers register game objects and plain objects in two
// lists, and TearDown deletes the game objects first, because their renderers still use the meshes
// and the material. A test adds meshes, lights and the camera, then calls RenderCamera before it
// reads pixels with FloorShows.
class ShadowMapPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A level test makes default player settings: their player log must not take the output.
        KeepConsoleOnStandardOutput();
        // The first call makes sure the GL device exists; the steps below and ShadowTestShader
        // depend on it.
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use both
        // managers without checking them.
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        ASSERT_NE(nullptr, GetLightManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kShadowMapWidth, kShadowMapHeight));
        // A pool that is already there is used as it is; m_OwnPool records whether TearDown has to
        // destroy it.
        if (GetTemporaryRenderTexturePool() == nullptr)
        {
            CreateTemporaryRenderTexturePool();
            m_OwnPool = true;
        }
        // The current settings are kept aside and a fresh object takes their place, so that a test
        // can change the level freely. TearDown puts the old pointer back.
        m_SavedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->Reset(); // "Good": hard and soft shadows, two cascades, stable fit, 40 units
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
        // 0 selects the close fit, in place of the stable fit that Reset leaves.
        Level().shadowProjection = 0;
        // The 64 x 32 window makes small maps: the largest resolution keeps the edges sharp.
        Level().shadowResolution = 3;
        ASSERT_TRUE(GetRenderLoopLightingHooks().checkPlatformSupportsShadows());
        // As in the player after start-up: among the built-in textures is a default cube map, which
        // must not stand in for a point light's map.
        DefaultTextures::Create();
        const float black[4] = {0, 0, 0, 1};
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        // The camera is kept apart from m_GameObjects and is disabled before its object is
        // deleted.
        if (m_Camera != nullptr)
        {
            m_Camera->SetEnabled(false);
            DeleteGameObjectTree(&m_Camera->GetGameObject());
        }
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        // These steps let the scene drop the deleted renderers before the meshes and materials
        // below are freed.
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        // No render texture may remain active when the pool destroys its textures.
        RenderTexture::SetActive(nullptr);
        if (m_OwnPool)
        {
            GetTemporaryRenderTexturePool()->DestroyAll();
            DestroyTemporaryRenderTexturePool();
        }
        // The context gets its old pointer back before m_Quality is deleted, so it never points to
        // a dead object.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DeleteObjectInternal(m_Quality);
        // Shadow keywords are global, and one left on would choose a shader variant in the next
        // test.
        GlobalShaderKeywords.Reset();
        TestGLDevice().InvalidateState();
    }
    // The level lives inside m_Quality, so the reference is usable from SetUp to TearDown. Changes
    // apply to the next cull and render.
    QualitySetting& Level() { return m_Quality->GetCurrentMutable(); }

    Material* ShadowMaterial()
    {
        // Built on the first call and then shared by all meshes of the test.
        if (m_Material != nullptr)
            return m_Material;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        const std::string text = ShadowTestShader();
        // If the shader text is rejected, the message prints the whole generated source, which
        // exists nowhere else.
        EXPECT_TRUE(shader->SetScript(text)) << text;
        EXPECT_TRUE(shader->IsSupported());
        m_Objects.push_back(shader);
        m_Material = NewObject<Material>();
        m_Material->Reset();
        m_Material->SetShader(shader);
        // Set from the constant, so the expected values follow it and not the default in the
        // shader text.
        m_Material->SetColor(FastPropertyName("_Ambient"), ColorRGBAf(kAmbient, kAmbient, kAmbient, 1));
        m_Objects.push_back(m_Material);
        return m_Material;
    }
    MeshRenderer* AddMesh(const char* name, Mesh* mesh, const Vector3f& position, bool castShadows)
    {
        // From here on the fixture owns the mesh; it is deleted after the game object that shows
        // it.
        m_Objects.push_back(mesh);
        GameObject* gameObject = NewGameObject(name);
        GetTransform(*gameObject)->SetPosition(position);
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        // The slot has to exist before material 0 can be set.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(ShadowMaterial()), 0);
        renderer->SetCastShadows(castShadows);
        m_GameObjects.push_back(gameObject);
        // Runs the end-of-frame step that brings the new renderer into the scene; without it the
        // next cull could miss the mesh, which the check below would report.
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        EXPECT_TRUE(renderer->IsInScene());
        return renderer;
    }
    // A 20 x 20 floor at y = 0 that receives but does not cast, and a cube of edge 2 standing on it.
    void AddFloorAndCube(const Vector3f& cubeCenter, float cubeHalf = 1.0f)
    {
        // The half height of 0.01 and the centre at -0.01 put the top face exactly at y = 0, the
        // height of the tested points.
        AddMesh("floor", NewBoxMesh(Vector3f(10, 0.01f, 10)), Vector3f(0, -0.01f, 0), false);
        // The caller's centre decides whether the cube touches the floor: centre 1 with half size
        // 1 stands on it, centre 2 with half size 0.5 floats from 1.5 to 2.5.
        AddMesh("cube", NewBoxMesh(Vector3f(cubeHalf, cubeHalf, cubeHalf)), cubeCenter, true);
    }
    Light& AddLight(int32_t type, const Vector3f& position, const Quaternionf& rotation)
    {
        GameObject* gameObject = NewGameObject("light");
        GetTransform(*gameObject)->SetPosition(position);
        GetTransform(*gameObject)->SetRotation(rotation);
        Light* light = NewObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        // Tests take the light's contribution from GetFinalColor instead of repeating this number.
        light->SetIntensity(0.5f);
        light->SetShadowType(kShadowHard);
        gameObject->AttachComponent(*light);
        light->PostLoad(kPostLoadDefault);
        // TearDown deletes the object, so the returned reference stays good until the test ends.
        m_GameObjects.push_back(gameObject);
        return *light;
    }
    // A perspective camera at (0, 8, -8) looking 45 degrees down at the origin (60 degrees, near
    // 0.3, far 100).
    void AddCamera()
    {
        GameObject* gameObject = NewGameObject("camera");
        GetTransform(*gameObject)->SetPosition(Vector3f(0, 8, -8));
        // A positive turn about x tips the forward axis (0,0,1) to (0,-0.71,0.71); from (0,8,-8)
        // it meets the origin after about 11.3 units.
        GetTransform(*gameObject)->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 4));
        // The fixture holds one camera, so a test calls this once.
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    void RenderCamera()
    {
        CullResults results;
        // Render draws from the results of this cull, so quality, light and mesh changes have to
        // be made before it.
        m_Camera->Cull(results);
        ASSERT_TRUE(results.culled);
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        GetSceneHooks().applyPendingRemovals();
        // Pixels are read from the window afterwards, so no shadow texture may stay bound as the
        // target.
        RenderTexture::SetActive(nullptr);
    }
    // The window pixel a world point lands on.
    void PixelOf(const Vector3f& world, int& x, int& y) const
    {
        Matrix4x4f clip;
        // Projection times view takes a world point to clip space, and the perspective multiply
        // then divides by w.
        MultiplyMatrices4x4(m_Camera->GetProjectionMatrix(), m_Camera->GetWorldToCameraMatrix(), clip);
        Vector3f ndc;
        ASSERT_TRUE(clip.PerspectiveMultiplyPoint3(world, ndc));
        // Maps -1..1 to pixels, counted from the bottom left as GL does. The origin lies in the
        // middle of the view, so it lands near x = 32, y = 16.
        x = (int)((ndc.x * 0.5f + 0.5f) * kShadowMapWidth);
        y = (int)((ndc.y * 0.5f + 0.5f) * kShadowMapHeight);
        ASSERT_TRUE(x >= 0 && x < kShadowMapWidth && y >= 0 && y < kShadowMapHeight) << x << "," << y;
    }
    ::testing::AssertionResult FloorShows(const Vector3f& world, float value)
    {
        int x = 0, y = 0;
        PixelOf(world, x, y);
        // The floor is grey under a white light, so one value serves all three channels; the last
        // argument below leaves 3 byte steps for rounding.
        const int v = ChannelByte(value);
        return PixelNear(ReadPixel(x, y), v, v, v, 255, 3);
    }

    Camera* m_Camera = nullptr;
    // Not an owner: the material is also in m_Objects, which deletes it.
    Material* m_Material = nullptr;
    QualitySettings* m_Quality = nullptr;
    Object* m_SavedQuality = nullptr;
    bool m_OwnPool = false;
    // Objects with a transform, lights included but not the camera; they go before m_Objects.
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

// Shines down and towards +x at 45 degrees.
Quaternionf SlantedDown()
{
    // The right factor acts first: 90 degrees about x turns forward (0,0,1) into (0,-1,0), then 45
    // degrees about z makes it (0.71,-0.71,0). The floor's normal and the direction to the light
    // are thus 45 degrees apart, the cos(kPi / 4) of the tests.
    return AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 4) * AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2);
}
} // namespace

TEST_F(ShadowMapPixels, ADirectionalLightsShadowLeavesTheFloorAmbientOnly)
{
    // The cube covers x and z from -1 to 1 and y from 0 to 2. At 45 degrees its top edge at x = 1,
    // y = 2 throws its shadow to x = 3.
    AddFloorAndCube(Vector3f(0, 1, 0));
    Light& sun = AddLight(kLightDirectional, Vector3f(0, 10, 0), SlantedDown());
    AddCamera();
    const float lit = kAmbient + sun.GetFinalColor().r * std::cos(kPi / 4);
    struct Row
    {
        int32_t cascades, projection;
    };
    // Both fits with one, two and four cascades must give the same picture; between them they use
    // the depth-interval and the split-sphere collectors.
    for (const Row row : {Row{2, 0}, Row{1, 0}, Row{4, 0}, Row{2, 1}, Row{4, 1}, Row{1, 1}})
    {
        SCOPED_TRACE(std::to_string(row.cascades) + " cascades, " + (row.projection == 1 ? "stable" : "close") + " fit");
        Level().shadowCascades = row.cascades;
        Level().shadowProjection = row.projection;
        RenderCamera();
        // The shadow falls towards +x: x from 1 to 3 behind the cube.
        EXPECT_TRUE(FloorShows(Vector3f(2, 0, 0), kAmbient));
        // Still inside the cube's z span of -1 to 1, and short of the shadow's end at x = 3.
        EXPECT_TRUE(FloorShows(Vector3f(2.5f, 0, -0.5f), kAmbient));
        // The side facing the light, where no shadow falls.
        EXPECT_TRUE(FloorShows(Vector3f(-3, 0, 0), lit));
        // Same x as a shadowed point but outside the cube's z span, so this checks the shadow's
        // width.
        EXPECT_TRUE(FloorShows(Vector3f(2, 0, -3), lit));
    }
    // Without shadows in the light, the same pixel is lit.
    sun.SetShadowType(kShadowNone);
    RenderCamera();
    EXPECT_TRUE(FloorShows(Vector3f(2, 0, 0), lit));
    // The pool got every texture back.
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
}

TEST_F(ShadowMapPixels, ASpotLightsShadowMapDarkensTheFloorUnderTheCube)
{
    // The floating cube leaves the floor below it in view: the camera's line to the origin is down
    // at y = 0.5 when it reaches the cube's front at z = -0.5, under its lower face at 1.5.
    AddFloorAndCube(Vector3f(0, 2, 0), 0.5f);
    Light& spot = AddLight(kLightSpot, Vector3f(0, 5, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2));
    // The cone has a half angle of 45 degrees, so from a height of 5 it covers a floor radius of 5
    // and holds the lit test points. The cube's top lies 2.5 below the light, so its half size of
    // 0.5 grows to 1 on the floor; the points at x = 2 and -2 are clear of the shadow.
    spot.SetSpotAngle(90.0f);
    spot.SetRange(20.0f);
    AddCamera();
    RenderCamera();
    const float light = spot.GetFinalColor().r;
    EXPECT_TRUE(FloorShows(Vector3f(0, 0, 0), kAmbient));
    EXPECT_TRUE(FloorShows(Vector3f(2, 0, 0), kAmbient + light));
    EXPECT_TRUE(FloorShows(Vector3f(-2, 0, 1), kAmbient + light));
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
}

TEST_F(ShadowMapPixels, APointLightsCubeMapDarkensTheFloorUnderTheCube)
{
    // The light is 1.5 above the cube's top and 4 above the floor, so the shadow's half size is
    // 0.5 * 4 / 1.5, about 1.33. The points 3 units out lie beyond it and, at about 5 units from
    // the light, within its range of 10.
    AddFloorAndCube(Vector3f(0, 2, 0), 0.5f);
    Light& point = AddLight(kLightPoint, Vector3f(0, 4, 0), Quaternionf::identity());
    point.SetRange(10.0f);
    AddCamera();
    RenderCamera();
    const float light = point.GetFinalColor().r;
    EXPECT_TRUE(FloorShows(Vector3f(0, 0, 0), kAmbient));
    EXPECT_TRUE(FloorShows(Vector3f(3, 0, 0), kAmbient + light));
    EXPECT_TRUE(FloorShows(Vector3f(-3, 0, 1), kAmbient + light));
    EXPECT_TRUE(FloorShows(Vector3f(0, 0, 3), kAmbient + light));
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
}

TEST_F(ShadowMapPixels, MapSizesAndThePoolHandOver)
{
    // A 640 x 480 camera at "Good" (resolution 1, two cascades): 2432 -> 4096 >> 2 = 1024, half as high.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    Level().shadowCascades = 2;
    // SetUp chose resolution 3 for sharp edges; this test needs the level's usual value.
    Level().shadowResolution = 1;
    AddFloorAndCube(Vector3f(0, 1, 0));
    Light& sun = AddLight(kLightDirectional, Vector3f(0, 10, 0), SlantedDown());
    AddCamera();
    // The cull data and the active light used below point into these results, so they have to live
    // to the end of the test.
    CullResults results;
    m_Camera->Cull(results);
    ASSERT_NE(nullptr, results.shadowCullData);
    ASSERT_EQ(1u, results.activeLights.lights.size());
    const ActiveLight& active = results.activeLights.lights[0];
    ShadowCascadeInfo info;
    // A copy, because RenderShadowMap works on the info and fills in its cascade count.
    info.cullData = *static_cast<const ShadowCullData*>(results.shadowCullData);
    EXPECT_EQ(640.0f, info.cullData.viewportWidth);
    Matrix4x4f matrices[4];
    const MinMaxAABB receivers(Vector3f(-10, -0.1f, -10), Vector3f(10, 0.1f, 10));
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // Later counts are compared with this baseline and not with 0, so textures already taken do
    // not matter.
    const int inUse = pool.GetInUseCount();

    RenderTexture* map = RenderShadowMap(info, active, receivers, matrices);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(1024, map->GetWidth());
    EXPECT_EQ(512, map->GetHeight());
    EXPECT_EQ(2, info.cascadeCount);
    // The map stays checked out until the caller releases it; each successful call below is paired
    // with a ReleaseTempBuffer.
    EXPECT_EQ(inUse + 1, pool.GetInUseCount());
    // Both cascades fitted: their matrices are placed in the left and right halves.
    const Vector3f inCascade[2] = {Vector3f(0, 0, 0), Vector3f(0, 0, 8)}; // 11.3 and 17 ahead
    for (int i = 0; i < 2; ++i)
    {
        // A floor point of each cascade's slice lands in that cascade's half of the atlas.
        const Vector3f p = matrices[i].MultiplyPoint3(inCascade[i]);
        // The matrices lead straight to texture coordinates: depth in 0..1, and x in 0..0.5 for
        // the first cascade or 0.5..1 for the second.
        EXPECT_GE(p.z, 0.0f) << i;
        EXPECT_LE(p.z, 1.0f) << i;
        EXPECT_GE(p.x, 0.5f * i) << i;
        EXPECT_LE(p.x, 0.5f * (i + 1)) << i;
    }
    // An unused cascade's matrix has a zero here, where an identity would have 1.
    EXPECT_EQ(0.0f, matrices[2][0]);
    pool.ReleaseTempBuffer(map);

    // Resolution 3 on this device.
    sun.SetShadowResolution(3);
    map = RenderShadowMap(info, active, receivers, matrices);
    ASSERT_NE(nullptr, map);
    // The size asked for depends on the device's memory and is then capped by its largest texture,
    // so the expected value is worked out from the same caps.
    const int expected = std::min(GetGraphicsCaps().graphicsMemorySize >= 480.0f ? 4096 : 2048,
                                  GetGraphicsCaps().maxTextureSize);
    EXPECT_EQ(expected, map->GetWidth());
    pool.ReleaseTempBuffer(map);
    sun.SetShadowResolution(-1);

    // Empty receivers, or no casters: null, and no texture stays out of the pool.
    EXPECT_EQ(nullptr, RenderShadowMap(info, active, MinMaxAABB(), matrices));
    EXPECT_EQ(inUse, pool.GetInUseCount());
    // The list also holds the light's object, which has no MeshRenderer and is passed over.
    for (GameObject* gameObject : m_GameObjects)
        if (MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponent(ClassID_MeshRenderer)))
            renderer->SetCastShadows(false);
    EXPECT_EQ(nullptr, RenderShadowMap(info, active, receivers, matrices));
    EXPECT_EQ(inUse, pool.GetInUseCount());

    // A device with almost no free memory gives no shadows.
    const float memory = GetGraphicsCaps().graphicsMemorySize;
    // The caps are shared by all tests, so the value is put back straight after the call. The
    // check in between is an EXPECT, which does not leave the function early.
    GetGraphicsCaps().graphicsMemorySize = 0.0f;
    // Casters are switched on again, so that the null result below comes from the lack of memory
    // and not from an empty caster list.
    for (GameObject* gameObject : m_GameObjects)
        if (MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponent(ClassID_MeshRenderer)))
            renderer->SetCastShadows(true);
    EXPECT_EQ(nullptr, RenderShadowMap(info, active, receivers, matrices));
    GetGraphicsCaps().graphicsMemorySize = memory;
    EXPECT_EQ(inUse, pool.GetInUseCount());
    RenderTexture::SetActive(nullptr);
}

// A scene (nearly) flat across the light, a flat caster on a flat receiver under a light straight
// down, leaves almost no depth range to fit: the map still gets finite matrices. Spot and point
// lights without reach give no map and take no texture.
TEST_F(ShadowMapPixels, DegenerateLightsAndScenesGiveFiniteMatricesOrNoMap)
{
    // A half height of 0 puts both large faces at y = 0; seen from a light straight above, the
    // scene has no depth at all.
    AddMesh("tile", NewBoxMesh(Vector3f(1, 0, 1)), Vector3f(0, 0, 0), true);
    Light& sun = AddLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2));
    AddCamera();
    // With one cascade, matrices[0] is the one to check.
    Level().shadowCascades = 1;
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const int inUse = pool.GetInUseCount();
    const MinMaxAABB flat(Vector3f(-1, 0, -1), Vector3f(1, 0, 1));
    struct Row
    {
        int32_t projection;
    };
    for (const Row row : {Row{0}, Row{1}})
    {
        SCOPED_TRACE(row.projection);
        Level().shadowProjection = row.projection;
        CullResults results;
        m_Camera->Cull(results);
        ASSERT_NE(nullptr, results.shadowCullData);
        ASSERT_EQ(1u, results.activeLights.lights.size());
        ShadowCascadeInfo info;
        info.cullData = *static_cast<const ShadowCullData*>(results.shadowCullData);
        Matrix4x4f matrices[4];
        RenderTexture* map = RenderShadowMap(info, results.activeLights.lights[0], flat, matrices);
        ASSERT_NE(nullptr, map);
        // Close fit clips the view to the receivers, which leaves nothing of a flat box: the
        // cascade stays unfitted (identity). Stable fit fits it.
        EXPECT_EQ(row.projection == 0, matrices[0].IsIdentity());
        // Scaling by one over a depth range of zero would put infinities or NaNs here.
        for (int e = 0; e < 16; ++e)
            EXPECT_TRUE(std::isfinite(matrices[0][e])) << e;
        pool.ReleaseTempBuffer(map);
    }
    // The sun remains in the scene without a shadow, so the shadow data below has to come from the
    // new light.
    sun.SetShadowType(kShadowNone);

    for (int32_t type : {kLightSpot, kLightPoint})
    {
        SCOPED_TRACE(type);
        Light& light = AddLight(type, Vector3f(0, 3, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2));
        // The light hangs 3 above the tile, so a range of 5 reaches it and the first call must
        // give a map.
        light.SetRange(5.0f);
        CullResults results;
        m_Camera->Cull(results);
        ASSERT_NE(nullptr, results.shadowCullData);
        // The sun is still an active light, so the entry is found by its light pointer and not by
        // position.
        const ActiveLight* active = nullptr;
        for (const ActiveLight& a : results.activeLights.lights)
            if (a.light == &light)
                active = &a;
        ASSERT_NE(nullptr, active);
        ShadowCascadeInfo info;
        info.cullData = *static_cast<const ShadowCullData*>(results.shadowCullData);
        Matrix4x4f matrices[4];
        RenderTexture* map = RenderShadowMap(info, *active, flat, matrices);
        ASSERT_NE(nullptr, map);
        pool.ReleaseTempBuffer(map);
        // A range of 0 (or a damaged negative one) reaches nothing.
        light.SetRange(0.0f);
        // Only the range has changed since the successful call, so the range is what causes the
        // null.
        EXPECT_EQ(nullptr, RenderShadowMap(info, *active, flat, matrices));
        EXPECT_EQ(inUse, pool.GetInUseCount());
        // The light lives until TearDown; without this the spot light would still cast while the
        // point light is tested.
        light.SetShadowType(kShadowNone);
    }
    RenderTexture::SetActive(nullptr);
}

// A level with a shadowed directional light as the data writer stores it, loaded as the player
// loads a level; the cube and floor made afterwards show its shadow.
TEST_F(ShadowMapPixels, AShadowedLightFromALevelFileCastsItsShadow)
{
    if (GetAssetFileManagerPtr() == nullptr)
        CreateAssetFileManager();
    TempFolder folder;
    const std::string path = folder.Path("shadow-level");
    {
        // The scope ends the source objects' life before the level is loaded, so the light found
        // later is the one read from the file.
        SerializedFileWriter writer;
        GameObject* gameObject = NewGameObject("Sun");
        GetTransform(*gameObject)->SetRotation(SlantedDown());
        Light* sun = NewObject<Light>();
        sun->Reset();
        sun->SetType(kLightDirectional);
        sun->SetIntensity(0.5f);
        sun->SetShadowType(kShadowHard);
        sun->SetShadowResolution(2);
        sun->SetShadowStrength(1.0f);
        sun->SetShadowBias(0.05f);
        gameObject->AttachComponent(*sun);
        // The three objects refer to one another, so their ids in the file are registered before
        // the first one is written.
        writer.MapReference(gameObject->GetInstanceID(), 0, 10);
        writer.MapReference(GetTransform(*gameObject)->GetInstanceID(), 0, 11);
        writer.MapReference(sun->GetInstanceID(), 0, 12);
        const bool added = writer.AddObject(10, ClassID_GameObject, *gameObject) &&
                           writer.AddObject(11, ClassID_Transform, *GetTransform(*gameObject)) &&
                           writer.AddObject(12, ClassID_Light, *sun);
        // The outcome is kept in a flag and checked after the delete; an ASSERT before it would
        // return and leave the source object in the scene.
        const bool written = added && writer.WriteToFile(path);
        DeleteGameObjectTree(gameObject);
        ASSERT_TRUE(written);
    }
    {
        LogCapture log(LogCapture::kQuietConsole);
        LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 3, kLoadLevelSingle, true);
        ASSERT_NE(nullptr, operation);
        // The load has to finish within this single frame step.
        GetPreloadManager().RunFrameStep();
        // Read before Release, after which the operation must not be touched; the ASSERT comes
        // last so that a failure still releases it.
        const bool done = operation->IsDone() && operation->Succeeded();
        operation->Release();
        ASSERT_TRUE(done);
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    }
    Light* sun = nullptr;
    // Keeps the last light in the manager, which is enough because the level holds just one.
    for (Light& light : GetLightManager())
        sun = &light;
    ASSERT_NE(nullptr, sun);
    // Handed to the fixture so that TearDown deletes the loaded object like those made by
    // AddLight.
    m_GameObjects.push_back(&sun->GetGameObject());
    EXPECT_EQ(kShadowHard, sun->GetShadowType());
    // The quality level is set to 3, so a 2 here has to come from the file.
    EXPECT_EQ(2, sun->GetShadowResolution());

    AddFloorAndCube(Vector3f(0, 1, 0));
    AddCamera();
    RenderCamera();
    EXPECT_TRUE(FloorShows(Vector3f(2, 0, 0), kAmbient));
    // The level's light has no colour set by hand, so the expected value is taken from the loaded
    // light itself.
    EXPECT_TRUE(FloorShows(Vector3f(-3, 0, 0), kAmbient + sun->GetFinalColor().r * std::cos(kPi / 4)));
    ShutdownPreloadManager();
}
