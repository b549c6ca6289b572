// The stored-object instance-ID table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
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
    remapper.RemoveSerializedFileIndexUnless(3, [](int32_t id, Object*) { return id == s_Kept; }, removed);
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
        [](int32_t id, Object*) {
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

// A level-sized reservation and the growth past it fill their new slot arrays on the job workers
// when there are some: the IDs handed out, both look-ups and the removal come out as on one thread.
TEST(Remapper, LevelSizedTablesFilledOnJobWorkersHoldTheSamePairs)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    std::vector<int32_t> results[2];
    for (const bool workers : {false, true})
    {
        SCOPED_TRACE(workers ? "with job workers" : "without creating the job workers");
        if (workers)
            CreateJobScheduler();
        std::vector<int32_t>& ids = results[workers ? 1 : 0];
        Remapper remapper;
        // Pairs already there are moved into the new arrays.
        for (int32_t fileID = 1; fileID <= 3000; ++fileID)
            ids.push_back(remapper.GetOrCreateInstanceID(2, fileID));
        constexpr int32_t kLevel = 100000;
        remapper.Reserve(7, kLevel);
        EXPECT_GE(remapper.GetInstanceSlotCount(), 2u * (kLevel + 3000));
        for (int32_t fileID = 1; fileID <= kLevel; ++fileID)
            ids.push_back(remapper.GetOrCreateInstanceID(7, fileID));
        // No reservation: the tables grow insert by insert.
        for (int32_t fileID = 1; fileID <= kLevel; ++fileID)
            ids.push_back(remapper.GetOrCreateInstanceID(8, fileID * 3));
        EXPECT_EQ(remapper.GetMappedCount(), 3000u + 2u * kLevel);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            bool known = false;
            const SerializedObjectIdentifier identifier = Lookup(remapper, ids[i], known);
            ASSERT_TRUE(known) << i;
            const int32_t stream = i < 3000 ? 2 : i < 3000 + kLevel ? 7 : 8;
            ASSERT_EQ(identifier.serializedFileIndex, stream) << i;
            ASSERT_EQ(remapper.GetOrCreateInstanceID(stream, identifier.fileID), ids[i]) << i;
        }
        std::vector<int32_t> removed;
        remapper.RemoveSerializedFileIndexUnless(
            7, [](int32_t id, Object*) { return id % 4 == 0; }, removed);
        ids.insert(ids.end(), removed.begin(), removed.end());
        EXPECT_EQ(remapper.GetMappedCount(), 3000u + 2u * kLevel - removed.size());
        EXPECT_EQ(remapper.GetDeletedSlotCount(), 0u);
    }
    EXPECT_EQ(results[0], results[1]);
    if (ownScheduler)
        DestroyJobScheduler();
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

namespace
{
constexpr int32_t kFirstLevelObjects = 100000;
int32_t s_FirstLevelManagers[3];

bool KeepFirstLevelManager(int32_t id, Object*)
{
    for (int32_t manager : s_FirstLevelManagers)
        if (id == manager)
            return true;
    return false;
}

} // namespace

// The first level unloaded as a level stream: a large file loaded object by object whose few
// managers survive. The survivors stay mapped both ways, the rest is forgotten, another stream is
// untouched, and a file ID that lost its pair gets a new ID.
TEST(Remapper, FirstLevelRemovalKeepsItsManagersAndForgetsTheScene)
{
    Remapper remapper;
    const int32_t other = remapper.GetOrCreateInstanceID(1, 4);
    std::vector<int32_t> ids;
    for (int32_t fileID = 1; fileID <= kFirstLevelObjects; ++fileID)
        ids.push_back(remapper.GetOrCreateInstanceID(2, fileID));
    s_FirstLevelManagers[0] = ids[0];
    s_FirstLevelManagers[1] = ids[kFirstLevelObjects / 2];
    s_FirstLevelManagers[2] = ids.back();
    std::vector<int32_t> removed;
    remapper.RemoveSerializedFileIndexUnless(2, &KeepFirstLevelManager, removed);
    ASSERT_EQ(removed.size(), ids.size() - 3);
    EXPECT_EQ(removed.front(), ids[1]);
    EXPECT_EQ(removed.back(), ids[ids.size() - 2]);
    EXPECT_EQ(remapper.GetMappedCount(), 4u);
    std::set<int32_t> left;
    remapper.GetAllInstanceIDs(2, left);
    EXPECT_EQ(left, (std::set<int32_t>(std::begin(s_FirstLevelManagers), std::end(s_FirstLevelManagers))));
    bool known = false;
    EXPECT_EQ(Lookup(remapper, s_FirstLevelManagers[1], known), SerializedObjectIdentifier(2, kFirstLevelObjects / 2 + 1));
    EXPECT_TRUE(known);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(2, kFirstLevelObjects), ids.back());
    EXPECT_EQ(Lookup(remapper, other, known), SerializedObjectIdentifier(1, 4));
    EXPECT_TRUE(known);
    for (size_t i = 1; i + 1 < ids.size(); i += 997)
    {
        Lookup(remapper, ids[i], known);
        ASSERT_FALSE(known) << ids[i];
    }
    const int32_t highest = remapper.GetHighestInstanceID();
    EXPECT_EQ(remapper.GetOrCreateInstanceID(2, 2), highest + 2);
    EXPECT_EQ(Lookup(remapper, highest + 2, known), SerializedObjectIdentifier(2, 2));
}

