/*
 * Turns polygon contours into triangles, convex polygons or boundary loops by driving the GLU
 * tessellator. Contours pile up in the object until tessTesselate hands them to GLU, whose
 * callbacks report vertices as integer ids carried in pointers. The collected ids are then merged
 * into larger polygons if asked for, and written out as flat vertex and element arrays. Input and
 * working data are dropped at the end of a run, while the results stay readable until the next run
 * or deletion.
 */
#include "tesselator.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <vector>

struct TESStesselator
{
    // Set only when customAlloc is true. It supplies the memory of this object alone; the
    // containers below use the standard allocator.
    TESSalloc alloc;
    bool customAlloc = false;

    // Input: 3 doubles per vertex (GLU keeps pointers to them until the polygon ends).
    std::vector<double> input;
    std::vector<int> contourStarts; // first vertex of each contour; contours run to the next start

    // Collected during one tessellation. Vertex ids: input vertices first, then combined ones.
    // One record per combined vertex: its three coordinates must stay together (a deque of plain
    // doubles splits some triples across its blocks), and a deque keeps them where they are.
    std::deque<std::array<double, 3>> combined;
    // Flat list of ids, three per triangle.
    std::vector<int> triangles;
    std::vector<std::vector<int>> loops;
    // Ids of the primitive GLU is currently emitting, between OnBegin and OnEnd.
    std::vector<int> primitive;
    GLenum primitiveType = 0;
    bool failed = false;
    bool badInput = false; // a non-finite coordinate: GLU must never see it

    // Results.
    std::vector<TESSreal> vertices;
    // Parallel to the output vertices: the input id each one came from, or TESS_UNDEF for a vertex
    // GLU created.
    std::vector<TESSindex> vertexIndices;
    // Fixed-size records per polygon, or a (first vertex, vertex count) pair per boundary loop.
    std::vector<TESSindex> elements;
    int vertexCount = 0;
    int elementCount = 0;
};

namespace
{
// This count is also the id of the first combined vertex, so the input must not grow while ids are
// in use.
int InputVertexCount(const TESStesselator* tess) { return (int)(tess->input.size() / 3); }

const double* VertexPosition(const TESStesselator* tess, int id)
{
    // With 4 input vertices, ids 0 to 3 read the input and id 5 reads combined[1].
    const int inputCount = InputVertexCount(tess);
    if (id < inputCount)
        return &tess->input[(size_t)id * 3];
    return tess->combined[(size_t)(id - inputCount)].data();
}

void GLAPIENTRY OnBegin(GLenum type, void* data)
{
    TESStesselator* tess = static_cast<TESStesselator*>(data);
    tess->primitiveType = type;
    tess->primitive.clear();
}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    TESStesselator* tess = static_cast<TESStesselator*>(data);
    // GLU hands back the ids it was given or made through the combine call; on some degenerate
    // inputs it hands back one it never had, and such a tessellation is not used.
    const intptr_t id = (intptr_t)vertex;
    if (id < 0 || id >= (intptr_t)InputVertexCount(tess) + (intptr_t)tess->combined.size())
    {
        // The flag stays set for the rest of the run; tessTesselate checks it once GLU has
        // finished and then discards everything collected.
        tess->failed = true;
        return;
    }
    tess->primitive.push_back((int)id);
}

void GLAPIENTRY OnEnd(void* data)
{
    TESStesselator* tess = static_cast<TESStesselator*>(data);
    if (tess->primitiveType == GL_TRIANGLES)
    {
        // Keeps whole triangles only: 7 collected ids would contribute 6.
        const size_t whole = tess->primitive.size() / 3 * 3;
        tess->triangles.insert(tess->triangles.end(), tess->primitive.begin(), tess->primitive.begin() + (long)whole);
    }
    else if (tess->primitiveType == GL_LINE_LOOP)
        tess->loops.push_back(tess->primitive);
    else
        tess->failed = true; // never happens with the edge-flag callback set
    tess->primitive.clear();
}

// Present only so that GLU emits independent triangles, never fans or strips.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

