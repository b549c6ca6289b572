#pragma once
// The engine modules linked into the player: the one place that names every subsystem. Linking this
// file installs the list as the program's static modules.
void RegisterStaticEngineModules();
