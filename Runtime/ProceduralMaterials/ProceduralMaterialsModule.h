#pragma once
// The procedural-materials module's entry: its classes, the player-loop step, the texture reload
// hook, the level loading's wait, and the script calls.
void RegisterModule_ProceduralMaterials();
