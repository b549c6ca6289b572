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

NxHeightField* TerrainManager::GetPhysicsHeightfield(Heightmap& heightmap)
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

bool TerrainManager::GetInterpolatedHeight(Object* terrainData, const Vector3f& position, const Vector3f& point,
                                           float& height)
{
    TerrainData* data = terrainData != nullptr ? AsTerrainData(*terrainData) : nullptr;
    if (data == nullptr)
        return false;
    const Heightmap& heightmap = data->GetHeightmap();
    if (heightmap.IsEmpty())
        return false;
    const Vector3f size = heightmap.GetSize();
    const float u = (point.x - position.x) / size.x;
    const float v = (point.z - position.z) / size.z;
    // Written so that a NaN (an empty heightmap's size) fails as well.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = position.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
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
