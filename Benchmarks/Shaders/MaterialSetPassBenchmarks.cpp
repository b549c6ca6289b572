// Material pass application on the OpenGL device (surfaceless llvmpipe), in one run:
// - 1,000 materials of one GLSL shader, each with its own tint, each drawn once per frame with
//   Material::SetPass on the direct device, against the GL calls the picture needs made directly:
//   the program bound once, then per material the tint uniform and the quad. Both sides draw the
//   same small quad through the device's immediate path. Goal: at most 1.3x. Counted through its
//   entry points, the device makes two calls more per material: the pass's colour (glColor4fv) and
//   texture unit 0 made active (glActiveTextureARB).
// - on the threaded client, the main thread's time for 1,000 SetPass calls that replay the
//   material's recorded command lists against 1,000 that apply the pass anew (the cache bypassed).
//   Goal: the cached calls at least 3x cheaper.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GLPrograms.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"

using namespace ShaderLang;

namespace
{
constexpr int kMaterialCount = 1000;
using Clock = std::chrono::steady_clock;

const char kTintShader[] = R"(Shader "bench/tint" { SubShader { Pass {
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _BenchTint;
void main() { gl_FragColor = _BenchTint; }
#endif
" }
}
} } })";

const float kQuad[4][3] = {{0, 0, 0}, {0.02f, 0, 0}, {0, 0.02f, 0}, {0.02f, 0.02f, 0}};

// One device with one shader and its materials; only one exists at a time.
struct MaterialScene
{
    GfxDevice* device = nullptr;
    Shader* shader = nullptr;
    std::vector<Material*> materials;
    std::vector<ColorRGBAf> tints;
    GLhandleARB program = 0;
    GLint tintLocation = -1;
    bool ok = false;
    const char* error = "no OpenGL device";

    explicit MaterialScene(uint32_t flags)
    {
        device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
        if (device == nullptr)
            return;
        error = "the shader did not convert";
        SetGfxDevice(device);
        InstallDeviceValueLookups();
        Material* first = Material::CreateMaterialFromShaderText(kTintShader, 0);
        if (first == nullptr)
        {
            error = "no material made from the shader text";
            return;
        }
        if (first->GetShader() == nullptr || first->GetShader()->GetRuntimeShader() == nullptr)
            return;
        shader = first->GetShader();
        const FastPropertyName tint("_BenchTint");
        for (int i = 0; i < kMaterialCount; ++i)
        {
            Material* m = i == 0 ? first : Material::CreateMaterial(*shader, 0);
            if (m == nullptr)
            {
                error = "no material";
                return;
            }
            const ColorRGBAf c((float)(i % 10) * 0.1f, (float)(i % 7) / 7.0f, (float)(i % 13) / 13.0f, 1.0f);
            m->SetColor(tint, c);
            materials.push_back(m);
            tints.push_back(c);
        }
        ok = true;
    }

    // The GL program the pass binds, once the pass has been applied (direct device only).
    bool FindDirectProgram()
    {
        Pass* pass = shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
        SubProgram* sub = pass->GetState().programs[kShaderVertex]->FindBestVariant();
        GlslShaderProgram* glsl = sub != nullptr ? dynamic_cast<GlslShaderProgram*>(sub->GetProgram()) : nullptr;
        if (glsl == nullptr)
            return false;
        program = glsl->GetProgramObject(0);
        tintLocation = gGL.glGetUniformLocationARB(program, "_BenchTint");
        return program != 0 && tintLocation >= 0;
    }

    ~MaterialScene()
    {
        for (Material* m : materials)
            DeleteObjectInternal(m);
        if (shader != nullptr)
            DeleteObjectInternal(shader);
        if (device != nullptr)
        {
            device->FinishRendering();
            SetGfxDevice(nullptr);
            KAVRA_DELETE(device, kMemGfxDevice);
            SetGfxDeviceMode(0);
        }
    }
};

MaterialScene* s_Scene = nullptr;
uint32_t s_SceneFlags = 0;

// Each benchmark ends with its scene gone and the master context current again on this thread,
// so that the program's other benchmarks can make their own device.
void ReleaseScene()
{
    delete s_Scene;
    s_Scene = nullptr;
    ResetToMasterGraphicsContext();
}

MaterialScene& GetScene(uint32_t flags)
{
    static bool initialized = false;
    if (!initialized)
    {
        ExecuteInitializations();
        // This program does not start the engine's modules: the two classes it makes are registered here.
        if (!Object::IsClassRegistered(ClassID_Shader) || !Object::IsClassRegistered(ClassID_Material))
        {
            if (!Object::IsClassRegistered(ClassID_Shader))
                Shader::RegisterClass();
            if (!Object::IsClassRegistered(ClassID_Material))
                Material::RegisterClass();
            Object::BuildClassBitSets();
        }
        initialized = true;
    }
    if (s_Scene == nullptr || s_SceneFlags != flags)
    {
        delete s_Scene;
        s_Scene = new MaterialScene(flags);
        s_SceneFlags = flags;
    }
    return *s_Scene;
}

