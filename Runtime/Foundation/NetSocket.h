#pragma once
// The base of the engine's IPv4 socket layer: one descriptor, errors reported in one format, and
// sends that never raise SIGPIPE.
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

// Destination or source of a datagram, with per-call message flags.
struct SocketAddress
{
    sockaddr* address;
    socklen_t length;
    int flags;
};

class NetSocket
{
public:
    explicit NetSocket(int descriptor);
    NetSocket(int family, int type, int protocol);
    virtual ~NetSocket();
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    bool IsValid() const { return m_SocketHandle >= 0; }
    int GetSocketHandle() const { return m_SocketHandle; }

    bool SetReuseAddress(bool reuse);
    bool SetBlocking(bool blocking);
    // The same on a bare descriptor, without a message.
    static bool SetBlocking(int descriptor, bool blocking);

    // select on the descriptor: true when it is ready within timeoutMs.
    bool WaitForAvailableRecvData(int32_t timeoutMs);
    bool WaitForAvailableSendBuffer(int32_t timeoutMs);

    int SendTo(const void* data, size_t length, const SocketAddress* destination = nullptr);
    int RecvFrom(void* buffer, size_t length, SocketAddress* source = nullptr);

protected:
    int m_SocketHandle;
    int m_MessageFlags; // OR-ed into every send and receive
};

// result >= 0 clears the error number and is no failure; so is the ignored error number. Otherwise
// true, and with a context text the error is logged carrying the identifier.
bool CheckSocketError(int result, const char* context, int ignoredError = 0, int32_t identifier = 0);
int GetSocketErrorNumber();
void SetSocketErrorNumber(int error);
// The last error says "try again" (EAGAIN/EWOULDBLOCK or EINPROGRESS).
bool SocketWouldBlock();
// CRC-32 of the address then the port bytes, in network order; 0 for null.
int32_t SocketAddressIdentifier(const sockaddr_in* address);

// Non-blocking TCP connect. timeoutMs -1 returns as soon as connect did not fail (the connection
// may still be in progress). Returns the descriptor or -1.
int TcpConnect(const sockaddr_in* address, socklen_t length, int32_t timeoutMs, bool quiet, bool logFailure);
int TcpConnect(const char* ipv4, uint16_t port, int32_t timeoutMs, bool quiet, bool logFailure);
bool PollAsyncConnection(int descriptor, int32_t timeoutMs);
