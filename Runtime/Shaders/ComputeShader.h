#pragma once
// A compute shader asset: kernels compiled for the device, the constant buffers they share and the
// names through which scripts bind values, textures and buffers. The stored description becomes
// run-time state (device programs, one block of constant-buffer values, per-kernel binding tables)
// after loading and again after the graphics device is re-created.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The binding tables have this many slots; the dirty mask has a bit per constant buffer.
constexpr int kComputeShaderMaxSlots = 16;
// The largest constant buffer a device takes: 4096 four-component vectors.
constexpr int32_t kComputeShaderMaxConstantBufferSize = 65536;

struct ComputeShaderResource
{
    FastPropertyName name;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    dynamic_array<uint8_t> code = dynamic_array<uint8_t>(kMemDynamicArray);

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code", 1);
        transfer.Align();
    }
};

// One kernel's device program and binding tables.
struct ComputeKernelRuntime
{
    void* program;
    int32_t cbBindPoints[kComputeShaderMaxSlots]; // by constant-buffer index; -1 unused
    int32_t textureBindPoints[kComputeShaderMaxSlots];
    TextureID textures[kComputeShaderMaxSlots];
    uint32_t samplers[kComputeShaderMaxSlots]; // sampler << 16 | bind point
    int32_t inBufferBindPoints[kComputeShaderMaxSlots];
    int32_t inBuffers[kComputeShaderMaxSlots];
    uint32_t outBindPoints[kComputeShaderMaxSlots]; // bit 31: the slot holds a texture
    int32_t outBuffers[kComputeShaderMaxSlots];
    TextureID outTextures[kComputeShaderMaxSlots];
};

constexpr uint32_t kComputeOutputIsTexture = 0x80000000u;

class ComputeShader : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    KAVRA_DECLARE_SERIALIZE(ComputeShader)

public:
    ComputeShader(MemoryLabel label, ObjectCreationMode mode);
    ~ComputeShader() override;

    // Rebuilds the run-time state from the stored description.
    void PostLoad(int32_t mode) override;

    // Builds the run-time state; false (with an error, nothing built) for a description beyond the
    // tables' limits or with a negative constant-buffer size.
    bool CreateRuntimeData();
    // Safe when nothing is built.
    void DestroyRuntimeData();
    bool HasRuntimeData() const { return m_RuntimeBuilt; }

    // Index of the first kernel of that name; -1 for none.
    int FindKernel(FastPropertyName name) const;
    // The bytes at every parameter of that name, in buffer order; stops at the first that does not
    // fit its buffer (earlier writes stay).
    void SetValueParam(FastPropertyName name, int32_t byteSize, const void* source);
    void SetTexture(int kernelIndex, FastPropertyName name, TextureID texture);
    void SetBuffer(int kernelIndex, FastPropertyName name, int32_t bufferHandle);
    // Reports "Platform does not support compute shaders" on a device without compute shaders.
    void Dispatch(int kernelIndex, int32_t x, int32_t y, int32_t z);

    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    const std::vector<ComputeShaderKernel>& GetKernels() const { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<ComputeShaderCB>& GetConstantBuffers() const { return m_ConstantBuffers; }

    int GetRuntimeKernelCount() const { return m_RuntimeKernelCount; }
    const ComputeKernelRuntime& GetRuntimeKernel(int index) const { return m_RuntimeKernels[index]; }
    const uint8_t* GetConstantBufferData() const { return m_CBData; }
    int32_t GetConstantBufferDataSize() const { return m_CBDataSize; }
    uint32_t GetDirtyMask() const { return m_CBDirtyMask; }
    int32_t GetConstantBufferOffset(int index) const { return (int32_t)m_CBOffsets[index]; }

    // Every loaded compute shader, around a graphics device re-creation.
    static void DestroyAllRuntimeData();
    static void CreateAllRuntimeData();

private:
    bool CheckDescription() const;

    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;
    bool m_RuntimeBuilt = false;
    ComputeKernelRuntime* m_RuntimeKernels = nullptr;
    int m_RuntimeKernelCount = 0;
    uint8_t* m_CBData = nullptr;
    int32_t m_CBDataSize = 0;
    uint32_t m_CBDirtyMask = 0;
    uint32_t m_CBCount = 0; // constant buffers the run-time state was built for
    uint32_t m_CBOffsets[kComputeShaderMaxSlots] = {};
    uint32_t m_CBSizes[kComputeShaderMaxSlots] = {};
    intptr_t m_CBHandles[kComputeShaderMaxSlots] = {};
};

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Nothing here references objects.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Kernels, "kernels");
    transfer.Transfer(m_ConstantBuffers, "constantBuffers");
}

// Compute shaders and buffers released before a device re-creation and made again after it.
void InstallComputeShaderDeviceCallbacks();
// The ComputeShader and ComputeBuffer script calls.
void RegisterComputeShaderBindings();
