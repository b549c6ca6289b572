// Shadows on screen (llvmpipe), with the shaders that ship in the built-in resources, written by
// the data writer and read back through the asset-file manager: the screen-space blur of a
// collected shadow texture checked against the mean its tap table gives, and the shadow caster
// and collector passes of "Diffuse" and "VertexLit" checked against the depths and shadow terms
// computed from the matrices they are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Lighting/ScreenSpaceShadows.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/CameraRenderScope.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
constexpr int kScreenShadowWidth = 64;
constexpr int kScreenShadowHeight = 48;
// The step of the collected texture: columns below it are shadowed.
constexpr int kStep = 32;

// The collected texture's depth channels for a view depth d (fraction of the far plane): g holds
// the top 8 bits, b the next 8.
struct EncodedDepth
{
    int g, b;
    float Decoded() const { return g / 255.0f + b / (255.0f * 255.0f); }
};
EncodedDepth EncodeDepth(float d)
{
    const int g = (int)std::floor(d * 255.0f);
    return EncodedDepth{g, (int)std::lround((d - g / 255.0f) * 255.0f * 255.0f)};
}

void SetBuiltinVectorValue(const char* name, const Vector4f& value)
{
    int number = -1;
    ASSERT_TRUE(IsBuiltinVectorParam(name, number)) << name;
    TestGLDevice().GetBuiltinParamValues().GetVector(number) = value;
}

void SetBuiltinMatrixValue(const char* name, const Matrix4x4f& value)
{
    int number = -1;
    ASSERT_TRUE(IsBuiltinMatrixParam(name, number)) << name;
    TestGLDevice().GetBuiltinParamValues().matrices[number] = value;
}

void UnbindPrograms()
{
    ShaderLang::SubProgram* none[kShaderTypeCount] = {};
    TestGLDevice().SetShadersMainThread(none, nullptr);
}

// Fills the active target's rectangle (pixels) with a flat colour at depth z (-1..1), writing depth.
void FillRect(int x, int y, int width, int height, const ColorRGBAf& color, float z)
{
    GfxDeviceGL& device = TestGLDevice();
    UnbindPrograms();
    device.SetViewport(x, y, width, height);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    gGL.glEnable(GL_DEPTH_TEST);
    gGL.glDepthFunc(GL_ALWAYS);
    gGL.glDepthMask(GL_TRUE);
    gGL.glDisable(GL_BLEND);
    gGL.glDisable(GL_CULL_FACE);
    // No texture stage left on from earlier draws: the flat colour itself.
    gGL.glActiveTextureARB(GL_TEXTURE0);
    gGL.glDisable(GL_TEXTURE_2D);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DrawClipSpaceQuad(z, color);
    device.InvalidateState();
}

