// Shader passes applied on the OpenGL device (llvmpipe) and read back: each row parses a short
// pass into a runtime shader, applies it over a cleared target, draws a quad and compares the centre pixel
// with the value computed from the state's formula.
#include "Shaders/GL/ShaderDrawTestSupport.h"

#include <cmath>
#include <string>

#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Support/TestShaderFinder.h"

using namespace ShaderLang;

namespace
{
class PassStateDrawTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
    }
    void TearDown() override
    {
        for (Pass* pass : m_Passes)
            pass->Release();
        ShaderDrawTest::TearDown();
    }

    // The pass of a one-pass shader text, parsed and converted into a runtime shader (the pass
    // outlives it with a reference of its own).
    Pass* Convert(const std::string& body)
    {
        const std::string text = "Shader \"T\" { SubShader { Pass { " + body + " } } }";
        ShaderErrors errors;
        RuntimeShader* shader = ParseRuntimeShader(text, nullptr, errors);
        EXPECT_NE(shader, nullptr) << text;
        if (shader == nullptr)
            return nullptr;
        Pass* pass = shader->GetActiveSubShader().GetPass(0)->Retain();
        DestroyRuntimeShader(shader);
        m_Passes.push_back(pass);
        return pass;
    }

    // Applies the pass and draws a quad at depth z with the pass's colour as vertex colour, wound
    // clockwise (the device's front faces).
    void Draw(const std::string& body, float z = 0.0f)
    {
        Pass* pass = Convert(body);
        ASSERT_NE(pass, nullptr);
        ASSERT_TRUE(pass->IsSupported(nullptr)) << body;
        pass->ComputeChannels(nullptr);
        pass->ApplyPass(0, nullptr);
        GfxDeviceGL& device = TestGLDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateNormal(0, 0, 1);
        device.ImmediateVertex(-1, -1, z);
        device.ImmediateNormal(0, 0, 1);
        device.ImmediateVertex(-1, 1, z);
        device.ImmediateNormal(0, 0, 1);
        device.ImmediateVertex(1, 1, z);
        device.ImmediateNormal(0, 0, 1);
        device.ImmediateVertex(1, -1, z);
        device.ImmediateEnd();
    }

    std::vector<Pass*> m_Passes;
};

struct Row
{
    const char* passes[2]; // drawn in order; the second may be null
    float z[2];
    float expected[4];
};

