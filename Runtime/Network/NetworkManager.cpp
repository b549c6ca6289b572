/*
 * Starts and stops the network peer as server or client, keeps per-player group masks and runs the
 * per-frame update. Each way of starting up, except a connect to several addresses, first goes
 * through Disconnect, which puts the session state back to its idle values; whatever belongs to
 * the new session must therefore be stored after that call. Connects only begin here: their
 * outcome arrives as packets, which NetworkUpdate receives and hands to the master server
 * interface or to DispatchPacket. The facilitator, proxy and tester addresses start as 0 with a
 * port and are looked up from the default hosts when first needed.
 */
#include "Runtime/Network/NetworkManager.h"

#include <cstdarg>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewRPC.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"

KAVRA_IMPLEMENT_SERIALIZE(NetworkManager)

namespace
{
constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kConnectionTesterPort = 10737;
constexpr uint16_t kProxyPort = 10746;
NetworkManager::StatePassHook s_StatePassHook = &SendNetworkViewStates;
// The default hosts, used while a setting's address is 0; empty (the default): none, nothing is
// contacted.
std::string s_DefaultHosts[NetworkManager::kDefaultHostKinds];
// Indexed by DefaultHostKind, so the order must stay facilitator, proxy, tester.
const char* const kResolveErrors[NetworkManager::kDefaultHostKinds] = {
    "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server "
    "with NAT punchthrough enabled",
    "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.",
    "Cannot resolve connection tester address, you must be connected to the internet before performing this or set "
    "the address to something accessible to you.",
};

// An address of 0 with a real port means "not set yet": ResolveDefaultHost looks up the host when
// the address is needed, and ConnectToFacilitator refuses to connect while it is still 0.
NetKit::SystemAddress AddressWithPort(uint16_t port)
{
    NetKit::SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

void LogFormatted(int32_t mode, const char* format, va_list args)
{
    const std::string text = VFormatString(format, args);
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, 0, 0);
}
} // namespace

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}

// Dereferences without a check, so it is for callers that know the manager exists; others take the
// pointer form and test it.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

void NetworkManager::SetStatePassHook(StatePassHook hook)
{
    s_StatePassHook = hook != nullptr ? hook : &SendNetworkViewStates;
}

// The peer has to exist before Disconnect runs, since Disconnect shuts it down and sets its relay.
// The role is still kDisconnected at that point, so no disconnect message is broadcast during
// construction.
NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Peer = new NetKit::Peer();
    m_Peer->SetOccasionalPing(true);
    m_Peer->SetLogFunction(&NetworkManager::LogKitDrop, this);
    m_ViewIDAllocator.Reset(50, m_MinimumAllocatableViewIDs, 0, -1);
    Disconnect(0, true);
    m_FacilitatorAddress = AddressWithPort(kFacilitatorPort);
    m_ConnectionTesterAddress = AddressWithPort(kConnectionTesterPort);
    m_ProxyAddress = AddressWithPort(kProxyPort);
    m_ConnectionTestResult = -1;
    m_MaxConnections = 0;
    m_UseProxy = false;
    m_ProxyPassword.clear();
    RegisterEngineRPCs();
    RegisterKnownRPCNames(*this);
}

NetworkManager::~NetworkManager()
{
    // The ping thread is waited for first, so that no worker is still running while the queue and
    // the peer are torn down.
    m_PingThread.WaitForExit(true);
    // Each queued request holds the reference QueuePing took; requests that never ran give it back
    // here.
    for (PingRequest* request : m_PingQueue)
        request->Release();
    m_PingQueue.clear();
    delete m_ConnectionTester;
    m_ConnectionTester = nullptr;
    delete m_Peer;
    m_Peer = nullptr;
}

