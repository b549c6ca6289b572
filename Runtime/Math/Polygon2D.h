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
    // Limits on what scripts may ask for: every path and point is named by an int index, and the
    // table of paths (or one path's points) stays within a few tens of megabytes.
    static constexpr int kMaxPathCount = 1 << 20;
    static constexpr int kMaxPathPoints = 1 << 20;

    // Removes the paths from count on, or appends empty ones. A negative count or one above
    // kMaxPathCount (from a script) is refused with an error and changes nothing.
    bool SetPathCount(int count);
    const TPath& GetPath(int index) const { return m_Paths[(size_t)index]; }
    // False, with an error, for an index outside the paths; index 0 on an empty store adds the path.
    bool SetPath(int index, const TPath& path);
    // The store becomes exactly one path holding a copy of the points (none: one empty path).
    void SetPoints(const Vector2f* points, size_t count);
    int GetTotalPointCount() const;

    // Replaces the paths with the outlines a sprite traces (TSprite::GenerateOutlinePaths, kept a
    // template so that this layer needs nothing of sprites), each moved by offset.
    template<class TSprite>
    void GenerateFrom(const TSprite& sprite, const Vector2f& offset, float detail, int alphaTolerance, bool holeDetection)
    {
        m_Paths.clear();
        sprite.GenerateOutlinePaths(detail, alphaTolerance, holeDetection, m_Paths, 0);
        if (offset.x == 0.0f && offset.y == 0.0f)
            return;
        for (TPath& path : m_Paths)
            for (Vector2f& point : path)
                point += offset;
    }

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

    // The edge nearest to the point over every path; ties keep the earlier edge. False, with the
    // outputs untouched, when no path has an edge to test.
    bool FindNearestEdge(const Vector2f& point, int& pathIndex, int& startPointIndex, int& endPointIndex,
                         float& distance, bool closed) const;
    // The point nearest to the point over every path; ties keep the earlier point.
    bool FindNearestVertex(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const;

private:
    std::vector<TPath> m_Paths;
};
