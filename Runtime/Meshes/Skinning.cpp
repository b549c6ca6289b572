/*
 * Deforms one mesh on the CPU from a job record: blend shapes go into a temporary vertex buffer,
 * and the result is then skinned by weighted sums of palette matrices. A vector kernel is looked
 * up by bone count and channels; where none fits, templated scalar loops take over. The vector
 * path runs its kernel over all vertices but the last and passes that one through padded copies.
 * No state is kept between calls: everything arrives in the job record.
 */
#include "Runtime/Meshes/Skinning.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/BoneInfluence.h"
#include "Runtime/Meshes/SkinningKernels.h"

namespace
{
// Room for a vertex of any layout a kernel might see plus the 16-byte read past its channels.
constexpr int32_t kLastVertexStackBytes = 128;

// Skins vertex vertexCount - 1 alone, running the kernel with a count of 1 on padded copies. Needs
// at least one vertex and a bone count SelectSkinKernel accepted, since SkinInfluenceSize answers
// 0 for others.
void SkinLastVertex(SkinKernel kernel, const SkinningJob& job)
{
    const int32_t last = job.vertexCount - 1;
    const int32_t influenceSize = SkinInfluenceSize(job.bonesPerVertex);
    const uint8_t* source = job.source + (size_t)last * job.sourceStride;
    uint8_t* destination = job.destination + (size_t)last * job.destinationStride;
    // With 10 vertices of 4 bones the last record starts at 9 * 32 = 288 bytes.
    const uint8_t* influence = static_cast<const uint8_t*>(job.influences) + (size_t)last * influenceSize;
    // Wide enough for either stride and the kernel's reads (up to byte 40); zeroed so that bytes a
    // short stride does not cover read as zero.
    const int32_t need = std::max(std::max(job.sourceStride, job.destinationStride), 40) + 16;
    alignas(16) uint8_t stackIn[kLastVertexStackBytes];
    alignas(16) uint8_t stackOut[kLastVertexStackBytes];
    uint8_t* in = stackIn;
    uint8_t* out = stackOut;
    uint8_t* heap = nullptr;
    // Strides of 48 need 48 + 16 = 64 bytes and stay on the stack; a stride of 120 needs 136 and
    // takes one heap block of 272, input half first.
    if (need > kLastVertexStackBytes)
    {
        heap = static_cast<uint8_t*>(KAVRA_MALLOC(kMemTempAlloc, (size_t)need * 2));
        in = heap;
        out = heap + need;
    }
    memset(in, 0, (size_t)need);
    memcpy(in, source, (size_t)job.sourceStride);
    // The kernel writes only channel bytes: the others keep what the destination held.
    memset(out, 0, (size_t)need);
    memcpy(out, destination, (size_t)job.destinationStride);
    kernel(in, out, 1, job.palette, influence, job.sourceStride, job.destinationStride);
    // The kernel's stores to the copy are non-temporal: order them before the copy reads them.
    _mm_sfence();
    memcpy(destination, out, (size_t)job.destinationStride);
    if (heap != nullptr)
        KAVRA_FREE(kMemTempAlloc, heap);
}

// Approximates 1 / sqrt(x): integer arithmetic on the float's bits gives a first guess and one
// Newton step refines it. For x = 1 the guess is about 0.966 and the result about 0.998. For x = 0
// the result is huge but finite, so a zero vector scaled by it stays zero.
inline float FastInverseSqrt(float x)
{
    const int32_t bits = std::bit_cast<int32_t>(x);
    const float y = std::bit_cast<float>(0x5F3759DF - (bits >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}

struct Blend
{
    // Column order: element 4 * c + r is column c, row r, so 12 to 14 hold the translation.
    float m[16];
};

// Weights are used as stored, without normalising, so a set that does not sum to 1 scales the
// result. One-bone records carry an index only. Four-bone records read all four matrices even at
// weight 0, so every index must be valid.
template<int Bones>
inline void BlendMatrix(const Matrix4x4f* palette, const uint8_t* influence, Blend& out)
{
    if constexpr (Bones == 1)
    {
        const Matrix4x4f& a = palette[*reinterpret_cast<const int32_t*>(influence)];
        for (int i = 0; i < 16; ++i)
            out.m[i] = a[i];
    }
    else if constexpr (Bones == 2)
    {
        BoneInfluence2 b;
        memcpy(&b, influence, sizeof(b));
        const Matrix4x4f& a = palette[b.boneIndex[0]];
        const Matrix4x4f& c = palette[b.boneIndex[1]];
        for (int i = 0; i < 16; ++i)
            out.m[i] = b.weight[0] * a[i] + b.weight[1] * c[i];
    }
    else
    {
        BoneInfluence b;
        memcpy(&b, influence, sizeof(b));
        const Matrix4x4f& m0 = palette[b.boneIndex[0]];
        const Matrix4x4f& m1 = palette[b.boneIndex[1]];
        const Matrix4x4f& m2 = palette[b.boneIndex[2]];
        const Matrix4x4f& m3 = palette[b.boneIndex[3]];
        for (int i = 0; i < 16; ++i)
            out.m[i] = ((b.weight[0] * m0[i] + b.weight[1] * m1[i]) + b.weight[2] * m2[i]) + b.weight[3] * m3[i];
    }
}

// Applies only the 3x3 part, so the translation does not affect a direction.
inline void TransformNormalized(const Blend& b, const float* in, float* out)
{
    float v[3];
    for (int r = 0; r < 3; ++r)
        v[r] = (b.m[r] * in[0] + b.m[4 + r] * in[1]) + b.m[8 + r] * in[2];
    const float s = FastInverseSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int r = 0; r < 3; ++r)
        out[r] = v[r] * s;
}

template<int Bones, bool Normals, bool Tangents>
void SkinPortableVertices(const SkinningJob& job)
{
    // Must agree with SkinInfluenceSize, because the influence pointer advances by this much per
    // vertex.
    constexpr int32_t influenceSize = Bones == 1 ? 4 : (Bones == 2 ? 16 : 32);
    const uint8_t* source = job.source;
    uint8_t* destination = job.destination;
    const uint8_t* influence = static_cast<const uint8_t*>(job.influences);
    for (int32_t v = 0; v < job.vertexCount; ++v)
    {
        Blend b;
        BlendMatrix<Bones>(job.palette, influence, b);
        float p[3], q[3];
        memcpy(p, source, sizeof(p));
        for (int r = 0; r < 3; ++r)
            q[r] = ((b.m[r] * p[0] + b.m[4 + r] * p[1]) + b.m[8 + r] * p[2]) + b.m[12 + r];
        memcpy(destination, q, sizeof(q));
        if constexpr (Normals)
        {
            float n[3], o[3];
            memcpy(n, source + job.normalOffset, sizeof(n));
            TransformNormalized(b, n, o);
            memcpy(destination + job.normalOffset, o, sizeof(o));
        }
        if constexpr (Tangents)
        {
            float t[3], o[3];
            memcpy(t, source + job.tangentOffset, sizeof(t));
            TransformNormalized(b, t, o);
            memcpy(destination + job.tangentOffset, o, sizeof(o));
            // The tangent's fourth float is carried over untransformed.
            memcpy(destination + job.tangentOffset + 12, source + job.tangentOffset + 12, 4);
        }
        source += job.sourceStride;
        destination += job.destinationStride;
        influence += influenceSize;
    }
}

template<bool Normals, bool Tangents>
void SkinPortableBones(const SkinningJob& job)
{
    // Turns the run-time bone count into a template argument once per job, so the vertex loop does
    // not branch on it.
    switch (job.bonesPerVertex)
    {
    case 1: SkinPortableVertices<1, Normals, Tangents>(job); break;
    case 2: SkinPortableVertices<2, Normals, Tangents>(job); break;
    case 4: SkinPortableVertices<4, Normals, Tangents>(job); break;
    default: break;
    }
}
} // namespace

// The kernel is looked up before any write, so the caller can still fall back to SkinPortable on
// false. With 100 vertices the kernel does 99 in place and SkinLastVertex the last; with 1, only
// SkinLastVertex runs.
bool SkinGenericSSE(SkinningJob& job)
{
    const SkinKernel kernel = SelectSkinKernel(job.bonesPerVertex, job.hasNormals, job.hasTangents);
    if (kernel == nullptr)
        return false;
    if (job.vertexCount > 1)
        kernel(job.source, job.destination, job.vertexCount - 1, job.palette, job.influences, job.sourceStride,
               job.destinationStride);
    if (job.vertexCount >= 1)
        SkinLastVertex(kernel, job);
    // The kernels' stores bypass the cache: make them visible before the job counts as done.
    _mm_sfence();
    return true;
}

void SkinPortable(SkinningJob& job)
{
    if (job.hasNormals && job.hasTangents)
        SkinPortableBones<true, true>(job);
    else if (job.hasNormals)
        SkinPortableBones<true, false>(job);
    else
        SkinPortableBones<false, false>(job);
}

void DeformSkinnedMesh(SkinningJob& job)
{
    if (job.source == nullptr || job.destination == nullptr || job.vertexCount <= 0 || job.sourceStride <= 0)
        return;
    const size_t bytes = (size_t)job.vertexCount * (size_t)job.sourceStride;
    if (job.boneCount == 0 && job.blendShapeCount == 0)
    {
        memcpy(job.destination, job.source, bytes);
        return;
    }
    uint8_t* blended = nullptr;
    if (job.blendShapeCount > 0 && job.blendShapes != nullptr && job.weights != nullptr)
    {
        // Sized and strided like the source, so the skinning step can read it with the same stride
        // and offsets.
        blended = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        BlendShapeApplyInput input;
        input.vertices = job.source;
        input.vertexCount = (uint32_t)job.vertexCount;
        input.stride = (uint32_t)job.sourceStride;
        input.normalOffset = (uint32_t)job.normalOffset;
        input.tangentOffset = (uint32_t)job.tangentOffset;
        input.hasNormals = job.hasNormals;
        input.hasTangents = job.hasTangents;
        input.weights = job.weights;
        input.channelCount = (uint32_t)job.blendShapeCount;
        input.data = job.blendShapes;
        ApplyBlendShapes(input, blended);
        if (job.boneCount > 0)
            job.source = blended;
        else
            memcpy(job.destination, blended, bytes);
    }
    else if (job.boneCount == 0)
    {
        // Shapes were counted but their data or weights are absent, and there are no bones: the
        // vertices pass through unchanged.
        memcpy(job.destination, job.source, bytes);
    }
    if (job.boneCount > 0 && job.palette != nullptr && job.influences != nullptr)
    {
        if (!SkinGenericSSE(job))
            SkinPortable(job);
    }
    if (blended != nullptr)
        KAVRA_FREE(kMemTempAlloc, blended);
}

int32_t DeformSkinnedMeshJob(void* job)
{
    DeformSkinnedMesh(*static_cast<SkinningJob*>(job));
    return 0;
}
