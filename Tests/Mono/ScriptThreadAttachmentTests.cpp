#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <signal.h>
#include <thread>

#include <mono/metadata/mono-gc.h>

#include "Mono/ScriptTestEnvironment.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Support/LogCapture.h"

namespace
{
// A thread that runs the steps it is given, one at a time, and stays alive in between, so that
// several threads can hold attachments at once.
class Worker
{
public:
    Worker() : m_Thread([this] { Loop(); }) {}
    ~Worker()
    {
        Run([this] { m_Quit = true; });
        m_Thread.join();
    }

    void Run(const std::function<void()>& step)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Step = step;
        m_Done = false;
        m_Wake.notify_all();
        m_Wake.wait(lock, [this] { return m_Done; });
    }
    void* Attach()
    {
        void* token = nullptr;
        Run([&] { token = ScriptingAttachCurrentThread(GetScriptRootDomain()); });
        return token;
    }
    bool Detach()
    {
        bool result = false;
        Run([&] { result = ScriptingDetachCurrentThread(); });
        return result;
    }
    bool Attached()
    {
        bool result = false;
        Run([&] { result = IsCurrentThreadAttachedToScripting(); });
        return result;
    }
    ThreadID Id()
    {
        ThreadID id = ThreadID();
        Run([&] { id = Thread::GetCurrentThreadID(); });
        return id;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Quit)
        {
            m_Wake.wait(lock, [this] { return (bool)m_Step; });
            std::function<void()> step;
            step.swap(m_Step);
            step();
            m_Done = true;
            m_Wake.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::function<void()> m_Step;
    bool m_Done = false;
    bool m_Quit = false;
    std::thread m_Thread;
};

int SlotOf(ThreadID thread)
{
    for (int i = 0; i < kScriptThreadAttachmentSlots; ++i)
    {
        const ScriptThreadAttachmentSlot slot = GetScriptThreadAttachmentSlot(i);
        if (slot.used && pthread_equal(slot.thread, thread))
            return i;
    }
    return -1;
}

int UsedSlots()
{
    int used = 0;
    for (int i = 0; i < kScriptThreadAttachmentSlots; ++i)
        used += GetScriptThreadAttachmentSlot(i).used ? 1 : 0;
    return used;
}

class ScriptThreadAttachmentTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(0, UsedSlots()); }
    void TearDown() override { EXPECT_EQ(0, UsedSlots()); }
};
} // namespace

TEST_F(ScriptThreadAttachmentTest, MainThreadIsAttachedAndHoldsNoSlot)
{
    EXPECT_TRUE(IsCurrentThreadAttachedToScripting());
    EXPECT_EQ(nullptr, BeginScriptingThreadCall());
    EndScriptingThreadCall(nullptr);
    EXPECT_FALSE(ScriptingDetachCurrentThread()); // detach without attach
    EXPECT_EQ(0, UsedSlots());
}

TEST_F(ScriptThreadAttachmentTest, NestedAttachesCountOnOneSlot)
{
    Worker worker;
    EXPECT_FALSE(worker.Attached());
    EXPECT_FALSE(worker.Detach()); // detach without attach changes nothing
    void* first = worker.Attach();
    void* second = worker.Attach();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    const int slot = SlotOf(worker.Id());
    ASSERT_EQ(0, slot);
    EXPECT_EQ(2, GetScriptThreadAttachmentSlot(slot).count);
    EXPECT_TRUE(worker.Attached());

    EXPECT_TRUE(worker.Detach());
    EXPECT_EQ(1, GetScriptThreadAttachmentSlot(slot).count);
    EXPECT_TRUE(worker.Attached()); // still attached to the runtime
    EXPECT_TRUE(worker.Detach());
    EXPECT_FALSE(GetScriptThreadAttachmentSlot(slot).used);
    EXPECT_FALSE(worker.Attached());
    EXPECT_FALSE(worker.Detach());
}

TEST_F(ScriptThreadAttachmentTest, FreedSlotIsNotTakenByAThreadThatHasOne)
{
    Worker b, a;
    ASSERT_NE(nullptr, b.Attach());
    ASSERT_NE(nullptr, a.Attach());
    EXPECT_EQ(0, SlotOf(b.Id()));
    EXPECT_EQ(1, SlotOf(a.Id()));
    EXPECT_TRUE(b.Detach());
    ASSERT_NE(nullptr, a.Attach());
    EXPECT_FALSE(GetScriptThreadAttachmentSlot(0).used);
    EXPECT_EQ(1, SlotOf(a.Id()));
    EXPECT_EQ(2, GetScriptThreadAttachmentSlot(1).count);
    EXPECT_TRUE(a.Detach());
    EXPECT_TRUE(a.Detach());
}

