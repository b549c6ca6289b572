/*
 * Keeps an agent's route as a list of polygon references, from the polygon at its position to the
 * one at its target, and edits that list in place as either end moves. Init allocates the list,
 * and Reset or SetCorridor fills it. Moves of either end go through MoveEnd, which splices in the
 * polygons the query walked over; the two optimisers replace the front of the list with a shorter
 * way. FindCorners turns the list into points to steer by. A stamp copied from the mesh tells
 * whether the mesh has changed since.
 */
#include "Runtime/Navigation/AgentCorridor.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// The first path entry (scanning from the back or the front) found in the other list, and the
// lowest index of that entry there; false when they share nothing.
bool FindFurthestCommon(const PolygonRef* path, int count, const PolygonRef* other, int otherCount, bool fromBack, int& p, int& v)
{
    for (int n = 0; n < count; ++n)
    {
        const int i = fromBack ? count - 1 - n : n;
        int found = -1;
        // Runs down to 0 without stopping at a match, so the last one recorded has the lowest
        // index.
        for (int j = otherCount - 1; j >= 0; --j)
            if (path[i] == other[j])
                found = j;
        if (found >= 0)
        {
            p = i;
            v = found;
            return true;
        }
    }
    return false;
}

} // namespace

// The visited list runs from the old start to the new one, so it goes in reversed. With path A B C
// D and visited A B E, the last shared path entry is B (p = 1, v = 1): two entries are added, E
// and B, and C D is kept, giving E B C D. B itself comes from the visited list, which is why the
// kept part begins at p + 1.
int SpliceVisitedAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount)
{
    int p, v;
    if (visitedCount <= 0 || !FindFurthestCommon(path, count, visited, visitedCount, true, p, v))
        return count;
    const int added = visitedCount - v;
    int keep = std::max(0, count - std::min(p + 1, count));
    // When the result does not fit, polygons at the target end are dropped; the start, where the
    // agent is, has priority.
    if (added + keep > capacity)
        keep = std::max(0, capacity - added);
    if (keep > 0)
        memmove(path + added, path + p + 1, sizeof(PolygonRef) * (size_t)keep);
    for (int i = 0; i < added && i < capacity; ++i)
        path[i] = visited[visitedCount - 1 - i];
    return std::min(added, capacity) + keep;
}

// The mirror case, scanned from the front and copied in order: path A B C with visited C B E meets
// first at B (p = 1, v = 1), so C is cut off and E appended, giving A B E. What exceeds the
// capacity is left out at the end.
int SpliceVisitedAtEnd(PolygonRef* path, int count, int capacity, const PolygonRef* visited, int visitedCount)
{
    int p, v;
    if (!FindFurthestCommon(path, count, visited, visitedCount, false, p, v))
        return count;
    const int copied = std::max(0, std::min(visitedCount - v - 1, capacity - p - 1));
    if (copied > 0)
        memcpy(path + p + 1, visited + v + 1, sizeof(PolygonRef) * (size_t)copied);
    return p + 1 + copied;
}

// Here both lists begin at the agent, so nothing is reversed. Path A B C D with shortcut A C meets
// at C (p = 2, v = 1): A is copied from the shortcut and C D kept, giving A C D. With v = 0 there
// is nothing to put before the shared polygon, and the path stays.
int SpliceShortcutAtStart(PolygonRef* path, int count, int capacity, const PolygonRef* shortcut, int shortcutCount)
{
    int p, v;
    if (!FindFurthestCommon(path, count, shortcut, shortcutCount, true, p, v) || v == 0)
        return count;
    int keep = std::max(0, count - p);
    if (v + keep > capacity)
        keep = std::max(0, capacity - v);
    if (keep > 0)
        memmove(path + v, path + p, sizeof(PolygonRef) * (size_t)keep);
    memcpy(path, shortcut, sizeof(PolygonRef) * (size_t)std::min(v, capacity));
    return std::min(v, capacity) + keep;
}

bool AgentCorridor::Init(const TiledNavMesh* mesh, int capacity)
{
    // Frees an earlier path and zeroes count and capacity, so a failed allocation below leaves an
    // empty corridor.
    Release();
    m_Mesh = mesh;
    m_Path = static_cast<PolygonRef*>(NavMeshAllocate(sizeof(PolygonRef) * (size_t)std::max(capacity, 1)));
    if (m_Path == nullptr)
        return false;
    m_Capacity = capacity;
    m_Count = 0;
    m_Flags = kValid;
    m_Stamp = mesh != nullptr ? mesh->m_ChangeStamp : 0;
    return true;
}

void AgentCorridor::Release()
{
    NavMeshFree(m_Path);
    m_Path = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}

