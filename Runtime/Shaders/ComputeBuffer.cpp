/*
 * Ties each ComputeBuffer record to a device buffer and threads all records on one circular list.
 * The constructor links and creates, the destructor releases and unlinks, and ReleaseAll and
 * RecreateAll walk the list around a device re-creation. A handle of 0 means no device buffer, and
 * data transfers and count copies then do nothing.
 */
#include "Runtime/Shaders/ComputeBuffer.h"

#include "Runtime/Gfx/GfxDevice.h"

namespace
{
// The head of the circular list; the list is dissolved at exit without touching the records.
ComputeBuffer::Link s_Head = {&s_Head, &s_Head, nullptr};

template<class Operation>
void ForEachBuffer(Operation operation)
{
    for (ComputeBuffer::Link* link = s_Head.next; link != &s_Head;)
    {
        // Read before the operation runs, so the walk would survive an operation that unlinks its
        // own record.
        ComputeBuffer::Link* next = link->next;
        operation(*link->owner);
        link = next;
    }
}

constexpr int32_t kCountedBufferTypes = 2 | 4;
} // namespace

ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride, int32_t type)
    : m_Count(count), m_Stride(stride), m_Type(type)
{
    m_Link.owner = this;
    m_Link.next = &s_Head;
    m_Link.previous = s_Head.previous;
    s_Head.previous->next = &m_Link;
    s_Head.previous = &m_Link;
    Recreate();
}

ComputeBuffer::~ComputeBuffer()
{
    Release();
    m_Link.previous->next = m_Link.next;
    m_Link.next->previous = m_Link.previous;
}

void ComputeBuffer::Recreate()
{
    GfxDevice& device = GetGfxDevice();
    // Overwrites m_Handle without freeing it, so a live buffer has to go through Release first.
    m_Handle = device.CreateComputeBufferID();
    // Negative sizes from a script reach the device as 0, never as huge unsigned values.
    device.CreateComputeBuffer(m_Handle, m_Count > 0 ? (size_t)m_Count : 0, m_Stride > 0 ? (size_t)m_Stride : 0,
                               (uint32_t)m_Type);
}

void ComputeBuffer::Release()
{
    // Makes a second call harmless, such as the destructor running after ReleaseAll.
    if (m_Handle == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.DestroyComputeBuffer(m_Handle);
    device.FreeComputeBufferID(m_Handle);
    m_Handle = 0;
}

size_t ComputeBuffer::GetTransferSize(size_t byteLength) const
{
    // Also keeps a stride of 0 away from the remainder below.
    if (m_Stride <= 0 || m_Count <= 0)
        return 0;
    const size_t stride = (size_t)m_Stride;
    const size_t whole = (size_t)m_Count * stride;
    const size_t size = whole < byteLength ? whole : byteLength;
    // With 10 elements of 12 bytes and a length of 50, the smaller size is 50 and the remainder 2,
    // so 48 bytes move.
    return size - size % stride;
}

void ComputeBuffer::SetData(const void* source, size_t byteLength)
{
    if (source == nullptr || byteLength == 0 || m_Handle == 0)
        return;
    GetGfxDevice().SetComputeBufferData(m_Handle, source, GetTransferSize(byteLength));
}

void ComputeBuffer::GetData(void* destination, size_t byteLength)
{
    if (destination == nullptr || byteLength == 0 || m_Handle == 0)
        return;
    GetGfxDevice().GetComputeBufferData(m_Handle, destination, GetTransferSize(byteLength));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_Handle == 0 || destination->m_Handle == 0)
        return;
    if ((source->m_Type & kCountedBufferTypes) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_Handle, destination->m_Handle, destinationOffset);
}

void ComputeBuffer::ReleaseAll()
{
    ForEachBuffer([](ComputeBuffer& buffer) { buffer.Release(); });
}

// Meant to follow ReleaseAll, as each record takes a new handle in place of its old one.
void ComputeBuffer::RecreateAll()
{
    ForEachBuffer([](ComputeBuffer& buffer) { buffer.Recreate(); });
}

int ComputeBuffer::GetLiveCount()
{
    int count = 0;
    ForEachBuffer([&](ComputeBuffer&) { ++count; });
    return count;
}
