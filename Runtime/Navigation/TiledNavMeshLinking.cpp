// Tile linking: internal edges, portals across tile borders and baked off-mesh links; and the
// in-tile searches that linking and the queries share. Tiles were checked when added, so their
// indices are used as they stand.
#include <cfloat>
#include <cmath>

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileWalk.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// Caps the portals one border edge can get toward one target tile; FindPortalNeighbours drops any
// further matches.
const int kMaxPortalNeighbours = 4;
// Sizes the stack array in FindNearestTilePolygon. When more polygons than this overlap the box,
// the nearest is chosen among the first 128 collected.
const int kMaxNearestCandidates = 128;

// The head of the tile's free link chain, or null when it ran out (the link is then not made).
uint32_t AllocateLink(NavMeshTileSlot* tile)
{
    const uint32_t index = tile->freeLinkIndex;
    if (index == kNavMeshNullLink)
        return kNavMeshNullLink;
    tile->freeLinkIndex = tile->links[index].next;
    return index;
}

// Takes a record from the tile's own pool and puts it at the head of the polygon's chain, so a
// chain reads in reverse order of the pushes. With the pool exhausted the polygon simply goes
// without this link, and the caller is not told.
void PushLink(NavMeshTileSlot* tile, int polygon, PolygonRef target, uint8_t edge, uint8_t side, uint8_t pmin, uint8_t pmax)
{
    const uint32_t index = AllocateLink(tile);
    if (index == kNavMeshNullLink)
        return;
    PolygonLink& link = tile->links[index];
    link.ref = target;
    link.edge = edge;
    link.side = side;
    link.portalMin = pmin;
    link.portalMax = pmax;
    NavMeshPolygon& poly = tile->polygons[polygon];
    link.next = poly.firstLink;
    poly.firstLink = index;
}

uint8_t PortalByte(float t)
{
    if (t > 1.0f)
        return 255;
    if (t > 0.0f)
        return (uint8_t)(t * 255.0f);
    return 0; // below 0, and a broken edge's NaN
}

// The edge's two ends ordered along the border's axis: (axis coordinate, height) each.
void BorderEndPoints(const float* va, const float* vb, int side, float* lo, float* hi)
{
    // Sides 0 and 4 are borders of constant x, so the edge runs along z; sides 2 and 6 are the
    // reverse. Odd sides are corners without an axis and give a zero-length span, which
    // FindPortalNeighbours then rejects.
    const int axis = (side == 0 || side == 4) ? 2 : ((side == 2 || side == 6) ? 0 : -1);
    if (axis < 0)
    {
        lo[0] = lo[1] = hi[0] = hi[1] = 0.0f;
        return;
    }
    if (va[axis] < vb[axis])
    {
        lo[0] = va[axis], lo[1] = va[1];
        hi[0] = vb[axis], hi[1] = vb[1];
    }
    else
    {
        lo[0] = vb[axis], lo[1] = vb[1];
        hi[0] = va[axis], hi[1] = va[1];
    }
}

// The coordinate shared by all points of a border on this side. Two edges can only meet when
// theirs agree.
float ConstantCoordinate(const float* v, int side)
{
    if (side == 0 || side == 4)
        return v[0];
    if (side == 2 || side == 6)
        return v[2];
    return 0.0f;
}

// Height of the edge at axis coordinate u, by linear interpolation. The two ends must differ along
// the axis, or this divides by zero; callers first make sure the spans overlap by a real width.
float LineHeight(const float* lo, const float* hi, float u)
{
    return lo[1] + (hi[1] - lo[1]) * (u - lo[0]) / (hi[0] - lo[0]);
}

}

