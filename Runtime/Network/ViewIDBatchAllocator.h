#pragma once
// The view-ID batch bookkeeping of one network manager: which player owns each batch (server), the
// batches this peer received (client) and the free IDs left to hand out locally.
#include <cstdint>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

class ViewIDBatchAllocator
{
public:
    void Reset(int32_t batchSize, int32_t minimumFree, int32_t serverPlayer, int32_t localPlayer);
    // Batches still to ask for so that at least the minimum of IDs stays free.
    int32_t BatchesNeeded() const;
    // Server: a new batch owned by owner; its number.
    uint32_t AssignBatch(int32_t owner);
    // Server: a batch it keeps; batch 0 starts at 1 so that ID 0 is never handed out.
    void AddFreeBatch(uint32_t batch);
    // Client: a batch the server gave this peer.
    void ReceiveBatch(uint32_t batch);
    NetworkViewID AllocateViewID();
    // The owning player index, -1 when no player owns the ID.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumFree() const { return m_MinimumFree; }
    void SetMinimumFree(int32_t minimum) { m_MinimumFree = minimum; }
    int32_t GetRequestedBatches() const { return m_Requested; }
    void AddRequestedBatches(int32_t count) { m_Requested += count; }
    size_t GetAssignedBatchCount() const { return m_BatchOwners.size(); }
    // Server: the batches assigned to one player.
    int32_t CountBatchesOwnedBy(int32_t owner) const
    {
        int32_t count = 0;
        for (int32_t batchOwner : m_BatchOwners)
            count += batchOwner == owner ? 1 : 0;
        return count;
    }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }
    int32_t GetLocalPlayer() const { return m_LocalPlayer; }
    int32_t GetServerPlayer() const { return m_ServerPlayer; }

private:
    struct FreeRange
    {
        uint32_t first;
        int32_t count;
    };
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<FreeRange> m_FreeRanges;
    int32_t m_BatchSize = 50;
    int32_t m_MinimumFree = 100;
    int32_t m_Requested = 0;
    int32_t m_LocalPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
