// Remote procedure calls between the manager (server) and raw kit clients on 127.0.0.1, with real
// C# scripts: the exact call stream of every argument kind, local invocation in mode 2, arriving
// calls with their message info, the buffer for late joiners and its removal, relayed targeted
// calls, argument-count and type errors, and hostile calls that are refused.
#include "Network/NetworkTestSupport.h"

#include <cstring>

#include "NetKit/NetKitHandshake.h"
#include "NetKit/NetKitStringCompressor.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Support/LogCapture.h"

namespace
{
// Tests calls over a real loopback connection from both ends: a script sends and the bits a raw
// peer received are compared, or a call is built bit by bit, sent, and the events recorded by the
// scripts are compared. Both use one layout: view ID, three mode bits, in mode 3 a target part,
// then the arguments. StartServerWithScripts has to run first, because it fills the server
// address, object, view and script that the tests work with. The waiting helpers pump frames until
// a result or a time limit.
struct Call
{
    std::string name;
    std::vector<uint8_t> bits;
    // The exact length, which the byte vector can't show: 33 and 40 bits both fill five bytes.
    uint32_t bitCount = 0;
};

// Writes the mode as three bits, highest first, so mode 6 goes out as 1, 1, 0. Higher bits are
// dropped without a check, so mode has to be 0 to 7.
void WriteMode(NetKit::BitStream& stream, int mode)
{
    stream.WriteBit((mode & 4) != 0);
    stream.WriteBit((mode & 2) != 0);
    stream.WriteBit((mode & 1) != 0);
}

// Copies the used bytes so that streams can be compared and sent as plain vectors. A partly used
// last byte counts as a whole one, so compare the bit count too where the exact length matters.
std::vector<uint8_t> Bytes(const NetKit::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

class NetworkRPCTest : public NetworkManagerTest
{
protected:
    // Returns void because the ASSERT macros need that. The raw client registered here becomes
    // player 1, a number the tests rely on for senders and buffer entries.
    void StartServerWithScripts()
    {
        ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        ASSERT_FALSE(RegisterRawClient().empty());
        server = rawSender;
        go = CreateGameObject("caller", "Transform", nullptr);
        view = AddComponent<NetworkView>(*go);
        // The ID comes from the server's own allocator, so the view belongs to player 0 and a
        // client may not destroy it.
        view->SetViewID(manager->AllocateViewID());
        receiver = AddBehaviour(*go, "RPCReceiver", "rpc");
        ASSERT_NE(nullptr, receiver);
        // Drops what was recorded during the setup, as the tests compare the event text exactly.
        TakeAllEvents();
    }

    // The next call the raw peer received (any name), or an empty name after the limit.
    Call WaitCall(NetKit::Peer* peer = nullptr, uint32_t limitMs = 5000)
    {
        // The limit is tested only after a look at the packets, so even a limit of 0 finds a call
        // that has already arrived.
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        for (;;)
        {
            if (peer == nullptr)
            {
                // Packets that are not calls stay in the inbox for other readers. The first call
                // found is removed, so the next WaitCall gives the one after it.
                for (auto it = rawInbox.begin(); it != rawInbox.end(); ++it)
                    if (Call call; Parse(it->first, call))
                    {
                        rawInbox.erase(it);
                        return call;
                    }
            }
            else if (NetKit::Packet* packet = peer->Receive())
            {
                Call call;
                const bool parsed = Parse(std::vector<uint8_t>(packet->data, packet->data + packet->length), call);
                peer->DeallocatePacket(packet);
                if (parsed)
                    return call;
                // Goes on to the next packet without pumping or testing the limit, so queued
                // messages of other kinds are worked off first. Unlike the inbox path, this one
                // throws them away.
                continue;
            }
            if (NetKit::GetTimeMS() >= end)
                return Call();
            Pump(1);
        }
    }

    // Turns a packet into a Call, or returns false for an empty or unparsable one. Name and
    // parameters are copied, so the result stays valid after the packet is freed. The length is
    // rounded up: 33 bits give (33 + 7) / 8 = 5 bytes.
    static bool Parse(const std::vector<uint8_t>& bytes, Call& call)
    {
        NetKit::RPCPacketView parsed;
        if (bytes.empty() || !NetKit::ParseRPCPacket(bytes.data(), bytes.size(), parsed))
            return false;
        call.name = parsed.name;
        call.bitCount = parsed.bitCount;
        call.bits.assign(parsed.parameters, parsed.parameters + (parsed.bitCount + 7) / 8);
        return true;
    }

    // Reliable and ordered on one channel, so calls sent in a row arrive in that order, which
    // tests with several calls depend on. The result does not tell whether the server accepted the
    // call: the refused ones below return true as well.
    bool SendCall(NetKit::Peer& peer, const char* name, const NetKit::BitStream& stream,
                  const NetKit::SystemAddress& target)
    {
        const uint64_t now = NetKit::GetTimeMS();
        return peer.RPC(name, &stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, target, false, &now);
    }

    // Pumps until the log holds the text (or the limit).
    void WaitLog(const LogCapture& log, const std::string& text, uint32_t limitMs = 5000)
    {
        // Running into the limit is no failure here; the caller's next check on the log reports
        // it.
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        while (log.Text().find(text) == std::string::npos && NetKit::GetTimeMS() < end)
            Pump(1);
    }

    // A second raw client, registered with the server: pumps both until its InitReply arrived.
    bool ConnectSecond(NetKit::Peer& second, std::vector<Call>* calls)
    {
        if (!second.Startup(2, 1, 0) || !second.Connect("127.0.0.1", (uint16_t)manager->GetLocalPort(), "", 0))
            return false;
        const uint64_t end = NetKit::GetTimeMS() + 10000;
        bool registered = false;
        while (NetKit::GetTimeMS() < end)
        {
            Pump(1);
            while (NetKit::Packet* packet = second.Receive())
            {
                // Bytes and address are copied first, because the packet is given back before they
                // are used.
                std::vector<uint8_t> bytes(packet->data, packet->data + packet->length);
                const NetKit::SystemAddress from = packet->systemAddress;
                second.DeallocatePacket(packet);
                if (bytes[0] == NetKit::ID_CONNECTION_REQUEST_ACCEPTED)
                {
                    // Registration is asked for once the connection has been accepted, from the
                    // address that accepted it.
                    const std::vector<uint8_t> request = Concatenate({{kInitRequest}, BigEndian32(1)});
                    second.Send(request.data(), request.size(), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0,
                                from, false);
                }
                else if (bytes[0] == kInitReply)
                    registered = true;
                else if (Call call; calls != nullptr && Parse(bytes, call))
                    calls->push_back(call);
            }
            if (registered && NetKit::GetTimeMS() + 9700 < end)
                break;
        }
        // Whatever follows the reply at once (the buffer) arrives within a few frames.
        const uint64_t settle = NetKit::GetTimeMS() + 300;
        while (NetKit::GetTimeMS() < settle)
        {
            Pump(1);
            while (NetKit::Packet* packet = second.Receive())
            {
                Call call;
                if (calls != nullptr && Parse(std::vector<uint8_t>(packet->data, packet->data + packet->length), call))
                    calls->push_back(call);
                second.DeallocatePacket(packet);
            }
        }
        // Stays false if the reply did not come in the first loop; the second one does not look
        // for it.
        return registered;
    }

    NetKit::SystemAddress server;
    // Made by StartServerWithScripts and destroyed by each test at its end; view and receiver are
    // its components and go with it.
    GameObject* go = nullptr;
    NetworkView* view = nullptr;
    MonoBehaviour* receiver = nullptr;
};

TEST_F(NetworkRPCTest, ACallOfEveryKindRunsLocallyFirstAndGoesOutBitExact)
{
    StartServerWithScripts();
    ASSERT_TRUE(receiver->CallMethodByName("SendHello"));
    const std::string id = view->GetViewID().ToString();
    // Mode 2 runs here before anything is sent; the local sender is the server, player 0.
    EXPECT_EQ("Hello(7,2.5,text,1/2/3," + id + ",0,1.2.3.,0," + id + ")", TakeEvents());

    // Builds the same bits by hand. The packer writes into this very stream, so direct writes and
    // packer writes end up in the order of the statements, which has to be the order of the
    // arguments.
    NetKit::BitStream expected;
    view->GetViewID().Write(expected);
    WriteMode(expected, 2);
    ValuePacker packer(expected, false);
    int32_t i = 7, player = 0, count = 3;
    float f = 2.5f;
    Vector3f v(1, 2, 3);
    NetworkViewID viewID = view->GetViewID();
    packer.Serialize(i);
    packer.Serialize(f, 0.0f);
    NetKit::StringCompressor::EncodeString("text", 4096, expected);
    packer.Serialize(v, 0.0f);
    packer.Serialize(viewID);
    packer.Serialize(player);
    // An array is its element count followed by its bytes, here 3 and then 1, 2, 3.
    packer.Serialize(count);
    uint8_t bytes[3] = {1, 2, 3};
    packer.Serialize(bytes, 3);
    const Call call = WaitCall();
    EXPECT_EQ("Hello", call.name);
    // Checked besides the bytes, because a length wrong by a few bits could hide in the padding of
    // the last byte.
    EXPECT_EQ(expected.GetNumberOfBitsUsed(), call.bitCount);
    EXPECT_EQ(Bytes(expected), call.bits);
    DestroyGameObject(go);
}

TEST_F(NetworkRPCTest, AnArrivingCallCarriesItsValuesAndTheSendersMessageInfo)
{
    StartServerWithScripts();
    NetKit::BitStream stream;
    view->GetViewID().Write(stream);
    WriteMode(stream, 0);
    ValuePacker packer(stream, false);
    int32_t i = -12, player = 1, count = 2;
    float f = 0.25f;
    Vector3f v(4, 5, 6);
    // An ID unlike that of the called view, so the argument and the view in the message info can
    // be told apart in the event.
    NetworkViewID viewID = NetworkViewID::AllocatedID(321);
    packer.Serialize(i);
    packer.Serialize(f, 0.0f);
    NetKit::StringCompressor::EncodeString("from client", 4096, stream);
    packer.Serialize(v, 0.0f);
    packer.Serialize(viewID);
    packer.Serialize(player);
    packer.Serialize(count);
    uint8_t bytes[2] = {200, 9};
    packer.Serialize(bytes, 2);
    ASSERT_TRUE(SendCall(raw, "Hello", stream, server));
    // The 1 before 200.9. is the player argument. The 1 after it is the sender, which the
    // receiving side adds, since the client's stream has no such field.
    EXPECT_EQ("Hello(-12,0.25,from client,4/5/6,AllocatedID: 321,1,200.9.,1," + view->GetViewID().ToString() + ")",
              WaitEvents("Hello("));
    DestroyGameObject(go);
}

TEST_F(NetworkRPCTest, ArgumentCountsKindsAndMissingMethodsAreRefusedWithTheirMessages)
{
    StartServerWithScripts();
    struct Case
    {
        const char* method;
        const char* message;
    };
    const Case cases[] = {
        {"SendCountedMismatch", "parameter 1 didn't match the RPC declaration. Expected 'KavraEngine.NetworkMessageInfo'"},
        {"SendCountedThree", "doesn't match the rpc declaration. Expected 2 but got 3 parameters."},
        {"SendPairShort", "doesn't match the RPC declaration. Expected 2 but got 1 parameters."},
        {"SendPairFloatForInt", "parameter 0 didn't match the RPC declaration. Expected 'System.Int32' but got "
                                "'System.Single'"},
        {"SendTurnVector", "parameter 0 didn't match the RPC declaration. Expected 'KavraEngine.Quaternion' but got "
                           "'KavraEngine.Vector3'"},
        {"SendTint", "parameter 0 (KavraEngine.Color) is not supported."},
        {"SendPlain", "RPC call failed because the function 'Plain' in 'RPCReceiver' does not have the RPC attribute."},
        {"SendMissing", "RPC call failed because the function 'Missing' does not exist in the any script attached "
                        "to'caller'"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count of 1 covers this case alone.
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_TRUE(receiver->CallMethodByName(c.method));
        EXPECT_EQ(1u, CountContaining(log, c.message)) << c.method << ": " << log.Text();
    }
    // Nothing of these went out; the one good call does.
    ASSERT_TRUE(receiver->CallMethodByName("SendCountedOne"));
    // Calls arrive in sending order, so a refused call that had gone out would be met here first
    // or, under the same name, leave an extra one for the next check.
    EXPECT_EQ("Counted", WaitCall().name);
    EXPECT_TRUE(WaitCall(nullptr, 200).name.empty());
    DestroyGameObject(go);
}

TEST_F(NetworkRPCTest, EveryScriptThatDeclaresTheCallRunsAndACoroutineStarts)
{
    StartServerWithScripts();
    ASSERT_NE(nullptr, AddBehaviour(*go, "RPCSecond", "second"));
    TakeAllEvents();
    NetKit::BitStream stream;
    view->GetViewID().Write(stream);
    WriteMode(stream, 0);
    stream.Write((uint32_t)31);
    ASSERT_TRUE(SendCall(raw, "Counted", stream, server));
    EXPECT_EQ("Counted(31) SecondCounted(31)", WaitEvents("SecondCounted"));

    ASSERT_TRUE(receiver->CallMethodByName("SendLater"));
    // The coroutine runs up to its first yield within the call itself; the rest needs frames.
    EXPECT_EQ("Later(4)", TakeEvents());
    RunFrames(2);
    EXPECT_EQ("LaterResumed(4)", TakeEvents());
    DestroyGameObject(go);
}

TEST_F(NetworkRPCTest, ABufferedCallReachesALateJoinerAndRemovalTakesOnlyTheSendersOwnCalls)
{
    StartServerWithScripts();
    // A buffered call of the client: relayed to no one else yet, kept under player 1.
    NetKit::BitStream stream;
    view->GetViewID().Write(stream);
    // Mode 6 is both run on the server and kept in the buffer.
    WriteMode(stream, 6);
    stream.Write((uint32_t)77);
    ASSERT_TRUE(SendCall(raw, "Counted", stream, server));
    EXPECT_EQ("Counted(77)", WaitEvents("Counted("));
    // The server's own buffered call.
    ASSERT_TRUE(receiver->CallMethodByName("SendBufferedCounted"));
    TakeAllEvents();
    // Entries stand in order of arrival, the client's call before the server's.
    ASSERT_EQ(2u, manager->GetRPCBuffer().size());
    EXPECT_EQ(1, manager->GetRPCBuffer().front().senderPlayer);
    EXPECT_EQ(0, manager->GetRPCBuffer().back().senderPlayer);
    // The client got the server's call but not its own back.
    const Call first = WaitCall();
    EXPECT_EQ("Counted", first.name);
    EXPECT_TRUE(WaitCall(nullptr, 200).name.empty());

    NetKit::Peer second;
    std::vector<Call> calls;
    ASSERT_TRUE(ConnectSecond(second, &calls));
    ASSERT_EQ(2u, calls.size());
    // The late joiner gets the kept call bit for bit as the client sent it, and ahead of the
    // server's.
    EXPECT_EQ(Bytes(stream), calls[0].bits);

    // A client asking to remove every player's calls, or another player's, removes only its own.
    LogCapture log(LogCapture::kQuietConsole);
    // A removal is the message ID, a player number, a view ID and a group mask. The unassigned
    // view ID and the full mask narrow nothing: the server's own removal below empties the buffer
    // with the same values.
    NetKit::BitStream remove;
    remove.Write((uint8_t)kRemoveRPCs);
    remove.Write((int32_t)0);
    NetworkViewID().Write(remove);
    remove.Write(0xFFFFFFFFu);
    ASSERT_TRUE(SendRaw(Bytes(remove), server));
    // Without this the second request would be appended to the first.
    remove.Reset();
    remove.Write((uint8_t)kRemoveRPCs);
    remove.Write((int32_t)-1);
    NetworkViewID().Write(remove);
    remove.Write(0xFFFFFFFFu);
    ASSERT_TRUE(SendRaw(Bytes(remove), server));
    // An unknown message sent last: once its log line is there, the removals sent before it have
    // been handled.
    ASSERT_TRUE(SendRaw({210}, server));
    WaitLog(log, "Unhandled message 210");
    // Two requests but one line, as a refusal of this kind is logged once.
    EXPECT_EQ(1u, CountContaining(log, "buffered-call removal for other players' calls"));
    ASSERT_EQ(1u, manager->GetRPCBuffer().size());
    EXPECT_EQ(0, manager->GetRPCBuffer().front().senderPlayer);

    // The server's own removal with player -1 and all groups empties it.
    manager->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(manager->GetRPCBuffer().empty());
    second.Shutdown(0);
    DestroyGameObject(go);
}

TEST_F(NetworkRPCTest, AClientsTargetedCallToAnotherClientIsRelayedByTheServer)
{
    StartServerWithScripts();
    NetKit::Peer second;
    ASSERT_TRUE(ConnectSecond(second, nullptr));
    // The second client to register is player 2, the target used below.
    ASSERT_NE(nullptr, manager->GetPlayer(2));
    TakeAllEvents();
    NetKit::BitStream request;
    view->GetViewID().Write(request);
    WriteMode(request, 3);
    // The true bit announces a player number, here the player the server has to pass the call to.
    request.WriteBit(true);
    request.Write((int32_t)2);
    request.Write((uint32_t)55);
    ASSERT_TRUE(SendCall(raw, "Counted", request, server));

    NetKit::BitStream relayed;
    view->GetViewID().Write(relayed);
    WriteMode(relayed, 3);
    // The relayed form has a false bit and no player number, so it is 32 bits shorter than the
    // request.
    relayed.WriteBit(false);
    relayed.Write((uint32_t)55);
    const Call call = WaitCall(&second);
    EXPECT_EQ("Counted", call.name);
    EXPECT_EQ(relayed.GetNumberOfBitsUsed(), call.bitCount);
    EXPECT_EQ(Bytes(relayed), call.bits);
    // Not run on the server, which only passed it on.
    EXPECT_EQ("", TakeAllEvents());
    second.Shutdown(0);
    DestroyGameObject(go);
}

TEST_F(NetworkRPCTest, HostileCallsAreRefusedAndLoggedOncePerKind)
{
    StartServerWithScripts();
    LogCapture log(LogCapture::kQuietConsole);
    // An array whose count times element size wraps 32 bits, and a negative count.
    for (uint32_t count : {0x40000001u, 0x80000000u})
    {
        NetKit::BitStream stream;
        view->GetViewID().Write(stream);
        WriteMode(stream, 0);
        // With 4-byte elements 0x40000001 * 4 is 0x100000004, which is 4 in 32 bits and would
        // match the single element that follows. 0x80000000 is negative as an int32, and its
        // product wraps to 0.
        stream.Write(count);
        stream.Write((uint32_t)1);
        ASSERT_TRUE(SendCall(raw, "Numbers", stream, server));
    }
    // Destroying the server's view, instantiating with bad counts and other players' IDs.
    NetKit::BitStream destroy;
    view->GetViewID().Write(destroy);
    ASSERT_TRUE(SendCall(raw, "__RPCNetworkDestroy", destroy, server));
    // -1 and 0x7FFFFFFF fail on the count itself. 1 is a valid count, so that request gets as far
    // as the owner check on its ID.
    for (int32_t count : {-1, 0x7FFFFFFF, 1})
    {
        NetKit::BitStream instantiate;
        ValuePacker packer(instantiate, false);
        int32_t group = 0, words = 0;
        for (int k = 0; k < 5; ++k)
            packer.Serialize(k == 0 ? group : words);
        char index = (char)255;
        packer.Serialize(index);
        Vector3f position = Vector3f::zero;
        Quaternionf rotation = Quaternionf::identity();
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        packer.Serialize(count);
        NetworkViewID servers = NetworkViewID::AllocatedID(2);
        packer.Serialize(servers);
        ASSERT_TRUE(SendCall(raw, "__RPCNetworkInstantiate", instantiate, server));
    }
    // More buffered calls than a client may leave with the server.
    for (size_t k = 0; k < NetworkManager::kMaxBufferedRPCsPerClient + 10; ++k)
    {
        NetKit::BitStream buffered;
        view->GetViewID().Write(buffered);
        WriteMode(buffered, 5);
        // One value where Pair takes two: the call fills the buffer, but no script runs it.
        buffered.Write((uint32_t)k);
        ASSERT_TRUE(SendCall(raw, "Pair", buffered, server));
    }
    // A thousand batch requests.
    NetKit::BitStream empty;
    for (int k = 0; k < 1000; ++k)
        ASSERT_TRUE(SendCall(raw, "__RPCRequestViewIDBatch", empty, server));
    ASSERT_TRUE(SendRaw({210}, server));
    WaitLog(log, "Unhandled message 210", 10000);

    // This message comes for each failed call, so both arrays show. The short Pair calls name
    // another method and are not counted.
    EXPECT_EQ(2u, CountContaining(log, "Failed to invoke arriving RPC method because the parameters didn't match the "
                                       "function declaration. 'Numbers' of 'RPCReceiver'."));
    // Neither the wrapping arrays nor the short calls reached a script.
    EXPECT_EQ("", TakeAllEvents());
    EXPECT_EQ(1u, CountContaining(log, "Network.Destroy of a view the sender does not own"));
    // The log line alone would not show that the view survived.
    EXPECT_NE(nullptr, manager->FindView(view->GetViewID()));
    EXPECT_EQ(1u, CountContaining(log, "Network.Instantiate with a bad view-ID count"));
    EXPECT_EQ(1u, CountContaining(log, "Network.Instantiate with view IDs of another player"));
    EXPECT_EQ(1u, CountContaining(log, "view-ID batch request beyond the player's reserve"));
    EXPECT_EQ(1u, CountContaining(log, "buffered call beyond the sender's limit"));
    // Ten calls more than the limit were sent, and the buffer stopped exactly at it.
    EXPECT_EQ(NetworkManager::kMaxBufferedRPCsPerClient, manager->GetRPCBuffer().size());
    // The client started with two batches and holds at most its minimum plus one round more.
    EXPECT_GE(4, manager->GetViewIDAllocator().CountBatchesOwnedBy(1));
    DestroyGameObject(go);
}
} // namespace
