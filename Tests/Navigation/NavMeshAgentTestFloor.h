#pragma once
// The agents' floor: a 20 x 20 square of four 10 x 10 polygons (the one at x > 10, z < 10 of area
// 1, the others of area 0) and an island polygon over x 25..35, z 0..10, all in one tile of 40 x 40.
#include <cstdint>
#include <vector>

#include "Navigation/NavMeshPathTestMeshes.h"

// The two warnings of an agent that cannot join the crowd.
inline constexpr const char* kAgentNoMeshWarning = "Failed to create agent because there is no valid NavMesh";
inline constexpr const char* kAgentTooFarWarning = "Failed to create agent because it is not close enough to the NavMesh";

inline std::vector<uint8_t> AgentFloorTileSet()
{
    using NavMeshPathTestMeshes::Rect;
    NavMeshTileBuilder b;
    Rect(b, 0, 10, 0, 10, 0, 3, 2, 0);
    Rect(b, 10, 20, 0, 10, 1, 4, 0, 0, 1);
    Rect(b, 0, 10, 10, 20, 0, 0, 4, 1);
    Rect(b, 10, 20, 10, 20, 3, 0, 0, 2);
    Rect(b, 25, 35, 0, 10, 0, 0, 0, 0);
    TileGridParameters grid = NavMeshTestTiles::GridParameters(16);
    grid.tileWidth = grid.tileDepth = 40.0f;
    return BuildNavMeshTileSet(grid, {{1u << 10, b.Build()}});
}
