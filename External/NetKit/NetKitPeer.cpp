/*
 * Runs one ENet host and turns its events into a queue of packets that the application takes with
 * Receive. When the queue is empty, Receive calls Pump, which services the host and gives each
 * event to HandleEvent; channel 0 goes on to HandleControl for the handshake, the other channels
 * to HandleData for checking and queueing. m_Connections holds a connection from its start until
 * Forget, and data flows only in state kConnected. Send, RPC and SendPluginMessage meet in
 * SendKind, which leaves packets with ENet until the next flush. Startup must succeed before
 * traffic can flow, and Shutdown undoes it.
 */
#include "NetKit/NetKitPeer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <enet/enet.h>

namespace NetKit
{
namespace
{
// ENet channel 0 carries the handshake; ordering channel n is ENet channel n + 1.
constexpr size_t kEnetChannels = 1 + kOrderingChannelCount;
// The disconnect data word of a clean close; 0 (ENet's own, after a time-out) means lost.
constexpr uint32_t kCleanClose = ID_DISCONNECTION_NOTIFICATION;
// Marks the kit's unconnected datagrams; Intercept tests it together with the length to tell them
// from ENet's own traffic.
const uint8_t kPingMagic[4] = {'K', 'N', 'K', 'P'};
// Magic, kind byte and 64-bit time: 13 bytes, the same for all three kinds.
constexpr size_t kPingSize = 4 + 1 + 8;
enum : uint8_t
{
    kUnconnectedPing = 1,
    kUnconnectedPong = 2,
    // Opens this socket's path through a NAT towards the target; no answer.
    kPathOpener = 3,
};

// The peer whose host is being serviced: the intercept callback has no user data of its own.
thread_local Peer* t_ServicingPeer = nullptr;

// ENet calls this for a received datagram before parsing it; 0 lets ENet go on and 1 means the
// datagram is dealt with. The peer pointer is set only around enet_host_service, and being
// thread-local it keeps peers on different threads apart.
int InterceptCallback(ENetHost* host, ENetEvent*)
{
    return t_ServicingPeer != nullptr ? t_ServicingPeer->Intercept(host) : 0;
}

// ENet's state belongs to the process, so peers share one initialisation; the clean-up runs at
// exit, not when a peer goes, and only if the start succeeded.
void InitializeEnetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0)
            std::atexit(enet_deinitialize);
    });
}

// Both structs hold the address in network byte order and the port in host order, so the fields
// are copied unchanged.
SystemAddress FromEnet(const ENetAddress& address)
{
    SystemAddress result;
    result.binaryAddress = address.host;
    result.port = address.port;
    return result;
}

ENetAddress ToEnet(const SystemAddress& address)
{
    ENetAddress result{};
    result.host = address.binaryAddress;
    result.port = address.port;
    return result;
}

// Unsequenced packets may arrive in any order; with no flag ENet drops late ones; every other
// value is sent reliably and in order.
uint32_t EnetFlags(PacketReliability reliability)
{
    switch (reliability)
    {
    case UNRELIABLE:
        return ENET_PACKET_FLAG_UNSEQUENCED;
    case UNRELIABLE_SEQUENCED:
        return 0;
    default:
        return ENET_PACKET_FLAG_RELIABLE;
    }
}
} // namespace

Peer::Peer()
{
    InitializeEnetOnce();
    uint8_t bytes[8];
    if (RandomBytes(bytes, sizeof(bytes)))
        m_Guid = ReadBigEndian64(bytes);
    // 0 is the answer for an unknown system in GetGuidFromSystemAddress, so it is replaced here;
    // this also covers a generator that failed.
    if (m_Guid == 0)
        m_Guid = (uint64_t)(uintptr_t)this ^ GetTimeMS();
}

// Shutdown comes first because it passes queued packets to DeallocatePacket, which may put them in
// the free list deleted next. Plugins are not owned: clearing their back pointer keeps a plugin
// that outlives the peer from calling DetachPlugin on it.
Peer::~Peer()
{
    Shutdown(0);
    for (Packet* packet : m_FreePackets)
        delete packet;
    for (Plugin* plugin : m_Plugins)
        plugin->m_Peer = nullptr;
    m_Plugins.clear();
}

bool Peer::Startup(uint16_t maxConnections, uint32_t, uint16_t port)
{
    // A second start while running reports success and changes nothing, neither port nor
    // connection limit.
    if (m_Host != nullptr)
        return true;
    if (maxConnections == 0)
        return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // A fresh key pair for every secure start.
    m_Keys.Clear();
    // The host does not exist yet, so a failure here leaves the peer stopped and Startup can be
    // tried again.
    if (m_Secure && !m_Keys.Generate())
        return false;
    m_Host = enet_host_create(&address, maxConnections, kEnetChannels, 0, 0);
    if (m_Host == nullptr)
        return false;
    // Must be in place before the first service call, or pings and path openers would go to ENet's
    // parser.
    m_Host->intercept = &InterceptCallback;
    m_MaxConnections = maxConnections;
    // The bound address stays until shutdown: asked once, not per call.
    ENetAddress bound{};
    m_BoundAddress = enet_socket_get_address(m_Host->socket, &bound) == 0 ? FromEnet(bound) : SystemAddress();
    return true;
}

