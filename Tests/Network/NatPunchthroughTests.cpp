// NAT punch-through against a fake facilitator on 127.0.0.1: a client reaches the raw peer of the
// test (the server behind its NAT) by GUID and then shakes hands directly; the facilitator's
// refusals reach C# as OnFailedToConnect; a server with NAT on keeps a facilitator connection; the
// default hosts are settings (empty: nothing is contacted) with their own failure texts.
#include "Network/NetworkTestSupport.h"

#include "NetKit/NetKitNatPunchthrough.h"
#include "Support/FakeFacilitator.h"
#include "Support/LogCapture.h"

namespace
{
class NatPunchthroughTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        ASSERT_TRUE(facilitator.Start());
        extraPump = [this] { facilitator.Pump(); };
        manager->SetFacilitatorAddress(facilitator.Address());
    }
    void TearDown() override
    {
        NetworkManagerTest::TearDown();
        facilitator.Stop();
    }
    // The raw peer as a server behind a NAT: listening, and connected to the facilitator.
    uint64_t StartNatServer()
    {
        StartRawServer(2);
        raw.AttachPlugin(&rawNat);
        EXPECT_TRUE(raw.Connect("127.0.0.1", facilitator.Address().port, nullptr, 0));
        EXPECT_FALSE(WaitRaw(NetKit::ID_CONNECTION_REQUEST_ACCEPTED).empty());
        return raw.GetGuidFromSystemAddress(NetKit::SystemAddress());
    }

    FakeFacilitator facilitator;
    NetKit::NatPunchthroughClient rawNat;
};

TEST_F(NatPunchthroughTest, AClientReachesTheServerByGuidThenShakesHandsDirectly)
{
    const uint64_t guid = StartNatServer();
    manager->SetDebugLevel(1);
    LogCapture log;
    ASSERT_EQ(0, manager->ConnectToGuid(guid, "", 0));
    EXPECT_TRUE(manager->GetUseNat());
    EXPECT_TRUE(manager->IsNatPunchthroughAttached());
    EXPECT_EQ(guid, manager->GetNATTargetGUID());
    // The server's side of the punch-through, then the client's direct connection and init request.
    EXPECT_EQ((std::vector<uint8_t>{NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 0}),
              WaitRaw(NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED));
    EXPECT_FALSE(WaitRaw(NetKit::ID_NEW_INCOMING_CONNECTION).empty());
    const std::vector<uint8_t> init = WaitRaw(kInitRequest);
    ASSERT_FALSE(init.empty());
    EXPECT_EQ(raw.GetInternalID().port, manager->GetServerAddress().port);
    EXPECT_EQ((std::vector<uint64_t>{guid}), facilitator.requestedGuids);
    EXPECT_EQ(1u, CountContaining(log, "Sent connect request to facilitator at 127.0.0.1|"));
    EXPECT_EQ(1u, CountContaining(log, "Doing NAT punch through to " + NetKit::GuidToString(guid)));
    EXPECT_EQ(1u, CountContaining(log, "Successfully performed NAT punchthrough to 127.0.0.1|"));
}

TEST_F(NatPunchthroughTest, TheFacilitatorsRefusalsReachScripts)
{
    struct Case
    {
        FakeFacilitator::Answer answer;
        const char* event;
        const char* error;
    };
    const Case cases[] = {
        {FakeFacilitator::kPair, "OnFailedToConnect(69)", "NAT target 4321 not connected to NAT facilitator"},
        {FakeFacilitator::kLoseTarget, "OnFailedToConnect(71)", "Connection to target 4321 lost"},
        {FakeFacilitator::kFail, "OnFailedToConnect(73)", "Initiating NAT punchthrough attempt to target 4321 failed"},
    };
    for (const Case& c : cases)
    {
        facilitator.answer = c.answer;
        LogCapture log;
        // Nobody of GUID 4321 is connected to the facilitator.
        ASSERT_EQ(0, manager->ConnectToGuid(4321, "pw", 0));
        EXPECT_EQ(c.event, WaitEvents("OnFailedToConnect"));
        EXPECT_EQ(1u, CountContaining(log, c.error)) << c.event;
    }
}

