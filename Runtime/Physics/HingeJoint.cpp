/*
 * Translates the hinge's settings from degrees to the kit's radians and sends them to a revolute
 * joint. Create builds the whole descriptor from the members, while the setters store their value
 * first and then update the kit joint if there is one. A setting made before the joint exists is
 * therefore picked up by the next Create.
 */
#include "Runtime/Physics/HingeJoint.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/JointKit.h"

KAVRA_IMPLEMENT_SERIALIZE(HingeJoint)

namespace
{
// Both ends are allowed: 360 passes silently, while 400 is reported and becomes 360.
float ClampLimit(float value)
{
    if (value < -360.0f || value > 360.0f)
    {
        LogMessage("Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.", 0,
                   "", 0, LogMode::Error, 0, 0);
        return value < -360.0f ? -360.0f : 360.0f;
    }
    return value;
}

NxMotorDesc ToKitMotor(const JointMotor& motor)
{
    NxMotorDesc kit;
    // A target of 90 degrees per second becomes about 1.571 radians per second; the force is
    // passed on unconverted.
    kit.velTarget = JointDegreesToRadians(motor.targetVelocity);
    kit.maxForce = motor.force;
    kit.freeSpin = (uint32_t)motor.freeSpin;
    return kit;
}

NxSpringDesc ToKitSpring(const JointSpring& spring)
{
    NxSpringDesc kit;
    kit.spring = spring.spring;
    kit.damper = spring.damper;
    kit.targetValue = JointDegreesToRadians(spring.targetPosition);
    return kit;
}
} // namespace

NxJointLimitPairDesc HingeJoint::ConvertJointLimits(const JointLimits& limits)
{
    NxJointLimitPairDesc pair;
    pair.low.value = JointDegreesToRadians(ClampLimit(limits.min));
    pair.low.restitution = limits.minBounce;
    pair.low.hardness = limits.minHardness;
    pair.high.value = JointDegreesToRadians(ClampLimit(limits.max));
    pair.high.restitution = limits.maxBounce;
    pair.high.hardness = limits.maxHardness;
    // Swaps the whole limits, so bounce and hardness travel with their angle. A min of 90 and a
    // max of -30 give a low of about -0.524 and a high of about 1.571 radians.
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

void HingeJoint::Create()
{
    NxRevoluteJointDesc desc;
    // The old description is taken only as a starting point: motor, limit, spring and flags are
    // all overwritten below, whatever the old joint held.
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitDescription(*m_Joint, desc);
    desc.motor = ToKitMotor(m_Motor);
    desc.limit = ConvertJointLimits(m_Limits);
    desc.spring = ToKitSpring(m_Spring);
    desc.flags = (m_UseMotor ? NX_RJF_MOTOR_ENABLED : 0) | (m_UseLimits ? NX_RJF_LIMIT_ENABLED : 0) |
                 (m_UseSpring ? NX_RJF_SPRING_ENABLED : 0);
    // When the actors cannot be set up, the old kit joint is released too, so no joint with
    // outdated settings stays behind.
    if (!SetupActors(desc, false))
        return ReleaseKitJoint();
    Commit(desc);
}

void HingeJoint::UpdateFrames(int32_t mask)
{
    if (!IsLive() || m_Joint == nullptr)
        return;
    NxRevoluteJointDesc desc;
    SaveKitDescription(*m_Joint, desc);
    FillFrames(desc, mask);
    LoadKitDescription(*m_Joint, desc);
}

void HingeJoint::PushMotor()
{
    // isRevoluteJoint gives null for another kind of joint, so the call then does nothing.
    if (NxRevoluteJoint* revolute = m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr)
        revolute->setMotor(ToKitMotor(m_Motor));
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    PushMotor();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (NxRevoluteJoint* revolute = m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr)
        revolute->setSpring(ToKitSpring(m_Spring));
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    // Keeps the limits as given; clamping and swapping affect only the copy sent to the kit, so
    // GetLimits returns the caller's numbers.
    m_Limits = limits;
    if (NxRevoluteJoint* revolute = m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr)
    {
        revolute->setLimits(ConvertJointLimits(m_Limits));
        PushMotor();
    }
}

void HingeJoint::SetFlag(uint32_t bit, bool on)
{
    if (NxRevoluteJoint* revolute = m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr)
    {
        // Starts from the current flags so that the other bits survive: switching limits off
        // leaves an enabled motor running.
        const uint32_t flags = revolute->getFlags();
        revolute->setFlags(on ? (flags | bit) : (flags & ~bit));
    }
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(NX_RJF_MOTOR_ENABLED, use);
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(NX_RJF_LIMIT_ENABLED, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(NX_RJF_SPRING_ENABLED, use);
}

float HingeJoint::GetAngle() const
{
    NxRevoluteJoint* revolute = m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr;
    // Read from the kit at each call, not cached.
    return revolute != nullptr ? JointRadiansToDegrees(revolute->getAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    NxRevoluteJoint* revolute = m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr;
    return revolute != nullptr ? JointRadiansToDegrees(revolute->getVelocity()) : 0.0f;
}
