// The stored-object instance-ID table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/Serialization/Remapper.h"

namespace
{
SerializedObjectIdentifier Lookup(const Remapper& remapper, int32_t instanceID, bool& known)
{
    SerializedObjectIdentifier identifier;
    known = remapper.InstanceIDToIdentifier(instanceID, identifier);
    return identifier;
}
} // namespace

TEST(Remapper, NewIdentifiersGetEvenIDsUpwardsAndKeepThem)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 7), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 8), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 7), 2);
    bool known = false;
    EXPECT_EQ(Lookup(remapper, 4, known), SerializedObjectIdentifier(3, 8));
    EXPECT_TRUE(known);
    Lookup(remapper, 6, known);
    EXPECT_FALSE(known);
}

TEST(Remapper, RaisedFloor)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID();
    EXPECT_EQ(remapper.GetOrCreateInstanceID(1, 1), 10002);
    Remapper high;
    for (int i = 0; i < 6000; ++i)
        high.GetOrCreateInstanceID(0, i + 1);
    EXPECT_EQ(high.GetHighestInstanceID(), 12000);
    high.RaiseHighestInstanceID();
    EXPECT_EQ(high.GetHighestInstanceID(), 12000);
}

TEST(Remapper, PreallocatedRange)
{
    Remapper remapper;
    for (int i = 0; i < 50; ++i)
        remapper.GetOrCreateInstanceID(0, i + 1);
    ASSERT_EQ(remapper.GetHighestInstanceID(), 100);
    ASSERT_TRUE(remapper.Preallocate(5, 10));
    EXPECT_EQ(remapper.GetPreallocatedStart(), 102);
    EXPECT_EQ(remapper.GetPreallocatedEnd(), 122);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 122);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(5, 4), 110);

    // instance ID -> expected identifier (stream -1: unknown)
    struct Case { int32_t id; SerializedObjectIdentifier expected; };
    const Case cases[] = {{110, {5, 4}}, {111, {5, 4}}, {102, {5, 0}}, {122, {5, 10}}, {124, {-1, 0}}};
    for (const Case& c : cases)
    {
        bool known = false;
        SerializedObjectIdentifier got = Lookup(remapper, c.id, known);
        EXPECT_EQ(known, c.expected.serializedFileIndex != -1) << c.id;
        if (known)
        {
            EXPECT_EQ(got, c.expected) << c.id;
        }
    }
    EXPECT_EQ(remapper.GetOrCreateInstanceID(6, 1), 124);
    const size_t mapped = remapper.GetMappedCount();
    remapper.Remove(110);
    EXPECT_EQ(remapper.GetMappedCount(), mapped);

    remapper.ClearPreallocation();
    bool known = true;
    Lookup(remapper, 110, known);
    EXPECT_FALSE(known);
}

TEST(Remapper, FileIDsOutsideThePreallocatedRangeAreRefused)
{
    Remapper remapper;
    ASSERT_TRUE(remapper.Preallocate(2, 3)); // 2..8
    const int32_t inRange = remapper.GetOrCreateInstanceID(2, 3);
    EXPECT_EQ(inRange, 8);
    const int32_t next = remapper.GetOrCreateInstanceID(4, 1);
    EXPECT_EQ(next, 10);
    // Without the check (2, 4) would be 10 and (2, -1) would be 0 or another stream's ID.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(2, 4), 0);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(2, -1), 0);
    EXPECT_FALSE(remapper.Preallocate(2, -5));
    EXPECT_FALSE(remapper.Preallocate(2, 0x7fffffff));
}

TEST(Remapper, RemoveCompleteStreamForgetsItsIDs)
{
    Remapper remapper;
    remapper.GetOrCreateInstanceID(3, 8);
    remapper.GetOrCreateInstanceID(3, 7);
    remapper.GetOrCreateInstanceID(2, 1);
    remapper.GetOrCreateInstanceID(4, 1);
    std::vector<int32_t> removed;
    remapper.RemoveCompleteSerializedFileIndex(3, removed);
    EXPECT_EQ(removed, (std::vector<int32_t>{4, 2}));
    std::set<int32_t> all;
    remapper.GetAllInstanceIDs(3, all);
    EXPECT_TRUE(all.empty());
    remapper.GetAllInstanceIDs(2, all);
    remapper.GetAllInstanceIDs(4, all);
    EXPECT_EQ(all, (std::set<int32_t>{6, 8}));
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 7), 10);
    remapper.Remove(10);
    remapper.Remove(10);
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
}

