/*
 * Reduces a traced polygon towards a wanted vertex count and turns a set of polygons into one
 * indexed triangle list. SimplifyOutlinePath first copies sourcePoints over points, so a run does
 * not depend on the result of an earlier one, then calls one of two reducers. The mode 1 reducer
 * loops: it refreshes normals, bends and costs of the vertices in workList, removes the cheapest
 * vertex, and lets that removal queue its neighbours for the next pass. The other reducer moves
 * nothing and keeps a subset of sourcePoints, found by splitting cyclic spans at their farthest
 * vertex. TessellateOutline reads whatever points the paths hold at the time of the call.
 */
#include "Runtime/Math/SpriteOutlineSimplify.h"

#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>

#include "Tess2/tesselator.h"

namespace
{
// The second addition is needed because % keeps the sign of i: Wrap(-2, 5) goes -2, 3, 3. n must
// not be zero.
inline int Wrap(int i, int n) { return ((i % n) + n) % n; }

inline int32_t FloatBits(float f)
{
    int32_t i;
    std::memcpy(&i, &f, sizeof(i));
    return i;
}

// Zero, negative zero, or within 10 units in the last place above +0.
inline bool IsAlmostZero(float f)
{
    // Negative zero has just its sign bit set, which reads as a negative integer, so it has to be
    // caught here before the bit test.
    if (f == 0.0f)
        return true;
    const int32_t bits = FloatBits(f);
    return bits >= 0 && bits <= 10;
}

// Neighbouring floats of one sign have consecutive bit patterns, so an integer difference of 10
// means ten representable values away from 1.
inline bool IsAlmostOne(float f)
{
    const int32_t bits = FloatBits(f);
    const int32_t one = FloatBits(1.0f);
    return bits >= one - 10 && bits <= one + 10;
}

// Twice the signed area of the triangle spanned by the two vectors.
inline float Cross(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }

// FindCheapestOutlineVertex skips negative costs, so a rejected vertex stays in the polygon until
// a neighbour's removal queues it for a new evaluation.
void Reject(OutlineVertex& v)
{
    v.cost = -1.0f;
    v.pushDistance = 0.0f;
}

void QueueIndex(OutlinePath& path, int index) { path.workList.push_back(index); }

// Vertices outside workList keep the cost from an earlier pass; after the first pass just the
// surroundings of the last removal are recomputed.
void ReduceByLeastCost(OutlinePath& path, int target)
{
    const int minCount = target > 5 ? target : 5;
    const int n = (int)path.points.size();
    path.workList.resize_uninitialized(0);
    for (int i = 0; i < n; ++i)
        path.workList.push_back(i);

    for (;;)
    {
        const int countAtStart = (int)path.points.size();
        // Normals and bends of the whole list come first, because CalculatePushCost reads the
        // normals of both neighbours, which may be later in the list.
        for (int index : path.workList)
        {
            CalculateOutlineVertexNormal(path.points, index);
            CalculateBend(path, index);
        }
        for (int index : path.workList)
        {
            // With a positive bend the edge between the neighbours can replace the vertex
            // directly; otherwise the neighbours must move outwards first.
            if (path.points[index].bend <= 0)
                CalculatePushCost(path, index);
            else
                CalculateRemovalCost(path, index);
        }
        // Emptied before the removal, since the removal fills the list for the next pass.
        path.workList.resize_uninitialized(0);
        if (!RemoveCheapestOutlineVertex(path) || countAtStart <= minCount)
            break;
    }
}

// Starts from two distant vertices, which divide the ring into two spans, and adds one vertex per
// split until the budget is used up.
void ReduceByFarthestPoints(OutlinePath& path, int target)
{
    const OutlineVertexArray& source = path.sourcePoints;
    const int n = (int)source.size();
    const int a = FindFarthestVertex(source, 0);
    const int b = FindFarthestVertex(source, a);

    // The span with the most steps is split first, not the one with the largest deviation, so the
    // kept vertices spread along the ring.
    auto lessSteps = [](const OutlineSpan& x, const OutlineSpan& y) { return x.steps < y.steps; };
    std::priority_queue<OutlineSpan, std::vector<OutlineSpan>, decltype(lessSteps)> heap(lessSteps);
    auto pushSpan = [&](int start, int end) {
        OutlineSpan span;
        if (FindFarthestFromSegment(span, source, start, end) >= 0)
            heap.push(span);
    };
    pushSpan(a, b);
    pushSpan(b, a);

    std::vector<bool> keep((size_t)n, false);
    keep[(size_t)a] = true;
    keep[(size_t)b] = true;
    // Two vertices are already kept, so target 6 leaves four splits: 2 + 4 = 6. A target below 4
    // is raised to 4.
    int budget = (target > 4 ? target : 4) - 2;
    while (!heap.empty())
    {
        const OutlineSpan span = heap.top();
        heap.pop();
        keep[(size_t)span.farthest] = true;
        if (--budget <= 0)
            break;
        pushSpan(span.start, span.farthest);
        pushSpan(span.farthest, span.end);
    }

    // Copying in index order keeps the winding and vertex order of the source, whatever order the
    // splits came in.
    OutlineVertexArray kept(path.points.get_memory_label());
    for (int i = 0; i < n; ++i)
        if (keep[(size_t)i])
            kept.push_back(source[i]);
    path.points.swap(kept);
}
} // namespace

