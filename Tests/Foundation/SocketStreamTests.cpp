/*
 * Checks the layers that carry a byte stream: a ring buffer that grows on demand, a plain stream
 * over a descriptor, a buffered stream moved along by Poll, and one with its own reader and writer
 * threads. The stream tests start from a connected loopback pair and hand its two descriptors to
 * the streams. Known byte patterns go in at one end and are compared at the other, so lost,
 * repeated or misplaced data shows. Loops that poll have a deadline, so a stalled connection ends
 * in a failed check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/BufferedNetStream.h"
#include "Runtime/Foundation/GrowingRingBuffer.h"
#include "Runtime/Foundation/NetStream.h"
#include "Runtime/Foundation/TcpListenSocket.h"
#include "Runtime/Foundation/ThreadedNetStream.h"

namespace
{
// A connected pair of descriptors over 127.0.0.1.
struct LoopbackPair
{
    // Stays -1 when a step of the constructor fails, which Valid reports. The pair has no
    // destructor and doesn't close the descriptors; that is left to the streams that take them
    // over.
    int client = -1;
    int server = -1;

    LoopbackPair()
    {
        TcpListenSocket listener;
        // Port 0 lets the system pick a free port, which GetPort then reports for the connect
        // below. The listener closes at the end of the constructor, but the accepted connection
        // lives on.
        if (!listener.StartListening("127.0.0.1", 0, false))
            return;
        client = TcpConnect("127.0.0.1", (uint16_t)listener.GetPort(), 2000, false, true);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (server < 0 && std::chrono::steady_clock::now() < deadline)
        {
            // Accept returns -1 at once when nothing is pending, so it is tried again until the
            // deadline.
            server = listener.Accept();
            if (server < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool Valid() const { return client >= 0 && server >= 0; }
};

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    // i * 13 alone repeats every 256 bytes. The shifted part adds 1 every 512 bytes, so byte 512
    // is 1 where byte 0 is 0, and data that slipped by a whole block is noticed.
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i * 13 + (i >> 9));
    return v;
}
}

TEST(GrowingRingBuffer, CapacityDoublesUpToTheMaximumAndShrinksWhenDrained)
{
    GrowingRingBuffer buffer;
    buffer.Initialize(kMemNetwork, 8192);
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    std::vector<uint8_t> data = Pattern(10000);
    size_t written = 0;
    std::vector<uint32_t> capacities;
    for (;;)
    {
        uint32_t available = 0;
        // Sets available to the space that can be written in one piece, which may be less than
        // what is free in total. The 10000 bytes exceed the maximum of 8192, so the loop ends
        // because the buffer is full, not because the data ran out.
        void* dest = buffer.WritePointer(available);
        if (available == 0)
            break;
        uint32_t n = std::min<uint32_t>(available, (uint32_t)(data.size() - written));
        memcpy(dest, data.data() + written, n);
        buffer.WriteCommit(n);
        written += n;
        capacities.push_back(buffer.GetCapacity());
    }
    EXPECT_EQ(written, 8192u);
    EXPECT_EQ(capacities.front(), 2048u);
    EXPECT_EQ(capacities[1], 4096u);
    EXPECT_EQ(buffer.GetCapacity(), 8192u);
    EXPECT_TRUE(buffer.IsFull());

    std::vector<uint8_t> out;
    for (;;)
    {
        uint32_t available = 0;
        const uint8_t* src = (const uint8_t*)buffer.ReadPointer(available);
        if (available == 0)
            break;
        out.insert(out.end(), src, src + available);
        buffer.ReadCommit(available);
    }
    EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + 8192));
    EXPECT_TRUE(buffer.IsEmpty());
    // The last doubling, from 4096 to 8192, added 4096, and that is the capacity left after
    // draining.
    EXPECT_EQ(buffer.GetCapacity(), 4096u); // only the last block is kept
}

TEST(GrowingRingBuffer, WaitsEndWhenTheOtherSideMovesOrTheWaitsAreReleased)
{
    GrowingRingBuffer buffer;
    buffer.Initialize(kMemNetwork, 64);
    // The waiting threads record their answers; the checks run here, after the joins.
    bool gotData = false;
    std::thread consumer([&] { gotData = buffer.WaitForData(); });
    // Lets the consumer get into its wait first. The result doesn't depend on it, since data
    // written earlier would still be there.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    uint32_t available = 0;
    void* dest = buffer.WritePointer(available);
    // No ASSERT may come before the join: it would return from the test and destroy a joinable
    // std::thread, which terminates the program.
    if (available >= 1)
    {
        memset(dest, 1, 1);
        buffer.WriteCommit(1);
    }
    else
        buffer.ReleaseWaits(); // nothing to write: the consumer must not wait forever
    consumer.join();
    ASSERT_GE(available, 1u);
    EXPECT_TRUE(gotData);

    // Fill to the maximum, then a producer waiting for space is released by the shutdown.
    while (!buffer.IsFull())
    {
        dest = buffer.WritePointer(available);
        ASSERT_GE(available, 1u);
        // Commits bytes that were never filled in, as only the fill level matters here.
        buffer.WriteCommit(available);
    }
    // Starts as true, so the false checked below must come from the wait itself.
    bool gotSpace = true;
    std::thread waiter([&] { gotSpace = buffer.WaitForSpace(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    buffer.ReleaseWaits();
    waiter.join();
    EXPECT_FALSE(gotSpace);
    // The release is lasting: a later wait for space on the full buffer returns at once too.
    EXPECT_FALSE(buffer.WaitForSpace());
    EXPECT_TRUE(buffer.WaitForData()); // data is there: no wait at all
    EXPECT_FALSE(GrowingRingBuffer().WaitForData()); // never initialised
}

// Many short hand-overs between a producer and a consumer thread that both sleep.
TEST(GrowingRingBuffer, ProducerAndConsumerThreadsLoseNoWakeUp)
{
    GrowingRingBuffer buffer;
    buffer.Initialize(kMemNetwork, 3000);
    const size_t kTotal = 400000;
    uint64_t sumIn = 0, sumOut = 0;
    std::thread consumer([&] {
        size_t got = 0;
        while (got < kTotal)
        {
            if (!buffer.WaitForData())
                break;
            uint32_t available = 0;
            const uint8_t* src = (const uint8_t*)buffer.ReadPointer(available);
            for (uint32_t i = 0; i < available; ++i)
                sumOut += src[i];
            // Must follow the loop that reads the bytes, because committing gives their space back
            // to the producer.
            buffer.ReadCommit(available);
            got += available;
        }
    });
    size_t sent = 0;
    uint8_t value = 0;
    while (sent < kTotal)
    {
        if (!buffer.WaitForSpace())
            break;
        uint32_t available = 0;
        uint8_t* dest = (uint8_t*)buffer.WritePointer(available);
        // At most 97 bytes at a time. That doesn't divide 3000, so the hand-overs keep meeting the
        // end of the buffer at different positions.
        uint32_t n = std::min<uint32_t>(available, (uint32_t)std::min<size_t>(kTotal - sent, 97));
        for (uint32_t i = 0; i < n; ++i)
        {
            dest[i] = value++;
            sumIn += dest[i];
        }
        buffer.WriteCommit(n);
        sent += n;
    }
    consumer.join();
    // A lost wake-up would leave both threads asleep and the test hanging. The sums catch bytes
    // that were lost or read twice, and may be compared because the consumer has been joined.
    EXPECT_EQ(sumIn, sumOut);
}

TEST(NetStream, DirectStreamSeesThePeerClose)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Valid());
    NetStream a(pair.client, true);
    NetStream b(pair.server, true);
    EXPECT_EQ(a.Send("abc", 0), 0);
    ASSERT_TRUE(a.SendAll("abcdef", 6));
    char buffer[6];
    ASSERT_TRUE(b.RecvAll(buffer, 6));
    EXPECT_EQ(memcmp(buffer, "abcdef", 6), 0);
    EXPECT_TRUE(a.Shutdown());
    EXPECT_FALSE(a.IsConnected());
    // The six bytes have been read, so the next thing to arrive is the end of the stream, reported
    // as 0.
    EXPECT_EQ(b.Recv(buffer, sizeof(buffer)), 0);
    EXPECT_FALSE(b.IsConnected());
}

TEST(BufferedNetStream, SendAcceptsOnlyTheFreeAmountAndBuffersGrow)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Valid());
    BufferedNetStream stream(pair.client, 8192, 8192);
    NetStream peer(pair.server, true);
    std::vector<uint8_t> data = Pattern(10000);
    // Free space is measured against the maximum, not against the smaller capacity the buffer
    // starts with.
    EXPECT_TRUE(stream.CanSendNonBlocking(8192));
    EXPECT_FALSE(stream.CanSendNonBlocking(8193));
    // Takes the part that fits and returns its size; the other 1808 bytes remain the caller's to
    // send again.
    EXPECT_EQ(stream.Send(data.data(), data.size()), 8192);
    EXPECT_EQ(stream.GetSendBuffer().GetCapacity(), 8192u);
    EXPECT_FALSE(stream.CanSendNonBlocking(1));

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Send has only queued the bytes, and Poll passes them to the socket. The peer isn't reading
    // yet, so they wait in the system's socket buffers.
    while (!stream.GetSendBuffer().IsEmpty() && std::chrono::steady_clock::now() < deadline)
        stream.Poll(1);
    EXPECT_TRUE(stream.GetSendBuffer().IsEmpty());
    EXPECT_EQ(stream.GetSendBuffer().GetCapacity(), 4096u);
    std::vector<uint8_t> received(8192);
    ASSERT_TRUE(peer.RecvAll(received.data(), received.size()));
    EXPECT_EQ(received, std::vector<uint8_t>(data.begin(), data.begin() + 8192));
}

TEST(BufferedNetStream, RemainingBytesThenEndOfStreamAfterThePeerCloses)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Valid());
    BufferedNetStream stream(pair.client, 4096, 4096);
    std::vector<uint8_t> data = Pattern(3000);
    {
        NetStream peer(pair.server, true);
        ASSERT_TRUE(peer.SendAll(data.data(), data.size()));
        peer.Shutdown();
    } // closed

    uint8_t scratch[16];
    // Asking for no bytes returns 0 as well, so 0 means the end of the stream only when the size
    // asked for isn't 0.
    EXPECT_EQ(stream.Recv(scratch, 0), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<uint8_t> received;
    int result = -1;
    while (std::chrono::steady_clock::now() < deadline)
    {
        stream.Poll(1);
        uint8_t chunk[700];
        // A negative result means nothing has arrived yet and the loop goes on. With 700-byte
        // chunks the 3000 bytes take several reads, and 0 may come only after the last of them.
        result = stream.Recv(chunk, sizeof(chunk));
        if (result > 0)
            received.insert(received.end(), chunk, chunk + result);
        else if (result == 0)
            break;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(received, data);
    EXPECT_FALSE(stream.IsConnected());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stream.Recv(scratch, sizeof(scratch)), 0);
    EXPECT_EQ(stream.Send("x", 1), -1);
}

TEST(BufferedNetStream, SendAllAndRecvAllThroughPoll)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Valid());
    BufferedNetStream a(pair.client, 2048, 2048);
    BufferedNetStream b(pair.server, 2048, 2048);
    std::vector<uint8_t> data = Pattern(20000), received(20000);
    bool receivedAll = false;
    std::thread reader([&] { receivedAll = b.RecvAll(received.data(), received.size()); });
    EXPECT_TRUE(a.SendAll(data.data(), data.size()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // SendAll can return while the tail is still in the send buffer. Without these polls the
    // reader would wait for bytes that never leave.
    while (!a.GetSendBuffer().IsEmpty() && std::chrono::steady_clock::now() < deadline)
        a.Poll(1);
    reader.join();
    EXPECT_TRUE(receivedAll);
    EXPECT_EQ(received, data);
}

TEST(ThreadedNetStream, EchoThroughReaderAndWriterThreads)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Valid());
    std::vector<uint8_t> data = Pattern(200000);
    std::thread echo([fd = pair.server, n = data.size()] {
        NetStream peer(fd, true);
        std::vector<uint8_t> buffer(n);
        // Sends nothing back until it has received everything, so the other side must go on
        // sending while its own Recv has nothing to give.
        if (peer.RecvAll(buffer.data(), n))
            peer.SendAll(buffer.data(), n);
    });
    std::vector<uint8_t> received;
    {
        // The inner scope closes the stream before echo.join(). After a timeout that ends the
        // peer's RecvAll, which would otherwise keep the join waiting.
        ThreadedNetStream stream(pair.client, 4096, 4096);
        size_t sent = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received.size() < data.size() && std::chrono::steady_clock::now() < deadline)
        {
            if (sent < data.size())
            {
                int n = stream.Send(data.data() + sent, data.size() - sent);
                if (n > 0)
                    sent += (size_t)n;
            }
            uint8_t chunk[1500];
            int n = stream.Recv(chunk, sizeof(chunk));
            if (n > 0)
                received.insert(received.end(), chunk, chunk + n);
            else if (n == 0)
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    } // shuts down and joins both threads
    echo.join();
    EXPECT_EQ(received, data);
}
