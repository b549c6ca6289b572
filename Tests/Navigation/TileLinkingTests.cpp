// Tile linking worked out by hand on small meshes: internal edges, portals across borders (their
// bytes, the 0.01 shrink, the climb test, four neighbours per edge), baked off-mesh links, running
// out of free links, unlinking; and the in-tile box, closest-point and nearest-polygon searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <tuple>

#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

namespace
{
// As a tuple, a link compares and sorts field by field, so whole chains can be checked at once. A
// side of 0xFF stands for a link inside the tile, and an edge of 0xFF for the step from a ground
// polygon onto an off-mesh link.
typedef std::tuple<PolygonRef, int, int, int, int> Link; // target, edge, side, portal min, portal max

// Follows the chain from the polygon's firstLink through next and keeps its order, so a test that
// does not depend on the order wraps the result in Sorted. The polygon index is not checked.
std::vector<Link> LinksOf(const TiledNavMesh& mesh, TileRef tile, int polygon)
{
    const NavMeshTileSlot* slot = mesh.GetTileByRef(tile);
    std::vector<Link> links;
    // A reference that does not resolve gives an empty list, so the test carries on to its
    // comparison instead of reading through a null slot.
    if (!slot)
        return links;
    for (uint32_t i = slot->polygons[polygon].firstLink; i != kNavMeshNullLink; i = slot->links[i].next)
    {
        const PolygonLink& l = slot->links[i];
        links.emplace_back(l.ref, l.edge, l.side, l.portalMin, l.portalMax);
    }
    return links;
}

std::vector<Link> Sorted(std::vector<Link> links)
{
    std::sort(links.begin(), links.end());
    return links;
}

// Counts the free list, which runs through the same links array and next field as the polygons'
// chains. A link made or taken back in the tile therefore shows here as one less or one more. The
// slot must not be null.
int FreeLinks(const NavMeshTileSlot* slot)
{
    int n = 0;
    for (uint32_t i = slot->freeLinkIndex; i != kNavMeshNullLink; i = slot->links[i].next)
        ++n;
    return n;
}

// Owns the blocks handed to a mesh that does not own them.
struct Mesh
{
    TiledNavMesh mesh;
    // When the outer vector grows it moves the inner ones, which keep their heap buffers, so the
    // data pointers given to the mesh earlier stay valid.
    std::vector<std::vector<uint8_t>> blocks;
    // The count serves both as the grid's tile count and as the number of slots, so the tile bits
    // can name each slot. EXPECT is used here and in Add because ASSERT returns without a value,
    // which a constructor or a function with a result does not allow.
    explicit Mesh(int slots = 8) { EXPECT_EQ(mesh.Init(GridParameters(slots), slots), kNavMeshSuccess); }
    TileRef Add(const NavMeshTileBuilder& b)
    {
        blocks.push_back(b.Build());
        TileRef ref = 0;
        // Flags of 0 leave the block with this struct, and an old reference of 0 lets the mesh
        // choose the slot.
        EXPECT_EQ(mesh.AddTile(blocks.back().data(), (int)blocks.back().size(), 0, 0, &ref), kNavMeshSuccess);
        return ref;
    }
};

// A square polygon over x in [x0, x1], z in [z0, z1] at heights y0 (at z0) and y1 (at z1), with
// neighbour codes for its edges at x0, z1, x1, z0.
void AddRect(NavMeshTileBuilder& b, float x0, float x1, float z0, float z1, uint16_t west, uint16_t north,
    uint16_t east, uint16_t south, float y0 = 0, float y1 = 0)
{
    // Index of the first new vertex, at three floats per vertex. Each rectangle adds its own four,
    // so rectangles that touch still share no vertex indices.
    const uint16_t v = (uint16_t)(b.vertices.size() / 3);
    b.AddVertex(x0, y0, z0);
    b.AddVertex(x0, y1, z1);
    b.AddVertex(x1, y1, z1);
    b.AddVertex(x1, y0, z0);
    // Edge i runs from vertex i to the next one, so edges 0 to 3 lie at x0, z1, x1 and z0. The
    // neighbour codes must stay in that order, and the edge numbers expected in the tests rest on
    // it.
    b.polygons.push_back({{v, (uint16_t)(v + 1), (uint16_t)(v + 2), (uint16_t)(v + 3)}, {west, north, east, south}, 1, 0});
}
}