// Asks every remote for a clean close, waits up to blockMs for the answers, then resets what is
// left and frees the host and the queue. With blockMs 0 the loop does not run, and the flush after
// it sends the disconnects once.
void Peer::Shutdown(uint32_t blockMs, uint8_t, PacketPriority)
{
    if (m_Host == nullptr)
        return;
    bool any = false;
    for (Connection& connection : m_Connections)
    {
        enet_peer_disconnect(connection.peer, kCleanClose);
        any = true;
    }
    const uint64_t end = GetTimeMS() + blockMs;
    // Ends early when the last remote has answered, since Forget empties the list, or on a service
    // error. Messages that still arrive are thrown away.
    while (any && GetTimeMS() < end)
    {
        enet_host_flush(m_Host);
        ENetEvent event;
        t_ServicingPeer = this;
        const int result = enet_host_service(m_Host, &event, 1);
        t_ServicingPeer = nullptr;
        if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        if (result > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
            Forget(event.peer);
        if (result < 0 || m_Connections.empty())
            break;
    }
    enet_host_flush(m_Host);
    // Remotes that did not answer in time are dropped on this side alone, without another message.
    for (Connection& connection : m_Connections)
        enet_peer_reset(connection.peer);
    m_Connections.clear();
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Keys.Clear();
    // Received datagrams in the queue belong to the queue and not to the host, so they can still
    // be freed after the host is gone.
    for (Packet* packet : m_Queue)
        DeallocatePacket(packet);
    m_Queue.clear();
    // The next session reports its dropped packets afresh.
    m_Logged.clear();
}

// True means only that the attempt has begun; Receive later hands out
// ID_CONNECTION_REQUEST_ACCEPTED or the reason it failed.
bool Peer::Connect(const char* host, uint16_t port, const char* password, int passwordLength, uint32_t attempts,
                   uint32_t intervalMs)
{
    if (m_Host == nullptr || host == nullptr)
        return false;
    SystemAddress target;
    // 0.0.0.0 names no remote system (the socket layer would take it for this host): an address
    // left at 0 by a failed look-up is never contacted.
    if (!target.SetFromString(host) || target.binaryAddress == 0)
        return false;
    target.port = port;
    // Connections are looked up by address, so a second one to the same address could not be told
    // from the first.
    if (Find(target) != nullptr)
        return false;
    ENetAddress address = ToEnet(target);
    ENetPeer* peer = enet_host_connect(m_Host, &address, kEnetChannels, 0);
    if (peer == nullptr)
        return false;
    // The attempt gives up after what the attempts would take.
    const uint32_t limit = std::max<uint32_t>(attempts * intervalMs, 500);
    // Equal lower and upper bounds make the time-out fixed, whatever the retry count. Example: 12
    // attempts of 500 ms give 6000 ms, while 2 of 100 ms give 200, raised to 500. HandleControl
    // sets the normal time-out once it answers the challenge.
    enet_peer_timeout(peer, 32, limit, limit);
    Connection connection;
    connection.peer = peer;
    connection.address = target;
    connection.state = kAwaitingChallenge;
    // Kept with the connection because the proof needs the server's nonce, which comes with the
    // challenge.
    if (password != nullptr && passwordLength > 0)
        connection.password.assign(password, (size_t)passwordLength);
    m_Connections.push_back(connection);
    return true;
}

void Peer::CloseConnection(const SystemAddress& target, bool sendNotification, uint8_t, PacketPriority)
{
    Connection* connection = Find(target);
    if (connection == nullptr)
        return;
    // Copied out first: Forget erases the entry that connection points to.
    ENetPeer* peer = connection->peer;
    Forget(peer);
    // The immediate disconnect raises no local event, so the application gets no packet for a
    // close it asked for. Without a notification the remote notices only by its own time-out.
    if (sendNotification)
        enet_peer_disconnect_now(peer, kCleanClose);
    else
        enet_peer_reset(peer);
}

bool Peer::IsConnected(const SystemAddress& target) const
{
    const Connection* connection = Find(target);
    return connection != nullptr && connection->state == kConnected;
}

// True in both waiting states and in both directions, so an incoming connection that has not
// proved its password counts too.
bool Peer::IsConnecting(const SystemAddress& target) const
{
    const Connection* connection = Find(target);
    return connection != nullptr && connection->state != kConnected && !connection->closing;
}

uint16_t Peer::NumberOfConnections() const
{
    uint16_t count = 0;
    for (const Connection& connection : m_Connections)
        count = (uint16_t)(count + (connection.state == kConnected ? 1 : 0));
    return count;
}

bool Peer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
                uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, target,
                broadcast);
}

bool Peer::Send(const uint8_t* data, size_t length, PacketPriority, PacketReliability reliability,
                uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    return SendKind(kFrameData, data, length, reliability, orderingChannel, target, broadcast);
}

