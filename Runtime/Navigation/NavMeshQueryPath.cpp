// The incremental A* over polygons (nodes on the portals, 0.999 heuristic, layer costs of the
// polygon being left, baked off-mesh links as polygons) and the funnel that straightens a polygon
// path into corners.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// Keeps the estimate just below the straight distance, so with layer costs of at least 1 it does
// not exceed the cost of the remaining way.
const float kHeuristicScale = 0.999f;
// The low 24 bits hold details such as an exhausted node pool. Masking with it drops the state
// bits, so an in-progress search can become a success and keep its details.
const uint32_t kStatusDetailMask = 0x00FFFFFFu;

float Distance3(const float* a, const float* b) { return std::sqrt(DistanceSq3(a, b)); }

// Corners closer than 2^-28 (squared) are the same corner.
bool SamePoint(const float* a, const float* b) { return DistanceSq3(a, b) < 3.7252903e-9f; }

// Twice the signed area of the triangle in x-z. For a = (0, 0), b = (0, 1) and c = (1, 0) it is 1:
// positive means that c lies on the right portal side of the line a-b, and zero that the points
// are in line or coincide.
float TriangleArea2(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

void Copy3(float* out, const float* in) { memcpy(out, in, 3 * sizeof(float)); }

// A null polygon is how this code carries a run-time link, so it counts as off-mesh.
uint8_t PolygonKind(const NavMeshPolygon* polygon) { return polygon ? polygon->GetKind() : (uint8_t)kPolygonKindOffMeshLink; }

// The baked off-mesh link record of an off-mesh polygon: the one at its place after the off-mesh
// base, or found by its polygon index.
const TileOffMeshLink* OffMeshRecord(const NavMeshTileSlot* tile, int polygonIndex)
{
    // With the base at 100, polygon 103 is expected at record 3. The record's own polygon index
    // confirms it before it is used; otherwise all records are scanned.
    const int i = polygonIndex - tile->header->offMeshBase;
    if (i >= 0 && i < tile->header->offMeshLinkCount && tile->offMeshLinks[i].polygon == polygonIndex)
        return &tile->offMeshLinks[i];
    for (int32_t k = 0; k < tile->header->offMeshLinkCount; ++k)
        if (tile->offMeshLinks[k].polygon == polygonIndex)
            return &tile->offMeshLinks[k];
    return nullptr;
}

// Corner output of the funnel.
struct CornerWriter
{
    float* corners;
    uint8_t* flags;
    PolygonRef* refs;
    int count;
    int max;

    // Appends, or replaces the flags and reference of an equal last corner; true when the funnel
    // must stop (the end was written or the buffer is full).
    bool Append(const float* position, uint8_t flag, PolygonRef ref)
    {
        // An equal corner never stops the funnel, even with the end flag; StraightenPath settles
        // the end after its loop.
        if (count > 0 && SamePoint(&corners[3 * (count - 1)], position))
        {
            if (flags)
                flags[count - 1] = flag;
            if (refs)
                refs[count - 1] = ref;
            return false;
        }
        Copy3(&corners[3 * count], position);
        if (flags)
            flags[count] = flag;
        if (refs)
            refs[count] = ref;
        ++count;
        return flag == kCornerEnd || count >= max;
    }
    // The buffer flag is set whenever the buffer is full, even if the end was the corner that
    // filled it: a start and an end with max = 2 report it too.
    NavMeshStatus Done() const { return kNavMeshSuccess | (count >= max ? kNavMeshBufferTooSmall : 0u); }
};
}

// A status of 0 means that no search was started, which the finishing calls treat as failure.
// Nodes and open list are left alone; InitPathSearch clears them.
void NavMeshQuery::ResetSearch()
{
    m_SearchStatus = 0;
    m_BestNode = nullptr;
    m_BestNodeHeuristic = 0.0f;
    m_StartRef = 0;
    m_EndRef = 0;
    memset(m_StartPosition, 0, sizeof(m_StartPosition));
    memset(m_EndPosition, 0, sizeof(m_EndPosition));
    m_Filter = nullptr;
}

// An override of -1 means none, and the layer cost applies. Reads m_Filter, so it is only usable
// between InitPathSearch and ResetSearch.
float NavMeshQuery::GetResolvedPolygonCost(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon) const
{
    if (polygon->GetKind() == kPolygonKindOffMeshLink)
    {
        const TileOffMeshLink* record = OffMeshRecord(tile, (int)(polygon - tile->polygons));
        if (record && record->costOverride != -1.0f)
            return record->costOverride;
    }
    return m_Filter->GetLayerCost(polygon->GetArea());
}

