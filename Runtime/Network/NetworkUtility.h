#pragma once
// Services the network manager and the script bindings share: network events to every game
// object, the reference-counted ping request and its worker, host resolution and the player's own
// IPv4 addresses.
#include <cstdint>
#include <string>

#include "NetKit/NetKitTypes.h"
#include "Runtime/Foundation/Mutex.h"

struct MessageDescriptor;
struct sockaddr_in;

void BroadcastNetworkMessage(const MessageDescriptor& message);
void BroadcastNetworkMessageWithInt(const MessageDescriptor& message, int32_t value);

// One ping, shared by the script's Ping object, the manager's queue and the worker; freed by the
// last Release. Every access takes the record's lock.
class PingRequest
{
public:
    explicit PingRequest(const std::string& ip) : m_IP(ip) {}
    PingRequest(const PingRequest&) = delete;
    PingRequest& operator=(const PingRequest&) = delete;

    void Retain();
    void Release();
    std::string GetIP();
    bool IsDone();
    void SetDone(bool done);
    int32_t GetTime();
    void SetTime(int32_t time);

private:
    ~PingRequest() = default;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
    int32_t m_References = 1;
    Mutex m_Lock;
};

// Thread entry: measures one ICMP echo round trip for the request (a reference held for it), stores
// the result and releases that reference.
void* PingWorker(void* request);

// The 64-byte echo request with its checksum.
void BuildEchoRequest(uint8_t* packet);
uint16_t InternetChecksum(const uint8_t* data, size_t length);

// Fills an address whose IPv4 part is 0 from the host name, keeping its port; logs errorText when
// the host does not resolve.
void ResolveAddress(NetKit::SystemAddress& address, const char* defaultHost, const char* errorText);

constexpr int kMaxLocalAddresses = 10;
constexpr int kLocalAddressSize = 16;
typedef char LocalAddressList[kMaxLocalAddresses][kLocalAddressSize];
// The up IPv4 interface addresses other than 127.0.0.1, in the system's order.
int GetLocalAddresses(LocalAddressList& list);
// A dotted IPv4 address outside the private, link-local and loopback ranges.
bool IsPublicAddress(const char* dotted);
// True when any local address is public.
bool HavePublicAddress();
// The address the system would reach the internet from; the probe address is a setting.
std::string GetLocalIP();
void SetLocalIPProbeAddress(const std::string& dotted);
const std::string& GetLocalIPProbeAddress();
std::string GetHostName();
// Dotted text of the host's first IPv4 address; false when it does not resolve.
bool ResolveHostName(const char* host, std::string& dotted);
// Dotted text of an IPv4 socket address (the port is left out).
std::string AddressToText(const sockaddr_in& address);
