// Point, polygon and height queries: the nearest passable polygon in a box (the centre's cell
// first, the box shrinking as better polygons turn up), polygons in a box, closest points, and
// heights from the height provider, the detail triangles or the polygon's fan.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/HeightProvider.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshTileWalk.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{


// The cell range of a box, cut to the cells that hold tiles when it is wider than there are slots:
// a far-reaching box then costs no more than a walk over the slots.
void BoxCellRange(const TiledNavMesh& mesh, const float* bmin, const float* bmax, int& x0, int& y0, int& x1, int& y1)
{
    mesh.ComputeTileCoordinates(bmin, &x0, &y0);
    mesh.ComputeTileCoordinates(bmax, &x1, &y1);
    // Widths up to 2^32 each: their product is compared without forming it.
    const int64_t width = (int64_t)x1 - x0 + 1, depth = (int64_t)y1 - y0 + 1;
    const int64_t slots = mesh.GetMaxTiles();
    // Dividing the slots by the width keeps the test free of overflow. With 100 slots, a box 20
    // cells wide and 5 deep passes, as 5 <= 100 / 20, and keeps its range; at a depth of 6 it
    // would span 120 cells, so the tiles' own extent is used to cut it. The width is at least 1 by
    // the time it divides.
    if (width <= 0 || depth <= 0 || (width <= slots && depth <= slots / width))
        return;
    // The extent starts inverted, so a mesh in which no slot has a header leaves x0 above x1 and
    // y0 above y1, and the callers' loops run zero times.
    int tx0 = INT32_MAX, ty0 = INT32_MAX, tx1 = INT32_MIN, ty1 = INT32_MIN;
    for (int i = 0; i < mesh.GetMaxTiles(); ++i)
    {
        const NavMeshTileHeader* h = mesh.GetTile(i)->header;
        if (!h)
            continue;
        tx0 = h->x < tx0 ? h->x : tx0;
        ty0 = h->y < ty0 ? h->y : ty0;
        tx1 = h->x > tx1 ? h->x : tx1;
        ty1 = h->y > ty1 ? h->y : ty1;
    }
    // Intersects the two ranges. Cells dropped here lie outside the extent of the occupied ones,
    // so no tile is lost.
    x0 = x0 > tx0 ? x0 : tx0;
    y0 = y0 > ty0 ? y0 : ty0;
    x1 = x1 < tx1 ? x1 : tx1;
    y1 = y1 < ty1 ? y1 : ty1;
}

// State of one nearest-polygon search. The caller fills center, nearest, the box, filter and query
// before Run, and query must already have a mesh because it is dereferenced unchecked. Visiting a
// tile updates the best result and then the box, so each tile is searched with the reach left by
// those before it.
struct NearestPolygonSearch
{
    float center[3];
    // Starts as the centre, which is therefore what remains when no polygon is found.
    float nearest[3];
    float boxMin[3];
    float boxMax[3];
    // Squared, so candidates are compared without a root; ShrinkBox takes the root once per tile.
    // Meaningful as a reach only when bestRef is not 0.
    float bestDistanceSq = FLT_MAX;
    PolygonRef bestRef = 0;
    const NavMeshLayerFilter* filter;
    const NavMeshQuery* query;

    void VisitPolygon(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, PolygonRef ref)
    {
        float p[3];
        query->ClosestPointInPolygon(tile, polygon, ref, center, p);
        const float d = DistanceSq3(p, center);
        // The strict comparison keeps the first polygon visited on equal distances, so the
        // visiting order decides ties. Distance, ref and point have to change together.
        if (d < bestDistanceSq)
        {
            bestDistanceSq = d;
            bestRef = ref;
            memcpy(nearest, p, sizeof(p));
        }
    }

    void ShrinkBox()
    {
        const float reach = std::sqrt(bestDistanceSq);
        for (int a = 0; a < 3; ++a)
        {
            // Intersecting with the old box means it can only get smaller. With the centre at x =
            // 10 and an extent of 4 the box spans 6 to 14; a best squared distance of 2.25 gives a
            // reach of 1.5 and narrows it to 8.5 to 11.5.
            boxMin[a] = std::fmax(boxMin[a], center[a] - reach);
            boxMax[a] = std::fmin(boxMax[a], center[a] + reach);
        }
    }

