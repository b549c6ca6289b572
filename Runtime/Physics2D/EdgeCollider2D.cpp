/*
 * Keeps the points of an edge collider and turns them into fixtures. Create drops the old
 * fixtures, finds the body and pose, has the edge chain built in that body's frame and passes the
 * shapes to the base class. SetPoints replaces the points and then runs Create, so fixture
 * pointers held from before are stale.
 */
#include "Runtime/Physics2D/EdgeCollider2D.h"

#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/EdgeChain2D.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(EdgeCollider2D)

namespace
{
// Narrower bounds give the default segment.
const float kMinBoundsExtent = 0.00005025f;

void SetDefaultPoints(dynamic_array<Vector2f>& points)
{
    points.clear();
    points.push_back(Vector2f(-0.5f, 0.0f));
    points.push_back(Vector2f(0.5f, 0.0f));
}
} // namespace

void EdgeCollider2D::Reset()
{
    Super::Reset();
    SetDefaultPoints(m_Points);
}

void EdgeCollider2D::SmartReset()
{
    Super::SmartReset();
    GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    if (gameObject == nullptr || !CalculateLocalAABB(*gameObject, bounds))
        return;
    const Vector3f extent = bounds.GetExtent();
    const Vector3f centre = bounds.GetCenter();
    if (extent.x < kMinBoundsExtent)
    {
        SetDefaultPoints(m_Points);
        return;
    }
    // With centre (2, 1) and a half width of 3, the points become (-1, 1) and (5, 1).
    m_Points.clear();
    m_Points.push_back(Vector2f(centre.x - extent.x, centre.y));
    m_Points.push_back(Vector2f(centre.x + extent.x, centre.y));
    Create(nullptr);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    Create(nullptr);
    return true;
}

void EdgeCollider2D::Create(Rigidbody2D* ignore)
{
    // Comes before the checks, so an inactive object or too few points leaves the collider without
    // fixtures.
    Cleanup();
    if (!IsGameObjectActive() || m_Points.size() < 2)
        return;
    Matrix4x4f pose;
    b2Body* body = GetAttachedBody(ignore, pose);
    Transform* transform = GetTransform();
    if (body == nullptr || transform == nullptr)
        return;
    const Vector3f scale = transform->GetWorldScaleLossy();
    std::vector<b2EdgeShape> edges;
    CreateEdgeShapes(m_Points.data(), (int)m_Points.size(), pose, Vector2f(scale.x, scale.y), edges);
    if (edges.empty())
        return;
    // The list points into edges, so edges must not be resized before CreateFixtures returns;
    // Box2D clones each shape into its fixture.
    dynamic_array<b2Shape*> list(kMemTempAlloc);
    list.resize_uninitialized(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        list[i] = &edges[i];
    b2FixtureDef def;
    CreateFixtures(def, body, list.data(), list.size());
}