// Rebuilds the polygon chains from nothing, so it must run before any other linking of the tile:
// links pushed earlier would drop out of their chains without returning to the free list.
void TiledNavMesh::LinkInternalEdges(NavMeshTileSlot* tile)
{
    const TileRef base = EncodeTileRef(tile);
    const NavMeshTileHeader* h = tile->header;
    for (int32_t i = 0; i < h->polygonCount; ++i)
        tile->polygons[i].firstLink = kNavMeshNullLink;
    for (int32_t i = 0; i < h->polygonCount; ++i)
    {
        const NavMeshPolygon& poly = tile->polygons[i];
        if (poly.GetKind() != kPolygonKindGround)
            continue;
        // Walks the edges backwards because PushLink prepends; the finished chain then lists them
        // in ascending order.
        for (int j = poly.vertexCount - 1; j >= 0; --j)
        {
            const uint16_t code = poly.neighbours[j];
            // Zero marks an edge with no neighbour, and codes with the external bit are left to
            // LinkExternalEdges.
            if (code == 0 || (code & kNavMeshExternalLink))
                continue;
            // Neighbour codes are one-based so that zero can mean none: code 8 leads to polygon 7.
            // The portal bytes stay 0 because the whole edge is shared.
            PushLink(tile, i, base | (PolygonRef)(code - 1), (uint8_t)j, kNavMeshNoSide, 0, 0);
        }
    }
}

// Makes links from tile to target only, stored in tile's pool; the caller runs it again with the
// tiles swapped for the way back. A side of -1 accepts border edges of every direction.
void TiledNavMesh::LinkExternalEdges(NavMeshTileSlot* tile, NavMeshTileSlot* target, int side)
{
    if (!tile->header || !target->header)
        return;
    for (int32_t i = 0; i < tile->header->polygonCount; ++i)
    {
        const int vc = tile->polygons[i].vertexCount;
        for (int j = 0; j < vc; ++j)
        {
            const uint16_t code = tile->polygons[i].neighbours[j];
            if (!(code & kNavMeshExternalLink))
                continue;
            // The low byte of an external code is the side of the tile that the edge lies on.
            const int dir = code & 0xFF;
            if (side != -1 && dir != side)
                continue;
            const float* va = &tile->vertices[3 * tile->polygons[i].vertices[j]];
            const float* vb = &tile->vertices[3 * tile->polygons[i].vertices[(j + 1) % vc]];
            PolygonRef refs[kMaxPortalNeighbours];
            float intervals[2 * kMaxPortalNeighbours];
            // The matching edge lies on the opposite side of the target: dir 6 becomes 10 & 7 = 2.
            const int found = FindPortalNeighbours(target, va, vb, (dir + 4) & 7, refs, intervals, kMaxPortalNeighbours);
            for (int k = 0; k < found; ++k)
            {
                uint8_t pmin = 0, pmax = 0;
                if (dir == 0 || dir == 4 || dir == 2 || dir == 6)
                {
                    const int axis = (dir == 0 || dir == 4) ? 2 : 0;
                    // Turns the shared interval from world coordinates into fractions along this
                    // edge, measured from va. For an edge from 8 down to 0 and an overlap of 2..6,
                    // t0 is 0.75 and t1 is 0.25; after the swap the bytes are 63 and 191.
                    float t0 = (intervals[2 * k] - va[axis]) / (vb[axis] - va[axis]);
                    float t1 = (intervals[2 * k + 1] - va[axis]) / (vb[axis] - va[axis]);
                    // An edge that runs against its axis yields the fractions in reverse, and
                    // portalMin must not exceed portalMax.
                    if (t0 > t1)
                    {
                        const float t = t0;
                        t0 = t1;
                        t1 = t;
                    }
                    pmin = PortalByte(t0);
                    pmax = PortalByte(t1);
                }
                PushLink(tile, i, refs[k], (uint8_t)j, (uint8_t)dir, pmin, pmax);
            }
        }
    }
}

