/*
 * Copies a tile's ground polygons into a carve set, relative to a given centre, and packs a carved
 * set back into one contiguous tile block. Extraction stores each polygon's index in the tile as
 * its source, and building looks up area and detail triangles through it, so both calls need the
 * same slot and centre. Building first validates and counts, then allocates once and fills the
 * sections at offsets fixed by those counts. Off-mesh links bypass the set and are copied from the
 * slot behind the ground data.
 */
#include "Runtime/Navigation/CarvedTileData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/CarvePolygonSet.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// Snapping to the 1 cm grid moves a coordinate by about half a step at most, so a border vertex
// still falls within this distance afterwards.
const float kPortalTolerance = 0.01f;

// The portal code of a wall edge lying on one of the tile's four borders, 0 when on none.
uint16_t BorderCode(const float* a, const float* b, const NavMeshTileHeader& h)
{
    // Both ends must be close to the border; an edge that merely touches it with one corner is no
    // portal.
    auto near = [](float p, float q, float border) { return std::fmax(std::fabs(p - border), std::fabs(q - border)) < kPortalTolerance; };
    if (near(a[0], b[0], h.boundsMax[0]))
        return kNavMeshExternalLink | 0;
    if (near(a[2], b[2], h.boundsMax[2]))
        return kNavMeshExternalLink | 2;
    if (near(a[0], b[0], h.boundsMin[0]))
        return kNavMeshExternalLink | 4;
    if (near(a[2], b[2], h.boundsMin[2]))
        return kNavMeshExternalLink | 6;
    return 0;
}

// The source's detail sub-mesh when it lies within the tile's detail data (tiles flagged as having
// none are not checked for it when they are added).
const NavMeshDetailSubMesh* SourceDetail(const NavMeshTileSlot* slot, int32_t source)
{
    const NavMeshTileHeader& h = *slot->header;
    // Only the upper end is tested here, because BuildCarvedTileData rejects negative sources
    // before it asks for their detail.
    if (source >= h.detailMeshCount)
        return nullptr;
    const NavMeshDetailSubMesh* sub = &slot->detailMeshes[source];
    if ((int64_t)sub->vertexBase + sub->vertexCount > h.detailVertexCount ||
        (int64_t)sub->triangleBase + sub->triangleCount > h.detailTriangleCount)
        return nullptr;
    return sub;
}
// An uncut polygon takes its source's detail triangles, which name the source's vertices: one whose
// outline is not the source's (a set not made from this tile) gets a fan as a cut one does.
bool KeepsSourceDetail(const CarvePolygon& polygon, const NavMeshPolygon& source)
{
    return polygon.carved == 0 && polygon.vertexCount == source.vertexCount;
}
} // namespace

bool ExtractTilePolygons(const NavMeshTileSlot* slot, CarvePolygonSet& set, const Vector3f& centre)
{
    if (slot == nullptr || slot->header == nullptr)
        return false;
    const NavMeshTileHeader& h = *slot->header;
    // The polygons below pass their tile indices unchanged, so tile vertex i has to become set
    // vertex i. That needs an empty set and every vertex in tile order, link endpoints included.
    set.Reserve(h.vertexCount, h.polygonCount);
    for (int32_t i = 0; i < h.vertexCount; ++i)
    {
        const float* v = &slot->vertices[3 * i];
        set.AppendVertex(Vector3f(v[0], v[1], v[2]) - centre);
    }
    for (int32_t i = 0; i < h.polygonCount; ++i)
    {
        const NavMeshPolygon& p = slot->polygons[i];
        // The low six bits hold the area and the bits above them the kind, so this admits kind 0
        // only: 3 passes, while 0x43 (area 3, kind 1) is skipped. The source recorded is the tile
        // index i, which runs ahead of the set's own numbering after a skip.
        if (p.areaAndKind < 64)
            set.AppendPolygonByIndices(p.vertices, i, p.vertexCount);
    }
    return true;
}

