// The network manager's side of remote procedure calls: sending by mode, to a group or one player,
// relaying clients' calls on the server, the buffer of calls kept for players who join later, and
// removing buffered calls.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
// The relay prefix that sends a call on to a client through the proxy: 134 and its address.
std::vector<uint8_t> ProxyToClientPrefix(const NetKit::SystemAddress& address)
{
    NetKit::BitStream prefix;
    prefix.Write((uint8_t)kProxyToClient);
    address.Write(prefix);
    return std::vector<uint8_t>(prefix.GetData(), prefix.GetData() + prefix.GetNumberOfBytesUsed());
}

// Tests one bit of a 32-bit mask: group 5 tests 0x20. The & 31 keeps the shift within the word,
// since a negative or larger count would be undefined; 33 tests bit 1 and -1 tests bit 31.
bool InGroups(uint32_t groups, int32_t group)
{
    return (groups & (1u << (group & 31))) != 0;
}
} // namespace

// Chooses the route for one row. A relayed row differs only in its destination, the proxy, and in
// the relay prefix. Failure is returned without a log line, so each caller words its own.
bool NetworkManager::SendRPCTo(const char* name, const NetKit::BitStream& stream, NetKit::PacketPriority priority,
                               const ConnectedPlayer& row, const uint64_t* timestamp)
{
    if (row.relayed)
    {
        const std::vector<uint8_t> prefix = ProxyToClientPrefix(row.address);
        return m_Peer->RPC(name, &stream, priority, NetKit::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp,
                           prefix.data(), prefix.size());
    }
    return m_Peer->RPC(name, &stream, priority, NetKit::RELIABLE_ORDERED, 0, row.address, false, timestamp);
}

// The server sends to the rows that pass the group test and buffers the call if the mode asks for
// it; a client hands the call to the server and buffers nothing itself.
void NetworkManager::SendRPC(const char* name, int32_t mode, const NetKit::BitStream& stream,
                             const NetworkViewID& viewID, int32_t group)
{
    const uint64_t now = NetKit::GetTimeMS();
    if (IsServer())
    {
        SendRPCToGroup(name, stream, NetKit::HIGH_PRIORITY, NetKit::SystemAddress(), &now, group);
        InfoLevel("Sent RPC call '%s' to all connected clients\n", name);
        if ((mode & kRPCBuffered) != 0)
            AddToRPCBuffer(name, m_LocalPlayerIndex, viewID, group, stream);
        return;
    }
    if (!IsClient())
        return;
    if (m_UseProxy)
    {
        const ConnectedPlayer* row = GetPlayer(m_ServerAddress);
        if (row == nullptr)
            InfoLevel("NetworkPlayer instance not found for address %s, probably not connected",
                      m_ServerAddress.ToString().c_str());
        else if (InGroups(row->sendGroups, group))
        {
            FullLevel("Performing proxied RPC '%s' to server %s", name, m_ServerAddress.ToString().c_str());
            const uint8_t prefix = kProxyToServer;
            if (!m_Peer->RPC(name, &stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, m_ProxyAddress, false,
                             &now, &prefix, 1))
                ErrorLevel("Couldn't send proxied RPC function '%s' to proxy server\n", name);
            return;
        }
    }
    if (!m_Peer->RPC(name, &stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, m_ServerAddress, false, &now))
        ErrorLevel("Couldn't send RPC function '%s' to server\n", name);
}

// A row gets the call only if its sendGroups holds the group's bit: with 0x5, groups 0 and 2 pass
// and 1 does not. A failed send is logged and the walk goes on, so the remaining players still get
// the call.
void NetworkManager::SendRPCToGroup(const char* name, const NetKit::BitStream& stream, NetKit::PacketPriority priority,
                                    const NetKit::SystemAddress& excluded, const uint64_t* timestamp, int32_t group)
{
    // Sends may not change the table, but a copy keeps the walk safe whatever the kit reports.
    const std::vector<ConnectedPlayer> rows = m_ConnectedPlayers;
    for (const ConnectedPlayer& row : rows)
    {
        if (row.address == excluded || !InGroups(row.sendGroups, group) || row.disconnecting)
            continue;
        if (!SendRPCTo(name, stream, priority, row, timestamp))
            ErrorLevel(row.relayed ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n",
                       name);
    }
}

void NetworkManager::SendRPCToPlayer(const char* name, const ConnectedPlayer& target, const NetKit::BitStream& stream,
                                     int32_t group)
{
    const uint64_t now = NetKit::GetTimeMS();
    // Looked up afresh by address, so the group mask and relay flag come from the current table
    // and not from the caller's row.
    const ConnectedPlayer* row = GetPlayer(target.address);
    if (row == nullptr)
    {
        InfoLevel("NetworkPlayer instance not found for address %s, probably not connected",
                  target.address.ToString().c_str());
        return;
    }
    if (!InGroups(row->sendGroups, group))
        return;
    bool sent;
    // A client behind the proxy sends with the to-server prefix whichever row was found; the row
    // then only decides whether the group may be sent.
    if (IsClient() && m_UseProxy)
    {
        FullLevel("Client sending specific target RPC '%s' to %s", name, row->address.ToString().c_str());
        const uint8_t prefix = kProxyToServer;
        sent = m_Peer->RPC(name, &stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, m_ProxyAddress, false,
                           &now, &prefix, 1);
    }
    else
    {
        if (IsServer() && row->relayed)
            FullLevel("Server sending specific target RPC '%s' to %s", name, row->address.ToString().c_str());
        sent = SendRPCTo(name, stream, NetKit::HIGH_PRIORITY, *row, &now);
    }
    if (!sent)
        ErrorLevel("Couldn't send RPC function '%s'\n", name);
}

