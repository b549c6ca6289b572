// The network manager against a raw kit peer of the test: the direct handshake on both ends with
// the exact bytes of InitRequest and InitReply, refusals, clean and lost disconnects, both proxied
// handshakes against a fake proxy, the stored settings from a file, and the operations' answers.
#include "Network/NetworkTestSupport.h"

#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/TempFiles.h"
#include "Support/LogCapture.h"
#include "Support/IcmpSockets.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using NetKit::SystemAddress;

TEST_F(NetworkManagerTest, AServerRegistersAClientAndRepliesWithItsBatches)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ("OnServerInitialized(0)", TakeAllEvents());
    EXPECT_TRUE(manager->IsServer());
    EXPECT_EQ(0, manager->GetLocalPlayerIndex());
    ASSERT_NE(0, manager->GetLocalPort());

    const std::vector<uint8_t> reply = RegisterRawClient();
    // Version 1, server 0, player 1, batch size 50, (100 - 1) / 50 + 1 = 2 batches: 1 and 2.
    EXPECT_EQ(Concatenate({{kInitReply}, BigEndian32(1), BigEndian32(0), BigEndian32(1), BigEndian32(50),
                           BigEndian32(2), BigEndian32(1), BigEndian32(2)}),
              reply);
    EXPECT_EQ("OnPlayerConnected(1)", WaitEvents("OnPlayerConnected"));
    EXPECT_EQ(std::vector<int32_t>{1}, manager->GetPlayerIndices());
    EXPECT_EQ(1, manager->GetViewIDOwner(NetworkViewID::AllocatedID(60)));
    EXPECT_EQ(0, manager->GetViewIDOwner(NetworkViewID::AllocatedID(10)));
    EXPECT_EQ(-1, manager->GetViewIDOwner(NetworkViewID::AllocatedID(150)));
    EXPECT_EQ("127.0.0.1", manager->GetPlayerIP(1));
    EXPECT_EQ(raw.GetInternalID().port, manager->GetPlayerPort(1));
    EXPECT_EQ(NetKit::GuidToString(raw.GetGuidFromSystemAddress(SystemAddress())), manager->GetPlayerGUID(1));
    EXPECT_EQ(manager->GetLastPing(1), manager->GetLastPing(1));

    // The client leaves with a notice.
    raw.Shutdown(200);
    EXPECT_EQ("OnPlayerDisconnected(1)", WaitEvents("OnPlayerDisconnected"));
    EXPECT_TRUE(manager->GetPlayerIndices().empty());

    manager->Disconnect(0, false);
    EXPECT_EQ("OnDisconnectedFromServer(19)", TakeAllEvents());
    EXPECT_FALSE(manager->IsServer());
}

TEST_F(NetworkManagerTest, AClientSendsItsRequestAndAppliesTheReply)
{
    const uint16_t port = StartRawServer(2, "secret");
    ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", port, 0, "secret"));
    EXPECT_FALSE(manager->IsClient());
    const std::vector<uint8_t> request = WaitRaw(kInitRequest);
    EXPECT_EQ(Concatenate({{kInitRequest}, BigEndian32(1)}), request);
    const SystemAddress client = rawSender;

    ASSERT_TRUE(SendRaw(InitReply(0, 5, 50, {3, 4}), client));
    EXPECT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
    EXPECT_TRUE(manager->IsClient());
    EXPECT_EQ(5, manager->GetLocalPlayerIndex());
    EXPECT_EQ(std::vector<int32_t>{0}, manager->GetPlayerIndices());
    EXPECT_TRUE(manager->IsViewIDMine(NetworkViewID::AllocatedID(150)));
    EXPECT_EQ(0, manager->GetViewIDOwner(NetworkViewID::AllocatedID(50)));
    EXPECT_EQ(150u, manager->GetViewIDAllocator().AllocateViewID().m_ID);
    EXPECT_EQ(Loopback(port), manager->GetServerAddress());

    // The server closes with a notice.
    raw.CloseConnection(client, true);
    EXPECT_EQ("OnDisconnectedFromServer(19)", WaitEvents("OnDisconnectedFromServer"));
    EXPECT_FALSE(manager->IsClient());
    EXPECT_TRUE(manager->GetPlayerIndices().empty());
}

