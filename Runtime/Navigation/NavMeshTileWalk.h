/*
 * Finds a tile's polygons near a box, using integers for the tree and floats for single polygons.
 * The walk clamps the box to the tile, quantises it and runs through the flat node array without a
 * stack, because an inner node stores how far to jump when it is missed. Quantising widens the
 * box, so a visitor can apply PolygonBoundsOverlap for a tighter answer.
 */
#pragma once
// The quantised walk of a tile's bounds tree over a box: calls visit(polygon index) for every leaf
// that overlaps it, in node order.
#include "Runtime/Navigation/TiledNavMesh.h"

namespace NavMeshTileWalk
{
inline float ClampInto(float v, float lo, float hi)
{
    if (!(v >= lo))
        v = lo; // below, and NaN
    if (v > hi)
        v = hi;
    return v;
}

template<class Visit>
void ForEachOverlappingLeaf(const NavMeshTileSlot* tile, const float* qmin, const float* qmax, Visit visit)
{
    const NavMeshTileHeader* h = tile->header;
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        const float minV = ClampInto(qmin[a], h->boundsMin[a], h->boundsMax[a]) - h->boundsMin[a];
        const float maxV = ClampInto(qmax[a], h->boundsMin[a], h->boundsMax[a]) - h->boundsMin[a];
        // Lower limits round down to even and upper ones up to odd, so the box does not shrink: at
        // factor 10, 1.25 to 2.5 becomes 12 to 27.
        lo[a] = (int)(minV * h->boundsQuantFactor) & ~1;
        hi[a] = (int)(maxV * h->boundsQuantFactor + 1.0f) | 1;
    }
    int32_t i = 0;
    while (i < h->boundsNodeCount)
    {
        const NavMeshBoundsNode& node = tile->boundsNodes[i];
        const bool overlap = node.boundsMin[0] <= hi[0] && node.boundsMax[0] >= lo[0] && node.boundsMin[1] <= hi[1] &&
            node.boundsMax[1] >= lo[1] && node.boundsMin[2] <= hi[2] && node.boundsMax[2] >= lo[2];
        const bool leaf = node.index >= 0;
        if (leaf && overlap)
            visit(node.index);
        // A missed leaf also moves on by one, since its index is a polygon and not a skip.
        if (overlap || leaf)
            ++i;
        else
            i += -node.index;
    }
}

// Whether a polygon's vertex bounds overlap the box, inclusive on every axis.
inline bool PolygonBoundsOverlap(const NavMeshTileSlot* tile, const NavMeshPolygon& poly, const float* qmin, const float* qmax)
{
    float bmin[3], bmax[3];
    for (int k = 0; k < poly.vertexCount; ++k)
    {
        const float* v = &tile->vertices[3 * poly.vertices[k]];
        for (int a = 0; a < 3; ++a)
        {
            // The first vertex seeds both arrays, which are unset before it, so the polygon needs
            // at least one vertex.
            bmin[a] = k == 0 || v[a] < bmin[a] ? v[a] : bmin[a];
            bmax[a] = k == 0 || v[a] > bmax[a] ? v[a] : bmax[a];
        }
    }
    return bmin[0] <= qmax[0] && bmax[0] >= qmin[0] && bmin[1] <= qmax[1] && bmax[1] >= qmin[1] && bmin[2] <= qmax[2] &&
        bmax[2] >= qmin[2];
}
}
