// The camera's depth textures on the OpenGL device (llvmpipe), made with the built-in
// "Hidden/Camera-DepthTexture" and "Hidden/Camera-DepthNormalTexture" as the data writer stores
// them in "kavra default resources" and the asset-file manager reads them back, found by name. The
// built-in quad, 1 x 1 at z = 5 before a 60-degree 640 x 480 camera (near 0.3, far 1000), is
// drawn into them; the texels are read back while the camera renders and compared with the
// projection's depth and the encoded view-space normal and linear depth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/ReplacementRenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/TestMeshRenderers.h"

namespace
{
constexpr int kDepthWidth = 640, kDepthHeight = 480;
constexpr double kNear = 0.3, kFar = 1000.0;
const double kFocal = (kDepthHeight / 2) / std::tan(30.0 * 3.14159265358979 / 180.0);
// The depth textures are 16-bit: a depth reads back to within one step.
constexpr double kDepthStep = 1.0 / 65535.0;

// The object's own shader: unlit, "RenderType" = "Opaque".
const char kOpaqueText[] = "Shader \"Tests/DepthOpaque\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } "
                           "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Lighting Off Color [_Color] } } }";
// Without the tag: the depth shaders leave it out.
const char kUntaggedText[] = "Shader \"Tests/DepthUntagged\" { SubShader { Pass { Lighting Off Color (1,1,1,1) } } }";

// The window depth of a point at view distance z under the camera's projection.
double WindowDepth(double z)
{
    const double ndc = ((kFar + kNear) / (kFar - kNear) * z - 2.0 * kFar * kNear / (kFar - kNear)) / z;
    return 0.5 * (ndc + 1.0);
}

// The depth-normals texture's encoding of a view-space normal and a linear depth.
void EncodeDepthNormal(const double n[3], double depth, int out[4])
{
    const double x = n[0] / (n[2] + 1.0) / 1.7777 * 0.5 + 0.5, y = n[1] / (n[2] + 1.0) / 1.7777 * 0.5 + 0.5;
    double b = depth - std::floor(depth), a = depth * 255.0 - std::floor(depth * 255.0);
    b -= a / 255.0;
    const double channels[4] = {x, y, b, a};
    for (int i = 0; i < 4; ++i)
        out[i] = (int)std::lround(channels[i] * 255.0);
}

GLuint NameOf(RenderTexture& texture)
{
    return (GLuint)texture.GetNativeTextureID();
}

float CentreDepthTexel(RenderTexture& texture)
{
    std::vector<float> depths((size_t)kDepthWidth * kDepthHeight, -1.0f);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gGL.glBindTexture(GL_TEXTURE_2D, NameOf(texture));
    gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    return depths[(size_t)(kDepthHeight / 2) * kDepthWidth + kDepthWidth / 2];
}

Pixel CentreColourTexel(RenderTexture& texture)
{
    std::vector<uint8_t> rgba((size_t)kDepthWidth * kDepthHeight * 4, 0);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gGL.glBindTexture(GL_TEXTURE_2D, NameOf(texture));
    gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    const uint8_t* p = &rgba[((size_t)(kDepthHeight / 2) * kDepthWidth + kDepthWidth / 2) * 4];
    return Pixel{p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult TexelNear(const Pixel& p, const int expected[4], int tolerance)
{
    const int got[4] = {p.r, p.g, p.b, p.a};
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "texel (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a
                                                 << "), expected (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

Vector4f BuiltinVector(const char* name)
{
    int number = -1;
    if (!IsBuiltinVectorParam(name, number))
        return Vector4f(0, 0, 0, 0);
    return GetGfxDevice().GetBuiltinParamValues().GetVector(number);
}

// Reads the camera's depth textures at the end of its transparent phase, while they still exist.
struct DepthTextureProbe : CustomRenderCallback
{
    Camera* camera = nullptr;
    int calls = 0;
    float depth = -1.0f;
    bool hasDepthNormals = false;
    Pixel depthNormals = {};
    Vector4f zBufferParams{0, 0, 0, 0};
    void RenderCustom(CullResults&) override
    {
        ++calls;
        if (RenderTexture* texture = camera->GetDepthTexture())
            depth = CentreDepthTexel(*texture);
        if (RenderTexture* texture = camera->GetDepthNormalsTexture())
        {
            hasDepthNormals = true;
            depthNormals = CentreColourTexel(*texture);
        }
        zBufferParams = BuiltinVector("_ZBufferParams");
    }
};

class CameraDepthTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_TRUE(RenderTexture::IsEnabled());
        // The player makes the pool at start-up; the camera's depth textures come from it.
        CreateTemporaryRenderTexturePool();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kDepthWidth, kDepthHeight));

        m_Files = std::make_unique<BuiltinMeshFiles>();
        m_DepthShader = static_cast<Shader*>(m_Files->LoadDefaultResource(61, ClassID_Shader));
        m_NormalsShader = static_cast<Shader*>(m_Files->LoadDefaultResource(62, ClassID_Shader));
        ASSERT_NE(nullptr, m_DepthShader);
        ASSERT_NE(nullptr, m_NormalsShader);
        EXPECT_STREQ("Hidden/Camera-DepthTexture", m_DepthShader->GetName());
        EXPECT_STREQ("Hidden/Camera-DepthNormalTexture", m_NormalsShader->GetName());
        ASSERT_TRUE(m_DepthShader->IsSupported());
        ASSERT_TRUE(m_NormalsShader->IsSupported());
        for (const BuiltinMeshFiles::Entry& entry : m_Files->meshes)
            if (entry.name == "Quad.fbx")
                m_Quad = entry.mesh;
        ASSERT_NE(nullptr, m_Quad);

        // The camera finds the depth shaders by name, as the player's name map lists them.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->AddShaderByOwnName(*m_DepthShader);
        m_Mapper->AddShaderByOwnName(*m_NormalsShader);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);