// A grid tile is split at its middle in x: polygon 0 has the low half and polygon 1 the high half.
// They meet over edge 2 of the first and edge 0 of the second.
TEST(TileLinking, TwoByTwoGridLinksEveryEdgeWithFullPortals)
{
    const std::vector<uint8_t> set = GridTileSet(2, 2);
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    const TileRef t00 = mesh.FindTileRef(0, 0, 0), t10 = mesh.FindTileRef(1, 0, 0);
    const TileRef t01 = mesh.FindTileRef(0, 1, 0), t11 = mesh.FindTileRef(1, 1, 0);
    // Internal links are listed in ascending edge order, before the portals linked later.
    const std::vector<Link> a00 = LinksOf(mesh, t00, 0);
    ASSERT_EQ(a00.size(), 2u);
    // A link inside the tile has side 0xFF and an empty portal, while a link across a border has
    // the side the neighbour lies on: 0 for higher x, 2 for higher z, 4 for lower x and 6 for
    // lower z. Touching edges of equal length give the full portal, 0 to 255.
    EXPECT_EQ(Sorted(a00), Sorted({Link(t00 | 1, 2, 0xFF, 0, 0), Link(t01 | 0, 1, 2, 0, 255)}));
    EXPECT_EQ(Sorted(LinksOf(mesh, t00, 1)),
        Sorted({Link(t00 | 0, 0, 0xFF, 0, 0), Link(t01 | 1, 1, 2, 0, 255), Link(t10 | 0, 2, 0, 0, 255)}));
    EXPECT_EQ(Sorted(LinksOf(mesh, t11, 0)),
        Sorted({Link(t11 | 1, 2, 0xFF, 0, 0), Link(t01 | 1, 0, 4, 0, 255), Link(t10 | 0, 3, 6, 0, 255)}));
    // This polygon's high x edge lies on the rim of the grid, where no tile follows, so it has one
    // link fewer than polygon 1 of the first tile.
    EXPECT_EQ(Sorted(LinksOf(mesh, t10, 1)), Sorted({Link(t10 | 0, 0, 0xFF, 0, 0), Link(t11 | 1, 1, 2, 0, 255)}));
}

TEST(TileLinking, BorderEdgeLinksAtMostFourNeighboursWithTheirPortalBytes)
{
    Mesh m;
    NavMeshTileBuilder left;
    // The facing edges carry opposite codes, side 0 here and side 4 on the neighbour's low x edge.
    AddRect(left, 0, 10, 0, 10, 0, 0, Portal(0), 0);
    NavMeshTileBuilder right;
    // The tile column has to agree with the vertices, which are given in world units: column 1 of
    // a grid with tiles 10 wide starts at x = 10.
    right.x = 1;
    for (int i = 0; i < 5; ++i)
        AddRect(right, 10, 20, 2.0f * i, 2.0f * i + 2, Portal(4), 0, 0, 0);
    // The left tile goes in while it has no neighbour, so its links appear when the right one is
    // added. That one step links both directions.
    const TileRef l = m.Add(left), r = m.Add(right);
    // The edge runs from (10, 10) down to (10, 0): z = 2i..2i+2 is t = 1 - (i + 1) / 5 .. 1 - i / 5.
    std::vector<Link> expected;
    // Polygons 0 to 3 take the four places and polygon 4, at z 8 to 10, is left out.
    for (int i = 0; i < 4; ++i)
    {
        // For i = 0 the span is 0.8 to 1, which gives bytes 204 and 255. The bytes are truncated,
        // not rounded, so rearranging these float steps could shift an expected value by one.
        const float t0 = (2.0f * i + 2 - 10) / -10.0f, t1 = (2.0f * i - 10) / -10.0f;
        expected.emplace_back(r | (PolygonRef)i, 2, 0, (int)(t0 * 255.0f), t1 > 1.0f ? 255 : (int)(t1 * 255.0f));
    }
    EXPECT_EQ(Sorted(LinksOf(m.mesh, l, 0)), Sorted(expected));
    // Each of the five links back; its own edge (0,0)-(0,2) style runs upward from z0 to z1.
    for (int i = 0; i < 5; ++i)
    {
        const float z0 = 2.0f * i, z1 = z0 + 2;
        // The long edge covers each short one completely, so t0 is 0 and t1 is 1, and the bytes
        // come out as 0 and 255. The limit of four counts per edge, which is why polygon 4 still
        // links back.
        const float t0 = (std::max(z0, 0.0f) - z0) / (z1 - z0), t1 = (std::min(z1, 10.0f) - z0) / (z1 - z0);
        EXPECT_EQ(LinksOf(m.mesh, r, i), std::vector<Link>({Link(l | 0, 0, 4, (int)(t0 * 255), t1 >= 1 ? 255 : (int)(t1 * 255))}))
            << i;
    }
}

