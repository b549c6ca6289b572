// The same polygons as our tiles and as Detour tiles (dtCreateNavMeshData), asked the same seeded
// questions: nearest points, heights, ray-cast hit fractions and the corners of a given corridor
// must agree within 1e-5. Detour is only a reference here; nothing of the engine links it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

namespace
{
const int kTiles = 3;    // 3 x 3 tiles
const int kQuads = 4;    // 4 x 4 quads per tile
const float kQuad = 2.5f;
const float kCell = 0.5f;

// Heights on the global vertex grid: multiples of the cell height, shared by neighbouring tiles; or
// a flat mesh.
float GridHeight(int gx, int gz, bool flat) { return flat ? 0.0f : 0.5f * (float)((gx * 7 + gz * 3) % 4); }

// Quad (qx, qz) of tile (tx, tz) is polygon qz * kQuads + qx; vertices (x0, z0), (x0, z1), (x1, z1),
// (x1, z0), edges west, north, east, south.
struct TilePolygons
{
    std::vector<float> vertices;
    std::vector<std::array<uint16_t, 4>> polygons;
    std::vector<std::array<int, 4>> neighbours; // -1 wall, >= 0 polygon, -2 - side for a portal
};

TilePolygons MakeTile(int tx, int tz, bool flat)
{
    TilePolygons t;
    for (int vz = 0; vz <= kQuads; ++vz)
        for (int vx = 0; vx <= kQuads; ++vx)
        {
            const int gx = tx * kQuads + vx, gz = tz * kQuads + vz;
            t.vertices.insert(t.vertices.end(), {gx * kQuad, GridHeight(gx, gz, flat), gz * kQuad});
        }
    auto v = [](int vx, int vz) { return (uint16_t)(vz * (kQuads + 1) + vx); };
    for (int qz = 0; qz < kQuads; ++qz)
        for (int qx = 0; qx < kQuads; ++qx)
        {
            t.polygons.push_back({v(qx, qz), v(qx, qz + 1), v(qx + 1, qz + 1), v(qx + 1, qz)});
            auto inner = [&](int nx, int nz, int side, bool border) {
                if (!border)
                    return nz * kQuads + nx;
                const int gx = tx + (side == 0 ? 1 : side == 4 ? -1 : 0), gz = tz + (side == 2 ? 1 : side == 6 ? -1 : 0);
                return (gx >= 0 && gx < kTiles && gz >= 0 && gz < kTiles) ? -2 - side : -1;
            };
            t.neighbours.push_back({inner(qx - 1, qz, 4, qx == 0), inner(qx, qz + 1, 2, qz == kQuads - 1),
                inner(qx + 1, qz, 0, qx == kQuads - 1), inner(qx, qz - 1, 6, qz == 0)});
        }
    return t;
}

struct Meshes
{
    std::vector<uint8_t> set;
    TiledNavMesh ours;
    NavMeshQuery* query = nullptr;
    dtNavMesh* detour = nullptr;
    dtNavMeshQuery* detourQuery = nullptr;

    explicit Meshes(bool flat = false)
    {
        std::vector<NavMeshTileSetEntry> entries;
        detour = dtAllocNavMesh();
        dtNavMeshParams params = {};
        params.tileWidth = params.tileHeight = kQuads * kQuad;
        params.maxTiles = 16;
        params.maxPolys = 64;
        EXPECT_TRUE(dtStatusSucceed(detour->init(&params)));
        for (int tz = 0; tz < kTiles; ++tz)
            for (int tx = 0; tx < kTiles; ++tx)
            {
                const TilePolygons t = MakeTile(tx, tz, flat);
                NavMeshTileBuilder b;
                b.x = tx;
                b.y = tz;
                b.cellSize = kCell;
                b.vertices = t.vertices;
                for (size_t i = 0; i < t.polygons.size(); ++i)
                {
                    NavMeshTileBuilder::Polygon p;
                    p.vertices.assign(t.polygons[i].begin(), t.polygons[i].end());
                    for (int n : t.neighbours[i])
                        p.neighbours.push_back(n == -1 ? 0 : n >= 0 ? (uint16_t)(n + 1) : NavMeshTestTiles::Portal(-2 - n));
                    b.polygons.push_back(p);
                }
                const uint32_t slot = (uint32_t)(tz * kTiles + tx);
                entries.push_back({(1u << 10) | (slot << 6), b.Build()});
                AddDetourTile(tx, tz, t);
            }
        TileGridParameters grid = NavMeshTestTiles::GridParameters(16);
        grid.tileWidth = grid.tileDepth = kQuads * kQuad;
        set = BuildNavMeshTileSet(grid, entries);
        EXPECT_EQ(ours.LoadTileSet(set.data(), set.size()), kNavMeshSuccess);
        query = NavMeshQuery::Create(&ours, 2048);
        detourQuery = dtAllocNavMeshQuery();
        EXPECT_TRUE(dtStatusSucceed(detourQuery->init(detour, 2048)));
    }
    ~Meshes()
    {
        NavMeshQuery::Destroy(query);
        dtFreeNavMeshQuery(detourQuery);
        dtFreeNavMesh(detour);
    }

