#pragma once
// The script calls of 3D physics: the world, rigidbodies, joints, constant force, colliders, the
// character controller, cloth and physic materials. Registered once, by the physics module's
// internal-call callback.
void RegisterPhysicsBindings();
