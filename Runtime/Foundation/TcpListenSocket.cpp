/*
 * Binds a socket to an address, listens on it and hands out accepted connections as plain
 * descriptors. The two IPv4 overloads only build a sockaddr_in and pass it to the general
 * StartListening, which has to succeed before Accept can deliver anything.
 */
#include "Runtime/Foundation/TcpListenSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"

TcpListenSocket::TcpListenSocket(int family, int type, int protocol)
    : NetSocket(family, type, protocol)
    , m_Listening(false)
{
    // Done at construction because address reuse has to be set before bind to affect it.
    if (IsValid())
        SetReuseAddress(true);
}

bool TcpListenSocket::StartListening(const sockaddr* address, socklen_t length, bool blocking)
{
    if (m_Listening)
    {
        ErrorString("already listening");
        return false;
    }
    if (!IsValid() || !SetBlocking(blocking))
        return false;
    if (CheckSocketError(bind(m_SocketHandle, address, length), "bind failed"))
        return false;
    if (CheckSocketError(listen(m_SocketHandle, 5), "listen failed"))
        return false;
    // Set only after both bind and listen succeed; from then on another StartListening is refused.
    m_Listening = true;
    return true;
}

bool TcpListenSocket::StartListening(const char* ipv4, uint16_t port, bool blocking)
{
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(ipv4 ? ipv4 : "");
    address.sin_port = htons(port);
    return StartListening((const sockaddr*)&address, sizeof(address), blocking);
}

bool TcpListenSocket::StartListening(uint16_t port, bool blocking)
{
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    // INADDR_ANY listens on all local IPv4 interfaces. With port 0 the system picks a free port,
    // which GetPort then reports.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return StartListening((const sockaddr*)&address, sizeof(address), blocking);
}

int TcpListenSocket::Accept(sockaddr* address, socklen_t* length)
{
    int descriptor = accept(m_SocketHandle, address, length);
    if (descriptor < 0)
    {
        // Nothing pending on a non-blocking listener is not an error worth a message.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            CheckSocketError(-1, "accept failed");
        // The caller gets -1 for an empty queue and for a real failure alike; only the latter is
        // reported.
        return -1;
    }
    CheckSocketError(descriptor, nullptr);
    // No copy is kept here, so closing the descriptor is up to the caller.
    return descriptor;
}

int TcpListenSocket::GetPort() const
{
    sockaddr_in address;
    socklen_t length = sizeof(address);
    if (getsockname(m_SocketHandle, (sockaddr*)&address, &length) != 0 || address.sin_family != AF_INET)
        return -1;
    return ntohs(address.sin_port);
}