        m_CameraObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetRenderingPath(kRenderPathForward);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetEnabled(false); // drawn by the test
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
        ASSERT_FLOAT_EQ(60.0f, m_Camera->GetFov());
        ASSERT_FLOAT_EQ((float)kNear, m_Camera->GetNear());
        ASSERT_FLOAT_EQ((float)kFar, m_Camera->GetFar());

        m_Opaque = Material::CreateMaterialFromShaderText(kOpaqueText, 0);
        ASSERT_NE(nullptr, m_Opaque);
        m_Probe.camera = m_Camera;
        GetRenderManager().AddCustomRenderCallback(&m_Probe, 4000);
    }
    void TearDown() override
    {
        GetRenderManager().RemoveCustomRenderCallbacks(&m_Probe);
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        if (m_CameraObject != nullptr)
            DeleteGameObjectTree(m_CameraObject);
        for (Material* material : {m_Opaque, m_Untagged})
            if (material != nullptr)
            {
                Shader* shader = material->GetShader();
                DeleteObjectInternal(material);
                DeleteObjectInternal(shader);
            }
        if (m_Mapper != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
            DeleteObjectInternal(m_Mapper);
        }
        m_Files.reset();
        RenderTexture::SetActive(nullptr);
        GetTemporaryRenderTexturePool()->DestroyAll();
        DestroyTemporaryRenderTexturePool();
        TestGLDevice().InvalidateState();
    }

    // The built-in quad at (0, 0, 5), turned by degrees about the vertical axis.
    MeshRenderer* AddQuad(Material* material, float degrees = 0.0f)
    {
        GameObject* gameObject = NewGameObject("quad");
        const float half = degrees * 3.14159265f / 360.0f;
        const Quaternionf turn(0, std::sin(half), 0, std::cos(half));
        GetTransform(*gameObject)->SetPositionAndRotation(Vector3f(0, 0, 5), turn);
        MeshRenderer* renderer = AttachMeshRenderer(*gameObject, m_Quad, 1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        m_GameObjects.push_back(gameObject);
        m_Renderers.push_back(renderer);
        return renderer;
    }
    void FillResults(CullResults& results, RenderingPath path = kRenderPathForward)
    {
        for (MeshRenderer* renderer : m_Renderers)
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
        results.renderingPath = path;
    }
    // The whole camera render of the quads, with the probe reading the textures.
    void Render(int32_t depthTextureMode, RenderingPath path = kRenderPathForward)
    {
        m_Camera->SetDepthTextureMode(depthTextureMode);
        CullResults results;
        FillResults(results, path);
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }

    std::unique_ptr<BuiltinMeshFiles> m_Files;
    Shader* m_DepthShader = nullptr;
    Shader* m_NormalsShader = nullptr;
    Mesh* m_Quad = nullptr;
    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Material* m_Opaque = nullptr;
    Material* m_Untagged = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<MeshRenderer*> m_Renderers;
    DepthTextureProbe m_Probe;
};
} // namespace

