/*
 * Sort grows the rank arrays when needed, restarts the ranks when the key count changes, and has
 * AlreadySorted fill all four byte histograms in one pass. If the ranks are not yet in order, up
 * to four passes scatter m_Ranks into m_Spare by one key byte, lowest first, and swap the two
 * arrays. A pointer from GetRanks therefore holds only until the next Sort. The order left in
 * m_Ranks is where the next sort of the same count starts, so ties keep it.
 */
#include "Runtime/Meshes/IndexRadixSort.h"

#include <cstring>
#include <new>

IndexRadixSort::~IndexRadixSort()
{
    delete[] m_Ranks;
    delete[] m_Spare;
}

bool IndexRadixSort::AlreadySorted(const int32_t* keys, uint32_t count, bool signedKeys)
{
    // Counts all four bytes of every key and tells whether the keys in rank order are non-decreasing.
    memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    // With no keys there is no first rank to read. The result is then true, which also keeps Sort
    // from looking for a used bucket in an all-zero histogram.
    int32_t previous = count ? keys[m_Ranks[0]] : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = (uint32_t)keys[i];
        ++m_Histogram[0][key & 0xFF];
        ++m_Histogram[1][(key >> 8) & 0xFF];
        ++m_Histogram[2][(key >> 16) & 0xFF];
        ++m_Histogram[3][key >> 24];
        if (sorted)
        {
            const int32_t current = keys[m_Ranks[i]];
            sorted = signedKeys ? previous <= current : (uint32_t)previous <= (uint32_t)current;
            previous = current;
        }
    }
    return sorted;
}

bool IndexRadixSort::Sort(const int32_t* keys, uint32_t count, bool signedKeys)
{
    if (count > m_Capacity)
    {
        delete[] m_Ranks;
        delete[] m_Spare;
        m_Capacity = 0;
        m_RankedCount = 0;
        m_Ranks = new (std::nothrow) uint32_t[count];
        m_Spare = new (std::nothrow) uint32_t[count];
        if (m_Ranks == nullptr || m_Spare == nullptr)
        {
            delete[] m_Ranks;
            delete[] m_Spare;
            m_Ranks = m_Spare = nullptr;
            return false;
        }
        m_Capacity = count;
    }
    if (count != m_RankedCount)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_RankedCount = count;
    }
    if (AlreadySorted(keys, count, signedKeys))
        return true;

    for (int byte = 0; byte < 4; ++byte)
    {
        const uint32_t* counts = m_Histogram[byte];
        // A byte that is the same in every key does not change the order.
        int firstBucket = 0;
        while (counts[firstBucket] == 0)
            ++firstBucket;
        if (counts[firstBucket] == count)
            continue;
        if (byte == 3 && signedKeys)
        {
            // Negative keys (top bit set) come before the others.
            uint32_t offset = 0;
            for (int b = 128; b < 256; ++b)
                m_Offsets[b] = offset, offset += counts[b];
            for (int b = 0; b < 128; ++b)
                m_Offsets[b] = offset, offset += counts[b];
        }
        else
        {
            uint32_t offset = 0;
            for (int b = 0; b < 256; ++b)
                m_Offsets[b] = offset, offset += counts[b];
        }
        const int shift = byte * 8;
        for (uint32_t i = 0; i < count; ++i)
        {
            // Taking the ranks in their present order and advancing the bucket's offset keeps
            // equal bytes in the order of the earlier passes. If bytes 0 and 1 occur 2 and 3
            // times, their offsets start at 0 and 2.
            const uint32_t rank = m_Ranks[i];
            m_Spare[m_Offsets[((uint32_t)keys[rank] >> shift) & 0xFF]++] = rank;
        }
        uint32_t* swap = m_Ranks;
        m_Ranks = m_Spare;
        m_Spare = swap;
    }
    return true;
}