TEST_F(ScriptThreadAttachmentTest, FifthThreadIsRefusedUntilASlotFrees)
{
    Worker workers[4];
    for (Worker& w : workers)
        ASSERT_NE(nullptr, w.Attach());
    EXPECT_EQ(4, UsedSlots());

    Worker fifth;
    EXPECT_EQ(nullptr, fifth.Attach());
    EXPECT_FALSE(fifth.Attached());
    EXPECT_EQ(-1, SlotOf(fifth.Id()));
    EXPECT_FALSE(fifth.Detach());

    // A managed call from the fifth thread cannot attach around itself: refused and logged.
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Looked up here: even metadata queries need an attached thread.
        ScriptMethod* count =
            GetScriptTestMethodCache().FindMethod(GetScriptTestClass("KavraTests", "Handlers"), "CountThreadCall", 0);
        MonoObject* result = reinterpret_cast<MonoObject*>(1);
        fifth.Run([&] {
            ManagedInvocation call(count);
            result = call.Invoke(nullptr);
        });
        EXPECT_EQ(nullptr, result);
        EXPECT_EQ(1, log.Count("Thread is not attached to scripting runtime"));
    }

    EXPECT_TRUE(workers[2].Detach());
    void* token = fifth.Attach();
    EXPECT_NE(nullptr, token);
    EXPECT_EQ(2, SlotOf(fifth.Id()));
    EXPECT_TRUE(fifth.Attached());
    EXPECT_TRUE(fifth.Detach());
    for (int i : {0, 1, 3})
        EXPECT_TRUE(workers[i].Detach());
}

TEST_F(ScriptThreadAttachmentTest, WorkerThreadsCallManagedCode)
{
    MonoClass* handlers = GetScriptTestClass("KavraTests", "Handlers");
    ScriptMethod* count = GetScriptTestMethodCache().FindMethod(handlers, "CountThreadCall", 0);
    ScriptMethod* add = GetScriptTestMethodCache().FindMethod(handlers, "Add", 0);
    ASSERT_NE(nullptr, count);
    SetStaticInt(handlers, "ThreadCalls", 0);

    // Not attached: the invocation attaches around the call and leaves the thread as it was.
    bool attachedAfter = true;
    std::thread plain([&] {
        for (int i = 0; i < 3; ++i)
        {
            ManagedInvocation call(count);
            call.Invoke(nullptr);
        }
        attachedAfter = IsCurrentThreadAttachedToScripting();
    });
    plain.join();
    EXPECT_FALSE(attachedAfter);
    EXPECT_EQ(3, GetStaticInt(handlers, "ThreadCalls"));

    // An engine thread following the calling pattern reads its results while attached.
    struct Job
    {
        ScriptMethod* add;
        int32_t sum;
        bool attachedInside;
        bool attachedAfter;
    } job = {add, 0, false, true};
    Thread engineThread;
    ASSERT_TRUE(engineThread.Run(
        [](void* data) -> void* {
            Job& j = *static_cast<Job*>(data);
            void* token = BeginScriptingThreadCall();
            j.attachedInside = token != nullptr && IsCurrentThreadAttachedToScripting();
            ManagedInvocation call(j.add);
            call.arguments.AddInt(19);
            call.arguments.AddInt(23);
            if (MonoObject* result = call.CheckAndInvoke())
                j.sum = *static_cast<int32_t*>(mono_object_unbox(result));
            EndScriptingThreadCall(token);
            j.attachedAfter = IsCurrentThreadAttachedToScripting();
            return nullptr;
        },
        &job));
    engineThread.WaitForExit();
    EXPECT_TRUE(job.attachedInside);
    EXPECT_EQ(42, job.sum);
    EXPECT_FALSE(job.attachedAfter);

    // Calls that require an attached thread refuse on one that is not.
    LogCapture log(LogCapture::kQuietConsole);
    MonoObject* result = reinterpret_cast<MonoObject*>(1);
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    std::thread refused([&] { result = InvokeOnAttachedThread(count->method, nullptr, nullptr, &exception); });
    refused.join();
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(nullptr, exception);
    ASSERT_EQ(1, log.Count());
    EXPECT_EQ("Thread is not attached to scripting runtime", log.Entries()[0].text);
    EXPECT_EQ(0x40001, log.Entries()[0].mode);
    EXPECT_EQ(3, GetStaticInt(handlers, "ThreadCalls"));
}

TEST_F(ScriptThreadAttachmentTest, ThrowingCallOnAWorkerIsLoggedBeforeItDetaches)
{
    ScriptMethod* thrower = GetScriptTestMethodCache().FindMethod(GetScriptTestClass("KavraTests", "Handlers"), "Throw", 0);
    LogCapture log(LogCapture::kQuietConsole);
    bool threw = false;
    std::thread worker([&] {
        ManagedInvocation call(thrower);
        call.context = 5;
        call.arguments.AddInt(3);
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
        threw = exception != nullptr;
    });
    worker.join();
    EXPECT_TRUE(threw);
    ASSERT_EQ(1, log.Count());
    EXPECT_EQ(LogType::Exception, log.Entries()[0].Type());
    EXPECT_EQ(5, log.Entries()[0].instanceID);
    EXPECT_EQ(0u, log.Entries()[0].text.find("InvalidOperationException: handler failed 3"));
}

