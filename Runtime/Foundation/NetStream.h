#pragma once
// A byte stream over a connected socket. Every call goes straight to the socket; the buffered and
// threaded kinds derive from it.
#include <atomic>

#include "Runtime/Foundation/NetSocket.h"

class NetStream : public NetSocket
{
public:
    NetStream(int descriptor, bool blocking);
    ~NetStream() override;

    virtual int Send(const void* data, size_t length);
    virtual int Recv(void* buffer, size_t length);
    virtual bool IsBlocking() const { return m_Blocking; }
    virtual bool IsConnected() const { return m_Connected.load(std::memory_order_acquire); }
    virtual bool WouldBlock() const { return SocketWouldBlock(); }
    virtual bool Shutdown();
    virtual bool CanSendNonBlocking(size_t length) { return true; }
    virtual bool Poll(int64_t timeoutMs) { return false; }

    // Sends everything, polling 1 ms whenever the stream would block.
    bool SendAll(const void* data, size_t length);
    // Receives exactly length bytes; false when the stream closes first.
    bool RecvAll(void* buffer, size_t length);

protected:
    virtual void OnSocketError();
    // The socket part of Shutdown: shutdown both directions once, mark the stream not connected.
    bool ShutdownSocket();

    bool m_Blocking;
    std::atomic<bool> m_Connected;
    std::atomic<bool> m_PendingData; // used by the buffered kinds
};
