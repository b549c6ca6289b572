// Image filters from real C# on the OpenGL device (llvmpipe): a camera clears to a known colour,
// script filters invert and halve it through Graphics.Blit, and the read-back pixels follow the
// formulas of the chain. Also Graphics.Blit's pass check, and the blits' V flip and tap limits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Renders a camera with a known clear colour, lets image filters rewrite the picture and compares
// screen pixels with the filters' arithmetic. Script filters are behaviours on the viewer object
// that show up in the ImageFilters of the camera's render loop, and they blit with the materials
// stored in FilterMaterials. Other tests call ImageFilters::Blit and BlitMultiTap directly or add
// a C++ callback as a filter. The temporary texture pool and the frame's queued renderers are
// shared by the whole process, so chain tests check that no pooled texture stays in use, and
// TearDown clears the queue.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_RenderingModuleAdded = AddBehaviourTestModule(&RegisterModule_Rendering);

constexpr int kWidth = 64, kHeight = 64;

// A full-screen pass over "_MainTex" with the fragment's colour expression.
std::string FilterShaderText(const char* name, const char* color, int passes = 1)
{
    // The color argument becomes the expression assigned to gl_FragColor and can use c, the source
    // sample at uv. The second coordinate set arrives as tap1, which lets a multi-tap blit be seen
    // in the output.
    std::string pass = std::string(R"(Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec2 uv;
varying vec2 tap1;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; tap1 = gl_MultiTexCoord1.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets;
varying vec2 uv;
varying vec2 tap1;
void main() { vec4 c = texture2D(_MainTex, uv); gl_FragColor = )") +
                       color + R"(; }
#endif
" } } }
)";
    std::string text = std::string("Shader \"") + name + "\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { ";
    // Repeats the identical pass. SetUp relies on the default of one when it asserts the pass
    // count.
    for (int i = 0; i < passes; ++i)
        text += pass;
    return text + "} Fallback Off }";
}

// A material on a new shader of the text; null when the text does not parse. Both are freed with
// DeleteFilterMaterial.
Material* NewFilterMaterial(const std::string& text)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    if (!shader->SetScript(text.c_str()))
    {
        // No material refers to the shader yet, so it has to be freed here or it would leak.
        DeleteObjectInternal(shader);
        return nullptr;
    }
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    return material;
}

void DeleteFilterMaterial(Material* material)
{
    if (material == nullptr)
        return;
    // Read before the material is deleted, as callers hold no separate pointer to the shader.
    Shader* shader = material->GetShaderNoDefault();
    DeleteObjectInternal(material);
    if (shader != nullptr)
        DeleteObjectInternal(shader);
}

// The Transparent queue makes the quad draw after the opaque stage. With no Blend command it
// replaces the pixels beneath it, so its colour can be compared directly.
const char kTransparentColorShader[] =
    "Shader \"Tests/TransparentColor\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } "
    "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Cull Off ZWrite Off Lighting Off Color [_Color] } } }";

