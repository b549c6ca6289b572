/*
 * Finds nearby rectangles by cutting the plane into cells and chaining one pool entry per covered
 * cell into hashed buckets. Init sizes the arrays, Clear empties them and sets the cell size, then
 * AddItem fills the grid and QueryItems reads it. Links are 16-bit pool indices, which is why the
 * pool size is capped. The second container is an unordered array of distinct values, searched
 * linearly.
 */
#include "Runtime/Navigation/AgentSpatialHash.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Navigation/NavMeshMemory.h"

AgentSpatialHash* AgentSpatialHash::Create()
{
    // The constructor sets just the member defaults, so the grid has no buckets or pool until Init
    // succeeds.
    void* block = NavMeshAllocate(sizeof(AgentSpatialHash));
    return block != nullptr ? new (block) AgentSpatialHash() : nullptr;
}

AgentSpatialHash::~AgentSpatialHash()
{
    NavMeshFree(m_Pool);
    NavMeshFree(m_Buckets);
}

void AgentSpatialHash::Destroy(AgentSpatialHash* grid)
{
    if (grid == nullptr)
        return;
    // Built by placement new, the object needs its destructor called by hand, and before its own
    // block is given back.
    grid->~AgentSpatialHash();
    NavMeshFree(grid);
}

bool AgentSpatialHash::Init(int maxItems)
{
    // With at most 65535 entries the highest index is 65534, which leaves 0xFFFF free as the
    // end-of-chain mark. A request for 100 items gives 128 buckets, one for 0 items gives a single
    // bucket.
    const int n = std::clamp(maxItems, 0, (int)kMaxItems);
    // At least one bucket: the hash masks with the count minus one.
    int buckets = 1;
    while (buckets < n)
        buckets <<= 1;
    if (buckets != m_BucketCount)
    {
        void* block = NavMeshReallocate(m_Buckets, sizeof(uint16_t) * (size_t)buckets);
        if (block == nullptr)
            return false;
        // Pointer and count change together and after the allocation succeeded, so they keep
        // describing the same array.
        m_Buckets = static_cast<uint16_t*>(block);
        m_BucketCount = buckets;
    }
    if (n != m_PoolSize)
    {
        void* block = n > 0 ? NavMeshReallocate(m_Pool, sizeof(Item) * (size_t)n) : nullptr;
        if (n > 0 && block == nullptr)
            return false;
        if (n == 0)
            NavMeshFree(m_Pool);
        m_Pool = static_cast<Item*>(block);
        m_PoolSize = n;
    }
    // A new bucket array holds arbitrary values until Clear writes the end mark into each.
    Clear(1.0f, 1.0f);
    return true;
}

// Pool entries are not wiped: once the buckets are empty and the head is 0 nothing reaches them.
// Both cell sizes must be non-zero because they are inverted.
void AgentSpatialHash::Clear(float cellWidth, float cellDepth)
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = kNullItem;
    m_PoolHead = 0;
    // Inside-out bounds: the first item replaces all four, and a query on an empty grid gets x0 >
    // x1 and finds nothing.
    m_Bounds[0] = m_Bounds[1] = 0xFFFF;
    m_Bounds[2] = m_Bounds[3] = -0xFFFF;
    m_InverseCellWidth = 1.0f / cellWidth;
    m_InverseCellDepth = 1.0f / cellDepth;
}

int AgentSpatialHash::HashCell(int x, int z) const
{
    // Unsigned arithmetic gives negative cells a defined wrap-around. With 128 buckets, cell (1,
    // 0) lands in 73856093 & 127 = 93. Different cells can share a bucket, so readers must compare
    // the stored x and z.
    const uint32_t h = ((uint32_t)x * 73856093u) ^ ((uint32_t)z * 19349663u);
    return (int)(h & (uint32_t)(m_BucketCount - 1));
}

