// Off-mesh links added while the game runs, and the state of off-mesh links of both kinds. A
// run-time link lives in the pool of its start slot and is named by a polygon index beyond the
// slot's polygon count; its links to and from the ground sit in the pools' own link records.
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// Doubles the array, starting at 4, and puts the new records on the free chain. On failure it
// returns false and leaves records, capacity and freeHead as they were. On success the array may
// have moved, so references and pointers into it must be taken again.
template<class T>
bool GrowRecords(T*& records, int32_t& capacity, uint32_t& freeHead)
{
    const int32_t grown = capacity == 0 ? 4 : capacity * 2;
    if (grown <= capacity || (size_t)grown > SIZE_MAX / sizeof(T))
        return false;
    T* moved = (T*)NavMeshReallocate(records, sizeof(T) * (size_t)grown);
    if (moved == nullptr)
        return false;
    memset(moved + capacity, 0, sizeof(T) * (size_t)(grown - capacity));
    // The chain is empty when it grows: the new records become it, ascending.
    for (int32_t i = capacity; i < grown; ++i)
        moved[i].next = i + 1 < grown ? (uint32_t)(i + 1) : freeHead;
    // Any records that were still free now follow the last new one: growing from 4 to 8 with
    // record 2 free gives the chain 4, 5, 6, 7, 2.
    freeHead = (uint32_t)capacity;
    records = moved;
    capacity = grown;
    return true;
}

// Walks the whole free chain, so its cost grows with the number of free records.
int FreeLinkCount(const RuntimeLinkPool& pool)
{
    int n = 0;
    for (uint32_t i = pool.freeLink; i != kNavMeshNullLink; i = pool.links[i].next)
        ++n;
    return n;
}

// Makes sure that the next needed calls of PushRuntimeLink find a record, growing more than once
// if required. After a failure, records already added stay in the pool as free ones.
bool ReserveLinks(RuntimeLinkPool& pool, int needed)
{
    while (FreeLinkCount(pool) < needed)
        if (!GrowRecords(pool.links, pool.linkCount, pool.freeLink))
            return false;
    return true;
}

// Takes the pool's free head and pushes it at the head of chain; the pool must have one free.
void PushRuntimeLink(RuntimeLinkPool& pool, uint32_t& chain, PolygonRef target, uint8_t edge, uint8_t side)
{
    const uint32_t index = pool.freeLink;
    PolygonLink& link = pool.links[index];
    // The free head must move on before link.next is reused for the new chain.
    pool.freeLink = link.next;
    link.ref = target;
    link.edge = edge;
    link.side = side;
    link.portalMin = 0;
    link.portalMax = 0;
    link.next = chain;
    chain = index;
}

// Unlinks every link of chain that keep() refuses and hands it back to the pool.
template<class Drop>
void DropLinks(RuntimeLinkPool& pool, uint32_t& chain, Drop drop)
{
    // Points at whichever index leads to the current link, the chain's head or the next field of
    // the link before, so removing the first link needs no special case.
    uint32_t* cursor = &chain;
    while (*cursor != kNavMeshNullLink)
    {
        const uint32_t index = *cursor;
        PolygonLink& link = pool.links[index];
        // A true result removes the link. The cursor then stays where it is, because it already
        // leads to the following link.
        if (drop(link))
        {
            *cursor = link.next;
            link.next = pool.freeLink;
            pool.freeLink = index;
        }
        else
            cursor = &link.next;
    }
}

void CopyPoint3(float* out, const float* in) { memcpy(out, in, 3 * sizeof(float)); }
} // namespace