void PrepareFrame(GfxDevice& device)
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

void DrawQuad(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveTriangleStrip);
    for (const float* v : kQuad)
        device.ImmediateVertex(v[0], v[1], v[2]);
    device.ImmediateEnd();
}

void DrawFrameThroughSetPass(MaterialScene& s)
{
    for (Material* m : s.materials)
    {
        m->SetPass(0, 0);
        DrawQuad(*s.device);
    }
    s.device->FinishRendering();
}

void DrawFrameDirectly(MaterialScene& s)
{
    gGL.glUseProgramObjectARB(s.program);
    for (size_t i = 0; i < s.materials.size(); ++i)
    {
        gGL.glUniform4fvARB(s.tintLocation, 1, s.tints[i].GetPtr());
        DrawQuad(*s.device);
    }
    s.device->FinishRendering();
}

template<class DirectSide>
void RunFramesInTurns(benchmark::State& state, DirectSide directSide)
{
    MaterialScene& s = GetScene(kGfxCreateDirect);
    if (!s.ok)
    {
        state.SkipWithError(s.error);
        ReleaseScene();
        return;
    }
    // The first application links the program and llvmpipe compiles its variants: once for both
    // sides before anything is timed.
    PrepareFrame(*s.device);
    DrawFrameThroughSetPass(s);
    if (!s.FindDirectProgram())
    {
        state.SkipWithError("the pass's GLSL program was not found");
        ReleaseScene();
        return;
    }
    directSide(s);
    double passSeconds = 0.0, directSeconds = 0.0;
    for (auto _ : state)
    {
        PrepareFrame(*s.device);
        const Clock::time_point a = Clock::now();
        DrawFrameThroughSetPass(s);
        const Clock::time_point b = Clock::now();
        directSide(s);
        const Clock::time_point c = Clock::now();
        // The device's mirror of GL state is stale after the direct side.
        s.device->InvalidateState();
        passSeconds += std::chrono::duration<double>(b - a).count();
        directSeconds += std::chrono::duration<double>(c - b).count();
    }
    const double n = (double)state.iterations();
    state.counters["setpass_ms"] = passSeconds * 1000.0 / n;
    state.counters["direct_ms"] = directSeconds * 1000.0 / n;
    state.counters["time_ratio"] = directSeconds > 0.0 ? passSeconds / directSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * kMaterialCount);
    ReleaseScene();
}

void BM_MaterialSetPassFrame_OverDirectGL(benchmark::State& state)
{
    RunFramesInTurns(state, DrawFrameDirectly);
}
BENCHMARK(BM_MaterialSetPassFrame_OverDirectGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Main-thread time only: the worker drains the stream outside the timed spans.
double SetPassAll(MaterialScene& s, bool useCache)
{
    const Clock::time_point a = Clock::now();
    for (Material* m : s.materials)
        m->SetPass(0, 0, useCache);
    const Clock::time_point b = Clock::now();
    s.device->FinishRendering();
    return std::chrono::duration<double>(b - a).count();
}

void BM_ThreadedCachedSetPass_OverUncached(benchmark::State& state)
{
    MaterialScene& s = GetScene(kGfxCreateThreaded);
    if (!s.ok)
    {
        state.SkipWithError(s.error);
        ReleaseScene();
        return;
    }
    PrepareFrame(*s.device);
    // Records every material's list, then warms the uncached path.
    SetPassAll(s, true);
    SetPassAll(s, false);
    int recorded = 0;
    for (Material* m : s.materials)
        for (const MaterialSubShaderPassCache& c : m->GetPassCache())
            for (const MaterialPassCacheEntry& e : c.passes)
                recorded += e.list != nullptr ? 1 : 0;
    if (recorded != kMaterialCount)
    {
        state.SkipWithError("the threaded client recorded no pass lists");
        ReleaseScene();
        return;
    }
    double cachedSeconds = 0.0, uncachedSeconds = 0.0;
    for (auto _ : state)
    {
        cachedSeconds += SetPassAll(s, true);
        uncachedSeconds += SetPassAll(s, false);
    }
    const double n = (double)state.iterations();
    state.counters["cached_ms"] = cachedSeconds * 1000.0 / n;
    state.counters["uncached_ms"] = uncachedSeconds * 1000.0 / n;
    state.counters["uncached_over_cached"] = cachedSeconds > 0.0 ? uncachedSeconds / cachedSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * kMaterialCount);
    ReleaseScene();
}
BENCHMARK(BM_ThreadedCachedSetPass_OverUncached)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