void AgentSpatialHash::AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    // Floor keeps negative positions in their own cells: -0.5 goes to cell -1, where a plain cast
    // would give 0. With cells 2 wide, a span from 1 to 5 covers cells 0 to 2.
    const int x0 = (int)std::floor(minX * m_InverseCellWidth), x1 = (int)std::floor(maxX * m_InverseCellWidth);
    const int z0 = (int)std::floor(minZ * m_InverseCellDepth), z1 = (int)std::floor(maxZ * m_InverseCellDepth);
    m_Bounds[0] = std::min(m_Bounds[0], x0);
    m_Bounds[1] = std::min(m_Bounds[1], z0);
    m_Bounds[2] = std::max(m_Bounds[2], x1);
    m_Bounds[3] = std::max(m_Bounds[3], z1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
        {
            // When the pool is full the remaining cells are dropped without notice, so an item may
            // be found from part of its rectangle.
            if (m_PoolHead >= m_PoolSize)
                return;
            const int index = m_PoolHead++;
            Item& item = m_Pool[index];
            item.id = id;
            item.x = (int16_t)x;
            item.z = (int16_t)z;
            const int bucket = HashCell(x, z);
            // The old head must be read before the bucket is overwritten, or the rest of the chain
            // would be lost.
            item.next = m_Buckets[bucket];
            m_Buckets[bucket] = (uint16_t)index;
        }
}

int AgentSpatialHash::QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds,
    int orderFlags) const
{
    if (m_BucketCount == 0 || maxIds <= 0)
        return 0;
    const int x0 = std::max((int)std::floor(minX * m_InverseCellWidth), m_Bounds[0]);
    const int x1 = std::min((int)std::floor(maxX * m_InverseCellWidth), m_Bounds[2]);
    const int z0 = std::max((int)std::floor(minZ * m_InverseCellDepth), m_Bounds[1]);
    const int z1 = std::min((int)std::floor(maxZ * m_InverseCellDepth), m_Bounds[3]);
    int count = 0;
    // One AddItem call makes a single entry per cell, so this path needs no search for duplicates.
    if (x0 == x1 && z0 == z1)
    {
        const int16_t cx = (int16_t)x0, cz = (int16_t)z0;
        for (uint16_t i = m_Buckets[HashCell(cx, cz)]; i != kNullItem; i = m_Pool[i].next)
        {
            const Item& item = m_Pool[i];
            if (item.x != cx || item.z != cz)
                continue;
            ids[count++] = item.id;
            if (count == maxIds)
                break;
        }
        return count;
    }
    if (x0 > x1 || z0 > z1)
        return 0;
    // The order matters when maxIds cuts the result short, since the cells walked first win.
    // Columns 2 to 4 are visited as 4, 3, 2 with kReverseColumns.
    const bool reverseRows = (orderFlags & kReverseRows) != 0, reverseColumns = (orderFlags & kReverseColumns) != 0;
    for (int zi = 0; zi <= z1 - z0; ++zi)
    {
        const int z = reverseRows ? z1 - zi : z0 + zi;
        for (int xi = 0; xi <= x1 - x0; ++xi)
        {
            const int x = reverseColumns ? x1 - xi : x0 + xi;
            // An item spanning several cells turns up in each. Comparing with the ids from earlier
            // cells is enough, as one cell does not repeat an added item.
            const int before = count;
            for (uint16_t i = m_Buckets[HashCell(x, z)]; i != kNullItem; i = m_Pool[i].next)
            {
                const Item& item = m_Pool[i];
                if (item.x != (int16_t)x || item.z != (int16_t)z)
                    continue;
                bool seen = false;
                for (int k = 0; k < before && !seen; ++k)
                    seen = ids[k] == item.id;
                if (seen)
                    continue;
                ids[count++] = item.id;
                if (count == maxIds)
                    return count;
            }
        }
    }
    return count;
}

void PolyRefSet::Add(uint32_t value)
{
    // Values are ignored when there is no array, no room or already an equal entry.
    if (m_Values == nullptr || m_Count == m_Capacity || Contains(value))
        return;
    m_Values[m_Count++] = value;
}

void PolyRefSet::Remove(uint32_t value)
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Values[i] == value)
        {
            // The last value fills the gap, so order is not kept: removing 5 from 5, 7, 9 leaves
            // 9, 7.
            m_Values[i] = m_Values[--m_Count];
            return;
        }
}

bool PolyRefSet::Contains(uint32_t value) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Values[i] == value)
            return true;
    return false;
}

// Empties the set in every case but never shrinks the array. If growing fails, the old capacity
// stays in force and Add stops there.
void PolyRefSet::Reset(int capacity)
{
    m_Count = 0;
    if (m_Capacity >= capacity)
        return;
    void* block = NavMeshReallocate(m_Values, sizeof(uint32_t) * (size_t)capacity);
    if (block == nullptr)
        return;
    m_Values = static_cast<uint32_t*>(block);
    m_Capacity = capacity;
}

void PolyRefSet::Release()
{
    NavMeshFree(m_Values);
    m_Values = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}