TEST(TileLinking, PortalsNeedMoreThanTheShrunkOverlapAndMatchingHeights)
{
    // The shrink takes 0.01 off both ends, so an overlap of 0.015 leaves nothing and 0.03 leaves
    // 0.01. For heights the limit is twice the climb, 0.8: a step of 0.75 links and 0.85 does not.
    // One end within the limit is enough, and so is a slope that passes through the near edge's
    // height, even with both ends 3 away.
    struct Case
    {
        const char* name;
        float z0, z1;     // the neighbour edge's extent along the border
        float y0, y1;     // its heights at z0 and z1 (the near edge is flat at 0, climb 0.4)
        bool linked;
    } cases[] = {
        {"full overlap", 0, 10, 0, 0, true},
        {"overlap 0.015", 9.985f, 20, 0, 0, false},
        {"overlap 0.03", 9.97f, 20, 0, 0, true},
        {"step within twice the climb", 0, 10, 0.75f, 0.75f, true},
        {"step beyond twice the climb", 0, 10, 0.85f, 0.85f, false},
        {"crossing slope", 0, 10, -3, 3, true},
        {"one end near", 0, 10, 0.5f, 2.5f, true},
        {"both ends far", 0, 10, 1.5f, 2.5f, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A new mesh for each case, since the tiles take the same two grid positions every time.
        Mesh m;
        NavMeshTileBuilder left;
        AddRect(left, 0, 10, 0, 10, 0, 0, Portal(0), 0);
        NavMeshTileBuilder right;
        right.x = 1;
        AddRect(right, 10, 20, k.z0, k.z1, Portal(4), 0, 0, 0, k.y0, k.y1);
        const TileRef l = m.Add(left), r = m.Add(right);
        // The test must come out the same from either side, or a path could cross the border one
        // way and not back.
        EXPECT_EQ(LinksOf(m.mesh, l, 0).size(), k.linked ? 1u : 0u);
        EXPECT_EQ(LinksOf(m.mesh, r, 0).size(), k.linked ? 1u : 0u);
    }
}

TEST(TileLinking, RunningOutOfFreeLinksLinksWhatFitsSilently)
{
    Mesh m;
    NavMeshTileBuilder a = GridTile(0, 0, 2, 1), b = GridTile(1, 0, 2, 1);
    // Joining the tile's two polygons takes two records, one per direction, so with a capacity of
    // 1 the second direction is missing as well. Add still expects success.
    a.linkCapacity = 1; // the internal links take the first; nothing left for the portal
    b.linkCapacity = 2;
    const TileRef ta = m.Add(a), tb = m.Add(b);
    const NavMeshTileSlot* sa = m.mesh.GetTileByRef(ta);
    EXPECT_EQ(FreeLinks(sa), 0);
    EXPECT_EQ(LinksOf(m.mesh, ta, 0).size() + LinksOf(m.mesh, ta, 1).size(), 1u);
    // B's two: its internal edges; its portal to A finds no free record either.
    EXPECT_EQ(LinksOf(m.mesh, tb, 0).size() + LinksOf(m.mesh, tb, 1).size(), 2u);
    EXPECT_EQ(LinksOf(m.mesh, tb, 0), std::vector<Link>({Link(tb | 1, 2, 0xFF, 0, 0)}));
}

TEST(TileLinking, RemovingATileTakesBackTheLinksIntoItAndAddingRelinks)
{
    const std::vector<uint8_t> set = GridTileSet(2, 2);
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    const TileRef t00 = mesh.FindTileRef(0, 0, 0), t10 = mesh.FindTileRef(1, 0, 0);
    const NavMeshTileSlot* s00 = mesh.GetTileByRef(t00);
    // The slot pointer stays usable across the removal because it belongs to the first tile, which
    // remains loaded.
    const int freeBefore = FreeLinks(s00);
    const std::vector<Link> before = Sorted(LinksOf(mesh, t00, 1));
    ASSERT_EQ(mesh.RemoveTile(t10, nullptr, nullptr), kNavMeshSuccess);
    // One record comes back: the first tile had a single link into the removed one, from polygon 1
    // over edge 2.
    EXPECT_EQ(FreeLinks(s00), freeBefore + 1);
    for (const Link& l : LinksOf(mesh, t00, 1))
        EXPECT_NE(std::get<0>(l) & ~63u, t10);
    // Record 1 of the set is the tile at (1, 0), the one just removed.
    ASSERT_EQ(mesh.ReloadTile(set.data(), set.size(), 1), kNavMeshSuccess);
    const TileRef again = mesh.FindTileRef(1, 0, 0);
    std::vector<Link> expected = before;
    // The tile returns with a new salt, so the expected target keeps its low six bits, the polygon
    // index, and takes the rest from the new reference. Edge, side and portal stay as they were.
    for (Link& l : expected)
        if ((std::get<0>(l) & ~63u) == t10)
            std::get<0>(l) = again | (std::get<0>(l) & 63u);
    EXPECT_EQ(Sorted(LinksOf(mesh, t00, 1)), Sorted(expected));
    EXPECT_EQ(FreeLinks(s00), freeBefore);
}

// Off-mesh links are stored as two-vertex polygons after the two ground polygons, so the three
// links here are polygons 2, 3 and 4.
TEST(TileLinking, BakedOffMeshLinksInsideTheirTile)
{
    Mesh m;
    NavMeshTileBuilder b = GridTile(0, 0, 1, 1);
    NavMeshTileBuilder::OffMeshLink both = {{1, 0.3f, 1}, {9, 0, 9}};
    NavMeshTileBuilder::OffMeshLink oneWay = {{2, 0, 8}, {8, 0, 2}};
    oneWay.bidirectional = false;
    NavMeshTileBuilder::OffMeshLink stranded = {{1, 0, -5}, {9, 0, 9}};
    b.offMeshLinks = {both, oneWay, stranded};
    const TileRef t = m.Add(b);
    // Edge 0 of a link polygon leads to the ground at its start and edge 1 to the ground at its
    // end. A one-way link has both; it differs in what the landing polygon links back to.
    EXPECT_EQ(Sorted(LinksOf(m.mesh, t, 2)), Sorted({Link(t | 0, 0, 0xFF, 0, 0), Link(t | 1, 1, 0xFF, 0, 0)}));
    EXPECT_EQ(Sorted(LinksOf(m.mesh, t, 3)), Sorted({Link(t | 0, 0, 0xFF, 0, 0), Link(t | 1, 1, 0xFF, 0, 0)}));
    // The end at (9, 0, 9) lies on polygon 1, yet without a start the link gets no connection
    // there either.
    EXPECT_TRUE(LinksOf(m.mesh, t, 4).empty()); // its start lies 5 from the mesh, radius 0.5
    const std::vector<Link> a = LinksOf(m.mesh, t, 0);
    // Counted instead of compared whole, because the chain also holds the link to polygon 1.
    EXPECT_EQ(std::count(a.begin(), a.end(), Link(t | 2, 0xFF, 0xFF, 0, 0)), 1);
    EXPECT_EQ(std::count(a.begin(), a.end(), Link(t | 3, 0xFF, 0xFF, 0, 0)), 1);
    const std::vector<Link> bl = LinksOf(m.mesh, t, 1);
    EXPECT_EQ(std::count(bl.begin(), bl.end(), Link(t | 2, 0xFF, 0xFF, 0, 0)), 1);
    EXPECT_EQ(std::count(bl.begin(), bl.end(), Link(t | 3, 0xFF, 0xFF, 0, 0)), 0); // one way
    // The link's start moved onto the mesh.
    const NavMeshTileSlot* slot = m.mesh.GetTileByRef(t);
    // The first vertex of a link polygon is its start. It was given at height 0.3 and now has the
    // ground's height of 0, with x unchanged.
    const float* start = &slot->vertices[3 * slot->polygons[2].vertices[0]];
    EXPECT_FLOAT_EQ(start[1], 0.0f);
    EXPECT_FLOAT_EQ(start[0], 1.0f);
}

TEST(TileLinking, BakedOffMeshLinkIntoTheNeighbourTileLinksAndUnlinks)
{
    for (bool bidirectional : {true, false})
    {
        SCOPED_TRACE(bidirectional);
        NavMeshTileBuilder a = GridTile(0, 0, 2, 1), b = GridTile(1, 0, 2, 1);
        NavMeshTileBuilder::OffMeshLink across = {{8, 0, 5}, {12, 0, 5}};
        across.side = 0;
        across.bidirectional = bidirectional;
        a.offMeshLinks = {across};
        // Two tiles need one tile bit, and polygons take six, so the salt begins at bit 7: the
        // references are salt 1 with slot 0 and salt 1 with slot 1.
        const std::vector<uint8_t> set = BuildNavMeshTileSet(GridParameters(2), {{1u << 7, a.Build()}, {(1u << 7) | (1u << 6), b.Build()}});
        TiledNavMesh mesh;
        ASSERT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
        const TileRef ta = mesh.FindTileRef(0, 0, 0), tb = mesh.FindTileRef(1, 0, 0);
        // The start at x = 8 is on polygon 1 of its own tile, and the end at x = 12 is on polygon
        // 0 of the next. The far link carries side 0, and the way back carries the opposite side,
        // 4.
        EXPECT_EQ(Sorted(LinksOf(mesh, ta, 2)), Sorted({Link(ta | 1, 0, 0xFF, 0, 0), Link(tb | 0, 1, 0, 0, 0)}));
        const std::vector<Link> landing = LinksOf(mesh, tb, 0);
        EXPECT_EQ(std::count(landing.begin(), landing.end(), Link(ta | 2, 0xFF, 4, 0, 0)), bidirectional ? 1 : 0);
        ASSERT_EQ(mesh.RemoveTile(tb, nullptr, nullptr), kNavMeshSuccess);
        // Removing the landing tile takes back the far link and leaves the one at the start.
        EXPECT_EQ(LinksOf(mesh, ta, 2), std::vector<Link>({Link(ta | 1, 0, 0xFF, 0, 0)}));
    }
}

TEST(TileLinking, BoxSearchWithAndWithoutTheBoundsTreeAgree)
{
    for (bool tree : {true, false})
    {
        SCOPED_TRACE(tree);
        Mesh m;
        NavMeshTileBuilder b;
        // Polygon i sits in column i % 3 and row i / 3, the latter an integer division, and lies
        // flat at height 0.1 * i. Polygon 8, for example, starts at 6.67 in x and z and has height
        // 0.8.
        for (int i = 0; i < 9; ++i)
            AddRect(b, (float)(i % 3) * 10 / 3, (float)(i % 3 + 1) * 10 / 3, (float)(i / 3) * 10 / 3, (float)(i / 3 + 1) * 10 / 3,
                0, 0, 0, 0, 0.1f * i, 0.1f * i);
        b.boundsTree = tree;
        const TileRef t = m.Add(b);
        const NavMeshTileSlot* slot = m.mesh.GetTileByRef(t);
        // The second box straddles the corner at 3.33 where four polygons meet. The third is only
        // 0.1 high and still has to catch polygon 8 at 0.8.
        struct Case
        {
            float min[3], max[3];
            std::vector<int> polygons;
        } cases[] = {
            {{0.5f, -1, 0.5f}, {1, 1, 1}, {0}},
            {{3, -1, 3}, {3.5f, 2, 3.5f}, {0, 1, 3, 4}},
            {{7, 0.75f, 7}, {9, 0.85f, 9}, {8}},
            {{0, -1, 0}, {10, 1, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        };
        for (const Case& k : cases)
        {
            PolygonRef refs[16];
            const int n = m.mesh.CollectTilePolygons(slot, k.min, k.max, refs, 16);
            std::vector<int> got;
            for (int i = 0; i < n; ++i)
                got.push_back((int)(refs[i] & 63u));
            // The order of the results is not part of the check, so both ways of searching are
            // compared as sorted lists.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, k.polygons) << k.min[0] << "," << k.min[2];
            // The maximum caps the count.
            EXPECT_LE(m.mesh.CollectTilePolygons(slot, k.min, k.max, refs, 1), 1);
        }
    }
}

TEST(TileLinking, ClosestPointAndNearestPolygonInATile)
{
    // The ground is flat, so the detail mesh and the plain polygon must give the same points.
    for (bool detail : {true, false})
    {
        SCOPED_TRACE(detail);
        Mesh m;
        NavMeshTileBuilder b = GridTile(0, 0, 1, 1);
        b.detailMeshes = detail;
        b.boundsTree = false;
        // This link becomes polygon 2 and supplies the polygon without triangles used below.
        b.offMeshLinks = {{{1, 0, 1}, {9, 0, 9}}};
        const TileRef t = m.Add(b);
        const NavMeshTileSlot* slot = m.mesh.GetTileByRef(t);
        float out[3];
        const float above[] = {7, 3, 4};
        // The point is above polygon 1, which spans x from 5 to 10, so x and z are kept and the
        // height drops to the surface.
        m.mesh.ClosestPointOnTilePolygon(slot, 1, above, out);
        EXPECT_FLOAT_EQ(out[0], 7);
        EXPECT_FLOAT_EQ(out[1], 0);
        EXPECT_FLOAT_EQ(out[2], 4);
        m.mesh.ClosestPointOnTilePolygon(slot, 0, above, out); // over B: A's nearest is its edge x = 5
        EXPECT_FLOAT_EQ(out[0], 5);
        EXPECT_FLOAT_EQ(out[2], 4);
        // A two-vertex polygon has no triangles.
        m.mesh.ClosestPointOnTilePolygon(slot, 2, above, out);
        EXPECT_EQ(out[0], FLT_MAX);
        EXPECT_EQ(out[1], FLT_MAX);
        EXPECT_EQ(out[2], FLT_MAX);

        const float extents[] = {1, 1, 1};
        float nearest[3] = {-1, -1, -1};
        // The box reaches from 2 to 4 in height and misses the ground at 0. A failed search
        // returns 0 and leaves the output point untouched, which the -1 shows.
        EXPECT_EQ(m.mesh.FindNearestTilePolygon(slot, above, extents, nearest), 0u); // 3 above, reach 1
        EXPECT_EQ(nearest[0], -1);
        // With a reach of 4 the box goes down to -1 and takes in the ground.
        const float tall[] = {1, 4, 1};
        EXPECT_EQ(m.mesh.FindNearestTilePolygon(slot, above, tall, nearest), t | 1);
        EXPECT_FLOAT_EQ(nearest[0], 7);
        EXPECT_FLOAT_EQ(nearest[1], 0);
        // On the shared edge both polygons are as near: the first collected wins.
        const float onEdge[] = {5, 0.5f, 4};
        EXPECT_EQ(m.mesh.FindNearestTilePolygon(slot, onEdge, extents, nearest), t | 0);
        const float away[] = {30, 0, 30};
        EXPECT_EQ(m.mesh.FindNearestTilePolygon(slot, away, extents, nearest), 0u);
    }
}
