#pragma once
// Set of 16-byte-aligned addresses, one bit per 16-byte granule. Leaves cover 64 KB regions and
// are found through a hash table keyed by the region's upper address bits, so the whole 64-bit
// address space is covered. Nodes come from the system and are freed when they empty.
// Not thread-safe: the owner locks.
#include <cstddef>
#include <cstdint>

class PointerBitmap
{
public:
    PointerBitmap() = default;
    ~PointerBitmap();
    PointerBitmap(const PointerBitmap&) = delete;
    PointerBitmap& operator=(const PointerBitmap&) = delete;

    // False when the node memory could not be had.
    bool Set(const void* ptr);
    void Clear(const void* ptr);
    bool Test(const void* ptr) const;
    // Bytes the nodes take.
    size_t GetOverhead() const { return m_Overhead; }
    size_t GetCount() const { return m_Count; }

private:
    static constexpr int kRegionShift = 16;
    static constexpr size_t kGranulesPerLeaf = (size_t(1) << kRegionShift) / 16;
    struct Leaf
    {
        uintptr_t key;
        uint32_t count;
        uint64_t bits[kGranulesPerLeaf / 64];
    };

    size_t FindSlot(uintptr_t key) const;
    bool Grow();
    void RemoveSlot(size_t slot);

    Leaf** m_Table = nullptr;
    size_t m_Capacity = 0; // power of two
    size_t m_Leaves = 0;
    size_t m_Count = 0;
    size_t m_Overhead = 0;
};
