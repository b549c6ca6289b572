// The pieces of the strip builder: the radix sort, the chunked output arrays, the adjacency and the
// builder's own refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Meshes/ChunkedArray.h"
#include "Runtime/Meshes/IndexRadixSort.h"
#include "Runtime/Meshes/StripBuilder.h"
#include "Runtime/Meshes/TriangleAdjacency.h"

namespace
{
// Reference result for the radix sort: sorts element indices by the keys they point at. Equal keys
// keep the order they had in the incoming list, so passing one call's result to the next chains
// sorts.
std::vector<uint32_t> StableOrder(const std::vector<int32_t>& keys, bool signedKeys, std::vector<uint32_t> order)
{
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        // The cast moves negative keys above all others: -1 compares as 0xFFFFFFFF.
        return signedKeys ? keys[a] < keys[b] : (uint32_t)keys[a] < (uint32_t)keys[b];
    });
    return order;
}

std::vector<uint32_t> Identity(size_t count)
{
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

TEST(IndexRadixSort, MatchesAStableSortSignedAndUnsigned)
{
    std::mt19937 random(7);
    for (const bool signedKeys : {true, false})
        for (const uint32_t spread : {4u, 300u, 70000u, 0u})
        {
            SCOPED_TRACE(testing::Message() << "signed " << signedKeys << " spread " << spread);
            std::vector<int32_t> keys(1000);
            // A spread of 4 gives keys from -2 to 1, since 0 - 2 wraps unsigned and the cast
            // brings it back to -2. A thousand keys over four values are full of ties, which shows
            // whether the sort is stable. Spread 0 takes the generator's full 32 bits.
            for (int32_t& key : keys)
                key = (int32_t)(spread ? random() % spread - spread / 2 : random());
            IndexRadixSort sorter;
            ASSERT_TRUE(sorter.Sort(keys.data(), (uint32_t)keys.size(), signedKeys));
            const std::vector<uint32_t> ranks(sorter.GetRanks(), sorter.GetRanks() + keys.size());
            EXPECT_EQ(ranks, StableOrder(keys, signedKeys, Identity(keys.size())));
        }
}

TEST(IndexRadixSort, ConsecutiveSortsOrderByTheLastKeyFirst)
{
    std::mt19937 random(11);
    std::vector<int32_t> minor(500), major(500);
    for (size_t i = 0; i < minor.size(); ++i)
        minor[i] = (int32_t)(random() % 50) - 25, major[i] = (int32_t)(random() % 5);
    // One sorter has to serve both calls: the second sort starts from the ranks the first one
    // left, so elements with equal major keys stay ordered by minor key. A fresh sorter would
    // start again from index order.
    IndexRadixSort sorter;
    ASSERT_TRUE(sorter.Sort(minor.data(), 500, true));
    ASSERT_TRUE(sorter.Sort(major.data(), 500, true));
    const std::vector<uint32_t> expected = StableOrder(major, true, StableOrder(minor, true, Identity(500)));
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 500), expected);
}

TEST(IndexRadixSort, SortedKeysAndEqualBytesKeepTheOrder)
{
    const std::vector<int32_t> sorted = {-5, -1, 0, 3, 3, 9};
    const std::vector<int32_t> same = {7, 7, 7, 7};
    IndexRadixSort a, b;
    ASSERT_TRUE(a.Sort(sorted.data(), 6, true));
    EXPECT_EQ(std::vector<uint32_t>(a.GetRanks(), a.GetRanks() + 6), Identity(6));
    ASSERT_TRUE(b.Sort(same.data(), 4, false));
    EXPECT_EQ(std::vector<uint32_t>(b.GetRanks(), b.GetRanks() + 4), Identity(4));
    // Unsigned order puts the negative keys last.
    ASSERT_TRUE(a.Sort(sorted.data(), 6, false));
    // As unsigned numbers -5 and -1 are 0xFFFFFFFB and 0xFFFFFFFF, so elements 0 and 1 follow the
    // 9 at element 5.
    EXPECT_EQ(std::vector<uint32_t>(a.GetRanks(), a.GetRanks() + 6), (std::vector<uint32_t>{2, 3, 4, 5, 0, 1}));
}

TEST(IndexRadixSort, FewerKeysThanBeforeStartFromTheirOwnOrder)
{
    // Ranks kept from a longer sort name elements past the shorter key array.
    const std::vector<int32_t> longer = {9, 8, 7, 6, 5, 4};
    const std::vector<int32_t> shorter = {2, 0, 1};
    IndexRadixSort sorter;
    ASSERT_TRUE(sorter.Sort(longer.data(), 6, true));
    ASSERT_TRUE(sorter.Sort(shorter.data(), 3, true));
    // Ranks list element indices, not positions: the smallest key, 0, sits at element 1, then 1 at
    // element 2 and 2 at element 0.
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 3), (std::vector<uint32_t>{1, 2, 0}));
    ASSERT_TRUE(sorter.Sort(nullptr, 0, true));
}

