/*
 * Keeps one circle fixture built from a stored radius and centre. Create scales both, limits the
 * scaled radius again and places the circle on the body chosen by GetAttachedBody, after removing
 * the old fixture. A circle has no orientation of its own, so the pose only serves to place its
 * centre.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(CircleCollider2D)

namespace
{
const float kMinRadius = 0.0001f;
const float kMaxRadius = 1000000.0f;
} // namespace

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampStoredValues();
}

void CircleCollider2D::ClampStoredValues()
{
    m_Radius = Box2DAdapter::Clamp(m_Radius, kMinRadius, kMaxRadius);
    if (!Box2DAdapter::IsFinite(m_Center))
        m_Center = Vector2f(0.0f, 0.0f);
}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector2f(0.0f, 0.0f);
}

void CircleCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        const Vector3f extent = bounds.GetExtent();
        const Vector3f centre = bounds.GetCenter();
        // The larger half side becomes the radius, so the circle spans the longer side but can
        // leave corners outside: extents (1, 1) give radius 1, while a corner lies about 1.41 from
        // the centre.
        m_Radius = Box2DAdapter::Clamp(std::max(extent.x, extent.y), kMinRadius, kMaxRadius);
        m_Center = Vector2f(centre.x, centre.y);
        return;
    }
    m_Radius = 0.5f;
    m_Center = Vector2f(0.0f, 0.0f);
}

void CircleCollider2D::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = Box2DAdapter::Clamp(radius, kMinRadius, kMaxRadius);
    if (!m_Fixtures.empty())
        Create(nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y)
        return;
    // Tested before the store and the rebuild, so a refusal leaves both the old centre and the old
    // fixture in place.
    if (!Box2DAdapter::IsFinite(center))
    {
        ErrorStringObject("CircleCollider2D centre must be finite", GetInstanceID());
        return;
    }
    m_Center = center;
    Create(nullptr);
}

void CircleCollider2D::Create(Rigidbody2D* ignore)
{
    Cleanup();
    if (!IsGameObjectActive())
        return;
    Matrix4x4f pose;
    b2Body* body = GetAttachedBody(ignore, pose);
    Transform* transform = GetTransform();
    if (body == nullptr || transform == nullptr)
        return;
    const Vector3f s = transform->GetWorldScaleLossy();
    const Vector3f p = pose.MultiplyPoint3(Vector3f(m_Center.x * s.x, m_Center.y * s.y, 0.0f));
    // Scale can push a valid radius out of range, so the product is clamped again: radius 0.5
    // under scale (2, -3) gives 1.5, under zero scale 0.0001. SetCircle can then refuse only a
    // non-finite centre.
    const float radius =
        Box2DAdapter::Clamp(std::max(std::fabs(s.x), std::fabs(s.y)) * m_Radius, kMinRadius, kMaxRadius);
    b2CircleShape shape;
    if (!Box2DAdapter::SetCircle(shape, radius, b2Vec2(p.x, p.y)))
        return;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(def, body);
}