void AgentCorridor::Reset(PolygonRef ref, const Vector3f& position)
{
    m_Position = position;
    m_Target = position;
    if (m_Capacity > 0)
    {
        m_Path[0] = ref;
        m_Count = 1;
    }
    m_Flags = kValid;
    m_Stamp = m_Mesh != nullptr ? m_Mesh->m_ChangeStamp : 0;
}

// The position and the stamp stay as they were, so after replanning on a changed mesh the corridor
// still counts as stale until SetStale(false). A path longer than the capacity is cut at its
// target end.
void AgentCorridor::SetCorridor(const Vector3f& target, const PolygonRef* path, int count, bool partial)
{
    m_Target = target;
    count = std::clamp(count, 0, m_Capacity);
    if (count > 0)
        memcpy(m_Path, path, sizeof(PolygonRef) * (size_t)count);
    m_Count = count;
    m_Flags = (uint8_t)((count > 0 ? kValid : 0) | (partial ? kPartial : 0));
}

void AgentCorridor::JumpToTarget()
{
    m_Position = m_Target;
    if (m_Count > 0)
    {
        m_Path[0] = m_Path[m_Count - 1];
        m_Count = 1;
    }
}

bool AgentCorridor::Contains(PolygonRef ref) const
{
    return std::find(m_Path, m_Path + m_Count, ref) != m_Path + m_Count;
}

bool AgentCorridor::IsStale() const
{
    // Stamp 0 is reserved for "stale": SetStale(true) writes it, and so does Init without a mesh.
    return m_Stamp == 0 || m_Mesh == nullptr || m_Stamp != m_Mesh->m_ChangeStamp;
}

void AgentCorridor::SetStale(bool stale)
{
    m_Stamp = stale || m_Mesh == nullptr ? 0 : m_Mesh->m_ChangeStamp;
}

NavMeshStatus AgentCorridor::FindCorners(Vector3f* corners, uint8_t* cornerFlags, PolygonRef* cornerRefs, int* count,
    int maxCorners, const NavMeshQuery* query) const
{
    *count = 0;
    int n = 0;
    const NavMeshStatus status = query->StraightenPath(m_Position.GetPtr(), m_Target.GetPtr(), m_Path, m_Count,
        corners->GetPtr(), cornerFlags, cornerRefs, &n, maxCorners);
    if (n == 0)
        return kNavMeshSuccess;
    // Corners the agent already stands on (an off-mesh start stays: the link must be taken).
    int drop = 0;
    while (drop < n && (cornerFlags[drop] & kCornerOffMeshLink) == 0)
    {
        // Measured on the ground plane only, with a limit of 0.01: an offset of 0.005 on both axes
        // gives 0.00005 and the corner is dropped, while 0.02 on one axis gives 0.0004 and ends
        // the loop.
        const float dx = corners[drop].x - m_Position.x, dz = corners[drop].z - m_Position.z;
        if (dx * dx + dz * dz > 0.0001f)
            break;
        ++drop;
    }
    if (drop > 0)
    {
        n -= drop;
        memmove(corners, corners + drop, sizeof(Vector3f) * (size_t)n);
        memmove(cornerFlags, cornerFlags + drop, (size_t)n);
        memmove(cornerRefs, cornerRefs + drop, sizeof(PolygonRef) * (size_t)n);
    }
    // The list ends at the first off-mesh link, since the agent has to cross it before later
    // corners matter.
    for (int i = 0; i < n; ++i)
        if (cornerFlags[i] & kCornerOffMeshLink)
        {
            n = i + 1;
            break;
        }
    *count = n;
    return kNavMeshSuccess | (status & kNavMeshPartialResult);
}

// A constrained move of one end of the corridor from the polygon at that end: the visited
// polygons spliced in, the end's new height from its (new) polygon, or the old height when that
// fails. A failed move clears the valid bit and changes nothing else.
void AgentCorridor::MoveEnd(bool atStart, const Vector3f& to, NavMeshQuery* query, const NavMeshLayerFilter* filter)
{
    if (m_Count == 0)
        return;
    Vector3f& point = atStart ? m_Position : m_Target;
    float result[3];
    PolygonRef visited[kMaxVisited];
    int visitedCount = 0;
    if (NavMeshFailed(query->ConstrainedMove(atStart ? m_Path[0] : m_Path[m_Count - 1], point.GetPtr(), to.GetPtr(), filter,
            result, visited, &visitedCount, kMaxVisited)))
    {
        SetValid(false);
        return;
    }
    // The splice must precede the height lookup: only then does the end entry name the polygon the
    // point has moved to.
    m_Count = atStart ? SpliceVisitedAtStart(m_Path, m_Count, m_Capacity, visited, visitedCount)
                      : SpliceVisitedAtEnd(m_Path, m_Count, m_Capacity, visited, visitedCount);
    float height = point.y;
    float h;
    if (!NavMeshFailed(query->GetPolygonHeight(atStart ? m_Path[0] : m_Path[m_Count - 1], result, &h)))
        height = h;
    point = Vector3f(result[0], height, result[2]);
}