// Called when GLU needs a vertex that the input lacks, such as at a crossing of two edges. Only
// the position is kept, so the weights and source vertices are ignored. The id is taken before the
// push: with 4 input vertices the first combined vertex gets id 4, which VertexPosition maps back
// to combined[0].
void GLAPIENTRY OnCombine(GLdouble coords[3], void* vertexData[4], GLfloat weight[4], void** outData, void* data)
{
    TESStesselator* tess = static_cast<TESStesselator*>(data);
    const int id = InputVertexCount(tess) + (int)tess->combined.size();
    tess->combined.push_back({coords[0], coords[1], coords[2]});
    *outData = (void*)(intptr_t)id;
}

void GLAPIENTRY OnError(GLenum, void* data) { static_cast<TESStesselator*>(data)->failed = true; }

void ClearResults(TESStesselator* tess)
{
    tess->vertices.clear();
    tess->vertexIndices.clear();
    tess->elements.clear();
    tess->vertexCount = 0;
    tess->elementCount = 0;
}

// Also forgets the contours, so a run consumes its input even when it fails, and the caller must
// add contours again for the next one.
void ClearWork(TESStesselator* tess)
{
    tess->input.clear();
    tess->contourStarts.clear();
    tess->combined.clear();
    tess->triangles.clear();
    tess->loops.clear();
    tess->primitive.clear();
    tess->failed = false;
    tess->badInput = false;
}

// Newell's normal of all contours; +z when they are degenerate.
void ComputeNormal(const TESStesselator* tess, double normal[3])
{
    normal[0] = normal[1] = normal[2] = 0.0;
    const int total = InputVertexCount(tess);
    for (size_t c = 0; c < tess->contourStarts.size(); ++c)
    {
        const int first = tess->contourStarts[c];
        const int end = c + 1 < tess->contourStarts.size() ? tess->contourStarts[c + 1] : total;
        for (int i = first; i < end; ++i)
        {
            const double* p = VertexPosition(tess, i);
            // The last vertex pairs with the first, closing the contour. A counter-clockwise unit
            // square in the xy plane sums to (0, 0, 2): twice its area, left unnormalised because
            // only the direction matters.
            const double* q = VertexPosition(tess, i + 1 < end ? i + 1 : first);
            normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
            normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
            normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
        }
    }
    if (normal[0] == 0.0 && normal[1] == 0.0 && normal[2] == 0.0)
        normal[2] = 1.0;
}

// The plane the convexity test works in: the two axes other than the normal's largest
// component, ordered so that counter-clockwise about the normal is a positive turn.
struct Projection
{
    int u, v;
};

// Dropping the largest component avoids projecting the polygon edge-on. A normal of (0, 0, 1)
// gives axes x, y; (0, 0, -1) gives y, x, so the turn sign follows the normal. On ties the later
// axis is dropped.
Projection ChooseProjection(const double normal[3])
{
    int drop = 2;
    if (std::fabs(normal[0]) > std::fabs(normal[1]) && std::fabs(normal[0]) > std::fabs(normal[2]))
        drop = 0;
    else if (std::fabs(normal[1]) > std::fabs(normal[2]))
        drop = 1;
    Projection p{(drop + 1) % 3, (drop + 2) % 3};
    if (normal[drop] < 0.0)
        std::swap(p.u, p.v);
    return p;
}

// Cross product of the edges a-b and b-c in the projection. For (0,0), (1,0), (1,1) it is 1, a
// left turn; 0 means the three are collinear.
double Turn(const TESStesselator* tess, const Projection& proj, int a, int b, int c)
{
    const double* pa = VertexPosition(tess, a);
    const double* pb = VertexPosition(tess, b);
    const double* pc = VertexPosition(tess, c);
    return (pb[proj.u] - pa[proj.u]) * (pc[proj.v] - pb[proj.v]) - (pb[proj.v] - pa[proj.v]) * (pc[proj.u] - pb[proj.u]);
}

// Collinear corners count as convex, since only a strictly negative turn is refused.
bool IsConvex(const TESStesselator* tess, const Projection& proj, const std::vector<int>& poly)
{
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
        if (Turn(tess, proj, poly[i], poly[(i + 1) % n], poly[(i + 2) % n]) < 0.0)
            return false;
    return true;
}

