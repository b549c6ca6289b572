// The preload queue: operations performed on the "KavraPreload" thread by priority, finished on the
// main thread frame by frame, held by scene activation, cancelled at quit; level loads read through
// files written by the data writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Serialization/AssetFiles/AssetFileTestSupport.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Support/LogCapture.h"

using namespace AssetFileTest;

namespace
{
// What ran where, in order, from both threads.
struct Journal
{
    // Guards events, since operations report from the preload thread while the test reads on the
    // main thread.
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    // Hands over what was gathered since the last call and leaves the journal empty, so a test can
    // check one phase at a time.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// Raised by the constructor and lowered by the destructor of ProbeOperation. A test reads it to
// see whether a released operation still exists, and the fixture expects 0 once the manager is
// shut down.
std::atomic<int> s_LiveProbes{0};

// An operation that only reports: performed on the thread, optionally finished on the main thread
// (then held at 0.9 like a level until its activation allows).
class ProbeOperation : public PreloadOperation
{
public:
    // The journal is kept by reference, so it has to outlive the operation, including one that
    // only the queue still holds. mainThreadFinish selects whether the work ends on the preload
    // thread or needs FinishOnMainThread(); makesMainThreadWait marks the operation as
    // synchronous.
    ProbeOperation(Journal& journal, const char* name, int32_t priority = 0, bool mainThreadFinish = false,
                   bool makesMainThreadWait = false)
        : m_Journal(journal), m_Name(name), m_MainThreadFinish(mainThreadFinish), m_Waits(makesMainThreadWait)
    {
        SetPriority(priority);
        s_LiveProbes.fetch_add(1);
    }
    ~ProbeOperation() override { s_LiveProbes.fetch_sub(1); }

    void RunOnPreloadThread() override
    {
        m_Journal.Add("run " + m_Name);
        // Only progress is set here, so IsDone() stays false until FinishOnMainThread() calls
        // Complete(). Without a main-thread part the operation is completed right here on the
        // preload thread.
        if (m_MainThreadFinish)
            SetProgress(0.9f);
        else
            Complete(1.0f);
    }
    void FinishOnMainThread() override
    {
        m_Journal.Add("finish " + m_Name);
        Complete(1.0f);
    }
    bool WantsMainThreadFinish() const override { return m_MainThreadFinish; }
    bool MakesMainThreadWait() const override { return m_Waits; }
    bool GetAllowSceneActivation() const override { return m_Allow.load(); }
    void SetAllowSceneActivation(bool allow) override { m_Allow.store(allow); }

private:
    Journal& m_Journal;
    std::string m_Name;
    bool m_MainThreadFinish;
    bool m_Waits;
    // Atomic, so that a test can change it while the operation is already in the hands of the
    // manager.
    std::atomic<bool> m_Allow{true};
};

// Calls and cleanups are counted apart, because a cleanup is due even when the callback itself is
// not made. The log is passed as raw user data and must outlive the operation that holds it.
struct CallbackLog
{
    int calls = 0;
    int cleanups = 0;
    Object* object = nullptr;
};

void RecordCompletion(Object* object, void* userData)
{
    CallbackLog& log = *static_cast<CallbackLog*>(userData);
    ++log.calls;
    log.object = object;
}

void RecordCleanup(void* userData)
{
    ++static_cast<CallbackLog*>(userData)->cleanups;
}

// Steps frames until the condition holds (or a generous limit passes).
template<class Condition>
bool StepUntil(PreloadManager& preload, Condition condition)
{
    // The limit makes a condition that never comes true fail its test instead of hanging it. The
    // condition is checked before stepping, so one that already holds runs no frame.
    for (int frame = 0; frame < 20000; ++frame)
    {
        if (condition())
            return true;
        preload.RunFrameStep();
        Thread::Sleep(0.0005);
    }
    return condition();
}

class PreloadTest : public ManagerFixture
{
protected:
    PreloadTest()
    {
        // Classes registered after the environment's start-up join the derived-class table too.
        PreloadData::RegisterClass();
        Object::BuildClassBitSets();
    }
    ~PreloadTest() override
    {
        // Comes first, while the journal and the test objects still exist, because operations left
        // in the queue refer to them.
        ShutdownPreloadManager();
        // The fixture deletes its own test objects; these go too, before the next manager hands
        // out the same instance IDs.
        for (int32_t classID : {(int32_t)ClassID_PreloadData, (int32_t)ClassID_BuildSettings})
        {
            // The objects are collected before any is deleted, so the search is not running while
            // the set of objects changes.
            dynamic_array<Object*> objects;
            Object::FindObjectsOfType(classID, &objects, false);
            for (Object* object : objects)
                DeleteObjectInternal(object);
        }
        // With the manager gone the queue holds no references, so a count above 0 means that a
        // test did not release its own.
        EXPECT_EQ(s_LiveProbes.load(), 0);
    }

    PreloadManager& preload = GetPreloadManager();
    Journal journal;
};
} // namespace

TEST(PreloadManager, IntegrationBudgetByPriority)
{
    struct Case { int32_t priority; float budget; };
    // Priorities 0, 2 and 4 have budgets of their own. 1 and 3 share 0.004 with values outside the
    // range, such as -1 and 7.
    const Case cases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.01f}, {3, 0.004f}, {4, 0.05f}, {-1, 0.004f}, {7, 0.004f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PreloadManager::GetIntegrationTimeBudget(c.priority), c.budget) << c.priority;
}

