#pragma once
// NAT punch-through, the kit's own format. A client connected to a facilitator asks it (66) to
// open a path to the peer of a GUID; the facilitator tells both peers (67) the other's address as
// it sees it, each sends a path opener datagram there, and each side's plugin hands its
// application 74 with an initiator byte (1 on the asking client, which then connects). The
// facilitator's refusals are 69 (target unknown), 71 (target lost) and 73 (attempt failed; a bit
// after the GUID tells the initiator), each with the target's 64-bit GUID.
#include <cstddef>
#include <cstdint>

#include "NetKit/NetKitPlugin.h"
#include "NetKit/NetKitTypes.h"

namespace NetKit
{
enum NatPunchthroughMessageID : uint8_t
{
    ID_NAT_PUNCHTHROUGH_REQUEST = 66,
    ID_NAT_CONNECT_TO_PEER = 67,
};

struct NatConnectMessage
{
    bool initiator = false;
    uint64_t guid = 0;
    SystemAddress address;
};

// A 66 packet's target GUID; false when the packet is not one.
bool ReadNatPunchthroughRequest(const uint8_t* data, size_t length, uint64_t& guid);
// A 67 packet; false when it is truncated, its initiator byte is not 0 or 1 or its address is
// unassigned.
bool ReadNatConnectMessage(const uint8_t* data, size_t length, NatConnectMessage& message);
// The bytes of a 67 packet (1 + 1 + 8 + 6).
constexpr size_t kNatConnectMessageSize = 16;
void WriteNatConnectMessage(const NatConnectMessage& message, uint8_t (&out)[kNatConnectMessageSize]);

class NatPunchthroughClient : public Plugin
{
public:
    bool OwnsMessage(uint8_t id) const override;
    bool TakeMessage(const SystemAddress& sender, uint64_t guid, const uint8_t* data, size_t length) override;
    // Asks the connected facilitator for a path to the peer of that GUID.
    bool OpenNAT(uint64_t guid, const SystemAddress& facilitator);

private:
    uint64_t m_PendingGuid = 0;
    SystemAddress m_PendingFacilitator;
};

// The facilitator's end: it takes and sends the same IDs as the client, and leaves every packet
// to its application (the facilitator pairs the peers itself).
class NatPunchthroughServer : public Plugin
{
public:
    bool OwnsMessage(uint8_t id) const override;
};
} // namespace NetKit
