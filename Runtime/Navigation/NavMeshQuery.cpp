/*
 * Builds and frees a query with its search structures, and answers simple questions about single
 * polygons. NavMeshQuery::Create places the query in navigation memory and runs Init, which sizes
 * a hashed node pool and a binary heap for the same number of nodes. The heap holds pointers into
 * the pool's node array, so both have to be cleared together: after the pool alone is cleared, its
 * nodes are handed out again while the heap still points at them. A creation that fails halfway is
 * undone through the matching Destroy, which accepts null and partly built objects.
 */
#include "Runtime/Navigation/NavMeshQuery.h"

#include <cstring>
#include <new>

#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/TiledNavMesh.h"

namespace
{
// The small pool has a fixed size, whatever node limit the caller passes to Init.
const int kSmallPoolNodes = 64;
const int kSmallPoolBuckets = 32;
}

// Mixes high bits down into the low ones, because the bucket is chosen from the low bits alone.
// Unsigned wrap-around is part of the mixing.
uint32_t NavQueryNodePool::HashRef(PolygonRef ref)
{
    uint32_t h = ref;
    h += ~(h << 15);
    h ^= (h >> 10);
    h += (h << 3);
    h ^= (h >> 6);
    h += ~(h << 11);
    h ^= (h >> 16);
    return h;
}

NavQueryNodePool* NavQueryNodePool::Create(int capacity, int bucketCount)
{
    void* memory = NavMeshAllocate(sizeof(NavQueryNodePool));
    if (!memory)
        return nullptr;
    NavQueryNodePool* pool = new (memory) NavQueryNodePool();
    pool->m_Nodes = (NavQueryNode*)NavMeshAllocate(sizeof(NavQueryNode) * (size_t)capacity);
    pool->m_Next = (uint16_t*)NavMeshAllocate(sizeof(uint16_t) * (size_t)capacity);
    pool->m_Buckets = (uint16_t*)NavMeshAllocate(sizeof(uint16_t) * (size_t)bucketCount);
    // The members start as null, so Destroy can free whichever of the three arrays was obtained.
    if (!pool->m_Nodes || !pool->m_Next || !pool->m_Buckets)
    {
        Destroy(pool);
        return nullptr;
    }
    pool->m_Capacity = capacity;
    pool->m_BucketCount = bucketCount;
    memset(pool->m_Nodes, 0, sizeof(NavQueryNode) * (size_t)capacity);
    memset(pool->m_Next, 0xFF, sizeof(uint16_t) * (size_t)capacity);
    pool->Clear();
    return pool;
}

void NavQueryNodePool::Destroy(NavQueryNodePool* pool)
{
    if (!pool)
        return;
    NavMeshFree(pool->m_Nodes);
    NavMeshFree(pool->m_Next);
    NavMeshFree(pool->m_Buckets);
    pool->~NavQueryNodePool();
    NavMeshFree(pool);
}

// Resetting the bucket heads is enough to forget all nodes. Old entries in m_Nodes and m_Next stay
// behind, and Get overwrites the link when it hands a slot out again.
void NavQueryNodePool::Clear()
{
    memset(m_Buckets, 0xFF, sizeof(uint16_t) * (size_t)m_BucketCount);
    m_NodeCount = 0;
}

NavQueryNode* NavQueryNodePool::Find(PolygonRef ref) const
{
    // The mask replaces a modulo and therefore needs a bucket count that is a power of two; with
    // 32 buckets it keeps the low five bits.
    const uint32_t bucket = HashRef(ref) & (uint32_t)(m_BucketCount - 1);
    for (uint16_t i = m_Buckets[bucket]; i != kNullIndex; i = m_Next[i])
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    return nullptr;
}

