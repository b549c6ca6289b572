#pragma once
// The script calls of KavraEngine.TerrainData; the terrain module adds them.
void RegisterTerrainDataBindings();