// Sends one frame to the target, or with broadcast to every connected system except the target.
// Plain connections share one reference-counted packet; a sealed connection gets its own, as its
// key and counter differ. The counter moves on even when sealing fails, so a value is not used
// twice. A broadcast that reaches nobody still returns true, while a failed send to one target
// returns false.
bool Peer::SendKind(uint8_t kind, const uint8_t* data, size_t length, PacketReliability reliability,
                    uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    if (m_Host == nullptr || data == nullptr || length == 0 || orderingChannel >= kOrderingChannelCount)
        return false;
    // One byte longer than the message for the kind in front; created without data and filled
    // below.
    ENetPacket* packet = enet_packet_create(nullptr, length + 1, EnetFlags(reliability));
    if (packet == nullptr)
        return false;
    packet->data[0] = kind;
    std::memcpy(packet->data + 1, data, length);
    bool sent = false;
    std::vector<uint8_t> sealed;
    for (Connection& connection : m_Connections)
    {
        if (connection.state != kConnected || connection.closing)
            continue;
        // The target's role flips: for a broadcast it is the one left out, otherwise the only one
        // kept.
        if (broadcast ? connection.address == target : connection.address != target)
            continue;
        if (!connection.secure)
        {
            // One up from the ordering channel, as ENet channel 0 belongs to the handshake.
            sent |= enet_peer_send(connection.peer, (enet_uint8)(orderingChannel + 1), packet) == 0;
            continue;
        }
        // Sealed for each connection with its own key and counter; the inner kind goes inside.
        if (!Seal(connection.sendKey, connection.sendCounter++, kFrameSealedData, packet->data, length + 1, sealed))
            continue;
        // ENet copies the bytes here, so the sealed buffer can be used again for the next
        // connection.
        ENetPacket* own = enet_packet_create(sealed.data(), sealed.size(), EnetFlags(reliability));
        if (own != nullptr && enet_peer_send(connection.peer, (enet_uint8)(orderingChannel + 1), own) == 0)
            sent = true;
        else if (own != nullptr)
            enet_packet_destroy(own);
    }
    // A count of 0 means no plain connection took the packet, so ENet will not free it; otherwise
    // ENet does after the last send.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    // Queued: the next Receive sends what piled up, several messages to a datagram.
    return sent || broadcast;
}

bool Peer::RegisterAsRemoteProcedureCall(const char* name, RPCFunction function, void* userData)
{
    // The name's length travels in one byte, hence the limit of 255.
    if (name == nullptr || *name == 0 || std::strlen(name) > 255 || function == nullptr)
        return false;
    // Registering a name again replaces its function and user data.
    m_RPCs[name] = {function, userData};
    return true;
}

void Peer::UnregisterAsRemoteProcedureCall(const char* name)
{
    if (name != nullptr)
        m_RPCs.erase(name);
}

// Builds the packet that ParseRPCPacket reads. Example: the name Chat with 12 bits of parameters
// and no timestamp gives ID_RPC, 4, the four letters, 00 00 00 0C and two parameter bytes, 12
// bytes in all.
bool Peer::RPC(const char* name, const BitStream* parameters, PacketPriority, PacketReliability reliability,
               uint8_t orderingChannel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
               const uint8_t* prefix, size_t prefixLength)
{
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    if (nameLength == 0 || nameLength > 255)
        return false;
    std::vector<uint8_t> bytes;
    if (prefix != nullptr)
        bytes.assign(prefix, prefix + prefixLength);
    if (timestamp != nullptr)
    {
        bytes.push_back(ID_TIMESTAMP);
        bytes.resize(bytes.size() + 8);
        WriteBigEndian64(bytes.data() + bytes.size() - 8, *timestamp);
    }
    bytes.push_back(ID_RPC);
    bytes.push_back((uint8_t)nameLength);
    bytes.insert(bytes.end(), name, name + nameLength);
    // Counts bits, not bytes, so the receiver knows where the last byte's data ends; without
    // parameters it is 0 and no bytes follow.
    const uint32_t bits = parameters != nullptr ? (uint32_t)parameters->GetNumberOfBitsUsed() : 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back((uint8_t)(bits >> shift));
    if (parameters != nullptr)
        bytes.insert(bytes.end(), parameters->GetData(), parameters->GetData() + parameters->GetNumberOfBytesUsed());
    // Behind a relay's prefix the call is a plain message for the relay to pass on.
    return SendKind(prefix != nullptr ? kFrameData : kFrameRPC, bytes.data(), bytes.size(), reliability,
                    orderingChannel, target, broadcast);
}

// Runs the registered function for a call packet, which HandleRPC only checks and queues, so
// functions run when the application asks and not inside Pump. An empty string means the call was
// made; otherwise the text says why not.
std::string Peer::HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    RPCPacketView view;
    if (data == nullptr || !ParseRPCPacket(data, length, view))
        return "Malformed remote procedure call packet";
    const auto found = m_RPCs.find(view.name);
    if (found == m_RPCs.end())
        return "Remote procedure call " + view.name + " is not registered";
    RPCParameters parameters;
    // Points into the caller's packet, so a function must copy whatever it keeps beyond the call.
    parameters.input = view.parameters;
    parameters.numberOfBitsOfData = view.bitCount;
    parameters.sender = sender;
    parameters.remoteTimestamp = view.timestamped ? view.time : 0;
    parameters.recipient = this;
    parameters.userData = found->second.second;
    parameters.functionName = found->first.c_str();
    found->second.first(parameters);
    return std::string();
}

void Peer::HandleRPC(const Connection& connection, uint8_t* data, size_t length)
{
    RPCPacketView view;
    if (!ParseRPCPacket(data, length, view))
    {
        Drop("malformed remote procedure call", connection.address);
        return;
    }
    // The time is rewritten in the packet's own bytes because HandleRPCPacket parses them again
    // later. At offset 1 it lies right behind the timestamp ID.
    if (view.timestamped)
        WriteBigEndian64(data + 1, (uint64_t)((int64_t)view.time - connection.clockOffset));
    QueueBytes(connection.address, connection.guid, data, length);
}

