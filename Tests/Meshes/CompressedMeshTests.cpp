// Compressed meshes: the three levels within one quantisation step, the skin weight forms, the
// channels a record yields, and records that disagree with their bytes or vertex count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Serialization/SerializationTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
// Owns the arrays that a CompressedMeshSource points into, so it must outlive each Source result
// and keep its arrays unchanged while one is in use.
struct TestMesh
{
    VertexData vertices;
    std::vector<uint16_t> indices;
    std::vector<BoneInfluence> skin;

    CompressedMeshSource Source() const
    {
        CompressedMeshSource source;
        source.vertices = &vertices;
        source.indices = indices.data();
        source.indexCount = indices.size();
        // An unskinned mesh is passed as null, not as an empty array's pointer.
        source.skin = skin.empty() ? nullptr : skin.data();
        return source;
    }
};

// A ring of n vertices with every channel: unit normals and tangents with both signs of z and w.
void MakeMesh(TestMesh& mesh, uint32_t n, uint32_t channels, const VertexChannelsLayout& layout = kVertexChannelsFloat)
{
    // The values are filled in as floats whatever layout was asked for, because the memcpy sizes
    // below are float sizes. A failed ASSERT returns from MakeMesh only; the calling test runs on.
    ASSERT_TRUE(mesh.vertices.Resize(n, channels, kVertexStreamsSingle, kVertexChannelsFloat));
    for (uint32_t v = 0; v < n; ++v)
    {
        const float a = 0.37f * (float)v, b = 0.11f * (float)v;
        const float position[3] = {5.0f * std::cos(a), -2.0f + 0.01f * (float)v, 3.0f * std::sin(a)};
        // Unit length, as the squares of sin and cos of the same angles add up to 1. z turns
        // negative at vertex 12, where b + 0.3 is 1.62 and passes pi / 2.
        const float normal[3] = {std::cos(a) * std::sin(b + 0.3f), std::sin(a) * std::sin(b + 0.3f), std::cos(b + 0.3f)};
        const float tangent[4] = {std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a),
                                  (v & 1) ? 1.0f : -1.0f};
        const float uv0[2] = {0.5f + 0.5f * std::cos(a), (float)v / (float)n};
        // x swings between -3 and 3, which sets the shared uv range of about 6 that the level test
        // depends on.
        const float uv1[2] = {3.0f * std::sin(b), -1.0f + 0.5f * std::cos(b)};
        const uint8_t colour[4] = {(uint8_t)v, (uint8_t)(v * 3), (uint8_t)(255 - v), (uint8_t)(v * 7)};
        // Both tables are in channel order: position 0, normal 1, colour 2, uv0 3, uv1 4, tangent
        // 5. The same numbers are the bits of the channel masks, so 0x09 is position and uv0.
        const void* values[kVertexChannelCount] = {position, normal, colour, uv0, uv1, tangent};
        const size_t sizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
        // Channels that the mask left out give a null pointer and are skipped.
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (uint8_t* p = mesh.vertices.GetChannelPointer(c))
                memcpy(p + (size_t)v * mesh.vertices.GetChannelStride(c), values[c], sizes[c]);
    }
    // The address is compared, not the contents: the default argument refers to
    // kVertexChannelsFloat itself. Any other layout object causes a second Resize at the same
    // vertex count, which converts the values already there.
    if (&layout != &kVertexChannelsFloat)
    {
        ASSERT_TRUE(mesh.vertices.Resize(n, channels, kVertexStreamsSingle, layout));
    }
    mesh.indices.clear();
    // Overlapping triangles (0, 1, 2), (1, 2, 3) and so on: n vertices give 3 * (n - 2) indices,
    // 594 for 200. Testing i + 2 < n rather than i < n - 2 avoids unsigned wrapping when n is 1.
    // The casts limit n to 65536.
    for (uint32_t i = 0; i + 2 < n; ++i)
    {
        mesh.indices.push_back((uint16_t)i);
        mesh.indices.push_back((uint16_t)(i + 1));
        mesh.indices.push_back((uint16_t)(i + 2));
    }
}