void NetworkManager::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Only the GUID-to-prefab map is serialized, so the reverse map is rebuilt after every load.
    // If two GUIDs name the same prefab, the one later in GUID order wins.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (NetworkViewList* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (NetworkView& view : *list)
            if (view.GetViewID() == viewID)
                return &view;
    ErrorString(FormatString("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str()));
    return nullptr;
}

void NetworkManager::RegisterPrefab(const GUID& guid, GameObject& prefab)
{
    m_AssetToPrefab[guid] = PPtr<GameObject>(&prefab);
    m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

// The debug level gates three steps: below 0 nothing is logged, 0 logs errors, 1 adds InfoLevel
// and 2 adds FullLevel. At level 1, for example, ErrorLevel and InfoLevel print and FullLevel
// returns early.
void NetworkManager::ErrorLevel(const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    LogFormatted(LogMode::Error, format, args);
    va_end(args);
}

void NetworkManager::InfoLevel(const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    LogFormatted(LogMode::Log, format, args);
    va_end(args);
}

void NetworkManager::FullLevel(const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    LogFormatted(LogMode::Log, format, args);
    va_end(args);
}

void NetworkManager::LogKitDrop(const char* text, void* manager)
{
    // The kit's text goes in as an argument, not as the format, so a percent sign inside it is
    // printed and not interpreted.
    static_cast<NetworkManager*>(manager)->ErrorLevel("%s", text);
}

void NetworkManager::DropPacket(const char* kind, const NetKit::SystemAddress& sender)
{
    // The insert fails when this kind and sender were seen before, which keeps a peer that repeats
    // a bad packet from flooding the log. The pair is remembered even when the debug level mutes
    // the line, and Disconnect clears the set, so a new session logs afresh.
    if (!m_LoggedDrops.insert({kind, sender}).second)
        return;
    ErrorLevel("Dropped %s from %s", kind, sender.ToString().c_str());
}

// Gives 0 once the peer listens and -2 when it cannot start. A facilitator or proxy that cannot be
// reached is only logged: the server keeps running and the result is still 0.
int32_t NetworkManager::InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    // Not a full reset: the incoming password and the security layer are set up before the server
    // starts and must survive this call.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // The range checks come before the casts, because a port of 65536 would otherwise wrap to 0.
    // The peer gets two connections more than the player limit, while the incoming limit set below
    // stays at the player count: for 32 players, 34 slots and 32 incoming.
    if (connections < 0 || listenPort < 0 || listenPort > 0xFFFF ||
        !m_Peer->Startup((uint16_t)(connections + 2), 1, (uint16_t)listenPort))
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    m_Peer->SetMaximumIncomingConnections((uint16_t)connections);
    m_LocalPlayerIndex = 0;
    m_LastPlayerIndex = 0;
    m_SendingEnabledGroups = 0xFFFFFFFFu;
    // The server is player 0 and hands out the view ID batches, so it assigns the first one to
    // itself. The reset must come first, or batches of the previous session would still count as
    // owned.
    m_ViewIDAllocator.Reset(50, m_MinimumAllocatableViewIDs, 0, -1);
    m_ViewIDAllocator.AddFreeBatch(m_ViewIDAllocator.AssignBatch(0));
    // Set only after the peer has started, so a failed start leaves the role at kDisconnected.
    m_PeerRole = kServer;
    InfoLevel("Running as server. Player ID is 0.");
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorAddress))
    {
        ResolveDefaultHost(m_FacilitatorAddress, kFacilitatorHost);
        if (!ConnectToFacilitator())
            ErrorString("Failed to connect to NAT facilitator\n");
    }
    // Without a proxy the server is ready now and the game is told at once. With one, this
    // function sends no kOnServerInitialized and only begins the proxy connect.
    if (!m_UseProxy)
    {
        BroadcastNetworkMessageWithInt(kOnServerInitialized, 0);
        return 0;
    }
    ResolveDefaultHost(m_ProxyAddress, kProxyHost);
    const std::string proxyIP = m_ProxyAddress.ToString(false);
    if (!m_Peer->Connect(proxyIP.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(), (int)m_ProxyPassword.size(),
                         kConnectAttempts, kConnectInterval))
        ErrorStringFormat("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str());
    else
        m_ConnectedProxy = m_ProxyAddress;
    return 0;
}

