// The query object: its pools and open list as the sizes and rules give them, and the small polygon
// operations on a loaded grid.
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

TEST(NavMeshQuery, PoolSizesFollowTheNodeCount)
{
    // The bucket count is a quarter of the nodes, rounded up to a power of two and at least 1. For
    // 20 nodes, 20 / 4 = 5 becomes 8; for 3 nodes the quarter is 0 and becomes 1.
    struct Case
    {
        int nodes, buckets;
    } cases[] = {{2048, 512}, {512, 128}, {4096, 1024}, {4, 1}, {20, 8}, {3, 1}, {1, 1}};
    // The mesh stays without Init or tiles; creating a query needs no more than its address.
    TiledNavMesh mesh;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.nodes);
        NavMeshQuery* query = NavMeshQuery::Create(&mesh, k.nodes);
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->GetMesh(), &mesh);
        ASSERT_NE(query->GetNodePool(), nullptr);
        EXPECT_EQ(query->GetNodePool()->GetCapacity(), k.nodes);
        EXPECT_EQ(query->GetNodePool()->GetBucketCount(), k.buckets);
        ASSERT_NE(query->GetOpenList(), nullptr);
        EXPECT_EQ(query->GetOpenList()->GetCapacity(), k.nodes);
        // The small pool keeps 64 nodes in 32 buckets whatever node count was asked for.
        EXPECT_EQ(query->GetSmallNodePool()->GetCapacity(), 64);
        EXPECT_EQ(query->GetSmallNodePool()->GetBucketCount(), 32);
        // Every node can be had, one bucket or many.
        for (int i = 0; i < k.nodes; ++i)
            ASSERT_NE(query->GetNodePool()->Get((PolygonRef)(1000 + 7 * i)), nullptr);
        // 999 is below all references handed in so far, so it needs a node of its own, and the
        // pool is full.
        EXPECT_EQ(query->GetNodePool()->Get(999), nullptr);
        NavMeshQuery::Destroy(query);
    }
    // A count of 0 is valid and leaves out the main pool and the open list. The small pool is
    // still there, and IsClosed has to answer false without a pool to search.
    NavMeshQuery* jobQuery = NavMeshQuery::Create(&mesh, 0);
    ASSERT_NE(jobQuery, nullptr);
    EXPECT_EQ(jobQuery->GetNodePool(), nullptr);
    EXPECT_EQ(jobQuery->GetOpenList(), nullptr);
    EXPECT_NE(jobQuery->GetSmallNodePool(), nullptr);
    EXPECT_FALSE(jobQuery->IsClosed(5));
    NavMeshQuery::Destroy(jobQuery);
    NavMeshQuery::Destroy(nullptr);
    // Node indices are 16-bit: a failing Init gives no half-built query.
    EXPECT_EQ(NavMeshQuery::Create(&mesh, 65536), nullptr);
    EXPECT_EQ(NavMeshQuery::Create(&mesh, -1), nullptr);
}

TEST(NavMeshQuery, NodePoolFindsGetsAndFills)
{
    NavQueryNodePool* pool = NavQueryNodePool::Create(64, 32);
    ASSERT_NE(pool, nullptr);
    // Find just looks a reference up, whereas Get creates the node when it is missing.
    EXPECT_EQ(pool->Find(42), nullptr);
    NavQueryNode* a = pool->Get(42);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ref, 42u);
    EXPECT_EQ(a->linkWord, 0u);
    a->cost = 3;
    a->linkWord = NavQueryNode::kClosed;
    // A second Get returns the existing node. It does not start over, so a search keeps the cost
    // and state it stored there.
    EXPECT_EQ(pool->Get(42), a);
    EXPECT_EQ(pool->Find(42), a);
    EXPECT_EQ(pool->GetNodeAtIndex(pool->GetNodeIndex(a)), a);
    // Null maps to index 0, so a missing node can be passed without a check.
    EXPECT_EQ(pool->GetNodeIndex(nullptr), 0);
    // These are 63 references, 100 to 162. Together with 42 they fill the pool of 64 exactly.
    for (PolygonRef r = 100; r < 163; ++r)
        ASSERT_NE(pool->Get(r), nullptr);
    EXPECT_EQ(pool->GetNodeCount(), 64);
    EXPECT_EQ(pool->Get(1000), nullptr); // the 65th distinct reference
    // A full pool refuses new references but still returns the nodes it holds.
    EXPECT_EQ(pool->Get(42), a);
    pool->Clear();
    EXPECT_EQ(pool->Find(42), nullptr);
    EXPECT_EQ(pool->GetNodeCount(), 0);
    NavQueryNodePool::Destroy(pool);
}

