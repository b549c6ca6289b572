/*
 * Hands out view IDs from numbered batches of m_BatchSize consecutive IDs, so the batch of an ID
 * follows from one division. AssignBatch numbers batches on the server, while AddFreeBatch and
 * ReceiveBatch turn them into ranges that AllocateViewID uses up from the front. Reset drops all
 * batches, ranges and requests, so earlier IDs can no longer be traced to a player.
 */
#include "Runtime/Network/ViewIDBatchAllocator.h"

#include <algorithm>

void ViewIDBatchAllocator::Reset(int32_t batchSize, int32_t minimumFree, int32_t serverPlayer, int32_t localPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumFree = minimumFree;
    m_ServerPlayer = serverPlayer;
    m_LocalPlayer = localPlayer;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_Requested = 0;
}

int32_t ViewIDBatchAllocator::BatchesNeeded() const
{
    // A size of 0 or less cannot come from a checked init message; it never needs batches.
    if (m_BatchSize <= 0)
        return 0;
    // Batches requested but not yet received count as free, so repeated calls don't ask twice; 64
    // bits keep the product from overflowing.
    int64_t have = (int64_t)m_BatchSize * m_Requested;
    for (const FreeRange& range : m_FreeRanges)
        have += range.count;
    if (have >= m_MinimumFree)
        return 0;
    // Division rounded up: with size 50, minimum 100 and 49 free, 51 are missing and (51 - 1) / 50
    // + 1 gives 2.
    return (int32_t)(((int64_t)m_MinimumFree - have - 1) / m_BatchSize + 1);
}

uint32_t ViewIDBatchAllocator::AssignBatch(int32_t owner)
{
    m_BatchOwners.push_back(owner);
    return (uint32_t)(m_BatchOwners.size() - 1);
}

void ViewIDBatchAllocator::AddFreeBatch(uint32_t batch)
{
    if (batch == 0)
        m_FreeRanges.push_back({1, m_BatchSize - 1});
    else
        m_FreeRanges.push_back({batch * (uint32_t)m_BatchSize, m_BatchSize});
}

void ViewIDBatchAllocator::ReceiveBatch(uint32_t batch)
{
    // m_Requested stays as it is; the caller lowers it, or the batch counts twice in
    // BatchesNeeded.
    m_OwnBatches.push_back(batch);
    m_FreeRanges.push_back({batch * (uint32_t)m_BatchSize, m_BatchSize});
}

NetworkViewID ViewIDBatchAllocator::AllocateViewID()
{
    // Batch 0 of size 1 leaves a range with count 0, which must be skipped.
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count <= 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID::GetUnassignedViewID();
    FreeRange& range = m_FreeRanges.front();
    const NetworkViewID id = NetworkViewID::AllocatedID(range.first);
    ++range.first;
    if (--range.count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    return id;
}

int32_t ViewIDBatchAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.m_Type == 1)
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    // With size 50, ID 120 lies in batch 2.
    const uint32_t batch = viewID.m_ID / (uint32_t)m_BatchSize;
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_LocalPlayer
                                                                                              : m_ServerPlayer;
}
