/*
 * Turns described polygons and off-mesh links into the bytes of one navigation tile, and packs
 * finished tiles into a set. Build first derives what the header announces (bounds, link capacity,
 * detail triangles, bounds tree), then writes header, vertices, polygons, links, detail data, tree
 * nodes and off-mesh records in that order. ByteWriter carries all output and swaps values when
 * the other byte order is asked for. The header's counts must match the records after it, so
 * change both together.
 */
#include "NavMeshTileSetWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Appends values to a growing buffer, natively or byte-swapped. Records are written field by
// field, so no struct padding gets in and each value is swapped at its own width.
class ByteWriter
{
public:
    explicit ByteWriter(bool swapped) : m_Swapped(swapped) {}
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v)
    {
        if (m_Swapped)
            v = __builtin_bswap16(v);
        Raw(&v, 2);
    }
    void U32(uint32_t v)
    {
        if (m_Swapped)
            v = __builtin_bswap32(v);
        Raw(&v, 4);
    }
    void I32(int32_t v) { U32((uint32_t)v); }
    void F32(float v)
    {
        uint32_t u;
        memcpy(&u, &v, 4);
        U32(u);
    }
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = (const uint8_t*)p;
        m_Bytes.insert(m_Bytes.end(), b, b + n);
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    bool m_Swapped;
    std::vector<uint8_t> m_Bytes;
};

struct BoundsItem
{
    uint16_t bmin[3], bmax[3];
    int index;
};

// A leaf holds its polygon's index, 0 or more; an inner node holds minus the number of nodes in
// its subtree, itself included.
struct Node
{
    uint16_t bmin[3], bmax[3];
    int32_t index;
};

// Depth first, each inner node before its left subtree, split at the median of its longest axis.
void Subdivide(std::vector<BoundsItem>& items, int begin, int end, std::vector<Node>& nodes)
{
    // Kept as an index because the recursive calls grow the vector and may leave the node
    // reference dangling; that reference is used only before them. The range must hold at least
    // one item, or the recursion would not end.
    const int at = (int)nodes.size();
    nodes.push_back({});
    Node& node = nodes.back();
    for (int a = 0; a < 3; ++a)
    {
        node.bmin[a] = 0xFFFF;
        node.bmax[a] = 0;
    }
    for (int i = begin; i < end; ++i)
        for (int a = 0; a < 3; ++a)
        {
            node.bmin[a] = std::min(node.bmin[a], items[i].bmin[a]);
            node.bmax[a] = std::max(node.bmax[a], items[i].bmax[a]);
        }
    if (end - begin == 1)
    {
        node.index = items[begin].index;
        return;
    }
    int axis = 0;
    int extent[3];
    for (int a = 0; a < 3; ++a)
        extent[a] = node.bmax[a] - node.bmin[a];
    if (extent[1] > extent[axis])
        axis = 1;
    if (extent[2] > extent[axis])
        axis = 2;
    std::sort(items.begin() + begin, items.begin() + end,
        [axis](const BoundsItem& l, const BoundsItem& r) { return l.bmin[axis] < r.bmin[axis]; });
    // Two or more items leave neither half empty: five split into two and three.
    const int middle = begin + (end - begin) / 2;
    Subdivide(items, begin, middle, nodes);
    Subdivide(items, middle, end, nodes);
    // Two polygons give an inner node at 0 and leaves at 1 and 2, so the root gets -(3 - 0) = -3,
    // the distance past its subtree.
    nodes[at].index = -((int32_t)nodes.size() - at);
}
}

