// Ray casts over the surface and the local searches around one polygon: the closest wall, wall
// segments, nearby polygons and the constrained move. All work in the x-z plane.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// A walk over broken geometry could circle: no ray crosses more polygons than this.
const int kMaxRayPolygons = 8192;
// Capacity of the first-in first-out arrays that CollectNearbyPolygons and ConstrainedMove keep on
// the stack. Neither search fails when its array is full: polygons that find no place are just not
// expanded from.
const int kMaxLocalQueue = 48;
// The two sentinels of CollectWallSegments use the same array, so 14 link intervals fit beside
// them.
const int kMaxWallIntervals = 16;
const int kMaxMoveNeighbours = 8;

inline void Set3(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Scales x and z to unit length and leaves y alone. A zero vector stays zero, so an edge without
// length gives a zero normal and no division by zero.
void NormalizeXZ(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    if (length > 0.0f)
    {
        v[0] /= length;
        v[2] /= length;
    }
}

// Packs the polygon's indexed vertices into consecutive xyz triples, the layout the geometry
// helpers take. out must hold 3 * vertexCount floats; the callers size it with
// kNavMeshMaxPolygonVertices.
void GatherVertices(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, float* out)
{
    for (int i = 0; i < polygon->vertexCount; ++i)
        memcpy(&out[3 * i], &tile->vertices[3 * polygon->vertices[i]], 3 * sizeof(float));
}

// One shared bit between the polygon's flags and the mask is enough. The reference is resolved
// with the checked call, so one that no longer resolves counts as impassable.
bool PassesMask(const TiledNavMesh* mesh, PolygonRef ref, const NavMeshLayerFilter* filter)
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    return !NavMeshFailed(mesh->ResolvePolygon(ref, &tile, &polygon)) && (polygon->flags & filter->walkableMask) != 0;
}

// A reference that does not resolve also gives true, so RaycastCorridor skips both cases with one
// test.
bool IsOffMeshPolygon(const TiledNavMesh* mesh, PolygonRef ref)
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    return NavMeshFailed(mesh->ResolvePolygon(ref, &tile, &polygon)) || polygon->GetKind() == kPolygonKindOffMeshLink;
}

// FindClosestEdge has no use for node positions and keeps an edge index in the first float
// instead. The bits are copied, not converted, so the value may only be read back here and never
// as a coordinate.
int EdgeIndexOf(const NavQueryNode* node)
{
    int edge;
    memcpy(&edge, &node->position[0], sizeof(int));
    return edge;
}

void SetEdgeIndex(NavQueryNode* node, int edge) { memcpy(&node->position[0], &edge, sizeof(int)); }

// The parameter of the point of edge a-b nearest to p in x-z, clamped to the edge (0 when it has
// no length).
float EdgeParameterXZ(const float* p, const float* a, const float* b)
{
    const float ex = b[0] - a[0], ez = b[2] - a[2];
    const float lengthSq = ex * ex + ez * ez;
    if (lengthSq == 0.0f)
        return 0.0f;
    // Projects p on the edge and divides by the squared length. With a = (0, 0), b = (4, 0) and p
    // = (1, 3) in x-z this is 4 / 16 = 0.25, a quarter of the way from a.
    float t = ((p[0] - a[0]) * ex + (p[2] - a[2]) * ez) / lengthSq;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The stretch of a polygon edge that one link covers, in the 0 to 255 portal units of the links. A
// zero ref marks a sentinel.
struct WallInterval
{
    PolygonRef ref;
    // Signed 16 bits, because the sentinels reach from -1 to 256, beyond what a portal byte can
    // hold.
    int16_t tmin, tmax;
};

// Keeps the intervals ordered along the edge by inserting before the first one that starts at or
// after tmax. With [100, 255] stored, [0, 100] goes in front, since 100 > 100 is false.
// CollectWallSegments needs this order to find the gaps between neighbours in the array.
void InsertInterval(WallInterval* intervals, int& count, int16_t tmin, int16_t tmax, PolygonRef ref)
{
    if (count + 1 > kMaxWallIntervals)
        return;
    int at = 0;
    while (at < count && tmax > intervals[at].tmin)
        ++at;
    for (int i = count; i > at; --i)
        intervals[i] = intervals[i - 1];
    intervals[at] = {ref, tmin, tmax};
    ++count;
}

// Bounded output for CollectWallSegments. It carries the count and the status together, so the
// edge loop can go on emitting without testing for room itself.
struct SegmentWriter
{
    float* segments;
    PolygonRef* refs;
    int count;
    int max;
    NavMeshStatus status;

    void Emit(const float* va, const float* vb, float s, float e, PolygonRef ref)
    {
        // A full buffer sets the flag and drops the segment; those already written stay valid and
        // count stays at max.
        if (count >= max)
        {
            status |= kNavMeshBufferTooSmall;
            return;
        }
        // A segment takes six floats, its first point and then its second. s and e are fractions
        // of the edge from va to vb: portal units 51 and 102 come in as 0.2 and 0.4.
        float* seg = &segments[6 * count];
        for (int a = 0; a < 3; ++a)
        {
            seg[a] = va[a] + (vb[a] - va[a]) * s;
            seg[3 + a] = va[a] + (vb[a] - va[a]) * e;
        }
        if (refs)
            refs[count] = ref;
        ++count;
    }
};
}

