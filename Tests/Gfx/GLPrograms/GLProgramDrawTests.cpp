// ARB and GLSL programs compiled by the driver, bound by the device and drawn.
#include "Gfx/GLPrograms/GLProgramsTestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Gives each test fixed-function state, a cleared screen and a list of textures to delete. The
// cleared pixels read back as (0, 0, 0, 0), alpha included, which is how the tests recognise
// places a quad did not reach.
class GLProgramDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTestDeviceState();
        ProgramBinder::Unbind();
        ClearToBlack();
    }
    void TearDown() override
    {
        // Tests may end with a program still bound, so the device goes back to fixed function
        // before the units are cleaned up.
        ProgramBinder::Unbind();
        GfxDeviceGL& device = TestGLDevice();
        // The textures go, and no fixed-function unit stays switched on with one (making them
        // binds unit 0): a later fixed-function draw would be tinted by it.
        TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
        device.SetTextureCombiners(none, nullptr);
        device.DeleteTextureCombiners(none);
        for (TextureID texture : m_Textures)
            device.DeleteTexture(texture);
        // Fog is device state and a test may leave it on; the next test's draws would be fogged.
        device.DisableFog();
        device.InvalidateState();
    }
    // Records the texture before returning it, so TearDown deletes it even when the test stops at
    // a failed ASSERT.
    TextureID Solid(int r, int g, int b, int a)
    {
        m_Textures.push_back(MakeSolidTexture(r, g, b, a));
        return m_Textures.back();
    }
    std::vector<TextureID> m_Textures;
    // The sample points sit a quarter of the width in from each side, away from the middle, where
    // the edge of a quad shifted by half the screen falls.
    Pixel Left() { return ReadPixel(ScreenWidth() / 4, ScreenHeight() / 2); }
    Pixel Right() { return ReadPixel(ScreenWidth() * 3 / 4, ScreenHeight() / 2); }
    Pixel Center() { return ReadPixel(ScreenWidth() / 2, ScreenHeight() / 2); }
    // Lies outside a quad shrunk to half size around the centre.
    Pixel Corner() { return ReadPixel(2, 2); }
};

// Positions go through without a matrix because the test quads are already in clip space. The
// index in program.local[0] has to equal the index given to AddVectorParam.
const char kArbVertex[] = "!!ARBvp1.0\n"
                          "PARAM offset = program.local[0];\n"
                          "ADD result.position, vertex.position, offset;\n"
                          "MOV result.color, vertex.color;\n"
                          "MOV result.texcoord[0], vertex.texcoord[0];\n"
                          "END\n";
const char kArbFragment[] = "!!ARBfp1.0\n"
                            "PARAM tint = program.local[0];\n"
                            "MUL result.color, fragment.color, tint;\n"
                            "END\n";

// Adds 1 to x, so the quad that spans -1..1 covers 0..2 and shows only on the right half. The tint
// turns white into 255, 0.5 x 255 = 128 and 64.
TEST_F(GLProgramDrawTest, ArbProgramPairDrawsWithUploadedParameters)
{
    GpuProgramCreationResult vr, fr;
    std::unique_ptr<GpuProgram> vp(TestGLDevice().CreateGpuProgram(kArbVertex, vr));
    std::unique_ptr<GpuProgram> fp(TestGLDevice().CreateGpuProgram(kArbFragment, fr));
    ASSERT_NE(vp, nullptr);
    ASSERT_NE(fp, nullptr);
    EXPECT_TRUE(vp->IsSupported());
    EXPECT_TRUE(fp->IsSupported());
    // Plain ARB text counts as level 2; a "3.0-" prefix raises it to 3, as the compile error test
    // shows.
    EXPECT_EQ(vp->GetLevel(), 2);
    GpuProgramParamTable vt, ft;
    vt.AddVectorParam(0, 0, 4, "_ArbOffset", nullptr);
    ft.AddVectorParam(0, 0, 4, "_ArbTint", nullptr);
    ShaderLang::PropertySheet sheet;
    const float offset[4] = {1, 0, 0, 0}; // the quad moves right by half the screen
    const float tint[4] = {1, 0.5f, 0.25f, 1};
    SetSheetVector(sheet, RegisterShaderPropertyName("_ArbOffset"), offset);
    SetSheetVector(sheet, RegisterShaderPropertyName("_ArbTint"), tint);
    ProgramBinder binder;
    binder.Bind(vp.get(), &vt, fp.get(), &ft, &sheet);
    EXPECT_TRUE(TestGLDevice().IsShaderActive(kShaderVertex));
    EXPECT_TRUE(TestGLDevice().IsShaderActive(kShaderFragment));
    // The device hands back the address of this very table and not a copy, so a table has to
    // outlive its binding.
    EXPECT_EQ(TestGLDevice().GetActiveParams(kShaderFragment), &ft);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(Left(), 0, 0, 0, 0));
    EXPECT_TRUE(PixelNear(Right(), 255, 128, 64, 255));

    // Unbinding goes back to the fixed-function path.
    ProgramBinder::Unbind();
    EXPECT_FALSE(TestGLDevice().IsShaderActive(kShaderVertex));
    DrawClipSpaceQuad(0, ColorRGBAf(0, 1, 0, 1));
    EXPECT_TRUE(PixelNear(Left(), 0, 255, 0, 255));
}

