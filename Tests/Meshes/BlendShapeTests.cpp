/*
 * Runs small blend shape sets through ApplyBlendShapes, the channel lookups and
 * ValidateBlendShapeData. Fixture builds the stored data channel by channel with one weight per
 * channel beside it; its Apply reads source and writes out, where the tests look at vertex 1. The
 * validation test damages the stored data, validates it and then applies what is left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Support/LogCapture.h"

namespace
{
// Vertices of position, normal, tangent: 40 bytes each.
struct TestVertex
{
    // Fixture::Apply gives the byte offsets 12 and 24 by hand, so the order and sizes of these
    // fields must not change without it.
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
};

// Two vertices; every frame moves vertex 1 by (frame + 1, 0, 0) and its normal and tangent by 1 in y.
struct Fixture
{
    BlendShapeData data;
    std::vector<TestVertex> source = std::vector<TestVertex>(2, TestVertex{Vector3f(0, 0, 0), Vector3f(0, 0, 1),
                                                                          Vector4f(1, 0, 0, -1)});
    std::vector<TestVertex> out = std::vector<TestVertex>(2);
    std::vector<float> weights;

    // Adds one shape with one vertex record per frame, so in a fixture shape i owns record i and
    // full weight i. A full weight is the channel weight at which its frame counts fully.
    void AddChannel(const char* name, std::vector<float> fullWeights, bool normals = true, bool tangents = true)
    {
        const int32_t first = (int32_t)data.shapes.size();
        for (size_t f = 0; f < fullWeights.size(); ++f)
        {
            MeshBlendShape shape;
            shape.firstVertex = (uint32_t)data.vertices.size();
            shape.vertexCount = 1;
            shape.hasNormals = normals;
            shape.hasTangents = tangents;
            data.shapes.push_back(shape);
            data.fullWeights.push_back(fullWeights[f]);
            // The x move counts shapes over the whole set, not within the channel: after a
            // one-frame channel, the next channel's first frame moves x by 2.
            data.vertices.push_back(BlendShapeVertex{Vector3f((float)(first + f + 1), 0, 0),
                                                     normals ? Vector3f(0, 1, 0) : Vector3f(0, 0, 0),
                                                     tangents ? Vector3f(0, 1, 0) : Vector3f(0, 0, 0), 1});
        }
        data.AddChannel(name, first, (int32_t)fullWeights.size());
        // Keeps weights as long as the channel list, since Apply takes channelCount from it.
        weights.push_back(0);
    }
    void Apply(bool normals = true, bool tangents = true)
    {
        BlendShapeApplyInput input;
        input.vertices = reinterpret_cast<const uint8_t*>(source.data());
        input.vertexCount = 2;
        input.stride = sizeof(TestVertex);
        input.normalOffset = 12;
        input.tangentOffset = 24;
        input.hasNormals = normals;
        input.hasTangents = tangents;
        input.weights = weights.data();
        input.channelCount = (uint32_t)weights.size();
        input.data = &data;
        ApplyBlendShapes(input, reinterpret_cast<uint8_t*>(out.data()));
    }
};
} // namespace

TEST(BlendShapes, FramesBlendByTheChannelWeight)
{
    struct Case
    {
        std::vector<float> fullWeights;
        float weight;
        float x; // vertex 1's x afterwards: frame k adds k + 1 times its weight
    };
    // For {50, 100} at 75 the weight is halfway between the two frames, so each counts half: 0.5 *
    // 1 + 0.5 * 2 = 1.5. At 25 only frame 0 counts, by 25 / 50 = 0.5.
    const Case cases[] = {
        {{1}, 0.0001f, 0},         // too small to count
        {{1}, 0.00011f, 0.00011f},
        {{100}, 50, 0.5f},         // half the deltas
        {{100}, 150, 1},           // a single frame saturates
        {{50, 100}, 25, 0.5f},     // frame 0 at 0.5
        {{50, 100}, 75, 0.5f + 1}, // frames 0 and 1 at 0.5
        {{50, 100}, 100, 2},       // frame 1 fully
        {{50, 100}, 250, 2},       // beyond the last frame: the last frame fully
        {{10, 20, 40}, 1000, 3},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        f.AddChannel("smile", c.fullWeights);
        f.weights[0] = c.weight;
        f.Apply();
        EXPECT_NEAR(c.x, f.out[1].position.x, 1e-6f) << c.weight;
        EXPECT_EQ(0.0f, f.out[0].position.x);
        EXPECT_EQ(-1.0f, f.out[1].tangent.w); // w is never touched
    }
}

TEST(BlendShapes, NormalsAndTangentsMoveOnlyWhenBothSidesHaveThem)
{
    struct Case
    {
        bool shapeNormals, shapeTangents, inputNormals, inputTangents;
        float normalY, tangentY;
    };
    const Case cases[] = {
        {true, true, true, true, 1, 1},
        {true, false, true, true, 1, 0},
        {false, true, true, true, 0, 0}, // tangents without normals: positions only
        {true, true, false, false, 0, 0},
        {true, true, true, false, 1, 0},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        f.AddChannel("a", {100}, c.shapeNormals, c.shapeTangents);
        f.weights[0] = 100;
        f.Apply(c.inputNormals, c.inputTangents);
        EXPECT_EQ(1.0f, f.out[1].position.x);
        // The delta is added without normalising: (0, 0, 1) plus (0, 1, 0) has y = 1, where a unit
        // vector would have 0.707.
        EXPECT_EQ(c.normalY, f.out[1].normal.y);
        EXPECT_EQ(c.tangentY, f.out[1].tangent.y);
    }
}

TEST(BlendShapes, ChannelsAreFoundByNameAndHash)
{
    Fixture f;
    f.AddChannel("brow", {100});
    f.AddChannel("jaw", {100});
    f.AddChannel("brow", {100});
    EXPECT_EQ(0, GetBlendShapeChannelIndex(f.data, "brow")); // the first wins
    EXPECT_EQ(1, GetBlendShapeChannelIndex(f.data, "jaw"));
    EXPECT_EQ(-1, GetBlendShapeChannelIndex(f.data, "ear"));
    // This is the well-known CRC-32 check value for 123456789, so it pins the hash that lookups by
    // hash rely on.
    EXPECT_EQ(0xCBF43926u, [] { BlendShapeData d; d.AddChannel("123456789", 0, 0); return d.channels[0].nameHash; }());
    EXPECT_EQ(1, GetBlendShapeChannelIndexByHash(f.data, f.data.channels[1].nameHash));
    EXPECT_EQ(-1, GetBlendShapeChannelIndexByHash(f.data, 12345));
    EXPECT_STREQ("jaw", GetBlendShapeChannelName(f.data, 1));
    // With three channels, 3 is the first index out of range, which gives an empty name.
    EXPECT_STREQ("", GetBlendShapeChannelName(f.data, 3));
    f.data.Clear();
    EXPECT_TRUE(f.data.channels.empty());
    EXPECT_TRUE(f.data.vertices.empty());
}

TEST(BlendShapes, StoredShapesThatReachOutsideAreDropped)
{
    struct Case
    {
        const char* fault;
        void (*spoil)(BlendShapeData&);
    };
    // Each fault hits the second channel, whose only shape, record and full weight are at index 1.
    // Mesh indices run from 0 to 1, so 2 is out. A firstVertex of 0xFFFFFFFF plus a count of 1
    // wraps to 0 in 32 bits, so a plain sum would pass. The -3 is its channel's only full weight,
    // so comparing neighbours inside the channel would not catch it.
    const Case cases[] = {
        {"vertex index past the mesh", [](BlendShapeData& d) { d.vertices[1].index = 2; }},
        {"vertex range past the records", [](BlendShapeData& d) { d.shapes[1].vertexCount = 5; }},
        {"vertex range wrapping", [](BlendShapeData& d) { d.shapes[1].firstVertex = 0xFFFFFFFFu; }},
        {"frames past the shapes", [](BlendShapeData& d) { d.channels[1].frameCount = 4; }},
        {"negative frame index", [](BlendShapeData& d) { d.channels[1].frameIndex = -1; }},
        {"no frames", [](BlendShapeData& d) { d.channels[1].frameCount = 0; }},
        {"fewer full weights than frames", [](BlendShapeData& d) { d.fullWeights.resize_uninitialized(1); }},
        {"falling full weights", [](BlendShapeData& d) { d.fullWeights[1] = -3; }},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        f.AddChannel("keep", {100});
        f.AddChannel("spoiled", {100});
        c.spoil(f.data);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateBlendShapeData(f.data, 2, 0)) << c.fault;
        EXPECT_FALSE(log.Entries().empty()) << c.fault;
        ASSERT_EQ(1u, f.data.channels.size()) << c.fault;
        EXPECT_STREQ("keep", f.data.channels[0].name.c_str());
        // What is left applies safely.
        f.weights = {100};
        // One channel is left, so the weight list was cut to one entry first; the old two would
        // give a channelCount past the channels.
        f.Apply();
        EXPECT_EQ(1.0f, f.out[1].position.x) << c.fault;
    }
    Fixture good;
    // The counterpart: rising full weights pass and nothing is dropped.
    good.AddChannel("a", {10, 20});
    ASSERT_EQ(2u, good.data.fullWeights.size());
    EXPECT_TRUE(ValidateBlendShapeData(good.data, 2, 0));
    EXPECT_EQ(1u, good.data.channels.size());
}