TEST_F(PreloadTest, BackgroundLoadingPriorityStartsAtNormalAndReachesTheRunningThread)
{
    EXPECT_EQ(preload.GetBackgroundLoadingPriority(), 2);
    // The first change is made before anything is queued, the second after an operation has been
    // performed, so the value is set both ahead of the thread's work and behind it.
    preload.SetBackgroundLoadingPriority(4);
    ProbeOperation* operation = new ProbeOperation(journal, "a");
    preload.QueueOperation(operation);
    preload.FinishAllOperations();
    EXPECT_EQ(preload.GetBackgroundLoadingPriority(), 4);
    preload.SetBackgroundLoadingPriority(0);
    EXPECT_EQ(preload.GetBackgroundLoadingPriority(), 0);
    operation->Release();
}

TEST_F(PreloadTest, HighestPriorityRunsFirstAndTiesKeepQueueOrder)
{
    // Everything is queued before the thread starts, so the pick sees the whole queue.
    struct Entry { const char* name; int32_t priority; };
    // The digit in each name is its priority. The two 4s run first in queue order, b4 then d4,
    // followed by e2, and then the two 0s, a0 before c0.
    const Entry entries[] = {{"a0", 0}, {"b4", 4}, {"c0", 0}, {"d4", 4}, {"e2", 2}};
    std::vector<ProbeOperation*> operations;
    for (const Entry& entry : entries)
    {
        operations.push_back(new ProbeOperation(journal, entry.name, entry.priority));
        preload.QueueOperation(operations.back());
    }
    EXPECT_EQ(preload.GetPendingCount(), 5u);
    preload.FinishAllOperations();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"run b4", "run d4", "run e2", "run a0", "run c0"}));
    for (ProbeOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
        // Drops the reference the test got from the constructor; the queue took and dropped one of
        // its own.
        operation->Release();
    }
}

TEST_F(PreloadTest, AnOperationThatMakesTheMainThreadWaitFinishesTheWholeQueueInOneFrame)
{
    // Only the last operation makes the main thread wait, yet both operations ahead of it must be
    // finished in the same frame, since they come first in the queue.
    ProbeOperation* earlier = new ProbeOperation(journal, "earlier", 0, true);
    ProbeOperation* other = new ProbeOperation(journal, "other");
    ProbeOperation* synchronous = new ProbeOperation(journal, "sync", 0, true, true);
    for (ProbeOperation* operation : {earlier, other, synchronous})
        preload.QueueOperation(operation);
    preload.RunFrameStep();
    for (ProbeOperation* operation : {earlier, other, synchronous})
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    EXPECT_FALSE(preload.HasPendingWork());
    // "finish earlier" stands before "run other": the thread does not start the next operation
    // until the main thread has finished the one that waits for it.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"run earlier", "finish earlier", "run other", "run sync",
                                                        "finish sync"}));
}

TEST_F(PreloadTest, HeldActivationStopsAtNinetyPercentAndBlocksLaterOperations)
{
    ProbeOperation* held = new ProbeOperation(journal, "held", 0, true);
    held->SetAllowSceneActivation(false);
    ProbeOperation* later = new ProbeOperation(journal, "later", 4);
    preload.QueueOperation(held);
    EXPECT_TRUE(StepUntil(preload, [&] { return preload.GetOperationAwaitingIntegration() == held; }));
    // Queued only after held has been performed. Its priority of 4 does not help it, because an
    // operation waiting for integration blocks the queue whatever the priorities behind it.
    preload.QueueOperation(later);
    for (int frame = 0; frame < 50; ++frame)
    {
        preload.RunFrameStep();
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(held->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FALSE(later->IsDone());
    EXPECT_TRUE(preload.HasPendingWork());
    // "run later" is absent, which shows that the later operation was not even started, not merely
    // left unfinished.
    EXPECT_EQ(journal.Take(), std::vector<std::string>{"run held"});

    held->SetAllowSceneActivation(true);
    EXPECT_TRUE(StepUntil(preload, [&] { return later->IsDone(); }));
    EXPECT_TRUE(held->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 1.0f);
    // Allowing activation is enough: the next steps finish the held operation first and only then
    // run the one behind it.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"finish held", "run later"}));
    held->Release();
    later->Release();
}

TEST_F(PreloadTest, FinishAllOperationsReturnsWhenActivationIsHeld)
{
    // One operation before the held one and one after it, to show where the call stops: the first
    // is completed, the last is not started.
    ProbeOperation* before = new ProbeOperation(journal, "before", 0, true);
    ProbeOperation* held = new ProbeOperation(journal, "held", 0, true);
    held->SetAllowSceneActivation(false);
    ProbeOperation* after = new ProbeOperation(journal, "after");
    for (ProbeOperation* operation : {before, held, after})
        preload.QueueOperation(operation);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Waiting for the held operation here would never end, because only this same thread could
        // allow its activation. The call reports the hold once and returns with work still
        // pending.
        preload.FinishAllOperations();
        EXPECT_EQ(log.Count("scene activation is held"), 1);
        // A synchronous frame step behind it neither hangs nor repeats the report.
        ProbeOperation* synchronous = new ProbeOperation(journal, "sync", 0, false, true);
        preload.QueueOperation(synchronous);
        preload.RunFrameStep();
        preload.RunFrameStep();
        EXPECT_EQ(log.Count("scene activation is held"), 1);
        EXPECT_FALSE(synchronous->IsDone());
        // The queue still has its own reference, so the operation stays alive after this and runs
        // later; "run sync" in the journal below comes from it.
        synchronous->Release();
    }
    EXPECT_TRUE(before->IsDone());
    EXPECT_FALSE(held->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FALSE(after->IsDone());
    EXPECT_TRUE(preload.HasPendingWork());

    held->SetAllowSceneActivation(true);
    preload.FinishAllOperations();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(after->IsDone());
    EXPECT_FALSE(preload.HasPendingWork());
    // Activation has been allowed by now. "sync" was queued last with an equal priority, so it
    // runs after "after", and it has no finish entry because it was made without a main-thread
    // part.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"run before", "finish before", "run held", "finish held",
                                                        "run after", "run sync"}));
    for (ProbeOperation* operation : {before, held, after})
        operation->Release();
}

