#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "ObjectTestSupport.h"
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
    while (Object::GetRuntimeInstanceIDCounter() > -20000)
        made.push_back(NewTestObject<TestBase>());
    int32_t counter = Object::GetRuntimeInstanceIDCounter();
    Object::AdvanceRuntimeInstanceIDCounter();
    EXPECT_EQ(counter, Object::GetRuntimeInstanceIDCounter());
    Object* next = NewTestObject<TestBase>();
    EXPECT_EQ(counter - 2, next->GetInstanceID());
    made.push_back(next);
    for (Object* o : made)
        DeleteObjectInternal(o);
}

TEST(InstanceIDs, AllocateAssignsEvenNegativeIDAndClassBitsAndRegisters)
{
    TestLeaf* leaf = NewTestObject<TestLeaf>();
    int32_t id = leaf->GetInstanceID();
    EXPECT_LT(id, 0);
    EXPECT_EQ(0, id & 1);
    EXPECT_EQ(kTestLeafClassID, leaf->GetClassID());
    EXPECT_EQ(kMemBaseObject, leaf->GetMemoryLabel());
    EXPECT_EQ(leaf, Object::IDToPointer(id));
    EXPECT_EQ(leaf, Object::IDToPointerNoLoad(id));
    EXPECT_EQ(leaf, Object::LockedIDToPointer(id));
    EXPECT_EQ(leaf, Object::IDToPointerThreadSafe(id));
    EXPECT_STREQ("TestLeaf", leaf->GetClassName());

    TestLeaf* second = NewTestObject<TestLeaf>();
    EXPECT_EQ(id - 2, second->GetInstanceID());
    DeleteObjectInternal(leaf);
    DeleteObjectInternal(second);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(id));
}

TEST(InstanceIDs, ProduceByModeAndGivenID)
{
    struct Case
    {
        ObjectCreationMode mode;
        int32_t givenID;
        bool registered;
        bool consumesRuntimeID;
    };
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
        if (c.mode == kCreateObjectDefaultNoLock)
            LockObjectCreation();
        Object* object = Object::Produce(kTestDerivedBClassID, c.givenID, kMemBaseObject, c.mode);
        if (c.mode == kCreateObjectDefaultNoLock)
            UnlockObjectCreation();
        ASSERT_NE(nullptr, object);
        int32_t expectedID = c.consumesRuntimeID ? before - 2 : c.givenID;
        EXPECT_EQ(expectedID, object->GetInstanceID()) << c.mode << " " << c.givenID;
        EXPECT_EQ(c.consumesRuntimeID ? before - 2 : before, Object::GetRuntimeInstanceIDCounter());
        EXPECT_EQ(kTestDerivedBClassID, object->GetClassID());
        EXPECT_EQ(c.registered ? object : nullptr, Object::IDToPointerNoLoad(expectedID));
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
    std::thread loader([] { EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(-40)); });
    loader.join();
    EXPECT_TRUE(files.manager.loadRequests.empty());
    EXPECT_TRUE(files.manager.readRequests.empty());
}

TEST(InstanceIDs, PositiveIDsLoadThroughTheAssetFileManager)
{
    ScopedAssetFileManager files;
    files.manager.stored[7000] = kTestLeafClassID;

    EXPECT_TRUE(IsObjectAvailable(7000));
    EXPECT_FALSE(IsObjectAvailable(7002));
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
        EXPECT_NE(nullptr, Object::IDToPointerThreadSafe(7000));
        EXPECT_EQ(nullptr, Object::IDToPointerThreadSafe(7004));
    });
    loader.join();
    EXPECT_EQ((std::vector<int32_t>{7004}), files.manager.readRequests);

    // The normal deletion tells the manager first (mode 1).
    DeleteObjectInternal(loaded);
    ASSERT_EQ(1u, files.manager.unpersistCalls.size());
    EXPECT_EQ(std::make_pair(7000, 1), files.manager.unpersistCalls[0]);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(7000));
}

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
    TestBase* first = NewTestObject<TestBase>();
    TestBase* second = static_cast<TestBase*>(TestBase::Factory(kMemBaseObject, kCreateObjectDefault));
    second->SetInstanceID(first->GetInstanceID());
    second->AssignClassIDFromVirtual();
    Object::RegisterInstanceID(second);
    EXPECT_EQ(first, Object::IDToPointerNoLoad(first->GetInstanceID()));
    Object::DestroyAndFree(second);
    DeleteObjectInternal(first);
}

TEST(InstanceIDs, InvalidIDsAreNeverEntered)
{
    const int32_t bad[] = {0, -1, -2, 7, -3};
    for (int32_t id : bad)
    {
        TestBase* object = static_cast<TestBase*>(TestBase::Factory(kMemBaseObject, kCreateObjectDefault));
        object->SetInstanceID(id);
        size_t count = Object::GetLoadedObjectCount();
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
    size_t before = (size_t)Object::FindObjectsOfType(0, nullptr, false);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);

    std::vector<Object*> made = {NewTestObject<TestBase>(), NewTestObject<TestDerivedA>(), NewTestObject<TestLeaf>(),
                                 NewTestObject<TestDerivedB>(), NewTestObject<TestUnrelated>()};
    EXPECT_EQ((int32_t)(before + 5), Object::FindObjectsOfType(0, nullptr, false));
    EXPECT_EQ(4, Object::FindObjectsOfType(kTestBaseClassID, nullptr, false));
    EXPECT_EQ(2, Object::FindObjectsOfType(kTestDerivedAClassID, nullptr, false));
    EXPECT_EQ(1, Object::FindObjectsOfType(kTestUnrelatedClassID, nullptr, false));

    dynamic_array<Object*> found;
    EXPECT_EQ(4, Object::FindObjectsOfType(kTestBaseClassID, &found, true));
    ASSERT_EQ(4u, found.size());
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));

    dynamic_array<int32_t> ids;
    EXPECT_EQ(2, Object::FindAllDerivedObjects(kTestDerivedAClassID, &ids, true));
    EXPECT_EQ((std::vector<int32_t>{made[2]->GetInstanceID(), made[1]->GetInstanceID()}), ToVector(ids));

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
    log->emplace_back(-TestBase::s_Destroyed - 1, eventType);
}