// The camera clears to (0.8, 0.4, 0.2), or 204, 102, 51 as bytes. Expected pixels in the camera
// tests are worked out from that colour.
class ImageFilterScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        if (GetTemporaryRenderTexturePool() == nullptr)
            CreateTemporaryRenderTexturePool();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        // Gives the cameras a 64x64 window, which the pixel positions in CentreIs assume.
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        m_Invert = NewFilterMaterial(FilterShaderText("Tests/Invert", "vec4(1.0 - c.rgb, 1.0)"));
        m_Halve = NewFilterMaterial(FilterShaderText("Tests/Halve", "vec4(c.rgb * 0.5, 1.0)"));
        ASSERT_NE(nullptr, m_Invert);
        ASSERT_NE(nullptr, m_Halve);
        ASSERT_EQ(1, m_Invert->GetPassCount());
        // The filter scripts blit with these materials, so the fields must be filled before the
        // first render.
        SetStaticObject("FilterMaterials", "invert", GetOrCreateScriptingWrapper(m_Invert));
        SetStaticObject("FilterMaterials", "halve", GetOrCreateScriptingWrapper(m_Halve));
        m_Viewer = NewGameObject("viewer");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f));
        m_Camera->SetOrthographic(true);
        // Attached before PostLoad, so the camera already has its game object when loading
        // completes.
        m_Viewer->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    void TearDown() override
    {
        SetStaticObject("FilterMaterials", "invert", nullptr);
        SetStaticObject("FilterMaterials", "halve", nullptr);
        // Takes the viewer with its camera and filters away before the materials they draw with
        // are deleted.
        DestroyAllGameObjects();
        // A queued draw refers to the quad and its material, so the queue is emptied before both
        // are deleted below.
        GetFrameIntermediateRenderers().Clear(0);
        RenderTexture::SetActive(nullptr);
        // Null unless the test called DrawTransparentQuad.
        if (m_Quad != nullptr)
            DeleteObjectInternal(m_Quad);
        if (m_Transparent != nullptr)
            DeleteFilterMaterial(m_Transparent);
        DeleteFilterMaterial(m_Invert);
        DeleteFilterMaterial(m_Halve);
        TakeEvents();
        BehaviourTest::TearDown();
    }
    static void Render()
    {
        // Rendering starts from the screen rather than from a texture an earlier step left active.
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderCameras();
    }
    // The colour as the 8-bit target stores it.
    static int Byte(float value) { return (int)(value * 255.0f + 0.5f); }
    // Reads whatever target is active, so call it after Render or a blit to the screen. Alpha is
    // expected to be 255.
    static ::testing::AssertionResult CentreIs(float r, float g, float b)
    {
        return PixelNear(ReadPixel(kWidth / 2, kHeight / 2), Byte(r), Byte(g), Byte(b), 255, 3);
    }
    // A transparent unit quad of the colour in front of the orthographic camera.
    void DrawTransparentQuad(const ColorRGBAf& color)
    {
        // Kept in members for TearDown to free. A second call in the same test would overwrite the
        // pointers and lose the first mesh and material.
        m_Quad = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                    Vector3f(-0.5f, 0.5f, 0)};
        ASSERT_TRUE(m_Quad->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Quad->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        m_Quad->RecalculateBounds();
        m_Transparent = NewFilterMaterial(kTransparentColorShader);
        ASSERT_NE(nullptr, m_Transparent);
        m_Transparent->SetColor(FastPropertyName("_Color"), color);
        Matrix4x4f at;
        at.SetTranslate(Vector3f(0, 0, 5));
        // This queues the quad for the next render instead of drawing it now, so the mesh and
        // material must live until then.
        DrawMeshIntermediate(at, m_Quad, m_Transparent->GetInstanceID(), 0, false, false, 0, nullptr);
    }

    GameObject* m_Viewer = nullptr;
    Camera* m_Camera = nullptr;
    Material* m_Invert = nullptr;
    Material* m_Halve = nullptr;
    Material* m_Transparent = nullptr;
    Mesh* m_Quad = nullptr;
};
} // namespace

TEST_F(ImageFilterScripts, FiltersRunInComponentOrderWhateverTheOrderTheyWereAdded)
{
    MonoBehaviour* invert = AddBehaviour(*m_Viewer, "InvertFilter");
    ASSERT_NE(nullptr, invert);
    ASSERT_NE(nullptr, AddBehaviour(*m_Viewer, "HalveFilter"));
    // Re-enabling the inverter adds its filter last; it still runs first, as its component comes first.
    invert->SetEnabled(false);
    invert->SetEnabled(true);
    // A reference to the live list, so the size check after the later SetEnabled(false) sees the
    // change.
    const ImageFilters& filters = m_Camera->GetRenderLoop().GetImageFilters();
    ASSERT_EQ(2u, filters.GetFilters().size());
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    Render();
    // The events show the call order and the centre pixel confirms it: red is (1 - 0.8) / 2 = 0.1,
    // whereas halving first would give 1 - 0.4 = 0.6.
    EXPECT_EQ("invert halve", TakeEvents());
    // (1 - c) / 2 of the clear colour (0.8, 0.4, 0.2).
    EXPECT_TRUE(CentreIs(0.1f, 0.3f, 0.4f));
    // The chain's textures went back to the pool.
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());

    // With the inverter gone, the halving filter is both first and last in the chain and must
    // still reach the screen: 0.8 / 2 = 0.4.
    invert->SetEnabled(false);
    EXPECT_EQ(1u, filters.GetFilters().size());
    Render();
    EXPECT_EQ("halve", TakeEvents());
    EXPECT_TRUE(CentreIs(0.4f, 0.2f, 0.1f));
}

