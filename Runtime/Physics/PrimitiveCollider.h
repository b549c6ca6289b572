#pragma once
// What the box, sphere and capsule colliders share: the Transform notice and the CCD skeletons.
#include <cstdint>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"

class Collider;

namespace PrimitiveCollider
{
// After the base part: the shape follows its Transform (relative pose on a rigidbody, global pose on
// a static actor), the body's mass follows, and a scale change resizes the shape.
void TransformChanged(Collider& collider, uint32_t mask);
// A skeleton from 12-byte points and 32-bit triangles.
NxCCDSkeleton* CreateSkeleton(const std::vector<NxVec3>& points, const std::vector<uint32_t>& triangles);
}
