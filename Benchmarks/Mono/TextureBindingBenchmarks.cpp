// Texture2D.SetPixels32 and Apply of a 512 x 512 texture from C# on the OpenGL device (surfaceless
// llvmpipe), next to the same bytes sent with glTexSubImage2D from C++ (goal: at most 1.5 times).
// The C# side adds the managed call, the readable test, the copy into the texture's pixel block and
// the upload preparation. Each iteration ends with glFinish. Both also run in turns inside one
// benchmark (time_ratio = C# / direct), for RGBA32 (the bytes as given) and ARGB32 (reordered):
//   build/Benchmarks/BenchMono --benchmark_filter=SetPixels32
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kSize = 512;
constexpr size_t kBytes = (size_t)kSize * kSize * 4;

GfxDeviceGL* OpenGLDevice()
{
    static GfxDeviceGL* s_Device = CreateOpenGLDevice();
    return s_Device;
}

// The OpenGL device as the engine's device for one benchmark.
class OpenGLDeviceScope
{
public:
    OpenGLDeviceScope() : m_Device(OpenGLDevice())
    {
        if (m_Device != nullptr)
            SetGfxDevice(m_Device);
    }
    ~OpenGLDeviceScope()
    {
        if (m_Device != nullptr)
            SetGfxDevice(nullptr);
    }
    bool Ready() const { return m_Device != nullptr; }

private:
    GfxDeviceGL* m_Device;
};

const std::vector<uint8_t>& Pixels()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(kBytes);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = (uint8_t)(i * 7 + (i >> 11));
        return p;
    }();
    return pixels;
}

// A script-made texture of the format, uploaded once, with its wrapper and a Color32 array of the
// pixels, both kept by GC handles while the benchmark runs.
struct ScriptTexture
{
    Texture2D* texture = nullptr;
    MonoMethod* method = nullptr;
    uint32_t wrapperHandle = 0;
    uint32_t colorsHandle = 0;

    explicit ScriptTexture(int format)
    {
        MonoManager* manager = GetMonoManagerPtr();
        CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        MonoClass* calls = manager != nullptr ? manager->FindClass("KavraBench", "TextureCalls") : nullptr;
        if (calls == nullptr || common == nullptr || common->color32 == nullptr)
            return;
        method = mono_class_get_method_from_name(calls, "SetPixels32AndApply", 2);
        texture = static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->CreateImage(kSize, kSize, format);
        texture->PostLoad(kPostLoadCreated);
        wrapperHandle = ScriptingGCHandleNew(GetOrCreateScriptingWrapper(texture));
        MonoArray* colors = CreateScriptingArray(common->color32, kSize * kSize);
        std::memcpy(GetScriptingArrayStart(colors), Pixels().data(), kBytes);
        colorsHandle = ScriptingGCHandleNew((MonoObject*)colors);
    }
    ~ScriptTexture()
    {
        ScriptingGCHandleFree(wrapperHandle);
        ScriptingGCHandleFree(colorsHandle);
        if (texture != nullptr)
            DeleteObjectInternal(texture);
    }
    bool Ready() const { return texture != nullptr && method != nullptr; }

    bool Run()
    {
        void* arguments[] = {ScriptingGCHandleGetTarget(wrapperHandle), ScriptingGCHandleGetTarget(colorsHandle)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        gGL.glFinish();
        return exception == nullptr;
    }
};

// A texture of the same size made directly, filled once; each upload replaces all its texels.
struct DirectTexture
{
    GLuint name = 0;
    DirectTexture()
    {
        gGL.glGenTextures(1, &name);
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glBindTexture(GL_TEXTURE_2D, name);
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels().data());
        gGL.glFinish();
    }
    ~DirectTexture()
    {
        gGL.glDeleteTextures(1, &name);
        GetGfxDevice().InvalidateState();
    }
    void Upload()
    {
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glBindTexture(GL_TEXTURE_2D, name);
        gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gGL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, Pixels().data());
        gGL.glFinish();
    }
};

void BM_SetPixels32AndApply_CSharp(benchmark::State& state)
{
    OpenGLDeviceScope scope;
    if (!scope.Ready())
        return state.SkipWithError("no OpenGL device");
    {
        ScriptTexture script((int)state.range(0));
        if (!script.Ready())
            return state.SkipWithError("the texture or the C# method is missing");
        for (auto _ : state)
            if (!script.Run())
                return state.SkipWithError("the C# call raised");
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_SetPixels32AndApply_CSharp)->Arg(kTexFormatRGBA32)->Arg(kTexFormatARGB32)->Unit(benchmark::kMicrosecond);

void BM_SetPixels32AndApply_DirectGLTexSubImage2D(benchmark::State& state)
{
    OpenGLDeviceScope scope;
    if (!scope.Ready())
        return state.SkipWithError("no OpenGL device");
    {
        DirectTexture direct;
        for (auto _ : state)
            direct.Upload();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kBytes);
}
BENCHMARK(BM_SetPixels32AndApply_DirectGLTexSubImage2D)->Unit(benchmark::kMicrosecond);

// Both one after the other in every iteration, so they see the same machine load.
void BM_SetPixels32AndApply_InTurnsWithDirectGL(benchmark::State& state)
{
    OpenGLDeviceScope scope;
    if (!scope.Ready())
        return state.SkipWithError("no OpenGL device");
    using Clock = std::chrono::steady_clock;
    double scriptSeconds = 0, directSeconds = 0;
    {
        ScriptTexture script((int)state.range(0));
        if (!script.Ready())
            return state.SkipWithError("the texture or the C# method is missing");
        DirectTexture direct;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            if (!script.Run())
                return state.SkipWithError("the C# call raised");
            const Clock::time_point middle = Clock::now();
            direct.Upload();
            const Clock::time_point end = Clock::now();
            scriptSeconds += std::chrono::duration<double>(middle - start).count();
            directSeconds += std::chrono::duration<double>(end - middle).count();
        }
    }
    const double n = (double)state.iterations();
    state.counters["csharp_us"] = scriptSeconds * 1e6 / n;
    state.counters["direct_us"] = directSeconds * 1e6 / n;
    state.counters["time_ratio"] = directSeconds > 0 ? scriptSeconds / directSeconds : 0.0;
}
BENCHMARK(BM_SetPixels32AndApply_InTurnsWithDirectGL)
    ->Arg(kTexFormatRGBA32)
    ->Arg(kTexFormatARGB32)
    ->Unit(benchmark::kMicrosecond);
} // namespace