float NavMeshQuery::GetRuntimeLinkCost(const RuntimeOffMeshLink* record) const
{
    // A link whose record is gone gets the largest cost, so that the search does not prefer a way
    // through it.
    if (record == nullptr)
        return FLT_MAX;
    return record->costOverride != -1.0f ? record->costOverride : m_Filter->GetLayerCost(record->area);
}

float NavMeshQuery::GetPolygonCost(PolygonRef ref) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    // Run-time links are the only references that do not resolve here.
    if (NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return GetRuntimeLinkCost(m_Mesh->GetRuntimeOffMeshLink(ref));
    return GetResolvedPolygonCost(tile, polygon);
}

void NavMeshQuery::ClosestPointToResolvedPolygon(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, PolygonRef ref,
    const float* position, float* point) const
{
    // An off-mesh polygon has no surface, so the nearer of its two ends stands for it.
    if (polygon->GetKind() == kPolygonKindOffMeshLink)
    {
        const float* v0 = &tile->vertices[3 * polygon->vertices[0]];
        const float* v1 = &tile->vertices[3 * polygon->vertices[1]];
        Copy3(point, DistanceSq3(position, v0) < DistanceSq3(position, v1) ? v0 : v1);
        return;
    }
    ClosestPointInPolygon(tile, polygon, ref, position, point);
}

// Starts a search that ContinuePathSearch advances and a finishing call ends. The filter is kept
// by pointer and has to live until then.
NavMeshStatus NavMeshQuery::InitPathSearch(PolygonRef startRef, PolygonRef endRef, const float* startPos, const float* endPos,
    const NavMeshLayerFilter* filter)
{
    ResetSearch();
    // Failure is stored first and replaced only after the checks pass, so the later calls on a
    // refused search see a failed state.
    m_SearchStatus = kNavMeshFailure;
    m_StartRef = startRef;
    m_EndRef = endRef;
    Copy3(m_StartPosition, startPos);
    Copy3(m_EndPosition, endPos);
    m_Filter = filter;
    if (!m_Mesh || !filter || !m_NodePool || !m_OpenList || startRef == 0 || endRef == 0 ||
        !m_Mesh->IsPolygonRefValid(startRef) || !m_Mesh->IsPolygonRefValid(endRef) || !IsFinite3(startPos) ||
        !IsFinite3(endPos))
        return kNavMeshFailure | kNavMeshInvalidParam;
    // Only the start is tested against the mask. A blocked end is never entered, and the search
    // then leads to a partial path.
    if ((GetPolygonFlags(startRef) & filter->walkableMask) == 0)
        return kNavMeshFailure;
    // Needs no nodes; the finishing calls recognise equal references and write that single
    // polygon.
    if (startRef == endRef)
    {
        m_SearchStatus = kNavMeshSuccess;
        return kNavMeshSuccess;
    }
    // Both are cleared together, because the open list holds pointers to nodes of the pool.
    m_NodePool->Clear();
    m_OpenList->Clear();
    float closest[3];
    ClosestPointToPolygon(startRef, endPos, closest);
    const float h = kHeuristicScale * Distance3(closest, endPos);
    NavQueryNode* start = m_NodePool->Get(startRef);
    Copy3(start->position, startPos);
    start->cost = 0.0f;
    start->total = h;
    start->linkWord = NavQueryNode::kOpen;
    m_OpenList->Push(start);
    m_SearchStatus = kNavMeshInProgress;
    // The start is the best node at first, so a path can be given even if nothing else is reached.
    m_BestNode = start;
    m_BestNodeHeuristic = h;
    return kNavMeshInProgress;
}

