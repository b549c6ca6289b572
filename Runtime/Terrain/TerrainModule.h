#pragma once
// The terrain module's entry: adds the module's class registration to the static module table.
void RegisterModule_Terrain();
