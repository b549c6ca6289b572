/*
 * Works through path searches in a fixed set of slots, sharing one query object and one iteration
 * budget per Update. A caller gets a handle from Request, polls GetStatus and collects with
 * TakeResult, which frees the slot. When the budget runs out, m_QueueHead stays on the current
 * slot, so the next Update resumes the search held in the query.
 */
#include "Runtime/Navigation/PathRequestQueue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/TiledNavMesh.h"

bool PathRequestQueue::Init(int pathCapacity, int searchNodes, const TiledNavMesh* mesh)
{
    // Releasing first lets Init be called again for another mesh without leaking the old query or
    // buffers.
    Release();
    m_Query = NavMeshQuery::Create(mesh, searchNodes);
    if (m_Query == nullptr)
        return false;
    m_PathCapacity = pathCapacity;
    for (PathRequest& slot : m_Requests)
    {
        slot.handle = 0;
        slot.status = 0;
        // Asks for at least one element, so a capacity of zero does not become a zero-byte
        // request.
        slot.path = static_cast<PolygonRef*>(NavMeshAllocate(sizeof(PolygonRef) * (size_t)std::max(pathCapacity, 1)));
        if (slot.path == nullptr)
            return false;
    }
    m_QueueHead = 0;
    return true;
}

void PathRequestQueue::Release()
{
    if (m_Query != nullptr)
        NavMeshQuery::Destroy(m_Query);
    m_Query = nullptr;
    for (PathRequest& slot : m_Requests)
    {
        NavMeshFree(slot.path);
        slot.path = nullptr;
        slot.handle = 0;
        slot.status = 0;
    }
    m_PathCapacity = 0;
}

uint32_t PathRequestQueue::Request(PolygonRef startRef, PolygonRef endRef, const float* startPosition, const float* endPosition,
    const NavMeshLayerFilter* filter)
{
    // A handle of 0 marks a free slot, so this finds the first free one; when all are taken the
    // caller gets 0 and has to ask again later.
    PathRequest* slot = FindSlot(0);
    if (slot == nullptr)
        return 0;
    const uint32_t handle = m_NextHandle;
    // Skips 0 on wrap-around: after 0xFFFFFFFF the next handle is 1.
    m_NextHandle = handle + 1 != 0 ? handle + 1 : 1;
    slot->handle = handle;
    memcpy(slot->startPosition, startPosition, sizeof(slot->startPosition));
    memcpy(slot->endPosition, endPosition, sizeof(slot->endPosition));
    slot->startRef = startRef;
    slot->endRef = endRef;
    slot->status = 0;
    slot->pathCount = 0;
    slot->keepAlive = 0;
    // Copied, like the positions, because the search runs in later Updates when the caller's
    // filter may be gone.
    slot->filter = *filter;
    return handle;
}

void PathRequestQueue::Update(int maxIterations)
{
    if (m_Query == nullptr)
        return;
    int remaining = maxIterations;
    for (int n = 0; n < kSlotCount; ++n)
    {
        PathRequest& slot = m_Requests[m_QueueHead % kSlotCount];
        if (slot.handle == 0)
        {
            ++m_QueueHead;
            continue;
        }
        if (slot.status & (kNavMeshSuccess | kNavMeshFailure))
        {
            // An uncollected result ages by one per visit, not per frame. If the limit were 2, the
            // third visit would free the slot.
            if (++slot.keepAlive > kMaxKeepAlive)
            {
                slot.handle = 0;
                slot.status = 0;
            }
            ++m_QueueHead;
            continue;
        }
        if (slot.status == 0)
        {
            slot.status = m_Query->InitPathSearch(slot.startRef, slot.endRef, slot.startPosition, slot.endPosition, &slot.filter);
            // Taken as the search starts, so the caller can tell whether the mesh has changed
            // since then.
            slot.changeStamp = m_Query->GetMesh()->m_ChangeStamp;
        }
        if (slot.status & kNavMeshInProgress)
        {
            int done = 0;
            slot.status = m_Query->ContinuePathSearch(remaining, &done);
            // What one search leaves goes to the next slot: of 100 iterations, a search that uses
            // 60 leaves 40.
            remaining -= done;
        }
        if (slot.status & kNavMeshSuccess)
            slot.status = m_Query->FinishPathSearch(slot.path, &slot.pathCount, m_PathCapacity);
        // Must come before the head moves on, or an unfinished search would lose its turn.
        if (remaining <= 0)
            return;
        ++m_QueueHead;
    }
}

PathRequest* PathRequestQueue::FindSlot(uint32_t handle)
{
    for (PathRequest& slot : m_Requests)
        if (slot.handle == handle)
            return &slot;
    return nullptr;
}

const PathRequest* PathRequestQueue::FindSlot(uint32_t handle) const
{
    for (const PathRequest& slot : m_Requests)
        if (slot.handle == handle)
            return &slot;
    return nullptr;
}

NavMeshStatus PathRequestQueue::GetStatus(uint32_t handle) const
{
    // The zero test is needed because FindSlot(0) would return a free slot. An expired or unknown
    // handle reads as a failure.
    const PathRequest* slot = handle != 0 ? FindSlot(handle) : nullptr;
    return slot != nullptr ? slot->status : kNavMeshFailure;
}

// Success here means only that the handle was found. Read the outcome with GetStatus first, since
// this call clears it.
NavMeshStatus PathRequestQueue::TakeResult(uint32_t handle, PolygonRef* path, int* count, uint32_t* changeStamp, int maxPath)
{
    PathRequest* slot = handle != 0 ? FindSlot(handle) : nullptr;
    if (slot == nullptr)
        return kNavMeshFailure;
    slot->handle = 0;
    slot->status = 0;
    // A path of 12 polygons with room for 8 is cut to its first 8.
    const int n = std::max(0, std::min(slot->pathCount, maxPath));
    if (n > 0)
        memcpy(path, slot->path, sizeof(PolygonRef) * (size_t)n);
    *count = n;
    *changeStamp = slot->changeStamp;
    return kNavMeshSuccess;
}

void PathRequestQueue::FlagStale(uint32_t handle)
{
    PathRequest* slot = handle != 0 ? FindSlot(handle) : nullptr;
    // A request still waiting is passed over, as Update stamps it when its search starts; finished
    // results keep their stamp.
    if (slot != nullptr && (slot->status & kNavMeshInProgress))
        slot->changeStamp = 0;
}
