#pragma once
// The path list of a 2D polygon: paths of points in order, consecutive points forming the edges
// (with closing, the last point connects back to the first), and the proximity queries over all
// of them.
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector2f.h"

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> TPath;

    // One path: the square (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();

    void Reset();
    void Clear() { m_Paths.clear(); }

    int GetPathCount() const { return (int)m_Paths.size(); }
    void SetPathCount(int count);
    const TPath& GetPath(int index) const { return m_Paths[(size_t)index]; }
    // False, with an error, for an index outside the paths.
    bool SetPath(int index, const TPath& path);

    // The edge nearest to the point over every path; ties keep the earlier edge. False, with the
    // outputs untouched, when no path has an edge to test.
    bool FindNearestEdge(const Vector2f& point, int& pathIndex, int& startPointIndex, int& endPointIndex,
                         float& distance, bool closed) const;
    // The point nearest to the point over every path; ties keep the earlier point.
    bool FindNearestVertex(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const;

private:
    std::vector<TPath> m_Paths;
};
