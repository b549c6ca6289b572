// Reading stored objects into the pending list and integrating them on the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "AssetFileTestSupport.h"
#include "Runtime/Serialization/LoadProgress.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"

using namespace AssetFileTest;

namespace
{
class ThreadedLoadTest : public ManagerFixture
{
protected:
    void WriteLevel(const std::vector<int32_t>& fileIDs)
    {
        path = folder.Path("level0");
        std::vector<ThingSpec> things;
        for (int32_t id : fileIDs)
            things.push_back({id, id * 10, 0, fileIDs.front()});
        ASSERT_TRUE(WriteThingFile(path, things, {}));
    }
    // Integrates until nothing is pending.
    void IntegrateEverything()
    {
        {
            // Integration is allowed only while a loading thread waits for it.
            std::thread waiter([this] { manager->WaitUntilIntegrated(); });
            while (manager->HasThreadLoadedObjects())
                manager->IntegrateThreadedObjects(1.0f);
            waiter.join();
        }
    }
    std::string path;
};
} // namespace

TEST(LoadProgress, Steps)
{
    struct Case { float scale, total; int steps; float expected; };
    const Case cases[] = {{1.0f, 0.0f, 1, 1.0f}, {0.5f, 4.0f, 2, 0.25f}, {1.0f, 2.0f, 5, 1.0f}, {1.0f, 4.0f, 0, -1.0f}};
    for (const Case& c : cases)
    {
        float out = -1.0f;
        LoadProgress progress(&out, c.scale, c.total);
        for (int i = 0; i < c.steps; ++i)
            progress.Step();
        EXPECT_FLOAT_EQ(out, c.expected);
    }
    LoadProgress silent(nullptr, 1.0f, 1.0f);
    silent.Step();
    EXPECT_EQ(silent.done, 1.0f);
}

TEST_F(ThreadedLoadTest, WholeFileWithPreallocatedIDs)
{
    WriteLevel({1, 2, 7});
    manager->RaisePersistentIDFloor();
    float out = 0.0f;
    LoadProgress progress(&out, 1.0f, 0.0f);
    EXPECT_EQ(manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, true, &progress), 0);
    EXPECT_FLOAT_EQ(out, 1.0f);
    EXPECT_EQ(manager->GetRemapper().GetHighestInstanceID(), 10016);
    for (int32_t id : {10004, 10006, 10016})
    {
        Object* pending = manager->GetThreadLoadedObject(id);
        ASSERT_NE(pending, nullptr) << id;
        EXPECT_FALSE(pending->IsPersistent());
        EXPECT_EQ(Object::IDToPointerNoLoad(id), nullptr); // invisible until integrated
    }
    EXPECT_FALSE(manager->IsInstanceIDPersistent(10004));
    // The reference to file ID 1 was computed from the range while it was active.
    StoredThing* seven = static_cast<StoredThing*>(manager->GetThreadLoadedObject(10016));
    EXPECT_EQ(seven->m_Other.GetInstanceID(), 10004);
    EXPECT_EQ(seven->threadedPostLoads.load(), 1);

    manager->IntegrateAllThreadedObjects();
    EXPECT_FALSE(manager->HasThreadLoadedObjects());
    EXPECT_EQ(GetAwakeLog().Take(), (std::vector<std::pair<int32_t, int32_t>>{{10004, 3}, {10006, 3}, {10016, 3}}));
    EXPECT_EQ(Object::IDToPointerNoLoad(10016), seven);
    EXPECT_EQ(manager->LoadFileCompletelyThreaded(folder.Path("missing"), nullptr, nullptr, -1, true, nullptr), 1);
}