// A pixel of the active render texture (ReadPixel reads the screen).
Pixel ReadTargetPixel(int x, int y)
{
    uint8_t rgba[4] = {0, 0, 0, 0};
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

float ReadDepth(int x, int y)
{
    float depth = -1.0f;
    gGL.glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

class ShadowPixels : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_RenderTexture))
        {
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        TestGLDevice();
        ASSERT_TRUE(RenderTexture::IsEnabled());
        ShaderLang::InstallDeviceValueLookups();
        InstallCameraRenderHooks();
        if (GetTemporaryRenderTexturePool() == nullptr)
        {
            CreateTemporaryRenderTexturePool();
            m_OwnsPool = true;
        }
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        const int32_t* viewport = GetRenderManager().GetCurrentViewport();
        for (int i = 0; i < 4; ++i)
            m_SavedViewport[i] = viewport[i];
        m_SavedVendor = GetGraphicsCaps().graphicsDeviceVendorID;
        m_SavedDeviceID = GetGraphicsCaps().graphicsDeviceID;
        m_Camera.screenViewportRect[2] = m_Camera.currentTargetRect[2] = (float)kScreenShadowWidth;
        m_Camera.screenViewportRect[3] = m_Camera.currentTargetRect[3] = (float)kScreenShadowHeight;
    }
    void TearDown() override
    {
        UnbindPrograms();
        GlobalShaderKeywords.Reset();
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        RenderTexture::SetActive(nullptr);
        TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
        for (RenderTexture* texture : m_Taken)
            pool->ReleaseTempBuffer(texture);
        if (m_OwnsPool)
        {
            pool->DestroyAll();
            DestroyTemporaryRenderTexturePool();
        }
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DeleteObjectInternal(m_Mapper);
        GetRenderManager().SetCurrentViewport(m_SavedViewport);
        GetGraphicsCaps().graphicsDeviceVendorID = m_SavedVendor;
        GetGraphicsCaps().graphicsDeviceID = m_SavedDeviceID;
        TestGLDevice().SetWireframe(false);
        TestGLDevice().InvalidateState();
        ResetTestDeviceState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }

    Shader* DefaultShader(const char* fileName)
    {
        Shader* shader = static_cast<Shader*>(
            m_Builtins.LoadDefaultResource(FindBuiltinResourceFileID("Shader", fileName), ClassID_Shader));
        EXPECT_NE(shader, nullptr) << fileName;
        return shader;
    }
    Shader* ExtraShader(const char* shaderName)
    {
        Shader* shader = static_cast<Shader*>(
            m_Builtins.LoadBuiltinExtraResource(FindBuiltinShaderFileID(shaderName), ClassID_Shader));
        EXPECT_NE(shader, nullptr) << shaderName;
        return shader;
    }
    // The two blur shaders from the default resources, findable by name as the player finds them.
    void MapBlurShaders()
    {
        for (const char* file : {"Shadow-ScreenBlur.shader", "Shadow-ScreenBlurRotated.shader"})
            if (Shader* shader = DefaultShader(file))
                m_Mapper->AddShaderByOwnName(*shader);
    }
    Material* MaterialFor(Shader& shader)
    {
        Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
        m_Objects.push_back(material);
        return material;
    }
    RenderTexture* Take(int width, int height, int depthFormat, int colorFormat)
    {
        RenderTexture* texture =
            GetTemporaryRenderTexturePool()->GetTempBuffer(width, height, depthFormat, colorFormat, 0, 1, 1);
        EXPECT_NE(texture, nullptr);
        if (texture != nullptr)
            m_Taken.push_back(texture);
        return texture;
    }
    void Untrack(RenderTexture* texture) { std::erase(m_Taken, texture); }
    void SetViewport(int width, int height)
    {
        const int32_t viewport[4] = {0, 0, width, height};
        GetRenderManager().SetCurrentViewport(viewport);
    }
    // A collected texture of the camera's size: shadowed (r 0) left of kStep, lit right of it, with
    // the view depths given as fractions of the far plane.
    RenderTexture* MakeCollectedStep(float leftDepth, float rightDepth)
    {
        RenderTexture* collected = Take(kScreenShadowWidth, kScreenShadowHeight, 0, kRTFormatARGB32);
        if (collected == nullptr)
            return nullptr;
        RenderTexture::SetActive(collected);
        const EncodedDepth left = EncodeDepth(leftDepth), right = EncodeDepth(rightDepth);
        FillRect(0, 0, kStep, kScreenShadowHeight, ColorRGBAf(0, left.g / 255.0f, left.b / 255.0f, 0), 0);
        FillRect(kStep, 0, kScreenShadowWidth - kStep, kScreenShadowHeight, ColorRGBAf(1, right.g / 255.0f, right.b / 255.0f, 0), 0);
        return collected;
    }

    BuiltinMeshFiles m_Builtins;
    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<RenderTexture*> m_Taken;
    bool m_OwnsPool = false;
    int32_t m_SavedViewport[4] = {};
    int m_SavedVendor = 0, m_SavedDeviceID = 0;
    CameraRenderState m_Camera;
};