// Tests the border edges of tile that face side against the edge va-vb and returns how many
// polygons share a stretch of it. Each result has its overlap in intervals as a low and a high
// axis coordinate, so intervals needs room for 2 * max floats.
int TiledNavMesh::FindPortalNeighbours(const NavMeshTileSlot* tile, const float* va, const float* vb, int side,
    PolygonRef* refs, float* intervals, int max) const
{
    if (!tile->header)
        return 0;
    float amin[2], amax[2];
    BorderEndPoints(va, vb, side, amin, amax);
    const float c = ConstantCoordinate(va, side);
    const TileRef base = EncodeTileRef(tile);
    const float climb = tile->header->agentClimb;
    // Compared with squared height gaps, which saves taking absolute values: a climb of 0.4 allows
    // a gap of 0.8, stored as 0.64.
    const float reach = (2.0f * climb) * (2.0f * climb);
    // Matches the whole code, so inner edges and edges on other sides fall out in one comparison.
    const uint16_t wanted = (uint16_t)(kNavMeshExternalLink | side);
    int count = 0;
    for (int32_t i = 0; i < tile->header->polygonCount; ++i)
    {
        const NavMeshPolygon& poly = tile->polygons[i];
        const int vc = poly.vertexCount;
        for (int j = 0; j < vc; ++j)
        {
            if (poly.neighbours[j] != wanted)
                continue;
            const float* vc0 = &tile->vertices[3 * poly.vertices[j]];
            const float* vd = &tile->vertices[3 * poly.vertices[(j + 1) % vc]];
            // Both edges must lie on the same border line, give or take 0.01.
            if (std::fabs(ConstantCoordinate(vc0, side) - c) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            BorderEndPoints(vc0, vd, side, bmin, bmax);
            // Pulls both spans in by 0.01 at each end, so edges that merely touch at a corner do
            // not count as neighbours. Spans 0..4 and 4..8 give lo 4.01 and hi 3.99 and are
            // rejected.
            const float lo = std::fmax(amin[0] + 0.01f, bmin[0] + 0.01f);
            const float hi = std::fmin(amax[0] - 0.01f, bmax[0] - 0.01f);
            // Written as a negation so that a NaN is rejected too. Passing it also means that both
            // spans have a real width, which LineHeight needs for its division.
            if (!(lo <= hi))
                continue;
            // The signed height differences at the two ends of the overlap.
            const float dlo = LineHeight(amin, amax, lo) - LineHeight(bmin, bmax, lo);
            const float dhi = LineHeight(amin, amax, hi) - LineHeight(bmin, bmax, hi);
            // Accepted when the edges cross within the overlap, shown by the opposite signs, or
            // when the gap at either end is within reach.
            if (!(dlo * dhi < 0.0f || dlo * dlo <= reach || dhi * dhi <= reach))
                continue;
            if (count < max)
            {
                refs[count] = base | (PolygonRef)i;
                // Stores the full overlap, without the 0.01 inset, so that the portal is not
                // narrowed by the tolerance.
                intervals[2 * count] = std::fmax(amin[0], bmin[0]);
                intervals[2 * count + 1] = std::fmin(amax[0], bmax[0]);
                ++count;
            }
            // One match per polygon is enough; its remaining edges are not looked at.
            break;
        }
    }
    return count;
}

// Takes out the links of tile that lead into target's slot and returns them to tile's free list.
// The target is recognised by slot index alone, so it must point into m_Slots.
void TiledNavMesh::UnlinkTileFrom(NavMeshTileSlot* tile, const NavMeshTileSlot* target)
{
    if (!tile->header)
        return;
    const uint32_t targetIndex = (uint32_t)(target - m_Slots);
    for (int32_t i = 0; i < tile->header->polygonCount; ++i)
    {
        NavMeshPolygon& poly = tile->polygons[i];
        uint32_t previous = kNavMeshNullLink;
        uint32_t index = poly.firstLink;
        while (index != kNavMeshNullLink)
        {
            PolygonLink& link = tile->links[index];
            // Read now, because link.next is overwritten when the record joins the free list.
            const uint32_t next = link.next;
            uint32_t salt, slotIndex, polygonIndex;
            DecodeRef(link.ref, salt, slotIndex, polygonIndex);
            // Links made inside one tile carry kNavMeshNoSide and stay; links between tiles carry
            // the side they cross.
            if (link.side != kNavMeshNoSide && slotIndex == targetIndex)
            {
                if (previous == kNavMeshNullLink)
                    poly.firstLink = next;
                else
                    tile->links[previous].next = next;
                link.next = tile->freeLinkIndex;
                tile->freeLinkIndex = index;
            }
            else
                previous = index;
            index = next;
        }
    }
}

// Connects baked links to the ground of their own tile. The start is always searched here, and the
// end only when it lies in the same tile.
void TiledNavMesh::LinkTileOffMeshLinks(NavMeshTileSlot* tile)
{
    const TileRef base = EncodeTileRef(tile);
    const NavMeshTileHeader* h = tile->header;
    const uint32_t polygonMask = (1u << m_PolygonBits) - 1;
    for (int32_t i = 0; i < h->offMeshLinkCount; ++i)
    {
        const TileOffMeshLink& record = tile->offMeshLinks[i];
        const int p = record.polygon;
        const float extents[3] = {record.radius, h->agentClimb, record.radius};
        for (int e = 0; e < 2; ++e)
        {
            if (e == 1 && record.side != kNavMeshNoSide)
                continue; // the end lies in another tile: linked when that tile meets this one
            const float* point = e == 0 ? record.start : record.end;
            // Seeded with the point itself, since FindNearestTilePolygon leaves it untouched when
            // nothing is found.
            float nearest[3] = {point[0], point[1], point[2]};
            const PolygonRef ref = FindNearestTilePolygon(tile, point, extents, nearest);
            const float dx = nearest[0] - point[0], dz = nearest[2] - point[2];
            // The search box is square and only selects candidates, so the horizontal distance is
            // checked against a circle. With radius 1, a landing 0.8 away on both x and z gives
            // 1.28 and is refused.
            if (ref == 0 || dx * dx + dz * dz > record.radius * record.radius)
            {
                // A link that cannot be entered at its start leads nowhere: it gets no links at all.
                if (e == 0)
                    break;
                continue;
            }
            // Moves the link polygon's own vertex onto the ground found; GetOffMeshLinkEndPoints
            // later reports these vertices.
            float* v = &tile->vertices[3 * tile->polygons[p].vertices[e]];
            v[0] = nearest[0], v[1] = nearest[1], v[2] = nearest[2];
            // From the link polygon to the ground. Edge 0 means the start and 1 the end, and
            // GetOffMeshLinkEndPoints relies on this to tell the direction of travel.
            PushLink(tile, p, ref, (uint8_t)e, kNavMeshNoSide, 0, 0);
            // The way from the ground onto the link exists at the start in any case, but at the
            // end only for links that work both ways.
            if (e == 0 || (record.flags & kOffMeshLinkBidirectional))
                PushLink(tile, (int)(ref & polygonMask), base | (PolygonRef)p, 0xFF, kNavMeshNoSide, 0, 0);
        }
    }
}

// Finishes the baked links that start in target and end in tile, where side is the direction from
// tile to target. For side 2, the records wanted are those whose end lies on side 6 of target.
void TiledNavMesh::LinkExternalOffMeshLinks(NavMeshTileSlot* tile, NavMeshTileSlot* target, uint8_t side)
{
    // Tiles at one column and row (side 0xFF) exchange no off-mesh links: a link whose end lies in
    // its own column has side 0xFF and is linked inside its own tile, and the opposite of 0xFF would
    // pick the records that end on side 3 of the other layer, which lie elsewhere.
    if (side == kNavMeshNoSide || !tile->header || !target->header)
        return;
    const uint8_t opposite = (uint8_t)((side + 4) & 7);
    const TileRef base = EncodeTileRef(target);
    const uint32_t polygonMask = (1u << m_PolygonBits) - 1;
    for (int32_t i = 0; i < target->header->offMeshLinkCount; ++i)
    {
        const TileOffMeshLink& record = target->offMeshLinks[i];
        if (record.side != opposite)
            continue;
        const float extents[3] = {record.radius, target->header->agentClimb, record.radius};
        float nearest[3];
        const PolygonRef ref = FindNearestTilePolygon(tile, record.end, extents, nearest);
        // Must come before the distance test, because nearest holds no value when nothing was
        // found.
        if (ref == 0)
            continue;
        const float dx = nearest[0] - record.end[0], dz = nearest[2] - record.end[2];
        if (dx * dx + dz * dz > record.radius * record.radius)
            continue;
        float* v = &target->vertices[3 * target->polygons[record.polygon].vertices[1]];
        v[0] = nearest[0], v[1] = nearest[1], v[2] = nearest[2];
        // Each link carries the side it crosses as seen from the tile that stores it, so
        // UnlinkTileFrom can remove both when the other tile goes.
        PushLink(target, record.polygon, ref, 1, opposite, 0, 0);
        if (record.flags & kOffMeshLinkBidirectional)
            PushLink(tile, (int)(ref & polygonMask), base | (PolygonRef)record.polygon, 0xFF, side, 0, 0);
    }
}

// Lists the ground that overlaps the box, up to max; further hits are dropped silently. The tree
// is used when the tile has one, otherwise each polygon is tested in turn.
int TiledNavMesh::CollectTilePolygons(const NavMeshTileSlot* tile, const float* qmin, const float* qmax,
    PolygonRef* refs, int max) const
{
    const NavMeshTileHeader* h = tile->header;
    const TileRef base = EncodeTileRef(tile);
    int count = 0;
    if (tile->boundsNodes)
    {
        NavMeshTileWalk::ForEachOverlappingLeaf(tile, qmin, qmax, [&](int32_t index) {
            if (count < max)
                refs[count++] = base | (PolygonRef)index;
        });
        return count;
    }
    for (int32_t i = 0; i < h->polygonCount; ++i)
    {
        const NavMeshPolygon& poly = tile->polygons[i];
        if (poly.GetKind() == kPolygonKindGround && count < max && NavMeshTileWalk::PolygonBoundsOverlap(tile, poly, qmin, qmax))
            refs[count++] = base | (PolygonRef)i;
    }
    return count;
}

// Leaves out at FLT_MAX when the polygon has no triangles to offer. FindNearestTilePolygon depends
// on this: the squared distance to such a point is never below its starting best.
void TiledNavMesh::ClosestPointOnTilePolygon(const NavMeshTileSlot* tile, int polygonIndex, const float* position, float* out) const
{
    const NavMeshPolygon& poly = tile->polygons[polygonIndex];
    out[0] = out[1] = out[2] = FLT_MAX;
    float best = FLT_MAX;
    const int vc = poly.vertexCount;
    // Off-mesh link polygons have no detail sub-mesh: they take the fan path, which gives nothing.
    if ((tile->header->flags & kNavMeshTileNoDetail) || poly.GetKind() != kPolygonKindGround)
    {
        if (vc < 3)
            return;
        const float* v0 = &tile->vertices[3 * poly.vertices[0]];
        // Splits the polygon into triangles around its first vertex: five vertices give 0-1-2,
        // 0-2-3 and 0-3-4.
        for (int k = 1; k + 1 < vc; ++k)
        {
            float candidate[3];
            ClosestPointOnTriangle(candidate, position, v0, &tile->vertices[3 * poly.vertices[k]],
                &tile->vertices[3 * poly.vertices[k + 1]]);
            const float d = DistanceSq3(candidate, position);
            if (d < best)
            {
                best = d;
                out[0] = candidate[0], out[1] = candidate[1], out[2] = candidate[2];
            }
        }
        return;
    }
    // Detail meshes are indexed in step with the polygons, and triangleBase is where this
    // polygon's triangles begin in the tile's shared array.
    const NavMeshDetailSubMesh& sub = tile->detailMeshes[polygonIndex];
    for (int t = 0; t < sub.triangleCount; ++t)
    {
        const NavMeshDetailTriangle& tri = tile->detailTriangles[sub.triangleBase + t];
        const float* v[3];
        GetDetailTriangleVertices(tile, poly, sub, tri, v);
        float candidate[3];
        ClosestPointOnTriangle(candidate, position, v[0], v[1], v[2]);
        const float d = DistanceSq3(candidate, position);
        if (d < best)
        {
            best = d;
            out[0] = candidate[0], out[1] = candidate[1], out[2] = candidate[2];
        }
    }
}

// Collects the polygons around center by their bounds, then measures the real distance to each.
// The point found may lie outside the box, because only bounds were tested against it, so callers
// check the distance themselves. Returns 0 and leaves nearest alone when nothing is found.
PolygonRef TiledNavMesh::FindNearestTilePolygon(const NavMeshTileSlot* tile, const float* center, const float* extents,
    float* nearest) const
{
    const float qmin[3] = {center[0] - extents[0], center[1] - extents[1], center[2] - extents[2]};
    const float qmax[3] = {center[0] + extents[0], center[1] + extents[1], center[2] + extents[2]};
    PolygonRef candidates[kMaxNearestCandidates];
    const int count = CollectTilePolygons(tile, qmin, qmax, candidates, kMaxNearestCandidates);
    if (count == 0)
        return 0;
    const uint32_t polygonMask = (1u << m_PolygonBits) - 1;
    PolygonRef bestRef = 0;
    float best = FLT_MAX;
    float bestPoint[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
    {
        float point[3];
        ClosestPointOnTilePolygon(tile, (int)(candidates[i] & polygonMask), center, point);
        const float d = DistanceSq3(point, center);
        // Strictly less, so of two equally near polygons the first one collected wins.
        if (d < best)
        {
            best = d;
            bestRef = candidates[i];
            bestPoint[0] = point[0], bestPoint[1] = point[1], bestPoint[2] = point[2];
        }
    }
    if (nearest && bestRef)
        nearest[0] = bestPoint[0], nearest[1] = bestPoint[1], nearest[2] = bestPoint[2];
    return bestRef;
}

// Joins a new tile to itself, then to other layers at its position, then to its eight neighbours.
// Links go one way, so each pair of tiles is handled in both directions.
void TiledNavMesh::LinkNewTile(NavMeshTileSlot* slot)
{
    // Has to be first, since it clears the chains that the later steps add to.
    LinkInternalEdges(slot);
    LinkTileOffMeshLinks(slot);
    const NavMeshTileHeader* h = slot->header;
    // One place more than the limit, because the lookup can return the new slot itself along with
    // the others.
    NavMeshTileSlot* found[kMaxTilesAtPosition + 1];
    int count = GetTilesAt(h->x, h->y, found, kMaxTilesAtPosition + 1);
    int others = 0;
    for (int i = 0; i < count && others < kMaxTilesAtPosition; ++i)
    {
        NavMeshTileSlot* other = found[i];
        if (other == slot)
            continue;
        ++others;
        LinkExternalEdges(slot, other, -1);
        LinkExternalEdges(other, slot, -1);
        LinkExternalOffMeshLinks(slot, other, kNavMeshNoSide);
        LinkExternalOffMeshLinks(other, slot, kNavMeshNoSide);
    }
    // Odd sides are the diagonal neighbours. They share no border edge, so there the edge calls
    // find nothing and only off-mesh links can result.
    for (int side = 0; side < 8; ++side)
    {
        count = GetNeighbourTilesAt(h->x, h->y, side, found, kMaxTilesAtPosition);
        for (int i = 0; i < count; ++i)
        {
            LinkExternalEdges(slot, found[i], side);
            LinkExternalEdges(found[i], slot, (side + 4) & 7);
            LinkExternalOffMeshLinks(slot, found[i], (uint8_t)side);
            LinkExternalOffMeshLinks(found[i], slot, (uint8_t)((side + 4) & 7));
        }
    }
}

// Removes the links that remaining tiles hold into this slot; the slot's own link records are not
// touched. The header must still be present, because its position is what finds the neighbours.
void TiledNavMesh::UnlinkRemovedTile(NavMeshTileSlot* slot)
{
    // The slot has left its position chain already: GetTilesAt finds only the others.
    const NavMeshTileHeader* h = slot->header;
    NavMeshTileSlot* found[kMaxTilesAtPosition];
    int count = GetTilesAt(h->x, h->y, found, kMaxTilesAtPosition);
    for (int i = 0; i < count; ++i)
        UnlinkTileFrom(found[i], slot);
    for (int side = 0; side < 8; ++side)
    {
        count = GetNeighbourTilesAt(h->x, h->y, side, found, kMaxTilesAtPosition);
        for (int i = 0; i < count; ++i)
            UnlinkTileFrom(found[i], slot);
    }
}
