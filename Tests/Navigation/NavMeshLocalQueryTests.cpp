// Ray casts, the closest wall, wall segments, nearby polygons and the constrained move on the L
// corridor and small hand-made meshes, each answer worked out from the geometry.
#include <cfloat>

#include "Navigation/NavMeshPathTestMeshes.h"

namespace
{
// Bottom row z in [0, 2]: B0, B1 (layer 3), B2, a straight strip along x.
NavMeshTileBuilder Strip()
{
    NavMeshTileBuilder b;
    Rect(b, 0, 2, 0, 2, 0, 0, 2, 0);
    // Neighbour codes are the polygon index plus one: 1 is B0 and 3 is B2. The last argument is
    // the area, from which Rect also makes the polygon flag 1 << 3.
    Rect(b, 2, 4, 0, 2, 1, 0, 3, 0, 3);
    Rect(b, 4, 6, 0, 2, 2, 0, 0, 0);
    return b;
}
}

TEST(NavMeshLocalQuery, RaycastCostsWallsAndMaskedLayers)
{
    PathMesh strip({Strip()});
    // A polygon reference is the tile's reference with the polygon index in the low bits, so s | 0
    // is B0.
    const PolygonRef s = strip.tile;
    strip.filter.layerCosts[3] = 5.0f;
    const float a[] = {1, 0, 1}, b[] = {5, 0, 1};
    // The outputs start with values that no correct answer has, so one left unwritten shows up.
    float t = -1, normal[3], cost = 0, height = -1;
    uint32_t flags = 99;
    ASSERT_EQ(strip.query->Raycast(s | 0, a, b, &strip.filter, &t, normal, &flags, &cost, &height), kNavMeshSuccess);
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(flags, 0u);
    // One unit in B0, two in B1 at cost 5 and one in B2 give 12.
    EXPECT_NEAR(cost, 1 * 1 + 2 * 5 + 1 * 1, 1e-5f);
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[2], 0.0f);
    EXPECT_EQ(height, 0.0f);
    // The strip outside the mask: the ray stops at its border.
    strip.filter.walkableMask = ~(1u << 3);
    ASSERT_EQ(strip.query->Raycast(s | 0, a, b, &strip.filter, &t, normal, &flags, &cost, nullptr), kNavMeshSuccess);
    // B1 begins at x = 2, one unit along a ray of four.
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    // The flags are those of the polygon that stopped the ray. They are 0 when the ray gets
    // through.
    EXPECT_EQ(flags, 1u << 3);
    // A ray stopped by a masked polygon has no usable cost, unlike one that ends at a solid wall,
    // which reports the cost up to the wall (see the L below).
    EXPECT_EQ(cost, FLT_MAX);

    PathMesh l({LCorridor()});
    const PolygonRef p = l.tile;
    const float up[] = {1, 0, 5};
    ASSERT_EQ(l.query->Raycast(p | 0, a, up, &l.filter, &t, normal, &flags, &cost, nullptr), kNavMeshSuccess);
    // The ray runs from z = 1 to z = 5 and meets the north wall of P0 at z = 2, a quarter of the
    // way. The normal points back into the corridor.
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    EXPECT_NEAR(normal[0], 0.0f, 1e-6f);
    EXPECT_NEAR(normal[2], -1.0f, 1e-6f);
    EXPECT_NEAR(cost, 1.0f, 1e-6f);
    EXPECT_EQ(l.query->Raycast(0, a, up, &l.filter, &t, normal, &flags, &cost, nullptr), 0x80000008u);
}

TEST(NavMeshLocalQuery, RaycastCorridorVisitsAndHits)
{
    PathMesh l({LCorridor()});
    const PolygonRef p = l.tile;
    const float a[] = {1, 0, 1}, inside[] = {3, 0, 1.5f}, along[] = {9, 0, 1}, up[] = {1, 0, 5};
    float t, hit[3] = {-1, -1, -1}, normal[3];
    PolygonRef visited[8];
    int count = 0;
    ASSERT_EQ(l.query->RaycastCorridor(p | 0, a, inside, &l.filter, &t, hit, normal, visited, &count, 8), kNavMeshSuccess);
    // A free ray gives FLT_MAX here, where Raycast gives 1.
    EXPECT_EQ(t, FLT_MAX);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(l.query->RaycastCorridor(p | 0, a, along, &l.filter, &t, hit, normal, visited, &count, 8), kNavMeshSuccess);
    EXPECT_EQ(t, FLT_MAX);
    EXPECT_EQ(std::vector<PolygonRef>(visited, visited + count), std::vector<PolygonRef>({p | 0, p | 1, p | 2}));
    // The ray crosses three polygons but only two fit. The call still succeeds, with the
    // buffer-too-small bit set, and keeps the first two.
    ASSERT_EQ(l.query->RaycastCorridor(p | 0, a, along, &l.filter, &t, hit, normal, visited, &count, 2), 0x40000010u);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(l.query->RaycastCorridor(p | 0, a, up, &l.filter, &t, hit, normal, visited, &count, 8), kNavMeshSuccess);
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    // The hit is the start plus a quarter of the ray: z = 1 + 0.25 * 4 = 2.
    EXPECT_NEAR(hit[0], 1, 1e-6f);
    EXPECT_NEAR(hit[2], 2, 1e-6f);
    EXPECT_NEAR(normal[2], -1, 1e-6f);
}

