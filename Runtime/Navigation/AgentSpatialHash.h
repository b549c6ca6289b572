#pragma once
// Two small containers of the crowd: a hash grid of agents' rectangles for neighbour queries, and
// the set of off-mesh links agents are traversing.
#include <cstdint>

class AgentSpatialHash
{
public:
    enum : uint16_t { kNullItem = 0xFFFF };
    enum { kMaxItems = 0xFFFF };
    enum OrderFlags { kReverseColumns = 1, kReverseRows = 2 };

    static AgentSpatialHash* Create();
    static void Destroy(AgentSpatialHash* grid);

    bool Init(int maxItems);
    void Clear(float cellWidth, float cellDepth);
    void AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ);
    int QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds, int orderFlags) const;

    int GetBucketCount() const { return m_BucketCount; }
    int GetPoolSize() const { return m_PoolSize; }
    int GetItemCount() const { return m_PoolHead; }

private:
    struct Item
    {
        uint16_t id;
        uint16_t next;
        int16_t x;
        int16_t z;
    };
    int HashCell(int x, int z) const;
    ~AgentSpatialHash();

    float m_InverseCellWidth = 1.0f;
    float m_InverseCellDepth = 1.0f;
    Item* m_Pool = nullptr;
    int m_PoolHead = 0;
    int m_PoolSize = 0;
    uint16_t* m_Buckets = nullptr;
    int m_BucketCount = 0;
    int m_Bounds[4] = {0xFFFF, 0xFFFF, -0xFFFF, -0xFFFF};
};

// Off-mesh link references in use; no allocation after Reset.
class PolyRefSet
{
public:
    void Add(uint32_t value);
    void Remove(uint32_t value);
    bool Contains(uint32_t value) const;
    void Reset(int capacity);
    void Release();
    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    uint32_t operator[](int i) const { return m_Values[i]; }

private:
    uint32_t* m_Values = nullptr;
    int m_Capacity = 0;
    int m_Count = 0;
};