// Walks from polygon to polygon: finds the edge through which the ray leaves, follows that edge's
// link and repeats until the end, a wall or a blocked polygon. A t of 1 means the end was reached,
// anything less is the fraction at the last crossing. t and hitFlags must not be null, the other
// outputs may be; invalid input leaves all of them untouched.
NavMeshStatus NavMeshQuery::Raycast(PolygonRef startRef, const float* start, const float* end, const NavMeshLayerFilter* filter,
    float* t, float* hitNormal, uint32_t* hitFlags, float* pathCost, float* hitHeight) const
{
    if (!m_Mesh || startRef == 0 || !m_Mesh->IsPolygonRefValid(startRef) || !IsFinite3(start) || !IsFinite3(end))
        return kNavMeshFailure | kNavMeshInvalidParam;
    *t = 0.0f;
    *hitFlags = 0;
    float cost = 0.0f;
    const float dx = end[0] - start[0], dz = end[2] - start[2];
    const float lengthSq = dx * dx + dz * dz;
    const float length = std::sqrt(lengthSq);
    float edgeA = 0.0f, edgeB = 0.0f;
    const NavMeshTileSlot* lastTile = nullptr;
    const NavMeshPolygon* lastPolygon = nullptr;
    PolygonRef current = startRef;
    for (int step = 0; current != 0 && step < kMaxRayPolygons; ++step)
    {
        const NavMeshTileSlot* tile;
        const NavMeshPolygon* polygon;
        m_Mesh->ResolvePolygonUnchecked(current, &tile, &polygon);
        // Tested on entry, while t still holds the crossing into this polygon, so the hit lies on
        // the shared edge. lastPolygon is not moved on and the height below comes from the last
        // walkable polygon. A blocked start polygon gives t = 0 and a zero normal, as no edge was
        // crossed yet.
        if ((polygon->flags & filter->walkableMask) == 0)
        {
            *hitFlags = polygon->flags;
            // Replaces the sum so far: a ray stopped by a blocked polygon reports FLT_MAX, while
            // one stopped at an edge without a link reports the cost up to it.
            cost = FLT_MAX;
            break;
        }
        // Assumes that the ray ends in this polygon; the length is cut back below when an exit
        // edge is found.
        float segment = (1.0f - *t) * length;
        float exitU = 1.0f;
        PolygonRef next = 0;
        const int n = polygon->vertexCount;
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            const float* pj = &tile->vertices[3 * polygon->vertices[j]];
            const float* pi = &tile->vertices[3 * polygon->vertices[i]];
            const float vjx = pj[0] - start[0], vjz = pj[2] - start[2];
            const float vix = pi[0] - start[0], viz = pi[2] - start[2];
            // The side of the ray line on which each edge end lies, scaled by the ray length. When
            // start and end coincide in x-z both values are 0 for each edge, none qualifies, and
            // the ray ends here with t = 1 without dividing by lengthSq.
            const float sj = vjx * -dz + vjz * dx;
            const float si = vix * -dz + viz * dx;
            // Only edges going from the positive to the negative side are exits; the entry edge
            // goes the other way. One end must be more than 0.0001 off the line, which rejects
            // edges lying along the ray and keeps the divisor sj - si above zero.
            if (!((sj > 0.0001f && si <= 0.0f) || (sj >= 0.0f && si < -0.0001f)))
                continue;
            // Interpolates the ends' projections on the ray to where the side value is zero. For a
            // ray from (0, 0) to (10, 0) and an edge from (4, 2) to (4, -1), sj = 20, si = -10 and
            // both projections are 40, so u = 1200 / 30 / 100 = 0.4.
            const float u = ((vix * dx + viz * dz) * sj - (vjx * dx + vjz * dz) * si) / (sj - si) / lengthSq;
            // On a tie, as when the ray goes through a corner, a later edge replaces one that had
            // no neighbour. Otherwise the ray could stop at a corner it can pass.
            if (u < exitU || (u == exitU && next == 0))
            {
                next = 0;
                for (uint32_t k = polygon->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
                {
                    if (tile->links[k].edge == j)
                    {
                        next = tile->links[k].ref;
                        break;
                    }
                }
                // Kept for the normal, which is built only after the loop. For the edge from (4,
                // 2) to (4, -1) edgeB is -3 and edgeA is 0, giving the normal (-1, 0, 0), back
                // into the polygon being left.
                edgeA = vjx - vix;
                edgeB = viz - vjz;
                segment = (u - *t) * length;
                exitU = u;
            }
        }
        // The x-z length travelled inside this polygon times the cost of its layer; climbing adds
        // nothing.
        cost += segment * filter->GetLayerCost(polygon->GetArea());
        lastTile = tile;
        lastPolygon = polygon;
        // An exit this close to the end counts as arrival. t is then set to exactly 1, which the
        // comparison for the normal below depends on.
        if (exitU > 0.9999f)
        {
            *t = 1.0f;
            break;
        }
        *t = exitU > 0.0f ? exitU : 0.0f;
        // A zero here ends the loop with t below 1: the ray hit an edge that leads nowhere, and
        // hitFlags stays 0.
        current = next;
    }
    if (hitNormal)
    {
        if (*t != 1.0f)
        {
            Set3(hitNormal, edgeB, 0.0f, edgeA);
            NormalizeXZ(hitNormal);
        }
        else
            Set3(hitNormal, 0.0f, 0.0f, 0.0f);
    }
    if (pathCost)
        *pathCost = cost;
    if (hitHeight && lastPolygon)
    {
        // The ray point is only used to look up the surface height, since a straight ray may run
        // above or below the polygon. If the lookup fails hitHeight keeps the caller's value.
        const float at[3] = {start[0] + (end[0] - start[0]) * *t, start[1] + (end[1] - start[1]) * *t,
            start[2] + (end[2] - start[2]) * *t};
        float h;
        if (!NavMeshFailed(GetPolygonHeightInTile(lastTile, lastPolygon, at, &h)))
            *hitHeight = h;
    }
    return kNavMeshSuccess;
}

