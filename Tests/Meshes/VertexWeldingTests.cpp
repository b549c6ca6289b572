/*
 * Checks the welding of vertices that share a position and, where given, skin data. WeldVertices
 * works in place: it compacts the vertices and their skin records, rewrites the indices and fills
 * a remap from old to new vertex numbers. Because the inputs are overwritten, the tests copy what
 * they need for comparison first. A false result covers two outcomes, nothing to merge and refused
 * input; the remap and the log tell them apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Meshes/VertexWelding.h"
#include "Support/LogCapture.h"
#include "Support/ToVector.h"

namespace
{
// A cube as meshes store it: 6 faces of 4 vertices each (corners repeated per face), 2 triangles
// per face.
template<class IndexType>
void MakeCube(dynamic_array<Vector3f>& vertices, dynamic_array<IndexType>& indices)
{
    // Each corner appears in three faces, so the 24 vertices hold 8 different positions. The
    // coordinates become exactly -0.5 or 0.5, so repeated corners are equal as floats.
    const int faces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
    };
    for (int f = 0; f < 6; ++f)
    {
        for (int c = 0; c < 4; ++c)
            vertices.push_back(Vector3f(faces[f][c][0] - 0.5f, faces[f][c][1] - 0.5f, faces[f][c][2] - 0.5f));
        const IndexType base = (IndexType)(f * 4);
        // Two triangles share the face's diagonal: 0, 1, 2 and 0, 2, 3 from the face's base. The
        // casts are needed because the sums are ints and braces do not allow narrowing.
        const IndexType quad[6] = {base, (IndexType)(base + 1), (IndexType)(base + 2),
                                   base, (IndexType)(base + 2), (IndexType)(base + 3)};
        for (IndexType i : quad)
            indices.push_back(i);
    }
}

// A function template, so the same checks run for 16-bit and 32-bit indices. The ASSERT macros
// leave only this function, so a failure for one type does not stop the other from running.
template<class IndexType>
void ExpectCubeWelds()
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<IndexType> indices;
    MakeCube(vertices, indices);
    const std::vector<Vector3f> before = ToVector(vertices);
    const std::vector<IndexType> indicesBefore = ToVector(indices);

    dynamic_array<IndexType> remap;
    ASSERT_TRUE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ(8u, vertices.size());
    // The remap has one entry per old vertex, 24, not one per welded vertex.
    ASSERT_EQ(24u, remap.size());
    ASSERT_EQ(36u, indices.size());
    // Every rewritten index names a welded vertex at the position the old index named.
    for (size_t k = 0; k < indices.size(); ++k)
    {
        ASSERT_LT((size_t)indices[k], vertices.size());
        // Compares positions and not numbers, so it holds whatever order the welded vertices end
        // up in.
        EXPECT_EQ(before[indicesBefore[k]], vertices[indices[k]]);
    }
    // Unique vertices in order of first appearance: the first face keeps 0..3.
    for (IndexType j = 0; j < 4; ++j)
        EXPECT_EQ(j, remap[j]);
    // The eight corners are all different.
    for (size_t a = 0; a < vertices.size(); ++a)
        for (size_t b = a + 1; b < vertices.size(); ++b)
            EXPECT_NE(vertices[a], vertices[b]);
}
}

TEST(VertexWelding, CubeOf24VerticesWeldsTo8WithEveryIndexRewritten)
{
    ExpectCubeWelds<uint16_t>();
    ExpectCubeWelds<uint32_t>();
}

// With no vertices there is nothing to merge: the result is false and the remap stays empty.
TEST(VertexWelding, EmptyInputReturnsFalse)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices;
    dynamic_array<uint16_t> remap;
    EXPECT_FALSE(WeldVertices(vertices, indices, remap));
    EXPECT_TRUE(remap.empty());
}

// False here means that nothing merged, yet the remap is still filled, with each vertex mapped to
// itself. A caller can apply it without looking at the result.
TEST(VertexWelding, AllUniqueKeepsArraysAndGivesIdentityRemap)
{
    dynamic_array<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    dynamic_array<uint16_t> indices = {2, 1, 0};
    // Starts out longer than the vertex array and with wrong values, so the call has to replace
    // both size and contents.
    dynamic_array<uint16_t> remap = {9, 9, 9, 9, 9};
    EXPECT_FALSE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), ToVector(remap));
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), ToVector(indices));
    EXPECT_EQ(3u, vertices.size());
    EXPECT_EQ(Vector3f(1, 0, 0), vertices[1]);
}

// Positions are compared as floats, and NaN is not equal to itself, so bitwise copies stay apart.
// The pair at (2, 2, 2) does merge, which shows that welding still works next to them: index 5
// becomes 4.
TEST(VertexWelding, NaNNeverMergesNotEvenWithItsOwnCopy)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dynamic_array<Vector3f> vertices = {Vector3f(nan, 0, 0), Vector3f(nan, 0, 0), Vector3f(0, nan, 1),
                                        Vector3f(0, nan, 1), Vector3f(2, 2, 2), Vector3f(2, 2, 2)};
    dynamic_array<uint16_t> indices = {0, 1, 2, 3, 4, 5};
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(vertices, indices, remap));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 4}), ToVector(remap));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 4}), ToVector(indices));
    ASSERT_EQ(5u, vertices.size());
    EXPECT_TRUE(std::isnan(vertices[0].x));
    EXPECT_TRUE(std::isnan(vertices[1].x));

    // Only NaN copies: nothing merges at all.
    dynamic_array<Vector3f> onlyNaN = {Vector3f(nan, nan, nan), Vector3f(nan, nan, nan)};
    dynamic_array<uint16_t> noIndices;
    EXPECT_FALSE(WeldVertices(onlyNaN, noIndices, remap));
    EXPECT_EQ(2u, onlyNaN.size());
}

TEST(VertexWelding, NegativeAndPositiveZeroAlwaysMerge)
{
    // Equal as floats, different as bits: they must meet in one bucket, whatever the table size.
    for (int extra = 0; extra < 40; ++extra)
    {
        dynamic_array<Vector3f> vertices;
        for (int i = 0; i < extra; ++i)
            vertices.push_back(Vector3f((float)i + 10.0f, 1, 1));
        vertices.push_back(Vector3f(0.0f, 1.0f, 0.0f));
        vertices.push_back(Vector3f(-0.0f, 1.0f, -0.0f));
        dynamic_array<uint16_t> indices;
        dynamic_array<uint16_t> remap;
        ASSERT_TRUE(WeldVertices(vertices, indices, remap)) << extra;
        EXPECT_EQ((size_t)extra + 1, vertices.size());
        EXPECT_EQ(remap[extra], remap[extra + 1]);
    }
}

// Vertices 0 and 2 share a position and vertex 1 does not, so the skin record of vertex 2 alone
// decides whether the count falls to 2.
TEST(VertexWelding, SkinDataDecidesTogetherWithThePosition)
{
    const BoneInfluence base = {{0.5f, 0.25f, 0.25f, 0.0f}, {1, 2, 3, 0}};
    struct Case
    {
        const char* what;
        BoneInfluence other;
        bool merges;
    };
    BoneInfluence closeWeight = base;
    // Near 0.25 neighbouring floats are about 3e-8 apart, so adding 5e-8 does change the stored
    // weight, while staying well inside the tolerance.
    closeWeight.weight[1] += 5e-8f;
    BoneInfluence farWeight2 = base;
    farWeight2.weight[2] += 1e-5f;
    BoneInfluence otherBone = base;
    // The fourth weight is 0, so this bone has no influence, but its index is compared all the
    // same.
    otherBone.boneIndex[3] = 7;
    BoneInfluence nanWeight = base;
    nanWeight.weight[0] = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"same skin", base, true},
        {"weight within 1e-6", closeWeight, true},
        {"weight[2] differs by 1e-5", farWeight2, false},
        {"another bone index", otherBone, false},
        {"NaN weight", nanWeight, false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> vertices = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(1, 2, 3)};
        dynamic_array<BoneInfluence> skin = {base, base, c.other};
        dynamic_array<uint16_t> indices = {2, 1, 0};
        dynamic_array<uint16_t> remap;
        EXPECT_EQ(c.merges, WeldVertices(vertices, skin, indices, remap)) << c.what;
        EXPECT_EQ(c.merges ? 2u : 3u, vertices.size()) << c.what;
        EXPECT_EQ(vertices.size(), skin.size()) << c.what;
        EXPECT_EQ(c.merges ? 0 : 2, remap[2]) << c.what;
        // The first index named vertex 2, so it shows the remap applied: 0 after a merge, still 2
        // without one.
        EXPECT_EQ(c.merges ? 0 : 2, indices[0]) << c.what;
    }
}

// Vertices 0 and 1 merge, while 2 and 3 share a position but not a bone and stay apart. The remap
// is 0, 0, 1, 2, which turns the indices 3, 2, 1, 0 into 2, 1, 0, 0. The records of b and c must
// move down one place with their vertices.
TEST(VertexWelding, SkinRecordsMoveWithTheirVertices)
{
    const BoneInfluence a = {{1, 0, 0, 0}, {1, 0, 0, 0}};
    const BoneInfluence b = {{1, 0, 0, 0}, {2, 0, 0, 0}};
    const BoneInfluence c = {{1, 0, 0, 0}, {3, 0, 0, 0}};
    dynamic_array<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    dynamic_array<BoneInfluence> skin = {a, a, b, c};
    dynamic_array<uint16_t> indices = {3, 2, 1, 0};
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(vertices, skin, indices, remap));
    ASSERT_EQ(3u, skin.size());
    EXPECT_EQ(1, skin[0].boneIndex[0]);
    EXPECT_EQ(2, skin[1].boneIndex[0]);
    EXPECT_EQ(3, skin[2].boneIndex[0]);
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0, 0}), ToVector(indices));
}

// The vertices are identical, and so are the skin records, so a weld that went ahead would shrink
// the arrays. Unchanged sizes therefore show that the checks run before anything is modified.
TEST(VertexWelding, RefusedInputChangesNothing)
{
    struct Case
    {
        const char* what;
        size_t vertexCount;
        size_t skinCount;
        uint32_t badIndex; // appended to the indices when non-zero
        const char* error;
    };
    const Case cases[] = {
        {"index past the last vertex", 4, 0, 4, "index 4 at 4 names no vertex (there are 4)"},
        {"skin shorter than the vertices", 4, 3, 0, "3 skin records for 4 vertices"},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        dynamic_array<Vector3f> vertices(c.vertexCount, Vector3f(1, 1, 1));
        dynamic_array<BoneInfluence> skin(c.skinCount, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        dynamic_array<uint16_t> indices = {0, 1, 2, 3};
        if (c.badIndex != 0)
            indices.push_back((uint16_t)c.badIndex);
        const std::vector<uint16_t> indicesBefore = ToVector(indices);
        dynamic_array<uint16_t> remap;
        EXPECT_FALSE(WeldVertices(vertices, skin, indices, remap)) << c.what;
        EXPECT_EQ(c.vertexCount, vertices.size()) << c.what;
        EXPECT_EQ(c.skinCount, skin.size()) << c.what;
        EXPECT_EQ(indicesBefore, ToVector(indices)) << c.what;
        EXPECT_TRUE(remap.empty()) << c.what;
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        ASSERT_EQ(1u, errors.size()) << c.what;
        EXPECT_NE(std::string::npos, errors[0].find(c.error)) << errors[0];
    }
}

TEST(VertexWelding, SixteenBitIndicesNeverWrapPastTheLastNameableVertex)
{
    // 65,536 vertices are the most 16-bit indices can name; one more is refused, while the 32-bit
    // form welds it.
    const size_t kNameable = 65536;
    for (size_t count : {kNameable, kNameable + 1})
    {
        dynamic_array<Vector3f> vertices;
        vertices.reserve(count);
        // Fills all but the last place with different positions; whole numbers of this size are
        // exact as floats. The last vertex then repeats the first, so exactly one pair can merge.
        for (size_t i = 0; i + 1 < count; ++i)
            vertices.push_back(Vector3f((float)i, 0, 0));
        vertices.push_back(vertices[0]);
        // Copied before the 16-bit weld, which changes its vertices in place, so that the 32-bit
        // weld starts from the same input.
        dynamic_array<Vector3f> vertices32 = vertices;

        LogCapture log(LogCapture::kQuietConsole);
        dynamic_array<uint16_t> indices = {0, 65535};
        dynamic_array<uint16_t> remap;
        const bool welded = WeldVertices(vertices, indices, remap);
        if (count == kNameable)
        {
            EXPECT_TRUE(welded);
            EXPECT_EQ(count - 1, vertices.size());
            // Vertex 65535 is the copy of vertex 0 at this count, and it is also the highest
            // number 16 bits can hold.
            EXPECT_EQ(0, remap[65535]);
            EXPECT_EQ((std::vector<uint16_t>{0, 0}), ToVector(indices));
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_FALSE(welded);
            EXPECT_EQ(count, vertices.size());
            EXPECT_TRUE(remap.empty());
            EXPECT_EQ((std::vector<uint16_t>{0, 65535}), ToVector(indices));
            const std::vector<std::string> errors = log.Texts(LogType::Error);
            ASSERT_EQ(1u, errors.size());
            EXPECT_NE(std::string::npos, errors[0].find("16-bit")) << errors[0];
        }

        dynamic_array<uint32_t> indices32 = {0, (uint32_t)count - 1, (uint32_t)count - 2};
        dynamic_array<uint32_t> remap32;
        EXPECT_TRUE(WeldVertices(vertices32, indices32, remap32));
        EXPECT_EQ(count - 1, vertices32.size());
        // The copy, at count - 1, maps to 0. The vertex before it keeps its number, since no
        // vertex ahead of it was removed; in the larger case the copy is 65536, a number only the
        // 32-bit form can hold.
        EXPECT_EQ((std::vector<uint32_t>{0, 0, (uint32_t)count - 2}), ToVector(indices32));
    }
}