// Hands out the oldest queued packet, or null when nothing is waiting even after a pump. The
// caller gives it back through DeallocatePacket.
Packet* Peer::Receive()
{
    if (m_Host == nullptr)
        return nullptr;
    // Queued sends go out when the queue has run dry: the caller receives until null each frame.
    if (m_Queue.empty())
        Pump();
    if (m_Queue.empty())
        return nullptr;
    Packet* packet = m_Queue.front();
    m_Queue.pop_front();
    return packet;
}

// A packet holds its bytes in one of two ways: inside an ENet datagram, which is freed whole, or
// in its own array from QueueBytes. Mixing them up would free a pointer into the middle of a
// datagram. The packet must come back while the peer exists.
void Peer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    if (packet->transportPacket != nullptr)
        enet_packet_destroy(static_cast<ENetPacket*>(packet->transportPacket));
    else
        delete[] packet->data;
    // Kept for the next packets: one allocation fewer per message.
    if (m_FreePackets.size() < kFreePacketLimit)
        m_FreePackets.push_back(packet);
    else
        delete packet;
}

// A reused packet is set back to its defaults, or a stale transportPacket could be freed a second
// time.
Packet* Peer::NewPacket()
{
    if (m_FreePackets.empty())
        return new Packet();
    Packet* packet = m_FreePackets.back();
    m_FreePackets.pop_back();
    *packet = Packet();
    return packet;
}

// Needs a running host but no connection. True means the datagram went to the socket; an answer,
// if one comes, is queued as ID_PONG.
bool Peer::Ping(const char* host, uint16_t port, bool)
{
    if (m_Host == nullptr)
        return false;
    SystemAddress target;
    if (!target.SetFromString(host))
        return false;
    target.port = port;
    uint8_t datagram[kPingSize];
    std::memcpy(datagram, kPingMagic, 4);
    datagram[4] = kUnconnectedPing;
    // The remote returns this value unchanged, so the trip time is the clock at arrival minus it,
    // with no remote clock involved.
    WriteBigEndian64(datagram + 5, GetTimeMS());
    ENetAddress address = ToEnet(target);
    ENetBuffer buffer{};
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == (int)sizeof(datagram);
}

// Returns 0 for datagrams that are not the kit's, which ENet then parses, and 1 for the rest. It
// runs inside enet_host_service, so it queues packets instead of calling the application.
int Peer::Intercept(ENetHost* host)
{
    if (host->receivedDataLength != kPingSize || std::memcmp(host->receivedData, kPingMagic, 4) != 0)
        return 0;
    const uint8_t kind = host->receivedData[4];
    const SystemAddress sender = FromEnet(host->receivedAddress);
    if (kind == kUnconnectedPing)
    {
        uint8_t datagram[kPingSize];
        // The answer is the question with a new kind byte, which keeps the sender's time in it.
        std::memcpy(datagram, host->receivedData, kPingSize);
        datagram[4] = kUnconnectedPong;
        ENetBuffer buffer{};
        buffer.data = datagram;
        buffer.dataLength = sizeof(datagram);
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    }
    else if (kind == kUnconnectedPong)
    {
        // The ID and the echoed time; the GUID is 0 because no connection stands behind a pong.
        uint8_t bytes[9];
        bytes[0] = ID_PONG;
        std::memcpy(bytes + 1, host->receivedData + 5, 8);
        QueueBytes(sender, 0, bytes, sizeof(bytes));
    }
    else if (kind != kPathOpener)
        Drop("unknown unconnected datagram", sender);
    // A path opener ends here without a log line: sending it was its whole purpose.
    return 1;
}

// Sends straight through the socket that ENet uses, so a NAT opens the path for the same port the
// connection will use. The time bytes stay 0, as nobody reads them.
bool Peer::SendPathOpener(const SystemAddress& target)
{
    if (m_Host == nullptr || target.IsUnassigned())
        return false;
    uint8_t datagram[kPingSize] = {};
    std::memcpy(datagram, kPingMagic, 4);
    datagram[4] = kPathOpener;
    ENetAddress address = ToEnet(target);
    ENetBuffer buffer{};
    buffer.data = datagram;
    buffer.dataLength = sizeof(datagram);
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == (int)sizeof(datagram);
}

// ENet's running estimate of the round trip in milliseconds, or -1 without a finished connection.
int Peer::GetLastPing(const SystemAddress& target) const
{
    const Connection* connection = Find(target);
    if (connection == nullptr || connection->state != kConnected)
        return -1;
    return (int)connection->peer->roundTripTime;
}

SystemAddress Peer::GetInternalID() const
{
    return m_Host == nullptr ? SystemAddress() : m_BoundAddress;
}

SystemAddress Peer::GetExternalID(const SystemAddress& target) const
{
    SystemAddress result = GetInternalID();
    if (result.IsUnassigned())
        return result;
    // Bound to every interface: the remote sees the address it was reached from.
    const Connection* connection = target.IsUnassigned() ? (m_Connections.empty() ? nullptr : &m_Connections[0])
                                                         : Find(target);
    if (result.binaryAddress == 0 && connection != nullptr && (connection->address.binaryAddress & 0xFF) == 127)
        result.binaryAddress = connection->address.binaryAddress;
    return result;
}