void SimplifyOutlinePath(OutlinePath& path, float detail, int mode)
{
    path.points.assign(path.sourcePoints.begin(), path.sourcePoints.end());
    const int n = (int)path.points.size();
    // The negated comparison also turns a NaN detail into 0.
    const float t = !(detail > 0.0f) ? 0.0f : (detail > 1.0f ? 1.0f : detail);
    if (n >= 5)
    {
        // For 20 vertices and detail 0.75 the target is 20 * 0.25 = 5. Polygons with fewer than
        // five vertices are left as they are.
        const int target = (int)((float)n * (1.0f - t));
        if (mode == 1)
            ReduceByLeastCost(path, target);
        else
            ReduceByFarthestPoints(path, target);
    }
    // Mode 1 pushes vertices outwards and can carry them past the path's bounds; the other mode
    // moves none, so it needs no clipping.
    if (path.kind == kOutlineOuter && mode == 1)
        ClipOutlineToAllBounds(path);
}

void CalculateBend(OutlinePath& path, int index)
{
    const int n = (int)path.points.size();
    if (n < 3)
        return;
    OutlineVertex& c = path.points[index];
    const OutlineVertex& p = path.points[Wrap(index - 1, n)];
    const OutlineVertex& nx = path.points[Wrap(index + 1, n)];
    const float dy = p.y - nx.y;
    const float dx = nx.x - p.x;
    // Cross product of previous-to-next with previous-to-current. For previous (0, 0), current (2,
    // 1), next (4, 0) it is 4, so the bend is +1; with current (2, -1) it is -4 and the bend is
    // -1.
    const float v = dy * (c.x - p.x) + dx * (c.y - p.y);
    if (v > 0.0f)
        c.bend = 1;
    else if (v < 0.0f || v != v)
        c.bend = -1;
    else
        c.bend = (dy == 0.0f ? dx < 0.0f : dy < 0.0f) ? 1 : -1;
}

void CalculateRemovalCost(OutlinePath& path, int index)
{
    const int n = (int)path.points.size();
    if (n < 3)
        return;
    OutlineVertex& c = path.points[index];
    const OutlineVertex& p = path.points[Wrap(index - 1, n)];
    const OutlineVertex& nx = path.points[Wrap(index + 1, n)];
    // Twice the area of the triangle that the new edge closes off: previous (0, 0), current (2,
    // 1), next (4, 0) cost 4 for an area of 2. NaN fails the test below and becomes -1.
    const float cost = (nx.x - p.x) * (c.y - p.y) - (p.x - c.x) * (p.y - nx.y);
    c.cost = cost >= 0.0f ? cost : -1.0f;
    c.pushDistance = 0.0f;
}

