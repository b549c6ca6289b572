#include "Runtime/Meshes/VertexWelding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
uint32_t FloatBits(float value)
{
    // -0 and +0 compare equal, so they must land in the same bucket.
    value += 0.0f;
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t HashPosition(const Vector3f& p)
{
    uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
    return h ^ (h >> 12) ^ (h >> 22);
}

bool SameSkin(const BoneInfluence& a, const BoneInfluence& b)
{
    for (int k = 0; k < 4; ++k)
    {
        if (!(std::fabs(a.weight[k] - b.weight[k]) < 1e-6f) || a.boneIndex[k] != b.boneIndex[k])
            return false;
    }
    return true;
}

template<class IndexType>
bool WeldVerticesImpl(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>* skin,
                      dynamic_array<IndexType>& indices, dynamic_array<IndexType>& remap)
{
    const size_t n = vertices.size();
    // Every vertex number, and the remap of it, must fit the index type; the chains use int32.
    const uint64_t maxVertices = std::min<uint64_t>((uint64_t)std::numeric_limits<IndexType>::max() + 1,
                                                    (uint64_t)std::numeric_limits<int32_t>::max());
    if (n > maxVertices)
    {
        ErrorStringFormat("WeldVertices: %zu vertices cannot be named by %d-bit indices", n,
                          (int)(sizeof(IndexType) * 8));
        remap.clear();
        return false;
    }
    const bool withSkin = skin != nullptr && !skin->empty();
    if (withSkin && skin->size() != n)
    {
        ErrorStringFormat("WeldVertices: %zu skin records for %zu vertices", (size_t)skin->size(), n);
        remap.clear();
        return false;
    }
    for (size_t k = 0; k < indices.size(); ++k)
    {
        if ((size_t)indices[k] >= n)
        {
            ErrorStringFormat("WeldVertices: index %u at %zu names no vertex (there are %zu)", (unsigned)indices[k], k,
                              n);
            remap.clear();
            return false;
        }
    }

    uint64_t bucketCount = 1;
    while (bucketCount < n)
        bucketCount <<= 1;
    const uint64_t mask = bucketCount - 1;

    const uint64_t blockBytes = (bucketCount + n) * sizeof(int32_t);
    int32_t* heads = (int32_t*)KAVRA_MALLOC_NULL(kMemTempAlloc, (size_t)blockBytes);
    if (heads == nullptr)
    {
        ErrorStringFormat("WeldVertices: no memory for the working block of %zu vertices", n);
        remap.clear();
        return false;
    }
    int32_t* links = heads + bucketCount;
    for (uint64_t b = 0; b < bucketCount; ++b)
        heads[b] = -1;

    remap.resize_uninitialized(n);
    if (remap.size() != n)
    {
        KAVRA_FREE(kMemTempAlloc, heads);
        remap.clear();
        return false;
    }
    Vector3f* positions = vertices.data();
    BoneInfluence* skinData = withSkin ? skin->data() : nullptr;

    size_t unique = 0;
    for (size_t j = 0; j < n; ++j)
    {
        const Vector3f p = positions[j];
        const uint32_t bucket = (uint32_t)(HashPosition(p) & mask);
        int32_t match = -1;
        for (int32_t u = heads[bucket]; u != -1; u = links[u])
        {
            // Float comparison: a NaN coordinate never matches.
            if (positions[u].x == p.x && positions[u].y == p.y && positions[u].z == p.z &&
                (skinData == nullptr || SameSkin(skinData[j], skinData[u])))
            {
                match = u;
                break;
            }
        }
        if (match != -1)
        {
            remap[j] = (IndexType)match;
            continue;
        }
        // The slot is never ahead of j, so no vertex still to be read is overwritten.
        remap[j] = (IndexType)unique;
        positions[unique] = p;
        if (skinData != nullptr)
            skinData[unique] = skinData[j];
        links[unique] = heads[bucket];
        heads[bucket] = (int32_t)unique;
        ++unique;
    }
    KAVRA_FREE(kMemTempAlloc, heads);

    if (unique == n)
        return false;

    vertices.resize_uninitialized(unique);
    if (withSkin)
        skin->resize_uninitialized(unique);
    for (size_t k = 0; k < indices.size(); ++k)
        indices[k] = remap[indices[k]];
    return true;
}
}

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& skin,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    return WeldVerticesImpl(vertices, &skin, indices, remap);
}

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    return WeldVerticesImpl<uint16_t>(vertices, nullptr, indices, remap);
}

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& skin,
                  dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    return WeldVerticesImpl(vertices, &skin, indices, remap);
}

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    return WeldVerticesImpl<uint32_t>(vertices, nullptr, indices, remap);
}
