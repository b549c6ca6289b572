// Applying runtime passes on the OpenGL device (surfaceless llvmpipe) against GL calls made
// directly, each pair in turns within one benchmark:
// - 100,000 ApplyPass calls of one fixed-function pass (colour, blend factors, depth write,
//   culling, one texture stage) with its cached state key, against the GL calls that set the same
//   state made directly each time (fog, lighting, colour, blend, alpha test, colour mask, depth,
//   cull, offset, stencil, the unit's texture, combiner, texture matrix and generation);
// - the stricter case: 100,000 applications alternating two such passes, against only the GL calls
//   whose values differ between them (what a renderer that knows both passes would make);
// - 10,000 small draws, each applying one of 10 GLSL passes with a tint from one of 10 material
//   sheets, against glUseProgramObjectARB and glUniform4fvARB with the same programs and values
//   (both sides draw the same quad through the device's immediate path).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GLPrograms.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

using namespace ShaderLang;

namespace
{
// An even count: passes that alternate get 50,000 applications each, and every run ends on the
// second one.
constexpr int kApplyCount = 100000;
constexpr int kDrawCount = 10000;
// Ten programs over 10,000 draws give each program 1,000 draws.
constexpr int kProgramCount = 10;
using Clock = std::chrono::steady_clock;

// A texture of one white texel. Both sides bind it, so the texture stage has a real GL texture,
// and sampling it leaves the primary colour unchanged in a product.
class WhiteTexture : public TexEnvTexture
{
public:
    explicit WhiteTexture(GfxDevice& device)
    {
        m_TextureID = device.CreateTextureID();
        // One RGBA32 texel is 4 bytes, which is the size handed to the upload below together with
        // the 1 x 1 dimensions.
        const uint8_t white[4] = {255, 255, 255, 255};
        device.UploadTexture2D(m_TextureID, 2, white, 4, 1, 1, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        device.SetTextureParams(m_TextureID, 2, 0, 1, 1, false, 0);
    }
    int GetTextureDimension() const override { return 2; }
    int GetGLWidth() const override { return 1; }
    int GetGLHeight() const override { return 1; }
    float GetTexEnvMipBias() const override { return 0.0f; }
};

// Wraps the body in the smallest shader text with one subshader and one pass, parses it, converts
// that pass and throws the parsed tree away. Returns null when the text doesn't parse or the pass
// is unsupported; otherwise the caller holds the pass.
Pass* ConvertPassText(const std::string& body)
{
    const std::string text = "Shader \"B\" { SubShader { Pass { " + body + " } } }";
    ShaderErrors errors;
    ParsedShader* parsed = ParseShaderText(text.data(), text.size(), kGfxRendererOpenGL, errors);
    if (parsed == nullptr)
        return nullptr;
    // The cast takes it that the single entry is an ordinary pass, which holds because the wrapper
    // text opens it with "Pass {".
    Pass* pass = ConvertPass(static_cast<const ParsedPass&>(*parsed->subShaders[0]->passes[0]), errors, nullptr);
    DestroyParsedShader(parsed);
    if (!pass->IsSupported(nullptr))
    {
        // An unsupported pass is given up here, so callers need to test only for null.
        pass->Release();
        return nullptr;
    }
    pass->ComputeChannels(nullptr);
    return pass;
}

// Everything the three benchmarks share. The program arrays run in parallel: entry i of the
// passes, sheets, program objects, uniform locations and tint values belongs to the same program.
// A constructor that returns early leaves ok false, and RunInTurns then skips the benchmark
// without touching the other fields.
struct BenchScene
{
    GfxDeviceGL* device = nullptr;
    WhiteTexture* white = nullptr;
    PropertySheet* material = nullptr;
    Pass* fixedPasses[2] = {};
    Pass* programPasses[kProgramCount] = {};
    PropertySheet* tints[kProgramCount] = {};
    GLhandleARB programObjects[kProgramCount] = {};
    GLint tintLocations[kProgramCount] = {};
    // The same numbers as in the tint sheets, kept as plain arrays so that the direct side can
    // upload them without a property lookup.
    float tintValues[kProgramCount][4] = {};
    bool ok = false;

