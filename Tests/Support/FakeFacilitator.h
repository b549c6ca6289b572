#pragma once
// A small NAT facilitator on the network kit, inside the test process on 127.0.0.1 (port 0): it
// pairs an asking peer with the connected peer of the asked GUID by telling both the other's
// address, or answers as the test chose (target not connected, target lost, attempt failed, or
// the test's own hostile bytes). The test pumps it.
#include <cstdint>
#include <vector>

#include "NetKit/NetKitNatPunchthrough.h"
#include "NetKit/NetKitPeer.h"

class FakeFacilitator
{
public:
    enum Answer
    {
        kPair,
        kNotConnected,
        kLoseTarget,
        kFail,
        kHostile,
    };

    ~FakeFacilitator() { Stop(); }
    bool Start()
    {
        if (!m_Peer.Startup(8, 1, 0))
            return false;
        m_Peer.SetMaximumIncomingConnections(8);
        m_Peer.AttachPlugin(&m_Plugin);
        return true;
    }
    void Stop() { m_Peer.Shutdown(0); }
    NetKit::SystemAddress Address() const
    {
        NetKit::SystemAddress address;
        address.SetFromString("127.0.0.1");
        address.port = m_Peer.GetInternalID().port;
        return address;
    }
    uint16_t ConnectionCount() const { return m_Peer.NumberOfConnections(); }

    void Pump()
    {
        while (m_Peer.IsActive())
        {
            NetKit::Packet* packet = m_Peer.Receive();
            if (packet == nullptr)
                break;
            Handle(*packet);
            m_Peer.DeallocatePacket(packet);
        }
    }

    Answer answer = kPair;
    // Sent to the asking peer in kHostile; the first byte must be one the facilitator sends.
    std::vector<uint8_t> hostile;
    std::vector<uint64_t> requestedGuids;

private:
    void Handle(const NetKit::Packet& packet)
    {
        if (packet.data[0] == NetKit::ID_NEW_INCOMING_CONNECTION)
            m_Known.push_back(packet.systemAddress);
        uint64_t guid = 0;
        if (!NetKit::ReadNatPunchthroughRequest(packet.data, packet.length, guid))
            return;
        requestedGuids.push_back(guid);
        const NetKit::SystemAddress asker = packet.systemAddress;
        const NetKit::SystemAddress target = FindGuid(guid);
        if (answer == kHostile)
        {
            m_Peer.SendPluginMessage(hostile.data(), hostile.size(), NetKit::RELIABLE_ORDERED, 0, asker);
            return;
        }
        if (answer == kPair && target.IsUnassigned())
            return Refuse(NetKit::ID_NAT_TARGET_NOT_CONNECTED, guid, asker);
        if (answer != kPair)
        {
            const uint8_t ids[] = {NetKit::ID_NAT_TARGET_NOT_CONNECTED, NetKit::ID_NAT_CONNECTION_TO_TARGET_LOST,
                                   NetKit::ID_NAT_PUNCHTHROUGH_FAILED};
            return Refuse(ids[answer - kNotConnected], guid, asker);
        }
        Tell(target, true, guid, asker);
        Tell(asker, false, packet.guid, target);
    }

    NetKit::SystemAddress FindGuid(uint64_t guid) const
    {
        for (const NetKit::SystemAddress& address : m_Known)
            if (m_Peer.GetGuidFromSystemAddress(address) == guid)
                return address;
        return NetKit::SystemAddress();
    }

    // The peer at `address` (of `guid`) is named to `to`.
    void Tell(const NetKit::SystemAddress& address, bool initiator, uint64_t guid, const NetKit::SystemAddress& to)
    {
        NetKit::NatConnectMessage message;
        message.initiator = initiator;
        message.guid = guid;
        message.address = address;
        uint8_t bytes[NetKit::kNatConnectMessageSize];
        NetKit::WriteNatConnectMessage(message, bytes);
        m_Peer.SendPluginMessage(bytes, sizeof(bytes), NetKit::RELIABLE_ORDERED, 0, to);
    }

    void Refuse(uint8_t id, uint64_t guid, const NetKit::SystemAddress& to)
    {
        // The GUID, then (for 73) the bit telling the asker it initiated.
        uint8_t bytes[10] = {id};
        NetKit::WriteBigEndian64(bytes + 1, guid);
        bytes[9] = 0x80;
        m_Peer.SendPluginMessage(bytes, id == NetKit::ID_NAT_PUNCHTHROUGH_FAILED ? 10 : 9, NetKit::RELIABLE_ORDERED, 0,
                                 to);
    }

    NetKit::Peer m_Peer;
    NetKit::NatPunchthroughServer m_Plugin;
    std::vector<NetKit::SystemAddress> m_Known;
};
