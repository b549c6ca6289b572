// Texture2D::Apply of a 2048 x 2048 RGBA32 texture on the OpenGL device (surfaceless llvmpipe)
// against glTexImage2D of the same bytes made directly (goal: at most 1.2 times). Apply adds the
// upload preparation, the device's checks and name mapping and the sampler settings. Both are also
// run in turns inside one benchmark (time_ratio = Apply / direct):
//   build/Benchmarks/BenchTextures --benchmark_filter=Apply
// The OpenGL device is installed only while these run; the other benchmarks keep the null device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "BenchOpenGLDevice.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kApplySize = 2048;

GfxDeviceGL* OpenGLDevice()
{
    return BenchOpenGLDevice();
}

// The OpenGL device as the engine's device for one benchmark, room for the texture in the memory
// the device's fit allows.
class OpenGLDeviceScope
{
public:
    OpenGLDeviceScope() : m_Device(OpenGLDevice())
    {
        if (m_Device == nullptr)
            return;
        SetGfxDevice(m_Device);
        GetGraphicsCaps().graphicsMemorySize = 1024.0f;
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
        std::vector<uint8_t> p((size_t)kApplySize * kApplySize * 4);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = (uint8_t)(i * 7 + (i >> 13));
        return p;
    }();
    return pixels;
}

// A texture holding the pixels, uploaded once (the first upload creates the device storage).
void MakeTexture(Texture2D& texture)
{
    texture.CreateImage(kApplySize, kApplySize, kTexFormatRGBA32);
    std::memcpy(texture.GetRawImageData(), Pixels().data(), Pixels().size());
    texture.Apply(false, false);
    gGL.glFinish();
}

void UploadDirectly(GLuint name)
{
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGL.glBindTexture(GL_TEXTURE_2D, name);
    gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kApplySize, kApplySize, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels().data());
    gGL.glFinish();
}

void BM_Texture2DApply(benchmark::State& state)
{
    OpenGLDeviceScope scope;
    if (!scope.Ready())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    {
        Texture2D texture;
        MakeTexture(texture);
        for (auto _ : state)
        {
            texture.Apply(false, false);
            gGL.glFinish();
        }
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)Pixels().size());
}
BENCHMARK(BM_Texture2DApply)->Unit(benchmark::kMillisecond);

void BM_Texture2DApply_DirectGLTexImage2D(benchmark::State& state)
{
    OpenGLDeviceScope scope;
    if (!scope.Ready())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    GLuint name = 0;
    gGL.glGenTextures(1, &name);
    UploadDirectly(name);
    for (auto _ : state)
        UploadDirectly(name);
    gGL.glDeleteTextures(1, &name);
    GetGfxDevice().InvalidateState();
    state.SetBytesProcessed(state.iterations() * (int64_t)Pixels().size());
}
BENCHMARK(BM_Texture2DApply_DirectGLTexImage2D)->Unit(benchmark::kMillisecond);

// Apply and the direct upload one after the other in every iteration, so both see the same load.
void BM_Texture2DApply_InTurnsWithDirectGL(benchmark::State& state)
{
    OpenGLDeviceScope scope;
    if (!scope.Ready())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double applySeconds = 0, directSeconds = 0;
    {
        Texture2D texture;
        MakeTexture(texture);
        GLuint name = 0;
        gGL.glGenTextures(1, &name);
        UploadDirectly(name);
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            texture.Apply(false, false);
            gGL.glFinish();
            const Clock::time_point middle = Clock::now();
            UploadDirectly(name);
            const Clock::time_point end = Clock::now();
            applySeconds += std::chrono::duration<double>(middle - start).count();
            directSeconds += std::chrono::duration<double>(end - middle).count();
        }
        gGL.glDeleteTextures(1, &name);
        GetGfxDevice().InvalidateState();
    }
    const double n = (double)state.iterations();
    state.counters["apply_ms"] = applySeconds * 1000.0 / n;
    state.counters["direct_ms"] = directSeconds * 1000.0 / n;
    state.counters["time_ratio"] = directSeconds > 0 ? applySeconds / directSeconds : 0.0;
}
BENCHMARK(BM_Texture2DApply_InTurnsWithDirectGL)->Unit(benchmark::kMillisecond);
} // namespace
