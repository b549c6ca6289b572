#pragma once
// The base of the 2D colliders made of polygon paths: all paths of GetPoly, in the body's frame,
// tessellated together under the odd winding rule into convex pieces of at most eight vertices,
// one fixture per piece Box2D can take (Polygon2DPaths.h).
#include "Runtime/Math/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

class PolygonColliderBase2D : public Collider2D
{
    KAVRA_DECLARE_OBJECT_CLASS(PolygonColliderBase2D, Collider2D)

public:
    PolygonColliderBase2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    // Nothing is built while the first path has fewer than 3 points.
    void Create(Rigidbody2D* ignore) override;
    virtual const Polygon2D& GetPoly() const = 0;
};
