/*
 * Builds the fixtures of a path collider: the paths of GetPoly become convex pieces in the
 * attached body's frame, and CreateFixtures receives one pointer per piece.
 */
#include "Runtime/Physics2D/PolygonColliderBase2D.h"

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Polygon2DPaths.h"

void PolygonColliderBase2D::Create(Rigidbody2D* ignore)
{
    // Old fixtures go before any early return, so an inactive object or an unusable outline leaves
    // the collider with none.
    Cleanup();
    if (!IsGameObjectActive())
        return;
    const Polygon2D& polygon = GetPoly();
    if (polygon.GetPathCount() == 0 || polygon.GetPath(0).size() < 3)
        return;
    Matrix4x4f pose;
    b2Body* body = GetAttachedBody(ignore, pose);
    Transform* transform = GetTransform();
    if (body == nullptr || transform == nullptr)
        return;
    const Vector3f scale = transform->GetWorldScaleLossy();
    Polygon2DShapes shapes;
    if (!CreatePolygonShapes(polygon, pose, Vector2f(scale.x, scale.y), shapes))
        return;
    dynamic_array<b2Shape*> list(kMemTempAlloc);
    list.resize_uninitialized((size_t)shapes.GetCount());
    for (int i = 0; i < shapes.GetCount(); ++i)
        list[(size_t)i] = shapes.GetShapes() + i;
    b2FixtureDef def;
    CreateFixtures(def, body, list.data(), list.size());
}
