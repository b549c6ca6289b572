/*
 * Edits the path list of a polygon and searches it for the edge or vertex closest to a point. The
 * setters check script-supplied counts and indices before touching m_Paths, so a refused call
 * leaves the list as it was. Both searches scan every path linearly, hold the best candidate in
 * locals and write their outputs only on success.
 */
#include "Runtime/Math/Polygon2D.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    // Clearing first makes the resize create an empty path; otherwise the square would be appended
    // to the points already in path 0.
    m_Paths.clear();
    m_Paths.resize(1);
    TPath& square = m_Paths[0];
    square.push_back(Vector2f(-1.0f, -1.0f));
    square.push_back(Vector2f(-1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, -1.0f));
}

bool Polygon2D::SetPathCount(int count)
{
    // The sign has to be checked before the cast to size_t below, where -1 would become a huge
    // count.
    if (count < 0)
    {
        ErrorStringFormat("Failed setting path count. %d is negative.", count);
        return false;
    }
    if (count > kMaxPathCount)
    {
        ErrorStringFormat("Failed setting path count. %d is more than the %d paths a polygon may have.", count,
                          kMaxPathCount);
        return false;
    }
    m_Paths.resize((size_t)count);
    return true;
}

void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    m_Paths.clear();
    m_Paths.resize(1);
    // With a count of 0 the pointer is not used, so it may be null.
    if (count > 0)
        m_Paths[0].assign(points, points + count);
}

int Polygon2D::GetTotalPointCount() const
{
    // Summed in size_t and capped at INT32_MAX, so a very large total cannot turn negative in the
    // int result.
    size_t total = 0;
    for (const TPath& path : m_Paths)
        total += path.size();
    return (int)std::min<size_t>(total, INT32_MAX);
}

bool Polygon2D::SetPath(int index, const TPath& path)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.resize(1);
    if (index < 0 || index >= GetPathCount())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return false;
    }
    m_Paths[(size_t)index] = path;
    return true;
}

bool Polygon2D::FindNearestEdge(const Vector2f& point, int& pathIndex, int& startPointIndex, int& endPointIndex,
                                float& distance, bool closed) const
{
    // The best edge is kept in locals and written out once: the outputs could alias the points.
    const Vector2f target = point;
    float best = FLT_MAX;
    size_t bestPath = 0, bestStart = 0, bestEnd = 0;
    bool found = false;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        const size_t count = path.size();
        if (count == 0)
            continue;
        // An open path of one point has no edge, while a closed one has a single zero-length edge
        // from the point to itself. Empty paths are skipped above because count - 1 would wrap
        // around.
        const size_t edges = closed ? count : count - 1;
        const Vector2f* points = path.data();
        for (size_t j = 0; j < edges; ++j)
        {
            const size_t next = j + 1 < count ? j + 1 : 0;
            const Vector2f a = points[j];
            Vector2f d = points[next] - a;
            const float length = Magnitude(d);
            // Near-zero edges keep the unnormalised direction: the projection then stays at a.
            if (length > 0.00001f)
                d = d / length;
            float t = Dot(target - a, d);
            // Clamping to the edge makes points beyond an end measure to that end. For the edge
            // (0, 0) to (4, 0) and target (6, 3), t is 6, is cut to 4, and the distance is sqrt(4
            // + 9), about 3.61.
            t = t < 0.0f ? 0.0f : (t < length ? t : length);
            const float edgeDistance = Magnitude(a + d * t - target);
            if (edgeDistance < best)
            {
                best = edgeDistance;
                bestPath = p;
                bestStart = j;
                bestEnd = next;
                found = true;
            }
        }
    }
    if (found)
    {
        pathIndex = (int)bestPath;
        startPointIndex = (int)bestStart;
        endPointIndex = (int)bestEnd;
        distance = best;
    }
    return found;
}

bool Polygon2D::FindNearestVertex(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const
{
    const Vector2f target = point;
    float best = FLT_MAX;
    size_t bestPath = 0, bestPoint = 0;
    bool found = false;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        for (size_t j = 0; j < path.size(); ++j)
        {
            // Squared distances order the points the same way, so one square root for the winner
            // is enough.
            const float squared = SqrMagnitude(path[j] - target);
            if (squared < best)
            {
                best = squared;
                bestPath = p;
                bestPoint = j;
                found = true;
            }
        }
    }
    // Without any point to choose, the outputs keep the caller's values.
    if (found)
    {
        pathIndex = (int)bestPath;
        pointIndex = (int)bestPoint;
        distance = std::sqrt(best);
    }
    return found;
}
