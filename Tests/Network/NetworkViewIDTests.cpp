// View IDs (text, the compact forms at each boundary, reads of short streams) and the view-ID
// batch bookkeeping of server and client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ViewIDBatchAllocator.h"
#include "Support/BitStreamText.h"

namespace
{
TEST(NetworkViewID, TextNamesTheKindIdAndPrefix)
{
    EXPECT_EQ("SceneID: 3 Level Prefix: 7", (NetworkViewID{7, 3, 1}).ToString());
    EXPECT_EQ("AllocatedID: 120", (NetworkViewID{0, 120, 0}).ToString());
    EXPECT_TRUE((NetworkViewID{0, 1, 0}) != (NetworkViewID{0, 1, 1}));
    EXPECT_TRUE((NetworkViewID{2, 1, 1}) == (NetworkViewID{2, 1, 1}));
}

TEST(NetworkViewID, EachFormIsChosenAtItsBoundaries)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    const Case cases[] = {
        {{15, 1023, 1}, 16},       {{15, 1024, 1}, 32},    {{16, 1023, 1}, 32},       {{0x7FFF, 0x3FFF, 1}, 32},
        {{0, 0x4000, 1}, 0},       {{0x8000, 1, 1}, 0},    {{0, 0x3FFF, 0}, 16},      {{0, 0x4000, 0}, 32},
        {{0, 0x1FFFFFFF, 0}, 32},  {{0, 0x20000000, 0}, 0}, {{99, 5, 0}, 16},         {{3, 9, 2}, 16},
    };
    for (const Case& c : cases)
    {
        NetKit::BitStream stream;
        c.id.Write(stream);
        EXPECT_EQ(c.bits, stream.GetNumberOfBitsUsed()) << c.id.ToString();
        if (c.bits == 0)
            continue;
        NetworkViewID back;
        ASSERT_TRUE(back.Read(stream));
        EXPECT_EQ(c.id.m_ID, back.m_ID);
        EXPECT_EQ(c.id.m_Type != 0 ? 1u : 0u, back.m_Type);
        // An allocated ID's prefix is never written.
        EXPECT_EQ(c.id.m_Type != 0 ? c.id.m_LevelPrefix : 0u, back.m_LevelPrefix);
    }
}

TEST(NetworkViewID, BitLayoutsOfTheForms)
{
    struct Case
    {
        NetworkViewID id;
        const char* bits;
    };
    const Case cases[] = {
        {{0, 0, 0}, "0100000000000000"},
        // Scene short: 0 0, prefix 5 (4 bits), ID 0x2AB as its low byte then its top two bits.
        {{5, 0x2AB, 1}, "0001011010101110"},
        // Allocated short: 0 1, ID 0x1234 as byte 0x34 then the low six bits of 0x12.
        {{0, 0x1234, 0}, "0100110100010010"},
        // Allocated long: 1 0 1, then 29 bits of 0x10000001.
        {{0, 0x10000001, 0}, "10100000001000000000000000010000"},
    };
    for (const Case& c : cases)
    {
        NetKit::BitStream stream;
        c.id.Write(stream);
        EXPECT_EQ(c.bits, BitStreamText(stream)) << c.id.ToString();
    }
}

TEST(NetworkViewID, ShortStreamsFailAndLeaveTheUnassignedID)
{
    NetKit::BitStream fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.WriteBit(false);
    NetworkViewID id{1, 2, 1};
    EXPECT_FALSE(id.Read(fifteen));
    EXPECT_EQ(NetworkViewID::GetUnassignedViewID(), id);

    NetKit::BitStream longForm;
    longForm.WriteBit(true);
    longForm.WriteBit(false);
    for (int i = 0; i < 29; ++i)
        longForm.WriteBit(true);
    id = NetworkViewID{1, 2, 1};
    EXPECT_FALSE(id.Read(longForm));
    EXPECT_EQ(NetworkViewID::GetUnassignedViewID(), id);

    // The reserved 64-bit form reads nothing past its type bit.
    NetKit::BitStream reserved;
    reserved.WriteBit(true);
    reserved.WriteBit(true);
    reserved.WriteBit(true);
    for (int i = 0; i < 61; ++i)
        reserved.WriteBit(true);
    ASSERT_TRUE(id.Read(reserved));
    EXPECT_EQ(0u, id.m_ID);
    EXPECT_EQ(0u, id.m_LevelPrefix);
    EXPECT_EQ(61u, reserved.GetNumberOfUnreadBits());
}

TEST(ViewIDBatchAllocator, BatchesNeededCountsFreeAndRequestedIDs)
{
    struct Case
    {
        int32_t freeIDs;
        int32_t requested;
        int32_t needed;
    };
    const Case cases[] = {{0, 0, 2}, {49, 0, 2}, {50, 0, 1}, {50, 1, 0}, {100, 0, 0}, {1, 0, 2}};
    for (const Case& c : cases)
    {
        ViewIDBatchAllocator allocator;
        allocator.Reset(50, 100, 0, 1);
        const int32_t batches = (c.freeIDs + 49) / 50;
        for (int32_t b = 0; b < batches; ++b)
            allocator.ReceiveBatch((uint32_t)b + 1);
        for (int32_t i = 0; i < batches * 50 - c.freeIDs; ++i)
            allocator.AllocateViewID();
        allocator.AddRequestedBatches(c.requested);
        EXPECT_EQ(c.needed, allocator.BatchesNeeded()) << c.freeIDs << " free, " << c.requested << " requested";
    }
}

TEST(ViewIDBatchAllocator, TheServersFirstBatchNeverYieldsIdZero)
{
    ViewIDBatchAllocator allocator;
    EXPECT_EQ(NetworkViewID::GetUnassignedViewID(), allocator.AllocateViewID());
    allocator.Reset(50, 100, 0, -1);
    allocator.AddFreeBatch(allocator.AssignBatch(0));
    allocator.AddFreeBatch(allocator.AssignBatch(0));
    std::vector<uint32_t> ids;
    for (int i = 0; i < 99; ++i)
        ids.push_back(allocator.AllocateViewID().m_ID);
    EXPECT_EQ(1u, ids.front());
    EXPECT_EQ(49u, ids[48]);
    EXPECT_EQ(50u, ids[49]);
    EXPECT_EQ(99u, ids.back());
    EXPECT_EQ(NetworkViewID::GetUnassignedViewID(), allocator.AllocateViewID());
}

TEST(ViewIDBatchAllocator, OwnersOnServerAndClient)
{
    ViewIDBatchAllocator server;
    server.Reset(50, 100, 0, -1);
    server.AssignBatch(0);
    server.AssignBatch(3);
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::AllocatedID(49)));
    EXPECT_EQ(3, server.FindOwner(NetworkViewID::AllocatedID(50)));
    EXPECT_EQ(-1, server.FindOwner(NetworkViewID::AllocatedID(100)));
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::SceneID(100)));

    ViewIDBatchAllocator client;
    client.Reset(50, 100, 0, 4);
    client.ReceiveBatch(2);
    EXPECT_EQ(4, client.FindOwner(NetworkViewID::AllocatedID(120)));
    EXPECT_EQ(0, client.FindOwner(NetworkViewID::AllocatedID(150)));
    EXPECT_EQ(0, client.FindOwner(NetworkViewID::SceneID(120)));
    EXPECT_EQ(100u, client.AllocateViewID().m_ID);
}
} // namespace