// Follows the ray as Raycast does, but clips the whole segment against each polygon, records the
// polygons crossed and respects partial portals on tile borders. Reaching the end is reported as t
// = FLT_MAX, not 1. hitNormal must not be null, and hitPosition is written only when a wall is
// hit.
NavMeshStatus NavMeshQuery::RaycastCorridor(PolygonRef startRef, const float* start, const float* end,
    const NavMeshLayerFilter* filter, float* t, float* hitPosition, float* hitNormal, PolygonRef* visited, int* visitedCount,
    int maxVisited) const
{
    *t = 0.0f;
    int n = 0;
    if (!m_Mesh || startRef == 0 || !m_Mesh->IsPolygonRefValid(startRef) || !IsFinite3(start) || !IsFinite3(end))
    {
        if (visitedCount)
            *visitedCount = 0;
        return kNavMeshFailure | kNavMeshInvalidParam;
    }
    Set3(hitNormal, 0.0f, 0.0f, 0.0f);
    NavMeshStatus status = kNavMeshSuccess;
    PolygonRef current = startRef;
    for (int step = 0; current != 0 && step < kMaxRayPolygons; ++step)
    {
        const NavMeshTileSlot* tile;
        const NavMeshPolygon* polygon;
        m_Mesh->ResolvePolygonUnchecked(current, &tile, &polygon);
        float verts[3 * kNavMeshMaxPolygonVertices];
        GatherVertices(tile, polygon, verts);
        float tmin, tmax;
        int entryEdge, exitEdge;
        const bool crosses = ClipSegmentByPolygonXZ(start, end, verts, polygon->vertexCount, tmin, tmax, entryEdge, exitEdge);
        // No crossing but a named exit edge ends the walk, with t as the earlier polygons left it
        // and the normal still zero.
        if (!crosses && exitEdge != -1)
            break;
        // t may only grow, so a slightly smaller clip value from the next polygon cannot pull the
        // hit back.
        if (tmax > *t)
            *t = tmax;
        // A full list does not stop the walk: t and the hit stay exact, and visited holds the
        // first maxVisited polygons.
        if (n < maxVisited)
            visited[n++] = current;
        else
            status |= kNavMeshBufferTooSmall;
        if (exitEdge == -1)
        {
            *t = FLT_MAX;
            break;
        }
        PolygonRef next = 0;
        for (uint32_t k = polygon->firstLink; k != kNavMeshNullLink && next == 0; k = tile->links[k].next)
        {
            const PolygonLink& link = tile->links[k];
            // Blocked neighbours are refused before stepping in, so they act as walls. Off-mesh
            // polygons are passed over too, as a ray runs over the surface only.
            if (link.edge != exitEdge || link.ref == 0 || IsOffMeshPolygon(m_Mesh, link.ref) || !PassesMask(m_Mesh, link.ref, filter))
                continue;
            // Links inside a tile and links covering the whole edge need no test of where the ray
            // crosses.
            if (link.side == kNavMeshNoSide || (link.portalMin == 0 && link.portalMax == 255))
            {
                next = link.ref;
                break;
            }
            const float* va = &verts[3 * exitEdge];
            const float* vb = &verts[3 * ((exitEdge + 1) % polygon->vertexCount)];
            // The partial span is compared along one axis only, z for sides 0 and 4 and x for
            // sides 2 and 6. A partial link on another side is not crossed.
            int axis = -1;
            if (link.side == 0 || link.side == 4)
                axis = 2;
            else if (link.side == 2 || link.side == 6)
                axis = 0;
            if (axis < 0)
                continue;
            const float s = 1.0f / 255.0f;
            // Portal units turned into coordinates: for an edge from z = 0 to z = 10, units 51 and
            // 102 give 2 and 4, so a ray crossing at z = 3 passes. The edge may run either way,
            // hence the minimum and maximum in the test.
            const float lo = va[axis] + (vb[axis] - va[axis]) * (link.portalMin * s);
            const float hi = va[axis] + (vb[axis] - va[axis]) * (link.portalMax * s);
            const float at = start[axis] + (end[axis] - start[axis]) * tmax;
            if (at >= std::fmin(lo, hi) && at <= std::fmax(lo, hi))
                next = link.ref;
        }
        // No link on the exit edge lets the ray through at this point, so the edge is the wall.
        if (next == 0)
        {
            const float* a = &verts[3 * exitEdge];
            const float* b = &verts[3 * ((exitEdge + 1) % polygon->vertexCount)];
            Set3(hitNormal, b[2] - a[2], 0.0f, -(b[0] - a[0]));
            NormalizeXZ(hitNormal);
            for (int k = 0; k < 3; ++k)
                hitPosition[k] = start[k] + (end[k] - start[k]) * *t;
            // The height is taken from the wall edge, not from the ray. With a.y = 1, b.y = 3 and
            // a hit halfway along, y becomes 2; an edge without length gives the height of a.
            const float ex = b[0] - a[0], ez = b[2] - a[2];
            const float lengthSq = ex * ex + ez * ez;
            const float along = lengthSq > 0.0f ? ((hitPosition[0] - a[0]) * ex + (hitPosition[2] - a[2]) * ez) / lengthSq : 0.0f;
            hitPosition[1] = a[1] + (b[1] - a[1]) * along;
            break;
        }
        current = next;
    }
    if (visitedCount)
        *visitedCount = n;
    return status;
}