// Creation does not return null for a bad text: the caller gets a program object that reports
// itself unsupported, and the driver's message goes to the log together with the source.
TEST_F(GLProgramDrawTest, ArbCompileErrorLeavesAnUnsupportedProgram)
{
    LogCapture log(LogCapture::kQuietConsole);
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> fp(
        // (A syntax error without unknown names: the driver's parser leaks the text of those.)
        TestGLDevice().CreateGpuProgram("!!ARBfp1.0\nMOV result.color;\nEND\n", result));
    ASSERT_NE(fp, nullptr);
    EXPECT_FALSE(fp->IsSupported());
    EXPECT_TRUE(log.Contains("ARB shader compile error: "));
    EXPECT_TRUE(log.Contains(" for !!ARBfp1.0\nMOV result.color;"));
    // A rejected program string raises a GL error. The flag is clear here, so the device has read
    // it and it cannot surface in an unrelated later check.
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    // A level-3 text on hardware below level 30 is not even given to GL.
    const int level = GetGraphicsCaps().graphicsShaderLevel;
    GetGraphicsCaps().graphicsShaderLevel = 20;
    std::unique_ptr<GpuProgram> level3(TestGLDevice().CreateGpuProgram(std::string("3.0-") + kArbFragment, result));
    // Restored before the ASSERT, which would otherwise return with the lowered level still in the
    // shared capabilities.
    GetGraphicsCaps().graphicsShaderLevel = level;
    ASSERT_NE(level3, nullptr);
    EXPECT_FALSE(level3->IsSupported());
    EXPECT_EQ(level3->GetLevel(), 3);
}

// The hint is cut out when the program is created, so the flag has to be set before
// CreateGpuProgram and can be restored right after it.
TEST_F(GLProgramDrawTest, PrecisionHintRemovedUnderTheWorkaround)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.legacyNVProgramWorkaround;
    caps.legacyNVProgramWorkaround = true;
    GpuProgramCreationResult result;
    // Here the hint ends the text without a semicolon, so the removal has to run to the end of the
    // string and not look for a terminator that is absent.
    std::unique_ptr<GpuProgram> last(TestGLDevice().CreateGpuProgram(
        "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\nOPTION ARB_precision_hint_fastest", result));
    // With a semicolon, the statement goes through that semicolon and its newline stays, which
    // leaves the empty line expected below.
    std::unique_ptr<GpuProgram> first(TestGLDevice().CreateGpuProgram(
        "!!ARBfp1.0\nOPTION ARB_precision_hint_fastest;\nMOV result.color, fragment.color;\nEND\n", result));
    caps.legacyNVProgramWorkaround = saved;
    ASSERT_NE(last, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<GpuProgramWithSource*>(last.get())->GetSource(),
              "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    EXPECT_EQ(static_cast<GpuProgramWithSource*>(first.get())->GetSource(),
              "!!ARBfp1.0\n\nMOV result.color, fragment.color;\nEND\n");
    EXPECT_TRUE(first->IsSupported());
}