// Source colour (0.5, 0.25, 1, 0.5) over the destination kDest (0.2, 0.4, 0.6, 0.8).
#define SRC " Color (0.5, 0.25, 1, 0.5) "
const Row kStateRows[] = {
    // Blend factor pairs and operations.
    {{SRC "Blend One One", nullptr}, {0, 0}, {0.7f, 0.65f, 1.0f, 1.0f}},
    {{SRC "Blend SrcAlpha OneMinusSrcAlpha", nullptr}, {0, 0}, {0.35f, 0.325f, 0.8f, 0.65f}},
    {{SRC "Blend DstColor Zero", nullptr}, {0, 0}, {0.1f, 0.1f, 0.6f, 0.4f}},
    {{SRC "Blend Zero One, One Zero", nullptr}, {0, 0}, {0.2f, 0.4f, 0.6f, 0.5f}},
    {{SRC "Blend One One BlendOp RevSub", nullptr}, {0, 0}, {0.0f, 0.15f, 0.0f, 0.3f}},
    {{SRC "Blend One One BlendOp Sub", nullptr}, {0, 0}, {0.3f, 0.0f, 0.4f, 0.0f}},
    {{SRC "Blend One One BlendOp Min", nullptr}, {0, 0}, {0.2f, 0.25f, 0.6f, 0.5f}},
    {{SRC "Blend One One BlendOp Max", nullptr}, {0, 0}, {0.5f, 0.4f, 1.0f, 0.8f}},
    // Colour mask: only red and green are written.
    {{SRC "ColorMask RG", nullptr}, {0, 0}, {0.5f, 0.25f, 0.6f, 0.8f}},
    {{SRC "ColorMask 0", nullptr}, {0, 0}, {0.2f, 0.4f, 0.6f, 0.8f}},
    // Depth: a near red quad, then a farther green one.
    {{"Color (1,0,0,1) ZWrite On ZTest LEqual", "Color (0,1,0,1) ZTest LEqual"}, {0.0f, 0.5f}, {1, 0, 0, 1}},
    {{"Color (1,0,0,1) ZWrite On ZTest LEqual", "Color (0,1,0,1) ZTest Greater"}, {0.0f, 0.5f}, {0, 1, 0, 1}},
    {{"Color (1,0,0,1) ZWrite Off ZTest LEqual", "Color (0,1,0,1) ZTest LEqual"}, {0.0f, 0.5f}, {0, 1, 0, 1}},
    {{"Color (1,0,0,1) ZWrite On ZTest Always", "Color (0,1,0,1) ZTest Always"}, {0.0f, 0.5f}, {0, 1, 0, 1}},
    // Offset pulls a coplanar second quad in front of the first.
    {{"Color (1,0,0,1) ZWrite On ZTest LEqual", "Color (0,1,0,1) ZTest Less"}, {0.2f, 0.2f}, {1, 0, 0, 1}},
    {{"Color (1,0,0,1) ZWrite On ZTest LEqual", "Color (0,1,0,1) ZTest Less Offset -1, -1"}, {0.2f, 0.2f}, {0, 1, 0, 1}},
    // Cull: the quad is wound clockwise on screen, the device's front faces.
    {{"Color (0,1,0,1) Cull Back", nullptr}, {0, 0}, {0, 1, 0, 1}},
    {{"Color (0,1,0,1) Cull Front", nullptr}, {0, 0}, {0.2f, 0.4f, 0.6f, 0.8f}},
    {{"Color (0,1,0,1) Cull Off", nullptr}, {0, 0}, {0, 1, 0, 1}},
    // Stencil: the first pass writes 1 without colour; the second draws where the test passes.
    {{"ColorMask 0 Stencil { Ref 1 Comp Always Pass Replace }", "Color (0,1,0,1) Stencil { Ref 1 Comp Equal }"},
     {0, 0},
     {0, 1, 0, 1}},
    {{"ColorMask 0 Stencil { Ref 1 Comp Always Pass Replace }", "Color (0,1,0,1) Stencil { Ref 2 Comp Equal }"},
     {0, 0},
     {0.2f, 0.4f, 0.6f, 0.8f}},
    // Alpha test against the colour's alpha 0.5.
    {{SRC "AlphaTest Greater 0.6", nullptr}, {0, 0}, {0.2f, 0.4f, 0.6f, 0.8f}},
    {{SRC "AlphaTest Greater 0.4", nullptr}, {0, 0}, {0.5f, 0.25f, 1.0f, 0.5f}},
    {{SRC "AlphaTest LEqual 0.5", nullptr}, {0, 0}, {0.5f, 0.25f, 1.0f, 0.5f}},
};
} // namespace

TEST_F(PassStateDrawTest, RenderStateTable)
{
    for (const Row& row : kStateRows)
    {
        SCOPED_TRACE(std::string(row.passes[0]) + " | " + (row.passes[1] != nullptr ? row.passes[1] : ""));
        TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
        for (int i = 0; i < 2 && row.passes[i] != nullptr; ++i)
            Draw(row.passes[i], row.z[i]);
        EXPECT_TRUE(PixelNear(Centre(), Byte(row.expected[0]), Byte(row.expected[1]), Byte(row.expected[2]),
                              Byte(row.expected[3])));
    }
}