void AgentCorridor::MovePosition(const Vector3f& position, NavMeshQuery* query, const NavMeshLayerFilter* filter)
{
    // A change in height alone counts as no move.
    const float dx = position.x - m_Position.x, dz = position.z - m_Position.z;
    if (dx * dx + dz * dz == 0.0f)
        return;
    MoveEnd(true, position, query, filter);
}

// No early return for an unchanged target: the move also re-seats it on its polygon.
void AgentCorridor::MoveTargetPosition(const Vector3f& target, NavMeshQuery* query, const NavMeshLayerFilter* filter)
{
    MoveEnd(false, target, query, filter);
}

void AgentCorridor::OptimizeVisibility(const Vector3f& next, const NavMeshQuery* query, const NavMeshLayerFilter* filter)
{
    if (m_Count == 0)
        return;
    float t = 0.0f, hitPosition[3], normal[3];
    PolygonRef visited[kMaxShortcut];
    int visitedCount = 0;
    query->RaycastCorridor(m_Path[0], m_Position.GetPtr(), next.GetPtr(), filter, &t, hitPosition, normal, visited,
        &visitedCount, kMaxShortcut);
    // The shortcut is used only if the ray got practically all the way and crossed into another
    // polygon; a t of 0.5 leaves the path alone.
    if (visitedCount > 1 && t > 0.99f)
        m_Count = SpliceShortcutAtStart(m_Path, m_Count, m_Capacity, visited, visitedCount);
}

void AgentCorridor::OptimizeVisibilityInRange(const Vector3f& next, float range, const NavMeshQuery* query,
    const NavMeshLayerFilter* filter)
{
    const float dx = next.x - m_Position.x, dz = next.z - m_Position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d < 0.01f)
        return;
    // A near goal is pushed out to about the range, a far one is left where it is. With range 10
    // and d = 4.99 the factor is 10 / 5 = 2, so the ray goes 9.98 far; with d = 20 it is 10 / 10 =
    // 1. The range must be above zero, as it can become the divisor.
    const Vector3f goal = m_Position + (next - m_Position) * (range / std::min(d + 0.01f, range));
    OptimizeVisibility(goal, query, filter);
}

bool AgentCorridor::OptimizeTopology(NavMeshQuery* query, const NavMeshLayerFilter* filter)
{
    if (m_Count < 3)
        return false;
    PolygonRef result[kTopologyPolygons];
    int count = 0;
    // The search runs in stages on the query, each entered only if the one before allows it, with
    // a capped number of iterations. The path itself is untouched until the splice, so giving up
    // early costs nothing. True means a result was found, even if the splice left the path
    // unchanged.
    NavMeshStatus status = query->InitPathSearch(m_Path[0], m_Path[m_Count - 1], m_Position.GetPtr(), m_Target.GetPtr(), filter);
    if (!NavMeshFailed(status))
        status = query->ContinuePathSearch(kTopologyIterations, nullptr);
    if (NavMeshSucceeded(status))
        status = query->FinishPartialPathSearch(m_Path, m_Count, result, &count, kTopologyPolygons);
    if (!NavMeshSucceeded(status) || count == 0)
        return false;
    m_Count = SpliceShortcutAtStart(m_Path, m_Count, m_Capacity, result, count);
    return true;
}

bool AgentCorridor::TraverseOffMeshLink(PolygonRef link, Vector3f* start, Vector3f* end, const NavMeshQuery* query)
{
    if (m_Count == 0)
        return false;
    PolygonRef previous = 0, current = m_Path[0];
    int n = 0;
    // When the loop ends at the link, n is already one past it. For path A B L C with link L, it
    // stops with previous = B and n = 3, so the link and all before it are cut and C remains. A
    // link in last place, or one not found, leaves n equal to the count and the path intact.
    while (n < m_Count && current != link)
    {
        previous = current;
        current = m_Path[n];
        ++n;
    }
    if (n == m_Count)
        return false;
    memmove(m_Path, m_Path + n, sizeof(PolygonRef) * (size_t)(m_Count - n));
    m_Count -= n;
    const TiledNavMesh* mesh = query != nullptr ? query->GetMesh() : m_Mesh;
    // The path is already cut at this point; if the end points cannot be had, false is returned
    // and the position stays where it was.
    if (mesh == nullptr || NavMeshFailed(mesh->GetOffMeshLinkEndPoints(previous, link, start->GetPtr(), end->GetPtr())))
        return false;
    m_Position = *end;
    return true;
}
