/*
 * Decouples callers from the socket: Send and Recv only copy to and from the ring buffers, while
 * Poll runs the pumps that do the socket calls. A pump that meets a socket error or the peer's
 * close goes through OnSocketError, which records whether unread data remains and then shuts the
 * stream down. That record, m_PendingData, lets Recv and IsConnected keep serving the leftover
 * bytes after the connection is gone.
 */
#include "Runtime/Foundation/BufferedNetStream.h"

#include "Runtime/Foundation/TimeHelper.h"

#include <algorithm>
#include <cstring>

BufferedNetStream::BufferedNetStream(int descriptor, int32_t sendBufferSize, int32_t receiveBufferSize, bool blocking)
    : NetStream(descriptor, blocking)
{
    m_PendingData.store(false);
    m_SendBuffer.Initialize(kMemNetwork, sendBufferSize);
    m_ReceiveBuffer.Initialize(kMemNetwork, receiveBufferSize);
}

BufferedNetStream::BufferedNetStream(int descriptor, int32_t sendBufferSize, int32_t receiveBufferSize)
    : BufferedNetStream(descriptor, sendBufferSize, receiveBufferSize, false)
{
}

BufferedNetStream::~BufferedNetStream()
{
    m_SendBuffer.Cleanup();
    m_ReceiveBuffer.Cleanup();
}

int BufferedNetStream::Send(const void* data, size_t length)
{
    if (!m_Connected.load(std::memory_order_acquire))
        return -1;
    const uint8_t* src = (const uint8_t*)data;
    size_t total = 0;
    while (total < length)
    {
        // WritePointer reports how much it can take at this position, so the copy repeats until
        // all bytes are placed or no room is offered. The result can therefore be short, or 0 when
        // the buffer is full.
        uint32_t available = 0;
        void* dest = m_SendBuffer.WritePointer(available);
        uint32_t n = (uint32_t)std::min<size_t>(available, length - total);
        if (n == 0)
            break;
        memcpy(dest, src + total, n);
        m_SendBuffer.WriteCommit(n);
        total += n;
    }
    return (int)total;
}

int BufferedNetStream::Recv(void* buffer, size_t length)
{
    // A disconnected stream is still read while the pending flag is set.
    if (!m_Connected.load(std::memory_order_acquire) && !m_PendingData.load(std::memory_order_acquire))
        return 0;
    uint8_t* dest = (uint8_t*)buffer;
    size_t total = 0;
    while (total < length)
    {
        uint32_t available = 0;
        const void* src = m_ReceiveBuffer.ReadPointer(available);
        uint32_t n = (uint32_t)std::min<size_t>(available, length - total);
        if (n == 0)
            break;
        memcpy(dest + total, src, n);
        m_ReceiveBuffer.ReadCommit(n);
        total += n;
    }
    if (total > 0)
        return (int)total;
    if (length == 0)
        return 0;
    // Nothing was copied. Without pending data this means "try later" (-1) on a live connection
    // and end of stream (0) on a closed one.
    if (!m_PendingData.load(std::memory_order_acquire))
        return m_Connected.load(std::memory_order_acquire) ? -1 : 0;
    // The data left over from a lost connection has been drained, so the stream ends here.
    Shutdown();
    return 0;
}

bool BufferedNetStream::IsConnected() const
{
    return m_Connected.load(std::memory_order_acquire) ||
           (m_PendingData.load(std::memory_order_acquire) && !m_ReceiveBuffer.IsEmpty());
}

bool BufferedNetStream::CanSendNonBlocking(size_t length)
{
    // Measured against the maximum size because the buffer grows on demand. The signed 64-bit
    // subtraction goes negative instead of wrapping.
    int64_t room = (int64_t)m_SendBuffer.GetMaximumSize() - m_SendBuffer.GetUsedSize();
    return room >= (int64_t)length;
}

void BufferedNetStream::ShutdownAndReleaseWaits()
{
    ShutdownSocket();
    m_SendBuffer.ReleaseWaits();
    m_ReceiveBuffer.ReleaseWaits();
}

bool BufferedNetStream::Shutdown()
{
    bool ok = ShutdownSocket();
    m_SendBuffer.ReleaseWaits();
    m_ReceiveBuffer.ReleaseWaits();
    return ok;
}

void BufferedNetStream::OnSocketError()
{
    // Data already received stays readable until drained.
    m_PendingData.store(!m_ReceiveBuffer.IsEmpty(), std::memory_order_release);
    // Comes after the flag is stored, so a reader that sees the stream disconnected already finds
    // the pending state.
    ShutdownAndReleaseWaits();
}

bool BufferedNetStream::PumpReceive(bool waitForSpace)
{
    if (m_ReceiveBuffer.IsFull())
    {
        if (!waitForSpace || !m_ReceiveBuffer.WaitForSpace())
            return false;
    }
    uint32_t available = 0;
    void* dest = m_ReceiveBuffer.WritePointer(available);
    if (available == 0)
        return false;
    int received = (int)recv(m_SocketHandle, dest, available, m_MessageFlags);
    bool failed = CheckSocketError(received, nullptr);
    // With a non-empty destination, 0 means the peer closed its side. A would-block result is no
    // error and leaves the stream up.
    if (received == 0 || (failed && !SocketWouldBlock()))
    {
        OnSocketError();
        return false;
    }
    if (received < 0)
        return false;
    m_ReceiveBuffer.WriteCommit((uint32_t)received);
    return true;
}

bool BufferedNetStream::PumpSend(bool waitForData)
{
    if (m_SendBuffer.IsEmpty())
    {
        if (!waitForData || !m_SendBuffer.WaitForData())
            return false;
    }
    uint32_t available = 0;
    const void* src = m_SendBuffer.ReadPointer(available);
    if (available == 0)
        return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // by default end the process.
    int sent = (int)send(m_SocketHandle, src, available, m_MessageFlags | MSG_NOSIGNAL);
    bool failed = CheckSocketError(sent, nullptr);
    if (failed)
    {
        if (!SocketWouldBlock())
            OnSocketError();
        return false;
    }
    // Only what the socket accepted is released: if 1000 bytes were offered and 600 taken, the
    // other 400 stay for the next pass.
    m_SendBuffer.ReadCommit((uint32_t)sent);
    return true;
}

bool BufferedNetStream::Poll(int64_t timeoutMs)
{
    if (!m_Connected.load(std::memory_order_acquire))
        return false;
    MutexAutoLock lock(m_PumpMutex);
    uint64_t start = GetAbsoluteTime();
    // Milliseconds to nanoseconds: 5 becomes 5,000,000. Zero or a negative timeout gives 0, which
    // ends the loop after its first pass.
    uint64_t limit = timeoutMs > 0 ? (uint64_t)timeoutMs * 1000000ull : 0;
    // At least one pass, so a zero timeout still moves what can move without waiting.
    for (;;)
    {
        bool sent = PumpSend(m_Blocking);
        bool received = PumpReceive(m_Blocking);
        // Stops early once neither direction moved anything, rather than spinning until the limit.
        if (!m_Connected.load(std::memory_order_acquire) || !(sent || received))
            break;
        if (AbsoluteTimeToNanoseconds(AbsoluteTimeDifference(GetAbsoluteTime(), start)) >= limit)
            break;
    }
    return m_Connected.load(std::memory_order_acquire);
}
