#pragma once
// Engine vectors and rotations to and from the kit's, and the kit's actor group of a game object.
#include <cstdint>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

inline NxVec3 ToNx(const Vector3f& v)
{
    return NxVec3(v.x, v.y, v.z);
}
inline NxQuat ToNx(const Quaternionf& q)
{
    return NxQuat(q.x, q.y, q.z, q.w);
}
inline Vector3f FromNx(const NxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline Quaternionf FromNx(const NxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
inline NxPose MakeNxPose(const Vector3f& position, const Quaternionf& rotation)
{
    NxPose pose;
    pose.t = ToNx(position);
    pose.q = ToNx(rotation);
    return pose;
}

// Actor group by the contact messages the game object's scripts handle.
inline uint16_t ActorGroupForMask(uint32_t mask)
{
    return (mask & 1u) != 0 ? 2 : ((mask & 2u) != 0 ? 1 : 0);
}
