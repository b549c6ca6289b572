#pragma once
// The OpenGL vertex buffer: one array buffer for the vertex streams and one element buffer for the
// 16-bit indices (a static buffer's first upload puts both in one buffer, the indices behind the
// vertices), client-array and vertex-attribute setup from the channel bindings, and indexed drawing
// in chunks a driver accepts.
#include <cstdint>

#include "Runtime/Gfx/VBO.h"

struct DeviceFrameStats;

// The device's mirror of buffer bindings and of which client arrays and vertex attributes are on,
// so that binds and enables are issued only on change.
class VertexArrayStateGL
{
public:
    enum
    {
        kMaxTexCoordUnits = 8,
        kMaxVertexAttributes = 16,
        kUnknown = 255
    };

    VertexArrayStateGL() { Invalidate(); }
    // Texture-coordinate sets the driver has; more than one selects the client unit before each.
    void SetTexCoordUnitCount(int count) { m_TexCoordUnits = count < 1 ? 1 : (count > kMaxTexCoordUnits ? kMaxTexCoordUnits : count); }
    int GetTexCoordUnitCount() const { return m_TexCoordUnits; }

    void BindArrayBuffer(uint32_t buffer);
    void BindElementBuffer(uint32_t buffer);
    // A deleted buffer that is a remembered binding is forgotten.
    void ForgetBuffer(uint32_t buffer);
    uint32_t GetBoundArrayBuffer() const { return m_ArrayBuffer; }
    uint32_t GetBoundElementBuffer() const { return m_ElementBuffer; }

    // Enables exactly the targets in the mask (bit t for target t): first disables what is on and
    // not wanted, then enables what is wanted and not on.
    void ApplyTargetMask(uint32_t targetMask);
    // Bindings unknown, every enable flag unknown (255).
    void Invalidate();
    // GL enable and bind calls issued, for the tests.
    uint32_t GetCallCount() const { return m_Calls; }
    // Draws with the colour array on leave GL's current colour undefined: a mirror of that colour
    // holds while the array is known off and this count has not moved since the mirror was taken.
    uint32_t GetColorArrayChanges() const { return m_ColorArrayChanges; }
    bool IsColorArrayOff() const { return m_Enabled[kVertexTargetColor] == 0; }
    // Turns the colour array off (a known state after an invalidation).
    void DisableColorArray() { SetArrayEnabled(kVertexTargetColor, false); }

    // Whether the target's array already points where asked: the same array buffer (bound now and
    // known) and the same size, type, stride and address. A pointer call each draw is costly for the
    // driver even when nothing changes. RememberPointer records one that was just set.
    bool HasPointer(int target, int size, uint32_t type, int stride, const void* pointer) const;
    void RememberPointer(int target, int size, uint32_t type, int stride, const void* pointer);

private:
    struct PointerRecord
    {
        const void* pointer = nullptr;
        uint32_t buffer = 0;
        uint32_t type = 0;
        int32_t size = 0;
        int32_t stride = 0;
        bool known = false;
    };
    void SetArrayEnabled(int target, bool on);

    uint32_t m_ArrayBuffer;
    uint32_t m_ElementBuffer;
    bool m_ArrayBufferKnown;
    bool m_ElementBufferKnown;
    int m_TexCoordUnits = 1;
    uint8_t m_Enabled[32]; // per target: 0 off, 1 on, 255 unknown
    PointerRecord m_Pointers[32];
    uint32_t m_Calls = 0;
    uint32_t m_ColorArrayChanges = 0;
};

// What a buffer needs of its device.
struct VertexBufferContextGL
{
    VertexArrayStateGL* arrays = nullptr;
    DeviceFrameStats* stats = nullptr; // counted while it collects
    // The device's per-draw parameters, applied after the arrays are set up.
    void (*applyPerDrawParams)(void* device) = nullptr;
    void* device = nullptr;
    bool hasFlushBufferRange = false; // GL_APPLE_flush_buffer_range
};