// Unlike RelayRPC, this applies no group mask, buffers nothing and stamps the call with the time
// of relaying instead of the sender's.
void NetworkManager::RelayRPCToPlayer(const char* name, const NetKit::BitStream& stream, int32_t targetPlayer)
{
    const uint64_t now = NetKit::GetTimeMS();
    const ConnectedPlayer* row = GetPlayer(targetPlayer);
    if (row == nullptr)
    {
        ErrorLevel("Couldn't relay RPC call '%s' because the player %d is not connected", name, targetPlayer);
        return;
    }
    if (row->relayed)
        FullLevel("Server sending proxied relay specific target RPC '%s' to %s", name, row->address.ToString().c_str());
    if (!SendRPCTo(name, stream, NetKit::HIGH_PRIORITY, *row, &now))
        ErrorLevel("Couldn't relay RPC call '%s'", name);
}

// Passes a client's call on with the timestamp it was given. The low two bits of the mode pick the
// targets and kRPCBuffered is tested separately, so a call can be buffered without being sent to
// the present players.
void NetworkManager::RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                              const NetKit::BitStream& stream, const NetKit::SystemAddress& sender, uint64_t timestamp)
{
    FullLevel("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    const int32_t target = mode & 3;
    // kRPCAll and kRPCOthers are handled alike: the sender is left out of both.
    if (target == kRPCOthers || target == kRPCAll)
        SendRPCToGroup(name, stream, NetKit::HIGH_PRIORITY, sender, &timestamp, group);
    if ((mode & kRPCBuffered) == 0)
        return;
    // A client cannot make the server's memory grow without end: its buffered calls are capped.
    const int32_t player = GetIndexFromAddress(sender);
    // Counted from the list on each call, so no separate tally has to be kept in step with
    // removals. The test comes before the append: a sender holding exactly the limit gets no
    // further entry.
    size_t held = 0;
    for (const RPCBufferEntry& entry : m_RPCBufferList)
        held += entry.senderPlayer == player ? 1 : 0;
    if (held >= kMaxBufferedRPCsPerClient)
    {
        DropPacket("buffered call beyond the sender's limit", sender);
        return;
    }
    AddToRPCBuffer(name, player, viewID, group, stream);
}

// Entries go to the end, which lets SendRPCBuffer replay them in the order they were added.
// Sender, view ID and group are kept for RemoveBufferedRPCs to match on.
void NetworkManager::AddToRPCBuffer(const char* name, int32_t senderPlayer, const NetworkViewID& viewID, int32_t group,
                                    const NetKit::BitStream& stream)
{
    RPCBufferEntry entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.senderPlayer = senderPlayer;
    entry.group = group;
    entry.arguments.SetData(stream.GetData(), stream.GetNumberOfBytesUsed());
    m_RPCBufferList.push_back(std::move(entry));
    InfoLevel("Added RPC '%s' to buffer.", name);
}

// Replays the whole buffer, oldest first, to one player. Entries hold no time of their own, so all
// carry the moment of this replay. A failed entry is logged and the next one is still tried.
void NetworkManager::SendRPCBuffer(const ConnectedPlayer& row)
{
    const uint64_t now = NetKit::GetTimeMS();
    for (const RPCBufferEntry& entry : m_RPCBufferList)
        if (!SendRPCTo(entry.name.c_str(), entry.arguments, NetKit::HIGH_PRIORITY, row, &now))
            ErrorString(row.relayed ? "Couldn't send buffered RPCs to proxied client"
                                    : "Couldn't send buffered RPCs to client");
}

// A client asks the server to do the removal and changes no buffer here; otherwise the local
// buffer is edited directly.
void NetworkManager::RemoveRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        // The scratch stream is a reused member, so leftovers must be cleared before the message
        // is written.
        m_ScratchStream.Reset();
        // Behind the proxy the request goes to it with the prefix that relays it to the server.
        if (m_UseProxy)
            m_ScratchStream.Write((uint8_t)kProxyToServer);
        m_ScratchStream.Write((uint8_t)kRemoveRPCs);
        m_ScratchStream.Write(player);
        viewID.Write(m_ScratchStream);
        m_ScratchStream.Write(groupMask);
        if (SendToAddress(m_ScratchStream, m_UseProxy ? m_ProxyAddress : m_ServerAddress))
            InfoLevel("Sent remove RPCs player command to server");
        else
            ErrorLevel("Failed to send remove RPCs command to network");
        return;
    }
    RemoveBufferedRPCs(player, viewID, groupMask);
}

// An entry goes only if group, player and view all match. Player -1 and a default view ID match
// anything, but a mask of 0 matches nothing. Example: player 3, a default view ID and mask 0x2
// remove player 3's calls in group 1, whatever their view.
void NetworkManager::RemoveBufferedRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask)
{
    const NetworkViewID any;
    int32_t removed = 0;
    for (auto it = m_RPCBufferList.begin(); it != m_RPCBufferList.end();)
    {
        const bool matches = InGroups(groupMask, it->group) && (player == -1 || it->senderPlayer == player) &&
                             (viewID == any || it->viewID == viewID);
        if (!matches)
        {
            ++it;
            continue;
        }
        InfoLevel("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                  it->viewID.ToString().c_str(), it->senderPlayer, it->group);
        // erase returns the element after the removed one, so only the other branch advances the
        // iterator. The log line reads the entry and must come first.
        it = m_RPCBufferList.erase(it);
        ++removed;
    }
    InfoLevel("%d RPC function were removed with RemoveRPC", removed);
}