TEST_F(PassStateDrawTest, PropertyBlendFactorsFollowGlobalFloats)
{
    PropertySheet& global = GetGlobalPropertySheet();
    global.SetFloatProp(PropertyID("_Src"), 1);  // one
    global.SetFloatProp(PropertyID("_Dst"), 1);  // one
    Pass* pass = Convert(SRC "Blend [_Src] [_Dst]");
    ASSERT_NE(pass, nullptr);
    PropertySheet* defaults = PropertySheet::Create();
    dynamic_array<int32_t> ids;
    Pass::DetectPropertyDependentState(pass->GetState(), *defaults, ids);
    defaults->Release();
    ASSERT_TRUE(pass->IsSupported(nullptr));
    auto drawWith = [&]() {
        TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
        pass->ApplyPass(0, nullptr);
        DrawClipSpaceQuadNoColor();
        return Centre();
    };
    EXPECT_TRUE(PixelNear(drawWith(), Byte(0.7f), Byte(0.65f), 255, 255));
    const size_t entries = pass->GetState().stateObjects.size();
    global.SetFloatProp(PropertyID("_Src"), 5);  // source alpha
    global.SetFloatProp(PropertyID("_Dst"), 10); // one minus source alpha
    EXPECT_TRUE(PixelNear(drawWith(), Byte(0.35f), Byte(0.325f), Byte(0.8f), Byte(0.65f)));
    EXPECT_EQ(pass->GetState().stateObjects.size(), entries + 1);
    drawWith();
    EXPECT_EQ(pass->GetState().stateObjects.size(), entries + 1);
}

namespace
{
struct FixedRow
{
    const char* pass;
    float expected[4];
};

// The primary colour is the pass's Color (0.5, 0.25, 1, 0.5); constant (0.2, 0.4, 0.6, 0.8).
#define CONST " constantColor (0.2, 0.4, 0.6, 0.8) "
const FixedRow kCombinerRows[] = {
    {SRC, {0.5f, 0.25f, 1.0f, 0.5f}},
    {SRC "SetTexture [_T] {" CONST "combine constant * primary, constant }", {0.1f, 0.1f, 0.6f, 0.8f}},
    {SRC "SetTexture [_T] {" CONST "combine constant * primary DOUBLE, constant }", {0.2f, 0.2f, 1.0f, 0.8f}},
    {SRC "SetTexture [_T] {" CONST "combine constant * primary QUAD, constant }", {0.4f, 0.4f, 1.0f, 0.8f}},
    {SRC "SetTexture [_T] {" CONST "combine constant + primary, primary }", {0.7f, 0.65f, 1.0f, 0.5f}},
    // constant x a + primary x (1 - a) with the primary's alpha 0.5.
    {SRC "SetTexture [_T] {" CONST "combine constant lerp(primary) primary, constant }", {0.35f, 0.325f, 0.8f, 0.8f}},
    {SRC "SetTexture [_T] {" CONST "combine one - constant, one - primary }", {0.8f, 0.6f, 0.4f, 0.5f}},
    {SRC "SetTexture [_T] {" CONST "combine one - constant * primary, constant }", {0.4f, 0.15f, 0.4f, 0.8f}},
    // Two stages: the second reads the first as previous.
    {SRC "SetTexture [_T] {" CONST "combine constant, constant } SetTexture [_T] { combine previous * primary DOUBLE, previous }",
     {0.2f, 0.2f, 1.0f, 0.8f}},
};
} // namespace

TEST_F(PassStateDrawTest, CombinerTable)
{
    WhiteTexture white;
    GetGlobalPropertySheet().SetTexture(PropertyID("_T"), &white);
    for (const FixedRow& row : kCombinerRows)
    {
        SCOPED_TRACE(row.pass);
        TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
        Draw(row.pass);
        EXPECT_TRUE(PixelNear(Centre(), Byte(row.expected[0]), Byte(row.expected[1]), Byte(row.expected[2]),
                              Byte(row.expected[3])));
    }
}