// Finds the node or claims the next unused slot. The array never grows, so returned pointers stay
// valid until the pool is destroyed, though Clear lets their slots be reused. A full pool gives
// null, which callers must handle.
NavQueryNode* NavQueryNodePool::Get(PolygonRef ref)
{
    const uint32_t bucket = HashRef(ref) & (uint32_t)(m_BucketCount - 1);
    for (uint16_t i = m_Buckets[bucket]; i != kNullIndex; i = m_Next[i])
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    if (m_NodeCount >= m_Capacity)
        return nullptr;
    const uint16_t index = (uint16_t)m_NodeCount++;
    NavQueryNode& node = m_Nodes[index];
    // Position and heuristic are not reset and may hold values from an earlier search, so whoever
    // places the node has to fill them in.
    node.cost = 0.0f;
    node.total = 0.0f;
    node.linkWord = 0;
    node.ref = ref;
    // The new node goes to the front of its bucket's chain; its link must take the old head before
    // the head is replaced.
    m_Next[index] = m_Buckets[bucket];
    m_Buckets[bucket] = index;
    return &node;
}

NavQueryOpenList* NavQueryOpenList::Create(int capacity)
{
    void* memory = NavMeshAllocate(sizeof(NavQueryOpenList));
    if (!memory)
        return nullptr;
    NavQueryOpenList* list = new (memory) NavQueryOpenList();
    list->m_Heap = (NavQueryNode**)NavMeshAllocate(sizeof(NavQueryNode*) * ((size_t)capacity + 1));
    if (!list->m_Heap)
    {
        Destroy(list);
        return nullptr;
    }
    list->m_Capacity = capacity;
    return list;
}

void NavQueryOpenList::Destroy(NavQueryOpenList* list)
{
    if (!list)
        return;
    NavMeshFree(list->m_Heap);
    list->~NavQueryOpenList();
    NavMeshFree(list);
}

// Moves larger parents down and writes the node once, at its final slot, so the caller need not
// store it first. Equal totals do not swap.
void NavQueryOpenList::SiftUp(int slot, NavQueryNode* node)
{
    while (slot > 0)
    {
        const int parent = (slot - 1) / 2;
        if (m_Heap[parent]->total > node->total)
        {
            m_Heap[slot] = m_Heap[parent];
            slot = parent;
        }
        else
            break;
    }
    m_Heap[slot] = node;
}

void NavQueryOpenList::Push(NavQueryNode* node)
{
    // A node is in the heap at most once, and the pool holds no more nodes than the heap has room
    // for; a full heap would mean a broken search, so the node is dropped rather than written past.
    if (m_Size >= m_Capacity + 1)
        return;
    SiftUp(m_Size++, node);
}

// The list must not be empty. The last entry is taken off the end and placed again from the root.
NavQueryNode* NavQueryOpenList::Pop()
{
    NavQueryNode* top = m_Heap[0];
    --m_Size;
    if (m_Size > 0)
        PopFix(0, m_Heap[m_Size]);
    return top;
}

// Walks the hole down to a leaf along the smaller children, then sifts the node up from there.
// Popping from totals 1, 3, 2, 7, 4 leaves 4 to place: 2 moves to the root, 4 lands in slot 2, and
// the heap is 2, 3, 4, 7.
void NavQueryOpenList::PopFix(int slot, NavQueryNode* node)
{
    int child = 2 * slot + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            ++child;
        m_Heap[slot] = m_Heap[child];
        slot = child;
        child = 2 * slot + 1;
    }
    SiftUp(slot, node);
}

// Valid only for a total that fell, since nothing is moved down. A node that is not in the list is
// ignored.
void NavQueryOpenList::Modify(NavQueryNode* node)
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[i] == node)
        {
            SiftUp(i, node);
            return;
        }
    }
}

NavMeshQuery* NavMeshQuery::Create(const TiledNavMesh* mesh, int maxNodes)
{
    void* memory = NavMeshAllocate(sizeof(NavMeshQuery));
    if (!memory)
        return nullptr;
    NavMeshQuery* query = new (memory) NavMeshQuery();
    query->m_Mesh = mesh;
    if (NavMeshFailed(query->Init(mesh, maxNodes)))
    {
        Destroy(query);
        return nullptr;
    }
    return query;
}

