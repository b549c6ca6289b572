/*
 * Turns polygon outlines into convex Box2D shapes and generates regular outlines.
 * CreatePolygonShapes moves the paths of three or more points through TransformPathPoints, gives
 * them to one libtess2 tessellation and filters the resulting pieces. A piece has to pass
 * IsValidPolygonShape and IsBox2DPolygonSafe, which both rest on GiftWrap, before
 * b2PolygonShape::Set sees it. Accepted shapes are built in one raw block whose ownership passes
 * to the caller's Polygon2DShapes, and its Clear destroys and frees them.
 */
#include "Runtime/Physics2D/Polygon2DPaths.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/Foundation/MemoryManager.h"
#include "Tess2/tesselator.h"

namespace
{
const int kMaxPieceVertices = b2_maxPolygonVertices;

inline float Cross(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }

// The gift-wrapping walk both Box2D and the piece test use: it starts at the largest x (on a tie
// the smaller y) and takes, from each hull point, the point with everything else on its left,
// the farther one when collinear. Returns the hull size, or -1 when the walk does not close
// within maxHull steps (non-finite or inconsistent input).
int GiftWrap(const Vector2f* ps, int n, int* hull, int maxHull)
{
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; ++i)
    {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int m = 0;
    int ih = i0;
    for (;;)
    {
        // Tested before the write, so hull never receives more than maxHull entries.
        if (m >= maxHull)
            return -1;
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j)
        {
            // The walk may not pick the point it stands on, so the next j replaces it untested.
            // For the square (0,0), (1,0), (1,1), (0,1) it starts at index 1, finds c = -1 for
            // index 2 against index 0 and goes there, then on to 3 and 0: counter-clockwise, size
            // 4.
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            const Vector2f r = ps[ie] - ps[hull[m]];
            const Vector2f v = ps[j] - ps[hull[m]];
            const float c = Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && SqrMagnitude(v) > SqrMagnitude(r))
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0)
            return m;
    }
}

bool AllFinite(const Vector2f* points, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
    return true;
}

// Temporary storage on the stack for small paths, else from the temporary allocator.
class PointBuffer
{
public:
    explicit PointBuffer(size_t count)
    {
        // With an 8-byte Vector2f, 248 points need 1984 + 15 = 1999 bytes and stay on the stack;
        // 249 points go to the allocator.
        if (count * sizeof(Vector2f) + 15 < sizeof(m_Local))
            m_Points = m_Local;
        else
        {
            m_Points = static_cast<Vector2f*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Vector2f), 16));
            m_Heap = true;
        }
    }
    ~PointBuffer()
    {
        if (m_Heap)
            KAVRA_FREE(kMemTempAlloc, m_Points);
    }
    PointBuffer(const PointBuffer&) = delete;
    PointBuffer& operator=(const PointBuffer&) = delete;
    Vector2f* Get() { return m_Points; }

private:
    alignas(16) Vector2f m_Local[2000 / sizeof(Vector2f)];
    Vector2f* m_Points = nullptr;
    bool m_Heap = false;
};

struct TessellatorDeleter
{
    TESStesselator* tess;
    ~TessellatorDeleter() { tessDeleteTess(tess); }
};
} // namespace

int TransformPathPoints(const Vector2f* points, int count, const Matrix4x4f& pose, const Vector2f& scale,
                        float mergeSqrDistance, Vector2f* out)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f q = pose.MultiplyPoint3(Vector3f(points[i].x * scale.x, points[i].y * scale.y, 0.0f));
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            return 0;
        // Written as a negated test so that an overflow to infinity is refused too.
        if (!(q.x * q.x + q.y * q.y + q.z * q.z <= kPhysics2DFarSqrDistance))
            return 0;
        const Vector2f p(q.x, q.y);
        // Each point is compared with the last one kept, not with its predecessor in the input, so
        // slow drift still gets through: with a merge distance of 0.005, x = 0, 0.004, 0.008 gives
        // 0 and 0.008. The last point is not compared with the first.
        if (written > 0 && SqrMagnitude(p - out[written - 1]) <= mergeSqrDistance)
            continue;
        out[written++] = p;
    }
    return written;
}