TEST_F(PreloadTest, PendingWorkLastsFromQueueingUntilIntegrationHasFinished)
{
    EXPECT_FALSE(preload.HasPendingWork());
    ProbeOperation* operation = new ProbeOperation(journal, "level", 0, true);
    operation->SetAllowSceneActivation(false);
    preload.QueueOperation(operation);
    // Queued, thread not started yet.
    EXPECT_FALSE(preload.IsThreadRunning());
    // Queueing alone does not start the thread, yet the work must count as pending from this
    // moment, or a caller could take the load for finished before it began.
    EXPECT_TRUE(preload.HasPendingWork());
    // Performed, waiting for the main thread.
    EXPECT_TRUE(StepUntil(preload, [&] { return preload.GetOperationAwaitingIntegration() == operation; }));
    EXPECT_TRUE(preload.HasPendingWork());
    operation->SetAllowSceneActivation(true);
    // Steps until nothing is pending and then checks that the operation is done, so pending work
    // may not end before integration has.
    EXPECT_TRUE(StepUntil(preload, [&] { return !preload.HasPendingWork(); }));
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

TEST_F(PreloadTest, AnOperationReleasedByItsScriptLivesUntilTheQueueLetsGo)
{
    ProbeOperation* operation = new ProbeOperation(journal, "dropped", 0, true);
    CallbackLog log;
    Object* waiter = Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(waiter, nullptr);
    // The callback is made only for an object that is still alive, so the waiter must be findable
    // by its instance ID before the test can expect a call.
    ASSERT_EQ(Object::IDToPointer(waiter->GetInstanceID()), waiter);
    operation->SetCompletionCallback(&RecordCompletion, waiter, &log, &RecordCleanup);
    preload.QueueOperation(operation);
    // One reference belongs to the creator and one to the queue. After the release below the
    // queue's reference alone keeps the operation alive.
    EXPECT_EQ(operation->GetRetainCount(), 2);
    operation->Release();
    EXPECT_EQ(s_LiveProbes.load(), 1);
    preload.FinishAllOperations();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.object, waiter);
    EXPECT_EQ(log.cleanups, 1);
    // The queue lets go after the completion callback and its cleanup, and with that the operation
    // is destroyed. The pointer must not be used past this point.
    EXPECT_EQ(s_LiveProbes.load(), 0);
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"run dropped", "finish dropped"}));
}

TEST(AsyncOperationCallback, CallbackNeedsALiveObjectAndCleanupAlwaysRuns)
{
    struct Case
    {
        const char* name;
        bool withObject;
        bool destroyObject;
        bool cancel;
        int calls;
    };
    // The last column is the number of calls expected. The number of cleanups is not listed,
    // because it is 1 in every row.
    const Case cases[] = {
        {"live object", true, false, false, 1},
        {"object destroyed while waiting", true, true, false, 0},
        {"no object", false, false, false, 0},
        {"cancelled", true, false, true, 0},
    };
    Journal journal;
    for (const Case& c : cases)
    {
        ProbeOperation* operation = new ProbeOperation(journal, c.name);
        CallbackLog log;
        Object* object = c.withObject ? Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault)
                                      : nullptr;
        operation->SetCompletionCallback(&RecordCompletion, object, &log, &RecordCleanup);
        EXPECT_TRUE(operation->HasCompletionCallback());
        if (c.destroyObject)
        {
            DeleteObjectInternal(object);
            // Cleared so that the object is not deleted a second time at the end of the loop.
            object = nullptr;
        }
        if (c.cancel)
            operation->CancelCompletionCallback();
        else
            operation->InvokeCompletionCallback();
        // Both ways, invoking and cancelling, take the callback off the operation, and this is
        // what makes the repeated calls below do nothing.
        EXPECT_FALSE(operation->HasCompletionCallback()) << c.name;
        EXPECT_EQ(log.calls, c.calls) << c.name;
        EXPECT_EQ(log.cleanups, 1) << c.name;
        // Once only.
        operation->InvokeCompletionCallback();
        operation->CancelCompletionCallback();
        EXPECT_EQ(log.cleanups, 1) << c.name;
        if (object != nullptr)
            DeleteObjectInternal(object);
        operation->Release();
    }
    // A callback that never ran is cleaned up with its operation.
    ProbeOperation* operation = new ProbeOperation(journal, "never");
    CallbackLog log;
    // Neither invoked nor cancelled: the release destroys the operation, and its destruction has
    // to run the cleanup. The log is therefore still in scope at that point.
    operation->SetCompletionCallback(&RecordCompletion, nullptr, &log, &RecordCleanup);
    operation->Release();
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(log.cleanups, 1);
    EXPECT_EQ(s_LiveProbes.load(), 0);
}

