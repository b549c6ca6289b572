// The nearest-edge query over one closed 10,000-point path against a plain loop of the same
// arithmetic over a raw point array (goal: within 1.1x of it).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Math/Polygon2D.h"

namespace
{
constexpr int kPointCount = 10000;

// A wavy ring, so that the nearest edge is not found at the first few points.
std::vector<Vector2f> RingPoints()
{
    std::vector<Vector2f> points;
    for (int i = 0; i < kPointCount; ++i)
    {
        // i stays below kPointCount, so the last point does not repeat the first; the edge between
        // them closes the ring.
        const float angle = 6.2831853f * (float)i / (float)kPointCount;
        // 37 waves around the ring move the radius between 9.5 and 10.5.
        const float radius = 10.0f + 0.5f * std::sin(angle * 37.0f);
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// Holds the same points as the plain loop, in the same order, as path 0.
Polygon2D RingPolygon()
{
    Polygon2D polygon;
    Polygon2D::TPath path;
    for (const Vector2f& p : RingPoints())
        path.push_back(p);
    polygon.SetPath(0, path);
    return polygon;
}

// One query near the centre, one outside and two close to the ring. Both loops pick with q & 3,
// which needs exactly four entries here.
const Vector2f kQueries[] = {{0.3f, 0.1f}, {12.0f, -3.0f}, {-7.0f, 7.5f}, {0.0f, -10.2f}};

void BM_Polygon2DFindNearestEdge(benchmark::State& state)
{
    const Polygon2D polygon = RingPolygon();
    size_t q = 0;
    for (auto _ : state)
    {
        int path = 0, start = 0, end = 0;
        float distance = 0.0f;
        const bool found = polygon.FindNearestEdge(kQueries[q++ & 3], path, start, end, distance, true);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(distance);
    }
    // One query counts as 10,000 items, so the rate is per edge.
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_Polygon2DFindNearestEdge);

// The same steps written directly over the points.
void BM_PlainNearestEdgeLoop(benchmark::State& state)
{
    const std::vector<Vector2f> points = RingPoints();
    size_t q = 0;
    for (auto _ : state)
    {
        const Vector2f point = kQueries[q++ & 3];
        const int n = (int)points.size();
        float best = FLT_MAX;
        int bestStart = -1;
        for (int j = 0; j < n; ++j)
        {
            const Vector2f a = points[(size_t)j];
            // The last point pairs with the first: j = 9999 uses point 0.
            const Vector2f b = points[(size_t)(j + 1 < n ? j + 1 : 0)];
            float dx = b.x - a.x, dy = b.y - a.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // Skips the division for edges of almost no length. The clamp below then keeps t
            // within that tiny length, so such an edge acts as a point.
            if (length > 0.00001f)
            {
                dx /= length;
                dy /= length;
            }
            float t = (point.x - a.x) * dx + (point.y - a.y) * dy;
            // Limits the projection to the edge. On an edge of length 2, t = 3 becomes 2 (its end)
            // and t = -1 becomes 0 (its start).
            t = t < 0.0f ? 0.0f : (t < length ? t : length);
            const float ex = a.x + dx * t - point.x, ey = a.y + dy * t - point.y;
            const float distance = std::sqrt(ex * ex + ey * ey);
            // The strict comparison keeps the first of several equally near edges.
            if (distance < best)
            {
                best = distance;
                bestStart = j;
            }
        }
        benchmark::DoNotOptimize(bestStart);
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_PlainNearestEdgeLoop);
} // namespace
