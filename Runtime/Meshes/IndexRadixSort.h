#pragma once
// A stable least-significant-byte radix sort of 32-bit keys that yields ranks (element indices in
// sorted order) instead of moving the keys. The ranks carry over to the next sort of the same
// number of keys, so sorting by several key arrays in turn orders by the last one first, then by
// the earlier ones.
#include <cstdint>

class IndexRadixSort
{
public:
    IndexRadixSort() = default;
    ~IndexRadixSort();
    IndexRadixSort(const IndexRadixSort&) = delete;
    IndexRadixSort& operator=(const IndexRadixSort&) = delete;

    // Sorts count keys, compared as signed or unsigned 32-bit values. False when the rank arrays
    // could not be allocated (the sorter then holds no ranks).
    bool Sort(const int32_t* keys, uint32_t count, bool signedKeys);
    // The element indices of the last sort in ascending key order (count entries).
    const uint32_t* GetRanks() const { return m_Ranks; }

private:
    bool AlreadySorted(const int32_t* keys, uint32_t count, bool signedKeys);

    uint32_t m_Histogram[4][256] = {};
    uint32_t m_Offsets[256] = {};
    uint32_t m_Capacity = 0;
    // The number of keys the ranks belong to. Ranks of another count name other elements, so a sort
    // of a different count starts again from 0 ... count-1 instead of reading past the keys.
    uint32_t m_RankedCount = 0;
    uint32_t* m_Ranks = nullptr;
    uint32_t* m_Spare = nullptr;
};
