#pragma once
// The animation module's entry: adds the module's class registration to the static module table.
// Registering the classes builds the humanoid curve table, on the main thread, before any binding
// or query can read it.
void RegisterModule_Animation();