TEST_F(ImageFilterScripts, AnAfterOpaqueFilterRunsBeforeTransparentGeometry)
{
    ASSERT_NE(nullptr, AddBehaviour(*m_Viewer, "OpaqueInvertFilter"));
    const ImageFilters& filters = m_Camera->GetRenderLoop().GetImageFilters();
    ASSERT_EQ(1u, filters.GetAfterOpaqueFilters().size());
    // The filter samples what has been drawn so far, so the camera has to draw into a texture
    // first.
    EXPECT_TRUE(m_Camera->NeedsIntermediateTexture());
    // Blue makes the order visible: a filter that ran after the quad would turn the centre into
    // yellow, (1, 1, 0).
    DrawTransparentQuad(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Render();
    EXPECT_EQ("opaque-invert", TakeEvents());
    // The quad covers the centre untouched by the filter; the background around it is inverted.
    EXPECT_TRUE(CentreIs(0.0f, 0.0f, 1.0f));
    // Outside the quad the clear colour is inverted: 1 - 0.8 = 0.2, 1 - 0.4 = 0.6 and 1 - 0.2 =
    // 0.8.
    EXPECT_TRUE(PixelNear(ReadPixel(2, 2), Byte(0.2f), Byte(0.6f), Byte(0.8f), 255, 3));
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
}

TEST_F(ImageFilterScripts, BlitWithAPassTheMaterialLacksIsAnError)
{
    ASSERT_NE(nullptr, AddBehaviour(*m_Viewer, "BadPassFilter"));
    LogCapture log(LogCapture::kQuietConsole);
    Render();
    EXPECT_EQ("bad-pass", TakeEvents());
    // Exactly one line: the blit with pass -1 must not be reported as a bad number as well.
    EXPECT_EQ(1, log.Count("Invalid pass number for Graphics.Blit"));
    // Pass -1 draws every pass: the halved image reaches the screen.
    EXPECT_TRUE(CentreIs(0.4f, 0.2f, 0.1f));
}

namespace
{
// A source whose bottom half is red and top half green.
RenderTexture* MakeTwoToneSource()
{
    RenderTexture* source = NewObject<RenderTexture>();
    source->SetWidth(16);
    source->SetHeight(16);
    EXPECT_TRUE(source->Create());
    RenderTexture::SetActive(source);
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, 16, 16);
    const float green[4] = {0, 1, 0, 1};
    // Covers the whole texture in green; the scissored clear below then overwrites the lower part.
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    const float red[4] = {1, 0, 0, 1};
    // GL counts rows from the bottom, so this limits the red clear to rows 0 to 7 of 16.
    device.SetScissorRect(0, 0, 16, 8);
    device.Clear(kGfxClearColor, red, 1.0f, 0);
    // Left on, the 16x8 rectangle would clip the draws that follow.
    device.DisableScissor();
    RenderTexture::SetActive(nullptr);
    return source;
}
} // namespace

TEST_F(ImageFilterScripts, ASourceWithNegativeTexelHeightIsDrawnFlipped)
{
    RenderTexture* source = MakeTwoToneSource();
    Material* copy = NewFilterMaterial(FilterShaderText("Tests/Copy", "c"));
    ASSERT_NE(nullptr, copy);
    struct Case
    {
        bool flipped;
        // Expected red and green in the lower half. The two colours trade places in the upper
        // half, so the check there passes them swapped.
        int bottomR, bottomG;
    };
    for (const Case& c : {Case{false, 255, 0}, Case{true, 0, 255}})
    {
        source->SetTexelHeightFlipped(c.flipped);
        // A null destination means the screen, which the reads below then sample.
        ImageFilters::Blit(source, nullptr, copy, -1, true);
        const int height = TestGLDevice().GetCurrentTargetHeight();
        // A quarter and three quarters of the height lie well inside the two halves, away from the
        // colour edge.
        EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, height / 4), c.bottomR, c.bottomG, 0, 255)) << c.flipped;
        EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, height * 3 / 4), c.bottomG, c.bottomR, 0, 255)) << c.flipped;
    }
    // These objects are local to the test and unknown to TearDown.
    DeleteFilterMaterial(copy);
    DeleteObjectInternal(source);
}

