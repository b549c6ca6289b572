#pragma once
// A small relay proxy on the network kit, inside the test process on 127.0.0.1 (port 0): a server
// asks for a relay port (136, answered with the test's port, 0 for none); a client names its
// server in 132, which goes on to that server as 135 with the client's address and an init
// request; a client's 133 is relayed the same way, and a server's 134 goes to the client it names.
// Its own password is the kit's (challenge and response); its connections are sealed. The test
// pumps it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitPeer.h"

class FakeRelayProxy
{
public:
    enum ID : uint8_t
    {
        kInitRequest = 131,
        kProxiedInitRequest = 132,
        kProxyToServer = 133,
        kProxyToClient = 134,
        kRelayedByProxy = 135,
        kProxyInit = 136,
    };
    static constexpr uint32_t kVersion = 7;

    ~FakeRelayProxy() { Stop(); }
    bool Start(const std::string& password = "")
    {
        if (!m_Peer.InitializeSecurity() || !m_Peer.Startup(10, 1, 0))
            return false;
        m_Peer.SetMaximumIncomingConnections(8);
        m_Peer.SetIncomingPassword(password.c_str(), (int)password.size());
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

    uint16_t relayPort = 4000;
    // What clients named in their 132 requests.
    std::vector<std::string> serverPasswords;
    std::vector<bool> sealedRequests;

private:
    void Handle(const NetKit::Packet& packet)
    {
        const NetKit::SystemAddress sender = packet.systemAddress;
        NetKit::BitStream in(packet.data, packet.length);
        NetKit::BitStream out;
        uint8_t id = 0;
        in.Read(id);
        if (id == kProxyInit)
        {
            out.Write((uint8_t)kProxyInit);
            out.Write(kVersion);
            out.Write(relayPort);
            m_Servers.push_back(sender);
            Send(out, sender);
        }
        else if (id == kProxiedInitRequest)
        {
            uint32_t protocol = 0;
            NetKit::SystemAddress server;
            bool hasPassword = false;
            uint32_t length = 0;
            std::string password;
            if (!in.Read(protocol) || !server.Read(in) || !in.ReadBit(hasPassword))
                return;
            if (hasPassword)
            {
                if (!in.Read(length) || length > in.GetNumberOfUnreadBits() / 8)
                    return;
                password.resize(length);
                if (!in.ReadBytes(password.data(), length))
                    return;
            }
            serverPasswords.push_back(password);
            sealedRequests.push_back(m_Peer.IsConnectionSecure(sender));
            if (!IsServer(server))
                return;
            m_ServerOf[sender] = server;
            out.Write((uint8_t)kRelayedByProxy);
            sender.Write(out);
            out.Write((uint8_t)kInitRequest);
            out.Write(kVersion);
            out.Write(protocol);
            Send(out, server);
        }
        else if (id == kProxyToServer && m_ServerOf.count(sender) != 0)
            Relay(sender, packet, 1);
        else if ((id == NetKit::ID_DISCONNECTION_NOTIFICATION || id == NetKit::ID_CONNECTION_LOST) &&
                 m_ServerOf.count(sender) != 0)
        {
            Relay(sender, packet, 0);
            m_ServerOf.erase(sender);
        }
        else if (id == kProxyToClient && IsServer(sender))
        {
            NetKit::SystemAddress client;
            if (!client.Read(in) || m_ServerOf.count(client) == 0 || packet.length <= 7)
                return;
            m_Peer.Send(packet.data + 7, packet.length - 7, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, client,
                        false);
        }
    }

    // The client's message from byte `from` on, to its server behind the client's address.
    void Relay(const NetKit::SystemAddress& client, const NetKit::Packet& packet, size_t from)
    {
        NetKit::BitStream out;
        out.Write((uint8_t)kRelayedByProxy);
        client.Write(out);
        out.WriteBytes(packet.data + from, packet.length - from);
        Send(out, m_ServerOf[client]);
    }

    bool IsServer(const NetKit::SystemAddress& address) const
    {
        for (const NetKit::SystemAddress& server : m_Servers)
            if (server == address)
                return true;
        return false;
    }

    void Send(const NetKit::BitStream& out, const NetKit::SystemAddress& to)
    {
        m_Peer.Send(out, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, to, false);
    }

    NetKit::Peer m_Peer;
    std::vector<NetKit::SystemAddress> m_Servers;
    std::map<NetKit::SystemAddress, NetKit::SystemAddress> m_ServerOf;
};
