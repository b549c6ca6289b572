/*
 * Checks the socket helpers on the loopback interface: listening and accepting, connecting with
 * different timeouts, error handling through errno, datagrams and multicast options. Listeners ask
 * for port 0 and read the real port back, so the tests need no fixed port. Several checks read
 * errno right after a call, as the helpers report the reason for a failure there. Log captures
 * verify which failures are logged and that an idle Accept is not.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <string>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/NetSocket.h"
#include "Runtime/Foundation/TcpListenSocket.h"
#include "Runtime/Foundation/UdpMulticastSocket.h"
#include "Support/LogCapture.h"

namespace
{
// Accept doesn't block, so it is polled every millisecond. The caller owns the returned descriptor
// and must close it; -1 means that nobody connected in time.
int AcceptWithin(TcpListenSocket& listener, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int fd = listener.Accept();
        if (fd >= 0)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}
}

TEST(Socket, ListenerReportsItsPortAndRefusesToListenTwice)
{
    TcpListenSocket listener;
    ASSERT_TRUE(listener.IsValid());
    ASSERT_TRUE(listener.StartListening("127.0.0.1", 0, false));
    EXPECT_TRUE(listener.IsListening());
    EXPECT_GT(listener.GetPort(), 0);
    // Set up after the first StartListening, so the count covers just the refused second call.
    LogCapture log;
    EXPECT_FALSE(listener.StartListening("127.0.0.1", 0, false));
    EXPECT_EQ(log.Count("already listening"), 1);
}

TEST(Socket, AcceptWithNothingPendingReturnsMinusOne)
{
    TcpListenSocket listener;
    ASSERT_TRUE(listener.StartListening("127.0.0.1", 0, false));
    LogCapture log;
    // Nobody waiting is an ordinary result: it leaves the would-block error in errno but writes
    // nothing to the log.
    EXPECT_EQ(listener.Accept(), -1);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST(Socket, ConnectWithTimeoutAndWithoutWaiting)
{
    TcpListenSocket listener;
    ASSERT_TRUE(listener.StartListening("127.0.0.1", 0, false));
    uint16_t port = (uint16_t)listener.GetPort();

    int waited = TcpConnect("127.0.0.1", port, 2000, false, true);
    ASSERT_GE(waited, 0);
    int accepted = AcceptWithin(listener, 2000);
    EXPECT_GE(accepted, 0);

    // -1: returned as soon as connect did not fail, possibly still in progress.
    int immediate = TcpConnect("127.0.0.1", port, -1, false, true);
    EXPECT_GE(immediate, 0);
    int accepted2 = AcceptWithin(listener, 2000);
    EXPECT_GE(accepted2, 0);

    // The EXPECT checks above carry on after a failure, so some of these may be -1.
    for (int fd : {waited, accepted, immediate, accepted2})
        if (fd >= 0)
            close(fd);
}

TEST(Socket, ConnectToAClosedPortFails)
{
    int port;
    {
        // Borrows a port that the system considers free. Once the probe is closed, connecting
        // there is refused at once instead of running into the timeout.
        TcpListenSocket probe;
        ASSERT_TRUE(probe.StartListening("127.0.0.1", 0, false));
        port = probe.GetPort();
    } // closed again: nothing listens there now
    EXPECT_EQ(TcpConnect("127.0.0.1", (uint16_t)port, 2000, true, false), -1);
    // The reason must still be in errno when TcpConnect returns, whatever it did to clean up after
    // the failure.
    EXPECT_EQ(errno, ECONNREFUSED);
}

// A listener whose queue is full and which never accepts leaves new connections unanswered.
TEST(Socket, ConnectWithZeroTimeoutToAnUnansweringPeerFailsInProgress)
{
    TcpListenSocket listener;
    ASSERT_TRUE(listener.StartListening("127.0.0.1", 0, false));
    uint16_t port = (uint16_t)listener.GetPort();
    std::vector<int> filled;
    bool sawInProgress = false;
    LogCapture log;
    for (int i = 0; i < 16 && !sawInProgress; ++i)
    {
        // With a timeout of 0 the connection must be complete at once. Loopback manages that while
        // the listener's queue has room; after that the attempt is still in progress and counts as
        // failed.
        int fd = TcpConnect("127.0.0.1", port, 0, false, true);
        if (fd >= 0)
            filled.push_back(fd);
        else
            sawInProgress = errno == EINPROGRESS;
    }
    ASSERT_TRUE(sawInProgress);
    // The loop stops at the first attempt that ends in progress, so exactly one such message is
    // expected.
    EXPECT_EQ(log.Count(std::string("Socket: connect failed, error: ") + strerror(EINPROGRESS) + "(" + std::to_string(EINPROGRESS) + ")"), 1);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(port);
    // The message carries the identifier of the address it was about, which tells failures for
    // different peers apart.
    EXPECT_EQ(log.IdentifierOf("connect failed"), SocketAddressIdentifier(&address));
    for (int fd : filled)
        close(fd);
}

TEST(Socket, AddressIdentifierIsTheChecksumOfAddressAndPort)
{
    EXPECT_EQ(SocketAddressIdentifier(nullptr), 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(8080);
    // Address and port in network byte order: 0x1f90 is 31 * 256 + 144 = 8080.
    const uint8_t bytes[6] = {127, 0, 0, 1, 0x1f, 0x90};
    EXPECT_EQ(SocketAddressIdentifier(&address), (int32_t)Crc32Finish(Crc32Update(Crc32Init(), bytes, 6)));
    address.sin_port = htons(8081);
    EXPECT_NE(SocketAddressIdentifier(&address), (int32_t)Crc32Finish(Crc32Update(Crc32Init(), bytes, 6)));
}

TEST(Socket, CheckSocketErrorClearsOnSuccessAndHonoursTheIgnoredError)
{
    // A stale error from an earlier call: a successful result must clear it rather than report it.
    errno = EBADF;
    EXPECT_FALSE(CheckSocketError(0, nullptr));
    EXPECT_EQ(GetSocketErrorNumber(), 0);
    SetSocketErrorNumber(EAGAIN);
    EXPECT_TRUE(SocketWouldBlock());
    // The third argument names an error that is expected, so the failed call isn't counted as one.
    EXPECT_FALSE(CheckSocketError(-1, nullptr, EAGAIN));
    SetSocketErrorNumber(EBADF);
    EXPECT_TRUE(CheckSocketError(-1, nullptr));
    EXPECT_FALSE(SocketWouldBlock());
}

TEST(Socket, DatagramsBetweenLoopbackSockets)
{
    NetSocket receiver(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    NetSocket sender(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = 0;
    ASSERT_EQ(bind(receiver.GetSocketHandle(), (sockaddr*)&address, sizeof(address)), 0);
    socklen_t length = sizeof(address);
    // Binding to port 0 made the system choose one. This writes the chosen port into the address,
    // which then serves as the destination.
    ASSERT_EQ(getsockname(receiver.GetSocketHandle(), (sockaddr*)&address, &length), 0);

    SocketAddress destination = {(sockaddr*)&address, sizeof(address), 0};
    EXPECT_EQ(sender.SendTo("hello", 5, &destination), 5);
    ASSERT_TRUE(receiver.WaitForAvailableRecvData(2000));
    // Zeroed because the datagram brings no terminator, and the string comparison below needs one.
    char buffer[16] = {};
    sockaddr_in from = {};
    SocketAddress source = {(sockaddr*)&from, sizeof(from), 0};
    EXPECT_EQ(receiver.RecvFrom(buffer, sizeof(buffer), &source), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_TRUE(sender.WaitForAvailableSendBuffer(0));
    // The single datagram has been taken out, and a timeout of 0 looks once without waiting.
    EXPECT_FALSE(receiver.WaitForAvailableRecvData(0));
}

// Options only: joining a group or sending to it would put traffic on the machine's network.
TEST(Socket, MulticastSocketOptions)
{
    UdpMulticastSocket socket;
    ASSERT_TRUE(socket.IsValid());
    EXPECT_TRUE(socket.Initialize("239.255.42.99", 0, false));
    EXPECT_TRUE(socket.SetTTL(0));
    EXPECT_TRUE(socket.SetLoop(true));
    EXPECT_TRUE(socket.SetBroadcast(false));
    EXPECT_FALSE(socket.Disband()); // never joined
}