// The depth texture holds the projection's depth of the quad at its centre, 0.94028211 for z = 5,
// which _ZBufferParams turns into the linear depth 5 / 1000.
TEST_F(CameraDepthTextureTest, TheDepthTextureHoldsTheProjectedDepth)
{
    AddQuad(m_Opaque);
    Render(Camera::kDepthTextureModeDepth);
    ASSERT_EQ(1, m_Probe.calls);
    EXPECT_NEAR(0.94028211, WindowDepth(5.0), 1e-7);
    EXPECT_NEAR(WindowDepth(5.0), m_Probe.depth, kDepthStep);
    const Vector4f& z = m_Probe.zBufferParams;
    EXPECT_NEAR(0.005, 1.0 / (z.x * m_Probe.depth + z.y), 2e-6);
    EXPECT_FALSE(m_Probe.hasDepthNormals);
    // Released once the camera has rendered.
    EXPECT_EQ(nullptr, m_Camera->GetDepthTexture());
}

// On the deferred-lighting path an object without a deferred pass is drawn by the forward loop
// afterwards; it still reaches the camera's depth texture with the same depth as on the forward path.
TEST_F(CameraDepthTextureTest, AForwardLeftoverOfTheDeferredPathReachesTheDepthTexture)
{
    AddQuad(m_Opaque);
    m_Camera->SetRenderingPath(kRenderPathDeferredLighting);
    Render(Camera::kDepthTextureModeDepth, kRenderPathDeferredLighting);
    ASSERT_EQ(1, m_Probe.calls);
    EXPECT_NEAR(WindowDepth(5.0), m_Probe.depth, kDepthStep);
}

// An object whose shader has no "RenderType" is left out of the depth texture: it stays cleared.
TEST_F(CameraDepthTextureTest, AnObjectWithoutTheTagStaysOutOfTheDepthTexture)
{
    m_Untagged = Material::CreateMaterialFromShaderText(kUntaggedText, 0);
    ASSERT_NE(nullptr, m_Untagged);
    AddQuad(m_Untagged);
    Render(Camera::kDepthTextureModeDepth);
    ASSERT_EQ(1, m_Probe.calls);
    EXPECT_FLOAT_EQ(1.0f, m_Probe.depth);
}

// The depth-normals texture holds the view-space normal and the linear depth at the quad's centre:
// facing the camera, and turned 30 degrees (its depth along the centre pixel's ray).
TEST_F(CameraDepthTextureTest, TheDepthNormalsTextureEncodesNormalAndDepth)
{
    for (float degrees : {0.0f, 30.0f})
    {
        SCOPED_TRACE(degrees);
        m_Probe = DepthTextureProbe();
        m_Probe.camera = m_Camera;
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        m_GameObjects.clear();
        m_Renderers.clear();
        AddQuad(m_Opaque, degrees);
        Render(Camera::kDepthTextureModeDepthNormals);
        ASSERT_EQ(1, m_Probe.calls);
        ASSERT_TRUE(m_Probe.hasDepthNormals);
        // The quad's normal is -z; turned by a about y it is (-sin a, 0, -cos a) in the world and
        // (-sin a, 0, cos a) in view space (the view flips z).
        const double a = degrees * 3.14159265358979 / 180.0;
        const double normal[3] = {-std::sin(a), 0.0, std::cos(a)};
        // Where the centre pixel's ray meets the plane through (0, 0, 5).
        const double ray[3] = {0.5 / kFocal, 0.5 / kFocal, 1.0}; // through the pixel's centre
        const double worldNormal[3] = {-std::sin(a), 0.0, -std::cos(a)};
        const double t = (worldNormal[2] * 5.0) / (worldNormal[0] * ray[0] + worldNormal[2] * ray[2]);
        int expected[4];
        EncodeDepthNormal(normal, t / kFar, expected);
        EXPECT_TRUE(TexelNear(m_Probe.depthNormals, expected, 1));
        // Decoded, the depth is 5 / 1000 to the encoding's precision.
        const double decoded = m_Probe.depthNormals.b / 255.0 + m_Probe.depthNormals.a / 65025.0;
        EXPECT_NEAR(t / kFar, decoded, 2.0 / 65025.0);
    }
}

