/*
 * Provides the parts of a best-first search over polygons, with working memory that is allocated
 * at set-up and reused between searches. The pool maps a polygon reference to its node, the open
 * list orders nodes by their total, and each node's link word names its parent, so a route can be
 * followed back from its end. A NavMeshQuery owns two pools and one open list, but only points to
 * the mesh, the height provider and the filter, which must stay alive while it uses them.
 */
#pragma once
// The query object over a tiled mesh: its layer filter, search node pools and open list, and the
// state of one incremental path search. One thread uses a query at a time.
#include <cstdint>

#include "Runtime/Navigation/NavMeshFormat.h"

class TiledNavMesh;
class HeightProvider;
struct NavMeshTileSlot;
struct RuntimeOffMeshLink;

// Decides which polygons may be entered and holds a cost for each layer. One bit shared between a
// polygon's flags and walkableMask is enough to pass, so a polygon whose flags are 0 is refused
// even by the default mask of all ones.
struct NavMeshLayerFilter
{
    static const int kLayerCount = 32;
    float layerCosts[kLayerCount];
    uint32_t walkableMask = 0xFFFFFFFFu;

    NavMeshLayerFilter()
    {
        for (float& cost : layerCosts)
            cost = 1.0f;
    }
    // The mask keeps the index inside the array and works because the count is a power of two; an
    // area of 33 reads entry 1.
    float GetLayerCost(int area) const { return layerCosts[area & (kLayerCount - 1)]; }
};

// One polygon's record in a search. The pool creates it zeroed, and on each new claim resets the
// costs, link word and reference.
struct NavQueryNode
{
    enum : uint32_t
    {
        // The lower 30 bits hold the parent, which leaves ample room for the pool's 65535 nodes.
        kParentMask = 0x3FFFFFFFu,
        kOpen = 1u << 30,
        kClosed = 1u << 31,
    };
    float position[3];
    float cost;
    float total;
    // A closed node whose parent sits at pool index 4 holds 0x80000005: the closed bit plus 4 + 1.
    // Changing the parent must preserve the two upper bits, and changing a state bit must preserve
    // the parent.
    uint32_t linkWord; // parent index + 1 (0 = none), open and closed bits
    PolygonRef ref;
    float heuristic; // the path search's estimate for the polygon, worked out when the node is placed

    uint32_t GetParentIndex() const { return linkWord & kParentMask; } // 0: none, else index + 1
    bool IsOpen() const { return (linkWord & kOpen) != 0; }
    bool IsClosed() const { return (linkWord & kClosed) != 0; }
};

// A fixed array of nodes with a hash table over it. Collisions are chained through 16-bit indices
// instead of pointers, and nodes are handed out in array order. Single nodes are never given back;
// Clear releases them all together.
class NavQueryNodePool
{
public:
    // Ends a chain. With at most 65535 nodes the highest real index is 65534, so this value never
    // names a node.
    static const uint16_t kNullIndex = 0xFFFF;
    static const int kMaxNodes = 65535;

    // The bucket count must be a power of two, because lookups mask the hash with the count minus
    // one. Returns null when memory runs out.
    static NavQueryNodePool* Create(int capacity, int bucketCount);
    static void Destroy(NavQueryNodePool* pool);

    // Find never adds a node, so it suits questions about a search; Get claims one when the
    // polygon is new.
    NavQueryNode* Find(PolygonRef ref) const;
    NavQueryNode* Get(PolygonRef ref);
    void Clear();

    // Indices are one-based here so that 0 can mean no node: the first node is 1 and null is 0.
    // This is the form stored in linkWord, and GetNodeAtIndex reverses it.
    int GetNodeIndex(const NavQueryNode* node) const { return node ? (int)(node - m_Nodes) + 1 : 0; }
    // Only 0 is checked; any other index must come from GetNodeIndex on this same pool.
    NavQueryNode* GetNodeAtIndex(int index) const { return index ? &m_Nodes[index - 1] : nullptr; }
    int GetCapacity() const { return m_Capacity; }
    int GetBucketCount() const { return m_BucketCount; }
    int GetNodeCount() const { return m_NodeCount; }

    static uint32_t HashRef(PolygonRef ref);

private:
    NavQueryNode* m_Nodes = nullptr;
    // Holds the index of the first node in each bucket, or kNullIndex for an empty one.
    uint16_t* m_Buckets = nullptr;
    // Runs parallel to m_Nodes: entry i is the next node in the same bucket as node i.
    uint16_t* m_Next = nullptr;
    int m_Capacity = 0;
    int m_BucketCount = 0;
    int m_NodeCount = 0;
};

