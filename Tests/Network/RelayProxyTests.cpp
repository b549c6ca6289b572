// The relay proxy end to end against a fake proxy on 127.0.0.1 that rewrites and relays like the
// real one: a server behind it gets its relay port (or -1 without one) and registers a client the
// proxy relays; a client behind it names its server and password over a sealed connection and
// then addresses the proxy; the proxy's own password is checked by the kit's handshake. Calls,
// state, view-ID batches, the buffer and removal requests pass the proxy both ways.
#include "Network/NetworkTestSupport.h"

#include <cstring>

#include "NetKit/NetKitHandshake.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Support/FakeRelayProxy.h"
#include "Support/LogCapture.h"

namespace
{
class RelayProxyTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        ASSERT_TRUE(proxy.Start("proxypw"));
        extraPump = [this] { proxy.Pump(); };
        manager->SetUseProxy(true);
        manager->SetProxyAddress(proxy.Address());
        manager->SetProxyPassword("proxypw");
    }
    void TearDown() override
    {
        NetworkManagerTest::TearDown();
        proxy.Stop();
    }
    // The raw peer connected to the proxy (listening too, as a server behind it would).
    void ConnectRawToProxy(const std::string& password = "proxypw")
    {
        StartRawServer(2);
        ASSERT_TRUE(raw.Connect("127.0.0.1", proxy.Address().port, password.c_str(), (int)password.size()));
        ASSERT_FALSE(WaitRaw(NetKit::ID_CONNECTION_REQUEST_ACCEPTED).empty());
    }

    // The raw peer as a server behind the proxy and the manager its client through it: the
    // client's address as the proxy names it.
    std::vector<uint8_t> ConnectManagerThroughProxyToRawServer()
    {
        ConnectRawToProxy();
        EXPECT_TRUE(SendRaw(Concatenate({{kProxyInit}, BigEndian32(1)}), proxy.Address()));
        EXPECT_FALSE(WaitRaw(kProxyInit).empty());
        EXPECT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", raw.GetInternalID().port, 0, ""));
        const std::vector<uint8_t> relayed = WaitRaw(kRelayedByProxy);
        if (relayed.size() < 7)
            return {};
        const std::vector<uint8_t> client(relayed.begin() + 1, relayed.begin() + 7);
        EXPECT_TRUE(SendRaw(Concatenate({{kProxyToClient}, client, InitReply(0, 3, 50, {2, 3})}), proxy.Address()));
        EXPECT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
        return client;
    }

    // The manager as a server behind the proxy with the raw peer its relayed client (player 1),
    // taking the calls the proxy passes on.
    void RelayRawClientToManagerServer()
    {
        ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        ASSERT_EQ("OnServerInitialized(-2)", WaitEvents("OnServerInitialized"));
        ConnectRawToProxy();
        raw.SetRelay(proxy.Address());
        ASSERT_TRUE(SendRaw(ProxiedInit(), proxy.Address()));
        ASSERT_FALSE(WaitRaw(kInitReply).empty());
        ASSERT_EQ("OnPlayerConnected(1)", WaitEvents("OnPlayerConnected"));
    }

    // A client's request to reach the manager's server through the proxy: protocol 1, no
    // password, no NAT.
    std::vector<uint8_t> ProxiedInit()
    {
        NetKit::BitStream request;
        request.Write((uint8_t)kProxiedInitRequest);
        request.Write((uint32_t)1);
        Loopback((uint16_t)manager->GetLocalPort()).Write(request);
        request.WriteBit(false);
        request.WriteBit(false);
        request.Write((uint32_t)1);
        return std::vector<uint8_t>(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed());
    }

    // A game object whose view observes its transform, every value in full, and runs the calls.
    void MakeView(const NetworkViewID& id)
    {
        go = CreateGameObject("relayed", "Transform", nullptr);
        transform = static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform));
        view = AddComponent<NetworkView>(*go);
        view->SetStateSynchronization(NetworkView::kUnreliable);
        view->SetEnabled(false);
        view->SetEnabled(true);
        view->SetViewID(id);
        receiver = AddBehaviour(*go, "RPCReceiver", "rpc");
        ASSERT_NE(nullptr, receiver);
        TakeAllEvents();
    }

    // A call of Counted (mode, one int) on the view.
    NetKit::BitStream CountedCall(int mode, uint32_t value) const
    {
        NetKit::BitStream stream;
        view->GetViewID().Write(stream);
        stream.WriteBit((mode & 4) != 0);
        stream.WriteBit((mode & 2) != 0);
        stream.WriteBit((mode & 1) != 0);
        stream.Write(value);
        return stream;
    }

    // A call from the raw peer to the proxy behind a relay prefix.
    bool RawCallThroughProxy(const char* name, const NetKit::BitStream& parameters, const std::vector<uint8_t>& prefix)
    {
        const uint64_t now = NetKit::GetTimeMS();
        return raw.RPC(name, &parameters, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, proxy.Address(), false,
                       &now, prefix.data(), prefix.size());
    }

    // The next packet in the raw inbox that the test accepts (removed), or empty after the limit.
    std::vector<uint8_t> WaitRawWhere(const std::function<bool(const std::vector<uint8_t>&)>& wanted,
                                      uint32_t limitMs = 5000)
    {
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        for (;;)
        {
            for (auto it = rawInbox.begin(); it != rawInbox.end(); ++it)
                if (wanted(it->first))
                {
                    const std::vector<uint8_t> bytes = it->first;
                    rawInbox.erase(it);
                    return bytes;
                }
            if (NetKit::GetTimeMS() >= end)
                return {};
            Pump(1);
        }
    }
    // The name of the call the bytes hold (from the offset on), or empty.
    static std::string CallName(const std::vector<uint8_t>& bytes, size_t offset = 0)
    {
        NetKit::RPCPacketView parsed;
        if (bytes.size() <= offset || !NetKit::ParseRPCPacket(bytes.data() + offset, bytes.size() - offset, parsed))
            return "";
        return parsed.name;
    }
    std::vector<uint8_t> WaitCallNamed(const std::string& name, size_t offset = 0)
    {
        return WaitRawWhere([&](const std::vector<uint8_t>& bytes) { return CallName(bytes, offset) == name; });
    }

    FakeRelayProxy proxy;
    GameObject* go = nullptr;
    Transform* transform = nullptr;
    NetworkView* view = nullptr;
    MonoBehaviour* receiver = nullptr;
};

