/*
 * Wraps the POSIX socket calls, waits for readiness with select, and opens TCP connections on
 * non-blocking descriptors. Sends, receives and connects pass their result to CheckSocketError,
 * which turns a return value and errno into one yes-or-no answer and, if asked, a log entry. errno
 * is the state these functions share: a success clears it, a failure leaves its code there and
 * SocketWouldBlock reads it, so query it before another call on the same thread changes it.
 * TcpConnect returns a bare descriptor that its caller has to close or hand to an owning object.
 */
#include "Runtime/Foundation/NetSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <unistd.h>

#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"

// Takes over the descriptor: the destructor closes it, so the caller must not close it as well.
NetSocket::NetSocket(int descriptor)
    : m_SocketHandle(descriptor)
    , m_MessageFlags(0)
{
    // Linux has no per-socket SIGPIPE switch: every send carries MSG_NOSIGNAL instead.
}

NetSocket::NetSocket(int family, int type, int protocol)
    : m_SocketHandle(socket(family, type, protocol))
    , m_MessageFlags(0)
{
    // A failed socket() is only logged; the handle stays negative, IsValid reports that and the
    // destructor has nothing to close.
    CheckSocketError(m_SocketHandle, "unable to create socket");
}

NetSocket::~NetSocket()
{
    if (m_SocketHandle >= 0)
        close(m_SocketHandle);
    m_SocketHandle = -1;
}

bool NetSocket::SetReuseAddress(bool reuse)
{
    int value = reuse ? 1 : 0;
    if (CheckSocketError(setsockopt(m_SocketHandle, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)), "set reusable addr failed"))
        return false;
    if (CheckSocketError(setsockopt(m_SocketHandle, SOL_SOCKET, SO_REUSEPORT, &value, sizeof(value)), "set reusable port failed"))
        return false;
    return true;
}

bool NetSocket::SetBlocking(int descriptor, bool blocking)
{
    return fcntl(descriptor, F_SETFL, blocking ? 0 : O_NONBLOCK) != -1;
}

bool NetSocket::SetBlocking(bool blocking)
{
    if (SetBlocking(m_SocketHandle, blocking))
        return true;
    ErrorString("failed to set blocking mode");
    return false;
}

static bool WaitForDescriptor(int descriptor, int32_t timeoutMs, bool forWriting)
{
    // An fd_set has room for FD_SETSIZE descriptors; FD_SET with a number outside that range would
    // write outside the set.
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(descriptor, &set);
    if (timeoutMs < 0)
        timeoutMs = 0;
    timeval tv;
    // 1500 ms becomes 1 s and 500000 us; the remainder keeps tv_usec below one million.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    int ready = select(descriptor + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &tv);
    // One descriptor in one set can only count as 1; a timeout (0) and an error (-1) both come
    // back as false.
    return ready == 1;
}

bool NetSocket::WaitForAvailableRecvData(int32_t timeoutMs)
{
    return WaitForDescriptor(m_SocketHandle, timeoutMs, false);
}

bool NetSocket::WaitForAvailableSendBuffer(int32_t timeoutMs)
{
    return WaitForDescriptor(m_SocketHandle, timeoutMs, true);
}

int NetSocket::SendTo(const void* data, size_t length, const SocketAddress* destination)
{
    int flags = m_MessageFlags | MSG_NOSIGNAL | (destination ? destination->flags : 0);
    int result = (int)sendto(m_SocketHandle, data, length, flags,
                             destination ? destination->address : nullptr, destination ? destination->length : 0);
    // Nothing is logged without a context, but a success clears errno, so a later SocketWouldBlock
    // can't see a stale code.
    CheckSocketError(result, nullptr);
    return result;
}

int NetSocket::RecvFrom(void* buffer, size_t length, SocketAddress* source)
{
    int flags = m_MessageFlags | (source ? source->flags : 0);
    // recvfrom reads source->length as the room at source->address and overwrites it with the
    // sender's length, so set it again before each call.
    int result = (int)recvfrom(m_SocketHandle, buffer, length, flags,
                               source ? source->address : nullptr, source ? &source->length : nullptr);
    CheckSocketError(result, nullptr);
    return result;
}