// Where one source channel's data lie for the driver: GL component type (0 when the buffer lacks
// the channel), component count, stride, and address (an offset while an array buffer is bound).
struct ChannelPointerGL
{
    uint32_t type = 0;
    int32_t size = 0;
    int32_t stride = 0;
    const void* pointer = nullptr;
};

// The fixed-function and vertex-attribute pointer set-up both buffer kinds share: sets the pointer
// of every bound target whose channel is present and returns the mask of targets set (to enable).
uint32_t SetupVertexPointersGL(VertexArrayStateGL& arrays, const VertexChannelBindings& bindings,
                               const ChannelPointerGL (&channels)[kVertexChannelCount]);

// Indices one glDrawElements call draws at most.
enum { kMaxIndicesPerDrawCall = 63000 };

class VBOGL : public VBO
{
public:
    explicit VBOGL(const VertexBufferContextGL& context);
    ~VBOGL() override;

    // The data are checked against their layout before anything reaches the driver; a bad upload
    // is logged and leaves the buffer as it was. Draws whose indices name vertices the buffer does
    // not hold are refused (logged once per buffer).
    void UpdateVertexData(const VertexUploadData& data) override;
    void UpdateIndexData(const IndexUploadData& data) override;
    // A fresh static buffer takes both in one driver buffer: the driver's allocation per buffer
    // costs more than copying the indices. Otherwise as the two calls.
    void UpdateVertexAndIndexData(const VertexUploadData& vertices, const IndexUploadData& indices) override;
    void DrawVBO(const VertexChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount, int32_t primitive,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawWithClientIndices(const VertexChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                               int32_t primitive, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd,
                               uint32_t vertexCount) override;
    bool MapVertexStream(VertexStreamMapping& out, int32_t stream) override;
    void UnmapVertexStream(int32_t stream) override;
    bool VertexDataLost() const override { return false; }
    int32_t GetRuntimeMemorySize() const override { return (int32_t)(m_VertexDataSize + m_IndexDataSize); }

    uint32_t GetVertexBufferName() const { return m_VertexBuffer; }
    uint32_t GetIndexBufferName() const { return m_IndexBuffer; }
    uint32_t GetVertexDataSize() const { return m_VertexDataSize; }
    uint32_t GetIndexDataSize() const { return m_IndexDataSize; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    // Where the indices start in the index buffer (non-zero when they share the vertices' buffer).
    uint32_t GetIndexDataOffset() const { return m_IndexOffset; }

    // The (first index, count) pairs one indexed draw is split into: strips continue two indices
    // before the previous chunk's end, line strips one; other kinds right after it. Writes at most
    // maxChunks pairs and returns how many the draw needs.
    static uint32_t SplitIndexedDraw(int32_t primitive, uint32_t indexCount, uint32_t* firsts, uint32_t* counts,
                                     uint32_t maxChunks);

private:
    // Sets the array pointers of the bound targets whose channel the buffer holds (offsets into the
    // array buffer). Returns the mask of targets set.
    uint32_t SetupVertexArrays(const VertexChannelBindings& bindings);
    void DrawIndexed(const VertexChannelBindings& bindings, const uint8_t* indexBase, uint32_t indexCount,
                     int32_t primitive, uint32_t vertexCount);
    // The vertices and indices live in one buffer.
    bool SharesBuffer() const { return m_VertexBuffer != 0 && m_VertexBuffer == m_IndexBuffer; }
    // Stores channels and streams of an upload that passed the checks (false: logged, unchanged).
    bool AcceptVertexUpload(const VertexUploadData& data);
    // Sizes, stats and the index range of an index upload that reached the driver.
    void FinishIndexUpload(const IndexUploadData& data, uint32_t size);

    VertexBufferContextGL m_Context;
    uint32_t m_VertexCount = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    uint32_t m_VertexDataSize = 0;
    uint32_t m_IndexDataSize = 0;
    uint32_t m_IndexOffset = 0;
    // The largest index uploaded: a draw is refused while it names a vertex the buffer lacks.
    uint32_t m_MaxIndex = 0;
    bool m_ReportedBadIndices = false;
};
