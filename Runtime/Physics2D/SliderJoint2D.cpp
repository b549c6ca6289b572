/*
 * Turns the slider's stored settings into a Box2D prismatic joint and keeps the two in step.
 * Setters store first, so a value set without a joint waits for the next Create; with a joint,
 * motor and limit changes go straight to it, while a new angle rebuilds it. Of the methods here
 * only ReCreate writes the kept reference angle, which Create then reads.
 */
#include "Runtime/Physics2D/SliderJoint2D.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

KAVRA_IMPLEMENT_SERIALIZE(SliderJoint2D)

namespace
{
const float kSliderDegToRad = 0.017453292f;
const float kSliderMaxAngle = 359.9999f;
const float kSliderMaxValue = 1000000.0f;
const float kSliderNoAngle = std::numeric_limits<float>::infinity();
} // namespace

void SliderJoint2D::ClampStoredValues()
{
    // Each limit is clamped on its own, so a lower limit above the upper one stays as stored.
    Super::ClampStoredValues();
    m_Angle = Box2DAdapter::Clamp(m_Angle, 0.0f, kSliderMaxAngle);
    m_Motor.m_MotorSpeed = Box2DAdapter::Clamp(m_Motor.m_MotorSpeed, -kSliderMaxValue, kSliderMaxValue);
    m_Motor.m_MaximumMotorForce = Box2DAdapter::Clamp(m_Motor.m_MaximumMotorForce, 0.0f, kSliderMaxValue);
    m_TranslationLimits.m_LowerTranslation =
        Box2DAdapter::Clamp(m_TranslationLimits.m_LowerTranslation, -kSliderMaxValue, kSliderMaxValue);
    m_TranslationLimits.m_UpperTranslation =
        Box2DAdapter::Clamp(m_TranslationLimits.m_UpperTranslation, -kSliderMaxValue, kSliderMaxValue);
}

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_UseLimits = false;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::ReCreate()
{
    // Infinity marks that no angle is kept. The running joint's angle has to be read before the
    // base class rebuilds the joint; otherwise Create would take the bodies' present angles as the
    // rest pose, along with any error they have drifted into.
    m_ReferenceAngle = kSliderNoAngle;
    if (m_Joint != nullptr && IsGameObjectActive() && GetEnabled())
        m_ReferenceAngle = GetPrismaticJoint()->GetReferenceAngle();
    Super::ReCreate();
}

void SliderJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    // Both bodies are needed already here, since the axis and the rest angle are computed from
    // their rotations.
    b2Body* bodyA = GetBodyA();
    b2Body* bodyB = GetBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2PrismaticJointDef def;
    GetScaledAnchors(def.localAnchorA, def.localAnchorB);
    // The world direction (sin a, -cos a) in body A's frame: rotated back by A's angle.
    const float a = m_Angle * kSliderDegToRad;
    const float sinA = std::sin(a);
    const float cosA = std::cos(a);
    const b2Rot& q = bodyA->GetTransform().q;
    // With m_Angle 90 and body A itself turned by 90 degrees, c is 0 and s is 1, so the axis is
    // (0, -1) in A's frame, which is +x in the world.
    def.localAxisA.Set(q.c * sinA - q.s * cosA, -q.s * sinA - q.c * cosA);
    // Without a kept angle the present pose becomes the rest pose: A at 0.5 and B at 0.8 radians
    // give 0.3.
    def.referenceAngle = m_ReferenceAngle < kSliderNoAngle ? m_ReferenceAngle : bodyB->GetAngle() - bodyA->GetAngle();
    def.enableLimit = m_UseLimits;
    // Passed ordered by the adapter: Box2D asserts on reversed translation limits.
    def.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    def.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    // The hinge's degree factor, kept for the slider's linear speed as the data expect it.
    def.motorSpeed = m_Motor.m_MotorSpeed * kSliderDegToRad;
    CreateJointFromDef(def);
}

void SliderJoint2D::SetAngle(float degrees)
{
    // Clamped, not wrapped: -90 becomes 0 and 360 becomes 359.9999.
    m_Angle = Box2DAdapter::Clamp(degrees, 0.0f, kSliderMaxAngle);
    // A prismatic joint's axis is fixed when the joint is made, so a running one has to be
    // rebuilt.
    if (m_Joint != nullptr)
        ReCreate();
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        GetPrismaticJoint()->EnableMotor(use);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor.m_MotorSpeed = Box2DAdapter::Clamp(motor.m_MotorSpeed, -kSliderMaxValue, kSliderMaxValue);
    m_Motor.m_MaximumMotorForce = Box2DAdapter::Clamp(motor.m_MaximumMotorForce, 0.0f, kSliderMaxValue);
    m_UseMotor = true;
    if (m_Joint == nullptr)
        return;
    GetPrismaticJoint()->EnableMotor(true);
    // Same factor as in Create: a stored speed of 180 reaches Box2D as about 3.14.
    Box2DAdapter::SetPrismaticMotor(*GetPrismaticJoint(), m_Motor.m_MotorSpeed * kSliderDegToRad,
                                    m_Motor.m_MaximumMotorForce);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        GetPrismaticJoint()->EnableLimit(use);
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits.m_LowerTranslation = Box2DAdapter::Clamp(limits.m_LowerTranslation, -kSliderMaxValue, kSliderMaxValue);
    m_TranslationLimits.m_UpperTranslation = Box2DAdapter::Clamp(limits.m_UpperTranslation, -kSliderMaxValue, kSliderMaxValue);
    m_UseLimits = true;
    if (m_Joint == nullptr)
        return;
    GetPrismaticJoint()->EnableLimit(true);
    Box2DAdapter::SetPrismaticLimits(*GetPrismaticJoint(), m_TranslationLimits.m_LowerTranslation,
                                     m_TranslationLimits.m_UpperTranslation);
}