// A transform's state in full: the ten values after the view ID.
std::vector<uint8_t> FullTransformState(uint8_t id, const NetworkViewID& viewID, const float (&values)[10])
{
    NetKit::BitStream stream;
    stream.Write((uint8_t)NetKit::ID_TIMESTAMP);
    stream.Write((uint64_t)NetKit::GetTimeMS());
    stream.Write(id);
    viewID.Write(stream);
    for (float value : values)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        stream.Write(bits);
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST_F(RelayProxyTest, AServerBehindTheProxyGetsItsPortAndAClientItRelays)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ("OnServerInitialized(-2)", WaitEvents("OnServerInitialized"));
    EXPECT_EQ(4000, manager->GetRelayPort());
    EXPECT_EQ(4000, manager->GetPlayerPort(-2));

    // The raw peer as a client of that server, through the proxy.
    ConnectRawToProxy();
    ASSERT_TRUE(SendRaw(ProxiedInit(), proxy.Address()));
    const std::vector<uint8_t> reply = WaitRaw(kInitReply);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(proxy.Address(), rawSender);
    EXPECT_EQ("OnPlayerConnected(1)", WaitEvents("OnPlayerConnected"));
    EXPECT_EQ(raw.GetInternalID().port, manager->GetPlayerPort(1));
    raw.Shutdown(100);
    EXPECT_EQ("OnPlayerDisconnected(1)", WaitEvents("OnPlayerDisconnected"));
}

TEST_F(RelayProxyTest, NoRelayPortGivesMinusOne)
{
    proxy.relayPort = 0;
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ("OnServerInitialized(-1)", WaitEvents("OnServerInitialized"));
}

TEST_F(RelayProxyTest, AClientReachesItsServerThroughTheProxyAndThenAddressesTheProxy)
{
    // The raw peer as a server behind the proxy.
    ConnectRawToProxy();
    ASSERT_TRUE(SendRaw(Concatenate({{kProxyInit}, BigEndian32(1)}), proxy.Address()));
    ASSERT_FALSE(WaitRaw(kProxyInit).empty());

    ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", raw.GetInternalID().port, 0, "serverpw"));
    const std::vector<uint8_t> relayed = WaitRaw(kRelayedByProxy);
    ASSERT_EQ(16u, relayed.size());
    EXPECT_EQ(kInitRequest, relayed[7]);
    EXPECT_EQ((std::vector<std::string>{"serverpw"}), proxy.serverPasswords);
    EXPECT_EQ((std::vector<bool>{true}), proxy.sealedRequests);
    const std::vector<uint8_t> client(relayed.begin() + 1, relayed.begin() + 7);
    ASSERT_TRUE(SendRaw(Concatenate({{kProxyToClient}, client, InitReply(0, 3, 50, {2, 3})}), proxy.Address()));
    EXPECT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
    EXPECT_EQ(proxy.Address(), manager->GetServerAddress());
    EXPECT_EQ(3, manager->GetLocalPlayerIndex());
}