    void VisitTile(const NavMeshTileSlot* tile)
    {
        const TiledNavMesh& mesh = *query->GetMesh();
        // The base ref carries the tile's part; a polygon's index is ORed into it to form the full
        // ref.
        const TileRef base = mesh.EncodeTileRef(tile);
        if (tile->boundsNodes)
        {
            // The walk is handed the box arrays themselves, so they are left alone until it ends;
            // the shrinking waits for the end of the tile.
            NavMeshTileWalk::ForEachOverlappingLeaf(tile, boxMin, boxMax, [&](int32_t index) {
                const NavMeshPolygon* polygon = &tile->polygons[index];
                if (polygon->flags & filter->walkableMask)
                    VisitPolygon(tile, polygon, base | (PolygonRef)index);
            });
        }
        else
        {
            for (int32_t i = 0; i < tile->header->polygonCount; ++i)
            {
                const NavMeshPolygon* polygon = &tile->polygons[i];
                if (polygon->GetKind() == kPolygonKindGround && (polygon->flags & filter->walkableMask))
                    VisitPolygon(tile, polygon, base | (PolygonRef)i);
            }
        }
        // Without a hit the best distance is still FLT_MAX and says nothing about reach, so the
        // box keeps its size.
        if (bestRef)
            ShrinkBox();
    }

    void VisitCell(int x, int y)
    {
        NavMeshTileSlot* tiles[kMaxTilesAtPosition];
        const int count = query->GetMesh()->GetTilesAt(x, y, tiles, kMaxTilesAtPosition);
        for (int i = 0; i < count; ++i)
            VisitTile(tiles[i]);
    }

    void Run()
    {
        const TiledNavMesh& mesh = *query->GetMesh();
        int cx, cy;
        mesh.ComputeTileCoordinates(center, &cx, &cy);
        // Searched before the cell range is computed: a hit here has already shrunk the box, so
        // the range below may cover far fewer cells, often just this one.
        VisitCell(cx, cy);
        int x0, y0, x1, y1;
        // The range is fixed from here on. Later hits still shrink the box, which cuts the tree
        // walk in the remaining tiles but not the number of cells visited.
        BoxCellRange(mesh, boxMin, boxMax, x0, y0, x1, y1);
        if (x0 == cx && x1 == cx && y0 == cy && y1 == cy)
            return;
        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                // The centre's cell has been searched already.
                if (x != cx || y != cy)
                    VisitCell(x, y);
                // Leaves before ++x could overflow: with x1 at INT32_MAX the condition x <= x1
                // would never turn false. The outer loop guards y the same way.
                if (x == INT32_MAX)
                    break;
            }
            if (y == INT32_MAX)
                break;
        }
    }
};
}

// Works in the XZ plane on a local copy of the vertices. Either the position itself comes back, or
// the nearest point on the nearest edge, with y interpolated along that edge.
void ClosestPointOnPolygonBoundary(const NavMeshPolygon* polygon, const float* position, const NavMeshTileSlot* tile,
    float* point)
{
    float verts[3 * kNavMeshMaxPolygonVertices];
    float distances[kNavMeshMaxPolygonVertices], parameters[kNavMeshMaxPolygonVertices];
    const int n = polygon->vertexCount;
    for (int i = 0; i < n; ++i)
        memcpy(&verts[3 * i], &tile->vertices[3 * polygon->vertices[i]], 3 * sizeof(float));
    // The position is returned whole, its own y included, so a caller that wants the surface
    // height must look it up afterwards. Otherwise the call has filled one distance and one
    // parameter per edge.
    if (PolygonEdgeDistancesXZ(position, verts, n, distances, parameters))
    {
        memcpy(point, position, 3 * sizeof(float));
        return;
    }
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (distances[i] < distances[best])
            best = i;
    const float* va = &verts[3 * best];
    // Edge i runs from vertex i to the next one, and the modulo closes the ring: with 4 vertices,
    // edge 3 joins vertices 3 and 0. A parameter of 0.25 on an edge from x = 0 to x = 8 gives x =
    // 2.
    const float* vb = &verts[3 * ((best + 1) % n)];
    const float t = parameters[best];
    for (int a = 0; a < 3; ++a)
        point[a] = va[a] + (vb[a] - va[a]) * t;
}

// Reports through the outputs alone: a ref of 0 means bad input or nothing found. On bad input
// nearest is left unwritten; on an empty search it receives the centre. ref is required, nearest
// may be null.
void NavMeshQuery::LocateNearestPolygon(const float* center, const float* extents, const NavMeshLayerFilter* filter,
    PolygonRef* ref, float* nearest) const
{
    *ref = 0;
    if (!m_Mesh || !IsFinite3(center) || !IsFinite3(extents))
        return;
    NearestPolygonSearch search;
    for (int a = 0; a < 3; ++a)
    {
        search.center[a] = center[a];
        search.nearest[a] = center[a];
        search.boxMin[a] = center[a] - extents[a];
        search.boxMax[a] = center[a] + extents[a];
    }
    search.filter = filter;
    search.query = this;
    search.Run();
    *ref = search.bestRef;
    if (nearest)
        memcpy(nearest, search.nearest, sizeof(search.nearest));
}