TEST_F(PassStateDrawTest, LightingWithMaterialUnderOneDirectionalLight)
{
    GfxDeviceGL& device = TestGLDevice();
    const float black[4] = {0, 0, 0, 0};
    device.SetAmbient(black);
    const float diffuse[3] = {1.0f, 0.5f, 0.25f};
    for (float degrees : {0.0f, 60.0f, 75.0f})
    {
        SCOPED_TRACE(degrees);
        const float a = degrees * 3.14159265f / 180.0f;
        VertexLightDesc light;
        light.type = 1;
        // The direction the light shines in; the surface normal is +z.
        light.position[0] = -std::sin(a);
        light.position[1] = 0;
        light.position[2] = -std::cos(a);
        light.position[3] = 0;
        for (float& c : light.color)
            c = 1.0f;
        device.SetLight(0, light);
        device.Clear(kGfxClearAll, kDest, 1.0f, 0);
        Draw("Lighting On Material { Diffuse (1, 0.5, 0.25, 1) Ambient (0, 0, 0, 1) Specular (0, 0, 0, 1) "
             "Emission (0, 0, 0, 0) }");
        const float nDotL = std::cos(a);
        EXPECT_TRUE(PixelNear(Centre(), Byte(diffuse[0] * nDotL), Byte(diffuse[1] * nDotL), Byte(diffuse[2] * nDotL),
                              255));
    }
    device.DisableLights(0);
}

TEST_F(PassStateDrawTest, FogModesAtAKnownEyeDepth)
{
    // The quad lies at eye depth 0.5 (identity matrices); green under red fog.
    const float depth = 0.5f;
    struct Case
    {
        const char* mode;
        float factor; // the share of the surface colour
    } cases[] = {
        {"Linear", (2.0f - depth) / (2.0f - 0.0f)},
        {"Exp", std::exp(-1.0f * depth)},
        {"Exp2", std::exp(-(1.0f * depth) * (1.0f * depth))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
        Draw(std::string("Color (0, 1, 0, 1) Fog { Mode ") + c.mode +
                 " Color (1, 0, 0, 1) Range 0, 2 Density 1 }",
             -depth);
        EXPECT_TRUE(PixelNear(Centre(), Byte(1.0f - c.factor), Byte(c.factor), 0, 255, 3));
    }
    // Fog Mode Off in the pass switches fog off again.
    TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
    Draw("Color (0, 1, 0, 1) Fog { Mode Off }", -depth);
    EXPECT_TRUE(PixelNear(Centre(), 0, 255, 0, 255));
}

namespace
{
// A GLSL pass with two variants; its blend state adds the program's colour to the target.
const char kProgramPass[] = R"(Blend One One
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _PassTint;
void main() { gl_FragColor = _PassTint; }
#endif
" }
SubProgram "opengl " { Keywords { "PASS_WHITE" } "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }
#endif
" }
})";
} // namespace

TEST_F(PassStateDrawTest, ProgramPassDrawsTheVariantOfTheGlobalKeywordsWithItsState)
{
    GetGlobalPropertySheet().SetVectorProp(PropertyID("_PassTint"), 0.25f, 0.5f, 0.0f, 0.0f);
    Pass* pass = Convert(kProgramPass);
    ASSERT_NE(pass, nullptr);
    ASSERT_TRUE(pass->IsSupported(nullptr));
    struct Case
    {
        bool white;
        float expected[4];
    } cases[] = {
        {false, {0.45f, 0.9f, 0.6f, 0.8f}},
        {true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.white);
        GlobalShaderKeywords.Reset();
        if (c.white)
            GlobalShaderKeywords.Enable(GetShaderKeywordIndex("PASS_WHITE"));
        TestGLDevice().Clear(kGfxClearAll, kDest, 1.0f, 0);
        const VertexChannelBindings* channels = pass->ApplyPass(0, nullptr);
        ASSERT_NE(channels, nullptr);
        EXPECT_NE(channels, &pass->GetChannels()); // the vertex variant's bindings
        DrawClipSpaceQuadNoColor();
        EXPECT_TRUE(PixelNear(Centre(), Byte(c.expected[0]), Byte(c.expected[1]), Byte(c.expected[2]),
                              Byte(c.expected[3])));
    }
    GlobalShaderKeywords.Reset();
    SubProgram* none[kShaderTypeCount] = {};
    TestGLDevice().SetShadersMainThread(none, nullptr);
}
