#pragma once
// A UDP socket that sends to and receives from one IPv4 multicast group.
#include "Runtime/Foundation/NetSocket.h"

class UdpMulticastSocket : public NetSocket
{
public:
    UdpMulticastSocket();

    bool Initialize(const char* groupIPv4, uint16_t port, bool blocking);
    bool Join();
    bool Disband();
    bool SetTTL(uint8_t ttl);
    bool SetLoop(bool loop);
    bool SetBroadcast(bool broadcast);

    int Send(const void* data, size_t length);
    int Recv(void* buffer, size_t length, SocketAddress* source = nullptr);

private:
    bool m_Bound;
    sockaddr_in m_GroupAddress;
};
