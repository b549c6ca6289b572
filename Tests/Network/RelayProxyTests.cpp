// The relay proxy end to end against a fake proxy on 127.0.0.1 that rewrites and relays like the
// real one: a server behind it gets its relay port (or -1 without one) and registers a client the
// proxy relays; a client behind it names its server and password over a sealed connection and
// then addresses the proxy; the proxy's own password is checked by the kit's handshake.
#include "Network/NetworkTestSupport.h"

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

    FakeRelayProxy proxy;
};

TEST_F(RelayProxyTest, AServerBehindTheProxyGetsItsPortAndAClientItRelays)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ("OnServerInitialized(-2)", WaitEvents("OnServerInitialized"));
    EXPECT_EQ(4000, manager->GetRelayPort());
    EXPECT_EQ(4000, manager->GetPlayerPort(-2));

    // The raw peer as a client of that server, through the proxy.
    ConnectRawToProxy();
    NetKit::BitStream request;
    request.Write((uint8_t)kProxiedInitRequest);
    request.Write((uint32_t)1);
    Loopback((uint16_t)manager->GetLocalPort()).Write(request);
    request.WriteBit(false);
    request.WriteBit(false);
    request.Write((uint32_t)1);
    ASSERT_TRUE(SendRaw(std::vector<uint8_t>(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed()),
                        proxy.Address()));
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
} // namespace
