#pragma once
// The script calls of the 3D physics world, rigidbodies, joints and constant force. Registered
// once, by the physics module's internal-call callback.
void RegisterPhysicsBindings();