bool CheckSocketError(int result, const char* context, int ignoredError, int32_t identifier)
{
    if (result >= 0)
    {
        errno = 0;
        return false;
    }
    int error = errno;
    // The ignored number stays in errno. TcpConnect ignores EINPROGRESS, the normal answer of a
    // non-blocking connect that has just started.
    if (ignoredError != 0 && error == ignoredError)
        return false;
    if (context != nullptr)
    {
        std::string message = FormatString("Socket: %s, error: %s(%d)", context, strerror(error), error);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, LogMode::Error, 0, identifier);
        // Formatting and logging may change errno, and callers still read it after this returns.
        errno = error;
    }
    return true;
}

int GetSocketErrorNumber()
{
    return errno;
}

void SetSocketErrorNumber(int error)
{
    errno = error;
}

bool SocketWouldBlock()
{
    int error = errno;
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

int32_t SocketAddressIdentifier(const sockaddr_in* address)
{
    if (address == nullptr)
        return 0;
    // Only address and port are hashed, so the same endpoint gives the same identifier whatever
    // the other fields hold.
    uint8_t bytes[6];
    memcpy(bytes, &address->sin_addr.s_addr, 4);
    memcpy(bytes + 4, &address->sin_port, 2);
    return (int32_t)Crc32Finish(Crc32Update(Crc32Init(), bytes, sizeof(bytes)));
}

bool PollAsyncConnection(int descriptor, int32_t timeoutMs)
{
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    fd_set writeSet, errorSet;
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    FD_SET(descriptor, &writeSet);
    FD_SET(descriptor, &errorSet);
    timeval tv;
    if (timeoutMs <= 0)
    {
        tv.tv_sec = 0;
        tv.tv_usec = 10;
    }
    else
    {
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    int ready = select(descriptor + 1, nullptr, &writeSet, &errorSet, &tv);
    if (ready == 0)
    {
        // A select timeout sets no error itself; this code makes SocketWouldBlock report that the
        // connection is still pending.
        errno = EINPROGRESS;
        return false;
    }
    // select counts a descriptor once for each set it is ready in, so 2 means writable and in the
    // error set together; SO_ERROR then decides.
    if (ready != 1 && !(ready == 2 && FD_ISSET(descriptor, &writeSet)))
        return false;
    // Writable only says that the attempt has ended. SO_ERROR tells how: 0 for connected,
    // otherwise the reason, which is passed on in errno.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return false;
    errno = error;
    return error == 0;
}

int TcpConnect(const sockaddr_in* address, socklen_t length, int32_t timeoutMs, bool quiet, bool logFailure)
{
    int32_t identifier = SocketAddressIdentifier(address);
    int descriptor = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (CheckSocketError(descriptor, quiet ? nullptr : "failed to create socket", 0, identifier))
        return -1;
    if (!NetSocket::SetBlocking(descriptor, false))
    {
        if (!quiet)
            LogMessage("unable to set blocking mode", 0, __FILE__, __LINE__, LogMode::Error, 0, identifier);
        close(descriptor);
        return -1;
    }
    bool logIt = !quiet && logFailure;
    int result = connect(descriptor, (const sockaddr*)address, length);
    bool failed = CheckSocketError(result, logIt ? "connect failed" : nullptr, EINPROGRESS, identifier);
    if (!failed && timeoutMs != -1)
    {
        if (!PollAsyncConnection(descriptor, timeoutMs))
        {
            failed = true;
            // The -1 forces the failure path, which logs the errno left by PollAsyncConnection.
            if (logIt)
                CheckSocketError(-1, "connect failed", 0, identifier);
        }
    }
    if (failed)
    {
        // close can overwrite errno, so the connection's error is carried across it for the
        // caller.
        int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    // Failures logged above carry this identifier, so a later success for the same endpoint
    // withdraws them; with timeoutMs -1 that happens even while the connection is pending.
    RemoveLogEntriesWithIdentifier(identifier);
    return descriptor;
}

int TcpConnect(const char* ipv4, uint16_t port, int32_t timeoutMs, bool quiet, bool logFailure)
{
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    // inet_addr already returns network byte order, while the port still needs htons.
    address.sin_addr.s_addr = inet_addr(ipv4 ? ipv4 : "");
    address.sin_port = htons(port);
    return TcpConnect(&address, sizeof(address), timeoutMs, quiet, logFailure);
}
