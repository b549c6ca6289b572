/*
 * Keeps a fixed array of tile slots, each chained through its next field either on the free list
 * or in a hash bucket picked by its tile's x and y. Init sizes the arrays and splits a 32-bit
 * reference into salt, slot and polygon bits; it must succeed before a tile can be added.
 * LoadTileSet validates a whole set, runs Init and hands AddTile a private copy of each block.
 * AddTile points the slot's sections into the block and links the tile, and RemoveTile undoes this
 * and steps the salt, so older references stop resolving. The lookups accept a reference only
 * while its salt matches a slot that holds a tile.
 */
#include "Runtime/Navigation/TiledNavMesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Navigation/NavMeshMemory.h"

namespace
{
// Indexed by side, in eighth turns starting at +x; the second number steps the tile's y, which
// runs along world z. The opposite of a side is four entries on: side 1 is {1, 1} and side 5 is
// {-1, -1}.
const int kSideSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// log2 of the smallest power of two not below v (0 for v <= 1).
int BitsFor(int64_t v)
{
    // For v = 5 the loop stops at 3, since 8 is the first power not below 5. The 64-bit shift lets
    // it reach 2^31 for the largest 32-bit counts without overflowing.
    int bits = 0;
    while (((int64_t)1 << bits) < v)
        ++bits;
    return bits;
}

uint32_t ReadU32(const unsigned char* p)
{
    // Copied byte by byte because the set may start at an address that is not a multiple of 4.
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void LogTileRefused(const char* reason)
{
    // The reason is appended to a std::string, so it must not be null.
    const std::string text = std::string("Navigation mesh tile refused: ") + reason;
    LogMessage(text.c_str(), 0, "", 0, LogMode::Error, 0, 0);
}

// The set header's magic, version and tile count, and the tile count against what the set can hold.
NavMeshStatus CheckSetHeader(const unsigned char* data, size_t size, NavMeshTileSetHeader& header)
{
    // Eight bytes cover just the magic and the version, so data of another kind or version is
    // reported as such even when it is shorter than the full header.
    if (data == nullptr || size < 8)
        return kNavMeshFailure | kNavMeshInvalidParam;
    if (ReadU32(data) != kNavMeshSetMagic)
        return kNavMeshFailure | kNavMeshWrongMagic;
    if ((int32_t)ReadU32(data + 4) != kNavMeshSetVersion)
        return kNavMeshFailure | kNavMeshWrongVersion;
    if (size < sizeof(NavMeshTileSetHeader))
        return kNavMeshFailure | kNavMeshInvalidParam;
    memcpy(&header, data, sizeof(header));
    // Dividing the remaining bytes avoids the overflow that multiplying an arbitrary count could
    // cause. This is only an upper bound, as if every record had no data; WalkRecords checks the
    // real extents.
    if (header.tileCount < 0 ||
        (uint64_t)header.tileCount > (size - sizeof(NavMeshTileSetHeader)) / sizeof(NavMeshTileSetRecord))
        return kNavMeshFailure | kNavMeshInvalidParam;
    return kNavMeshSuccess;
}

// Offsets of the records up to and including record last, each checked against the bytes that
// remain; false when one reaches past the end.
bool WalkRecords(const unsigned char* data, size_t size, int last, size_t* offsets)
{
    // The size must already be known to cover the header, as CheckSetHeader ensures. From there
    // offset never passes size, so the unsigned subtractions below cannot wrap.
    size_t offset = sizeof(NavMeshTileSetHeader);
    for (int i = 0; i <= last; ++i)
    {
        if (size - offset < sizeof(NavMeshTileSetRecord))
            return false;
        NavMeshTileSetRecord record;
        memcpy(&record, data + offset, sizeof(record));
        if (record.dataSize < 0 || (size_t)record.dataSize > size - offset - sizeof(NavMeshTileSetRecord))
            return false;
        // Callers that only want the check pass null; otherwise the array needs last + 1 entries.
        if (offsets)
            offsets[i] = offset;
        offset += sizeof(NavMeshTileSetRecord) + (size_t)record.dataSize;
    }
    return true;
}
}

TiledNavMesh::TiledNavMesh() = default;

TiledNavMesh::~TiledNavMesh()
{
    Release();
}

// Returns the mesh to having no slots, while the grid origin, tile sizes and bit widths keep their
// old values. AddTile refuses work in this state because m_Slots is null.
void TiledNavMesh::Release()
{
    if (m_RuntimeLinkPools)
    {
        // The slot count is still needed here and for the tiles below, so it is cleared only at
        // the end.
        for (int i = 0; i < m_SlotCount; ++i)
        {
            NavMeshFree(m_RuntimeLinkPools[i].polygonLinkHeads);
            NavMeshFree(m_RuntimeLinkPools[i].links);
            NavMeshFree(m_RuntimeLinkPools[i].offMeshLinks);
        }
        NavMeshFree(m_RuntimeLinkPools);
    }
    if (m_Slots)
    {
        // A header marks an occupied slot. Blocks added without kTileFreeData belong to the caller
        // and are left alone.
        for (int i = 0; i < m_SlotCount; ++i)
            if (m_Slots[i].header && (m_Slots[i].flags & kTileFreeData))
                NavMeshFree(m_Slots[i].data);
        NavMeshFree(m_Slots);
    }
    NavMeshFree(m_PositionLookup);
    m_RuntimeLinkPools = nullptr;
    m_Slots = nullptr;
    m_PositionLookup = nullptr;
    m_FreeList = nullptr;
    m_SlotCount = 0;
    m_LoadedTileCount = 0;
    m_PositionLookupSize = 0;
    m_PositionLookupMask = 0;
}

// Parameters are checked before anything is released, so a refused grid leaves the current tiles
// in place.
NavMeshStatus TiledNavMesh::Init(const TileGridParameters& params, int slotCount)
{
    // Positions become tile coordinates by division: the grid must be finite and not flat.
    if (slotCount < 0 || !std::isfinite(params.origin[0]) || !std::isfinite(params.origin[1]) ||
        !std::isfinite(params.origin[2]) || !std::isfinite(params.tileWidth) || !std::isfinite(params.tileDepth) ||
        !(params.tileWidth > 0.0f) || !(params.tileDepth > 0.0f))
        return kNavMeshFailure | kNavMeshInvalidParam;
    // With 1000 tiles and 4096 polygons this gives 10 and 12 bits and leaves 10 for the salt, the
    // fewest accepted. 4097 polygons would need 13 bits and be refused.
    const int tileBits = BitsFor(params.maxTiles);
    const int polygonBits = BitsFor(params.maxPolygons);
    int saltBits = 32 - tileBits - polygonBits;
    // With no tile or polygon bits the salt would get all 32, and the mask in DecodeRef would
    // shift a 32-bit value by its full width, which is undefined.
    saltBits = saltBits > 31 ? 31 : saltBits;
    if (saltBits < 10)
        return kNavMeshFailure | kNavMeshInvalidParam;
    // More slots than the tile bits can name would spill slot indices into the salt.
    if ((int64_t)slotCount > ((int64_t)1 << tileBits))
        return kNavMeshFailure | kNavMeshInvalidParam;

    // From here the previous tiles are gone, even if an allocation below fails.
    Release();
    m_Origin[0] = params.origin[0];
    m_Origin[1] = params.origin[1];
    m_Origin[2] = params.origin[2];
    m_TileWidth = params.tileWidth;
    m_TileDepth = params.tileDepth;
    // ComputeLookupBucket masks its hash, so the bucket count must be a power of two: 100 slots
    // give 25, rounded up to 32 buckets with mask 31. Fewer than 8 slots share a single bucket.
    int lookupSize = 1;
    while (lookupSize < slotCount / 4)
        lookupSize <<= 1;
    m_PositionLookupSize = lookupSize;
    m_PositionLookupMask = lookupSize - 1;

    const size_t slots = (size_t)slotCount;
    // With no slots, room for one element is still requested, so the request is never for zero
    // bytes.
    m_RuntimeLinkPools = (RuntimeLinkPool*)NavMeshAllocate(sizeof(RuntimeLinkPool) * (slots ? slots : 1));
    m_Slots = (NavMeshTileSlot*)NavMeshAllocate(sizeof(NavMeshTileSlot) * (slots ? slots : 1));
    m_PositionLookup = (NavMeshTileSlot**)NavMeshAllocate(sizeof(NavMeshTileSlot*) * (size_t)lookupSize);
    if (!m_RuntimeLinkPools || !m_Slots || !m_PositionLookup)
    {
        NavMeshFree(m_RuntimeLinkPools);
        NavMeshFree(m_Slots);
        NavMeshFree(m_PositionLookup);
        m_RuntimeLinkPools = nullptr;
        m_Slots = nullptr;
        m_PositionLookup = nullptr;
        return kNavMeshFailure | kNavMeshOutOfMemory;
    }
    m_SlotCount = slotCount;
    // The pools have default member values, such as chain heads at kNavMeshNullLink, so they are
    // constructed; the tile slots have none and are just zeroed.
    for (size_t i = 0; i < slots; ++i)
        new (&m_RuntimeLinkPools[i]) RuntimeLinkPool();
    memset(m_Slots, 0, sizeof(NavMeshTileSlot) * slots);
    memset(m_PositionLookup, 0, sizeof(NavMeshTileSlot*) * (size_t)lookupSize);
    m_LoadedTileCount = 0;
    m_FreeList = nullptr;
    // Chained from the back so that slot 0 heads the free list and slots are first handed out in
    // ascending order. The salt starts at 1 because slot 0 with salt 0 would encode to 0, the null
    // reference.
    for (int i = slotCount - 1; i >= 0; --i)
    {
        m_Slots[i].salt = 1;
        m_Slots[i].next = m_FreeList;
        m_FreeList = &m_Slots[i];
    }
    m_TileBits = tileBits;
    m_PolygonBits = polygonBits;
    m_SaltBits = saltBits;
    return kNavMeshSuccess;
}

// Rebuilds the mesh from a saved set, putting each tile back under its saved reference so that
// references stored elsewhere keep resolving.
NavMeshStatus TiledNavMesh::LoadTileSet(const unsigned char* data, size_t size)
{
    NavMeshTileSetHeader header;
    const NavMeshStatus headerStatus = CheckSetHeader(data, size, header);
    if (NavMeshFailed(headerStatus))
        return headerStatus;
    if (header.tileCount == 0)
    {
        m_LoadedTileCount = 0;
        return kNavMeshSuccess;
    }
    // Every record must lie inside the set before anything is built from it.
    if (!WalkRecords(data, size, header.tileCount - 1, nullptr))
        return kNavMeshFailure | kNavMeshInvalidParam;
    // There are exactly as many slots as records, so a saved reference whose slot index is not
    // below the tile count is refused later by AddTile.
    const NavMeshStatus initStatus = Init(header.params, header.tileCount);
    if (NavMeshFailed(initStatus))
        return initStatus;
    size_t offset = sizeof(NavMeshTileSetHeader);
    for (int i = 0; i < header.tileCount; ++i)
    {
        NavMeshTileSetRecord record;
        // Records follow data of arbitrary length and may be unaligned, hence the copy.
        memcpy(&record, data + offset, sizeof(record));
        const unsigned char* block = data + offset + sizeof(record);
        // Advanced before the empty record check, so that skipping a record still moves to the
        // next one.
        offset += sizeof(record) + (size_t)record.dataSize;
        if (record.tileRef == 0 || record.dataSize == 0)
            continue;
        const NavMeshStatus status = AddCheckedCopy(block, record.dataSize, record.tileRef);
        // The first refused tile ends the load; the tiles added before it stay in the mesh.
        if (NavMeshFailed(status))
            return status;
    }
    return kNavMeshSuccess;
}

// The copy passes to the mesh through kTileFreeData once AddTile succeeds. AddTile fails only
// before it stores the block in a slot, so freeing the copy on failure cannot free it twice.
NavMeshStatus TiledNavMesh::AddCheckedCopy(const unsigned char* block, int dataSize, TileRef lastRef)
{
    unsigned char* copy = (unsigned char*)NavMeshAllocate((size_t)dataSize);
    if (!copy)
        return kNavMeshFailure | kNavMeshOutOfMemory;
    memcpy(copy, block, (size_t)dataSize);
    const NavMeshStatus status = AddTile(copy, dataSize, kTileFreeData, lastRef, nullptr);
    if (NavMeshFailed(status))
        NavMeshFree(copy);
    return status;
}

// Every refusal comes before the lists or the block are changed, so after a failure the caller
// still owns the block. On success the block is written to and used in place, so it must be
// writable and outlive the tile.
NavMeshStatus TiledNavMesh::AddTile(unsigned char* data, int dataSize, int flags, TileRef lastRef, TileRef* result)
{
    if (m_Slots == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const char* reason = nullptr;
    // The sections are read in place as records: the block must be aligned for them.
    if (data != nullptr && ((uintptr_t)data & 3) != 0)
    {
        LogTileRefused("the tile data is not aligned to 4 bytes");
        return kNavMeshFailure | kNavMeshInvalidParam;
    }
    // The polygon limit is what a reference can name: 12 polygon bits allow 4096 polygons.
    const NavMeshStatus check = CheckNavMeshTileData(data, dataSize, 1 << m_PolygonBits, &reason);
    if (NavMeshFailed(check))
    {
        LogTileRefused(reason);
        return check;
    }
    NavMeshTileHeader* header = (NavMeshTileHeader*)data;
    // Only one tile may occupy a given x, y and layer; a second is refused, not swapped in.
    if (GetTileAt(header->x, header->y, header->layer))
        return kNavMeshFailure;

    NavMeshTileSlot* slot = nullptr;
    // A previous reference asks for the same slot and salt again, so that old references to the
    // tile resolve once more. The slot must still be on the free list, which is singly linked, so
    // the walk keeps the predecessor for unchaining. Not finding it means the slot is occupied.
    if (lastRef != 0)
    {
        uint32_t salt, slotIndex, polygonIndex;
        DecodeRef(lastRef, salt, slotIndex, polygonIndex);
        if (slotIndex >= (uint32_t)m_SlotCount)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        NavMeshTileSlot* target = &m_Slots[slotIndex];
        NavMeshTileSlot* previous = nullptr;
        NavMeshTileSlot* cursor = m_FreeList;
        while (cursor && cursor != target)
        {
            previous = cursor;
            cursor = cursor->next;
        }
        if (!cursor)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        if (previous)
            previous->next = cursor->next;
        else
            m_FreeList = cursor->next;
        slot = target;
        // A salt of 0 names nothing: such a reference keeps nothing alive.
        slot->salt = salt != 0 ? salt : 1;
    }
    else
    {
        if (!m_FreeList)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        // The salt stays as Init or RemoveTile left it, so the new tile does not answer to
        // references to the slot's last one.
        slot = m_FreeList;
        m_FreeList = slot->next;
    }
    slot->next = nullptr;

    const int bucket = ComputeLookupBucket(header->x, header->y);
    slot->next = m_PositionLookup[bucket];
    m_PositionLookup[bucket] = slot;

    // The sections lie back to back in this fixed order, and CheckNavMeshTileData has already
    // checked the counts against the block's size. Vertices are three floats: 100 of them take
    // 1200 bytes, and the polygons start right after. Reordering any step here would misplace
    // every later section.
    unsigned char* p = data + sizeof(NavMeshTileHeader);
    slot->vertices = (float*)p;
    p += 12 * (size_t)header->vertexCount;
    slot->polygons = (NavMeshPolygon*)p;
    p += sizeof(NavMeshPolygon) * (size_t)header->polygonCount;
    slot->links = (PolygonLink*)p;
    p += sizeof(PolygonLink) * (size_t)header->linkCapacity;
    slot->detailMeshes = (NavMeshDetailSubMesh*)p;
    p += sizeof(NavMeshDetailSubMesh) * (size_t)header->detailMeshCount;
    slot->detailVertices = (float*)p;
    p += 12 * (size_t)header->detailVertexCount;
    slot->detailTriangles = (NavMeshDetailTriangle*)p;
    p += sizeof(NavMeshDetailTriangle) * (size_t)header->detailTriangleCount;
    slot->boundsNodes = header->boundsNodeCount ? (NavMeshBoundsNode*)p : nullptr;
    p += sizeof(NavMeshBoundsNode) * (size_t)header->boundsNodeCount;
    slot->offMeshLinks = (TileOffMeshLink*)p;

    // Chains all link records as free: a capacity of 3 gives 0, 1, 2 and then kNavMeshNullLink.
    slot->freeLinkIndex = header->linkCapacity > 0 ? 0 : kNavMeshNullLink;
    for (int32_t i = 0; i < header->linkCapacity; ++i)
        slot->links[i].next = i + 1 < header->linkCapacity ? (uint32_t)(i + 1) : kNavMeshNullLink;
    // First links are rebuilt when the tile is linked; none is trusted from the data.
    for (int32_t i = 0; i < header->polygonCount; ++i)
        slot->polygons[i].firstLink = kNavMeshNullLink;

    // The slot is already in its bucket, but GetTileAt, GetTilesAt and GetTileByRef pass over it
    // until the header is set.
    slot->header = header;
    slot->data = data;
    slot->dataSize = dataSize;
    slot->flags = flags;

    LinkNewTile(slot);

    if (result)
        *result = EncodeTileRef(slot);

    // The pool belongs to the slot, not the tile, so its chain heads may still be sized for an
    // earlier tile and are replaced.
    RuntimeLinkPool& pool = m_RuntimeLinkPools[slot - m_Slots];
    NavMeshFree(pool.polygonLinkHeads);
    pool.polygonLinkHeads = nullptr;
    pool.polygonLinkHeadCount = header->polygonCount;
    if (header->polygonCount > 0)
    {
        // Running out of memory here does not fail the add: the tile stays, with a head count of 0
        // to match the null array.
        pool.polygonLinkHeads = (uint32_t*)NavMeshAllocate(sizeof(uint32_t) * (size_t)header->polygonCount);
        if (pool.polygonLinkHeads)
            for (int32_t i = 0; i < header->polygonCount; ++i)
                pool.polygonLinkHeads[i] = kNavMeshNullLink;
        else
            pool.polygonLinkHeadCount = 0;
    }
    RechainRuntimeLinkPool(pool);

    ++m_LoadedTileCount;
    return kNavMeshSuccess;
}

// The salt must match, so a reference to an earlier tile of the slot cannot remove the current
// one. The outputs receive the block only if the caller owns it; otherwise the block is freed and
// they get null and 0.
NavMeshStatus TiledNavMesh::RemoveTile(TileRef ref, unsigned char** data, int* dataSize)
{
    if (ref == 0 || m_Slots == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;
    uint32_t salt, slotIndex, polygonIndex;
    DecodeRef(ref, salt, slotIndex, polygonIndex);
    if (slotIndex >= (uint32_t)m_SlotCount)
        return kNavMeshFailure | kNavMeshInvalidParam;
    NavMeshTileSlot* slot = &m_Slots[slotIndex];
    // An empty slot is already in the free list: removing it again would chain it twice.
    if (slot->salt != salt || slot->header == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;

    // Runs while the slot is still filled in. The header lies inside the block, so the bucket must
    // also be computed before the block is freed.
    DetachRuntimeLinks((int)slotIndex);
    const int bucket = ComputeLookupBucket(slot->header->x, slot->header->y);
    NavMeshTileSlot* previous = nullptr;
    for (NavMeshTileSlot* cursor = m_PositionLookup[bucket]; cursor; previous = cursor, cursor = cursor->next)
    {
        if (cursor == slot)
        {
            if (previous)
                previous->next = cursor->next;
            else
                m_PositionLookup[bucket] = cursor->next;
            break;
        }
    }

    UnlinkRemovedTile(slot);

    if (slot->flags & kTileFreeData)
    {
        NavMeshFree(slot->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = slot->data;
        if (dataSize)
            *dataSize = slot->dataSize;
    }
    slot->header = nullptr;
    slot->flags = 0;
    slot->freeLinkIndex = 0;
    slot->polygons = nullptr;
    slot->vertices = nullptr;
    slot->links = nullptr;
    slot->detailMeshes = nullptr;
    slot->detailVertices = nullptr;
    slot->detailTriangles = nullptr;
    slot->boundsNodes = nullptr;
    slot->offMeshLinks = nullptr;
    slot->data = nullptr;
    slot->dataSize = 0;

    // The salt wraps within its bits and skips 0: with 10 bits, 1023 + 1 masks to 0 and becomes 1.
    slot->salt = (slot->salt + 1) & ((1u << m_SaltBits) - 1);
    if (slot->salt == 0)
        slot->salt = 1;
    // Put at the head, so the next AddTile without a previous reference reuses this very slot;
    // ReloadTile relies on that.
    slot->next = m_FreeList;
    m_FreeList = slot;
    --m_LoadedTileCount;
    return kNavMeshSuccess;
}

// Replaces one slot's tile with the record of the same index in a set. The grid parameters in the
// set's header are not applied.
NavMeshStatus TiledNavMesh::ReloadTile(const unsigned char* data, size_t size, int slotIndex)
{
    NavMeshTileSetHeader header;
    const NavMeshStatus headerStatus = CheckSetHeader(data, size, header);
    if (NavMeshFailed(headerStatus))
        return headerStatus;
    if (slotIndex < 0 || slotIndex >= header.tileCount)
        return kNavMeshFailure;
    // The records up to the one asked for must lie inside the set; a damaged set changes nothing.
    size_t* offsets = (size_t*)NavMeshAllocateTemp(sizeof(size_t) * ((size_t)slotIndex + 1));
    if (!offsets)
        return kNavMeshFailure | kNavMeshOutOfMemory;
    const bool inside = WalkRecords(data, size, slotIndex, offsets);
    const size_t offset = offsets[slotIndex];
    NavMeshFreeTemp(offsets);
    if (!inside)
        return kNavMeshFailure | kNavMeshInvalidParam;

    // Slots and records are counted separately, so the index may lie beyond this mesh's slots. An
    // empty slot makes RemoveTile refuse, which does no harm here.
    if (slotIndex < m_SlotCount)
        RemoveTile(EncodeRef(m_Slots[slotIndex].salt, (uint32_t)slotIndex, 0), nullptr, nullptr);
    NavMeshTileSetRecord record;
    memcpy(&record, data + offset, sizeof(record));
    // The old tile has already been removed, so an empty record leaves the slot empty and reports
    // failure.
    if (record.tileRef == 0 || record.dataSize == 0)
        return kNavMeshFailure;
    // Passing 0 takes the head of the free list, the slot just removed, with its stepped salt.
    // References to the old tile therefore stay stale.
    return AddCheckedCopy(data + offset + sizeof(record), record.dataSize, 0);
}

NavMeshTileSlot* TiledNavMesh::GetTileAt(int x, int y, int layer) const
{
    if (m_PositionLookup == nullptr)
        return nullptr;
    // A bucket mixes all layers of a position with other positions of equal hash, so each
    // coordinate is compared.
    for (NavMeshTileSlot* slot = m_PositionLookup[ComputeLookupBucket(x, y)]; slot; slot = slot->next)
        if (slot->header && slot->header->x == x && slot->header->y == y && slot->header->layer == layer)
            return slot;
    return nullptr;
}

TileRef TiledNavMesh::FindTileRef(int x, int y, int layer) const
{
    return EncodeTileRef(GetTileAt(x, y, layer));
}

// Gathers the layers stacked at one position. Tiles beyond max are dropped silently, so a result
// equal to max may be incomplete.
int TiledNavMesh::GetTilesAt(int x, int y, NavMeshTileSlot** slots, int max) const
{
    if (m_PositionLookup == nullptr)
        return 0;
    int count = 0;
    for (NavMeshTileSlot* slot = m_PositionLookup[ComputeLookupBucket(x, y)]; slot; slot = slot->next)
    {
        if (slot->header && slot->header->x == x && slot->header->y == y)
        {
            if (count < max)
                slots[count++] = slot;
        }
    }
    return count;
}

// Side 3 of the tile at (4, 7), for example, looks up (3, 8). A side outside 0 to 7 finds nothing.
int TiledNavMesh::GetNeighbourTilesAt(int x, int y, int side, NavMeshTileSlot** slots, int max) const
{
    if (side < 0 || side > 7)
        return 0;
    // A stored tile may sit at the edge of the coordinate range: nothing lies beyond it.
    const int64_t nx = (int64_t)x + kSideSteps[side][0], ny = (int64_t)y + kSideSteps[side][1];
    if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX)
        return 0;
    return GetTilesAt((int)nx, (int)ny, slots, max);
}

// The polygon bits are ignored, so a polygon's reference finds its tile too.
NavMeshTileSlot* TiledNavMesh::GetTileByRef(TileRef ref) const
{
    if (ref == 0 || m_Slots == nullptr)
        return nullptr;
    uint32_t salt, slotIndex, polygonIndex;
    DecodeRef(ref, salt, slotIndex, polygonIndex);
    if (slotIndex >= (uint32_t)m_SlotCount)
        return nullptr;
    NavMeshTileSlot* slot = &m_Slots[slotIndex];
    if (slot->salt != salt || slot->header == nullptr)
        return nullptr;
    return slot;
}

// The outputs are written only on success. Run-time links are numbered from the tile's polygon
// count upwards, so their references fail here and need their own lookup.
NavMeshStatus TiledNavMesh::ResolvePolygon(PolygonRef ref, const NavMeshTileSlot** slot, const NavMeshPolygon** polygon) const
{
    if (ref == 0)
        return kNavMeshFailure;
    uint32_t salt, slotIndex, polygonIndex;
    DecodeRef(ref, salt, slotIndex, polygonIndex);
    if (m_Slots == nullptr || slotIndex >= (uint32_t)m_SlotCount)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const NavMeshTileSlot* s = &m_Slots[slotIndex];
    if (s->salt != salt || s->header == nullptr || polygonIndex >= (uint32_t)s->header->polygonCount)
        return kNavMeshFailure | kNavMeshInvalidParam;
    *slot = s;
    *polygon = &s->polygons[polygonIndex];
    return kNavMeshSuccess;
}

bool TiledNavMesh::IsPolygonRefValid(PolygonRef ref) const
{
    const NavMeshTileSlot* slot;
    const NavMeshPolygon* polygon;
    return !NavMeshFailed(ResolvePolygon(ref, &slot, &polygon));
}

// The index comes from the slot's place in the array, so the slot must be one of this mesh's. With
// 10 tile and 12 polygon bits, salt 1 and slot 3 give (1 << 22) | (3 << 12) = 4206592. Null gives
// 0, which is how FindTileRef reports an absent tile.
TileRef TiledNavMesh::EncodeTileRef(const NavMeshTileSlot* slot) const
{
    if (slot == nullptr)
        return 0;
    return EncodeRef(slot->salt, (uint32_t)(slot - m_Slots), 0);
}

void TiledNavMesh::ComputeTileCoordinates(const float* position, int* x, int* y) const
{
    // Far or broken positions land on the outermost tile coordinates instead of overflowing.
    auto toTile = [](float v) {
        // Rounds down rather than towards zero: 1 unit left of the origin with 32-unit tiles is
        // -0.03125, which belongs to tile -1, not 0. Double holds both 32-bit limits exactly,
        // which float does not.
        const double f = std::floor((double)v);
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // here.
        if (!(f > -2147483648.0))
            return (int)INT32_MIN;
        if (f > 2147483647.0)
            return (int)INT32_MAX;
        return (int)f;
    };
    *x = toTile((position[0] - m_Origin[0]) / m_TileWidth);
    *y = toTile((position[2] - m_Origin[2]) / m_TileDepth);
}

// The object is built in NavMeshAllocate memory, so it must go through DestroyTiledNavMesh and not
// delete. Returns null when out of memory.
TiledNavMesh* CreateTiledNavMesh()
{
    void* memory = NavMeshAllocate(sizeof(TiledNavMesh));
    return memory ? new (memory) TiledNavMesh() : nullptr;
}

void DestroyTiledNavMesh(TiledNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    // The destructor frees the slots, pools and owned blocks, so it must run before the object's
    // own memory is given back.
    mesh->~TiledNavMesh();
    NavMeshFree(mesh);
}
