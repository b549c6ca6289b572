#pragma once
// The 2D world's queries: ray and line casts, 3D rays against 2D colliders, and overlap tests with a
// point, a circle and an axis-aligned rectangle. The callback objects filter fixtures by the trigger
// rule, layer mask and depth range, report each collider once, and the queries sort the results.
#include <cstdint>

#include <box2d/b2_collision.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_math.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world_callbacks.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector2f.h"

class Collider2D;
class b2Fixture;

// One ray or line result. The collider is the native collider: the script bindings put its managed
// wrapper into the script struct, never this pointer.
struct RaycastHit2D
{
    Vector2f point;
    Vector2f normal;
    // 0 at the start, 1 at the end; the distance from the start for rays of infinite length.
    float fraction;
    Collider2D* collider;
};

typedef dynamic_array<RaycastHit2D> RaycastHit2DList;
typedef dynamic_array<Collider2D*> Collider2DList;

// The depth range as the queries use it: infinite ends made finite, and ordered.
struct QueryDepthRange2D
{
    float minimum;
    float maximum;
    QueryDepthRange2D(float minimumDepth, float maximumDepth);
};

// Whether a fixture passes the trigger rule, has a collider with a game object whose layer is in the
// mask and whose depth lies in the range; the collider when it does, else null.
Collider2D* PassQueryFilter2D(b2Fixture* fixture, int layerMask, const QueryDepthRange2D& depth);

class RaycastQuery2D : public b2RayCastCallback
{
public:
    RaycastQuery2D(int layerMask, const QueryDepthRange2D& depth, RaycastHit2DList& hits);
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;
    // The shared ray and line cast from start to end: colliders containing the start first (fraction
    // 0), then every collider the segment crosses, each once with its nearest hit, by fraction.
    int Run(const Vector2f& start, const Vector2f& end);

private:
    int m_LayerMask;
    QueryDepthRange2D m_Depth;
    Vector2f m_Start = Vector2f(0, 0);
    Vector2f m_End = Vector2f(0, 0);
    RaycastHit2DList& m_Hits;
};

class PointQuery2D : public b2QueryCallback
{
public:
    PointQuery2D(const Vector2f& point, int layerMask, const QueryDepthRange2D& depth, Collider2DList& colliders);
    bool ReportFixture(b2Fixture* fixture) override;
    int Run();

private:
    Vector2f m_Point;
    int m_LayerMask;
    QueryDepthRange2D m_Depth;
    Collider2DList& m_Colliders;
};

class AreaQuery2D : public b2QueryCallback
{
public:
    AreaQuery2D(const Vector2f& cornerA, const Vector2f& cornerB, int layerMask, const QueryDepthRange2D& depth,
                Collider2DList& colliders);
    bool ReportFixture(b2Fixture* fixture) override;
    int Run();

private:
    int m_LayerMask;
    QueryDepthRange2D m_Depth;
    b2PolygonShape m_Shape;
    b2AABB m_Box;
    b2Transform m_Transform;
    bool m_Valid = false;
    Collider2DList& m_Colliders;
};

class CircleQuery2D : public b2QueryCallback
{
public:
    CircleQuery2D(const Vector2f& centre, float radius, int layerMask, const QueryDepthRange2D& depth,
                  Collider2DList& colliders);
    bool ReportFixture(b2Fixture* fixture) override;
    int Run();

private:
    int m_LayerMask;
    QueryDepthRange2D m_Depth;
    Vector2f m_Centre;
    b2CircleShape m_Shape;
    b2Transform m_Transform;
    bool m_PointMode = false;
    Collider2DList& m_Colliders;
};

// The rectangle of an area query: its four corners from lower to upper, radius 0.01. A rectangle
// thinner than Box2D's weld distance on an axis is widened about its own centre to a thin one, so
// that it stays where it is (b2PolygonShape::Set would weld its corners and make it a 2 x 2 box at
// the origin).
void MakeQueryRectangle2D(const Vector2f& lower, const Vector2f& upper, b2PolygonShape& shape);