TEST_F(ImageFilterScripts, MultiTapWithoutOffsetsOrWithTooManyDrawsSafely)
{
    RenderTexture* source = MakeTwoToneSource();
    // Unit 1 samples through the second tap: half the texture up, so the bottom half shows green.
    Material* tap = NewFilterMaterial(
        FilterShaderText("Tests/Tap", "texture2D(_MainTex, tap1)"));
    ASSERT_NE(nullptr, tap);
    const int sets = GetGraphicsCaps().maxTexCoordSets;
    ASSERT_GE(sets, 2);
    // Eight more offsets than the device has texture coordinate sets; with 8 sets that would be
    // 16.
    std::vector<Vector2f> offsets((size_t)sets + 8, Vector2f(0.0f, 0.0f));
    // Offsets are in texels: 8 of the source's 16 rows is 0.5 in V. A pixel at a quarter of the
    // height then samples at 0.75, in the green half.
    offsets[1] = Vector2f(0.0f, 8.0f);
    LogCapture log(LogCapture::kQuietConsole);
    ImageFilters::BlitMultiTap(source, nullptr, tap, (int32_t)offsets.size(), offsets.data());
    const int height = TestGLDevice().GetCurrentTargetHeight();
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, height / 4), 0, 255, 0, 255));
    // No offsets: "_BlurOffsets" is zero and the quad is still drawn over the blue screen.
    const float blue[4] = {0, 0, 1, 1};
    // A colour the blit cannot produce from a red and green source, so a quad that was not drawn
    // would leave it visible.
    TestGLDevice().Clear(kGfxClearColor, blue, 1.0f, 0);
    ImageFilters::BlitMultiTap(source, nullptr, m_Halve, 0, nullptr);
    EXPECT_FALSE(PixelNear(ReadPixel(kWidth / 2, height / 4), 0, 0, 255, 255));
    // Covers both blits: neither the surplus offsets nor the missing ones may log anything.
    EXPECT_EQ(0, log.Count());
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), m_Halve->GetColor(FastPropertyName("_BlurOffsets")));
    DeleteFilterMaterial(tap);
    DeleteObjectInternal(source);
}

namespace
{
// Engine-side filters that record what the chain hands them and invert into the destination.
struct ChainRecord
{
    // Source and destination of each call in order. The pointers are kept for comparison and are
    // not dereferenced, since the textures are back in the pool by then.
    std::vector<std::pair<Object*, Object*>> steps;
    Material* invert = nullptr;
};
// A global because the callback's parameters have no room for the test's own data.
ChainRecord s_Chain;

void RecordingInvert(MonoBehaviour*, Object* source, Object* destination)
{
    // Three inversions need a destination each time; the chain passes null for the last one, which
    // makes this blit go to the screen.
    s_Chain.steps.push_back({source, destination});
    ImageFilters::Blit(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination), s_Chain.invert, -1,
                       true);
}
} // namespace

TEST_F(ImageFilterScripts, AChainOfThreePingPongsBetweenOneNewTextureAndItsSource)
{
    ImageFilters& filters = m_Camera->GetRenderLoop().GetImageFilters();
    // Clears steps left by an earlier run of the test, which would upset the size check.
    s_Chain = ChainRecord();
    s_Chain.invert = m_Invert;
    const ImageFilter filter{nullptr, &RecordingInvert, false, false};
    // The list keeps equal entries, so the one callback runs three times per render.
    for (int i = 0; i < 3; ++i)
        filters.Add(filter);
    Render();
    ASSERT_EQ(3u, s_Chain.steps.size());
    Object* source = s_Chain.steps[0].first;
    Object* intermediate = s_Chain.steps[0].second;
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, intermediate);
    EXPECT_NE(source, intermediate);
    // With A as the first source and B as the new texture, the chain runs A to B, B to A, then A
    // to the screen. Reusing A is allowed because its old contents have already been consumed.
    EXPECT_EQ(intermediate, s_Chain.steps[1].first);
    EXPECT_EQ(source, s_Chain.steps[1].second);
    EXPECT_EQ(source, s_Chain.steps[2].first);
    EXPECT_EQ(nullptr, s_Chain.steps[2].second);
    // Three inversions of the clear colour.
    EXPECT_TRUE(CentreIs(0.2f, 0.6f, 0.8f));
    EXPECT_EQ(0, GetTemporaryRenderTexturePool()->GetInUseCount());
    // Removing takes every duplicate.
    filters.Remove(filter);
    EXPECT_TRUE(filters.IsEmpty());
}