uint64_t Peer::GetGuidFromSystemAddress(const SystemAddress& target) const
{
    // An unassigned target asks for this peer's own GUID.
    if (target.IsUnassigned())
        return m_Guid;
    const Connection* connection = Find(target);
    return connection != nullptr ? connection->guid : 0;
}

// Read when a client's response arrives, so a change also applies to handshakes already under way.
void Peer::SetIncomingPassword(const char* password, int length)
{
    if (password == nullptr || length <= 0)
        m_IncomingPassword.clear();
    else
        m_IncomingPassword.assign(password, (size_t)length);
}

// Refused while running, because Startup makes the key pair and the challenge carries its public
// half.
bool Peer::InitializeSecurity()
{
    if (m_Host != nullptr)
        return false;
    m_Secure = true;
    return true;
}

bool Peer::IsConnectionSecure(const SystemAddress& target) const
{
    const Connection* connection = Find(target);
    return connection != nullptr && connection->state == kConnected && connection->secure;
}

// Takes every waiting event without blocking, then flushes. The servicing peer is cleared before
// each event is handled, so it is set only while ENet can call the intercept.
void Peer::Pump()
{
    ENetEvent event;
    for (;;)
    {
        t_ServicingPeer = this;
        const int result = enet_host_service(m_Host, &event, 0);
        t_ServicingPeer = nullptr;
        if (result <= 0)
            break;
        HandleEvent(event);
        // Plugins run inside HandleEvent; if one shuts the peer down, the host is gone and must
        // not be serviced again.
        if (m_Host == nullptr)
            break;
    }
    if (m_Host != nullptr)
        enet_host_flush(m_Host);
}

// Routes one ENet event. A connection is found by its ENet peer here, and an event for one already
// forgotten has no effect beyond freeing its packet.
void Peer::HandleEvent(ENetEvent& event)
{
    const SystemAddress sender = FromEnet(event.peer->address);
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
    {
        if (Connection* outgoing = Find(event.peer))
        {
            // Our own attempt reached the remote ENet host; its challenge follows.
            outgoing->address = sender;
            return;
        }
        // Counts unfinished handshakes too, so they take up places until they complete or time
        // out.
        if (IncomingCount() >= m_MaxIncoming)
        {
            // The reason travels as the disconnect data, and the remote's disconnect case below
            // turns it into a packet ID.
            enet_peer_disconnect_now(event.peer, ID_NO_FREE_INCOMING_CONNECTIONS);
            return;
        }
        Connection connection;
        connection.peer = event.peer;
        connection.address = sender;
        connection.incoming = true;
        connection.state = kAwaitingResponse;
        // A fresh nonce for each connection makes a proof from an earlier one worthless, so
        // without random bytes the connection is refused.
        if (!RandomBytes(connection.nonce, kNonceSize))
        {
            enet_peer_disconnect_now(event.peer, 0);
            return;
        }
        enet_peer_timeout(event.peer, 32, m_TimeoutMS, m_TimeoutMS);
        m_Connections.push_back(connection);
        // The server speaks first: the client can compute no proof until it has this nonce and
        // GUID.
        HandshakeFrame challenge;
        challenge.kind = kFrameChallenge;
        challenge.guid = m_Guid;
        challenge.time = GetTimeMS();
        std::memcpy(challenge.nonce, connection.nonce, kNonceSize);
        std::memcpy(challenge.publicKey, m_Keys.GetPublicKey(), kPublicKeySize);
        SendFrame(m_Connections.back(), WriteHandshakeFrame(challenge), 0, ENET_PACKET_FLAG_RELIABLE);
        return;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
    {
        Connection* connection = Find(event.peer);
        if (connection == nullptr)
            return;
        // Forget erases the entry, but its address, GUID and state are still needed for the
        // packet.
        const Connection copy = *connection;
        Forget(event.peer);
        // A finished connection reports a clean close or a loss, and an outgoing attempt reports
        // why it failed. An incoming one that never finished goes silently, since the application
        // was never told of it.
        if (copy.state == kConnected)
            Queue(event.data == kCleanClose ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, copy);
        else if (!copy.incoming)
        {
            const uint32_t reason = event.data;
            // The number comes from the remote, so only listed reasons become packet IDs; the 0 of
            // a time-out turns into ID_CONNECTION_ATTEMPT_FAILED.
            const bool known = reason == ID_ALREADY_CONNECTED || reason == ID_NO_FREE_INCOMING_CONNECTIONS ||
                               reason == ID_CONNECTION_BANNED || reason == ID_INVALID_PASSWORD ||
                               reason == ID_RSA_PUBLIC_KEY_MISMATCH;
            Queue(known ? (uint8_t)reason : (uint8_t)ID_CONNECTION_ATTEMPT_FAILED, copy);
        }
        return;
    }
    case ENET_EVENT_TYPE_RECEIVE:
    {
        Connection* connection = Find(event.peer);
        bool taken = false;
        if (connection != nullptr && !connection->closing)
        {
            if (event.channelID == 0)
                HandleControl(*connection, event.packet->data, event.packet->dataLength);
            else
                taken = HandleData(*connection, event.packet);
        }
        // When taken is true the queued packet owns the datagram, and destroying it here would
        // leave that packet pointing at freed memory.
        if (!taken)
            enet_packet_destroy(event.packet);
        return;
    }
    default:
        return;
    }
}