// The key is directed: (1, 2) and (2, 1) differ. Polygons wound the same way run along a shared
// edge in opposite directions, so looking up the reversed key finds the neighbour.
inline uint64_t EdgeKey(int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; }

// Greedy merge of neighbouring polygons while the union stays convex and within maxSize.
void MergePolygons(const TESStesselator* tess, const Projection& proj, std::vector<std::vector<int>>& polys, int maxSize)
{
    // Absorbed polygons are only marked dead, because the edge map refers to polygons by index;
    // the list is compacted at the end.
    std::vector<bool> alive(polys.size(), true);
    std::unordered_map<uint64_t, int> edges;
    edges.reserve(polys.size() * 3);
    for (size_t p = 0; p < polys.size(); ++p)
        for (size_t i = 0; i < polys[p].size(); ++i)
            edges[EdgeKey(polys[p][i], polys[p][(i + 1) % polys[p].size()])] = (int)p;

    for (size_t p = 0; p < polys.size(); ++p)
    {
        bool merged = true;
        // Each merge changes the vertices and edges of p, so the scan starts over until no
        // neighbour can be joined.
        while (merged && alive[p])
        {
            merged = false;
            std::vector<int>& poly = polys[p];
            const size_t n = poly.size();
            for (size_t i = 0; i < n && !merged; ++i)
            {
                const int a = poly[i];
                const int b = poly[(i + 1) % n];
                auto found = edges.find(EdgeKey(b, a));
                if (found == edges.end() || found->second == (int)p || !alive[found->second])
                    continue;
                const int q = found->second;
                const std::vector<int>& other = polys[q];
                const size_t m = other.size();
                // The two ends of the shared edge are counted once: two triangles give 3 + 3 - 2 =
                // 4 vertices.
                if (n + m - 2 > (size_t)maxSize)
                    continue;
                size_t j = 0;
                while (j < m && !(other[j] == b && other[(j + 1) % m] == a))
                    ++j;
                if (j == m)
                    continue;
                std::vector<int> result;
                result.reserve(n + m - 2);
                // Example: poly 0,1,2 and other 2,1,3 share the edge 1-2. Starting after a gives
                // 2,0,1, then other adds 3, for the union 2,0,1,3.
                for (size_t k = 0; k < n; ++k)
                    result.push_back(poly[(i + 1 + k) % n]); // b ... a
                for (size_t k = 2; k < m; ++k)
                    result.push_back(other[(j + k) % m]); // after a, up to before b
                if (!IsConvex(tess, proj, result))
                    continue;
                // Both old outlines leave the map before the new one is stored under p. This
                // removes the shared edge and redirects the edges of q to p.
                for (size_t k = 0; k < n; ++k)
                    edges.erase(EdgeKey(poly[k], poly[(k + 1) % n]));
                for (size_t k = 0; k < m; ++k)
                    edges.erase(EdgeKey(other[k], other[(k + 1) % m]));
                alive[q] = false;
                poly.swap(result);
                for (size_t k = 0; k < poly.size(); ++k)
                    edges[EdgeKey(poly[k], poly[(k + 1) % poly.size()])] = (int)p;
                merged = true;
            }
        }
    }

    // Moves the survivors to the front in their original order.
    size_t out = 0;
    for (size_t p = 0; p < polys.size(); ++p)
        if (alive[p])
        {
            if (out != p)
                polys[out].swap(polys[p]);
            ++out;
        }
    polys.resize(out);
}

// Output vertex index of id, appending the vertex on first use.
int OutputVertex(TESStesselator* tess, std::unordered_map<int, int>& map, int id, int vertexSize)
{
    auto found = map.find(id);
    if (found != map.end())
        return found->second;
    // The index is taken before appending, so the coordinates of a vertex start at index *
    // vertexSize.
    const int index = tess->vertexCount++;
    const double* p = VertexPosition(tess, id);
    for (int c = 0; c < vertexSize; ++c)
        tess->vertices.push_back((TESSreal)p[c]);
    tess->vertexIndices.push_back(id < InputVertexCount(tess) ? id : TESS_UNDEF);
    map.emplace(id, index);
    return index;
}
} // namespace

