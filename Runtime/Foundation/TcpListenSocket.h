#pragma once
// A listening IPv4 TCP socket with address reuse.
#include "Runtime/Foundation/NetSocket.h"

class TcpListenSocket : public NetSocket
{
public:
    TcpListenSocket(int family = AF_INET, int type = SOCK_STREAM, int protocol = IPPROTO_TCP);

    bool StartListening(const sockaddr* address, socklen_t length, bool blocking);
    bool StartListening(const char* ipv4, uint16_t port, bool blocking);
    // On the any-address.
    bool StartListening(uint16_t port, bool blocking);
    bool IsListening() const { return m_Listening; }

    // A connected descriptor, or -1; nothing pending on a non-blocking listener is not logged.
    int Accept(sockaddr* address = nullptr, socklen_t* length = nullptr);
    // The bound port in host order, or -1.
    int GetPort() const;

private:
    bool m_Listening;
};
