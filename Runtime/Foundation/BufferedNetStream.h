#pragma once
// A socket stream with a send and a receive buffer that grow on demand; Poll pumps both between
// the buffers and the socket. Driven from one thread at a time.
#include "Runtime/Foundation/GrowingRingBuffer.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/NetStream.h"

class BufferedNetStream : public NetStream
{
public:
    BufferedNetStream(int descriptor, int32_t sendBufferSize, int32_t receiveBufferSize, bool blocking);
    BufferedNetStream(int descriptor, int32_t sendBufferSize, int32_t receiveBufferSize);
    ~BufferedNetStream() override;

    // Copies what fits into the send buffer; -1 when not connected.
    int Send(const void* data, size_t length) override;
    // Copies out of the receive buffer; -1 while more may come, 0 at the end of the stream.
    int Recv(void* buffer, size_t length) override;
    bool IsBlocking() const override { return false; }
    bool IsConnected() const override;
    bool WouldBlock() const override { return IsConnected(); }
    bool Shutdown() override;
    bool CanSendNonBlocking(size_t length) override;
    // Moves data between the buffers and the socket for up to timeoutMs; returns IsConnected.
    bool Poll(int64_t timeoutMs) override;

    const GrowingRingBuffer& GetSendBuffer() const { return m_SendBuffer; }
    const GrowingRingBuffer& GetReceiveBuffer() const { return m_ReceiveBuffer; }

protected:
    void OnSocketError() override;
    // One socket receive into the receive buffer; true when bytes arrived. waitForSpace makes a
    // full buffer block until the consumer reads or the stream shuts down.
    bool PumpReceive(bool waitForSpace);
    // One socket send out of the send buffer; true when the send went through.
    bool PumpSend(bool waitForData);
    // Shuts the socket and ends every buffer wait, keeping received data readable.
    void ShutdownAndReleaseWaits();

    GrowingRingBuffer m_SendBuffer;
    GrowingRingBuffer m_ReceiveBuffer;
    Mutex m_PumpMutex;
};