// Finds the distance e by which both neighbours must move along their normals so that the line
// between them passes through the current vertex, then charges the area this adds.
void CalculatePushCost(OutlinePath& path, int index)
{
    const int n = (int)path.points.size();
    if (n < 5)
        return;
    OutlineVertex& c = path.points[index];
    const OutlineVertex& p = path.points[Wrap(index - 1, n)];
    const OutlineVertex& nx = path.points[Wrap(index + 1, n)];
    const OutlineVertex& pp = path.points[Wrap(index - 2, n)];
    const OutlineVertex& nn = path.points[Wrap(index + 2, n)];

    const float h = p.nx * nx.nx + p.ny * nx.ny;
    // Neighbour normals must differ by an angle strictly between 0 and 90 degrees. A zero normal
    // gives h = 0 and is rejected here too.
    if (h < 0.0f || IsAlmostZero(h) || IsAlmostOne(h))
    {
        Reject(c);
        return;
    }

    // Coefficients of a * e * e - b * e + d = 0, the condition that the current vertex lies on the
    // line between the moved neighbours. Previous (0, 0) with normal (-0.6, -0.8), current (2, -1)
    // and next (4, 0) with normal (0.6, -0.8) give a = -0.96, b = 2, d = 4.
    const float a = nx.nx * p.ny - nx.ny * p.nx;
    const float b = (p.x - nx.x) * p.ny - (p.y - nx.y) * p.nx + (nx.nx - p.nx) * (c.y - p.y) - (nx.ny - p.ny) * (c.x - p.x);
    const float d = (c.y - p.y) * (p.x - nx.x) - (p.y - nx.y) * (c.x - p.x);
    float e;
    // Without a usable square term the equation is linear, and dividing by a would blow up.
    if (std::fabs(a) < 1e-5f)
    {
        if (!(std::fabs(b) > 1e-5f))
        {
            Reject(c);
            return;
        }
        e = d / b;
        if (e < -1.0f)
            e = -1.0f;
    }
    else
    {
        const float disc = b * b - 4.0f * a * d;
        if (disc < 0.0f)
        {
            Reject(c);
            return;
        }
        const float root = std::sqrt(disc);
        const float r1 = (b + root) * (0.5f / a);
        const float r2 = (0.5f / a) * (b - root);
        // The smallest positive root is the shortest outward push. In the example the roots are
        // about -3.33 and 1.25, so e = 1.25 and both neighbours land on y = -1, level with the
        // current vertex.
        if (r1 > 0.0f && r2 > 0.0f)
            e = r1 < r2 ? r1 : r2;
        else
            e = r1 > r2 ? r1 : r2;
    }
    if (!(e > 0.0f) && !IsAlmostZero(e))
    {
        Reject(c);
        return;
    }

    const float p2x = p.x + e * p.nx, p2y = p.y + e * p.ny;
    const float n2x = nx.x + e * nx.nx, n2y = nx.y + e * nx.ny;
    // Twice the signed area of the four triangles between the old and the new edges. With outer
    // neighbours (0, 4) and (4, 4) the example gives 2.75 + 3 + 2.75 + 3 = 11.5. A negative sum
    // makes the vertex ineligible.
    c.cost = Cross(c.x - p2x, c.y - p2y, p.x - p2x, p.y - p2y) + Cross(p2x - pp.x, p2y - pp.y, p.x - pp.x, p.y - pp.y) +
             Cross(n2x - c.x, n2y - c.y, nx.x - c.x, nx.y - c.y) + Cross(nn.x - n2x, nn.y - n2y, nx.x - n2x, nx.y - n2y);
    c.pushDistance = e;
}