TEST(InstanceIDs, DeletionFiresDestroyEventsNewestFirstBeforeTheDestructor)
{
    std::vector<std::pair<int, int>> log;
    TestBase* object = NewTestObject<TestBase>();
    int32_t id = object->GetInstanceID();
    ASSERT_TRUE(object->AddEvent(RecordDestroy, &log));
    ASSERT_TRUE(object->AddEvent(RecordDestroySecond, &log));
    size_t liveNodes = GetEventManager().GetLiveNodeCount();
    int destroyedBefore = TestBase::s_Destroyed;

    DeleteObjectInternal(object);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(std::make_pair(-destroyedBefore - 1, (int)kWillDestroyEvent), log[0]);
    EXPECT_EQ(std::make_pair(destroyedBefore, (int)kWillDestroyEvent), log[1]);
    EXPECT_EQ(destroyedBefore + 1, TestBase::s_Destroyed);
    EXPECT_EQ(liveNodes - 2, GetEventManager().GetLiveNodeCount());
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(id));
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
        EXPECT_EQ(label, TestBase::s_LastDestroyedLabel);
    }
}

void CreateAndDeleteAnother(void* userData, Object*, int32_t)
{
    // The creation lock is recursive: destroy events may create and delete objects.
    Object* other = NewTestObject<TestDerivedB>();
    *static_cast<int32_t*>(userData) = other->GetInstanceID();
    DeleteObjectInternal(other);
}

TEST(InstanceIDs, DestroyEventsMayCreateAndDeleteObjects)
{
    int32_t otherID = 0;
    TestBase* object = NewTestObject<TestBase>();
    object->AddEvent(CreateAndDeleteAnother, &otherID);
    DeleteObjectInternal(object);
    EXPECT_LT(otherID, 0);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(otherID));
}

TEST(InstanceIDs, UnlockedDeletionAndBatchDeletion)
{
    TestBase* a = NewTestObject<TestBase>();
    TestBase* b = NewTestObject<TestBase>();
    int32_t idA = a->GetInstanceID();
    int32_t idB = b->GetInstanceID();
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
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST(InstanceIDs, LoadingThreadsFindObjectsUnderTheLockWhileTheMainThreadCreates)
{
    std::vector<Object*> made;
    for (int i = 0; i < 64; ++i)
        made.push_back(NewTestObject<TestBase>());
    dynamic_array<int32_t> ids;
    for (Object* o : made)
        ids.push_back(o->GetInstanceID());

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
        churn.push_back(NewTestObject<TestDerivedB>());
        if (churn.size() > 16)
        {
            DeleteObjectInternal(churn.front());
            churn.erase(churn.begin());
        }
    }
    loader.join();
    for (Object* o : churn)
        DeleteObjectInternal(o);
    for (Object* o : made)
        DeleteObjectInternal(o);
}

#if !defined(NDEBUG)
TEST(InstanceIDsDeathTest, OnlyTheMainThreadChangesTheMap)
{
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
    InstanceIDMap map;
    EXPECT_EQ(131072u, map.bucket_count());
    EXPECT_EQ(-1, map.empty_key());
    EXPECT_EQ(-2, map.deleted_key());

    InstanceIDMap small(1);
    EXPECT_EQ(32u, small.bucket_count());
    Object* dummy = reinterpret_cast<Object*>(uintptr_t(16));
    for (int32_t i = 1; i <= 16; ++i)
        small.insert(InstanceIDMap::value_type(-2 * i - 10, dummy));
    EXPECT_EQ(32u, small.bucket_count()); // half full
    small.insert(InstanceIDMap::value_type(-100, dummy));
    EXPECT_EQ(64u, small.bucket_count()); // more than half doubles first
    EXPECT_FALSE(small.insert(InstanceIDMap::value_type(-12, nullptr)).second);
    EXPECT_EQ(dummy, small.find(-12)->second);
    EXPECT_EQ(1u, small.erase(-12));
    EXPECT_EQ(0u, small.erase(-12));
    EXPECT_TRUE(small.find(-12) == small.end());

    // The hash is Robert Jenkins' 32-bit integer mix.
    EXPECT_EQ(0x6b4ed927u, JenkinsIntegerHash(0u));
    EXPECT_EQ(0xb48681b6u, JenkinsIntegerHash(1u));
    EXPECT_EQ(0x8a5e3b9bu, JenkinsIntegerHash(0xfffffff4u));
    EXPECT_EQ(JenkinsIntegerHash((uint32_t)-12), InstanceIDHash()(-12));
}
}
