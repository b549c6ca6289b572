#pragma once
// The one global manager of the multiplayer game: it owns the network kit's peer, decides whether
// this player is a server, a client or disconnected, keeps the table of connected players, and
// runs the per-frame pass that receives and dispatches packets.
#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitNatPunchthrough.h"
#include "NetKit/NetKitPeer.h"
#include "Runtime/Foundation/GUID.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewList.h"
#include "Runtime/Network/ViewIDBatchAllocator.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"

class ConnectionTester;
class GameObject;
class NetworkView;
class PingRequest;
class Transform;
struct Quaternionf;
struct Vector3f;

enum NetworkMessageID : uint8_t
{
    kStateUpdate = 127,
    kStateInitial = 128,
    kInitReply = 129,
    kRemoveRPCs = 130,
    kInitRequest = 131,
    kProxiedInitRequest = 132,
    kProxyToServer = 133,
    kProxyToClient = 134,
    kRelayedByProxy = 135,
    kProxyInit = 136,
};

enum NetworkPeerRole
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

struct ConnectedPlayer
{
    int32_t playerIndex = -1;
    int32_t initIndex = 0;
    NetKit::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool disconnecting = false;
    bool relayed = false;
    std::string guid;
};

// The RPC mode: the target in the low two bits, and whether the server keeps the call.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCPlayer = 3,
    kRPCBuffered = 4,
};

// A call the server keeps for players who connect later.
struct RPCBufferEntry
{
    std::string name;
    NetworkViewID viewID;
    int32_t senderPlayer = -1;
    int32_t group = 0;
    // The whole call stream: view ID, mode and arguments.
    NetKit::BitStream arguments;
};

struct GUIDLessThan
{
    bool operator()(const GUID& a, const GUID& b) const { return GUIDLess(a, b); }
};

class NetworkManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(NetworkManager)

