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
    void CullAllTerrains(uint32_t cullingMask) override;
    void SetLightmapIndexOnAllTerrains(int32_t index) override;
    void AddTerrainAndSetActive(NativeTerrain* terrain) override;
    void RemoveTerrain(NativeTerrain* terrain) override;
    NativeTerrain* GetActiveTerrain() override { return m_ActiveTerrain; }
    const std::list<NativeTerrain*>& GetActiveTerrains() override { return m_EnabledTerrains; }
    void UnloadTerrainsFromGfxDevice() override;
    void ReloadTerrainsToGfxDevice() override;
    void CollectTreeRenderers(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) override;

    Heightmap* GetHeightmap(Object& terrainData) override;
    void LinkTerrainCollider(Heightmap& heightmap, TerrainColliderLink& link) override;
    TerrainTrees GetTrees(Object& terrainData) override;

private:
    // The terrains that passed the current camera's culling mask in the last pass.
    std::list<NativeTerrain*> m_VisibleTerrains;
    std::list<NativeTerrain*> m_EnabledTerrains;
    NativeTerrain* m_ActiveTerrain = nullptr;
};

// Creates the manager and installs it (SetTerrainManagerInterface); the clean-up removes it.
void InitializeTerrainManager();
void CleanupTerrainManager();
