// Off-mesh links added while the game runs: where they land, the links they make in the pools, their
// removal with a tile, the pools' growth and the refused numbers, the state of links of both kinds,
// and a path that crosses a gap through one.
#include <cmath>

#include "Navigation/NavMeshPathTestMeshes.h"

using namespace NavMeshPathTestMeshes;

namespace
{
struct RuntimeLink
{
    PolygonRef ref;
    int edge;
    int side;
};

std::vector<RuntimeLink> ChainOf(const TiledNavMesh& mesh, int slot, PolygonRef from)
{
    std::vector<RuntimeLink> out;
    for (const PolygonLink* l = mesh.FirstRuntimeLink(slot, from); l; l = mesh.NextRuntimeLink(slot, l))
        out.push_back({l->ref, l->edge, l->side});
    return out;
}

// A grid tile with its portals turned into walls: tiles side by side that no edge connects.
NavMeshTileBuilder IsolatedTile(int tx, int ty)
{
    NavMeshTileBuilder b = GridTile(tx, ty, 4, 4);
    for (auto& p : b.polygons)
        for (auto& n : p.neighbours)
            if (n & kNavMeshExternalLink)
                n = 0;
    return b;
}

struct LinkMesh
{
    std::vector<std::vector<uint8_t>> blocks;
    TiledNavMesh mesh;
    explicit LinkMesh(const std::vector<NavMeshTileBuilder>& tiles, int maxPolygons = 64)
    {
        EXPECT_EQ(mesh.Init(GridParameters(8, maxPolygons), 8), kNavMeshSuccess);
        for (const NavMeshTileBuilder& b : tiles)
        {
            blocks.push_back(b.Build());
            EXPECT_EQ(mesh.AddTile(blocks.back().data(), (int)blocks.back().size(), 0, 0, nullptr), kNavMeshSuccess);
        }
    }
    PolygonRef Polygon(int tx, int ty, int p) const { return mesh.FindTileRef(tx, ty, 0) | (PolygonRef)p; }
    int Slot(int tx, int ty) const { return (int)(mesh.GetTileAt(tx, ty, 0) - mesh.GetTileSlots()); }
};
} // namespace

TEST(RuntimeOffMeshLink, EndInTheNeighbourOnSideTwoGivesBackLinkSideSixUntilTheStartTileGoes)
{
    LinkMesh m({IsolatedTile(0, 0), IsolatedTile(0, 1)});
    const float start[] = {2, 0, 9.8f}, end[] = {2, 0, 10.3f};
    const uint32_t stamp = m.mesh.m_ChangeStamp;
    const PolygonRef link = m.mesh.AddRuntimeOffMeshLink(start, end, 77, true, 3);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(m.mesh.m_ChangeStamp, stamp + 1);
    // Named beyond the start tile's two polygons, number 0.
    EXPECT_EQ(link, m.Polygon(0, 0, 2));
    const RuntimeOffMeshLink* record = m.mesh.GetRuntimeOffMeshLink(link);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->side, 2);
    EXPECT_EQ(record->userId, 77u);
    EXPECT_EQ(record->area, 3);
    EXPECT_EQ(record->areaFlags, 8u);
    EXPECT_EQ(record->costOverride, -1.0f);
    EXPECT_EQ(record->radius, 0.5f);
    EXPECT_FLOAT_EQ(record->snappedStart[2], 9.8f);
    EXPECT_FLOAT_EQ(record->snappedEnd[2], 10.3f);
    int slot = -1, number = -1;
    ASSERT_TRUE(m.mesh.DecodeRuntimeLinkRef(link, &slot, &number));
    EXPECT_EQ(slot, m.Slot(0, 0));
    EXPECT_EQ(number, 0);

    // The record's own links (end first: each went in at the head), the start polygon's link to
    // it, and the end polygon's back link in the neighbour's pool.
    const std::vector<RuntimeLink> own = ChainOf(m.mesh, slot, link);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].ref, m.Polygon(0, 1, 0));
    EXPECT_EQ(own[0].edge, 1);
    EXPECT_EQ(own[1].ref, m.Polygon(0, 0, 0));
    EXPECT_EQ(own[1].edge, 0);
    const std::vector<RuntimeLink> fromStart = ChainOf(m.mesh, slot, m.Polygon(0, 0, 0));
    ASSERT_EQ(fromStart.size(), 1u);
    EXPECT_EQ(fromStart[0].ref, link);
    EXPECT_EQ(fromStart[0].side, kNavMeshNoSide);
    const std::vector<RuntimeLink> back = ChainOf(m.mesh, m.Slot(0, 1), m.Polygon(0, 1, 0));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].ref, link);
    EXPECT_EQ(back[0].edge, 1);
    EXPECT_EQ(back[0].side, 6);

    // Travel direction: entered from the start polygon or from the end polygon.
    float a[3], b[3];
    ASSERT_EQ(m.mesh.GetOffMeshLinkEndPoints(m.Polygon(0, 0, 0), link, a, b), kNavMeshSuccess);
    EXPECT_FLOAT_EQ(a[2], 9.8f);
    EXPECT_FLOAT_EQ(b[2], 10.3f);
    ASSERT_EQ(m.mesh.GetOffMeshLinkEndPoints(m.Polygon(0, 1, 0), link, a, b), kNavMeshSuccess);
    EXPECT_FLOAT_EQ(a[2], 10.3f);
    EXPECT_FLOAT_EQ(b[2], 9.8f);

    ASSERT_EQ(m.mesh.RemoveTile(m.mesh.FindTileRef(0, 0, 0), nullptr, nullptr), kNavMeshSuccess);
    EXPECT_TRUE(ChainOf(m.mesh, m.Slot(0, 1), m.Polygon(0, 1, 0)).empty());
    EXPECT_EQ(m.mesh.GetRuntimeOffMeshLink(link), nullptr);
}

