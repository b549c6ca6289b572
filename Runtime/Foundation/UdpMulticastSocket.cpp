/*
 * Wraps a UDP socket around one IPv4 group address that sending, joining and leaving all share.
 * Initialize must come first because it stores that address; Join then binds the port and enters
 * the group, which receiving the group's traffic needs.
 */
#include "Runtime/Foundation/UdpMulticastSocket.h"

#include <arpa/inet.h>
#include <cstring>

UdpMulticastSocket::UdpMulticastSocket()
    : NetSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
    , m_Bound(false)
{
    memset(&m_GroupAddress, 0, sizeof(m_GroupAddress));
    if (IsValid())
        SetReuseAddress(true);
}

bool UdpMulticastSocket::Initialize(const char* groupIPv4, uint16_t port, bool blocking)
{
    // A failure here leaves the previously stored group address untouched.
    if (!SetBlocking(blocking))
        return false;
    memset(&m_GroupAddress, 0, sizeof(m_GroupAddress));
    m_GroupAddress.sin_family = AF_INET;
    m_GroupAddress.sin_port = htons(port);
    m_GroupAddress.sin_addr.s_addr = inet_addr(groupIPv4 ? groupIPv4 : "");
    return true;
}

bool UdpMulticastSocket::Join()
{
    // A socket can be bound only once, so m_Bound lets Join run again after Disband and just renew
    // the membership. A failed bind leaves it false, and the next Join retries.
    if (!m_Bound)
    {
        sockaddr_in any;
        memset(&any, 0, sizeof(any));
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        // The port is already in network byte order, so it is copied without htons.
        any.sin_port = m_GroupAddress.sin_port;
        if (CheckSocketError(bind(m_SocketHandle, (const sockaddr*)&any, sizeof(any)), "bind failed"))
            return false;
        m_Bound = true;
    }
    ip_mreq request;
    request.imr_multiaddr = m_GroupAddress.sin_addr;
    // INADDR_ANY leaves the choice of network interface to the system.
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckSocketError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)), "unable to join multicast group");
}

bool UdpMulticastSocket::Disband()
{
    // Only the membership is dropped; the socket stays bound to its port.
    ip_mreq request;
    request.imr_multiaddr = m_GroupAddress.sin_addr;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckSocketError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request)), "unable to disband multicast group");
}

bool UdpMulticastSocket::SetTTL(uint8_t ttl)
{
    return !CheckSocketError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)), "failed to set TTL");
}

bool UdpMulticastSocket::SetLoop(bool loop)
{
    int value = loop ? 1 : 0;
    return !CheckSocketError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof(value)), "failed to set loop mode");
}

bool UdpMulticastSocket::SetBroadcast(bool broadcast)
{
    int value = broadcast ? 1 : 0;
    return !CheckSocketError(setsockopt(m_SocketHandle, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)), "failed to set broadcast mode");
}

int UdpMulticastSocket::Send(const void* data, size_t length)
{
    // Sending needs the stored address but no membership, so it works without Join.
    SocketAddress destination = {(sockaddr*)&m_GroupAddress, sizeof(m_GroupAddress), 0};
    return SendTo(data, length, &destination);
}

int UdpMulticastSocket::Recv(void* buffer, size_t length, SocketAddress* source)
{
    return RecvFrom(buffer, length, source);
}