    BenchScene()
    {
        device = CreateOpenGLDevice();
        if (device == nullptr)
            return;
        // ApplyPass is given no device, so the device is set globally here, before any pass is
        // made or applied.
        SetGfxDevice(device);
        InstallDeviceValueLookups();
        white = new WhiteTexture(*device);
        material = PropertySheet::Create();
        // The pass texts below refer to [_BenchTex]; the sheet must hold the texture under the
        // index of that same name.
        material->SetTexture(FastPropertyName("_BenchTex").index, white);
        // The direct functions repeat these two passes as hard-coded GL values. A change to a
        // colour, blend factor, depth write, culling or combiner here has to be made in
        // ApplyFixedDirectly, and for the first pass in ApplyOneDirectly too, or the two sides no
        // longer do the same work.
        fixedPasses[0] = ConvertPassText("Color (1, 0.5, 0.25, 1) Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Back "
                                         "SetTexture [_BenchTex] { combine texture * primary }");
        fixedPasses[1] = ConvertPassText("Color (0.25, 0.5, 1, 1) Blend One One ZWrite On Cull Off "
                                         "SetTexture [_BenchTex] { combine texture }");
        const int32_t tintName = FastPropertyName("_BenchTint").index;
        for (int i = 0; i < kProgramCount; ++i)
        {
            // Ten distinct programs: each adds its own constant to the tint.
            const std::string constant = std::to_string(i) + ".0 * 0.001";
            // For i = 3 the fragment shader ends in "_BenchTint + vec4(3.0 * 0.001)", so no two
            // sources are equal. The line breaks in the text matter, because GLSL accepts a #
            // directive only on a line of its own.
            programPasses[i] = ConvertPassText("Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
                                               "#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
                                               "#ifdef FRAGMENT\nuniform vec4 _BenchTint;\nvoid main() { gl_FragColor = "
                                               "_BenchTint + vec4(" +
                                               constant + "); }\n#endif\n\" } }");
            if (programPasses[i] == nullptr)
                return;
            tints[i] = PropertySheet::Create();
            // Program 3, for example, gets the tint (0.3, 0.7, 0.5, 1), so each switch of program
            // also brings a different tint.
            tintValues[i][0] = 0.1f * (float)i;
            tintValues[i][1] = 1.0f - 0.1f * (float)i;
            tintValues[i][2] = 0.5f;
            tintValues[i][3] = 1.0f;
            tints[i]->SetVectorProp(tintName, tintValues[i][0], tintValues[i][1], tintValues[i][2], tintValues[i][3]);
            // The same GL program object for the direct side.
            SubProgram* sub = programPasses[i]->GetState().programs[kShaderVertex]->FindBestVariant();
            // Null when no variant was found or its program is not a GLSL one; the direct side
            // would then have no program object to bind, and the scene stays not ok.
            GlslShaderProgram* glsl = sub != nullptr ? dynamic_cast<GlslShaderProgram*>(sub->GetProgram()) : nullptr;
            if (glsl == nullptr)
                return;
            programPasses[i]->ApplyPass(0, tints[i]); // links the program
            programObjects[i] = glsl->GetProgramObject(0);
            // Has to follow the ApplyPass above, since GL reports uniform locations only for a
            // linked program.
            tintLocations[i] = gGL.glGetUniformLocationARB(programObjects[i], "_BenchTint");
        }
        // The fixed passes are tested only now because nothing earlier in the constructor uses
        // them.
        ok = fixedPasses[0] != nullptr && fixedPasses[1] != nullptr;
    }
};

BenchScene& GetPassScene()
{
    // Built on the first call and kept until the process ends, so the benchmarks share one device
    // and its linked programs. A scene that failed to build is kept as well, and each benchmark
    // then reports the error.
    static BenchScene* scene = new BenchScene();
    return *scene;
}

// Brings the device to a known starting point. The invalidation comes first, so that the settings
// after it are not judged against a stale mirror of GL state.
void PreparePassFrame(GfxDeviceGL& device)
{
    device.InvalidateState();
    device.SetViewport(0, 0, 640, 480);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.DisableFog();
    device.SetFFLighting(false, false, 0);
    const float clear[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
}

// The lowest bit of i picks the pass (0, 1, 0, 1, ...), so every application has to change state.
// Nothing is drawn; the final FinishRendering falls within the timed span.
void ApplyFixedThroughPasses(BenchScene& s)
{
    for (int i = 0; i < kApplyCount; ++i)
        s.fixedPasses[i & 1]->ApplyPass(0, s.material);
    s.device->FinishRendering();
}

// Sends only seven calls a round and leaves the rest as it finds it: blending is never enabled
// here, nor are the combiner mode and sources set. It therefore depends on the pass side having
// run just before.
void ApplyFixedDirectly(BenchScene& s)
{
    static const float colors[2][4] = {{1, 0.5f, 0.25f, 1}, {0.25f, 0.5f, 1, 1}};
    // Looked up once ahead of the loop, so the lookup adds nothing to the cost of each round.
    const GLuint texture = (GLuint)s.device->GetNativeTexturePointer(s.white->GetTextureID());
    for (int i = 0; i < kApplyCount; ++i)
    {
        const int p = i & 1;
        gGL.glColor4fv(colors[p]);
        if (p == 0)
            gGL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            gGL.glBlendFunc(GL_ONE, GL_ONE);
        gGL.glDepthMask(p == 0 ? GL_FALSE : GL_TRUE);
        // Only the enable changes. The culled face needs no call, as the second pass culls
        // nothing.
        if (p == 0)
            gGL.glEnable(GL_CULL_FACE);
        else
            gGL.glDisable(GL_CULL_FACE);
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
        // "texture * primary" is GL_MODULATE and plain "texture" is GL_REPLACE. GL_REPLACE reads
        // source 0 alone, so the second source can stay set while the second pass is in force.
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, p == 0 ? GL_MODULATE : GL_REPLACE);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, p == 0 ? GL_MODULATE : GL_REPLACE);
    }
    // Waits until GL has carried out the calls, so that their cost lands in this side's time.
    gGL.glFinish();
}

// Applies the same pass over and over: after the first call the wanted state no longer changes,
// and what remains is the cost of applying a pass that is already in place.
void ApplyOneThroughPass(BenchScene& s)
{
    for (int i = 0; i < kApplyCount; ++i)
        s.fixedPasses[0]->ApplyPass(0, s.material);
    s.device->FinishRendering();
}

// Makes all 34 GL calls in each round, whether or not a value changed: 3.4 million calls for one
// run. Unlike ApplyFixedDirectly it sets the enables, combiner mode and sources itself.
void ApplyOneDirectly(BenchScene& s)
{
    static const float color[4] = {1, 0.5f, 0.25f, 1};
    const GLuint texture = (GLuint)s.device->GetNativeTexturePointer(s.white->GetTextureID());
    for (int i = 0; i < kApplyCount; ++i)
    {
        gGL.glDisable(GL_FOG);
        gGL.glDisable(GL_LIGHTING);
        gGL.glColor4fv(color);
        gGL.glEnable(GL_BLEND);
        gGL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gGL.glDisable(GL_ALPHA_TEST);
        gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glDepthMask(GL_FALSE);
        gGL.glEnable(GL_CULL_FACE);
        gGL.glCullFace(GL_BACK);
        gGL.glDisable(GL_POLYGON_OFFSET_FILL);
        gGL.glDisable(GL_STENCIL_TEST);
        // Comes before the texture calls below, because the texture enable, binding, environment,
        // matrix and coordinate generation all act on the active unit.
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glEnable(GL_TEXTURE_2D);
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // "texture * primary" written out: source 0 is the texture, source 1 the primary colour,
        // and the two are multiplied, once for RGB and once for alpha.
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        gGL.glMatrixMode(GL_TEXTURE);
        gGL.glLoadIdentity();
        // Back to the modelview matrix, so that later matrix calls don't land on the texture
        // matrix.
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glDisable(GL_TEXTURE_GEN_S);
        gGL.glDisable(GL_TEXTURE_GEN_T);
        gGL.glDisable(GL_TEXTURE_GEN_R);
    }
    gGL.glFinish();
}

// The shaders pass positions through, so these are clip coordinates. Clip space is 2 units wide,
// so 0.02 covers about 6.4 by 4.8 pixels of the 640 x 480 viewport, and little of the time goes
// into filling.
const float kPassQuad[4][3] = {{0, 0, 0}, {0.02f, 0, 0}, {0, 0.02f, 0}, {0.02f, 0.02f, 0}};

// Walks through the programs in order, so consecutive draws never share a program or a tint sheet.
void DrawProgramsThroughPasses(BenchScene& s)
{
    GfxDeviceGL& device = *s.device;
    for (int i = 0; i < kDrawCount; ++i)
    {
        const int p = i % kProgramCount;
        s.programPasses[p]->ApplyPass(0, s.tints[p]);
        device.ImmediateBegin(kPrimitiveTriangleStrip);
        for (const float* v : kPassQuad)
            device.ImmediateVertex(v[0], v[1], v[2]);
        device.ImmediateEnd();
    }
    device.FinishRendering();
}

// The quads go through the device's immediate path here too: only the program binding differs.
void DrawProgramsDirectly(BenchScene& s)
{
    GfxDeviceGL& device = *s.device;
    for (int i = 0; i < kDrawCount; ++i)
    {
        const int p = i % kProgramCount;
        // The bind must precede the upload: glUniform4fvARB writes to the program in use.
        gGL.glUseProgramObjectARB(s.programObjects[p]);
        gGL.glUniform4fvARB(s.tintLocations[p], 1, s.tintValues[p]);
        device.ImmediateBegin(kPrimitiveTriangleStrip);
        for (const float* v : kPassQuad)
            device.ImmediateVertex(v[0], v[1], v[2]);
        device.ImmediateEnd();
    }
    device.FinishRendering();
}

// Both sides in turns; the device's mirror is reset before the pass side so that it finds GL as
// the direct side left it.
template<class PassSide, class DirectSide>
void RunInTurns(benchmark::State& state, PassSide passSide, DirectSide directSide, int count)
{
    BenchScene& s = GetPassScene();
    if (!s.ok)
    {
        state.SkipWithError("no OpenGL device or the passes did not convert");
        return;
    }
    // llvmpipe compiles a shader variant for each new state combination on its first draw: once
    // for both sides before anything is timed.
    PreparePassFrame(*s.device);
    // The pass side goes first here as in the loop, because ApplyFixedDirectly builds on the state
    // it leaves.
    passSide(s);
    directSide(s);
    double passSeconds = 0.0, directSeconds = 0.0;
    for (auto _ : state)
    {
        // Stays outside the timed spans, so neither side pays for the clear and the matrices.
        PreparePassFrame(*s.device);
        const Clock::time_point a = Clock::now();
        passSide(s);
        // One reading ends the pass side and starts the direct side, leaving no gap between the
        // spans.
        const Clock::time_point b = Clock::now();
        directSide(s);
        const Clock::time_point c = Clock::now();
        passSeconds += std::chrono::duration<double>(b - a).count();
        directSeconds += std::chrono::duration<double>(c - b).count();
    }
    const double n = (double)state.iterations();
    // The benchmark's own time covers both sides and the frame setup, so the comparison is in
    // these counters. With 3 ms for the passes and 2 ms for the direct calls, time_ratio is 1.5.
    state.counters["pass_ms"] = passSeconds * 1000.0 / n;
    state.counters["direct_ms"] = directSeconds * 1000.0 / n;
    state.counters["time_ratio"] = directSeconds > 0.0 ? passSeconds / directSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FixedFunctionApplyPass_OverDirectGL(benchmark::State& state)
{
    RunInTurns(state, ApplyOneThroughPass, ApplyOneDirectly, kApplyCount);
}
BENCHMARK(BM_FixedFunctionApplyPass_OverDirectGL)->Unit(benchmark::kMillisecond);

// The harder comparison: seven direct calls a round instead of 34, against passes that really
// change.
void BM_FixedFunctionPassSwitch_OverChangedGLCalls(benchmark::State& state)
{
    RunInTurns(state, ApplyFixedThroughPasses, ApplyFixedDirectly, kApplyCount);
}
BENCHMARK(BM_FixedFunctionPassSwitch_OverChangedGLCalls)->Unit(benchmark::kMillisecond);

// Counts draws, not applications, so the item rate is draws per second of the whole iteration.
void BM_GlslPassDraws_OverDirectGL(benchmark::State& state)
{
    RunInTurns(state, DrawProgramsThroughPasses, DrawProgramsDirectly, kDrawCount);
}
BENCHMARK(BM_GlslPassDraws_OverDirectGL)->Unit(benchmark::kMillisecond);
} // namespace
