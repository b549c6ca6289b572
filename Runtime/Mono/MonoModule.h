#pragma once
// The script runtime module's entry: puts the script runtime manager's class on its roster slot.
void RegisterModule_Mono();