// Puts all records of both arrays back on their free chains in ascending order and keeps the
// memory. Chains that start in polygonLinkHeads are not cleared here, so the caller has to reset
// those heads, as ResetRuntimeLinks does.
void RechainRuntimeLinkPool(RuntimeLinkPool& pool)
{
    for (int32_t i = 0; i < pool.linkCount; ++i)
        pool.links[i].next = i + 1 < pool.linkCount ? (uint32_t)(i + 1) : kNavMeshNullLink;
    pool.freeLink = pool.linkCount > 0 ? 0 : kNavMeshNullLink;
    // A forgotten record's link chain names free link records: clear it so stale names walk nothing.
    for (int32_t i = 0; i < pool.offMeshLinkCount; ++i)
    {
        pool.offMeshLinks[i].next = i + 1 < pool.offMeshLinkCount ? (uint32_t)(i + 1) : kNavMeshNullLink;
        pool.offMeshLinks[i].firstLink = kNavMeshNullLink;
    }
    pool.freeOffMeshLink = pool.offMeshLinkCount > 0 ? 0 : kNavMeshNullLink;
    // Without an active chain, RemoveRuntimeOffMeshLink finds none of the old numbers.
    pool.activeOffMeshLink = kNavMeshNullLink;
}

// Finds the tile and ground for both ends, reserves all the records it needs, and only then
// changes any chain. A return of 0 therefore leaves no half-made link, though a pool may have
// grown. The result names polygon polygonCount + number: record 3 in a tile of 100 polygons is
// polygon 103.
PolygonRef TiledNavMesh::AddRuntimeOffMeshLink(const float* start, const float* end, uint32_t userId, bool bidirectional, int area)
{
    if (m_LoadedTileCount == 0 || m_Slots == nullptr || !IsFinite3(start) || !IsFinite3(end))
        return 0;
    int tx, ty;
    ComputeTileCoordinates(start, &tx, &ty);
    NavMeshTileSlot* startTile = nullptr;
    // Several positions can share a bucket, so the coordinates are compared as well. Only layer 0
    // is considered, for the start here and for a neighbouring end tile below.
    for (NavMeshTileSlot* slot = m_PositionLookup[ComputeLookupBucket(tx, ty)]; slot; slot = slot->next)
        if (slot->header && slot->header->x == tx && slot->header->y == ty && slot->header->layer == 0)
        {
            startTile = slot;
            break;
        }
    if (startTile == nullptr)
        return 0;
    const NavMeshTileHeader* h = startTile->header;
    // The side on which the end leaves the start tile's bounds, or kNavMeshNoSide when it is
    // inside them.
    const uint8_t side = ClassifyPointSide(end, h->boundsMin, h->boundsMax);
    NavMeshTileSlot* endTile = nullptr;
    if (side == kNavMeshNoSide)
        endTile = startTile;
    else
    {
        NavMeshTileSlot* found[kMaxTilesAtPosition];
        const int count = GetNeighbourTilesAt(h->x, h->y, side, found, kMaxTilesAtPosition);
        for (int i = 0; i < count && endTile == nullptr; ++i)
            if (found[i]->header->layer == 0)
                endTile = found[i];
    }
    if (endTile == nullptr)
        return 0;

    // Both ends are judged by the start tile's radius and climb, even when the end lies in a
    // neighbour.
    const float radius = h->agentRadius, climb = h->agentClimb;
    const float extents[3] = {radius, climb, radius};
    float landing[2][3];
    PolygonRef landingRef[2];
    const float* points[2] = {start, end};
    NavMeshTileSlot* tiles[2] = {startTile, endTile};
    for (int e = 0; e < 2; ++e)
    {
        CopyPoint3(landing[e], points[e]);
        landingRef[e] = FindNearestTilePolygon(tiles[e], points[e], extents, landing[e]);
        if (landingRef[e] == 0)
            return 0;
        const float dx = landing[e][0] - points[e][0], dy = landing[e][1] - points[e][1], dz = landing[e][2] - points[e][2];
        // The landing may be off by at most the radius horizontally and the climb vertically. Both
        // tests are negated so that a NaN is refused.
        if (!(dx * dx + dz * dz <= radius * radius) || !(std::fabs(dy) <= climb))
            return 0;
    }

    const int startIndex = (int)(startTile - m_Slots), endIndex = (int)(endTile - m_Slots);
    RuntimeLinkPool& pool = m_RuntimeLinkPools[startIndex];
    RuntimeLinkPool& endPool = m_RuntimeLinkPools[endIndex];
    // The heads array is missing after DetachRuntimeLinks. The end slot needs one only if the link
    // can also be entered from there.
    if (pool.polygonLinkHeads == nullptr || (bidirectional && endPool.polygonLinkHeads == nullptr))
        return 0;
    // The record's number shares the polygon bits with the tile's polygons: one that would not fit
    // would name another slot's polygons, so the add is refused instead.
    const uint32_t number = pool.freeOffMeshLink != kNavMeshNullLink ? pool.freeOffMeshLink : (uint32_t)pool.offMeshLinkCount;
    // Summed in 64 bits so that the addition cannot wrap before the range check.
    const uint64_t polygonIndex = (uint64_t)h->polygonCount + number;
    if (polygonIndex > ((1ull << m_PolygonBits) - 1))
        return 0;
    // Growing a pool with no free record makes the old count the new free head, which is the
    // number predicted above: with 4 records all in use, number is 4 and the grown chain starts at
    // 4.
    if (pool.freeOffMeshLink == kNavMeshNullLink && !GrowRecords(pool.offMeshLinks, pool.offMeshLinkCount, pool.freeOffMeshLink))
        return 0;
    const bool sameSlot = startIndex == endIndex;
    // Three links go into the start pool: record to start ground, record to end ground, and start
    // ground to record. A two-way link needs a fourth from the end ground, which belongs to the
    // end slot's pool.
    if (!ReserveLinks(pool, 3 + (bidirectional && sameSlot ? 1 : 0)) ||
        (bidirectional && !sameSlot && !ReserveLinks(endPool, 1)))
        return 0;

    // Taken only after the last growth, which could have moved the array. The record then passes
    // from the free chain to the head of the active one.
    RuntimeOffMeshLink& record = pool.offMeshLinks[number];
    pool.freeOffMeshLink = record.next;
    record.next = pool.activeOffMeshLink;
    pool.activeOffMeshLink = number;
    CopyPoint3(record.start, start);
    CopyPoint3(record.end, end);
    record.radius = radius;
    // Negative means that no override is set, the same value SetOffMeshLinkCostOverride stores.
    record.costOverride = -1.0f;
    record.bidirectional = bidirectional ? 1 : 0;
    record.side = side;
    record.userId = userId;
    record.firstLink = kNavMeshNullLink;
    // The landings are kept beside the requested points; GetRuntimeLinkEndPoints reports the
    // landings.
    CopyPoint3(record.snappedStart, landing[0]);
    CopyPoint3(record.snappedEnd, landing[1]);
    record.linkType = 0;
    record.area = (uint8_t)area;
    // The mask keeps the shift below 32, so areas 32 apart share a bit: area 33 gives bit 1.
    record.areaFlags = 1u << (record.area & 31);

    const PolygonRef ref = EncodeRef(startTile->salt, (uint32_t)startIndex, (uint32_t)polygonIndex);
    const uint32_t polygonMask = (1u << m_PolygonBits) - 1;
    // Edge 0 marks the link to the start ground and edge 1 the one to the end ground;
    // GetRuntimeLinkEndPoints reads the direction from it.
    PushRuntimeLink(pool, record.firstLink, landingRef[0], 0, kNavMeshNoSide);
    PushRuntimeLink(pool, record.firstLink, landingRef[1], 1, kNavMeshNoSide);
    PushRuntimeLink(pool, pool.polygonLinkHeads[landingRef[0] & polygonMask], ref, 0, kNavMeshNoSide);
    // The way back is stored with the side that leads from the end tile to the start tile. If the
    // end lies on side 2, it gets 6, and that is what DetachRuntimeLinks asks side 2 neighbours to
    // drop when the start slot goes.
    if (bidirectional)
        PushRuntimeLink(endPool, endPool.polygonLinkHeads[landingRef[1] & polygonMask], ref, 1,
            side == kNavMeshNoSide ? kNavMeshNoSide : (uint8_t)((side + 4) & 7));
    AdvanceChangeStamp();
    return ref;
}

