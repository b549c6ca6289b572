#pragma once
// Arbitrary bytes as a tile set: converted to the other byte order and back (which must restore
// them, or change nothing when refused), then loaded; every polygon of a loaded mesh is resolved and
// one tile is reloaded. Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMeshSwapEndian.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace NavMeshTileSetFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

inline void WalkMesh(const TiledNavMesh& mesh)
{
    int loaded = 0;
    for (int i = 0; i < mesh.GetMaxTiles(); ++i)
    {
        const NavMeshTileSlot* slot = mesh.GetTile(i);
        if (!slot->header)
            continue;
        ++loaded;
        const TileRef ref = mesh.EncodeTileRef(slot);
        Check(mesh.GetTileByRef(ref) == slot);
        Check(mesh.GetTileAt(slot->header->x, slot->header->y, slot->header->layer) == slot);
        for (int p = 0; p < slot->header->polygonCount; ++p)
            Check(mesh.IsPolygonRefValid(ref | (PolygonRef)p));
        Check(!mesh.IsPolygonRefValid(ref | (PolygonRef)slot->header->polygonCount) ||
              slot->header->polygonCount >= (1 << mesh.GetPolygonBits()));
    }
    Check(loaded == mesh.GetLoadedTileCount());
}

inline int RunInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (dtNavMeshSetSwapEndian(bytes.data(), bytes.size()))
    {
        Check(dtNavMeshSetSwapEndian(bytes.data(), bytes.size()));
        Check(memcmp(bytes.data(), data, size) == 0);
    }
    else
        Check(size == 0 || memcmp(bytes.data(), data, size) == 0);

    TiledNavMesh mesh;
    const NavMeshStatus status = mesh.LoadTileSet(bytes.data(), bytes.size());
    WalkMesh(mesh);
    if (!NavMeshFailed(status) && mesh.GetMaxTiles() > 0)
    {
        mesh.ReloadTile(bytes.data(), bytes.size(), (int)(size % (size_t)mesh.GetMaxTiles()));
        WalkMesh(mesh);
    }
    return 0;
}
}
