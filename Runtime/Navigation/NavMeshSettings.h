#pragma once
// The level's navigation manager: names the level's navigation mesh asset and, once the level is
// loaded, hands its run-time mesh to the navigation manager. Its class callbacks start and stop
// the navigation module.
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/PPtr.h"

class NavMeshSettings : public LevelGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    KAVRA_DECLARE_SERIALIZE(NavMeshSettings)

public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~NavMeshSettings() override;

    void PostLoad(int32_t mode) override;
    void Reset() override {}

    // Loaded when not in memory; null for none or a dangling reference.
    NavMesh* GetNavMesh() const { return m_NavMesh; }
    void SetNavMesh(NavMesh* mesh) { m_NavMesh = mesh; }
    TiledNavMesh* GetTiledNavMesh() const;
    int32_t GetNavMeshInstanceID() const { return m_NavMesh.GetInstanceID(); }

    // Off-mesh link settings forwarded to the scene's mesh; without one nothing changes (status 0).
    NavMeshStatus SetOffMeshLinkActive(PolygonRef ref, bool active);
    void SetOffMeshLinkCostOverride(PolygonRef ref, float cost);
    bool SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId);

private:
    PPtr<NavMesh> m_NavMesh;
};

// The loaded level's, from its manager slot; null without one.
NavMeshSettings* GetNavMeshSettings();
