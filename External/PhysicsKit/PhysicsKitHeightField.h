#pragma once
// Inside the kit: the Bullet geometry of height-field shapes.
#include "PhysicsKit.h"

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

class btCollisionShape;

// Bullet's height field centred on its bounds, with holes filtered out; `offset` places it in the
// shape's frame, whose origin is the first sample at height 0.
btCollisionShape* CreateHeightFieldGeometry(const NxShapeDesc& desc, btTransform& offset);
// The closest hit of the segment from -> to (world) on the geometry placed at `pose`: the fraction
// of the segment and the world normal.
bool HeightFieldRaycast(const btCollisionShape& geometry, const btTransform& pose, const btVector3& from,
                        const btVector3& to, float& fraction, btVector3& normal);