unsigned char* BuildCarvedTileData(int* size, const CarvePolygonSet& set, const NavMeshTileSlot* slot, const Vector3f& centre)
{
    *size = 0;
    if (slot == nullptr || slot->header == nullptr)
        return nullptr;
    const NavMeshTileHeader& old = *slot->header;
    const dynamic_array<Vector3f>& vertices = set.GetVertices();
    const dynamic_array<CarvePolygon>& polygons = set.GetPolygons();
    const dynamic_array<int32_t>& sources = set.GetSources();
    const int64_t P = (int64_t)polygons.size(), V = (int64_t)vertices.size(), L = old.offMeshLinkCount;
    // The set must name ground polygons of this tile and the link polygons must be where the header
    // says; a set that does not is not written.
    if (!set.FitsTileLimits((int)std::min<int64_t>(2 * (int64_t)std::max(old.offMeshLinkCount, 0), INT32_MAX), std::max(old.offMeshLinkCount, 0)))
        return nullptr;
    // Link endpoints are taken from the last 2 * L vertices: with 100 vertices and 3 links they
    // start at vertex 94. These tests keep that range and the link polygon range inside the old
    // tile.
    if (L < 0 || (int64_t)old.vertexCount < 2 * L || (int64_t)old.offMeshBase + L > old.polygonCount || old.offMeshBase < 0)
        return nullptr;
    const bool noDetail = (old.flags & kNavMeshTileNoDetail) != 0;
    int64_t S = 0, DV = 0, DT = 0;
    for (int64_t k = 0; k < P; ++k)
    {
        const CarvePolygon& p = polygons[k];
        const int32_t source = sources[k];
        if (source < 0 || source >= old.polygonCount || p.vertexCount < 3 || p.vertexCount > 6)
            return nullptr;
        for (uint32_t j = 0; j < p.vertexCount; ++j)
            if (p.vertices[j] >= V)
                return nullptr;
        S += p.vertexCount;
        const NavMeshDetailSubMesh* detail = SourceDetail(slot, source);
        // The writing pass below repeats this choice. Both must stay identical, or the detail
        // copies would run past the DV and DT counted here.
        if (noDetail || KeepsSourceDetail(p, slot->polygons[source]))
        {
            DV += detail ? detail->vertexCount : 0;
            DT += detail ? detail->triangleCount : 0;
        }
        else
            DT += p.vertexCount - 2;
    }
    // After the header, a single uncut-by-links quad with a fan (V 4, P 1, S 4, DT 2, L 0) takes
    // 48 + 36 + 48 + 12 + 16 = 160 bytes. These sizes must match the pointer steps below.
    const int64_t total = (int64_t)sizeof(NavMeshTileHeader) + 12 * (V + 2 * L) + 36 * (P + L) + 12 * (S + 4 * L) + 12 * P +
        12 * DV + 8 * DT + 40 * L;
    if (total > INT32_MAX)
        return nullptr;
    unsigned char* block = (unsigned char*)NavMeshAllocate((size_t)total);
    if (block == nullptr)
        return nullptr;
    // The section of 12 * (S + 4 * L) bytes gets no pointer and is never filled below, so it
    // relies on this clearing.
    memset(block, 0, (size_t)total);

    unsigned char* p = block + sizeof(NavMeshTileHeader);
    float* outVertices = (float*)p;
    p += 12 * (V + 2 * L);
    NavMeshPolygon* outPolygons = (NavMeshPolygon*)p;
    p += 36 * (P + L);
    p += 12 * (S + 4 * L);
    NavMeshDetailSubMesh* outDetail = (NavMeshDetailSubMesh*)p;
    p += 12 * P;
    float* outDetailVertices = (float*)p;
    p += 12 * DV;
    NavMeshDetailTriangle* outTriangles = (NavMeshDetailTriangle*)p;
    p += 8 * DT;
    TileOffMeshLink* outLinks = (TileOffMeshLink*)p;

    for (int64_t k = 0; k < V; ++k)
    {
        // The border test further down compares with the tile's absolute bounds, so the centre is
        // added back before any polygon is written.
        outVertices[3 * k + 0] = vertices[k].x + centre.x;
        outVertices[3 * k + 1] = vertices[k].y + centre.y;
        outVertices[3 * k + 2] = vertices[k].z + centre.z;
    }
    memcpy(outVertices + 3 * V, slot->vertices + 3 * (old.vertexCount - 2 * L), sizeof(float) * 6 * (size_t)L);

    for (int64_t k = 0; k < P; ++k)
    {
        const CarvePolygon& c = polygons[k];
        const NavMeshPolygon& src = slot->polygons[sources[k]];
        NavMeshPolygon& out = outPolygons[k];
        memcpy(out.vertices, c.vertices, sizeof(out.vertices));
        memcpy(out.neighbours, c.neighbours, sizeof(out.neighbours));
        // The flags become a single bit chosen by the area: area 3 gives 8.
        out.flags = 1u << (src.areaAndKind & 31);
        out.vertexCount = (uint8_t)c.vertexCount;
        out.areaAndKind = src.areaAndKind & 0x3F;
        // Zero means no polygon of this tile lies across the edge. Such an edge gets a portal code
        // if it runs along a border and otherwise stays 0, a plain wall.
        for (uint32_t j = 0; j < c.vertexCount; ++j)
            if (out.neighbours[j] == 0)
                out.neighbours[j] = BorderCode(&outVertices[3 * c.vertices[j]], &outVertices[3 * c.vertices[(j + 1) % c.vertexCount]], old);
    }

    uint32_t vertexTotal = 0, triangleTotal = 0;
    for (int64_t k = 0; k < P; ++k)
    {
        const CarvePolygon& c = polygons[k];
        const NavMeshPolygon& src = slot->polygons[sources[k]];
        const NavMeshDetailSubMesh* detail = SourceDetail(slot, sources[k]);
        NavMeshDetailSubMesh& sub = outDetail[k];
        if (noDetail || KeepsSourceDetail(c, src))
        {
            const uint16_t dv = detail ? detail->vertexCount : 0, dt = detail ? detail->triangleCount : 0;
            sub = {vertexTotal, triangleTotal, dv, dt};
            if (dv > 0)
                memcpy(outDetailVertices + 3 * vertexTotal, slot->detailVertices + 3 * detail->vertexBase, 12 * (size_t)dv);
            for (uint16_t t = 0; t < dt; ++t)
            {
                NavMeshDetailTriangle tri = slot->detailTriangles[detail->triangleBase + t];
                if (noDetail)
                {
                    // The indices move with the change in corner count. Going from 6 corners to 4
                    // adds 65534, which wraps in 16 bits, so index 7 becomes 5.
                    for (int v = 0; v < 3; ++v)
                        tri.vertices[v] = (uint16_t)(tri.vertices[v] + (uint16_t)(c.vertexCount - src.vertexCount));
                    tri.edgeFlags = 0;
                }
                outTriangles[triangleTotal + t] = tri;
            }
            vertexTotal += dv;
            triangleTotal += dt;
            continue;
        }
        // A cut polygon gets no detail vertices of its own; its fan names outline corners only.
        // Five corners give 0 1 2, 0 2 3 and 0 3 4 with edge flags 5, 4 and 0x14.
        const uint16_t count = (uint16_t)(c.vertexCount - 2);
        sub = {0, triangleTotal, 0, count};
        for (uint16_t j = 0; j < count; ++j)
        {
            NavMeshDetailTriangle& tri = outTriangles[triangleTotal + j];
            tri.vertices[0] = 0;
            tri.vertices[1] = (uint16_t)(j + 1);
            tri.vertices[2] = (uint16_t)(j + 2);
            // Outline edges of the fan: b-c always, a-b on the first, c-a on the last.
            tri.edgeFlags = (uint16_t)(4 | (j == 0 ? 1 : 0) | (j + 1 == count ? 0x10 : 0));
        }
        triangleTotal += count;
    }

    if (L > 0)
    {
        // The copied records still carry the old numbering. With V 50 and P 20, link 1 is rewired
        // to vertices 52 and 53 and to polygon 21.
        memcpy(outPolygons + P, slot->polygons + old.offMeshBase, sizeof(NavMeshPolygon) * (size_t)L);
        memcpy(outLinks, slot->offMeshLinks, sizeof(TileOffMeshLink) * (size_t)L);
        for (int64_t i = 0; i < L; ++i)
        {
            outPolygons[P + i].vertices[0] = (uint16_t)(V + 2 * i);
            outPolygons[P + i].vertices[1] = (uint16_t)(V + 2 * i + 1);
            outLinks[i].polygon = (uint16_t)(P + i);
        }
    }

    NavMeshTileHeader header = old;
    header.polygonCount = (int32_t)(P + L);
    header.vertexCount = (int32_t)(V + 2 * L);
    header.linkCapacity = (int32_t)(S + 4 * L);
    header.detailMeshCount = (int32_t)P;
    header.detailVertexCount = (int32_t)DV;
    header.detailTriangleCount = (int32_t)DT;
    // The block has no room for bounds nodes, so the count copied from the old header must not
    // survive.
    header.boundsNodeCount = 0;
    header.offMeshLinkCount = (int32_t)L;
    header.offMeshBase = (int32_t)P;
    memcpy(block, &header, sizeof(header));
    *size = (int)total;
    return block;
}
