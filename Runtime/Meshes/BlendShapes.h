#pragma once
// A mesh's blend shapes: named channels, each with one or more frames (shapes), each frame a sparse
// list of per-vertex deltas of position, normal and tangent. A renderer holds one weight per
// channel; before skinning the deltas of every channel with a noticeable weight are added to a copy
// of the vertices, blending between a channel's frames by its weight.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/ConstantString.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"

struct BlendShapeVertex
{
    Vector3f vertex;  // position delta
    Vector3f normal;  // normal delta
    Vector3f tangent; // delta of the tangent's x, y, z
    uint32_t index;   // the mesh vertex it changes
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash = 0; // CRC-32 of the name's bytes
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices = dynamic_array<BlendShapeVertex>(kMemDynamicArray);
    dynamic_array<MeshBlendShape> shapes = dynamic_array<MeshBlendShape>(kMemDynamicArray);
    std::vector<MeshBlendShapeChannel> channels;
    // One per shape: the channel weight at which that frame applies fully, increasing per channel.
    // (Parentheses: braces would make the label a first element.)
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemDynamicArray);

    // Frees the arrays and releases every name.
    void Clear();
    // Appends a channel named with an owned copy of the name; its frames must already be in shapes
    // and fullWeights.
    void AddChannel(const char* name, int32_t frameIndex, int32_t frameCount);
};

// The first channel of that name (byte for byte), or -1.
int32_t GetBlendShapeChannelIndex(const BlendShapeData& data, const char* name);
int32_t GetBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t nameHash);
// "" for an index outside the channels.
const char* GetBlendShapeChannelName(const BlendShapeData& data, int32_t index);

// Keeps only what can be applied to a mesh of vertexCount vertices: a frame whose vertex range lies
// outside the delta records or that names a vertex at or above the count is emptied, and a channel
// whose frame range lies outside the frames and weights, that has an emptied frame, or whose full
// weights do not rise from above 0 is dropped. Each drop is logged as an error for the object;
// returns false when anything was dropped.
bool ValidateBlendShapeData(BlendShapeData& data, uint32_t vertexCount, int32_t instanceID);

// The vertices a skinning job blends: positions at offset 0 of each vertex.
struct BlendShapeApplyInput
{
    const uint8_t* vertices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    uint32_t normalOffset = 0;
    uint32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    const float* weights = nullptr; // one per channel
    uint32_t channelCount = 0;
    const BlendShapeData* data = nullptr;
};

// Adds one frame's deltas times the weight (at most 1; 1e-4 or less changes nothing).
void ApplyBlendShape(const MeshBlendShape& shape, const BlendShapeData& data, float weight,
                     const BlendShapeApplyInput& input, uint8_t* destination);
// Copies the source vertices into the destination, then applies every channel by its weight. A
// weight beyond a channel's last full weight applies the last frame fully.
void ApplyBlendShapes(const BlendShapeApplyInput& input, uint8_t* destination);
