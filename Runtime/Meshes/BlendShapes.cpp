/*
 * Stores blend shape channels, checks them and adds their weighted vertex deltas to a copy of a
 * mesh's vertices. A channel names a run of consecutive frames, and the same index selects a
 * frame's shape and its full weight. ValidateBlendShapeData establishes the ranges and rising
 * weights that the apply functions rely on without checking, so it has to run before them on
 * unverified data. ApplyBlendShapes picks one or two frames per channel and passes them to
 * ApplyBlendShape.
 */
#include "Runtime/Meshes/BlendShapes.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GenericBinding.h"

namespace
{
// Weights at or below this count as off, for whole channels and for single frames.
constexpr float kMinimumWeight = 0.0001f;
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    fullWeights.clear();
    // Names are released while their channels still exist, as ValidateBlendShapeData also does
    // before erasing one.
    for (MeshBlendShapeChannel& channel : channels)
        channel.name.Release();
    channels.clear();
}

void BlendShapeData::AddChannel(const char* name, int32_t frameIndex, int32_t frameCount)
{
    MeshBlendShapeChannel& channel = channels.emplace_back();
    channel.name.Assign(name, kMemGeometry);
    // Stored so that lookup by hash need not touch the string. name must not be null, since strlen
    // reads it.
    channel.nameHash = BindingHash(name, strlen(name));
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

// Compares exactly and returns the first match, or -1 when there is none.
int32_t GetBlendShapeChannelIndex(const BlendShapeData& data, const char* name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
    {
        if (strcmp(data.channels[i].name.c_str(), name) == 0)
            return (int32_t)i;
    }
    return -1;
}

int32_t GetBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t nameHash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
    {
        // The hash alone decides; names are not compared, so the first channel with an equal hash
        // wins.
        if (data.channels[i].nameHash == nameHash)
            return (int32_t)i;
    }
    return -1;
}

const char* GetBlendShapeChannelName(const BlendShapeData& data, int32_t index)
{
    if (index < 0 || (size_t)index >= data.channels.size())
        return "";
    // The pointer comes from the channel's own name, so do not keep it across changes to the
    // channels.
    return data.channels[index].name.c_str();
}

bool ValidateBlendShapeData(BlendShapeData& data, uint32_t vertexCount, int32_t instanceID)
{
    bool valid = true;
    std::vector<bool> emptied(data.shapes.size(), false);
    for (size_t s = 0; s < data.shapes.size(); ++s)
    {
        MeshBlendShape& shape = data.shapes[s];
        // Summed in 64 bits so that two large values cannot wrap round and appear to fit. The loop
        // below runs only if the range fits, since it reads those records.
        bool bad = (uint64_t)shape.firstVertex + shape.vertexCount > data.vertices.size();
        for (uint32_t v = 0; !bad && v < shape.vertexCount; ++v)
            bad = data.vertices[shape.firstVertex + v].index >= vertexCount;
        if (bad)
        {
            ErrorStringObjectFormat(instanceID,
                                    "Blend shape frame %u names delta records or vertices outside the mesh (%u vertices); it is dropped",
                                    (unsigned)s, vertexCount);
            // Emptied in place rather than erased, because channels refer to frames by index and
            // removal would shift the later ones.
            shape = MeshBlendShape();
            emptied[s] = true;
            valid = false;
        }
    }
    // A usable frame needs both a shape and a full weight, so the shorter array sets the limit.
    const size_t frames = data.shapes.size() < data.fullWeights.size() ? data.shapes.size() : data.fullWeights.size();
    // Walking backwards lets an erase shift only channels already visited.
    for (size_t c = data.channels.size(); c-- > 0;)
    {
        const MeshBlendShapeChannel& channel = data.channels[c];
        bool bad = channel.frameIndex < 0 || channel.frameCount < 1 ||
                   (uint64_t)(uint32_t)channel.frameIndex + (uint32_t)channel.frameCount > frames;
        for (int32_t f = 0; !bad && f < channel.frameCount; ++f)
        {
            const float weight = data.fullWeights[channel.frameIndex + f];
            const float previous = f == 0 ? 0.0f : data.fullWeights[channel.frameIndex + f - 1];
            // Full weights must rise strictly from above zero: 50, 100 passes and 50, 50 fails.
            // ApplyBlendShapes divides by the first weight and by the gaps between them. The
            // negated comparison also rejects NaN.
            bad = emptied[channel.frameIndex + f] || !(weight > previous);
        }
        if (bad)
        {
            // Has to precede the release, as the message prints the name.
            ErrorStringObjectFormat(instanceID, "Blend shape '%s' has bad frames; it is dropped", channel.name.c_str());
            data.channels[c].name.Release();
            data.channels.erase(data.channels.begin() + (ptrdiff_t)c);
            valid = false;
        }
    }
    return valid;
}