// A thread attached until it ends (the audio mixer) calls managed code now and then and waits in
// native code in between, where it never reaches one of the runtime's safe points. Resting after
// each call lets a full collection on the main thread run while it waits; its next call takes it
// out of the rest again, and it leaves its slot when it ends.
TEST_F(ScriptThreadAttachmentTest, AThreadRestingBetweenCallsDoesNotHoldUpACollection)
{
    MonoClass* handlers = GetScriptTestClass("KavraTests", "Handlers");
    ScriptMethod* count = GetScriptTestMethodCache().FindMethod(handlers, "CountThreadCall", 0);
    ASSERT_NE(nullptr, count);
    SetStaticInt(handlers, "ThreadCalls", 0);
    {
        Worker mixer;
        auto callAndRest = [&] {
            ASSERT_TRUE(ScriptingAttachCurrentThreadUntilExit(GetScriptRootDomain()));
            ManagedInvocation call(count);
            call.Invoke(nullptr);
            ScriptingRestUntilNextCall();
            // Resting twice is harmless.
            ScriptingRestUntilNextCall();
        };
        for (int round = 1; round <= 3; ++round)
        {
            mixer.Run(callAndRest);
            EXPECT_EQ(1, UsedSlots());
            // The mixer now waits for its next step; the collection must not wait for it.
            mono_gc_collect(mono_gc_max_generation());
            EXPECT_EQ(round, GetStaticInt(handlers, "ThreadCalls"));
        }
        EXPECT_TRUE(mixer.Attached());
    }
    // The main thread neither attaches nor rests.
    ScriptingRestUntilNextCall();
    EXPECT_TRUE(ScriptingAttachCurrentThreadUntilExit(GetScriptRootDomain()));
    mono_gc_collect(mono_gc_max_generation());
}

// The collector stops an attached thread with a suspend signal answered in a handshake; under the
// thread checker a thread came out of it with every signal blocked, and the next collection waited
// for good for it. A thread attached until exit takes the mask it attached with back before it rests
// and when its next call starts.
TEST_F(ScriptThreadAttachmentTest, AThreadAttachedUntilExitTakesItsOwnSignalMaskBack)
{
    Worker mixer;
    auto blockedSignals = [] {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        return sigismember(&mask, SIGUSR1) == 1 && sigismember(&mask, SIGPWR) == 1;
    };
    auto blockEverything = [] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, nullptr);
    };
    bool blockedBeforeRest = true, blockedAfterRest = true, blockedInNextCall = true;
    mixer.Run([&] {
        ASSERT_TRUE(ScriptingAttachCurrentThreadUntilExit(GetScriptRootDomain()));
        blockEverything();
        blockedBeforeRest = blockedSignals();
        ScriptingRestUntilNextCall();
        blockedAfterRest = blockedSignals();
        blockEverything();
        ASSERT_TRUE(ScriptingAttachCurrentThreadUntilExit(GetScriptRootDomain()));
        blockedInNextCall = blockedSignals();
        ScriptingRestUntilNextCall();
    });
    EXPECT_TRUE(blockedBeforeRest);
    EXPECT_FALSE(blockedAfterRest);
    EXPECT_FALSE(blockedInNextCall);
    mono_gc_collect(mono_gc_max_generation());
}

// Threads attach, call and detach over and over while the main thread collects: every round ends
// and every slot is given back. The table's lock was held across the runtime's attach, which waits
// for a collection, while that collection waited for an attached thread waiting for the table.
// Fresh threads attaching for the first time also wait for the engine's own collections.
TEST_F(ScriptThreadAttachmentTest, ThreadsAttachingWhileTheEngineCollectsAllFinish)
{
    MonoClass* handlers = GetScriptTestClass("KavraTests", "Handlers");
    ScriptMethod* count = GetScriptTestMethodCache().FindMethod(handlers, "CountThreadCall", 0);
    ASSERT_NE(nullptr, count);
    SetStaticInt(handlers, "ThreadCalls", 0);
    constexpr int kThreads = 3, kRounds = 10;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                void* token = BeginScriptingThreadCall();
                if (token != nullptr)
                {
                    ManagedInvocation call(count);
                    call.Invoke(nullptr);
                }
                EndScriptingThreadCall(token);
            }
            ++finished;
        });
    int collections = 0;
    while (finished.load() < kThreads || collections < 5)
    {
        CollectAllScriptGarbage();
        ++collections;
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kThreads * kRounds, GetStaticInt(handlers, "ThreadCalls"));
}