// Reads a channel as tightly packed floats whatever its stored format, so component k of vertex v
// is at v * components + k. It uses EXPECT because ASSERT needs a void function.
std::vector<float> Values(const VertexData& data, int channel, int components)
{
    std::vector<float> values((size_t)data.GetVertexCount() * components);
    EXPECT_TRUE(ExtractVertexChannelFloats(data, channel, components, values.data()));
    return values;
}

// One quantisation step: the bits split the range into 2^bits - 1 steps, so a range of 6 in 10
// bits gives 6 / 1023, about 0.0059. The two small extras absorb float rounding. The bit size must
// be at least 1, since 0 would divide by 0; 1ull keeps the shift valid for 32 bits.
float Step(const PackedFloatVector& v)
{
    return v.m_Range / (float)((1ull << v.m_BitSize) - 1) * 1.0001f + 1e-6f;
}

// Holds the four outputs of Decompress. They stay between calls, so a test can reuse one for
// several records or check that a refused record left them alone.
struct Decompressed
{
    VertexData vertices;
    dynamic_array<uint8_t> indices = dynamic_array<uint8_t>(kMemVertexData);
    dynamic_array<Matrix4x4f> bindPoses{kMemGeometry};
    dynamic_array<BoneInfluence> skin{kMemGeometry};

    bool From(const CompressedMesh& compressed, const VertexStreamsLayout& streams = kVertexStreamsSingle)
    {
        return compressed.Decompress(vertices, indices, bindPoses, skin, streams);
    }
};

// Bones 10 to 13 are neither 0 nor a slot number, so a slot that was cleared or mixed up shows in
// the checks.
BoneInfluence Influence(float w0, float w1, float w2, float w3)
{
    return BoneInfluence{{w0, w1, w2, w3}, {10, 11, 12, 13}};
}
} // namespace

TEST(CompressedMesh, EveryLevelRoundTripsWithinOneQuantisationStep)
{
    TestMesh mesh;
    MakeMesh(mesh, 200, kVertexChannelMaskAll);
    for (int level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        CompressedMesh compressed;
        compressed.Compress(mesh.Source(), level);
        const MeshCompressionBits bits = GetMeshCompressionBits(level);
        EXPECT_EQ(bits.positions, compressed.m_Vertices.m_BitSize);
        EXPECT_EQ(bits.normals, compressed.m_Normals.m_BitSize);
        EXPECT_EQ(bits.tangents, compressed.m_Tangents.m_BitSize);
        // uv0 and uv1 share one range (about 6): the base plus ceil(log2(range)) bits.
        EXPECT_EQ(bits.uvs + 3, compressed.m_UV.m_BitSize);
        EXPECT_EQ(bits.uvs + (int)std::ceil(std::log2(compressed.m_UV.m_Range)), compressed.m_UV.m_BitSize);
        // 200 vertices with two uv sets of two floats each.
        EXPECT_EQ(800u, compressed.m_UV.m_NumItems);

        Decompressed out;
        ASSERT_TRUE(out.From(compressed));
        ASSERT_EQ(200u, out.vertices.GetVertexCount());
        EXPECT_EQ((uint32_t)kVertexChannelMaskAll, out.vertices.GetChannelMask());
        EXPECT_TRUE(out.vertices.ConformsToChannelsLayout(kVertexChannelsFloat));
        // Indices come back exactly, and the output is counted in bytes, hence the factor 2.
        ASSERT_EQ(mesh.indices.size() * 2, out.indices.size());
        EXPECT_EQ(0, memcmp(mesh.indices.data(), out.indices.data(), out.indices.size()));

        const std::vector<float> p0 = Values(mesh.vertices, 0, 3), p1 = Values(out.vertices, 0, 3);
        for (size_t i = 0; i < p0.size(); ++i)
            ASSERT_NEAR(p0[i], p1[i], Step(compressed.m_Vertices)) << i;
        for (int channel : {kVertexChannelTexCoord0, kVertexChannelTexCoord1})
        {
            const std::vector<float> a = Values(mesh.vertices, channel, 2), b = Values(out.vertices, channel, 2);
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], b[i], Step(compressed.m_UV)) << channel << " " << i;
        }
        // Normals and tangents: x and y within a step, z from them with the stored sign, unit length.
        for (int channel : {kVertexChannelNormal, kVertexChannelTangent})
        {
            const int components = channel == kVertexChannelTangent ? 4 : 3;
            const PackedFloatVector& packed = channel == kVertexChannelTangent ? compressed.m_Tangents : compressed.m_Normals;
            const std::vector<float> a = Values(mesh.vertices, channel, components);
            const std::vector<float> b = Values(out.vertices, channel, components);
            for (size_t v = 0; v < 200; ++v)
            {
                const float* x = &a[v * components];
                const float* y = &b[v * components];
                // Pairs quantised outside the unit circle are shortened back onto it, which may move
                // them a little past the step.
                ASSERT_NEAR(x[0], y[0], 1.1f * Step(packed)) << v;
                ASSERT_NEAR(x[1], y[1], 1.1f * Step(packed)) << v;
                // A z that came back as exactly 0 passes for either sign, as can happen when x and
                // y alone reach the unit circle.
                EXPECT_EQ(x[2] > 0.0f, y[2] > 0.0f || (y[2] == 0.0f && x[2] > 0.0f)) << v;
                EXPECT_NEAR(1.0f, std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]), 1e-3f) << v;
                if (components == 4)
                {
                    EXPECT_EQ(x[3], y[3]) << v;
                }
            }
        }
        EXPECT_EQ(0, memcmp(mesh.vertices.GetChannelPointer(kVertexChannelColor),
                            out.vertices.GetChannelPointer(kVertexChannelColor), 4));
        EXPECT_TRUE(out.skin.empty());
        EXPECT_TRUE(out.bindPoses.empty());
    }
}

