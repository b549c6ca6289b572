/*
 * Cuts convex volumes out of a set of polygons and rebuilds the remainder as convex polygons of up
 * to six vertices. For each polygon a volume touches, CarveByVolumes clips out the covered region,
 * surrounds it with triangles, merges those where they stay convex, and adds them in place of the
 * original. Positions are snapped to a 0.01 grid so that equal corners share one vertex index,
 * which the edge matching relies on. Finalize comes after the carving, because it drops invalid
 * polygons and then links neighbours by index. Polygons and sources are parallel arrays and must
 * change together.
 */
#include "Runtime/Navigation/CarvePolygonSet.h"

#include <algorithm>

namespace
{
const float kSliverFactor = 9.999999e-9f;
const int kMaxCarveVertices = 6;
const int kLocalClipVertices = 32;

// Replaces the triangle's region corner by its grid position; both versions must be valid.
bool SnapRegionCorner(Vector3f* triangle, int corner)
{
    // Snapping can flatten or flip a thin triangle, so passing the first test does not settle the
    // second.
    if (!IsValidCarvePolygon(triangle, 3))
        return false;
    triangle[corner] = QuantizeCarvePosition(triangle[corner]);
    return IsValidCarvePolygon(triangle, 3);
}

void AppendTriangle(CarvePieces& pieces, const Vector3f* triangle)
{
    pieces.emplace_back();
    // Room for the merges that follow (pieces grow to six vertices).
    pieces.back().reserve(kMaxCarveVertices);
    pieces.back().assign(triangle, triangle + 3);
}
} // namespace

float QuantizeCarveCoordinate(float x)
{
    // Rounds to the nearest hundredth. The cast cuts towards zero, so negative values are first
    // lowered by almost 1: 1.234 becomes 123.9 and then 1.23, while -1.234 becomes -122.9, then
    // -123.9 and finally -1.23.
    float f = x * 100.0f + 0.5f;
    if (f < 0.0f)
        f += -0.99999994f;
    // Far-off (or broken) input stays on the grid's outermost values instead of overflowing.
    if (!(f > -2.0e9f))
        f = -2.0e9f;
    if (f > 2.0e9f)
        f = 2.0e9f;
    return (float)(int32_t)f * 0.01f;
}

Vector3f QuantizeCarvePosition(const Vector3f& p)
{
    return Vector3f(QuantizeCarveCoordinate(p.x), QuantizeCarveCoordinate(p.y), QuantizeCarveCoordinate(p.z));
}

float CarveTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Twice the signed area in the xz plane; height is ignored. The corners (0, 0), (0, 1), (1, 0)
    // in x and z give +1, and the reverse order gives -1. The validity and convexity tests here
    // expect the positive order.
    return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
}

float CarveDoubledArea(const Vector3f* p, int count)
{
    float area = 0.0f;
    // Sums a fan of triangles from the first vertex; fewer than three vertices give 0.
    for (int k = 1; k + 1 < count; ++k)
        area += CarveTriangleArea(p[0], p[k], p[k + 1]);
    return area;
}

