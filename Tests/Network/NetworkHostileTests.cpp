// Hostile and malformed packets: each is dropped with one log line per kind and sender, and the
// role, the player table and the view-ID batches stay as they were.
#include "Network/NetworkTestSupport.h"

#include "Support/LogCapture.h"

namespace
{
using NetKit::SystemAddress;

// Puts the manager first in the server's role and then in the client's, feeds it messages it must
// refuse, and checks that its state has not moved. SendRaw carries bytes over the raw peer's real
// connection, while Dispatch hands them over under a sender address the test picks, even one
// nobody is connected from. Both tests build init replies with Reply: its 9 is the player index
// offered to the client, and count is written as passed, so it can disagree with the batches that
// follow.
std::vector<uint8_t> Reply(int32_t batchSize, uint32_t count, std::vector<uint32_t> batches)
{
    std::vector<uint8_t> bytes = Concatenate({{kInitReply}, BigEndian32(1), BigEndian32(0), BigEndian32(9),
                                              BigEndian32((uint32_t)batchSize), BigEndian32(count)});
    for (uint32_t batch : batches)
        bytes = Concatenate({bytes, BigEndian32(batch)});
    return bytes;
}

TEST_F(NetworkManagerTest, AServerKeepsItsStateAgainstAHostileClient)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    ASSERT_FALSE(RegisterRawClient().empty());
    ASSERT_EQ("OnServerInitialized(0) OnPlayerConnected(1)", WaitEvents("OnPlayerConnected"));
    const SystemAddress server = rawSender;
    const SystemAddress client = manager->GetAddressFromIndex(1);
    // Taken after the join, so the batch of player 1 is already counted and one more would show in
    // the comparison below.
    const size_t batches = manager->GetViewIDAllocator().GetAssignedBatchCount();

    LogCapture log(LogCapture::kQuietConsole);
    // The relayed entry wraps a complete init request behind six zero bytes, so unwrapping it for
    // a sender that is not the proxy would act on that request. The last three entries are one
    // kind of fault and share one log line, although six such packets arrive over the two rounds.
    const std::vector<std::vector<uint8_t>> hostile = {
        Reply(50, 1, {7}),                                                      // an InitReply to a server
        Concatenate({{kRelayedByProxy}, std::vector<uint8_t>(6, 0), {kInitRequest}, BigEndian32(1), BigEndian32(1)}),
        Concatenate({{kProxyInit}, BigEndian32(1), {0x10, 0}}),                  // 135 and 136 from a non-proxy
        Concatenate({{kInitRequest}, BigEndian32(1)}),                           // a repeated InitRequest
        {NetKit::ID_CONNECTION_REQUEST_ACCEPTED},                                 // kit IDs
        {NetKit::ID_DISCONNECTION_NOTIFICATION},
        {NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1},
    };
    // The second round repeats each packet from the same sender; logging per packet would turn the
    // counts of 1 below into 2 or more.
    for (int round = 0; round < 2; ++round)
        for (const std::vector<uint8_t>& bytes : hostile)
            ASSERT_TRUE(SendRaw(bytes, server));
    // A marker the manager handles after them all (an unhandled engine ID).
    ASSERT_TRUE(SendRaw({210}, server));
    const uint64_t end = NetKit::GetTimeMS() + 10000;
    while (log.Text().find("Unhandled message 210") == std::string::npos && NetKit::GetTimeMS() < end)
        Pump(1);

    EXPECT_EQ("", TakeAllEvents());
    EXPECT_TRUE(manager->IsServer());
    EXPECT_EQ(std::vector<int32_t>{1}, manager->GetPlayerIndices());
    EXPECT_EQ(batches, manager->GetViewIDAllocator().GetAssignedBatchCount());
    EXPECT_EQ(0, manager->GetRelayPort());
    EXPECT_EQ(1u, CountContaining(log, "init reply that was not asked for"));
    EXPECT_EQ(1u, CountContaining(log, "relayed message from a system that is not our proxy"));
    EXPECT_EQ(1u, CountContaining(log, "proxy init from a system that is not our proxy"));
    EXPECT_EQ(1u, CountContaining(log, "repeated init request"));
    EXPECT_EQ(1u, CountContaining(log, "kit message ID from a remote system"));
    EXPECT_TRUE(WaitRaw(kInitReply, 20).empty());