TEST(ChunkedArray, AppendsAcrossDoublingBlocksAndFlattensInOrder)
{
    ChunkedArray array(16);
    EXPECT_EQ(array.Flatten(), nullptr);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(array.Append(i * 3));
    ASSERT_EQ(array.GetCount(), 1000u);
    const uint32_t* flat = array.Flatten();
    ASSERT_NE(flat, nullptr);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(flat[i], i * 3);
    // Appending goes on after a flatten, but the flat view has to be fetched again before element
    // 1000 is read.
    ASSERT_TRUE(array.Append(7));
    flat = array.Flatten();
    EXPECT_EQ(flat[1000], 7u);
}

TEST(TriangleAdjacency, LinksSharedEdgesWithTheNeighboursEdgeNumber)
{
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Allocate(3));
    adjacency.AddTriangle(0, 1, 2);
    adjacency.AddTriangle(2, 1, 3);
    adjacency.AddTriangle(5, 5, 6); // its edge (5, 6) twice: linked to itself
    ASSERT_TRUE(adjacency.LinkEdges());
    const AdjacencyTriangle& a = adjacency.GetFace(0);
    const AdjacencyTriangle& b = adjacency.GetFace(1);
    const AdjacencyTriangle& c = adjacency.GetFace(2);
    // Edges are numbered 0 for the first and second vertex, 1 for the first and third, 2 for the
    // second and third. A link holds the neighbour's face in its low 30 bits and the neighbour's
    // edge number in the top two. Faces 0 and 1 share edge (1, 2), which is edge 2 of face 0 and
    // edge 0 of face 1.
    EXPECT_EQ(a.link[0], AdjacencyTriangle::kNoLink);
    EXPECT_EQ(a.link[1], AdjacencyTriangle::kNoLink);
    EXPECT_EQ(a.link[2], 1u | 0u << 30);
    EXPECT_EQ(b.link[0], 0u | 2u << 30);
    EXPECT_EQ(b.link[1], AdjacencyTriangle::kNoLink);
    EXPECT_EQ(c.link[1], 2u | 1u << 30);
    EXPECT_EQ(a.NeighbourCount(), 1);
    EXPECT_EQ(a.ThirdVertex(2, 0), 1u);
    EXPECT_EQ(c.ThirdVertex(5, 6), 5u);
    EXPECT_EQ(c.ThirdVertex(5, 5), 6u);
    // Vertex 6 occurs only once in (5, 5, 6), so the pair (6, 6) is no edge of it, while (5, 5)
    // is.
    EXPECT_EQ(c.ThirdVertex(6, 6), AdjacencyTriangle::kNoLink);
    EXPECT_EQ(a.EdgeIndex(2, 1), 2);
    EXPECT_EQ(a.EdgeIndex(0, 3), AdjacencyTriangle::kNoEdge);
    // The directed lookup follows the winding 0, 1, 2, 0: edge 1 runs from 2 to 0, and asking for
    // 0 to 2 finds nothing.
    EXPECT_EQ(a.DirectedEdgeIndex(2, 0), 1);
    EXPECT_EQ(a.DirectedEdgeIndex(0, 2), AdjacencyTriangle::kNoEdge);
}

TEST(StripBuilder, RefusesWhatItCannotNumberOrRead)
{
    const uint32_t indices[] = {0, 1, 2};
    StripBuilder builder;
    StripBuilderResult result = {};
    EXPECT_FALSE(builder.Build(result));
    // Faces are numbered in 30 bits of a link: a larger count is refused before anything is read.
    EXPECT_FALSE(builder.Init(StripBuilderInput{0x40000000u, indices, nullptr}));
    // A refused Init leaves the builder with nothing to build.
    EXPECT_FALSE(builder.Build(result));
    EXPECT_FALSE(builder.Init(StripBuilderInput{1, nullptr, nullptr}));
    // 16-bit indices are read when given.
    const uint16_t indices16[] = {0, 1, 2};
    ASSERT_TRUE(builder.Init(StripBuilderInput{1, nullptr, indices16}));
    ASSERT_TRUE(builder.Build(result));
    ASSERT_EQ(result.stripCount, 1u);
    ASSERT_EQ(result.stripLengths[0], 3u);
    // (2, 0, 1) is (0, 1, 2) rotated, so the winding is kept.
    EXPECT_EQ(std::vector<uint32_t>(result.stripIndices, result.stripIndices + 3), (std::vector<uint32_t>{2, 0, 1}));
    // A builder initialised again starts over.
    ASSERT_TRUE(builder.Init(StripBuilderInput{0, nullptr, nullptr}));
    ASSERT_TRUE(builder.Build(result));
    // With no faces Build still succeeds, and the first strip length can be read as 0.
    EXPECT_EQ(result.stripLengths[0], 0u);
}
} // namespace
