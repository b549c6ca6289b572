// The connection test against a fake tester on 127.0.0.1: the public-address path (no server, the
// tester reaching the server through the manager's incoming connections, a blocked port), every
// NAT type and the invalid ones, the time-out with its cached error and forced retry, and cached
// results without traffic. Waits are bounded; the test owns the wall clock and the public-address
// check.
#include "Network/NetworkTestSupport.h"

#include <algorithm>
#include <functional>

#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkClock.h"
#include "Support/FakeConnectionTester.h"
#include "Support/LogCapture.h"

namespace
{
time_t s_TesterNow = 2000000;
time_t TesterNow()
{
    return s_TesterNow;
}
bool s_Public = false;
bool TestPublicAddress()
{
    return s_Public;
}

class ConnectionTesterTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        s_TesterNow = 2000000;
        s_Public = false;
        SetNetworkWallClock(&TesterNow);
        ConnectionTester::SetPublicAddressCheck(&TestPublicAddress);
        ASSERT_TRUE(tester.Start());
        manager->SetDebugLevel(1);
        manager->SetConnectionTesterAddress(tester.Address());
    }
    void TearDown() override
    {
        tester.Stop();
        ConnectionTester::SetPublicAddressCheck(nullptr);
        SetNetworkWallClock(nullptr);
        NetworkManagerTest::TearDown();
    }
    // The manager's frame pass (which runs the test) and the fake, until the result is final.
    int32_t WaitResult(uint32_t limitMs = 10000)
    {
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        int32_t result = -1;
        while ((result = manager->TestConnection(natTest, false)) == -1 && NetKit::GetTimeMS() < end)
        {
            tester.Pump();
            Pump(1);
        }
        return result;
    }

    FakeConnectionTester tester;
    bool natTest = true;
};

TEST_F(ConnectionTesterTest, APublicAddressIsTestedAgainstTheRunningServer)
{
    s_Public = true;
    natTest = false;
    // No server: the answer comes at once, without the tester.
    EXPECT_EQ(4, manager->TestConnection(false, false));
    tester.Pump();
    Pump(50);
    tester.Pump();
    EXPECT_TRUE(tester.receivedIDs.empty());

    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    // The tester connects back: the manager's incoming connection ends the test.
    EXPECT_EQ(-1, manager->TestConnection(false, true));
    EXPECT_EQ(2, WaitResult());
    ASSERT_EQ(1u, tester.requestedPorts.size());
    EXPECT_EQ((uint32_t)manager->GetLocalPort(), tester.requestedPorts[0]);
    EXPECT_EQ(0, manager->GetConnectionTester()->GetPhase());
    EXPECT_FALSE(manager->GetConnectionTester()->GetPeer().IsActive());

    tester.portAnswer = FakeConnectionTester::kBlocked;
    EXPECT_EQ(-1, manager->TestConnection(false, true));
    EXPECT_EQ(3, WaitResult());
}

TEST_F(ConnectionTesterTest, EveryNatTypeHasItsResultAndInvalidOnesFail)
{
    struct Case
    {
        int type;
        int32_t result;
    };
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}, {-1, -2}};
    for (const Case& entry : cases)
    {
        tester.natType = entry.type;
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(-1, manager->TestConnection(true, true)) << entry.type;
        EXPECT_EQ(entry.result, WaitResult()) << entry.type;
        EXPECT_EQ(entry.result == -2 ? 1u : 0u, CountContaining(log, "Connection Tester returned invalid NAT type."))
            << entry.type;
        // An error may be retried only after a minute.
        s_TesterNow += 61;
    }
    // A final result is cached without traffic until forced.
    tester.natType = 1;
    ASSERT_EQ(-1, manager->TestConnection(true, true));
    ASSERT_EQ(7, WaitResult());
    auto requests = [&] {
        return std::count(tester.receivedIDs.begin(), tester.receivedIDs.end(), NetKit::ID_NAT_TYPE_DETECTION_REQUEST);
    };
    const auto seen = requests();
    EXPECT_EQ(7, manager->TestConnection(true, false));
    tester.Pump();
    Pump(50);
    tester.Pump();
    EXPECT_EQ(seen, requests());
    // A new tester address forgets it.
    manager->SetConnectionTesterAddress(tester.Address());
    EXPECT_EQ(-1, manager->GetConnectionTester()->GetResult());
}

TEST_F(ConnectionTesterTest, ATimeOutFailsAndStaysUntilAForcedRetryAMinuteLater)
{
    tester.answerNatType = false;
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(-1, manager->TestConnection(true, false));
    tester.Pump();
    Pump(100);
    tester.Pump();
    EXPECT_EQ(-1, manager->TestConnection(true, false));
    s_TesterNow += 61;
    Pump(1);
    EXPECT_EQ(-2, manager->TestConnection(true, false));
    EXPECT_EQ(1u, CountContaining(log, "Timeout during connection test"));
    // Cached: no new test without force; a forced one starts again, the minute having passed.
    EXPECT_EQ(-2, manager->TestConnection(true, false));
    tester.answerNatType = true;
    tester.natType = 0;
    EXPECT_EQ(-1, manager->TestConnection(true, true));
    EXPECT_EQ(2, WaitResult());
}
} // namespace
