#pragma once
// The statically linked engine modules and their class- and internal-call registration callbacks.
// The list of modules itself belongs to the program (it names every subsystem): it installs its
// registration function here, and the tables are filled from it once, by whichever call below
// runs first.
typedef void ModuleClassRegistrationFunction();
typedef void ModuleICallRegistrationFunction();
typedef void StaticEngineModulesFunction();

// The program's list of modules; a program that links no modules installs none.
void SetStaticEngineModules(StaticEngineModulesFunction* registerModules);
// Runs the installed module list once per process; later calls do nothing.
void EnsureStaticModulesRegistered();

// A module adds its callback once (at start-up, before the engine initialises its classes).
void AddModuleClassRegistration(ModuleClassRegistrationFunction* function);
// Registers the static engine modules if that has not happened yet, then calls every module's
// class-registration callback, in the order they were added.
void RegisterModuleClasses();

// A module with script bindings adds its internal-call callback once, like its class callback.
void AddModuleICallRegistration(ModuleICallRegistrationFunction* function);
// Registers the static engine modules if that has not happened yet, then calls every module's
// internal-call callback, in the order they were added. Called once by the script runtime.
void RegisterModuleICalls();
