#pragma once
// The navigation module's one global object: registries of the live agents, obstacles and off-mesh
// links, the binding to the level's run-time mesh, and the per-frame navigation step that the
// player loop runs after the input and GUI events, before the scripts' Update.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Navigation/AvoidanceSampler.h"

class TiledNavMesh;
class HeightProvider;
class NavMeshQuery;
class NavMeshAgent;
class NavMeshObstacle;
class OffMeshLink;
class NavMeshCarving;
class NavMeshCrowd;
struct NavMeshTileHeader;

// Where the crowd update reports its timing; the base does nothing.
class TimingContext
{
public:
    virtual ~TimingContext() = default;
    virtual void ResetLog() {}
    virtual void Log(const char*) {}
    virtual void ResetTimers() {}
    virtual void StartTimer(int) {}
    virtual void StopTimer(int) {}
    virtual int GetAccumulatedTime(int) const { return -1; }

    uint8_t logEnabled = 0;
    uint8_t timerEnabled = 0;
};

// Components by pointer, each knowing its own index; removal moves the last entry into the hole
// and writes the moved component's new index back.
template<class T>
class NavMeshRegistry
{
public:
    void Register(T* component, int& index)
    {
        index = (int)m_Entries.size();
        m_Entries.push_back(Entry{component, &index});
    }
    void Unregister(int& index)
    {
        if (index < 0 || index >= (int)m_Entries.size())
        {
            index = -1;
            return;
        }
        const int last = (int)m_Entries.size() - 1;
        if (index != last)
        {
            m_Entries[index] = m_Entries[last];
            *m_Entries[index].index = index;
        }
        m_Entries.resize_uninitialized(last);
        index = -1;
    }
    int size() const { return (int)m_Entries.size(); }
    T* operator[](int i) const { return m_Entries[i].component; }
    void clear() { m_Entries.clear(); }

private:
    struct Entry
    {
        T* component;
        int* index;
    };
    dynamic_array<Entry> m_Entries;
};

class NavMeshManager
{
public:
    NavMeshManager();
    virtual ~NavMeshManager();
    virtual void Update();

    void RegisterAgent(NavMeshAgent* agent, int& index) { m_Agents.Register(agent, index); }
    void RegisterObstacle(NavMeshObstacle* obstacle, int& index) { m_Obstacles.Register(obstacle, index); }
    void RegisterOffMeshLink(OffMeshLink* link, int& index) { m_OffMeshLinks.Register(link, index); }
    void UnregisterAgent(int& index) { m_Agents.Unregister(index); }
    void UnregisterObstacle(int& index) { m_Obstacles.Unregister(index); }
    void UnregisterOffMeshLink(int& index) { m_OffMeshLinks.Unregister(index); }
    const NavMeshRegistry<NavMeshAgent>& GetAgents() const { return m_Agents; }
    const NavMeshRegistry<NavMeshObstacle>& GetObstacles() const { return m_Obstacles; }
    const NavMeshRegistry<OffMeshLink>& GetOffMeshLinks() const { return m_OffMeshLinks; }

    void LoadNavMesh(TiledNavMesh* mesh, const HeightProvider* heights);
    void UnloadNavMesh();
    // The asset calls this before it destroys its run-time mesh.
    void OnNavMeshCleanup(const TiledNavMesh* mesh);

    // The mesh and heights the level handed over (null while none is bound); the crowd runs on them.
    TiledNavMesh* GetBoundNavMesh() const { return m_BoundMesh; }
    const HeightProvider* GetBoundHeightProvider() const { return m_BoundHeights; }
    NavMeshQuery* GetNavMeshQuery() const;
    const TiledNavMesh* GetNavMesh() const;
    NavMeshCrowd* GetCrowd() const { return m_Crowd; }
    NavMeshCarving* GetCarving() const { return m_Carving; }
    TimingContext* GetTimingContext() const { return m_Timing; }

    void SetLayerCost(int layer, float cost);
    // After carving replaced tiles: every run-time off-mesh link is rebuilt on the new tiles.
    void RebuildAfterCarving();

    // Avoidance sets 1 to 4 as copies of set 0 with (divisions, rings, depth) from the cheapest
    // (type 1) to the finest (type 4, the agent's default).
    static void MakeAvoidancePresets(AvoidanceParams* sets);

private:
    bool InitializeCrowd(TiledNavMesh* mesh, const HeightProvider* heights, const NavMeshTileHeader& header);

    NavMeshRegistry<NavMeshAgent> m_Agents;
    NavMeshRegistry<NavMeshObstacle> m_Obstacles;
    NavMeshRegistry<OffMeshLink> m_OffMeshLinks;
    NavMeshCarving* m_Carving = nullptr;
    NavMeshCrowd* m_Crowd = nullptr;
    TimingContext* m_Timing = nullptr;
    TiledNavMesh* m_BoundMesh = nullptr;
    const HeightProvider* m_BoundHeights = nullptr;
};

// The NavMeshSettings class's initialise and clean-up callbacks: the manager's life and the
// navigation slot of the player loop.
void InitializeNavMeshManager();
void CleanupNavMeshManager();
NavMeshManager* GetNavMeshManager();
void NavigationPlayerLoopHook();
