#pragma once
// An append-only sequence of 32-bit values kept in blocks that double in size, so appending never
// moves what was written; Flatten copies everything into one owned block once at the end.
#include <cstddef>
#include <cstdint>

class ChunkedArray
{
public:
    // firstBlockBytes: the capacity of the first block (blocks hold whole 4-byte values).
    explicit ChunkedArray(size_t firstBlockBytes);
    ~ChunkedArray();
    ChunkedArray(const ChunkedArray&) = delete;
    ChunkedArray& operator=(const ChunkedArray&) = delete;

    // False when no block could be allocated; the array is then unchanged.
    bool Append(uint32_t value);
    // A copy of all values in order, owned by the array and replaced by the next Flatten; null when
    // the array is empty or the copy could not be allocated (tell the two apart with GetCount).
    const uint32_t* Flatten();
    // Values appended so far.
    size_t GetCount() const { return m_TotalBytes / sizeof(uint32_t); }

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t used;
        size_t capacity;
    };
    static Block* NewBlock(size_t capacity);

    Block* m_Current = nullptr;
    Block* m_First = nullptr;
    uint32_t* m_Flattened = nullptr;
    size_t m_FirstBlockBytes;
    size_t m_TotalBytes = 0;
};