// Reaches the server in two stages: this call only starts the connection to the facilitator and
// notes the target GUID for the later punch-through.
int32_t NetworkManager::ConnectToGuid(uint64_t guid, const std::string& password, int32_t localPort)
{
    SetUseNat(true);
    Disconnect(200, true);
    const int32_t started = StartClientPeer(localPort);
    if (started != 0)
        return started;
    ResolveDefaultHost(m_FacilitatorAddress, kFacilitatorHost);
    if (!ConnectToFacilitator())
    {
        ErrorStringFormat("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return -2;
    }
    InfoLevel("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    // Stored after Disconnect, which clears m_ServerPassword.
    if (!password.empty())
        m_ServerPassword = password;
    m_NATTargetGUID = guid;
    return 0;
}

// True means only that the attempt has begun. An address that is unassigned or still 0 after the
// default lookup is refused without touching the peer.
bool NetworkManager::ConnectToFacilitator()
{
    if (m_FacilitatorAddress.IsUnassigned() || m_FacilitatorAddress.binaryAddress == 0)
        return false;
    const std::string ip = m_FacilitatorAddress.ToString(false);
    return m_Peer->Connect(ip.c_str(), m_FacilitatorAddress.port, nullptr, 0, kConnectAttempts, kConnectInterval);
}

void NetworkManager::SetUseNat(bool use)
{
    // Returning on no change keeps the plugin from being attached twice or detached when it is not
    // attached.
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    if (use)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

NetKit::SystemAddress NetworkManager::GetFacilitatorAddress(bool resolveDefault)
{
    if (resolveDefault)
        ResolveDefaultHost(m_FacilitatorAddress, kFacilitatorHost);
    return m_FacilitatorAddress;
}

// A client peer is started with two connections, unlike the server's count. A local port outside 0
// to 65535 is refused before the cast could wrap it.
int32_t NetworkManager::StartClientPeer(int32_t localPort)
{
    if (localPort < 0 || localPort > 0xFFFF || !m_Peer->Startup(2, 1, (uint16_t)localPort))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return -2;
    }
    return 0;
}

// Disconnects fully first, so security and the incoming password of an earlier server do not carry
// over. Gives 0 when the request is under way, -2 when the peer or the proxy connect cannot start
// and -3 when the direct connect is refused.
int32_t NetworkManager::ConnectToSingleAddress(const std::string& ip, int32_t remotePort, int32_t localPort,
                                               const std::string& password)
{
    Disconnect(200, true);
    const int32_t started = StartClientPeer(localPort);
    if (started != 0)
        return started;
    return ClientConnect(ip, remotePort, password);
}

int32_t NetworkManager::ClientConnect(const std::string& ip, int32_t remotePort, const std::string& password)
{
    // An address connect does not go through the facilitator, so the punch-through plugin comes
    // off; ConnectToGuid is the path that attaches it.
    SetUseNat(false);
    if (!m_UseProxy)
    {
        if (remotePort < 0 || remotePort > 0xFFFF ||
            !m_Peer->Connect(ip.c_str(), (uint16_t)remotePort, password.c_str(), (int)password.size(),
                             kConnectAttempts, kConnectInterval))
        {
            ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
            return -3;
        }
    }
    else
    {
        ResolveDefaultHost(m_ProxyAddress, kProxyHost);
        const std::string proxyIP = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(proxyIP.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             (int)m_ProxyPassword.size(), kConnectAttempts, kConnectInterval))
        {
            ErrorStringFormat("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        InfoLevel("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The proxy passes the server's calls on as the bytes it got behind their prefix.
        m_Peer->SetRelay(m_ProxyAddress);
        // With a proxy the peer connects to the proxy instead, so the real server's address and
        // password are kept here. In the direct case the password goes straight into Connect.
        m_ServerAddress.SetFromString(ip.c_str());
        m_ServerAddress.port = (uint16_t)remotePort;
        if (!password.empty())
            m_ServerPassword = password;
    }
    InfoLevel("Running as client. No player ID set yet.");
    // m_PeerRole is not changed here, so IsClient does not become true just because the request
    // was sent.
    return 0;
}

// Several addresses usually mean one server with several network interfaces, so they are pinged
// rather than connected to. A single address needs no such choice and connects directly; an empty
// list gives -4.
int32_t NetworkManager::ConnectToAddressList(const std::vector<std::string>& ips, int32_t remotePort,
                                             int32_t localPort, const std::string& password)
{
    if (ips.size() == 1)
        return ConnectToSingleAddress(ips[0], remotePort, localPort, password);
    if (ips.empty())
    {
        ErrorString("Empty host IP list given in Connect\n");
        return -4;
    }
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        // The first usable address starts the peer and the later ones share it.
        if (!m_Peer->IsActive() && StartClientPeer(localPort) != 0)
            return -2;
        NetKit::SystemAddress pinged;
        // Remembers the numeric address, so that an answer can be matched to a ping sent from
        // here. Text that does not parse as an address is still pinged but not added.
        if (pinged.SetFromString(ip.c_str()))
            m_PingedAddresses.insert(pinged.binaryAddress);
        m_Peer->Ping(ip.c_str(), (uint16_t)remotePort, false);
        m_ConnectingAfterPing = true;
        // Restarted for each address, so the time-out in NetworkUpdate counts from the last ping
        // sent.
        m_PingConnectStarted = time(nullptr);
        m_PingConnectPort = (uint16_t)remotePort;
    }
    return 0;
}

// Ends the session and returns the state to idle; it may be called when nothing is connected. A
// full reset also drops the security layer and the incoming password. NAT use, the proxy settings,
// the facilitator address and the minimum view ID count are left as they are.
void NetworkManager::Disconnect(int32_t blockTimeMs, bool fullReset)
{
    // The host is unregistered before the peer shuts down, because the master server's traffic
    // runs over this same peer.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->Disconnect();
    }
    m_Peer->Shutdown(blockTimeMs > 0 ? (uint32_t)blockTimeMs : 0, 0, NetKit::LOW_PRIORITY);
    // Tested before the role is reset below; afterwards it could no longer be told whether there
    // had been a session to report.
    if (m_PeerRole == kServer || m_PeerRole == kClient)
        BroadcastNetworkMessageWithInt(kOnDisconnectedFromServer, NetKit::ID_DISCONNECTION_NOTIFICATION);
    if (fullReset)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_ConnectedPlayers.clear();
    m_PeerRole = kDisconnected;
    // A game that paused the queue, for instance during a level load, would otherwise receive
    // nothing in its next session.
    m_MessageQueueRunning = true;
    m_SendingEnabledGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = NetKit::SystemAddress();
    m_ServerPassword.clear();
    m_LastPlayerIndex = 0;
    m_LocalPlayerIndex = -1;
    m_LastSendTime = -1.0f;
    m_ConnectingAfterPing = false;
    m_PingedAddresses.clear();
    m_UsedInitIndices.clear();
    m_ConnectedProxy = NetKit::SystemAddress();
    m_Peer->SetRelay(NetKit::SystemAddress());
    m_InitRequestTarget = NetKit::SystemAddress();
    m_AwaitingInitReply = false;
    m_LoggedDrops.clear();
    m_RPCBufferList.clear();
    m_UsedViewIDs.clear();
    // Goes over every loaded view, not just the enabled ones, so a disabled view does not keep
    // state from the old session.
    for (NetworkView& view : m_AllViews)
        view.ResetForDisconnect();
}

void NetworkManager::ChangeFacilitator(const NetKit::SystemAddress& address)
{
    // Read before the close, because afterwards the old connection can no longer be relied on to
    // show as connected. A new connection is opened only when there was one to replace; otherwise
    // the new address simply waits for the next use.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, NetKit::LOW_PRIORITY);
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (!wasConnected)
        return;
    const std::string ip = address.ToString(false);
    if (!m_Peer->Connect(ip.c_str(), address.port, nullptr, 0, kConnectAttempts, kConnectInterval))
        ErrorString("Internal problem connecting to new facilitator address");
}

void NetworkManager::SetDefaultHost(DefaultHostKind kind, const std::string& host)
{
    s_DefaultHosts[kind] = host;
}

const std::string& NetworkManager::GetDefaultHost(DefaultHostKind kind)
{
    return s_DefaultHosts[kind];
}

// An empty default host is passed on as null, meaning there is no host to look up.
void NetworkManager::ResolveDefaultHost(NetKit::SystemAddress& address, DefaultHostKind kind)
{
    const std::string& host = s_DefaultHosts[kind];
    ResolveAddress(address, host.empty() ? nullptr : host.c_str(), kResolveErrors[kind]);
}

void NetworkManager::SetConnectionTesterAddress(const NetKit::SystemAddress& address)
{
    m_ConnectionTesterAddress = address;
    if (m_ConnectionTester == nullptr)
        m_ConnectionTester = new ConnectionTester(m_ConnectionTesterAddress);
    m_ConnectionTester->SetAddress(address);
    // -1 means "no result", so the next TestConnection starts a test against the new address
    // instead of returning the old answer.
    m_ConnectionTestResult = -1;
}

// Returns the stored result unless it is -1 or force is set. Start's result is only the first one:
// while a tester exists, NetworkUpdate overwrites it every frame, so callers poll this function
// until the answer settles.
int32_t NetworkManager::TestConnection(bool natTest, bool force)
{
    if (m_ConnectionTestResult != -1 && !force)
        return m_ConnectionTestResult;
    if (m_ConnectionTester == nullptr)
    {
        ResolveDefaultHost(m_ConnectionTesterAddress, kTesterHost);
        m_ConnectionTester = new ConnectionTester(m_ConnectionTesterAddress);
    }
    m_ConnectionTestResult = m_ConnectionTester->Start(natTest);
    return m_ConnectionTestResult;
}

// Does nothing unless a quit was really requested. It then brings the connection settings back to
// the constructor's defaults, but keeps the peer, which the destructor deletes.
void NetworkManager::OnQuit()
{
    if (!IsApplicationQuitRequested())
        return;
    Disconnect(100, true);
    delete m_ConnectionTester;
    m_ConnectionTester = nullptr;
    SetMinimumAllocatableViewIDs(100);
    SetUseNat(false);
    m_FacilitatorAddress = AddressWithPort(kFacilitatorPort);
    m_ConnectionTesterAddress = AddressWithPort(kConnectionTesterPort);
    m_ConnectionTestResult = -1;
    m_MaxConnections = 0;
    m_PingThread.WaitForExit(true);
    m_ProxyAddress = AddressWithPort(kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::CloseConnection(int32_t playerIndex, bool sendNotification)
{
    const ConnectedPlayer* player = GetPlayer(playerIndex);
    if (player == nullptr)
    {
        ErrorString("Couldn't close connection because the player is not connected.");
        return;
    }
    // Only asks the peer to close; the player's row stays in m_ConnectedPlayers for now.
    m_Peer->CloseConnection(player->address, sendNotification, 0, NetKit::LOW_PRIORITY);
}

void NetworkManager::InitializeSecurity()
{
    // Security has to be set up before the peer starts. An active peer stops the test at its first
    // half, so the initialization is not even tried and only the error is logged.
    if (m_Peer->IsActive() || !m_Peer->InitializeSecurity())
        ErrorString("You may not be connected when initializing security layer.");
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.c_str(), (int)password.size());
}

std::string NetworkManager::GetIncomingPassword() const
{
    return m_Peer->GetIncomingPassword();
}

void NetworkManager::SetMaxConnections(int32_t connections)
{
    // -1 freezes the server at its present size: with 3 connections the limit becomes 3. Other
    // negative values become 0, which admits nobody new.
    if (connections == -1)
        connections = (int32_t)m_Peer->NumberOfConnections();
    if (connections < 0)
        connections = 0;
    m_Peer->SetMaximumIncomingConnections((uint16_t)connections);
    m_MaxConnections = connections;
}

void NetworkManager::SetConnectionTimeout(uint32_t milliseconds)
{
    m_Peer->SetTimeoutTime(milliseconds);
}

void NetworkManager::SetReceivingEnabled(int32_t player, int32_t group, bool enabled)
{
    for (ConnectedPlayer& row : m_ConnectedPlayers)
        if (row.playerIndex == player)
        {
            // The mask has 32 groups and the & 31 keeps the shift in range, so group 33 acts on
            // the bit of group 1. Turning off group 3 in a full mask of 0xFFFFFFFF leaves
            // 0xFFFFFFF7.
            const uint32_t bit = 1u << (group & 31);
            row.receiveGroups = enabled ? (row.receiveGroups | bit) : (row.receiveGroups & ~bit);
            return;
        }
    ErrorString("SetReceivingEnabled failed because the player is not connected.");
}

void NetworkManager::SetSendingEnabled(int32_t player, int32_t group, bool enabled)
{
    for (ConnectedPlayer& row : m_ConnectedPlayers)
        if (row.playerIndex == player)
        {
            const uint32_t bit = 1u << (group & 31);
            row.sendGroups = enabled ? (row.sendGroups | bit) : (row.sendGroups & ~bit);
            InfoLevel(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                      group, player);
            return;
        }
    ErrorString("SetSendingEnabled failed because the player is not connected.");
}

// Changes this peer's own mask for all players, separate from the per-player sendGroups.
// Disconnect clears it and InitializeServer sets every group.
void NetworkManager::SetSendingEnabled(int32_t group, bool enabled)
{
    const uint32_t bit = 1u << (group & 31);
    m_SendingEnabledGroups = enabled ? (m_SendingEnabledGroups | bit) : (m_SendingEnabledGroups & ~bit);
}

void NetworkManager::SetMinimumAllocatableViewIDs(int32_t count)
{
    // Kept in both places: the allocator uses its copy now, and the member is what later calls to
    // Reset pass in.
    m_MinimumAllocatableViewIDs = count;
    m_ViewIDAllocator.SetMinimumFree(count);
}

std::vector<int32_t> NetworkManager::GetPlayerIndices() const
{
    std::vector<int32_t> indices;
    for (const ConnectedPlayer& row : m_ConnectedPlayers)
        indices.push_back(row.playerIndex);
    return indices;
}

// The pointer leads into the m_ConnectedPlayers vector, so it is good only until a player is added
// or removed. Copy the row to keep it longer.
const ConnectedPlayer* NetworkManager::GetPlayer(int32_t index) const
{
    for (const ConnectedPlayer& row : m_ConnectedPlayers)
        if (row.playerIndex == index)
            return &row;
    return nullptr;
}

const ConnectedPlayer* NetworkManager::GetPlayer(const NetKit::SystemAddress& address) const
{
    for (const ConnectedPlayer& row : m_ConnectedPlayers)
        if (row.address == address)
            return &row;
    return nullptr;
}

int32_t NetworkManager::GetIndexFromAddress(const NetKit::SystemAddress& address) const
{
    const ConnectedPlayer* row = GetPlayer(address);
    return row != nullptr ? row->playerIndex : -1;
}

// An unknown player gives an unassigned address, not an error; GetLastPing passes that straight to
// the peer.
NetKit::SystemAddress NetworkManager::GetAddressFromIndex(int32_t index) const
{
    const ConnectedPlayer* row = GetPlayer(index);
    return row != nullptr ? row->address : NetKit::SystemAddress();
}

bool NetworkManager::IsSendingEnabled(const NetKit::SystemAddress& address, int32_t group) const
{
    const ConnectedPlayer* row = GetPlayer(address);
    if (row == nullptr)
    {
        InfoLevel("NetworkPlayer instance not found for address %s, probably not connected",
                  address.ToString().c_str());
        return false;
    }
    return (row->sendGroups & (1u << (group & 31))) != 0;
}

bool NetworkManager::IsReceivingEnabled(const NetKit::SystemAddress& address, int32_t group) const
{
    const ConnectedPlayer* row = GetPlayer(address);
    return row != nullptr && (row->receiveGroups & (1u << (group & 31))) != 0;
}

std::string NetworkManager::GetPlayerIP(int32_t player) const
{
    // On a server that uses the proxy, player -2 stands for the server as seen from outside: the
    // proxy's IP here, the relay port and the proxy's GUID in the two functions below.
    if (player == -2 && m_UseProxy && IsServer())
        return m_ProxyAddress.ToString(false);
    const ConnectedPlayer* row = GetPlayer(player);
    return row != nullptr ? row->address.ToString(false) : std::string();
}

int32_t NetworkManager::GetPlayerPort(int32_t player) const
{
    if (player == -2 && m_UseProxy && IsServer())
        return m_RelayPort;
    const ConnectedPlayer* row = GetPlayer(player);
    return row != nullptr ? row->address.port : 0;
}

std::string NetworkManager::GetPlayerGUID(int32_t player) const
{
    if (player == -2 && m_UseProxy && IsServer())
        return NetKit::GuidToString(m_Peer->GetGuidFromSystemAddress(m_ProxyAddress));
    const ConnectedPlayer* row = GetPlayer(player);
    return row != nullptr ? row->guid : std::string("0");
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(NetKit::SystemAddress()).ToString(false);
}

int32_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(NetKit::SystemAddress()).port;
}

int32_t NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetLocalGUID() const
{
    return NetKit::GuidToString(m_Peer->GetGuidFromSystemAddress(NetKit::SystemAddress()));
}

int32_t NetworkManager::GetLastPing(int32_t player) const
{
    return m_Peer->GetLastPing(GetAddressFromIndex(player));
}

double NetworkManager::GetNetworkTime() const
{
    return (double)NetKit::GetTimeMS() / 1000.0;
}

// Runs one ping at a time: at once when the thread is idle, otherwise from the queue, which
// NetworkUpdate works off. Null is ignored.
void NetworkManager::QueuePing(PingRequest* request)
{
    if (request == nullptr)
        return;
    // This reference keeps the request alive while the worker or the queue holds it, even if the
    // caller lets go of its own.
    request->Retain();
    if (!m_PingThread.IsRunning())
    {
        // The finished thread is joined before it is used again.
        m_PingThread.WaitForExit(false);
        if (m_PingThread.Run(&PingWorker, request))
            return;
    }
    m_PingQueue.push_back(request);
}

bool NetworkManager::SendToAddress(const NetKit::BitStream& stream, const NetKit::SystemAddress& target)
{
    return m_Peer->Send(stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, target, false);
}

// Runs once per frame: time-outs and queued pings first, then the waiting packets, then the timed
// state pass. Sending last lets the states reflect what has just been received.
void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    NetKit::Packet* packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    // Whole seconds, strictly more than 5: pings sent at second 100 are still waited for at 105
    // and given up at 106. The flag is cleared before the broadcast, so the failure is reported
    // once.
    if (m_ConnectingAfterPing && time(nullptr) - m_PingConnectStarted > 5)
    {
        m_ConnectingAfterPing = false;
        m_PingedAddresses.clear();
        ErrorLevel("Unable to connect internally to NAT target(s), no response.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnect, -5);
    }
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        m_PingThread.WaitForExit(false);
        PingRequest* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        // A request whose thread cannot start is dropped, and the queue's reference is released so
        // that it does not leak.
        if (!m_PingThread.Run(&PingWorker, next))
            next->Release();
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTestResult = m_ConnectionTester->Update();
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    while (packet != nullptr)
    {
        // The master server's packets on this peer are the registration's, not the game's.
        if (master != nullptr && packet->systemAddress == master->GetMasterServerAddress())
            master->ProcessPacket(*packet);
        else
            DispatchPacket(*packet);
        // The packet goes back to the peer whichever branch handled it, so handlers must copy what
        // they want to keep.
        m_Peer->DeallocatePacket(packet);
        // The flag is read again after each packet, because a handler may pause the queue; no
        // further packets are then taken this frame.
        packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }
    TimeManager* clock = GetTimeManagerPtr();
    if (m_Peer->IsActive() && clock != nullptr)
    {
        const float now = (float)clock->GetRealtimeSinceStartup();
        // At the default rate of 15 a pass is due about every 0.067 seconds. Disconnect sets
        // m_LastSendTime to -1, so at that rate the first pass of a session is due at once.
        // Without players nothing is sent and the time is not moved on.
        if (now > 1.0f / m_Sendrate + m_LastSendTime && !m_ConnectedPlayers.empty())
        {
            if (s_StatePassHook != nullptr)
                s_StatePassHook(*this);
            m_LastSendTime = now;
        }
    }
    NetKit::SleepMS(0);
}