TEST_F(PreloadTest, AtQuitPendingOperationsNeverRunButTheirCleanupIsCalled)
{
    ProbeOperation* held = new ProbeOperation(journal, "held", 0, true);
    held->SetAllowSceneActivation(false);
    preload.QueueOperation(held);
    // With held waiting for integration, the two operations queued next cannot start, so they are
    // certain to be pending when the thread is stopped.
    EXPECT_TRUE(StepUntil(preload, [&] { return preload.GetOperationAwaitingIntegration() == held; }));

    CallbackLog logs[2];
    const char* names[2] = {"pending1", "pending2"};
    for (int i = 0; i < 2; ++i)
    {
        ProbeOperation* pending = new ProbeOperation(journal, names[i], 4);
        // Without an object the callback would not be made in any case. That the operations never
        // run is shown by the journal, which has no entry for them.
        pending->SetCompletionCallback(&RecordCompletion, nullptr, &logs[i], &RecordCleanup);
        preload.QueueOperation(pending);
        // Leaves the queue as the sole owner, so stopping must drop these references for the
        // cleanups to run and the live count to reach 0.
        pending->Release();
    }
    // Stopping overrides the hold: the operation already performed is finished although its
    // activation was never allowed, while those not yet started are dropped.
    preload.StopThread();
    EXPECT_FALSE(preload.IsThreadRunning());
    // The held operation is integrated anyway; the others never run.
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"run held", "finish held"}));
    for (const CallbackLog& log : logs)
    {
        EXPECT_EQ(log.calls, 0);
        EXPECT_EQ(log.cleanups, 1);
    }
    EXPECT_FALSE(preload.HasPendingWork());
    held->Release();
    EXPECT_EQ(s_LiveProbes.load(), 0);

    // The queue serves again after a stop.
    ProbeOperation* again = new ProbeOperation(journal, "again");
    preload.QueueOperation(again);
    preload.FinishAllOperations();
    EXPECT_TRUE(again->IsDone());
    again->Release();
}

TEST_F(PreloadTest, ObjectAndFileLoadsFinishThroughFrames)
{
    const std::string level = folder.Path("level1");
    std::vector<ThingSpec> things;
    // The fields are path ID, value, and then the file and path of the object referred to. Each of
    // the 40 things refers to object 1 of its own file, the first one to itself.
    for (int32_t i = 1; i <= 40; ++i)
        things.push_back({i, i, 0, 1});
    ASSERT_TRUE(WriteThingFile(level, things, {}));
    const std::string shared = folder.Path("shared.assets");
    ASSERT_TRUE(WriteThingFile(shared, {{3, 33, 0, 0}, {4, 44, 0, 3}}, {}));
    manager->RaisePersistentIDFloor();
    // Obtains the instance ID for object 4 of the shared file, which the object load below takes
    // as its request.
    const int32_t shared4 = manager->GetInstanceIDFromPathAndFileID(shared, 4);

    LoadFileOperation* levelLoad = new LoadFileOperation(level, true);
    LoadObjectsOperation* objectLoad = new LoadObjectsOperation({shared4});
    preload.QueueOperation(levelLoad);
    preload.QueueOperation(objectLoad);
    EXPECT_TRUE(StepUntil(preload, [&] { return objectLoad->IsDone(); }));
    // Only the object load was waited for. The level load was queued ahead of it, so it has to be
    // done as well.
    ASSERT_TRUE(levelLoad->IsDone());
    EXPECT_EQ(levelLoad->GetResult(), 0);
    EXPECT_FLOAT_EQ(levelLoad->GetProgress(), 1.0f);
    EXPECT_FALSE(preload.HasPendingWork());
    levelLoad->Release();
    objectLoad->Release();

    const std::vector<std::pair<int32_t, int32_t>> log = GetAwakeLog().Take();
    // 40 things from the level file and object 4 from the shared file. Object 3, which object 4
    // refers to, was not asked for and has no entry.
    EXPECT_EQ(log.size(), 41u);
    for (const std::pair<int32_t, int32_t>& entry : log)
    {
        EXPECT_EQ(entry.second, 3);
        // The look-up that does not load is used on purpose: a look-up that loads could bring the
        // object in and hide that the operation had not.
        StoredThing* thing = static_cast<StoredThing*>(Object::IDToPointerNoLoad(entry.first));
        ASSERT_NE(thing, nullptr);
        EXPECT_FALSE(thing->wokenEarly);
    }
    StoredThing* four = static_cast<StoredThing*>(Object::IDToPointerNoLoad(shared4));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->m_Value, 44);
    EXPECT_TRUE(four->IsPersistent());

    // A file that does not open finishes with result 1.
    LoadFileOperation* missing = new LoadFileOperation(folder.Path("missing"), true);
    preload.QueueOperation(missing);
    preload.FinishAllOperations();
    // A failed load still completes, so it cannot hold up the queue; the failure shows in the
    // result, 1 instead of 0.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->GetResult(), 1);
    missing->Release();
}

namespace
{
// A shared-assets file: its PreloadData at file ID 1 names the given (file ID, path ID) references,
// then StoredThings.
bool WriteSharedAssets(const std::string& path, const std::vector<std::pair<int32_t, int32_t>>& preload,
                       const std::vector<ThingSpec>& things, const std::vector<std::string>& externals)
{
    SerializedFileWriter writer;
    // The order matters: the first external becomes file ID 1, the next 2, and so on, while file
    // ID 0 means the file being written.
    for (const std::string& external : externals)
    {
        FileIdentifier identifier;
        identifier.pathName = external;
        writer.AddExternal(identifier);
    }
    PreloadData* data =
        static_cast<PreloadData*>(Object::Produce(ClassID_PreloadData, 0, kMemBaseObject, kCreateObjectDefault));
    // The list stores references by instance ID, but the objects it names need not exist while the
    // file is written. Each gets a made-up ID that the writer maps to a file and path: {1, 7} is
    // mapped from 3000002 and {0, 2} from 3000004.
    int32_t fakeID = 3000000;
    for (const std::pair<int32_t, int32_t>& reference : preload)
    {
        fakeID += 2;
        writer.MapReference(fakeID, reference.first, reference.second);
        data->m_Assets.push_back(PPtr<Object>(fakeID));
    }
    const bool added = writer.AddObject(1, ClassID_PreloadData, *data);
    // Deleted before the result is looked at, so the early return does not leave the object
    // behind. The things below are handled in the same way.
    DeleteObjectInternal(data);
    if (!added)
        return false;
    // Only the path ID and the value of each spec are used here; the reference fields are ignored.
    for (const ThingSpec& spec : things)
    {
        StoredThing* thing = static_cast<StoredThing*>(
            Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault));
        thing->m_Value = spec.value;
        const bool ok = writer.AddObject(spec.pathID, kStoredThingClassID, *thing);
        DeleteObjectInternal(thing);
        if (!ok)
            return false;
    }
    return writer.WriteToFile(path);
}

