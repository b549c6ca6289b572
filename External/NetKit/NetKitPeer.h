#pragma once
// A peer over one ENet host: it listens and connects, runs the password handshake before any data
// passes, delivers connection events and data as packets whose first byte is a kit message ID (or
// the caller's own), keeps a per-connection clock offset for timestamped packets and answers
// unconnected pings. Everything happens inside Receive and the other calls, on the caller's thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitHandshake.h"
#include "NetKit/NetKitPlugin.h"
#include "NetKit/NetKitSecurity.h"
#include "NetKit/NetKitTypes.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetPacket ENetPacket;

namespace NetKit
{
// Where the kit reports what it dropped; one line per kind of fault and sender.
typedef void (*LogFunction)(const char* text, void* userData);

class Peer;
// What a remote procedure call's function receives.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    // The caller's time in this peer's clock, 0 without a timestamp.
    uint64_t remoteTimestamp = 0;
    Peer* recipient = nullptr;
    void* userData = nullptr;
    // The called function's name, valid during the call.
    const char* functionName = "";
};
typedef void (*RPCFunction)(const RPCParameters& parameters);

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Binds one socket on the port (0: any free port) for at most maxConnections connections.
    bool Startup(uint16_t maxConnections, uint32_t threadSleepMs, uint16_t port);
    // Closes every connection with a notice, waiting up to blockMs for them to go out.
    void Shutdown(uint32_t blockMs, uint8_t orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const { return m_Host != nullptr; }

    // Starts a connection; the outcome arrives as a packet (14, or 15, 16, 18, 22, 23).
    // False when the address is bad or 0.0.0.0, the peer is inactive or no connection slot is free.
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                 uint32_t attempts = 12, uint32_t intervalMs = 500);
    void CloseConnection(const SystemAddress& target, bool sendNotification, uint8_t orderingChannel = 0,
                         PacketPriority priority = LOW_PRIORITY);
    // Connected: the handshake finished.
    bool IsConnected(const SystemAddress& target) const;
    // A connection to the target is being opened (its handshake not yet done).
    bool IsConnecting(const SystemAddress& target) const;
    uint16_t NumberOfConnections() const;

    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, uint8_t orderingChannel,
              const SystemAddress& target, bool broadcast);
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
              uint8_t orderingChannel, const SystemAddress& target, bool broadcast);
    // The next event or data packet, or null; once none is left it sends what is queued. The
    // caller hands each packet back with DeallocatePacket.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    // Remote procedure calls by name. Received calls are not run by Receive: it hands them out as
    // ID_RPC packets, and HandleRPCPacket runs one on behalf of a sender.
    bool RegisterAsRemoteProcedureCall(const char* name, RPCFunction function, void* userData);
    void UnregisterAsRemoteProcedureCall(const char* name);
    // Sends a call of the named function with the parameters' bits, timestamped when a time is
    // given. With a prefix (a relay's bytes) the call goes out behind it as a plain message.
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             uint8_t orderingChannel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
             const uint8_t* prefix = nullptr, size_t prefixLength = 0);
    // Runs a received call packet (as Receive handed it out) for the sender: empty on success,
    // else what was wrong.
    std::string HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender);

    // Plugins take the plugin frames whose first byte they own; attaching twice changes nothing.
    void AttachPlugin(Plugin* plugin);
    void DetachPlugin(Plugin* plugin);
    bool IsPluginAttached(const Plugin* plugin) const;
    // A plugin's message (its first byte owned by an attached plugin) to one connected system.
    bool SendPluginMessage(const uint8_t* data, size_t length, PacketReliability reliability, uint8_t orderingChannel,
                           const SystemAddress& target);

    // A datagram that only opens this socket's path through a NAT towards the target.
    bool SendPathOpener(const SystemAddress& target);
    // An unconnected ping; the answer arrives as ID_PONG with the 64-bit send time.
    bool Ping(const char* host, uint16_t port, bool onlyReplyOnAcceptingConnections);
    // Last measured round trip in ms, -1 without a connection.
    int GetLastPing(const SystemAddress& target) const;
    // The bound address (0.0.0.0 when bound to every interface) and port; unassigned while inactive.
    SystemAddress GetInternalID() const;
    // The address a remote system sees this peer at: the local end of that connection.
    SystemAddress GetExternalID(const SystemAddress& target) const;
    // Unassigned: this peer's own GUID; else the connected system's, 0 when unknown.
    uint64_t GetGuidFromSystemAddress(const SystemAddress& target) const;

    void SetIncomingPassword(const char* password, int length);
    std::string GetIncomingPassword() const { return m_IncomingPassword; }
    void SetMaximumIncomingConnections(uint16_t count) { m_MaxIncoming = count; }
    uint16_t GetMaximumIncomingConnections() const { return m_MaxIncoming; }

    // Incoming connections are encrypted from the next Startup on, which makes a fresh key pair;
    // refused (false) while the peer is active. A client follows the server it connects to.
    bool InitializeSecurity();
    void DisableSecurity() { m_Secure = false; }
    bool IsSecurityOn() const { return m_Secure; }
    // The key pair's public half of this start; zeros without security.
    const uint8_t* GetPublicKey() const { return m_Keys.GetPublicKey(); }
    // The connection's data frames are sealed.
    bool IsConnectionSecure(const SystemAddress& target) const;
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    // A relay (a proxy between this client and its server) passes the server's calls on as the
    // plain bytes it received behind its prefix: data from this one connected system that holds a
    // call is taken as a call instead of being dropped. Unassigned: no relay.
    void SetRelay(const SystemAddress& relay) { m_Relay = relay; }
    const SystemAddress& GetRelay() const { return m_Relay; }
    // Time without acknowledgements after which a connection counts as lost (ENet's default 5 s).
    void SetTimeoutTime(uint32_t milliseconds) { m_TimeoutMS = milliseconds; }
    void SetLogFunction(LogFunction function, void* userData)
    {
        m_Log = function;
        m_LogUserData = userData;
    }

    // Raw datagram hook (ENet's intercept); public for the C callback.
    int Intercept(ENetHost* host);