// One text carries both stages, chosen by the VERTEX and FRAGMENT macros. The fragment stage turns
// magenta unless the int, bool and vec2 uniforms arrive with the right values, so a single pixel
// check covers those uploads too.
const char kGlslProgram[] = "!!GLSL\n"
                            "#version 120\n"
                            "#ifdef VERTEX\n"
                            "uniform vec4 _GlslOffset;\n"
                            "void main() { gl_Position = gl_Vertex + _GlslOffset; gl_FrontColor = gl_Color; }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "uniform vec4 _GlslTint;\n"
                            "uniform float _GlslScale;\n"
                            "uniform int _GlslInt;\n"
                            "uniform bool _GlslBool;\n"
                            "uniform vec2 _GlslPair;\n"
                            "void main() {\n"
                            "  gl_FragColor = gl_Color * _GlslTint * _GlslScale;\n"
                            "  if (_GlslInt != 3 || !_GlslBool || _GlslPair.y != 2.0) gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n"
                            "}\n"
                            "#endif\n";

// Follows one GLSL program from the uniforms reported at creation, through values set by name in a
// sheet, to the pixels drawn.
TEST_F(GLProgramDrawTest, GlslProgramTableChannelsAndDraw)
{
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(kGlslProgram, result));
    ASSERT_NE(program, nullptr);
    if (result.HasErrors())
        for (const auto& e : result.GetErrors().GetErrors())
            ADD_FAILURE() << e.message;
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetKind(), kGpuProgramGLSL);
    EXPECT_EQ(result.flags, 1u);
    GpuProgramParamTable& table = result.GetParams();
    // The type column reads 0 for float, 1 for int and 2 for bool, and cols is the number of
    // components, so _GlslPair is type 0 with 2 columns.
    const struct
    {
        const char* name;
        int type;
        int cols;
    } expected[] = {{"_GlslOffset", 0, 4}, {"_GlslTint", 0, 4}, {"_GlslScale", 0, 1},
                    {"_GlslInt", 1, 1},    {"_GlslBool", 2, 1}, {"_GlslPair", 0, 2}};
    // Six is the number of uniforms declared in the text; built-in inputs such as gl_Vertex and
    // gl_Color must not show up in the table.
    EXPECT_EQ(table.GetValueParams().size(), 6u);
    for (const auto& e : expected)
    {
        const GpuValueParam* p = table.FindValueParam(RegisterShaderPropertyName(e.name));
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_EQ(p->type, e.type) << e.name;
        EXPECT_EQ(p->cols, e.cols) << e.name;
    }
    // The channels come from the attributes the vertex stage reads, here gl_Vertex and gl_Color.
    ASSERT_TRUE(result.HasChannels());
    const VertexChannelBindings& channels = result.GetChannels();
    EXPECT_EQ(channels.sourceForTarget[kVertexTargetVertex], kVertexChannelVertex);
    EXPECT_EQ(channels.sourceForTarget[kVertexTargetColor], kVertexChannelColor);

    ShaderLang::PropertySheet sheet;
    const float offset[4] = {-1, 0, 0, 0};
    const float tint[4] = {0.5f, 1, 0.5f, 1};
    const float pair[4] = {1, 2, 0, 0};
    SetSheetVector(sheet, RegisterShaderPropertyName("_GlslOffset"), offset);
    SetSheetVector(sheet, RegisterShaderPropertyName("_GlslTint"), tint);
    sheet.SetFloatProp(RegisterShaderPropertyName("_GlslScale"), 0.5f);
    // The sheet takes floats for int and bool uniforms as well; the conversion happens on the way
    // to GL, and the shader compares _GlslInt with 3 exactly.
    sheet.SetFloatProp(RegisterShaderPropertyName("_GlslInt"), 3.0f);
    sheet.SetFloatProp(RegisterShaderPropertyName("_GlslBool"), 1.0f);
    SetSheetVector(sheet, RegisterShaderPropertyName("_GlslPair"), pair);
    ProgramBinder binder;
    // A GLSL program holds both stages, so it is passed in the vertex place with nothing for the
    // fragment stage. The device then reports the vertex stage as active and the fragment stage as
    // not.
    binder.Bind(program.get(), &table, nullptr, nullptr, &sheet);
    EXPECT_TRUE(TestGLDevice().IsShaderActive(kShaderVertex));
    EXPECT_FALSE(TestGLDevice().IsShaderActive(kShaderFragment));
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    // White times tint times 0.5 is (0.25, 0.5, 0.25, 0.5), so even alpha is halved to 128. The
    // offset of -1 leaves the quad on the left half.
    EXPECT_TRUE(PixelNear(Left(), 64, 128, 64, 128));
    EXPECT_TRUE(PixelNear(Right(), 0, 0, 0, 0));
}