TEST(NavMeshLocalQuery, ClosestEdgeFromInsideTheCorridor)
{
    PathMesh l({LCorridor()});
    const PolygonRef p = l.tile;
    struct Case
    {
        float center[3];
        float hit[3];
        // Both centres are 0.5 from the nearer long wall and 2 from the west end. The normal
        // points from the wall towards the centre, hence its change of sign.
        float normalZ;
    } cases[] = {{{2, 0, 0.5f}, {2, 0, 0}, 1}, {{2, 0, 1.5f}, {2, 0, 2}, -1}};
    for (const Case& k : cases)
    {
        uint32_t flags = 5;
        float normal[3], hit[3];
        ASSERT_EQ(l.query->FindClosestEdge(p | 0, k.center, &l.filter, &flags, normal, hit), kNavMeshSuccess);
        EXPECT_EQ(flags, 0u);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(hit[a], k.hit[a], 1e-6f);
        EXPECT_NEAR(normal[0], 0, 1e-6f);
        EXPECT_EQ(normal[1], 0);
        EXPECT_NEAR(normal[2], k.normalZ, 1e-6f);
    }
    // Near the inner corner the wall x = 8 of P3 is nearer than anything of P1.
    const float corner[] = {9.5f, 0, 3};
    uint32_t flags;
    float normal[3], hit[3];
    ASSERT_EQ(l.query->FindClosestEdge(p | 3, corner, &l.filter, &flags, normal, hit), kNavMeshSuccess);
    // The centre is 0.5 from the wall x = 10 and 1.5 from x = 8, so the hit lies on the east side
    // at the same z.
    EXPECT_NEAR(hit[0], 10, 1e-6f);
    EXPECT_NEAR(hit[2], 3, 1e-6f);
}

TEST(NavMeshLocalQuery, WallSegmentsOfAHalfCoveredBorderEdge)
{
    NavMeshTileBuilder left;
    // The whole east side of this square is a border edge, and the tile to the right touches only
    // its lower half.
    Rect(left, 0, 10, 0, 10, 0, 0, Portal(0), 0);
    NavMeshTileBuilder right;
    right.x = 1;
    Rect(right, 10, 20, 0, 5, Portal(4), 0, 0, 0);
    PathMesh m({left, right});
    // PathMesh keeps the reference of its first tile only, so the second one is looked up by
    // column, row and layer.
    const PolygonRef l = m.tile, r = m.mesh.FindTileRef(1, 0, 0);
    // The east edge runs from (10, 10) to (10, 0); the neighbour covers z in [0, 5]: bytes 127 .. 255.
    const float split = 127 / 255.0f;
    // Each segment takes six floats, its two end points. For segment 3, offset 2 is the z of the
    // first point and offset 5 that of the second.
    float segments[6 * 8];
    PolygonRef refs[8];
    int count = 0;
    ASSERT_EQ(m.query->CollectWallSegments(l | 0, &m.filter, segments, refs, &count, 8), kNavMeshSuccess);
    ASSERT_EQ(count, 5);
    // Edges in order 3 (south), 0 (west), 1 (north), then the border edge: its portal and its wall.
    EXPECT_EQ(std::vector<PolygonRef>(refs, refs + count), std::vector<PolygonRef>({0, 0, 0, r | 0, 0}));
    EXPECT_NEAR(segments[6 * 3 + 2], 10 - 10 * split, 1e-5f);
    EXPECT_NEAR(segments[6 * 3 + 5], 0, 1e-5f);
    EXPECT_NEAR(segments[6 * 4 + 2], 10, 1e-5f);
    EXPECT_NEAR(segments[6 * 4 + 5], 10 - 10 * split, 1e-5f);
    ASSERT_EQ(m.query->CollectWallSegments(l | 0, &m.filter, segments, nullptr, &count, 8), kNavMeshSuccess);
    // Without a reference array only walls are collected, so the portal drops out of the five
    // segments.
    EXPECT_EQ(count, 4);
    ASSERT_EQ(m.query->CollectWallSegments(l | 0, &m.filter, segments, nullptr, &count, 2), 0x40000010u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m.query->CollectWallSegments(0, &m.filter, segments, nullptr, &count, 2), 0x80000008u);
    // An inner edge to a polygon the filter rejects is a wall when no references are asked for.
    PathMesh strip({Strip()});
    strip.filter.walkableMask = ~(1u << 3);
    ASSERT_EQ(strip.query->CollectWallSegments(strip.tile | 0, &strip.filter, segments, nullptr, &count, 8), kNavMeshSuccess);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(strip.query->CollectWallSegments(strip.tile | 0, &strip.filter, segments, refs, &count, 8), kNavMeshSuccess);
    EXPECT_EQ(count, 4);
    // With references, the inner edge is listed with its neighbour even though the filter rejects
    // it. It comes last because the east side is edge 2 and the walk starts at edge 3.
    EXPECT_EQ(refs[3], strip.tile | 1);
}

