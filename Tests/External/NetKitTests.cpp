// The network kit: bit stream layouts, addresses, handshake frames, and two peers of one process
// on 127.0.0.1 (accept, wrong password, full server, clean close, lost connection, kit IDs from a
// remote system, timestamps, unconnected pings). Each wait is bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitHandshake.h"
#include "NetKit/NetKitNatPunchthrough.h"
#include "NetKit/NetKitPeer.h"
#include "NetKit/NetKitTable.h"
#include "NetKit/NetKitTypes.h"
#include "Support/FakeFacilitator.h"

using namespace NetKit;

namespace
{
// Copies the used bytes out for comparison. A partly filled last byte counts as a whole one, so 57
// bits give 8 bytes.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Fixes the bit order on the wire with a single bit between whole fields, which pushes the last
// byte off its boundary.
TEST(NetKitBitStream, NumbersAreBigEndianAndBitsMostSignificantFirst)
{
    BitStream stream;
    stream.Write((uint32_t)0x01020304u);
    stream.Write((uint16_t)0xA0B0);
    stream.WriteBit(true);
    stream.Write((uint8_t)0xFF);
    // The lone 1 bit and the first seven ones of 0xFF fill byte 6, giving 0xFF; the eighth one
    // lands at the top of byte 7, giving 0x80. The count is 32 + 16 + 1 + 8 = 57 bits.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 0xA0, 0xB0, 0xFF, 0x80}), Bytes(stream));
    EXPECT_EQ(57u, stream.GetNumberOfBitsUsed());

    uint32_t a = 0;
    uint16_t b = 0;
    bool bit = false;
    uint8_t c = 0;
    ASSERT_TRUE(stream.Read(a) && stream.Read(b) && stream.ReadBit(bit) && stream.Read(c));
    EXPECT_EQ(0x01020304u, a);
    EXPECT_EQ(0xA0B0, b);
    EXPECT_TRUE(bit);
    EXPECT_EQ(0xFF, c);
    // The seven padding bits of the last byte are not data, so reading past bit 57 must fail.
    EXPECT_FALSE(stream.ReadBit(bit));
}

// Covers fields whose bit count is not a multiple of 8, in both directions.
TEST(NetKitBitStream, RightAlignedFieldsTakeWholeBytesThenTheLowBits)
{
    struct Case
    {
        uint32_t value;
        uint32_t bits;
        std::vector<uint8_t> expected;
    };
    // 10 bits of 0x2AB: byte 0xAB, then the low two bits of 0x02 ("10").
    const Case cases[] = {{0x2AB, 10, {0xAB, 0x80}},
                          {0x5, 3, {0xA0}},
                          {0x3FFF, 14, {0xFF, 0xFC}},
                          {0x1ABCDEF0, 29, {0xF0, 0xDE, 0xBC, 0xD0}}};
    for (const Case& c : cases)
    {
        BitStream stream;
        // The field image is the value with its lowest byte first. For 0x1ABCDEF0 in 29 bits, F0,
        // DE and BC go out whole, then the low five bits of 0x1A (11010) fill the top of the last
        // byte, 0xD0.
        const uint8_t image[4] = {(uint8_t)c.value, (uint8_t)(c.value >> 8), (uint8_t)(c.value >> 16),
                                  (uint8_t)(c.value >> 24)};
        stream.WriteBitsRightAligned(image, c.bits);
        EXPECT_EQ(c.expected, Bytes(stream)) << c.value;
        // Starts as zeros because a short field fills only its first bytes: 3 bits touch back[0]
        // alone, and the comparison below reads all four.
        uint8_t back[4] = {};
        ASSERT_TRUE(stream.ReadBitsRightAligned(back, c.bits));
        EXPECT_EQ(c.value, (uint32_t)back[0] | ((uint32_t)back[1] << 8) | ((uint32_t)back[2] << 16) |
                               ((uint32_t)back[3] << 24));
    }
}

// Every field at every bit offset, against the same bits written one by one; then read back
// from that offset. Also after the written bits were cut (a call's exact count), where the bytes
// beyond the cut held other bits.
TEST(NetKitBitStream, FieldsAtAnyBitOffsetMatchTheirBitsOneByOne)
{
    const uint8_t bytes[5] = {0xA5, 0x3C, 0xFF, 0x01, 0x80};
    const uint8_t image[3] = {0xCD, 0xAB, 0x5A};
    for (int cut = 0; cut < 2; ++cut)
        for (uint32_t offset = 0; offset < 16; ++offset)
        {
            // Sixteen offsets take each position within a byte twice, once starting in the first
            // byte and once in the second.
            BitStream stream, reference;
            if (cut != 0)
            {
                // Ones beyond the write position, which the fields must not show through.
                for (int i = 0; i < 64; ++i)
                    stream.WriteBit(true);
                stream.SetWriteBits(0);
            }
            for (uint32_t i = 0; i < offset; ++i)
            {
                // A pattern of 1, 0, 0 rather than zeros, so a field that disturbs the bits before
                // it shows up in the comparison.
                stream.WriteBit(i % 3 == 0);
                reference.WriteBit(i % 3 == 0);
            }
            stream.WriteBytes(bytes, sizeof(bytes));
            stream.Write((uint16_t)0xBEEF);
            stream.Write((uint32_t)0x89ABCDEFu);
            stream.WriteBitsRightAligned(image, 21);
            stream.WriteBit(true);
            // Writes a value to the reference stream one bit at a time, highest bit first. The
            // reference thus depends on WriteBit alone and not on the field writers under test.
            auto bitsOf = [&reference](uint64_t value, int count) {
                for (int b = count - 1; b >= 0; --b)
                    reference.WriteBit(((value >> b) & 1) != 0);
            };
            for (uint8_t byte : bytes)
                bitsOf(byte, 8);
            bitsOf(0xBEEF, 16);
            bitsOf(0x89ABCDEFu, 32);
            bitsOf(image[0], 8);
            bitsOf(image[1], 8);
            // 21 bits are two whole bytes and five bits of the third; 0x5A & 0x1F is 0x1A, the
            // value expected back below.
            bitsOf(image[2] & 0x1F, 5);
            reference.WriteBit(true);
            // Both streams must hold offset + 40 + 16 + 32 + 21 + 1 bits. The length is asserted
            // first, since the byte comparison would not notice a difference inside the last
            // byte's padding.
            ASSERT_EQ(reference.GetNumberOfBitsUsed(), stream.GetNumberOfBitsUsed()) << offset;
            EXPECT_EQ(Bytes(reference), Bytes(stream)) << "offset " << offset << " cut " << cut;

            // Reading starts at bit 0 whatever was written, so the leading pattern is skipped to
            // reach the fields.
            ASSERT_TRUE(stream.IgnoreBits(offset));
            uint8_t back[5] = {};
            uint16_t shortValue = 0;
            uint32_t longValue = 0;
            uint8_t field[3] = {};
            bool last = false;
            ASSERT_TRUE(stream.ReadBytes(back, sizeof(back)) && stream.Read(shortValue) && stream.Read(longValue) &&
                        stream.ReadBitsRightAligned(field, 21) && stream.ReadBit(last));
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), std::vector<uint8_t>(back, back + 5)) << offset;
            EXPECT_EQ(0xBEEF, shortValue);
            EXPECT_EQ(0x89ABCDEFu, longValue);
            EXPECT_EQ((std::vector<uint8_t>{0xCD, 0xAB, 0x1A}), std::vector<uint8_t>(field, field + 3));
            EXPECT_TRUE(last);
            // Nothing may be left over: the reads together consume exactly what the writes
            // produced.
            EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
        }
}