int FindCheapestOutlineVertex(const OutlinePath& path)
{
    float best = 3.4028235e38f;
    int bestIndex = -1;
    for (int i = 0; i < (int)path.points.size(); ++i)
    {
        const OutlineVertex& v = path.points[i];
        if (!(v.cost >= 0.0f))
            continue;
        // The accumulated cost makes a vertex dearer after removals beside it, so the error does
        // not pile up in one place. Ties go to the lowest index.
        const float total = v.cost + v.accumulatedCost;
        if (total < best)
        {
            best = total;
            bestIndex = i;
        }
    }
    return bestIndex;
}

bool OutlineSegmentCrossesPath(const OutlinePath& path, const Vector2f& a, const Vector2f& b)
{
    const int n = (int)path.points.size();
    const float dx = b.x - a.x, dy = b.y - a.y;
    for (int i = 0; i < n; ++i)
    {
        const OutlineVertex& e1 = path.points[i];
        const OutlineVertex& e2 = path.points[(i + 1) % n];
        // Edges that share an end with the segment would always meet it there. The comparison is
        // exact, so callers pass unmodified vertex coordinates for existing ends.
        if ((e1.x == a.x && e1.y == a.y) || (e1.x == b.x && e1.y == b.y) || (e2.x == a.x && e2.y == a.y) || (e2.x == b.x && e2.y == b.y))
            continue;
        const double num1 = (e2.x - e1.x) * (a.y - e1.y) - (e2.y - e1.y) * (a.x - e1.x);
        const double num2 = dx * (a.y - e1.y) - dy * (a.x - e1.x);
        const double den = (e2.y - e1.y) * dx - (e2.x - e1.x) * dy;
        if (std::fabs(den) < 1e-5)
            continue; // parallel or collinear
        // ua is the position along a-b and ub along the polygon edge; both ranges include their
        // ends, so touching counts as crossing.
        const double ua = num1 / den;
        const double ub = num2 / den;
        if (ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0)
            return true;
    }
    return false;
}

bool RemoveCheapestOutlineVertex(OutlinePath& path)
{
    const int n = (int)path.points.size();
    if (n <= 4)
        return false;
    // A rejected candidate gets cost -1 and is not offered again, so the search runs out of
    // candidates within this bound.
    for (int rejections = 0; rejections <= n; ++rejections)
    {
        const int c = FindCheapestOutlineVertex(path);
        if (c < 0)
            return false;
        OutlineVertex& cv = path.points[c];
        const int p = Wrap(c - 1, n), nx = Wrap(c + 1, n), pp = Wrap(c - 2, n), nn = Wrap(c + 2, n);
        OutlineVertex& pv = path.points[p];
        OutlineVertex& nv = path.points[nx];
        if (cv.bend > 0)
        {
            if (OutlineSegmentCrossesPath(path, Vector2f(pv.x, pv.y), Vector2f(nv.x, nv.y)))
            {
                cv.cost = -1.0f;
                continue;
            }
            pv.accumulatedCost += cv.cost;
            nv.accumulatedCost += cv.cost;
            QueueIndex(path, p);
            QueueIndex(path, nx);
        }
        else
        {
            const float e = cv.pushDistance;
            const Vector2f p2(pv.x + e * pv.nx, pv.y + e * pv.ny);
            const Vector2f n2(nv.x + e * nv.nx, nv.y + e * nv.ny);
            const OutlineVertex& ppv = path.points[pp];
            const OutlineVertex& nnv = path.points[nn];
            if (OutlineSegmentCrossesPath(path, Vector2f(ppv.x, ppv.y), p2) || OutlineSegmentCrossesPath(path, p2, n2) ||
                OutlineSegmentCrossesPath(path, n2, Vector2f(nnv.x, nnv.y)))
            {
                cv.cost = -1.0f;
                continue;
            }
            // Both neighbours move only after all three new edges have passed the crossing test,
            // so a rejection leaves the polygon unchanged.
            pv.x = p2.x;
            pv.y = p2.y;
            nv.x = n2.x;
            nv.y = n2.y;
            pv.accumulatedCost += cv.cost;
            nv.accumulatedCost += cv.cost;
            // The outer neighbours are queued as well because their adjacent edges have moved.
            QueueIndex(path, pp);
            QueueIndex(path, p);
            QueueIndex(path, nx);
            QueueIndex(path, nn);
        }
        path.points.erase(path.points.begin() + c);
        // The queued indices date from before the erase. Removing vertex 3 turns 1, 2, 4, 5 into
        // 1, 2, 3, 4.
        for (int& index : path.workList)
            if (index > c)
                --index;
        return true;
    }
    return false;
}