TEST(RuntimeOffMeshLink, EndInTheStartTileAndUnidirectionalLinks)
{
    LinkMesh m({IsolatedTile(0, 0)});
    const float start[] = {2, 0, 5}, end[] = {8, 0, 5};
    const PolygonRef both = m.mesh.AddRuntimeOffMeshLink(start, end, 1, true, 0);
    ASSERT_NE(both, 0u);
    EXPECT_EQ(m.mesh.GetRuntimeOffMeshLink(both)->side, kNavMeshNoSide);
    const std::vector<RuntimeLink> back = ChainOf(m.mesh, 0, m.Polygon(0, 0, 1));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].side, kNavMeshNoSide);
    EXPECT_EQ(back[0].edge, 1);

    const float start2[] = {1, 0, 1}, end2[] = {9, 0, 9};
    const PolygonRef one = m.mesh.AddRuntimeOffMeshLink(start2, end2, 2, false, 0);
    ASSERT_NE(one, 0u);
    // Only the bidirectional link leads back from the end polygon.
    EXPECT_EQ(ChainOf(m.mesh, 0, m.Polygon(0, 0, 1)).size(), 1u);
    float a[3], b[3];
    EXPECT_EQ(m.mesh.GetOffMeshLinkEndPoints(m.Polygon(0, 0, 1), one, a, b), kNavMeshFailure);
    EXPECT_EQ(m.mesh.GetOffMeshLinkEndPoints(m.Polygon(0, 0, 0), one, a, b), kNavMeshSuccess);
    EXPECT_FLOAT_EQ(b[0], 9.0f);
    EXPECT_TRUE(m.mesh.IsRuntimeLinkConnected(m.Polygon(0, 0, 0), one));
    EXPECT_FALSE(m.mesh.IsRuntimeLinkConnected(m.Polygon(0, 0, 1), one));

    m.mesh.RemoveRuntimeOffMeshLink(both);
    EXPECT_TRUE(ChainOf(m.mesh, 0, m.Polygon(0, 0, 1)).empty());
    EXPECT_EQ(ChainOf(m.mesh, 0, m.Polygon(0, 0, 0)).size(), 1u); // the other link's
    // Removing twice changes nothing (the record is free).
    const uint32_t stamp = m.mesh.m_ChangeStamp;
    m.mesh.RemoveRuntimeOffMeshLink(both);
    EXPECT_EQ(m.mesh.m_ChangeStamp, stamp);

    m.mesh.ResetRuntimeLinks();
    EXPECT_FALSE(m.mesh.IsRuntimeLinkConnected(m.Polygon(0, 0, 0), one));
    EXPECT_EQ(m.mesh.m_ChangeStamp, stamp);
}

