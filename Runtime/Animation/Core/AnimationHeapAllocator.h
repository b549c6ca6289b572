#pragma once
// Per-instance records (memories, inputs, outputs, workspaces) on the labelled heap, record by record.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Foundation/MemoryLabels.h"

class AnimationHeapAllocator final : public AnimationAllocator
{
public:
    explicit AnimationHeapAllocator(MemoryLabel label) : m_Label(label) {}

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* address) override;

    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// One instance's records laid out together: handed out from one block of its own by bumping, the
// rest (what does not fit) from the labelled heap. The block is reused once every record taken
// from it has come back, so building an instance's records again lands them in the same lines.
class AnimationArenaAllocator final : public AnimationAllocator
{
public:
    // Sanitized builds take every record from the heap, so the sanitizers see each one apart.
#if KAVRA_SYSTEM_HEAPS
    AnimationArenaAllocator(MemoryLabel label, size_t) : m_Heap(label), m_BlockSize(0) {}
#else
    AnimationArenaAllocator(MemoryLabel label, size_t blockSize) : m_Heap(label), m_BlockSize(blockSize) {}
#endif
    ~AnimationArenaAllocator();
    AnimationArenaAllocator(const AnimationArenaAllocator&) = delete;
    AnimationArenaAllocator& operator=(const AnimationArenaAllocator&) = delete;

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* address) override;

    bool OwnsAddress(const void* address) const
    {
        const uint8_t* p = static_cast<const uint8_t*>(address);
        return m_Block != nullptr && p >= m_Block && p < m_Block + m_BlockSize;
    }
    size_t GetLiveBlockRecords() const { return m_Live; }

private:
    AnimationHeapAllocator m_Heap;
    uint8_t* m_Block = nullptr;
    size_t m_BlockSize;
    size_t m_Used = 0;
    size_t m_Live = 0;
};