// Queues a polygon for FindClosestEdge, or lowers the distance of one still open. cost is the
// distance from the centre to the edge, not a sum along the way. Reference 0 is an ordinary key
// here: edges without a neighbour share a single node, which keeps the closest of them.
void NavMeshQuery::PushEdgeCandidate(PolygonRef ref, float cost, NavQueryNode* parent, int edge)
{
    NavQueryNode* node = m_NodePool->Find(ref);
    if (node)
    {
        if (!node->IsClosed() && cost < node->total)
        {
            node->total = cost;
            // The parent and the edge index must change together, because the index counts edges
            // of the parent's polygon.
            node->linkWord = (node->linkWord & ~NavQueryNode::kParentMask) | (uint32_t)m_NodePool->GetNodeIndex(parent);
            SetEdgeIndex(node, edge);
            m_OpenList->Modify(node);
        }
        return;
    }
    // With the pool exhausted the candidate is dropped and the search goes on with the others.
    node = m_NodePool->Get(ref);
    if (!node)
        return;
    node->cost = cost;
    node->total = cost;
    node->linkWord = (uint32_t)m_NodePool->GetNodeIndex(parent) | NavQueryNode::kOpen;
    SetEdgeIndex(node, edge);
    m_OpenList->Push(node);
}

// Best-first search outwards from startRef, always taking the queued edge nearest to the centre.
// The first one taken that leads to reference 0 or to a polygon outside the mask is the wall. It
// clears the node pool and open list that the path search also uses, so it must not run between
// InitPathSearch and the finishing call.
NavMeshStatus NavMeshQuery::FindClosestEdge(PolygonRef startRef, const float* center, const NavMeshLayerFilter* filter,
    uint32_t* hitFlags, float* hitNormal, float* hitPosition)
{
    if (!m_Mesh || !m_NodePool || !m_OpenList || startRef == 0 || !m_Mesh->IsPolygonRefValid(startRef) || !IsFinite3(center))
        return kNavMeshFailure;
    m_NodePool->Clear();
    m_OpenList->Clear();
    PushEdgeCandidate(startRef, 0.0f, nullptr, -1);
    while (!m_OpenList->Empty())
    {
        NavQueryNode* current = m_OpenList->Pop();
        current->linkWord = (current->linkWord & ~NavQueryNode::kOpen) | NavQueryNode::kClosed;
        const NavMeshTileSlot* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        bool hit = current->ref == 0;
        if (!hit)
        {
            m_Mesh->ResolvePolygonUnchecked(current->ref, &tile, &polygon);
            hit = (polygon->flags & filter->walkableMask) == 0;
        }
        if (hit)
        {
            // The wall edge belongs to the polygon from which the candidate was queued, so that
            // one is resolved again. A blocked start polygon has no parent and its edge is -1, and
            // ends in failure here.
            const NavQueryNode* parent = m_NodePool->GetNodeAtIndex((int)current->GetParentIndex());
            const NavMeshTileSlot* parentTile;
            const NavMeshPolygon* parentPolygon;
            const int edge = EdgeIndexOf(current);
            if (!parent || NavMeshFailed(m_Mesh->ResolvePolygon(parent->ref, &parentTile, &parentPolygon)) || edge < 0 ||
                edge >= parentPolygon->vertexCount)
                return kNavMeshFailure;
            const float* a = &parentTile->vertices[3 * parentPolygon->vertices[edge]];
            const float* b = &parentTile->vertices[3 * parentPolygon->vertices[(edge + 1) % parentPolygon->vertexCount]];
            const float t = EdgeParameterXZ(center, a, b);
            for (int k = 0; k < 3; ++k)
                hitPosition[k] = a[k] + (b[k] - a[k]) * t;
            Set3(hitNormal, b[2] - a[2], 0.0f, a[0] - b[0]);
            NormalizeXZ(hitNormal);
            *hitFlags = polygon ? polygon->flags : 0;
            return kNavMeshSuccess;
        }
        const int n = polygon->vertexCount;
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            // Stays 0 for an edge without a link. That zero is queued like a polygon and stands
            // for the outside of the mesh.
            PolygonRef neighbour = 0;
            for (uint32_t k = polygon->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
                if (tile->links[k].edge == j)
                    neighbour = tile->links[k].ref;
            const NavQueryNode* existing = m_NodePool->Find(neighbour);
            // Also keeps the search from going straight back to the polygon it came from, which is
            // closed already.
            if (existing && existing->IsClosed())
                continue;
            const float* a = &tile->vertices[3 * polygon->vertices[j]];
            const float* b = &tile->vertices[3 * polygon->vertices[i]];
            const float t = EdgeParameterXZ(center, a, b);
            const float p[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
            // The nearest point is chosen in x-z, but its distance includes height.
            PushEdgeCandidate(neighbour, std::sqrt(DistanceSq3(center, p)), current, j);
        }
    }
    return kNavMeshSuccess;
}

// Without segmentRefs only walls are written; with it the passages are written as well, each with
// the neighbour's reference, and walls carry 0. Edges on tile borders may be split into several
// segments by their links.
NavMeshStatus NavMeshQuery::CollectWallSegments(PolygonRef ref, const NavMeshLayerFilter* filter, float* segments,
    PolygonRef* segmentRefs, int* count, int max) const
{
    *count = 0;
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    SegmentWriter out = {segments, segmentRefs, 0, max, kNavMeshSuccess};
    const TileRef base = m_Mesh->EncodeTileRef(tile);
    const int n = polygon->vertexCount;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vj = &tile->vertices[3 * polygon->vertices[j]];
        const float* vi = &tile->vertices[3 * polygon->vertices[i]];
        // 0 means no neighbour, the external bit means links into other tiles, and any other value
        // is the index of a polygon in this tile plus one.
        const uint16_t code = polygon->neighbours[j];
        if (code & kNavMeshExternalLink)
        {
            WallInterval intervals[kMaxWallIntervals];
            int intervalCount = 0;
            for (uint32_t k = polygon->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
            {
                const PolygonLink& link = tile->links[k];
                if (link.edge == j && link.ref != 0 && PassesMask(m_Mesh, link.ref, filter))
                    InsertInterval(intervals, intervalCount, link.portalMin, link.portalMax, link.ref);
            }
            // Zero-reference intervals just outside both ends let the loop below find the gaps at
            // the edge's ends too. A single link over 64 to 128 leaves walls at 0 to 64 and 128 to
            // 255; with no link the whole edge is one wall.
            InsertInterval(intervals, intervalCount, -1, 0, 0);
            InsertInterval(intervals, intervalCount, 255, 256, 0);
            for (int k = 1; k < intervalCount; ++k)
            {
                if (segmentRefs && intervals[k].ref)
                    out.Emit(vj, vi, intervals[k].tmin / 255.0f, intervals[k].tmax / 255.0f, intervals[k].ref);
                if (intervals[k - 1].tmax != intervals[k].tmin)
                    out.Emit(vj, vi, intervals[k - 1].tmax / 255.0f, intervals[k].tmin / 255.0f, 0);
            }
            continue;
        }
        PolygonRef neighbour = code ? base | (PolygonRef)(code - 1) : 0;
        // When only walls are wanted, an inner edge to a passable neighbour is left out, and one
        // to a blocked neighbour is written as a wall.
        if (!segmentRefs)
        {
            if (neighbour && !PassesMask(m_Mesh, neighbour, filter))
                neighbour = 0;
            if (neighbour)
                continue;
        }
        out.Emit(vj, vi, 0.0f, 1.0f, neighbour);
    }
    *count = out.count;
    return out.status;
}

// Breadth-first search over links from startRef, entering a polygon when the portal to it lies
// within radius of center in x-z. parentRefs, if given, receives the polygon from which each one
// was reached, 0 for the start.
NavMeshStatus NavMeshQuery::CollectNearbyPolygons(PolygonRef startRef, const float* center, float radius,
    const NavMeshLayerFilter* filter, PolygonRef* refs, PolygonRef* parentRefs, int* count, int max)
{
    *count = 0;
    if (!m_Mesh || startRef == 0 || !m_Mesh->IsPolygonRefValid(startRef) || !IsFinite3(center))
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_SmallNodePool->Clear();
    NavQueryNode* startNode = m_SmallNodePool->Get(startRef);
    // Closed means seen here; nothing is reopened, as the search compares no costs.
    startNode->linkWord = NavQueryNode::kClosed;
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    if (max < 1)
        status |= kNavMeshBufferTooSmall;
    else
    {
        refs[n] = startRef;
        if (parentRefs)
            parentRefs[n] = 0;
        ++n;
    }
    const float radiusSq = radius * radius;
    NavQueryNode* queue[kMaxLocalQueue];
    int queued = 0;
    queue[queued++] = startNode;
    while (queued > 0)
    {
        NavQueryNode* current = queue[0];
        --queued;
        memmove(queue, queue + 1, sizeof(NavQueryNode*) * (size_t)queued);
        const NavMeshTileSlot* tile;
        const NavMeshPolygon* polygon;
        m_Mesh->ResolvePolygonUnchecked(current->ref, &tile, &polygon);
        for (uint32_t k = polygon->firstLink; k != kNavMeshNullLink; k = tile->links[k].next)
        {
            const PolygonRef target = tile->links[k].ref;
            if (target == 0)
                continue;
            NavQueryNode* node = m_SmallNodePool->Get(target);
            if (!node || node->IsClosed())
                continue;
            const NavMeshTileSlot* targetTile;
            const NavMeshPolygon* targetPolygon;
            if (NavMeshFailed(m_Mesh->ResolvePolygon(target, &targetTile, &targetPolygon)) ||
                targetPolygon->GetKind() == kPolygonKindOffMeshLink || (targetPolygon->flags & filter->walkableMask) == 0)
                continue;
            float left[3], right[3];
            if (NavMeshFailed(GetPortalInTiles(current->ref, polygon, tile, target, targetPolygon, targetTile, left, right)))
                continue;
            float tseg;
            // The portal is measured, not the polygon, so a large neighbour counts as soon as its
            // entrance is in range. One refused here is not marked and may still be entered
            // through another portal.
            if (DistanceSqToSegmentXZ(center, left, right, tseg) > radiusSq)
                continue;
            // Marked before the overlap test, so a polygon refused as overlapping is not tried
            // again from another side.
            node->linkWord = NavQueryNode::kClosed | (uint32_t)m_SmallNodePool->GetNodeIndex(current);
            // Polygons of another layer over the ones found are left out.
            float targetVerts[3 * kNavMeshMaxPolygonVertices];
            GatherVertices(targetTile, targetPolygon, targetVerts);
            bool overlaps = false;
            for (int r = 0; r < n && !overlaps; ++r)
            {
                // Polygons linked directly to the current one are its neighbours on the same
                // surface and are not tested.
                bool connected = false;
                for (uint32_t q = polygon->firstLink; q != kNavMeshNullLink; q = tile->links[q].next)
                    if (tile->links[q].ref == refs[r])
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const NavMeshTileSlot* otherTile;
                const NavMeshPolygon* otherPolygon;
                m_Mesh->ResolvePolygonUnchecked(refs[r], &otherTile, &otherPolygon);
                float otherVerts[3 * kNavMeshMaxPolygonVertices];
                GatherVertices(otherTile, otherPolygon, otherVerts);
                overlaps = DoConvexPolygonsOverlapXZ(targetVerts, targetPolygon->vertexCount, otherVerts, otherPolygon->vertexCount);
            }
            if (overlaps)
                continue;
            if (n < max)
            {
                refs[n] = target;
                if (parentRefs)
                    parentRefs[n] = current->ref;
                ++n;
            }
            else
                status |= kNavMeshBufferTooSmall;
            // With a full queue the polygon is still reported, but the search does not go on from
            // it.
            if (queued < kMaxLocalQueue)
                queue[queued++] = node;
        }
    }
    *count = n;
    return status;
}

// Moves from start towards end without leaving the passable polygons. A breadth-first search looks
// for the polygon holding end; failing that, the result is the point nearest to end on the edges
// of the polygons searched. visited receives the chain from startRef to the polygon of the result,
// which is not written on failure.
NavMeshStatus NavMeshQuery::ConstrainedMove(PolygonRef startRef, const float* start, const float* end,
    const NavMeshLayerFilter* filter, float* result, PolygonRef* visited, int* visitedCount, int maxVisited)
{
    *visitedCount = 0;
    if (!m_Mesh || startRef == 0 || !m_Mesh->IsPolygonRefValid(startRef) || !IsFinite3(start) || !IsFinite3(end))
        return kNavMeshFailure | kNavMeshInvalidParam;
    if (!PassesMask(m_Mesh, startRef, filter))
        return kNavMeshFailure;
    m_SmallNodePool->Clear();
    NavQueryNode* startNode = m_SmallNodePool->Get(startRef);
    startNode->cost = 0.0f;
    startNode->total = 0.0f;
    startNode->linkWord = NavQueryNode::kClosed;
    // The search stays within a circle around the middle of the move. A move from x = 0 to x = 4
    // gives centre 2 and radius 2.001, so a wall is not bypassed by a long detour; the small
    // margin keeps portals at the very ends in reach.
    const float circle[3] = {(start[0] + end[0]) * 0.5f, (start[1] + end[1]) * 0.5f, (start[2] + end[2]) * 0.5f};
    const float reach = std::sqrt(DistanceSq3(start, end)) * 0.5f + 0.001f;
    const float radiusSq = reach * reach;
    float bestPoint[3] = {start[0], start[1], start[2]};
    float bestDistance = FLT_MAX;
    NavQueryNode* bestNode = nullptr;
    NavQueryNode* queue[kMaxLocalQueue];
    int queued = 0;
    queue[queued++] = startNode;
    while (queued > 0)
    {
        NavQueryNode* current = queue[0];
        --queued;
        memmove(queue, queue + 1, sizeof(NavQueryNode*) * (size_t)queued);
        const NavMeshTileSlot* tile;
        const NavMeshPolygon* polygon;
        m_Mesh->ResolvePolygonUnchecked(current->ref, &tile, &polygon);
        float verts[3 * kNavMeshMaxPolygonVertices];
        GatherVertices(tile, polygon, verts);
        const int n = polygon->vertexCount;
        if (IsPointInConvexPolygonXZ(end, verts, n))
        {
            bestNode = current;
            // The result is end itself, including its height, which is not fitted to the surface.
            memcpy(bestPoint, end, sizeof(bestPoint));
            break;
        }
        const TileRef base = m_Mesh->EncodeTileRef(tile);
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            PolygonRef neighbours[kMaxMoveNeighbours];
            int neighbourCount = 0;
            const uint16_t code = polygon->neighbours[j];
            if (code & kNavMeshExternalLink)
            {
                for (uint32_t k = polygon->firstLink; k != kNavMeshNullLink && neighbourCount < kMaxMoveNeighbours;
                     k = tile->links[k].next)
                {
                    const PolygonLink& link = tile->links[k];
                    if (link.edge == j && link.ref != 0 && PassesMask(m_Mesh, link.ref, filter))
                        neighbours[neighbourCount++] = link.ref;
                }
            }
            else if (code != 0)
            {
                const PolygonRef inner = base | (PolygonRef)(code - 1);
                if (PassesMask(m_Mesh, inner, filter))
                    neighbours[neighbourCount++] = inner;
            }
            const float* vj = &verts[3 * j];
            const float* vi = &verts[3 * i];
            float tseg;
            const float distance = DistanceSqToSegmentXZ(end, vj, vi, tseg);
            // A strict comparison, so of equally near edges the one found first is kept, which
            // lies fewer steps from the start.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                for (int a = 0; a < 3; ++a)
                    bestPoint[a] = vj[a] + (vi[a] - vj[a]) * tseg;
                bestNode = current;
            }
            for (int k = 0; k < neighbourCount; ++k)
            {
                NavQueryNode* node = m_SmallNodePool->Get(neighbours[k]);
                if (!node || node->IsClosed())
                    continue;
                if (DistanceSqToSegmentXZ(circle, vj, vi, tseg) > radiusSq)
                    continue;
                // Checked before the node is marked, so a polygon that finds the queue full can
                // still be entered later through another edge.
                if (queued >= kMaxLocalQueue)
                    continue;
                node->linkWord = NavQueryNode::kClosed | (uint32_t)m_SmallNodePool->GetNodeIndex(current);
                queue[queued++] = node;
            }
        }
    }
    NavMeshStatus status = kNavMeshSuccess;
    // WriteChain turns the parent links round in the pool, so it may only run once the search is
    // over.
    if (bestNode && maxVisited > 0)
        status = kNavMeshSuccess | WriteChain(m_SmallNodePool, bestNode, visited, visitedCount, maxVisited, 0);
    memcpy(result, bestPoint, sizeof(bestPoint));
    return status;
}
