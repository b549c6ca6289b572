#pragma once
// The crowd's path searches: eight request slots served one after another by the queue's own query
// under an iteration budget per update; finished results wait a few updates to be taken by handle.
#include <cstdint>

#include "Runtime/Navigation/NavMeshQuery.h"

class TiledNavMesh;

struct PathRequest
{
    uint32_t handle = 0;
    float startPosition[3] = {};
    float endPosition[3] = {};
    PolygonRef startRef = 0;
    PolygonRef endRef = 0;
    PolygonRef* path = nullptr;
    int pathCount = 0;
    NavMeshStatus status = 0;
    int keepAlive = 0;
    uint32_t changeStamp = 0;
    NavMeshLayerFilter filter;
};

class PathRequestQueue
{
public:
    enum { kSlotCount = 8, kMaxKeepAlive = 2 };

    PathRequestQueue() = default;
    ~PathRequestQueue() { Release(); }
    PathRequestQueue(const PathRequestQueue&) = delete;
    PathRequestQueue& operator=(const PathRequestQueue&) = delete;

    bool Init(int pathCapacity, int searchNodes, const TiledNavMesh* mesh);
    void Release();
    // 0 when every slot is busy.
    uint32_t Request(PolygonRef startRef, PolygonRef endRef, const float* startPosition, const float* endPosition,
        const NavMeshLayerFilter* filter);
    void Update(int maxIterations);
    NavMeshStatus GetStatus(uint32_t handle) const;
    NavMeshStatus TakeResult(uint32_t handle, PolygonRef* path, int* count, uint32_t* changeStamp, int maxPath);
    void FlagStale(uint32_t handle);

    uint32_t GetQueueHead() const { return m_QueueHead; }
    void SetNextHandle(uint32_t handle) { m_NextHandle = handle; }
    const PathRequest& GetSlot(int i) const { return m_Requests[i]; }
    NavMeshQuery* GetQuery() const { return m_Query; }

private:
    PathRequest* FindSlot(uint32_t handle);
    const PathRequest* FindSlot(uint32_t handle) const;

    PathRequest m_Requests[kSlotCount];
    uint32_t m_NextHandle = 1;
    int m_PathCapacity = 0;
    uint32_t m_QueueHead = 0;
    NavMeshQuery* m_Query = nullptr;
};
