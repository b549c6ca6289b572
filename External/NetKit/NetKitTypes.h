#pragma once
// The kit's message IDs, addresses, packets and clock.
#include <cstddef>
#include <cstdint>
#include <string>

namespace NetKit
{
class BitStream;

// First byte of a received packet (after a timestamp). Only the kit produces these; the engine's
// own messages start at kUserPacketEnum + 1.
enum MessageID : uint8_t
{
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_USER_PACKET_ENUM = 126,
};

enum PacketPriority
{
    SYSTEM_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4,
};

// Number of ordering channels a peer offers.
constexpr uint8_t kOrderingChannelCount = 32;

// An IPv4 address (network byte order, as in in_addr) and a port.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress < o.binaryAddress || (binaryAddress == o.binaryAddress && port < o.port);
    }
    bool IsUnassigned() const { return *this == SystemAddress(); }
    // "a.b.c.d|port" with the port, "a.b.c.d" without.
    std::string ToString(bool withPort = true) const;
    // Dotted IPv4 text (or "localhost"); false and unchanged for anything else.
    bool SetFromString(const char* text);
    // 48 bits: the four address bytes in network order, each inverted, then the port big-endian.
    void Write(BitStream& stream) const;
    bool Read(BitStream& stream);
};

const SystemAddress kUnassignedSystemAddress = SystemAddress();

// A peer's 64-bit identifier; its text is the decimal number.
std::string GuidToString(uint64_t guid);

struct Packet
{
    SystemAddress systemAddress;
    uint64_t guid = 0;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
    // The received datagram the data points into, when the kit did not copy it.
    void* transportPacket = nullptr;
};

// A 64-bit number as eight bytes, most significant first.
inline void WriteBigEndian64(uint8_t* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = (uint8_t)(value >> (56 - 8 * i));
}

inline uint64_t ReadBigEndian64(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}

// Milliseconds of a monotonic clock.
uint64_t GetTimeMS();
void SleepMS(uint32_t milliseconds);
} // namespace NetKit