TEST_F(NetworkManagerTest, RefusedConnectionsReachScriptsAsFailures)
{
    struct Case
    {
        uint16_t maxIncoming;
        const char* serverPassword;
        const char* clientPassword;
        const char* expected;
    };
    const Case cases[] = {{2, "right", "wrong", "OnFailedToConnect(23)"},
                          {0, "", "", "OnFailedToConnect(18)"}};
    for (const Case& c : cases)
    {
        const uint16_t port = StartRawServer(c.maxIncoming, c.serverPassword);
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", port, 0, c.clientPassword));
        EXPECT_EQ(c.expected, WaitEvents("OnFailedToConnect"));
        EXPECT_FALSE(manager->IsClient());
        EXPECT_TRUE(WaitRaw(kInitRequest, 50).empty());
        raw.Shutdown(0);
    }
}

TEST_F(NetworkManagerTest, ALostServerIsReportedAfterTheTimeout)
{
    const uint16_t port = StartRawServer(2);
    manager->SetConnectionTimeout(1000);
    ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", port, 0, ""));
    ASSERT_FALSE(WaitRaw(kInitRequest).empty());
    const SystemAddress client = rawSender;
    ASSERT_TRUE(SendRaw(InitReply(0, 1, 50, {1, 2}), client));
    ASSERT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
    // The server vanishes without a word.
    raw.CloseConnection(client, false);
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("OnDisconnectedFromServer(20)", WaitEvents("OnDisconnectedFromServer"));
}

TEST_F(NetworkManagerTest, AServerBehindTheProxyGetsItsRelayPortAndRelayedClients)
{
    const uint16_t proxyPort = StartRawServer(2, "proxypw");
    manager->SetUseProxy(true);
    manager->SetProxyAddress(Loopback(proxyPort));
    manager->SetProxyPassword("proxypw");
    manager->SetDebugLevel(2);
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ("", TakeAllEvents());
    const std::vector<uint8_t> init = WaitRaw(kProxyInit);
    EXPECT_EQ(Concatenate({{kProxyInit}, BigEndian32(1)}), init);
    const SystemAddress server = rawSender;

    ASSERT_TRUE(SendRaw(Concatenate({{kProxyInit}, BigEndian32(7), {0x0F, 0xA0}}), server));
    EXPECT_EQ("OnServerInitialized(-2)", WaitEvents("OnServerInitialized"));
    EXPECT_EQ(4000, manager->GetRelayPort());
    EXPECT_EQ(4000, manager->GetPlayerPort(-2));
    EXPECT_EQ("127.0.0.1", manager->GetPlayerIP(-2));

    // A client behind the proxy: its InitRequest relayed with the proxy's version first.
    SystemAddress relayed;
    relayed.SetFromString("10.1.2.3");
    relayed.port = 555;
    ASSERT_TRUE(SendRaw(Concatenate({{kRelayedByProxy}, AddressBytes(relayed), {kInitRequest}, BigEndian32(7),
                                     BigEndian32(1)}),
                        server));
    const std::vector<uint8_t> reply = WaitRaw(kProxyToClient);
    EXPECT_EQ(Concatenate({{kProxyToClient}, AddressBytes(relayed), {kInitReply}, BigEndian32(1), BigEndian32(0),
                           BigEndian32(1), BigEndian32(50), BigEndian32(2), BigEndian32(1), BigEndian32(2)}),
              reply);
    EXPECT_EQ("OnPlayerConnected(1)", WaitEvents("OnPlayerConnected"));
    EXPECT_EQ("10.1.2.3", manager->GetPlayerIP(1));
    EXPECT_EQ(555, manager->GetPlayerPort(1));

    ASSERT_TRUE(SendRaw(Concatenate({{kRelayedByProxy}, AddressBytes(relayed), {200}}), server));
    // A relayed call runs as if from the client; none is registered here.
    ASSERT_TRUE(SendRaw(Concatenate({{kRelayedByProxy}, AddressBytes(relayed), {NetKit::ID_RPC, 4, 'E', 'c', 'h', 'o'},
                                     BigEndian32(0)}),
                        server));
    // A message too short for the client's address.
    ASSERT_TRUE(SendRaw({kRelayedByProxy, 1, 2, 3}, server));
    ASSERT_TRUE(SendRaw(Concatenate({{kRelayedByProxy}, AddressBytes(relayed), {NetKit::ID_DISCONNECTION_NOTIFICATION}}),
                        server));
    EXPECT_EQ("OnPlayerDisconnected(1)", WaitEvents("OnPlayerDisconnected"));
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Unhandled relayed message 200 from 127.0.0.1")) << text;
    EXPECT_NE(std::string::npos, text.find("Error receiving proxy RPC: Remote procedure call Echo is not registered"))
        << text;
    EXPECT_NE(std::string::npos, text.find("truncated relayed message")) << text;

    // A reply without a port still answers the scripts, with -1.
    ASSERT_TRUE(SendRaw(Concatenate({{kProxyInit}, BigEndian32(7), {0, 0}}), server));
    EXPECT_EQ("OnServerInitialized(-1)", WaitEvents("OnServerInitialized"));
}

