// Bounds on program texts and driver logs, the binding mirror after compiling, the per-draw
// inverse world matrix, and the null device's answers.
#include "Gfx/GLPrograms/GLProgramsTestSupport.h"

#include <cstring>

#include "Platform/Linux/PlatformEGL.h"
#include "Runtime/Gfx/GfxDeviceNull.h"

namespace
{
// Feeds the GL device programs at the edge of what it takes and checks the answer where it shows:
// in creation errors, in the log, in drawn pixels or in uniforms read back from GL. The fixture's
// tests share the one device behind TestGLDevice(), so SetUp and TearDown bracket each of them
// with an unbind and a state reset. Inside a test the order is create, bind through ProgramBinder,
// then draw or apply the per-draw values. The null device test stands outside the fixture and
// makes its own device.
class GLProgramLimitTest : public ::testing::Test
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
        ProgramBinder::Unbind();
        // The last fixture test switches this mode on the shared device, so it is put back here
        // for whichever test runs next.
        TestGLDevice().SetNormalizationBackface(0, false);
        TestGLDevice().InvalidateState();
    }
};

TEST_F(GLProgramLimitTest, OverlongTextsAreRefusedBeforeTheDriver)
{
    LogCapture log(LogCapture::kQuietConsole);
    // One character over the limit before any header is added, so both texts below are too long
    // whatever their prefix. The cast comes first so that the + 1 is done in size_t.
    const std::string filler((size_t)kMaxGpuProgramSourceLength + 1, ' ');
    GpuProgramCreationResult glslResult;
    std::unique_ptr<GpuProgram> glsl(TestGLDevice().CreateGpuProgram("!!GLSL\n" + filler, glslResult));
    // A refused text of a known kind still gives an object. Callers have to ask IsSupported(),
    // since a null check alone would let it through.
    ASSERT_NE(glsl, nullptr);
    EXPECT_FALSE(glsl->IsSupported());
    ASSERT_TRUE(glslResult.HasErrors());
    EXPECT_EQ(glslResult.GetErrors().GetErrors().begin()->message, "GLSL Error in Vertex Shader: source too long");

    GpuProgramCreationResult arbResult;
    std::unique_ptr<GpuProgram> arb(TestGLDevice().CreateGpuProgram("!!ARBfp1.0\n" + filler + "END\n", arbResult));
    ASSERT_NE(arb, nullptr);
    EXPECT_FALSE(arb->IsSupported());
    EXPECT_TRUE(log.Contains("is too long"));
    // The refusal must leave no GL error behind for a later check to trip over.
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLProgramLimitTest, LongDriverLogsAreCut)
{
    // Hundreds of undeclared names: the driver's log runs far past the kept length.
    std::string body;
    // Each line has 24 fixed characters and one to three digits, about 10,700 in all. The text has
    // to stay within kMaxGpuProgramSourceLength, or it would be refused before the driver could
    // write a log.
    for (int i = 0; i < 400; ++i)
        body += "  undeclaredName" + std::to_string(i) + " = 1.0;\n";
    const std::string text = "!!GLSL\n#ifdef VERTEX\nvoid main() {\n" + body +
                             "  gl_Position = gl_Vertex;\n}\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(text, result));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    ASSERT_TRUE(result.HasErrors());
    const std::string& message = result.GetErrors().GetErrors().begin()->message;
    const std::string prefix = "GLSL Error in Vertex Shader: ";
    EXPECT_EQ(message.rfind(prefix, 0), 0u);
    // At most kMaxGLSLInfoLogLength - 1 characters may follow the prefix, which leaves room for a
    // terminating zero in a buffer of that length. The next check makes sure the log was shortened
    // and not dropped.
    EXPECT_LE(message.size(), prefix.size() + kMaxGLSLInfoLogLength - 1);
    EXPECT_GT(message.size(), prefix.size() + 1000);
    // Lines are counted in the whole text, header included: "!!GLSL" is 1, "#ifdef VERTEX" 2,
    // "void main() {" 3, so undeclaredName0 is on 4.
    EXPECT_EQ(result.GetErrors().GetErrors().begin()->line, 4); // the first undeclared name
}

TEST_F(GLProgramLimitTest, CompilingAProgramDoesNotConfuseTheBindingMirror)
{
    GfxDeviceGL& device = TestGLDevice();
    const char red[] = "!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\nEND\n";
    const char green[] = "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND\n";
    GpuProgramCreationResult r;
    std::unique_ptr<GpuProgram> first(device.CreateGpuProgram(red, r));
    GpuProgramParamTable empty;
    ProgramBinder binder;
    binder.Bind(nullptr, nullptr, first.get(), &empty, nullptr);
    // Compiling binds the new program's name in GL; binding the first again must reach GL.
    std::unique_ptr<GpuProgram> second(device.CreateGpuProgram(green, r));
    binder.Bind(nullptr, nullptr, first.get(), &empty, nullptr);
    // The quad is white, so red can come only from the first program. Green would mean that the
    // bind above was skipped as redundant and the freshly compiled program was still current in
    // GL.
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(ScreenWidth() / 2, ScreenHeight() / 2), 255, 0, 0, 255));
    binder.Bind(nullptr, nullptr, second.get(), &empty, nullptr);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(PixelNear(ReadPixel(ScreenWidth() / 2, ScreenHeight() / 2), 0, 255, 0, 255));
}