// A binary min-heap of node pointers ordered by total. It owns the pointer array but not the
// nodes, and it never touches their open and closed bits, so the code that pushes and pops has to
// keep those in step. A node's total must not change while it is in the heap unless Modify
// follows.
class NavQueryOpenList
{
public:
    static NavQueryOpenList* Create(int capacity);
    static void Destroy(NavQueryOpenList* list);

    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    int GetSize() const { return m_Size; }
    int GetCapacity() const { return m_Capacity; }
    // Like Pop, this needs a list that is not empty; test Empty first.
    NavQueryNode* Top() const { return m_Heap[0]; }
    NavQueryNode* Pop();
    void Push(NavQueryNode* node);
    // A node whose total fell: found by a linear search, then sifted up.
    void Modify(NavQueryNode* node);
    // Fills a hole at the given slot with a node. Pop calls it after lowering the size, so the
    // entry being placed is no longer counted among the children.
    void PopFix(int slot, NavQueryNode* node);

private:
    void SiftUp(int slot, NavQueryNode* node);

    NavQueryNode** m_Heap = nullptr;
    // The node count asked for; the array itself has one slot more.
    int m_Capacity = 0;
    int m_Size = 0;
};

// The portal of one link of fromPolygon (a link to toPolygon): an off-mesh link's end, or the link's
// edge cut to its portal bytes.
NavMeshStatus PortalOfLink(const NavMeshTileSlot* fromTile, const NavMeshPolygon* fromPolygon, const PolygonLink& link,
    PolygonRef from, const NavMeshTileSlot* toTile, const NavMeshPolygon* toPolygon, float* left, float* right);

// The point of a polygon's outline nearest to a position in x-z, or the position itself when it
// lies inside; heights are interpolated along the nearest edge.
void ClosestPointOnPolygonBoundary(const NavMeshPolygon* polygon, const float* position, const NavMeshTileSlot* tile,
    float* point);

// Made by Create and freed by Destroy, never by new and delete. Besides its settings it carries
// the working state of a search, so a new search on the same query takes the place of the previous
// one.
class NavMeshQuery
{
public:
    // Returns null if the node limit is out of range or memory runs out; nothing is left allocated
    // then.
    static NavMeshQuery* Create(const TiledNavMesh* mesh, int maxNodes);
    static void Destroy(NavMeshQuery* query);

    // Create already calls this. Calling it again replaces the pools and the open list, and node
    // pointers obtained before are then invalid.
    NavMeshStatus Init(const TiledNavMesh* mesh, int maxNodes);

    bool IsPolygonPassable(PolygonRef ref, const NavMeshLayerFilter* filter) const;
    // For a reference that does not resolve the result is 0xFFFF, so a mask test on it usually
    // succeeds, whereas IsPolygonPassable answers false. Use the latter to decide whether a
    // polygon may be entered.
    uint32_t GetPolygonFlags(PolygonRef ref) const;
    bool IsClosed(PolygonRef ref) const;
    // Writes three floats to each output, and only when it returns true.
    bool GetPolygonEdge(PolygonRef ref, int edge, float* a, float* b) const;