namespace
{
// The offset is in bytes and must lead to three floats inside the vertex.
inline Vector3f& At(uint8_t* vertex, uint32_t offset)
{
    return *reinterpret_cast<Vector3f*>(vertex + offset);
}
}

void ApplyBlendShape(const MeshBlendShape& shape, const BlendShapeData& data, float weight,
                     const BlendShapeApplyInput& input, uint8_t* destination)
{
    // Written as a negation so that a NaN weight is skipped too.
    if (!(weight > kMinimumWeight))
        return;
    if (weight > 1.0f)
        weight = 1.0f;
    const BlendShapeVertex* deltas = data.vertices.data() + shape.firstVertex;
    const uint32_t count = shape.vertexCount;
    const uint32_t stride = input.stride;
    // One loop per kind, so that the inner loops test nothing.
    if (input.hasNormals && input.hasTangents && shape.hasNormals && shape.hasTangents)
    {
        const uint32_t n = input.normalOffset, t = input.tangentOffset;
        for (uint32_t i = 0; i < count; ++i)
        {
            const BlendShapeVertex& d = deltas[i];
            // d.index is used unchecked, so it must be below the destination's vertex count.
            uint8_t* v = destination + (size_t)stride * d.index;
            At(v, 0) += d.vertex * weight;
            At(v, n) += d.normal * weight;
            At(v, t) += d.tangent * weight;
        }
    }
    else if (input.hasNormals && shape.hasNormals)
    {
        const uint32_t n = input.normalOffset;
        for (uint32_t i = 0; i < count; ++i)
        {
            const BlendShapeVertex& d = deltas[i];
            uint8_t* v = destination + (size_t)stride * d.index;
            At(v, 0) += d.vertex * weight;
            At(v, n) += d.normal * weight;
        }
    }
    else
    {
        // Also taken when only one of mesh and shape has normals; position is read at offset 0 in
        // every kind.
        for (uint32_t i = 0; i < count; ++i)
        {
            const BlendShapeVertex& d = deltas[i];
            At(destination + (size_t)stride * d.index, 0) += d.vertex * weight;
        }
    }
}

void ApplyBlendShapes(const BlendShapeApplyInput& input, uint8_t* destination)
{
    // Deltas accumulate on this fresh copy, so destination must be as large as the source and not
    // overlap it.
    if (input.vertexCount != 0)
        memcpy(destination, input.vertices, (size_t)input.vertexCount * input.stride);
    const BlendShapeData& data = *input.data;
    // Channels beyond the supplied weights are left unapplied, and surplus weights are ignored.
    const uint32_t channelCount =
        input.channelCount < data.channels.size() ? input.channelCount : (uint32_t)data.channels.size();
    for (uint32_t c = 0; c < channelCount; ++c)
    {
        const float w = input.weights[c];
        if (!(w > kMinimumWeight))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[c];
        const float* full = data.fullWeights.data() + channel.frameIndex;
        const MeshBlendShape* frames = data.shapes.data() + channel.frameIndex;
        const int32_t last = channel.frameCount - 1;
        // Below the first frame the shape fades in from nothing: a weight of 25 against a full
        // weight of 50 applies half. A single-frame channel can exceed 1 here, which
        // ApplyBlendShape clamps.
        if (w < full[0] || last == 0)
        {
            ApplyBlendShape(frames[0], data, w / full[0], input, destination);
            continue;
        }
        int32_t j = 0;
        while (j < last && w > full[j + 1])
            ++j;
        if (j == last)
        {
            // Beyond the last frame's full weight: that frame, fully.
            ApplyBlendShape(frames[last], data, 1.0f, input, destination);
            continue;
        }
        // With full weights 50 and 100, a weight of 75 gives t = 0.5 and half of each frame. At
        // exactly 100, t is 1 and the first frame's zero share is skipped.
        const float t = (w - full[j]) / (full[j + 1] - full[j]);
        ApplyBlendShape(frames[j], data, 1.0f - t, input, destination);
        ApplyBlendShape(frames[j + 1], data, t, input, destination);
    }
}
