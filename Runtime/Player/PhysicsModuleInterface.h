#pragma once
// The physics operations other subsystems call without linking to the physics code. The physics
// module publishes one object of this kind (GetPhysicsModuleInterface) while it runs.
class Component;

class PhysicsModuleInterface
{
public:
    virtual ~PhysicsModuleInterface() {}
    // Sets the capsule collider's height and updates its physics shape.
    virtual void SetCapsuleHeight(Component& capsuleCollider, float height) = 0;
};
