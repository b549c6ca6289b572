#pragma once
// The sample game's grass and trees, written into a terrain data whose heightmap is already set:
// one grass layer of camera-facing quads (its texture given) in a band across the near half of the
// terrain, and one tree prototype (its prefab given) with 200 instances on a jittered grid over the
// far half. The placement rules are plain functions so that tests can recompute where a blade of
// grass or a tree stands.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;

namespace SampleFoliage
{
constexpr int32_t kTreeCount = 200;
constexpr int32_t kTreeColumns = 20;
constexpr int32_t kDetailResolution = 128;
constexpr int32_t kDetailResolutionPerPatch = 16;
constexpr float kGrassWidth = 0.6f;
constexpr float kGrassHeight = 0.8f;
constexpr float kTreeBendFactor = 0.5f;

// Grass quads standing in detail sample (x, z) of the layer (0 outside the band).
int32_t GrassCount(int32_t x, int32_t z);
// The normalized position (x, z; y left 0 for the heightmap) and scale of tree i.
Vector3f TreePosition(int32_t i);
float TreeScale(int32_t i);
// Fills the detail record: the resolution, the grass prototype and its counts, the tree
// prototype and the trees set onto the surface.
void AddGrassAndTrees(TerrainData& data, PPtr<Texture2D> grassTexture, PPtr<GameObject> treePrefab);
} // namespace SampleFoliage
