/*
 * Reverses the byte order of a tile set by running one walk twice. The set's magic tells whether
 * the data is in native order, then WalkSet checks the records and tile counts without writing,
 * and a second walk swaps only when the first ended exactly at the end of the buffer. Counts are
 * brought into native order before use, because they locate the sections. Multi-byte values are
 * read and written through memcpy, so the buffer needs no alignment.
 */
#include "Runtime/Navigation/NavMeshSwapEndian.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Navigation/NavMeshFormat.h"

namespace
{
// Gives the native value in either case: on a little-endian machine the reversed bytes 00 00 00 05
// load as 0x05000000 and come back as 5.
uint32_t ReadWord(const unsigned char* p, bool reversed)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return reversed ? __builtin_bswap32(v) : v;
}

void Swap2(unsigned char* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 2)
    {
        uint16_t v;
        memcpy(&v, p, 2);
        v = __builtin_bswap16(v);
        memcpy(p, &v, 2);
    }
}

void Swap4(unsigned char* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 4)
    {
        uint32_t v;
        memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        memcpy(p, &v, 4);
    }
}

// Native-order section counts, taken out of the header so that SwapTile need not know which order
// the block is in.
struct TileCounts
{
    int32_t vertices, polygons, links, detailMeshes, detailVertices, detailTriangles, boundsNodes, offMeshLinks;
};

// The tile block's counts in the data's own order, when its magic, version and counts agree with
// its size.
bool ReadTileCounts(const unsigned char* block, int64_t size, bool& reversed, TileCounts& counts)
{
    if (size < (int64_t)sizeof(NavMeshTileHeader))
        return false;
    uint32_t magic, version;
    memcpy(&magic, block, 4);
    memcpy(&version, block + 4, 4);
    // Magic and version have to agree on one order; a native magic beside a reversed version is
    // refused.
    if (magic == kNavMeshTileMagic && version == (uint32_t)kNavMeshTileVersion)
        reversed = false;
    else if (magic == __builtin_bswap32(kNavMeshTileMagic) && version == __builtin_bswap32((uint32_t)kNavMeshTileVersion))
        reversed = true;
    else
        return false;
    NavMeshTileHeader h;
    memcpy(&h, block, sizeof(h));
    int32_t* fields[] = {&h.vertexCount, &h.polygonCount, &h.linkCapacity, &h.detailMeshCount,
        &h.detailVertexCount, &h.detailTriangleCount, &h.boundsNodeCount, &h.offMeshLinkCount};
    if (reversed)
        for (int32_t* f : fields)
            *f = (int32_t)__builtin_bswap32((uint32_t)*f);
    if (NavMeshTileDataSize(h) != size)
        return false;
    counts = {h.vertexCount, h.polygonCount, h.linkCapacity, h.detailMeshCount, h.detailVertexCount,
        h.detailTriangleCount, h.boundsNodeCount, h.offMeshLinkCount};
    return true;
}

// Each step of p has to match its section's size and place, or every later section is swapped at
// the wrong offset.
void SwapTile(unsigned char* block, const TileCounts& c)
{
    unsigned char* p = block + sizeof(NavMeshTileHeader);
    Swap4(p, 3 * (size_t)c.vertices);
    p += 12 * (size_t)c.vertices;
    for (int32_t i = 0; i < c.polygons; ++i, p += sizeof(NavMeshPolygon))
    {
        // Twice the vertex maximum: the swap runs on from the vertex indices through the 16-bit
        // values behind them, so it depends on that layout.
        Swap2(p + offsetof(NavMeshPolygon, vertices), 2 * kNavMeshMaxPolygonVertices);
        Swap4(p + offsetof(NavMeshPolygon, flags), 1);
    }
    p += sizeof(PolygonLink) * (size_t)c.links; // run-time state, rebuilt on load
    for (int32_t i = 0; i < c.detailMeshes; ++i, p += sizeof(NavMeshDetailSubMesh))
    {
        Swap4(p, 2);
        Swap2(p + 8, 2);
    }
    Swap4(p, 3 * (size_t)c.detailVertices);
    p += 12 * (size_t)c.detailVertices;
    Swap2(p, 4 * (size_t)c.detailTriangles);
    p += sizeof(NavMeshDetailTriangle) * (size_t)c.detailTriangles;
    for (int32_t i = 0; i < c.boundsNodes; ++i, p += sizeof(NavMeshBoundsNode))
    {
        // Six 16-bit box limits take 12 bytes, which puts the 32-bit index at offset 12.
        Swap2(p, 6);
        Swap4(p + 12, 1);
    }
    for (int32_t i = 0; i < c.offMeshLinks; ++i, p += sizeof(TileOffMeshLink))
    {
        Swap4(p, 8);
        Swap2(p + offsetof(TileOffMeshLink, polygon), 1);
        Swap4(p + offsetof(TileOffMeshLink, userId), 1);
    }
    Swap4(block, kNavMeshTileHeaderWords);
}

// Walks the records; with swap false only checks, with swap true converts what was checked.
bool WalkSet(unsigned char* data, size_t size, int64_t tileCount, bool reversed, bool swap)
{
    int64_t offset = sizeof(NavMeshTileSetHeader);
    for (int64_t i = 0; i < tileCount; ++i)
    {
        if ((int64_t)size - offset < (int64_t)sizeof(NavMeshTileSetRecord))
            return false;
        // The cast keeps the sign, so 0xFFFFFFFF becomes -1 and fails the next test.
        const int64_t dataSize = (int32_t)ReadWord(data + offset + 4, reversed);
        if (dataSize <= 0 || dataSize > (int64_t)size - offset - (int64_t)sizeof(NavMeshTileSetRecord))
            return false;
        unsigned char* block = data + offset + sizeof(NavMeshTileSetRecord);
        bool tileReversed = false;
        TileCounts counts;
        if (!ReadTileCounts(block, dataSize, tileReversed, counts))
            return false;
        if (swap)
        {
            // The record's words may change now because dataSize was already read from them; the
            // step to the next record uses that copy.
            Swap4(data + offset, 2);
            SwapTile(block, counts);
        }
        offset += (int64_t)sizeof(NavMeshTileSetRecord) + dataSize;
    }
    return offset == (int64_t)size;
}
}

bool dtNavMeshSetSwapEndian(unsigned char* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavMeshTileSetHeader))
        return false;
    uint32_t magic, version;
    memcpy(&magic, data, 4);
    memcpy(&version, data + 4, 4);
    bool reversed;
    // The version is accepted in either byte order; the magic alone decides whether the set counts
    // as reversed.
    if (magic == kNavMeshSetMagic && (version == 1u || version == 0x01000000u))
        reversed = false;
    else if (magic == __builtin_bswap32(kNavMeshSetMagic) && (version == 1u || version == 0x01000000u))
        reversed = true;
    else
        return false;
    const int64_t tileCount = (int32_t)ReadWord(data + 8, reversed);
    if (tileCount < 0 || !WalkSet(data, size, tileCount, reversed, false))
        return false;
    Swap4(data, sizeof(NavMeshTileSetHeader) / 4);
    // The header is already swapped here, but the walk starts behind it and gets the count and
    // order as arguments. The first walk has proved that this one succeeds.
    WalkSet(data, size, tileCount, reversed, true);
    return true;
}
