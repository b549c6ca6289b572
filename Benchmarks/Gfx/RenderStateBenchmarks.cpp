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