// Objects of the render queue join the depth textures: the depth texture alone when it was
// rendered, the depth-normals texture over the camera target's depth. Without a depth texture
// nothing is drawn, even into an existing depth-normals texture.
TEST_F(CameraDepthTextureTest, RenderCameraDepthTexturesAddsEntriesToTheTextures)
{
    AddQuad(m_Opaque);
    m_Camera->SetDepthTextureMode(Camera::kDepthTextureModeDepth | Camera::kDepthTextureModeDepthNormals);
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* depth = pool.GetTempBuffer(kDepthWidth, kDepthHeight, 1, kRTFormatDepth, 0, 1, 1);
    RenderTexture* normals = pool.GetTempBuffer(kDepthWidth, kDepthHeight, 1, kRTFormatARGB32, 0, 1, 1);
    ASSERT_NE(nullptr, depth);
    ASSERT_NE(nullptr, normals);
    const float white[4] = {1, 1, 1, 1}, clear[4] = {0.5f, 0.5f, 1, 1};
    auto clearTextures = [&] {
        RenderTexture::SetActive(depth);
        GetGfxDevice().Clear(kGfxClearAll, white, 1.0f, 0);
        RenderTexture::SetActive(normals);
        GetGfxDevice().Clear(kGfxClearAll, clear, 1.0f, 0);
        RenderTexture::SetActive(nullptr);
        GetGfxDevice().Clear(kGfxClearAll, white, 1.0f, 0);
    };

    CullResults results;
    FillResults(results);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    BuildRenderQueueEntries(loop, results);
    ASSERT_EQ(1u, loop.opaqueObjects.size());
    GetRenderManager().SetCurrentCamera(m_Camera);
    m_Camera->SetupRender(Camera::kRenderFlagSetRenderTarget);

    clearTextures();
    RenderCameraDepthTextures(*m_Camera, nullptr, normals, loop.opaqueObjects, false, false, true);
    const int untouched[4] = {128, 128, 255, 255};
    EXPECT_TRUE(TexelNear(CentreColourTexel(*normals), untouched, 1));

    clearTextures();
    RenderCameraDepthTextures(*m_Camera, depth, normals, loop.opaqueObjects, true, false, true);
    EXPECT_NEAR(WindowDepth(5.0), CentreDepthTexel(*depth), kDepthStep);
    const double facing[3] = {0, 0, 1};
    int expected[4];
    EncodeDepthNormal(facing, 5.0 / kFar, expected);
    EXPECT_TRUE(TexelNear(CentreColourTexel(*normals), expected, 1));

    // Skipping the depth texture draws only the depth-normals one.
    clearTextures();
    RenderCameraDepthTextures(*m_Camera, depth, normals, loop.opaqueObjects, true, true, false);
    EXPECT_FLOAT_EQ(1.0f, CentreDepthTexel(*depth));
    EXPECT_TRUE(TexelNear(CentreColourTexel(*normals), expected, 1));

    loop.cullResults = nullptr;
    GetRenderManager().SetCurrentCamera(nullptr);
    pool.ReleaseTempBuffer(depth);
    pool.ReleaseTempBuffer(normals);
}