RuntimeOffMeshLink* TiledNavMesh::GetRuntimeRecord(PolygonRef ref, int* slotIndex) const
{
    int slot, number;
    if (!DecodeRuntimeLinkRef(ref, &slot, &number))
        return nullptr;
    const RuntimeLinkPool& pool = m_RuntimeLinkPools[slot];
    if (number >= pool.offMeshLinkCount)
        return nullptr;
    if (slotIndex)
        *slotIndex = slot;
    return &pool.offMeshLinks[number];
}

// Splits a reference into slot and record number when its polygon index lies beyond the slot's
// polygons. False means that it cannot name a run-time record, as with any baked polygon; the
// outputs are then not written.
bool TiledNavMesh::DecodeRuntimeLinkRef(PolygonRef ref, int* slotIndex, int* number) const
{
    if (ref == 0 || m_Slots == nullptr)
        return false;
    uint32_t salt, slot, polygon;
    DecodeRef(ref, salt, slot, polygon);
    if (slot >= (uint32_t)m_SlotCount || m_Slots[slot].header == nullptr ||
        polygon < (uint32_t)m_Slots[slot].header->polygonCount)
        return false;
    *slotIndex = (int)slot;
    *number = (int)(polygon - (uint32_t)m_Slots[slot].header->polygonCount);
    return true;
}