// The plain blur's value at a pixel of the step: the centre and the eight taps (point sampled at
// the pixel centre plus the table's offset times the radius), all of one depth, averaged.
float PlainBlurOfStep(int x, float radius)
{
    float sum = x >= kStep ? 1.0f : 0.0f;
    for (const float* offset : kShadowBlurOffsets)
    {
        const int column = (int)std::floor((float)x + 0.5f + offset[0] * radius);
        sum += column >= kStep ? 1.0f : 0.0f;
    }
    return sum / 9.0f;
}
} // namespace

// A device the fill-rate table lists below 4000 (1000) blurs with the plain shader: at the
// 640 x 480 viewport (scale 1) and softness 4 each pixel is the mean of the centre and the taps
// four texels out along the table's directions.
TEST_F(ShadowPixels, PlainBlurOfAStepIsTheMeanOfTheTaps)
{
    MapBlurShaders();
    GetGraphicsCaps().graphicsDeviceVendorID = 0x15AD;
    GetGraphicsCaps().graphicsDeviceID = 0x0405;
    SetViewport(640, 480);
    CameraRenderScope camera(m_Camera);
    const float depth = 0.02f;
    RenderTexture* collected = MakeCollectedStep(depth, depth);
    ASSERT_NE(collected, nullptr);
    RenderTexture* blurred = BlurScreenSpaceShadows(collected, 100.0f, 4.0f, 1.0f);
    Untrack(collected);
    ASSERT_NE(blurred, nullptr);
    m_Taken.push_back(blurred);
    ASSERT_NE(blurred, collected);
    EXPECT_EQ(RenderTexture::GetActive(), blurred);
    EXPECT_EQ(blurred->GetWidth(), kScreenShadowWidth);
    EXPECT_EQ(blurred->GetHeight(), kScreenShadowHeight);
    EXPECT_EQ(collected->GetFilterMode(), 0);
    const EncodedDepth encoded = EncodeDepth(depth);
    for (int x : {2, kStep - 5, kStep - 3, kStep - 2, kStep - 1, kStep, kStep + 1, kStep + 2, kStep + 3, kScreenShadowWidth - 3})
    {
        SCOPED_TRACE(x);
        const int expected = (int)std::lround(PlainBlurOfStep(x, 4.0f) * 255.0f);
        EXPECT_TRUE(PixelNear(ReadTargetPixel(x, kScreenShadowHeight / 2), expected, encoded.g, encoded.b, 0, 2));
    }
}

// Taps whose depth differs from the centre's by more than the tolerance carry no weight: a
// shadowed surface in front of a lit one far behind it keeps its edge.
TEST_F(ShadowPixels, BlurIgnoresTapsAtAnotherDepth)
{
    MapBlurShaders();
    GetGraphicsCaps().graphicsDeviceVendorID = 0x15AD;
    GetGraphicsCaps().graphicsDeviceID = 0x0405;
    SetViewport(640, 480);
    CameraRenderScope camera(m_Camera);
    RenderTexture* collected = MakeCollectedStep(0.02f, 0.5f);
    ASSERT_NE(collected, nullptr);
    RenderTexture* blurred = BlurScreenSpaceShadows(collected, 100.0f, 4.0f, 1.0f);
    Untrack(collected);
    ASSERT_NE(blurred, nullptr);
    m_Taken.push_back(blurred);
    for (int x : {kStep - 3, kStep - 2, kStep - 1})
        EXPECT_EQ(ReadTargetPixel(x, kScreenShadowHeight / 2).r, 0) << x;
    for (int x : {kStep, kStep + 1, kStep + 3})
        EXPECT_EQ(ReadTargetPixel(x, kScreenShadowHeight / 2).r, 255) << x;
}