// Writes at most max refs from one tile and returns how many. Callers pass the free part of their
// buffer.
int NavMeshQuery::CollectTilePolygonsInBox(const NavMeshTileSlot* tile, const float* qmin, const float* qmax,
    const NavMeshLayerFilter* filter, PolygonRef* refs, int max) const
{
    const TileRef base = m_Mesh->EncodeTileRef(tile);
    int count = 0;
    if (tile->boundsNodes)
    {
        NavMeshTileWalk::ForEachOverlappingLeaf(tile, qmin, qmax, [&](int32_t index) {
            // The callback has no way to end the walk, so once the buffer is full the remaining
            // leaves are visited and ignored. The plain loop below stops by itself.
            if (count < max && (tile->polygons[index].flags & filter->walkableMask))
                refs[count++] = base | (PolygonRef)index;
        });
        return count;
    }
    for (int32_t i = 0; i < tile->header->polygonCount && count < max; ++i)
    {
        const NavMeshPolygon& poly = tile->polygons[i];
        // Without a tree the box test is made here for each polygon, after the cheaper kind and
        // flag tests.
        if (poly.GetKind() == kPolygonKindGround && (poly.flags & filter->walkableMask) &&
            NavMeshTileWalk::PolygonBoundsOverlap(tile, poly, qmin, qmax))
            refs[count++] = base | (PolygonRef)i;
    }
    return count;
}

NavMeshStatus NavMeshQuery::CollectPolygonsInBox(const float* center, const float* extents, const NavMeshLayerFilter* filter,
    PolygonRef* refs, int* count, int max) const
{
    *count = 0;
    if (!m_Mesh || !IsFinite3(center) || !IsFinite3(extents) || max < 0)
        return kNavMeshFailure | kNavMeshInvalidParam;
    float bmin[3], bmax[3];
    for (int a = 0; a < 3; ++a)
    {
        bmin[a] = center[a] - extents[a];
        bmax[a] = center[a] + extents[a];
    }
    int x0, y0, x1, y1;
    BoxCellRange(*m_Mesh, bmin, bmax, x0, y0, x1, y1);
    int n = 0;
    NavMeshTileSlot* tiles[kMaxTilesAtPosition];
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            const int found = m_Mesh->GetTilesAt(x, y, tiles, kMaxTilesAtPosition);
            for (int i = 0; i < found; ++i)
            {
                // Each tile appends behind the refs already found, with only the remaining room as
                // its limit.
                n += CollectTilePolygonsInBox(tiles[i], bmin, bmax, filter, refs + n, max - n);
                // The flag says that the buffer is full, not that something was left out: with max
                // 8, exactly 8 matches also return it. A max of 0 returns it at the first tile
                // found.
                if (n >= max)
                {
                    *count = n;
                    return kNavMeshSuccess | kNavMeshBufferTooSmall;
                }
            }
            if (x == INT32_MAX)
                break;
        }
        if (y == INT32_MAX)
            break;
    }
    *count = n;
    return kNavMeshSuccess;
}

// Two steps: clamp to the polygon in XZ, then replace y by the surface height at the clamped
// point. The height must be sampled at point, not position, since position may lie outside the
// polygon. If no height is found, point keeps the y from the first step.
void NavMeshQuery::ClosestPointInPolygon(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, PolygonRef ref,
    const float* position, float* point) const
{
    ::ClosestPointOnPolygonBoundary(polygon, position, tile, point);
    float height;
    if (m_Mesh->IsPolygonRefValid(ref) && !NavMeshFailed(GetPolygonHeightInTile(tile, polygon, point, &height)))
    {
        point[1] = height;
        return;
    }
    // GetDetailHeight fails for tiles with this flag, so without a height provider this is where
    // their ground polygons get a height. The fan shares vertex 0: five vertices give the
    // triangles 0-1-2, 0-2-3 and 0-3-4, and the first one that yields a height wins.
    if (tile->header->flags & kNavMeshTileNoDetail)
    {
        const float* v0 = &tile->vertices[3 * polygon->vertices[0]];
        for (int k = 2; k < polygon->vertexCount; ++k)
        {
            if (HeightOnTriangle(point, v0, &tile->vertices[3 * polygon->vertices[k - 1]],
                    &tile->vertices[3 * polygon->vertices[k]], height))
            {
                point[1] = height;
                return;
            }
        }
    }
}

