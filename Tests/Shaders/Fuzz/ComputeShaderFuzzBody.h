#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every ComputeShader it lists
// through whichever reader the file asks for, builds its run-time data (refused past the tables'
// limits or for negative sizes), then finds its kernels, writes values, binds textures and buffers
// and dispatches every kernel on the null device, with and without compute support. Nothing may
// crash or write outside the constant-buffer block or the tables.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Support/FuzzSerializedObjects.h"

namespace ComputeShaderFuzz
{
struct Outcome
{
    int shaders = 0;       // ComputeShader objects read
    int built = 0;         // ... whose run-time data was built
    uint32_t checksum = 0; // keeps the answers alive
};

inline void Exercise(ComputeShader& shader, Outcome& outcome)
{
    shader.PostLoad(kPostLoadReadOnMainThread);
    ++outcome.shaders;
    if (!shader.HasRuntimeData())
        return;
    ++outcome.built;
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const ComputeShaderCB& cb : shader.GetConstantBuffers())
        for (const ComputeShaderParam& param : cb.params)
        {
            shader.SetValueParam(param.name, 4, values);
            shader.SetValueParam(param.name, 16, values);
            shader.SetValueParam(param.name, 32, values);
        }
    const int kernels = (int)shader.GetKernels().size();
    for (int k = -1; k <= kernels; ++k)
    {
        if (k >= 0 && k < kernels)
        {
            const ComputeShaderKernel& kernel = shader.GetKernels()[(size_t)k];
            outcome.checksum += (uint32_t)shader.FindKernel(kernel.name);
            for (const ComputeShaderResource& r : kernel.textures)
                shader.SetTexture(k, r.name, 11);
            for (const ComputeShaderResource& r : kernel.outBuffers)
            {
                shader.SetTexture(k, r.name, 12);
                shader.SetBuffer(k, r.name, 3);
            }
            for (const ComputeShaderResource& r : kernel.inBuffers)
                shader.SetBuffer(k, r.name, 4);
        }
        for (bool compute : {false, true})
        {
            GetGraphicsCaps().supportsComputeShaders = compute;
            shader.Dispatch(k, 1, 2, 3);
        }
    }
    outcome.checksum += shader.GetDirtyMask();
    // Around a device re-creation.
    shader.DestroyRuntimeData();
    shader.CreateRuntimeData();
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedCompute = caps.supportsComputeShaders;
    FuzzSerializedFile file(data, size);
    file.ReadEach<ComputeShader>(ClassID_ComputeShader, "ComputeShader",
                                 [&](ComputeShader& shader) { Exercise(shader, outcome); });
    caps.supportsComputeShaders = savedCompute;
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace ComputeShaderFuzz