bool IsValidPolygonShape(const Vector2f* points, int count)
{
    if (count < 3 || count > kMaxPieceVertices)
        return false;
    int hull[kMaxPieceVertices];
    const int m = GiftWrap(points, count, hull, kMaxPieceVertices);
    if (m < 3)
        return false;
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const Vector2f& a = points[hull[i]];
        const Vector2f& b = points[hull[i + 1 < m ? i + 1 : 0]];
        if (!(SqrMagnitude(b - a) > 1.4210855e-14f))
            return false;
        // Adds up twice the area over the counter-clockwise hull edges, hence a positive sum: the
        // triangle (0,0), (1,0), (0,1) gives 1, halved below to 0.5.
        area += Cross(a, b);
    }
    area *= 0.5f;
    return std::isfinite(area) && area > 1.1920929e-7f;
}

bool IsBox2DPolygonSafe(const Vector2f* points, int count)
{
    // AllFinite has to come before the pair test: a NaN distance compares false with weld and
    // would pass it.
    if (count < 3 || count > kMaxPieceVertices || !AllFinite(points, count))
        return false;
    // b2PolygonShape::Set welds points closer than half the linear slop; a welded piece is no
    // longer the piece that was tested, and may collapse into Set's fallback box.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (SqrMagnitude(points[i] - points[j]) < weld)
                return false;
    int hull[kMaxPieceVertices];
    const int m = GiftWrap(points, count, hull, kMaxPieceVertices);
    if (m < 3)
        return false;
    Vector2f vs[kMaxPieceVertices];
    for (int i = 0; i < m; ++i)
        vs[i] = points[hull[i]];
    for (int i = 0; i < m; ++i)
        if (!(SqrMagnitude(vs[i + 1 < m ? i + 1 : 0] - vs[i]) > b2_epsilon * b2_epsilon))
            return false;
    // The area as Box2D's centroid and mass computations take it, about the first vertex.
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        // Measuring from vs[0] keeps the products small far from the origin; near (1000000,
        // 1000000) products of raw coordinates reach 1e12, where neighbouring floats lie 65536
        // apart. The fan's first and last terms are zero, because e1 or e2 is then vs[0] minus
        // itself.
        const Vector2f e1 = vs[i] - vs[0];
        const Vector2f e2 = (i + 1 < m ? vs[i + 1] : vs[0]) - vs[0];
        area += 0.5f * Cross(e1, e2);
    }
    return area > b2_epsilon;
}

void Polygon2DShapes::Clear()
{
    // The shapes were made with placement new in a raw block, so their destructors run by hand
    // before the block is freed. Resetting both fields makes a second call do nothing.
    if (m_Shapes != nullptr)
    {
        for (int i = 0; i < m_Count; ++i)
            m_Shapes[i].~b2PolygonShape();
        KAVRA_FREE(kMemTempAlloc, m_Shapes);
    }
    m_Shapes = nullptr;
    m_Count = 0;
}

