#pragma once
// The same polygons as our tile set and as Detour tiles built with dtCreateNavMeshData: a grid of
// tiles of quads (or of quads as two triangles) on a sloped or flat height grid, with both meshes
// and a query of each. For the programs that use Detour as a reference or speed peer only.
#include <array>
#include <cmath>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

namespace NavMeshDetourTwins
{
struct TwinShape
{
    int tiles = 3;        // tiles x tiles
    int quads = 4;        // quads x quads per tile
    float quad = 2.5f;    // quad side
    bool flat = false;
    bool triangles = false; // each quad as two triangles
};
const float kCell = 0.5f;

// Heights on the global vertex grid: multiples of the cell height, shared by neighbouring tiles; or
// a flat mesh.
inline float GridHeight(int gx, int gz, bool flat) { return flat ? 0.0f : 0.5f * (float)((gx * 7 + gz * 3) % 4); }

// Quad (qx, qz) of tile (tx, tz) is polygon qz * quads + qx; vertices (x0, z0), (x0, z1), (x1, z1),
// (x1, z0), edges west, north, east, south. As triangles it is polygons 2 i (x0 z0, x0 z1, x1 z1:
// west, north, diagonal) and 2 i + 1 (x0 z0, x1 z1, x1 z0: diagonal, east, south).
struct TilePolygons
{
    std::vector<float> vertices;
    std::vector<std::vector<uint16_t>> polygons;
    std::vector<std::vector<int>> neighbours; // -1 wall, >= 0 polygon, -2 - side for a portal
};

inline TilePolygons MakeTile(int tx, int tz, const TwinShape& shape)
{
    const int kQuads = shape.quads;
    TilePolygons t;
    for (int vz = 0; vz <= kQuads; ++vz)
        for (int vx = 0; vx <= kQuads; ++vx)
        {
            const int gx = tx * kQuads + vx, gz = tz * kQuads + vz;
            t.vertices.insert(t.vertices.end(), {gx * shape.quad, GridHeight(gx, gz, shape.flat), gz * shape.quad});
        }
    auto v = [&](int vx, int vz) { return (uint16_t)(vz * (kQuads + 1) + vx); };
    const int per = shape.triangles ? 2 : 1;
    auto border = [&](int side) {
        const int gx = tx + (side == 0 ? 1 : side == 4 ? -1 : 0), gz = tz + (side == 2 ? 1 : side == 6 ? -1 : 0);
        return (gx >= 0 && gx < shape.tiles && gz >= 0 && gz < shape.tiles) ? -2 - side : -1;
    };
    for (int qz = 0; qz < kQuads; ++qz)
        for (int qx = 0; qx < kQuads; ++qx)
        {
            // The polygon beyond each side of this quad: its west, north, east or south one.
            auto beyond = [&](int nx, int nz, int side, bool atBorder, int which) {
                return atBorder ? border(side) : per * (nz * kQuads + nx) + which;
            };
            const int west = beyond(qx - 1, qz, 4, qx == 0, shape.triangles ? 1 : 0);
            const int north = beyond(qx, qz + 1, 2, qz == kQuads - 1, shape.triangles ? 1 : 0);
            const int east = beyond(qx + 1, qz, 0, qx == kQuads - 1, 0);
            const int south = beyond(qx, qz - 1, 6, qz == 0, 0);
            const int self = per * (qz * kQuads + qx);
            if (!shape.triangles)
            {
                t.polygons.push_back({v(qx, qz), v(qx, qz + 1), v(qx + 1, qz + 1), v(qx + 1, qz)});
                t.neighbours.push_back({west, north, east, south});
                continue;
            }
            t.polygons.push_back({v(qx, qz), v(qx, qz + 1), v(qx + 1, qz + 1)});
            t.neighbours.push_back({west, north, self + 1});
            t.polygons.push_back({v(qx, qz), v(qx + 1, qz + 1), v(qx + 1, qz)});
            t.neighbours.push_back({self, east, south});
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

    TwinShape shape;
    bool ok = true; // both meshes and queries built
    explicit Meshes(const TwinShape& twinShape = TwinShape()) : shape(twinShape)
    {
        const int kTiles = shape.tiles, kQuads = shape.quads;
        const float kQuad = shape.quad;
        std::vector<NavMeshTileSetEntry> entries;
        detour = dtAllocNavMesh();
        dtNavMeshParams params = {};
        params.tileWidth = params.tileHeight = kQuads * kQuad;
        params.maxTiles = kTiles * kTiles;
        params.maxPolys = 2 * kQuads * kQuads;
        ok = dtStatusSucceed(detour->init(&params)) && ok;
        for (int tz = 0; tz < kTiles; ++tz)
            for (int tx = 0; tx < kTiles; ++tx)
            {
                const TilePolygons t = MakeTile(tx, tz, shape);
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
                entries.push_back({0, b.Build()});
                AddDetourTile(tx, tz, t);
            }
        TileGridParameters grid = NavMeshTestTiles::GridParameters(kTiles * kTiles, 2 * kQuads * kQuads);
        grid.tileWidth = grid.tileDepth = kQuads * kQuad;
        // Stored references as a fresh mesh gives them: salt 1, slot in row order.
        int tileBits = 0, polygonBits = 0;
        while ((1 << tileBits) < kTiles * kTiles)
            ++tileBits;
        while ((1 << polygonBits) < 2 * kQuads * kQuads)
            ++polygonBits;
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].tileRef = (1u << (tileBits + polygonBits)) | ((uint32_t)i << polygonBits);
        set = BuildNavMeshTileSet(grid, entries);
        ok = ours.LoadTileSet(set.data(), set.size()) == kNavMeshSuccess && ok;
        query = NavMeshQuery::Create(&ours, 2048);
        detourQuery = dtAllocNavMeshQuery();
        ok = query && dtStatusSucceed(detourQuery->init(detour, 2048)) && ok;
    }
    ~Meshes()
    {
        NavMeshQuery::Destroy(query);
        dtFreeNavMeshQuery(detourQuery);
        dtFreeNavMesh(detour);
    }

    void AddDetourTile(int tx, int tz, const TilePolygons& t)
    {
        const int kQuads = shape.quads;
        const float kQuad = shape.quad;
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
            const size_t nvp = shape.triangles ? 3 : 4;
            polys.insert(polys.end(), t.polygons[i].begin(), t.polygons[i].end());
            polys.resize(polys.size() + nvp - t.polygons[i].size(), 0xffff);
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
        p.nvp = shape.triangles ? 3 : 4;
        p.tileX = tx;
        p.tileY = tz;
        p.bmin[0] = ox;
        p.bmin[1] = 0;
        p.bmin[2] = oz;
        p.bmax[0] = ox + kQuads * kQuad;
        p.bmax[1] = 2;
        (void)kQuad;
        p.bmax[2] = oz + kQuads * kQuad;
        p.walkableHeight = 2;
        p.walkableRadius = 0.5f;
        p.walkableClimb = 0.4f;
        p.cs = kCell;
        p.ch = kCell;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size) || !dtStatusSucceed(detour->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr)))
            ok = false;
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
}
