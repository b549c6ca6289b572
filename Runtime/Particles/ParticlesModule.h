#pragma once
// The particles module's entry: adds the module's class registration and script calls.
void RegisterModule_Particles();