// GLSL wants #version ahead of everything but comments and white space, while here it follows an
// #ifdef in both sections. Both stages still have to compile and draw.
TEST_F(GLProgramDrawTest, GlslVersionInsideTheStageSectionsCompiles)
{
    const char text[] = "!!GLSL\n#ifdef VERTEX\n#version 120\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
                        "#ifdef FRAGMENT\n#version 120\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n#endif\n";
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(text, result));
    ASSERT_NE(program, nullptr);
    if (result.HasErrors())
        for (const auto& e : result.GetErrors().GetErrors())
            ADD_FAILURE() << e.message;
    ASSERT_TRUE(program->IsSupported());
    ProgramBinder binder;
    // The text declares no uniforms, so a null sheet is enough.
    binder.Bind(program.get(), &result.GetParams(), nullptr, nullptr, nullptr);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(Center(), 0, 0, 255, 255));
}

TEST_F(GLProgramDrawTest, GlslSyntaxErrorGivesLineAndColumnAndDrawingGoesOn)
{
    // Lines count from the rest of the prefix line (line 1); the error is on line 7, and the driver
    // puts the unexpected ";" in column 29.
    const char text[] = "!!GLSL\n"                                    // 1
                        "#ifdef VERTEX\n"                             // 2
                        "void main() { gl_Position = gl_Vertex; }\n"  // 3
                        "#endif\n"                                    // 4
                        "#ifdef FRAGMENT\n"                           // 5
                        "void main() {\n"                             // 6
                        "  gl_FragColor = vec4(1.0) + ;\n"            // 7
                        "}\n"                                         // 8
                        "#endif\n";
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(text, result));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    ASSERT_TRUE(result.HasErrors());
    // Just the broken fragment stage is reported; the valid vertex stage adds no entry of its own.
    ASSERT_EQ(result.GetErrors().GetErrors().size(), 1u);
    const ShaderLang::ShaderError& error = *result.GetErrors().GetErrors().begin();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(error.message.rfind("GLSL Error in Fragment Shader: ", 0), 0u) << error.message;
    EXPECT_NE(error.message.find("syntax error"), std::string::npos) << error.message;
    EXPECT_EQ(error.line, 7) << error.message;
    // The semicolon has 29 characters before it on its line, so the column is counted from 0 while
    // the line is counted from 1.
    EXPECT_EQ(error.column, 29) << error.message;

    // Binding the failed program binds nothing: the draw takes the fixed-function path.
    ShaderLang::PropertySheet sheet;
    ProgramBinder binder;
    binder.Bind(program.get(), &result.GetParams(), nullptr, nullptr, &sheet);
    EXPECT_FALSE(TestGLDevice().IsShaderActive(kShaderVertex));
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 0, 1));
    EXPECT_TRUE(PixelNear(Center(), 255, 255, 0, 255));
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLProgramDrawTest, GlslLinkErrorIsReported)
{
    const char text[] = "!!GLSL\n#ifdef VERTEX\nvarying vec4 v;\nvoid helper();\n"
                        "void main() { helper(); gl_Position = gl_Vertex; }\n#endif\n"
                        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(text, result));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    ASSERT_TRUE(result.HasErrors());
    EXPECT_EQ(result.GetErrors().GetErrors().begin()->message.rfind("GLSL Error while linking: ", 0), 0u);
    EXPECT_EQ(result.GetErrors().GetErrors().begin()->line, 0);
}

