/*
 * Moves bytes over a connected socket and shuts the stream down once a call fails for good. Send
 * and Recv make one system call each; SendAll and RecvAll loop over them through virtual calls, so
 * a derived stream's Send, Recv, WouldBlock and Poll take effect there. Hard errors go through
 * OnSocketError and Shutdown to ShutdownSocket, which clears m_Connected, while the descriptor
 * stays open until the base destructor closes it.
 */
#include "Runtime/Foundation/NetStream.h"

#include <cerrno>

#include "Runtime/Foundation/LogAssert.h"

NetStream::NetStream(int descriptor, bool blocking)
    : NetSocket(descriptor)
    , m_Blocking(blocking)
    , m_Connected(true)
    , m_PendingData(false)
{
    if (!SetBlocking(blocking))
    {
        ErrorString("Unable to set blocking mode for socket stream, shutting down socket!");
        ShutdownSocket();
    }
}

NetStream::~NetStream()
{
}

int NetStream::Send(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    int result = (int)send(m_SocketHandle, data, length, m_MessageFlags | MSG_NOSIGNAL);
    if (CheckSocketError(result, nullptr) && !SocketWouldBlock())
        OnSocketError();
    return result;
}

int NetStream::Recv(void* buffer, size_t length)
{
    // A request for nothing must return early, because a 0 from recv is taken below as the peer's
    // close.
    if (length == 0)
        return 0;
    int result = (int)recv(m_SocketHandle, buffer, length, m_MessageFlags);
    bool failed = CheckSocketError(result, nullptr);
    if (result == 0 || (failed && !SocketWouldBlock()))
        OnSocketError();
    return result;
}

bool NetStream::ShutdownSocket()
{
    bool expected = true;
    // The exchange lets only the first caller reach shutdown(), even across threads; later callers
    // get true at once.
    if (!m_Connected.compare_exchange_strong(expected, false))
        return true;
    return !CheckSocketError(shutdown(m_SocketHandle, SHUT_RDWR), "failed to shutdown stream", ENOTCONN);
}

bool NetStream::Shutdown()
{
    return ShutdownSocket();
}

void NetStream::OnSocketError()
{
    Shutdown();
}

bool NetStream::SendAll(const void* data, size_t length)
{
    const char* cursor = (const char*)data;
    while (length > 0)
    {
        int sent = Send(cursor, length);
        while (sent <= 0 && WouldBlock())
        {
            // Poll in this class returns false, so a plain stream gives up at the first
            // would-block; a derived Poll decides whether to retry.
            if (!Poll(1))
                return false;
            sent = Send(cursor, length);
        }
        if (sent <= 0)
            return false;
        cursor += sent;
        length -= (size_t)sent;
    }
    return true;
}

bool NetStream::RecvAll(void* buffer, size_t length)
{
    char* cursor = (char*)buffer;
    while (length > 0)
    {
        int received = Recv(cursor, length);
        while (received < 0 && WouldBlock())
        {
            if (!Poll(1))
                return false;
            received = Recv(cursor, length);
        }
        // On false, bytes from earlier rounds stay in buffer, but the caller isn't told how many.
        if (received <= 0)
            return false;
        cursor += received;
        length -= (size_t)received;
    }
    return true;
}
