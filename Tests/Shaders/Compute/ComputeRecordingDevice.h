/*
 * Calls that would reach a GPU become entries in public vectors, so a test drives a shader or
 * buffer and then compares what arrived, in order. The constructor installs the object and the
 * destructor removes it, so releases that a test wants to see have to happen while it is alive.
 * Arrays passed to an upload or bind are copied during the call, because the caller may reuse
 * them. Handles are small predictable numbers instead of addresses, which lets expected values be
 * written as literals.
 */
#pragma once
// A null device that hands out compute programs and constant buffers and records every compute
// call: what a dispatch uploads, binds and runs, and what buffers create, move and copy.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"

class ComputeRecordingDevice : public GfxNullDevice
{
public:
    // One upload call. The handles, sizes, offsets and bind points run in parallel with `count`
    // entries each, while `data` is the single block that the offsets point into.
    struct Upload
    {
        uint32_t count, dirtyMask;
        std::vector<intptr_t> handles;
        std::vector<uint8_t> data;
        std::vector<uint32_t> sizes, offsets;
        std::vector<int32_t> bindPoints;
    };
    // One bind call. The three output lists share a length: slot i has a buffer, a texture and a
    // bind point, and the bind point's kComputeOutputIsTexture bit tells which of the two applies.
    struct Bind
    {
        std::vector<TextureID> textures;
        std::vector<int32_t> textureBindPoints;
        std::vector<uint32_t> samplers;
        std::vector<int32_t> inBuffers, inBindPoints, outBuffers;
        std::vector<TextureID> outTextures;
        std::vector<uint32_t> outBindPoints;
    };

    // Installed as the engine's device with compute support as asked, until destroyed.
    explicit ComputeRecordingDevice(bool compute = true)
    {
        // Read before it is overwritten: the capabilities are global and outlast this device.
        m_SavedCompute = GetGraphicsCaps().supportsComputeShaders;
        GetGraphicsCaps().supportsComputeShaders = compute;
        SetGfxDevice(this);
    }
    ~ComputeRecordingDevice() override
    {
        // No earlier device is put back, so these objects are used one at a time.
        SetGfxDevice(nullptr);
        GetGraphicsCaps().supportsComputeShaders = m_SavedCompute;
    }

    void* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // Built with an explicit length, so zero bytes inside the code are kept.
        programs.push_back(std::string((const char*)code, size));
        // The size after the push makes handles start at 1, leaving null free to mean no program.
        return (void*)(intptr_t)programs.size();
    }
    void DestroyComputeProgram(void*& program) override
    {
        ++destroyedPrograms;
        program = nullptr;
    }
    void CreateComputeParamBuffers(uint32_t count, const uint32_t* sizes, intptr_t* out) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Incremented before use, so the first handle is 101. Numbers are not reused after a
            // destroy, which makes rebuilt buffers distinguishable from the old ones.
            out[i] = ++m_NextParamBuffer;
            paramBufferSizes.push_back(sizes[i]);
        }
    }
    void DestroyComputeParamBuffers(uint32_t count, intptr_t* buffers) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Recorded before the caller's entry is zeroed on the next step.
            destroyedParamBuffers.push_back(buffers[i]);
            buffers[i] = 0;
        }
    }
    void UploadComputeParamBuffers(uint32_t count, const intptr_t* buffers, uint32_t dirtyMask, size_t dataSize,
                                   const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                   const int32_t* bindPoints) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // A count of zero gives empty lists but still adds an entry, so an upload without buffers
        // stays visible.
        uploads.push_back({count, dirtyMask, std::vector<intptr_t>(buffers, buffers + count),
                           std::vector<uint8_t>(bytes, bytes + dataSize), std::vector<uint32_t>(sizes, sizes + count),
                           std::vector<uint32_t>(offsets, offsets + count),
                           std::vector<int32_t>(bindPoints, bindPoints + count)});
    }
    void BindComputeResources(uint32_t textureCount, const TextureID* textures, const int32_t* textureBindPoints,
                              uint32_t samplerCount, const uint32_t* samplers, uint32_t inCount, const int32_t* inBuffers,
                              const int32_t* inBindPoints, uint32_t outCount, const int32_t* outBuffers,
                              const TextureID* outTextures, const uint32_t* outBindPoints) override
    {
        binds.push_back({{textures, textures + textureCount},
                         {textureBindPoints, textureBindPoints + textureCount},
                         {samplers, samplers + samplerCount},
                         {inBuffers, inBuffers + inCount},
                         {inBindPoints, inBindPoints + inCount},
                         {outBuffers, outBuffers + outCount},
                         {outTextures, outTextures + outCount},
                         {outBindPoints, outBindPoints + outCount}});
    }
    void DispatchCompute(void* program, int32_t x, int32_t y, int32_t z) override
    {
        dispatches.push_back(std::to_string((intptr_t)program) + ":" + std::to_string(x) + "," + std::to_string(y) +
                             "," + std::to_string(z));
    }
    void CreateComputeBuffer(int32_t id, size_t count, size_t stride, uint32_t flags) override
    {
        buffers.push_back("create " + std::to_string(id) + " " + std::to_string(count) + "x" + std::to_string(stride) +
                          " " + std::to_string(flags));
    }
    void DestroyComputeBuffer(int32_t id) override { buffers.push_back("destroy " + std::to_string(id)); }
    void SetComputeBufferData(int32_t id, const void*, size_t size) override
    {
        // Only the size is kept, not the bytes.
        buffers.push_back("set " + std::to_string(id) + " " + std::to_string(size));
    }
    void GetComputeBufferData(int32_t id, void* dest, size_t size) override
    {
        // A fixed non-zero fill, unrelated to any data set earlier. A size of zero leaves the
        // destination untouched.
        memset(dest, 0x5a, size);
        buffers.push_back("get " + std::to_string(id) + " " + std::to_string(size));
    }
    void CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset) override
    {
        buffers.push_back("copy " + std::to_string(source) + " " + std::to_string(destination) + " " +
                          std::to_string(offset));
    }

    std::vector<std::string> programs;
    int destroyedPrograms = 0;
    std::vector<uint32_t> paramBufferSizes;
    std::vector<intptr_t> destroyedParamBuffers;
    std::vector<Upload> uploads;
    std::vector<Bind> binds;
    std::vector<std::string> dispatches;
    // Creates, destroys, sets, gets and copies share one list so that their relative order can be
    // checked.
    std::vector<std::string> buffers;

private:
    intptr_t m_NextParamBuffer = 100;
    bool m_SavedCompute = false;
};