// Checks how arrays and samplers appear in the parameter table, then draws with two textures to
// show that each sampler reads its own unit.
TEST_F(GLProgramDrawTest, GlslUniformArraysAndSamplers)
{
    LogCapture log(LogCapture::kQuietConsole);
    const char text[] = "!!GLSL\n#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; gl_TexCoord[0] = gl_MultiTexCoord0; }\n#endif\n"
                        "#ifdef FRAGMENT\n"
                        "uniform vec4 kavra_LightColor[8];\n"
                        "uniform vec4 _Big[120];\n"
                        "uniform int _Count;\n"
                        "uniform sampler2D _MainTex;\n"
                        "uniform sampler2D _SecondTex;\n"
                        "void main() {\n"
                        "  vec4 s = vec4(0.0);\n"
                        "  for (int i = 0; i < _Count; ++i) s += _Big[i] + kavra_LightColor[i];\n"
                        "  gl_FragColor = texture2D(_MainTex, gl_TexCoord[0].xy) * 0.5 + texture2D(_SecondTex, gl_TexCoord[0].xy) * 0.5 + s;\n"
                        "}\n#endif\n";
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(text, result));
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    // The array of 120 gives one message, not one for each element left out.
    EXPECT_EQ(log.Count("GLSL: array sizes larger than 99 not supported"), 1);
    GpuProgramParamTable& table = result.GetParams();
    // Array elements become separate parameters. Those of kavra_LightColor get the built-in names
    // 0x40000000 to 0x40000007 and not registered property names.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(table.FindValueParam((int32_t)(0x40000000u | (uint32_t)i)), nullptr) << i;
    // Elements are named by appending their index, so keeping 99 of the 120 gives _Big0 to _Big98,
    // and _Big99 is absent.
    int big = 0;
    for (const GpuValueParam& p : table.GetValueParams())
        big += strncmp(GetShaderPropertyNameText(p.name), "_Big", 4) == 0 ? 1 : 0;
    EXPECT_EQ(big, 99);
    EXPECT_NE(table.FindValueParam(RegisterShaderPropertyName("_Big98")), nullptr);
    EXPECT_EQ(table.FindValueParam(RegisterShaderPropertyName("_Big99")), nullptr);
    ASSERT_EQ(table.GetTextureParams().size(), 2u);
    for (const GpuTextureParam& t : table.GetTextureParams())
    {
        EXPECT_EQ(t.dimension, 2);
        EXPECT_EQ(t.samplerUnit, -1);
    }
    // The top byte of a sampler's index tells the samplers apart, 0 for the first and 1 for the
    // second. The cast to unsigned keeps the shift from carrying a sign bit down.
    EXPECT_EQ((uint32_t)table.GetTextureParams()[0].index >> 24, 0u);
    EXPECT_EQ((uint32_t)table.GetTextureParams()[1].index >> 24, 1u);

    // Two textures through the sampler units: the average of the two colours.
    ShaderLang::PropertySheet sheet;
    SetSheetTexture(sheet, RegisterShaderPropertyName("_MainTex"), Solid(200, 0, 100, 255), 2);
    SetSheetTexture(sheet, RegisterShaderPropertyName("_SecondTex"), Solid(0, 200, 100, 255), 2);
    // With a count of 0 the loop adds nothing, so the arrays stay in use by the shader without
    // affecting the colour. What remains is 200 x 0.5 + 0 = 100 in red, the same in green, and 100
    // in blue.
    sheet.SetFloatProp(RegisterShaderPropertyName("_Count"), 0);
    ProgramBinder binder;
    binder.Bind(program.get(), &table, nullptr, nullptr, &sheet);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(Center(), 100, 100, 100, 255));
}