TEST_F(NatPunchthroughTest, HostileFacilitatorBytesAreDroppedOncePerKind)
{
    facilitator.answer = FakeFacilitator::kHostile;
    const std::vector<std::vector<uint8_t>> hostile = {
        {NetKit::ID_NAT_TARGET_NOT_CONNECTED, 1, 2},
        {NetKit::ID_NAT_PUNCHTHROUGH_FAILED, 0, 0, 0},
        {NetKit::ID_NAT_CONNECT_TO_PEER, 1},
        {NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1},
    };
    LogCapture log;
    for (const std::vector<uint8_t>& bytes : hostile)
    {
        facilitator.hostile = bytes;
        ASSERT_EQ(0, manager->ConnectToGuid(99, "", 0));
        Pump(100);
    }
    EXPECT_EQ("", TakeAllEvents());
    EXPECT_EQ(1u, CountContaining(log, "truncated NAT target notice"));
    EXPECT_EQ(1u, CountContaining(log, "truncated NAT punch-through failure"));
    EXPECT_EQ(1u, CountContaining(log, "malformed NAT connect message"));
    EXPECT_EQ(1u, CountContaining(log, "NAT message a facilitator does not send"));
}

TEST_F(NatPunchthroughTest, AServerWithNatKeepsAFacilitatorConnection)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, true));
    EXPECT_TRUE(manager->IsNatPunchthroughAttached());
    for (int i = 0; i < 2000 && facilitator.ConnectionCount() == 0; ++i)
        Pump(1);
    EXPECT_EQ(1u, facilitator.ConnectionCount());
    manager->SetUseNat(false);
    EXPECT_FALSE(manager->IsNatPunchthroughAttached());
    manager->SetUseNat(true);
    EXPECT_TRUE(manager->IsNatPunchthroughAttached());
}

// With an address of 0 and no default host (the setting's default), nothing is contacted and the
// kind's own text is logged.
TEST_F(NatPunchthroughTest, UnsetDefaultHostsFailWithTheirOwnTexts)
{
    NetKit::SystemAddress zero;
    zero.binaryAddress = 0;
    zero.port = 50005;
    manager->SetFacilitatorAddress(zero);
    for (NetworkManager::DefaultHostKind kind :
         {NetworkManager::kFacilitatorHost, NetworkManager::kProxyHost, NetworkManager::kTesterHost})
        EXPECT_EQ("", NetworkManager::GetDefaultHost(kind));
    LogCapture log;
    EXPECT_EQ(-2, manager->ConnectToGuid(5, "", 0));
    EXPECT_EQ(1u, CountContaining(log, "Cannot resolve facilitator address, make sure you are connected to the internet "
                                       "before connecting to a server with NAT punchthrough enabled"));
    EXPECT_EQ(1u, CountContaining(log, "Failed to connect to NAT facilitator at 0.0.0.0|50005"));
    EXPECT_EQ("0.0.0.0:50005", manager->GetFacilitatorAddress(true).ToString(false) + ":" +
                                   std::to_string(manager->GetFacilitatorAddress(true).port));

    NetKit::SystemAddress proxy = zero;
    proxy.port = 10746;
    manager->SetProxyAddress(proxy);
    manager->SetUseProxy(true);
    EXPECT_EQ(-2, manager->ConnectToSingleAddress("127.0.0.1", 1, 0, ""));
    EXPECT_EQ(1u, CountContaining(log, "Cannot resolve proxy address, make sure you are connected to the internet "
                                       "before connecting to a server."));
    EXPECT_EQ(0u, facilitator.ConnectionCount());
}
} // namespace
