#pragma once
// The global slots through which engine modules publish the operations other subsystems need.
// Each slot is null until its module sets it.
class PhysicsModuleInterface;

PhysicsModuleInterface* GetPhysicsModuleInterface();
void SetPhysicsModuleInterface(PhysicsModuleInterface* physics);
