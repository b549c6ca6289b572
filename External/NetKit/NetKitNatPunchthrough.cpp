/*
 * Takes a punch-through attempt from the request to the application's success message. OpenNAT
 * sends the request and remembers the GUID and the facilitator; TakeMessage later checks the
 * answer for the asking side against them, sends path openers to the named address and delivers
 * the success packet. Messages reach the plugin through the peer's plugin frames, and Deliver and
 * Drop are the plugin's way back into the peer.
 */
#include "NetKit/NetKitNatPunchthrough.h"

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitPeer.h"

namespace NetKit
{
namespace
{
// Path opener datagrams per attempt: a lost one leaves the path shut.
constexpr int kPathOpeners = 3;

bool IsFacilitatorReply(uint8_t id)
{
    return id == ID_NAT_TARGET_NOT_CONNECTED || id == ID_NAT_CONNECTION_TO_TARGET_LOST ||
           id == ID_NAT_PUNCHTHROUGH_FAILED;
}
} // namespace

bool ReadNatPunchthroughRequest(const uint8_t* data, size_t length, uint64_t& guid)
{
    if (data == nullptr || length != 9 || data[0] != ID_NAT_PUNCHTHROUGH_REQUEST)
        return false;
    guid = ReadBigEndian64(data + 1);
    return true;
}

bool ReadNatConnectMessage(const uint8_t* data, size_t length, NatConnectMessage& message)
{
    if (data == nullptr || length != kNatConnectMessageSize || data[0] != ID_NAT_CONNECT_TO_PEER || data[1] > 1)
        return false;
    BitStream stream(data + 10, length - 10);
    // Filled apart from the caller's struct, so message is unchanged when the packet is refused.
    NatConnectMessage read;
    read.initiator = data[1] != 0;
    read.guid = ReadBigEndian64(data + 2);
    if (!read.address.Read(stream) || read.address.IsUnassigned() || read.address.port == 0)
        return false;
    message = read;
    return true;
}

void WriteNatConnectMessage(const NatConnectMessage& message, uint8_t (&out)[kNatConnectMessageSize])
{
    out[0] = ID_NAT_CONNECT_TO_PEER;
    out[1] = message.initiator ? 1 : 0;
    WriteBigEndian64(out + 2, message.guid);
    BitStream stream;
    message.address.Write(stream);
    const uint8_t* bytes = stream.GetData();
    // The address takes the 6 bytes from offset 10, which fills the packet's 16.
    for (size_t i = 0; i < 6; ++i)
        out[10 + i] = bytes[i];
}

bool NatPunchthroughClient::OwnsMessage(uint8_t id) const
{
    // The success ID is made locally, but owning it brings such a packet from the network to
    // TakeMessage, which drops it.
    return id == ID_NAT_PUNCHTHROUGH_REQUEST || id == ID_NAT_CONNECT_TO_PEER || IsFacilitatorReply(id) ||
           id == ID_NAT_PUNCHTHROUGH_SUCCEEDED;
}

bool NatPunchthroughClient::OpenNAT(uint64_t guid, const SystemAddress& facilitator)
{
    if (GetPeer() == nullptr)
        return false;
    uint8_t request[9] = {ID_NAT_PUNCHTHROUGH_REQUEST};
    WriteBigEndian64(request + 1, guid);
    if (!GetPeer()->SendPluginMessage(request, sizeof(request), RELIABLE_ORDERED, 0, facilitator))
        return false;
    // Recorded only once the request is queued; a later call replaces it, so one request is
    // pending at a time.
    m_PendingGuid = guid;
    m_PendingFacilitator = facilitator;
    return true;
}

bool NatPunchthroughClient::TakeMessage(const SystemAddress& sender, uint64_t, const uint8_t* data, size_t length)
{
    // A refusal from the asked facilitator ends the pending request, and returning false lets the
    // packet go on to the application.
    if (IsFacilitatorReply(data[0]))
    {
        if (sender == m_PendingFacilitator)
            m_PendingFacilitator = SystemAddress();
        return false;
    }
    if (data[0] != ID_NAT_CONNECT_TO_PEER)
    {
        // 66 and 74 are only ever sent or made here.
        Drop("NAT message a facilitator does not send", sender);
        return true;
    }
    NatConnectMessage message;
    if (!ReadNatConnectMessage(data, length, message))
    {
        Drop("malformed NAT connect message", sender);
        return true;
    }
    if (message.initiator)
    {
        // Only the facilitator that was asked may name the path for the asked GUID.
        if (sender != m_PendingFacilitator || message.guid != m_PendingGuid)
        {
            Drop("NAT connect message nobody asked for", sender);
            return true;
        }
        // The request is used up, so a repeated answer is dropped above.
        m_PendingFacilitator = SystemAddress();
    }
    for (int i = 0; i < kPathOpeners; ++i)
        GetPeer()->SendPathOpener(message.address);
    const uint8_t succeeded[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, (uint8_t)(message.initiator ? 1 : 0)};
    // The packet bears the other peer's address and GUID as its sender, which tells the
    // application where to connect.
    Deliver(message.address, message.guid, succeeded, sizeof(succeeded));
    return true;
}

bool NatPunchthroughServer::OwnsMessage(uint8_t id) const
{
    return NatPunchthroughClient().OwnsMessage(id);
}

void Plugin::Deliver(const SystemAddress& sender, uint64_t guid, const uint8_t* data, size_t length)
{
    // A stopped peer hands nothing out: its queue is freed only by a shutdown.
    if (m_Peer != nullptr && m_Peer->IsActive())
        m_Peer->QueueBytes(sender, guid, data, length);
}

void Plugin::Drop(const char* kind, const SystemAddress& sender)
{
    if (m_Peer != nullptr)
        m_Peer->Drop(kind, sender);
}
} // namespace NetKit