TEST(CompressedMesh, CompressedChannelLayoutsDecompressIntoFloatChannels)
{
    // A mesh in the byte layout compresses from its converted values; decompression writes floats
    // (never 32-bit values into 1-byte components), in the streams asked for.
    TestMesh mesh;
    MakeMesh(mesh, 40, kVertexChannelMaskAll, kVertexChannelsByte);
    CompressedMesh compressed;
    compressed.Compress(mesh.Source(), 1);
    Decompressed out;
    ASSERT_TRUE(out.From(compressed, kVertexStreamsSkinned));
    EXPECT_TRUE(out.vertices.ConformsToStreamsLayout(kVertexStreamsSkinned));
    EXPECT_TRUE(out.vertices.ConformsToChannelsLayout(kVertexChannelsFloat));
    // Read after the byte conversion, so that loss is already in these values and one step covers
    // the rest.
    const std::vector<float> a = Values(mesh.vertices, kVertexChannelNormal, 3);
    const std::vector<float> b = Values(out.vertices, kVertexChannelNormal, 3);
    for (size_t v = 0; v < 40; ++v)
        EXPECT_NEAR(a[v * 3], b[v * 3], Step(compressed.m_Normals)) << v;
    // The caller's conversion into the half layout afterwards.
    ASSERT_TRUE(out.vertices.Resize(40, kVertexChannelMaskAll, kVertexStreamsSkinned, kVertexChannelsHalf));
    const std::vector<float> c = Values(out.vertices, kVertexChannelNormal, 3);
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_NEAR(b[i], c[i], 1.0f / 1024);
}

