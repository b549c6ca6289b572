/*
 * Builds the blob through a stack of open blocks, where Push appends zeroed space, WriteBytes
 * fills the innermost block and Pop returns to the enclosing one. WriteOffsetPtr stores the
 * distance to where the next Push will land, so the pointee must be pushed next, with the same
 * alignment. Contexts hold positions instead of addresses, so they survive the blob moving as it
 * grows. Once m_Error is set it stays set, and later pushes reserve nothing.
 */
#include "Runtime/Serialization/BlobWriter.h"

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// Offsets are stored as signed 32-bit distances: the blob stays below 2 GiB.
constexpr size_t kMaxBlobSize = 0x7FFFFFFF;
constexpr size_t kNullReduceInfo = 0xFFFFF;
}

// The blob is borrowed and must outlive the writer. Blocks go after any bytes it already holds.
BlobWriter::BlobWriter(dynamic_array<uint8_t>& blob, int32_t targetPlatform)
    : TransferBase(0), m_Blob(&blob), m_TargetPlatform(targetPlatform)
{
    m_Contexts.reserve(32);
}

void BlobWriter::Push(size_t size, const void* source, size_t alignment)
{
    // Cleared so that the fields of this block are written into it instead of opening blocks of
    // their own.
    m_PushNext = false;
    const size_t base = RoundUp(m_Blob->size(), alignment);
    // Checking base first keeps the subtraction from wrapping, and subtracting avoids overflow in
    // base + size.
    if (m_Error || base > kMaxBlobSize || size > kMaxBlobSize - base)
    {
        if (!m_Error)
            ErrorString("BlobWriter: blob would exceed the 2 GiB an offset pointer can span");
        // A zero-sized context is still pushed, so the caller's Pop stays balanced and non-empty
        // writes into it are refused.
        m_Error = true;
        m_Contexts.push_back({m_Blob->size(), 0, source, 0});
        return;
    }
    const size_t oldSize = m_Blob->size();
    m_Blob->resize_uninitialized(base + size);
    if (m_Blob->size() != base + size)
    {
        m_Error = true;
        m_Contexts.push_back({oldSize, 0, source, 0});
        return;
    }
    // Clears the alignment gap as well as the block, so padding is always zero. With 10 bytes
    // present, alignment 4 and size 8, base is 12 and bytes 10 to 19 are cleared.
    memset(m_Blob->data() + oldSize, 0, base + size - oldSize);
    m_Contexts.push_back({base, 0, source, size});
}

void BlobWriter::Pop()
{
    if (!m_Contexts.empty())
        m_Contexts.pop_back();
}

void BlobWriter::Align(size_t mask)
{
    if (m_Contexts.empty())
        return;
    BlobWriteContext& context = Top();
    // Rounds the position in the blob, not the offset in the block: base 4, offset 5 and mask 7
    // give position 16, hence offset 12.
    const size_t position = RoundUp(context.base + context.offset, mask + 1);
    context.offset = position - context.base;
}

void BlobWriter::WriteBytes(const void* data, size_t size)
{
    if (m_Contexts.empty())
        return;
    BlobWriteContext& context = Top();
    if (context.offset + size > context.size)
    {
        if (!m_Error)
            ErrorString("BlobWriter: a record wrote past the end of its block");
        m_Error = true;
        context.offset += size;
        return;
    }
    memcpy(m_Blob->data() + context.base + context.offset, data, size);
    context.offset += size;
}

void BlobWriter::WriteOffsetPtr(bool nonNull, BlobReduceInfo* info, size_t alignment)
{
    m_PushNext = nonNull;
    if (m_Contexts.empty())
        return;
    Align(alignof(OffsetPtr<uint8_t>) - 1);
    BlobWriteContext& context = Top();
    // Must round exactly as Push does. With a blob of 40 bytes and alignment 16 the target is 48,
    // so a pointer at 16 stores 32.
    const size_t target = RoundUp(m_Blob->size(), alignment);
    const size_t position = context.base + context.offset;
    // Both lie inside the blob, which stays below 2 GiB, so the distance fits the stored width.
    int32_t value = 0;
    if (nonNull && target >= position && target - position <= (size_t)INT32_MAX)
        value = (int32_t)(target - position);
    else if (nonNull)
    {
        ErrorString("BlobWriter: offset pointer distance does not fit in 32 bits");
        m_Error = true;
    }
    if (info != nullptr)
    {
        if (nonNull)
            *info = {position, target, m_Blob->size()};
        else
            *info = {kNullReduceInfo, kNullReduceInfo, kNullReduceInfo};
    }
    // The stored pointer: the 32-bit distance (native little-endian) then the resolved slot, left zero.
    uint8_t stored[sizeof(OffsetPtr<uint8_t>)] = {};
    static_assert(sizeof(OffsetPtr<uint8_t>) == sizeof(OffsetPtr<double>), "offset pointers share one layout");
    memcpy(stored, &value, sizeof(value));
    WriteBytes(stored, sizeof(stored));
}
