/*
 * Builds and reads the one-byte detection request and the two-byte result, and sends both as
 * reliable plugin messages through the attached peer.
 */
#include "NetKit/NetKitNatTypeDetection.h"

#include "NetKit/NetKitPeer.h"

namespace NetKit
{
bool ReadNatTypeResult(const uint8_t* data, size_t length, uint8_t& type)
{
    // Bytes behind the type are ignored, and type is unchanged on false.
    if (data == nullptr || length < 2 || data[0] != ID_NAT_TYPE_DETECTION_RESULT)
        return false;
    type = data[1];
    return true;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    const uint8_t request[1] = {ID_NAT_TYPE_DETECTION_REQUEST};
    return GetPeer() != nullptr && GetPeer()->SendPluginMessage(request, 1, RELIABLE_ORDERED, 0, tester);
}

bool NatTypeDetectionClient::SendResult(uint8_t type, const SystemAddress& client)
{
    const uint8_t result[2] = {ID_NAT_TYPE_DETECTION_RESULT, type};
    return GetPeer() != nullptr && GetPeer()->SendPluginMessage(result, 2, RELIABLE_ORDERED, 0, client);
}
} // namespace NetKit
