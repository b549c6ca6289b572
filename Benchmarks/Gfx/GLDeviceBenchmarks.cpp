// 10,000 small draws with state changes between them, once through the OpenGL device and once as
// the same GL calls made directly, on the surfaceless llvmpipe context. Vertex buffers are not on
// the device yet: both sides draw through the immediate path (glBegin/glEnd).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"

namespace
{
// Compares the cost of many tiny draws issued through the device with the same draws issued as
// plain GL calls, and separately times state calls that change nothing. All benchmarks share one
// lazily created device and start from PrepareFrame, which resets and sets up the state they rely
// on. The two draw loops pick matrix, colour and scissor from the same DrawData by the same index
// arithmetic, so they must be changed together to stay comparable. Each iteration ends by
// finishing the rendering, inside the timed part.
constexpr int kDrawCount = 10000;

GfxDeviceGL* GetBenchDevice()
{
    // Runs once, on the first call. A failed creation is remembered as null too, so later
    // benchmarks skip without trying again.
    static GfxDeviceGL* s_Device = [] {
        GfxDeviceGL* device = CreateOpenGLDevice();
        if (device != nullptr)
            SetGfxDevice(device);
        return device;
    }();
    return s_Device;
}

struct DrawData
{
    Matrix4x4f view;
    Matrix4x4f worlds[8];
    float colors[4][4];
    int32_t scissors[2][4];
    float vertices[4][3];

    DrawData()
    {
        view.SetIdentity();
        for (int i = 0; i < 8; ++i)
        {
            worlds[i].SetIdentity();
            // Row 0, column 3 is the x translation: the eight positions run from -0.9 to 0.5 in
            // steps of 0.2.
            worlds[i].Get(0, 3) = -0.9f + 0.2f * (float)i;
            worlds[i].Get(1, 3) = -0.9f;
        }
        for (int i = 0; i < 4; ++i)
        {
            colors[i][0] = 0.25f * (float)i;
            colors[i][1] = 1.0f - 0.25f * (float)i;
            colors[i][2] = 0.5f;
            colors[i][3] = 1.0f;
        }
        // The left and right halves of the 640 x 480 viewport, as x, y, width, height.
        const int32_t s[2][4] = {{0, 0, 320, 480}, {320, 0, 320, 480}};
        memcpy(scissors, s, sizeof(s));
        // A quad of a few pixels: the benchmark measures the calls, not the rasteriser.
        const float v[4][3] = {{0, 0, 0}, {0.02f, 0, 0}, {0, 0.02f, 0}, {0.02f, 0.02f, 0}};
        memcpy(vertices, v, sizeof(v));
    }
};

void PrepareFrame(GfxDeviceGL& device, const DrawData& data)
{
    // Must come first: the direct benchmark changes GL state behind the device's back, so what the
    // device remembers from an earlier run may no longer hold.
    device.InvalidateState();
    device.SetViewport(0, 0, 640, 480);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(data.view);
    const float clear[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    device.SetScissorRect(0, 0, 640, 480);
}

void BM_DrawsThroughTheDevice(benchmark::State& state)
{
    GfxDeviceGL* device = GetBenchDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    DrawData data;
    PrepareFrame(*device, data);
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawCount; ++i)
        {
            // World changes every draw in a cycle of 8, colour in a cycle of 4, and the scissor
            // only after 8 draws. Draw 13 uses world 5, colour 1 and the right half, since 13 >> 3
            // is 1.
            device->SetWorldMatrix(data.worlds[i & 7]);
            device->SetColor(data.colors[i & 3]);
            const int32_t* s = data.scissors[(i >> 3) & 1];
            device->SetScissorRect(s[0], s[1], s[2], s[3]);
            device->SetFFLighting(false, false, 0); // redundant: filtered by the mirror
            device->ImmediateBegin(kPrimitiveTriangleStrip);
            for (const float* v : data.vertices)
                device->ImmediateVertex(v[0], v[1], v[2]);
            device->ImmediateEnd();
        }
        device->FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDrawCount);
}
BENCHMARK(BM_DrawsThroughTheDevice)->Unit(benchmark::kMillisecond);

void BM_DrawsWithDirectGLCalls(benchmark::State& state)
{
    GfxDeviceGL* device = GetBenchDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    DrawData data;
    PrepareFrame(*device, data);
    // Set once outside the loop, while the device loop asks for it per draw; the cost of filtering
    // that call therefore counts against the device only.
    gGL.glDisable(GL_LIGHTING);
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawCount; ++i)
        {
            // Loading the view and multiplying by the world gives view * world, so vertices pass
            // through the world matrix first. The loop sets no matrix mode and depends on the one
            // left by PrepareFrame.
            gGL.glLoadMatrixf(data.view.GetPtr());
            gGL.glMultMatrixf(data.worlds[i & 7].GetPtr());
            gGL.glColor4fv(data.colors[i & 3]);
            const int32_t* s = data.scissors[(i >> 3) & 1];
            gGL.glScissor(s[0], s[1], s[2], s[3]);
            gGL.glBegin(GL_TRIANGLE_STRIP);
            for (const float* v : data.vertices)
                gGL.glVertex3f(v[0], v[1], v[2]);
            gGL.glEnd();
        }
        // Blocks until GL has completed the draws, so the time includes their execution and not
        // just their submission.
        gGL.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawCount);
}
BENCHMARK(BM_DrawsWithDirectGLCalls)->Unit(benchmark::kMillisecond);

// Redundant state only: what the mirror saves when nothing changes.
void BM_RedundantStateThroughTheDevice(benchmark::State& state)
{
    GfxDeviceGL* device = GetBenchDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    DrawData data;
    PrepareFrame(*device, data);
    const float none[4] = {0, 0, 0, 0};
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.end = 10.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawCount; ++i)
        {
            // Every argument stays the same for the whole run, so only the first round can change
            // anything.
            device->SetFFLighting(true, false, 0);
            device->SetMaterial(none, data.colors[0], none, none, 0.5f);
            device->SetAmbient(data.colors[1]);
            device->EnableFog(fog);
            device->SetNormalizationBackface(2, false);
        }
        device->FinishRendering();
    }
    // The device is shared, so lighting and fog are switched off again for whichever benchmark
    // runs next.
    device->SetFFLighting(false, false, 0);
    device->DisableFog();
    // An item here is one round of five state calls, not a single call.
    state.SetItemsProcessed(state.iterations() * kDrawCount);
}
BENCHMARK(BM_RedundantStateThroughTheDevice)->Unit(benchmark::kMillisecond);
} // namespace