bool CreatePolygonShapes(const Polygon2D& polygon, const Matrix4x4f& pose, const Vector2f& scale, Polygon2DShapes& shapes)
{
    shapes.Clear();
    TessellatorDeleter tess{tessNewTess(nullptr)};
    if (tess.tess == nullptr)
        return false;
    bool added = false;
    Vector2f boundsMin(FLT_MAX, FLT_MAX), boundsMax(-FLT_MAX, -FLT_MAX);
    for (int p = 0; p < polygon.GetPathCount(); ++p)
    {
        const Polygon2D::TPath& path = polygon.GetPath(p);
        if (path.size() < 3)
            continue;
        PointBuffer buffer(path.size());
        const int written = TransformPathPoints(path.data(), (int)path.size(), pose, scale, kPolygonPathMergeSqrDistance,
                                                buffer.Get());
        // libtess2 stores its own copy of the coordinates, so the buffer may end with this pass. A
        // path that TransformPathPoints refused adds a contour of 0 points.
        tessAddContour(tess.tess, 2, buffer.Get(), (int)sizeof(Vector2f), written);
        for (int i = 0; i < written; ++i)
        {
            boundsMin.x = std::min(boundsMin.x, buffer.Get()[i].x);
            boundsMin.y = std::min(boundsMin.y, buffer.Get()[i].y);
            boundsMax.x = std::max(boundsMax.x, buffer.Get()[i].x);
            boundsMax.y = std::max(boundsMax.y, buffer.Get()[i].y);
        }
        added = true;
    }
    if (!added)
        return false;
    if (!tessTesselate(tess.tess, TESS_WINDING_ODD, TESS_POLYGONS, kMaxPieceVertices, 2, nullptr))
        return false;
    const int n = tessGetElementCount(tess.tess);
    const TESSindex* elements = tessGetElements(tess.tess);
    const TESSreal* vertices = tessGetVertices(tess.tess);
    const int vertexCount = tessGetVertexCount(tess.tess);
    if (n <= 0 || elements == nullptr || vertices == nullptr)
        return false;

    // The tessellator's intersections of nearly coincident edges can land far outside the
    // outlines (its vertex sort breaks ties differently from call to call); a piece with such a
    // vertex is not part of the shape.
    const float slack = 0.001f * std::max(boundsMax.x - boundsMin.x, boundsMax.y - boundsMin.y) + 0.001f;
    // Outlines 10 by 4 get a margin of 0.001 * 10 + 0.001 = 0.011 on every side, so vertices
    // shifted slightly by rounding still pass.
    boundsMin -= Vector2f(slack, slack);
    boundsMax += Vector2f(slack, slack);

    // Room for all n pieces is reserved up front and accepted shapes are packed at the start: with
    // n = 10 and 3 pieces dropped, slots 0 to 6 hold objects and the rest stays raw memory, which
    // is why m_Count takes accepted and not n.
    b2PolygonShape* block = static_cast<b2PolygonShape*>(
        KAVRA_MALLOC_ALIGNED(kMemTempAlloc, (size_t)n * sizeof(b2PolygonShape), 16));
    int accepted = 0;
    for (int e = 0; e < n; ++e)
    {
        // Each element occupies kMaxPieceVertices indices, with TESS_UNDEF filling the unused ones
        // of a smaller piece; with eight, element 3 starts at index 24.
        const TESSindex* element = elements + (size_t)e * kMaxPieceVertices;
        Vector2f kept[kMaxPieceVertices];
        int keptCount = 0;
        for (int k = 0; k < kMaxPieceVertices && element[k] != TESS_UNDEF; ++k)
        {
            if (element[k] < 0 || element[k] >= vertexCount)
                break;
            const Vector2f v(vertices[element[k] * 2], vertices[element[k] * 2 + 1]);
            if (!(v.x >= boundsMin.x && v.x <= boundsMax.x && v.y >= boundsMin.y && v.y <= boundsMax.y))
            {
                // One stray vertex rejects the whole piece: a count of 0 fails the minimum of 3
                // below. The negated range test sends NaN here too.
                keptCount = 0;
                break;
            }
            if (keptCount > 0 && SqrMagnitude(v - kept[keptCount - 1]) <= kPolygonPathMergeSqrDistance)
                continue;
            kept[keptCount++] = v;
        }
        if (keptCount < 3 || !IsValidPolygonShape(kept, keptCount) || !IsBox2DPolygonSafe(kept, keptCount))
            continue;
        b2Vec2 b2Points[kMaxPieceVertices];
        for (int k = 0; k < keptCount; ++k)
            b2Points[k].Set(kept[k].x, kept[k].y);
        b2PolygonShape* shape = new (block + accepted) b2PolygonShape();
        shape->Set(b2Points, keptCount);
        ++accepted;
    }
    if (accepted == 0)
    {
        KAVRA_FREE(kMemTempAlloc, block);
        return false;
    }
    shapes.m_Shapes = block;
    shapes.m_Count = accepted;
    return true;
}

void CreateRegularPolygonPath(int sides, const Vector2f& scale, const Vector2f& offset, Polygon2D::TPath& path)
{
    // Cleared before the check, so too few sides leave path empty rather than with its old points.
    // For 5 sides, unit scale and no offset the step is about 1.2566 and the second point about
    // (0.951, 0.309).
    path.clear();
    if (sides < 3)
        return;
    path.reserve((size_t)sides);
    const float step = 6.2831855f / (float)sides;
    float angle = 0.0f;
    for (int k = 0; k < sides; ++k)
    {
        path.push_back(Vector2f(std::sin(angle) * scale.x + offset.x, std::cos(angle) * scale.y + offset.y));
        angle += step;
    }
}
