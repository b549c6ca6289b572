#pragma once
// Copies a graph of plain records linked by OffsetPtr into one contiguous, relocatable byte blob:
// the root first, every pointee after it in the order the transfer reaches it, each aligned, with
// the offset pointers rewritten to their new distances. The blob is laid out for the running machine.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/OffsetPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

struct BlobWriteContext
{
    size_t base;   // blob position where the block starts
    size_t offset; // write position inside the block
    const void* source;
    size_t size;
};

// What WriteOffsetPtr saw, for duplicate reduction; all 0xFFFFF for a null pointer.
struct BlobReduceInfo
{
    size_t pointerPosition;
    size_t targetPosition;
    size_t blobSizeBefore;
};

class BlobWriter : public TransferBase
{
public:
    static constexpr int32_t kNoTargetPlatform = -2;
    static constexpr size_t kRootAlignment = 16;

    explicit BlobWriter(dynamic_array<uint8_t>& blob, int32_t targetPlatform = kNoTargetPlatform);

    bool IsNativeTarget() const { return m_TargetPlatform == kNoTargetPlatform; }
    bool HasError() const { return m_Error; }

    // Starts a block of size bytes at the blob's end rounded up to alignment (a power of two).
    void Push(size_t size, const void* source, size_t alignment);
    void Pop();
    // Moves the write position of the innermost block to a multiple of mask + 1.
    void Align(size_t mask);
    void Align() { Align(3); }

    // Writes one offset pointer at the current position and reserves where its target will go.
    void WriteOffsetPtr(bool nonNull, BlobReduceInfo* info, size_t alignment);
    // Duplicate reduction is never switched on here, so nothing is folded.
    void ReduceCopy(const BlobReduceInfo& info, size_t alignment)
    {
        if (!m_Reduce)
            return;
    }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (BasicSerializedType<T>)
            TransferBasicData(data);
        else
        {
            static_assert(TransferableRecord<T, BlobWriter>, "blob records need static GetTypeString() and a Transfer member template");
            const bool ownBlock = m_PushNext || m_Contexts.empty();
            if (ownBlock)
                Push(sizeof(T), &data, m_Contexts.empty() ? kRootAlignment : AlignmentOf<T>());
            else
                Align(alignof(T) - 1);
            const size_t start = ownBlock ? 0 : Top().offset;
            data.Transfer(*this);
            if (ownBlock)
                Pop();
            else
                Top().offset = start + sizeof(T); // nested records keep their memory layout
        }
    }

    // A single pointee: the pointer, then the pointee in a block of its own.
    template<class T>
    void Transfer(OffsetPtr<T>& pointer, const char* name, uint32_t metaFlags = 0)
    {
        const bool nonNull = !pointer.IsNull();
        BlobReduceInfo info;
        WriteOffsetPtr(nonNull, &info, AlignmentOf<T>());
        if (nonNull)
        {
            pointer.Resolve();
            Transfer(*pointer.Get(), "data");
            ReduceCopy(info, AlignmentOf<T>());
        }
    }

    // An array pointee of count elements.
    template<class T>
    void TransferOffsetPtrArray(OffsetPtr<T>& pointer, uint32_t count, const char* name)
    {
        const bool nonNull = count != 0 && !pointer.IsNull();
        BlobReduceInfo info;
        WriteOffsetPtr(nonNull, &info, AlignmentOf<T>());
        if (!nonNull)
            return;
        pointer.Resolve();
        T* elements = pointer.Get();
        Push((size_t)count * sizeof(T), elements, AlignmentOf<T>());
        for (uint32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
        Pop();
        ReduceCopy(info, AlignmentOf<T>());
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if (m_PushNext || m_Contexts.empty())
        {
            Push(sizeof(T), &data, AlignmentOf<T>());
            WriteBytes(&data, sizeof(T));
            Pop();
            return;
        }
        Align(alignof(T) - 1);
        WriteBytes(&data, sizeof(T));
    }

    // Blocks take at least 4-byte alignment, more when the record needs it.
    template<class T>
    static constexpr size_t AlignmentOf()
    {
        return alignof(T) > 4 ? alignof(T) : 4;
    }

private:
    BlobWriteContext& Top() { return m_Contexts.back(); }
    void WriteBytes(const void* data, size_t size);
    static size_t RoundUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

    dynamic_array<uint8_t>* m_Blob;
    int32_t m_TargetPlatform;
    bool m_PushNext = true;
    bool m_Reduce = false;
    bool m_Error = false;
    std::vector<BlobWriteContext> m_Contexts;
};
