#pragma once
#include <utility>

// What the joint classes share of the kit's joints: reading a live kit joint's description back,
// re-applying one, and the degree and radian conversions of joint angles.
#include "PhysicsKit/PhysicsKitJoints.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsConversions.h"

// Degrees to radians and back, in this order in single precision.
inline float JointDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}
inline float JointRadiansToDegrees(float radians)
{
    return radians * 0.5f / 3.1415927f * 360.0f;
}

// The kit joint's description over desc; false when the kit joint is of another kind.
inline bool SaveKitDescription(NxJoint& joint, NxRevoluteJointDesc& desc)
{
    NxRevoluteJoint* revolute = joint.isRevoluteJoint();
    if (revolute != nullptr)
        revolute->saveToDesc(desc);
    return revolute != nullptr;
}
inline bool SaveKitDescription(NxJoint& joint, NxD6JointDesc& desc)
{
    NxD6Joint* d6 = joint.isD6Joint();
    if (d6 != nullptr)
        d6->saveToDesc(desc);
    return d6 != nullptr;
}
inline bool SaveKitDescription(NxJoint& joint, NxDistanceJointDesc& desc)
{
    NxDistanceJoint* distance = joint.isDistanceJoint();
    if (distance != nullptr)
        distance->saveToDesc(desc);
    return distance != nullptr;
}

inline void LoadKitDescription(NxJoint& joint, const NxJointDesc& desc)
{
    if (desc.type != joint.getType())
        return;
    if (NxRevoluteJoint* revolute = joint.isRevoluteJoint())
        revolute->loadFromDesc(static_cast<const NxRevoluteJointDesc&>(desc));
    else if (NxD6Joint* d6 = joint.isD6Joint())
        d6->loadFromDesc(static_cast<const NxD6JointDesc&>(desc));
    else if (NxDistanceJoint* distance = joint.isDistanceJoint())
        distance->loadFromDesc(static_cast<const NxDistanceJointDesc&>(desc));
}

inline NxJointLimitSoftDesc ToKitLimit(const SoftJointLimit& limit, bool angular)
{
    NxJointLimitSoftDesc kit;
    kit.value = angular ? JointDegreesToRadians(limit.limit) : limit.limit;
    kit.restitution = limit.bounciness;
    kit.spring = limit.spring;
    kit.damping = limit.damper;
    return kit;
}

// Twist limits in degrees into the kit's pair, exchanged whole when low exceeds high.
inline NxJointLimitSoftPairDesc ToKitTwistPair(const SoftJointLimit& low, const SoftJointLimit& high)
{
    NxJointLimitSoftPairDesc pair;
    pair.low = ToKitLimit(low, true);
    pair.high = ToKitLimit(high, true);
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}

inline NxJointDriveDesc ToKitDrive(const JointDrive& drive)
{
    NxJointDriveDesc kit;
    kit.driveType = (uint32_t)drive.mode;
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    return kit;
}
