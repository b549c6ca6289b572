#pragma once
// The vertex channel model: the six source channels a mesh's vertex data holds, the shader inputs
// (targets) a pass reads, the record that binds one to the other, and the layout records a mesh
// hands to a vertex buffer.
#include <cstdint>

enum VertexChannel : int32_t
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal,
    kVertexChannelColor,
    kVertexChannelTexCoord0,
    kVertexChannelTexCoord1,
    kVertexChannelTangent,
    kVertexChannelCount
};

// The channel's bit in a channel mask.
constexpr uint32_t VertexChannelBit(int channel)
{
    return 1u << channel;
}

// Byte 3 of ChannelInfo.
enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16,
    kChannelFormatColor, // four unsigned bytes
    kChannelFormatByte,
};

// Shader inputs: 4 is a texture coordinate without a unit, 5-12 those of units 0-7, 13-28 the
// numbered vertex attributes 0-15.
enum VertexTarget : int32_t
{
    kVertexTargetNone = 0,
    kVertexTargetVertex,
    kVertexTargetColor,
    kVertexTargetNormal,
    kVertexTargetTexCoord,
    kVertexTargetTexCoord0,
    kVertexTargetTexCoord7 = kVertexTargetTexCoord0 + 7,
    kVertexTargetAttrib0,
    kVertexTargetAttrib15 = kVertexTargetAttrib0 + 15,
    kVertexTargetCount
};
static_assert(kVertexTargetCount == 29, "29 shader input targets");

enum PrimitiveKind : int32_t
{
    kPrimitiveKindTriangles = 0,
    kPrimitiveKindTriangleStrip,
    kPrimitiveKindQuads,
    kPrimitiveKindLines,
    kPrimitiveKindLineStrip,
    kPrimitiveKindPoints,
    kPrimitiveKindCount
};

int GetDefaultVertexChannelSize(int channel);
int GetDefaultVertexChannelDimension(int channel);
// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" in any ASCII case; -1 otherwise.
int GetVertexChannelFromName(const char* name);
// Primitives drawn from count indices of the kind (triangles n/3, strip n-2, quads n/4, lines n/2,
// line strip n-1, points n); never negative.
uint32_t CountPrimitives(int kind, uint32_t count);

// Which source channel feeds which shader input.
struct VertexChannelBindings
{
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0; // keeps a channel's bit after its target is unbound
    uint8_t sourceForTarget[kVertexTargetCount];
    // True while every bound target holds its canonical channel (position 1, normal 3, colour 2,
    // uv0 5, uv1 6, tangent 7).
    bool directMapping = true;

    VertexChannelBindings();
    void Bind(int channel, int target);
    void Unbind(int target);
    void RecomputeDirectlyWired();
    static bool IsCanonical(int channel, int target);
};

// One source channel in the vertex data; dimension 0: the channel is absent.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
    bool IsValid() const { return dimension != 0; }
};

enum { kMaxVertexStreams = 4 };

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;
    uint8_t dividerOp = 0;
    uint16_t frequency = 0;
};

// What a mesh hands to a buffer's UpdateVertexData.
struct VertexUploadData
{
    ChannelInfo channels[kVertexChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    const uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0;
    uint32_t vertexCount = 0;
};

// 16-bit indices (null: none) and a mask of the primitive kinds the sub-meshes use.
struct IndexUploadData
{
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    uint32_t primitiveKindMask = 0;
};

struct VertexStreamMapping
{
    uint8_t* buffer = nullptr; // the stream's first vertex
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
};
