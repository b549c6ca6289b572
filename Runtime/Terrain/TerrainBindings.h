#pragma once
// The script calls of KavraEngine.Terrain with KavraEngine.Tree, and of KavraEngine.WindZone; the
// terrain module adds them.
#include <cstdint>

class NativeTerrain;

void RegisterTerrainBindings();
void RegisterWindZoneBindings();

// Whether a native terrain made by the script calls is still alive (a handle from a script is only
// used when it is).
bool IsLiveTerrainHandle(const NativeTerrain* terrain);
int32_t GetLiveTerrainHandleCount();