TEST(RuntimeOffMeshLink, PlacementFailuresTable)
{
    LinkMesh m({IsolatedTile(0, 0), IsolatedTile(1, 0)});
    struct Case
    {
        float start[3], end[3];
        const char* why;
    } cases[] = {
        {{25, 0, 5}, {2, 0, 5}, "no tile at the start"},
        {{2, 0, 5}, {2, 0, 15}, "no tile on the end's side"},
        {{2, 0.5f, 5}, {8, 0, 5}, "start above the climb"},
        {{2, 0, 5}, {8, -0.45f, 5}, "end below the climb"},
        {{2, NAN, 5}, {8, 0, 5}, "not a number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.mesh.AddRuntimeOffMeshLink(c.start, c.end, 0, true, 0), 0u) << c.why;
    const float within[] = {0.1f, 0.39f, 5}, end[] = {12, 0, 5};
    EXPECT_NE(m.mesh.AddRuntimeOffMeshLink(within, end, 0, true, 0), 0u);
    // Only the left half of the tile is walkable: 0.6 beyond its edge is outside the radius.
    NavMeshTileBuilder half = IsolatedTile(0, 0);
    half.polygons.pop_back();
    half.polygons[0].neighbours[2] = 0;
    LinkMesh h({half});
    const float outside[] = {5.6f, 0, 5}, inside[] = {1, 0, 5}, near[] = {5.4f, 0, 5};
    EXPECT_EQ(h.mesh.AddRuntimeOffMeshLink(inside, outside, 0, true, 0), 0u);
    EXPECT_NE(h.mesh.AddRuntimeOffMeshLink(inside, near, 0, true, 0), 0u);
}

TEST(RuntimeOffMeshLink, FiveLinksGrowTheRecordsToEightAndNumbersBeyondThePolygonBitsAreRefused)
{
    LinkMesh m({IsolatedTile(0, 0)});
    const float start[] = {2, 0, 5}, end[] = {8, 0, 5};
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(m.mesh.AddRuntimeOffMeshLink(start, end, (uint32_t)i, true, 0), 0u);
    EXPECT_EQ(m.mesh.GetRuntimeLinkPool(0)->offMeshLinkCount, 8);

    // Four polygon numbers (two bits): the tile's two polygons and two run-time links.
    LinkMesh small({IsolatedTile(0, 0)}, 4);
    const PolygonRef first = small.mesh.AddRuntimeOffMeshLink(start, end, 0, true, 0);
    const PolygonRef second = small.mesh.AddRuntimeOffMeshLink(start, end, 0, true, 0);
    EXPECT_EQ(first & 3u, 2u);
    EXPECT_EQ(second & 3u, 3u);
    EXPECT_EQ(small.mesh.AddRuntimeOffMeshLink(start, end, 0, true, 0), 0u);
    EXPECT_EQ(small.mesh.GetRuntimeLinkPool(0)->offMeshLinkCount, 4); // grown once, never for the refused add
    // A freed number is reused.
    small.mesh.RemoveRuntimeOffMeshLink(first);
    EXPECT_EQ(small.mesh.AddRuntimeOffMeshLink(start, end, 0, true, 0), first);
}

TEST(RuntimeOffMeshLink, LinkStateOfBothKinds)
{
    NavMeshTileBuilder b = IsolatedTile(0, 0);
    NavMeshTileBuilder::OffMeshLink baked = {{2, 0, 5}, {8, 0, 5}};
    baked.area = 2;
    baked.flags = 4;
    baked.userId = 9;
    b.offMeshLinks.push_back(baked);
    LinkMesh m({b});
    const PolygonRef bakedRef = m.Polygon(0, 0, 2);
    const float start[] = {2, 0, 2}, end[] = {8, 0, 2};
    const PolygonRef runtime = m.mesh.AddRuntimeOffMeshLink(start, end, 5, true, 1);
    ASSERT_NE(runtime, 0u);
    EXPECT_EQ(runtime, m.Polygon(0, 0, 3)); // beyond the three polygons of the tile

    // Cost override: negative and NaN become -1, zero stays; each change moves the stamp.
    struct CostCase
    {
        float set, stored;
    } costs[] = {{-0.5f, -1.0f}, {0.0f, 0.0f}, {NAN, -1.0f}, {5.0f, 5.0f}};
    TileOffMeshLink* record = nullptr;
    ASSERT_TRUE(m.mesh.GetTileOffMeshLink(bakedRef, &record, nullptr));
    for (const CostCase& c : costs)
    {
        const uint32_t stamp = m.mesh.m_ChangeStamp;
        EXPECT_EQ(m.mesh.SetOffMeshLinkCostOverride(bakedRef, c.set), kNavMeshSuccess);
        EXPECT_EQ(m.mesh.SetOffMeshLinkCostOverride(runtime, c.set), kNavMeshSuccess);
        EXPECT_EQ(record->costOverride, c.stored);
        EXPECT_EQ(m.mesh.GetRuntimeOffMeshLink(runtime)->costOverride, c.stored);
        EXPECT_EQ(m.mesh.m_ChangeStamp, stamp + 2);
    }
    // Ground polygons and stale names are refused without moving the stamp.
    const uint32_t stamp = m.mesh.m_ChangeStamp;
    EXPECT_EQ(m.mesh.SetOffMeshLinkCostOverride(m.Polygon(0, 0, 0), 1.0f), kNavMeshFailure);
    EXPECT_EQ(m.mesh.SetOffMeshLinkActive(m.Polygon(0, 0, 0), false), kNavMeshFailure);
    EXPECT_EQ(m.mesh.SetOffMeshLinkActive(runtime, false), kNavMeshFailure); // baked links only
    EXPECT_EQ(m.mesh.SetOffMeshLinkUserId(runtime, 3), kNavMeshFailure);
    EXPECT_EQ(m.mesh.m_ChangeStamp, stamp);

    // Activation: flags 0 when off (also when already off, the stamp moving each time), 1 << area on.
    NavMeshPolygon* polygon = nullptr;
    ASSERT_TRUE(m.mesh.GetTileOffMeshLink(bakedRef, nullptr, &polygon));
    EXPECT_EQ(m.mesh.SetOffMeshLinkActive(bakedRef, false), kNavMeshSuccess);
    EXPECT_EQ(polygon->flags, 0u);
    EXPECT_EQ(m.mesh.SetOffMeshLinkActive(bakedRef, false), kNavMeshSuccess);
    EXPECT_EQ(m.mesh.m_ChangeStamp, stamp + 2);
    uint32_t user = 0;
    int type = -1, active = -1;
    ASSERT_TRUE(m.mesh.GetOffMeshLinkInfo(bakedRef, &user, &type, &active));
    EXPECT_EQ(active, 0);
    EXPECT_EQ(user, 9u);
    EXPECT_EQ(m.mesh.SetOffMeshLinkActive(bakedRef, true), kNavMeshSuccess);
    EXPECT_EQ(polygon->flags, 4u);

    // User ids: set on baked links without moving the stamp, read from both kinds.
    const uint32_t before = m.mesh.m_ChangeStamp;
    EXPECT_EQ(m.mesh.SetOffMeshLinkUserId(bakedRef, 42), kNavMeshSuccess);
    EXPECT_EQ(m.mesh.m_ChangeStamp, before);
    ASSERT_EQ(m.mesh.GetOffMeshLinkUserId(bakedRef, &user), kNavMeshSuccess);
    EXPECT_EQ(user, 42u);
    ASSERT_EQ(m.mesh.GetOffMeshLinkUserId(runtime, &user), kNavMeshSuccess);
    EXPECT_EQ(user, 5u);
    ASSERT_TRUE(m.mesh.GetOffMeshLinkInfo(runtime, &user, &type, &active));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(active, 1);
    EXPECT_FALSE(m.mesh.GetOffMeshLinkInfo(m.Polygon(0, 0, 0), &user, &type, &active));
}

TEST(RuntimeOffMeshLink, ChangeStampSkipsZero)
{
    LinkMesh m({IsolatedTile(0, 0)});
    m.mesh.m_ChangeStamp = 0xFFFFFFFFu;
    const float start[] = {2, 0, 5}, end[] = {8, 0, 5};
    ASSERT_NE(m.mesh.AddRuntimeOffMeshLink(start, end, 0, true, 0), 0u);
    EXPECT_EQ(m.mesh.m_ChangeStamp, 1u);
}

TEST(RuntimeOffMeshLink, PathCrossesTheGapThroughTheLinkAtItsCost)
{
    PathMesh m({IsolatedTile(0, 0), IsolatedTile(0, 1)});
    const PolygonRef a = m.mesh.FindTileRef(0, 0, 0), b = m.mesh.FindTileRef(0, 1, 0);
    const float start[] = {2, 0, 2}, end[] = {2, 0, 18};
    std::vector<PolygonRef> path;
    // No edge joins the tiles: the search ends in the start tile.
    EXPECT_EQ(m.Find(a | 0, b | 0, start, end, path), kNavMeshSuccess | kNavMeshPartialResult);

    const float from[] = {2, 0, 9.8f}, to[] = {2, 0, 10.3f};
    const PolygonRef link = m.mesh.AddRuntimeOffMeshLink(from, to, 0, true, 0);
    ASSERT_NE(link, 0u);
    ASSERT_EQ(m.Find(a | 0, b | 0, start, end, path), kNavMeshSuccess);
    EXPECT_EQ(path, std::vector<PolygonRef>({a | 0, link, b | 0}));
    // Nodes at the link's landing points: 7.8 to the start point, 0.5 across at cost 1, 7.7 on.
    EXPECT_NEAR(m.query->GetNodePool()->Find(b | 0)->cost, 7.8f + 0.5f + 7.7f, 1e-4f);
    std::vector<PathMesh::Corner> corners;
    ASSERT_EQ(m.Straighten(start, end, path, corners), kNavMeshSuccess);
    ExpectCorners(corners, {{2, 0, 2, kCornerStart, a | 0}, {2, 0, 9.8f, kCornerOffMeshLink, link}, {2, 0, 10.3f, 0, b | 0},
                               {2, 0, 18, kCornerEnd, 0}});
    EXPECT_TRUE(m.query->IsPolygonPassable(link, &m.filter));
    // A target past the landing polygon: the search goes on from the polygon entered through the link.
    const float beyond[] = {7, 0, 18};
    ASSERT_EQ(m.Find(a | 0, b | 1, start, beyond, path), kNavMeshSuccess);
    EXPECT_EQ(path, std::vector<PolygonRef>({a | 0, link, b | 0, b | 1}));

    // A cost override of 20 makes the 0.5 crossing cost 10.
    ASSERT_EQ(m.mesh.SetOffMeshLinkCostOverride(link, 20.0f), kNavMeshSuccess);
    ASSERT_EQ(m.Find(a | 0, b | 0, start, end, path), kNavMeshSuccess);
    EXPECT_NEAR(m.query->GetNodePool()->Find(b | 0)->cost, 7.8f + 10.0f + 7.7f, 1e-4f);
    // Masked out by its area, the link is not crossed.
    m.filter.walkableMask = ~1u;
    EXPECT_FALSE(m.query->IsPolygonPassable(link, &m.filter));
    m.filter.walkableMask = ~0u;
    m.mesh.RemoveRuntimeOffMeshLink(link);
    EXPECT_EQ(m.Find(a | 0, b | 0, start, end, path), kNavMeshSuccess | kNavMeshPartialResult);
}
