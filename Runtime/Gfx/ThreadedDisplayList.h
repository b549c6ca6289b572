#pragma once
// Objects of the device client that speak the command stream themselves: recorded display lists
// (replayed with their property-dependent values refreshed at every call) and the client's vertex
// buffers, which go straight to the real device's buffer or are written as commands.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/VBO.h"

class GfxDeviceClient;
class ThreadedCommandBuffer;

// A patch rewrites one value of the recorded bytes at every call: the program layer's record
// (kinds kPatchScalar 4 bytes, kPatchVector 16, kPatchMatrix 64, kPatchTexture and kPatchBuffer 4).
// Its value comes from the cached address of the value, else the property resolver's answer for
// the property, else the kind's default (zeros; identity matrix).
typedef GpuParamPatch DisplayListPatch;

// The resolver the shader layer installs: the address of the current value of a property of the
// kind, or null when the property has none. Without one, patches without a cached address play
// the default.
typedef const void* (*DisplayListPropertyResolver)(int32_t propertyID, int32_t kind);
void SetDisplayListPropertyResolver(DisplayListPropertyResolver resolver);
uint32_t GetDisplayListPatchSize(int32_t kind);

struct DisplayListPatchSet
{
    std::vector<uint8_t> bytes;
    std::vector<DisplayListPatch> patches[kPatchKindCount];

    bool HasPatches() const;
    // The current value of one patch into dest (size of its kind).
    static void ResolveValue(int32_t kind, const DisplayListPatch& patch, void* dest);
    // Current values into the recorded bytes (calling thread).
    void ApplyProperties();
    // Current values after the list's address in a command buffer, kind by kind in order.
    void WritePatchValues(ThreadedCommandBuffer& buffer) const;
    // Values written by WritePatchValues into the recorded bytes; false when the stream is short.
    bool ReadPatchValues(ThreadedCommandBuffer& buffer);
    // Appends size bytes at offset of source with the patches that lie inside them.
    void CopyRange(const DisplayListPatchSet& source, uint32_t offset, uint32_t size);
};

// What a recording context gathered, handed to the list that is made from it.
struct ClientCommandContext;

class DisplayList
{
public:
    virtual ~DisplayList() {}
    virtual void Call() = 0;
};

class ThreadedDisplayList : public DisplayList
{
public:
    ThreadedDisplayList(GfxDeviceClient& client, const uint8_t* bytes, uint32_t size, const ClientCommandContext& context);
    void Call() override;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // Deletes the list when the last reference goes.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    DisplayListPatchSet& GetPatchSet() { return m_Patches; }
    const uint8_t* GetBytes() const { return m_Patches.bytes.data(); }
    uint32_t GetSize() const { return (uint32_t)m_Patches.bytes.size(); }
    int32_t GetFogOffset() const { return m_FogOffset; }

private:
    ~ThreadedDisplayList() override;

    GfxDeviceClient& m_Client;
    std::atomic<int32_t> m_RefCount{1};
    DisplayListPatchSet m_Patches;
    DisplayListPatchSet m_FogPatches;
    bool m_ShaderStateKnown = false;
    bool m_ShaderActive[6] = {};
    int32_t m_FogOffset = -1;
    std::vector<ThreadedDisplayList*> m_HeldLists;
};

// The client's vertex buffer: direct calls on the real device's buffer, or commands naming the
// one-word cell that the worker fills with the device buffer.
class ForwardingVBO : public BufferedVBO
{
public:
    explicit ForwardingVBO(GfxDeviceClient& client);
    ~ForwardingVBO() override;

    void UpdateVertexData(const VertexUploadData& data) override;
    void UpdateIndexData(const IndexUploadData& data) override;
    // Direct calls hand both to the device buffer at once; commands carry the two uploads.
    void UpdateVertexAndIndexData(const VertexUploadData& vertices, const IndexUploadData& indices) override;
    void DrawVBO(const VertexChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                 int32_t primitive, uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawWithClientIndices(const VertexChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                               int32_t primitive, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                               uint32_t vertexCount) override;
    bool MapVertexStream(VertexStreamMapping& out, int32_t stream) override;
    void UnmapVertexStream(int32_t stream) override;
    bool VertexDataLost() const override;
    bool IndexDataLost() const override;
    void SetStreamUsage(int32_t stream, int32_t mode) override;
    void SetIndexUsageDynamic(bool dynamic) override;
    int32_t GetRuntimeMemorySize() const override;
    void FlagDynamicBuffersLost() override;
    void FlagBuffersLost() override;

    VBO** GetCell() const { return m_Cell; }

private:
    // The device buffer for direct calls (the worker's once it made it, while the client owns the device).
    VBO* Direct() const { return m_Cell != nullptr ? *m_Cell : nullptr; }

    GfxDeviceClient& m_Client;
    VBO** m_Cell;
    VBO* m_Direct = nullptr;
    uint32_t m_VertexDataSize = 0;
    uint32_t m_IndexDataSize = 0;
    bool m_VertexLost = false;
    bool m_IndexLost = false;
};

// The threaded client's dynamic buffer: chunks are filled on the main thread and sent whole.
class ForwardingDynamicVBO : public DynamicVBO
{
public:
    explicit ForwardingDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}
    void CommitChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const VertexChannelBindings& bindings) override;

private:
    GfxDeviceClient& m_Client;
    bool m_DrawPending = false;
};