TEST_F(RelayProxyTest, TheProxysOwnPasswordIsChecked)
{
    manager->SetProxyPassword("wrong");
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", 555, 0, ""));
    EXPECT_EQ("OnFailedToConnect(23)", WaitEvents("OnFailedToConnect"));
    EXPECT_EQ(1u, CountContaining(log, "The proxy server is using a password and has refused our connection"));
    EXPECT_TRUE(proxy.serverPasswords.empty());
}

TEST_F(RelayProxyTest, AClientBehindTheProxyTakesTheServersCallsStateAndBatchesAndSendsItsOwnThroughIt)
{
    const std::vector<uint8_t> client = ConnectManagerThroughProxyToRawServer();
    ASSERT_EQ(6u, client.size());
    // A view of the server's (batch 0).
    MakeView(NetworkViewID::AllocatedID(5));
    const std::vector<uint8_t> toClient = Concatenate({{kProxyToClient}, client});

    // The server's call, passed on by the proxy as the plain bytes behind the prefix.
    ASSERT_TRUE(RawCallThroughProxy("Counted", CountedCall(0, 41), toClient));
    EXPECT_EQ("Counted(41)", WaitEvents("Counted("));

    // The server's state of its view.
    const float values[10] = {3.0f, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 2.0f, 2.0f};
    ASSERT_TRUE(SendRaw(Concatenate({toClient, FullTransformState(kStateInitial, view->GetViewID(), values)}),
                        proxy.Address()));
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (transform->GetLocalPosition().x != 3.0f && NetKit::GetTimeMS() < end)
        Pump(1);
    EXPECT_EQ(Vector3f(3.0f, 4.0f, 5.0f), transform->GetLocalPosition());
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), transform->GetLocalScale());

    // The client's own call reaches the server relayed, behind the client's address.
    ASSERT_TRUE(receiver->CallMethodByName("SendCountedOne"));
    std::vector<uint8_t> relayed = WaitCallNamed("Counted", 7);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(kRelayedByProxy, relayed[0]);
    EXPECT_EQ(client, std::vector<uint8_t>(relayed.begin() + 1, relayed.begin() + 7));

    // The state of a view of its own, relayed to the server behind its address.
    GameObject* owned = CreateGameObject("owned", "Transform", nullptr);
    NetworkView* ownedView = AddComponent<NetworkView>(*owned);
    ownedView->SetStateSynchronization(NetworkView::kUnreliable);
    ownedView->SetViewID(NetworkViewID::AllocatedID(2 * 50 + 1));
    relayed = WaitRawWhere([](const std::vector<uint8_t>& bytes) {
        return bytes.size() > 16 && bytes[0] == kRelayedByProxy && bytes[7] == NetKit::ID_TIMESTAMP &&
               bytes[16] == kStateInitial;
    });
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(client, std::vector<uint8_t>(relayed.begin() + 1, relayed.begin() + 7));
    DestroyGameObject(owned);

    // Its removal request too.
    manager->RemoveRPCs(3, NetworkViewID(), 0xFFFFFFFFu);
    relayed = WaitRawWhere([](const std::vector<uint8_t>& bytes) { return bytes.size() > 7 && bytes[7] == kRemoveRPCs; });
    ASSERT_EQ(Concatenate({{kRelayedByProxy}, client, {kRemoveRPCs}, BigEndian32(3)}),
              std::vector<uint8_t>(relayed.begin(), relayed.begin() + 12));

    // Using up its IDs asks for a batch through the proxy; the server's answer arrives through it.
    ASSERT_EQ(0, manager->GetViewIDAllocator().GetRequestedBatches());
    while (manager->GetViewIDAllocator().GetRequestedBatches() == 0)
        ASSERT_NE(NetworkViewID(), manager->AllocateViewID());
    relayed = WaitCallNamed("__RPCRequestViewIDBatch", 7);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(client, std::vector<uint8_t>(relayed.begin() + 1, relayed.begin() + 7));
    NetKit::BitStream batch;
    batch.Write((uint32_t)9);
    for (int32_t i = manager->GetViewIDAllocator().GetRequestedBatches(); i > 0; --i)
        ASSERT_TRUE(RawCallThroughProxy("__RPCReceiveViewIDBatch", batch, toClient));
    while (manager->GetViewIDAllocator().GetRequestedBatches() != 0 && NetKit::GetTimeMS() < end + 5000)
        Pump(1);
    EXPECT_EQ(0, manager->GetViewIDAllocator().GetRequestedBatches());
    EXPECT_EQ(3, manager->GetViewIDOwner(NetworkViewID::AllocatedID(9 * 50 + 1)));
    DestroyGameObject(go);
}

