// Path search and straightening on hand-made meshes; every polygon list, node position and corner
// below is worked out from the rules: nodes on portals at the projection clamped to [0.05, 0.95],
// costs of the polygon being left, the funnel's corners at the corridor's inner corners.
#include "Navigation/NavMeshPathTestMeshes.h"

TEST(NavMeshPath, LCorridorPolygonsNodesAndCorners)
{
    PathMesh m({LCorridor()});
    const PolygonRef t = m.tile;
    const float start[] = {1, 0, 1}, end[] = {9, 0, 9};
    std::vector<PolygonRef> path;
    ASSERT_EQ(m.query->InitPathSearch(t | 0, t | 4, start, end, &m.filter), kNavMeshInProgress);
    int done = 0;
    ASSERT_EQ(m.query->ContinuePathSearch(1000, &done), kNavMeshSuccess);
    EXPECT_EQ(done, 5); // P0 .. P3 expanded, P4 popped as the end
    // Node positions: the projection of the previous node onto each portal, clamped to [0.05, 0.95].
    struct Node
    {
        int polygon;
        float x, z;
    } nodes[] = {{1, 4, 1}, {2, 8, 1}, {3, 8.1f, 2}, {4, 8.1f, 6}};
    for (const Node& n : nodes)
    {
        const NavQueryNode* node = m.query->GetNodePool()->Find(t | (PolygonRef)n.polygon);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->position[0], n.x, 1e-5f) << n.polygon;
        EXPECT_NEAR(node->position[2], n.z, 1e-5f) << n.polygon;
    }
    // Distances between the nodes, and from the last node to the end, each at cost 1.
    const float cost = 3 + 4 + std::sqrt(0.01f + 1) + 4 + std::sqrt(0.81f + 9);
    EXPECT_NEAR(m.query->GetNodePool()->Find(t | 4)->cost, cost, 1e-4f);
    path.assign(8, 0);
    int count = 0;
    ASSERT_EQ(m.query->FinishPathSearch(path.data(), &count, 8), kNavMeshSuccess);
    path.resize((size_t)count);
    EXPECT_EQ(path, std::vector<PolygonRef>({t | 0, t | 1, t | 2, t | 3, t | 4}));
    EXPECT_EQ(m.query->GetSearchStatus(), 0u); // reset by Finish

    std::vector<PathMesh::Corner> corners;
    ASSERT_EQ(m.Straighten(start, end, path, corners), kNavMeshSuccess);
    ExpectCorners(corners, {{1, 0, 1, kCornerStart, t | 0}, {8, 0, 2, 0, t | 3}, {9, 0, 9, kCornerEnd, 0}});
    // Two corners fit: the start and the inner corner, with buffer-too-small.
    ASSERT_EQ(m.Straighten(start, end, path, corners, 2), 0x40000010u);
    ExpectCorners(corners, {{1, 0, 1, kCornerStart, t | 0}, {8, 0, 2, 0, t | 3}});
    // The reverse walk turns at the same corner.
    const float back[] = {1, 0, 1};
    ASSERT_EQ(m.Find(t | 4, t | 0, end, back, path), kNavMeshSuccess);
    EXPECT_EQ(path, std::vector<PolygonRef>({t | 4, t | 3, t | 2, t | 1, t | 0}));
    ASSERT_EQ(m.Straighten(end, back, path, corners), kNavMeshSuccess);
    ExpectCorners(corners, {{9, 0, 9, kCornerStart, t | 4}, {8, 0, 2, 0, t | 1}, {1, 0, 1, kCornerEnd, 0}});
}