TEST_F(ThreadedLoadTest, ObjectsThreadedSkipLoadedAndPending)
{
    WriteLevel({1, 2, 3});
    const int32_t one = manager->GetInstanceIDFromPathAndFileID(path, 1);
    const int32_t two = manager->GetInstanceIDFromPathAndFileID(path, 2);
    const int32_t three = manager->GetInstanceIDFromPathAndFileID(path, 3);
    ASSERT_NE(Object::IDToPointer(one), nullptr); // already loaded
    GetAwakeLog().Take();

    // ReadObject enters the loading set; a batch then skips the ID and empties the set.
    Object* read = manager->ReadObject(two);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(manager->ReadObject(two), read); // pending: not read again
    EXPECT_TRUE(manager->IsInstanceIDLoadingOnThread(two));

    float out = 0.0f;
    LoadProgress progress(&out, 1.0f, 4.0f);
    const int32_t ids[] = {one, two, three, 0};
    manager->LoadObjectsThreaded(ids, 4, &progress);
    EXPECT_FLOAT_EQ(out, 1.0f);
    EXPECT_NE(manager->GetThreadLoadedObject(three), nullptr);
    EXPECT_TRUE(manager->IsInstanceIDLoadingOnThread(two)); // still pending
    EXPECT_FALSE(manager->IsObjectAvailable(manager->GetInstanceIDFromPathAndFileID(path, 99)));
    EXPECT_TRUE(manager->IsObjectAvailable(three));

    // On demand: registered, woken with mode 3, gone from the pending list.
    Object* integrated = Object::IDToPointer(three);
    ASSERT_NE(integrated, nullptr);
    EXPECT_EQ(GetAwakeLog().Take(), (std::vector<std::pair<int32_t, int32_t>>{{three, 3}}));
    EXPECT_EQ(manager->GetThreadLoadedObject(three), nullptr);
    IntegrateEverything();
    EXPECT_EQ(Object::IDToPointerNoLoad(two), read);
}

TEST_F(ThreadedLoadTest, BudgetedIntegration)
{
    WriteLevel({1, 2, 3, 4});
    EXPECT_EQ(manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr), 0);
    ASSERT_TRUE(manager->HasThreadLoadedObjects());

    // Not allowed: nothing happens.
    manager->IntegrateThreadedObjects(10.0f);
    EXPECT_TRUE(GetAwakeLog().Take().empty());

    std::atomic<bool> done{false};
    std::thread waiter([&] {
        manager->WaitUntilIntegrated();
        done = true;
    });
    while (!manager->IsIntegrationAllowed())
        std::this_thread::yield();
    // A budget of 0 integrates exactly one object per call. A call that meets the mutex held by
    // the waiting thread integrates nothing and is repeated.
    for (int object = 1; object <= 4; ++object)
    {
        size_t integrated = 0;
        for (int call = 0; call < 1000000 && integrated == 0; ++call)
        {
            manager->IntegrateThreadedObjects(0.0f);
            integrated = GetAwakeLog().Take().size();
        }
        EXPECT_EQ(integrated, 1u) << object;
    }
    EXPECT_FALSE(manager->HasThreadLoadedObjects());
    waiter.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(manager->IsIntegrationAllowed());
}

// Integration that stops before a class takes the pending objects in order up to the first of that
// class; the rest wait for a later integration, still in order.
TEST_F(ThreadedLoadTest, IntegrationStopsBeforeTheFirstObjectOfTheClassAskedFor)
{
    path = folder.Path("mixed");
    SerializedFileWriter writer;
    const int32_t classes[] = {kStoredThingClassID, kStoredThingClassID, kLabelledThingClassID, kStoredThingClassID};
    for (int32_t i = 0; i < (int32_t)std::size(classes); ++i)
    {
        Object* object = Object::Produce(classes[i], 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_TRUE(writer.AddObject(i + 1, classes[i], *object));
        DeleteObjectInternal(object);
    }
    ASSERT_TRUE(writer.WriteToFile(path));
    EXPECT_EQ(manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr), 0);
    std::thread waiter([this] { manager->WaitUntilIntegrated(); });
    while (!manager->IsIntegrationAllowed())
        std::this_thread::yield();
    auto liveCount = [&] {
        int live = 0;
        for (int32_t fileID = 1; fileID <= 4; ++fileID)
            live += Object::IDToPointerNoLoad(manager->GetInstanceIDFromPathAndFileID(path, fileID)) != nullptr;
        return live;
    };
    // The waiting thread holds the lock now and then: a call that meets it integrates nothing.
    for (int call = 0; call < 1000000 && liveCount() < 2; ++call)
        manager->IntegrateThreadedObjects(10.0f, kLabelledThingClassID);
    EXPECT_EQ(liveCount(), 2);
    EXPECT_EQ(Object::IDToPointerNoLoad(manager->GetInstanceIDFromPathAndFileID(path, 3)), nullptr);
    for (int call = 0; call < 100; ++call)
        manager->IntegrateThreadedObjects(10.0f, kLabelledThingClassID);
    EXPECT_EQ(liveCount(), 2);
    EXPECT_TRUE(manager->HasThreadLoadedObjects());
    while (manager->HasThreadLoadedObjects())
        manager->IntegrateThreadedObjects(10.0f);
    waiter.join();
    EXPECT_EQ(liveCount(), 4);
}