TEST(CompressedMesh, SkinWeightsStoreOnlyWhatTheySumTo)
{
    struct Case
    {
        BoneInfluence in;
        // Raw stored values in units of 1 / 31, with an entry only for each weight actually
        // stored, so the count varies with the vertex.
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        float out[4];
    };
    // Storing stops once a vertex's units reach 31. For two halves, 0.5 * 31 = 15.5 is cut to 15
    // and the second takes the other 16. Four quarters store 7 three times, since 0.25 * 31 =
    // 7.75; the fourth weight is not stored but comes back as 31 - 21 = 10, while its bone is
    // stored. All zeros become full weight on the first bone.
    const Case cases[] = {
        {Influence(1, 0, 0, 0), {31}, {10}, {1, 0, 0, 0}},
        {Influence(0.5f, 0.5f, 0, 0), {15, 16}, {10, 11}, {15 / 31.0f, 16 / 31.0f, 0, 0}},
        {Influence(0.25f, 0.25f, 0.25f, 0.25f), {7, 7, 7}, {10, 11, 12, 13}, {7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f}},
        {Influence(0, 0, 0, 0), {31}, {10}, {1, 0, 0, 0}},
        // Weights past 1 end the vertex once the sum passes 30.
        {Influence(0.9f, 0.9f, 0.1f, 0), {27, 27}, {10, 11}, {27 / 31.0f, 27 / 31.0f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TestMesh mesh;
        MakeMesh(mesh, 1, 0x01);
        mesh.skin = {c.in};
        CompressedMesh compressed;
        compressed.Compress(mesh.Source(), 2);
        std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
        compressed.m_Weights.UnpackInts(weights.data());
        compressed.m_BoneIndices.UnpackInts(bones.data());
        EXPECT_EQ(c.weights, weights);
        EXPECT_EQ(c.bones, bones);
        Decompressed out;
        ASSERT_TRUE(out.From(compressed));
        ASSERT_EQ(1u, out.skin.size());
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_FLOAT_EQ(c.out[s], out.skin[0].weight[s]) << s;
            // A slot without weight comes back with bone 0; the others keep the 10 + s that
            // Influence gave them.
            EXPECT_EQ(c.out[s] == 0 ? 0 : 10 + s, out.skin[0].boneIndex[s]) << s;
        }
    }
}

TEST(CompressedMesh, TheRecordDecidesTheChannels)
{
    TestMesh mesh;
    MakeMesh(mesh, 10, 0x09); // position and uv0: no normals, no uv1
    CompressedMesh compressed;
    compressed.Compress(mesh.Source(), 3);
    Decompressed out;
    ASSERT_TRUE(out.From(compressed));
    EXPECT_EQ(0x09u, out.vertices.GetChannelMask());

    // uv1 without uv0: logged, no uvs, the rest compressed.
    TestMesh onlyUv1;
    MakeMesh(onlyUv1, 10, 0x13);
    CompressedMesh withoutUvs;
    LogCapture log(LogCapture::kQuietConsole);
    withoutUvs.Compress(onlyUv1.Source(), 1);
    EXPECT_EQ(1, log.Count("only have a UV1 channel but no UV0 channel"));
    EXPECT_EQ(0u, withoutUvs.m_UV.m_NumItems);
    // The same outputs are used again: a successful read replaces the channels, so the uv0 from
    // before is gone.
    ASSERT_TRUE(out.From(withoutUvs));
    EXPECT_EQ(0x03u, out.vertices.GetChannelMask());

    // Bind poses come back when the record holds them.
    Matrix4x4f pose;
    pose.SetScale(Vector3f(2, 3, 4));
    // TestMesh::Source sets no bind poses, so one matrix of 16 floats is packed straight into the
    // record.
    compressed.m_BindPoses.PackFloats(pose.GetPtr(), 16, 64, 1, 16, false);
    ASSERT_TRUE(out.From(compressed));
    ASSERT_EQ(1u, out.bindPoses.size());
    EXPECT_NEAR(3.0f, out.bindPoses[0].Get(1, 1), 1e-3f);
}

TEST(CompressedMesh, RecordsThatDisagreeWithTheirBytesOrVerticesAreRefused)
{
    TestMesh mesh;
    MakeMesh(mesh, 30, kVertexChannelMaskAll);
    mesh.skin.assign(30, Influence(0.5f, 0.25f, 0.25f, 0));
    CompressedMesh good;
    good.Compress(mesh.Source(), 1);
    struct Case
    {
        const char* name;
        std::function<void(CompressedMesh&)> damage;
    };
    // 30 vertices need 60 normal values and 60 tangent signs (z and w), so 40 and 30 fall short.
    // Items stored in 0 bits take no bytes, so the byte count cannot bound them and the limit of
    // three per vertex, 90, has to. Weights that run out stay under that limit and show up only
    // when they are shared out among the vertices.
    const Case cases[] = {
        {"positions past their bytes", [](CompressedMesh& m) { m.m_Vertices.m_NumItems += 3; }},
        {"33-bit positions", [](CompressedMesh& m) { m.m_Vertices.m_BitSize = 33; }},
        {"0-bit uvs with items", [](CompressedMesh& m) { m.m_UV.m_BitSize = 0; }},
        {"fewer uvs than vertices", [](CompressedMesh& m) { m.m_UV.m_NumItems = 40; }},
        {"normals of another count", [](CompressedMesh& m) { m.m_Normals.m_NumItems = 40; }},
        {"normal signs short", [](CompressedMesh& m) { m.m_NormalSigns.m_NumItems = 29; }},
        {"tangent signs short", [](CompressedMesh& m) { m.m_TangentSigns.m_NumItems = 30; }},
        {"colours of another count", [](CompressedMesh& m) { m.m_Colors.m_NumItems = 29; }},
        {"indices past their bytes", [](CompressedMesh& m) { m.m_Triangles.m_NumItems += 20; }},
        {"bind poses past their bytes", [](CompressedMesh& m) { m.m_BindPoses.m_NumItems = 16; m.m_BindPoses.m_BitSize = 8; }},
        {"more weights than three per vertex", [](CompressedMesh& m) { m.m_Weights.m_NumItems = 91; }},
        {"indices without bits past three per vertex",
         [](CompressedMesh& m) { m.m_Triangles.m_BitSize = 0; m.m_Triangles.m_Data.clear(); m.m_Triangles.m_NumItems = 91; }},
        {"weights that run out", [](CompressedMesh& m) { m.m_Weights.m_NumItems -= 2; }},
        {"bones that run out", [](CompressedMesh& m) { m.m_BoneIndices.m_NumItems -= 1; }},
        {"weights without vertices", [](CompressedMesh& m) { m.m_Vertices.m_NumItems = 0; m.m_UV.m_NumItems = 0;
                                           m.m_Normals.m_NumItems = 0; m.m_Tangents.m_NumItems = 0; m.m_Colors.m_NumItems = 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so damage does not add up.
        CompressedMesh damaged = good;
        c.damage(damaged);
        Decompressed out;
        // The sizes differ from the record's 30 vertices, so output resized before the refusal
        // would show below.
        ASSERT_TRUE(out.vertices.Resize(4, 0x01, kVertexStreamsSingle, kVertexChannelsFloat));
        out.indices.resize_initialized(6, 1);
        out.skin.resize_initialized(4, Influence(1, 0, 0, 0));
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(out.From(damaged));
        EXPECT_EQ(1, log.Count("Compressed mesh refused"));
        // Nothing changed.
        EXPECT_EQ(4u, out.vertices.GetVertexCount());
        EXPECT_EQ(6u, out.indices.size());
        EXPECT_EQ(4u, out.skin.size());
    }
    Decompressed out;
    // The undamaged record still reads, so the refusals above come from the damage.
    EXPECT_TRUE(out.From(good));
}

TEST(CompressedMesh, StoredFormRoundTripsAndAnEmptyRecordTakes172Bytes)
{
    CompressedMesh empty;
    // Pins the stored layout: adding, dropping or resizing a stored field changes this number.
    EXPECT_EQ(172u, SerializationTest::WriteObject<DirectWriter>(empty, 0).size());

    TestMesh mesh;
    MakeMesh(mesh, 25, kVertexChannelMaskAll);
    CompressedMesh compressed;
    compressed.Compress(mesh.Source(), 2);
    dynamic_array<uint8_t> bytes = SerializationTest::WriteObject<DirectWriter>(compressed, 0);
    CompressedMesh read;
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    // The range must be set before Transfer pulls from the reader.
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    read.Transfer(reader);
    // Ending exactly at the size shows that reading used up what writing produced, no more and no
    // less.
    EXPECT_EQ(bytes.size(), reader.GetCachedReader().End());
    Decompressed a, b;
    // The records are compared by what they decompress to. Quantisation loss is the same on both
    // sides, so the vertex bytes must match exactly.
    ASSERT_TRUE(a.From(compressed));
    ASSERT_TRUE(b.From(read));
    EXPECT_EQ(a.vertices.GetDataSize(), b.vertices.GetDataSize());
    EXPECT_EQ(0, memcmp(a.vertices.GetDataPtr(), b.vertices.GetDataPtr(), a.vertices.GetDataSize()));
}