TEST(NavMeshPath, PathBufferLimitsAndIncrementalSteps)
{
    PathMesh m({LCorridor()});
    const PolygonRef t = m.tile;
    const float start[] = {1, 0, 1}, end[] = {9, 0, 9};
    std::vector<PolygonRef> path;
    EXPECT_EQ(m.Find(t | 0, t | 4, start, end, path, 5), kNavMeshSuccess | kNavMeshBufferTooSmall);
    EXPECT_EQ(path.size(), 5u);
    EXPECT_EQ(m.Find(t | 0, t | 4, start, end, path, 2), kNavMeshSuccess | kNavMeshBufferTooSmall);
    EXPECT_EQ(path, std::vector<PolygonRef>({t | 0, t | 1}));
    // One iteration per call.
    ASSERT_EQ(m.query->InitPathSearch(t | 0, t | 4, start, end, &m.filter), kNavMeshInProgress);
    int calls = 0, done = -1;
    while (m.query->ContinuePathSearch(1, &done) == kNavMeshInProgress)
    {
        EXPECT_EQ(done, 1);
        ++calls;
    }
    EXPECT_EQ(calls, 4);
    // An unfinished search gives the path to the furthest polygon of an existing path it reached.
    ASSERT_EQ(m.query->InitPathSearch(t | 0, t | 4, start, end, &m.filter), kNavMeshInProgress);
    ASSERT_EQ(m.query->ContinuePathSearch(2, nullptr), kNavMeshInProgress);
    const PolygonRef existing[] = {t | 0, t | 1, t | 2, t | 3, t | 4};
    PolygonRef partial[8];
    int count = 0;
    ASSERT_EQ(m.query->FinishPartialPathSearch(existing, 5, partial, &count, 8), kNavMeshSuccess);
    EXPECT_EQ(std::vector<PolygonRef>(partial, partial + count), std::vector<PolygonRef>({t | 0, t | 1, t | 2}));
    EXPECT_EQ(m.query->FinishPartialPathSearch(existing, 0, partial, &count, 8), kNavMeshFailure);
}

TEST(NavMeshPath, SamePolygonInvalidAndFilteredStarts)
{
    PathMesh m({LCorridor()});
    const PolygonRef t = m.tile;
    const float a[] = {1, 0, 1}, b[] = {3, 0, 1.5f};
    std::vector<PolygonRef> path;
    EXPECT_EQ(m.query->InitPathSearch(t | 0, t | 0, a, b, &m.filter), kNavMeshSuccess);
    path.assign(4, 0);
    int count = 0;
    EXPECT_EQ(m.query->FinishPathSearch(path.data(), &count, 4), kNavMeshSuccess);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(path[0], t | 0);
    std::vector<PathMesh::Corner> corners;
    ASSERT_EQ(m.Straighten(a, b, {t | 0}, corners), kNavMeshSuccess);
    ExpectCorners(corners, {{1, 0, 1, kCornerStart, t | 0}, {3, 0, 1.5f, kCornerEnd, 0}});

    EXPECT_EQ(m.query->InitPathSearch(0, t | 1, a, b, &m.filter), 0x80000008u);
    EXPECT_EQ(m.query->InitPathSearch(t | 1, t | 9, a, b, &m.filter), 0x80000008u);
    EXPECT_EQ(m.query->ContinuePathSearch(10, nullptr), kNavMeshFailure);
    EXPECT_EQ(m.query->FinishPathSearch(path.data(), &count, 4), kNavMeshFailure);
    NavMeshLayerFilter none;
    none.walkableMask = 0;
    EXPECT_EQ(m.query->InitPathSearch(t | 0, t | 1, a, b, &none), kNavMeshFailure);
    EXPECT_EQ(m.Straighten(a, b, {0}, corners), 0x80000008u);
    // A job query without a node pool runs no path search.
    std::unique_ptr<NavMeshQuery, PathQueryDeleter> jobQuery(NavMeshQuery::Create(&m.mesh, 0));
    EXPECT_EQ(jobQuery->InitPathSearch(t | 0, t | 1, a, b, &m.filter), 0x80000008u);
}

TEST(NavMeshPath, LayerCostSendsThePathAroundTheStrip)
{
    // Bottom row z in [0, 2]: B0, B1 (layer 3), B2; top row z in [2, 4]: T0, T1, T2.
    NavMeshTileBuilder b;
    Rect(b, 0, 2, 0, 2, 0, 4, 2, 0);    // 0 B0
    Rect(b, 2, 4, 0, 2, 1, 5, 3, 0, 3); // 1 B1
    Rect(b, 4, 6, 0, 2, 2, 6, 0, 0);    // 2 B2
    Rect(b, 0, 2, 2, 4, 0, 0, 5, 1);    // 3 T0
    Rect(b, 2, 4, 2, 4, 4, 0, 6, 2);    // 4 T1
    Rect(b, 4, 6, 2, 4, 5, 0, 0, 3);    // 5 T2
    PathMesh m({b});
    const PolygonRef t = m.tile;
    const float start[] = {1, 0, 1}, end[] = {5, 0, 1};
    struct Case
    {
        float cost;
        std::vector<PolygonRef> path;
    } cases[] = {
        {1.0f, {t | 0, t | 1, t | 2}},
        {5.0f, {t | 0, t | 3, t | 4, t | 5, t | 2}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.cost);
        m.filter.layerCosts[3] = k.cost;
        std::vector<PolygonRef> path;
        ASSERT_EQ(m.Find(t | 0, t | 2, start, end, path), kNavMeshSuccess);
        EXPECT_EQ(path, k.path);
    }
    // Leaving B1 costs 5 per unit: from (2, 1) to (4, 1), between 1 at cost 1 on either side.
    m.filter.layerCosts[3] = 5.0f;
    m.query->InitPathSearch(t | 1, t | 2, start, end, &m.filter);
    const float inB1[] = {3, 0, 1};
    m.query->InitPathSearch(t | 1, t | 2, inB1, end, &m.filter);
    m.query->ContinuePathSearch(100, nullptr);
    EXPECT_NEAR(m.query->GetNodePool()->Find(t | 2)->cost, 5 * 1 + 1 * 1, 1e-5f);
    // The strip left out of the walkable mask: only the way round.
    m.filter.layerCosts[3] = 1.0f;
    m.filter.walkableMask = ~(1u << 3);
    std::vector<PolygonRef> path;
    ASSERT_EQ(m.Find(t | 0, t | 2, start, end, path), kNavMeshSuccess);
    EXPECT_EQ(path.size(), 5u);
}

