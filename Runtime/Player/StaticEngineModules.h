#pragma once
// Runs the entry function of every engine module linked into the player, once per process; each
// entry adds its records to the static module table.
void RegisterStaticEngineModules();
