#pragma once
// The statically linked engine modules and their class-registration callbacks.
typedef void ModuleClassRegistrationFunction();

// A module adds its callback once (at start-up, before the engine initialises its classes).
void AddModuleClassRegistration(ModuleClassRegistrationFunction* function);
// Adds the static engine modules once, then calls every module's class-registration callback, in
// the order they were added.
void RegisterModuleClasses();