// Removing a large stream leaves no run of deleted slots behind: erased neighbours used to leave
// one, and each later look-up of an old ID walked it (quadratic in the stream's size; the time is
// measured by the first-level benchmark).
TEST(Remapper, LargeStreamRemovalLeavesNoDeletedSlotsForLaterLookups)
{
    Remapper remapper;
    std::vector<int32_t> ids;
    for (int32_t fileID = 1; fileID <= kFirstLevelObjects; ++fileID)
        ids.push_back(remapper.GetOrCreateInstanceID(2, fileID));
    for (int32_t fileID = 1; fileID <= kFirstLevelObjects; ++fileID)
        remapper.GetOrCreateInstanceID(3, fileID);
    s_FirstLevelManagers[0] = ids[5];
    s_FirstLevelManagers[1] = ids[6];
    s_FirstLevelManagers[2] = ids[7];

    std::vector<int32_t> removed;
    remapper.RemoveSerializedFileIndexUnless(2, &KeepFirstLevelManager, removed);
    EXPECT_EQ(remapper.GetDeletedSlotCount(), 0u);
    size_t known = 0;
    SerializedObjectIdentifier identifier;
    for (int32_t id : ids)
        known += remapper.InstanceIDToIdentifier(id, identifier) ? 1 : 0;
    removed.clear();
    remapper.RemoveCompleteSerializedFileIndex(3, removed);
    for (int32_t id : removed)
        known += remapper.InstanceIDToIdentifier(id, identifier) ? 1 : 0;
    EXPECT_EQ(known, 3u);
    EXPECT_EQ(removed.size(), (size_t)kFirstLevelObjects);
    EXPECT_EQ(remapper.GetDeletedSlotCount(), 0u);
    // The rebuilt table is sized for the three managers left, not for the levels it held, and
    // they still resolve both ways; a new object still maps.
    EXPECT_EQ(remapper.GetInstanceSlotCount(), 16u);
    for (int i = 5; i <= 7; ++i)
    {
        ASSERT_TRUE(remapper.InstanceIDToIdentifier(ids[(size_t)i], identifier));
        EXPECT_EQ(identifier, SerializedObjectIdentifier(2, i + 1));
        EXPECT_EQ(remapper.GetOrCreateInstanceID(2, i + 1), ids[(size_t)i]);
    }
    const int32_t fresh = remapper.GetOrCreateInstanceID(4, 1);
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(fresh, identifier));
    EXPECT_EQ(identifier, SerializedObjectIdentifier(4, 1));
}

// Objects removed one at a time, the newest first (their slots end before empty ones and are
// freed again), after another stream's: the rest keep resolving both ways.
TEST(Remapper, SingleRemovalsNewestFirstKeepTheOthers)
{
    Remapper remapper;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    for (int32_t fileID = 1; fileID <= 3000; ++fileID)
        first.push_back(remapper.GetOrCreateInstanceID(1, fileID));
    for (int32_t fileID = 1; fileID <= 3000; ++fileID)
        second.push_back(remapper.GetOrCreateInstanceID(2, fileID));
    for (size_t i = second.size(); i-- > 0;)
        if (i % 3 != 0 || i > 2000)
            remapper.Remove(second[i]);
    EXPECT_EQ(remapper.GetMappedCount(), 3000u + 667u);
    bool known = false;
    for (size_t i = 0; i < second.size(); ++i)
    {
        const bool kept = i % 3 == 0 && i <= 2000;
        ASSERT_EQ(Lookup(remapper, second[i], known), kept ? SerializedObjectIdentifier(2, (int32_t)i + 1)
                                                          : SerializedObjectIdentifier());
        ASSERT_EQ(known, kept) << i;
        ASSERT_EQ(Lookup(remapper, first[i], known), SerializedObjectIdentifier(1, (int32_t)i + 1));
        ASSERT_TRUE(known);
        ASSERT_EQ(remapper.GetOrCreateInstanceID(1, (int32_t)i + 1), first[i]);
    }
    for (size_t i = 0; i <= 2000; i += 3)
        ASSERT_EQ(remapper.GetOrCreateInstanceID(2, (int32_t)i + 1), second[i]);
    const int32_t recreated = remapper.GetOrCreateInstanceID(2, 3000);
    EXPECT_EQ(recreated, remapper.GetHighestInstanceID());
}