// Advances the handshake by one frame. The client goes from kAwaitingChallenge to
// kAwaitingResponse when it answers, and to kConnected on the acceptance; the server starts in
// kAwaitingResponse and connects on a valid response. Checking kind, direction and state together
// sends a repeated or misplaced frame to the drop at the end.
void Peer::HandleControl(Connection& connection, const uint8_t* data, size_t length)
{
    HandshakeFrame frame;
    if (!ParseHandshakeFrame(data, length, frame))
    {
        Drop("malformed handshake frame", connection.address);
        return;
    }
    const uint64_t now = GetTimeMS();
    const int64_t halfTrip = (int64_t)connection.peer->roundTripTime / 2;
    if (frame.kind == kFrameChallenge && !connection.incoming && connection.state == kAwaitingChallenge)
    {
        connection.guid = frame.guid;
        // The remote clock minus this one, with half the round trip added for the time under way.
        // Example: a frame stamped 5000 that arrives at 1000 with a 40 ms round trip gives 4020,
        // so a later remote time of 6020 becomes 2000 here.
        connection.clockOffset = (int64_t)(frame.time - now) + halfTrip;
        HandshakeFrame response;
        response.kind = kFrameResponse;
        response.guid = m_Guid;
        response.time = now;
        if (HasPublicKey(frame.publicKey))
        {
            // The server seals its connections: a key pair of this connection's own.
            KeyPair keys;
            uint8_t secret[32];
            if (!keys.Generate() || !keys.Derive(frame.publicKey, secret))
            {
                Drop("server public key that gives no shared secret", connection.address);
                return;
            }
            // The client's sending key comes first and its receiving key second; the server passes
            // its two the other way round.
            DeriveSessionKeys(secret, frame.nonce, frame.publicKey, keys.GetPublicKey(), connection.sendKey,
                              connection.receiveKey);
            std::memcpy(response.publicKey, keys.GetPublicKey(), kPublicKeySize);
            connection.secure = true;
        }
        // Must follow the key exchange above, as the proof covers the public key this response
        // sends.
        ComputePasswordProof(connection.password, frame.nonce, frame.guid, m_Guid, frame.publicKey, response.publicKey,
                             response.proof);
        // Replaces the short limit that Connect set for the attempt.
        enet_peer_timeout(connection.peer, 32, m_TimeoutMS, m_TimeoutMS);
        connection.state = kAwaitingResponse;
        SendFrame(connection, WriteHandshakeFrame(response), 0, ENET_PACKET_FLAG_RELIABLE);
        return;
    }
    if (frame.kind == kFrameResponse && connection.incoming && connection.state == kAwaitingResponse)
    {
        uint8_t expected[kProofSize];
        // The same inputs the client used, but with this side's own password, nonce and key, so
        // the proofs match only if those agree.
        ComputePasswordProof(m_IncomingPassword, connection.nonce, m_Guid, frame.guid, m_Keys.GetPublicKey(),
                             frame.publicKey, expected);
        for (const Connection& other : m_Connections)
            if (&other != &connection && other.state == kConnected && other.guid == frame.guid)
            {
                // Reject erases an entry from the list this loop walks and ends the life of
                // connection, so the return must follow at once.
                Reject(connection, ID_ALREADY_CONNECTED);
                return;
            }
        if (!ProofsEqual(expected, frame.proof))
        {
            Reject(connection, ID_INVALID_PASSWORD);
            return;
        }
        // Counts finished incoming connections only, which leaves out this one, still waiting.
        uint16_t connected = 0;
        for (const Connection& other : m_Connections)
            connected = (uint16_t)(connected + (other.incoming && other.state == kConnected ? 1 : 0));
        if (connected >= m_MaxIncoming)
        {
            Reject(connection, ID_NO_FREE_INCOMING_CONNECTIONS);
            return;
        }
        if (m_Secure)
        {
            uint8_t secret[32];
            // A server that seals takes no client without a usable key, so no connection falls
            // back to plain data.
            if (!HasPublicKey(frame.publicKey) || !m_Keys.Derive(frame.publicKey, secret))
            {
                Reject(connection, ID_RSA_PUBLIC_KEY_MISMATCH);
                return;
            }
            // Receiving key first: it must equal the client's sending key, and the nonce and the
            // two public keys go in the same order as on the client.
            DeriveSessionKeys(secret, connection.nonce, m_Keys.GetPublicKey(), frame.publicKey, connection.receiveKey,
                              connection.sendKey);
            connection.secure = true;
        }
        connection.guid = frame.guid;
        connection.clockOffset = (int64_t)(frame.time - now) + halfTrip;
        connection.state = kConnected;
        HandshakeFrame accept;
        accept.kind = kFrameAccept;
        accept.time = now;
        SendFrame(connection, WriteHandshakeFrame(accept), 0, ENET_PACKET_FLAG_RELIABLE);
        Queue(ID_NEW_INCOMING_CONNECTION, connection);
        return;
    }
    if (frame.kind == kFrameAccept && !connection.incoming && connection.state == kAwaitingResponse)
    {
        connection.state = kConnected;
        Queue(ID_CONNECTION_REQUEST_ACCEPTED, connection);
        return;
    }
    Drop("unexpected handshake frame", connection.address);
}