// llvmpipe is not in the fill-rate table: the rotated blur. Far from the step every tap agrees;
// next to it the turned taps mix both sides.
TEST_F(ShadowPixels, RotatedBlurOnAnUnlistedDevice)
{
    MapBlurShaders();
    GetGraphicsCaps().graphicsDeviceVendorID = 0;
    GetGraphicsCaps().graphicsDeviceID = 0;
    SetViewport(320, 240);
    CameraRenderScope camera(m_Camera);
    RenderTexture* collected = MakeCollectedStep(0.02f, 0.02f);
    ASSERT_NE(collected, nullptr);
    RenderTexture* blurred = BlurScreenSpaceShadows(collected, 100.0f, 4.0f, 1.0f);
    Untrack(collected);
    ASSERT_NE(blurred, nullptr);
    m_Taken.push_back(blurred);
    // Radius 3.2 texels, the longest tap 1.25 of it: four texels.
    for (int y : {5, kScreenShadowHeight / 2, kScreenShadowHeight - 5})
    {
        EXPECT_EQ(ReadTargetPixel(kStep - 6, y).r, 0);
        EXPECT_EQ(ReadTargetPixel(kStep + 5, y).r, 255);
        int mixed = 0;
        for (int x = kStep - 2; x <= kStep + 1; ++x)
        {
            const int r = ReadTargetPixel(x, y).r;
            EXPECT_GT(r, 0) << x;
            EXPECT_LT(r, 255) << x;
            mixed += r;
        }
        EXPECT_GT(mixed, 0);
    }
}

// One temporary texture taken, one given back: the collected texture returns to the pool; the
// device's matrices and wireframe flag are as before.
TEST_F(ShadowPixels, BlurHandsTheCollectedTextureBackAndRestoresTheDevice)
{
    MapBlurShaders();
    SetViewport(640, 480);
    CameraRenderScope camera(m_Camera);
    RenderTexture* collected = MakeCollectedStep(0.02f, 0.02f);
    ASSERT_NE(collected, nullptr);
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const int inUse = pool.GetInUseCount();
    const int free = pool.GetFreeCount();
    GfxDeviceGL& device = TestGLDevice();
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetScale(Vector3f(2, 2, 2));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetWireframe(true);

    RenderTexture* blurred = BlurScreenSpaceShadows(collected, 100.0f, 4.0f, 1.0f);
    Untrack(collected);
    ASSERT_NE(blurred, nullptr);
    m_Taken.push_back(blurred);
    EXPECT_NE(blurred, collected);
    EXPECT_EQ(pool.GetInUseCount(), inUse);
    // The pool had no free texture of this kind: the blurred one is new, the collected one now
    // waits in the pool.
    ASSERT_EQ(free, 0);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_TRUE(device.GetWireframe());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device.GetProjectionMatrix().GetPtr()[i], projection.GetPtr()[i]) << i;
        EXPECT_EQ(device.GetViewMatrix().GetPtr()[i], view.GetPtr()[i]) << i;
        EXPECT_EQ(device.GetWorldMatrix().GetPtr()[i], world.GetPtr()[i]) << i;
    }
    device.SetWireframe(false);
    // The collected texture is the next one of its kind the pool lends.
    RenderTexture* again = Take(kScreenShadowWidth, kScreenShadowHeight, 0, kRTFormatARGB32);
    EXPECT_EQ(again, collected);
}

// Without the blur shaders the collected texture comes back as it is (hard shadows), nothing is
// taken from the pool, and the missing shader is reported once.
TEST_F(ShadowPixels, MissingBlurShaderKeepsTheCollectedTexture)
{
    SetViewport(640, 480);
    CameraRenderScope camera(m_Camera);
    RenderTexture* collected = MakeCollectedStep(0.02f, 0.02f);
    ASSERT_NE(collected, nullptr);
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const int inUse = pool.GetInUseCount();
    const int free = pool.GetFreeCount();
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(BlurScreenSpaceShadows(collected, 100.0f, 4.0f, 1.0f), collected);
    EXPECT_EQ(BlurScreenSpaceShadows(collected, 100.0f, 4.0f, 1.0f), collected);
    EXPECT_EQ(pool.GetInUseCount(), inUse);
    EXPECT_EQ(pool.GetFreeCount(), free);
    const std::vector<std::string> texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Hidden/Shadow-ScreenBlur"), std::string::npos) << texts[0];
    // The texture still holds the step.
    RenderTexture::SetActive(collected);
    EXPECT_EQ(ReadTargetPixel(kStep - 1, 5).r, 0);
    EXPECT_EQ(ReadTargetPixel(kStep, 5).r, 255);
}

