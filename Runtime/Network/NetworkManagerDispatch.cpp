// The packet dispatcher: the kit's connection events, the engine's messages 127 to 136, the
// connection handshake and the departure of players. Every message is checked against its length,
// its sender and this peer's role before it changes anything.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/BuiltinMessages.h"

namespace
{
// Written straight after the type byte in both forms of init request and in the init reply, so a
// receiver can read it before any other field.
constexpr uint32_t kProtocolVersion = 1;
// The upper bound ApplyInitReply puts on the last view ID of a batch. The bound is inclusive: a
// batch whose last ID equals it is still accepted.
constexpr uint32_t kHighestViewID = 0x1FFFFFFF;
} // namespace

// Finds the message type and publishes the packet through m_Packet while the handlers run.
// RegisterClient, ApplyInitReply and the proxy handlers take their sender or bytes from m_Packet,
// so they can only be called from inside a dispatch.
void NetworkManager::DispatchPacket(NetKit::Packet& packet)
{
    if (packet.data == nullptr || packet.length == 0)
        return;
    uint8_t type = packet.data[0];
    // A timestamped packet holds the timestamp ID in byte 0, eight bytes of time in bytes 1 to 8
    // and the real type in byte 9, hence the minimum of 10 bytes. A shorter one keeps the
    // timestamp ID as its type and ends in the default case as unhandled.
    if (type == NetKit::ID_TIMESTAMP && packet.length >= 10)
        type = packet.data[9];
    m_Packet = &packet;
    DispatchType(type);
    m_Packet = nullptr;
}