TEST_F(GLProgramDrawTest, ArbFragmentProgramSamplesItsTexture)
{
    const char fragment[] = "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[1], 2D;\nEND\n";
    GpuProgramCreationResult vr, fr;
    std::unique_ptr<GpuProgram> vp(TestGLDevice().CreateGpuProgram(kArbVertex, vr));
    std::unique_ptr<GpuProgram> fp(TestGLDevice().CreateGpuProgram(fragment, fr));
    // The null test comes first, so the && keeps IsSupported from being called on a null pointer.
    ASSERT_TRUE(fp != nullptr && fp->IsSupported());
    GpuProgramParamTable vt, ft;
    vt.AddVectorParam(0, 0, 4, "_ArbOffset", nullptr);
    // The ones match texture[1] in the program text. Using unit 1 shows that the texture goes to
    // the unit the table names and not simply to the first.
    ft.AddTextureParam(1, 1, "_ArbTex", 2, nullptr);
    ShaderLang::PropertySheet sheet;
    SetSheetTexture(sheet, RegisterShaderPropertyName("_ArbTex"), Solid(10, 220, 30, 255), 2);
    ProgramBinder binder;
    binder.Bind(vp.get(), &vt, fp.get(), &ft, &sheet);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(Center(), 10, 220, 30, 255));
}

// Draws the same red shader with linear fog and then without. The fogged draw uses a separately
// linked variant, so the shader text itself needs no fog code.
TEST_F(GLProgramDrawTest, GlslFogVariantMixesTheFogColour)
{
    const char text[] = "!!GLSL\n#ifdef VERTEX\nvoid main() {\n  gl_Position = gl_Vertex;\n}\n#endif\n"
                        "#ifdef FRAGMENT\nvoid main() {\n  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n#endif\n";
    GfxDeviceGL& device = TestGLDevice();
    // Allocated here but handed to DestroySubProgram at the end, which ends its life; it must not
    // be used after that call.
    ShaderLang::SubProgram* sub = new ShaderLang::SubProgram(device, text, nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->GetProgram() != nullptr && sub->GetProgram()->IsSupported());
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = fog.end = 5.0f; // no fog range: the fog factor is 0, all fog colour
    fog.color[1] = 1.0f;
    fog.color[3] = 1.0f;
    device.EnableFog(fog);
    // Asks for the parameters that belong to the linear fog variant. Parameters and variant go
    // together, so the unfogged draw below fetches another table with mode 0.
    GpuProgramParamTable* params = device.CreateShaderParameters(sub, kFogLinear);
    ASSERT_NE(params, nullptr);
    ProgramBinder binder;
    binder.Bind(sub->GetProgram(), params, nullptr, nullptr, nullptr);
    GlslShaderProgram* glsl = static_cast<GlslShaderProgram*>(sub->GetProgram());
    EXPECT_NE(glsl->GetProgramObject(kFogLinear), 0u);
    // Comparing the bound object with the variant's own shows that the fogged program is in use,
    // and not the plain one with fog added elsewhere.
    EXPECT_EQ(device.GetProgramBinding(kShaderVertex).object, (int64_t)glsl->GetProgramObject(kFogLinear));
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(Center(), 0, 255, 0, 255));

    device.DisableFog();
    // Fog state has changed, so the program is bound again; the binding picks the variant, and the
    // plain one gives the shader's red.
    binder.Bind(sub->GetProgram(), device.CreateShaderParameters(sub, 0), nullptr, nullptr, nullptr);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(Center(), 255, 0, 0, 255));
    // The sub-program is still bound at this point. Destroying it has to clear the binding too, or
    // the device would keep pointing at a deleted program.
    device.DestroySubProgram(sub);
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));
}