TEST_F(NetworkManagerTest, AServerPasswordGoesToTheProxyOverASealedConnectionOnly)
{
    const uint16_t proxyPort = StartRawServer(2);
    manager->SetUseProxy(true);
    manager->SetProxyAddress(Loopback(proxyPort));
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(0, manager->ConnectToSingleAddress("10.1.2.3", 555, 0, "serverpw"));
    EXPECT_EQ("OnFailedToConnect(-2)", WaitEvents("OnFailedToConnect"));
    EXPECT_EQ(1u, CountContaining(log, "the server password is not sent"));
    Pump(50);
    for (const auto& entry : rawInbox)
        EXPECT_NE(kProxiedInitRequest, entry.first[0]);
}

TEST_F(NetworkManagerTest, AClientThroughTheProxyNamesItsServerAndPassword)
{
    // The proxy seals its connections, so the password may travel.
    ASSERT_TRUE(raw.InitializeSecurity());
    const uint16_t proxyPort = StartRawServer(2);
    manager->SetUseProxy(true);
    manager->SetProxyAddress(Loopback(proxyPort));
    ASSERT_EQ(0, manager->ConnectToSingleAddress("10.1.2.3", 555, 0, "serverpw"));
    const std::vector<uint8_t> request = WaitRaw(kProxiedInitRequest);
    SystemAddress server;
    server.SetFromString("10.1.2.3");
    server.port = 555;
    // ID, version, server address, password bit 1, length 8, the bytes, NAT bit 0, value 1: the
    // two flag bits shift what follows them off byte boundaries.
    NetKit::BitStream expected;
    expected.Write((uint8_t)kProxiedInitRequest);
    expected.Write((uint32_t)1);
    server.Write(expected);
    expected.WriteBit(true);
    expected.Write((uint32_t)8);
    expected.WriteBytes("serverpw", 8);
    expected.WriteBit(false);
    expected.Write((uint32_t)1);
    EXPECT_EQ(std::vector<uint8_t>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()), request);
    EXPECT_EQ(0x80, request[11] & 0x80);

    ASSERT_TRUE(SendRaw(InitReply(0, 3, 50, {2, 3}), rawSender));
    EXPECT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
    // From now on the proxy is the way to the server.
    EXPECT_EQ(Loopback(proxyPort), manager->GetServerAddress());
}

TEST_F(NetworkManagerTest, OperationsOnMissingPlayersReportAndChangeNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    manager->CloseConnection(4, true);
    manager->SetReceivingEnabled(4, 1, false);
    manager->SetSendingEnabled(4, 1, false);
    const std::vector<std::string> texts = log.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("Couldn't close connection because the player is not connected.", texts[0]);
    EXPECT_EQ("SetReceivingEnabled failed because the player is not connected.", texts[1]);
    EXPECT_EQ("SetSendingEnabled failed because the player is not connected.", texts[2]);
    // -2 without the proxy is a player like any missing one.
    EXPECT_EQ("", manager->GetPlayerIP(-2));
    EXPECT_EQ(0, manager->GetPlayerPort(-2));
    EXPECT_EQ("0", manager->GetPlayerGUID(-2));
    EXPECT_EQ(-1, manager->GetLastPing(4));
    EXPECT_EQ(0, manager->GetLocalPort());
    EXPECT_EQ(2, manager->GetInternetReachability());
    EXPECT_EQ(-4, manager->ConnectToAddressList({}, 1, 0, ""));
}

