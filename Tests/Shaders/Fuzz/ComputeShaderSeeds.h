#pragma once
// ComputeShader objects written by the data writer: two kernels over three constant buffers with
// textures, samplers, input buffers and output slots, in every byte order, with and without type
// trees; shared by the compute tests and the fuzz target's seed writer.
#include <string>
#include <vector>

#include "Runtime/Shaders/ComputeShader.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace ComputeShaderSeeds
{
struct Seed
{
    const char* name;
    bool bigEndian;
    bool typeTrees;
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"little", false, false}, {"little-trees", false, true}, {"big", true, false}, {"big-trees", true, true}};
    return seeds;
}

inline ComputeShaderResource Resource(const char* name, int32_t bindPoint)
{
    ComputeShaderResource resource;
    resource.name.Init(name);
    resource.bindPoint = bindPoint;
    return resource;
}

inline ComputeShaderParam Param(const char* name, int32_t offset, int32_t type = 0)
{
    ComputeShaderParam param;
    param.name.Init(name);
    param.offset = offset;
    param.type = type;
    param.arraySize = 1;
    param.rowCount = 1;
    param.colCount = 4;
    return param;
}

// "Main" reads buffers "Globals" and "PerPass"; "Blur" reads "PerPass" and "Extra" and names a
// buffer the shader does not have. "Scale" lives in both "Globals" and "Extra"; "Tint" is 8 bytes
// below the end of "PerPass".
inline void Configure(ComputeShader& shader)
{
    shader.SetName("Sample");
    ComputeShaderCB globals;
    globals.name.Init("Globals");
    globals.byteSize = 32;
    globals.params = {Param("Scale", 0, 1), Param("Offset", 16, 2)};
    ComputeShaderCB perPass;
    perPass.name.Init("PerPass");
    perPass.byteSize = 24;
    perPass.params = {Param("Time", 0), Param("Tint", 16, 3)};
    ComputeShaderCB extra;
    extra.name.Init("Extra");
    extra.byteSize = 16;
    extra.params = {Param("Scale", 4)};
    shader.GetConstantBuffers() = {globals, perPass, extra};

    ComputeShaderKernel main;
    main.name.Init("Main");
    main.cbs = {Resource("Globals", 0), Resource("PerPass", 1)};
    main.textures = {Resource("Source", 0), Resource("Result", 3)};
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 2;
    sampler.bindPoint = 5;
    main.builtinSamplers = {sampler};
    main.inBuffers = {Resource("Points", 1), Resource("Weights", 2)};
    main.outBuffers = {Resource("Result", 0), Resource("Counts", 1)};
    const uint8_t code[] = {0xde, 0xad, 0xbe, 0xef, 0x01};
    main.code.assign(code, code + sizeof(code));

    ComputeShaderKernel blur;
    blur.name.Init("Blur");
    blur.cbs = {Resource("PerPass", 2), Resource("Missing", 7), Resource("Extra", 4)};
    blur.inBuffers = {Resource("Points", 0)};
    blur.outBuffers = {Resource("Result", 6)};
    shader.GetKernels() = {main, blur};
}

inline SerializedFileWriterOptions Options(const Seed& seed)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    return options;
}

inline bool WriteShader(const std::string& path, const Seed& seed, ComputeShader& shader)
{
    SerializedFileWriter writer(Options(seed));
    return writer.AddObject(1, ClassID_ComputeShader, shader) && writer.WriteToFile(path);
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    ComputeShader shader(kMemBaseObject, kCreateObjectDefault);
    Configure(shader);
    return WriteShader(path, seed, shader);
}
} // namespace ComputeShaderSeeds
