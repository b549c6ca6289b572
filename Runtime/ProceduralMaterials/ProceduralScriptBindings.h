#pragma once
// The script classes ProceduralMaterial and ProceduralTexture: their internal calls, added to the
// module's call registrations once.
void InstallProceduralScriptBindings();
// The number of internal calls the table holds.
int GetProceduralScriptBindingCount();