TEST(NavMeshPath, BakedOffMeshLinksBothWaysAndOneWay)
{
    for (bool bidirectional : {true, false})
    {
        SCOPED_TRACE(bidirectional);
        // Two separate floors: A over x in [0, 4], B over x in [6, 10], a link from (3, 5) to (7, 5).
        NavMeshTileBuilder b;
        Rect(b, 0, 4, 0, 10, 0, 0, 0, 0);
        Rect(b, 6, 10, 0, 10, 0, 0, 0, 0);
        NavMeshTileBuilder::OffMeshLink link = {{3, 0, 5}, {7, 0, 5}};
        link.bidirectional = bidirectional;
        b.offMeshLinks = {link};
        PathMesh m({b});
        const PolygonRef t = m.tile;
        const float a[] = {1, 0, 5}, c[] = {9, 0, 5};
        std::vector<PolygonRef> path;
        ASSERT_EQ(m.Find(t | 0, t | 1, a, c, path), kNavMeshSuccess);
        EXPECT_EQ(path, std::vector<PolygonRef>({t | 0, t | 2, t | 1}));
        std::vector<PathMesh::Corner> corners;
        ASSERT_EQ(m.Straighten(a, c, path, corners), kNavMeshSuccess);
        ExpectCorners(corners, {{1, 0, 5, kCornerStart, t | 0}, {3, 0, 5, kCornerOffMeshLink, t | 2}, {7, 0, 5, 0, t | 1},
                                   {9, 0, 5, kCornerEnd, 0}});
        // Back from B: through the link both ways; one way, the open list empties at once and the
        // partial path is B alone.
        const NavMeshStatus back = m.Find(t | 1, t | 0, c, a, path);
        if (bidirectional)
        {
            EXPECT_EQ(back, kNavMeshSuccess);
            EXPECT_EQ(path, std::vector<PolygonRef>({t | 1, t | 2, t | 0}));
        }
        else
        {
            EXPECT_EQ(back, kNavMeshSuccess | kNavMeshPartialResult);
            EXPECT_EQ(path, std::vector<PolygonRef>({t | 1}));
        }
    }
}

TEST(NavMeshPath, TinyPortalOutOfNodesAndARemovedTile)
{
    // P0 with its east side split at a portal 0.008 long into P1.
    NavMeshTileBuilder b;
    b.AddVertex(0, 0, 0);
    b.AddVertex(0, 0, 2);
    b.AddVertex(4, 0, 2);
    b.AddVertex(4, 0, 1.004f);
    b.AddVertex(4, 0, 0.996f);
    b.AddVertex(4, 0, 0);
    b.AddVertex(8, 0, 1.004f);
    b.AddVertex(8, 0, 0.996f);
    b.polygons.push_back({{0, 1, 2, 3, 4, 5}, {0, 0, 0, 2, 0, 0}, 1, 0});
    b.polygons.push_back({{4, 3, 6, 7}, {1, 0, 0, 0}, 1, 0});
    {
        PathMesh m({b});
        const PolygonRef t = m.tile;
        const float a[] = {1, 0, 1}, c[] = {7, 0, 1};
        m.query->InitPathSearch(t | 0, t | 1, a, c, &m.filter);
        ASSERT_EQ(m.query->ContinuePathSearch(100, nullptr), kNavMeshSuccess);
        const NavQueryNode* node = m.query->GetNodePool()->Find(t | 1);
        EXPECT_NEAR(node->position[0], 4, 1e-6f);
        EXPECT_NEAR(node->position[2], 1.004f, 1e-6f); // the portal's left point
    }
    {
        // Four nodes for a five-polygon corridor.
        PathMesh m({LCorridor()}, 4);
        const PolygonRef t = m.tile;
        const float a[] = {1, 0, 1}, c[] = {9, 0, 9};
        std::vector<PolygonRef> path;
        const NavMeshStatus status = m.Find(t | 0, t | 4, a, c, path);
        EXPECT_EQ(status, kNavMeshSuccess | kNavMeshOutOfNodes | kNavMeshPartialResult);
        EXPECT_EQ(path, std::vector<PolygonRef>({t | 0, t | 1, t | 2, t | 3}));
    }
    {
        // The end's tile goes while the search runs.
        PathMesh m({GridTile(0, 0, 2, 1), GridTile(1, 0, 2, 1)});
        const TileRef t0 = m.mesh.FindTileRef(0, 0, 0), t1 = m.mesh.FindTileRef(1, 0, 0);
        const float a[] = {1, 0, 1}, c[] = {19, 0, 1};
        ASSERT_EQ(m.query->InitPathSearch(t0 | 0, t1 | 1, a, c, &m.filter), kNavMeshInProgress);
        ASSERT_EQ(m.mesh.RemoveTile(t1, nullptr, nullptr), kNavMeshSuccess);
        EXPECT_EQ(m.query->ContinuePathSearch(100, nullptr), kNavMeshFailure);
    }
}