    // Short messages read at fixed offsets, as from the connected client.
    const std::vector<std::pair<std::vector<uint8_t>, const char*>> truncated = {
        {{NetKit::ID_NAT_TARGET_NOT_CONNECTED, 1, 2}, "truncated NAT target notice"},
        {{NetKit::ID_NAT_CONNECTION_TO_TARGET_LOST}, "truncated NAT connection-lost notice"},
        {{NetKit::ID_NAT_PUNCHTHROUGH_FAILED, 1}, "truncated NAT punch-through failure"},
        {{NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED}, "truncated NAT punch-through success"},
        {{NetKit::ID_TIMESTAMP, 0, 0, 0}, "Unhandled message 27"},
        {{NetKit::ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, kStateUpdate}, "truncated state update"},
        {{kRemoveRPCs, 0, 0}, "truncated buffered-call removal"},
        {{NetKit::ID_RPC, 4, 'E', 'c', 'h', 'o', 0, 0, 0, 0}, "Remote procedure call Echo is not registered"},
        {{NetKit::ID_RPC, 9, 'E'}, "Malformed remote procedure call packet"},
    };
    // A timestamp ID with only three bytes after it is reported under its own number, 27, while
    // one with all eight bytes reaches the state update inside, which is then found empty. In the
    // last entry the name length says 9 but a single character follows.
    for (const auto& entry : truncated)
    {
        LogCapture one(LogCapture::kQuietConsole);
        Dispatch(entry.first, client);
        EXPECT_EQ(1u, CountContaining(one, entry.second)) << entry.second << ": " << one.Text();
    }
    // A pong from an address this peer never pinged.
    {
        LogCapture one(LogCapture::kQuietConsole);
        const std::vector<uint8_t> pong = {NetKit::ID_PONG, 0, 0, 0, 0, 0, 0, 0, 1};
        Dispatch(pong, Loopback(9));
        Dispatch(pong, Loopback(9));
        EXPECT_EQ(1u, CountContaining(one, "pong from an address never pinged"));
    }
    EXPECT_EQ("", TakeAllEvents());
    EXPECT_TRUE(manager->IsServer());
    EXPECT_EQ(std::vector<int32_t>{1}, manager->GetPlayerIndices());
}

TEST_F(NetworkManagerTest, AClientTakesOneSoundReplyFromItsServerOnly)
{
    const uint16_t port = StartRawServer(2);
    ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", port, 0, ""));
    // The raw peer now holds back its init reply, so the manager is still waiting for an answer
    // while the bad ones come in.
    ASSERT_FALSE(WaitRaw(kInitRequest).empty());
    const SystemAddress client = rawSender;
    const SystemAddress server = Loopback(port);

    LogCapture log(LogCapture::kQuietConsole);
    struct Case
    {
        std::vector<uint8_t> bytes;
        SystemAddress sender;
        const char* reason;
    };
    // A count of 0x80000000 is negative as a signed number, and times four bytes it wraps to 0 in
    // 32 bits, so a length check done that way would miss it. Batch 0x1FFFFFFF / 50 + 1 is
    // 10737419, and 10737419 * 50 = 536870950 lies beyond 0x1FFFFFFF (536870911). The reply from
    // Loopback(9) is well formed and fails on its sender alone.
    const std::vector<Case> cases = {
        {Reply(0, 1, {1}), server, "bad batch size or count"},
        {Reply(-50, 1, {1}), server, "bad batch size or count"},
        {Reply(50, 1000, {1, 2}), server, "bad batch size or count"},
        {Reply(50, 0x80000000u, {}), server, "bad batch size or count"},
        {Reply(50, 1, {0x1FFFFFFFu / 50 + 1}), server, "batches out of range"},
        {Reply(50, 1, {3}), Loopback(9), "init reply that was not asked for"},
        {Concatenate({{kInitReply}, BigEndian32(1), BigEndian32(0)}), server, "truncated init reply"},
    };
    for (const Case& c : cases)
    {
        Dispatch(c.bytes, c.sender);
        EXPECT_FALSE(manager->IsClient()) << c.reason;
        EXPECT_TRUE(manager->GetPlayerIndices().empty());
        EXPECT_EQ(-1, manager->GetLocalPlayerIndex());
    }
    // One line for each kind of fault from each sender, however often it came.
    for (const char* reason : {"bad batch size or count", "batches out of range", "init reply that was not asked for",
                               "truncated init reply"})
        EXPECT_EQ(1u, CountContaining(log, reason)) << reason << ": " << log.Text();
    EXPECT_EQ("", TakeAllEvents());

    // The sound reply over the connection, then a second one that must change nothing.
    ASSERT_TRUE(SendRaw(Reply(50, 2, {4, 5}), client));
    // None of the refusals ended the wait for a reply: the same connection attempt still
    // completes.
    EXPECT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
    EXPECT_EQ(9, manager->GetLocalPlayerIndex());
    // Same layout as Reply but with index 11 and batch 6, so whatever part of it took effect would
    // show against the 9 and {4, 5} expected below.
    ASSERT_TRUE(SendRaw(Concatenate({{kInitReply}, BigEndian32(1), BigEndian32(0), BigEndian32(11), BigEndian32(50),
                                     BigEndian32(1), BigEndian32(6)}),
                        client));
    ASSERT_TRUE(SendRaw({kInitRequest, 0, 0, 0, 1}, client));
    // A dropped message raises no event to wait for, so the test pumps for a fixed time before
    // looking.
    Pump(200);
    EXPECT_EQ("", TakeAllEvents());
    EXPECT_EQ(9, manager->GetLocalPlayerIndex());
    EXPECT_EQ(std::vector<uint32_t>({4, 5}), manager->GetViewIDAllocator().GetOwnBatches());
    EXPECT_EQ(1u, CountContaining(log, "init request to a peer that is not a server"));
    EXPECT_EQ(std::vector<int32_t>{0}, manager->GetPlayerIndices());
}
} // namespace
