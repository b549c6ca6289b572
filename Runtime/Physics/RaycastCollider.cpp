/*
 * Turns a centre, a length and the Transform's world pose into the height and pose of a thin kit
 * capsule. Create builds the shape from the current values; later changes reach it through
 * setHeight for the size and TransformChanged for the pose. On a rigidbody the pose is stored
 * relative to the body, otherwise it is a global one. The setters work without a shape too, as the
 * fields are read again when one is created.
 */
#include "Runtime/Physics/RaycastCollider.h"

#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(RaycastCollider)

namespace
{
void HandleRaycastColliderTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<RaycastCollider*>(receiver)->TransformChanged((uint32_t)data.GetInt());
}

bool SameVector(const Vector3f& a, const Vector3f& b)
{
    // A NaN never equals, so it always counts as a change.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

void RaycastCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_RaycastCollider, kOnTransformChanged, &HandleRaycastColliderTransformChanged, ParamInt);
}

float RaycastCollider::KitHeight(float length, const Vector3f& scale)
{
    // The absolute value lets a mirrored object keep a positive height: length 2 at Y scale -3
    // gives 6. A zero length or scale ends at 0.00001, so the kit gets no empty capsule.
    return std::max(0.00001f, std::fabs(length * scale.y));
}

float RaycastCollider::ScaledLength()
{
    Transform* transform = GetTransform();
    return KitHeight(m_Length, transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one);
}

void RaycastCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Length = 1.0f;
}

void RaycastCollider::SmartReset()
{
    Collider::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        SetLength(bounds.GetExtent().y);
        m_Center = bounds.GetCenter();
    }
    else
    {
        SetLength(1.0f);
        m_Center = Vector3f::zero;
    }
    // m_Center was written directly, without SetCenter, so the pose has to be pushed here.
    if (m_Shape != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void RaycastCollider::PostLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        m_Shape->setHeight(ScaledLength());
        TransformChanged(kPositionChanged | kRotationChanged);
    }
    Collider::PostLoad(mode);
}

void RaycastCollider::GetWorldPose(Vector3f& position, Quaternionf& rotation)
{
    // The kit places a capsule by its middle, while m_Center is the start of the ray, so the
    // middle lies half a length below. Centre (0, 1, 0) with length 2 gives (0, 0, 0), and the ray
    // runs from y = 1 to y = -1.
    const Vector3f local(m_Center.x, m_Center.y - 0.5f * m_Length, m_Center.z);
    Transform* transform = GetTransform();
    position = transform != nullptr ? transform->TransformPoint(local) : local;
    const Quaternionf world = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    // A half turn about X points the capsule's Y axis down the local -Y.
    rotation = world * Quaternionf(1.0f, 0.0f, 0.0f, -4.371139e-8f);
}

void RaycastCollider::Create(Rigidbody* excluded)
{
    // A second Create replaces the old shape instead of leaving two.
    if (m_Shape != nullptr)
        Cleanup();
    NxShapeDesc desc;
    desc.type = NX_SHAPE_CAPSULE;
    desc.height = ScaledLength();
    desc.radius = KitRadius(m_IsTrigger);
    desc.capsuleFlags = NX_SWEPT_SHAPE;
    FinalizeCreate(desc, true, excluded);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setHeight(ScaledLength());
}

bool RaycastCollider::GetRelativePose(Transform&, Transform& rigidbody, NxPose& pose)
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    return RelativePose(position, rotation, rigidbody, pose);
}

void RaycastCollider::TransformChanged(uint32_t mask)
{
    // A parent change may put the ray under another rigidbody: the base moves the shape there.
    Collider::TransformChanged(mask);
    // Tested after the base call, since that call may have replaced or dropped the shape.
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        Transform* transform = GetTransform();
        Transform* bodyTransform = body->GetGameObject().QueryComponent<Transform>();
        NxPose pose;
        if (transform != nullptr && bodyTransform != nullptr && GetRelativePose(*transform, *bodyTransform, pose))
            m_Shape->setLocalPose(pose);
    }
    else
        UpdateStaticPose();
    if ((mask & kScaleChanged) != 0)
        ScaleChanged();
}

void RaycastCollider::UpdateStaticPose()
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    m_Shape->setGlobalPose(MakeNxPose(position, rotation));
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (SameVector(center, m_Center))
        return;
    // Stored before TransformChanged, which reads m_Center through GetWorldPose.
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void RaycastCollider::SetLength(float length)
{
    if (length == m_Length)
        return;
    m_Length = length;
    if (m_Shape != nullptr)
        m_Shape->setHeight(ScaledLength());
}
