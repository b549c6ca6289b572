#pragma once
// Ready-to-render game objects of the six simple shapes: a mesh filter holding a built-in mesh, a
// fitting collider and a mesh renderer with the shared default material.
#include <cstdint>

class GameObject;

enum PrimitiveType : int32_t
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// An active game object named after the shape, with Transform, MeshFilter, the collider and
// MeshRenderer in that order; null (nothing created) for a value outside 0..5. Components that
// cannot be added are logged and missing; a missing built-in mesh leaves the filter empty.
GameObject* CreatePrimitive(int32_t type);