TEST_F(ThreadedLoadTest, ReadsFromALoadingThreadAreNeverWokenEarly)
{
    std::vector<int32_t> fileIDs;
    for (int32_t i = 1; i <= 24; ++i)
        fileIDs.push_back(i);
    WriteLevel(fileIDs);
    g_ReadDelayMicroseconds = 300;
    std::vector<int32_t> ids;
    for (int32_t f : fileIDs)
        ids.push_back(manager->GetInstanceIDFromPathAndFileID(path, f));

    std::thread loader([&] {
        manager->LoadObjectsThreaded(ids.data(), (int32_t)ids.size(), nullptr);
        manager->WaitUntilIntegrated();
    });
    // The main thread keeps integrating with no budget and asks for objects by ID meanwhile.
    size_t woken = 0;
    while (woken < ids.size())
    {
        manager->IntegrateThreadedObjects(0.0f);
        if (Object* object = Object::IDToPointerNoLoad(ids[ids.size() / 2]))
        {
            EXPECT_FALSE(static_cast<StoredThing*>(object)->wokenEarly);
        }
        woken = 0;
        for (int32_t id : ids)
            woken += Object::IDToPointerNoLoad(id) != nullptr;
        std::this_thread::yield();
    }
    loader.join();
    g_ReadDelayMicroseconds = 0;
    for (int32_t id : ids)
    {
        StoredThing* thing = static_cast<StoredThing*>(Object::IDToPointerNoLoad(id));
        ASSERT_NE(thing, nullptr);
        EXPECT_FALSE(thing->wokenEarly);
        EXPECT_TRUE(thing->IsPersistent());
    }
    EXPECT_EQ(GetAwakeLog().Take().size(), ids.size());
}

TEST_F(ThreadedLoadTest, ObjectBeingReadOnTheMainThreadIsNotHandedOutHalfRead)
{
    // The main thread's read registers the object before its fields are read. The read pauses in
    // the middle of the fields until the loading thread has its answer, or for at most the pause's
    // timeout: a loading thread that waits for the read does not answer before the read is over.
    WriteLevel({1, 2});
    const int32_t id = manager->GetInstanceIDFromPathAndFileID(path, 2);
    struct Seen
    {
        StoredThing* object = nullptr;
        bool readCompleted = false;
        int32_t value = 0;
    } seen;
    g_ReadPause.Arm();
    std::thread loader([&] {
        while (!g_ReadPause.HasBegun())
            std::this_thread::yield();
        seen.object = static_cast<StoredThing*>(Object::IDToPointerThreadSafe(id));
        if (seen.object != nullptr)
        {
            seen.readCompleted = seen.object->readCompleted;
            seen.value = seen.object->m_Value;
        }
        g_ReadPause.Release();
    });
    Object* read = Object::IDToPointer(id);
    loader.join();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(seen.object, read);
    EXPECT_TRUE(seen.readCompleted);
    EXPECT_EQ(seen.value, 20);
    EXPECT_EQ(GetAwakeLog().Take(), (std::vector<std::pair<int32_t, int32_t>>{{id, 1}}));

    // Objects that are not being read are answered at once, and IDs no file holds give null.
    EXPECT_EQ(Object::IDToPointerThreadSafe(id), read);
    std::thread other([&] {
        EXPECT_EQ(Object::IDToPointerThreadSafe(id), read);
        EXPECT_EQ(Object::IDToPointerThreadSafe(manager->GetInstanceIDFromPathAndFileID(path, 99)), nullptr);
    });
    other.join();
}

