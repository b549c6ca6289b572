/*
 * Turns a stored size and centre into one oriented box fixture. Loaded, reset or set values are
 * kept in the members, and Create builds the polygon from them in the frame of the body that
 * GetAttachedBody picks. A change accepted by a setter rebuilds the fixture from scratch, since
 * Create begins by removing the old one.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(BoxCollider2D)

namespace
{
const float kMinSize = 0.0001f;
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampStoredValues();
}

void BoxCollider2D::ClampStoredValues()
{
    // The finite test comes first because std::max would hand a NaN first argument straight back.
    // One bad component resets both, while finite ones are floored singly: (5, -2) becomes (5,
    // 0.0001).
    if (!Box2DAdapter::IsFinite(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(std::max(m_Size.x, kMinSize), std::max(m_Size.y, kMinSize));
    if (!Box2DAdapter::IsFinite(m_Center))
        m_Center = Vector2f(0.0f, 0.0f);
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_Center = Vector2f(0.0f, 0.0f);
}

void BoxCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        const Vector3f extent = bounds.GetExtent();
        const Vector3f centre = bounds.GetCenter();
        // An extent is half a side, so it is doubled to give the full size.
        m_Size = Vector2f(extent.x * 2.0f, extent.y * 2.0f);
        m_Center = Vector2f(centre.x, centre.y);
        return;
    }
    m_Size = Vector2f(1.0f, 1.0f);
    m_Center = Vector2f(0.0f, 0.0f);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (size.x == m_Size.x && size.y == m_Size.y)
        return;
    m_Size = Vector2f(Box2DAdapter::Clamp(size.x, kMinSize, INFINITY), Box2DAdapter::Clamp(size.y, kMinSize, INFINITY));
    Create(nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y)
        return;
    if (!Box2DAdapter::IsFinite(center))
    {
        ErrorStringObject("BoxCollider2D centre must be finite", GetInstanceID());
        return;
    }
    m_Center = center;
    Create(nullptr);
}

void BoxCollider2D::Create(Rigidbody2D* ignore)
{
    // Must run before GetAttachedBody, which overwrites m_OnGroundBody: Cleanup reads that flag to
    // find the body holding the old fixtures.
    Cleanup();
    if (!IsGameObjectActive())
        return;
    Matrix4x4f pose;
    b2Body* body = GetAttachedBody(ignore, pose);
    Transform* transform = GetTransform();
    if (body == nullptr || transform == nullptr)
        return;
    // The pose carries no scale, so centre and size are scaled by hand. Size (2, 1) under scale
    // (3, -1) gives half sizes 3 and 0.5: SetAsBox refuses negative or zero sizes, hence the
    // absolute value and the floor.
    const Vector3f s = transform->GetWorldScaleLossy();
    const Vector3f p = pose.MultiplyPoint3(Vector3f(m_Center.x * s.x, m_Center.y * s.y, 0.0f));
    const float angle = QuaternionToEuler(MatrixToQuaternion(pose)).z;
    // The size may be huge; the product is checked before the library sees it.
    const float hx = std::max(kMinSize, std::fabs(m_Size.x * s.x)) * 0.5f;
    const float hy = std::max(kMinSize, std::fabs(m_Size.y * s.y)) * 0.5f;
    b2PolygonShape shape;
    if (!Box2DAdapter::SetAsBox(shape, hx, hy, b2Vec2(p.x, p.y), angle))
        return;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(def, body);
}
