/*
 * Keeps the set as a hash table of leaf pointers, one leaf per 64 KB region with a bit per granule
 * and a count of set bits. Set, Clear and Test split an address the same way: the upper bits pick
 * the leaf through FindSlot, the rest pick the bit. Set grows the table before it looks for a
 * slot, and Clear frees a leaf with its last bit, so a leaf in the table holds at least one
 * address.
 */
#include "Runtime/Foundation/PointerBitmap.h"

#include "Runtime/Foundation/SystemMalloc.h"

namespace
{
inline size_t HashKey(uintptr_t key)
{
    // Neighbouring regions have consecutive keys. The multiply spreads them and the shift folds
    // high bits into the low ones, which are all that the callers' mask keeps.
    uint64_t h = (uint64_t)key * 0x9E3779B97F4A7C15ull;
    return (size_t)(h ^ (h >> 29));
}
}

PointerBitmap::~PointerBitmap()
{
    for (size_t i = 0; i < m_Capacity; ++i)
        SystemFree(m_Table[i]);
    SystemFree(m_Table);
}

// The slot holding key, or the empty slot where it would go.
size_t PointerBitmap::FindSlot(uintptr_t key) const
{
    // The capacity must be a nonzero power of two for this mask, so Clear and Test return early
    // while it is 0. The walk ends because Set keeps at least half of the slots empty.
    size_t mask = m_Capacity - 1;
    size_t i = HashKey(key) & mask;
    while (m_Table[i] != nullptr && m_Table[i]->key != key)
        i = (i + 1) & mask;
    return i;
}

bool PointerBitmap::Grow()
{
    size_t newCapacity = m_Capacity ? m_Capacity * 2 : 64;
    Leaf** table = static_cast<Leaf**>(SystemCalloc(newCapacity, sizeof(Leaf*)));
    if (table == nullptr)
        return false;
    Leaf** old = m_Table;
    size_t oldCapacity = m_Capacity;
    // The new table goes in before the loop because FindSlot probes the members. Leaves move by
    // pointer and keep their bits.
    m_Table = table;
    m_Capacity = newCapacity;
    for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i] != nullptr)
            m_Table[FindSlot(old[i]->key)] = old[i];
    SystemFree(old);
    m_Overhead += (newCapacity - oldCapacity) * sizeof(Leaf*);
    return true;
}

// Backward-shift deletion keeps every probe chain unbroken without tombstones.
void PointerBitmap::RemoveSlot(size_t slot)
{
    size_t mask = m_Capacity - 1;
    size_t hole = slot;
    size_t i = (slot + 1) & mask;
    while (m_Table[i] != nullptr)
    {
        // With mask 63, a hole at 5 and an entry at 6: home 5 moves back, since a probe from 5
        // would stop at the hole, while home 6 stays.
        size_t home = HashKey(m_Table[i]->key) & mask;
        // Move the entry into the hole unless its home lies cyclically in (hole, i].
        bool homeBetween = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!homeBetween)
        {
            m_Table[hole] = m_Table[i];
            hole = i;
        }
        i = (i + 1) & mask;
    }
    m_Table[hole] = nullptr;
}

bool PointerBitmap::Set(const void* ptr)
{
    uintptr_t address = (uintptr_t)ptr;
    uintptr_t key = address >> kRegionShift;
    // Growth is decided before the lookup, so at 32 leaves in 64 slots even a Set in a known
    // region doubles the table first.
    if ((m_Leaves + 1) * 2 > m_Capacity && !Grow())
        return false;
    size_t slot = FindSlot(key);
    Leaf* leaf = m_Table[slot];
    if (leaf == nullptr)
    {
        leaf = static_cast<Leaf*>(SystemCalloc(1, sizeof(Leaf)));
        if (leaf == nullptr)
            return false;
        leaf->key = key;
        m_Table[slot] = leaf;
        ++m_Leaves;
        m_Overhead += sizeof(Leaf);
    }
    // Address 0x12345670 has key 0x1234 and granule 0x567 (1383), which is bit 39 of word 21.
    size_t granule = (address >> 4) & (kGranulesPerLeaf - 1);
    uint64_t bit = uint64_t(1) << (granule & 63);
    if ((leaf->bits[granule >> 6] & bit) == 0)
    {
        leaf->bits[granule >> 6] |= bit;
        ++leaf->count;
        ++m_Count;
    }
    return true;
}

void PointerBitmap::Clear(const void* ptr)
{
    if (m_Capacity == 0)
        return;
    uintptr_t address = (uintptr_t)ptr;
    size_t slot = FindSlot(address >> kRegionShift);
    Leaf* leaf = m_Table[slot];
    if (leaf == nullptr)
        return;
    size_t granule = (address >> 4) & (kGranulesPerLeaf - 1);
    uint64_t bit = uint64_t(1) << (granule & 63);
    if ((leaf->bits[granule >> 6] & bit) == 0)
        return;
    leaf->bits[granule >> 6] &= ~bit;
    --m_Count;
    if (--leaf->count == 0)
    {
        // The slot must be closed before the leaf is freed, as RemoveSlot reads the keys of the
        // leaves that follow.
        RemoveSlot(slot);
        SystemFree(leaf);
        --m_Leaves;
        m_Overhead -= sizeof(Leaf);
    }
}

bool PointerBitmap::Test(const void* ptr) const
{
    if (m_Capacity == 0)
        return false;
    uintptr_t address = (uintptr_t)ptr;
    // Set and Clear drop the low four bits, so without this check an address inside a marked
    // granule would test true.
    if ((address & 15) != 0)
        return false;
    const Leaf* leaf = m_Table[FindSlot(address >> kRegionShift)];
    if (leaf == nullptr)
        return false;
    size_t granule = (address >> 4) & (kGranulesPerLeaf - 1);
    return (leaf->bits[granule >> 6] >> (granule & 63)) & 1;
}
