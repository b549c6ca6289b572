// Carving worked out by hand: the 1 cm grid, the sliver test, merging, a square cut by a box, and
// carved tiles written back as tile data that the mesh accepts, converts to the other byte order and
// plans paths around.
#include <cmath>
#include <cstring>

#include "Navigation/NavMeshPathTestMeshes.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Navigation/CarvePolygonSet.h"
#include "Runtime/Navigation/CarvedTileData.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshSwapEndian.h"
#include "Support/LogCapture.h"

using namespace NavMeshPathTestMeshes;

namespace
{
CarvePositions Positions(std::initializer_list<Vector3f> points)
{
    CarvePositions out;
    for (const Vector3f& p : points)
        out.push_back(p);
    return out;
}

// The float product rarely lands on a whole number, so the check allows 1e-3 of a grid step, which
// is 1e-5 in world units. 1.23 scales to about 123 and passes; 1.234 scales to 123.4 and fails by
// 0.4.
bool OnGrid(float v)
{
    const float scaled = v * 100.0f;
    return std::fabs(scaled - std::round(scaled)) < 1e-3f;
}

// An axis-aligned box as a carving volume.
CarvingVolume Box(float x0, float x1, float y0, float y1, float z0, float z1)
{
    // A point is inside a plane when normal · p + d <= 0, so the normals point out of the box. For
    // x0 = -1 the first plane reads -x - 1 <= 0, which holds for x >= -1. Swapping a sign here
    // would keep the outside instead.
    CarvingVolume v;
    v.planes.push_back({-1, 0, 0, x0});
    v.planes.push_back({1, 0, 0, -x1});
    v.planes.push_back({0, -1, 0, y0});
    v.planes.push_back({0, 1, 0, -y1});
    v.planes.push_back({0, 0, -1, z0});
    v.planes.push_back({0, 0, 1, -z1});
    return v;
}

// The square [-5, 5]^2 at y 0 in the tile winding.
void AddSquare(CarvePolygonSet& set)
{
    // The order of the corners matters: reversed, the polygon would have negative area and fail
    // the validity test. The last two arguments are the source index and the carved flag, so
    // pieces cut from this square must report source 0 and turn the flag to 1 themselves.
    set.AddPolygon(Positions({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}), 0, 0);
}

// The offset goes into column 3, one row per axis. With no rotation or scale in the matrix, the
// volume's world bounds are simply centre ± extents, which the callers below rely on.
Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = t.x;
    m.Get(1, 3) = t.y;
    m.Get(2, 3) = t.z;
    return m;
}
} // namespace