    // Point, polygon and height queries.
    void LocateNearestPolygon(const float* center, const float* extents, const NavMeshLayerFilter* filter, PolygonRef* ref,
        float* nearest) const;
    NavMeshStatus CollectPolygonsInBox(const float* center, const float* extents, const NavMeshLayerFilter* filter,
        PolygonRef* refs, int* count, int max) const;
    int CollectTilePolygonsInBox(const NavMeshTileSlot* tile, const float* qmin, const float* qmax,
        const NavMeshLayerFilter* filter, PolygonRef* refs, int max) const;
    NavMeshStatus ClosestPointToPolygon(PolygonRef ref, const float* position, float* point) const;
    void ClosestPointInPolygon(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, PolygonRef ref,
        const float* position, float* point) const;
    NavMeshStatus ClosestPointOnPolygonBoundary(PolygonRef ref, const float* position, float* point) const;
    NavMeshStatus GetPolygonHeight(PolygonRef ref, const float* position, float* height) const;
    NavMeshStatus GetPolygonHeightInTile(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
        float* height) const;
    NavMeshStatus GetDetailHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
        float* height) const;
    NavMeshStatus GetDetailHeight(PolygonRef ref, const float* position, float* height) const;
    NavMeshStatus GetFanHeight(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const float* position,
        float* height) const;

    // Incremental path search over polygons, and the funnel over a polygon path.
    NavMeshStatus InitPathSearch(PolygonRef startRef, PolygonRef endRef, const float* startPos, const float* endPos,
        const NavMeshLayerFilter* filter);
    NavMeshStatus ContinuePathSearch(int maxIterations, int* doneIterations);
    NavMeshStatus FinishPathSearch(PolygonRef* path, int* count, int maxPath);
    NavMeshStatus FinishPartialPathSearch(const PolygonRef* existing, int existingCount, PolygonRef* path, int* count, int maxPath);
    NavMeshStatus StraightenPath(const float* startPos, const float* endPos, const PolygonRef* path, int pathCount,
        float* corners, uint8_t* flags, PolygonRef* cornerRefs, int* count, int maxCorners) const;
    NavMeshStatus GetPortal(PolygonRef from, PolygonRef to, float* left, float* right, uint8_t* fromKind, uint8_t* toKind) const;
    NavMeshStatus GetPortalInTiles(PolygonRef from, const NavMeshPolygon* fromPolygon, const NavMeshTileSlot* fromTile,
        PolygonRef to, const NavMeshPolygon* toPolygon, const NavMeshTileSlot* toTile, float* left, float* right) const;
    NavMeshStatus GetSearchStatus() const { return m_SearchStatus; }

    // Ray casts and local searches around one polygon.
    NavMeshStatus Raycast(PolygonRef startRef, const float* start, const float* end, const NavMeshLayerFilter* filter, float* t,
        float* hitNormal, uint32_t* hitFlags, float* pathCost, float* hitHeight) const;
    NavMeshStatus RaycastCorridor(PolygonRef startRef, const float* start, const float* end, const NavMeshLayerFilter* filter,
        float* t, float* hitPosition, float* hitNormal, PolygonRef* visited, int* visitedCount, int maxVisited) const;
    NavMeshStatus FindClosestEdge(PolygonRef startRef, const float* center, const NavMeshLayerFilter* filter, uint32_t* hitFlags,
        float* hitNormal, float* hitPosition);
    NavMeshStatus CollectWallSegments(PolygonRef ref, const NavMeshLayerFilter* filter, float* segments, PolygonRef* segmentRefs,
        int* count, int max) const;
    NavMeshStatus CollectNearbyPolygons(PolygonRef startRef, const float* center, float radius, const NavMeshLayerFilter* filter,
        PolygonRef* refs, PolygonRef* parentRefs, int* count, int max);
    NavMeshStatus ConstrainedMove(PolygonRef startRef, const float* start, const float* end, const NavMeshLayerFilter* filter,
        float* result, PolygonRef* visited, int* visitedCount, int maxVisited);

    const TiledNavMesh* GetMesh() const { return m_Mesh; }
    // Stores the pointer alone; the query does not free the provider, and passing null detaches
    // it.
    void SetHeightProvider(const HeightProvider* provider) { m_HeightProvider = provider; }
    const HeightProvider* GetHeightProvider() const { return m_HeightProvider; }
    // Null when the query was set up with a limit of 0 nodes, and so is the open list.
    NavQueryNodePool* GetNodePool() const { return m_NodePool; }
    NavQueryNodePool* GetSmallNodePool() const { return m_SmallNodePool; }
    NavQueryOpenList* GetOpenList() const { return m_OpenList; }

private:
    // Private together with the destructor, so that a query cannot be put on the stack or deleted
    // directly; its memory has to come from NavMeshAllocate and return through NavMeshFree.
    NavMeshQuery() = default;
    void ExpandNeighbour(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, const PolygonLink& link, PolygonRef parentRef,
        NavQueryNode* current, float currentCost, bool runtimeChain);
    float GetRuntimeLinkCost(const RuntimeOffMeshLink* record) const;
    void ClosestPointToResolvedPolygon(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon, PolygonRef ref,
        const float* position, float* point) const;
    float GetResolvedPolygonCost(const NavMeshTileSlot* tile, const NavMeshPolygon* polygon) const;
    float GetPolygonCost(PolygonRef ref) const;
    void ResetSearch();
    void PushEdgeCandidate(PolygonRef ref, float cost, NavQueryNode* parent, int edge);
    static NavMeshStatus WriteChain(NavQueryNodePool* pool, NavQueryNode* last, PolygonRef* path, int* count, int maxPath,
        NavMeshStatus details);
    ~NavMeshQuery();

    // Not owned: the destructor leaves the mesh alone. While it is null the polygon questions give
    // their failure answers.
    const TiledNavMesh* m_Mesh = nullptr;
    const HeightProvider* m_HeightProvider = nullptr;
    NavMeshStatus m_SearchStatus = 0;
    // Points into a node pool, so it means something only as long as that pool's nodes are neither
    // cleared nor destroyed.
    NavQueryNode* m_BestNode = nullptr;
    float m_BestNodeHeuristic = 0.0f;
    PolygonRef m_StartRef = 0;
    PolygonRef m_EndRef = 0;
    float m_StartPosition[3] = {};
    float m_EndPosition[3] = {};
    // Kept as a pointer, not a copy, so the filter has to live as long as a search that still
    // reads it.
    const NavMeshLayerFilter* m_Filter = nullptr;
    // Separate from the main pool, so work done in it leaves the main pool's nodes and IsClosed's
    // answers untouched.
    NavQueryNodePool* m_SmallNodePool = nullptr;
    NavQueryNodePool* m_NodePool = nullptr;
    // Created with the same node limit as m_NodePool, which is why a node pushed once always finds
    // room.
    NavQueryOpenList* m_OpenList = nullptr;
};
