// 10,000 immediate sprite draws a frame on the OpenGL device (surfaceless llvmpipe), each copied
// into the dynamic vertex buffer with its colour bytes and drawn from it, against the same quads
// drawn with glDrawElements from a client array that already holds them (goal: at most 1.5 times).
// Both are also run in turns inside one benchmark (time_ratio = DrawSpriteRaw / direct):
//   build/Benchmarks/BenchTextures --benchmark_filter=Sprite
// Quads of a few pixels: the calls are measured, not the rasteriser.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "BenchOpenGLDevice.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kDrawCount = 10000;

struct SpriteScene
{
    Texture2D texture{kMemBaseObject, kCreateObjectDefault};
    Sprite sprite{kMemBaseObject, kCreateObjectDefault};
    VertexChannelBindings bindings;
    std::vector<uint8_t> vertices; // the quad as the dynamic buffer gets it
    std::vector<uint16_t> indices;
    ColorRGBAf tint{1.0f, 0.5f, 0.25f, 1.0f};

    SpriteScene()
    {
        texture.CreateImage(16, 16, kTexFormatRGBA32);
        // 4 pixels at 400 pixels per unit: a quad of 0.01 clip units, about 3 x 2 screen pixels.
        sprite.Initialize(&texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 400.0f, 0, 0);
        bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        bindings.Bind(kVertexChannelColor, kVertexTargetColor);
        bindings.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
        const SpriteRenderData data = sprite.GetDeviceRenderData();
        vertices.resize((size_t)data.vertexCount * 24);
        indices.resize(data.indexCount);
        uint8_t bytes[4];
        SpriteColorBytes(tint, false, bytes);
        ColorRGBA32 color;
        std::memcpy(&color, bytes, 4);
        data.TransformVertices(vertices.data(), indices.data(), nullptr, color);
    }
};

SpriteScene& Scene()
{
    static SpriteScene s_Scene;
    return s_Scene;
}

bool PrepareFrame()
{
    GfxDeviceGL* device = BenchOpenGLDevice();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    device->InvalidateState();
    device->SetViewport(0, 0, 640, 480);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetProjectionMatrix(identity);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    device->SetFFLighting(false, false, 0);
    const float clear[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    return true;
}

void DrawFrameThroughTheEngine()
{
    SpriteScene& scene = Scene();
    for (int i = 0; i < kDrawCount; ++i)
        DrawSpriteRaw(scene.bindings, scene.sprite, scene.tint);
    gGL.glFinish();
}

void DrawFrameDirectly()
{
    SpriteScene& scene = Scene();
    const uint8_t* v = scene.vertices.data();
    for (int i = 0; i < kDrawCount; ++i)
    {
        // The pointers are set per draw, as any client-array draw of fresh geometry does.
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glVertexPointer(3, GL_FLOAT, 24, v);
        gGL.glEnableClientState(GL_COLOR_ARRAY);
        gGL.glColorPointer(4, GL_UNSIGNED_BYTE, 24, v + 12);
        gGL.glClientActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glTexCoordPointer(2, GL_FLOAT, 24, v + 16);
        gGL.glDrawElements(GL_TRIANGLES, (GLsizei)scene.indices.size(), GL_UNSIGNED_SHORT, scene.indices.data());
    }
    gGL.glFinish();
}

void BM_SpriteDrawRawFrame(benchmark::State& state)
{
    if (!PrepareFrame())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
        DrawFrameThroughTheEngine();
    state.SetItemsProcessed(state.iterations() * kDrawCount);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_SpriteDrawRawFrame)->Unit(benchmark::kMillisecond);

void BM_SpriteDrawDirectGLFrame(benchmark::State& state)
{
    if (!PrepareFrame())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    BenchOpenGLDevice()->InvalidateState();
    for (auto _ : state)
        DrawFrameDirectly();
    state.SetItemsProcessed(state.iterations() * kDrawCount);
    BenchOpenGLDevice()->InvalidateState();
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_SpriteDrawDirectGLFrame)->Unit(benchmark::kMillisecond);

// Both in turns, so that both see the same machine load.
void BM_SpriteDrawRawVsDirectGL(benchmark::State& state)
{
    if (!PrepareFrame())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    double engine = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        DrawFrameThroughTheEngine();
        const auto t1 = std::chrono::steady_clock::now();
        BenchOpenGLDevice()->InvalidateState();
        DrawFrameDirectly();
        const auto t2 = std::chrono::steady_clock::now();
        BenchOpenGLDevice()->InvalidateState();
        engine += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["time_ratio"] = direct > 0.0 ? engine / direct : 0.0;
    state.counters["engine_ms"] = engine * 1000.0 / (double)state.iterations();
    state.counters["direct_ms"] = direct * 1000.0 / (double)state.iterations();
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_SpriteDrawRawVsDirectGL)->Unit(benchmark::kMillisecond);
} // namespace
