/*
 * Runs navigation once per frame from a player loop hook and ties one loaded mesh to the crowd,
 * the agents, the obstacles and the off-mesh links. Loading creates or rebinds the crowd and then
 * notifies the registered objects; unloading notifies them first and then destroys the crowd. The
 * crowd pointer doubles as the loaded state, so the frame update and the getters test it. The
 * bound mesh and height provider are borrowed and never deleted here.
 */
#include "Runtime/Navigation/NavMeshManager.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// The single instance, made by InitializeNavMeshManager and reached by the loop hook and
// GetNavMeshManager.
NavMeshManager* s_Manager = nullptr;

// Timers the crowd starts and stops; nothing is measured.
class CrowdTimingContext : public TimingContext
{
public:
    CrowdTimingContext()
    {
        logEnabled = 1;
        timerEnabled = 1;
    }
    void StartTimer(int) override {}
    void StopTimer(int) override {}
};
} // namespace

NavMeshManager::NavMeshManager()
{
    m_Timing = KAVRA_NEW(CrowdTimingContext, kMemNavigation)();
}

NavMeshManager::~NavMeshManager()
{
    // The crowd and the carving are created only by a load, so either may be absent here.
    if (m_Crowd != nullptr)
        KAVRA_DELETE(m_Crowd, kMemNavigation);
    KAVRA_DELETE(m_Timing, kMemNavigation);
    if (m_Carving != nullptr)
        KAVRA_DELETE(m_Carving, kMemNavigation);
}