// For ARB programs the fog variants have names of their own, fetched by fog mode, with mode 0 for
// the plain program. The pair drawn first writes no fog coordinate itself; the third program does.
TEST_F(GLProgramDrawTest, ArbFogVariants)
{
    GfxDeviceGL& device = TestGLDevice();
    const char vertex[] = "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, vertex.color;\nEND\n";
    const char ownFog[] = "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.fogcoord, vertex.position.z;\n"
                          "MOV result.color, vertex.color;\nEND\n";
    const char fragment[] = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
    GpuProgramCreationResult r;
    std::unique_ptr<GpuProgram> vp(device.CreateGpuProgram(vertex, r));
    std::unique_ptr<GpuProgram> own(device.CreateGpuProgram(ownFog, r));
    std::unique_ptr<GpuProgram> fp(device.CreateGpuProgram(fragment, r));
    ASSERT_TRUE(vp->IsSupported() && own->IsSupported() && fp->IsSupported());
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = -10.0f;
    // Linear fog keeps (end - coordinate) / (end - start) of the fragment's colour, here (0 - 0) /
    // 10 = 0, so the red quad turns entirely blue.
    fog.end = 0.0f; // the quad's fog coordinate 0 is at the end: all fog colour
    fog.color[2] = 1.0f;
    fog.color[3] = 1.0f;
    device.EnableFog(fog);
    // None of the three programs has parameters, so one empty table serves both stages.
    GpuProgramParamTable empty;
    ProgramBinder binder;
    binder.Bind(vp.get(), &empty, fp.get(), &empty, nullptr);
    ArbAssemblyProgram* arbVertex = static_cast<ArbAssemblyProgram*>(vp.get());
    ArbAssemblyProgram* arbFragment = static_cast<ArbAssemblyProgram*>(fp.get());
    // A name other than 0 shows that binding with fog enabled produced the variant.
    EXPECT_NE(arbVertex->GetProgramName(kFogLinear), 0u);
    EXPECT_NE(arbFragment->GetProgramName(kFogLinear), 0u);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(PixelNear(Center(), 0, 0, 255, 255));

    // A vertex program that writes its own fog coordinate keeps its plain name.
    binder.Bind(own.get(), &empty, fp.get(), &empty, nullptr);
    ArbAssemblyProgram* arbOwn = static_cast<ArbAssemblyProgram*>(own.get());
    // The variant is marked as failed, yet the program stays usable: the binding falls back to
    // mode 0, as the next check shows.
    EXPECT_TRUE(arbOwn->IsVariantFailed(kFogLinear));
    EXPECT_EQ(device.GetProgramBinding(kShaderVertex).object, (int64_t)arbOwn->GetProgramName(0));
}

// Environment parameters are shared by the fragment programs of a context, so one cache can cover
// them. This test overwrites GL's values directly to see which uploads the cache suppresses.
TEST_F(GLProgramDrawTest, FragmentEnvironmentParametersAreCached)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.atiFragmentEnvParams;
    // Has to be set before the program is created, because that is when program.local is rewritten
    // to program.env in the source.
    caps.atiFragmentEnvParams = true;
    GpuProgramCreationResult r;
    std::unique_ptr<GpuProgram> fp(TestGLDevice().CreateGpuProgram(
        "!!ARBfp1.0\nPARAM a = program.local[1];\nPARAM b = program.local[40];\nADD result.color, a, b;\nEND\n", r));
    ASSERT_TRUE(fp != nullptr && fp->IsSupported());
    EXPECT_NE(static_cast<GpuProgramWithSource*>(fp.get())->GetSource().find("program.env[40]"), std::string::npos);
    GpuProgramParamTable table;
    // The two indices lie on either side of the cached range, which ends at 31.
    table.AddVectorParam(1, 0, 4, "_EnvLow", nullptr);
    table.AddVectorParam(40, 0, 4, "_EnvHigh", nullptr);
    ShaderLang::PropertySheet sheet;
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    SetSheetVector(sheet, RegisterShaderPropertyName("_EnvLow"), value);
    SetSheetVector(sheet, RegisterShaderPropertyName("_EnvHigh"), value);
    // GatherValues writes the values for the whole table into this buffer, so its size comes from
    // the table.
    std::vector<uint8_t> values(table.GetValuesSize());
    bool failed = false;
    table.GatherValues(&sheet, values.data(), values.data(), nullptr, failed);
    // The first application uploads both values and fills the cache for index 1.
    fp->ApplyGpuProgram(table, values.data());
    // Changed behind the cache's back: the same value again reaches GL only above index 31.
    gGL.glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 9, 9, 9, 9);
    gGL.glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 40, 9, 9, 9, 9);
    fp->ApplyGpuProgram(table, values.data());
    float low[4], high[4];
    gGL.glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 1, low);
    gGL.glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 40, high);
    // The 9 is still there because the cached value had not changed and the upload was skipped;
    // index 40 is outside the cache and was sent again.
    EXPECT_EQ(low[0], 9.0f);
    EXPECT_EQ(high[0], 0.25f);
    // State invalidation forgets the cache.
    TestGLDevice().InvalidateState();
    fp->ApplyGpuProgram(table, values.data());
    gGL.glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 1, low);
    // With the cache forgotten, the same value counts as new and replaces the 9.
    EXPECT_EQ(low[0], 0.25f);
    caps.atiFragmentEnvParams = saved;
}

