// Coroutines: every kind of yield and when it resumes, nesting, stopping, coroutines of disabled,
// deactivated and destroyed behaviours, exceptions, and the records handed back by finalizers.
#include <cmath>
#include <limits>

#include "BehaviourTestSupport.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"

namespace
{
// Gives a test one new game object carrying a CoroutineRunner script and reads the results back as
// a log of events. A test calls a script method, advances the game with RunFrame or RunFrames,
// then compares TakeEvents with text built by At, so both the order of the steps and their frames
// are checked. TakeEvents also empties the log, so a comparison covers just what happened since
// the previous one. Expected frames count from start, which must be set before the call that
// starts the coroutines.
class Coroutines : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        holder = NewGameObject("runner");
        runner = AddBehaviour(*holder, "CoroutineRunner");
        ASSERT_NE(runner, nullptr);
        // Drops whatever adding the behaviour logged, so the first check of a test sees its own
        // events only.
        TakeEvents();
    }

    // "entry@frame" with frames counted from the frame current when the test case began.
    std::string At(const char* entry, int frameOffset) const
    {
        // With start at 40, At("null2", 2) gives "null2@42".
        return std::string(entry) + "@" + std::to_string(start + frameOffset);
    }

    GameObject* holder = nullptr;
    MonoBehaviour* runner = nullptr;
    int32_t start = 0;
};
} // namespace

