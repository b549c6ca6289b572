/*
 * Keeps a kit wheel shape in step with the component's settings. Create fills a complete
 * description from the fields and needs a rigidbody. After that, setters store a value and push it
 * to the shape, and PostLoad pushes the loaded settings together. Motor torque, brake torque and
 * steering bypass the fields and go straight to the shape. Changes to the shape are followed by
 * waking the body, and lengths pass through KitLength, so the transform's scale is applied in one
 * place.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(WheelCollider)

namespace
{
const float kPi = 3.1415927f;
const float kMinimumLength = 0.00001f;
const float kMinimumMass = 0.00001f;

void HandleWheelTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<WheelCollider*>(receiver)->TransformChanged((uint32_t)data.GetInt());
}

// A NaN never equals, so it always counts as a change.
bool Same(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const JointSpring& a, const JointSpring& b)
{
    return a.spring == b.spring && a.damper == b.damper && a.targetPosition == b.targetPosition;
}
bool Same(const WheelFrictionCurve& a, const WheelFrictionCurve& b)
{
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue &&
           a.asymptoteSlip == b.asymptoteSlip && a.asymptoteValue == b.asymptoteValue &&
           a.stiffnessFactor == b.stiffnessFactor;
}

NxSpringDesc ToSpring(const JointSpring& spring)
{
    NxSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}

// The values are in the struct's field order. Force value times stiffness matches the struct's own
// defaults: 20000 x 1 here, 0.02 x 1000000 there.
const WheelFrictionCurve kResetCurve = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
} // namespace

void WheelCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_WheelCollider, kOnTransformChanged, &HandleWheelTransformChanged, ParamInt);
}

float WheelCollider::KitLength(float length, const Vector3f& scale)
{
    // A length of 0.5 under a Y scale of -2 gives 1. A zero length or scale gives the minimum, so
    // the kit never receives a zero or negative size.
    return std::max(kMinimumLength, std::fabs(length * scale.y));
}

NxTireFunctionDesc WheelCollider::ToTireFunction(const WheelFrictionCurve& curve)
{
    NxTireFunctionDesc desc;
    desc.extremumSlip = curve.extremumSlip;
    desc.extremumValue = curve.extremumValue;
    desc.asymptoteSlip = curve.asymptoteSlip;
    desc.asymptoteValue = curve.asymptoteValue;
    desc.stiffnessFactor = curve.stiffnessFactor;
    return desc;
}

// Null when there is no shape or the shape is not a wheel; callers use this as their test for a
// live wheel.
NxWheelShape* WheelCollider::Wheel() const
{
    return m_Shape != nullptr ? m_Shape->isWheel() : nullptr;
}

// A sleeping body is not simulated, so without this a new setting would show no effect until
// something else woke it.
void WheelCollider::WakeBody()
{
    if (m_Shape != nullptr)
        m_Shape->getActor().wakeUp(0.4f);
}

float WheelCollider::ScaledRadius()
{
    Transform* transform = GetTransform();
    // Without a Transform the length is used unscaled.
    return KitLength(m_Radius, transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one);
}

float WheelCollider::ScaledSuspensionDistance()
{
    Transform* transform = GetTransform();
    return KitLength(m_SuspensionDistance, transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one);
}

// Writes the fields directly and leaves an existing shape alone, unlike SmartReset, which goes
// through the setters.
void WheelCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_SuspensionSpring = JointSpring();
    m_SuspensionSpring.spring = 1.0f;
    m_ForwardFriction = kResetCurve;
    m_SidewaysFriction = kResetCurve;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

void WheelCollider::SmartReset()
{
    Collider::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // The wheel is fitted to the object's local bounds: a vertical extent of 0.4 gives radius 0.4
    // and suspension distance 0.04. Without bounds the fixed defaults apply.
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1f * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f::zero);
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

// Loading writes the fields without the setters, so an existing shape has to be given all of them
// here.
void WheelCollider::PostLoad(int32_t mode)
{
    if (NxWheelShape* wheel = Wheel())
    {
        // The scale bit is left out because the two scaled lengths are set right below.
        TransformChanged(kPositionChanged | kRotationChanged);
        wheel->setRadius(ScaledRadius());
        WakeBody();
        wheel->setSuspensionTravel(ScaledSuspensionDistance());
        WakeBody();
        wheel->setSuspension(ToSpring(m_SuspensionSpring));
        WakeBody();
        wheel->setLongitudalTireForceFunction(ToTireFunction(m_ForwardFriction));
        WakeBody();
        wheel->setLateralTireForceFunction(ToTireFunction(m_SidewaysFriction));
        WakeBody();
        // A loaded mass has not passed through SetMass, so it is clamped again before the
        // division.
        wheel->setInverseWheelMass(1.0f / std::max(kMinimumMass, m_Mass));
        WakeBody();
    }
    Collider::PostLoad(mode);
}

void WheelCollider::Create(Rigidbody* excluded)
{
    // The old shape goes first, so a failed attempt below leaves the collider with none.
    if (m_Shape != nullptr)
        Cleanup();
    NxShapeDesc desc;
    desc.type = NX_SHAPE_WHEEL;
    desc.materialIndex = 2;
    desc.radius = ScaledRadius();
    desc.wheel.suspensionTravel = ScaledSuspensionDistance();
    desc.wheel.suspension = ToSpring(m_SuspensionSpring);
    desc.wheel.longitudalTireForceFunction = ToTireFunction(m_ForwardFriction);
    desc.wheel.lateralTireForceFunction = ToTireFunction(m_SidewaysFriction);
    desc.wheel.inverseWheelMass = 1.0f / std::max(kMinimumMass, m_Mass);
    desc.wheel.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
    // A wheel is never a trigger.
    m_IsTrigger = false;
    // The search gets the same excluded body as FinalizeCreate, so a body being left out does not
    // count as the wheel's.
    if (FindAttachedRigidbody(excluded) == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    FinalizeCreate(desc, false, excluded);
}

void WheelCollider::ScaleChanged()
{
    // Both lengths depend on the world scale; the stored fields are unscaled and do not change.
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return;
    wheel->setRadius(ScaledRadius());
    wheel->setSuspensionTravel(ScaledSuspensionDistance());
    WakeBody();
}

bool WheelCollider::GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose)
{
    return CalculateRelativePose(collider, rigidbody, m_Center, pose);
}

void WheelCollider::TransformChanged(uint32_t mask)
{
    // Moved under another rigidbody (or away from its own): the base puts the shape on the new one.
    Collider::TransformChanged(mask);
    // The base call can replace or remove the shape, so it is tested only afterwards.
    if (m_Shape == nullptr)
        return;
    // On a body the shape is placed relative to that body, with the centre offset included;
    // otherwise it gets a static pose.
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
    WakeBody();
}

void WheelCollider::UpdateStaticPose()
{
    UpdateStaticPoseWithCenter(m_Center);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (!Same(center, m_Center))
        m_Center = center;
    // The pose is applied again even when the centre is unchanged, which also wakes the body.
    if (m_Shape != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    // The comparison guards just the store. The shape is updated and woken even for an equal
    // value, and the other wheel setters follow the same pattern.
    if (radius != m_Radius)
        m_Radius = radius;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setRadius(ScaledRadius());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspensionTravel(ScaledSuspensionDistance());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (!Same(spring, m_SuspensionSpring))
        m_SuspensionSpring = spring;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspension(ToSpring(m_SuspensionSpring));
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    // The clamp keeps the division below finite: a mass of 0 is stored as 0.00001, an inverse mass
    // of about 100000.
    const float clamped = std::max(kMinimumMass, mass);
    if (clamped != m_Mass)
        m_Mass = clamped;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setInverseWheelMass(1.0f / m_Mass);
        WakeBody();
    }
}

// Forward friction is the kit's longitudinal tire function; sideways friction is its lateral one.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!Same(curve, m_ForwardFriction))
        m_ForwardFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLongitudalTireForceFunction(ToTireFunction(m_ForwardFriction));
        WakeBody();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!Same(curve, m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLateralTireForceFunction(ToTireFunction(m_SidewaysFriction));
        WakeBody();
    }
}

float WheelCollider::GetMotorTorque() const
{
    const NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? wheel->getMotorTorque() : 0.0f;
}

void WheelCollider::SetMotorTorque(float torque)
{
    // Without a wheel shape the value is dropped, since no field keeps it for a later one.
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setMotorTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetBrakeTorque() const
{
    const NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? wheel->getBrakeTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setBrakeTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetSteerAngle() const
{
    const NxWheelShape* wheel = Wheel();
    // Radians to degrees: a quarter turn, pi / 2, becomes 0.25 of a circle and then 90.
    return wheel != nullptr ? wheel->getSteerAngle() * 0.5f / kPi * 360.0f : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (NxWheelShape* wheel = Wheel())
    {
        // The inverse of GetSteerAngle: 90 degrees is 0.25 of a circle, about 1.5708 radians.
        wheel->setSteerAngle(degrees / 360.0f * 2.0f * kPi);
        WakeBody();
    }
}

bool WheelCollider::GetIsGrounded() const
{
    const NxWheelShape* wheel = Wheel();
    NxWheelContactData contact;
    // The returned shape alone decides; the contact data is required by the call but not used.
    return wheel != nullptr && wheel->getContact(contact) != nullptr;
}

bool WheelCollider::GetGroundHit(WheelHitRecord& hit) const
{
    const NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return false;
    NxWheelContactData contact;
    NxShape* shape = wheel->getContact(contact);
    // Tested before the record is written, so a wheel in the air leaves the caller's values as
    // they were.
    if (shape == nullptr)
        return false;
    hit.point = FromNx(contact.contactPoint);
    hit.normal = FromNx(contact.contactNormal);
    hit.forwardDir = FromNx(contact.longitudalDirection);
    hit.sidewaysDir = FromNx(contact.lateralDirection);
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The cast relies on the touched shape's user data holding its Collider.
    hit.collider = static_cast<Collider*>(shape->userData);
    return true;
}

float WheelCollider::GetRpm() const
{
    const NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return 0.0f;
    // Radians per second become turns per second and then turns per minute: an axle speed of 10
    // gives about 95.5.
    return (float)((double)wheel->getAxleSpeed() / 6.2831854820251465 * 60.0);
}