void NavMeshManager::Update()
{
    // Without a crowd no mesh is loaded: links and agents have nothing to run on.
    if (m_Crowd == nullptr || m_Crowd->GetNavMeshQuery() == nullptr)
        return;
    // Carving goes first so that links and agents work on the changed tiles in this same frame.
    // Links are rebuilt before the agents are told.
    if (m_Carving != nullptr && m_Carving->Update())
    {
        RebuildAfterCarving();
        // The tiles under the agents changed: each is re-seated and plans again.
        for (int i = 0; i < m_Agents.size(); ++i)
            m_Agents[i]->OnNavMeshChanged();
    }
    const bool playing = IsWorldPlaying();
    for (int i = 0; i < m_OffMeshLinks.size(); ++i)
    {
        if (playing)
            m_OffMeshLinks[i]->UpdateIfMoved();
        else
            m_OffMeshLinks[i]->UpdatePositions();
    }
    // A paused frame moves nobody.
    const TimeManager* time = GetTimeManagerPtr();
    // The check comes after carving and links, so both are still updated in a frame with zero
    // delta; a missing time manager counts as zero too.
    const float deltaTime = time != nullptr ? time->GetActiveClock().delta : 0.0f;
    if (deltaTime == 0.0f)
        return;
    m_Crowd->Update(deltaTime, m_Timing);
    // Two separate passes: every agent has taken its crowd result before the first SyncTransform
    // runs.
    for (int i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->UpdateFromCrowd();
    for (int i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->SyncTransform(deltaTime);
}

// Binds a mesh and announces it, or falls back to the unloaded state on any failure. The carving
// object is created on the first call, even when the load then fails, and outlives later unloads.
void NavMeshManager::LoadNavMesh(TiledNavMesh* mesh, const HeightProvider* heights)
{
    if (m_Carving == nullptr)
        m_Carving = KAVRA_NEW(NavMeshCarving, kMemNavigation)();
    // Tile 0 has to be filled because its header supplies the agent radius for the crowd. The tile
    // count is tested before the slot is read.
    if (mesh == nullptr || mesh->GetMaxTiles() == 0 || mesh->GetTile(0)->header == nullptr)
    {
        UnloadNavMesh();
        return;
    }
    // A failure can leave a crowd that is only partly set up; unloading deletes it, so it is not
    // mistaken for a loaded one.
    if (!InitializeCrowd(mesh, heights, *mesh->GetTile(0)->header))
    {
        UnloadNavMesh();
        return;
    }
    // Set before the notifications below, so GetNavMesh already returns the new mesh to the
    // objects being notified.
    m_BoundMesh = mesh;
    m_BoundHeights = heights;
    // The presets fill entries 1 to 4 from entry 0, so kAvoidanceSets has to be 5: fewer would
    // overrun the array and more would pass on entries that no preset wrote.
    AvoidanceParams sets[NavMeshCrowd::kAvoidanceSets];
    sets[0] = *m_Crowd->GetAvoidanceParameters(0);
    MakeAvoidancePresets(sets);
    for (int i = 1; i < NavMeshCrowd::kAvoidanceSets; ++i)
        m_Crowd->SetAvoidanceParameters(i, sets[i]);
    // Agents outside the crowd join it, members are re-seated on the new mesh.
    for (int i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshChanged();
    for (int i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->OnNavMeshLoaded();
    for (int i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->OnNavMeshLoaded();
}

// Resets the runtime links of the mesh held by the settings, then sends each off-mesh link the
// same notice as after a load. The links are notified even when the settings have no mesh.
void NavMeshManager::RebuildAfterCarving()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    NavMesh* navMesh = settings != nullptr ? settings->GetNavMesh() : nullptr;
    if (navMesh != nullptr && navMesh->GetTiledNavMesh() != nullptr)
        navMesh->GetTiledNavMesh()->ResetRuntimeLinks();
    for (int i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->OnNavMeshLoaded();
}

// An existing crowd keeps its members and is bound to the new mesh.
bool NavMeshManager::InitializeCrowd(TiledNavMesh* mesh, const HeightProvider* heights, const NavMeshTileHeader& header)
{
    if (m_Crowd == nullptr)
    {
        m_Crowd = KAVRA_NEW(NavMeshCrowd, kMemNavigation)();
        if (!m_Crowd->Init(4, 100))
            return false;
    }
    // The second argument follows the agent size: a radius of 0.5 passes 5.0. On false the crowd
    // stays allocated, and the caller has to unload.
    if (!m_Crowd->SetNavMesh(mesh, 10.0f * header.agentRadius))
        return false;
    m_Crowd->SetHeightProvider(heights);
    return true;
}

// Everything leaves the crowd while it still exists, and the bound pointers stay valid until the
// callbacks are done. It also works without a crowd, as after a rejected load.
void NavMeshManager::UnloadNavMesh()
{
    for (int i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveFromCrowd();
    for (int i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i]->RemoveFromCrowd();
    for (int i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->OnNavMeshUnloaded();
    m_BoundMesh = nullptr;
    m_BoundHeights = nullptr;
    if (m_Crowd != nullptr)
    {
        m_Crowd->Purge();
        KAVRA_DELETE(m_Crowd, kMemNavigation);
        // Clearing the pointer makes Update return early and the next load build a new crowd.
        m_Crowd = nullptr;
    }
}

// Unloads only for the mesh in use; cleanup of another mesh, or a null one, leaves the crowd
// running.
void NavMeshManager::OnNavMeshCleanup(const TiledNavMesh* mesh)
{
    if (m_BoundMesh != nullptr && m_BoundMesh == mesh)
        UnloadNavMesh();
}

// The crowd's query; there is none while no crowd exists.
NavMeshQuery* NavMeshManager::GetNavMeshQuery() const
{
    return m_Crowd != nullptr ? m_Crowd->GetNavMeshQuery() : nullptr;
}

const TiledNavMesh* NavMeshManager::GetNavMesh() const
{
    // The mesh is reported only while the crowd has a query, so callers never get one without the
    // other.
    return GetNavMeshQuery() != nullptr ? m_BoundMesh : nullptr;
}

// Reaches the agents' filters through the crowd; without one no agent holds a filter.
void NavMeshManager::SetLayerCost(int layer, float cost)
{
    if (m_Crowd != nullptr)
        m_Crowd->SetLayerCostForAllAgents(layer, cost);
}

// Needs room for five sets with entry 0 filled in. Each preset copies entry 0 and replaces three
// fields, so sets[3] differs from it only by divisions 7, rings 2 and depth 3.
void NavMeshManager::MakeAvoidancePresets(AvoidanceParams* sets)
{
    static const uint8_t kPresets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        sets[i + 1] = sets[0];
        sets[i + 1].divisions = kPresets[i][0];
        sets[i + 1].rings = kPresets[i][1];
        sets[i + 1].depth = kPresets[i][2];
    }
}

// A repeated call keeps the existing manager and just installs the hook again.
void InitializeNavMeshManager()
{
    if (s_Manager == nullptr)
        s_Manager = KAVRA_NEW(NavMeshManager, kMemNavigation)();
    GetPlayerLoopHooks().navigationUpdate = &NavigationPlayerLoopHook;
}

void CleanupNavMeshManager()
{
    // The hook is removed only if it is still this one, so another function placed there stays.
    // This happens before the manager is deleted.
    if (GetPlayerLoopHooks().navigationUpdate == &NavigationPlayerLoopHook)
        GetPlayerLoopHooks().navigationUpdate = nullptr;
    if (s_Manager != nullptr)
        KAVRA_DELETE(s_Manager, kMemNavigation);
}

NavMeshManager* GetNavMeshManager()
{
    return s_Manager;
}

// A free function because the loop slot stores a plain function pointer; it forwards to the
// instance if there is one.
void NavigationPlayerLoopHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