bool IsValidCarvePolygon(const Vector3f* p, int count)
{
    if (count < 3)
        return false;
    const float area = CarveDoubledArea(p, count);
    float farthest = 0.0f;
    for (int k = 1; k < count; ++k)
    {
        const Vector3f d = p[k] - p[0];
        farthest = std::max(farthest, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // Rejects reversed and flat polygons, and slivers relative to their size: farthest is a
    // squared length, so a polygon reaching 100 units needs a doubled area above roughly 0.01.
    return area > 0.0f && farthest * kSliverFactor < area * area;
}

// Keeps the part with a distance of 0 or less. The output must be a different array from the
// input, since it is cleared before the input is read.
void ClipPolygonByPlane(const CarvePositions& in, const CarvePlane& plane, CarvePositions& out)
{
    out.clear();
    const int n = (int)in.size();
    if (n == 0)
        return;
    // Clipped pieces of tile polygons stay small: their distances fit on the stack.
    float local[kLocalClipVertices];
    dynamic_array<float> heap(kMemTempAlloc);
    float* distance = local;
    if (n > kLocalClipVertices)
    {
        heap.resize_uninitialized((size_t)n);
        distance = heap.data();
    }
    // Cutting a convex polygon by one plane adds at most one vertex.
    out.reserve((size_t)n + 1);
    for (int i = 0; i < n; ++i)
        distance[i] = plane.nx * in[i].x + plane.ny * in[i].y + plane.nz * in[i].z + plane.w;
    // Each step handles the edge from prev to i, writing the crossing point before vertex i so
    // that the outline keeps its order.
    for (int i = 0, prev = n - 1; i < n; prev = i++)
    {
        const float di = distance[i], dp = distance[prev];
        // The parameter runs from the vertex that stays.
        if (di < 0.0f && dp > 0.0f)
        {
            // Distances of -1 at i and 3 at prev give t = 0.25, so the point takes a quarter of
            // prev and three quarters of i.
            const float t = -di / (dp - di);
            out.push_back(in[prev] * t + in[i] * (1.0f - t));
        }
        else if (di > 0.0f && dp < 0.0f)
        {
            const float t = -dp / (di - dp);
            out.push_back(in[prev] * (1.0f - t) + in[i] * t);
        }
        // Vertices on the plane are kept, and the strict tests above produce no crossing for them,
        // so they are not written twice.
        if (di <= 0.0f)
            out.push_back(in[i]);
    }
}

void ClipPolygonByVolume(const CarvePositions& in, const CarvingVolume& volume, CarvePositions& out)
{
    // Starts from the whole polygon and narrows it plane by plane; a volume without planes returns
    // the polygon unchanged.
    out = in;
    CarvePositions scratch(kMemDynamicArray);
    for (const CarvePlane& plane : volume.planes)
    {
        ClipPolygonByPlane(out, plane, scratch);
        out.swap(scratch);
        if (out.empty())
            return;
    }
}

// Covers the part of P outside H with triangles. The first loop joins each edge of H to the vertex
// of P farthest outside it, the second joins the edges of P to the corners of H. If H fills P, no
// vertex lies outside any edge and pieces stays empty.
void SubtractConvexRegion(const CarvePositions& P, const CarvePositions& H, CarvePieces& pieces)
{
    pieces.clear();
    const int n = (int)P.size(), m = (int)H.size();
    if (n < 3 || m < 1)
        return;
    Vector3f triangle[3];
    // The region is a single point, so a fan from it to each edge of P covers everything.
    if (m == 1)
    {
        for (int k = 0; k < n; ++k)
        {
            triangle[0] = P[k];
            triangle[1] = P[(k + 1) % n];
            triangle[2] = H[0];
            if (SnapRegionCorner(triangle, 2))
                AppendTriangle(pieces, triangle);
        }
        return;
    }
    dynamic_array<int> arrive(kMemTempAlloc), leave(kMemTempAlloc);
    arrive.resize_initialized((size_t)m, -1);
    leave.resize_initialized((size_t)m, -1);
    for (int cur = 0; cur < m; ++cur)
    {
        const int prev = cur == 0 ? m - 1 : cur - 1;
        const Vector3f& hc = H[cur];
        const Vector3f& hp = H[prev];
        int best = -1;
        float bestValue = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            // The doubled area of hc, hp and P[j]: positive when the vertex lies outside this edge
            // of H, and larger the farther out it is.
            const float f = (P[j].x - hc.x) * (hp.z - hc.z) - (P[j].z - hc.z) * (hp.x - hc.x);
            if (f > 0.0f && (best < 0 || f > bestValue))
            {
                best = j;
                bestValue = f;
            }
        }
        // An edge of H on the border of P has nothing outside it, so its two entries stay -1.
        if (best < 0)
            continue;
        // Recorded before the triangle is tested, because the second loop needs these ends even if
        // the triangle itself is rejected.
        arrive[cur] = best;
        leave[prev] = best;
        triangle[0] = hc;
        triangle[1] = hp;
        triangle[2] = P[best];
        if (!IsValidCarvePolygon(triangle, 3))
            continue;
        triangle[0] = QuantizeCarvePosition(hc);
        triangle[1] = QuantizeCarvePosition(hp);
        if (IsValidCarvePolygon(triangle, 3))
            AppendTriangle(pieces, triangle);
    }
    // Marks the edges of P that already have a triangle, by their first vertex, so two corners of
    // H do not cover the same one.
    dynamic_array<uint8_t> used(kMemTempAlloc);
    used.resize_initialized((size_t)n, 0);
    for (int i = 0; i < m; ++i)
    {
        if (arrive[i] != -1)
        {
            int v = arrive[i];
            // Walks forward over the edges of P between the two vertices joined to this corner. If
            // leave is -1 the walk has no end vertex and the step count stops it after one round.
            for (int step = 0; step < n && v != leave[i]; ++step)
            {
                const int w = (v + 1) % n;
                if (!used[v])
                {
                    triangle[0] = P[v];
                    triangle[1] = P[w];
                    triangle[2] = H[i];
                    if (!SnapRegionCorner(triangle, 2))
                        break;
                    AppendTriangle(pieces, triangle);
                    used[v] = 1;
                }
                v = w;
            }
        }
        if (leave[i] != -1)
        {
            int v = leave[i];
            // Goes back over the same stretch and picks up the edges left when the forward walk
            // broke off at a bad triangle. It also serves corners that have no arrive vertex.
            for (int step = 0; step < n && v != arrive[i]; ++step)
            {
                const int u = v == 0 ? n - 1 : v - 1;
                if (!used[u])
                {
                    triangle[0] = P[u];
                    triangle[1] = P[v];
                    triangle[2] = H[i];
                    if (!SnapRegionCorner(triangle, 2))
                        break;
                    AppendTriangle(pieces, triangle);
                    used[u] = 1;
                }
                v = u;
            }
        }
    }
}

bool TryMergeConvexPolygons(const CarvePositions& a, const CarvePositions& b, CarvePositions& out)
{
    const int na = (int)a.size(), nb = (int)b.size();
    // The shared edge's two corners are counted once each, so two triangles give four vertices and
    // two quads give six.
    if (na < 3 || nb < 3 || na + nb - 2 > kMaxCarveVertices)
        return false;
    auto same = [](const Vector3f& p, const Vector3f& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    int si = -1, sk = -1;
    for (int i = 0; i < na && si < 0; ++i)
        for (int k = 0; k < nb; ++k)
            if (same(a[i], b[(k + 1) % nb]) && same(a[(i + 1) % na], b[k]))
            {
                si = i;
                sk = k;
                break;
            }
    if (si < 0)
        return false;
    // Indices wrap on both sides, so A(-1) is the last vertex.
    auto A = [&](int i) -> const Vector3f& { return a[((i % na) + na) % na]; };
    auto B = [&](int k) -> const Vector3f& { return b[((k % nb) + nb) % nb]; };
    // The two corners where the outlines join must stay strictly convex; a straight corner has
    // area 0 and is refused.
    if (!(CarveTriangleArea(A(si - 1), A(si), B(sk + 2)) > 0.0f) || !(CarveTriangleArea(B(sk - 1), A(si + 1), A(si + 2)) > 0.0f))
        return false;
    Vector3f merged[kMaxCarveVertices];
    int n = 0;
    // Each outline starts after its shared edge's first corner, so both seam corners appear
    // exactly once.
    for (int s = 1; s < na; ++s)
        merged[n++] = A(si + s);
    for (int s = 1; s < nb; ++s)
        merged[n++] = B(sk + s);
    for (int j = 0; j < n; ++j)
        if (!(CarveTriangleArea(merged[(j + n - 1) % n], merged[j], merged[(j + 1) % n]) > 0.0f))
            return false;
    // The output is written on success alone, so a refused merge leaves it unchanged.
    out.assign(merged, merged + n);
    return true;
}

void MergeConvexPieces(CarvePieces& pieces)
{
    CarvePositions merged(kMemDynamicArray);
    for (size_t a = 0; a < pieces.size(); ++a)
    {
        CarvePositions current;
        current.swap(pieces[a]);
        // Running from the back means an erase shifts just the pieces already tried. The grown
        // piece goes on to the remaining ones, but those it failed with are not tried again.
        for (size_t b = pieces.size() - 1; b > a; --b)
        {
            if (TryMergeConvexPolygons(current, pieces[b], merged))
            {
                current.swap(merged);
                pieces.erase(pieces.begin() + b);
            }
        }
        pieces[a].swap(current);
    }
}

void CarvePolygonSet::Reserve(int vertexCount, int polygonCount)
{
    m_Vertices.reserve((size_t)std::max(vertexCount, 0));
    m_Polygons.reserve((size_t)std::max(polygonCount, 0));
    m_Sources.reserve((size_t)std::max(polygonCount, 0));
}

// Adds without looking for an equal vertex, so indices follow the order of the calls. 65536
// vertices still fit 16-bit indices.
void CarvePolygonSet::AppendVertex(const Vector3f& position)
{
    m_Vertices.push_back(QuantizeCarvePosition(position));
    if (m_Vertices.size() > 0x10000)
        m_Indexable = false;
}

uint16_t CarvePolygonSet::AddVertex(const Vector3f& position)
{
    // The search compares snapped values, so positions that round to the same grid point get the
    // same index.
    const Vector3f q = QuantizeCarvePosition(position);
    for (size_t i = 0; i < m_Vertices.size(); ++i)
        if (m_Vertices[i].x == q.x && m_Vertices[i].y == q.y && m_Vertices[i].z == q.z)
            return (uint16_t)i;
    if (m_Vertices.size() >= 0x10000)
    {
        // No 16-bit index is left: the set is marked and its cut is refused by the caller.
        m_Indexable = false;
        return 0;
    }
    m_Vertices.push_back(q);
    return (uint16_t)(m_Vertices.size() - 1);
}

void CarvePolygonSet::AppendPolygonByIndices(const uint16_t* indices, int32_t source, int count)
{
    // Zeroed fields mean not carved and without neighbours. The shape is not tested here; Finalize
    // removes it if it is invalid.
    CarvePolygon polygon = {};
    polygon.vertexCount = (uint32_t)std::min(std::max(count, 0), kMaxCarveVertices);
    for (uint32_t k = 0; k < polygon.vertexCount; ++k)
        polygon.vertices[k] = indices[k];
    m_Polygons.push_back(polygon);
    m_Sources.push_back(source);
}

void CarvePolygonSet::AddPolygon(const CarvePositions& positions, int32_t source, uint32_t carved)
{
    const int n = (int)positions.size();
    if (n < 3 || n > kMaxCarveVertices || !IsValidCarvePolygon(positions.data(), n))
        return;
    CarvePolygon polygon = {};
    polygon.vertexCount = (uint32_t)n;
    polygon.carved = carved;
    for (int k = 0; k < n; ++k)
        polygon.vertices[k] = AddVertex(positions[k]);
    // Tested again from the stored vertices, because snapping may have collapsed the polygon.
    // Vertices added for a rejected one stay in the table.
    if (!IsPolygonValid(polygon))
        return;
    m_Polygons.push_back(polygon);
    m_Sources.push_back(source);
}

void CarvePolygonSet::GetPolygonPositions(int polygon, CarvePositions& out) const
{
    out.clear();
    const CarvePolygon& p = m_Polygons[polygon];
    for (uint32_t k = 0; k < p.vertexCount; ++k)
        out.push_back(m_Vertices[p.vertices[k]]);
}

void CarvePolygonSet::RemovePolygon(int index)
{
    // Later polygons move down by one, so indices held by a caller, and neighbour links, no longer
    // fit.
    m_Polygons.erase(m_Polygons.begin() + index);
    m_Sources.erase(m_Sources.begin() + index);
}

bool CarvePolygonSet::IsPolygonValid(const CarvePolygon& polygon) const
{
    Vector3f points[kMaxCarveVertices];
    const int n = (int)polygon.vertexCount;
    if (n < 3 || n > kMaxCarveVertices)
        return false;
    for (int k = 0; k < n; ++k)
    {
        // The range test must come before the lookup, or a bad index would read outside the vertex
        // table.
        if (polygon.vertices[k] >= m_Vertices.size())
            return false;
        points[k] = m_Vertices[polygon.vertices[k]];
    }
    return IsValidCarvePolygon(points, n);
}

bool CarvePolygonSet::CarveByVolumes(const CarvingVolume* volumes, int count)
{
    bool changed = false;
    CarvePositions polygon(kMemDynamicArray), region(kMemDynamicArray);
    CarvePieces pieces;
    for (int v = 0; v < count; ++v)
    {
        // Limits the loop to polygons present before this volume. The new pieces go to the end and
        // are met by the next volume, not this one.
        int noted = (int)m_Polygons.size();
        for (int d = 0; d < noted; ++d)
        {
            GetPolygonPositions(d, polygon);
            ClipPolygonByVolume(polygon, volumes[v], region);
            if (region.empty())
                continue;
            SubtractConvexRegion(polygon, region, pieces);
            MergeConvexPieces(pieces);
            // Read before the removal, after which index d belongs to another polygon.
            const int32_t source = m_Sources[d];
            RemovePolygon(d);
            for (const CarvePositions& piece : pieces)
                AddPolygon(piece, source, 1);
            // With three polygons and d = 1, removal moves polygon 2 to index 1; stepping back
            // lets the loop visit it, and the limit drops to 2. A fully covered polygon leaves no
            // pieces and simply disappears.
            --d;
            --noted;
            changed = true;
        }
    }
    return changed;
}

void CarvePolygonSet::RemoveDegeneratePolygons()
{
    for (size_t i = 0; i < m_Polygons.size();)
    {
        // After a removal the next polygon sits at the same index, so i advances just when nothing
        // was erased.
        if (!IsPolygonValid(m_Polygons[i]))
            RemovePolygon((int)i);
        else
            ++i;
    }
}

void CarvePolygonSet::BuildEdges(dynamic_array<CarveEdge>& edges) const
{
    edges.clear();
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        const CarvePolygon& p = m_Polygons[i];
        if (!IsPolygonValid(p))
            continue;
        const int n = (int)p.vertexCount;
        for (int s = 0; s < n; ++s)
        {
            const int e = s == 0 ? n - 1 : s - 1; // the closing edge first
            const uint16_t va = p.vertices[e], vb = p.vertices[(e + 1) % n];
            // Ordering the two ends makes both directions of an edge compare equal.
            const uint16_t lo = std::min(va, vb), hi = std::max(va, vb);
            bool found = false;
            for (CarveEdge& edge : edges)
            {
                if (edge.a != lo || edge.b != hi)
                    continue;
                found = true;
                // The first two polygons on an edge become partners; a third one is ignored.
                if (edge.polygon1 == 0xFFFF)
                {
                    edge.polygon1 = (uint16_t)i;
                    edge.edge1 = (uint16_t)e;
                }
                break;
            }
            if (!found)
                edges.push_back(CarveEdge{lo, hi, (uint16_t)i, 0xFFFF, (uint16_t)e, 0xFFFF});
        }
    }
}

void CarvePolygonSet::BuildNeighbours()
{
    // Polygon numbers must fit below the edge list's 0xFFFF marker; larger sets are refused later.
    if (m_Polygons.size() >= 0xFFFF)
        return;
    dynamic_array<CarveEdge> edges(kMemDynamicArray);
    BuildEdges(edges);
    for (const CarveEdge& edge : edges)
    {
        if (edge.polygon1 == 0xFFFF)
            continue;
        // Stored plus one, so 0 can mean no neighbour: if polygons 0 and 4 share an edge, 0 stores
        // 5 and 4 stores 1.
        m_Polygons[edge.polygon0].neighbours[edge.edge0] = (uint16_t)(edge.polygon1 + 1);
        m_Polygons[edge.polygon1].neighbours[edge.edge1] = (uint16_t)(edge.polygon0 + 1);
    }
}

void CarvePolygonSet::Finalize()
{
    // Removal shifts indices, so it has to finish before the links are made.
    RemoveDegeneratePolygons();
    BuildNeighbours();
}

bool CarvePolygonSet::FitsTileLimits(int extraVertices, int extraPolygons) const
{
    // Allows 65536 vertices and 32767 polygons including the extras, with negative extras counted
    // as 0. A set marked as out of indices is refused whatever its size.
    return m_Indexable && m_Vertices.size() + (size_t)std::max(extraVertices, 0) <= 0x10000 &&
        m_Polygons.size() + (size_t)std::max(extraPolygons, 0) <= 0x7FFF;
}