// Runs one packet by type. The order of the tests inside a case matters, because facilitator,
// connection tester, proxy, server and clients all raise the same connection events and are told
// apart only by sender address and this peer's role.
void NetworkManager::DispatchType(uint8_t type)
{
    NetKit::Packet& packet = *m_Packet;
    const NetKit::SystemAddress sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    // True for the proxy this peer was set to use and for the one it is connected to. The second
    // test is skipped while m_ConnectedProxy is unassigned, so a sender cannot match on an empty
    // address.
    const bool fromProxy = sender == m_ProxyAddress || (!m_ConnectedProxy.IsUnassigned() && sender == m_ConnectedProxy);
    switch (type)
    {
    case NetKit::ID_PING:
        return;
    case NetKit::ID_RPC:
    {
        // The call handler reports a problem as text; an empty string means there is nothing to
        // log.
        const std::string error = m_Peer->HandleRPCPacket(packet.data, packet.length, sender);
        if (!error.empty())
            ErrorLevel("%s", error.c_str());
        return;
    }
    // An accepted connection is only the first step. What follows depends on who accepted: a
    // facilitator leads to a punch-through request, a proxy accepting a server leads to a proxy
    // init, and on a client any other system is sent an init request.
    case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
    {
        if (sender == m_FacilitatorAddress && IsServer())
        {
            InfoLevel("Connected to facilitator at %s\n", senderText.c_str());
            return;
        }
        // A client using NAT reaches its server in two rounds. This acceptance comes from the
        // facilitator and only asks for the punch-through; ID_NAT_PUNCHTHROUGH_SUCCEEDED then
        // connects to the server itself, whose acceptance gets past this test and on to the init
        // request.
        if (sender == m_FacilitatorAddress && m_UseNat)
        {
            InfoLevel("Connected to facilitator at %s\n", senderText.c_str());
            InfoLevel("Doing NAT punch through to %s using %s\n", NetKit::GuidToString(m_NATTargetGUID).c_str(),
                      senderText.c_str());
            if (!m_NatPunchthrough.OpenNAT(m_NATTargetGUID, sender))
                ErrorString("Failed to ask the NAT facilitator for a punch through.");
            return;
        }
        if (IsServer() && !m_ConnectedProxy.IsUnassigned() && sender == m_ConnectedProxy)
        {
            if (!m_UseProxy)
            {
                ErrorString("Connected to proxy server but proxy support not enabled.");
                return;
            }
            // The answer to this message comes back as kProxyInit and is handled in
            // HandleProxyInit, which announces whether the relay is available.
            m_ScratchStream.Reset();
            m_ScratchStream.Write((uint8_t)kProxyInit);
            m_ScratchStream.Write((uint32_t)1);
            if (!SendToAddress(m_ScratchStream, sender))
                ErrorString("Failed to send server init to proxy server.");
            else
                InfoLevel("Sending init req. to proxy server at %s", senderText.c_str());
            return;
        }
        // The facilitator and the proxy have been dealt with above, so a server has no other
        // outgoing connection to expect here. Only a non-server goes on to send an init request.
        if (IsServer())
        {
            DropPacket("connection acceptance on a server", sender);
            return;
        }
        m_ScratchStream.Reset();
        bool sent = false;
        // Tested before anything is written to the stream. A proxied connection without a password
        // skips this check, and the direct request below has no password field at all.
        if (m_UseProxy && !m_ServerPassword.empty() && !m_Peer->IsConnectionSecure(sender))
        {
            // The request carries the server's password: it goes over a sealed connection only.
            ErrorString("The connection to the proxy server is not secure, the server password is not sent.");
            m_Peer->CloseConnection(sender, true, 0, NetKit::LOW_PRIORITY);
            BroadcastNetworkMessageWithInt(kOnFailedToConnect, -2);
            return;
        }
        if (m_UseProxy)
        {
            // Field order on the wire: type, protocol version, address of the real server, a bit
            // telling whether a password follows, the password as length and bytes if so, the NAT
            // bit and a final 32-bit 1. The bit lets the reader skip the password fields when
            // there are none.
            m_ScratchStream.Write((uint8_t)kProxiedInitRequest);
            m_ScratchStream.Write(kProtocolVersion);
            // m_ServerAddress must still be the real server's address here, since it tells the
            // proxy where to relay. ApplyInitReply replaces it with the proxy's address only once
            // the handshake has succeeded.
            m_ServerAddress.Write(m_ScratchStream);
            m_ScratchStream.WriteBit(!m_ServerPassword.empty());
            if (!m_ServerPassword.empty())
            {
                m_ScratchStream.Write((uint32_t)m_ServerPassword.size());
                m_ScratchStream.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
            }
            m_ScratchStream.WriteBit(m_UseNat);
            m_ScratchStream.Write((uint32_t)1);
            sent = SendToAddress(m_ScratchStream, sender);
            InfoLevel("Sending init req. to %s, relayed through proxy", senderText.c_str());
        }
        else
        {
            m_ScratchStream.Write((uint8_t)kInitRequest);
            m_ScratchStream.Write(kProtocolVersion);
            sent = SendToAddress(m_ScratchStream, sender);
            // HandleStateMessage accepts state on a client only from this address, so it has to be
            // the address the connection was actually accepted from.
            m_ServerAddress = sender;
        }
        if (!sent)
            ErrorString("Failed to send client init to server.");
        else
        {
            // Set only after a successful send. ApplyInitReply demands both the flag and this
            // exact address, so a reply from elsewhere, or one arriving when no request went out,
            // is dropped. With a proxy the target is the proxy, not the server behind it.
            m_InitRequestTarget = sender;
            m_AwaitingInitReply = true;
        }
        InfoLevel("Connected to %s\n", senderText.c_str());
        return;
    }
    case NetKit::ID_CONNECTION_ATTEMPT_FAILED:
        ErrorStringFormat("The connection request to %s failed. Are you sure the server can be connected to?",
                          senderText.c_str());
        // The kit's event number is passed on as the argument, which lets the receiver tell this
        // failure from the others that raise the same notification.
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    case NetKit::ID_ALREADY_CONNECTED:
        ErrorLevel("Failed to connect to %s because this system is already connected. This can occur when the network "
                   "connection is disconnected too quickly for the remote system to receive the disconnect "
                   "notification, for example when using Network.Disconnect(0).",
                   senderText.c_str());
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    case NetKit::ID_NEW_INCOMING_CONNECTION:
        if (!IsServer())
        {
            m_Peer->CloseConnection(sender, true, 0, NetKit::LOW_PRIORITY);
            ErrorLevel("New incoming connection but not a server.");
            return;
        }
        InfoLevel("New connection established (%s)", senderText.c_str());
        // The tester reaching this server is the public-address test's success.
        if (m_ConnectionTester != nullptr && sender == m_ConnectionTesterAddress)
        {
            m_ConnectionTester->ReachedByTester();
            m_ConnectionTestResult = m_ConnectionTester->GetResult();
        }
        return;
    case NetKit::ID_NO_FREE_INCOMING_CONNECTIONS:
        ErrorString("The system we attempted to connect to is not accepting new connections.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    case NetKit::ID_DISCONNECTION_NOTIFICATION:
    // A requested and an unexpected disconnect share one path, and the type passed to the
    // notification keeps them apart. The helper services are sorted out first; otherwise a server
    // would fall through to RemovePlayer and look for a player that was never registered.
    case NetKit::ID_CONNECTION_LOST:
    {
        if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
            return;
        if (sender == m_ConnectionTesterAddress)
            return;
        // A server keeps its facilitator connection alive by connecting again at once, using the
        // address and port the lost connection came from.
        if (IsServer() && sender == m_FacilitatorAddress)
        {
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
            const std::string ip = sender.ToString(false);
            if (!m_Peer->Connect(ip.c_str(), sender.port, nullptr, 0, kConnectAttempts, kConnectInterval))
                ErrorStringFormat("Failed to reconnect to NAT facilitator at %s\n", senderText.c_str());
            return;
        }
        if (fromProxy && (IsServer() || m_UseProxy))
        {
            FullLevel("Lost connection to proxy server at %s", senderText.c_str());
            if (IsClient())
            {
                // The notification is sent before the role and the player list are reset. The same
                // order is used below when a direct server connection is lost.
                BroadcastNetworkMessageWithInt(kOnDisconnectedFromServer, type);
                m_PeerRole = kDisconnected;
                m_ConnectedPlayers.clear();
            }
            return;
        }
        // Reached on a server only after the facilitator, tester and proxy have been ruled out, so
        // the sender is taken to be a directly connected client. Relayed clients leave through
        // HandleRelayedByProxy instead.
        if (IsServer())
        {
            InfoLevel("A client has disconnected from this server. Player ID %d, IP %s", GetIndexFromAddress(sender),
                      senderText.c_str());
            RemovePlayer(sender);
            return;
        }
        if (!IsClient())
        {
            // A connection that never became a client (the handshake was cut off).
            m_AwaitingInitReply = false;
            return;
        }
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        BroadcastNetworkMessageWithInt(kOnDisconnectedFromServer, type);
        m_PeerRole = kDisconnected;
        m_ConnectedPlayers.clear();
        return;
    }
    case NetKit::ID_RSA_PUBLIC_KEY_MISMATCH:
        ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    case NetKit::ID_CONNECTION_BANNED:
        ErrorString("We are banned from the system we attempted to connect to.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    case NetKit::ID_INVALID_PASSWORD:
        if (fromProxy && m_UseProxy)
            ErrorString("The proxy server is using a password and has refused our connection because we did not set "
                        "it correctly.");
        else
            ErrorString("The remote system is using a password and has refused our connection because we did not set "
                        "the correct password.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    case NetKit::ID_MODIFIED_PACKET:
        ErrorString("A packet has been tampered with in transit.");
        return;
    case NetKit::ID_PONG:
    {
        // Only answers to pings this peer sent are considered, which keeps an unrelated system
        // from steering the connection attempt below.
        if (m_PingedAddresses.count(sender.binaryAddress) == 0)
        {
            DropPacket("pong from an address never pinged", sender);
            return;
        }
        LogStringFormat("Received pong from %s", senderText.c_str());
        // The first pong decides which address is used. Clearing the flag and the address list
        // before connecting means that pongs arriving later from the other pinged addresses are
        // dropped and cannot start a second connection.
        if (m_ConnectingAfterPing)
        {
            m_ConnectingAfterPing = false;
            m_PingedAddresses.clear();
            ClientConnect(sender.ToString(false), sender.port, m_ServerPassword);
        }
        return;
    }
    case NetKit::ID_NAT_TARGET_NOT_CONNECTED:
    case NetKit::ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        // One type byte and an eight-byte GUID make nine bytes; the length is checked first, so
        // the read below needs no check of its own.
        if (packet.length < 9)
        {
            DropPacket(type == NetKit::ID_NAT_TARGET_NOT_CONNECTED ? "truncated NAT target notice"
                                                                   : "truncated NAT connection-lost notice",
                       sender);
            return;
        }
        NetKit::BitStream stream(packet.data, packet.length);
        stream.IgnoreBytes(1);
        uint64_t guid = 0;
        stream.Read(guid);
        if (type == NetKit::ID_NAT_TARGET_NOT_CONNECTED)
            ErrorStringFormat("NAT target %s not connected to NAT facilitator %s\n", NetKit::GuidToString(guid).c_str(),
                              m_FacilitatorAddress.ToString().c_str());
        else
            ErrorStringFormat("Connection to target %s lost\n", NetKit::GuidToString(guid).c_str());
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        return;
    }
    case NetKit::ID_NAT_PUNCHTHROUGH_FAILED:
    {
        if (packet.length < 9)
        {
            DropPacket("truncated NAT punch-through failure", sender);
            return;
        }
        NetKit::BitStream stream(packet.data, packet.length);
        stream.IgnoreBytes(1);
        uint64_t guid = 0;
        stream.Read(guid);
        bool initiator = false;
        stream.ReadBit(initiator);
        // The notification is raised only on the side that started the punch-through, because that
        // side is trying to connect. The other side just logs the failure.
        if (initiator)
        {
            ErrorStringFormat("Initiating NAT punchthrough attempt to target %s failed\n",
                              NetKit::GuidToString(guid).c_str());
            BroadcastNetworkMessageWithInt(kOnFailedToConnect, type);
        }
        else
            ErrorStringFormat("Receiving NAT punchthrough attempt from target %s failed\n",
                              NetKit::GuidToString(guid).c_str());
        return;
    }
    case NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
    {
        if (packet.length < 2)
        {
            DropPacket("truncated NAT punch-through success", sender);
            return;
        }
        // A nonzero second byte marks the side that started the punch-through. It now opens the
        // real connection to the address the event came from, while the accepting side only logs
        // and waits for that connection to arrive.
        if (packet.data[1] != 0)
        {
            InfoLevel("Successfully performed NAT punchthrough to %s\n", senderText.c_str());
            m_ServerAddress = sender;
            const std::string ip = sender.ToString(false);
            if (!m_Peer->Connect(ip.c_str(), sender.port, m_ServerPassword.c_str(), (int)m_ServerPassword.size(),
                                 kConnectAttempts, kConnectInterval))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                            "existing connections.");
        }
        else
            InfoLevel("Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
        return;
    }
    case kStateUpdate:
    case kStateInitial:
        // The whole packet is loaded, type byte included, because HandleStateMessage reads the ID
        // and an optional timestamp itself.
        m_ScratchStream.SetData(packet.data, packet.length);
        HandleStateMessage(sender);
        return;
    case kInitReply:
        ApplyInitReply();
        return;
    case kRemoveRPCs:
        ReceiveRemoveRPCs(sender, packet.data, packet.length);
        return;
    case kInitRequest:
        if (!IsServer())
        {
            DropPacket("init request to a peer that is not a server", sender);
            return;
        }
        // A second request from a registered address would otherwise add another row for the same
        // player and use up another player index, init slot and set of view-ID batches.
        if (GetPlayer(sender) != nullptr)
        {
            DropPacket("repeated init request", sender);
            return;
        }
        m_ScratchStream.SetData(packet.data, packet.length);
        m_ScratchStream.IgnoreBytes(1);
        // An unassigned address tells RegisterClient that the client is connected directly, so the
        // packet's sender becomes the player's address.
        RegisterClient(NetKit::SystemAddress());
        return;
    case kRelayedByProxy:
        HandleRelayedByProxy();
        return;
    case kProxyInit:
        HandleProxyInit();
        return;
    default:
        ErrorLevel("Unhandled message %d from %s", (int)type, senderText.c_str());
        return;
    }
}

// Registers the packet's sender, or the given client behind the proxy, and answers with its player
// index and view-ID batches. On entry m_ScratchStream must stand at the client's protocol version;
// the same stream is then reset and reused for the reply.
void NetworkManager::RegisterClient(const NetKit::SystemAddress& relayedAddress)
{
    const NetKit::SystemAddress sender = m_Packet->systemAddress;
    uint32_t version = 0;
    // Checked before any state changes, so a truncated request consumes no player index or init
    // slot.
    if (!m_ScratchStream.Read(version))
    {
        DropPacket("truncated init request", sender);
        return;
    }
    const int32_t index = ++m_LastPlayerIndex;
    FullLevel("Network protocol version %d connected", (int)version);
    m_ScratchStream.Reset();
    ConnectedPlayer player;
    player.playerIndex = index;
    player.initIndex = AllocateInitIndex();
    // The newcomer's slot: in scope for every view, its initial state still to be sent.
    for (NetworkView& view : m_AllViews)
    {
        view.SetInitialStateSent(player.initIndex, false);
        view.SetScopeIndex(player.initIndex, true);
    }
    player.guid = NetKit::GuidToString(m_Peer->GetGuidFromSystemAddress(sender));
    if (!relayedAddress.IsUnassigned())
    {
        player.address = relayedAddress;
        player.relayed = true;
        InfoLevel("Registering new proxied client %s", relayedAddress.ToString().c_str());
        // For a relayed client the reply starts with an envelope naming the client, and the normal
        // init reply follows in the same stream. The message goes to the packet's sender in both
        // cases, which here is the proxy.
        m_ScratchStream.Write((uint8_t)kProxyToClient);
        relayedAddress.Write(m_ScratchStream);
    }
    else
        player.address = sender;
    m_ConnectedPlayers.push_back(player);

    const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Division rounded up, so the batches cover at least the minimum number of IDs. With batches
    // of 50, a minimum of 100 gives 99 / 50 + 1 = 2 batches, and 101 gives 100 / 50 + 1 = 3.
    const int32_t batchCount = (m_MinimumAllocatableViewIDs - 1) / batchSize + 1;
    m_ScratchStream.Write((uint8_t)kInitReply);
    m_ScratchStream.Write(kProtocolVersion);
    // ApplyInitReply reads these fields in exactly this order: server index, the client's own
    // index, batch size, batch count, then the batch numbers. Both sides have to change together.
    m_ScratchStream.Write(m_LocalPlayerIndex);
    m_ScratchStream.Write(index);
    m_ScratchStream.Write(batchSize);
    m_ScratchStream.Write(batchCount);
    for (int32_t i = 0; i < batchCount; ++i)
        m_ScratchStream.Write(m_ViewIDAllocator.AssignBatch(index));
    FullLevel("Allocated %d batches of size %d for player %d", batchCount, batchSize, index);
    if (SendToAddress(m_ScratchStream, sender))
        InfoLevel("Sent initalization to player %d", index);
    else
        ErrorString("Failed to send initialization message to new client");
    // Sent after the init reply, which carries the player index and view-ID batches the newcomer
    // needs to become a client.
    SendRPCBuffer(player);
    BroadcastNetworkMessageWithInt(kOnPlayerConnected, index);
}

// Returns the lowest free slot and marks it used, growing the list only when none is free. With
// slots used, free, used it returns 1; with three used slots it appends a fourth and returns 3.
// RemovePlayer frees slots, so unlike player indices they are reused.
int32_t NetworkManager::AllocateInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            return (int32_t)i;
        }
    m_UsedInitIndices.push_back(true);
    return (int32_t)m_UsedInitIndices.size() - 1;
}