// Treats a plain data frame from the set relay as a call when ID_RPC stands at 0, or at 9 behind a
// timestamp. HandleData tries this before CheckPayload. True means the frame is used up, even if
// the call was malformed.
bool Peer::TakeRelayedCall(const Connection& connection, uint8_t* payload, size_t size)
{
    if (m_Relay.IsUnassigned() || connection.address != m_Relay)
        return false;
    const size_t idOffset = payload[0] == ID_TIMESTAMP ? 9 : 0;
    if (size <= idOffset || payload[idOffset] != ID_RPC)
        return false;
    // Parsed and checked like a call frame; a malformed one is dropped there.
    HandleRPC(connection, payload, size);
    return true;
}

// Refuses a payload whose message ID is in the kit's range, so a remote cannot imitate events such
// as a new connection. It also changes the payload: a leading timestamp is converted to this
// peer's clock in place.
bool Peer::CheckPayload(const Connection& connection, uint8_t* payload, size_t size)
{
    size_t idOffset = 0;
    if (payload[0] == ID_TIMESTAMP)
    {
        // One ID byte, eight of time and at least one byte for the real message ID.
        if (size < 10)
        {
            Drop("truncated timestamp", connection.address);
            return false;
        }
        idOffset = 9;
    }
    if (payload[idOffset] <= ID_USER_PACKET_ENUM)
    {
        Drop("kit message ID from a remote system", connection.address);
        return false;
    }
    // The remote clock's time in this peer's clock.
    if (idOffset != 0)
        WriteBigEndian64(payload + 1, (uint64_t)((int64_t)ReadBigEndian64(payload + 1) - connection.clockOffset));
    return true;
}

// Checks a data frame and queues its content. The result is about ownership: true means the
// datagram now belongs to a queued packet, false that HandleEvent must destroy it.
bool Peer::HandleData(Connection& connection, ENetPacket* datagram)
{
    const uint8_t* data = datagram->data;
    const size_t length = datagram->dataLength;
    if (connection.state != kConnected)
    {
        Drop("data before the handshake", connection.address);
        return false;
    }
    if (connection.secure)
    {
        std::vector<uint8_t> plaintext;
        // Once keys are agreed, plain frames are refused, or a forged one could slip past the
        // sealing.
        if (length < 1 || data[0] != kFrameSealedData)
        {
            Drop("unsealed data on a sealed connection", connection.address);
            return false;
        }
        if (!Open(connection.receiveKey, data, length, plaintext))
        {
            // Changed on the way, or sealed with another key.
            Drop("sealed data that does not open", connection.address);
            Queue(ID_MODIFIED_PACKET, connection);
            return false;
        }
        // The inner kind and at least one byte must be there, so the handlers may read their first
        // byte. The plaintext lives in a local vector, which is why these paths copy it into the
        // queue.
        if (plaintext.size() >= 2 && plaintext[0] == kFrameRPC)
            HandleRPC(connection, plaintext.data() + 1, plaintext.size() - 1);
        else if (plaintext.size() >= 2 && plaintext[0] == kFramePlugin)
            HandlePluginFrame(connection, plaintext.data() + 1, plaintext.size() - 1);
        else if (plaintext.size() >= 2 && plaintext[0] == kFrameData)
        {
            if (TakeRelayedCall(connection, plaintext.data() + 1, plaintext.size() - 1))
                return false;
            if (CheckPayload(connection, plaintext.data() + 1, plaintext.size() - 1))
                QueueBytes(connection.address, connection.guid, plaintext.data() + 1, plaintext.size() - 1);
        }
        else
            Drop("malformed data frame", connection.address);
        return false;
    }
    if (length >= 2 && data[0] == kFrameRPC)
    {
        HandleRPC(connection, datagram->data + 1, length - 1);
        return false;
    }
    // Passing the datagram lets a large message be queued without a copy; the result then says who
    // owns it.
    if (length >= 2 && data[0] == kFramePlugin)
        return HandlePluginFrame(connection, datagram->data + 1, length - 1, datagram);
    if (length < 2 || data[0] != kFrameData)
    {
        Drop("malformed data frame", connection.address);
        return false;
    }
    uint8_t* payload = datagram->data + 1;
    const size_t size = length - 1;
    if (TakeRelayedCall(connection, payload, size))
        return false;
    if (!CheckPayload(connection, payload, size))
        return false;
    QueueInDatagram(connection, payload, size, datagram);
    return true;
}

void Peer::QueueInDatagram(const Connection& connection, uint8_t* payload, size_t size, ENetPacket* datagram)
{
    // The payload stays in the datagram: no copy per message.
    Packet* packet = NewPacket();
    packet->systemAddress = connection.address;
    packet->guid = connection.guid;
    packet->length = (uint32_t)size;
    packet->bitSize = (uint32_t)(size * 8);
    // Points one byte into the datagram, behind the frame kind, so transportPacket is what must be
    // freed.
    packet->data = payload;
    packet->transportPacket = datagram;
    m_Queue.push_back(packet);
}

// Leaves the peer's list, or the next plugin frame would call a destroyed object.
Plugin::~Plugin()
{
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(this);
}

// The peer keeps a bare pointer and does not own the plugin. Attaching it twice has no effect.
void Peer::AttachPlugin(Plugin* plugin)
{
    if (plugin == nullptr || IsPluginAttached(plugin))
        return;
    // A plugin serves one peer: the one it leaves must not keep it listed.
    if (plugin->m_Peer != nullptr)
        plugin->m_Peer->DetachPlugin(plugin);
    m_Plugins.push_back(plugin);
    plugin->m_Peer = this;
}

