#pragma once
// The base of the 3D collision shapes. This form keeps each shape's dimensions and its fitting to
// the mesh of its game object; bodies, contacts and the physics scene come with the physics system.
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"

class Mesh;

class Collider : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Collider, Component)

public:
    Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

protected:
    // The shared mesh of the game object's mesh filter, or null.
    Mesh* GetMeshFromFilter();
};