NavMeshStatus NavMeshQuery::ClosestPointToPolygon(PolygonRef ref, const float* position, float* point) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    if (polygon->GetKind() == kPolygonKindOffMeshLink)
    {
        const float* v0 = &tile->vertices[3 * polygon->vertices[0]];
        const float* v1 = &tile->vertices[3 * polygon->vertices[1]];
        // A link is reached only at its ends, so no point between them is returned. Equal
        // distances pick the second end.
        memcpy(point, DistanceSq3(position, v0) < DistanceSq3(position, v1) ? v0 : v1, 3 * sizeof(float));
        return kNavMeshSuccess;
    }
    ClosestPointInPolygon(tile, polygon, ref, position, point);
    return kNavMeshSuccess;
}

// Unlike ClosestPointToPolygon, this looks up no surface height: y is that of the position or of
// the edge.
NavMeshStatus NavMeshQuery::ClosestPointOnPolygonBoundary(PolygonRef ref, const float* position, float* point) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    ::ClosestPointOnPolygonBoundary(polygon, position, tile, point);
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::GetPolygonHeight(PolygonRef ref, const float* position, float* height) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    return GetPolygonHeightInTile(tile, polygon, position, height);
}

NavMeshStatus NavMeshQuery::GetPolygonHeightInTile(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon,
    const float* position, float* height) const
{
    if (polygon->GetKind() != kPolygonKindOffMeshLink)
    {
        // A provider replaces the detail triangles altogether. Its status is returned as it is,
        // with no second try on the detail mesh when it fails.
        if (m_HeightProvider)
            return m_HeightProvider->GetPolygonHeight(tile, polygon, position, height);
        return GetDetailHeight(tile, polygon, position, height);
    }
    if (!height)
        return kNavMeshSuccess;
    const float* v0 = &tile->vertices[3 * polygon->vertices[0]];
    const float* v1 = &tile->vertices[3 * polygon->vertices[1]];
    // The height is weighted by the 3D distances to both ends, so the position need not lie on the
    // link. With ends at heights 2 and 6 and distances of 1 and 3, the result is 2 + 4 * 1 / 4 =
    // 3.
    const float d0 = std::sqrt(DistanceSq3(position, v0));
    const float d1 = std::sqrt(DistanceSq3(position, v1));
    // Both ends at the position: the start's height rather than a division by zero.
    *height = d0 + d1 > 0.0f ? v0[1] + (v1[1] - v0[1]) * d0 / (d1 + d0) : v0[1];
    return kNavMeshSuccess;
}

// Scans the polygon's detail triangles for the first one that yields a height at the position.
// height may be null, which leaves only the status as an answer. A tile without detail gives a
// plain failure, while a position that no triangle covers adds the invalid-parameter flag.
NavMeshStatus NavMeshQuery::GetDetailHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
    float* height) const
{
    if (tile->header->flags & kNavMeshTileNoDetail)
        return kNavMeshFailure;
    if (polygon->GetKind() != kPolygonKindGround)
        return kNavMeshFailure | kNavMeshInvalidParam;
    // The index comes from pointer arithmetic, so polygon must point into this tile's own array; a
    // copy of the polygon would select a wrong entry. Detail meshes share the polygons' indices.
    const int polygonIndex = (int)(polygon - tile->polygons);
    const NavMeshDetailSubMesh& sub = tile->detailMeshes[polygonIndex];
    for (int t = 0; t < sub.triangleCount; ++t)
    {
        const NavMeshDetailTriangle& tri = tile->detailTriangles[sub.triangleBase + t];
        const float* v[3];
        GetDetailTriangleVertices(tile, *polygon, sub, tri, v);
        float h;
        if (HeightOnTriangle(position, v[0], v[1], v[2], h))
        {
            if (height)
                *height = h;
            return kNavMeshSuccess;
        }
    }
    return kNavMeshFailure | kNavMeshInvalidParam;
}

NavMeshStatus NavMeshQuery::GetDetailHeight(PolygonRef ref, const float* position, float* height) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    return GetDetailHeight(tile, polygon, position, height);
}

// Takes the height from the polygon's own vertices, fanned around vertex 0, and so needs no detail
// mesh. Here height is required, because the triangle test writes straight into it.
NavMeshStatus NavMeshQuery::GetFanHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
    float* height) const
{
    if (!height)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const float* v0 = &tile->vertices[3 * polygon->vertices[0]];
    for (int k = 2; k < polygon->vertexCount; ++k)
        if (HeightOnTriangle(position, v0, &tile->vertices[3 * polygon->vertices[k - 1]], &tile->vertices[3 * polygon->vertices[k]],
                *height))
            return kNavMeshSuccess;
    return kNavMeshFailure;
}