public:
    typedef std::map<GUID, PPtr<GameObject>, GUIDLessThan> AssetToPrefab;
    // The timed state pass of the per-frame update; by default the network views' state sending.
    typedef void (*StatePassHook)(NetworkManager& manager);

    // Every connect tries this often, this far apart.
    static constexpr uint32_t kConnectAttempts = 12;
    static constexpr uint32_t kConnectInterval = 500;
    // Calls one client may leave in the server's buffer (the server's own are not counted).
    static constexpr size_t kMaxBufferedRPCsPerClient = 4096;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void PostLoad(int32_t mode) override;
    void NetworkOnApplicationQuit() override { OnQuit(); }
    void NetworkUpdate() override;

    int32_t InitializeServer(int32_t connections, int32_t listenPort, bool useNat);
    int32_t ConnectToSingleAddress(const std::string& ip, int32_t remotePort, int32_t localPort,
                                   const std::string& password);
    int32_t ConnectToAddressList(const std::vector<std::string>& ips, int32_t remotePort, int32_t localPort,
                                 const std::string& password);
    void Disconnect(int32_t blockTimeMs, bool fullReset);
    void CloseConnection(int32_t playerIndex, bool sendNotification);
    void InitializeSecurity();
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    bool HasIncomingPassword() const { return !GetIncomingPassword().empty(); }
    void SetMaxConnections(int32_t connections);
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    void SetReceivingEnabled(int32_t player, int32_t group, bool enabled);
    void SetSendingEnabled(int32_t player, int32_t group, bool enabled);
    void SetSendingEnabled(int32_t group, bool enabled);
    bool GetSendingGroupEnabled(int32_t group) const { return (m_SendingEnabledGroups & (1u << (group & 31))) != 0; }
    std::vector<int32_t> GetPlayerIndices() const;
    int32_t GetLocalPlayerIndex() const { return m_LocalPlayerIndex; }
    std::string GetPlayerIP(int32_t player) const;
    int32_t GetPlayerPort(int32_t player) const;
    std::string GetPlayerGUID(int32_t player) const;
    std::string GetExternalIP() const;
    int32_t GetExternalPort() const;
    int32_t GetLocalPort() const;
    std::string GetLocalGUID() const;
    int32_t GetLastPing(int32_t player) const;
    double GetNetworkTime() const;
    void SetLevelPrefix(int32_t prefix) { m_LevelPrefix = prefix; }
    int32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetSendRate() const { return m_Sendrate; }
    void SetMinimumAllocatableViewIDs(int32_t count);
    int32_t GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    bool GetUseNat() const { return m_UseNat; }
    // The master server's redirect: the facilitator moves, the old addresses' notices are ignored.
    void ChangeFacilitator(const NetKit::SystemAddress& address);
    void SetOldMasterServerAddress(const NetKit::SystemAddress& address) { m_OldMasterServerAddress = address; }
    // With resolveDefault, an address of 0 is first resolved from the default facilitator host.
    NetKit::SystemAddress GetFacilitatorAddress(bool resolveDefault = false);
    void SetFacilitatorAddress(const NetKit::SystemAddress& address) { m_FacilitatorAddress = address; }
    // Attaches (on) or detaches (off) the NAT punch-through plugin.
    void SetUseNat(bool use);
    bool IsNatPunchthroughAttached() const { return m_Peer->IsPluginAttached(&m_NatPunchthrough); }
    uint64_t GetNATTargetGUID() const { return m_NATTargetGUID; }
    // A connection through the facilitator to the server of that GUID: 0 once the facilitator
    // connect is under way, -2 on failure.
    int32_t ConnectToGuid(uint64_t guid, const std::string& password, int32_t localPort);
    NetKit::SystemAddress GetOldFacilitatorAddress() const { return m_OldFacilitatorAddress; }
    NetKit::SystemAddress GetOldMasterServerAddress() const { return m_OldMasterServerAddress; }
    // The connection test: cached until forced or the tester's address changes.
    int32_t TestConnection(bool natTest, bool force);
    void SetConnectionTesterAddress(const NetKit::SystemAddress& address);
    NetKit::SystemAddress GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    ConnectionTester* GetConnectionTester() const { return m_ConnectionTester; }
    // The default hosts of the outside servers, used while a setting's address is 0; empty: none.
    enum DefaultHostKind
    {
        kFacilitatorHost,
        kProxyHost,
        kTesterHost,
        kDefaultHostKinds
    };
    static void SetDefaultHost(DefaultHostKind kind, const std::string& host);
    static const std::string& GetDefaultHost(DefaultHostKind kind);
    // Looks the kind's default host up when the address is 0, logging the kind's failure text.
    static void ResolveDefaultHost(NetKit::SystemAddress& address, DefaultHostKind kind);
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyAddress(const NetKit::SystemAddress& address) { m_ProxyAddress = address; }
    NetKit::SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    void QueuePing(PingRequest* request);
    int32_t GetInternetReachability() const { return 2; }
    // Seconds without acknowledgements before a connection counts as lost.
    void SetConnectionTimeout(uint32_t milliseconds);

    // Player lookups.
    const ConnectedPlayer* GetPlayer(int32_t index) const;
    const ConnectedPlayer* GetPlayer(const NetKit::SystemAddress& address) const;
    int32_t GetIndexFromAddress(const NetKit::SystemAddress& address) const;
    NetKit::SystemAddress GetAddressFromIndex(int32_t index) const;
    std::vector<ConnectedPlayer> GetConnectedPlayers() const { return m_ConnectedPlayers; }
    const std::vector<ConnectedPlayer>& GetConnectedPlayerRows() const { return m_ConnectedPlayers; }
    bool IsSendingEnabled(const NetKit::SystemAddress& address, int32_t group) const;
    bool IsReceivingEnabled(const NetKit::SystemAddress& address, int32_t group) const;

    bool IsServer() const { return m_PeerRole == kServer; }
    bool IsClient() const { return m_PeerRole == kClient; }
    int32_t GetPeerRole() const { return m_PeerRole; }
    NetKit::Peer& GetPeer() { return *m_Peer; }
    NetKit::SystemAddress GetLocalInternalAddress() const { return m_Peer->GetInternalID(); }
    NetKit::SystemAddress GetServerAddress() const { return m_ServerAddress; }
    // A client that sent its init request and waits for the server's reply.
    bool IsAwaitingInitReply() const { return m_AwaitingInitReply; }
    int32_t GetViewIDOwner(const NetworkViewID& viewID) const { return m_ViewIDAllocator.FindOwner(viewID); }
    bool IsViewIDMine(const NetworkViewID& viewID) const { return GetViewIDOwner(viewID) == m_LocalPlayerIndex; }
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const std::map<int32_t, GUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }
    // Null restores the network views' own pass.
    static void SetStatePassHook(StatePassHook hook);

    // The network views: every loaded one, and the enabled ones by whether they synchronise.
    void AddToAllViews(NetworkViewLink& link) { m_AllViews.PushBack(link); }
    void AddSyncedView(NetworkViewLink& link) { m_SyncedViews.PushBack(link); }
    void AddUnsyncedView(NetworkViewLink& link) { m_UnsyncedViews.PushBack(link); }
    const NetworkViewList& GetAllViews() const { return m_AllViews; }
    const NetworkViewList& GetSyncedViews() const { return m_SyncedViews; }
    const NetworkViewList& GetUnsyncedViews() const { return m_UnsyncedViews; }
    size_t GetUsedInitIndexCount() const { return m_UsedInitIndices.size(); }
    // An enabled view by its ID (synced views first); logs and gives null when there is none.
    NetworkView* FindView(const NetworkViewID& viewID);

    // Remote procedure calls: by mode, to a group (all clients but one address), to one player,
    // relayed on by the server, and the buffer of calls kept for later players.
    void SendRPC(const char* name, int32_t mode, const NetKit::BitStream& stream, const NetworkViewID& viewID,
                 int32_t group);
    void SendRPCToGroup(const char* name, const NetKit::BitStream& stream, NetKit::PacketPriority priority,
                        const NetKit::SystemAddress& excluded, const uint64_t* timestamp, int32_t group);
    void SendRPCToPlayer(const char* name, const ConnectedPlayer& row, const NetKit::BitStream& stream, int32_t group);
    void RelayRPCToPlayer(const char* name, const NetKit::BitStream& stream, int32_t targetPlayer);
    void RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                  const NetKit::BitStream& stream, const NetKit::SystemAddress& sender, uint64_t timestamp);
    void AddToRPCBuffer(const char* name, int32_t senderPlayer, const NetworkViewID& viewID, int32_t group,
                        const NetKit::BitStream& stream);
    void SendRPCBuffer(const ConnectedPlayer& row);
    // Player -1: any sender; a zero view ID: any view.
    void RemoveRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::list<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBufferList; }

    // View IDs from this peer's batches (asking for more ahead of need), networked instantiation
    // and destruction, and the engine calls that carry them.
    NetworkViewID AllocateViewID();
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    Object* InstantiateFromStream(NetKit::BitStream& stream, const NetKit::SystemAddress& sender, uint64_t timestamp);
    void DestroyByViewID(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int32_t player);
    void HandleRequestViewIDBatch(const NetKit::SystemAddress& sender);
    void HandleReceiveViewIDBatch(NetKit::BitStream& stream, const NetKit::SystemAddress& sender);
    void HandleNetworkInstantiate(NetKit::BitStream& stream, const NetKit::SystemAddress& sender, uint64_t timestamp);
    void HandleNetworkDestroy(NetKit::BitStream& stream, const NetKit::SystemAddress& sender);
    // The prefab map from stored data, for games that build it at run time.
    void RegisterPrefab(const GUID& guid, GameObject& prefab);

    // The packet dispatcher: the packet as received from a connected peer (tests and fuzzing feed
    // it directly).
    void DispatchPacket(NetKit::Packet& packet);

    // A refused packet: one log line per kind of fault and sender.
    void ReportDrop(const char* kind, const NetKit::SystemAddress& sender) { DropPacket(kind, sender); }

    // Log functions gated by the debug level.
    void ErrorLevel(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void InfoLevel(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void FullLevel(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    void OnQuit();

private:
    int32_t StartClientPeer(int32_t localPort);
    // Connects the peer to m_FacilitatorAddress (no password); false when refused at once.
    bool ConnectToFacilitator();
    int32_t ClientConnect(const std::string& ip, int32_t remotePort, const std::string& password);
    void DispatchType(uint8_t type);
    void RegisterClient(const NetKit::SystemAddress& relayedAddress);
    int32_t AllocateInitIndex();
    void ApplyInitReply();
    void ReceiveRemoveRPCs(const NetKit::SystemAddress& sender, const uint8_t* data, size_t length);
    void HandleStateMessage(const NetKit::SystemAddress& sender);
    void RemovePlayer(const NetKit::SystemAddress& address);
    void HandleRelayedByProxy();
    void HandleProxyInit();
    bool SendToAddress(const NetKit::BitStream& stream, const NetKit::SystemAddress& target);
    // One call to a row, through the proxy when the row is relayed.
    bool SendRPCTo(const char* name, const NetKit::BitStream& stream, NetKit::PacketPriority priority,
                   const ConnectedPlayer& row, const uint64_t* timestamp);
    void RemoveBufferedRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask);
    void RegisterEngineRPCs();
    void CallNetworkInstantiate(Transform& transform, const NetKit::SystemAddress& sender, uint64_t timestamp);
    // One log line per kind of fault and sender.
    void DropPacket(const char* kind, const NetKit::SystemAddress& sender);
    static void LogKitDrop(const char* text, void* manager);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int32_t m_PeerRole = kDisconnected;
    int32_t m_LocalPlayerIndex = -1;
    int32_t m_LastPlayerIndex = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::Packet* m_Packet = nullptr;
    int32_t m_LevelPrefix = 0;
    NetKit::BitStream m_ScratchStream;
    NetKit::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<ConnectedPlayer> m_ConnectedPlayers;
    int32_t m_DebugLevel = 0;
    ViewIDBatchAllocator m_ViewIDAllocator;
    uint32_t m_SendingEnabledGroups = 0;
    bool m_UseNat = false;
    NetKit::NatPunchthroughClient m_NatPunchthrough;
    uint64_t m_NATTargetGUID = 0;
    NetKit::SystemAddress m_FacilitatorAddress;
    bool m_ConnectingAfterPing = false;
    time_t m_PingConnectStarted = 0;
    uint16_t m_PingConnectPort = 0;
    // Addresses an address-list connect pinged; only their pongs are taken.
    std::set<uint32_t> m_PingedAddresses;
    NetKit::SystemAddress m_OldMasterServerAddress;
    NetKit::SystemAddress m_OldFacilitatorAddress;
    std::vector<bool> m_UsedInitIndices;
    int32_t m_ConnectionTestResult = -1;
    NetKit::SystemAddress m_ConnectionTesterAddress;
    ConnectionTester* m_ConnectionTester = nullptr;
    int32_t m_MaxConnections = 0;
    Thread m_PingThread;
    std::deque<PingRequest*> m_PingQueue;
    NetKit::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    // The proxy this server connected to with the proxy on: the only sender of 135 and 136.
    NetKit::SystemAddress m_ConnectedProxy;
    // A client's init request went to this address (the server, or the proxy); 129 is taken
    // from it once.
    NetKit::SystemAddress m_InitRequestTarget;
    bool m_AwaitingInitReply = false;
    AssetToPrefab m_AssetToPrefab;
    std::map<int32_t, GUID> m_PrefabToAsset;
    NetworkViewList m_AllViews;
    NetworkViewList m_SyncedViews;
    NetworkViewList m_UnsyncedViews;
    std::set<std::pair<std::string, NetKit::SystemAddress>> m_LoggedDrops;
    std::list<RPCBufferEntry> m_RPCBufferList;
    // Server: the view IDs each player has used in its instantiations (its batch reserve).
    std::map<int32_t, int64_t> m_UsedViewIDs;
};

NetworkManager* GetNetworkManagerPtr();
NetworkManager& GetNetworkManager();

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}
