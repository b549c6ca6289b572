// Nearest polygons, polygons in a box, closest points and the three height sources, on hand-made
// tiles whose answers follow from their geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Navigation/HeightProvider.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

namespace
{
// Release has to go through NavMeshQuery::Destroy, the counterpart of the Create call in Grid, so
// the default delete is replaced.
struct QueryDeleter
{
    void operator()(NavMeshQuery* q) const { NavMeshQuery::Destroy(q); }
};
typedef std::unique_ptr<NavMeshQuery, QueryDeleter> QueryPtr;

// A loaded mesh with a query on it. The member order matters: members are destroyed in reverse, so
// the query goes before the mesh it was created on, and the mesh before the bytes it was loaded
// from.
struct Grid
{
    std::vector<uint8_t> set;
    TiledNavMesh mesh;
    QueryPtr query;
    explicit Grid(const std::vector<uint8_t>& tileSet) : set(tileSet)
    {
        // A constructor cannot hold a fatal gtest assertion, so a failed load is recorded here and
        // construction carries on.
        EXPECT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
        query.reset(NavMeshQuery::Create(&mesh, 2048));
    }
};

// One tile: a square over x, z in [0, 10] split into two halves, the ground rising with x
// (y = 0.1 x) or two separate levels (left half at 0, right half at 2, no shared edge).
std::vector<uint8_t> SlopedTileSet(bool detail, bool levels = false, std::vector<NavMeshTileBuilder::OffMeshLink> links = {})
{
    NavMeshTileBuilder b;
    // With levels, the height jumps at x = 5. The shared line therefore gets two vertex pairs,
    // sampled at y(4) and y(6) to fall on either side of the jump: 0 on the left and 2 on the
    // right.
    auto y = [&](float x) { return levels ? (x > 5 ? 2.0f : 0.0f) : 0.1f * x; };
    b.AddVertex(0, y(0), 0);
    b.AddVertex(0, y(0), 10);
    b.AddVertex(5, y(4), 10);
    b.AddVertex(5, y(4), 0);
    b.AddVertex(5, y(6), 10);
    b.AddVertex(5, y(6), 0);
    b.AddVertex(10, y(10), 10);
    b.AddVertex(10, y(10), 0);
    if (!levels)
    {
        // On the slope the samples at 4 and 6 gave 0.4 and 0.6. All four vertices on x = 5 are set
        // to the true 0.5, so the halves meet without a step.
        b.vertices[3 * 4 + 1] = b.vertices[3 * 5 + 1] = 0.5f;
        b.vertices[3 * 2 + 1] = b.vertices[3 * 3 + 1] = 0.5f;
    }
    // Neighbours are stored per edge as polygon index plus one, with 0 for none. The third edge,
    // from vertex 2 to vertex 3, gets 2 for polygon 1; the other half's first edge gets 1 for
    // polygon 0. With levels both stay 0, which leaves the halves unconnected.
    b.polygons.push_back({{0, 1, 2, 3}, {0, 0, (uint16_t)(levels ? 0 : 2), 0}, 1, 0});
    b.polygons.push_back({{5, 4, 6, 7}, {(uint16_t)(levels ? 0 : 1), 0, 0, 0}, 1, 0});
    b.detailMeshes = detail;
    b.offMeshLinks = links;
    return BuildNavMeshTileSet(GridParameters(1), {{1u << 6, b.Build()}});
}

// Answers 7 for any polygon and position. The test tiles never rise above 2, so a height of 7 can
// only have come from the provider.
class ConstantHeight : public HeightProvider
{
public:
    NavMeshStatus GetPolygonHeight(const NavMeshTileSlot*, const NavMeshPolygon*, const float*, float* height) const override
    {
        if (height)
            *height = 7.0f;
        return kNavMeshSuccess;
    }
};
}

