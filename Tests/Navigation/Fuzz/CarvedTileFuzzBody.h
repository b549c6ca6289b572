#pragma once
// A carved tile written from a polygon set and boxes taken from the input, then checked and added
// to the mesh in place of the tile it was cut from, and a path planned over it. Byte 0 picks the
// tile (bit 0 off-mesh links, bit 1 no detail meshes, bit 2 the tile's own polygons instead of
// input polygons); then the polygons (a vertex count, vertices, a polygon count, polygons) and the
// boxes (a count, then centre, half sizes and a turn about y for each; 255 as the turn gives a
// plane that is not a number). Returns 0; a broken invariant aborts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Navigation/CarvePolygonSet.h"
#include "Runtime/Navigation/CarvedTileData.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

namespace CarvedTileFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t U8() { return at < size ? data[at++] : 0; }
    // Tile-relative coordinates over the tile and a little beyond.
    float Coordinate() { return ((int)U8() - 128) * 0.05f; }
};

const int kMaxPolygons = 256;

inline void AddBox(CarvingVolume& volume, const Vector3f& c, const Vector3f& e, uint8_t turn)
{
    const float angle = turn * 0.0245f;
    const Vector3f axes[3] = {Vector3f(std::cos(angle), 0, std::sin(angle)), Vector3f(0, 1, 0),
        Vector3f(-std::sin(angle), 0, std::cos(angle))};
    for (int a = 0; a < 3; ++a)
    {
        const Vector3f& u = axes[a];
        const float d = u.x * c.x + u.y * c.y + u.z * c.z;
        volume.planes.push_back(CarvePlane{-u.x, -u.y, -u.z, d - e[a]});
        volume.planes.push_back(CarvePlane{u.x, u.y, u.z, -(d + e[a])});
    }
    if (turn == 255)
        volume.planes.push_back(CarvePlane{NAN, 0, 0, 0});
}

inline int RunInput(const uint8_t* data, size_t size)
{
    using namespace NavMeshTestTiles;
    Input in{data, size};
    const uint8_t base = in.U8();
    NavMeshTileBuilder tile = GridTile(0, 0, 1, 1);
    if (base & 1)
    {
        tile.offMeshLinks.push_back({{1, 0, 1}, {9, 0, 9}});
        tile.offMeshLinks.push_back({{1, 0, 9}, {9, 0, 1}});
    }
    tile.detailMeshes = (base & 2) == 0;
    // Polygon bits 8, tile bits 2: slot 0 with salt 1.
    const std::vector<uint8_t> set = BuildNavMeshTileSet(GridParameters(4, kMaxPolygons), {{1u << 10, tile.Build()}});
    TiledNavMesh mesh;
    Check(mesh.LoadTileSet(set.data(), set.size()) == kNavMeshSuccess);
    const NavMeshTileSlot* slot = mesh.GetTile(0);
    const Vector3f centre(5, 0, 5);

    CarvePolygonSet polygons;
    if (base & 4)
        Check(ExtractTilePolygons(slot, polygons, centre));
    else
    {
        const int vertexCount = 3 + in.U8() % 40;
        for (int i = 0; i < vertexCount; ++i)
        {
            const float x = in.Coordinate(), y = ((int)in.U8() % 8) * 0.05f, z = in.Coordinate();
            polygons.AppendVertex(Vector3f(x, y, z));
        }
        const int polygonCount = in.U8() % 24;
        for (int p = 0; p < polygonCount; ++p)
        {
            uint16_t indices[6];
            const int n = 3 + in.U8() % 4;
            for (int k = 0; k < n; ++k)
                indices[k] = (uint16_t)(in.U8() % vertexCount);
            polygons.AppendPolygonByIndices(indices, in.U8() % 2, n);
        }
    }
    std::vector<CarvingVolume> volumes(in.U8() % 4);
    for (CarvingVolume& volume : volumes)
    {
        const Vector3f c(in.Coordinate(), in.Coordinate() * 0.1f, in.Coordinate());
        const Vector3f e((in.U8() % 60 + 1) * 0.05f, (in.U8() % 60 + 1) * 0.05f, (in.U8() % 60 + 1) * 0.05f);
        AddBox(volume, c, e, in.U8());
    }
    polygons.CarveByVolumes(volumes.data(), (int)volumes.size());
    polygons.Finalize();

    int blockSize = 0;
    unsigned char* block = BuildCarvedTileData(&blockSize, polygons, slot, centre);
    if (block == nullptr)
    {
        Check(blockSize == 0);
        return 0;
    }
    // Every block the writer gives within the mesh's polygon limit is valid tile data.
    const NavMeshTileHeader* header = (const NavMeshTileHeader*)block;
    const char* reason = nullptr;
    if (header->polygonCount <= kMaxPolygons)
        Check(NavMeshSucceeded(CheckNavMeshTileData(block, blockSize, kMaxPolygons, &reason)));
    const TileRef ref = mesh.EncodeTileRef(slot);
    mesh.RemoveTile(ref, nullptr, nullptr);
    if (NavMeshFailed(mesh.AddTile(block, blockSize, kTileFreeData, ref, nullptr)))
    {
        NavMeshFree(block);
        return 0;
    }
    NavMeshQuery* query = NavMeshQuery::Create(&mesh, 512);
    Check(query != nullptr);
    NavMeshLayerFilter filter;
    const float a[3] = {1, 0, 1}, b[3] = {9, 0, 9}, extents[3] = {2, 1, 2};
    PolygonRef from = 0, to = 0;
    float pa[3], pb[3];
    query->LocateNearestPolygon(a, extents, &filter, &from, pa);
    query->LocateNearestPolygon(b, extents, &filter, &to, pb);
    if (from != 0 && to != 0)
    {
        query->InitPathSearch(from, to, pa, pb, &filter);
        query->ContinuePathSearch(2048, nullptr);
        PolygonRef path[64];
        int count = 0;
        query->FinishPathSearch(path, &count, 64);
        float corners[3 * 16];
        uint8_t flags[16];
        PolygonRef refs[16];
        int cornerCount = 0;
        if (count > 0)
            query->StraightenPath(pa, pb, path, count, corners, flags, refs, &cornerCount, 16);
    }
    NavMeshQuery::Destroy(query);
    return 0;
}
} // namespace CarvedTileFuzz