// A caller may try a read and carry on after a failure, so a failed read must change neither the
// target nor the position.
TEST(NetKitBitStream, ShortReadsFailAndLeaveTheReadPosition)
{
    const uint8_t three[3] = {1, 2, 3};
    BitStream stream(three, sizeof(three));
    uint32_t value = 7;
    EXPECT_FALSE(stream.Read(value));
    // The 7 set beforehand is still there, so the target was not partly filled from the three
    // bytes that do exist.
    EXPECT_EQ(7u, value);
    EXPECT_EQ(0u, stream.GetReadOffset());
    uint64_t wide = 0;
    EXPECT_FALSE(stream.Read(wide));
    EXPECT_FALSE(stream.IgnoreBytes(4));
    // Skipping exactly three bytes succeeds only because none of the failed calls above moved the
    // position.
    EXPECT_TRUE(stream.IgnoreBytes(3));
}

// Each address byte is written as its complement: 192 is 0xC0 and becomes 0x3F, 168 becomes 0x57,
// 1 becomes 0xFE and 20 becomes 0xEB. The port follows uninverted, high byte first.
TEST(NetKitSystemAddress, WritesInvertedAddressBytesAndABigEndianPort)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetFromString("192.168.1.20"));
    address.port = 0x1234;
    BitStream stream;
    address.Write(stream);
    EXPECT_EQ((std::vector<uint8_t>{0x3F, 0x57, 0xFE, 0xEB, 0x12, 0x34}), Bytes(stream));
    SystemAddress back;
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(address, back);
    // The text form puts the port behind a bar in decimal: 0x1234 is 4660.
    EXPECT_EQ("192.168.1.20|4660", back.ToString());
    EXPECT_EQ("192.168.1.20", back.ToString(false));

    // One byte short of the six an address takes; the target must stay unassigned rather than hold
    // half an address.
    const uint8_t five[5] = {};
    BitStream shortStream(five, sizeof(five));
    SystemAddress untouched;
    EXPECT_FALSE(untouched.Read(shortStream));
    EXPECT_TRUE(untouched.IsUnassigned());
    EXPECT_FALSE(untouched.SetFromString("not an address"));
}

// A frame is accepted at its own length and no other: one byte less and one byte more are both
// refused.
TEST(NetKitHandshake, FramesParseOnlyAtTheirExactLength)
{
    HandshakeFrame challenge;
    challenge.kind = kFrameChallenge;
    challenge.guid = 0x0102030405060708ull;
    challenge.time = 99;
    for (size_t i = 0; i < kNonceSize; ++i)
        challenge.nonce[i] = (uint8_t)i;
    const std::vector<uint8_t> bytes = WriteHandshakeFrame(challenge);
    ASSERT_EQ(81u, bytes.size());
    // The kind takes the first byte, then the GUID follows high byte first, so its 01 sits at
    // index 1 and its 08 at index 8.
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(0x01, bytes[1]);
    EXPECT_EQ(0x08, bytes[8]);
    HandshakeFrame parsed;
    ASSERT_TRUE(ParseHandshakeFrame(bytes.data(), bytes.size(), parsed));
    EXPECT_EQ(challenge.guid, parsed.guid);
    EXPECT_EQ(99u, parsed.time);
    EXPECT_EQ(0, std::memcmp(challenge.nonce, parsed.nonce, kNonceSize));
    EXPECT_FALSE(ParseHandshakeFrame(bytes.data(), bytes.size() - 1, parsed));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ParseHandshakeFrame(longer.data(), longer.size(), parsed));
    // Kind 9 is not a handshake kind, so the frame fails whatever its length.
    const uint8_t unknown[9] = {9};
    EXPECT_FALSE(ParseHandshakeFrame(unknown, sizeof(unknown), parsed));
    // A data frame has a known kind but belongs to an established connection, and the handshake
    // parser must turn it away too.
    const uint8_t data[2] = {kFrameData, 200};
    EXPECT_FALSE(ParseHandshakeFrame(data, sizeof(data), parsed));
}

// Changes one input of the proof at a time against the proof in a, which stays fixed. A change
// that went unnoticed would let a proof made for one handshake serve in another.
TEST(NetKitHandshake, TheProofDependsOnPasswordNonceAndBothGuids)
{
    uint8_t nonce[kNonceSize] = {1, 2, 3};
    uint8_t serverKey[32] = {4}, clientKey[32] = {5};
    uint8_t a[kProofSize], b[kProofSize];
    ComputePasswordProof("secret", nonce, 1, 2, serverKey, clientKey, a);
    ComputePasswordProof("secret", nonce, 1, 2, serverKey, clientKey, b);
    EXPECT_TRUE(ProofsEqual(a, b));
    ComputePasswordProof("Secret", nonce, 1, 2, serverKey, clientKey, b);
    EXPECT_FALSE(ProofsEqual(a, b));
    // The same two GUIDs in swapped order must differ, so a proof for one direction does not fit
    // the other.
    ComputePasswordProof("secret", nonce, 2, 1, serverKey, clientKey, b);
    EXPECT_FALSE(ProofsEqual(a, b));
    // Likewise for the two keys: their roles count, not just their values.
    ComputePasswordProof("secret", nonce, 1, 2, clientKey, serverKey, b);
    EXPECT_FALSE(ProofsEqual(a, b));
    // Only the first byte of the nonce changes, from 1 to 9; this comes last because it alters the
    // shared input.
    nonce[0] = 9;
    ComputePasswordProof("secret", nonce, 1, 2, serverKey, clientKey, b);
    EXPECT_FALSE(ProofsEqual(a, b));
}

// Two peers on loopback; every wait ends after at most 10 s.
class NetKitPeers : public ::testing::Test
{
public:
    // Starts the server and stores the port it got, which Connect then uses. The peer limit is two
    // above the incoming limit. A failed assertion leaves only this helper, not the test that
    // called it.
    void StartServer(uint16_t maxIncoming, const std::string& password = "")
    {
        ASSERT_TRUE(server.Startup((uint16_t)(maxIncoming + 2), 1, 0));
        server.SetMaximumIncomingConnections(maxIncoming);
        server.SetIncomingPassword(password.c_str(), (int)password.size());
        port = server.GetInternalID().port;
        ASSERT_NE(0, port);
    }
    // Pumps every peer into its inbox until a packet of the ID is in the receiver's; its bytes
    // (the packets before it go to seen), or empty after the limit.
    std::vector<uint8_t> WaitFor(Peer& receiver, uint8_t id, uint32_t limitMs = 10000)
    {
        // One deadline for the whole wait; packets with other IDs do not extend it.
        const uint64_t end = GetTimeMS() + limitMs;
        for (;;)
        {
            // Runs before the peers are read, so datagrams held by a relay or a facilitator move
            // on in the same round on this one thread.
            if (extraPump)
                extraPump();
            // Reads out all three peers, not just the receiver. What arrives for another peer
            // waits in that peer's inbox for a later call. Peers that are not running are skipped.
            for (Peer* peer : {&server, &client, &other})
                while (peer->IsActive())
                {
                    Packet* packet = peer->Receive();
                    if (packet == nullptr)
                        break;
                    // The bytes are copied before the packet goes back to its peer, as the
                    // packet's data must not be used after that.
                    inbox[peer].push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                           packet->systemAddress});
                    peer->DeallocatePacket(packet);
                }
            auto& mine = inbox[&receiver];
            while (!mine.empty())
            {
                const auto entry = mine.front();
                mine.pop_front();
                if (entry.first[0] == id)
                {
                    lastSender = entry.second;
                    return entry.first;
                }
                // Packets passed over are gone from the inbox for good; just their ID is kept. A
                // test must therefore wait for packets of one peer in the order they arrive.
                seen.push_back(entry.first[0]);
            }
            // Checked after the inbox, so even a wait of 1 ms makes one full round over the peers.
            if (GetTimeMS() >= end)
                return {};
            SleepMS(1);
        }
    }
    // Only begins the attempt. Acceptance or refusal arrives later as a packet, which the test has
    // to wait for. The port is whatever the fixture holds, so a test can point it at something
    // other than the server.
    void Connect(Peer& peer, const std::string& password = "")
    {
        ASSERT_TRUE(peer.Startup(2, 1, 0));
        ASSERT_TRUE(peer.Connect("127.0.0.1", port, password.c_str(), (int)password.size()));
    }

    Peer server, client, other;
    uint16_t port = 0;
    // Set by a successful WaitFor and overwritten by the next one, so tests copy it straight away.
    // A wait that runs out leaves the previous address in place.
    SystemAddress lastSender;
    // Collects skipped IDs from every receiver and is not cleared between waits, so an empty list
    // at the end speaks for the whole test so far.
    std::vector<uint8_t> seen;
    // Usually captures a local object by reference while the fixture lives on, so whoever sets it
    // puts it back to null before that object goes away.
    std::function<void()> extraPump;
    // Keyed by peer address. Entries stay through a peer's shutdown and restart, so late packets
    // of an earlier run can still be found.
    std::map<Peer*, std::deque<std::pair<std::vector<uint8_t>, SystemAddress>>> inbox;
};