TEST(NavMeshQuery, NodeHashIsTheIntegerMix)
{
    // The mix step by step, on 32-bit words with wrap-around and logical shifts.
    auto mix = [](uint32_t h) {
        // The added complement moves even 0 away from 0. For h = 0 this step gives 0xFFFFFFFF, the
        // next 0xFFC00000, and h + 8h then wraps to 0xFDC00000.
        h += ~(h << 15);
        h ^= h >> 10;
        h += h << 3;
        h ^= h >> 6;
        h += ~(h << 11);
        h ^= h >> 16;
        return h;
    };
    for (uint32_t ref : {0u, 1u, 0x12345678u, 0xFFFFFFFFu, 1u << 20})
        EXPECT_EQ(NavQueryNodePool::HashRef(ref), mix(ref));
}

TEST(NavMeshQuery, OpenListOrdersByTotalAndKeepsEqualsInPushOrder)
{
    NavQueryOpenList* list = NavQueryOpenList::Create(16);
    ASSERT_NE(list, nullptr);
    NavQueryNode nodes[8] = {};
    const float totals[] = {5, 3, 9, 3, 1, 7, 3, 2};
    for (int i = 0; i < 8; ++i)
    {
        nodes[i].total = totals[i];
        nodes[i].ref = (PolygonRef)i;
    }
    // Of two equal totals the one pushed first must be on top, which keeps the order of expansion
    // repeatable.
    NavQueryNode a = {}, b = {};
    a.total = b.total = 4;
    list->Push(&a);
    list->Push(&b);
    EXPECT_EQ(list->Top(), &a);
    list->Clear();
    for (NavQueryNode& n : nodes)
        list->Push(&n);
    // A node whose total fell moves up.
    nodes[2].total = 0.5f;
    // The list holds pointers and does not notice a change made in the node, so Modify has to
    // follow it. The node goes from 9, the last place, to 0.5, the first.
    list->Modify(&nodes[2]);
    std::vector<float> popped;
    while (!list->Empty())
        popped.push_back(list->Pop()->total);
    EXPECT_EQ(popped, std::vector<float>({0.5f, 1, 2, 3, 3, 3, 5, 7}));
    NavQueryOpenList::Destroy(list);
}

TEST(NavMeshQuery, PolygonFlagsEdgesAndTheFilter)
{
    NavMeshTileBuilder b = GridTile(0, 0, 1, 1);
    b.polygons[1].flags = 1u << 3;
    b.polygons[1].area = 3;
    std::vector<uint8_t> data = b.Build();
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.Init(GridParameters(1), 1), kNavMeshSuccess);
    TileRef tile = 0;
    ASSERT_EQ(mesh.AddTile(data.data(), (int)data.size(), 0, 0, &tile), kNavMeshSuccess);
    NavMeshQuery* query = NavMeshQuery::Create(&mesh, 512);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->GetPolygonFlags(tile | 0), 1u);
    EXPECT_EQ(query->GetPolygonFlags(tile | 1), 8u);
    // 0xFFFF stands for an unusable reference, here the zero reference and index 2 in a tile with
    // polygons 0 and 1.
    EXPECT_EQ(query->GetPolygonFlags(0), 0xFFFFu);
    EXPECT_EQ(query->GetPolygonFlags(tile | 2), 0xFFFFu);

    NavMeshLayerFilter filter;
    for (float cost : filter.layerCosts)
        EXPECT_EQ(cost, 1.0f);
    EXPECT_EQ(filter.walkableMask, 0xFFFFFFFFu);
    // A new filter has all mask bits set, so the polygon with flag bit 3 passes until that bit is
    // cleared below.
    EXPECT_TRUE(query->IsPolygonPassable(tile | 1, &filter));
    filter.walkableMask = ~(1u << 3);
    EXPECT_FALSE(query->IsPolygonPassable(tile | 1, &filter));
    EXPECT_TRUE(query->IsPolygonPassable(tile | 0, &filter));
    // A reference that does not resolve is impassable, whatever the mask allows.
    EXPECT_FALSE(query->IsPolygonPassable(0, &filter));

    float va[3], vb[3];
    ASSERT_TRUE(query->GetPolygonEdge(tile | 1, 3, va, vb)); // the last edge wraps to vertex 0
    EXPECT_EQ(va[0], 10);
    EXPECT_EQ(va[2], 0);
    EXPECT_EQ(vb[0], 5);
    EXPECT_EQ(vb[2], 0);
    // A square has edges 0 to 3, so 4 is the first index out of range.
    EXPECT_FALSE(query->GetPolygonEdge(tile | 1, 4, va, vb));
    EXPECT_FALSE(query->GetPolygonEdge(tile | 1, -1, va, vb));
    EXPECT_FALSE(query->GetPolygonEdge(tile | 7, 0, va, vb));

    // Stale after the tile goes.
    ASSERT_EQ(mesh.RemoveTile(tile, nullptr, nullptr), kNavMeshSuccess);
    // The removed tile's reference must not resolve any more, although the query was created
    // before the removal and holds the same mesh.
    EXPECT_EQ(query->GetPolygonFlags(tile | 0), 0xFFFFu);
    EXPECT_FALSE(query->IsPolygonPassable(tile | 0, &filter));
    NavMeshQuery::Destroy(query);
}