TEST_F(GLProgramLimitTest, WorldToObjectUsesTheInverseScaleUnderRescaling)
{
    GfxDeviceGL& device = TestGLDevice();
    // The matrix takes part in gl_Position because a linker may drop an unused uniform, and then
    // there would be no location to read back.
    const char text[] = "!!GLSL\n#ifdef VERTEX\nuniform mat4 _World2Object;\n"
                        "void main() { gl_Position = _World2Object * gl_Vertex; }\n#endif\n"
                        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GpuProgramCreationResult result;
    std::unique_ptr<GpuProgram> program(device.CreateGpuProgram(text, result));
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    ProgramBinder binder;
    binder.Bind(program.get(), &result.GetParams(), nullptr, nullptr, nullptr);
    Matrix4x4f world;
    world.SetIdentity();
    // Scale 4 with an x translation of 1. The plain inverse has 0.25 on the diagonal and -0.25 as
    // its x translation.
    world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = 4.0f;
    world.Get(0, 3) = 1.0f;
    device.SetWorldMatrix(world);
    device.SetScaleParam(0.25f);
    auto getUniform = reinterpret_cast<void (*)(GLhandleARB, GLint, GLfloat*)>(
        PlatformEGL::GetProcAddress("glGetUniformfvARB"));
    const GLhandleARB object = (GLhandleARB)device.GetProgramBinding(kShaderVertex).object;
    const GLint location = result.GetParams().GetInstanceMatrix(3).index;
    float m[16];

    device.SetNormalizationBackface(1, false);
    // Mode, world matrix and scale must be set before this call, and the program bound, for the
    // uniform to hold the values read next. With mode 1 the plain inverse comes out divided by the
    // scale parameter: 0.25 / 0.25 = 1 and -0.25 / 0.25 = -1.
    device.ApplyPerDrawParams();
    getUniform(object, location, m);
    // The upper 3x3 scaled by 1/4 is the identity: only the translation is inverted.
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    // GL stores matrices by column, so element 12 is row 0 of column 3, the x translation.
    EXPECT_FLOAT_EQ(m[12], -1.0f);

    device.SetNormalizationBackface(0, false);
    // Neither the matrix nor the scale parameter is set again: the change of mode alone has to
    // bring the plain inverse into the uniform.
    device.ApplyPerDrawParams();
    getUniform(object, location, m);
    EXPECT_FLOAT_EQ(m[0], 0.25f);
    EXPECT_FLOAT_EQ(m[12], -0.25f);
}

TEST(GpuProgramNullDevice, OperationsAnswerWithoutDrawing)
{
    GfxNullDevice device;
    GpuProgramCreationResult result;
    EXPECT_EQ(device.CreateGpuProgram("!!ARBfp1.0\nEND\n", result), nullptr);
    EXPECT_EQ(device.CreateGpuProgram("!!GLSL\nvoid main(){}", result), nullptr);
    // Null without an error is this device's normal answer, so null alone does not mean that the
    // text was bad.
    EXPECT_FALSE(result.HasErrors());
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));
    ShaderLang::SubProgram* sub = new ShaderLang::SubProgram(device, "!!GLSL\n", nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetProgram(), nullptr);
    GpuProgramParamTable* fogParams = device.CreateShaderParameters(sub, 2);
    EXPECT_NE(fogParams, nullptr);
    // Asking again with the same arguments hands back the table made before, not a second one.
    EXPECT_EQ(device.CreateShaderParameters(sub, 2), fogParams);
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamTable* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    device.SetShadersThreadable(programs, params, buffers);
    EXPECT_EQ(device.GetActiveParams(kShaderVertex), nullptr);
    device.DestroySubProgram(sub);
    ShaderLang::TextureStage stage;
    TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, nullptr);
    ASSERT_NE(combiners, nullptr);
    EXPECT_EQ(combiners->count, 1);
    device.SetTextureCombiners(combiners, nullptr);
    device.DeleteTextureCombiners(combiners);
    // The call clears the caller's own pointer as well, so the stale address cannot be used
    // afterwards.
    EXPECT_EQ(combiners, nullptr);
    EXPECT_EQ(device.CreateTextureCombiners(-1, &stage, nullptr), nullptr);
}
} // namespace