TEST(NavMeshLocalQuery, NearbyPolygonsWithinARadius)
{
    PathMesh l({LCorridor()});
    const PolygonRef p = l.tile;
    const float center[] = {2, 0, 1};
    // From x = 2, radius 3 reaches the portal at x = 4 but not the one at x = 8. Radius 7 also
    // reaches that one and the portal into P3, whose nearest point (8, 2) is about 6.1 away. The
    // portal into P4 at (8, 6) is about 7.8 away. The start polygon has parent 0.
    struct Case
    {
        float radius;
        std::vector<PolygonRef> refs, parents;
    } cases[] = {
        {3, {p | 0, p | 1}, {0, p | 0}},
        {7, {p | 0, p | 1, p | 2, p | 3}, {0, p | 0, p | 1, p | 2}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.radius);
        PolygonRef refs[8], parents[8];
        int count = 0;
        ASSERT_EQ(l.query->CollectNearbyPolygons(p | 0, center, k.radius, &l.filter, refs, parents, &count, 8), kNavMeshSuccess);
        EXPECT_EQ(std::vector<PolygonRef>(refs, refs + count), k.refs);
        EXPECT_EQ(std::vector<PolygonRef>(parents, parents + count), k.parents);
    }
    PolygonRef refs[1];
    int count = -1;
    // A capacity of 0 is allowed: the count is set to 0 and the status tells that polygons were
    // left out. The parents may be null.
    EXPECT_EQ(l.query->CollectNearbyPolygons(p | 0, center, 7, &l.filter, refs, nullptr, &count, 0), 0x40000010u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(l.query->CollectNearbyPolygons(p | 0, center, 7, &l.filter, refs, nullptr, &count, 1), 0x40000010u);
    EXPECT_EQ(count, 1);
}

TEST(NavMeshLocalQuery, ConstrainedMoveSlidesAlongAndStopsAtWalls)
{
    PathMesh l({LCorridor()});
    const PolygonRef p = l.tile;
    const float start[] = {1, 0, 1};
    // The move ends at the reachable point nearest to the target, not where the straight line
    // meets the wall. The line to (3, -4) crosses z = 0 at x = 1.4, but the result slides on to x
    // = 3.
    struct Case
    {
        float end[3];
        float result[3];
        std::vector<PolygonRef> visited;
    } cases[] = {
        {{9, 0, 1}, {9, 0, 1}, {p | 0, p | 1, p | 2}},
        {{1, 0, 5}, {1, 0, 2}, {p | 0}},   // beyond the north wall: its nearest point
        {{3, 0, -4}, {3, 0, 0}, {p | 0}},  // beyond the south wall
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.end[2]);
        float result[3];
        PolygonRef visited[8];
        int count = 0;
        ASSERT_EQ(l.query->ConstrainedMove(p | 0, start, k.end, &l.filter, result, visited, &count, 8), kNavMeshSuccess);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(result[a], k.result[a], 1e-5f);
        EXPECT_EQ(std::vector<PolygonRef>(visited, visited + count), k.visited);
    }
    float result[3];
    PolygonRef visited[8];
    int count = 0;
    const float far[] = {9, 0, 1};
    EXPECT_EQ(l.query->ConstrainedMove(p | 0, start, far, &l.filter, result, visited, &count, 2), 0x40000010u);
    EXPECT_EQ(count, 2);
    NavMeshLayerFilter none;
    none.walkableMask = 0;
    // An empty mask makes the move fail even though the start reference is valid.
    EXPECT_EQ(l.query->ConstrainedMove(p | 0, start, far, &none, result, visited, &count, 8), kNavMeshFailure);
}