// Checks that both ends agree once the handshake is done: addresses, GUIDs and a first message
// across the new connection.
TEST_F(NetKitPeers, AConnectionIsAcceptedOnBothEndsAfterTheHandshake)
{
    StartServer(4, "pw");
    Connect(client, "pw");
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress serverAddress = lastSender;
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    const SystemAddress clientAddress = lastSender;
    EXPECT_EQ(port, serverAddress.port);
    EXPECT_TRUE(client.IsConnected(serverAddress));
    EXPECT_TRUE(server.IsConnected(clientAddress));
    // Asked with an unassigned address, a peer gives its own GUID; the other end must report the
    // same one for the connection.
    EXPECT_EQ(client.GetGuidFromSystemAddress(SystemAddress()), server.GetGuidFromSystemAddress(clientAddress));
    EXPECT_EQ(server.GetGuidFromSystemAddress(SystemAddress()), client.GetGuidFromSystemAddress(serverAddress));
    EXPECT_GE(client.GetLastPing(serverAddress), 0);
    // The client has no connection to its own address, so there is no ping to report and -1 comes
    // back.
    EXPECT_EQ(-1, client.GetLastPing(clientAddress));

    const uint8_t message[3] = {131, 7, 8};
    ASSERT_TRUE(client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    const std::vector<uint8_t> received = WaitFor(server, 131);
    EXPECT_EQ((std::vector<uint8_t>{131, 7, 8}), received);
}

// One client is refused for its password and another for lack of room, and neither may hear of an
// acceptance first.
TEST_F(NetKitPeers, RefusalsArriveBeforeAnyAcceptance)
{
    StartServer(1, "right");
    Connect(client, "wrong");
    EXPECT_FALSE(WaitFor(client, ID_INVALID_PASSWORD).empty());
    EXPECT_EQ(0, server.NumberOfConnections());

    // The same peer is stopped and started again, which shows that a refusal leaves nothing behind
    // that blocks the right password.
    client.Shutdown(0);
    Connect(client, "right");
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    Connect(other, "right");
    EXPECT_FALSE(WaitFor(other, ID_NO_FREE_INCOMING_CONNECTIONS).empty());
    // The client's own acceptance was returned by WaitFor and so is not in this list. An
    // acceptance found here would have reached a peer ahead of its refusal.
    for (uint8_t id : seen)
        EXPECT_NE(ID_CONNECTION_REQUEST_ACCEPTED, id);
    // The one place is held by the accepted client; the peer turned away must not be counted.
    EXPECT_EQ(1, server.NumberOfConnections());
}

TEST_F(NetKitPeers, NoServerFailsTheAttempt)
{
    StartServer(1);
    // A server is started and stopped just to learn a port that was free a moment ago, where
    // nothing now answers.
    const uint16_t closed = port;
    server.Shutdown(0);
    ASSERT_TRUE(client.Startup(2, 1, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", closed, nullptr, 0, 2, 250));
    EXPECT_FALSE(WaitFor(client, ID_CONNECTION_ATTEMPT_FAILED).empty());
    // Text that is no address fails at the call itself, while an unanswered attempt is reported
    // later as a packet.
    EXPECT_FALSE(client.Connect("not an address", closed, nullptr, 0));
}

// The server sees two endings, one announced and one silent, and has to tell the application which
// it was.
TEST_F(NetKitPeers, ACleanCloseIsANoticeAndSilenceIsALostConnection)
{
    StartServer(2);
    // The timeout is cut to 1000 ms so the lost connection is noticed well inside the 10 s limit
    // of WaitFor.
    server.SetTimeoutTime(1000);
    Connect(client);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    client.Shutdown(100);
    EXPECT_FALSE(WaitFor(server, ID_DISCONNECTION_NOTIFICATION).empty());

    Connect(other);
    ASSERT_FALSE(WaitFor(other, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    // The remote end stops answering without a word.
    SystemAddress toServer;
    toServer.SetFromString("127.0.0.1");
    toServer.port = port;
    // With false the connection is dropped without a notice, so the server can learn of it only
    // through its timeout.
    other.CloseConnection(toServer, false);
    EXPECT_FALSE(WaitFor(server, ID_CONNECTION_LOST).empty());
}

// IDs that the kit itself reports to the application must not be accepted from the network, or a
// remote system could fake a disconnection or an acceptance.
TEST_F(NetKitPeers, KitIdsFromARemoteSystemAreDroppedAndLoggedOnce)
{
    StartServer(2);
    std::vector<std::string> log;
    // The lambda captures nothing, so it converts to a plain function pointer; the log vector
    // travels through the user pointer instead and must outlive the server's use of it.
    server.SetLogFunction([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                          &log);
    Connect(client);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress serverAddress = lastSender;
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    // One ID appears twice, so the single log line expected below also covers a straight repeat.
    for (uint8_t id : {ID_CONNECTION_REQUEST_ACCEPTED, ID_DISCONNECTION_NOTIFICATION, ID_NAT_PUNCHTHROUGH_SUCCEEDED,
                       ID_CONNECTION_REQUEST_ACCEPTED})
    {
        const uint8_t message[2] = {id, 1};
        client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    }
    // A refused ID hidden behind a timestamp: one ID byte and eight time bytes put the inner ID at
    // index 9, where the check has to look as well.
    uint8_t stamped[11] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 5, ID_DISCONNECTION_NOTIFICATION, 0};
    client.Send(stamped, sizeof(stamped), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    // Four time bytes where eight are needed, so there is no inner ID to read.
    const uint8_t truncated[5] = {ID_TIMESTAMP, 0, 0, 0, 1};
    client.Send(truncated, sizeof(truncated), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    // An allowed message on the same ordered channel. Once it arrives, the earlier messages have
    // been dealt with, so no extra waiting is needed to prove that they were dropped.
    const uint8_t marker[1] = {200};
    client.Send(marker, sizeof(marker), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    ASSERT_FALSE(WaitFor(server, 200).empty());
    // The streamed seen[0] is evaluated only when the expectation fails, that is, when the list
    // has an element.
    EXPECT_TRUE(seen.empty()) << (int)seen[0];
    // Seven messages, two lines: the five with kit IDs share one, including the one behind the
    // timestamp, and the truncated timestamp has its own. The marker logs nothing.
    ASSERT_EQ(2u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("kit message ID from a remote system"));
    EXPECT_NE(std::string::npos, log[1].find("truncated timestamp"));
}

// A relay passes a server's call on as the plain bytes it received behind its prefix: the one
// system named as the relay may send calls so, timestamped or not; malformed ones and the same
// bytes from anyone else are dropped, and other kit IDs stay refused even from the relay.
TEST_F(NetKitPeers, OnlyTheNamedRelayPassesCallsAsPlainData)
{
    StartServer(2);
    std::vector<std::string> log;
    client.SetLogFunction([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                          &log);
    Connect(client);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress relay = lastSender;
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    const SystemAddress toClient = lastSender;
    // A call in its wire form: the ID, the name's length and letters, the parameter bit count as
    // four bytes high byte first (8), then the one parameter byte.
    const uint8_t call[] = {ID_RPC, 4, 'E', 'c', 'h', 'o', 0, 0, 0, 8, 0x5A};
    // The same call behind nine timestamp bytes and with a bit count of 0, so no parameter bytes
    // follow.
    const uint8_t stamped[] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 9, ID_RPC, 4, 'E', 'c', 'h', 'o', 0, 0, 0, 0};
    // Claims a name of nine letters but carries one.
    const uint8_t malformed[] = {ID_RPC, 9, 'E'};
    const uint8_t marker[] = {200};
    auto sendAll = [&] {
        for (const auto& [data, size] : {std::pair<const uint8_t*, size_t>{call, sizeof(call)}, {stamped, sizeof(stamped)},
                                        {malformed, sizeof(malformed)}, {marker, sizeof(marker)}})
            server.Send(data, size, HIGH_PRIORITY, RELIABLE_ORDERED, 0, toClient, false);
    };

    // First round, with no relay named. All three calls are refused for their ID before their
    // contents matter, so the malformed one causes no log line of its own.
    sendAll();
    ASSERT_FALSE(WaitFor(client, 200).empty());
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(1u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("kit message ID from a remote system"));

    // From here the server's address counts as the relay, and the identical bytes are sent a
    // second time.
    client.SetRelay(relay);
    EXPECT_EQ(relay, client.GetRelay());
    sendAll();
    const std::vector<uint8_t> first = WaitFor(client, ID_RPC);
    EXPECT_EQ(std::vector<uint8_t>(call, call + sizeof(call)), first);
    EXPECT_EQ(relay, lastSender);
    // Only the length and the inner ID are compared, as the time bytes may have been changed to
    // the receiver's clock on the way.
    const std::vector<uint8_t> second = WaitFor(client, ID_TIMESTAMP);
    ASSERT_EQ(sizeof(stamped), second.size());
    EXPECT_EQ(ID_RPC, second[9]);
    ASSERT_FALSE(WaitFor(client, 200).empty());
    EXPECT_TRUE(seen.empty());
    // The second round adds one line, for the malformed call, which now gets as far as being
    // parsed.
    ASSERT_EQ(2u, log.size());
    EXPECT_NE(std::string::npos, log[1].find("malformed remote procedure call"));
    // Being the relay opens the door to calls only: a disconnection notice from it must still
    // vanish, with the marker behind it as proof.
    const uint8_t notice[] = {ID_DISCONNECTION_NOTIFICATION, 0};
    server.Send(notice, sizeof(notice), HIGH_PRIORITY, RELIABLE_ORDERED, 0, toClient, false);
    server.Send(marker, sizeof(marker), HIGH_PRIORITY, RELIABLE_ORDERED, 0, toClient, false);
    ASSERT_FALSE(WaitFor(client, 200).empty());
    EXPECT_TRUE(seen.empty());
}

// A time sent by one peer must be usable by the other without knowing the sender's clock.
TEST_F(NetKitPeers, TimestampsArriveInTheReceiversClock)
{
    StartServer(2);
    Connect(client);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress serverAddress = lastSender;
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    // One process, one clock: the offset is at most the handshake's round trip.
    const uint64_t now = GetTimeMS();
    // One ID byte, eight time bytes and one application byte make the ten bytes expected at the
    // other end.
    BitStream stream;
    stream.Write((uint8_t)ID_TIMESTAMP);
    stream.Write(now);
    stream.Write((uint8_t)127);
    client.Send(stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    const std::vector<uint8_t> received = WaitFor(server, ID_TIMESTAMP);
    ASSERT_EQ(10u, received.size());
    BitStream back(received.data(), received.size());
    back.IgnoreBytes(1);
    uint64_t local = 0;
    ASSERT_TRUE(back.Read(local));
    // The smaller value is subtracted from the larger, since an unsigned difference the wrong way
    // round would wrap to a huge number. A gap of 50 ms is tolerated.
    EXPECT_LE(local > now ? local - now : now - local, 50u);
    EXPECT_EQ(127, received[9]);
}

// A ping works without a connection: the client is started but does not connect, and the server
// must count no connection afterwards.
TEST_F(NetKitPeers, AnUnconnectedPingIsAnsweredWithItsSendTime)
{
    StartServer(1);
    ASSERT_TRUE(client.Startup(2, 1, 0));
    const uint64_t before = GetTimeMS();
    ASSERT_TRUE(client.Ping("127.0.0.1", port, false));
    const std::vector<uint8_t> pong = WaitFor(client, ID_PONG);
    ASSERT_EQ(9u, pong.size());
    BitStream stream(pong.data(), pong.size());
    stream.IgnoreBytes(1);
    uint64_t sent = 0;
    ASSERT_TRUE(stream.Read(sent));
    // The eight bytes after the ID are the time the ping was sent, so they cannot lie before the
    // moment taken ahead of the call.
    EXPECT_GE(sent, before);
    EXPECT_EQ(port, lastSender.port);
    EXPECT_EQ(0, server.NumberOfConnections());
}
// What the last remote call delivered, plus a running count. The other fields are overwritten by
// each call.
struct RecordedCall
{
    int calls = 0;
    std::vector<uint8_t> input;
    uint32_t bits = 0;
    SystemAddress sender;
    uint64_t timestamp = 0;
};

// The user data must be the RecordedCall given at registration. The input is copied so that the
// test can look at it after the call returns, with the bit count rounded up to bytes: 13 bits give
// 20 / 8 = 2.
void RecordCall(const RPCParameters& parameters)
{
    RecordedCall& record = *static_cast<RecordedCall*>(parameters.userData);
    ++record.calls;
    record.input.assign(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8);
    record.bits = parameters.numberOfBitsOfData;
    record.sender = parameters.sender;
    record.timestamp = parameters.remoteTimestamp;
}

// A call arrives like other packets and runs when the application hands the packet over, so the
// application decides when its functions are entered.
TEST_F(NetKitPeers, CallsArriveAsPacketsAndRunOnlyWhenHandled)
{
    StartServer(2);
    RecordedCall record;
    ASSERT_TRUE(server.RegisterAsRemoteProcedureCall("Echo", &RecordCall, &record));
    Connect(client);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress toServer = lastSender;
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    const SystemAddress toClient = lastSender;

    BitStream parameters;
    parameters.Write((uint8_t)0xAB);
    // Writes 1, 0, 1, 0, 1 after the full byte 0xAB: 13 bits in all, with the second byte padded
    // to 10101000, which is 0xA8.
    for (int i = 0; i < 5; ++i)
        parameters.WriteBit(i % 2 == 0);
    const uint64_t now = GetTimeMS();
    // Passing a time puts a timestamp in front of the call, so the packet is found under
    // ID_TIMESTAMP and has ID_RPC at index 9.
    ASSERT_TRUE(client.RPC("Echo", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false, &now));
    const std::vector<uint8_t> packet = WaitFor(server, ID_TIMESTAMP);
    ASSERT_FALSE(packet.empty());
    EXPECT_EQ(ID_RPC, packet[9]);
    // The packet has been received but not handled, so the function must not have run yet.
    EXPECT_EQ(0, record.calls);
    // An empty string means the call ran; otherwise the text gives the reason it did not.
    EXPECT_EQ("", server.HandleRPCPacket(packet.data(), packet.size(), toClient));
    EXPECT_EQ(1, record.calls);
    EXPECT_EQ(13u, record.bits);
    EXPECT_EQ((std::vector<uint8_t>{0xAB, 0xA8}), record.input);
    EXPECT_EQ(toClient, record.sender);
    EXPECT_LE(record.timestamp > now ? record.timestamp - now : now - record.timestamp, 50u);

    // One byte short, the call must be refused as a whole; the count of 1 checked further down
    // shows that the function was not entered.
    EXPECT_NE("", server.HandleRPCPacket(packet.data(), packet.size() - 1, toClient));
    ASSERT_TRUE(client.RPC("Missing", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false, nullptr));
    const std::vector<uint8_t> missing = WaitFor(server, ID_RPC);
    EXPECT_EQ("Remote procedure call Missing is not registered",
              server.HandleRPCPacket(missing.data(), missing.size(), toClient));
    EXPECT_EQ(1, record.calls);

    // Behind a relay prefix the call is a plain message starting with the prefix.
    const uint8_t prefix[1] = {133};
    // The prefix stands in front of the call's own ID, so the receiver steps over one byte before
    // handing the rest to the handler. No time is passed, so no timestamp is in the way.
    ASSERT_TRUE(client.RPC("Echo", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false, nullptr, prefix, 1));
    const std::vector<uint8_t> relayed = WaitFor(server, 133);
    ASSERT_GE(relayed.size(), 2u);
    EXPECT_EQ("", server.HandleRPCPacket(relayed.data() + 1, relayed.size() - 1, toClient));
    EXPECT_EQ(2, record.calls);
}

// A UDP relay on 127.0.0.1 between one client and the server that keeps every datagram it passes.
class Relay
{
public:
    // The address is zeroed, so it binds to port 0 and the system picks a free one, which
    // getsockname then reads back for the client to use. Non-blocking mode lets Pump return when
    // nothing is waiting.
    explicit Relay(uint16_t serverPort)
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t size = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        fcntl(m_Socket, F_SETFL, O_NONBLOCK);
        m_Server.sin_family = AF_INET;
        m_Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Server.sin_port = htons(serverPort);
    }
    ~Relay() { close(m_Socket); }
    // Passes on what is waiting, both ways, and returns when the socket has no more. It has to be
    // called again and again, which WaitFor does through extraPump.
    void Pump()
    {
        uint8_t buffer[4096];
        for (;;)
        {
            sockaddr_in from{};
            socklen_t size = sizeof(from);
            const ssize_t got = recvfrom(m_Socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (got <= 0)
                return;
            wire.append(reinterpret_cast<const char*>(buffer), (size_t)got);
            // The source port alone tells the direction. Both ports are in network byte order, so
            // they compare without conversion.
            const bool fromServer = from.sin_port == m_Server.sin_port;
            // The client's address is learned from its own datagrams. The client speaks first, so
            // it is known by the time the server has something to answer.
            if (!fromServer)
                m_Client = from;
            const sockaddr_in& to = fromServer ? m_Client : m_Server;
            sendto(m_Socket, buffer, (size_t)got, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    uint16_t port = 0;
    // The bytes of both directions run together in order of arrival, so one search covers the
    // whole exchange.
    std::string wire;

private:
    int m_Socket = -1;
    sockaddr_in m_Server{};
    sockaddr_in m_Client{};
};

// The first byte, 0xC8, is 200 and serves as the message ID; the readable text behind it is what
// the tests look for on the wire.
const char kMarker[] = "\xC8PLAINTEXT-MARKER-0123456789";
// Long enough that random bytes never spell it.
const char kLongPassword[] = "correct horse battery staple";

// Connects the client through the relay and sends the marker both ways; the wire the relay saw.
std::string MarkerThroughRelay(NetKitPeers& test, Peer& server, Peer& client, uint16_t port, bool& secure)
{
    Relay relay(port);
    // Holds a reference to the local relay, so it is cleared before this function returns.
    test.extraPump = [&relay] { relay.Pump(); };
    client.Startup(2, 1, 0);
    // The length leaves out the terminating zero that sizeof counts.
    client.Connect("127.0.0.1", relay.port, kLongPassword, (int)sizeof(kLongPassword) - 1);
    EXPECT_FALSE(test.WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress toServer = test.lastSender;
    EXPECT_FALSE(test.WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    const SystemAddress toClient = test.lastSender;
    // Counts as secure only if both ends say so; one end alone believing it is not enough.
    secure = client.IsConnectionSecure(toServer) && server.IsConnectionSecure(toClient);
    const size_t length = sizeof(kMarker) - 1;
    client.Send(reinterpret_cast<const uint8_t*>(kMarker), length, HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false);
    EXPECT_EQ(std::string(kMarker), [&] {
        const std::vector<uint8_t> got = test.WaitFor(server, 0xC8);
        return std::string(got.begin(), got.end());
    }());
    // The way back uses another reliability and another channel, so the wire holds more than one
    // kind of payload.
    server.Send(reinterpret_cast<const uint8_t*>(kMarker), length, HIGH_PRIORITY, UNRELIABLE, 3, toClient, false);
    EXPECT_FALSE(test.WaitFor(client, 0xC8).empty());
    // A call carries the marker too, and arrives as a call.
    BitStream parameters;
    parameters.WriteBytes(kMarker, length);
    client.RPC("Marker", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false, nullptr);
    const std::vector<uint8_t> call = test.WaitFor(server, ID_RPC);
    // ID and name length are 2 bytes, the name Marker is 6, the bit count is 4, and the marker
    // itself follows.
    EXPECT_EQ(2 + 6 + 4 + length, call.size());
    test.extraPump = nullptr;
    return relay.wire;
}

// Looks at the wire itself: neither the payload nor the password may be readable there when
// security is on.
TEST_F(NetKitPeers, SealedConnectionsCarryNoPlaintextOfPayloads)
{
    ASSERT_TRUE(server.InitializeSecurity());
    StartServer(2, kLongPassword);
    const std::vector<uint8_t> first(server.GetPublicKey(), server.GetPublicKey() + kPublicKeySize);
    EXPECT_TRUE(HasPublicKey(first.data()));
    // Once the server is running, a further call to turn security on is refused.
    EXPECT_FALSE(server.InitializeSecurity());
    // Every start makes a fresh pair.
    server.Shutdown(0);
    // Security is not asked for again after the shutdown, yet the server has a key once more, and
    // a different one.
    StartServer(2, kLongPassword);
    EXPECT_NE(first, std::vector<uint8_t>(server.GetPublicKey(), server.GetPublicKey() + kPublicKeySize));

    // Starts as the opposite of the expected result, so the check cannot pass on an untouched
    // value.
    bool secure = false;
    const std::string wire = MarkerThroughRelay(*this, server, client, port, secure);
    EXPECT_TRUE(secure);
    // The search leaves out the leading ID byte and looks for the readable text alone.
    EXPECT_EQ(std::string::npos, wire.find("PLAINTEXT-MARKER"));
    EXPECT_EQ(std::string::npos, wire.find(kLongPassword));
}

// The counterpart to the sealed case. It shows that the relay does record a readable payload when
// there is one, so finding nothing in the sealed case means something.
TEST_F(NetKitPeers, WithoutSecurityThePayloadIsOnTheWire)
{
    StartServer(2, kLongPassword);
    EXPECT_FALSE(HasPublicKey(server.GetPublicKey()));
    bool secure = true;
    const std::string wire = MarkerThroughRelay(*this, server, client, port, secure);
    EXPECT_FALSE(secure);
    EXPECT_NE(std::string::npos, wire.find("PLAINTEXT-MARKER"));
    // The password never travels, with or without security.
    EXPECT_EQ(std::string::npos, wire.find(kLongPassword));
}

// One row with a cell of each column type, and a second row with a single empty cell, fewer than
// there are columns. The binary cell starts with a zero byte, which would cut it short if it were
// handled as a C string.
Table SampleTable()
{
    Table table;
    table.columns = {{"n", NUMERIC}, {"s", STRING}, {"b", BINARY}};
    Table::Row row;
    row.rowID = 7;
    row.cells.resize(3);
    row.cells[0].Set(42.5);
    row.cells[1].Set(std::string("name"));
    const uint8_t bytes[3] = {0, 1, 2};
    row.cells[2].SetBinary(bytes, 3);
    table.rows.push_back(row);
    Table::Row shortRow;
    shortRow.rowID = 8;
    shortRow.cells.resize(1);
    table.rows.push_back(shortRow);
    return table;
}

// Reading and writing must be exact opposites, and input that is short, too long or inconsistent
// must be refused.
TEST(NetKitTable, ATableWritesBackToItsOwnBytesAndRefusesEveryTruncation)
{
    BitStream stream;
    SerializeTable(SampleTable(), stream);
    const std::vector<uint8_t> bytes = Bytes(stream);
    Table read;
    ASSERT_TRUE(DeserializeTable(bytes.data(), bytes.size(), read));
    ASSERT_EQ(3u, read.columns.size());
    EXPECT_EQ("b", read.columns[2].name);
    EXPECT_EQ(BINARY, read.columns[2].type);
    ASSERT_EQ(2u, read.rows.size());
    EXPECT_EQ(7u, read.rows[0].rowID);
    EXPECT_EQ(42.5, read.rows[0].cells[0].i);
    EXPECT_EQ("name", read.rows[0].cells[1].c);
    // For a binary cell the number holds its length, here 3, while the bytes are in the string
    // member.
    EXPECT_EQ(3.0, read.rows[0].cells[2].i);
    // The length is given explicitly because the first byte is zero and would otherwise end the
    // string at once.
    EXPECT_EQ(std::string("\0\1\2", 3), read.rows[0].cells[2].c);
    ASSERT_EQ(1u, read.rows[1].cells.size());
    EXPECT_TRUE(read.rows[1].cells[0].IsEmpty());
    BitStream again;
    SerializeTable(read, again);
    EXPECT_EQ(bytes, Bytes(again));
    // Every shorter length is tried, from nothing up to one byte less, so the cut falls inside
    // each field in turn.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DeserializeTable(bytes.data(), length, read)) << length;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each entry breaks one field of an otherwise plausible table. The layout is a two-byte column
    // count, each column's name length, name and type, a four-byte row count, then for each row
    // its ID and cells. Six zero bytes are a whole empty table, which makes the 9 in the last
    // entry surplus.
    const Case hostile[] = {
        {"column count past the bytes", {0xFF, 0xFF, 0, 0, 0, 0}},
        {"unknown column type", {0, 1, 1, 'x', 9, 0, 0, 0, 0}},
        {"row count past the bytes", {0, 0, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"more cells than columns", {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}},
        {"data length past the bytes", {0, 1, 1, 'x', 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 2, 0xFF, 0xFF, 0xFF, 0, 1}},
        {"unknown cell flags", {0, 1, 1, 'x', 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 4}},
        {"trailing bytes", {0, 0, 0, 0, 0, 0, 9}},
    };
    for (const Case& entry : hostile)
        EXPECT_FALSE(DeserializeTable(entry.bytes.data(), entry.bytes.size(), read)) << entry.what;
}

// Pins the request bytes themselves, since the other end may be a different program that expects
// this exact layout.
TEST(NetKitTable, QueriesAndRowUpdatesCarryTheVersionBytesAfterTheirID)
{
    const uint8_t version[3] = {2, 0, 0};
    BitStream query;
    WriteQueryRequest(query, version, "Game");
    // ID 75, three version bytes, the name with its length in front, then six zero bytes for the
    // parts of the query that are left empty.
    EXPECT_EQ((std::vector<uint8_t>{75, 2, 0, 0, 4, 'G', 'a', 'm', 'e', 0, 0, 0, 0, 0, 0}), Bytes(query));
    QueryRequest readQuery;
    ASSERT_TRUE(ReadQueryRequest(query.GetData(), query.GetNumberOfBytesUsed(), readQuery));
    EXPECT_EQ("Game", readQuery.table);

    CellUpdate cells[2];
    cells[0].columnName = "NAT";
    cells[0].cell.Set(1.0);
    cells[1].columnName = "Game name";
    cells[1].columnType = STRING;
    cells[1].cell.Set(std::string("g"));
    const uint32_t rowID = 0x01020304u;
    // Runs once without a row ID and once with one. The cast gives both list elements the same
    // pointer type, which the braced list needs.
    for (const uint32_t* id : {(const uint32_t*)nullptr, &rowID})
    {
        BitStream update;
        WriteUpdateRow(update, version, "T", RUM_UPDATE_OR_ADD_ROW, id, cells, 2);
        const std::vector<uint8_t> bytes = Bytes(update);
        // After the table name come the update mode, 1, and a flag that says whether a row ID
        // follows.
        EXPECT_EQ((std::vector<uint8_t>{76, 2, 0, 0, 1, 'T', 1, (uint8_t)(id != nullptr)}),
                  std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
        UpdateRowRequest read;
        ASSERT_TRUE(ReadUpdateRow(bytes.data(), bytes.size(), read));
        EXPECT_EQ(id != nullptr, read.hasRowID);
        // Without a row ID in the message the field must read as 0, not as something left from
        // elsewhere.
        EXPECT_EQ(id != nullptr ? rowID : 0u, read.rowID);
        ASSERT_EQ(2u, read.cells.size());
        EXPECT_EQ("Game name", read.cells[1].columnName);
        EXPECT_EQ(STRING, read.cells[1].columnType);
        EXPECT_EQ("g", read.cells[1].cell.c);
        for (size_t length = 0; length < bytes.size(); ++length)
            EXPECT_FALSE(ReadUpdateRow(bytes.data(), length, read)) << length;
    }
    BitStream removal;
    WriteRemoveRow(removal, "T", 9);
    // A removal carries no version bytes: the ID 77, the name with its length, and the row ID high
    // byte first.
    EXPECT_EQ((std::vector<uint8_t>{77, 1, 'T', 0, 0, 0, 9}), Bytes(removal));
    RemoveRowRequest readRemoval;
    ASSERT_TRUE(ReadRemoveRow(removal.GetData(), removal.GetNumberOfBytesUsed(), readRemoval));
    EXPECT_EQ(9u, readRemoval.rowID);
}

// Plugin messages take their own path: they need a plugin at both ends, and plain Send cannot
// imitate one.
TEST_F(NetKitPeers, PluginMessagesReachOnlyAPeerWithTheirPluginAndDataCannotForgeThem)
{
    StartServer(2);
    std::vector<std::string> log;
    server.SetLogFunction([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                          &log);
    TableClient serverTables, clientTables;
    Connect(client);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress serverAddress = lastSender;
    ASSERT_FALSE(WaitFor(server, ID_NEW_INCOMING_CONNECTION).empty());
    const SystemAddress clientAddress = lastSender;
    const uint8_t version[3] = {2, 0, 0};
    // Without a plugin the client cannot even send one.
    EXPECT_FALSE(clientTables.QueryTable(version, "T", serverAddress));
    client.AttachPlugin(&clientTables);
    // Attaching twice must count once: the single detach at the end has to leave the plugin fully
    // detached.
    client.AttachPlugin(&clientTables);
    EXPECT_EQ(&client, clientTables.GetPeer());
    // The client now has a plugin, so the request goes out, but the server has none to take it and
    // drops it with a log line.
    ASSERT_TRUE(clientTables.QueryTable(version, "T", serverAddress));
    // A plugin's ID sent as ordinary data is refused like other kit IDs, so a reply cannot be
    // forged this way.
    const uint8_t forged[2] = {ID_DATABASE_QUERY_REPLY, 0};
    client.Send(forged, sizeof(forged), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    const uint8_t marker[1] = {200};
    client.Send(marker, sizeof(marker), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
    ASSERT_FALSE(WaitFor(server, 200).empty());
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(2u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("plugin message no attached plugin takes"));
    EXPECT_NE(std::string::npos, log[1].find("kit message ID from a remote system"));

    // The same request that was dropped before now comes through, the attached plugin being the
    // only difference.
    server.AttachPlugin(&serverTables);
    ASSERT_TRUE(clientTables.QueryTable(version, "T", serverAddress));
    const std::vector<uint8_t> request = WaitFor(server, ID_DATABASE_QUERY_REQUEST);
    QueryRequest read;
    ASSERT_TRUE(ReadQueryRequest(request.data(), request.size(), read));
    EXPECT_EQ("T", read.table);
    ASSERT_TRUE(serverTables.SendReply(SampleTable(), clientAddress));
    const std::vector<uint8_t> reply = WaitFor(client, ID_DATABASE_QUERY_REPLY);
    ASSERT_FALSE(reply.empty());
    Table table;
    // The table starts behind the ID byte, so both the pointer and the length move by one.
    ASSERT_TRUE(DeserializeTable(reply.data() + 1, reply.size() - 1, table));
    EXPECT_EQ(2u, table.rows.size());
    client.DetachPlugin(&clientTables);
    EXPECT_EQ(nullptr, clientTables.GetPeer());
    EXPECT_FALSE(client.IsPluginAttached(&clientTables));
}

// Owners destroy a peer and its plugins in either order (a member declared after the peer dies
// first): whichever goes first must leave the other nothing that points at it.
TEST(NetKitPlugins, APeerAndItsPluginDetachEachOtherWhicheverIsDestroyedFirst)
{
    // The third order also moves the plugin to another peer before destroying it, so both the old
    // and the new peer must have the right idea of it.
    enum Order
    {
        kPluginFirst,
        kPeerFirst,
        kPluginMovedThenDestroyed,
    };
    const uint8_t version[3] = {2, 0, 0};
    const uint8_t tableRequest[1] = {ID_DATABASE_QUERY_REQUEST};
    for (Order order : {kPluginFirst, kPeerFirst, kPluginMovedThenDestroyed})
    {
        // Held by plain pointers so that each case can delete them in its own order. The NAT
        // plugin is a local and outlives both peers in every case.
        Peer* peer = new Peer();
        Peer* second = new Peer();
        TableClient* tables = new TableClient();
        NatPunchthroughClient nat;
        peer->AttachPlugin(tables);
        peer->AttachPlugin(&nat);
        ASSERT_EQ(peer, tables->GetPeer()) << order;
        switch (order)
        {
        case kPluginFirst:
        {
            // Kept only as a value to ask about; the object behind it is gone and must not be
            // touched through it.
            const Plugin* gone = tables;
            delete tables;
            tables = nullptr;
            // The peer forgot the dead plugin and kept the other one.
            EXPECT_FALSE(peer->IsPluginAttached(gone)) << order;
            EXPECT_TRUE(peer->IsPluginAttached(&nat)) << order;
            EXPECT_EQ(peer, nat.GetPeer()) << order;
            // With the table plugin gone, no attached plugin takes this ID, so the send must fail
            // without reaching for the dead object.
            EXPECT_FALSE(peer->SendPluginMessage(tableRequest, sizeof(tableRequest), RELIABLE_ORDERED, 0, SystemAddress()))
                << order;
            delete peer;
            peer = nullptr;
            EXPECT_EQ(nullptr, nat.GetPeer()) << order;
            break;
        }
        case kPeerFirst:
            delete peer;
            peer = nullptr;
            // The peer's destructor has to reset both plugins, and a query made afterwards must
            // fail rather than follow an old pointer.
            EXPECT_EQ(nullptr, tables->GetPeer()) << order;
            EXPECT_EQ(nullptr, nat.GetPeer()) << order;
            EXPECT_FALSE(tables->QueryTable(version, "T", SystemAddress())) << order;
            delete tables;
            tables = nullptr;
            break;
        case kPluginMovedThenDestroyed:
            // Attached elsewhere, the plugin leaves its first peer.
            second->AttachPlugin(tables);
            EXPECT_EQ(second, tables->GetPeer()) << order;
            EXPECT_FALSE(peer->IsPluginAttached(tables)) << order;
            EXPECT_TRUE(second->IsPluginAttached(tables)) << order;
            delete tables;
            tables = nullptr;
            // The second peer held the plugin last, so it is the one that must have forgotten it
            // now.
            EXPECT_FALSE(second->SendPluginMessage(tableRequest, sizeof(tableRequest), RELIABLE_ORDERED, 0, SystemAddress()))
                << order;
            delete peer;
            peer = nullptr;
            break;
        }
        delete second;
        // What is left of the plugins still works without a peer.
        EXPECT_EQ(nullptr, nat.GetPeer()) << order;
        EXPECT_FALSE(nat.OpenNAT(1, SystemAddress())) << order;
        // Which IDs a plugin claims does not depend on its being attached.
        EXPECT_TRUE(nat.OwnsMessage(ID_NAT_PUNCHTHROUGH_REQUEST)) << order;
    }
}

// Goes through the sealing steps in order: both ends derive one secret from their key pairs, split
// it into a key for each direction, and seal and open a frame with them.
TEST(NetKitSecurity, ASealedFrameOpensOnlyUnchangedAndWithItsKey)
{
    KeyPair server, client;
    ASSERT_TRUE(server.Generate() && client.Generate());
    uint8_t serverSecret[32], clientSecret[32];
    ASSERT_TRUE(server.Derive(client.GetPublicKey(), serverSecret));
    ASSERT_TRUE(client.Derive(server.GetPublicKey(), clientSecret));
    EXPECT_EQ(0, std::memcmp(serverSecret, clientSecret, 32));
    const uint8_t nonce[32] = {7};
    uint8_t up[32], down[32];
    DeriveSessionKeys(serverSecret, nonce, server.GetPublicKey(), client.GetPublicKey(), up, down);
    // Equal keys for both directions would let a frame be sent back to its sender and opened
    // there.
    EXPECT_NE(0, std::memcmp(up, down, 32));

    const uint8_t message[] = {200, 1, 2, 3};
    std::vector<uint8_t> frame, opened;
    ASSERT_TRUE(Seal(up, 5, kFrameSealedData, message, sizeof(message), frame));
    EXPECT_EQ(1 + kSealOverhead + sizeof(message), frame.size());
    ASSERT_TRUE(Open(up, frame.data(), frame.size(), opened));
    EXPECT_EQ(std::vector<uint8_t>(message, message + sizeof(message)), opened);
    // The key of the other direction must not open the frame, though it comes from the same
    // secret.
    EXPECT_FALSE(Open(down, frame.data(), frame.size(), opened));
    // Flips one bit in each byte in turn, from the first to the last, so the leading bytes are
    // covered as well as the sealed message.
    for (size_t i = 0; i < frame.size(); ++i)
    {
        std::vector<uint8_t> changed = frame;
        changed[i] ^= 0x01;
        EXPECT_FALSE(Open(up, changed.data(), changed.size(), opened)) << i;
    }
    // One byte less than a sealed frame with an empty message, the shortest that could be whole.
    EXPECT_FALSE(Open(up, frame.data(), 1 + kSealOverhead - 1, opened));
    const uint8_t lowOrder[32] = {};
    uint8_t secret[32];
    EXPECT_FALSE(server.Derive(lowOrder, secret));
}
} // namespace

// A connect message tells the client where to send, so a damaged or implausible one has to be
// refused outright.
TEST(NetKitNatPunchthrough, ConnectMessagesParseOnlyWhenWhole)
{
    NatConnectMessage message;
    message.initiator = true;
    message.guid = 0x0102030405060708ull;
    message.address.SetFromString("127.0.0.1");
    message.address.port = 4242;
    uint8_t bytes[kNatConnectMessageSize];
    WriteNatConnectMessage(message, bytes);
    EXPECT_EQ(ID_NAT_CONNECT_TO_PEER, bytes[0]);
    // The initiator flag is byte 1 and the GUID takes bytes 2 to 9, high byte first, so its last
    // byte, 8, is at index 9.
    EXPECT_EQ(1, bytes[1]);
    EXPECT_EQ(8, bytes[9]);
    NatConnectMessage read;
    ASSERT_TRUE(ReadNatConnectMessage(bytes, sizeof(bytes), read));
    EXPECT_TRUE(read.initiator);
    EXPECT_EQ(message.guid, read.guid);
    EXPECT_EQ(message.address, read.address);
    for (size_t length = 0; length < sizeof(bytes); ++length)
        EXPECT_FALSE(ReadNatConnectMessage(bytes, length, read)) << length;
    struct Case
    {
        size_t offset;
        uint8_t value;
    };
    // A wrong ID, an initiator byte other than 0 or 1, port 0 (the last two bytes).
    const Case bad[] = {{0, ID_NAT_PUNCHTHROUGH_REQUEST}, {1, 2}, {14, 0}};
    for (const Case& c : bad)
    {
        uint8_t copy[kNatConnectMessageSize];
        std::memcpy(copy, bytes, sizeof(copy));
        copy[c.offset] = c.value;
        // Port 4242 is 0x1092, so both of its bytes must be cleared to make port 0.
        if (c.offset == 14)
            copy[15] = 0;
        EXPECT_FALSE(ReadNatConnectMessage(copy, sizeof(copy), read)) << c.offset;
    }
    uint64_t guid = 0;
    // The GUID is the eight bytes after the ID, high byte first: 1 and 2 at the end make 0x102.
    const uint8_t request[9] = {ID_NAT_PUNCHTHROUGH_REQUEST, 0, 0, 0, 0, 0, 0, 1, 2};
    ASSERT_TRUE(ReadNatPunchthroughRequest(request, sizeof(request), guid));
    EXPECT_EQ(0x102u, guid);
    EXPECT_FALSE(ReadNatPunchthroughRequest(request, 8, guid));
}

// The facilitator pairs the client with the peer of the asked GUID: both learn the other's
// address, the client as initiator; the client then reaches that peer directly.
TEST_F(NetKitPeers, TheFacilitatorOpensAPathToTheAskedGuid)
{
    FakeFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    // Connect takes its port from the fixture, so both peers now go to the facilitator and the
    // fixture's server is not started.
    port = facilitator.Address().port;
    extraPump = [&facilitator] { facilitator.Pump(); };
    NatPunchthroughClient clientNat, otherNat;
    Connect(other);
    // The other peer must take an incoming connection later, when the client reaches it directly.
    other.SetMaximumIncomingConnections(1);
    other.AttachPlugin(&otherNat);
    ASSERT_FALSE(WaitFor(other, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    Connect(client);
    client.AttachPlugin(&clientNat);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress facilitatorAddress = lastSender;
    const uint64_t otherGuid = other.GetGuidFromSystemAddress(SystemAddress());

    ASSERT_TRUE(clientNat.OpenNAT(otherGuid, facilitatorAddress));
    const std::vector<uint8_t> initiated = WaitFor(client, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    // The second byte tells the two sides apart: 1 for the peer that asked, 0 for the one that was
    // asked for.
    ASSERT_EQ((std::vector<uint8_t>{ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}), initiated);
    // The success packet carries the address of the opposite peer rather than the facilitator's,
    // and this is where the direct connection goes.
    const SystemAddress otherAddress = lastSender;
    EXPECT_EQ(other.GetInternalID().port, otherAddress.port);
    const std::vector<uint8_t> accepted = WaitFor(other, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    ASSERT_EQ((std::vector<uint8_t>{ID_NAT_PUNCHTHROUGH_SUCCEEDED, 0}), accepted);
    EXPECT_EQ(client.GetInternalID().port, lastSender.port);
    EXPECT_EQ((std::vector<uint64_t>{otherGuid}), facilitator.requestedGuids);

    const std::string ip = otherAddress.ToString(false);
    // Uses the address just learned and no password. The new connection shows up at the other
    // peer, so the facilitator is no longer in between.
    ASSERT_TRUE(client.Connect(ip.c_str(), otherAddress.port, nullptr, 0));
    EXPECT_FALSE(WaitFor(other, ID_NEW_INCOMING_CONNECTION).empty());
    EXPECT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    extraPump = nullptr;
}

// The facilitator's refusals reach the application with the asked GUID; hostile connect messages
// (unasked, malformed, or a 74 a facilitator never sends) are dropped and logged once each.
TEST_F(NetKitPeers, RefusalsPassAndHostileNatMessagesAreDropped)
{
    FakeFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    port = facilitator.Address().port;
    extraPump = [&facilitator] { facilitator.Pump(); };
    std::vector<std::string> log;
    client.SetLogFunction([](const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
                          &log);
    NatPunchthroughClient clientNat;
    Connect(client);
    client.AttachPlugin(&clientNat);
    ASSERT_FALSE(WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    const SystemAddress facilitatorAddress = lastSender;

    // Nobody of GUID 77 is connected.
    ASSERT_TRUE(clientNat.OpenNAT(77, facilitatorAddress));
    std::vector<uint8_t> refusal = WaitFor(client, ID_NAT_TARGET_NOT_CONNECTED);
    // The ID and the eight bytes of the asked GUID, so an application with several requests open
    // can tell which one was refused.
    ASSERT_EQ(9u, refusal.size());
    EXPECT_EQ(77u, ReadBigEndian64(refusal.data() + 1));
    facilitator.answer = FakeFacilitator::kFail;
    ASSERT_TRUE(clientNat.OpenNAT(77, facilitatorAddress));
    refusal = WaitFor(client, ID_NAT_PUNCHTHROUGH_FAILED);
    // One byte longer than the previous notice: a further byte follows the GUID.
    ASSERT_EQ(10u, refusal.size());
    EXPECT_EQ(0x80, refusal[9]);

    // Well formed, but for GUID 78 while the client asks for 77, so it matches no open request.
    NatConnectMessage unasked;
    unasked.initiator = true;
    unasked.guid = 78;
    unasked.address = facilitatorAddress;
    uint8_t unaskedBytes[kNatConnectMessageSize];
    WriteNatConnectMessage(unasked, unaskedBytes);
    // Three different faults in the order of the three log lines checked at the end: unasked, cut
    // short, and an ID that the client's own kit reports, not a facilitator.
    const std::vector<std::vector<uint8_t>> hostile = {
        std::vector<uint8_t>(unaskedBytes, unaskedBytes + sizeof(unaskedBytes)),
        {ID_NAT_CONNECT_TO_PEER, 1, 2},
        {ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1},
    };
    facilitator.answer = FakeFacilitator::kHostile;
    for (const std::vector<uint8_t>& bytes : hostile)
    {
        facilitator.hostile = bytes;
        const size_t asked = facilitator.requestedGuids.size();
        ASSERT_TRUE(clientNat.OpenNAT(77, facilitatorAddress));
        // The facilitator answers before the next answer is chosen.
        for (const uint64_t end = GetTimeMS() + 10000; facilitator.requestedGuids.size() == asked && GetTimeMS() < end;)
            WaitFor(client, 255, 1);
    }
    // Sent by the facilitator after the hostile ones, on the same ordered channel.
    facilitator.answer = FakeFacilitator::kLoseTarget;
    ASSERT_TRUE(clientNat.OpenNAT(77, facilitatorAddress));
    // This notice travels behind the hostile messages on the same ordered channel, so its arrival
    // means that they have been processed and the checks on seen and the log are final.
    ASSERT_EQ(9u, WaitFor(client, ID_NAT_CONNECTION_TO_TARGET_LOST).size());
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(3u, log.size());
    EXPECT_NE(std::string::npos, log[0].find("NAT connect message nobody asked for"));
    EXPECT_NE(std::string::npos, log[1].find("malformed NAT connect message"));
    EXPECT_NE(std::string::npos, log[2].find("NAT message a facilitator does not send"));
    extraPump = nullptr;
}