// The table pins the edges of the rounding: 1.2349 is 123.49 steps and goes down to 1.23, while
// the half step 0.005 goes up to 0.01. Input beyond the range stops at 2.0e7, and NaN must still
// come out as a finite number, here the lower limit.
TEST(CarvePolygonGeometry, QuantisationAndWelding)
{
    struct Case
    {
        float in, out;
    } cases[] = {{1.234f, 1.23f}, {1.2349f, 1.23f}, {-0.004f, 0.0f}, {-0.006f, -0.01f}, {0.005f, 0.01f}, {2.0f, 2.0f},
        {-1.234f, -1.23f}, {1e30f, 2.0e7f}, {NAN, -2.0e7f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(QuantizeCarveCoordinate(c.in), c.out) << c.in;
    // Both x values quantise to 1.23, so the second AddVertex finds the first vertex and returns
    // its index instead of storing another.
    CarvePolygonSet set;
    const uint16_t a = set.AddVertex(Vector3f(1.234f, 0, 2));
    const uint16_t b = set.AddVertex(Vector3f(1.2349f, 0, 2));
    EXPECT_EQ(a, b);
    EXPECT_EQ(set.GetVertices().size(), 1u);
    // Appending does not weld: tile indices stay as they are.
    set.AppendVertex(Vector3f(1.234f, 0, 2));
    EXPECT_EQ(set.GetVertices().size(), 2u);
}

// A in the notes on the rows is the doubled area (base times height) and D the squared length of
// the long edge. The limit is relative to D, so a long triangle needs more area than a short one.
// The reversed row has the same A squared as the unit triangle, so it can be refused only by the
// sign of its area.
TEST(CarvePolygonGeometry, ValidityTable)
{
    struct Case
    {
        CarvePositions points;
        bool valid;
        const char* what;
    } cases[] = {
        {Positions({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), true, "unit triangle"},
        {Positions({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), false, "reversed"},
        {Positions({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}), false, "flat"},
        // A = 5e-5 * 100 = 0.005, D = 1e4: D * 1e-8 = 1e-4 >= A^2 = 2.5e-5.
        {Positions({{0, 0, 0}, {0, 0, 100}, {5e-5f, 0, 0}}), false, "needle"},
        // A = 0.01: A^2 = 1e-4 lies just above D times the constant below 1e-8.
        {Positions({{0, 0, 0}, {0, 0, 100}, {1e-4f, 0, 0}}), true, "needle at the limit"},
        {Positions({{0, 0, 0}, {0, 0, 100}, {1e-2f, 0, 0}}), true, "thin but wide enough"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCarvePolygon(c.points.data(), (int)c.points.size()), c.valid) << c.what;
}

// Neighbours share an edge when they run it in opposite directions: the pentagon goes from z 0 to
// z 2 along x 0, the others from 2 to 0. A merge drops the two doubled vertices, giving 5 + 3 - 2
// = 6, while the quadrilateral gives 7, over the limit of six. The third row would also have six,
// so its refusal comes from the shape and not from the count.
TEST(CarvePolygonGeometry, MergeTable)
{
    // A pentagon over [0, 2] x [0, 2] with its apex at x 3, and neighbours sharing its edge at x 0.
    const CarvePositions pentagon = Positions({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {3, 0, 1}, {2, 0, 0}});
    CarvePositions out;
    struct Case
    {
        CarvePositions other;
        bool merged;
        const char* what;
    } cases[] = {
        {Positions({{0, 0, 2}, {0, 0, 0}, {-1, 0, 1}}), true, "pentagon and triangle: convex hexagon"},
        {Positions({{0, 0, 2}, {0, 0, 0}, {-1, 0, 0}, {-1, 0, 2}}), false, "pentagon and quadrilateral: seven"},
        {Positions({{0, 0, 2}, {0, 0, 0}, {-2, 0, 4}}), false, "straight junction at the shared edge's end"},
        {Positions({{0, 0, 5}, {0, 0, 3}, {-1, 0, 4}}), false, "no shared edge"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TryMergeConvexPolygons(pentagon, c.other, out), c.merged) << c.what;
        if (c.merged)
        {
            EXPECT_EQ(out.size(), 6u);
            // The parts are the 2 x 2 square (4), the apex triangle (base 2, height 1: 1) and the
            // merged triangle (also 1). The sum is doubled because the function returns twice the
            // area.
            EXPECT_FLOAT_EQ(CarveDoubledArea(out.data(), (int)out.size()), 2 * (4.0f + 1.0f + 1.0f));
        }
    }
}

TEST(CarvePolygonGeometry, ClipKeepsTheInsideAndAllOnThePlane)
{
    const CarvePositions square = Positions({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}});
    CarvePositions out;
    ClipPolygonByPlane(square, CarvePlane{1, 0, 0, -1}, out); // keep x <= 1
    ASSERT_EQ(out.size(), 4u);
    // The half that is left measures 1 x 2, so its doubled area is 4.
    EXPECT_FLOAT_EQ(CarveDoubledArea(out.data(), 4), 4.0f);
    // Every vertex exactly on the plane: the whole polygon.
    ClipPolygonByPlane(square, CarvePlane{0, 1, 0, 0}, out);
    // Points at distance zero count as inside. Otherwise a flat polygon lying exactly in the top
    // or bottom face of a volume would lose all its vertices to rounding-free arithmetic and be
    // taken as untouched.
    EXPECT_EQ(out.size(), 4u);
    // The output still holds four vertices from the call before, so an empty result also shows
    // that old content is cleared.
    ClipPolygonByVolume(square, Box(5, 6, -1, 1, 5, 6), out);
    EXPECT_TRUE(out.empty());
}

// The expected area is 10 x 10 less the 2 x 2 hole. Area alone would not notice an overlap that
// makes up for a gap, so the test also checks corners, centroids and neighbours of the pieces.
TEST(CarvePolygonGeometry, SquareCutByAMiddleBoxLeavesAConvexRingOfArea96OnTheGrid)
{
    CarvePolygonSet set;
    AddSquare(set);
    const CarvingVolume box = Box(-1, 1, -1, 1, -1, 1);
    ASSERT_TRUE(set.CarveByVolumes(&box, 1));
    // Finalize runs before the neighbours are read further down. The later test that looks only at
    // areas, sources and carved flags does without it.
    set.Finalize();
    float area = 0.0f;
    CarvePositions piece;
    ASSERT_GT(set.GetPolygons().size(), 1u);
    for (size_t i = 0; i < set.GetPolygons().size(); ++i)
    {
        set.GetPolygonPositions((int)i, piece);
        const int n = (int)piece.size();
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 6);
        EXPECT_EQ(set.GetPolygons()[i].carved, 1u);
        EXPECT_EQ(set.GetSources()[i], 0);
        area += CarveDoubledArea(piece.data(), n) * 0.5f;
        for (int j = 0; j < n; ++j)
        {
            // The signed area of the previous, current and next vertex is positive where the
            // outline turns the right way, so a zero would mean a straight corner and a negative
            // one a dent. Adding n before the modulo keeps the index valid at j = 0: with n = 4 it
            // gives 3, not -1.
            EXPECT_GT(CarveTriangleArea(piece[(j + n - 1) % n], piece[j], piece[(j + 1) % n]), 0.0f) << "convex corner";
            EXPECT_TRUE(OnGrid(piece[j].x) && OnGrid(piece[j].y) && OnGrid(piece[j].z));
        }
        // No piece reaches into the hole.
        Vector3f centroid = Vector3f::zero;
        // The mean of a convex polygon's vertices lies inside it, so a mean strictly within the
        // hole would betray a piece covering it.
        for (const Vector3f& p : piece)
            centroid += p * (1.0f / n);
        EXPECT_FALSE(std::fabs(centroid.x) < 1.0f && std::fabs(centroid.z) < 1.0f);
    }
    EXPECT_NEAR(area, 96.0f, 1e-3f);
    // Pieces around the hole share edges: each has at least one neighbour.
    for (const CarvePolygon& p : set.GetPolygons())
    {
        // A neighbour value of 0 stands for an edge with nothing on the other side. Only the first
        // vertexCount entries belong to the polygon.
        int neighbours = 0;
        for (uint32_t j = 0; j < p.vertexCount; ++j)
            neighbours += p.neighbours[j] != 0;
        EXPECT_GE(neighbours, 1);
    }
}

TEST(CarvePolygonGeometry, UntouchedAndSwallowedPolygonsAndPointContacts)
{
    CarvePolygonSet set;
    set.AddPolygon(Positions({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}), 7, 0);
    set.AddPolygon(Positions({{5, 0, 5}, {5, 0, 6}, {6, 0, 6}, {6, 0, 5}}), 8, 0);
    const CarvingVolume around = Box(4, 7, -1, 1, 4, 7);
    ASSERT_TRUE(set.CarveByVolumes(&around, 1));
    // The source list must shrink together with the polygon list, so that index 0 still pairs the
    // surviving square with its source 7.
    ASSERT_EQ(set.GetPolygons().size(), 1u); // the second lay wholly inside
    EXPECT_EQ(set.GetSources()[0], 7);
    EXPECT_EQ(set.GetPolygons()[0].carved, 0u);
    // A volume touching the square's corner at one point: the square comes back as carved pieces
    // covering it whole.
    const CarvingVolume corner = Box(1, 2, -1, 1, 1, 2);
    // This second carve works on what the first one left in the set. The area stays 1 although
    // every piece is flagged, so the carved flag means that a polygon went through the cutter, not
    // that it lost ground.
    ASSERT_TRUE(set.CarveByVolumes(&corner, 1));
    float area = 0.0f;
    CarvePositions piece;
    for (size_t i = 0; i < set.GetPolygons().size(); ++i)
    {
        set.GetPolygonPositions((int)i, piece);
        area += CarveDoubledArea(piece.data(), (int)piece.size()) * 0.5f;
        EXPECT_EQ(set.GetPolygons()[i].carved, 1u);
    }
    EXPECT_NEAR(area, 1.0f, 1e-4f);
}

// 0x10000 vertices use the indices 0 to 0xFFFF, exactly what 16 bits can name, so the set still
// fits with nothing added. The call with (2, 1) asks for as much room as one off-mesh link takes,
// two vertices and one polygon, and goes past the limit.
TEST(CarvePolygonGeometry, SetsBeyondSixteenBitIndicesAreNotWritable)
{
    CarvePolygonSet set;
    for (int i = 0; i < 0x10000; ++i)
        set.AppendVertex(Vector3f((float)i, 0, 0));
    EXPECT_TRUE(set.FitsTileLimits(0, 0));
    EXPECT_FALSE(set.FitsTileLimits(2, 1));
    // x = -1 matches no vertex from the loop, so welding cannot absorb it. It becomes vertex
    // number 65537, whose index 0x10000 no longer fits.
    set.AddVertex(Vector3f(-1, 0, 0));
    EXPECT_FALSE(set.IsIndexable());
    EXPECT_FALSE(set.FitsTileLimits(0, 0));
}

namespace
{
// Keeps the baked set next to the mesh loaded from it, because each cut is handed the baked bytes
// as well. Being declared first, the set is also destroyed after the mesh.
struct CarvedMesh
{
    std::vector<uint8_t> set;
    TiledNavMesh mesh;
    explicit CarvedMesh(const NavMeshTileBuilder& tile)
    {
        set = BuildNavMeshTileSet(GridParameters(4), {{(1u << 8) | 0u, tile.Build()}});
        // A fatal assertion cannot be used in a constructor, so a failed load only records the
        // failure and the test runs on.
        EXPECT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    }
    // Extents are half sizes: centre 5 with extent 1 covers 4 to 6 on that axis. The matrix with
    // extents and the world bounds describe the same box and have to stay in agreement.
    void Carve(const Vector3f& centre, const Vector3f& extents, bool* reported = nullptr)
    {
        const Matrix4x4f m = Translation(centre);
        const CarvingBounds b = {centre - extents, centre + extents};
        CarveNavMeshTile(mesh, 0, 1, &m, &extents, &b, set.data(), set.size(), reported);
    }
};

// One tile 10 units wide with its centre at (5, 0, 5), baked as two polygons side by side in x. It
// is returned as a builder so that a test can add links, move vertices or drop the detail before
// Build.
NavMeshTileBuilder PlainTile()
{
    return GridTile(0, 0, 1, 1);
}
} // namespace

TEST(CarvedTileData, CarvedTileIsValidTileDataAndSurvivesTheByteOrderRoundTrip)
{
    NavMeshTileBuilder tile = PlainTile();
    tile.offMeshLinks.push_back({{1, 0, 1}, {9, 0, 9}});
    tile.offMeshLinks.push_back({{1, 0, 9}, {9, 0, 1}});
    tile.offMeshLinks.push_back({{2, 0, 2}, {8, 0, 8}});
    CarvedMesh m(tile);
    // Copied by value, since the cut replaces the tile's data and a pointer to the old header
    // would not outlive it.
    const NavMeshTileHeader before = *m.mesh.GetTile(0)->header;
    const std::vector<float> oldLinkVertices(m.mesh.GetTile(0)->vertices + 3 * (before.vertexCount - 6),
        m.mesh.GetTile(0)->vertices + 3 * before.vertexCount);
    m.Carve(Vector3f(5, 0, 5), Vector3f(1, 1, 1));
    const NavMeshTileSlot* slot = m.mesh.GetTile(0);
    ASSERT_NE(slot->header, nullptr);
    const NavMeshTileHeader& h = *slot->header;
    // Ground polygons come first and link polygons follow from offMeshBase on. With 8 ground
    // pieces, for example, the three links would be polygons 8, 9 and 10. Detail meshes exist for
    // the ground part alone.
    const int P = h.offMeshBase;
    EXPECT_GT(P, 2);
    EXPECT_EQ(h.offMeshLinkCount, 3);
    EXPECT_EQ(h.polygonCount, P + 3);
    EXPECT_EQ(h.boundsNodeCount, 0);
    EXPECT_EQ(h.detailMeshCount, P);
    EXPECT_EQ(h.x, before.x);
    EXPECT_EQ(h.agentRadius, before.agentRadius);
    EXPECT_EQ(memcmp(h.boundsMin, before.boundsMin, sizeof(h.boundsMin)), 0);
    // Each of the three links owns two vertices, stored at the end of the vertex array, so V is
    // the index of the first one.
    const int V = h.vertexCount - 6;
    // The link polygons' pairs (V, V+1), (V+2, V+3), (V+4, V+5), the link vertices copied.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(slot->polygons[P + i].vertices[0], V + 2 * i);
        EXPECT_EQ(slot->polygons[P + i].vertices[1], V + 2 * i + 1);
        EXPECT_EQ(slot->offMeshLinks[i].polygon, P + i);
    }
    // Fans: every carved ground polygon's triangles with flags 5, 4 ..., 0x14 (0x15 alone).
    for (int k = 0; k < P; ++k)
    {
        const NavMeshDetailSubMesh& sub = slot->detailMeshes[k];
        const int n = slot->polygons[k].vertexCount;
        ASSERT_EQ(sub.triangleCount, n - 2);
        EXPECT_EQ(sub.vertexCount, 0);
        for (int t = 0; t < n - 2; ++t)
        {
            const NavMeshDetailTriangle& tri = slot->detailTriangles[sub.triangleBase + t];
            // Each triangle edge has two bits, and 1 marks an edge on the polygon's outline. In a
            // fan the middle edge is always on the outline (4), the first edge only in the first
            // triangle (+1) and the last edge only in the last (+0x10). A pentagon therefore gives
            // 5, 4, 0x14, and a lone triangle has all three: 0x15.
            const uint16_t expected = n == 3 ? 0x15 : (t == 0 ? 5 : (t == n - 3 ? 0x14 : 4));
            EXPECT_EQ(tri.edgeFlags, expected);
            EXPECT_EQ(tri.vertices[0], 0);
            EXPECT_EQ(tri.vertices[1], t + 1);
        }
        // Border edges carry their side's portal code.
        for (int j = 0; j < n; ++j)
        {
            const float* a = &slot->vertices[3 * slot->polygons[k].vertices[j]];
            const float* b = &slot->vertices[3 * slot->polygons[k].vertices[(j + 1) % n]];
            // The comparison is exact because whole coordinates survive the shift to the tile
            // centre and back. An edge counts as border only when both ends lie on the side. The
            // high bit marks a portal and the low digit the side: 0 at the largest x, 6 at the
            // smallest z.
            if (a[0] == 10 && b[0] == 10)
            {
                EXPECT_EQ(slot->polygons[k].neighbours[j], 0x8000);
            }
            else if (a[2] == 0 && b[2] == 0)
            {
                EXPECT_EQ(slot->polygons[k].neighbours[j], 0x8006);
            }
        }
    }

    // The block passes the tile check, and the byte order round trip gives it back unchanged.
    const char* reason = nullptr;
    EXPECT_EQ(CheckNavMeshTileData(slot->data, slot->dataSize, 64, &reason), kNavMeshSuccess) << (reason ? reason : "");
    NavMeshTileSetEntry entry{(1u << 8), std::vector<uint8_t>(slot->data, slot->data + slot->dataSize)};
    const std::vector<uint8_t> original = BuildNavMeshTileSet(GridParameters(4), {entry});
    std::vector<uint8_t> bytes = original;
    ASSERT_TRUE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
    // Without this check, a swap that did nothing at all would pass the round trip.
    EXPECT_NE(bytes, original);
    ASSERT_TRUE(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, original);
    TiledNavMesh reloaded;
    EXPECT_EQ(reloaded.LoadTileSet(bytes.data(), bytes.size()), kNavMeshSuccess);
}

TEST(CarvedTileData, PathAcrossTheCarvedTileGoesAroundTheHoleCorners)
{
    PathMesh m({PlainTile()});
    const Matrix4x4f matrix = Translation(Vector3f(5, 0, 5));
    const Vector3f extents(1, 1, 1);
    const CarvingBounds bounds = {Vector3f(4, -1, 4), Vector3f(6, 1, 6)};
    CarveNavMeshTile(m.mesh, 0, 1, &matrix, &extents, &bounds, m.set.data(), m.set.size(), nullptr);
    const float start[] = {5, 0, 1}, end[] = {5, 0, 9};
    PolygonRef startRef = 0, endRef = 0;
    const float ext[] = {0.5f, 1, 0.5f};
    float nearest[3];
    // The polygons are looked up after the cut, because it gave the tile new ones. The same has to
    // happen again after the reload below.
    m.query->LocateNearestPolygon(start, ext, &m.filter, &startRef, nearest);
    m.query->LocateNearestPolygon(end, ext, &m.filter, &endRef, nearest);
    ASSERT_NE(startRef, 0u);
    ASSERT_NE(endRef, 0u);
    std::vector<PolygonRef> path;
    ASSERT_EQ(m.Find(startRef, endRef, start, end, path), kNavMeshSuccess);
    std::vector<PathMesh::Corner> corners;
    ASSERT_EQ(m.Straighten(start, end, path, corners), kNavMeshSuccess);
    // Around the box grown by the agent radius 0.5: x in [3.5, 6.5], z in [3.5, 6.5].
    ASSERT_EQ(corners.size(), 4u);
    // Start and end lie on x 5, the middle of the box, so both ways round are equally long and
    // either side is accepted. The second hole corner must then be on the same side as the first.
    const float side = corners[1].x;
    EXPECT_TRUE(std::fabs(side - 3.5f) < 1e-4f || std::fabs(side - 6.5f) < 1e-4f) << side;
    EXPECT_NEAR(corners[1].z, 3.5f, 1e-4f);
    EXPECT_NEAR(corners[2].x, side, 1e-4f);
    EXPECT_NEAR(corners[2].z, 6.5f, 1e-4f);
    // Restoring brings the straight walk back.
    ASSERT_EQ(m.mesh.ReloadTile(m.set.data(), m.set.size(), 0), kNavMeshSuccess);
    m.query->LocateNearestPolygon(start, ext, &m.filter, &startRef, nearest);
    m.query->LocateNearestPolygon(end, ext, &m.filter, &endRef, nearest);
    ASSERT_EQ(m.Find(startRef, endRef, start, end, path), kNavMeshSuccess);
    ASSERT_EQ(m.Straighten(start, end, path, corners), kNavMeshSuccess);
    EXPECT_EQ(corners.size(), 2u);
}

TEST(CarvedTileData, TilesWithoutLinksAndWithoutDetailMeshes)
{
    NavMeshTileBuilder tile = PlainTile();
    tile.detailMeshes = false;
    CarvedMesh m(tile);
    CarvePolygonSet set;
    const NavMeshTileHeader& h = *m.mesh.GetTile(0)->header;
    const Vector3f centre(5, 0, 5);
    // Extracted positions are relative to the centre passed in, so the box from -1 to 1 below cuts
    // the world range 4 to 6. The raw volume is used as it is, without growth by the agent radius.
    // The same centre must go to BuildCarvedTileData to bring the vertices back.
    ASSERT_TRUE(ExtractTilePolygons(m.mesh.GetTile(0), set, centre));
    EXPECT_EQ((int)set.GetVertices().size(), h.vertexCount);
    const CarvingVolume box = Box(-1, 1, -1, 1, -1, 1);
    ASSERT_TRUE(set.CarveByVolumes(&box, 1));
    set.Finalize();
    int size = 0;
    unsigned char* data = BuildCarvedTileData(&size, set, m.mesh.GetTile(0), centre);
    ASSERT_NE(data, nullptr);
    const NavMeshTileHeader* out = (const NavMeshTileHeader*)data;
    EXPECT_EQ(out->offMeshLinkCount, 0);
    EXPECT_EQ(out->offMeshBase, out->polygonCount);
    EXPECT_EQ(out->detailVertexCount, 0);
    EXPECT_EQ(out->detailTriangleCount, 0);
    EXPECT_EQ(out->flags & kNavMeshTileNoDetail, kNavMeshTileNoDetail);
    // Header, then 12 bytes per vertex, 36 per polygon and 12 per link. The last term is one
    // 12-byte detail record per polygon, which stays in the block even though it has no detail
    // vertices or triangles.
    EXPECT_EQ(size, 104 + 12 * out->vertexCount + 36 * out->polygonCount + 12 * out->linkCapacity + 12 * out->polygonCount);
    const char* reason = nullptr;
    EXPECT_EQ(CheckNavMeshTileData(data, size, 64, &reason), kNavMeshSuccess) << (reason ? reason : "");
    // The block was not given to a mesh, so the test still owns it and frees it with the matching
    // function.
    NavMeshFree(data);
}

TEST(CarvedTileData, UncutPolygonsKeepTheirDetailButMoveOntoTheGrid)
{
    NavMeshTileBuilder tile = PlainTile();
    tile.vertices[0] = 0.004f; // x of the first corner, off the grid
    CarvedMesh m(tile);
    // A box over the right half only (x 6.5 .. 9.5 after growing): polygon 0 keeps its detail.
    m.Carve(Vector3f(8, 0, 5), Vector3f(1, 1, 1));
    const NavMeshTileSlot* slot = m.mesh.GetTile(0);
    ASSERT_NE(slot->header, nullptr);
    int uncut = -1;
    // The carved tile may number its polygons differently, so the uncut one is found by its shape
    // and by a first vertex near x 0, which no piece of the right half can have. The start value
    // -1 makes the assertion stop the test before it is used as an index.
    for (int k = 0; k < slot->header->offMeshBase; ++k)
        if (slot->polygons[k].vertexCount == 4 && slot->detailMeshes[k].vertexCount == 0 &&
            slot->vertices[3 * slot->polygons[k].vertices[0]] < 1.0f)
            uncut = k;
    ASSERT_GE(uncut, 0);
    EXPECT_FLOAT_EQ(slot->vertices[3 * slot->polygons[uncut].vertices[0]], 0.0f);
    // Its detail triangles came over unchanged (the builder's fan of two).
    EXPECT_EQ(slot->detailMeshes[uncut].triangleCount, 2);
}

TEST(CarvedTileData, ACutTheMeshRefusesIsReportedOnceAndTheBakedTileComesBack)
{
    // Room for only four polygons per tile: the ring around the hole needs more.
    std::vector<uint8_t> set = BuildNavMeshTileSet(GridParameters(4, 4), {{(1u << 8) | 0u, PlainTile().Build()}});
    TiledNavMesh mesh;
    ASSERT_EQ(mesh.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
    const Matrix4x4f matrix = Translation(Vector3f(5, 0, 5));
    const Vector3f extents(1, 1, 1);
    const CarvingBounds bounds = {Vector3f(4, -1, 4), Vector3f(6, 1, 6)};
    bool reported = false;
    LogCapture log(LogCapture::kQuietConsole);
    // Both calls share one flag: the first refusal logs and sets it, the second finds it set and
    // stays quiet. The capture has to exist before the first call to see that message.
    CarveNavMeshTile(mesh, 0, 1, &matrix, &extents, &bounds, set.data(), set.size(), &reported);
    CarveNavMeshTile(mesh, 0, 1, &matrix, &extents, &bounds, set.data(), set.size(), &reported);
    EXPECT_TRUE(reported);
    int errors = 0;
    for (const LogEntry& e : log.Entries())
        errors += e.text.find("refused a cut tile") != std::string::npos;
    EXPECT_EQ(errors, 1);
    ASSERT_NE(mesh.GetTile(0)->header, nullptr);
    // Two polygons is the count of the baked tile, so neither a cut version nor an empty slot was
    // left behind.
    EXPECT_EQ(mesh.GetTile(0)->header->polygonCount, 2);
    EXPECT_EQ(mesh.GetLoadedTileCount(), 1);
}

TEST(CarvedTileData, FanFlagsOfATriangleAndAHexagonPiece)
{
    CarvedMesh m(PlainTile());
    CarvePolygonSet set;
    // Relative to the tile centre (5, 0, 5): a triangle and a hexagon, both cut pieces.
    set.AddPolygon(Positions({{-4, 0, -4}, {-4, 0, -2}, {-2, 0, -4}}), 0, 1);
    // The two pieces share no edge and so stay separate. Their source arguments 0 and 1 name the
    // two polygons of the baked tile.
    set.AddPolygon(Positions({{1, 0, 0}, {1, 0, 2}, {2, 0, 3}, {3, 0, 2}, {3, 0, 0}, {2, 0, -1}}), 1, 1);
    set.Finalize();
    ASSERT_EQ(set.GetPolygons().size(), 2u);
    int size = 0;
    unsigned char* data = BuildCarvedTileData(&size, set, m.mesh.GetTile(0), Vector3f(5, 0, 5));
    ASSERT_NE(data, nullptr);
    const NavMeshTileHeader* h = (const NavMeshTileHeader*)data;
    // A fan needs two triangles fewer than the polygon has corners: 3 - 2 = 1 and 6 - 2 = 4.
    EXPECT_EQ(h->detailTriangleCount, 1 + 4);
    // The sections lie one after another without stored offsets, so each position is the sum of
    // the sizes before it: header, vertices, polygons, links, detail records, detail vertices,
    // detail triangles. A changed record size or order would make these pointers read the wrong
    // section.
    const unsigned char* p = data + sizeof(NavMeshTileHeader) + 12 * h->vertexCount + 36 * h->polygonCount +
        12 * h->linkCapacity;
    const NavMeshDetailSubMesh* subs = (const NavMeshDetailSubMesh*)p;
    const NavMeshDetailTriangle* tris = (const NavMeshDetailTriangle*)(p + 12 * h->detailMeshCount + 12 * h->detailVertexCount);
    // The hexagon's triangles start right after the single one of the first piece. The vertex base
    // stays 0 because fans add no detail vertices.
    EXPECT_EQ(subs[1].triangleBase, 1u);
    EXPECT_EQ(subs[1].vertexBase, 0u);
    const uint16_t expected[] = {0x15, 5, 4, 4, 0x14};
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(tris[t].edgeFlags, expected[t]) << t;
    // Vertices back in world space, the source polygon's area kept.
    const float* vertices = (const float*)(data + sizeof(NavMeshTileHeader));
    // The first corner was given as (-4, 0, -4), and adding the centre (5, 0, 5) yields x 1 and z
    // 1.
    EXPECT_FLOAT_EQ(vertices[0], 1.0f);
    EXPECT_FLOAT_EQ(vertices[2], 1.0f);
    const char* reason = nullptr;
    EXPECT_EQ(CheckNavMeshTileData(data, size, 64, &reason), kNavMeshSuccess) << (reason ? reason : "");
    NavMeshFree(data);
}
