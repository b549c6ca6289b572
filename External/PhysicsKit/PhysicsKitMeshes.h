#pragma once
// Inside the kit: the Bullet geometry of convex and triangle-mesh shapes.
#include "PhysicsKit.h"

#include <LinearMath/btVector3.h>

class btCollisionShape;
class btManifoldPoint;
struct btCollisionObjectWrapper;

// A convex hull of the mesh's points, or the triangle mesh's BVH seen through a per-shape wrapper.
btCollisionShape* CreateCookedMeshGeometry(const NxShapeDesc& desc);
// The volume a mesh shape weighs by: its points' bounding box.
float CookedMeshVolume(const NxShapeDesc& desc);
// Whether the segment [a, b] (a == b: a point) widened by radius touches the geometry, all in the
// shape's own frame.
bool CookedMeshOverlapsSegment(const btCollisionShape& geometry, const btVector3& a, const btVector3& b, float radius);
// A new contact point between a sphere and a triangle of a mesh shape with smooth sphere
// collisions: the normals of the mesh's inner edges and corners become those of the surface around
// them, so a sphere rolls over them as over one surface (the wrappers as Bullet's contact-added
// callback receives them, 0 on the point's A side).
void NxSmoothSphereContact(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                           const btCollisionObjectWrapper* wrap1, int partId1, int index1);
// Reports what cooking refuses to the output stream given to NxInitCooking.
void NxReportCookingError(const char* message);
