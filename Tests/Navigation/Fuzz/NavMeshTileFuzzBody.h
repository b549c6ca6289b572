/*
 * Builds one tile buffer, damages it in place and checks how the mesh and its queries cope with
 * the result. RunInput sets the order: BaseTile supplies the builder, Locate takes the section
 * offsets from the intact tile, Mutate writes through Put at those offsets, and RunQueries then
 * works on the assembled mesh. Offsets and record counts stay those of the intact tile, even after
 * a change alters the header. The input bytes serve twice, since those of the first change also
 * give the query points.
 */
#pragma once
// A valid hand-made tile whose counts, vertex indices and counts, neighbour codes, detail indices,
// bounds-tree indices and off-mesh link records are changed as the input says, added beside a
// loaded neighbour tile; when the mesh takes it, a nearest-polygon search, a path and the ray and
// local queries run over it. Byte 0 picks the tile; then each 5 bytes are one change: what (byte
// 0), which record (bytes 1-2) and the new value (bytes 3-4). Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Support/NavMeshTestTiles.h"

namespace NavMeshTileFuzz
{
// Calls abort directly, so unlike assert it still works when NDEBUG is defined, and libFuzzer
// reports the abort as a crash.
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

// The low three bits choose among eight variants: bit 0 adds links, bit 1 drops the detail meshes,
// bit 2 drops the bounds tree. For example, 5 gives links and detail meshes but no tree, and so
// does 13, as higher bits are ignored.
inline NavMeshTileBuilder BaseTile(int which)
{
    using namespace NavMeshTestTiles;
    NavMeshTileBuilder b = GridTile(1, 0, 2, 1);
    if (which & 1)
    {
        b.offMeshLinks.push_back({{11, 0, 1}, {18, 0, 8}});
        // Runs towards lower x, from 11 to 8, out to the neighbour tile that RunInput adds.
        NavMeshTileBuilder::OffMeshLink across = {{11, 0, 5}, {8, 0, 5}};
        across.side = 4;
        across.bidirectional = false;
        b.offMeshLinks.push_back(across);
    }
    b.detailMeshes = (which & 2) == 0;
    b.boundsTree = (which & 4) == 0;
    return b;
}

struct Sections
{
    NavMeshTileHeader header;
    size_t polygons, detailMeshes, detailTriangles, nodes, offMeshLinks;
};

// Each section starts where the one before it ends, so a change to a record size or to the section
// order in the tile format must be repeated here and in Mutate. With 10 vertices of 12 bytes, the
// polygons start 120 bytes after the header.
inline Sections Locate(const std::vector<uint8_t>& tile)
{
    Sections s;
    memcpy(&s.header, tile.data(), sizeof(s.header));
    const NavMeshTileHeader& h = s.header;
    s.polygons = sizeof(NavMeshTileHeader) + 12 * (size_t)h.vertexCount;
    s.detailMeshes = s.polygons + 36 * (size_t)h.polygonCount + 12 * (size_t)h.linkCapacity;
    s.detailTriangles = s.detailMeshes + 12 * (size_t)h.detailMeshCount + 12 * (size_t)h.detailVertexCount;
    s.nodes = s.detailTriangles + 8 * (size_t)h.detailTriangleCount;
    s.offMeshLinks = s.nodes + 16 * (size_t)h.boundsNodeCount;
    return s;
}

// A write that would pass the end of the tile is dropped, and memcpy allows any alignment.
template<class T>
void Put(std::vector<uint8_t>& tile, size_t offset, T value)
{
    if (offset + sizeof(T) <= tile.size())
        memcpy(tile.data() + offset, &value, sizeof(T));
}

// The record number is reduced modulo the section's count, and its high byte also picks the slot
// within the record: 0x0203 gives slot 515 >> 8 = 2. Sections with no records are skipped, because
// the modulo would divide by zero.
inline void Mutate(std::vector<uint8_t>& tile, const Sections& s, uint8_t what, uint16_t which, uint16_t value)
{
    const NavMeshTileHeader& h = s.header;
    const int polygon = h.polygonCount ? which % h.polygonCount : 0;
    const size_t poly = s.polygons + 36 * (size_t)polygon;
    const int slot = (which >> 8) % 6;
    switch (what % 9)
    {
    case 0: // one of the counts and the off-mesh base, moved by a small step
        // The step runs from -3 to 3 and is added to the intact header's value, so repeated
        // changes to one field replace each other instead of adding up.
        Put<int32_t>(tile, 24 + 4 * (size_t)(which % 9), (int32_t)(value % 7) - 3 + (int32_t)((const int32_t*)&h)[6 + which % 9]);
        break;
    case 1:
        Put<uint16_t>(tile, poly + 4 + 2 * (size_t)slot, (uint16_t)(value % 16));
        break;
    case 2: // a wall, an inner edge or a portal, or any code
    {
        const uint16_t codes[] = {0, (uint16_t)(value % 8 + 1), (uint16_t)(0x8000 | (value % 8)), value};
        // Bits 12 and 13 of the value pick the kind: 0x2005 picks entry 2 and stores 0x8005, while
        // 0xB123 picks entry 3 and is stored unchanged.
        Put<uint16_t>(tile, poly + 16 + 2 * (size_t)slot, codes[(value >> 12) & 3]);
        break;
    }
    case 3:
        // Gives 0 to 7, which includes counts too small for a triangle and one above the six
        // vertex slots.
        Put<uint8_t>(tile, poly + 32, (uint8_t)(value % 8));
        break;
    case 4:
        Put<uint8_t>(tile, poly + 33, (uint8_t)value);
        break;
    case 5:
        if (h.detailTriangleCount)
            Put<uint16_t>(tile, s.detailTriangles + 8 * (size_t)(which % h.detailTriangleCount) + 2 * (size_t)(slot % 4),
                (uint16_t)(value % 8));
        break;
    case 6:
        if (h.detailMeshCount)
            Put<uint16_t>(tile, s.detailMeshes + 12 * (size_t)(which % h.detailMeshCount) + 8 + 2 * (size_t)(slot % 2),
                (uint16_t)(value % 6));
        break;
    case 7:
        // The stored index runs from -5 to 3, so both signs occur.
        if (h.boundsNodeCount)
            Put<int32_t>(tile, s.nodes + 16 * (size_t)(which % h.boundsNodeCount) + 12, (int32_t)(value % 9) - 5);
        break;
    case 8:
        if (h.offMeshLinkCount)
        {
            const size_t link = s.offMeshLinks + 40 * (size_t)(which % h.offMeshLinkCount);
            if (slot & 1)
                Put<uint8_t>(tile, link + 35, (uint8_t)(value % 10 == 9 ? 0xFF : value % 10));
            else
                Put<uint16_t>(tile, link + 32, (uint16_t)(value % 6));
        }
        break;
    }
}

inline void RunQueries(const TiledNavMesh& mesh, NavMeshQuery* query, TileRef tile, const uint8_t* data, size_t size)
{
    const NavMeshLayerFilter filter;
    // Maps a byte onto -2 to 22, so 0 gives -2 and 255 gives 22; a byte past the end of the input
    // gives 5.
    auto coordinate = [&](size_t i) { return i < size ? (float)data[i] / 255.0f * 24.0f - 2.0f : 5.0f; };
    const float a[] = {coordinate(1), 0.5f, coordinate(2)}, b[] = {coordinate(3), 0.2f, coordinate(4)};
    const float extents[] = {3, 2, 3};
    PolygonRef startRef = 0, endRef = 0;
    float start[3], end[3];
    query->LocateNearestPolygon(a, extents, &filter, &startRef, start);
    query->LocateNearestPolygon(b, extents, &filter, &endRef, end);
    Check(startRef == 0 || mesh.IsPolygonRefValid(startRef));
    Check(endRef == 0 || mesh.IsPolygonRefValid(endRef));
    // Every query below starts from this polygon, so there is nothing to ask without one.
    if (!startRef)
        return;
    PolygonRef path[64];
    int count = 0;
    if (endRef)
    {
        query->InitPathSearch(startRef, endRef, start, end, &filter);
        // The step limit bounds the work for each input; the path is collected whether or not the
        // search reached its end.
        query->ContinuePathSearch(256, nullptr);
        query->FinishPathSearch(path, &count, 64);
        Check(count >= 0 && count <= 64);
        for (int i = 0; i < count; ++i)
            Check(mesh.IsPolygonRefValid(path[i]));
        float corners[3 * 16];
        uint8_t flags[16];
        PolygonRef refs[16];
        int corner = 0;
        query->StraightenPath(start, end, path, count, corners, flags, refs, &corner, 16);
        Check(corner >= 0 && corner <= 16);
    }
    float t, normal[3], cost, height, hit[3];
    uint32_t hitFlags;
    query->Raycast(startRef, start, b, &filter, &t, normal, &hitFlags, &cost, &height);
    PolygonRef visited[32];
    int visitedCount = 0;
    query->RaycastCorridor(startRef, start, b, &filter, &t, hit, normal, visited, &visitedCount, 32);
    Check(visitedCount >= 0 && visitedCount <= 32);
    query->FindClosestEdge(startRef, start, &filter, &hitFlags, normal, hit);
    float segments[6 * 16];
    PolygonRef segmentRefs[16];
    // Each segment takes six floats, so the limit of 16 matches both arrays.
    query->CollectWallSegments(startRef, &filter, segments, segmentRefs, &count, 16);
    PolygonRef parents[16];
    query->CollectNearbyPolygons(startRef, start, 6.0f, &filter, segmentRefs, parents, &count, 16);
    query->ConstrainedMove(startRef, start, b, &filter, hit, visited, &visitedCount, 32);
    Check(visitedCount >= 0 && visitedCount <= 32);
    (void)tile;
}

inline int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> tile = BaseTile(data[0]).Build();
    const Sections sections = Locate(tile);
    // Takes whole changes only: with 12 bytes, changes start at 1 and 6, and byte 11 is left over.
    for (size_t i = 1; i + 5 <= size; i += 5)
        Mutate(tile, sections, data[i], (uint16_t)(data[i + 1] | data[i + 2] << 8), (uint16_t)(data[i + 3] | data[i + 4] << 8));

