#pragma once
// The sample game's grass and trees, written into a terrain data whose heightmap is already set:
// one grass layer of camera-facing quads (its texture given) in a band across the near half of the
// terrain, and one tree prototype (its prefab given) with 200 instances on a jittered grid over the
// far half. The placement rules are plain functions so that tests can recompute where a blade of
// grass or a tree stands.
#include <cstdint>

#include "Tools/SampleGame/SampleFoliageRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;

namespace SampleFoliage
{
// Fills the detail record: the resolution, the grass prototype and its counts, the tree
// prototype and the trees set onto the surface.
void AddGrassAndTrees(TerrainData& data, PPtr<Texture2D> grassTexture, PPtr<GameObject> treePrefab);
} // namespace SampleFoliage
