/*
 * Keeps a polygon path as a counted array, together with the points at both ends, two status bits
 * and a stamp. Init takes the mesh and the capacity, Reset and SetCorridor take new contents, and
 * the move and optimise calls work through a query and a filter. The inline setters touch a single
 * member and leave the path alone, so their callers must keep position, flags and path in
 * agreement. The destructor goes through Release.
 */
#pragma once
// An agent's corridor: the polygons from the one it stands on to the one of its target, with its
// position and target. Moves splice visited polygons in, shortcuts shorten it, and the mesh's
// change stamp tells when it may have gone stale.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Navigation/NavMeshFormat.h"

class TiledNavMesh;
class NavMeshQuery;
struct NavMeshLayerFilter;

int SpliceVisitedAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount);
int SpliceVisitedAtEnd(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount);
int SpliceShortcutAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* shortcut, int shortcutCount);

class AgentCorridor
{
public:
    // Separate bits, so both can be set at once: a valid but partial corridor has flags 1 | 2 = 3.
    enum : uint8_t { kValid = 1, kPartial = 2 };
    enum { kMaxVisited = 16, kMaxShortcut = 32, kTopologyIterations = 8, kTopologyPolygons = 8 };

    AgentCorridor() = default;
    ~AgentCorridor() { Release(); }
    // Copying is ruled out because a memberwise copy would hold the same m_Path pointer, and both
    // destructors would then call Release on it.
    AgentCorridor(const AgentCorridor&) = delete;
    AgentCorridor& operator=(const AgentCorridor&) = delete;

    bool Init(const TiledNavMesh* mesh, int capacity);
    void Release();
    void Reset(PolygonRef ref, const Vector3f& position);
    void SetCorridor(const Vector3f& target, const PolygonRef* path, int count, bool partial);
    void JumpToTarget();
    // The path is not adjusted here, so GetFirstPolygon may still name the polygon of the earlier
    // position.
    void SetPosition(const Vector3f& position) { m_Position = position; }
    bool Contains(PolygonRef ref) const;
    bool IsStale() const;
    void SetValid(bool valid) { SetFlags(valid, kValid); }
    void SetPartial(bool partial) { SetFlags(partial, kPartial); }
    // Changes just the given bits. With flags at 3, clearing kPartial gives 3 & ~2 = 1, so the
    // corridor stays valid.
    void SetFlags(bool set, uint8_t bits) { m_Flags = set ? (uint8_t)(m_Flags | bits) : (uint8_t)(m_Flags & ~bits); }
    void SetStale(bool stale);
    void SetStamp(uint32_t stamp) { m_Stamp = stamp; }

    NavMeshStatus FindCorners(Vector3f* corners, uint8_t* cornerFlags, PolygonRef* cornerRefs, int* count, int maxCorners,
        const NavMeshQuery* query) const;
    void MovePosition(const Vector3f& position, NavMeshQuery* query, const NavMeshLayerFilter* filter);
    void MoveTargetPosition(const Vector3f& target, NavMeshQuery* query, const NavMeshLayerFilter* filter);
    void OptimizeVisibility(const Vector3f& next, const NavMeshQuery* query, const NavMeshLayerFilter* filter);
    void OptimizeVisibilityInRange(const Vector3f& next, float range, const NavMeshQuery* query, const NavMeshLayerFilter* filter);
    bool OptimizeTopology(NavMeshQuery* query, const NavMeshLayerFilter* filter);
    bool TraverseOffMeshLink(PolygonRef link, Vector3f* start, Vector3f* end, const NavMeshQuery* query);

    const Vector3f& GetPosition() const { return m_Position; }
    const Vector3f& GetTarget() const { return m_Target; }
    const PolygonRef* GetPath() const { return m_Path; }
    int GetPathCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    // An empty path yields 0, so callers can ask without looking at the count first.
    PolygonRef GetFirstPolygon() const { return m_Count > 0 ? m_Path[0] : 0; }
    PolygonRef GetLastPolygon() const { return m_Count > 0 ? m_Path[m_Count - 1] : 0; }
    uint8_t GetFlags() const { return m_Flags; }
    bool IsValid() const { return (m_Flags & kValid) != 0; }
    bool IsPartial() const { return (m_Flags & kPartial) != 0; }
    uint32_t GetStamp() const { return m_Stamp; }

private:
    void MoveEnd(bool atStart, const Vector3f& to, NavMeshQuery* query, const NavMeshLayerFilter* filter);

    Vector3f m_Position = Vector3f::zero;
    Vector3f m_Target = Vector3f::zero;
    const TiledNavMesh* m_Mesh = nullptr;
    PolygonRef* m_Path = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    uint8_t m_Flags = 0;
    uint32_t m_Stamp = 0;
};
