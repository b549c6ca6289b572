#include "Tools/SampleGame/SampleFoliage.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Texture2D.h"

#include <vector>

#include "Runtime/Terrain/TerrainData.h"

namespace SampleFoliage
{
namespace
{
// A small integer hash: the jitter must not depend on any random generator's state.
float Jitter(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352du;
    value ^= value >> 15;
    value *= 0x846ca68bu;
    value ^= value >> 16;
    return (float)(value & 0xFFFFu) / 65535.0f;
}
} // namespace

int32_t GrassCount(int32_t x, int32_t z)
{
    // A band over x 8..119 and z 8..55 of the 128 samples, thinner towards its far edge.
    if (x < 8 || x >= 120 || z < 8 || z >= 56)
        return 0;
    return z < 40 ? 3 : 1;
}

Vector3f TreePosition(int32_t i)
{
    const int32_t column = i % kTreeColumns, row = i / kTreeColumns;
    const float x = 0.08f + 0.84f * ((float)column + 0.2f + 0.6f * Jitter((uint32_t)i * 2u + 1u)) / (float)kTreeColumns;
    const float z = 0.55f + 0.4f * ((float)row + 0.2f + 0.6f * Jitter((uint32_t)i * 2u + 2u)) /
                                (float)(kTreeCount / kTreeColumns);
    return Vector3f(x, 0.0f, z);
}

float TreeScale(int32_t i)
{
    return 0.8f + 0.4f * Jitter((uint32_t)i + 1000u);
}

void AddGrassAndTrees(TerrainData& data, PPtr<Texture2D> grassTexture, PPtr<GameObject> treePrefab)
{
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(kDetailResolution, kDetailResolutionPerPatch);
    DetailPrototype grass;
    grass.prototypeTexture = grassTexture;
    grass.renderMode = kDetailBillboard;
    grass.minWidth = grass.maxWidth = kGrassWidth;
    grass.minHeight = grass.maxHeight = kGrassHeight;
    details.m_DetailPrototypes.assign(1, grass);
    details.m_PrototypesDirty = true;
    std::vector<int32_t> counts((size_t)kDetailResolution * kDetailResolution);
    for (int32_t z = 0; z < kDetailResolution; ++z)
        for (int32_t x = 0; x < kDetailResolution; ++x)
            counts[(size_t)z * kDetailResolution + x] = GrassCount(x, z);
    details.SetLayers(0, 0, kDetailResolution, kDetailResolution, 0, counts.data());

    TreePrototype tree;
    tree.prefab = treePrefab;
    tree.bendFactor = kTreeBendFactor;
    details.m_TreePrototypes.clear();
    details.m_TreePrototypes.push_back(tree);
    dynamic_array<TreeInstance>& instances = details.m_TreeInstances;
    instances.clear();
    for (int32_t i = 0; i < kTreeCount; ++i)
    {
        TreeInstance instance;
        instance.position = TreePosition(i);
        instance.widthScale = instance.heightScale = TreeScale(i);
        instance.color = ColorRGBA32(255, 255, 255, 255);
        instance.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        instance.index = 0;
        instances.push_back(instance);
    }
    // Onto the surface, without rebuilding the prototype records (the prefab may not be loaded).
    data.GetTreeDatabase().RecalculateTreePositions();
}
} // namespace SampleFoliage