// Returns null both when the object is not in memory and when it is of another class. It never
// loads, so it can be used to check what a load has brought in so far.
StoredThing* LiveThingAt(PlayerAssetFileManager& manager, const std::string& path, int32_t fileID)
{
    Object* object = Object::IDToPointerNoLoad(manager.GetInstanceIDFromPathAndFileID(path, fileID));
    return object != nullptr && object->GetClassID() == kStoredThingClassID ? static_cast<StoredThing*>(object)
                                                                            : nullptr;
}
} // namespace

TEST_F(PreloadTest, LevelLoadReadsThePreloadListSharedAssetsAndLevelAndHoldsForActivation)
{
    const std::string extra = folder.Path("extra.assets");
    ASSERT_TRUE(WriteThingFile(extra, {{7, 77, 0, 0}, {8, 88, 0, 0}}, {}));
    const std::string shared = folder.Path("sharedassets1.assets");
    // The PreloadData names extra's object 7 (through external 1) and the shared file's own object 2.
    ASSERT_TRUE(WriteSharedAssets(shared, {{1, 7}, {0, 2}}, {{2, 22, 0, 0}, {3, 33, 0, 0}}, {extra}));
    const std::string level = folder.Path("level1");
    std::vector<ThingSpec> things;
    // Values run from 101 to 130 and each thing refers to the one before it. The first has no
    // reference, so the chain ends there.
    for (int32_t i = 1; i <= 30; ++i)
        things.push_back({i, 100 + i, 0, i > 1 ? i - 1 : 0});
    ASSERT_TRUE(WriteThingFile(level, things, {}));
    manager->RaisePersistentIDFloor();

    // The last argument chooses between a background and a synchronous load. With false the main
    // thread does not wait, so the level can be held and looked at half way.
    LevelLoadOperation* operation = LoadLevelAsync(level, shared, 1, kLoadLevelAdditive, false);
    EXPECT_TRUE(operation->WantsMainThreadFinish());
    EXPECT_FALSE(operation->MakesMainThreadWait());
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(StepUntil(preload, [&] { return preload.GetOperationAwaitingIntegration() == operation; }));
    // Read and waiting: the preload list and the shared assets are live, the level is not.
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetPreloadList().size(), 2u);
    StoredThing* preloaded = LiveThingAt(*manager, extra, 7);
    ASSERT_NE(preloaded, nullptr);
    EXPECT_EQ(preloaded->m_Value, 77);
    // Object 8 is in the same file as the preloaded object 7 but not on the list, so it must not
    // come in with it.
    EXPECT_EQ(LiveThingAt(*manager, extra, 8), nullptr);
    ASSERT_NE(LiveThingAt(*manager, shared, 2), nullptr);
    // Object 3 is not on the preload list either, but it is in the level's own shared assets file,
    // which is read whole.
    ASSERT_NE(LiveThingAt(*manager, shared, 3), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLoad(manager->GetInstanceIDFromPathAndFileID(shared, 1))->GetClassID(),
              ClassID_PreloadData);
    // Throws away the entries of the preloaded and shared things, so that whatever is logged from
    // here on belongs to the level.
    GetAwakeLog().Take();
    for (int frame = 0; frame < 20; ++frame)
        preload.RunFrameStep();
    EXPECT_TRUE(GetAwakeLog().Take().empty());
    EXPECT_FALSE(operation->IsDone());
    // The level's objects are read, and already unmapped from their file on the loading thread,
    // yet none can be found before the frame that completes the level: only the preloaded and
    // shared things are.
    EXPECT_EQ(Object::FindObjectsOfType(kStoredThingClassID, nullptr, false), 3);

    // Activation lets the main thread complete the level: every object registered and woken once,
    // references resolved.
    operation->SetAllowSceneActivation(true);
    EXPECT_TRUE(StepUntil(preload, [&] { return operation->IsDone(); }));
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(operation->Succeeded());
    EXPECT_TRUE(operation->GetPreloadList().empty());
    const std::vector<std::pair<int32_t, int32_t>> woken = GetAwakeLog().Take();
    // Exactly the 30 level things: the three loaded earlier are not woken again when the level
    // completes.
    EXPECT_EQ(woken.size(), 30u);
    int32_t found = 0;
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(kStoredThingClassID, &objects, false);
    for (Object* object : objects)
    {
        StoredThing& thing = *static_cast<StoredThing*>(object);
        // The level's objects are the scene now; the shared assets stay stored.
        EXPECT_EQ(thing.IsPersistent(), thing.m_Value <= 100) << thing.m_Value;
        // Skips the preloaded and shared things, whose values are 22, 33 and 77. Only level things
        // have values above 100.
        if (thing.m_Value <= 100)
            continue;
        ++found;
        EXPECT_FALSE(thing.wokenEarly);
        // Thing 101 is the start of the chain and has no reference to check.
        if (thing.m_Value > 101)
        {
            StoredThing* other = thing.m_Other;
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->m_Value, thing.m_Value - 1);
        }
    }
    EXPECT_EQ(found, 30);
    operation->Release();
}