const RuntimeOffMeshLink* TiledNavMesh::GetRuntimeOffMeshLink(PolygonRef ref) const
{
    return GetRuntimeRecord(ref, nullptr);
}

// Undoes AddRuntimeOffMeshLink: first the links on the ground that lead to the record, then the
// record's own links, then the record itself. A reference that names no active record is ignored.
void TiledNavMesh::RemoveRuntimeOffMeshLink(PolygonRef ref)
{
    if (ref == 0 || m_Slots == nullptr)
        return;
    uint32_t salt, slot, polygon;
    DecodeRef(ref, salt, slot, polygon);
    // The salt must still match, so a reference made under an earlier salt of this slot removes
    // nothing.
    if (slot >= (uint32_t)m_SlotCount || m_Slots[slot].salt != salt)
        return;
    int number;
    int slotIndex;
    if (!DecodeRuntimeLinkRef(ref, &slotIndex, &number))
        return;
    RuntimeLinkPool& pool = m_RuntimeLinkPools[slot];
    // Only a record in use: a stale name of a forgotten or removed record must not free it twice.
    uint32_t* cursor = &pool.activeOffMeshLink;
    // Stops with cursor at the index that leads to the record, so the record can be cut out
    // without a second search.
    while (*cursor != kNavMeshNullLink && *cursor != (uint32_t)number)
        cursor = &pool.offMeshLinks[*cursor].next;
    if (*cursor == kNavMeshNullLink)
        return;
    RuntimeOffMeshLink& record = pool.offMeshLinks[number];
    // The record's own links name the ground polygons to visit, so they must still be intact here.
    // The calls take links out of the ground polygons' chains only, which leaves this walk
    // undisturbed. For a one-way link the visit to the end ground finds nothing.
    for (uint32_t i = record.firstLink; i != kNavMeshNullLink; i = pool.links[i].next)
        RemoveRuntimeLinksTo(pool.links[i].ref, ref);
    DropLinks(pool, record.firstLink, [](const PolygonLink&) { return true; });
    record.firstLink = kNavMeshNullLink;
    *cursor = record.next;
    // The next field can be reused for the free chain only now that the active chain has been
    // closed over the record.
    record.next = pool.freeOffMeshLink;
    pool.freeOffMeshLink = (uint32_t)number;
    AdvanceChangeStamp();
}

// Drops the run-time links that lead from a ground polygon to target. The polygon may belong to
// another slot than the record, so the pool is found from its own reference.
void TiledNavMesh::RemoveRuntimeLinksTo(PolygonRef polygon, PolygonRef target)
{
    uint32_t salt, slot, index;
    DecodeRef(polygon, salt, slot, index);
    if (m_Slots == nullptr || slot >= (uint32_t)m_SlotCount)
        return;
    RuntimeLinkPool& pool = m_RuntimeLinkPools[slot];
    if (pool.polygonLinkHeads == nullptr || index >= (uint32_t)pool.polygonLinkHeadCount)
        return;
    DropLinks(pool, pool.polygonLinkHeads[index], [target](const PolygonLink& l) { return l.ref == target; });
}