TEST_F(NetworkManagerTest, GroupsAndConnectionLimits)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ(4, manager->GetMaxConnections());
    ASSERT_FALSE(RegisterRawClient().empty());
    manager->SetMaxConnections(-1);
    EXPECT_EQ(1, manager->GetMaxConnections());
    const SystemAddress client = manager->GetAddressFromIndex(1);
    manager->SetSendingEnabled(1, 3, false);
    manager->SetReceivingEnabled(1, 4, false);
    EXPECT_FALSE(manager->IsSendingEnabled(client, 3));
    EXPECT_TRUE(manager->IsSendingEnabled(client, 4));
    EXPECT_FALSE(manager->IsReceivingEnabled(client, 4));
    EXPECT_TRUE(manager->IsReceivingEnabled(client, 3));
    manager->SetSendingEnabled(5, false);
    EXPECT_FALSE(manager->GetSendingGroupEnabled(5));
    EXPECT_TRUE(manager->GetSendingGroupEnabled(6));
    manager->SetIncomingPassword("pw");
    EXPECT_TRUE(manager->HasIncomingPassword());
    EXPECT_EQ("pw", manager->GetIncomingPassword());
}

TEST_F(NetworkManagerTest, AnAddressListWithoutAnswersFailsAfterFiveSeconds)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Two loopback ports where nothing listens.
    ASSERT_EQ(0, manager->ConnectToAddressList({"127.0.0.1", "127.0.0.2"}, 9, 0, ""));
    EXPECT_EQ("OnFailedToConnect(-5)", WaitEvents("OnFailedToConnect", 8000));
}

TEST_F(NetworkManagerTest, AnAddressListConnectsToWhoeverAnswersFirst)
{
    const uint16_t port = StartRawServer(2);
    ASSERT_EQ(0, manager->ConnectToAddressList({"127.0.0.2", "127.0.0.1"}, port, 0, ""));
    EXPECT_FALSE(WaitRaw(kInitRequest).empty());
}

// The manager as "mainData" stores it, written by the data writer and read by the global-manager
// load like the player's.
TEST_F(NetworkManagerTest, TheStoredSettingsAndPrefabsLoadFromMainData)
{
    TempFolder data;
    NetworkManager* stored = static_cast<NetworkManager*>(
        Object::Produce(ClassID_NetworkManager, 0, kMemBaseObject, kCreateObjectDefault));
    stored->SetDebugLevel(2);
    stored->SetSendRate(30.0f);
    const GUID guid(1, 2, 3, 4);
    stored->GetAssetToPrefab()[guid] = PPtr<GameObject>(-777);
    SerializedFileWriter writer;
    writer.MapReference(-777, 0, 9);
    ASSERT_TRUE(writer.AddObject(2, ClassID_NetworkManager, *stored));
    DeleteObjectInternal(stored);
    const std::string mainData = data.Path("mainData");
    ASSERT_TRUE(writer.WriteToFile(mainData));

    // The load asks for the network slot only; every other slot is put back after it.
    ManagerContext& context = GetManagerContext();
    int32_t ids[ManagerContext::kManagerCount];
    Object* managers[ManagerContext::kManagerCount];
    memcpy(ids, context.m_ManagerClassIDs, sizeof(ids));
    memcpy(managers, context.m_Managers, sizeof(managers));
    for (int32_t& id : context.m_ManagerClassIDs)
        id = -1;
    context.m_ManagerClassIDs[ManagerContext::kNetworkManager] = ClassID_NetworkManager;
    // The global-manager load makes the one instance there may be.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    DeleteObjectInternal(manager);
    manager = nullptr;
    const std::string error = PlayerLoadGlobalManagers(mainData.c_str());
    NetworkManager* loaded = GetNetworkManagerPtr();
    memcpy(context.m_ManagerClassIDs, ids, sizeof(ids));
    memcpy(context.m_Managers, managers, sizeof(managers));
    SetManagerPtrInContext(ManagerContext::kNetworkManager, loaded);
    ASSERT_EQ("", error);
    ASSERT_NE(nullptr, loaded);
    manager = loaded;
    EXPECT_EQ(2, loaded->GetDebugLevel());
    EXPECT_EQ(30.0f, loaded->GetSendRate());
    ASSERT_EQ(1u, loaded->GetAssetToPrefab().size());
    const int32_t prefab = loaded->GetAssetToPrefab().begin()->second.GetInstanceID();
    EXPECT_NE(0, prefab);
    ASSERT_EQ(1u, loaded->GetPrefabToAsset().size());
    EXPECT_EQ(prefab, loaded->GetPrefabToAsset().begin()->first);
    EXPECT_EQ(guid, loaded->GetPrefabToAsset().begin()->second);
}
} // namespace

