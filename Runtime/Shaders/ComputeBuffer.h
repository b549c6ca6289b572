#pragma once
// A block of device memory of count elements of stride bytes that scripts fill, read back and bind
// to compute kernels. The script class of the same name owns the record through a pointer; it is no
// engine object. Every live record is in one list, so that all device buffers can be released
// before the graphics device is torn down and made again after it is re-created.
#include <cstddef>
#include <cstdint>

class ComputeBuffer
{
public:
    // Links the record into the list and makes its device buffer.
    ComputeBuffer(int32_t count, int32_t stride, int32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // A new handle and device buffer; the contents are undefined.
    void Recreate();
    // Destroys the device buffer and gives the handle back; the handle becomes 0.
    void Release();

    // Whole elements only, at most count x stride bytes; nothing for a null pointer, a length of 0
    // or no device buffer.
    void SetData(const void* source, size_t byteLength);
    void GetData(void* destination, size_t byteLength);
    // The bytes SetData and GetData move for a length.
    size_t GetTransferSize(size_t byteLength) const;

    // The device copies the source's count into the destination when both have device buffers and
    // the source is of the kinds with a count (type bits 2 or 4).
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    // Release / Recreate for every live record, oldest first: around a device re-creation.
    static void ReleaseAll();
    static void RecreateAll();
    static int GetLiveCount();

    int32_t GetCount() const { return m_Count; }
    int32_t GetStride() const { return m_Stride; }
    int32_t GetType() const { return m_Type; }
    int32_t GetHandle() const { return m_Handle; }

    // The list link: circular, with a static head; new records go in front of the head (the back).
    struct Link
    {
        Link* previous;
        Link* next;
        ComputeBuffer* owner;
    };

private:
    int32_t m_Count;
    int32_t m_Stride;
    int32_t m_Type;
    int32_t m_Handle = 0;
    Link m_Link;
};