// Drops the links of one slot's ground polygons that cross the given side. Links within a tile
// carry kNavMeshNoSide and are not matched by sides 0 to 7.
void TiledNavMesh::RemoveRuntimeLinksBySide(int slotIndex, int side)
{
    if (slotIndex < 0 || slotIndex >= m_SlotCount)
        return;
    RuntimeLinkPool& pool = m_RuntimeLinkPools[slotIndex];
    if (pool.polygonLinkHeads == nullptr)
        return;
    for (int32_t p = 0; p < pool.polygonLinkHeadCount; ++p)
        DropLinks(pool, pool.polygonLinkHeads[p], [side](const PolygonLink& l) { return l.side == side; });
}

// Cuts a slot off from run-time linking: neighbours lose their links toward it, and its heads
// array is freed. The link and record arrays stay allocated.
void TiledNavMesh::DetachRuntimeLinks(int slotIndex)
{
    if (slotIndex < 0 || slotIndex >= m_SlotCount)
        return;
    // The neighbours are found through the header's position, so this has to run while the slot
    // still has its header; without one only the slot's own pool is handled.
    if (const NavMeshTileHeader* h = m_Slots[slotIndex].header)
    {
        NavMeshTileSlot* found[kMaxTilesAtPosition];
        for (int side = 0; side < 8; ++side)
        {
            const int count = GetNeighbourTilesAt(h->x, h->y, side, found, kMaxTilesAtPosition);
            for (int i = 0; i < count; ++i)
            {
                // A slot and its pool share one index, obtained here from the slot's place in
                // m_Slots.
                const int other = (int)(found[i] - m_Slots);
                if (m_RuntimeLinkPools[other].polygonLinkHeadCount != 0)
                    RemoveRuntimeLinksBySide(other, (side + 4) & 7);
            }
        }
    }
    RuntimeLinkPool& pool = m_RuntimeLinkPools[slotIndex];
    // Count and pointer are cleared together, since the loops over heads rely on the count and
    // other methods test the pointer.
    pool.polygonLinkHeadCount = 0;
    NavMeshFree(pool.polygonLinkHeads);
    pool.polygonLinkHeads = nullptr;
    // Ends the use of the slot's records but does not hand them to the free chain;
    // RechainRuntimeLinkPool rebuilds that.
    pool.activeOffMeshLink = kNavMeshNullLink;
}

// Forgets the run-time links of all slots while keeping their memory. The heads must be cleared
// along with the rechaining, or they would lead into records that are now free.
void TiledNavMesh::ResetRuntimeLinks()
{
    for (int i = 0; i < m_SlotCount; ++i)
    {
        RuntimeLinkPool& pool = m_RuntimeLinkPools[i];
        RechainRuntimeLinkPool(pool);
        for (int32_t p = 0; p < pool.polygonLinkHeadCount; ++p)
            pool.polygonLinkHeads[p] = kNavMeshNullLink;
    }
}

// Begins a walk that NextRuntimeLink continues, for a ground polygon or for a run-time link
// itself. slotIndex has to be the slot that ref names, because the chain's indices count within
// that slot's pool. The pointer lasts only until the pool grows.
const PolygonLink* TiledNavMesh::FirstRuntimeLink(int slotIndex, PolygonRef ref) const
{
    if (m_Slots == nullptr || slotIndex < 0 || slotIndex >= m_SlotCount)
        return nullptr;
    const RuntimeLinkPool& pool = m_RuntimeLinkPools[slotIndex];
    uint32_t salt, slot, index;
    DecodeRef(ref, salt, slot, index);
    uint32_t head = kNavMeshNullLink;
    // Ground polygons have their chain in the heads array; an index beyond it can only be that of
    // a run-time record, which holds its own chain.
    if (pool.polygonLinkHeads != nullptr && index < (uint32_t)pool.polygonLinkHeadCount)
        head = pool.polygonLinkHeads[index];
    else if (const RuntimeOffMeshLink* record = GetRuntimeRecord(ref, nullptr))
        head = record->firstLink;
    return head != kNavMeshNullLink && head < (uint32_t)pool.linkCount ? &pool.links[head] : nullptr;
}

