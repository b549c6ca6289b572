#pragma once
// Box2D convex pieces from the paths of a Polygon2D: the paths are moved into the body's frame,
// tessellated together under the odd winding rule (an outline inside another makes a hole) into
// convex polygons of at most eight vertices, and every piece Box2D could not take as given is
// dropped. Plain geometry: no collider, body or world is involved.
#include <box2d/b2_polygon_shape.h>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Polygon2D.h"
#include "Runtime/Math/Vector2f.h"

// Consecutive path points this close (squared) collapse to one: a distance of 0.005.
const float kPolygonPathMergeSqrDistance = 0.000025f;
// Points farther than this (squared) from the body origin, 1,000,000, make their path unusable.
const float kPhysics2DFarSqrDistance = 1e12f;

// Writes the points of one path moved into the body's frame, q = pose * (x * scale.x, y * scale.y, 0),
// dropping a point within mergeSqrDistance of the last one written. When any q is not finite or
// farther than 1,000,000 from the origin the whole path gives 0 points. out holds count points.
int TransformPathPoints(const Vector2f* points, int count, const Matrix4x4f& pose, const Vector2f& scale,
                        float mergeSqrDistance, Vector2f* out);

// A piece of 3 to 8 points whose gift-wrapped hull has 3 or more vertices, edges longer than
// about 1.2e-7 and an area above 1.1920929e-7.
bool IsValidPolygonShape(const Vector2f* points, int count);

// Whether b2PolygonShape::Set keeps exactly these points: finite, no two within Box2D's weld
// distance (0.0025), a hull that closes within eight vertices with edges and an area above
// Box2D's limits. Set turns anything else into a 2 x 2 box at the origin, or asserts.
bool IsBox2DPolygonSafe(const Vector2f* points, int count);

// The pieces of one build, all in one block (label "TempAlloc"); Box2D copies them into fixtures.
class Polygon2DShapes
{
public:
    Polygon2DShapes() = default;
    ~Polygon2DShapes() { Clear(); }
    Polygon2DShapes(const Polygon2DShapes&) = delete;
    Polygon2DShapes& operator=(const Polygon2DShapes&) = delete;

    int GetCount() const { return m_Count; }
    const b2PolygonShape& operator[](int index) const { return m_Shapes[index]; }
    b2PolygonShape* GetShapes() const { return m_Shapes; }
    void Clear();

private:
    friend bool CreatePolygonShapes(const Polygon2D&, const Matrix4x4f&, const Vector2f&, Polygon2DShapes&);
    b2PolygonShape* m_Shapes = nullptr;
    int m_Count = 0;
};

// Decomposes every path of at least 3 points (after TransformPathPoints) into convex pieces and
// fills shapes with those that pass IsValidPolygonShape and IsBox2DPolygonSafe, in tessellation
// order. False, with shapes empty, when no piece is left.
bool CreatePolygonShapes(const Polygon2D& polygon, const Matrix4x4f& pose, const Vector2f& scale, Polygon2DShapes& shapes);

// A regular polygon of sides points around offset, the first straight above it and running
// clockwise: point k = (sin a_k * scale.x + offset.x, cos a_k * scale.y + offset.y) with the
// angle summed in steps of 2 pi / sides. Fewer than 3 sides give no point.
void CreateRegularPolygonPath(int sides, const Vector2f& scale, const Vector2f& offset, Polygon2D::TPath& path);