    TiledNavMesh mesh;
    Check(mesh.Init(NavMeshTestTiles::GridParameters(4), 4) == kNavMeshSuccess);
    std::vector<uint8_t> neighbour = NavMeshTestTiles::GridTile(0, 0, 2, 1).Build();
    Check(mesh.AddTile(neighbour.data(), (int)neighbour.size(), 0, 0, nullptr) == kNavMeshSuccess);
    TileRef ref = 0;
    const NavMeshStatus status = mesh.AddTile(tile.data(), (int)tile.size(), 0, 0, &ref);
    // A reference must be returned exactly when the tile was accepted; a refused tile must leave
    // only the neighbour loaded.
    Check(NavMeshFailed(status) == (ref == 0));
    Check(mesh.GetLoadedTileCount() == (NavMeshFailed(status) ? 1 : 2));
    NavMeshQuery* query = NavMeshQuery::Create(&mesh, 128);
    Check(query != nullptr);
    RunQueries(mesh, query, ref, data, size);
    if (ref)
    {
        // Removing it again leaves the neighbour answering alone.
        Check(mesh.RemoveTile(ref, nullptr, nullptr) == kNavMeshSuccess);
        // Reuses the same query object, so a polygon of the removed tile that it still returned
        // would fail the validity checks.
        RunQueries(mesh, query, 0, data, size);
    }
    NavMeshQuery::Destroy(query);
    return 0;
}
}