// A level's stream loses its mapping except the objects the caller keeps; other streams untouched.
TEST(Remapper, RemoveStreamUnlessKeptLeavesTheKeptAndOtherStreams)
{
    Remapper remapper;
    const int32_t a = remapper.GetOrCreateInstanceID(3, 1);
    const int32_t kept = remapper.GetOrCreateInstanceID(3, 2);
    const int32_t b = remapper.GetOrCreateInstanceID(3, 3);
    const int32_t other = remapper.GetOrCreateInstanceID(4, 1);
    static int32_t s_Kept;
    s_Kept = kept;
    std::vector<int32_t> removed;
    remapper.RemoveSerializedFileIndexUnless(3, [](int32_t id) { return id == s_Kept; }, removed);
    EXPECT_EQ(removed, (std::vector<int32_t>{a, b}));
    std::set<int32_t> left;
    remapper.GetAllInstanceIDs(3, left);
    EXPECT_EQ(left, (std::set<int32_t>{kept}));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(a, identifier));
    EXPECT_TRUE(remapper.InstanceIDToIdentifier(other, identifier));
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
    // A new object at a forgotten file ID gets a new ID.
    EXPECT_NE(remapper.GetOrCreateInstanceID(3, 1), a);
}

// A stream of a level's size (created in scrambled order, negative file IDs among them): removal
// reports ascending file-ID order, every other ID still resolves, and a re-created ID is new.
TEST(Remapper, LargeStreamRemovalIsInFileIDOrderAndKeepsTheRest)
{
    Remapper remapper;
    constexpr int32_t kCount = 20000;
    std::vector<int32_t> fileIDs;
    for (int32_t i = 0; i < kCount; ++i)
        fileIDs.push_back(((i * 7919) % kCount) - 300 + (i % 3 == 0 ? 70000 : 0));
    remapper.Reserve(5, fileIDs.size());
    for (int32_t fileID : fileIDs)
        remapper.GetOrCreateInstanceID(5, fileID);
    const int32_t other = remapper.GetOrCreateInstanceID(6, 1);
    for (int32_t fileID : fileIDs)
    {
        bool known = false;
        const int32_t id = remapper.GetOrCreateInstanceID(5, fileID);
        const SerializedObjectIdentifier identifier = Lookup(remapper, id, known);
        ASSERT_TRUE(known);
        ASSERT_EQ(identifier.fileID, fileID);
        ASSERT_EQ(identifier.serializedFileIndex, 5);
    }
    std::vector<int32_t> sorted = fileIDs;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> expected;
    for (int32_t fileID : sorted)
        if (fileID % 5 != 0)
            expected.push_back(remapper.GetOrCreateInstanceID(5, fileID));
    static Remapper* s_Remapper;
    s_Remapper = &remapper;
    std::vector<int32_t> removed;
    remapper.RemoveSerializedFileIndexUnless(
        5,
        [](int32_t id) {
            SerializedObjectIdentifier identifier;
            return s_Remapper->InstanceIDToIdentifier(id, identifier) && identifier.fileID % 5 == 0;
        },
        removed);
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(remapper.GetMappedCount(), fileIDs.size() - expected.size() + 1);
    bool known = false;
    EXPECT_EQ(Lookup(remapper, other, known).fileID, 1);
    EXPECT_TRUE(known);
    Lookup(remapper, expected.front(), known);
    EXPECT_FALSE(known);
    const int32_t highest = remapper.GetHighestInstanceID();
    EXPECT_EQ(remapper.GetOrCreateInstanceID(5, sorted.front() % 5 != 0 ? sorted.front() : sorted[1]), highest + 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(5, 0), remapper.GetOrCreateInstanceID(5, 0));
    removed.clear();
    remapper.RemoveCompleteSerializedFileIndex(5, removed);
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
}

// File IDs with a power-of-two stride crowd one corner of the table: they still resolve both ways
// and are removed in file-ID order.
TEST(Remapper, StridedFileIDsResolveAndRemoveInOrder)
{
    Remapper remapper;
    std::vector<int32_t> ids;
    for (int32_t i = -1500; i < 1500; ++i)
        ids.push_back(remapper.GetOrCreateInstanceID(7, i * 65536));
    for (int32_t i = -1500; i < 1500; ++i)
    {
        bool known = false;
        const int32_t id = ids[(size_t)(i + 1500)];
        ASSERT_EQ(remapper.GetOrCreateInstanceID(7, i * 65536), id);
        ASSERT_EQ(Lookup(remapper, id, known).fileID, i * 65536);
        ASSERT_TRUE(known);
    }
    std::vector<int32_t> removed;
    remapper.RemoveCompleteSerializedFileIndex(7, removed);
    EXPECT_EQ(removed, ids);
    EXPECT_EQ(remapper.GetMappedCount(), 0u);
}