extern "C" {

TESStesselator* tessNewTess(TESSalloc* alloc)
{
    void* memory = alloc && alloc->memalloc ? alloc->memalloc(alloc->userData, sizeof(TESStesselator)) : std::malloc(sizeof(TESStesselator));
    if (memory == nullptr)
        return nullptr;
    // The raw memory needs a constructor call for its containers; tessDeleteTess runs the matching
    // destructor by hand.
    TESStesselator* tess = new (memory) TESStesselator();
    if (alloc && alloc->memalloc)
    {
        tess->alloc = *alloc;
        tess->customAlloc = true;
    }
    return tess;
}

void tessDeleteTess(TESStesselator* tess)
{
    if (tess == nullptr)
        return;
    // Copied out first, because the destructor ends the life of the object that holds them.
    const bool custom = tess->customAlloc;
    const TESSalloc alloc = tess->alloc;
    tess->~TESStesselator();
    if (custom)
    {
        if (alloc.memfree)
            alloc.memfree(alloc.userData, tess);
    }
    else
        std::free(tess);
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || pointer == nullptr || count <= 0)
        return;
    if (size < 2)
        size = 2;
    if (size > 3)
        size = 3;
    const unsigned char* src = static_cast<const unsigned char*>(pointer);
    // Recorded before any vertex is added, so it is the id of this contour's first vertex.
    tess->contourStarts.push_back(InputVertexCount(tess));
    for (int i = 0; i < count; ++i)
    {
        // The stride is in bytes: with a stride of 12, vertex 2 is read at offset 24.
        const TESSreal* v = reinterpret_cast<const TESSreal*>(src + (size_t)i * (size_t)stride);
        const double z = size > 2 ? v[2] : 0.0;
        // One bad coordinate makes the next tessTesselate return 0, whichever contour it was in.
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(z))
            tess->badInput = true;
        tess->input.push_back(v[0]);
        tess->input.push_back(v[1]);
        tess->input.push_back(z);
    }
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal* normal)
{
    if (tess == nullptr)
        return 0;
    // Done before any check, so a failed run leaves zero counts and null arrays rather than
    // earlier results.
    ClearResults(tess);
    // Indexed directly by windingRule, so the order must follow the TESS_WINDING constants; the
    // range check below guards the index.
    static const GLenum kWinding[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                      GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
    const bool polygons = elementType == TESS_POLYGONS || elementType == TESS_CONNECTED_POLYGONS;
    if (windingRule < TESS_WINDING_ODD || windingRule > TESS_WINDING_ABS_GEQ_TWO ||
        elementType < TESS_POLYGONS || elementType > TESS_BOUNDARY_CONTOURS ||
        (vertexSize != 2 && vertexSize != 3) || (polygons && polySize < 3) || tess->badInput)
    {
        ClearWork(tess);
        return 0;
    }
    if (tess->input.empty())
        return 1;

    double n[3];
    // A zero normal is treated as if none was given.
    if (normal != nullptr && (normal[0] != 0.0f || normal[1] != 0.0f || normal[2] != 0.0f))
    {
        n[0] = normal[0];
        n[1] = normal[1];
        n[2] = normal[2];
    }
    else if (vertexSize == 2)
    {
        n[0] = n[1] = 0.0;
        n[2] = 1.0;
    }
    else
        ComputeNormal(tess, n);

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
    {
        ClearWork(tess);
        return 0;
    }
    // The _DATA variants pass each callback the pointer given to gluTessBeginPolygon, here tess.
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, (_GLUfuncptr)OnBegin);
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, (_GLUfuncptr)OnVertex);
    gluTessCallback(glu, GLU_TESS_END_DATA, (_GLUfuncptr)OnEnd);
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, (_GLUfuncptr)OnCombine);
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, (_GLUfuncptr)OnError);
    if (polygons)
        gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)OnEdgeFlag);
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, kWinding[windingRule]);
    gluTessProperty(glu, GLU_TESS_BOUNDARY_ONLY, polygons ? GL_FALSE : GL_TRUE);
    gluTessNormal(glu, n[0], n[1], n[2]);

    const int total = InputVertexCount(tess);
    gluTessBeginPolygon(glu, tess);
    for (size_t c = 0; c < tess->contourStarts.size(); ++c)
    {
        const int first = tess->contourStarts[c];
        const int end = c + 1 < tess->contourStarts.size() ? tess->contourStarts[c + 1] : total;
        gluTessBeginContour(glu);
        // The vertex id travels as the opaque vertex pointer and comes back in OnVertex; it is
        // never dereferenced.
        for (int i = first; i < end; ++i)
            gluTessVertex(glu, &tess->input[(size_t)i * 3], (void*)(intptr_t)i);
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);

    if (tess->failed)
    {
        ClearWork(tess);
        return 0;
    }

    std::unordered_map<int, int> outputIndex;
    if (polygons)
    {
        std::vector<std::vector<int>> polys;
        polys.reserve(tess->triangles.size() / 3);
        for (size_t t = 0; t + 2 < tess->triangles.size(); t += 3)
            polys.push_back({tess->triangles[t], tess->triangles[t + 1], tess->triangles[t + 2]});
        if (polySize > 3)
            MergePolygons(tess, ChooseProjection(n), polys, polySize);

        // Connected polygons store their neighbours in the second half. With polySize 4, a
        // triangle fills slots 0 to 2 with vertices and 4 to 6 with neighbours; slots 3 and 7 stay
        // TESS_UNDEF.
        const size_t stride = elementType == TESS_CONNECTED_POLYGONS ? (size_t)polySize * 2 : (size_t)polySize;
        tess->elements.assign(polys.size() * stride, TESS_UNDEF);
        for (size_t p = 0; p < polys.size(); ++p)
            for (size_t i = 0; i < polys[p].size(); ++i)
                tess->elements[p * stride + i] = OutputVertex(tess, outputIndex, polys[p][i], vertexSize);
        if (elementType == TESS_CONNECTED_POLYGONS)
        {
            std::unordered_map<uint64_t, int> edges;
            for (size_t p = 0; p < polys.size(); ++p)
                for (size_t i = 0; i < polys[p].size(); ++i)
                    edges[EdgeKey(polys[p][i], polys[p][(i + 1) % polys[p].size()])] = (int)p;
            for (size_t p = 0; p < polys.size(); ++p)
                for (size_t i = 0; i < polys[p].size(); ++i)
                {
                    // Slot i names the polygon across the edge from vertex i to the next; an edge
                    // with no polygon on its other side keeps TESS_UNDEF.
                    auto found = edges.find(EdgeKey(polys[p][(i + 1) % polys[p].size()], polys[p][i]));
                    if (found != edges.end())
                        tess->elements[p * stride + polySize + i] = found->second;
                }
        }
        tess->elementCount = (int)polys.size();
    }
    else
    {
        for (const std::vector<int>& loop : tess->loops)
        {
            // Loops do not share output vertices, so each is one contiguous run. Loops of 4 and 3
            // vertices give the elements 0, 4, 4, 3.
            const int base = tess->vertexCount;
            for (int id : loop)
            {
                const double* p = VertexPosition(tess, id);
                for (int c = 0; c < vertexSize; ++c)
                    tess->vertices.push_back((TESSreal)p[c]);
                tess->vertexIndices.push_back(id < total ? id : TESS_UNDEF);
                ++tess->vertexCount;
            }
            tess->elements.push_back(base);
            tess->elements.push_back((TESSindex)loop.size());
        }
        tess->elementCount = (int)tess->loops.size();
    }
    ClearWork(tess);
    return 1;
}

int tessGetVertexCount(TESStesselator* tess) { return tess ? tess->vertexCount : 0; }
// The pointer refers to the tessellator's own storage and is valid until the next tessTesselate or
// tessDeleteTess.
const TESSreal* tessGetVertices(TESStesselator* tess) { return tess && !tess->vertices.empty() ? tess->vertices.data() : nullptr; }
const TESSindex* tessGetVertexIndices(TESStesselator* tess) { return tess && !tess->vertexIndices.empty() ? tess->vertexIndices.data() : nullptr; }
int tessGetElementCount(TESStesselator* tess) { return tess ? tess->elementCount : 0; }
const TESSindex* tessGetElements(TESStesselator* tess) { return tess && !tess->elements.empty() ? tess->elements.data() : nullptr; }

} // extern "C"