TEST_F(Coroutines, EachYieldResumesWhenItSays)
{
    struct Case
    {
        const char* what;
        const char* method;
        float seconds;
        // The log of the starting call and of each following frame.
        std::vector<std::vector<std::pair<const char*, int>>> frames;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A frame advances the game time by 0.02 s, so a wait of 0.05 s is still short in frame 2
    // (0.04 s) and due in frame 3 (0.06 s). An empty entry demands a frame without events, which
    // catches steps that come too early or too often.
    const Case cases[] = {
        {"yield null: the next frame after Update, not the starting frame", "StartNull", 0.0f,
         {{{"null0", 0}}, {{"null1", 1}}, {{"null2", 2}}, {}}},
        {"WaitForSeconds: once the game time has passed", "StartSeconds", 0.05f,
         {{{"seconds0", 0}}, {}, {}, {{"seconds1", 3}}, {}}},
        {"WaitForSeconds of not a number waits nothing", "StartSeconds", nan,
         {{{"seconds0", 0}}, {{"seconds1", 1}}, {}}},
        {"WaitForSeconds of a negative time: the next frame", "StartSeconds", -3.0f,
         {{{"seconds0", 0}}, {{"seconds1", 1}}, {}}},
        {"WaitForSeconds of infinity never comes due", "StartSeconds", infinity, {{{"seconds0", 0}}, {}, {}, {}}},
        {"WaitForSeconds of minus infinity: the next frame", "StartSeconds", -infinity,
         {{{"seconds0", 0}}, {{"seconds1", 1}}, {}}},
        {"WaitForFixedUpdate: the next fixed step", "StartFixed", 0.0f, {{{"fixed0", 0}}, {{"fixed1", 1}}, {}}},
        {"WaitForEndOfFrame: the end of the next frame", "StartEndOfFrame", 0.0f, {{{"end0", 0}}, {{"end1", 1}}, {}}},
        {"a finished coroutine answers null and is waited for at once; nested waits resume the outer ones",
         "StartNested", 0.0f,
         {{{"immediate", 0}, {"finished=null", 0}, {"outer0", 0}, {"inner0", 0}},
          {{"inner1", 1}},
          {{"inner2", 2}, {"outer1", 2}, {"waited", 2}},
          {}}},
        {"StartCoroutine by name passes the value", "StartByNameWithValue", 0.0f,
         {{{"value=7", 0}}, {{"value done", 1}}, {}}},
        {"a coroutine that ends in its first step gives null", "StartImmediateAndReport", 0.0f,
         {{{"immediate", 0}, {"returned=null", 0}}, {}}},
        {"a method that is not a coroutine runs once by name", "StartNonCoroutineByName", 0.0f,
         {{{"plain ran", 0}, {"plain returned=null", 0}}, {}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The field is static and keeps its value from one case to the next, so it is set anew
        // before the starting call.
        SetStaticFloat("CoroutineRunner", "waitSeconds", c.seconds);
        start = CurrentFrame();
        CallScript(*runner, c.method);
        for (size_t frame = 0; frame < c.frames.size(); ++frame)
        {
            // Entry 0 is the log of the starting call itself, so no frame runs before it; entry n
            // is compared after n frames.
            if (frame > 0)
                RunFrame();
            std::string expected;
            for (const auto& entry : c.frames[frame])
                expected += (expected.empty() ? "" : " ") + At(entry.first, entry.second);
            EXPECT_EQ(TakeEvents(), expected) << "frame " << frame;
        }
        // The wait of infinity is still pending at this point. Without the stop, the extra frame
        // and the emptied log, leftovers of one case could show up in the next.
        runner->StopAllCoroutines();
        RunFrame();
        TakeEvents();
    }
}

TEST_F(Coroutines, OnlyOneCoroutineMayWaitForAnother)
{
    LogCapture log(LogCapture::kQuietConsole);
    start = CurrentFrame();
    CallScript(*runner, "StartTwoWaiters");
    EXPECT_EQ(TakeEvents(), At("inner0", 0));
    // The refusal is logged during the starting call, before a frame has run.
    EXPECT_EQ(log.Count("Another coroutine is already waiting for this coroutine!"), 1);
    RunFrames(3);
    // Two waiters were started but "waiter resumed" appears once, in the frame in which the inner
    // coroutine ends: the refused waiter never resumes.
    EXPECT_EQ(TakeEvents(), At("inner1", 1) + " " + At("inner2", 2) + " " + At("waiter resumed", 2));
}

TEST_F(Coroutines, AnExceptionEndsOnlyItsOwnCoroutine)
{
    LogCapture log(LogCapture::kQuietConsole);
    start = CurrentFrame();
    CallScript(*runner, "StartThrowingAndForever");
    RunFrames(2);
    // The forever coroutine steps in both frames although the other one failed, and the exception
    // is logged exactly once.
    EXPECT_EQ(TakeEvents(), At("throws0", 0) + " " + At("forever0", 0) + " " + At("forever1", 1) + " " +
                                At("forever2", 2));
    EXPECT_EQ(log.Count("coroutine failed"), 1);
}

TEST_F(Coroutines, StoppingByNameAndAll)
{
    start = CurrentFrame();
    CallScript(*runner, "StartForeverTwiceByName");
    EXPECT_EQ(TakeEvents(), At("forever0", 0) + " " + At("forever0", 0));
    RunFrame();
    // Drops the steps of this frame, so that the empty log expected below speaks only of the time
    // after the stop.
    TakeEvents();
    // Both pending steps of that name are removed.
    CallScript(*runner, "StopForever");
    RunFrames(2);
    EXPECT_EQ(TakeEvents(), "");

    // StopAllCoroutines on a waiter releases it; what it waited for keeps running.
    start = CurrentFrame();
    CallScript(*runner, "StartTwoWaiters");
    runner->StopAllCoroutines();
    RunFrames(3);
    // Only the step made by the starting call is logged: neither "inner1" nor "waiter resumed"
    // follows in the three frames.
    EXPECT_EQ(TakeEvents(), At("inner0", 0));
}

TEST_F(Coroutines, DisabledDeactivatedAndDestroyedBehaviours)
{
    // Disabling the behaviour keeps its coroutines running.
    start = CurrentFrame();
    CallScript(*runner, "StartNull");
    runner->SetEnabled(false);
    RunFrames(2);
    EXPECT_EQ(TakeEvents(), At("null0", 0) + " " + At("null1", 1) + " " + At("null2", 2));

    // Deactivating the game object stops them.
    runner->SetEnabled(true);
    start = CurrentFrame();
    CallScript(*runner, "StartNull");
    // The frames run afterwards would have logged "null1" and "null2", as they did for the
    // disabled behaviour above; here only "null0" remains.
    holder->Deactivate(0);
    RunFrames(2);
    EXPECT_EQ(TakeEvents(), At("null0", 0));
    EXPECT_TRUE(runner->GetCoroutines().IsEmpty());

    // Starting on an inactive game object is refused.
    {
        LogCapture log(LogCapture::kQuietConsole);
        CallScript(*runner, "StartNull");
        EXPECT_EQ(log.Count("couldn't be started because the the game object 'runner' is inactive!"), 1);
    }
    holder->Activate();

    // Destroying the behaviour drops its pending steps without touching it.
    const int32_t before = GetLiveCoroutineRecordCount();
    CallScript(*runner, "StartForeverTwiceByName");
    CallScript(*runner, "StartSeconds");
    // Shows that records exist before the destruction, so the checks that follow are not met
    // merely because nothing was started.
    EXPECT_GT(GetLiveCoroutineRecordCount(), before);
    LogCapture log(LogCapture::kQuietConsole);
    DestroyGameObject(holder);
    // The forever coroutines would step again in the next frame, so these frames give a pending
    // step left behind the chance to run and log a failure. From here on holder and runner point
    // to destroyed objects and must not be used.
    RunFrames(2);
    TakeEvents();
    EXPECT_EQ(log.Count("Coroutine continue failure"), 0);
}

TEST_F(Coroutines, MissingMethodsAreReported)
{
    LogCapture log(LogCapture::kQuietConsole);
    CallScript(*runner, "StartMissing");
    EXPECT_EQ(log.Count("Coroutine 'NoSuchMethod' couldn't be started!"), 1);
}

TEST_F(Coroutines, RecordsOfFinalizedCoroutineObjectsAreFreedOnTheMainThread)
{
    // Records can outlive the coroutines of earlier tests, so the counts below are relative to
    // this value and not to zero.
    const int32_t before = GetLiveCoroutineRecordCount();
    // mono_runtime_invoke takes an array of pointers, and for a value type such as int the entry
    // points to the value itself.
    void* count[1];
    int32_t discarded = 64;
    count[0] = &discarded;
    MonoMethod* startDiscarded = mono_class_get_method_from_name(TestClass("CoroutineRunner"), "StartDiscarded", 1);
    ASSERT_NE(startDiscarded, nullptr);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(startDiscarded, runner->GetInstance(), count, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + discarded);
    // Stopped, the records wait for their managed objects.
    runner->StopAllCoroutines();
    // Stopping alone frees nothing: the count is the same as before the stop.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + discarded);

    // The finalizer thread only queues the releases; the main thread runs them.
    CallStatic("CoroutineRunner", "CollectGarbage");
    const size_t queued = GetQueuedMainThreadReleaseCount();
    EXPECT_GT(queued, 0u);
    // The count has not moved although releases are queued, which shows that the records are freed
    // by the drain and not by the collection.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + discarded);
    DrainMainThreadReleases();
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
    // Every queued release of a record frees it (the collector may keep a few objects for now).
    EXPECT_LT(GetLiveCoroutineRecordCount(), before + discarded);
    // The queue may hold releases of other things, so at most queued records are gone. With 60
    // queued of 64, the count must lie between before + 4 and before + 63. The cast keeps the sum
    // signed; as size_t, more queued releases than records would wrap to a huge bound.
    EXPECT_GE(GetLiveCoroutineRecordCount(), before + discarded - (int32_t)queued);
}