    void AddDetourTile(int tx, int tz, const TilePolygons& t)
    {
        const float ox = tx * kQuads * kQuad, oz = tz * kQuads * kQuad;
        std::vector<unsigned short> verts, polys;
        for (size_t i = 0; i < t.vertices.size(); i += 3)
        {
            verts.push_back((unsigned short)std::lround((t.vertices[i] - ox) / kCell));
            verts.push_back((unsigned short)std::lround(t.vertices[i + 1] / kCell));
            verts.push_back((unsigned short)std::lround((t.vertices[i + 2] - oz) / kCell));
        }
        // Recast's neighbour words: the polygon, 0xffff for a wall, 0x8000 | direction for a portal
        // (0 towards -x, 1 towards +z, 2 towards +x, 3 towards -z).
        for (size_t i = 0; i < t.polygons.size(); ++i)
        {
            polys.insert(polys.end(), t.polygons[i].begin(), t.polygons[i].end());
            for (int n : t.neighbours[i])
            {
                const int side = -2 - n;
                const unsigned short dir = side == 4 ? 0 : side == 2 ? 1 : side == 0 ? 2 : 3;
                polys.push_back(n == -1 ? 0xffff : n >= 0 ? (unsigned short)n : (unsigned short)(0x8000 | dir));
            }
        }
        std::vector<unsigned short> flags(t.polygons.size(), 1);
        std::vector<unsigned char> areas(t.polygons.size(), 0);
        dtNavMeshCreateParams p = {};
        p.verts = verts.data();
        p.vertCount = (int)verts.size() / 3;
        p.polys = polys.data();
        p.polyFlags = flags.data();
        p.polyAreas = areas.data();
        p.polyCount = (int)t.polygons.size();
        p.nvp = 4;
        p.tileX = tx;
        p.tileY = tz;
        p.bmin[0] = ox;
        p.bmin[1] = 0;
        p.bmin[2] = oz;
        p.bmax[0] = ox + kQuads * kQuad;
        p.bmax[1] = 2;
        p.bmax[2] = oz + kQuads * kQuad;
        p.walkableHeight = 2;
        p.walkableRadius = 0.5f;
        p.walkableClimb = 0.4f;
        p.cs = kCell;
        p.ch = kCell;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(dtCreateNavMeshData(&p, &data, &size));
        ASSERT_TRUE(dtStatusSucceed(detour->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr)));
    }

    dtPolyRef ToDetour(PolygonRef ref) const
    {
        const NavMeshTileSlot* slot;
        const NavMeshPolygon* polygon;
        if (NavMeshFailed(ours.ResolvePolygon(ref, &slot, &polygon)))
            return 0;
        const dtMeshTile* tile = detour->getTileAt(slot->header->x, slot->header->y, 0);
        return detour->getPolyRefBase(tile) | (dtPolyRef)(polygon - slot->polygons);
    }
};

void ExpectNear3(const float* a, const float* b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
}
}

TEST(DetourComparison, NearestPointsAndHeights)
{
    // Nearest points on the flat mesh: Detour ranks a polygon under the centre by the height above
    // it less the climb and others by their detail edges in 3D, the mesh here by the 3D distance to
    // the closest point in x-z; on flat ground both come to the same point. Heights on the sloped one.
    Meshes flat(true), sloped;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> across(-3.0f, kTiles * kQuads * kQuad + 3.0f);
    const NavMeshLayerFilter filter;
    dtQueryFilter detourFilter;
    const float extents[] = {4, 3, 4};
    int compared = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float center[] = {across(random), 1.0f, across(random)};
        PolygonRef ref;
        float nearest[3];
        flat.query->LocateNearestPolygon(center, extents, &filter, &ref, nearest);
        dtPolyRef detourRef = 0;
        float detourNearest[3];
        ASSERT_TRUE(dtStatusSucceed(flat.detourQuery->findNearestPoly(center, extents, &detourFilter, &detourRef, detourNearest)));
        ASSERT_EQ(ref != 0, detourRef != 0);
        if (ref)
        {
            ExpectNear3(nearest, detourNearest, 1e-5f);
            ++compared;
        }
        const float over[] = {std::fmin(std::fmax(center[0], 0.01f), 29.99f), 0, std::fmin(std::fmax(center[2], 0.01f), 29.99f)};
        const int gx = (int)(over[0] / kQuad), gz = (int)(over[2] / kQuad);
        const PolygonRef overRef =
            sloped.ours.FindTileRef(gx / kQuads, gz / kQuads, 0) | (PolygonRef)((gz % kQuads) * kQuads + gx % kQuads);
        float h = 0, detourH = 0;
        ASSERT_EQ(sloped.query->GetPolygonHeight(overRef, over, &h), kNavMeshSuccess);
        ASSERT_TRUE(dtStatusSucceed(sloped.detourQuery->getPolyHeight(sloped.ToDetour(overRef), over, &detourH)));
        EXPECT_NEAR(h, detourH, 1e-5f);
    }
    EXPECT_GT(compared, 800);
}

