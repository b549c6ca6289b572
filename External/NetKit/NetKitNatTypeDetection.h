#pragma once
// The NAT-type detection plugin: the client asks a tester server (107) which kind of NAT it sits
// behind; the server answers 108 with one type byte. Both ends attach it. The kit's own format.
#include <cstddef>
#include <cstdint>

#include "NetKit/NetKitPlugin.h"
#include "NetKit/NetKitTypes.h"

namespace NetKit
{
enum NatTypeMessageID : uint8_t
{
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
};

enum NATTypeDetectionResult : uint8_t
{
    NAT_TYPE_NONE = 0,
    NAT_TYPE_FULL_CONE = 1,
    NAT_TYPE_ADDRESS_RESTRICTED = 2,
    NAT_TYPE_PORT_RESTRICTED = 3,
    NAT_TYPE_SYMMETRIC = 4,
};

// The type byte of a 108 packet; false when the packet holds none.
bool ReadNatTypeResult(const uint8_t* data, size_t length, uint8_t& type);

class NatTypeDetectionClient : public Plugin
{
public:
    bool OwnsMessage(uint8_t id) const override
    {
        return id == ID_NAT_TYPE_DETECTION_REQUEST || id == ID_NAT_TYPE_DETECTION_RESULT;
    }
    // Asks the connected tester for this system's NAT type.
    bool DetectNATType(const SystemAddress& tester);
    // The tester's answer.
    bool SendResult(uint8_t type, const SystemAddress& client);
};
} // namespace NetKit
