#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
TerrainManager* s_Manager = nullptr;

TerrainData* AsTerrainData(Object& object)
{
    return Object::IsDerivedFromClassID(object.GetClassID(), ClassID_TerrainData) ? static_cast<TerrainData*>(&object) : nullptr;
}
} // namespace

NxHeightField* TerrainManager::GetHeightField(Heightmap& heightmap)
{
    return heightmap.GetPhysicsHeightfield();
}

int32_t TerrainManager::GetPhysicMaterialIndex(Heightmap& heightmap)
{
    return heightmap.GetPhysicMaterialIndex();
}

Vector3f TerrainManager::GetHeightmapSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

Heightmap* TerrainManager::GetHeightmap(Object& terrainData)
{
    TerrainData* data = AsTerrainData(terrainData);
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

void TerrainManager::LinkTerrainCollider(Heightmap& heightmap, TerrainColliderLink& link)
{
    heightmap.LinkCollider(link);
}

TerrainTrees TerrainManager::GetTrees(Object& terrainData)
{
    TerrainTrees trees;
    if (TerrainData* data = AsTerrainData(terrainData))
    {
        trees.prototypes = data->GetTreePrototypes().data();
        trees.prototypeCount = data->GetTreePrototypes().size();
        trees.instances = data->GetTreeInstances().data();
        trees.instanceCount = data->GetTreeInstances().size();
    }
    return trees;
}

void InitializeTerrainManager()
{
    if (s_Manager == nullptr)
        s_Manager = new TerrainManager();
    SetTerrainManagerInterface(s_Manager);
}

void CleanupTerrainManager()
{
    SetTerrainManagerInterface(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}
