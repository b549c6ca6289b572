/*
 * Sends network events to all game objects, measures one ICMP echo on a worker thread, and turns
 * host names and interface tables into dotted IPv4 text. PingRequest carries the state between
 * threads: its lock guards the fields and its count decides who frees it, while PingWorker fills
 * in the result. GetLocalIP asks the system's routing through the probe address, parsed anew on
 * each call, and falls back on the interface list. GetHostName in turn falls back on GetLocalIP.
 */
#include "Runtime/Network/NetworkUtility.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/MessageData.h"

namespace
{
// A documentation-range address routes like any internet address; no datagram is sent to it.
std::string s_LocalIPProbe = "192.0.2.1";
}

void BroadcastNetworkMessage(const MessageDescriptor& message)
{
    MessageData data;
    SendMessageToEveryone(message, data);
}

void BroadcastNetworkMessageWithInt(const MessageDescriptor& message, int32_t value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryone(message, data);
}

// The caller must already hold a reference, or the record could be deleted before the lock is
// taken. The count starts at 1 for the creator.
void PingRequest::Retain()
{
    MutexAutoLock lock(m_Lock);
    ++m_References;
}

// The outcome is decided under the lock, so exactly one caller sees the count reach 0: from 2, the
// first release leaves 1 and the second deletes. The lock is a member and must be released before
// the delete, which is why no MutexAutoLock spans this body.
void PingRequest::Release()
{
    m_Lock.Lock();
    const bool last = --m_References == 0;
    m_Lock.Unlock();
    if (last)
        delete this;
}

// Returns a copy made under the lock, so the caller's string does not depend on the record staying
// alive.
std::string PingRequest::GetIP()
{
    MutexAutoLock lock(m_Lock);
    return m_IP;
}

bool PingRequest::IsDone()
{
    MutexAutoLock lock(m_Lock);
    return m_Done;
}

void PingRequest::SetDone(bool done)
{
    MutexAutoLock lock(m_Lock);
    m_Done = done;
}

int32_t PingRequest::GetTime()
{
    MutexAutoLock lock(m_Lock);
    return m_Time;
}

void PingRequest::SetTime(int32_t time)
{
    MutexAutoLock lock(m_Lock);
    m_Time = time;
}

// Ones' complement sum of 16-bit words in memory order; the result is stored back in the same
// order, so no byte swapping is needed.
uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
    {
        uint16_t word;
        // Copied instead of read through a cast pointer, as the data need not be aligned for
        // 16-bit access.
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    // Carries are folded back in twice because the first fold can carry again: 0x1FFFF becomes
    // 0x10000, then 0x10001, whose low half 0x0001 is inverted to 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return (uint16_t)~sum;
}

// The buffer must hold 64 bytes. Type 8 is an echo request; the other header fields stay 0. The
// filler covers bytes 8 to 62, leaving the last one 0. The checksum is computed while its own
// field is still 0 and written afterwards.
void BuildEchoRequest(uint8_t* packet)
{
    std::memset(packet, 0, 64);
    packet[0] = 8;
    std::memset(packet + 8, 'X', 55);
    const uint16_t checksum = InternetChecksum(packet, 64);
    std::memcpy(packet + 2, &checksum, 2);
}

// Owns one reference and gives it up on every return path, so the request must not be touched
// after Release. A receive error such as a timeout still reaches the end and is stored as done
// with time -1.
void* PingWorker(void* userData)
{
    PingRequest* request = static_cast<PingRequest*>(userData);
    request->SetTime(-1);
    request->SetDone(false);
    const std::string ip = request->GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        request->Release();
        return nullptr;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = inet_addr(ip.c_str());
    destination.sin_port = 0;
    // A datagram ICMP socket, which systems that support it can open without the privileges a raw
    // socket needs.
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
    {
        perror("Ping: Error creating socket");
        request->Release();
        return nullptr;
    }
    // One second at most per receive; without it a lost reply would block the worker for good.
    timeval timeout{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        perror("Ping: Error setting socket options");
        close(fd);
        request->Release();
        return nullptr;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&destination), sizeof(destination)) != 0)
    {
        perror("Ping: Error during connect");
        close(fd);
        request->Release();
        return nullptr;
    }
    uint8_t packet[64];
    BuildEchoRequest(packet);
    // The clock starts after the socket is set up, so only the round trip is measured.
    const uint64_t start = NetKit::GetTimeMS();
    if (send(fd, packet, sizeof(packet), 0) != (ssize_t)sizeof(packet))
    {
        perror("Ping: Error sending ICMP packet");
        close(fd);
        request->Release();
        return nullptr;
    }
    uint8_t reply[64];
    int32_t time = -1;
    const ssize_t received = recv(fd, reply, sizeof(reply), 0);
    if (received < 0)
        perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        ConsolePrintf("Ping: Nothing to receive");
        close(fd);
        request->Release();
        return nullptr;
    }
    else
        time = (int32_t)(NetKit::GetTimeMS() - start);
    if (close(fd) != 0)
        perror("Ping: Error closing socket");
    // The time goes in before the done flag: the two setters lock separately, and a reader that
    // sees done must find the final time.
    request->SetTime(time);
    request->SetDone(true);
    request->Release();
    return nullptr;
}

