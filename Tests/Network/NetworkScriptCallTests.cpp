// The MasterServer, Ping and address script calls from real C#, against a fake master server and
// a fake facilitator on 127.0.0.1: the address texts with and without a port, the getters that
// resolve and the setters that do not, registration and host lists read back field by field, a
// connect by GUID through the facilitator, and a ping's life from start to destruction.
#include "Network/MasterServerTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Support/FakeFacilitator.h"
#include "Support/IcmpSockets.h"
#include "Support/LogCapture.h"

namespace
{
class NetworkScriptCallTest : public MasterServerTest
{
protected:
    void TearDown() override
    {
        facilitator.Stop();
        MasterServerTest::TearDown();
    }
    // The static call of the test script with its arguments, as text (empty for none).
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* result = CallStatic("NetworkCalls", method, arguments.empty() ? nullptr : arguments.data());
        return result != nullptr ? ManagedText(result) : std::string();
    }
    static int32_t CallInt(const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* result = CallStatic("NetworkCalls", method, arguments.empty() ? nullptr : arguments.data());
        return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : -100;
    }
    static void* Text(const char* text) { return ManagedString(text); }

    FakeFacilitator facilitator;
};

TEST_F(NetworkScriptCallTest, AddressTextsSetTheAddressAndAnyPortTheyCarry)
{
    int32_t keep = -1, port = 4321;
    EXPECT_EQ("127.0.0.1|1234", Call("SetMasterServerAddress", {Text("127.0.0.1:1234")}));
    EXPECT_EQ(NetworkManagerTest::Loopback(1234), master->GetMasterServerAddress());
    // Without a port the port stays; "localhost" is the loopback address.
    EXPECT_EQ("10.1.2.3|1234", Call("SetMasterServerAddress", {Text("10.1.2.3")}));
    EXPECT_EQ("127.0.0.1|1234", Call("SetMasterServerAddress", {Text("localhost")}));
    EXPECT_EQ("127.0.0.1|4321", Call("SetMasterServerPort", {&port}));

    EXPECT_EQ("127.0.0.1:5000|5000 127.0.0.1:4321|4321",
              Call("SetFacilitator", {Text("127.0.0.1:5000"), &port}));
    EXPECT_EQ(NetworkManagerTest::Loopback(4321), manager->GetFacilitatorAddress());
    EXPECT_EQ("10.0.0.7:4321|4321 10.0.0.7:4321|4321", Call("SetFacilitator", {Text("10.0.0.7"), &keep}));

    EXPECT_EQ("127.0.0.1|6000 127.0.0.1|4321", Call("SetConnectionTester", {Text("127.0.0.1:6000"), &port}));
    EXPECT_EQ(NetworkManagerTest::Loopback(4321), manager->GetConnectionTesterAddress());

    EXPECT_EQ("127.0.0.1|7000 127.0.0.1|4321|True|pw", Call("SetProxy", {Text("127.0.0.1:7000"), &port, Text("pw")}));
    EXPECT_EQ(NetworkManagerTest::Loopback(4321), manager->GetProxyAddress());
    EXPECT_TRUE(manager->GetUseProxy());
    EXPECT_EQ("pw", manager->GetProxyPassword());
}

TEST_F(NetworkScriptCallTest, OnlyTheFacilitatorGettersResolveTheDefaultHost)
{
    // The default host is a setting, empty here: the setter stores without resolving, the getter
    // resolves (and says it failed) and gives the address with its port.
    LogCapture log(LogCapture::kQuietConsole);
    int32_t keep = -1;
    Call("SetFacilitator", {Text("0.0.0.0"), &keep});
    EXPECT_LE(1u, CountContaining(log, "Cannot resolve facilitator address"));
    EXPECT_EQ("0.0.0.0:50005|50005", Call("Facilitator"));
    const size_t before = CountContaining(log, "Cannot resolve facilitator address");
    manager->SetFacilitatorAddress(NetworkManagerTest::Loopback(50005));
    EXPECT_EQ("127.0.0.1:50005|50005", Call("Facilitator"));
    EXPECT_EQ(before, CountContaining(log, "Cannot resolve facilitator address"));
}