const PolygonLink* TiledNavMesh::NextRuntimeLink(int slotIndex, const PolygonLink* link) const
{
    if (link == nullptr || slotIndex < 0 || slotIndex >= m_SlotCount)
        return nullptr;
    const RuntimeLinkPool& pool = m_RuntimeLinkPools[slotIndex];
    return link->next != kNavMeshNullLink && link->next < (uint32_t)pool.linkCount ? &pool.links[link->next] : nullptr;
}

// Tells whether a step from one polygon onto a run-time link still has a link behind it. Steps
// this check does not concern, onto a baked polygon or off a run-time link, are answered with
// true.
bool TiledNavMesh::IsRuntimeLinkConnected(PolygonRef from, PolygonRef link) const
{
    if (m_Slots == nullptr)
        return false;
    uint32_t salt, slot, index;
    DecodeRef(link, salt, slot, index);
    if (slot >= (uint32_t)m_SlotCount || m_Slots[slot].header == nullptr ||
        index < (uint32_t)m_Slots[slot].header->polygonCount)
        return true;
    int fromSlot, number;
    if (DecodeRuntimeLinkRef(from, &fromSlot, &number))
        return true;
    // Reuses the variables, which from here on describe the polygon being left and no longer the
    // link.
    DecodeRef(from, salt, slot, index);
    if (slot >= (uint32_t)m_SlotCount)
        return false;
    for (const PolygonLink* l = FirstRuntimeLink((int)slot, from); l; l = NextRuntimeLink((int)slot, l))
        if (l->ref == link)
            return true;
    return false;
}

// Orders the two landings by the direction of travel, which follows from the ground polygon the
// link is entered from. It fails, leaving start and end unwritten, if previous is not one of the
// record's grounds or may not be used as an entrance.
NavMeshStatus TiledNavMesh::GetRuntimeLinkEndPoints(PolygonRef previous, const RuntimeOffMeshLink* record, int slotIndex,
    float* start, float* end) const
{
    if (record == nullptr || slotIndex < 0 || slotIndex >= m_SlotCount)
        return kNavMeshFailure;
    const RuntimeLinkPool& pool = m_RuntimeLinkPools[slotIndex];
    for (uint32_t i = record->firstLink; i != kNavMeshNullLink && i < (uint32_t)pool.linkCount; i = pool.links[i].next)
    {
        if (pool.links[i].ref != previous)
            continue;
        if (pool.links[i].edge == 0)
        {
            CopyPoint3(start, record->snappedStart);
            CopyPoint3(end, record->snappedEnd);
            return kNavMeshSuccess;
        }
        // Entered at its end only when it may be travelled both ways.
        if (pool.links[i].edge == 1 && record->bidirectional)
        {
            CopyPoint3(start, record->snappedEnd);
            CopyPoint3(end, record->snappedStart);
            return kNavMeshSuccess;
        }
        break;
    }
    return kNavMeshFailure;
}

// Finds the baked record behind a polygon. Link polygons stand in one run from offMeshBase, in the
// order of their records: with a base of 50, polygon 52 has record 2. Either output may be null.
bool TiledNavMesh::GetTileOffMeshLink(PolygonRef ref, TileOffMeshLink** link, NavMeshPolygon** polygon) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* p;
    if (NavMeshFailed(ResolvePolygon(ref, &tile, &p)) || p->GetKind() != kPolygonKindOffMeshLink)
        return false;
    const int64_t i = (int64_t)(p - tile->polygons) - tile->header->offMeshBase;
    if (i < 0 || i >= tile->header->offMeshLinkCount)
        return false;
    if (link)
        *link = &tile->offMeshLinks[i];
    if (polygon)
        *polygon = const_cast<NavMeshPolygon*>(p);
    return true;
}

// A baked link counts as active while its flags are not zero. Activating it sets the single bit of
// its area, so area 3 gives 8, and flags set in any other way are not restored.
NavMeshStatus TiledNavMesh::SetOffMeshLinkActive(PolygonRef ref, bool active)
{
    NavMeshPolygon* polygon;
    if (!GetTileOffMeshLink(ref, nullptr, &polygon))
        return kNavMeshFailure;
    if (active)
        polygon->flags = 1u << (polygon->GetArea() & 31);
    else if (polygon->flags != 0)
        polygon->flags = 0;
    AdvanceChangeStamp();
    return kNavMeshSuccess;
}