void NavMeshQuery::Destroy(NavMeshQuery* query)
{
    if (!query)
        return;
    query->~NavMeshQuery();
    NavMeshFree(query);
}

NavMeshQuery::~NavMeshQuery()
{
    NavQueryNodePool::Destroy(m_SmallNodePool);
    NavQueryNodePool::Destroy(m_NodePool);
    NavQueryOpenList::Destroy(m_OpenList);
}

NavMeshStatus NavMeshQuery::Init(const TiledNavMesh* mesh, int maxNodes)
{
    // Node indices are 16-bit.
    if (maxNodes < 0 || maxNodes > NavQueryNodePool::kMaxNodes)
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_Mesh = mesh;
    // Init may be called again on a live query, so the old structures go first. The pointers are
    // nulled because a later early return would otherwise leave them dangling for the destructor.
    NavQueryNodePool::Destroy(m_SmallNodePool);
    NavQueryNodePool::Destroy(m_NodePool);
    NavQueryOpenList::Destroy(m_OpenList);
    m_NodePool = nullptr;
    m_OpenList = nullptr;
    m_SmallNodePool = NavQueryNodePool::Create(kSmallPoolNodes, kSmallPoolBuckets);
    if (!m_SmallNodePool)
        return kNavMeshFailure | kNavMeshOutOfMemory;
    // A query with no nodes is valid: it has the small pool, but no main pool or open list.
    if (maxNodes == 0)
        return kNavMeshSuccess;
    // At least one bucket: 1 to 3 nodes would give none, and a mask of all ones.
    int buckets = 1;
    // Rounds a quarter of the node count up to a power of two: 100 nodes give 100 / 4 = 25 and so
    // 32 buckets.
    while (buckets < maxNodes / 4)
        buckets <<= 1;
    m_NodePool = NavQueryNodePool::Create(maxNodes, buckets);
    if (!m_NodePool)
        return kNavMeshFailure | kNavMeshOutOfMemory;
    m_OpenList = NavQueryOpenList::Create(maxNodes);
    if (!m_OpenList)
        return kNavMeshFailure | kNavMeshOutOfMemory;
    return kNavMeshSuccess;
}

bool NavMeshQuery::IsPolygonPassable(PolygonRef ref, const NavMeshLayerFilter* filter) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh)
        return false;
    // Run-time links carry their own flags, so they are looked up before the reference is resolved
    // as a tile polygon.
    if (const RuntimeOffMeshLink* record = m_Mesh->GetRuntimeOffMeshLink(ref))
        return (record->areaFlags & filter->walkableMask) != 0;
    if (NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return false;
    return (polygon->flags & filter->walkableMask) != 0;
}

uint32_t NavMeshQuery::GetPolygonFlags(PolygonRef ref) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return 0xFFFF;
    return polygon->flags;
}

// Reads what the main pool holds at the moment, so the answer lasts only until the pool is
// cleared. A polygon the search never reached has no node and counts as not closed.
bool NavMeshQuery::IsClosed(PolygonRef ref) const
{
    if (!m_NodePool)
        return false;
    const NavQueryNode* node = m_NodePool->Find(ref);
    return node && node->IsClosed();
}

bool NavMeshQuery::GetPolygonEdge(PolygonRef ref, int edge, float* a, float* b) const
{
    const NavMeshTileSlot* tile;
    const NavMeshPolygon* polygon;
    if (!m_Mesh || NavMeshFailed(m_Mesh->ResolvePolygon(ref, &tile, &polygon)))
        return false;
    if (edge < 0 || edge >= polygon->vertexCount)
        return false;
    const float* va = &tile->vertices[3 * polygon->vertices[edge]];
    // The last edge wraps round to the first vertex: edge 4 of a five-sided polygon runs from
    // vertex 4 to vertex 0.
    const float* vb = &tile->vertices[3 * polygon->vertices[(edge + 1) % polygon->vertexCount]];
    memcpy(a, va, 3 * sizeof(float));
    memcpy(b, vb, 3 * sizeof(float));
    return true;
}