// Multiplies by the world matrix, its inverse and the world matrix again. The position comes out
// as one world transform only if the inverse is right; a wrong one would move or resize the quad.
TEST_F(GLProgramDrawTest, PerDrawWorldMatrixScaleAndPendingValues)
{
    const char text[] = "!!GLSL\n#ifdef VERTEX\nuniform mat4 _Object2World;\nuniform mat4 _World2Object;\n"
                        "uniform vec4 kavra_Scale;\n"
                        "void main() {\n"
                        "  gl_Position = _Object2World * (_World2Object * (_Object2World * gl_Vertex));\n"
                        "  gl_Position.xy *= kavra_Scale.w;\n"
                        "}\n#endif\n"
                        "#ifdef FRAGMENT\nuniform vec4 _PendingTint;\nvoid main() { gl_FragColor = _PendingTint; }\n#endif\n";
    GfxDeviceGL& device = TestGLDevice();
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(text, result));
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    GpuProgramParamTable& table = result.GetParams();
    // Slots 2 and 3 hold _Object2World and _World2Object. An index below 0 would mean that the
    // uniform was not found in the program.
    EXPECT_GE(table.GetInstanceMatrix(2).index, 0);
    EXPECT_GE(table.GetInstanceMatrix(3).index, 0);
    EXPECT_GE(table.GetScaleBinding().index, 0);
    ProgramBinder binder;
    // The sheet is null, so the tint can reach the shader only through the pending value set
    // further down.
    binder.Bind(program.get(), &table, nullptr, nullptr, nullptr);
    // The shader multiplies xy by kavra_Scale.w, so a scale of 1 leaves the size to the world
    // matrix alone.
    device.SetScaleParam(1.0f);
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 0) = 0.5f;
    world.Get(1, 1) = 0.5f;
    // Set after Bind, as is the pending value, so both have to reach the bound program without
    // another Bind.
    device.SetWorldMatrix(world);
    PendingMaterialValue tint;
    tint.name = RegisterShaderPropertyName("_PendingTint");
    tint.values[0] = 1.0f;
    tint.values[1] = 0.5f;
    tint.values[3] = 1.0f;
    device.SetPendingMaterialValue(tint);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    // The halved quad spans -0.5 to 0.5 and covers the centre with the tint, where 0.5 becomes
    // 128, but not the corner.
    EXPECT_TRUE(PixelNear(Center(), 255, 128, 0, 255));
    EXPECT_TRUE(PixelNear(Corner(), 0, 0, 0, 0));
}

TEST_F(GLProgramDrawTest, ImmediateCountsAndLineStrips)
{
    GfxDeviceGL& device = TestGLDevice();
    // The counters belong to the shared device, so they start from zero here, and collecting is
    // turned off again at the end.
    device.GetFrameStats().counters = DeviceFrameStats::Counters();
    device.GetFrameStats().collecting = true;
    device.ImmediateBegin(kPrimitiveTriangleStrip);
    // The integer divisions come before the casts and place the vertices in pairs: x is -1, -1,
    // -0.5, -0.5, 0, 0 while y alternates between 0 and 1.
    for (int i = 0; i < 6; ++i)
        device.ImmediateVertex((float)(i / 2) * 0.5f - 1.0f, (float)(i % 2), 0.0f);
    device.ImmediateEnd();
    // A strip of n vertices makes n - 2 triangles, so 6 vertices give 4.
    EXPECT_EQ(device.GetFrameStats().counters.triangles, 4);
    device.ImmediateBegin(kPrimitiveLineStrip);
    device.ImmediateVertex(-1, 0, 0);
    device.ImmediateVertex(1, 0, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateEnd();
    // A line strip counts as a draw call but adds no triangles, so this stays at 4 while the draw
    // calls reach 2.
    EXPECT_EQ(device.GetFrameStats().counters.triangles, 4);
    EXPECT_EQ(device.GetFrameStats().counters.drawCalls, 2);
    device.GetFrameStats().collecting = false;
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}
} // namespace
