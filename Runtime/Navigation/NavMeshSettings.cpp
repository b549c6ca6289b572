/*
 * Connects the level's navigation mesh asset with the navigation manager over the level's life.
 * PostLoad rebuilds the asset's mesh and hands its run-time parts to the manager, and the
 * destructor makes the manager let go of them. The off-mesh link setters look the tiled mesh up
 * through the asset reference on each call, so no pointer to it is kept here between calls.
 */
#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(NavMeshSettings)

NavMeshSettings* GetNavMeshSettings()
{
    return static_cast<NavMeshSettings*>(GetManagerFromContext(ManagerContext::kNavMeshSettings));
}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

NavMeshSettings::~NavMeshSettings()
{
    // The crowd must not outlive the level that bound it.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadNavMesh();
}

void NavMeshSettings::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    NavMeshManager* manager = GetNavMeshManager();
    if (NavMesh* mesh = GetNavMesh())
    {
        // Rebuilt even when the asset's own post-load built it.
        mesh->Create();
        // Both pointers are fetched after Create, so the manager receives what the rebuild left in
        // place.
        if (manager != nullptr)
            manager->LoadNavMesh(mesh->GetTiledNavMesh(), mesh->GetHeightmapSampler());
        return;
    }
    if (manager != nullptr)
    {
        // A level without a mesh still reaches the manager, as an unload followed by a load with
        // two nulls.
        manager->UnloadNavMesh();
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

TiledNavMesh* NavMeshSettings::GetTiledNavMesh() const
{
    NavMesh* mesh = GetNavMesh();
    return mesh != nullptr ? mesh->GetTiledNavMesh() : nullptr;
}

NavMeshStatus NavMeshSettings::SetOffMeshLinkActive(PolygonRef ref, bool active)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    return mesh != nullptr ? mesh->SetOffMeshLinkActive(ref, active) : 0;
}

void NavMeshSettings::SetOffMeshLinkCostOverride(PolygonRef ref, float cost)
{
    if (TiledNavMesh* mesh = GetTiledNavMesh())
        mesh->SetOffMeshLinkCostOverride(ref, cost);
}

bool NavMeshSettings::SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    // A failed status and a missing mesh both come out as false, so the caller cannot tell them
    // apart.
    return mesh != nullptr && NavMeshSucceeded(mesh->SetOffMeshLinkUserId(ref, userId));
}
