// Render state objects: finding an existing object (a hit) against making a new one (a miss), and
// setting an unchanged object (filtered, no GL call) against alternating two (GL calls).
#include <benchmark/benchmark.h>

#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GL/RenderStatesGL.h"

namespace
{
BlendStateDesc MakeBlend(int i)
{
    BlendStateDesc desc;
    desc.srcBlend = i % kBlendModeCount;
    desc.dstBlend = (i / kBlendModeCount) % kBlendModeCount;
    desc.alphaTest = (i / (kBlendModeCount * kBlendModeCount)) % kFuncCount;
    desc.renderTargetWriteMask = (uint32_t)(i / (kBlendModeCount * kBlendModeCount * kFuncCount)) % 16;
    return desc;
}

// A cache holding `range` distinct descriptions, looked up over and over.
void BM_CreateBlendStateHit(benchmark::State& state)
{
    RenderStatesGL states;
    const int count = (int)state.range(0);
    std::vector<BlendStateDesc> descs;
    for (int i = 0; i < count; ++i)
    {
        descs.push_back(MakeBlend(i));
        states.CreateBlendState(descs.back());
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(states.CreateBlendState(descs[i]));
        i = i + 1 == descs.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateBlendStateHit)->Arg(1)->Arg(64)->Arg(1024);

// Every description new: a fresh cache filled with `range` objects per iteration.
void BM_CreateBlendStateMiss(benchmark::State& state)
{
    const int count = (int)state.range(0);
    std::vector<BlendStateDesc> descs;
    for (int i = 0; i < count; ++i)
        descs.push_back(MakeBlend(i));
    for (auto _ : state)
    {
        RenderStatesGL states;
        for (const BlendStateDesc& desc : descs)
            benchmark::DoNotOptimize(states.CreateBlendState(desc));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateBlendStateMiss)->Arg(64)->Arg(1024);

GfxDeviceGL* Device()
{
    static GfxDeviceGL* device = CreateOpenGLDevice();
    return device;
}

// Setting the current object again: a pointer comparison.
void BM_SetBlendStateUnchanged(benchmark::State& state)
{
    GfxDeviceGL* device = Device();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const DeviceBlendState* blend = device->CreateBlendState(MakeBlend(5));
    device->SetBlendState(blend, 0.5f);
    for (auto _ : state)
        device->SetBlendState(blend, 0.5f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetBlendStateUnchanged);

// Alternating two objects that differ in factors and alpha test: the GL calls go out every time.
void BM_SetBlendStateAlternating(benchmark::State& state)
{
    GfxDeviceGL* device = Device();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const DeviceBlendState* a = device->CreateBlendState(MakeBlend(5 + kBlendModeCount * 10));
    const DeviceBlendState* b = device->CreateBlendState(MakeBlend(10 + kBlendModeCount * kBlendModeCount * 4));
    bool flip = false;
    for (auto _ : state)
    {
        device->SetBlendState(flip ? a : b, 0.5f);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetBlendStateAlternating);
} // namespace

namespace
{
// A pass's four states around target switches and clears, as a camera rendering into a texture
// and then to the screen does: the GL calls the state sets still issue are counted per switch.
void BM_StateSetsAcrossTargetSwitches(benchmark::State& state)
{
    GfxDeviceGL* device = Device();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const TextureID texture = device->CreateTextureID();
    SurfaceHandle target = device->CreateRenderColorSurface(texture, 64, 64, 1, 0, kTexDimension2D, 0, 0);
    SurfaceHandle depth = device->CreateRenderDepthSurface(0, 64, 64, 1, kTexDimension2D, 2, 0);
    SurfaceHandle back = device->GetBackBufferColorSurface();
    if (!target.IsValid() || !depth.IsValid())
    {
        state.SkipWithError("no render surfaces");
        return;
    }
    BlendStateDesc blendDesc;
    blendDesc.srcBlend = kBlendSrcAlpha;
    blendDesc.dstBlend = kBlendOneMinusSrcAlpha;
    blendDesc.renderTargetWriteMask = kColorWriteR | kColorWriteG | kColorWriteB;
    DepthStateDesc depthDesc;
    depthDesc.depthWrite = 0;
    RasterStateDesc rasterDesc;
    rasterDesc.cullMode = kCullFront;
    const DeviceBlendState* blend = device->CreateBlendState(blendDesc);
    const DeviceDepthState* depthState = device->CreateDepthState(depthDesc);
    const DeviceStencilState* stencil = device->CreateStencilState(StencilStateDesc());
    const DeviceRasterState* raster = device->CreateRasterState(rasterDesc);
    const float clear[4] = {0, 0, 0, 1};
    RenderStatesGL& states = device->GetRenderStatesGL();
    states.ResetCallCounts();
    for (auto _ : state)
    {
        for (int i = 0; i < 2; ++i)
        {
            device->SetRenderTargets(1, i == 0 ? &target : &back, i == 0 ? depth : device->GetBackBufferDepthSurface(),
                                     0, -1);
            device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
            device->SetBlendState(blend, 0.0f);
            device->SetDepthState(depthState);
            device->SetStencilState(stencil, 0);
            device->SetRasterState(raster);
        }
    }
    const RenderStateCallCounts& calls = states.GetCallCounts();
    const uint32_t total = calls.blend + calls.alphaTest + calls.colorMask + calls.depth + calls.stencil + calls.raster;
    state.counters["state_calls_per_switch"] = (double)total / (double)(state.iterations() * 2);
    state.SetItemsProcessed(state.iterations() * 2);
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
    device->DestroyRenderSurface(target);
    device->DestroyRenderSurface(depth);
}
BENCHMARK(BM_StateSetsAcrossTargetSwitches);
} // namespace
