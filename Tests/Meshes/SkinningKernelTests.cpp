/*
 * Checks the vertex skinning routines against a plain scalar reference and against one another.
 * Seeded random palettes, influences and vertices go into a job, which runs through the
 * dispatcher, a directly selected kernel, the portable routine or the worker table; the output is
 * then compared vertex by vertex or byte by byte. Destinations start out filled with a guard byte,
 * so a write outside the channels shows up as a changed byte. Positions must match the reference
 * exactly, while directions may differ by the error of an approximate reciprocal. The last test
 * also pins down how large jobs are cut into ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Gfx/GfxSkinning.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/BoneInfluence.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Meshes/SkinningKernels.h"
#include "Support/SkinningReference.h"

namespace
{
constexpr uint8_t kGuard = 0xA5;
constexpr int kBones = 24;
// Relative bound of the approximate reciprocal, with a little room for the product's rounding.
constexpr float kDirectionTolerance = 1.5f / 4096.0f * 1.001f;

// Each value includes the channels before it, so tangents without normals cannot be expressed
// here; that case has a test of its own.
enum Channels
{
    kPosition = 0,
    kPositionNormal = 1,
    kPositionNormalTangent = 2,
};

// A position and a normal take three floats each and a tangent four, its w included: 12, 24 and 40
// bytes. Whatever lies between this size and the stride is spare.
int ChannelBytes(int channels)
{
    return channels == kPosition ? 12 : (channels == kPositionNormal ? 24 : 40);
}

// Sixteen floats fill 64 bytes, so with this alignment each matrix starts on a 64-byte boundary.
struct alignas(64) Palette
{
    Matrix4x4f bones[kBones];
};

// Arbitrary matrices, not rigid ones: skinned directions come out at any length, so normalisation
// has real work to do.
void RandomPalette(std::mt19937& rng, Palette& palette)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (Matrix4x4f& m : palette.bones)
        for (int i = 0; i < 16; ++i)
            m[i] = value(rng);
}

// Entries lie SkinInfluenceSize apart: a bare index for one bone, weights followed by indices for
// two and four. The weights are not made to sum to 1, and the routines must use them as they are.
std::vector<uint8_t> RandomInfluences(std::mt19937& rng, int bones, int count)
{
    std::uniform_int_distribution<int32_t> index(0, kBones - 1);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::vector<uint8_t> out((size_t)count * SkinInfluenceSize(bones));
    for (int v = 0; v < count; ++v)
    {
        uint8_t* at = out.data() + (size_t)v * SkinInfluenceSize(bones);
        if (bones == 1)
        {
            const int32_t i = index(rng);
            memcpy(at, &i, 4);
        }
        else if (bones == 2)
        {
            // Calls inside braces run from left to right, so a given seed fills weights and
            // indices in a fixed order.
            BoneInfluence2 b{{weight(rng), weight(rng)}, {index(rng), index(rng)}};
            memcpy(at, &b, sizeof(b));
        }
        else
        {
            BoneInfluence b{{weight(rng), weight(rng), weight(rng), weight(rng)},
                            {index(rng), index(rng), index(rng), index(rng)}};
            memcpy(at, &b, sizeof(b));
        }
    }
    return out;
}

// Vertices with random channels; bytes outside the channels hold the guard pattern.
std::vector<uint8_t> RandomVertices(std::mt19937& rng, int channels, int count, int stride)
{
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<uint8_t> out((size_t)count * stride, kGuard);
    for (int v = 0; v < count; ++v)
    {
        // Ten floats are drawn whatever the channels, but only the channels' bytes are copied, so
        // the spare bytes keep the guard.
        float f[10];
        for (float& x : f)
            x = value(rng);
        memcpy(out.data() + (size_t)v * stride, f, ChannelBytes(channels));
    }
    return out;
}

// The job only borrows its pointers, so the buffers and the palette must outlive the call that
// runs it. The fixed offsets 12 and 24 match the packing that RandomVertices writes.
SkinningJob MakeJob(int bones, int channels, const uint8_t* source, uint8_t* destination, int count,
                    const Palette& palette, const void* influences, int sourceStride, int destinationStride)
{
    SkinningJob job;
    job.bonesPerVertex = bones;
    job.influences = influences;
    job.boneCount = kBones;
    job.source = source;
    job.destination = destination;
    job.sourceStride = sourceStride;
    job.destinationStride = destinationStride;
    job.hasNormals = channels != kPosition;
    job.hasTangents = channels == kPositionNormalTangent;
    job.normalOffset = 12;
    job.tangentOffset = 24;
    job.vertexCount = count;
    job.palette = const_cast<Matrix4x4f*>(palette.bones);
    return job;
}

// An ASSERT that fails here leaves only this helper, and the calling test runs on.
void ExpectMatchesReference(int channels, const uint8_t* actual, const uint8_t* reference, int count, int stride)
{
    for (int v = 0; v < count; ++v)
    {
        const uint8_t* a = actual + (size_t)v * stride;
        const uint8_t* r = reference + (size_t)v * stride;
        ASSERT_EQ(memcmp(a, r, 12), 0) << "position of vertex " << v;
        for (int offset : {12, 24})
        {
            // Stops at the first channel the vertex lacks: with normals only, offset 12 ends at 24
            // and is compared, while offset 24 would end at 36 and is not.
            if (offset + 12 > ChannelBytes(channels))
                break;
            float got[3], want[3];
            memcpy(got, a + offset, 12);
            memcpy(want, r + offset, 12);
            for (int k = 0; k < 3; ++k)
            {
                // The bound scales with the expected component, and the tiny constant serves an
                // expected value of 0. A NaN fails too, since no comparison with it holds.
                ASSERT_LE(std::fabs(got[k] - want[k]), kDirectionTolerance * std::fabs(want[k]) + 1e-30f)
                    << "vertex " << v << " offset " << offset << " component " << k;
            }
        }
        if (channels == kPositionNormalTangent)
        {
            // w is carried over, not transformed, so it must be identical.
            ASSERT_EQ(memcmp(a + 36, r + 36, 4), 0) << "tangent w of vertex " << v;
        }
        for (int b = ChannelBytes(channels); b < stride; ++b)
            ASSERT_EQ(a[b], kGuard) << "byte " << b << " of vertex " << v;
    }
}

struct KernelCase
{
    int bones;
    int channels;
};

class SkinningKernelCases : public testing::TestWithParam<KernelCase>
{
};
} // namespace

// Every member against the scalar loop over random vertices and palettes, through the dispatcher
// (bulk call plus the last-vertex copy) into a destination whose spare bytes are guarded.
TEST_P(SkinningKernelCases, MatchesScalarReferenceAndWritesOnlyChannels)
{
    const KernelCase c = GetParam();
    // Bones and channels enter the seed so that the nine cases draw different data, each the same
    // on every run.
    std::mt19937 rng(1234u + (unsigned)c.bones * 7u + (unsigned)c.channels);
    Palette palette;
    RandomPalette(rng, palette);
    constexpr int kCount = 10000;
    // Eight spare bytes after the channels, to catch a store that runs past the end of a vertex.
    const int stride = ChannelBytes(c.channels) + 8;
    const std::vector<uint8_t> source = RandomVertices(rng, c.channels, kCount, stride);
    const std::vector<uint8_t> influences = RandomInfluences(rng, c.bones, kCount);
    // Guard regions before and after the destination as well.
    std::vector<uint8_t> destination((size_t)kCount * stride + 64, kGuard);
    std::vector<uint8_t> reference((size_t)kCount * stride, kGuard);
    // The job starts 32 bytes into the buffer, which leaves 32 guard bytes on either side of the
    // vertices.
    SkinningJob job = MakeJob(c.bones, c.channels, source.data(), destination.data() + 32, kCount, palette,
                              influences.data(), stride, stride);
    ASSERT_TRUE(SkinGenericSSE(job));
    SkinningReference::Skin(c.bones, c.channels != kPosition, c.channels == kPositionNormalTangent, source.data(),
                            reference.data(), kCount, palette.bones, influences.data(), stride, stride);
    ExpectMatchesReference(c.channels, destination.data() + 32, reference.data(), kCount, stride);
    for (int b = 0; b < 32; ++b)
    {
        ASSERT_EQ(destination[b], kGuard);
        // Mirrors the index, so one loop walks both guard regions from the outer ends inwards.
        ASSERT_EQ(destination[destination.size() - 1 - b], kGuard);
    }
}

// A direct call with count 1 processes exactly one vertex.
TEST_P(SkinningKernelCases, CountOneWritesOneVertex)
{
    const KernelCase c = GetParam();
    std::mt19937 rng(99u + (unsigned)c.bones);
    Palette palette;
    RandomPalette(rng, palette);
    const int stride = ChannelBytes(c.channels) + 4;
    // Two vertices in the source, so the kernel's 16-byte reads stay inside it.
    const std::vector<uint8_t> source = RandomVertices(rng, c.channels, 2, stride);
    const std::vector<uint8_t> influences = RandomInfluences(rng, c.bones, 2);
    std::vector<uint8_t> destination((size_t)2 * stride, kGuard);
    std::vector<uint8_t> reference((size_t)2 * stride, kGuard);
    // Takes the kernel itself instead of the dispatcher, so no separate copy of the last vertex is
    // involved: the count alone must stop it.
    SelectSkinKernel(c.bones, c.channels != kPosition, c.channels == kPositionNormalTangent)(
        source.data(), destination.data(), 1, palette.bones, influences.data(), stride, stride);
    SkinningReference::Skin(c.bones, c.channels != kPosition, c.channels == kPositionNormalTangent, source.data(),
                            reference.data(), 1, palette.bones, influences.data(), stride, stride);
    ExpectMatchesReference(c.channels, destination.data(), reference.data(), 1, stride);
    // The second vertex's place must be untouched, even though its source and influence were there
    // to be read.
    for (int b = stride; b < 2 * stride; ++b)
        ASSERT_EQ(destination[b], kGuard);
}

INSTANTIATE_TEST_SUITE_P(AllMembers, SkinningKernelCases,
                         testing::Values(KernelCase{1, kPosition}, KernelCase{2, kPosition}, KernelCase{4, kPosition},
                                         KernelCase{1, kPositionNormal}, KernelCase{2, kPositionNormal},
                                         KernelCase{4, kPositionNormal}, KernelCase{1, kPositionNormalTangent},
                                         KernelCase{2, kPositionNormalTangent},
                                         KernelCase{4, kPositionNormalTangent}));

// Packed strides 12, 24 and 40 (each store must leave its neighbour alone) and unequal source and
// destination strides, through the dispatcher with exactly sized buffers.
TEST(SkinningKernels, PackedAndUnequalStrides)
{
    struct StrideCase
    {
        int channels;
        int sourceStride;
        int destinationStride;
    };
    // The unequal pairs go both ways. From 32 to 24 the source's spare bytes have no room in the
    // output, and from 12 to 20 the 8 extra output bytes must keep their guard.
    const StrideCase cases[] = {{kPosition, 12, 12},         {kPositionNormal, 24, 24},
                                {kPositionNormalTangent, 40, 40}, {kPosition, 12, 20},
                                {kPositionNormal, 32, 24},   {kPositionNormalTangent, 40, 56},
                                {kPositionNormalTangent, 64, 40}};
    std::mt19937 rng(7);
    Palette palette;
    RandomPalette(rng, palette);
    for (const StrideCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "channels " << c.channels << " strides " << c.sourceStride << "/"
                                        << c.destinationStride);
        constexpr int kCount = 257;
        const std::vector<uint8_t> source = RandomVertices(rng, c.channels, kCount, c.sourceStride);
        const std::vector<uint8_t> influences = RandomInfluences(rng, 4, kCount);
        std::vector<uint8_t> destination((size_t)kCount * c.destinationStride, kGuard);
        std::vector<uint8_t> reference((size_t)kCount * c.destinationStride, kGuard);
        SkinningJob job = MakeJob(4, c.channels, source.data(), destination.data(), kCount, palette, influences.data(),
                                  c.sourceStride, c.destinationStride);
        ASSERT_TRUE(SkinGenericSSE(job));
        SkinningReference::Skin(4, c.channels != kPosition, c.channels == kPositionNormalTangent, source.data(),
                                reference.data(), kCount, palette.bones, influences.data(), c.sourceStride,
                                c.destinationStride);
        ExpectMatchesReference(c.channels, destination.data(), reference.data(), kCount, c.destinationStride);
    }
}

// A stride wider than the 48 bytes the last-vertex copy once assumed: the copy follows the stride
// and the bytes past the channels keep the destination's contents.
TEST(SkinningKernels, LastVertexOfWideStride)
{
    std::mt19937 rng(11);
    Palette palette;
    RandomPalette(rng, palette);
    // The channels take 40 bytes, so 8, 20, 56 and 160 spare bytes follow. With three vertices,
    // the last one is a large share of what is compared.
    for (int stride : {48, 60, 96, 200})
    {
        constexpr int kCount = 3;
        const std::vector<uint8_t> source = RandomVertices(rng, kPositionNormalTangent, kCount, stride);
        const std::vector<uint8_t> influences = RandomInfluences(rng, 2, kCount);
        std::vector<uint8_t> destination((size_t)kCount * stride, kGuard);
        std::vector<uint8_t> reference((size_t)kCount * stride, kGuard);
        SkinningJob job = MakeJob(2, kPositionNormalTangent, source.data(), destination.data(), kCount, palette,
                                  influences.data(), stride, stride);
        ASSERT_TRUE(SkinGenericSSE(job));
        SkinningReference::Skin(2, true, true, source.data(), reference.data(), kCount, palette.bones,
                                influences.data(), stride, stride);
        ExpectMatchesReference(kPositionNormalTangent, destination.data(), reference.data(), kCount, stride);
    }
}

// A normal or tangent that skins to zero length stays zero (not NaN); the tangent keeps its w.
TEST(SkinningKernels, ZeroLengthDirectionsStayZero)
{
    alignas(64) Matrix4x4f palette[1];
    for (int i = 0; i < 16; ++i)
        palette[0][i] = 0.0f;
    // Elements 12 to 14 hold the translation. The rest of the 3 x 3 part is zero, so any position
    // lands on (1, 2, 3) and any direction becomes zero.
    palette[0][12] = 1.0f; // translation only: every direction collapses
    palette[0][13] = 2.0f;
    palette[0][14] = 3.0f;
    palette[0][15] = 1.0f;
    // Position (1, 1, 1), normal (0, 1, 0), then tangent (1, 0, 0) with w = -1.
    const float vertex[10] = {1, 1, 1, 0, 1, 0, 1, 0, 0, -1};
    const int32_t bone = 0;
    for (bool portable : {false, true})
    {
        float out[10] = {};
        SkinningJob job;
        job.bonesPerVertex = 1;
        job.influences = &bone;
        job.boneCount = 1;
        job.source = reinterpret_cast<const uint8_t*>(vertex);
        job.destination = reinterpret_cast<uint8_t*>(out);
        job.sourceStride = job.destinationStride = 40;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = 1;
        job.palette = palette;
        if (portable)
            SkinPortable(job);
        else
            ASSERT_TRUE(SkinGenericSSE(job));
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_EQ(out[1], 2.0f);
        EXPECT_EQ(out[2], 3.0f);
        // Elements 3 to 8 are the normal and the tangent's direction. Dividing by a zero length
        // would give NaN, which equals nothing and so fails here.
        for (int k = 3; k < 9; ++k)
            EXPECT_EQ(out[k], 0.0f) << "component " << k << (portable ? " portable" : " vector");
        EXPECT_EQ(out[9], -1.0f);
    }
}

// Weights are used as stored: halves of the same bone scale nothing, a lone half scales all,
// translation included.
TEST(SkinningKernels, WeightsAreNotRenormalised)
{
    alignas(64) Matrix4x4f palette[2];
    palette[0].SetIdentity();
    palette[0][12] = 4.0f;
    palette[1].SetIdentity();
    const float vertex[3] = {2.0f, 0.0f, 0.0f};
    // Bone 0 has weight 0.5 and bone 1 none. Rescaled to a sum of 1, the result would be 6 instead
    // of 3.
    const BoneInfluence2 influence{{0.5f, 0.0f}, {0, 1}};
    float out[3] = {};
    SkinningJob job;
    job.bonesPerVertex = 2;
    job.influences = &influence;
    job.boneCount = 2;
    job.source = reinterpret_cast<const uint8_t*>(vertex);
    job.destination = reinterpret_cast<uint8_t*>(out);
    job.sourceStride = job.destinationStride = 12;
    job.vertexCount = 1;
    job.palette = palette;
    ASSERT_TRUE(SkinGenericSSE(job));
    EXPECT_EQ(out[0], 3.0f); // (2 + 4) x 0.5
    EXPECT_EQ(out[1], 0.0f);
}

// Cases the vector family does not cover: tangents without normals go to the portable routine,
// which skins positions and leaves the tangents; bone count 3 is declined and writes nothing.
TEST(SkinningKernels, DeclinedCases)
{
    alignas(64) Matrix4x4f palette[1];
    palette[0].SetIdentity();
    palette[0][12] = 1.0f;
    const float vertex[8] = {1, 2, 3, 0, 0.5f, 0.5f, 0.5f, 1};
    const int32_t bone = 0;
    float out[8];
    // A value that skinning this vertex cannot produce, so an element that still holds 9 was never
    // written.
    for (float& f : out)
        f = 9.0f;
    SkinningJob job;
    job.bonesPerVertex = 1;
    job.influences = &bone;
    job.boneCount = 1;
    job.source = reinterpret_cast<const uint8_t*>(vertex);
    job.destination = reinterpret_cast<uint8_t*>(out);
    job.sourceStride = job.destinationStride = 32;
    // Byte 16 is float 4: float 3 is a gap and floats 4 to 7 are the tangent, so elements 3 to 7
    // must all stay at 9.
    job.tangentOffset = 16;
    job.hasTangents = true;
    job.vertexCount = 1;
    job.palette = palette;
    EXPECT_FALSE(SkinGenericSSE(job));
    // The general entry point tries further when the vector family declines: the position gains
    // the bone's translation, 1 + 1 = 2.
    DeformSkinnedMesh(job);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 3.0f);
    for (int k = 3; k < 8; ++k)
        EXPECT_EQ(out[k], 9.0f);
    job.bonesPerVertex = 3;
    // Cleared so that the bone count is the only reason left to decline.
    job.hasTangents = false;
    // The call before wrote 2 here, so the marker has to be set again.
    out[0] = 9.0f;
    EXPECT_FALSE(SkinGenericSSE(job));
    SkinPortable(job);
    EXPECT_EQ(out[0], 9.0f);
}

// The portable routines agree with the vector ones within the normalisation tolerance.
TEST(SkinningKernels, PortableAgreesWithVector)
{
    std::mt19937 rng(5);
    Palette palette;
    RandomPalette(rng, palette);
    constexpr int kCount = 500;
    const std::vector<uint8_t> source = RandomVertices(rng, kPositionNormalTangent, kCount, 40);
    const std::vector<uint8_t> influences = RandomInfluences(rng, 4, kCount);
    std::vector<uint8_t> vector(kCount * 40), portable(kCount * 40);
    SkinningJob job = MakeJob(4, kPositionNormalTangent, source.data(), vector.data(), kCount, palette,
                              influences.data(), 40, 40);
    ASSERT_TRUE(SkinGenericSSE(job));
    // The same job with only its destination changed, so both routines read identical input.
    job.destination = portable.data();
    SkinPortable(job);
    for (int v = 0; v < kCount; ++v)
    {
        float a[10], b[10];
        memcpy(a, vector.data() + v * 40, 40);
        memcpy(b, portable.data() + v * 40, 40);
        // Positions can be large: inputs up to 10, matrix entries up to 2 and four weights up to 1
        // allow (3 x 20 + 2) x 4 = 248. The tolerance therefore grows with the value, while the
        // directions below are of unit length and take a flat one.
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(a[k], b[k], 1e-3f * (1.0f + std::fabs(a[k])));
        for (int k = 3; k < 9; ++k)
            ASSERT_NEAR(a[k], b[k], 2e-3f);
        ASSERT_EQ(a[9], b[9]);
    }
}

// A pass on the job workers cuts large jobs into vertex ranges (whole multiples of 16 vertices but
// the last, which is uneven here): every byte of every destination, spare bytes included, is what
// one job on one thread writes. Small jobs and jobs with blend shapes stay whole.
TEST(SkinningKernels, RangesOfAPassOnTheWorkersGiveTheVerticesOfOneJob)
{
    // The scheduler is shared by the whole process: one is made only if none exists, and only that
    // one is destroyed at the end.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    // Also shared state, so the earlier function is kept and put back after the test.
    const JobFunction previous = GetSkinningJobFunction();
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
    std::mt19937 rng(17);
    Palette palette;
    RandomPalette(rng, palette);
    struct Case
    {
        int bones, channels, stride, count;
    };
    // 3505 is the smallest count that still splits at this layout, and 7 stays whole. The strides
    // 28 and 44 leave 4 spare bytes a vertex, to catch a range that writes beyond its channels.
    const Case cases[] = {
        {4, kPositionNormalTangent, 40, 3505}, {4, kPositionNormalTangent, 40, 20011}, {2, kPositionNormal, 28, 9001},
        {1, kPosition, 12, 30007},             {4, kPositionNormal, 24, 7},            {2, kPositionNormalTangent, 44, 12345},
    };
    std::vector<std::vector<uint8_t>> sources, influences, destinations, expected;
    for (const Case& c : cases)
    {
        sources.push_back(RandomVertices(rng, c.channels, c.count, c.stride));
        influences.push_back(RandomInfluences(rng, c.bones, c.count));
        destinations.emplace_back((size_t)c.count * c.stride, kGuard);
        expected.emplace_back((size_t)c.count * c.stride, kGuard);
        SkinningJob whole = MakeJob(c.bones, c.channels, sources.back().data(), expected.back().data(), c.count, palette,
                                    influences.back().data(), c.stride, c.stride);
        // The baseline: each case skinned as one uncut job on this thread.
        DeformSkinnedMesh(whole);
    }
    // The second pass uses a new table on the same buffers, so a result must not depend on
    // anything left from the first.
    for (int pass = 0; pass < 2; ++pass)
    {
        SkinningJobTable table;
        // Begin is told the number of jobs before any is added.
        table.Begin((int32_t)std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const Case& c = cases[i];
            SkinningJob job = MakeJob(c.bones, c.channels, sources[i].data(), destinations[i].data(), c.count, palette,
                                      influences[i].data(), c.stride, c.stride);
            EXPECT_TRUE(table.Add(job, nullptr));
        }
        // The destinations are read straight afterwards, so End must not return before the workers
        // have finished their ranges.
        table.End();
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " case " << i);
            EXPECT_EQ(0, memcmp(expected[i].data(), destinations[i].data(), expected[i].size()));
            // Restores the guard, so that the next pass cannot succeed on vertices this one left
            // behind.
            std::fill(destinations[i].begin(), destinations[i].end(), kGuard);
        }
    }

    // The cut: one range per thread, a multiple of 16 vertices, none below 256 KB read and written
    // (2,336 vertices here).
    SkinningJob job = MakeJob(4, kPositionNormalTangent, sources[1].data(), destinations[1].data(), 20011, palette,
                              influences[1].data(), 40, 40);
    struct Cut
    {
        int32_t vertices, threads, expected;
    };
    // A vertex here moves 40 + 32 + 40 = 112 bytes, so 256 KB is 2340 vertices, or 2336 as a
    // multiple of 16. For 4 threads, 20011 / 4 is 5003 rounded up to 5008; for 15 it is 1335,
    // raised to the minimum. A result of 0 means the job stays whole: 3504 is one and a half times
    // 2336 and is not cut, but one vertex more is, into 2336 and 1169.
    const Cut cuts[] = {{20011, 15, 2336}, {20011, 4, 5008}, {20011, 1, 0}, {100000, 15, 6672}, {3505, 15, 2336},
                        {3504, 15, 0},     {4672, 2, 2336},  {2000, 15, 0}};
    for (const Cut& cut : cuts)
    {
        // 100000 is more than the 20011 vertices behind the pointers, so RangeVertices has to work
        // from counts and sizes alone, without reading a vertex.
        job.vertexCount = cut.vertices;
        EXPECT_EQ(cut.expected, SkinningJobTable::RangeVertices(job, cut.threads)) << cut.vertices << " " << cut.threads;
    }
    BlendShapeData blendShapes;
    job.blendShapeCount = 1;
    job.blendShapes = &blendShapes;
    EXPECT_EQ(0, SkinningJobTable::RangeVertices(job, 15));

    SetSkinningJobFunction(previous);
    if (ownScheduler)
        DestroyJobScheduler();
}