bool IsInsideOutlineBoundsSide(const OutlinePath& path, const OutlineVertex& v, int side)
{
    switch (side)
    {
        case 1: return v.x >= path.xmin;
        case 2: return v.x <= path.xmax;
        case 4: return v.y <= path.ymax;
        case 8: return v.y >= path.ymin;
        default: return false;
    }
}

OutlineVertex IntersectOutlineBoundsSide(const OutlinePath& path, const OutlineVertex& inside, const OutlineVertex& outside, int side)
{
    const double m = (double)((outside.y - inside.y) / (outside.x - inside.x));
    const double xi = inside.x, yi = inside.y;
    double x, y;
    if (side == 1 || side == 2)
    {
        const double bound = side == 1 ? path.xmin : path.xmax;
        x = bound;
        y = yi - xi * m + m * bound;
    }
    else
    {
        const double bound = side == 8 ? path.ymin : path.ymax;
        y = bound;
        // A vertical edge has an infinite slope, so its x is taken directly. Otherwise inside (2,
        // 1), outside (4, 5) and ymax 3 give slope 2 and x = (3 + 3) / 2 = 3.
        x = std::isfinite(m) ? (bound - (yi - xi * m)) / m : xi;
    }
    return MakeOutlineVertex((float)x, (float)y);
}

// Clips against one side, emitting for each edge its crossing point, its end vertex, both or
// neither. A polygon wholly outside becomes empty.
void ClipOutlineToBounds(OutlinePath& path, int side)
{
    const int n = (int)path.points.size();
    OutlineVertexArray out(path.points.get_memory_label());
    out.reserve((size_t)n * 2);
    for (int i = 0; i < n; ++i)
    {
        const OutlineVertex& cur = path.points[i];
        const OutlineVertex& next = path.points[(i + 1) % n];
        const bool curIn = IsInsideOutlineBoundsSide(path, cur, side);
        const bool nextIn = IsInsideOutlineBoundsSide(path, next, side);
        if (nextIn)
        {
            if (!curIn)
                out.push_back(IntersectOutlineBoundsSide(path, next, cur, side));
            out.push_back(next);
        }
        else if (curIn)
            out.push_back(IntersectOutlineBoundsSide(path, cur, next, side));
    }
    path.points.swap(out);
}

void ClipOutlineToAllBounds(OutlinePath& path)
{
    ClipOutlineToBounds(path, 1);
    ClipOutlineToBounds(path, 2);
    ClipOutlineToBounds(path, 8);
    ClipOutlineToBounds(path, 4);
}