// The frame limiter's wait before a frame that finishes a load serves the loading thread: the shared
// assets it asks to have integrated become live during the wait and the level is read meanwhile, but
// nothing of the level is live before the frame step completes it. Each wait lasts its seconds.
TEST_F(PreloadTest, TheLimiterWaitBeforeASynchronousLoadLetsTheLoadingThreadReadTheLevel)
{
    const std::string shared = folder.Path("sharedassets1.assets");
    ASSERT_TRUE(WriteSharedAssets(shared, {{0, 2}}, {{2, 22, 0, 0}, {3, 33, 0, 0}}, {}));
    const std::string level = folder.Path("level1");
    std::vector<ThingSpec> things;
    for (int32_t i = 1; i <= 30; ++i)
        things.push_back({i, 100 + i, 0, i > 1 ? i - 1 : 0});
    ASSERT_TRUE(WriteThingFile(level, things, {}));
    manager->RaisePersistentIDFloor();

    EXPECT_FALSE(preload.MustFinishAtNextStep());
    const auto started = std::chrono::steady_clock::now();
    // Nothing is queued yet, so this checks that the wait lasts its full time even when there is
    // no load to serve.
    preload.WaitServingLoads(0.02);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.02);

    LevelLoadOperation* operation = LoadLevelAsync(level, shared, 1, kLoadLevelAdditive, true);
    // True from the moment the synchronous load is queued, before any of it has been performed.
    EXPECT_TRUE(preload.MustFinishAtNextStep());
    // Each round serves the loading thread for a short time and stops as soon as the level has
    // been read. The count of 500 bounds the loop, and the ASSERT after it tells the two ways out
    // apart.
    for (int wait = 0; wait < 500 && preload.GetOperationAwaitingIntegration() != operation; ++wait)
        preload.WaitServingLoads(0.01);
    ASSERT_EQ(preload.GetOperationAwaitingIntegration(), operation);
    // Waiting must not complete the level, even though it has been read and only the main-thread
    // part is left.
    EXPECT_FALSE(operation->IsDone());
    ASSERT_NE(LiveThingAt(*manager, shared, 2), nullptr);
    ASSERT_NE(LiveThingAt(*manager, shared, 3), nullptr);
    // Just the shared things 2 and 3. The 30 level things are read by now but cannot be found yet.
    EXPECT_EQ(Object::FindObjectsOfType(kStoredThingClassID, nullptr, false), 2);
    GetAwakeLog().Take();

    // The frame step completes it as before: every level object woken once, references resolved.
    preload.RunFrameStep();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(operation->Succeeded());
    EXPECT_FALSE(preload.MustFinishAtNextStep());
    EXPECT_EQ(GetAwakeLog().Take().size(), 30u);
    // The level's objects are the scene now, unmapped from their file: found by value.
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(kStoredThingClassID, &objects, false);
    EXPECT_EQ(objects.size(), 32u);
    for (Object* object : objects)
    {
        StoredThing& thing = *static_cast<StoredThing*>(object);
        EXPECT_FALSE(thing.wokenEarly);
        // The shared things, 22 and 33, and the first level thing, 101, have no reference to
        // follow.
        if (thing.m_Value <= 101)
            continue;
        StoredThing* other = thing.m_Other;
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->m_Value, thing.m_Value - 1);
    }
    operation->Release();
}

namespace
{
// Which level thing (by value) destroys which, and in which step (kLifecycleCheck or a post-load mode).
struct Destruction
{
    int32_t destroyer;
    int32_t step;
    int32_t victim;
};
// Read by DestroyOnStep(), which is a plain function and cannot be handed the case at hand, so the
// test sets this before each load.
std::vector<Destruction> s_Destructions;
// Every step a level thing took: its value and the step.
std::vector<std::pair<int32_t, int32_t>> s_Steps;

void DestroyOnStep(int32_t instanceID, int32_t mode)
{
    Object* object = Object::IDToPointerNoLoad(instanceID);
    if (object == nullptr || object->GetClassID() != kStoredThingClassID)
        return;
    // Copied before anything is deleted, because an object may be its own victim and must not be
    // read after that.
    const int32_t value = static_cast<StoredThing*>(object)->m_Value;
    s_Steps.emplace_back(value, mode);
    for (const Destruction& destruction : s_Destructions)
    {
        if (destruction.destroyer != value || destruction.step != mode)
            continue;
        // Victims are looked up by value among the things alive now, so one that is already gone
        // is simply not found.
        dynamic_array<Object*> things;
        Object::FindObjectsOfType(kStoredThingClassID, &things, false);
        for (Object* thing : things)
            if (static_cast<StoredThing*>(thing)->m_Value == destruction.victim)
                DeleteObjectInternal(thing);
    }
}
} // namespace

