#include "Runtime/Math/Polygon2D.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    m_Paths.clear();
    m_Paths.resize(1);
    TPath& square = m_Paths[0];
    square.push_back(Vector2f(-1.0f, -1.0f));
    square.push_back(Vector2f(-1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPathCount(int count)
{
    m_Paths.resize(count > 0 ? (size_t)count : 0);
}

bool Polygon2D::SetPath(int index, const TPath& path)
{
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
    float best = FLT_MAX;
    bool found = false;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        const size_t count = path.size();
        if (count == 0)
            continue;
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
            float t = Dot(point - a, d);
            t = t < 0.0f ? 0.0f : (t < length ? t : length);
            const float edgeDistance = Magnitude(a + d * t - point);
            if (edgeDistance < best)
            {
                best = edgeDistance;
                pathIndex = (int)p;
                startPointIndex = (int)j;
                endPointIndex = (int)next;
                distance = edgeDistance;
                found = true;
            }
        }
    }
    return found;
}

bool Polygon2D::FindNearestVertex(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const
{
    float best = FLT_MAX;
    bool found = false;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        for (size_t j = 0; j < path.size(); ++j)
        {
            const float squared = SqrMagnitude(path[j] - point);
            if (squared < best)
            {
                best = squared;
                pathIndex = (int)p;
                pointIndex = (int)j;
                distance = std::sqrt(squared);
                found = true;
            }
        }
    }
    return found;
}