void Peer::DetachPlugin(Plugin* plugin)
{
    for (size_t index = 0; index < m_Plugins.size(); ++index)
    {
        if (m_Plugins[index] != plugin)
            continue;
        // Keeps the order of the others, since HandlePluginFrame asks them in the order they were
        // attached.
        m_Plugins.erase(m_Plugins.begin() + (std::ptrdiff_t)index);
        plugin->m_Peer = nullptr;
        return;
    }
}

bool Peer::IsPluginAttached(const Plugin* plugin) const
{
    for (const Plugin* attached : m_Plugins)
    {
        if (attached == plugin)
            return true;
    }
    return false;
}

bool Peer::PluginOwns(uint8_t id) const
{
    for (const Plugin* plugin : m_Plugins)
    {
        if (plugin->OwnsMessage(id))
            return true;
    }
    return false;
}

// The first byte must belong to a plugin attached here, the same rule the receiver applies in
// HandlePluginFrame.
bool Peer::SendPluginMessage(const uint8_t* data, size_t length, PacketReliability reliability,
                             uint8_t orderingChannel, const SystemAddress& target)
{
    if (data == nullptr || length == 0 || !PluginOwns(data[0]))
        return false;
    return SendKind(kFramePlugin, data, length, reliability, orderingChannel, target, false);
}

// Offers the message to its owners in turn; the first to return true ends it, and if none does it
// goes to the application. True means the datagram was queued and must not be freed by the caller.
bool Peer::HandlePluginFrame(const Connection& connection, uint8_t* data, size_t length, ENetPacket* datagram)
{
    if (!PluginOwns(data[0]))
    {
        Drop("plugin message no attached plugin takes", connection.address);
        return false;
    }
    // This walks m_Plugins itself, so TakeMessage must not attach or detach plugins.
    for (Plugin* plugin : m_Plugins)
    {
        if (plugin->OwnsMessage(data[0]) && plugin->TakeMessage(connection.address, connection.guid, data, length))
            return false;
    }
    // A large reply (a whole table) is handed out where it arrived.
    if (datagram != nullptr)
    {
        QueueInDatagram(connection, data, length, datagram);
        return true;
    }
    QueueBytes(connection.address, connection.guid, data, length);
    return false;
}

void Peer::Queue(uint8_t id, const Connection& connection)
{
    QueueBytes(connection.address, connection.guid, &id, 1);
}

void Peer::QueueBytes(const SystemAddress& address, uint64_t guid, const uint8_t* data, size_t length)
{
    Packet* packet = NewPacket();
    packet->systemAddress = address;
    packet->guid = guid;
    packet->length = (uint32_t)length;
    packet->bitSize = (uint32_t)(length * 8);
    // A copy of its own, so callers may pass stack buffers; DeallocatePacket frees it with
    // delete[].
    packet->data = new uint8_t[length];
    std::memcpy(packet->data, data, length);
    m_Queue.push_back(packet);
}

void Peer::Drop(const char* kind, const SystemAddress& sender)
{
    // Logs each pairing of kind and sender once until Shutdown clears the set, so a stream of bad
    // packets gives one line.
    if (m_Log == nullptr || !m_Logged.insert({kind, sender}).second)
        return;
    const std::string text = std::string("Network kit dropped a packet (") + kind + ") from " + sender.ToString();
    m_Log(text.c_str(), m_LogUserData);
}

// Ends a handshake with a reason the client receives as its failure ID. The entry goes first, so
// the later ENet disconnect event finds nothing to report. The connection reference is dead once
// Forget returns.
void Peer::Reject(Connection& connection, uint8_t reason)
{
    ENetPeer* peer = connection.peer;
    Forget(peer);
    enet_peer_disconnect(peer, reason);
}

// The pointer holds until m_Connections next gains or loses an entry.
Peer::Connection* Peer::Find(const SystemAddress& address)
{
    for (Connection& connection : m_Connections)
        if (connection.address == address)
            return &connection;
    return nullptr;
}

const Peer::Connection* Peer::Find(const SystemAddress& address) const
{
    for (const Connection& connection : m_Connections)
        if (connection.address == address)
            return &connection;
    return nullptr;
}

Peer::Connection* Peer::Find(ENetPeer* peer)
{
    for (Connection& connection : m_Connections)
        if (connection.peer == peer)
            return &connection;
    return nullptr;
}

// Removes only the kit's entry; the ENet peer must be disconnected or reset separately. An unknown
// peer changes nothing.
void Peer::Forget(ENetPeer* peer)
{
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                       [peer](const Connection& c) { return c.peer == peer; }),
                        m_Connections.end());
}

uint16_t Peer::IncomingCount() const
{
    uint16_t count = 0;
    for (const Connection& connection : m_Connections)
        count = (uint16_t)(count + (connection.incoming ? 1 : 0));
    return count;
}

bool Peer::SendFrame(Connection& connection, const std::vector<uint8_t>& frame, uint8_t enetChannel, uint32_t flags)
{
    ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), flags);
    if (packet == nullptr)
        return false;
    if (enet_peer_send(connection.peer, enetChannel, packet) != 0)
    {
        // A failed send leaves the packet with the caller.
        enet_packet_destroy(packet);
        return false;
    }
    // Handshake frames leave at once instead of waiting for the end of the pump.
    enet_host_flush(m_Host);
    return true;
}
} // namespace NetKit