TEST_F(PreloadTest, ALevelWhoseObjectsDestroyEachOtherWhileWakingSkipsTheDestroyedOnes)
{
    // Each case: objects of the level destroy later ones (in their consistency check or their
    // post-load step); the destroyed ones take no later step, every other object takes each once.
    struct Case
    {
        const char* name;
        std::vector<Destruction> destructions;
        std::vector<int32_t> neverChecked;
        std::vector<int32_t> neverWoken;
    };
    // Short name for the table below. In each destruction the numbers are the destroyer's value,
    // its step and the victim's value.
    const int32_t kThreaded = kPostLoadThreadedIntegration;
    // Every check runs before the first post-load step. So 120, destroyed in the check of 103,
    // takes neither step, while 110 and 125, destroyed in post-load steps, had already been
    // checked. Thing 102 destroys itself in its check and is not woken. Thing 101 had taken both
    // steps before 104 destroyed it, so it is in neither list.
    const Case cases[] = {
        {"none", {}, {}, {}},
        {"in a check", {{103, kLifecycleCheck, 120}}, {120}, {120}},
        {"in a post-load", {{105, kThreaded, 110}, {111, kThreaded, 125}}, {}, {110, 125}},
        {"itself and others", {{102, kLifecycleCheck, 102}, {104, kThreaded, 101}}, {}, {102}},
    };
    int levelNumber = 0;
    for (const Case& c : cases)
    {
        const std::string level = folder.Path("destroying" + std::to_string(levelNumber++));
        std::vector<ThingSpec> things;
        for (int32_t i = 1; i <= 30; ++i)
            things.push_back({i, 100 + i, 0, i > 1 ? i - 1 : 0});
        ASSERT_TRUE(WriteThingFile(level, things, {}));
        manager->RaisePersistentIDFloor();
        GetLifecycleLog().Take();
        GetAwakeLog().Take();
        s_Steps.clear();
        s_Destructions = c.destructions;
        // Set only after the logs are emptied and the destructions are in place, since the hook
        // may act from the first object on.
        GetLifecycleLog().onAdd = &DestroyOnStep;
        LevelLoadOperation* operation = LoadLevelAsync(level, std::string(), 3, kLoadLevelAdditive, false);
        EXPECT_TRUE(StepUntil(preload, [&] { return operation->IsDone(); })) << c.name;
        // Removed before the results are examined, so that s_Steps holds the steps of this load
        // and nothing else.
        GetLifecycleLog().onAdd = nullptr;
        EXPECT_TRUE(operation->Succeeded()) << c.name;
        operation->Release();

        std::set<int32_t> victims;
        for (const Destruction& destruction : c.destructions)
            victims.insert(destruction.victim);
        dynamic_array<Object*> live;
        Object::FindObjectsOfType(kStoredThingClassID, &live, false);
        // A multiset keeps duplicates, so a value that is alive twice, or takes a step twice,
        // gives a count of 2 and fails the comparison with 1.
        std::multiset<int32_t> liveValues;
        for (Object* object : live)
            liveValues.insert(static_cast<StoredThing*>(object)->m_Value);
        std::multiset<int32_t> checked, woken;
        // The consistency check goes to one set and any other step to the other, so a second
        // post-load step of another mode would also be counted.
        for (const std::pair<int32_t, int32_t>& step : s_Steps)
            (step.second == kLifecycleCheck ? checked : woken).insert(step.first);
        const std::set<int32_t> neverChecked(c.neverChecked.begin(), c.neverChecked.end());
        const std::set<int32_t> neverWoken(c.neverWoken.begin(), c.neverWoken.end());
        // The 30 values that the level was written with. Being alive, checked and woken are judged
        // separately, because a destroyed thing may have taken one step, both or none.
        for (int32_t value = 101; value <= 130; ++value)
        {
            EXPECT_EQ(liveValues.count(value), victims.count(value) != 0 ? 0u : 1u) << c.name << " " << value;
            EXPECT_EQ(checked.count(value), neverChecked.count(value) != 0 ? 0u : 1u) << c.name << " " << value;
            EXPECT_EQ(woken.count(value), neverWoken.count(value) != 0 ? 0u : 1u) << c.name << " " << value;
        }
        s_Steps.clear();
        // The next case's level starts from no level things.
        for (Object* object : live)
            if (static_cast<StoredThing*>(object)->m_Value > 100)
                DeleteObjectInternal(object);
    }
    s_Destructions.clear();
}

TEST_F(PreloadTest, ALevelFileThatCannotBeOpenedLeavesTheLevelAndStillCompletes)
{
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation =
        LoadLevelAsync(folder.Path("level9"), folder.Path("sharedassets9.assets"), 9, kLoadLevelSingle, true);
    // The load is synchronous, so one frame step must complete it although neither file exists.
    preload.RunFrameStep();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(operation->Succeeded());
    EXPECT_EQ(log.Count("; the current level stays loaded."), 1) << log.Text();
    // It says which file and why.
    EXPECT_EQ(log.Count("could not be read from '" + folder.Path("level9") + "': the file does not exist;"), 1)
        << log.Text();
    operation->Release();
}