// Relaxes one link of the current node: checks the target, places its node on the portal, adds up
// the cost and queues it if that is cheaper. neighbourPolygon stays null exactly when the target
// is a run-time link, and neighbourRecord is then set.
void NavMeshQuery::ExpandNeighbour(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const PolygonLink& link,
    PolygonRef parentRef, NavQueryNode* current, float currentCost, bool runtimeChain)
{
    const PolygonRef neighbour = link.ref;
    // Stepping straight back to the parent cannot shorten the way.
    if (neighbour == 0 || neighbour == parentRef)
        return;
    const NavMeshTileSlot* neighbourTile = nullptr;
    const NavMeshPolygon* neighbourPolygon = nullptr;
    const RuntimeOffMeshLink* neighbourRecord = nullptr;
    if (runtimeChain)
    {
        // Run-time links may outlive the tile they land in: their targets are resolved checked.
        if (NavMeshFailed(m_Mesh->ResolvePolygon(neighbour, &neighbourTile, &neighbourPolygon)))
        {
            neighbourPolygon = nullptr;
            neighbourRecord = m_Mesh->GetRuntimeOffMeshLink(neighbour);
            // The link must pass the filter by its own flags and must be connected to the current
            // polygon or link.
            if (!neighbourRecord || (neighbourRecord->areaFlags & m_Filter->walkableMask) == 0 ||
                !m_Mesh->IsRuntimeLinkConnected(current->ref, neighbour))
                return;
        }
        else if ((neighbourPolygon->flags & m_Filter->walkableMask) == 0)
            return;
    }
    else
    {
        // Baked link targets always lie in loaded tiles: removing a tile takes back the links into it.
        m_Mesh->ResolvePolygonUnchecked(neighbour, &neighbourTile, &neighbourPolygon);
        if ((neighbourPolygon->flags & m_Filter->walkableMask) == 0)
            return;
    }
    NavQueryNode* node = m_NodePool->Get(neighbour);
    if (!node)
    {
        // The flag stays in the status for the caller, and the search goes on with the nodes it
        // has.
        m_SearchStatus |= kNavMeshOutOfNodes;
        return;
    }
    // A node gets its position on the first arrival and keeps it. Later arrivals compare their
    // costs to that same point.
    const bool placed = (node->linkWord & (NavQueryNode::kOpen | NavQueryNode::kClosed)) != 0;
    if (!placed)
    {
        // A new node is met through the first link to it in the chain: the portal GetPortal finds.
        float left[3], right[3];
        if (runtimeChain)
        {
            // The portal of a run-time link is its landing point at the link's end.
            const RuntimeOffMeshLink* record = neighbourRecord ? neighbourRecord : m_Mesh->GetRuntimeOffMeshLink(current->ref);
            // In this chain either the target or the current node is a run-time link, and that
            // one's record gives the landing points.
            if (!record)
                return;
            Copy3(left, link.edge == 0 ? record->snappedStart : record->snappedEnd);
            Copy3(right, left);
        }
        else if (NavMeshFailed(PortalOfLink(tile, polygon, link, current->ref, neighbourTile, neighbourPolygon, left, right)))
            return;
        float d[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
        const float lengthSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Portals shorter than 0.01 are treated as a point, which also keeps the division away
        // from zero.
        if (lengthSq > 0.0001f)
        {
            // Puts the node at the portal point nearest to the current position, but at least 5
            // percent away from either end. On a portal from 0 to 10 a projection at 12 gives t =
            // 1.2, clamped to 0.95, and the node lies at 9.5.
            float t = ((current->position[0] - left[0]) * d[0] + (current->position[1] - left[1]) * d[1] +
                          (current->position[2] - left[2]) * d[2]) /
                lengthSq;
            t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
            for (int a = 0; a < 3; ++a)
                node->position[a] = left[a] + d[a] * t;
        }
        else
            Copy3(node->position, left);
    }
    // The stretch between the two portals lies in the polygon being left and is charged at its
    // cost.
    float cost = current->cost + Distance3(current->position, node->position) * currentCost;
    float heuristic;
    if (neighbour == m_EndRef)
    {
        // Nothing is expanded after the end, so the last stretch inside it is added now at its own
        // cost. From a cost of 10, a step of 4 at cost 1 and a last stretch of 2 at cost 3 give
        // 20, with nothing left to estimate.
        cost += Distance3(node->position, m_EndPosition) *
            (neighbourPolygon ? GetResolvedPolygonCost(neighbourTile, neighbourPolygon) : GetRuntimeLinkCost(neighbourRecord));
        heuristic = 0.0f;
    }
    else
    {
        // The estimate depends on the polygon and the end only: a placed node keeps it.
        if (!placed && neighbourPolygon)
        {
            float closest[3];
            ClosestPointToResolvedPolygon(neighbourTile, neighbourPolygon, neighbour, m_EndPosition, closest);
            node->heuristic = kHeuristicScale * Distance3(m_EndPosition, closest);
        }
        else if (!placed)
            node->heuristic = std::fmin(Distance3(m_EndPosition, neighbourRecord->snappedStart),
                Distance3(m_EndPosition, neighbourRecord->snappedEnd));
        heuristic = node->heuristic;
    }
    // Remembers the node with the smallest estimate of the remaining way. It is what
    // FinishPathSearch returns if the end is not reached.
    if (heuristic < m_BestNodeHeuristic)
    {
        m_BestNode = node;
        m_BestNodeHeuristic = heuristic;
    }
    const float total = cost + heuristic;
    // Equal totals are refused too, here and for closed nodes below, so a node changes only when
    // its way really gets cheaper.
    if ((node->linkWord & NavQueryNode::kOpen) && total >= node->total)
        return;
    if ((node->linkWord & NavQueryNode::kClosed) && total >= node->total)
        return;
    const bool wasOpen = (node->linkWord & NavQueryNode::kOpen) != 0;
    // Dropping the closed bit lets a node that was already expanded be queued again with its
    // cheaper cost. The open bit is kept, since it tells whether the node is in the open list.
    node->linkWord = (node->linkWord & ~(NavQueryNode::kParentMask | NavQueryNode::kClosed)) |
        (uint32_t)m_NodePool->GetNodeIndex(current);
    node->ref = neighbour;
    node->cost = cost;
    node->total = total;
    // A node already in the open list only has its place corrected; pushing it again would enter
    // it twice.
    if (wasOpen)
        m_OpenList->Modify(node);
    else
    {
        node->linkWord |= NavQueryNode::kOpen;
        m_OpenList->Push(node);
    }
}

// Expands at most maxIterations nodes and keeps its state in the query, so a search can be spread
// over many calls. If the search is not in progress, the stored status is returned and
// doneIterations is not written.
NavMeshStatus NavMeshQuery::ContinuePathSearch(int maxIterations, int* doneIterations)
{
    if (!(m_SearchStatus & kNavMeshInProgress))
        return m_SearchStatus;
    // Tiles may have been removed since the last call, so both ends are checked again.
    if (!m_Mesh->IsPolygonRefValid(m_StartRef) || !m_Mesh->IsPolygonRefValid(m_EndRef))
    {
        m_SearchStatus = kNavMeshFailure;
        return kNavMeshFailure;
    }
    int iterations = 0;
    while (iterations < maxIterations && !m_OpenList->Empty())
    {
        ++iterations;
        NavQueryNode* current = m_OpenList->Pop();
        current->linkWord = (current->linkWord & ~NavQueryNode::kOpen) | NavQueryNode::kClosed;
        // The search ends when the end is taken from the open list, not when it is first reached,
        // because a cheaper way to it may still turn up before.
        if (current->ref == m_EndRef)
        {
            m_BestNode = current;
            m_SearchStatus = kNavMeshSuccess | (m_SearchStatus & kStatusDetailMask);
            if (doneIterations)
                *doneIterations = iterations;
            return m_SearchStatus;
        }
        const NavMeshTileSlot* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        if (NavMeshFailed(m_Mesh->ResolvePolygon(current->ref, &tile, &polygon)))
        {
            polygon = nullptr;
            // A run-time link has no polygon, but its reference still names a tile. Without even
            // that the node is stale and the search fails.
            tile = m_Mesh->GetTileByRef(current->ref);
            if (!tile)
            {
                m_SearchStatus = kNavMeshFailure;
                if (doneIterations)
                    *doneIterations = iterations;
                return kNavMeshFailure;
            }
        }
        const NavQueryNode* parent = m_NodePool->GetNodeAtIndex((int)current->GetParentIndex());
        const PolygonRef parentRef = parent ? parent->ref : 0;
        // A parent's tile must still be there; a parent that is a run-time link has no polygon
        // record to resolve (the node entered through a link goes on from the link).
        int linkSlot, linkNumber;
        if (parent && (!m_Mesh->GetTileByRef(parentRef) ||
                          (!m_Mesh->DecodeRuntimeLinkRef(parentRef, &linkSlot, &linkNumber) && !m_Mesh->IsPolygonRefValid(parentRef))))
        {
            m_SearchStatus = kNavMeshFailure;
            if (doneIterations)
                *doneIterations = iterations;
            return kNavMeshFailure;
        }
        // Worked out once for the node, as its links share the cost of the polygon or link being
        // left.
        const float currentCost = polygon ? GetResolvedPolygonCost(tile, polygon) : GetRuntimeLinkCost(m_Mesh->GetRuntimeOffMeshLink(current->ref));
        // The slot index comes from the tile's place in the mesh's slot array, so tile must point
        // into that array.
        const int slotIndex = (int)(tile - m_Mesh->GetTileSlots());
        for (const PolygonLink* l = m_Mesh->FirstRuntimeLink(slotIndex, current->ref); l; l = m_Mesh->NextRuntimeLink(slotIndex, l))
            ExpandNeighbour(tile, polygon, *l, parentRef, current, currentCost, true);
        // A run-time link has links only in the run-time chain, which was walked above.
        if (polygon)
            for (uint32_t i = polygon->firstLink; i != kNavMeshNullLink; i = tile->links[i].next)
                ExpandNeighbour(tile, polygon, tile->links[i], parentRef, current, currentCost, false);
    }
    // Nothing is left to expand and the end was not taken. This still counts as success; the
    // finishing call marks the result as partial.
    if (m_OpenList->Empty())
        m_SearchStatus = kNavMeshSuccess | (m_SearchStatus & kStatusDetailMask);
    if (doneIterations)
        *doneIterations = iterations;
    return m_SearchStatus;
}

// Writes the references from the search start to last. The parent links run the other way, so they
// are turned round in the nodes themselves, which saves a second buffer but destroys the search
// tree. maxPath must be at least 1, since the first reference is written before the count is
// tested.
NavMeshStatus NavMeshQuery::WriteChain(NavQueryNodePool* pool, NavQueryNode* last, PolygonRef* path, int* count, int maxPath,
    NavMeshStatus details)
{
    // Reverse the parent chain in place, so that each node names the next one towards last.
    NavQueryNode* previous = nullptr;
    NavQueryNode* node = last;
    while (node)
    {
        // Must be read before the next line overwrites the parent. For C with parent B and B with
        // parent A, the loop ends with previous at A, and A leads to B and B to C.
        NavQueryNode* next = pool->GetNodeAtIndex((int)node->GetParentIndex());
        node->linkWord = (node->linkWord & ~NavQueryNode::kParentMask) | (uint32_t)pool->GetNodeIndex(previous);
        previous = node;
        node = next;
    }
    int n = 0;
    for (node = previous; node; node = pool->GetNodeAtIndex((int)node->GetParentIndex()))
    {
        path[n++] = node->ref;
        // A short buffer keeps the part of the path next to the start. The flag is also set when
        // the chain fits exactly: three nodes with maxPath = 3 report it.
        if (n >= maxPath)
        {
            details |= kNavMeshBufferTooSmall;
            break;
        }
    }
    *count = n;
    return details;
}

// Gives out the path and ends the search. State is reset on success and failure alike, so a second
// call without a new InitPathSearch fails.
NavMeshStatus NavMeshQuery::FinishPathSearch(PolygonRef* path, int* count, int maxPath)
{
    *count = 0;
    // A search never started, or one that failed; an unfinished one gives its best path so far.
    if (NavMeshFailed(m_SearchStatus) || m_SearchStatus == 0 || (!m_BestNode && m_StartRef != m_EndRef) || maxPath <= 0)
    {
        ResetSearch();
        return kNavMeshFailure;
    }
    NavMeshStatus details = m_SearchStatus & kStatusDetailMask;
    if (m_StartRef == m_EndRef)
    {
        path[0] = m_StartRef;
        *count = 1;
        if (maxPath <= 1)
            details |= kNavMeshBufferTooSmall;
    }
    else
    {
        // The path leads only to the node with the smallest estimate.
        if (m_BestNode->ref != m_EndRef)
            details |= kNavMeshPartialResult;
        details = WriteChain(m_NodePool, m_BestNode, path, count, maxPath, details);
    }
    ResetSearch();
    return kNavMeshSuccess | details;
}

// Ends the search with a path to the furthest polygon of an existing path that the search has
// seen, instead of the node with the best estimate.
NavMeshStatus NavMeshQuery::FinishPartialPathSearch(const PolygonRef* existing, int existingCount, PolygonRef* path, int* count,
    int maxPath)
{
    *count = 0;
    if (existingCount <= 0 || maxPath <= 0)
        return kNavMeshFailure;
    if (NavMeshFailed(m_SearchStatus) || m_SearchStatus == 0)
    {
        ResetSearch();
        return kNavMeshFailure;
    }
    NavMeshStatus details = m_SearchStatus & kStatusDetailMask;
    if (m_StartRef == m_EndRef)
    {
        path[0] = m_StartRef;
        *count = 1;
    }
    else
    {
        NavQueryNode* node = nullptr;
        // Goes backwards from the end of the existing path. For A, B, C, D with D not yet seen it
        // stops at C, and the path written is the search's own way to C.
        for (int i = existingCount - 1; i >= 0 && !node; --i)
            node = m_NodePool->Find(existing[i]);
        if (!node)
            return kNavMeshFailure;
        details = WriteChain(m_NodePool, node, path, count, maxPath, details);
    }
    ResetSearch();
    return kNavMeshSuccess | details;
}

// Finds the portal between two linked places whose tiles are already resolved. A null polygon on
// either side means that this side is a run-time link, and the tile pointer must still be valid
// then.
NavMeshStatus NavMeshQuery::GetPortalInTiles(PolygonRef from, const NavMeshPolygon* fromPolygon, const NavMeshTileSlot* fromTile,
    PolygonRef to, const NavMeshPolygon* toPolygon, const NavMeshTileSlot* toTile, float* left, float* right) const
{
    if (!fromPolygon || !toPolygon)
    {
        // A run-time link: the portal is the link's landing point named by the connecting link.
        const int slotIndex = (int)(fromTile - m_Mesh->GetTileSlots());
        for (const PolygonLink* l = m_Mesh->FirstRuntimeLink(slotIndex, from); l; l = m_Mesh->NextRuntimeLink(slotIndex, l))
        {
            if (l->ref != to)
                continue;
            // The record belongs to the side without a polygon.
            const RuntimeOffMeshLink* record = m_Mesh->GetRuntimeOffMeshLink(fromPolygon ? to : from);
            if (!record)
                return kNavMeshFailure;
            Copy3(left, l->edge == 0 ? record->snappedStart : record->snappedEnd);
            Copy3(right, left);
            return kNavMeshSuccess;
        }
        return kNavMeshFailure;
    }
    for (uint32_t i = fromPolygon->firstLink; i != kNavMeshNullLink; i = fromTile->links[i].next)
        if (fromTile->links[i].ref == to)
            return PortalOfLink(fromTile, fromPolygon, fromTile->links[i], from, toTile, toPolygon, left, right);
    return kNavMeshFailure | kNavMeshInvalidParam;
}

// The portal of a link between two polygons: a single point, written to both outputs, when either
// is an off-mesh link, otherwise the shared edge or the part of it that the link covers.
NavMeshStatus PortalOfLink(const NavMeshTileSlot* fromTile, const NavMeshPolygon* fromPolygon, const PolygonLink& linkRecord,
    PolygonRef from, const NavMeshTileSlot* toTile, const NavMeshPolygon* toPolygon, float* left, float* right)
{
    const PolygonLink* link = &linkRecord;
    if (fromPolygon->GetKind() == kPolygonKindOffMeshLink)
    {
        // An off-mesh polygon has two vertices, and the lowest bit of the link's edge picks the
        // one where this link lands.
        const float* v = &fromTile->vertices[3 * fromPolygon->vertices[link->edge & 1]];
        Copy3(left, v);
        Copy3(right, v);
        return kNavMeshSuccess;
    }
    if (toPolygon->GetKind() == kPolygonKindOffMeshLink)
    {
        // On the way into an off-mesh polygon, its own link back to from tells which of its ends
        // is there. Without a link back there is no portal.
        for (uint32_t i = toPolygon->firstLink; i != kNavMeshNullLink; i = toTile->links[i].next)
        {
            if (toTile->links[i].ref == from)
            {
                const float* v = &toTile->vertices[3 * toPolygon->vertices[toTile->links[i].edge & 1]];
                Copy3(left, v);
                Copy3(right, v);
                return kNavMeshSuccess;
            }
        }
        return kNavMeshFailure | kNavMeshInvalidParam;
    }
    const int vc = fromPolygon->vertexCount;
    const float* v0 = &fromTile->vertices[3 * fromPolygon->vertices[link->edge % vc]];
    const float* v1 = &fromTile->vertices[3 * fromPolygon->vertices[(link->edge + 1) % vc]];
    Copy3(left, v0);
    Copy3(right, v1);
    // A link inside a tile or over the whole edge keeps both corners. Otherwise the portal bytes
    // are scaled by 1/255: units 51 and 102 cut the edge to its part from 0.2 to 0.4.
    if (link->side != kNavMeshNoSide && (link->portalMin != 0 || link->portalMax != 255))
    {
        const float s = std::fmax(link->portalMin * 0.003921569f, 0.0f);
        const float t = std::fmin(link->portalMax * 0.003921569f, 1.0f);
        for (int a = 0; a < 3; ++a)
        {
            left[a] = v0[a] + (v1[a] - v0[a]) * s;
            right[a] = v0[a] + (v1[a] - v0[a]) * t;
        }
    }
    return kNavMeshSuccess;
}

// Resolves both references and leaves the search to GetPortalInTiles. One that is no polygon but
// still names a tile is passed on as a run-time link with a null polygon. The kinds are optional
// and are written even if no portal is found.
NavMeshStatus NavMeshQuery::GetPortal(PolygonRef from, PolygonRef to, float* left, float* right, uint8_t* fromKind,
    uint8_t* toKind) const
{
    if (!m_Mesh)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const NavMeshTileSlot* fromTile = nullptr;
    const NavMeshTileSlot* toTile = nullptr;
    const NavMeshPolygon* fromPolygon = nullptr;
    const NavMeshPolygon* toPolygon = nullptr;
    if (NavMeshFailed(m_Mesh->ResolvePolygon(from, &fromTile, &fromPolygon)))
    {
        fromPolygon = nullptr;
        if (!(fromTile = m_Mesh->GetTileByRef(from)))
            return kNavMeshFailure | kNavMeshInvalidParam;
    }
    if (NavMeshFailed(m_Mesh->ResolvePolygon(to, &toTile, &toPolygon)))
    {
        toPolygon = nullptr;
        if (!(toTile = m_Mesh->GetTileByRef(to)))
            return kNavMeshFailure | kNavMeshInvalidParam;
    }
    if (fromKind)
        *fromKind = PolygonKind(fromPolygon);
    if (toKind)
        *toKind = PolygonKind(toPolygon);
    return GetPortalInTiles(from, fromPolygon, fromTile, to, toPolygon, toTile, left, right);
}

// Pulls a string through the portals of the path. The funnel runs from the apex to a left and a
// right portal point and narrows with each portal; when one side crosses the other, the crossed
// point becomes a corner and the new apex. Corner references name the polygon entered there, 0 for
// the end.
NavMeshStatus NavMeshQuery::StraightenPath(const float* startPos, const float* endPos, const PolygonRef* path, int pathCount,
    float* corners, uint8_t* flags, PolygonRef* cornerRefs, int* count, int maxCorners) const
{
    *count = 0;
    if (!m_Mesh || !path || pathCount <= 0 || path[0] == 0 || maxCorners <= 0)
        return kNavMeshFailure | kNavMeshInvalidParam;
    CornerWriter out = {corners, flags, cornerRefs, 0, maxCorners};
    out.Append(startPos, kCornerStart, path[0]);
    if (out.count >= maxCorners)
    {
        *count = out.count;
        return out.Done();
    }
    if (pathCount > 1)
    {
        // The funnel starts with both sides collapsed on the start, so the first portal opens it
        // on each side.
        float apex[3], portalLeft[3], portalRight[3];
        Copy3(apex, startPos);
        Copy3(portalLeft, startPos);
        Copy3(portalRight, startPos);
        // The path positions from which the apex and both side points come; after a corner the
        // walk resumes from there.
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        PolygonRef leftRef = path[0], rightRef = path[0];
        uint8_t leftKind = 0, rightKind = 0;
        for (int i = 0; i < pathCount; ++i)
        {
            float left[3], right[3];
            uint8_t toKind = 0;
            if (i + 1 < pathCount)
            {
                uint8_t fromKind;
                if (NavMeshFailed(GetPortal(path[i], path[i + 1], left, right, &fromKind, &toKind)))
                {
                    const NavMeshTileSlot* tile;
                    const NavMeshPolygon* polygon;
                    if (NavMeshFailed(m_Mesh->ResolvePolygon(path[i], &tile, &polygon)))
                    {
                        *count = out.count;
                        return kNavMeshFailure | kNavMeshInvalidParam;
                    }
                    // The path is broken after this polygon, so the corners end at the point of
                    // its boundary nearest to the end, marked as partial. There is room for it,
                    // since the walk stops as soon as Append fills the buffer.
                    float closest[3];
                    ::ClosestPointOnPolygonBoundary(polygon, endPos, tile, closest);
                    Copy3(&corners[3 * out.count], closest);
                    if (flags)
                        flags[out.count] = 0;
                    if (cornerRefs)
                        cornerRefs[out.count] = path[i];
                    ++out.count;
                    *count = out.count;
                    return kNavMeshSuccess | kNavMeshPartialResult | (out.count >= maxCorners ? kNavMeshBufferTooSmall : 0u);
                }
                if (i == 0)
                {
                    float t;
                    // A start within 0.001 of the first portal already stands on it, and such a
                    // portal would give the funnel no usable direction.
                    if (DistanceSqToSegmentXZ(apex, left, right, t) < 1.0000001e-6f)
                        continue;
                }
            }
            else
            {
                // After the last polygon the end serves as a portal without width, closing the
                // funnel.
                Copy3(left, endPos);
                Copy3(right, endPos);
                toKind = 0;
            }
            const PolygonRef nextRef = i + 1 < pathCount ? path[i + 1] : 0;

            // The right side moves only if the new point does not widen the funnel. A wider point
            // is ignored, and the old one still limits the way.
            if (TriangleArea2(apex, portalRight, right) <= 0.0f)
            {
                // Tighten while the funnel is still collapsed on this side or the new point has
                // not crossed the left side.
                if (SamePoint(apex, portalRight) || TriangleArea2(apex, portalLeft, right) > 0.0f)
                {
                    Copy3(portalRight, right);
                    rightRef = nextRef;
                    rightKind = toKind;
                    rightIndex = i;
                }
                else
                {
                    // The right side has crossed the left one, so the way bends round the left
                    // point, which becomes a corner. Its reference is 0 only when that point is
                    // the end itself.
                    Copy3(apex, portalLeft);
                    apexIndex = leftIndex;
                    const uint8_t flag = leftRef == 0 ? kCornerEnd : (leftKind == kPolygonKindOffMeshLink ? kCornerOffMeshLink : 0);
                    if (out.Append(apex, flag, leftRef))
                    {
                        *count = out.count;
                        return out.Done();
                    }
                    Copy3(portalLeft, apex);
                    Copy3(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    // Continues with the portal after the one that gave the corner, so portals
                    // already passed are looked at again from the new apex.
                    i = apexIndex;
                    continue;
                }
            }
            // The mirror case for the left side. From apex (0, 0) with the sides at (-1, 2) and
            // (1, 2), a portal from left (3, 4) to right (4, 4) leaves the right side alone, as
            // its area is 4. The left point gives 10 against the old left and 2 against the right
            // side, so it has crossed, and (1, 2) becomes the corner.
            if (TriangleArea2(apex, portalLeft, left) >= 0.0f)
            {
                if (SamePoint(apex, portalLeft) || TriangleArea2(apex, portalRight, left) < 0.0f)
                {
                    Copy3(portalLeft, left);
                    leftRef = nextRef;
                    leftKind = toKind;
                    leftIndex = i;
                }
                else
                {
                    Copy3(apex, portalRight);
                    apexIndex = rightIndex;
                    const uint8_t flag = rightRef == 0 ? kCornerEnd : (rightKind == kPolygonKindOffMeshLink ? kCornerOffMeshLink : 0);
                    if (out.Append(apex, flag, rightRef))
                    {
                        *count = out.count;
                        return out.Done();
                    }
                    Copy3(portalLeft, apex);
                    Copy3(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    if (out.count < maxCorners)
    {
        // The start was written above, so there is a last corner to compare. If it already lies at
        // the end it becomes the end corner instead of being doubled; with start and end together
        // one corner remains, flagged as the end.
        if (SamePoint(&corners[3 * (out.count - 1)], endPos))
        {
            Copy3(&corners[3 * (out.count - 1)], endPos);
            if (flags)
                flags[out.count - 1] = kCornerEnd;
            if (cornerRefs)
                cornerRefs[out.count - 1] = 0;
        }
        else
            out.Append(endPos, kCornerEnd, 0);
    }
    *count = out.count;
    return out.Done();
}
