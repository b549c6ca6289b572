#pragma once
// A buffered socket stream whose buffers are pumped by a reader thread ("KavraSocketReader") and
// a writer thread ("KavraSocketWriter"). The caller's thread produces the send buffer and consumes
// the receive buffer.
#include "Runtime/Foundation/BufferedNetStream.h"
#include "Runtime/Foundation/Thread.h"

class ThreadedNetStream : public BufferedNetStream
{
public:
    ThreadedNetStream(int descriptor, int32_t sendBufferSize, int32_t receiveBufferSize);
    ~ThreadedNetStream() override;

    bool Shutdown() override;
    bool Poll(int64_t timeoutMs) override { return IsConnected(); }

private:
    static void* ReaderLoop(void* userData);
    static void* WriterLoop(void* userData);

    Thread m_Reader;
    Thread m_Writer;
};