// Completes the client's side of the handshake. The whole reply is read and checked before any
// member changes, so a rejected reply leaves this peer as it was and still waiting for a valid
// one.
void NetworkManager::ApplyInitReply()
{
    const NetKit::SystemAddress sender = m_Packet->systemAddress;
    // Only the answer to this peer's own request, from where it went, once.
    if (IsServer() || !m_AwaitingInitReply || sender != m_InitRequestTarget)
    {
        DropPacket("init reply that was not asked for", sender);
        return;
    }
    NetKit::BitStream stream(m_Packet->data, m_Packet->length);
    stream.IgnoreBytes(1);
    uint32_t version = 0;
    int32_t serverIndex = 0, localIndex = 0, batchSize = 0, batchCount = 0;
    if (!stream.Read(version) || !stream.Read(serverIndex) || !stream.Read(localIndex) || !stream.Read(batchSize) ||
        !stream.Read(batchCount))
    {
        DropPacket("truncated init reply", sender);
        return;
    }
    // Each batch number takes 32 bits, so the count can't exceed what the rest of the packet
    // holds: 64 unread bits allow at most 2. This keeps a false count from causing a huge
    // allocation and guarantees that the reads in the loop below have data.
    if (batchSize <= 0 || batchCount < 0 || (size_t)batchCount > stream.GetNumberOfUnreadBits() / 32)
    {
        DropPacket("init reply with a bad batch size or count", sender);
        return;
    }
    std::vector<uint32_t> batches((size_t)batchCount);
    for (uint32_t& batch : batches)
    {
        stream.Read(batch);
        // Computes the last ID of the batch in 64 bits, so that a large batch number cannot wrap
        // round and pass. With a batch size of 50, batch 2 ends at 2 * 50 + 49 = 149, while batch
        // 10737418 would end at 536870949, above the limit of 536870911, and is refused.
        if ((uint64_t)batch * (uint64_t)batchSize + (uint64_t)batchSize - 1 > kHighestViewID)
        {
            DropPacket("init reply with view-ID batches out of range", sender);
            return;
        }
    }
    // Cleared as soon as the reply is accepted, so a duplicate reply fails the test at the top and
    // can't add a second server row or reset the allocator.
    m_AwaitingInitReply = false;
    m_LocalPlayerIndex = localIndex;
    // The reset comes before the batches are handed over, so they reach an allocator that already
    // has the server's batch size and both player indices.
    m_ViewIDAllocator.Reset(batchSize, m_MinimumAllocatableViewIDs, serverIndex, localIndex);
    for (uint32_t batch : batches)
        m_ViewIDAllocator.ReceiveBatch(batch);
    ConnectedPlayer server;
    server.playerIndex = serverIndex;
    server.initIndex = 0;
    // The row holds the address the reply came from, which is the proxy's when one is used.
    // HandleStateMessage finds the server's row through this address.
    server.address = sender;
    m_ConnectedPlayers.push_back(server);
    m_PeerRole = kClient;
    // All 32 bits are set, so a new client starts with sending enabled for every group.
    m_SendingEnabledGroups = 0xFFFFFFFFu;
    // Relayed traffic arrives with the proxy as its sender. Without this change HandleStateMessage
    // would compare it with the real server's address and ignore every update.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent last, when the role, player index, view IDs and server row are all in place for whoever
    // reacts to it.
    BroadcastNetworkMessage(kOnConnectedToServer);
    InfoLevel("Set player ID to %d\n", localIndex);
}