TEST(NavMeshPointQuery, NearestPolygonOnTheTwoByTwoGrid)
{
    Grid grid(GridTileSet(2, 2));
    const TileRef t00 = grid.mesh.FindTileRef(0, 0, 0), t10 = grid.mesh.FindTileRef(1, 0, 0);
    const NavMeshLayerFilter filter;
    // Extents are half sizes: the box reaches from center - extents to center + extents. In the
    // second case x runs from -3 to 1 and so touches the mesh at x = 0, where the nearest point
    // lies.
    struct Case
    {
        const char* name;
        float center[3], extents[3];
        PolygonRef ref;
        float nearest[3];
    } cases[] = {
        {"above a polygon", {2, 1, 3}, {2, 2, 2}, t00 | 0, {2, 0, 3}},
        {"outside every polygon", {-1, 0, 5}, {2, 2, 2}, t00 | 0, {0, 0, 5}},
        {"on the shared edge: the first tested", {5, 0.5f, 3}, {2, 2, 2}, t00 | 0, {5, 0, 3}},
        {"on the tile border: the centre's cell first", {10, 0.5f, 3}, {2, 2, 2}, t10 | 0, {10, 0, 3}},
        {"far beyond the mesh", {500, 0, 500}, {3, 3, 3}, 0, {0, 0, 0}},
        {"a box wider than the mesh", {19, 0, -3}, {1e6f, 1, 1e6f}, t10 | 1, {19, 0, 0}},
        // Cell coordinates over the whole int range (a stored agent size of 1e30 gives such boxes).
        {"a box over every cell", {19, 0, -3}, {1e30f, 1, 1e30f}, t10 | 1, {19, 0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Seeded with a non-zero value, so the miss case passes only if the query itself writes 0.
        PolygonRef ref = 123;
        float nearest[3];
        grid.query->LocateNearestPolygon(k.center, k.extents, &filter, &ref, nearest);
        EXPECT_EQ(ref, k.ref);
        // A miss has no nearest point to compare, so its row's zeros are left unread.
        for (int a = 0; ref && a < 3; ++a)
            EXPECT_NEAR(nearest[a], k.nearest[a], 1e-5f);
    }
    // A centre that is not a number must end as a miss, with the seeded 5 overwritten by 0. The
    // call also shows that the nearest point may be left out by passing null.
    const float broken[] = {NAN, 0, 0}, extents[] = {1, 1, 1};
    PolygonRef ref = 5;
    grid.query->LocateNearestPolygon(broken, extents, &filter, &ref, nullptr);
    EXPECT_EQ(ref, 0u);
}

TEST(NavMeshPointQuery, WalkableMaskHidesPolygonsEvenWhenAlone)
{
    NavMeshTileBuilder b = GridTile(0, 0, 1, 1);
    // Flag bit 4 and area 4 belong together here. Clearing bit 4 of the mask hides this polygon,
    // while polygon 0 with flag bit 0 stays visible.
    b.polygons[1].flags = 1u << 4;
    b.polygons[1].area = 4;
    Grid grid(BuildNavMeshTileSet(GridParameters(1), {{1u << 6, b.Build()}}));
    const TileRef t = grid.mesh.FindTileRef(0, 0, 0);
    NavMeshLayerFilter filter;
    const float center[] = {8, 0, 5}, near[] = {1, 1, 1}, wide[] = {5, 1, 5};
    PolygonRef ref;
    float point[3];
    grid.query->LocateNearestPolygon(center, near, &filter, &ref, point);
    EXPECT_EQ(ref, t | 1);
    filter.walkableMask = ~(1u << 4);
    grid.query->LocateNearestPolygon(center, near, &filter, &ref, point);
    // The small box spans x from 7 to 9 and meets just the hidden half, so the result is 0 and not
    // the hidden polygon for want of another.
    EXPECT_EQ(ref, 0u);
    grid.query->LocateNearestPolygon(center, wide, &filter, &ref, point);
    // The wide box starts at x = 3 and reaches polygon 0. Its closest point to x = 8 is on the
    // shared edge at x = 5.
    EXPECT_EQ(ref, t | 0);
    EXPECT_NEAR(point[0], 5, 1e-5f);
}

TEST(NavMeshPointQuery, PolygonsInABoxStopAtTheMaximum)
{
    Grid grid(GridTileSet(2, 2));
    const NavMeshLayerFilter filter;
    // The box covers 1 to 19 on both axes and so overlaps both halves of all four tiles, which
    // gives 8 polygons.
    const float center[] = {10, 0, 10}, extents[] = {9, 1, 9};
    PolygonRef refs[16];
    int count = -1;
    EXPECT_EQ(grid.query->CollectPolygonsInBox(center, extents, &filter, refs, &count, 16), kNavMeshSuccess);
    EXPECT_EQ(count, 8);
    // Rows outer, columns inner: tile (0, 0) then (1, 0) then (0, 1).
    EXPECT_EQ(grid.query->CollectPolygonsInBox(center, extents, &filter, refs, &count, 5), 0x40000010u);
    // Running out of room gives a status other than plain success, yet the references found so far
    // are delivered and the count equals the maximum.
    EXPECT_EQ(count, 5);
    // Two polygons per tile put the tile changes at indices 2 and 4; the fifth and last entry is
    // the first polygon of the third tile.
    EXPECT_EQ(refs[0], grid.mesh.FindTileRef(0, 0, 0) | 0);
    EXPECT_EQ(refs[2], grid.mesh.FindTileRef(1, 0, 0) | 0);
    EXPECT_EQ(refs[4], grid.mesh.FindTileRef(0, 1, 0) | 0);
    const float corner[] = {2, 0, 2}, small[] = {1, 1, 1};
    EXPECT_EQ(grid.query->CollectPolygonsInBox(corner, small, &filter, refs, &count, 16), kNavMeshSuccess);
    EXPECT_EQ(count, 1);
}

TEST(NavMeshPointQuery, HeightsFromDetailFanAndProvider)
{
    for (bool detail : {true, false})
    {
        SCOPED_TRACE(detail);
        Grid grid(SlopedTileSet(detail));
        const TileRef t = grid.mesh.FindTileRef(0, 0, 0);
        // y = 0.1 x on the outline; the fan and the detail fan are the same triangles here.
        const float p[] = {3, 10, 4};
        float h = -1;
        if (detail)
        {
            ASSERT_EQ(grid.query->GetPolygonHeight(t | 0, p, &h), kNavMeshSuccess);
            EXPECT_NEAR(h, 0.3f, 1e-5f);
        }
        else
            EXPECT_EQ(grid.query->GetPolygonHeight(t | 0, p, &h), 0x80000000u); // heightmap tile, no provider
        const NavMeshTileSlot* slot;
        const NavMeshPolygon* poly;
        ASSERT_EQ(grid.mesh.ResolvePolygon(t | 0, &slot, &poly), kNavMeshSuccess);
        // The fan height works from the polygon's own outline, so it answers with and without
        // detail meshes. The position's y of 10 has no influence: at x = 3 the result is 0.3.
        ASSERT_EQ(grid.query->GetFanHeight(slot, poly, p, &h), kNavMeshSuccess);
        EXPECT_NEAR(h, 0.3f, 1e-5f);
        EXPECT_EQ(grid.query->GetFanHeight(slot, poly, p, nullptr), 0x80000008u);
        // This point lies in the other half, x from 5 to 10. Missing the polygon gives a different
        // status from the null output pointer above.
        const float outside[] = {7, 0, 4};
        EXPECT_EQ(grid.query->GetFanHeight(slot, poly, outside, &h), 0x80000000u);
        // The closest point inside takes the surface height either way.
        float q[3];
        // This succeeds without a provider even on the tile where GetPolygonHeight just failed.
        // Here x and z stay as given and y drops from 10 to 0.3.
        ASSERT_EQ(grid.query->ClosestPointToPolygon(t | 0, p, q), kNavMeshSuccess);
        EXPECT_NEAR(q[0], 3, 1e-6f);
        EXPECT_NEAR(q[1], 0.3f, 1e-5f);
        EXPECT_NEAR(q[2], 4, 1e-6f);
        // Outside: on the nearest edge, height interpolated along it.
        const float beyond[] = {-2, 0, 15};
        // The point is beyond two sides at once, so it is clamped to the corner at x = 0, z = 10.
        ASSERT_EQ(grid.query->ClosestPointOnPolygonBoundary(t | 0, beyond, q), kNavMeshSuccess);
        EXPECT_NEAR(q[0], 0, 1e-6f);
        EXPECT_NEAR(q[2], 10, 1e-6f);
        EXPECT_EQ(grid.query->GetPolygonHeight(0, p, &h), 0x80000008u);
        EXPECT_EQ(grid.query->ClosestPointToPolygon(t | 5, p, q), 0x80000008u);

        ConstantHeight provider;
        grid.query->SetHeightProvider(&provider);
        // The provider comes before the tile's own detail mesh, since 7 is expected in both
        // rounds. The position is at x = 3, outside polygon 1, which this provider does not look
        // at.
        ASSERT_EQ(grid.query->GetPolygonHeight(t | 1, p, &h), kNavMeshSuccess);
        EXPECT_EQ(h, 7.0f);
        const NavMeshLayerFilter filter;
        // The box spans y from 4 to 8 while the slope ends at 1. The polygon is still found, and
        // the returned point carries the provider's height.
        const float center[] = {8, 6, 5}, extents[] = {2, 2, 2};
        PolygonRef ref;
        grid.query->LocateNearestPolygon(center, extents, &filter, &ref, q);
        EXPECT_EQ(ref, t | 1);
        EXPECT_EQ(q[1], 7.0f);
    }
}

TEST(NavMeshPointQuery, OffMeshPolygonHeightsAndClosestEnds)
{
    // Links become polygons after the two ground ones, in the order given: this one is polygon 2
    // and the next polygon 3.
    NavMeshTileBuilder::OffMeshLink up = {{1, 0, 1}, {9, 2, 9}};
    NavMeshTileBuilder::OffMeshLink still = {{2, 0, 2}, {2, 0, 2}};
    Grid grid(SlopedTileSet(true, true, {up, still}));
    const TileRef t = grid.mesh.FindTileRef(0, 0, 0);
    // Halfway in distance between the ends: the mean of their heights.
    const float middle[] = {5, 1, 5};
    float h = -1;
    ASSERT_EQ(grid.query->GetPolygonHeight(t | 2, middle, &h), kNavMeshSuccess);
    EXPECT_NEAR(h, 1.0f, 1e-5f);
    // Both ends at the position: the start's height, not a division by zero.
    const float atEnds[] = {2, 0, 2};
    ASSERT_EQ(grid.query->GetPolygonHeight(t | 3, atEnds, &h), kNavMeshSuccess);
    EXPECT_EQ(h, 0.0f);
    float q[3];
    // The closest point on a link is one of its ends, not a point on the line between them: (8, 2,
    // 8) gives x = 9, where a projection would stay near 8.
    const float nearEnd[] = {8, 2, 8}, nearStart[] = {0, 0, 0};
    ASSERT_EQ(grid.query->ClosestPointToPolygon(t | 2, nearEnd, q), kNavMeshSuccess);
    EXPECT_NEAR(q[0], 9, 1e-5f);
    EXPECT_NEAR(q[1], 2, 1e-5f);
    ASSERT_EQ(grid.query->ClosestPointToPolygon(t | 2, nearStart, q), kNavMeshSuccess);
    EXPECT_NEAR(q[0], 1, 1e-5f);
    // Off-mesh polygons are never the nearest polygon.
    const NavMeshLayerFilter filter;
    // The box covers y from 0.5 to 1.5, between the two levels at 0 and 2. Only the link passes
    // through it, so a result of 0 shows that the link was left out.
    const float extents[] = {0.5f, 0.5f, 0.5f};
    PolygonRef ref;
    grid.query->LocateNearestPolygon(middle, extents, &filter, &ref, q);
    EXPECT_EQ(ref, 0u);
}
