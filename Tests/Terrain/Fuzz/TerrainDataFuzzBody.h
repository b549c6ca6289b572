#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every terrain data it lists
// through whichever reader the file asks for, wakes it, then queries heights, normals and patch
// bounds over and beyond its rectangle through the terrain interface, recomputes waiting patches
// and edits a block. Nothing may crash or hang, and no query of a loaded heightmap is non-finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Support/FuzzSerializedObjects.h"

namespace TerrainDataFuzz
{
struct Outcome
{
    int terrains = 0;
    // Terrain data whose heightmap came through the loader's checks.
    int withHeights = 0;
    bool finite = true;
};

// Once per process: the terrain module (its class start-up installs the terrain interface) and the
// object model.
inline void Initialize()
{
    if (GetTerrainManagerInterface() != nullptr)
        return;
    RegisterModule_Terrain();
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

inline void Probe(TerrainData& terrain, Outcome& outcome)
{
    ++outcome.terrains;
    terrain.PostLoad(0);
    Heightmap& map = terrain.GetHeightmap();
    if (!map.IsEmpty())
        ++outcome.withHeights;
    TerrainManagerInterface& terrains = *GetTerrainManagerInterface();
    const Vector3f size = map.GetSize();
    const float fractions[] = {-0.25f, 0.0f, 0.37f, 0.5f, 1.0f, 1.5f};
    for (float u : fractions)
        for (float v : fractions)
        {
            float height = 0.0f;
            if (terrains.GetInterpolatedHeight(&terrain, Vector3f::zero, Vector3f(u * size.x, 0.0f, v * size.z), height) &&
                !std::isfinite(height) && std::fabs(map.GetScale().y) < 1.0e30f)
                outcome.finite = false;
            const Vector3f normal = map.GetInterpolatedNormal(u, v);
            (void)normal;
            (void)map.GetSteepness(u, v);
        }
    for (int32_t level = 0; level <= map.GetLevels() && !map.IsEmpty(); ++level)
        (void)map.GetPatchBounds(0, 0, level);
    (void)map.GetBounds();
    dynamic_array<int32_t> patches;
    map.RecomputeInvalidatedPatches(patches);
    const float block[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    map.SetHeights(1, 1, 2, 2, block, true);
    map.RecomputeInvalidatedPatches(patches);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<TerrainData>(ClassID_TerrainData, "TerrainData", [&](TerrainData& terrain) { Probe(terrain, outcome); });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace TerrainDataFuzz
