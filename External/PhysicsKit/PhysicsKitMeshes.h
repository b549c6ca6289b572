#pragma once
// Inside the kit: the Bullet geometry of convex and triangle-mesh shapes.
#include "PhysicsKit.h"

#include <LinearMath/btVector3.h>

class btCollisionShape;

// A convex hull of the mesh's points, or the triangle mesh's BVH seen through a per-shape wrapper.
btCollisionShape* CreateCookedMeshGeometry(const NxShapeDesc& desc);
// The volume a mesh shape weighs by: its points' bounding box.
float CookedMeshVolume(const NxShapeDesc& desc);
// Whether the segment [a, b] (a == b: a point) widened by radius touches the geometry, all in the
// shape's own frame.
bool CookedMeshOverlapsSegment(const btCollisionShape& geometry, const btVector3& a, const btVector3& b, float radius);
// Reports what cooking refuses to the output stream given to NxInitCooking.
void NxReportCookingError(const char* message);