// The shipped receivers have both shadow passes (Diffuse besides its vertex pass has the forward
// base and additive passes); the blur shaders run on the device.
TEST_F(ShadowPixels, ShippedShadersHaveTheShadowPasses)
{
    for (const auto& [name, passes] : {std::pair{"Diffuse", 5}, std::pair{"VertexLit", 3}})
    {
        SCOPED_TRACE(name);
        Shader* shader = ExtraShader(name);
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_EQ(shader->GetPassCount(), passes);
        EXPECT_NE(shader->GetShadowCasterPass(), nullptr);
        EXPECT_NE(shader->GetShadowCollectorPass(), nullptr);
        const int32_t sub = shader->GetActiveSubShaderIndex();
        EXPECT_NE(shader->GetShadowCasterPassToUse(sub), nullptr);
        EXPECT_NE(shader->GetShadowCollectorPassToUse(sub), nullptr);
    }
    for (const char* file : {"Shadow-ScreenBlur.shader", "Shadow-ScreenBlurRotated.shader"})
    {
        Shader* shader = DefaultShader(file);
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(shader->IsSupported()) << file;
    }
}

namespace
{
// An orthographic light looking down -z from the origin, near 0.1, far 10, over -1..1.
Matrix4x4f LightProjection()
{
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    return projection;
}

// A quad in the xy plane at z, over the rectangle, in world units (world and view identity),
// wound clockwise as seen from the origin: the engine's front faces.
void DrawWorldQuad(float x0, float y0, float x1, float y1, float z)
{
    GfxDeviceGL& device = TestGLDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(x0, y0, z);
    device.ImmediateVertex(x0, y1, z);
    device.ImmediateVertex(x1, y1, z);
    device.ImmediateVertex(x1, y0, z);
    device.ImmediateEnd();
}
} // namespace

// The caster pass of directional and spot lights writes the light-space depth of the caster pushed
// back by the bias: for a directional light z_ndc + x of "kavra_LightShadowBias" (x = -P22 x the
// light's bias, y = 1), into the depth of a shadow-map texture.
TEST_F(ShadowPixels, CasterPassWritesTheBiasedLightDepth)
{
    struct Row
    {
        float bias;
        float z;
    };
    const Row rows[] = {{0.0f, -3.0f}, {0.05f, -3.0f}, {0.2f, -7.5f}};
    for (const char* name : {"Diffuse", "VertexLit"})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(name) + " bias " + std::to_string(row.bias));
            Shader* shader = ExtraShader(name);
            ASSERT_NE(shader, nullptr);
            Material* material = MaterialFor(*shader);
            RenderTexture* map = Take(32, 32, 1, kRTFormatShadowMap);
            ASSERT_NE(map, nullptr);
            RenderTexture::SetActive(map);
            GfxDeviceGL& device = TestGLDevice();
            const float clear[4] = {1, 1, 1, 1};
            device.Clear(kGfxClearAll, clear, 1.0f, 0);
            const Matrix4x4f projection = LightProjection();
            Matrix4x4f identity;
            identity.SetIdentity();
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(identity);
            device.SetWorldMatrix(identity);
            const float biasX = -projection.Get(2, 2) * row.bias;
            SetBuiltinVectorValue("kavra_LightShadowBias", Vector4f(biasX, 1, 0, 0));
            GlobalShaderKeywords.Reset();
            GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_DEPTH"));
            ASSERT_NE(material->SetShadowCasterPassWithShader(shader, (uint32_t)shader->GetActiveSubShaderIndex()),
                      nullptr);
            DrawWorldQuad(-2, -2, 2, 2, row.z);
            const float ndc = projection.Get(2, 2) * row.z + projection.Get(2, 3) + biasX;
            EXPECT_NEAR(ReadDepth(16, 16), 0.5f * ndc + 0.5f, 2e-4f);
            EXPECT_NEAR(ReadDepth(3, 28), 0.5f * ndc + 0.5f, 2e-4f);
            UnbindPrograms();
            RenderTexture::SetActive(nullptr);
            device.InvalidateState();
        }
}