// The output is written only on success. Asking for AF_INET alone is what makes the cast to
// sockaddr_in valid, and the text is taken before the result list is freed.
bool ResolveHostName(const char* host, std::string& dotted)
{
    if (host == nullptr || *host == 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof(text));
    freeaddrinfo(found);
    dotted = text;
    return true;
}

std::string AddressToText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return text;
}

// An address that is already set returns at once, without a host lookup.
void ResolveAddress(NetKit::SystemAddress& address, const char* defaultHost, const char* errorText)
{
    if (address.binaryAddress != 0 && !address.IsUnassigned())
        return;
    std::string dotted;
    if (ResolveHostName(defaultHost, dotted) && address.SetFromString(dotted.c_str()))
        return;
    ErrorString(errorText != nullptr ? errorText : "Unable to resolve host");
}

// The count is also the next free slot: a rejected entry has its slot cleared and reused, so the
// filled slots stay contiguous and start at 0. Interfaces beyond kMaxLocalAddresses are ignored.
int GetLocalAddresses(LocalAddressList& list)
{
    std::memset(list, 0, sizeof(list));
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr && count < kMaxLocalAddresses; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr& address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &address, list[count], kLocalAddressSize) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry->ifa_name);
            std::memset(list[count], 0, kLocalAddressSize);
            continue;
        }
        if (std::strcmp(list[count], "127.0.0.1") == 0)
        {
            std::memset(list[count], 0, kLocalAddressSize);
            continue;
        }
        ++count;
    }
    freeifaddrs(interfaces);
    return count;
}

// Null or malformed text counts as not public. The value is brought to host order so that ranges
// compare as numbers: 0xAC140105 lies between 0xAC100001 and 0xAC1FFFFE and gives false, while
// 0xAC200001 is past that range and gives true.
bool IsPublicAddress(const char* dotted)
{
    in_addr parsed{};
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &parsed) != 1)
        return false;
    const uint32_t a = ntohl(parsed.s_addr);
    // Each range without its first and last address.
    struct Range
    {
        uint32_t first, last;
    };
    static const Range kPrivate[] = {{0x0A000001u, 0x0AFFFFFEu},
                                     {0xA9FE0001u, 0xA9FEFFFEu},
                                     {0xAC100001u, 0xAC1FFFFEu},
                                     {0xC0A80001u, 0xC0A8FFFEu},
                                     {0x7F000001u, 0x7F000001u}};
    for (const Range& range : kPrivate)
        if (a >= range.first && a <= range.last)
            return false;
    return true;
}

bool HavePublicAddress()
{
    LocalAddressList list;
    const int count = GetLocalAddresses(list);
    for (int i = 0; i < count; ++i)
        if (IsPublicAddress(list[i]))
            return true;
    return false;
}

void SetLocalIPProbeAddress(const std::string& dotted)
{
    s_LocalIPProbe = dotted;
}

const std::string& GetLocalIPProbeAddress()
{
    return s_LocalIPProbe;
}

namespace
{
std::string FirstLocalAddress()
{
    LocalAddressList list;
    return GetLocalAddresses(list) > 0 ? std::string(list[0]) : std::string("0.0.0.0");
}
} // namespace

std::string GetLocalIP()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
    {
        perror("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    probe.sin_addr.s_addr = inet_addr(s_LocalIPProbe.c_str());
    // A connected datagram socket sends nothing: the system only picks the route.
    if (connect(fd, reinterpret_cast<sockaddr*>(&probe), sizeof(probe)) != 0)
    {
        perror("GetLocalIP: Error during connect");
        close(fd);
        return FirstLocalAddress();
    }
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    // After connect the socket's own end holds the source address the system chose for that route.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
    {
        perror("GetLocalIP: Error using getsockname");
        close(fd);
        return FirstLocalAddress();
    }
    close(fd);
    return inet_ntoa(local.sin_addr);
}

std::string GetHostName()
{
    // Zeroed and passed one byte short, so the name stays terminated even when it is cut off.
    char name[128] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
    {
        ConsolePrintf("Failed to get host name - returning IP\n");
        return GetLocalIP();
    }
    return name;
}