std::vector<uint8_t> NavMeshTileBuilder::Build(bool swapped) const
{
    const int groundCount = (int)polygons.size();
    const int linkCount = (int)offMeshLinks.size();
    // A copy, since link end points are appended to it; the bounds and the tree use the ground
    // vertices alone.
    std::vector<float> verts = vertices;
    // Tile bounds from the ground vertices.
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    for (size_t i = 0; i + 2 < vertices.size(); i += 3)
        for (int a = 0; a < 3; ++a)
        {
            bmin[a] = i == 0 ? vertices[a] : std::min(bmin[a], vertices[i + a]);
            bmax[a] = i == 0 ? vertices[a] : std::max(bmax[a], vertices[i + a]);
        }
    // Link i owns this vertex plus 2i and the one after: with 4 ground vertices, link 1 uses 6 and
    // 7.
    const uint16_t firstLinkVertex = (uint16_t)(verts.size() / 3);
    for (const OffMeshLink& link : offMeshLinks)
    {
        verts.insert(verts.end(), link.start, link.start + 3);
        verts.insert(verts.end(), link.end, link.end + 3);
    }
    int32_t capacity = linkCapacity;
    if (capacity < 0)
    {
        // Four for each off-mesh link and each external edge, one for an internal edge, none for a
        // wall. One link and a quad with one portal and one internal neighbour give 4 + 4 + 1 = 9.
        capacity = 4 * linkCount;
        for (const Polygon& poly : polygons)
            for (size_t k = 0; k < poly.vertices.size(); ++k)
            {
                const uint16_t code = k < poly.neighbours.size() ? poly.neighbours[k] : 0;
                capacity += (code & kNavMeshExternalLink) ? 4 : (code ? 1 : 0);
            }
    }
    int detailTriangles = 0;
    if (detailMeshes)
        for (const Polygon& poly : polygons)
            detailTriangles += (int)poly.vertices.size() - 2;
    const float factor = 1.0f / cellSize;
    std::vector<Node> nodes;
    if (boundsTree && groundCount > 0)
    {
        std::vector<BoundsItem> items;
        for (int i = 0; i < groundCount; ++i)
        {
            BoundsItem item;
            float pmin[3], pmax[3];
            for (size_t k = 0; k < polygons[i].vertices.size(); ++k)
                for (int a = 0; a < 3; ++a)
                {
                    const float v = vertices[3 * polygons[i].vertices[k] + a];
                    pmin[a] = k == 0 ? v : std::min(pmin[a], v);
                    pmax[a] = k == 0 ? v : std::max(pmax[a], v);
                }
            for (int a = 0; a < 3; ++a)
            {
                // Rounds outwards so that, within the 16-bit range it is clamped to, the box still
                // covers the polygon: with cells of 0.1, offsets 1.23 to 1.57 become 12 to 16.
                item.bmin[a] = (uint16_t)std::clamp((int)std::floor((pmin[a] - bmin[a]) * factor), 0, 0xFFFF);
                item.bmax[a] = (uint16_t)std::clamp((int)std::ceil((pmax[a] - bmin[a]) * factor), 0, 0xFFFF);
            }
            item.index = i;
            items.push_back(item);
        }
        Subdivide(items, 0, (int)items.size(), nodes);
    }

    ByteWriter w(swapped);
    w.U32(kNavMeshTileMagic);
    w.I32(kNavMeshTileVersion);
    w.I32(x);
    w.I32(y);
    w.I32(layer);
    w.U32(userId);
    w.I32(groundCount + linkCount);
    w.I32((int32_t)(verts.size() / 3));
    w.I32(capacity);
    w.I32(detailMeshes ? groundCount : 0);
    w.I32(0);
    w.I32(detailTriangles);
    w.I32((int32_t)nodes.size());
    w.I32(linkCount);
    w.I32(groundCount);
    w.U32(detailMeshes ? 0 : kNavMeshTileNoDetail);
    w.F32(agentHeight);
    w.F32(agentRadius);
    w.F32(agentClimb);
    for (int a = 0; a < 3; ++a)
        w.F32(bmin[a]);
    for (int a = 0; a < 3; ++a)
        w.F32(bmax[a]);
    w.F32(factor);
    for (float v : verts)
        w.F32(v);
    for (const Polygon& poly : polygons)
    {
        w.U32(kNavMeshNullLink);
        // Fixed slots, padded with zeros. The full vertex count is written below, so a polygon
        // must not have more than kNavMeshMaxPolygonVertices.
        for (int k = 0; k < kNavMeshMaxPolygonVertices; ++k)
            w.U16(k < (int)poly.vertices.size() ? poly.vertices[k] : 0);
        for (int k = 0; k < kNavMeshMaxPolygonVertices; ++k)
            w.U16(k < (int)poly.neighbours.size() && k < (int)poly.vertices.size() ? poly.neighbours[k] : 0);
        w.U32(poly.flags);
        w.U8((uint8_t)poly.vertices.size());
        w.U8(poly.area & 0x3F);
        w.U8(0);
        w.U8(0);
    }
    for (int i = 0; i < linkCount; ++i)
    {
        const OffMeshLink& link = offMeshLinks[i];
        w.U32(kNavMeshNullLink);
        // Must fill as many slots as a ground polygon does; the last carries the link type, not a
        // vertex.
        const uint16_t v[6] = {(uint16_t)(firstLinkVertex + 2 * i), (uint16_t)(firstLinkVertex + 2 * i + 1), 0, 0, 0, link.linkType};
        for (uint16_t index : v)
            w.U16(index);
        for (int k = 0; k < kNavMeshMaxPolygonVertices; ++k)
            w.U16(0);
        w.U32(link.flags);
        w.U8(2);
        w.U8((uint8_t)((link.area & 0x3F) | (kPolygonKindOffMeshLink << 6)));
        w.U8(0);
        w.U8(0);
    }
    for (int32_t i = 0; i < capacity; ++i)
    {
        w.U32(0);
        w.U32(kNavMeshNullLink);
        w.U32(0);
    }
    if (detailMeshes)
    {
        // Running start of each polygon's triangles: polygons of 4, 3 and 5 vertices start at 0, 2
        // and 3. The triangles must follow in the same polygon order.
        uint32_t triangleBase = 0;
        for (const Polygon& poly : polygons)
        {
            w.U32(0);
            w.U32(triangleBase);
            w.U16(0);
            w.U16((uint16_t)(poly.vertices.size() - 2));
            triangleBase += (uint32_t)poly.vertices.size() - 2;
        }
        for (const Polygon& poly : polygons)
        {
            const int n = (int)poly.vertices.size();
            for (int k = 1; k + 1 < n; ++k)
            {
                w.U16(0);
                w.U16((uint16_t)k);
                w.U16((uint16_t)(k + 1));
                // Edge a-b lies on the outline for the first fan triangle, b-c always, c-a for the last.
                uint16_t edges = 1 << 2;
                // Two bits an edge: a quad's two triangles get 1 + 4 = 5 and 4 + 16 = 20, a lone
                // triangle 1 + 4 + 16 = 21.
                if (k == 1)
                    edges |= 1;
                if (k + 2 == n)
                    edges |= 1 << 4;
                w.U16(edges);
            }
        }
    }
    // Kept in the order Subdivide made them, since the negative indices count entries of this
    // array.
    for (const Node& node : nodes)
    {
        for (int a = 0; a < 3; ++a)
            w.U16(node.bmin[a]);
        for (int a = 0; a < 3; ++a)
            w.U16(node.bmax[a]);
        w.I32(node.index);
    }
    for (int i = 0; i < linkCount; ++i)
    {
        const OffMeshLink& link = offMeshLinks[i];
        for (int a = 0; a < 3; ++a)
            w.F32(link.start[a]);
        for (int a = 0; a < 3; ++a)
            w.F32(link.end[a]);
        w.F32(link.radius);
        w.F32(link.costOverride);
        w.U16((uint16_t)(groundCount + i));
        w.U8(link.bidirectional ? kOffMeshLinkBidirectional : 0);
        w.U8(link.side);
        w.U32(link.userId);
    }
    // Bytes() returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.Bytes());
}

std::vector<uint8_t> BuildNavMeshTileSet(const TileGridParameters& params, const std::vector<NavMeshTileSetEntry>& tiles,
    bool swapped)
{
    ByteWriter w(swapped);
    w.U32(kNavMeshSetMagic);
    w.I32(kNavMeshSetVersion);
    w.I32((int32_t)tiles.size());
    for (int a = 0; a < 3; ++a)
        w.F32(params.origin[a]);
    w.F32(params.tileWidth);
    w.F32(params.tileDepth);
    w.I32(params.maxTiles);
    w.I32(params.maxPolygons);
    for (const NavMeshTileSetEntry& tile : tiles)
    {
        w.U32(tile.tileRef);
        w.I32((int32_t)tile.data.size());
        // Copied unswapped, so each tile must have been built with the same swapped flag as the
        // set.
        w.Raw(tile.data.data(), tile.data.size());
    }
    return std::move(w.Bytes());
}