private:
    enum ConnectionState
    {
        kAwaitingChallenge,
        kAwaitingResponse,
        kConnected,
    };
    struct Connection
    {
        ENetPeer* peer = nullptr;
        SystemAddress address;
        uint64_t guid = 0;
        ConnectionState state = kAwaitingChallenge;
        bool incoming = false;
        bool closing = false;
        int64_t clockOffset = 0;
        uint8_t nonce[kNonceSize] = {};
        std::string password;
        bool secure = false;
        uint8_t sendKey[kSessionKeySize] = {};
        uint8_t receiveKey[kSessionKeySize] = {};
        uint64_t sendCounter = 0;
    };

    void Pump();
    void HandleEvent(ENetEvent& event);
    void HandleControl(Connection& connection, const uint8_t* data, size_t length);
    // Takes the datagram when it queues its payload; false when it was dropped.
    bool HandleData(Connection& connection, ENetPacket* packet);
    // The timestamp and kit-ID checks of a payload, its timestamp moved into this peer's clock.
    bool CheckPayload(const Connection& connection, uint8_t* payload, size_t size);
    // A data payload from the relay that is a whole call (timestamped or not): queued as a call.
    bool TakeRelayedCall(const Connection& connection, uint8_t* payload, size_t size);
    void Queue(uint8_t id, const Connection& connection);
    friend class Plugin;
    void QueueBytes(const SystemAddress& address, uint64_t guid, const uint8_t* data, size_t length);
    void Drop(const char* kind, const SystemAddress& sender);
    void Reject(Connection& connection, uint8_t reason);
    Connection* Find(const SystemAddress& address);
    const Connection* Find(const SystemAddress& address) const;
    Connection* Find(ENetPeer* peer);
    void Forget(ENetPeer* peer);
    uint16_t IncomingCount() const;
    bool SendFrame(Connection& connection, const std::vector<uint8_t>& frame, uint8_t enetChannel, uint32_t flags);
    // A data or call frame to the target (or everyone else), sealed on secure connections.
    bool SendKind(uint8_t kind, const uint8_t* data, size_t length, PacketReliability reliability,
                  uint8_t orderingChannel, const SystemAddress& target, bool broadcast);
    // Queues a received call frame's packet; its timestamp moved into this peer's clock.
    void HandleRPC(const Connection& connection, uint8_t* data, size_t length);
    // True when the datagram (given for an unsealed frame) now holds the queued packet.
    bool HandlePluginFrame(const Connection& connection, uint8_t* data, size_t length, ENetPacket* datagram = nullptr);
    void QueueInDatagram(const Connection& connection, uint8_t* payload, size_t size, ENetPacket* datagram);
    bool PluginOwns(uint8_t id) const;

    ENetHost* m_Host = nullptr;
    uint64_t m_Guid = 0;
    SystemAddress m_BoundAddress;
    SystemAddress m_Relay;
    uint16_t m_MaxConnections = 0;
    uint16_t m_MaxIncoming = 0;
    uint32_t m_TimeoutMS = 5000;
    bool m_OccasionalPing = false;
    bool m_Secure = false;
    KeyPair m_Keys;
    std::map<std::string, std::pair<RPCFunction, void*>> m_RPCs;
    std::string m_IncomingPassword;
    std::vector<Connection> m_Connections;
    std::vector<Plugin*> m_Plugins;
    std::deque<Packet*> m_Queue;
    Packet* NewPacket();
    static constexpr size_t kFreePacketLimit = 256;
    std::vector<Packet*> m_FreePackets;
    std::set<std::pair<std::string, SystemAddress>> m_Logged;
    LogFunction m_Log = nullptr;
    void* m_LogUserData = nullptr;
};
} // namespace NetKit