// Takes the data and sender as arguments instead of using m_Packet, so that HandleRelayedByProxy
// can pass the inner message and the relayed client's address. The data must begin at the
// message's own type byte.
void NetworkManager::ReceiveRemoveRPCs(const NetKit::SystemAddress& sender, const uint8_t* data, size_t length)
{
    if (!IsServer())
    {
        DropPacket("buffered-call removal to a peer that is not a server", sender);
        return;
    }
    NetKit::BitStream stream(data, length);
    stream.IgnoreBytes(1);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t groups = 0;
    if (!stream.Read(player) || !viewID.Read(stream) || !stream.Read(groups))
    {
        DropPacket("truncated buffered-call removal", sender);
        return;
    }
    // A client removes only calls it sent itself: any other player, or every player, would empty
    // the others' buffered calls.
    const int32_t own = GetIndexFromAddress(sender);
    if (player != own)
    {
        DropPacket("buffered-call removal for other players' calls", sender);
        if (player != -1 || own == -1)
            return;
    }
    RemoveBufferedRPCs(own, viewID, groups);
}

// Checks a state update and hands it to its view. m_ScratchStream must stand at the message's ID
// byte, and the sender may be a relayed client rather than the packet's real sender.
void NetworkManager::HandleStateMessage(const NetKit::SystemAddress& sender)
{
    uint8_t id = 0;
    m_ScratchStream.Read(id);
    NetworkMessageInfo info;
    if (id == NetKit::ID_TIMESTAMP)
    {
        uint64_t time = 0;
        // After a timestamp ID come the time and then the real message ID, which replaces the
        // first one and is later given to the view.
        if (!m_ScratchStream.Read(time) || !m_ScratchStream.Read(id))
        {
            DropPacket("truncated timestamped state update", sender);
            return;
        }
        // The time is sent in milliseconds and kept in seconds: 2500 becomes 2.5. Without a
        // timestamp the field keeps its default.
        info.timestamp = (double)time / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_ScratchStream))
    {
        DropPacket("truncated state update", sender);
        return;
    }
    const ConnectedPlayer* row = GetPlayer(sender);
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        ErrorLevel("Received state update for view id' %s' but the NetworkView doesn't exist",
                   viewID.ToString().c_str());
        return;
    }
    // A sender without a player row is ignored in the same way as one whose group is disabled. The
    // mask keeps the shift between 0 and 31: group 3 tests bit value 8, and group 35 would test
    // that same bit.
    if (row == nullptr || (row->receiveGroups & (1u << (view->GetGroup() & 31))) == 0)
    {
        InfoLevel("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                  viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            ErrorLevel("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            ErrorLevel("State update was received from someone else than the server. Packet was ignored. Sender was "
                       "%s",
                       sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && m_ViewIDAllocator.FindOwner(viewID) != row->playerIndex)
    {
        // Only a view's owner may move it; the server passes the owner's state on.
        DropPacket("state update for a view the sender does not own", sender);
        return;
    }
    // The sender's index is taken from the player row found by address, so the receiving view sees
    // the registered player.
    info.sender = row->playerIndex;
    info.viewID = viewID;
    // The ID goes along because an initial state and a regular update arrive through the same
    // path.
    if (view->ReceiveState(m_ScratchStream, info, id) == NetworkView::kStateNotFinite)
        DropPacket("state update with a value that is not finite", sender);
}

// Announces the departure, frees the init slot and then erases the row. Only the first matching
// row with a valid player index is removed; an address that matches none is logged as an error.
void NetworkManager::RemovePlayer(const NetKit::SystemAddress& address)
{
    for (size_t i = 0; i < m_ConnectedPlayers.size(); ++i)
    {
        ConnectedPlayer& row = m_ConnectedPlayers[i];
        if (row.address != address || row.playerIndex == -1)
            continue;
        row.disconnecting = true;
        // Both indices are copied before the notification, because handling it may change
        // m_ConnectedPlayers and leave the row reference and position i invalid.
        const int32_t index = row.playerIndex;
        const int32_t initIndex = row.initIndex;
        BroadcastNetworkMessageWithInt(kOnPlayerDisconnected, index);
        if (initIndex >= 0 && (size_t)initIndex < m_UsedInitIndices.size())
            m_UsedInitIndices[(size_t)initIndex] = false;
        // The row is looked up again by player index instead of erasing position i, which may no
        // longer be the same player after the notification. If the row is already gone, nothing is
        // erased.
        for (size_t j = 0; j < m_ConnectedPlayers.size(); ++j)
            if (m_ConnectedPlayers[j].playerIndex == index)
            {
                m_ConnectedPlayers.erase(m_ConnectedPlayers.begin() + (ptrdiff_t)j);
                break;
            }
        return;
    }
    ErrorString("A client which was not in the connected player list disconnected. ???");
}

// Unpacks a message the proxy forwards for a client and handles it under that client's address.
// Byte 0 is the relay type, bytes 1 to 6 the client's address, and byte 7 the inner message's
// type.
void NetworkManager::HandleRelayedByProxy()
{
    const NetKit::SystemAddress sender = m_Packet->systemAddress;
    if (!IsServer() || !m_UseProxy || m_ConnectedProxy.IsUnassigned() || sender != m_ConnectedProxy)
    {
        DropPacket("relayed message from a system that is not our proxy", sender);
        return;
    }
    m_ScratchStream.SetData(m_Packet->data, m_Packet->length);
    m_ScratchStream.IgnoreBytes(1);
    NetKit::SystemAddress client;
    // Eight bytes is the least that still contains the inner type. After the address is read, the
    // stream stands at byte 7, where HandleStateMessage expects to begin.
    if (m_Packet->length < 8 || !client.Read(m_ScratchStream))
    {
        DropPacket("truncated relayed message", sender);
        return;
    }
    uint8_t inner = m_Packet->data[7];
    // In a timestamped inner message, byte 7 is the timestamp ID, bytes 8 to 15 the time and byte
    // 16 the real type, so at least 17 bytes are needed.
    if (inner == NetKit::ID_TIMESTAMP)
    {
        if (m_Packet->length < 17)
        {
            DropPacket("truncated relayed message", sender);
            return;
        }
        inner = m_Packet->data[16];
    }
    switch (inner)
    {
    case NetKit::ID_RPC:
    {
        // The call runs as if the relayed client had sent it.
        const std::string error = m_Peer->HandleRPCPacket(m_Packet->data + 7, m_Packet->length - 7, client);
        if (!error.empty())
            ErrorLevel("Error receiving proxy RPC: %s", error.c_str());
        return;
    }
    case NetKit::ID_DISCONNECTION_NOTIFICATION:
        InfoLevel("A proxied client has disconnected from this server. Player ID %d, IP %s",
                  GetIndexFromAddress(client), client.ToString().c_str());
        // The proxy stays connected when one of its clients leaves, so the departure is reported
        // as a message and only that client's row is removed.
        RemovePlayer(client);
        return;
    case kStateUpdate:
    case kStateInitial:
        FullLevel("State update from client %s, through proxy", client.ToString().c_str());
        HandleStateMessage(client);
        return;
    case kRemoveRPCs:
        // A relayed client's removal request, checked as the client's own.
    {
        // ReceiveRemoveRPCs skips exactly one type byte, so it is given the data from the real
        // type onward: offset 16 behind a timestamp, otherwise 7.
        const size_t from = m_Packet->data[7] == NetKit::ID_TIMESTAMP ? 16 : 7;
        ReceiveRemoveRPCs(client, m_Packet->data + from, m_Packet->length - from);
        return;
    }
    case kInitRequest:
    {
        if (GetPlayer(client) != nullptr)
        {
            DropPacket("repeated init request", client);
            return;
        }
        // Skips the inner type and then reads the proxy's version, which comes before the client's
        // own. That leaves the stream at the client's version, as RegisterClient requires.
        m_ScratchStream.IgnoreBytes(1);
        uint32_t proxyVersion = 0;
        if (!m_ScratchStream.Read(proxyVersion))
        {
            DropPacket("truncated relayed init request", sender);
            return;
        }
        FullLevel("Proxy version %d", (int)proxyVersion);
        RegisterClient(client);
        return;
    }
    default:
        ErrorLevel("Unhandled relayed message %d from %s", (int)inner, sender.ToString().c_str());
        return;
    }
}

// Takes the proxy's answer to the kProxyInit this server sent when it connected. Only the proxy it
// is connected to may answer, and only while proxy use is enabled.
void NetworkManager::HandleProxyInit()
{
    const NetKit::SystemAddress sender = m_Packet->systemAddress;
    if (!IsServer() || !m_UseProxy || m_ConnectedProxy.IsUnassigned() || sender != m_ConnectedProxy)
    {
        DropPacket("proxy init from a system that is not our proxy", sender);
        return;
    }
    NetKit::BitStream stream(m_Packet->data, m_Packet->length);
    stream.IgnoreBytes(1);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!stream.Read(version) || !stream.Read(port))
    {
        DropPacket("truncated proxy init", sender);
        return;
    }
    FullLevel("Proxy version %d", (int)version);
    // Port 0 means the proxy had none to offer. Both outcomes raise the same notification: -2
    // reports a working relay and -1 a failed one, and m_RelayPort changes only on success.
    if (port != 0)
    {
        m_RelayPort = port;
        FullLevel("Successfully initialized relay service from proxy server. Using port %u.", (unsigned)port);
        BroadcastNetworkMessageWithInt(kOnServerInitialized, -2);
    }
    else
    {
        FullLevel("Failed to initialize relay service from proxy server. No available ports reported.");
        BroadcastNetworkMessageWithInt(kOnServerInitialized, -1);
    }
}