int FindFarthestVertex(const OutlineVertexArray& points, int from)
{
    int best = -1;
    float bestDistance = -1.0f;
    const OutlineVertex& f = points[from];
    for (int i = 0; i < (int)points.size(); ++i)
    {
        const float dx = points[i].x - f.x, dy = points[i].y - f.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int FindFarthestFromSegment(OutlineSpan& span, const OutlineVertexArray& points, int start, int end)
{
    span.start = start;
    span.end = end;
    span.farthest = -1;
    span.steps = 0;
    const int n = (int)points.size();
    if (start == end || n == 0)
        return -1;
    const OutlineVertex& s = points[start];
    const OutlineVertex& e = points[end];
    const float ex = e.x - s.x, ey = e.y - s.y;
    const float lengthSq = ex * ex + ey * ey;
    float bestDistance = -1.0f;
    for (int i = start; i != end; i = (i + 1) % n)
    {
        const OutlineVertex& p = points[i];
        const float px = p.x - s.x, py = p.y - s.y;
        const float t = px * ex + py * ey;
        float dx, dy;
        // t is the projection scaled by the squared length, so the division below runs only for 0
        // < t < lengthSq. Coinciding span ends therefore never divide by zero.
        if (t <= 0.0f)
        {
            dx = px;
            dy = py;
        }
        else if (t >= lengthSq)
        {
            dx = p.x - e.x;
            dy = p.y - e.y;
        }
        else
        {
            const float f = t / lengthSq;
            dx = px - ex * f;
            dy = py - ey * f;
        }
        const float d = std::sqrt(dx * dx + dy * dy);
        // The start vertex itself scores 0, and >= lets a later vertex replace it on a tie, so
        // even a straight span of two or more steps splits at an inner vertex.
        if (d >= bestDistance)
        {
            bestDistance = d;
            span.farthest = i;
        }
        ++span.steps;
    }
    return span.farthest;
}

float EstimateOutlineDetail(const std::vector<OutlinePath>& paths, float a, float b)
{
    const int k = CountOutlineDetailUnits(paths);
    if (k <= 0)
        return 0.0f;
    // The share of vertices to keep is b * a / k. One outer boundary of 42 vertices has k = 40;
    // with b * a = 10 the detail is 0.75 and the simplifier's target is 10.
    const float t = 1.0f - b * a / (float)k;
    return !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
}

bool TessellateOutline(const std::vector<OutlinePath>& paths, dynamic_array<Vector2f>& vertices, dynamic_array<int>& indices)
{
    if (paths.empty())
        return true;
    vertices.resize_uninitialized(0);
    indices.resize_uninitialized(0);

    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return false;
    // Positions are read in place from the vertex structs, using the struct size as stride.
    // Clipping can leave a path empty, and &points[0] would then be invalid.
    for (const OutlinePath& path : paths)
        if (!path.points.empty())
            tessAddContour(tess, 2, &path.points[0].x, (int)sizeof(OutlineVertex), (int)path.points.size());
    if (!tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        tessDeleteTess(tess);
        return false;
    }

    const TESSreal* coords = tessGetVertices(tess);
    const TESSindex* elements = tessGetElements(tess);
    const int triangleCount = tessGetElementCount(tess);
    // Rounded corners are whole numbers, so "within 1e-5 on both axes" is equality: a map finds
    // the one earlier vertex the linear search would.
    std::unordered_map<uint64_t, int> known;
    for (int t = 0; t < triangleCount; ++t)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            const TESSindex v = elements[t * 3 + corner];
            // Halves round up: 2.5 becomes 3 and -2.5 becomes -2.
            const float x = std::floor(coords[v * 2] + 0.5f);
            const float y = std::floor(coords[v * 2 + 1] + 0.5f);
            uint64_t key;
            // Both zeros are mapped to +0, since their differing bits would otherwise make two
            // keys for one position.
            const uint32_t xb = (uint32_t)FloatBits(x == 0.0f ? 0.0f : x), yb = (uint32_t)FloatBits(y == 0.0f ? 0.0f : y);
            key = ((uint64_t)xb << 32) | yb;
            auto found = known.find(key);
            if (found != known.end())
                indices.push_back(found->second);
            else
            {
                const int index = (int)vertices.size();
                known.emplace(key, index);
                indices.push_back(index);
                vertices.push_back(Vector2f(x, y));
            }
        }
    }
    // The coordinate and element arrays belong to the tessellator, so it is deleted only after the
    // last read.
    tessDeleteTess(tess);
    return true;
}