TEST_F(NetworkScriptCallTest, AScriptRegistersItsGameAndReadsTheHostListBack)
{
    int32_t rate = 30;
    bool dedicated = true;
    ASSERT_EQ(0, CallInt("StartServer"));
    EXPECT_EQ("30|True", Call("Register", {Text("kavra-script"), Text("Script Game"), Text("say hi"), &rate, &dedicated}));
    ASSERT_TRUE(PumpUntil([&] { return !fake.updates.empty(); }));
    EXPECT_EQ("OnServerInitialized(0) OnMasterServerEvent(3)", WaitMaster("OnMasterServerEvent(3)"));
    EXPECT_EQ(30, master->GetUpdateRate());
    EXPECT_TRUE(master->GetDedicatedServer());

    // Nothing listed until a query's reply arrives.
    EXPECT_EQ("0:", Call("Hosts"));
    Call("Request", {Text("kavra-script")});
    EXPECT_EQ("OnMasterServerEvent(4)", WaitMaster("OnMasterServerEvent(4)"));
    ASSERT_EQ(1u, fake.queries.size());
    EXPECT_EQ("kavra-script", fake.queries[0].table);
    const std::vector<HostData> hosts = master->CopyHostList();
    ASSERT_EQ(1u, hosts.size());
    std::string ips;
    for (const std::string& ip : hosts[0].IP)
        ips += (ips.empty() ? "" : ";") + ip;
    ASSERT_FALSE(ips.empty());
    // Dedicated: the server itself is not counted among the players.
    const std::string expected = "1: kavra-script,Script Game,False,0,4," + ips + "," +
                                 std::to_string(manager->GetLocalPort()) + ",False,say hi," + hosts[0].guid + " /";
    EXPECT_EQ(expected, Call("Hosts"));
    EXPECT_EQ(expected + " fresh=True", Call("PollTwice"));
    Call("Clear");
    EXPECT_EQ("0:", Call("Hosts"));

    Call("Unregister");
    ASSERT_TRUE(PumpUntil([&] { return !fake.removals.empty(); }));
    EXPECT_EQ("kavra-script", fake.removals[0].table);
    EXPECT_TRUE(fake.rows["kavra-script"].empty());
}

TEST_F(NetworkScriptCallTest, AScriptConnectsByGuidThroughTheFacilitator)
{
    ASSERT_TRUE(facilitator.Start());
    extraPump = [this] { facilitator.Pump(); };
    const std::string address = "127.0.0.1:" + std::to_string(facilitator.Address().port);
    int32_t keep = -1;
    Call("SetFacilitator", {Text(address.c_str()), &keep});
    EXPECT_EQ(facilitator.Address(), manager->GetFacilitatorAddress());
    // The decimal text of the GUID; the facilitator knows no such peer.
    ASSERT_EQ(0, CallInt("ConnectToGuid", {Text("98765")}));
    EXPECT_EQ("OnFailedToConnect(69)", WaitEvents("OnFailedToConnect"));
    EXPECT_EQ((std::vector<uint64_t>{98765}), facilitator.requestedGuids);
    EXPECT_EQ(98765u, manager->GetNATTargetGUID());
    EXPECT_TRUE(manager->GetUseNat());
}

TEST_F(NetworkScriptCallTest, APingMeasuresLoopbackAndIsEmptyOnceDestroyed)
{
    const bool allowed = IcmpSocketsAllowed();
    Call("StartPing", {Text("127.0.0.1")});
    // Never a time without being done.
    const std::string first = Call("PingState");
    EXPECT_TRUE(first == "False|-1|127.0.0.1" || first == "True|t|127.0.0.1") << first;
    // Where the machine refuses unprivileged ICMP sockets the worker ends at once and the ping
    // never finishes.
    const uint64_t end = NetKit::GetTimeMS() + (allowed ? 5000 : 300);
    std::string state = first;
    while (state.rfind("True", 0) != 0 && NetKit::GetTimeMS() < end)
    {
        Pump(5);
        state = Call("PingState");
    }
    EXPECT_EQ(allowed ? "True|t|127.0.0.1" : "False|-1|127.0.0.1", state);
    Call("DestroyPing");
    EXPECT_EQ("False|-1|", Call("PingState"));
    Call("DestroyPing");
    EXPECT_EQ("False|-1|", Call("PingState"));
}
} // namespace
