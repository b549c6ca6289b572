/*
 * Replaces a terrain's detail prototypes and trees with one grass layer and one tree prototype,
 * placed by fixed rules, so repeated runs give the same layout. The heightmap must be set first,
 * because the last step takes the trees' heights from it.
 */
#include "Tools/SampleGame/SampleFoliage.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Texture2D.h"

#include <vector>

#include "Runtime/Terrain/TerrainData.h"

namespace SampleFoliage
{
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
    // Row by row along z: sample (10, 8) lands at 8 * 128 + 10 = 1034 and gets 3 quads.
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
        // Normalized, with y still 0. Tree 25 is column 5, row 1, so x falls within about 0.298 to
        // 0.324 and z within 0.598 to 0.622.
        instance.position = TreePosition(i);
        instance.widthScale = instance.heightScale = TreeScale(i);
        instance.color = ColorRGBA32(255, 255, 255, 255);
        instance.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        // Index into m_TreePrototypes, which holds just the one pushed above.
        instance.index = 0;
        instances.push_back(instance);
    }
    // Onto the surface, without rebuilding the prototype records (the prefab may not be loaded).
    data.GetTreeDatabase().RecalculateTreePositions();
}
} // namespace SampleFoliage