NavMeshStatus TiledNavMesh::SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId)
{
    TileOffMeshLink* link;
    if (!GetTileOffMeshLink(ref, &link, nullptr))
        return kNavMeshFailure;
    link->userId = userId;
    return kNavMeshSuccess;
}

// Handles both kinds of link. The run-time lookup can go first because it refuses indices below
// the tile's polygon count, where the baked links are.
NavMeshStatus TiledNavMesh::SetOffMeshLinkCostOverride(PolygonRef ref, float cost)
{
    const float stored = cost >= 0.0f ? cost : -1.0f; // negative and NaN: no override
    if (RuntimeOffMeshLink* record = GetRuntimeRecord(ref, nullptr))
        record->costOverride = stored;
    else
    {
        TileOffMeshLink* link;
        if (!GetTileOffMeshLink(ref, &link, nullptr))
            return kNavMeshFailure;
        link->costOverride = stored;
    }
    AdvanceChangeStamp();
    return kNavMeshSuccess;
}

NavMeshStatus TiledNavMesh::GetOffMeshLinkUserId(PolygonRef ref, uint32_t* userId) const
{
    if (const RuntimeOffMeshLink* record = GetRuntimeRecord(ref, nullptr))
    {
        *userId = record->userId;
        return kNavMeshSuccess;
    }
    TileOffMeshLink* link;
    if (!GetTileOffMeshLink(ref, &link, nullptr))
        return kNavMeshFailure;
    *userId = link->userId;
    return kNavMeshSuccess;
}

// Writes its three outputs without testing them for null, and leaves them alone when it returns
// false. Run-time links have no inactive state and are reported as active.
bool TiledNavMesh::GetOffMeshLinkInfo(PolygonRef ref, uint32_t* userId, int* linkType, int* active) const
{
    if (const RuntimeOffMeshLink* record = GetRuntimeRecord(ref, nullptr))
    {
        *userId = record->userId;
        *linkType = record->linkType;
        *active = 1;
        return true;
    }
    TileOffMeshLink* link;
    NavMeshPolygon* polygon;
    // A baked link uses only its first two vertices as ends, and its type is read from the sixth
    // vertex entry.
    if (!GetTileOffMeshLink(ref, &link, &polygon))
        return false;
    *userId = link->userId;
    *linkType = polygon->vertices[5];
    *active = polygon->flags != 0 ? 1 : 0;
    return true;
}

// Gives the ends in the order of travel for someone arriving from previous, for both kinds of
// link.
NavMeshStatus TiledNavMesh::GetOffMeshLinkEndPoints(PolygonRef previous, PolygonRef link, float* start, float* end) const
{
    int slotIndex;
    if (const RuntimeOffMeshLink* record = GetRuntimeRecord(link, &slotIndex))
        return GetRuntimeLinkEndPoints(previous, record, slotIndex, start, end);
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    // The second lookup supplies the tile, which GetTileOffMeshLink does not return and whose
    // links and vertices are needed below.
    if (!GetTileOffMeshLink(link, nullptr, nullptr) || NavMeshFailed(ResolvePolygon(link, &tile, &polygon)))
        return kNavMeshFailure;
    int first = 0, second = 1;
    // Looks for the edge 0 link, which leads to the ground at the start. If that ground is not
    // previous, the link is taken to be entered at its end and the points are swapped. Without
    // such a link the order stays start to end.
    for (uint32_t i = polygon->firstLink; i != kNavMeshNullLink; i = tile->links[i].next)
    {
        if (tile->links[i].edge != 0)
            continue;
        if (tile->links[i].ref != previous)
            first = 1, second = 0;
        break;
    }
    CopyPoint3(start, &tile->vertices[3 * polygon->vertices[first]]);
    CopyPoint3(end, &tile->vertices[3 * polygon->vertices[second]]);
    return kNavMeshSuccess;
}
