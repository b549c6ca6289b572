/*
 * Checks how objects get, keep and lose their instance IDs, and the hash map that finds an object
 * by its ID. The InstanceIDs tests drive the real creation, lookup, search and deletion calls,
 * which share process-wide state: the run-time ID counter, the set of live objects and the static
 * destruction records of the test classes. They therefore compare with values read just before a
 * step and delete the objects they make, because exact counts elsewhere depend on it. Where
 * loading matters, a scoped asset file manager records the requests that reach it. The
 * InstanceIDMap tests build maps of their own with made-up pointers and look at growth, erased
 * slots, walks by class and resident memory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sparsehash/dense_hash_map>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ObjectTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Support/ToVector.h"

namespace
{
TEST(InstanceIDs, FirstRuntimeIDsAreMinusTwelveFourteenSixteenThenTheFloor)
{
    const FirstRuntimeIDs& ids = GetFirstRuntimeIDs();
    EXPECT_EQ(-12, ids.first[0]);
    EXPECT_EQ(-14, ids.first[1]);
    EXPECT_EQ(-16, ids.first[2]);
    EXPECT_EQ(-10002, ids.afterAdvance);
}

TEST(InstanceIDs, AdvancingNeverRaisesTheCounter)
{
    std::vector<Object*> made;
    // Each new object lowers the counter by two, so the loop ends with it at -20000 or below,
    // under the -10002 that follows an early advance. From there an advance has nothing to lower.
    while (Object::GetRuntimeInstanceIDCounter() > -20000)
        made.push_back(NewObject<TestBase>());
    int32_t counter = Object::GetRuntimeInstanceIDCounter();
    Object::AdvanceRuntimeInstanceIDCounter();
    EXPECT_EQ(counter, Object::GetRuntimeInstanceIDCounter());
    Object* next = NewObject<TestBase>();
    // The counter holds the last ID handed out, so the next object gets two less: a counter of
    // -20000 gives -20002. A raised counter would hand out IDs that objects in the list still use.
    EXPECT_EQ(counter - 2, next->GetInstanceID());
    made.push_back(next);
    for (Object* o : made)
        DeleteObjectInternal(o);
}

TEST(InstanceIDs, AllocateAssignsEvenNegativeIDAndClassBitsAndRegisters)
{
    TestLeaf* leaf = NewObject<TestLeaf>();
    int32_t id = leaf->GetInstanceID();
    EXPECT_LT(id, 0);
    // The low bit of a negative number is still its parity in two's complement: -12 & 1 is 0, -13
    // & 1 is 1.
    EXPECT_EQ(0, id & 1);
    EXPECT_EQ(kTestLeafClassID, leaf->GetClassID());
    EXPECT_EQ(kMemBaseObject, leaf->GetMemoryLabel());
    // All four lookups must agree on a live object. They differ in what they do about locking and
    // about an ID that is not loaded, which other tests cover.
    EXPECT_EQ(leaf, Object::IDToPointer(id));
    EXPECT_EQ(leaf, Object::IDToPointerNoLoad(id));
    EXPECT_EQ(leaf, Object::LockedIDToPointer(id));
    EXPECT_EQ(leaf, Object::IDToPointerThreadSafe(id));
    EXPECT_STREQ("TestLeaf", leaf->GetClassName());

    TestLeaf* second = NewObject<TestLeaf>();
    // Holds only while nothing else creates an object between the two calls, since the counter is
    // shared by the whole process.
    EXPECT_EQ(id - 2, second->GetInstanceID());
    DeleteObjectInternal(leaf);
    DeleteObjectInternal(second);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(id));
}

TEST(InstanceIDs, ProduceByModeAndGivenID)
{
    // One way of calling Produce. A givenID of 0 asks for the next run-time ID; registered tells
    // whether Produce itself makes the object findable; consumesRuntimeID tells whether the
    // counter moves.
    struct Case
    {
        ObjectCreationMode mode;
        int32_t givenID;
        bool registered;
        bool consumesRuntimeID;
    };
    // Creation for another thread leaves the object unregistered only when the caller supplies the
    // ID. With ID 0 the object takes a run-time ID and is registered at once, as in the other
    // modes.
    const Case cases[] = {
        {kCreateObjectDefault, 0, true, true},
        {kCreateObjectDefault, 5000, true, false},
        {kCreateObjectDefaultNoLock, 0, true, true},
        {kCreateObjectDefaultNoLock, 5002, true, false},
        {kCreateObjectFromNonMainThread, 5004, false, false},
        {kCreateObjectFromNonMainThread, 0, true, true},
    };
    for (const Case& c : cases)
    {
        int32_t before = Object::GetRuntimeInstanceIDCounter();
        // In the no-lock mode the caller holds the creation lock around Produce, so the test takes
        // and releases it here.
        if (c.mode == kCreateObjectDefaultNoLock)
            LockObjectCreation();
        Object* object = Object::Produce(kTestDerivedBClassID, c.givenID, kMemBaseObject, c.mode);
        if (c.mode == kCreateObjectDefaultNoLock)
            UnlockObjectCreation();
        ASSERT_NE(nullptr, object);
        // With the counter at -20, a givenID of 0 yields -22 and leaves the counter at -22; a
        // givenID of 5000 yields 5000 and leaves it at -20.
        int32_t expectedID = c.consumesRuntimeID ? before - 2 : c.givenID;
        EXPECT_EQ(expectedID, object->GetInstanceID()) << c.mode << " " << c.givenID;
        EXPECT_EQ(c.consumesRuntimeID ? before - 2 : before, Object::GetRuntimeInstanceIDCounter());
        EXPECT_EQ(kTestDerivedBClassID, object->GetClassID());
        EXPECT_EQ(c.registered ? object : nullptr, Object::IDToPointerNoLoad(expectedID));
        // An object made for another thread becomes findable only through this separate
        // registration. After it, the row can be deleted and checked like the rest.
        if (!c.registered)
        {
            Object::RegisterInstanceID(object);
            EXPECT_EQ(object, Object::IDToPointerNoLoad(expectedID));
        }
        DeleteObjectInternal(object);
        EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(expectedID));
    }
}

TEST(InstanceIDs, ProduceOfAbstractOrUnknownClassGivesNullAndConsumesNoID)
{
    ScopedAssetFileManager files;
    // Both baselines are read before the failing calls: a class that cannot be made must be
    // refused before an ID is taken or an entry is added.
    int32_t before = Object::GetRuntimeInstanceIDCounter();
    size_t loaded = Object::GetLoadedObjectCount();
    EXPECT_EQ(nullptr, Object::Produce(kTestAbstractClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(kTestAbstractClassID, 6000, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(0, 0, kMemBaseObject, kCreateObjectDefault)); // no factory
    EXPECT_EQ(nullptr, Object::Produce(35, 0, kMemBaseObject, kCreateObjectDefault)); // unregistered
    EXPECT_EQ(nullptr, Object::Produce(-4, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(999, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(before, Object::GetRuntimeInstanceIDCounter());
    EXPECT_EQ(loaded, Object::GetLoadedObjectCount());
    // The supplied ID must not leave an entry behind either, not even one that holds null.
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(6000));
}

TEST(InstanceIDs, MissingNegativeIDNeverReachesTheAssetFiles)
{
    ScopedAssetFileManager files;
    files.manager.stored[-40] = kTestBaseClassID; // would be found if asked
    EXPECT_EQ(nullptr, Object::IDToPointer(-40));
    EXPECT_EQ(nullptr, Object::IDToPointer(0));
    EXPECT_EQ(nullptr, ReadObjectFromAssetFiles(-40));
    EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(-40));
    EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(0));
    // Repeats the lookup off the main thread, where a miss may take a different path to the files
    // than it does on the main thread.
    std::thread loader([] { EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(-40)); });
    loader.join();
    // Checked last, so that one look at the two request lists covers all the lookups above,
    // including those of ID 0.
    EXPECT_TRUE(files.manager.loadRequests.empty());
    EXPECT_TRUE(files.manager.readRequests.empty());
}

TEST(InstanceIDs, PositiveIDsLoadThroughTheAssetFileManager)
{
    ScopedAssetFileManager files;
    files.manager.stored[7000] = kTestLeafClassID;

    EXPECT_TRUE(IsObjectAvailable(7000));
    EXPECT_FALSE(IsObjectAvailable(7002));
    // Asking whether 7000 is available must not have loaded it, so the lookup that does not load
    // still finds nothing.
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(7000));

    Object* loaded = Object::IDToPointer(7000);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(7000, loaded->GetInstanceID());
    EXPECT_EQ(kTestLeafClassID, loaded->GetClassID());
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(loaded, Object::IDToPointer(7000)); // a hit now: no second load
    EXPECT_EQ((std::vector<int32_t>{7000}), files.manager.loadRequests);
    EXPECT_EQ(nullptr, Object::IDToPointer(7002));

    // Loading threads take the thread-safe read; a live object is found under the lock.
    std::thread loader([] {
        // 7000 is live and is answered without a file read; 7004 is not, so it goes to the
        // manager. That is why only 7004 shows up in readRequests below.
        EXPECT_NE(nullptr, Object::IDToPointerThreadSafe(7000));
        EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(7004));
    });
    // The join comes before the request list is read, so the main thread sees the finished list
    // and does not race with the loader.
    loader.join();
    EXPECT_EQ((std::vector<int32_t>{7004}), files.manager.readRequests);

    // The normal deletion tells the manager first (mode 1).
    DeleteObjectInternal(loaded);
    // Stops the test here on a wrong count, because the next line indexes the first call.
    ASSERT_EQ(1u, files.manager.unpersistCalls.size());
    EXPECT_EQ(std::make_pair(7000, 1), files.manager.unpersistCalls[0]);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(7000));
}

// An unload leaves the manager's mapping alone, so the same ID can be loaded again. Deleting by ID
// drops the mapping with mode 0, where the normal deletion passes 1.
TEST(InstanceIDs, UnloadKeepsTheFileMappingAndDeleteLoadedDropsItUntouched)
{
    ScopedAssetFileManager files;
    files.manager.stored[8000] = kTestBaseClassID;
    Object* first = Object::IDToPointer(8000);
    ASSERT_NE(nullptr, first);
    UnloadObjectInternal(first);
    EXPECT_TRUE(files.manager.unpersistCalls.empty());
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(8000));

    Object* again = Object::IDToPointer(8000);
    ASSERT_NE(nullptr, again);
    DeleteLoadedObjectByID(8000);
    ASSERT_EQ(1u, files.manager.unpersistCalls.size());
    EXPECT_EQ(std::make_pair(8000, 0), files.manager.unpersistCalls[0]);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(8000));
    DeleteLoadedObjectByID(8002); // nothing live: only the mapping
    EXPECT_EQ(2u, files.manager.unpersistCalls.size());
}

TEST(InstanceIDs, InsertingTheSameIDTwiceKeepsTheFirstObject)
{
    TestBase* first = NewObject<TestBase>();
    // The factory alone gives an object with no ID, class bits or entry in the map. The test sets
    // the ID and class by hand to bring about a clash that Produce would not create.
    TestBase* second = static_cast<TestBase*>(TestBase::Factory(kMemBaseObject, kCreateObjectDefault));
    second->SetInstanceID(first->GetInstanceID());
    second->AssignClassIDFromVirtual();
    Object::RegisterInstanceID(second);
    EXPECT_EQ(first, Object::IDToPointerNoLoad(first->GetInstanceID()));
    // The second object never got into the map, so it is destroyed directly. The entry under the
    // shared ID belongs to the first object and goes with it on the next line.
    Object::DestroyAndFree(second);
    DeleteObjectInternal(first);
}

TEST(InstanceIDs, InvalidIDsAreNeverEntered)
{
    // Zero, the odd numbers of both signs, and -2, which is refused although it is even and
    // negative.
    const int32_t bad[] = {0, -1, -2, 7, -3};
    for (int32_t id : bad)
    {
        TestBase* object = static_cast<TestBase*>(TestBase::Factory(kMemBaseObject, kCreateObjectDefault));
        object->SetInstanceID(id);
        size_t count = Object::GetLoadedObjectCount();
        // The log is captured anew for each ID, so a message printed for an earlier one cannot
        // satisfy the check for this one.
        testing::internal::CaptureStdout();
        Object::RegisterInstanceID(object);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count, Object::GetLoadedObjectCount()) << id;
        EXPECT_NE(std::string::npos, log.find("Invalid instance ID")) << id;
        Object::DestroyAndFree(object);
    }
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(-1));
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(-2));
}

TEST(InstanceIDs, FindObjectsOfTypeWalksLiveObjectsByClass)
{
    // Class ID 0 matches objects of all classes, and a null output array makes the call count
    // without collecting.
    size_t before = (size_t)Object::FindObjectsOfType(0, nullptr, false);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);

    // Elements of a braced list are evaluated left to right, so the IDs fall by two from made[0]
    // to made[4]. The ID order expected below relies on that.
    std::vector<Object*> made = {NewObject<TestBase>(), NewObject<TestDerivedA>(), NewObject<TestLeaf>(),
                                 NewObject<TestDerivedB>(), NewObject<TestUnrelated>()};
    EXPECT_EQ((int32_t)(before + 5), Object::FindObjectsOfType(0, nullptr, false));
    // The base, both derived classes and the leaf count, the unrelated object does not. The count
    // is exact, so objects of these classes left alive by another test would break it.
    EXPECT_EQ(4, Object::FindObjectsOfType(kTestBaseClassID, nullptr, false));
    // TestDerivedA itself and TestLeaf, which derives from it.
    EXPECT_EQ(2, Object::FindObjectsOfType(kTestDerivedAClassID, nullptr, false));
    EXPECT_EQ(1, Object::FindObjectsOfType(kTestUnrelatedClassID, nullptr, false));

    dynamic_array<Object*> found;
    EXPECT_EQ(4, Object::FindObjectsOfType(kTestBaseClassID, &found, true));
    ASSERT_EQ(4u, found.size());
    // Sorting goes by object address here, not by ID or order of creation.
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));

    dynamic_array<int32_t> ids;
    EXPECT_EQ(2, Object::FindAllDerivedObjects(kTestDerivedAClassID, &ids, true));
    // Sorted IDs ascend, so the younger object comes first: if made[1] has -22, made[2] has -24.
    EXPECT_EQ((std::vector<int32_t>{made[2]->GetInstanceID(), made[1]->GetInstanceID()}), ToVector(ids));

    dynamic_array<Object::WithID> withIDs;
    EXPECT_EQ(4, Object::FindAllDerivedObjectsWithIDs(kTestBaseClassID, &withIDs));
    ASSERT_EQ(4u, withIDs.size());
    for (size_t i = 0; i < withIDs.size(); ++i)
    {
        EXPECT_EQ(withIDs[i].object->GetInstanceID(), withIDs[i].instanceID);
        if (i > 0)
        {
            EXPECT_LT(withIDs[i - 1].instanceID, withIDs[i].instanceID);
        }
    }

    // IDs of live objects are replaced by 0 in place and the others stay, so the array keeps its
    // length and positions.
    int32_t clear[] = {made[0]->GetInstanceID(), -999998, made[3]->GetInstanceID(), 12345};
    Object::ClearLoadedInstanceIDs(clear, 4);
    EXPECT_EQ(0, clear[0]);
    EXPECT_EQ(-999998, clear[1]);
    EXPECT_EQ(0, clear[2]);
    EXPECT_EQ(12345, clear[3]);

    for (Object* o : made)
        DeleteObjectInternal(o);
    EXPECT_EQ(0, Object::FindObjectsOfType(kTestBaseClassID, nullptr, false));
}

// Logs the number of objects destroyed so far along with the event. The handler may still use the
// sender, because the event fires before the destructor.
void RecordDestroy(void* userData, Object* sender, int32_t eventType)
{
    auto* log = static_cast<std::vector<std::pair<int, int>>*>(userData);
    // The destructor has not run yet: the object still reads as alive.
    log->emplace_back(TestBase::s_Destroyed, eventType);
    EXPECT_EQ(kTestBaseClassID, sender->GetClassID());
}

void RecordDestroySecond(void* userData, Object* sender, int32_t eventType)
{
    auto* log = static_cast<std::vector<std::pair<int, int>>*>(userData);
    // Negating and subtracting one keeps these entries apart from those of the first handler even
    // at a count of zero: 0 becomes -1, and 3 becomes -4.
    log->emplace_back(-TestBase::s_Destroyed - 1, eventType);
}

TEST(InstanceIDs, DeletionFiresDestroyEventsNewestFirstBeforeTheDestructor)
{
    std::vector<std::pair<int, int>> log;
    TestBase* object = NewObject<TestBase>();
    int32_t id = object->GetInstanceID();
    ASSERT_TRUE(object->AddEvent(RecordDestroy, &log));
    ASSERT_TRUE(object->AddEvent(RecordDestroySecond, &log));
    // Counted after both handlers are added, so the deletion has to give back exactly two nodes.
    size_t liveNodes = GetEventManager().GetLiveNodeCount();
    int destroyedBefore = TestBase::s_Destroyed;

    DeleteObjectInternal(object);
    ASSERT_EQ(2u, log.size());
    // The handler added last runs first. Both entries carry the old count, which shows that the
    // destructor had not run by the second call.
    EXPECT_EQ(std::make_pair(-destroyedBefore - 1, (int)kWillDestroyEvent), log[0]);
    EXPECT_EQ(std::make_pair(destroyedBefore, (int)kWillDestroyEvent), log[1]);
    EXPECT_EQ(destroyedBefore + 1, TestBase::s_Destroyed);
    EXPECT_EQ(liveNodes - 2, GetEventManager().GetLiveNodeCount());
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(id));
    // The three deletion calls accept null and do nothing.
    DeleteObjectInternal(nullptr);
    UnloadObjectInternal(nullptr);
    Object::DeleteUnlocked(nullptr);
}

TEST(InstanceIDs, ObjectIsFreedWithItsOwnLabel)
{
    const MemoryLabel labels[] = {kMemBaseObject, kMemTexture, kMemAnimation};
    for (MemoryLabel label : labels)
    {
        Object* object = Object::Produce(kTestBaseClassID, 0, label, kCreateObjectDefault);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(label, object->GetMemoryLabel());
        DeleteObjectInternal(object);
        // The label is read from a static record because the object is gone by now. It must be the
        // one the object was made with, not a fixed default.
        EXPECT_EQ(label, TestBase::s_LastDestroyedLabel);
    }
}

void CreateAndDeleteAnother(void* userData, Object*, int32_t)
{
    // The creation lock is recursive: destroy events may create and delete objects.
    Object* other = NewObject<TestDerivedB>();
    *static_cast<int32_t*>(userData) = other->GetInstanceID();
    DeleteObjectInternal(other);
}

TEST(InstanceIDs, DestroyEventsMayCreateAndDeleteObjects)
{
    // Starts at 0, so the negative value expected later shows that the handler really ran.
    int32_t otherID = 0;
    TestBase* object = NewObject<TestBase>();
    object->AddEvent(CreateAndDeleteAnother, &otherID);
    DeleteObjectInternal(object);
    EXPECT_LT(otherID, 0);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(otherID));
}

TEST(InstanceIDs, UnlockedDeletionAndBatchDeletion)
{
    TestBase* a = NewObject<TestBase>();
    TestBase* b = NewObject<TestBase>();
    // The IDs are saved first: one object is freed, and unregistering resets the other's ID to 0.
    int32_t idA = a->GetInstanceID();
    int32_t idB = b->GetInstanceID();
    // The unlocked calls leave locking to the caller, so one lock can cover a whole batch. Taking
    // an object out of the map and freeing its memory are separate steps here.
    LockObjectCreation();
    Object::DeleteUnlocked(a);
    Object::UnregisterInstance(b);
    EXPECT_EQ(0, b->GetInstanceID());
    Object::DestroyAndFree(b);
    UnlockObjectCreation();
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(idA));
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(idB));
}

TEST(InstanceIDs, DisableImmediateDestructionFlag)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    // The flag outlives the test, so it is put back to false for the tests that follow.
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST(InstanceIDs, LoadingThreadsFindObjectsUnderTheLockWhileTheMainThreadCreates)
{
    std::vector<Object*> made;
    for (int i = 0; i < 64; ++i)
        made.push_back(NewObject<TestBase>());
    dynamic_array<int32_t> ids;
    for (Object* o : made)
        ids.push_back(o->GetInstanceID());

    // The thread reads ids by reference without a lock. That works because the array is complete
    // before the thread starts and is not changed until the join.
    std::thread loader([&ids] {
        for (int round = 0; round < 50; ++round)
        {
            for (int32_t id : ids)
                EXPECT_NE(nullptr, Object::IDToPointerThreadSafe(id));
        }
    });
    std::vector<Object*> churn;
    for (int i = 0; i < 500; ++i)
    {
        churn.push_back(NewObject<TestDerivedB>());
        // Keeps 16 objects alive: the 17th pushes out the oldest. The map thus sees insertions and
        // erasures while the loader looks up other entries in it.
        if (churn.size() > 16)
        {
            DeleteObjectInternal(churn.front());
            churn.erase(churn.begin());
        }
    }
    // The loader expects its 64 objects to be found each time, so they may be deleted only after
    // it has finished.
    loader.join();
    for (Object* o : churn)
        DeleteObjectInternal(o);
    for (Object* o : made)
        DeleteObjectInternal(o);
}

#if !defined(NDEBUG)
TEST(InstanceIDsDeathTest, OnlyTheMainThreadChangesTheMap)
{
    // This style runs the death test in a freshly started copy of the program, which suits a
    // statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] { Object::Produce(kTestBaseClassID, 0, kMemBaseObject, kCreateObjectDefault); });
            other.join();
        },
        "only be changed on the main thread");
}
#endif

TEST(InstanceIDMap, ConfigurationKeysHashAndGrowth)
{
    struct SizeCase
    {
        size_t asked;
        size_t buckets;
    };
    // Created with 131072 buckets; any asked size rounds up to a power of two of at least 32.
    const SizeCase sizes[] = {{kInstanceIDMapInitialBuckets, 131072}, {1, 32}, {100, 128}, {131072, 131072}};
    for (const SizeCase& c : sizes)
    {
        InstanceIDMap map(c.asked);
        EXPECT_EQ(c.buckets, map.BucketCount()) << c.asked;
        EXPECT_EQ(0u, map.Size());
        EXPECT_EQ(nullptr, map.Find(-12));
    }
    EXPECT_EQ(131072u, InstanceIDMap().BucketCount());

    InstanceIDMap small(1);
    // Not a real object. The map only stores and returns the pointer, so it must never be
    // dereferenced or passed to object functions.
    Object* dummy = reinterpret_cast<Object*>(uintptr_t(16));
    // Inserts the keys -12 to -42, 16 entries in 32 buckets, which is exactly half and does not
    // grow the array yet.
    for (int32_t i = 1; i <= 16; ++i)
        EXPECT_TRUE(small.Insert(-2 * i - 10, dummy));
    EXPECT_EQ(32u, small.BucketCount()); // half full
    EXPECT_TRUE(small.Insert(-100, dummy));
    EXPECT_EQ(64u, small.BucketCount()); // more than half doubles first
    // Inserting a present key returns false and keeps the old value, so -12 still gives dummy and
    // not null.
    EXPECT_FALSE(small.Insert(-12, nullptr));
    EXPECT_EQ(dummy, small.Find(-12));
    EXPECT_EQ(17u, small.Size());
    EXPECT_TRUE(small.Erase(-12));
    EXPECT_FALSE(small.Erase(-12));
    EXPECT_EQ(nullptr, small.Find(-12));
    EXPECT_FALSE(small.Contains(-12));
    EXPECT_EQ(16u, small.Size());

    // The empty and deleted keys are never found and cannot be stored, even with deleted slots about.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(small.Insert(kInstanceIDMapEmptyKey, dummy));
    EXPECT_FALSE(small.Insert(kInstanceIDMapDeletedKey, dummy));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot hold"));
    for (int32_t key : {kInstanceIDMapEmptyKey, kInstanceIDMapDeletedKey})
    {
        EXPECT_EQ(nullptr, small.Find(key)) << key;
        EXPECT_FALSE(small.Contains(key)) << key;
        EXPECT_FALSE(small.Erase(key)) << key;
    }
    // An entry holding null is present all the same.
    EXPECT_TRUE(small.Insert(-12, nullptr));
    // A null from Find does not prove that a key is absent; Contains tells the two cases apart.
    EXPECT_TRUE(small.Contains(-12));
    EXPECT_EQ(nullptr, small.Find(-12));

    // The hash is Robert Jenkins' 32-bit integer mix.
    EXPECT_EQ(0x6b4ed927u, JenkinsIntegerHash(0u));
    EXPECT_EQ(0xb48681b6u, JenkinsIntegerHash(1u));
    // 0xfffffff4 is the 32-bit pattern of -12. The ID hasher must mix those same unsigned bits, as
    // the next line checks.
    EXPECT_EQ(0x8a5e3b9bu, JenkinsIntegerHash(0xfffffff4u));
    EXPECT_EQ(JenkinsIntegerHash((uint32_t)-12), InstanceIDHash()(-12));
}

// The map against the dense hash map configured as the instance-ID map (same keys, hash, probing
// and load limits, same start size): every step keeps the same entries, bucket count and bucket
// order, through growth, deleted-slot reuse and shrinking.
TEST(InstanceIDMap, MatchesADenseHashMapStepByStep)
{
    typedef google::dense_hash_map<int32_t, Object*, InstanceIDHash> Reference;
    Reference reference(15); // 32 buckets
    // A dense hash map needs its empty key before the first insertion and its deleted key before
    // the first erasure.
    reference.set_empty_key(kInstanceIDMapEmptyKey);
    reference.set_deleted_key(kInstanceIDMapDeletedKey);
    InstanceIDMap map;
    // The class each ID was inserted with. Entries may outlive an erasure, since an erased ID is
    // not handed out again.
    std::unordered_map<int32_t, int32_t> classOf;

    auto sameContents = [&](const char* phase) {
        ASSERT_EQ(reference.bucket_count(), map.BucketCount()) << phase;
        ASSERT_EQ(reference.size(), map.Size()) << phase;
        // The pairs are compared unsorted, so the order of the walk counts as well as the
        // contents.
        std::vector<std::pair<int32_t, Object*>> expected(reference.begin(), reference.end());
        std::vector<std::pair<int32_t, Object*>> actual;
        map.ForEach([&](int32_t id, Object* object) { actual.emplace_back(id, object); });
        ASSERT_EQ(expected, actual) << phase;
        // Class searches give the entries of the plain walk that pass, in the same order: a class
        // without entries, one, a few, more than are matched together, and stored IDs past the
        // counted range (-1 is stored as 65535).
        const std::vector<std::function<bool(int32_t)>> searches = {
            [](int32_t c) { return c == 50; },
            [](int32_t c) { return c == 3; },
            [](int32_t c) { return c == 0 || c == 5 || c == 9; },
            [](int32_t c) { return c < 10; },
            [](int32_t c) { return c == 65535; },
            [](int32_t c) { return c >= 200; },
        };
        for (size_t k = 0; k < searches.size(); ++k)
        {
            std::vector<std::pair<int32_t, Object*>> wanted;
            // Builds the expected result by filtering the plain walk. The class goes through 16
            // bits first, as the map stores it: -1 becomes 65535, which also passes c >= 200,
            // while 300 and 255 stay as they are.
            for (const auto& entry : actual)
                if (searches[k]((int32_t)(uint16_t)classOf.at(entry.first)))
                    wanted.push_back(entry);
            std::vector<std::pair<int32_t, Object*>> found;
            map.ForEachOfClass(searches[k], [&](int32_t id, Object* object) { found.emplace_back(id, object); });
            ASSERT_EQ(wanted, found) << phase << " search " << k;
        }
    };

    // The fixed seed gives the same sequence of operations on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    // Persistent IDs count up and run-time IDs down, as in a running player.
    int32_t nextPersistent = 2;
    int32_t nextRuntime = -12;
    // The IDs now present, kept in a vector so that a random one can be picked by index.
    std::vector<int32_t> live;
    // A run of random steps. insertPercent is the chance that a step inserts; otherwise it erases
    // a live ID.
    struct Phase
    {
        const char* name;
        int steps;
        int insertPercent;
    };
    // The drain phase erases far more often than the earlier phases leave entries for, so the map
    // runs empty. A step that finds nothing live inserts instead.
    const Phase phases[] = {{"grow", 6000, 90}, {"churn", 6000, 50}, {"drain", 7000, 5}, {"regrow", 3000, 80}};
    const int32_t outOfRangeClasses[] = {-1, 300, 255};
    for (const Phase& phase : phases)
    {
        for (int step = 0; step < phase.steps; ++step)
        {
            const uint32_t roll = random() % 100;
            if (roll < (uint32_t)phase.insertPercent || live.empty())
            {
                // Mostly fresh IDs; now and then one already present.
                int32_t id = (random() % 2) ? nextPersistent : nextRuntime;
                // A counter moves only when its own value is used. Repeating a live ID leaves both
                // alone, so the next value of each stays one that neither map has seen.
                if (!live.empty() && random() % 10 == 0)
                    id = live[random() % live.size()];
                else if (id > 0)
                    nextPersistent += 2;
                else
                    nextRuntime -= 2;
                // A distinct non-null value for each step of a phase: step 0 gives 16, step 1
                // gives 32.
                Object* object = reinterpret_cast<Object*>(uintptr_t(16) * (uintptr_t)(step + 1));
                // Classes past the counted range only in the last phase.
                int32_t classID = (int32_t)(random() % 10);
                if (std::strcmp(phase.name, "regrow") == 0 && random() % 10 == 0)
                    classID = outOfRangeClasses[random() % 3];
                const bool inserted = reference.insert(Reference::value_type(id, object)).second;
                // On a repeated ID both maps must refuse. The new pointer and class are then
                // dropped, and live and classOf stay unchanged.
                ASSERT_EQ(inserted, map.Insert(id, object, classID)) << phase.name << " " << id;
                if (inserted)
                {
                    live.push_back(id);
                    classOf[id] = classID;
                }
            }
            else
            {
                const size_t index = random() % live.size();
                const int32_t id = live[index];
                // Moves the last ID into the gap and shortens the list, which avoids shifting the
                // rest; the order of live does not matter.
                live[index] = live.back();
                live.pop_back();
                ASSERT_EQ(1u, reference.erase(id));
                ASSERT_TRUE(map.Erase(id)) << phase.name << " " << id;
                ASSERT_FALSE(map.Erase(id));
            }
            // Lookups of a live ID and of IDs never handed out.
            if (!live.empty())
            {
                const int32_t id = live[random() % live.size()];
                ASSERT_EQ(reference.find(id)->second, map.Find(id));
            }
            // Both counters already stand past the last ID they gave out, so these two lookups
            // must miss.
            ASSERT_EQ(nullptr, map.Find(nextRuntime));
            ASSERT_FALSE(map.Contains(nextPersistent));
        }
        sameContents(phase.name);
    }
    // Guards the test itself: without growth in the reference, the comparison would not have
    // covered it.
    EXPECT_GT(reference.bucket_count(), 32u);
}
}

// A batch reserved ahead grows the array once: no rebuild during the inserts, all entries found,
// and a map that has room keeps its array.
TEST(InstanceIDMap, ReserveGrowsOnceAheadOfABatch)
{
    InstanceIDMap map(kInstanceIDMapMinBuckets);
    Object* dummy = reinterpret_cast<Object*>(uintptr_t(0x1000));
    for (int32_t id = 2; id <= 200; id += 2)
        ASSERT_TRUE(map.Insert(id, dummy));
    // Leaves the 50 entries 102 to 200 and 50 erased slots, so the reserve starts from an array
    // that is not fresh.
    for (int32_t id = 2; id <= 100; id += 2)
        ASSERT_TRUE(map.Erase(id));
    ASSERT_TRUE(map.Reserve(5000));
    const size_t buckets = map.BucketCount();
    // At most half the buckets may be filled: 50 kept and 5000 new entries need at least 10100,
    // which as a power of two means 16384.
    EXPECT_GE(buckets, 2u * (50u + 5000u));
    for (int32_t id = 1000; id < 1000 + 2 * 5000; id += 2)
        ASSERT_TRUE(map.Insert(id, dummy));
    EXPECT_EQ(map.BucketCount(), buckets);
    EXPECT_EQ(map.Size(), 5050u);
    EXPECT_EQ(map.Find(200), dummy);
    // An erased key must not come back when the array is rebuilt, while 200 above has to survive
    // it.
    EXPECT_EQ(map.Find(100), nullptr);
    EXPECT_EQ(map.Find(1000 + 2 * 4999), dummy);
    EXPECT_TRUE(map.Reserve(10));
    EXPECT_EQ(map.BucketCount(), buckets);
}

// The map starts with 131072 buckets, so a scene's batch of objects loads without a rehash, even
// after erasures (a reserve that has room keeps the array instead of shrinking it first).
// Resident memory of the process, from /proc/self/statm.
size_t ResidentBytes()
{
    FILE* file = fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (file != nullptr)
    {
        if (fscanf(file, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        fclose(file);
    }
    // The second number counts pages, so it is multiplied by the page size to give bytes.
    return (size_t)resident * (size_t)sysconf(_SC_PAGESIZE);
}

// The starting array (131,072 buckets, 1.8 MB) is not written when it is made: only the pages that
// entries land in become resident. Its first entries are found, visited with their IDs and erased
// like those of any array, and a growth out of it keeps them.
TEST(InstanceIDMap, TheStartingArrayIsTouchedOnlyWhereEntriesLand)
{
    const size_t before = ResidentBytes();
    InstanceIDMap map(kInstanceIDMapInitialBuckets);
    const size_t made = ResidentBytes();
    ASSERT_EQ(map.BucketCount(), 131072u);
    // The minimum keeps the unsigned difference from wrapping round if memory shrank meanwhile.
    // The limit of 256 KB lies far below the 1,835,008 bytes that 131072 buckets of 14 bytes would
    // occupy.
    EXPECT_LT(made - std::min(made, before), 256u * 1024u);

    Object* dummy = reinterpret_cast<Object*>(uintptr_t(0x2000));
    // Inserts 56 keys, 0 among them: the map itself takes that key, although registering an object
    // with ID 0 is refused. Only key 8 gets class 42.
    for (int32_t id = -20; id <= 200; id += 4)
        ASSERT_TRUE(map.Insert(id, dummy, id == 8 ? 42 : 7));
    EXPECT_EQ(map.Find(-20), dummy);
    EXPECT_EQ(map.Find(200), dummy);
    EXPECT_EQ(map.Find(-18), nullptr);
    EXPECT_EQ(map.Find(kInstanceIDMapEmptyKey), nullptr);
    EXPECT_EQ(map.Find(kInstanceIDMapDeletedKey), nullptr);
    std::vector<int32_t> visited, of42;
    map.ForEach([&](int32_t id, Object* object) {
        EXPECT_EQ(object, dummy);
        visited.push_back(id);
    });
    map.ForEachOfClass([](int32_t classID) { return classID == 42; }, [&](int32_t id, Object*) { of42.push_back(id); });
    // The walk follows bucket order, which depends on the hash, so the keys are sorted before they
    // are compared.
    std::sort(visited.begin(), visited.end());
    std::vector<int32_t> expected;
    for (int32_t id = -20; id <= 200; id += 4)
        expected.push_back(id);
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(of42, std::vector<int32_t>{8});
    EXPECT_TRUE(map.Erase(8));
    EXPECT_FALSE(map.Contains(8));
    // Puts the erased key back with a null value. It still counts as present, and the check after
    // the growth below expects it too.
    EXPECT_TRUE(map.Insert(8, nullptr));
    EXPECT_TRUE(map.Contains(8));

    // Filling past half load doubles the array; everything stays.
    ASSERT_TRUE(map.Reserve(70000));
    // 56 present and 70000 reserved entries need 140112 buckets at half load, more than 131072, so
    // the array doubles once.
    EXPECT_EQ(map.BucketCount(), 262144u);
    for (int32_t id = -20; id <= 200; id += 4)
        EXPECT_TRUE(map.Contains(id)) << id;
    EXPECT_EQ(map.Find(-20), dummy);
}

// A batch that lands on every page of a grown array has it made resident at once, with job workers
// in ranges on them: every page of the new keys, values and class IDs, and the entries stay.
TEST(InstanceIDMap, ABatchReservedWithJobWorkersIsMadeResidentOnThem)
{
    // Noted before the scheduler is created, so that the end of the test destroys it only if none
    // was there before.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    CreateJobScheduler();
    InstanceIDMap map(kInstanceIDMapInitialBuckets);
    Object* dummy = reinterpret_cast<Object*>(uintptr_t(0x3000));
    // A few entries: the old array's pages stay mostly untouched.
    for (int32_t id = 2; id <= 20; id += 2)
        ASSERT_TRUE(map.Insert(id, dummy, 4));
    // Read after the few insertions, so the difference shows what Reserve alone made resident.
    const size_t before = ResidentBytes();
    ASSERT_TRUE(map.Reserve(70000));
    const size_t after = ResidentBytes();
    ASSERT_EQ(map.BucketCount(), 262144u);
    // Four bytes of key, eight of value and two of class ID a bucket.
    EXPECT_GE(after - std::min(after, before), 262144u * 14u * 95u / 100u);
    for (int32_t id = 2; id <= 20; id += 2)
        ASSERT_EQ(map.Find(id), dummy) << id;
    // Odd keys from 10001 to 149999, clear of the even ones above. The map takes them, although
    // registering an object with an odd ID is refused.
    for (int32_t id = 10001; id < 10001 + 2 * 70000; id += 2)
        ASSERT_TRUE(map.Insert(id, dummy, 5));
    EXPECT_EQ(map.BucketCount(), 262144u);
    EXPECT_EQ(map.Size(), 70010u);
    EXPECT_EQ(map.Find(10001 + 2 * 69999), dummy);
    size_t ofFive = 0;
    // The ten earlier entries have class 4 and must not be counted, though growth has moved them
    // into the same array.
    map.ForEachOfClass([](int32_t classID) { return classID == 5; }, [&](int32_t, Object*) { ++ofFive; });
    EXPECT_EQ(ofFive, 70000u);
    if (ownScheduler)
        DestroyJobScheduler();
}

TEST(InstanceIDMap, LoadingABatchIntoTheStartingArrayDoesNotRehash)
{
    InstanceIDMap map(kInstanceIDMapInitialBuckets);
    ASSERT_EQ(map.BucketCount(), 131072u);
    Object* dummy = reinterpret_cast<Object*>(uintptr_t(0x1000));
    for (int32_t id = 2; id <= 200; id += 2)
        ASSERT_TRUE(map.Insert(id, dummy));
    for (int32_t id = 2; id <= 100; id += 2)
        ASSERT_TRUE(map.Erase(id));
    // 50 remaining and 20000 reserved entries need 40100 buckets at half load, well within 131072,
    // so the array has to stay as it is.
    ASSERT_TRUE(map.Reserve(20000));
    for (int32_t id = 1000; id < 1000 + 2 * 20000; id += 2)
        ASSERT_TRUE(map.Insert(id, dummy));
    EXPECT_EQ(map.BucketCount(), 131072u);
    EXPECT_EQ(map.Size(), 20050u);
    EXPECT_EQ(map.Find(1000 + 2 * 19999), dummy);
    EXPECT_EQ(map.Find(100), nullptr);
}
