#pragma once
// What the dispatch fuzz targets share: an input is a run of packets, each a length byte and that
// many bytes, handed to the manager's dispatcher as if from one connected peer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NetKit/NetKitTypes.h"
#include "Runtime/Network/NetworkManager.h"

namespace NetworkDispatchFuzz
{
inline void DispatchAll(NetworkManager& manager, const uint8_t* data, size_t size, const NetKit::SystemAddress& sender)
{
    size_t at = 0;
    while (at < size)
    {
        const size_t length = data[at++];
        if (length == 0 || at + length > size)
            break;
        // A copy of exactly the packet's bytes, so reads past its end are caught.
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        NetKit::Packet packet;
        packet.systemAddress = sender;
        packet.length = (uint32_t)bytes.size();
        packet.bitSize = packet.length * 8;
        packet.data = bytes.data();
        manager.DispatchPacket(packet);
    }
}

inline NetKit::SystemAddress Loopback(uint16_t port)
{
    NetKit::SystemAddress address;
    address.SetFromString("127.0.0.1");
    address.port = port;
    return address;
}
} // namespace NetworkDispatchFuzz
