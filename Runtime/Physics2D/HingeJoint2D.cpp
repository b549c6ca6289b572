/*
 * Drives a Box2D revolute joint with an optional motor and optional angle limits. Angles and
 * speeds are stored in degrees and converted to radians on their way to Box2D. The setters store
 * their value first and then change the live joint if there is one; otherwise Create picks the
 * value up later.
 */
#include "Runtime/Physics2D/HingeJoint2D.h"

#include <utility>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

KAVRA_IMPLEMENT_SERIALIZE(HingeJoint2D)

namespace
{
const float kHingeDegToRad = 0.017453292f;
const float kHingeMaxAngle = 359.9999f;
const float kMaxMotor = 1000000.0f;
// Infinity marks that no reference angle was saved, since a real angle always compares below it.
const float kHingeNoAngle = std::numeric_limits<float>::infinity();
} // namespace

void HingeJoint2D::ClampStoredValues()
{
    Super::ClampStoredValues();
    m_Motor.m_MotorSpeed = Box2DAdapter::Clamp(m_Motor.m_MotorSpeed, -kMaxMotor, kMaxMotor);
    m_Motor.m_MaximumMotorForce = Box2DAdapter::Clamp(m_Motor.m_MaximumMotorForce, 0.0f, kMaxMotor);
    m_AngleLimits.m_LowerAngle = Box2DAdapter::Clamp(m_AngleLimits.m_LowerAngle, -kHingeMaxAngle, kHingeMaxAngle);
    m_AngleLimits.m_UpperAngle = Box2DAdapter::Clamp(m_AngleLimits.m_UpperAngle, -kHingeMaxAngle, kHingeMaxAngle);
}

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = false;
    m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimit2D();
}

void HingeJoint2D::ReCreate()
{
    m_ReferenceAngle = kHingeNoAngle;
    // Must be read before the base class rebuilds the joint. Reusing the old angle keeps the
    // limits measured from the same zero even if the bodies have turned since.
    if (m_Joint != nullptr && IsGameObjectActive() && GetEnabled())
        m_ReferenceAngle = GetRevoluteJoint()->GetReferenceAngle();
    Super::ReCreate();
}

void HingeJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    b2Body* bodyA = GetBodyA();
    b2Body* bodyB = GetBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2RevoluteJointDef def;
    GetScaledAnchors(def.localAnchorA, def.localAnchorB);
    // Without a saved angle, the current pose becomes zero: bodies at 0.2 and 0.5 radians give a
    // reference of 0.3.
    def.referenceAngle = m_ReferenceAngle < kHingeNoAngle ? m_ReferenceAngle : bodyB->GetAngle() - bodyA->GetAngle();
    def.enableLimit = m_UseLimits;
    def.lowerAngle = m_AngleLimits.m_LowerAngle * kHingeDegToRad;
    def.upperAngle = m_AngleLimits.m_UpperAngle * kHingeDegToRad;
    // Box2D needs lower <= upper. Stored limits of 30 and -10 degrees reach it as -10 to 30, while
    // the fields keep their order.
    if (def.lowerAngle > def.upperAngle)
        std::swap(def.lowerAngle, def.upperAngle);
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kHingeDegToRad;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    CreateJointFromDef(def);
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        GetRevoluteJoint()->EnableMotor(use);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor.m_MotorSpeed = Box2DAdapter::Clamp(motor.m_MotorSpeed, -kMaxMotor, kMaxMotor);
    m_Motor.m_MaximumMotorForce = Box2DAdapter::Clamp(motor.m_MaximumMotorForce, 0.0f, kMaxMotor);
    // Assigning a motor also switches it on, whatever the flag was before; SetLimits does the same
    // for limits.
    m_UseMotor = true;
    if (m_Joint == nullptr)
        return;
    GetRevoluteJoint()->EnableMotor(true);
    Box2DAdapter::SetRevoluteMotor(*GetRevoluteJoint(), m_Motor.m_MotorSpeed * kHingeDegToRad, m_Motor.m_MaximumMotorForce);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        GetRevoluteJoint()->EnableLimit(use);
}

void HingeJoint2D::SetLimits(const JointAngleLimit2D& limits)
{
    m_AngleLimits.m_LowerAngle = Box2DAdapter::Clamp(limits.m_LowerAngle, -kHingeMaxAngle, kHingeMaxAngle);
    m_AngleLimits.m_UpperAngle = Box2DAdapter::Clamp(limits.m_UpperAngle, -kHingeMaxAngle, kHingeMaxAngle);
    m_UseLimits = true;
    if (m_Joint == nullptr)
        return;
    GetRevoluteJoint()->EnableLimit(true);
    Box2DAdapter::SetRevoluteLimits(*GetRevoluteJoint(), m_AngleLimits.m_LowerAngle * kHingeDegToRad,
                                    m_AngleLimits.m_UpperAngle * kHingeDegToRad);
}