TEST_F(RelayProxyTest, AServerBehindTheProxyReachesARelayedClientWithCallsStateBatchesAndItsBuffer)
{
    RelayRawClientToManagerServer();
    MakeView(manager->AllocateViewID());
    // Placed before anything pumps: the state pass may send the initial state during any wait below.
    transform->SetLocalPosition(Vector3f(7.0f, 8.0f, 9.0f));
    const std::vector<uint8_t> toServer = {kProxyToServer};

    // The server's buffered call reaches the relayed client as a call.
    ASSERT_TRUE(receiver->CallMethodByName("SendBufferedCounted"));
    EXPECT_EQ("Counted(9)", WaitEvents("Counted("));
    EXPECT_FALSE(WaitCallNamed("Counted").empty());
    EXPECT_EQ(rawSender, proxy.Address());

    // Its state: the initial state in full.
    const std::vector<uint8_t> state = WaitRawWhere(
        [](const std::vector<uint8_t>& bytes) { return bytes.size() > 9 && bytes[0] == NetKit::ID_TIMESTAMP && bytes[9] == kStateInitial; });
    ASSERT_FALSE(state.empty());
    const float values[10] = {7.0f, 8.0f, 9.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<uint8_t> expected = FullTransformState(kStateInitial, view->GetViewID(), values);
    EXPECT_EQ(std::vector<uint8_t>(expected.begin() + 9, expected.end()), std::vector<uint8_t>(state.begin() + 9, state.end()));

    // The relayed client's buffered call runs on the server and is kept under its index.
    ASSERT_TRUE(RawCallThroughProxy("Counted", CountedCall(5, 12), toServer));
    EXPECT_EQ("Counted(12)", WaitEvents("Counted("));
    ASSERT_EQ(2u, manager->GetRPCBuffer().size());
    EXPECT_EQ(1, manager->GetRPCBuffer().back().senderPlayer);

    // Its batch request is answered through the proxy.
    ASSERT_TRUE(RawCallThroughProxy("__RPCRequestViewIDBatch", NetKit::BitStream(), toServer));
    const std::vector<uint8_t> answer = WaitCallNamed("__RPCReceiveViewIDBatch");
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(rawSender, proxy.Address());

    // A late joiner through the proxy gets both buffered calls.
    NetKit::Peer late;
    ASSERT_TRUE(late.Startup(2, 1, 0));
    late.SetRelay(proxy.Address());
    ASSERT_TRUE(late.Connect("127.0.0.1", proxy.Address().port, "proxypw", 7));
    std::vector<std::string> calls;
    const uint64_t end = NetKit::GetTimeMS() + 10000;
    while (calls.size() < 2 && NetKit::GetTimeMS() < end)
    {
        Pump(1);
        while (NetKit::Packet* packet = late.Receive())
        {
            const std::vector<uint8_t> bytes(packet->data, packet->data + packet->length);
            const NetKit::SystemAddress from = packet->systemAddress;
            late.DeallocatePacket(packet);
            if (bytes[0] == NetKit::ID_CONNECTION_REQUEST_ACCEPTED)
            {
                const std::vector<uint8_t> init = ProxiedInit();
                late.Send(init.data(), init.size(), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, from, false);
            }
            else if (!CallName(bytes).empty())
                calls.push_back(CallName(bytes));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"Counted", "Counted"}), calls);

    // The relayed client's removal request takes only its own call.
    LogCapture log(LogCapture::kQuietConsole);
    NetKit::BitStream remove;
    remove.Write((uint8_t)kProxyToServer);
    remove.Write((uint8_t)kRemoveRPCs);
    remove.Write((int32_t)1);
    NetworkViewID().Write(remove);
    remove.Write(0xFFFFFFFFu);
    ASSERT_TRUE(SendRaw(std::vector<uint8_t>(remove.GetData(), remove.GetData() + remove.GetNumberOfBytesUsed()),
                        proxy.Address()));
    const uint64_t removal = NetKit::GetTimeMS() + 5000;
    while (manager->GetRPCBuffer().size() != 1 && NetKit::GetTimeMS() < removal)
        Pump(1);
    ASSERT_EQ(1u, manager->GetRPCBuffer().size());
    EXPECT_EQ(0, manager->GetRPCBuffer().front().senderPlayer);
    EXPECT_EQ(0u, CountContaining(log, "Unhandled relayed message"));
    late.Shutdown(0);
    DestroyGameObject(go);
}
} // namespace
