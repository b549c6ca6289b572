#pragma once
// Constant blobs: memory handed out from a chain of large blocks by bumping a free pointer, never
// freed singly, released all together by the owner.
#include "Runtime/Animation/Core/AnimationAllocator.h"

#include <cstddef>
#include <cstdint>

class AnimationBlockAllocator final : public AnimationAllocator
{
public:
    // The header at the start of every block. It holds two addresses, so its size (and with it the
    // slack each block allocation carries) comes from sizeof, not from a count of 32-bit words.
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };
    static constexpr size_t kBlockAlignment = 16;
    // Header plus the largest gap between its end and the next 16-byte boundary.
    static constexpr size_t kBlockSlack = sizeof(Block) + kBlockAlignment - 1;

    explicit AnimationBlockAllocator(size_t minimumBlockSize) : m_MinimumBlockSize(minimumBlockSize) {}
    ~AnimationBlockAllocator() { Release(); }
    AnimationBlockAllocator(const AnimationBlockAllocator&) = delete;
    AnimationBlockAllocator& operator=(const AnimationBlockAllocator&) = delete;

    void* Allocate(size_t size, size_t align) override;
    // Nothing comes back before the whole chain is released.
    void Deallocate(void*) override {}

    // Opens a block for a known total (a blob's stored size) so that the blob lands in one block:
    // exactly size bytes on an empty allocator, else at least the minimum. Size 0 does nothing; on
    // allocation failure nothing changes and false is returned.
    bool AddBlock(size_t size);

    // Frees every block and leaves the allocator empty.
    void Release();

    const Block* GetFirstBlock() const { return m_FirstBlock; }
    const Block* GetCurrentBlock() const { return m_CurrentBlock; }
    const uint8_t* GetFreePointer() const { return m_Free; }
    size_t GetMinimumBlockSize() const { return m_MinimumBlockSize; }
    size_t GetBlockCount() const;

private:
    Block* NewBlock(size_t capacity);
    void Append(Block* block);

    Block* m_FirstBlock = nullptr;
    Block* m_CurrentBlock = nullptr;
    uint8_t* m_Free = nullptr;
    size_t m_MinimumBlockSize;
};
