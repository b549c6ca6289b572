// The one check of a tile block before it joins a mesh: linking and every query then read its
// sections without further checks.
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// Gives the general invalid-parameter status. A wrong magic or version has a status of its own and
// does not pass through here.
NavMeshStatus Refuse(const char** reason, const char* text)
{
    if (reason)
        *reason = text;
    return kNavMeshFailure | kNavMeshInvalidParam;
}

}

// The tests build on one another: layout first, then contents, since no section may be read before
// the size check has passed. The reason pointer may be null; on success its target is set to null,
// so text from an earlier call does not linger.
NavMeshStatus CheckNavMeshTileData(const unsigned char* data, int64_t dataSize, int maxPolygons, const char** reason)
{
    if (data == nullptr || dataSize < 8)
        return Refuse(reason, "the tile data is shorter than its magic and version");
    NavMeshTileHeader h;
    // Only 8 bytes are copied at first, so a short block of another kind is reported by its magic
    // or version and not by its length.
    memcpy(&h, data, 8);
    if (h.magic != kNavMeshTileMagic)
    {
        if (reason)
            *reason = "the tile data has the wrong magic";
        return kNavMeshFailure | kNavMeshWrongMagic;
    }
    if (h.version != kNavMeshTileVersion)
    {
        if (reason)
            *reason = "the tile data has the wrong version";
        return kNavMeshFailure | kNavMeshWrongVersion;
    }
    if (dataSize < (int64_t)sizeof(NavMeshTileHeader))
        return Refuse(reason, "the tile data is shorter than its header");
    memcpy(&h, data, sizeof(h));
    // The section pointers below are stepped by these counts, so the exact match must come before
    // any of them is read.
    if (NavMeshTileDataSize(h) != dataSize)
        return Refuse(reason, "the tile's section counts do not add up to its data size");
    if (h.polygonCount > maxPolygons)
        return Refuse(reason, "the tile has more polygons than the mesh's references can name");
    // Ground polygons come first and off-mesh link polygons fill the rest: with 10 polygons and a
    // base of 8 there must be exactly 2 links.
    if (h.offMeshBase < 0 || h.offMeshBase > h.polygonCount || h.offMeshLinkCount != h.polygonCount - h.offMeshBase)
        return Refuse(reason, "the tile's off-mesh base and off-mesh link count do not match its polygons");
    if (!IsFinite3(h.boundsMin) || !IsFinite3(h.boundsMax) || !std::isfinite(h.boundsQuantFactor) ||
        h.boundsQuantFactor <= 0.0f || !std::isfinite(h.agentClimb) || !std::isfinite(h.agentRadius) ||
        !std::isfinite(h.agentHeight))
        return Refuse(reason, "the tile's bounds or agent values are not finite");
    for (int a = 0; a < 3; ++a)
    {
        // Quantised boxes are computed in int: the tile's extent must fit.
        const double extent = ((double)h.boundsMax[a] - (double)h.boundsMin[a]) * (double)h.boundsQuantFactor;
        // A flat tile with extent 0 on an axis passes. The upper limit of 1.0e9 stays below the
        // largest int, about 2.1e9, with room for rounding.
        if (!(extent >= 0.0) || extent > 1.0e9)
            return Refuse(reason, "the tile's bounds are inverted or too large for its quantisation");
    }

    // The sections are added up in the same order as in SwapTile; a change to the layout has to be
    // made in both.
    const unsigned char* p = data + sizeof(NavMeshTileHeader);
    p += 12 * (size_t)h.vertexCount;
    const NavMeshPolygon* polygons = (const NavMeshPolygon*)p;
    p += sizeof(NavMeshPolygon) * (size_t)h.polygonCount;
    p += sizeof(PolygonLink) * (size_t)h.linkCapacity;
    const NavMeshDetailSubMesh* detailMeshes = (const NavMeshDetailSubMesh*)p;
    p += sizeof(NavMeshDetailSubMesh) * (size_t)h.detailMeshCount;
    p += 12 * (size_t)h.detailVertexCount;
    const NavMeshDetailTriangle* detailTriangles = (const NavMeshDetailTriangle*)p;
    p += sizeof(NavMeshDetailTriangle) * (size_t)h.detailTriangleCount;
    const NavMeshBoundsNode* nodes = (const NavMeshBoundsNode*)p;
    p += sizeof(NavMeshBoundsNode) * (size_t)h.boundsNodeCount;
    const TileOffMeshLink* offMeshLinks = (const TileOffMeshLink*)p;

    for (int32_t i = 0; i < h.polygonCount; ++i)
    {
        const NavMeshPolygon& poly = polygons[i];
        const bool ground = i < h.offMeshBase;
        // Tying the kind to the position lets the later loops tell the two sorts apart by
        // comparing an index with the base.
        if (poly.GetKind() != (ground ? kPolygonKindGround : kPolygonKindOffMeshLink))
            return Refuse(reason, "a polygon's kind does not match its place before or after the off-mesh base");
        const int vc = poly.vertexCount;
        if (ground ? (vc < 3 || vc > kNavMeshMaxPolygonVertices) : vc != 2)
            return Refuse(reason, "a polygon has a vertex count out of range");
        for (int k = 0; k < vc; ++k)
        {
            if (poly.vertices[k] >= h.vertexCount)
                return Refuse(reason, "a polygon's vertex index is beyond the tile's vertices");
            // Zero means no neighbour and a flagged code is a portal to another tile. Other codes
            // are a polygon index plus one: code 5 names polygon 4.
            const uint16_t code = poly.neighbours[k];
            if (!ground)
            {
                if (code != 0)
                    return Refuse(reason, "an off-mesh link polygon has a neighbour");
                continue;
            }
            if (code & kNavMeshExternalLink)
            {
                const uint16_t side = code & 0x7FFF;
                // Odd sides are refused for portals, whereas an off-mesh link further down may use
                // any side from 0 to 7.
                if (side != 0 && side != 2 && side != 4 && side != 6)
                    return Refuse(reason, "a portal edge leads to no straight side");
            }
            else if (code != 0 && (int32_t)(code - 1) >= h.offMeshBase)
                return Refuse(reason, "an internal edge names a polygon beyond the tile's ground polygons");
        }
    }

    if (!(h.flags & kNavMeshTileNoDetail))
    {
        if (h.detailMeshCount < h.offMeshBase)
            return Refuse(reason, "the tile has fewer detail sub-meshes than ground polygons");
        for (int32_t i = 0; i < h.offMeshBase; ++i)
        {
            const NavMeshDetailSubMesh& sub = detailMeshes[i];
            // Widened to 64 bits before the addition, so a large base cannot wrap round and look
            // small.
            if ((int64_t)sub.triangleBase + sub.triangleCount > h.detailTriangleCount ||
                (int64_t)sub.vertexBase + sub.vertexCount > h.detailVertexCount)
                return Refuse(reason, "a detail sub-mesh reaches beyond the detail vertices or triangles");
            const int vc = polygons[i].vertexCount;
            for (int t = 0; t < sub.triangleCount; ++t)
            {
                const NavMeshDetailTriangle& tri = detailTriangles[sub.triangleBase + t];
                // Indices below the polygon's vertex count mean its own vertices, higher ones the
                // sub-mesh's. With 4 polygon vertices, index 6 is sub-mesh vertex 2 and needs at
                // least 3 of them.
                for (int v = 0; v < 3; ++v)
                    if (tri.vertices[v] >= vc && tri.vertices[v] - vc >= sub.vertexCount)
                        return Refuse(reason, "a detail triangle's vertex index is beyond its sub-mesh");
            }
        }
    }

    for (int32_t i = 0; i < h.boundsNodeCount; ++i)
    {
        const int32_t index = nodes[i].index;
        // A negative index is minus the number of nodes to skip: node 3 with index -5 leads to 8,
        // which in a tree of 8 nodes is the regular end of the walk. INT32_MIN is refused by
        // itself because the walk negates the index, and that value has no positive counterpart in
        // 32 bits.
        if (index >= 0)
        {
            if (index >= h.offMeshBase)
                return Refuse(reason, "a bounds-tree leaf names no ground polygon");
        }
        else if (index == INT32_MIN || (int64_t)i - index > h.boundsNodeCount)
            return Refuse(reason, "a bounds-tree node skips beyond the tree");
    }

    for (int32_t i = 0; i < h.offMeshLinkCount; ++i)
    {
        const TileOffMeshLink& link = offMeshLinks[i];
        if (link.polygon < h.offMeshBase || link.polygon >= h.polygonCount)
            return Refuse(reason, "an off-mesh link names no off-mesh link polygon");
        if (link.side > 7 && link.side != kNavMeshNoSide)
            return Refuse(reason, "an off-mesh link lands on no side");
        if (!IsFinite3(link.start) || !IsFinite3(link.end) || !std::isfinite(link.radius) || link.radius < 0.0f)
            return Refuse(reason, "an off-mesh link's points or radius are not finite");
    }
    if (reason)
        *reason = nullptr;
    return kNavMeshSuccess;
}
