#pragma once
// The terrain module's interface object: the one way other subsystems reach terrain code. It exists
// from the TerrainData class initialisation to its clean-up.
#include "Runtime/Player/TerrainManagerInterface.h"

class TerrainManager final : public TerrainManagerInterface
{
public:
    NxHeightField* GetPhysicsHeightfield(Heightmap& heightmap) override;
    int32_t GetPhysicMaterialIndex(Heightmap& heightmap) override;
    Vector3f GetHeightmapSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(Object* terrainData, const Vector3f& position, const Vector3f& point,
                               float& height) override;

    Heightmap* GetHeightmap(Object& terrainData) override;
    void LinkTerrainCollider(Heightmap& heightmap, TerrainColliderLink& link) override;
    TerrainTrees GetTrees(Object& terrainData) override;
};

// Creates the manager and installs it (SetTerrainManagerInterface); the clean-up removes it.
void InitializeTerrainManager();
void CleanupTerrainManager();