namespace
{
// The player's quit hook: only once the quit stands does it disconnect and put the relay and
// connection settings back.
TEST_F(NetworkManagerTest, TheQuitHookDisconnectsOnceTheQuitStands)
{
    manager->SetUseProxy(true);
    manager->SetProxyPassword("pw");
    manager->SetMinimumAllocatableViewIDs(300);
    manager->SetUseProxy(false);
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    manager->SetUseProxy(true);
    EXPECT_EQ("OnServerInitialized(0)", TakeAllEvents());

    SetApplicationQuitRequested(false);
    manager->NetworkOnApplicationQuit();
    EXPECT_TRUE(manager->IsServer());
    EXPECT_EQ("", TakeAllEvents());

    SetApplicationQuitRequested(true);
    manager->NetworkOnApplicationQuit();
    SetApplicationQuitRequested(false);
    EXPECT_EQ("OnDisconnectedFromServer(19)", TakeAllEvents());
    EXPECT_FALSE(manager->IsServer());
    EXPECT_FALSE(manager->GetUseProxy());
    EXPECT_EQ(100, manager->GetMinimumAllocatableViewIDs());
    EXPECT_EQ(10746, manager->GetProxyAddress().port);
    EXPECT_EQ(0u, manager->GetProxyAddress().binaryAddress);
    EXPECT_EQ(0, manager->GetLocalPort());
}
} // namespace

namespace
{
TEST_F(NetworkManagerTest, ASecureServerSealsItsConnections)
{
    manager->InitializeSecurity();
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    {
        LogCapture log(LogCapture::kQuietConsole);
        manager->InitializeSecurity();
        EXPECT_EQ(std::vector<std::string>{"You may not be connected when initializing security layer."}, log.Texts());
    }
    EXPECT_EQ(Concatenate({{kInitReply}, BigEndian32(1), BigEndian32(0), BigEndian32(1), BigEndian32(50),
                           BigEndian32(2), BigEndian32(1), BigEndian32(2)}),
              RegisterRawClient());
    EXPECT_TRUE(raw.IsConnectionSecure(rawSender));
    EXPECT_EQ("OnServerInitialized(0) OnPlayerConnected(1)", WaitEvents("OnPlayerConnected"));
    // A full reset turns security off again.
    manager->Disconnect(0, true);
    EXPECT_FALSE(manager->GetPeer().IsSecurityOn());
}
} // namespace

namespace
{
int s_StatePasses = 0;

// The timed state pass runs only with a connected player, at most once per 1 / send rate of real
// time.
TEST_F(NetworkManagerTest, TheStatePassRunsOnlyWithPlayersAtTheSendRate)
{
    s_StatePasses = 0;
    NetworkManager::SetStatePassHook([](NetworkManager&) { ++s_StatePasses; });
    manager->SetSendRate(0.5f);
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    Pump(50);
    EXPECT_EQ(0, s_StatePasses);
    ASSERT_FALSE(RegisterRawClient().empty());
    Pump(100);
    // The first pass comes at once (there was none before), the next not within two seconds.
    EXPECT_EQ(1, s_StatePasses);
    NetworkManager::SetStatePassHook(nullptr);
}
} // namespace

namespace
{
// Pings queued on the manager run one at a time on its ping thread; each ends done with a time
// where the machine allows ICMP datagram sockets, else never done with -1.
TEST_F(NetworkManagerTest, QueuedPingsRunOneAfterAnother)
{
    const bool allowed = IcmpSocketsAllowed();
    std::vector<PingRequest*> requests = {new PingRequest("127.0.0.1"), new PingRequest("127.0.0.1")};
    for (PingRequest* request : requests)
        manager->QueuePing(request);
    // The second waits in the queue until a frame pass finds the thread idle. A refused socket
    // ends each run at once.
    const uint64_t end = NetKit::GetTimeMS() + (allowed ? 3000 : 300);
    while (NetKit::GetTimeMS() < end && !(requests[0]->IsDone() && requests[1]->IsDone()))
        Pump(10);
    for (PingRequest* request : requests)
    {
        EXPECT_EQ(allowed, request->IsDone());
        if (allowed)
            EXPECT_GE(request->GetTime(), 0);
        else
            EXPECT_EQ(-1, request->GetTime());
        request->Release();
    }
}
} // namespace
