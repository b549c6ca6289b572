#pragma once
// The script runtime module's entry: puts the script runtime manager's and the script component's
// classes on their roster slots.
void RegisterModule_Mono();