TEST(DetourComparison, RayCastHitFractions)
{
    Meshes m;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> inside(0.2f, kTiles * kQuads * kQuad - 0.2f), beyond(-8.0f, 38.0f);
    const NavMeshLayerFilter filter;
    dtQueryFilter detourFilter;
    const float extents[] = {1, 3, 1};
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float probe[] = {inside(random), 1, inside(random)};
        PolygonRef ref;
        float start[3];
        m.query->LocateNearestPolygon(probe, extents, &filter, &ref, start);
        ASSERT_NE(ref, 0u);
        const float end[] = {beyond(random), start[1], beyond(random)};
        float detourT = -1, detourNormal[3];
        dtPolyRef visited[256];
        int visitedCount = 0;
        ASSERT_TRUE(dtStatusSucceed(m.detourQuery->raycast(m.ToDetour(ref), start, end, &detourFilter, &detourT, detourNormal,
            visited, &visitedCount, 256)));
        float t = -1, normal[3], hit[3];
        PolygonRef ours[256];
        int oursCount = 0;
        ASSERT_EQ(m.query->RaycastCorridor(ref, start, end, &filter, &t, hit, normal, ours, &oursCount, 256), kNavMeshSuccess);
        float walkT = -1, walkNormal[3];
        uint32_t flags;
        ASSERT_EQ(m.query->Raycast(ref, start, end, &filter, &walkT, walkNormal, &flags, nullptr, nullptr), kNavMeshSuccess);
        if (detourT == FLT_MAX)
        {
            EXPECT_EQ(t, FLT_MAX);
            EXPECT_EQ(walkT, 1.0f);
            continue;
        }
        ++hits;
        EXPECT_NEAR(t, detourT, 1e-5f);
        EXPECT_NEAR(walkT, detourT, 1e-5f);
        ExpectNear3(normal, detourNormal, 1e-5f);
        EXPECT_EQ(oursCount, visitedCount);
    }
    EXPECT_GT(hits, 300);
}

TEST(DetourComparison, CornersOfAGivenCorridor)
{
    Meshes m;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> inside(0.2f, kTiles * kQuads * kQuad - 0.2f);
    const NavMeshLayerFilter filter;
    const float extents[] = {1, 3, 1};
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        const float a[] = {inside(random), 1, inside(random)}, b[] = {inside(random), 1, inside(random)};
        PolygonRef startRef, endRef;
        float start[3], end[3];
        m.query->LocateNearestPolygon(a, extents, &filter, &startRef, start);
        m.query->LocateNearestPolygon(b, extents, &filter, &endRef, end);
        ASSERT_TRUE(startRef && endRef);
        m.query->InitPathSearch(startRef, endRef, start, end, &filter);
        m.query->ContinuePathSearch(4096, nullptr);
        PolygonRef path[128];
        int count = 0;
        ASSERT_FALSE(NavMeshFailed(m.query->FinishPathSearch(path, &count, 128)));
        dtPolyRef detourPath[128];
        for (int k = 0; k < count; ++k)
            detourPath[k] = m.ToDetour(path[k]);
        float corners[3 * 64], detourCorners[3 * 64];
        uint8_t flags[64];
        unsigned char detourFlags[64];
        int n = 0, detourN = 0;
        ASSERT_FALSE(NavMeshFailed(m.query->StraightenPath(start, end, path, count, corners, flags, nullptr, &n, 64)));
        ASSERT_TRUE(dtStatusSucceed(m.detourQuery->findStraightPath(start, end, detourPath, count, detourCorners, detourFlags,
            nullptr, &detourN, 64)));
        ASSERT_EQ(n, detourN);
        for (int k = 0; k < n; ++k)
        {
            ExpectNear3(&corners[3 * k], &detourCorners[3 * k], 1e-5f);
            EXPECT_EQ(flags[k] & 3, detourFlags[k] & 3) << k;
        }
    }
}