// A level whose objects use shared assets that cannot be read still loads, without them, and says
// which file and why (the file's own report comes first); shared assets the level does not use are
// never asked for.
TEST_F(PreloadTest, ALevelWhoseSharedAssetsCannotBeReadLoadsWithoutThemAndSaysSo)
{
    // The last row gives a path that does not exist to a level that has no reference to it, and
    // expects no report at all.
    const struct
    {
        const char* name;
        bool levelUsesThem;
        bool written;
        bool zeroed;
        const char* reason; // empty: the load has its shared assets
    } cases[] = {
        {"missing", true, false, false, "the file does not exist"},
        {"zeroed", true, true, true, "the metadata size is 0"},
        {"sound", true, true, false, ""},
        {"missing but unused", false, false, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string shared = folder.Path(std::string("sharedassets ") + c.name);
        const std::string level = folder.Path(std::string("level ") + c.name);
        // Where nothing is to be written the condition is true at once and WriteThingFile() is not
        // called, so the file stays missing.
        ASSERT_TRUE(!c.written || WriteThingFile(shared, {{2, 22, 0, 0}}, {}));
        // Replaces the file just written with 256 zero bytes: it exists and opens, but its header
        // gives a metadata size of 0.
        if (c.zeroed)
            std::ofstream(shared, std::ios::binary | std::ios::trunc) << std::string(256, '\0');
        const std::vector<std::string> externals =
            c.levelUsesThem ? std::vector<std::string>{shared} : std::vector<std::string>{};
        // A level that uses the shared assets refers to file ID 1, path ID 2, which is the thing
        // with value 22. Otherwise both numbers are 0, which is no reference.
        ASSERT_TRUE(WriteThingFile(level, {{1, 101, c.levelUsesThem ? 1 : 0, c.levelUsesThem ? 2 : 0}}, externals));
        manager->RaisePersistentIDFloor();
        LogCapture log(LogCapture::kQuietConsole);
        LevelLoadOperation* operation = LoadLevelAsync(level, shared, 1, kLoadLevelAdditive, true);
        preload.RunFrameStep();
        EXPECT_TRUE(operation->IsDone());
        // Shared assets that cannot be read do not make the level load fail; SharedAssetsFailed()
        // is what tells the difference.
        EXPECT_TRUE(operation->Succeeded());
        EXPECT_EQ(operation->SharedAssetsFailed(), c.reason[0] != 0);
        operation->Release();

        const std::string fileReport = "The serialized file '" + shared + "' could not be read: " + c.reason;
        const std::string levelReport = "Level '" + level + "' needs '" + shared +
                                        "', which could not be read: " + c.reason +
                                        "; its objects are loaded without it.";
        if (c.reason[0] != 0)
        {
            EXPECT_EQ(log.Count(fileReport), 1) << log.Text();
            EXPECT_EQ(log.Count(levelReport), 1) << log.Text();
            // The positions in the log are compared: the report about the file must come before
            // the one about the level that needs it.
            EXPECT_LT(log.Text().find(fileReport), log.Text().find(levelReport)) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Count("could not be read"), 0) << log.Text();
        }

        dynamic_array<Object*> live;
        Object::FindObjectsOfType(kStoredThingClassID, &live, false);
        StoredThing* loaded = nullptr;
        for (Object* object : live)
            if (static_cast<StoredThing*>(object)->m_Value == 101)
                loaded = static_cast<StoredThing*>(object);
        ASSERT_NE(loaded, nullptr);
        StoredThing* other = loaded->m_Other;
        if (c.levelUsesThem && c.reason[0] == 0)
        {
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->m_Value, 22);
        }
        else
        {
            EXPECT_EQ(other, nullptr);
        }
        // The phrase with its colon occurs once in each of the two reports, so a count of 2 also
        // rules out a third report worded differently.
        EXPECT_EQ(log.Count("could not be read: "), c.reason[0] != 0 ? 2 : 0) << log.Text();
        // The next case's level starts from no level things.
        for (Object* object : live)
            DeleteObjectInternal(object);
    }
}

TEST_F(PreloadTest, UnusedAssetUnloadRunsItsSweepOnTheMainThreadInQueueOrder)
{
    // The unload function is set from a lambda without captures, so it reaches this test's journal
    // through a static pointer.
    static Journal* s_Journal = nullptr;
    s_Journal = &journal;
    SetUnusedAssetUnloadFunction([] { s_Journal->Add(Thread::CurrentThreadIsMainThread() ? "sweep main" : "sweep other"); });
    ProbeOperation* before = new ProbeOperation(journal, "before");
    preload.QueueOperation(before);
    UnusedAssetUnloadOperation* unload = QueueUnusedAssetUnload();
    preload.FinishAllOperations();
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FLOAT_EQ(unload->GetProgress(), 1.0f);
    // The sweep is logged after the operation queued ahead of it, and the text shows that it ran
    // on the main thread.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"run before", "sweep main"}));
    // The function writes to a journal that goes away with this test, so it must not stay
    // installed.
    SetUnusedAssetUnloadFunction(nullptr);
    unload->Release();
    before->Release();
}

TEST_F(PreloadTest, AssetBundleAssetsWithoutABundleLookUpAreDoneAtOnce)
{
    // Any object will do as the bundle, since no look-up is set that could find an asset in it.
    Object* bundle = Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault);
    LevelLoadOperation* operation = LoadAssetBundleAssetAsync(*bundle, "anything");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The operation comes back completed and is never queued, so a caller that waits for it needs
    // no frame step.
    EXPECT_FALSE(preload.HasPendingWork());
    operation->Release();
    PreloadAssetBundleEntry(*bundle, "anything");
    DeleteObjectInternal(bundle);
}

TEST_F(PreloadTest, ALevelLoadLeavesTheGlobalManagersStoredInTheLevelFile)
{
    // A global manager belongs to "mainData" and is read once, at start-up, never with a level.
    BuildSettings::RegisterClass();
    // The class has just been registered, so the derived-class table is built again, as in the
    // constructor of the fixture.
    Object::BuildClassBitSets();
    const std::string level = folder.Path("level2");
    {
        SerializedFileWriter writer;
        for (int32_t pathID : {1, 2, 3})
        {
            StoredThing* thing = static_cast<StoredThing*>(
                Object::Produce(kStoredThingClassID, 0, kMemBaseObject, kCreateObjectDefault));
            thing->m_Value = 200 + pathID;
            ASSERT_TRUE(writer.AddObject(pathID, kStoredThingClassID, *thing));
            DeleteObjectInternal(thing);
        }
        Object* build = Object::Produce(ClassID_BuildSettings, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(build, nullptr);
        // The settings object gets path ID 4, next to the three things, so the load meets it in
        // the same file.
        ASSERT_TRUE(writer.AddObject(4, ClassID_BuildSettings, *static_cast<BuildSettings*>(build)));
        DeleteObjectInternal(build);
        ASSERT_TRUE(writer.WriteToFile(level));
    }
    manager->RaisePersistentIDFloor();
    // The object used for writing has been deleted, so any BuildSettings found after the load
    // could have come only from the level file.
    ASSERT_EQ(Object::FindObjectsOfType(ClassID_BuildSettings, nullptr, false), 0);
    LevelLoadOperation* operation = LoadLevelAsync(level, std::string(), 2, kLoadLevelAdditive, true);
    preload.RunFrameStep();
    ASSERT_TRUE(operation->IsDone());
    EXPECT_TRUE(operation->Succeeded());
    // The three things are woken and the settings object has no entry. The zero count on the next
    // line shows that it was not created either.
    EXPECT_EQ(GetAwakeLog().Take().size(), 3u);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID_BuildSettings, nullptr, false), 0);
    operation->Release();
}