TEST_F(ThreadedLoadTest, ExtractionTakesOnlyCompletedEntries)
{
    WriteLevel({1, 2});
    const int32_t one = manager->GetInstanceIDFromPathAndFileID(path, 1);
    ThreadLoadedObject* unfinished = manager->AddThreadLoadedObject(one + 1000);
    manager->ReadObject(one);
    PostLoadAwakeQueue queue(kMemTempAlloc);
    manager->ExtractThreadLoadedObjects(queue);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_TRUE(manager->HasThreadLoadedObjects()); // the unfinished entry stays
    {
        // Integration stalls at an unfinished front entry; on demand it is refused.
        testing::internal::CaptureStdout();
        EXPECT_EQ(manager->IntegrateThreadedObject(one + 1000), nullptr);
        std::string text = testing::internal::GetCapturedStdout();
        EXPECT_NE(text.find("Activating object that has not been fully thread loaded."), std::string::npos);
    }
    manager->CompleteThreadLoadedObject(unfinished, nullptr, false);
    EXPECT_EQ(manager->IntegrateThreadedObject(one + 1000), nullptr); // no object: dropped
    EXPECT_FALSE(manager->HasThreadLoadedObjects());
    queue.RegisterObjects();
    manager->AwakeThreadedQueue(queue);
    EXPECT_EQ(GetAwakeLog().Take(), (std::vector<std::pair<int32_t, int32_t>>{{one, 3}}));
}

// Loaded objects get the loader's consistency check on the main thread: after the threaded step
// (when they were read on a loading thread) and before their post-load step; a batch has every
// object checked before any wakes. Objects woken as created are not checked.
TEST_F(ThreadedLoadTest, TheLoaderChecksConsistencyBeforeThePostLoadStep)
{
    using Log = std::vector<std::pair<int32_t, int32_t>>;
    WriteLevel({1, 2, 3});
    const int32_t one = manager->GetInstanceIDFromPathAndFileID(path, 1);
    const int32_t two = manager->GetInstanceIDFromPathAndFileID(path, 2);
    const int32_t three = manager->GetInstanceIDFromPathAndFileID(path, 3);

    // On the main thread.
    ASSERT_NE(Object::IDToPointer(one), nullptr);
    EXPECT_EQ(GetLifecycleLog().Take(), (Log{{one, kLifecycleCheck}, {one, 1}}));

    // On a loading thread, integrated on demand.
    manager->LoadObjectsThreaded(&two, 1, nullptr);
    EXPECT_TRUE(GetLifecycleLog().Take().empty()); // nothing runs on the loading thread
    StoredThing* second = static_cast<StoredThing*>(Object::IDToPointer(two));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLifecycleLog().Take(), (Log{{two, kLifecycleCheck}, {two, 3}}));
    EXPECT_EQ(second->threadedPostLoadsAtCheck, 1);

    // A batch from a whole file: every check, then every post-load step.
    const std::string other = folder.Path("level1");
    ASSERT_TRUE(WriteThingFile(other, {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}}, {}));
    ASSERT_EQ(manager->LoadFileCompletelyThreaded(other, nullptr, nullptr, -1, false, nullptr), 0);
    PostLoadAwakeQueue queue(kMemTempAlloc);
    manager->ExtractThreadLoadedObjects(queue);
    ASSERT_EQ(queue.Size(), 3u);
    queue.RegisterObjects();
    queue.AwakeAll(kPostLoadThreadedIntegration);
    const Log batch = GetLifecycleLog().Take();
    ASSERT_EQ(batch.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(batch[i].second, kLifecycleCheck) << i;
        EXPECT_EQ(batch[i + 3].second, 3) << i;
        StoredThing* thing = static_cast<StoredThing*>(Object::IDToPointerNoLoad(batch[i].first));
        ASSERT_NE(thing, nullptr);
        EXPECT_EQ(thing->threadedPostLoadsAtCheck, 1);
    }
    // Waking the batch again (a list woken twice) checks nothing twice.
    queue.AwakeAll(kPostLoadThreadedIntegration);
    for (const auto& entry : GetLifecycleLog().Take())
        EXPECT_NE(entry.second, kLifecycleCheck);

    // Created objects are woken without the check.
    Object* made = Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault);
    PostLoadAwakeQueue created(kMemTempAlloc);
    created.Add(*made);
    created.AwakeAll(kPostLoadCreated);
    EXPECT_EQ(GetLifecycleLog().Take(), (Log{{made->GetInstanceID(), kPostLoadCreated}}));
    EXPECT_NE(Object::IDToPointer(three), nullptr);
    GetLifecycleLog().Take();
}