// Under SHADOWS_CUBE the caster writes the distance to the point light over its range, packed
// into the four colour channels.
TEST_F(ShadowPixels, CubeCasterPassWritesThePackedLightDistance)
{
    Shader* shader = ExtraShader("Diffuse");
    ASSERT_NE(shader, nullptr);
    Material* material = MaterialFor(*shader);
    RenderTexture* map = Take(32, 32, 1, kRTFormatARGB32);
    ASSERT_NE(map, nullptr);
    RenderTexture::SetActive(map);
    GfxDeviceGL& device = TestGLDevice();
    const float clear[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(LightProjection());
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    const Vector3f light(0.25f, -0.5f, 1.0f);
    const float range = 12.0f;
    SetBuiltinVectorValue("_LightPositionRange", Vector4f(light.x, light.y, light.z, 1.0f / range));
    GlobalShaderKeywords.Reset();
    GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_CUBE"));
    ASSERT_NE(material->SetShadowCasterPassWithShader(shader, (uint32_t)shader->GetActiveSubShaderIndex()), nullptr);
    DrawWorldQuad(-1, -1, 1, 1, -4.0f);
    for (int px : {4, 16, 27})
    {
        // Pixel centres of the 32-pixel target over -1..1.
        const float x = (px + 0.5f) / 16.0f - 1.0f, y = x;
        const float dx = x - light.x, dy = y - light.y, dz = -4.0f - light.z;
        const float expected = std::sqrt(dx * dx + dy * dy + dz * dz) / range;
        const Pixel p = ReadTargetPixel(px, px);
        const float decoded = p.r / 255.0f + p.g / 65025.0f + p.b / 16581375.0f + p.a / 4228250625.0f;
        EXPECT_NEAR(decoded, expected, 1.5f / 65025.0f) << px;
    }
    UnbindPrograms();
}

namespace
{
struct CollectorRow
{
    const char* what;
    bool native;
    int cascades;
    bool spheres;
    // "_LightShadowData" (1 - strength, unused, fade scale, fade offset) and
    // "kavra_ShadowFadeCenterAndType".
    Vector4f shadowData{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4f fadeCenterAndType{0.0f, 0.0f, 0.0f, 0.0f};
};

const CollectorRow kCollectorRows[] = {
    {"one cascade, native compare", true, 1, false},
    {"one cascade, depth texture", false, 1, false},
    {"two cascades by split distance, native compare", true, 2, false},
    {"two cascades by split distance, depth texture", false, 2, false},
    {"two cascades by split sphere, native compare", true, 2, true},
    {"two cascades by split sphere, depth texture", false, 2, true},
    {"strength 0.75: the shadow keeps 0.25 of the light", true, 1, false, Vector4f(0.25f, 1.0f, 0.0f, 0.0f)},
    {"faded by view depth, halfway at depth 5", true, 1, false, Vector4f(0.0f, 1.0f, 0.2f, -0.5f)},
    // About 0.2 at distance 10 (by view depth 5 it would be none).
    {"faded by the distance from the fade centre", false, 1, false, Vector4f(0.0f, 1.0f, 0.1f, -0.8f),
     Vector4f(0.0f, 0.0f, 5.0f, 1.0f)},
};

// The shadow term the collector gives a point whose raw comparison is lit (1) or shadowed (0).
float CollectedShadow(const CollectorRow& row, float raw, const Vector3f& world)
{
    const Vector4f& data = row.shadowData;
    const Vector4f& c = row.fadeCenterAndType;
    const float dx = world.x - c.x, dy = world.y - c.y, dz = world.z - c.z;
    const float distance = c.w != 0.0f ? std::sqrt(dx * dx + dy * dy + dz * dz) : -world.z;
    const float fade = std::clamp(distance * data.z + data.w, 0.0f, 1.0f);
    return std::clamp(std::max(raw, data.x) + fade, 0.0f, 1.0f);
}

// x to shadow-map u as scale x + offset, the receiver's map depth 0.6.
Matrix4x4f WorldToShadow(float scale, float offset)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = scale;
    m.Get(0, 3) = offset;
    m.Get(1, 1) = 0.5f;
    m.Get(1, 3) = 0.5f;
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 0.6f;
    return m;
}
} // namespace

// The collector pass, given a shadow map whose left half is closer to the light (0.3) and whose
// right half is farther (0.9) than the receivers (0.6), writes 0 where the map is closer and 1
// where it is not, choosing the cascade (and so the matrix) per pixel; g and b hold the view depth.
// With one cascade the whole screen (view depth 5) maps across the map: left shadowed, right lit.
// With two, the left half (depth 5) is in cascade 0, whose matrix maps it into the lit tile, and
// the right half (depth 15) in cascade 1, which maps it into the shadowed tile. The light's
// strength lifts the shadow and the fade towards the shadow distance brightens it.
TEST_F(ShadowPixels, CollectorPassComparesWithTheCascadesShadowMap)
{
    GfxDeviceGL& device = TestGLDevice();
    const FastPropertyName shadowMapTexture("_ShadowMapTexture");
    for (const char* name : {"Diffuse", "VertexLit"})
        for (const CollectorRow& row : kCollectorRows)
        {
            SCOPED_TRACE(std::string(name) + ": " + row.what);
            Shader* shader = ExtraShader(name);
            ASSERT_NE(shader, nullptr);
            Material* material = MaterialFor(*shader);

            RenderTexture* map = Take(64, 64, 1, row.native ? kRTFormatShadowMap : kRTFormatDepth);
            ASSERT_NE(map, nullptr);
            RenderTexture::SetActive(map);
            FillRect(0, 0, 32, 64, ColorRGBAf(1, 1, 1, 1), 2.0f * 0.3f - 1.0f);
            FillRect(32, 0, 32, 64, ColorRGBAf(1, 1, 1, 1), 2.0f * 0.9f - 1.0f);
            map->GetSettings().m_FilterMode = 0;
            map->ApplySamplerSettings();

            RenderTexture* collected = Take(kScreenShadowWidth, kScreenShadowHeight, 1, kRTFormatARGB32);
            ASSERT_NE(collected, nullptr);
            RenderTexture::SetActive(collected);
            ResetTestDeviceState();
            device.InvalidateState();
            const float white[4] = {1, 1, 1, 0};
            device.Clear(kGfxClearAll, white, 1.0f, 0);

            Matrix4x4f identity, projection;
            identity.SetIdentity();
            projection.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(identity);
            device.SetWorldMatrix(identity);
            Matrix4x4f zero;
            for (float& v : zero.m_Data)
                v = 0.0f;
            if (row.cascades == 1)
            {
                SetBuiltinMatrixValue("_World2Shadow", WorldToShadow(0.5f, 0.5f));
                SetBuiltinMatrixValue("_World2Shadow1", zero);
                SetBuiltinVectorValue("_LightSplitsNear", Vector4f(0.1f, 50.0f, 55.0f, 60.5f));
                SetBuiltinVectorValue("_LightSplitsFar", Vector4f(50.0f, 55.0f, 60.5f, 66.55f));
            }
            else
            {
                // Cascade 0 (x -1..0) into the right tile, cascade 1 (x 0..1) into the left one.
                SetBuiltinMatrixValue("_World2Shadow", WorldToShadow(0.25f, 0.75f));
                SetBuiltinMatrixValue("_World2Shadow1", WorldToShadow(0.25f, 0.25f));
                SetBuiltinVectorValue("_LightSplitsNear", Vector4f(0.1f, 10.0f, 50.0f, 55.0f));
                SetBuiltinVectorValue("_LightSplitsFar", Vector4f(10.0f, 50.0f, 55.0f, 60.5f));
            }
            SetBuiltinMatrixValue("_World2Shadow2", zero);
            SetBuiltinMatrixValue("_World2Shadow3", zero);
            SetBuiltinVectorValue("kavra_ShadowSplitSpheres0", Vector4f(-0.5f, 0.0f, -5.0f, 2.0f));
            SetBuiltinVectorValue("kavra_ShadowSplitSpheres1", Vector4f(0.5f, 0.0f, -15.0f, 2.0f));
            SetBuiltinVectorValue("kavra_ShadowSplitSpheres2", Vector4f(0, 0, 0, -INFINITY));
            SetBuiltinVectorValue("kavra_ShadowSplitSpheres3", Vector4f(0, 0, 0, -INFINITY));
            SetBuiltinVectorValue("kavra_ShadowSplitSqRadii", Vector4f(2.0f, 2.0f, -INFINITY, -INFINITY));
            SetBuiltinVectorValue("_LightShadowData", row.shadowData);
            SetBuiltinVectorValue("kavra_ShadowFadeCenterAndType", row.fadeCenterAndType);
            SetBuiltinVectorValue("_ProjectionParams", Vector4f(1.0f, 0.1f, 100.0f, 0.01f));
            ShaderLang::GetGlobalPropertySheet().SetTextureByID(shadowMapTexture.index, map->GetTextureID(), 64, 64,
                                                                1.0f / 64, 1.0f / 64, 1.0f, 1.0f);

            GlobalShaderKeywords.Reset();
            GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_DEPTH"));
            if (row.native)
                GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_NATIVE"));
            if (row.spheres)
                GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_SPLIT_SPHERES"));
            ASSERT_NE(material->SetShadowCollectorPassWithShader(shader, (uint32_t)shader->GetActiveSubShaderIndex()),
                      nullptr);
            const float rightDepth = row.cascades == 1 ? 5.0f : 15.0f;
            DrawWorldQuad(-1, -1, 0, 1, -5.0f);
            DrawWorldQuad(0, -1, 1, 1, -rightDepth);

            const float leftRaw = row.cascades == 1 ? 0.0f : 1.0f;
            const float rightRaw = row.cascades == 1 ? 1.0f : 0.0f;
            const EncodedDepth leftDepth = EncodeDepth(0.05f), rightEncoded = EncodeDepth(rightDepth / 100.0f);
            for (int y : {4, kScreenShadowHeight / 2, kScreenShadowHeight - 4})
                for (int x : {5, kScreenShadowWidth / 2 - 2, kScreenShadowWidth / 2 + 2, kScreenShadowWidth - 5})
                {
                    const bool isLeft = x < kScreenShadowWidth / 2;
                    const Vector3f world((x + 0.5f) * 2.0f / kScreenShadowWidth - 1.0f, (y + 0.5f) * 2.0f / kScreenShadowHeight - 1.0f,
                                         isLeft ? -5.0f : -rightDepth);
                    const int expected =
                        (int)std::lround(CollectedShadow(row, isLeft ? leftRaw : rightRaw, world) * 255.0f);
                    const EncodedDepth& depth = isLeft ? leftDepth : rightEncoded;
                    EXPECT_TRUE(PixelNear(ReadTargetPixel(x, y), expected, depth.g, depth.b, 0, 2)) << x << ", " << y;
                }
            UnbindPrograms();
            RenderTexture::SetActive(nullptr);
            device.InvalidateState();
        }
    ShaderLang::GetGlobalPropertySheet().SetTextureByID(shadowMapTexture.index, TextureID(), 1, 1, 1, 1, 1, 1);
}
