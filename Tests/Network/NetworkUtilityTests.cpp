// Network utilities: the echo request and its checksum, address classification, the local address
// list and the routed local address, and the ping worker: its failure path where the machine
// refuses ICMP sockets, and a real round trip inside a network namespace the test makes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Network/NetworkUtility.h"
#include "Support/IcmpSockets.h"

namespace
{
TEST(NetworkUtility, TheEchoRequestFoldsToAllOnes)
{
    uint8_t packet[64];
    BuildEchoRequest(packet);
    EXPECT_EQ(8, packet[0]);
    EXPECT_EQ(0, packet[1]);
    EXPECT_EQ(0, packet[4] | packet[5] | packet[6] | packet[7]);
    for (int i = 8; i < 63; ++i)
        EXPECT_EQ('X', packet[i]);
    EXPECT_EQ(0, packet[63]);
    // With its checksum in place the complement of the folded sum is 0.
    EXPECT_EQ(0, InternetChecksum(packet, sizeof(packet)));
}

TEST(NetworkUtility, PrivateRangesAreNotPublicExceptTheirEnds)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {{"192.168.1.20", false}, {"203.0.113.7", true},  {"10.0.0.1", false},
                          {"10.0.0.0", true},      {"10.255.255.255", true}, {"172.16.0.1", false},
                          {"172.31.255.254", false}, {"172.32.0.1", true},  {"169.254.3.4", false},
                          {"127.0.0.1", false},    {"127.0.0.2", true},     {"not an address", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.isPublic, IsPublicAddress(c.address)) << c.address;
}

TEST(NetworkUtility, LocalAddressesLeaveOutLoopback)
{
    LocalAddressList list;
    std::memset(list, 0x55, sizeof(list));
    const int count = GetLocalAddresses(list);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kMaxLocalAddresses);
    for (int i = 0; i < count; ++i)
        EXPECT_STRNE("127.0.0.1", list[i]);
    for (int i = count; i < kMaxLocalAddresses; ++i)
        for (int b = 0; b < kLocalAddressSize; ++b)
            EXPECT_EQ(0, list[i][b]);
}

TEST(NetworkUtility, TheLocalAddressIsTheRoutedOne)
{
    const std::string saved = GetLocalIPProbeAddress();
    SetLocalIPProbeAddress("127.0.0.1");
    EXPECT_EQ("127.0.0.1", GetLocalIP());
    SetLocalIPProbeAddress(saved);
    EXPECT_FALSE(GetHostName().empty());
    std::string dotted;
    EXPECT_TRUE(ResolveHostName("localhost", dotted));
    EXPECT_EQ("127.0.0.1", dotted);
    EXPECT_FALSE(ResolveHostName("", dotted));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(4321);
    address.sin_addr.s_addr = htonl(0x0A000203);
    EXPECT_EQ("10.0.2.3", AddressToText(address));
}

TEST(NetworkUtility, ResolveAddressKeepsASetAddressAndThePort)
{
    NetKit::SystemAddress set;
    set.SetFromString("10.1.2.3");
    set.port = 7;
    ResolveAddress(set, "localhost", "unused");
    EXPECT_EQ("10.1.2.3|7", set.ToString());
    NetKit::SystemAddress unset;
    unset.binaryAddress = 0;
    unset.port = 10746;
    ResolveAddress(unset, "localhost", "unused");
    EXPECT_EQ("127.0.0.1|10746", unset.ToString());
}

// Standard error of the calls in between, read back.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_File = std::tmpfile();
        m_Saved = dup(STDERR_FILENO);
        dup2(fileno(m_File), STDERR_FILENO);
    }
    std::string Take()
    {
        std::fflush(stderr);
        dup2(m_Saved, STDERR_FILENO);
        close(m_Saved);
        std::rewind(m_File);
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), m_File) != nullptr)
            text += buffer;
        std::fclose(m_File);
        return text;
    }

private:
    FILE* m_File = nullptr;
    int m_Saved = -1;
};

TEST(NetworkUtility, APingWhoseSocketIsRefusedNeverFinishes)
{
    if (IcmpSocketsAllowed())
        GTEST_SKIP() << "this machine allows ICMP datagram sockets; the namespace test measures a real ping";
    PingRequest* request = new PingRequest("127.0.0.1");
    request->Retain();
    StandardErrorCapture capture;
    PingWorker(request);
    const std::string text = capture.Take();
    EXPECT_NE(std::string::npos, text.find("Ping: Error creating socket")) << text;
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(-1, request->GetTime());
    request->Release();
}

TEST(NetworkUtility, AnEmptyAddressEndsWithoutAResult)
{
    PingRequest* request = new PingRequest("");
    request->Retain();
    PingWorker(request);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(-1, request->GetTime());
    request->Release();
}

// In a child process: a user and network namespace of its own with lo up and ICMP sockets allowed
// for its group, then one ping of 127.0.0.1. Exit 0 measured, 2 no namespace, 1 failed.
int PingInNamespace()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return 2;
    auto writeFile = [](const char* path, const std::string& text) {
        const int fd = open(path, O_WRONLY);
        if (fd < 0)
            return false;
        const bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
        close(fd);
        return ok;
    };
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return 2;
    const int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    if (control < 0 || ioctl(control, SIOCGIFFLAGS, &request) != 0)
        return 2;
    request.ifr_flags = (short)(request.ifr_flags | IFF_UP);
    if (ioctl(control, SIOCSIFFLAGS, &request) != 0)
        return 2;
    close(control);
    // Only group 0 exists inside the namespace: a range past it is refused.
    if (!writeFile("/proc/sys/net/ipv4/ping_group_range", "0 0"))
        return 2;
    PingRequest* ping = new PingRequest("127.0.0.1");
    ping->Retain();
    PingWorker(ping);
    const bool measured = ping->IsDone() && ping->GetTime() >= 0 && ping->GetTime() < 1000;
    ping->Release();
    return measured ? 0 : 1;
}

TEST(NetworkUtility, APingInsideANamespaceMeasuresTheRoundTrip)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(PingInNamespace());
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "unprivileged user and network namespaces are off on this machine";
    EXPECT_EQ(0, WEXITSTATUS(status));
}
} // namespace