TEST(NavMeshPath, StraighteningAcrossTilesAndAFailingPortal)
{
    PathMesh m({GridTile(0, 0, 2, 2), GridTile(1, 0, 2, 2), GridTile(0, 1, 2, 2), GridTile(1, 1, 2, 2)});
    const TileRef t00 = m.mesh.FindTileRef(0, 0, 0), t10 = m.mesh.FindTileRef(1, 0, 0), t11 = m.mesh.FindTileRef(1, 1, 0);
    const float a[] = {1, 0, 1}, c[] = {19, 0, 1};
    std::vector<PolygonRef> path;
    ASSERT_EQ(m.Find(t00 | 0, t10 | 1, a, c, path), kNavMeshSuccess);
    EXPECT_EQ(path, std::vector<PolygonRef>({t00 | 0, t00 | 1, t10 | 0, t10 | 1}));
    std::vector<PathMesh::Corner> corners;
    ASSERT_EQ(m.Straighten(a, c, path, corners), kNavMeshSuccess);
    ExpectCorners(corners, {{1, 0, 1, kCornerStart, t00 | 0}, {19, 0, 1, kCornerEnd, 0}});
    // No portal between polygons that do not touch: the corner nearest the end, and partial.
    const float far[] = {19, 0, 19};
    ASSERT_EQ(m.Straighten(a, far, {t00 | 0, t11 | 1}, corners), 0x40000040u);
    ExpectCorners(corners, {{1, 0, 1, kCornerStart, t00 | 0}, {5, 0, 10, 0, t00 | 0}});
}

TEST(NavMeshPath, OverlappingLayersAtOneColumnAndRow)
{
    NavMeshTileBuilder ground = GridTile(0, 0, 1, 1, 0.0f), upper = GridTile(0, 0, 1, 1, 5.0f);
    upper.layer = 1;
    PathMesh m({ground, upper});
    const TileRef t0 = m.mesh.FindTileRef(0, 0, 0), t1 = m.mesh.FindTileRef(0, 0, 1);
    ASSERT_NE(t0, t1);
    const float extents[] = {1, 1, 1};
    struct Case
    {
        float y;
        PolygonRef ref;
    } cases[] = {{0.2f, t0 | 1}, {4.8f, t1 | 1}, {-0.5f, t0 | 1}, {5.9f, t1 | 1}};
    for (const Case& k : cases)
    {
        const float p[] = {7, k.y, 5};
        PolygonRef ref;
        float nearest[3];
        m.query->LocateNearestPolygon(p, extents, &m.filter, &ref, nearest);
        EXPECT_EQ(ref, k.ref) << k.y;
        if (ref)
        {
            EXPECT_NEAR(nearest[1], ref == (t0 | 1) ? 0.0f : 5.0f, 1e-5f);
        }
    }
    // The layers share no portal: from the ground there is no way up.
    const float a[] = {1, 0, 5}, c[] = {9, 5, 5};
    std::vector<PolygonRef> path;
    EXPECT_EQ(m.Find(t0 | 0, t1 | 1, a, c, path), kNavMeshSuccess | kNavMeshPartialResult);
    EXPECT_EQ(path, std::vector<PolygonRef>({t0 | 0, t0 | 1}));
}
