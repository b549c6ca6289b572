#pragma once
// A small connection tester on the network kit, inside the test process on 127.0.0.1 (port 0):
// it answers a NAT-type request with the type the test chose (or a 108 without its byte), and a
// 253 test request by connecting back to the named port or by 254. The test pumps it.
#include <cstdint>
#include <vector>

#include "NetKit/NetKitNatTypeDetection.h"
#include "NetKit/NetKitPeer.h"

class FakeConnectionTester
{
public:
    enum PortAnswer
    {
        kConnectBack,
        kBlocked,
        kSilent,
    };

    ~FakeConnectionTester() { Stop(); }
    bool Start()
    {
        if (!m_Peer.Startup(8, 1, 0))
            return false;
        m_Peer.SetMaximumIncomingConnections(4);
        m_Peer.AttachPlugin(&m_Detection);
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

    // The type byte answered; -1 sends 108 without one.
    int natType = 0;
    bool answerNatType = true;
    PortAnswer portAnswer = kConnectBack;
    std::vector<uint8_t> receivedIDs;
    std::vector<uint32_t> requestedPorts;

private:
    void Handle(const NetKit::Packet& packet)
    {
        const uint8_t id = packet.data[0];
        receivedIDs.push_back(id);
        if (id == NetKit::ID_NAT_TYPE_DETECTION_REQUEST && answerNatType)
        {
            if (natType < 0)
            {
                const uint8_t bare[1] = {NetKit::ID_NAT_TYPE_DETECTION_RESULT};
                m_Peer.SendPluginMessage(bare, 1, NetKit::RELIABLE_ORDERED, 0, packet.systemAddress);
            }
            else
                m_Detection.SendResult((uint8_t)natType, packet.systemAddress);
        }
        if (id == 253 && packet.length >= 5)
        {
            const uint32_t port = ((uint32_t)packet.data[1] << 24) | ((uint32_t)packet.data[2] << 16) |
                                  ((uint32_t)packet.data[3] << 8) | packet.data[4];
            requestedPorts.push_back(port);
            if (portAnswer == kConnectBack)
                m_Peer.Connect("127.0.0.1", (uint16_t)port, nullptr, 0, 4, 250);
            else if (portAnswer == kBlocked)
            {
                const uint8_t blocked[1] = {254};
                m_Peer.Send(blocked, 1, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, packet.systemAddress,
                            false);
            }
        }
    }

    NetKit::Peer m_Peer;
    NetKit::NatTypeDetectionClient m_Detection;
};
