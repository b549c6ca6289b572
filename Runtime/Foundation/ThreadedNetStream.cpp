/*
 * Runs a socket stream on two threads that move bytes between the socket and the inherited send
 * and receive buffers. Both loops start in the constructor and run while m_Connected holds;
 * Shutdown wakes them, and the destructor joins them.
 */
#include "Runtime/Foundation/ThreadedNetStream.h"

ThreadedNetStream::ThreadedNetStream(int descriptor, int32_t sendBufferSize, int32_t receiveBufferSize)
    : BufferedNetStream(descriptor, sendBufferSize, receiveBufferSize, false)
{
    m_Reader.SetName("KavraSocketReader");
    m_Writer.SetName("KavraSocketWriter");
    m_Reader.Run(&ThreadedNetStream::ReaderLoop, this, 0, -1);
    m_Writer.Run(&ThreadedNetStream::WriterLoop, this, 0, -1);
}

ThreadedNetStream::~ThreadedNetStream()
{
    Shutdown();
    // The loops use this object's buffers through a raw pointer, so both threads must end before
    // any member is destroyed.
    m_Reader.WaitForExit(true);
    m_Writer.WaitForExit(true);
}

bool ThreadedNetStream::Shutdown()
{
    bool ok = ShutdownSocket();
    m_PendingData.store(false, std::memory_order_release);
    // A thread asleep on a buffer cannot notice the closed socket, so without these releases the
    // joins could wait forever.
    m_SendBuffer.ReleaseWaits();
    m_ReceiveBuffer.ReleaseWaits();
    return ok;
}

void* ThreadedNetStream::ReaderLoop(void* userData)
{
    ThreadedNetStream* self = (ThreadedNetStream*)userData;
    while (self->m_Connected.load(std::memory_order_acquire))
    {
        // A full receive buffer waits for the consumer instead of spinning on a readable socket.
        if (self->WaitForAvailableRecvData(10))
            self->PumpReceive(true);
    }
    return nullptr;
}

void* ThreadedNetStream::WriterLoop(void* userData)
{
    ThreadedNetStream* self = (ThreadedNetStream*)userData;
    while (self->m_Connected.load(std::memory_order_acquire))
    {
        // Waiting for data first keeps the thread asleep while there is nothing to send, since an
        // idle socket is usually writable.
        if (!self->m_SendBuffer.WaitForData())
            break;
        if (self->WaitForAvailableSendBuffer(10))
            self->PumpSend(false);
    }
    return nullptr;
}
