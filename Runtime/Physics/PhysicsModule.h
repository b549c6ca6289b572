#pragma once
// The 3D physics module's entry: adds the module's class registration to the static module table.
void RegisterModule_Physics();

// The physics module interface other subsystems reach physics through and the ray queries of lens
// flares, published while physics runs (the physics manager's class initialisation and cleanup).
void CreatePhysicsModuleInterface();
void DestroyPhysicsModuleInterface();
