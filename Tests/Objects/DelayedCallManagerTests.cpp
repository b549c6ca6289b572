/*
 * Exercises the scheduler that runs callbacks after a delay, in chosen passes of a frame, once or
 * repeatedly. A fixture installs its own clock and scheduler in the manager table, and each test
 * schedules probes, moves the clock and calls Update for a pass. The callbacks append probe names
 * to two shared logs, one for runs and one for cleanups, which the tests compare to check order
 * and count. Cleanup must happen once per call, whether the call ran, was cancelled, was refused
 * or lost its object. The clock starts at 10 seconds, so a delay of 0.5 gives a due time of 10.5.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/TimeManagerDriver.h"

namespace
{
// What a call carries: a name for the run log and, optionally, work to do inside the callback.
struct Probe
{
    std::string name;
    // Runs inside the scheduler's pass, which lets a test schedule, cancel or clear calls while
    // Update is still working through them.
    std::function<void()> during;
    int cleanups = 0;
};

// The callbacks are plain functions without access to the fixture, so the logs live at file scope
// and SetUp has to empty them for each fixture test.
std::vector<std::string> s_Runs;
std::vector<std::string> s_Cleanups;

void RecordRun(Object* object, void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    ASSERT_NE(object, nullptr);
    // The name is logged before the nested work starts, so a probe that cancels others still
    // appears ahead of anything its work causes.
    s_Runs.push_back(probe->name);
    if (probe->during)
        probe->during();
}

// A second callback with the same behaviour, to tell callbacks apart when cancelling.
void RecordRunOther(Object* object, void* userData)
{
    RecordRun(object, userData);
}

void RecordCleanup(void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    ++probe->cleanups;
    s_Cleanups.push_back(probe->name);
}

// Compares a scheduled call's probe name with a string supplied by the test. The predicate data
// must point to a std::string that lives through the query or cancel call.
bool NameIs(void* callUserData, void* predicateData)
{
    return static_cast<Probe*>(callUserData)->name == *static_cast<std::string*>(predicateData);
}

class DelayedCallFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Runs.clear();
        s_Cleanups.clear();
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        // Fixes the clock at 10 seconds and frame 100, the base for the due times expected below.
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 10.0, 100));
        m_Target = NewObject<TestComponentA>();
        m_Other = NewObject<TestComponentA>();
    }
    void TearDown() override
    {
        // Deleting the scheduler runs the cleanups of calls still pending, and these write to
        // their probes. That works because m_Probes is a fixture member and is destroyed after
        // TearDown. The pointer is null when a test has already deleted the scheduler.
        if (m_Calls != nullptr)
            DeleteObjectInternal(m_Calls);
        DeleteObjectInternal(m_Time);
        if (m_Target != nullptr)
            DeleteObjectInternal(m_Target);
        DeleteObjectInternal(m_Other);
        // The earlier managers go back after the deletions, since a deleted DelayedCallManager
        // empties its slot in the table.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
    }

    Probe& NewProbe(const std::string& name)
    {
        m_Probes.push_back(std::make_unique<Probe>());
        m_Probes.back()->name = name;
        return *m_Probes.back();
    }
    // A once-only call on the target that records its run and its cleanup.
    bool Schedule(const std::string& name, float delay, int32_t mode = FixedStepPass | FramePass)
    {
        // The probe serves as user data for both the callback and the cleanup. A rate of 0 makes
        // the call run once.
        return m_Calls->CallDelayed(RecordRun, m_Target, delay, &NewProbe(name), 0.0f, RecordCleanup, mode);
    }
    void NextFrame(double seconds = 0.02)
    {
        TimeManagerDriver::NextFrame(*m_Time, seconds);
    }

    Object* m_SavedTime = nullptr;
    Object* m_SavedCalls = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    TestComponentA* m_Target = nullptr;
    TestComponentA* m_Other = nullptr;
    // Probes are held by pointer so their addresses stay fixed when the vector grows; pending
    // calls and the references returned by NewProbe depend on that.
    std::vector<std::unique_ptr<Probe>> m_Probes;
};

typedef std::vector<std::string> Names;
}

TEST_F(DelayedCallFixture, DueTimeFollowsTheDelayAndEqualDueTimesKeepInsertionOrder)
{
    Schedule("a 0.5", 0.5f);
    Schedule("b 0.2", 0.2f);
    Schedule("c 0.5", 0.5f);
    Schedule("d 0", 0.0f); // due a second in the past
    Schedule("e 0.2", 0.2f);
    Schedule("f 0.5", 0.5f);
    Schedule("g -10", -10.0f);
    Schedule("h 0", 0.0f);

    std::vector<float> due;
    for (const DelayedCallManager::Callback& call : m_Calls->GetPendingCalls())
        due.push_back(call.dueTime);
    // At clock 10 a delay of 0 becomes 9.0, one second back, so it is due at once, while -10
    // becomes 0.0 and sorts first. Equal due times stay in the order in which they were scheduled.
    EXPECT_EQ(due, (std::vector<float>{0.0f, 9.0f, 9.0f, 10.2f, 10.2f, 10.5f, 10.5f, 10.5f}));

    m_Calls->Update(FramePass); // time 10: only the past-due calls
    EXPECT_EQ(s_Runs, (Names{"g -10", "d 0", "h 0"}));
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.6));
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"g -10", "d 0", "h 0", "b 0.2", "e 0.2", "a 0.5", "c 0.5", "f 0.5"}));
    // Each cleanup after its own call.
    EXPECT_EQ(s_Cleanups, s_Runs);
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallFixture, CallsRunOnlyInThePassesTheirModeSelects)
{
    const int32_t passes[] = {FixedStepPass, FramePass, FrameStartPass, LevelLoadedPass, EndOfFramePass};
    // Single passes, combinations, a pass with the NotThisFrame flag, and 0, which matches no pass
    // and therefore never runs.
    const int32_t modes[] = {1, 2, 4, 16, 32, 3, 7, FramePass | NotThisFrame, 0};
    for (int32_t mode : modes)
    {
        for (int32_t pass : passes)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " pass " << pass);
            s_Runs.clear();
            NextFrame(); // NotThisFrame calls wait for a later frame
            Schedule("call", 0.0f, mode);
            // A second frame step separates scheduling from the pass, so the NotThisFrame flag
            // cannot hold the call back and the mode bits alone decide.
            NextFrame();
            m_Calls->Update(pass);
            EXPECT_EQ(s_Runs.size(), (mode & pass) != 0 ? 1u : 0u);
            // Removes the call where the pass did not match, so that it cannot run in the next
            // combination.
            m_Calls->ClearAll();
        }
    }
}

TEST_F(DelayedCallFixture, ACallScheduledDuringAPassWaitsForALaterMatchingPass)
{
    Probe& first = NewProbe("first");
    // The added call is due at 9.0 like the two others, so its due time alone would let it run in
    // the pass that creates it. It must still wait.
    first.during = [this] { Schedule("added", 0.0f, FramePass); };
    m_Calls->CallDelayed(RecordRun, m_Target, 0.0f, &first, 0.0f, nullptr, FramePass);
    Schedule("after", 0.0f, FramePass); // sorts after "added" would, but was scheduled before the pass

    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"first", "after"}));
    // A pass of another kind leaves the added call pending; it runs in the next frame pass.
    m_Calls->Update(FixedStepPass);
    EXPECT_EQ(s_Runs.size(), 2u);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"first", "after", "added"}));
}

TEST_F(DelayedCallFixture, NotThisFrameWaitsForTheFirstFramePassOfALaterFrame)
{
    Schedule("coroutine", 0.0f, FramePass | NotThisFrame);
    // Both passes belong to frame 100, in which the call was scheduled, so neither may run it
    // although it is already due.
    m_Calls->Update(FramePass); // after Update
    m_Calls->Update(FramePass); // after LateUpdate
    EXPECT_TRUE(s_Runs.empty());
    NextFrame();
    // The frame is now late enough, but the mode does not include this pass.
    m_Calls->Update(FrameStartPass);
    EXPECT_TRUE(s_Runs.empty());
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"coroutine"}));
}

TEST_F(DelayedCallFixture, ARepeatingCallThatFellBehindRunsOncePerPassUnlessAnotherDueRecordSitsBetween)
{
    Probe& tick = NewProbe("tick");
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 9.75));
    m_Calls->CallDelayed(RecordRun, m_Target, 0.25f, &tick, 0.1f, RecordCleanup, FramePass); // due 10.0
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.35));

    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs.size(), 1u);
    ASSERT_EQ(m_Calls->GetPendingCallCount(), 1u);
    // The next due time is the old one plus the rate, 10.0 + 0.1, and not the clock plus the rate.
    // The call is several steps behind at 10.35 and catches up by one step per pass here.
    EXPECT_FLOAT_EQ(m_Calls->GetPendingCalls().begin()->dueTime, 10.1f);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs.size(), 2u);
    EXPECT_FLOAT_EQ(m_Calls->GetPendingCalls().begin()->dueTime, 10.2f);

    // A due record of another mode between the old and the new due time: the copy is met again.
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.1));
    Schedule("fixed only", 0.15f, FixedStepPass); // due 10.25
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.55));
    m_Calls->Update(FramePass); // tick at 10.2 runs, its copy (10.3) sorts after "fixed only"
    EXPECT_EQ(s_Runs, (Names{"tick", "tick", "tick", "tick"}));
    // The pass starts with tick at 10.2 and puts its copy at 10.3, behind the record at 10.25.
    // Moving on past that record meets the copy, which runs too and leaves a new one at 10.4.
    // Nothing lies between 10.3 and 10.4, so the pass ends there with four runs in total.
    EXPECT_FLOAT_EQ(m_Calls->GetPendingCalls().rbegin()->dueTime, 10.4f);
    EXPECT_EQ(tick.cleanups, 0); // repeating runs keep their data

    std::string name = "tick";
    m_Calls->CancelCallDelayed(m_Target, RecordRun, NameIs, &name);
    EXPECT_EQ(tick.cleanups, 1);
}

TEST_F(DelayedCallFixture, ANegativeRateWithNotThisFrameRunsOncePerFrameUntilCancelled)
{
    Probe& tick = NewProbe("every frame");
    // The delay of 0 makes the call due at once and the negative rate keeps it due after each run,
    // so NotThisFrame is what limits it to one run per frame.
    m_Calls->CallDelayed(RecordRun, m_Target, 0.0f, &tick, -1.0f, RecordCleanup, FramePass | NotThisFrame);
    for (int frame = 0; frame < 3; ++frame)
    {
        NextFrame();
        m_Calls->Update(FramePass);
        m_Calls->Update(FramePass);
    }
    // Two passes in each of three frames give three runs, not six.
    EXPECT_EQ(s_Runs.size(), 3u);
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target, RecordRun));
    m_Calls->CancelCallDelayed(m_Target, RecordRun);
    EXPECT_EQ(tick.cleanups, 1);
    NextFrame();
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs.size(), 3u);
}

TEST_F(DelayedCallFixture, CancellingTheNextCallFromInsideACallbackNeitherRunsItNorBreaksThePass)
{
    Probe& canceller = NewProbe("canceller");
    Probe& victim = NewProbe("victim");
    // All three calls are due at 10.5, so the cancelled one is exactly the call the pass would
    // reach next. The pass must carry on with the one after it.
    canceller.during = [this] { m_Calls->CancelCallDelayed(m_Other, RecordRunOther); };
    m_Calls->CallDelayed(RecordRun, m_Target, 0.5f, &canceller, 0.0f, RecordCleanup);
    m_Calls->CallDelayed(RecordRunOther, m_Other, 0.5f, &victim, 0.0f, RecordCleanup);
    Schedule("last", 0.5f);
    NextFrame(1.0);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"canceller", "last"}));
    EXPECT_EQ(victim.cleanups, 1);
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallFixture, CallbacksMayClearOrCancelEverythingDuringAPass)
{
    struct Case
    {
        const char* name;
        std::function<void(DelayedCallManager&, Object*)> action;
    };
    // Each action removes the waiting calls by a different route, and all three must lead to the
    // same runs and cleanups.
    const Case cases[] = {
        {"ClearAll", [](DelayedCallManager& calls, Object*) { calls.ClearAll(); }},
        {"CancelAllForObject", [](DelayedCallManager& calls, Object* target) { calls.CancelAllForObject(target); }},
        {"CancelEitherCallback",
         [](DelayedCallManager& calls, Object* target) { calls.CancelEitherCallback(target, RecordRun, RecordRunOther); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Runs.clear();
        s_Cleanups.clear();
        Probe& first = NewProbe("first");
        first.during = [&] { c.action(*m_Calls, m_Target); };
        m_Calls->CallDelayed(RecordRun, m_Target, 0.0f, &first, 0.0f, RecordCleanup);
        Schedule("second", 0.0f);
        Schedule("third", 0.0f);
        m_Calls->Update(FramePass);
        EXPECT_EQ(s_Runs, (Names{"first"}));
        // The two waiting calls are cleaned up while the first callback is still running. The
        // running call gets its own cleanup after it returns, and just once, although the action
        // covers it as well.
        EXPECT_EQ(s_Cleanups, (Names{"second", "third", "first"}));
        EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
    }
}

TEST_F(DelayedCallFixture, CancelByObjectCallbackAndPredicate)
{
    std::string keep = "keep";
    std::string drop = "drop";
    Probe& targetDrop = NewProbe("drop");
    Probe& targetKeep = NewProbe("keep");
    Probe& targetOther = NewProbe("other callback");
    Probe& otherObject = NewProbe("other object");
    m_Calls->CallDelayed(RecordRun, m_Target, 1.0f, &targetDrop, 0.0f, RecordCleanup);
    m_Calls->CallDelayed(RecordRun, m_Target, 1.0f, &targetKeep, 0.0f, RecordCleanup);
    m_Calls->CallDelayed(RecordRunOther, m_Target, 1.0f, &targetOther, 0.0f, RecordCleanup);
    m_Calls->CallDelayed(RecordRun, m_Other, 1.0f, &otherObject, 0.0f, RecordCleanup);

    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target, RecordRun, NameIs, &drop));
    // The other object does have a pending call, but with RecordRun, so object and callback must
    // both match.
    EXPECT_FALSE(m_Calls->HasDelayedCall(m_Other, RecordRunOther));
    // Two calls share this object and callback; the predicate narrows the cancellation to the one
    // named "drop".
    m_Calls->CancelCallDelayed(m_Target, RecordRun, NameIs, &drop);
    EXPECT_EQ(s_Cleanups, (Names{"drop"}));
    EXPECT_FALSE(m_Calls->HasDelayedCall(m_Target, RecordRun, NameIs, &drop));
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Target, RecordRun, NameIs, &keep));

    // A null second callback matches nothing, so the "keep" call with RecordRun survives.
    m_Calls->CancelEitherCallback(m_Target, RecordRunOther, nullptr);
    EXPECT_EQ(s_Cleanups, (Names{"drop", "other callback"}));
    m_Calls->CancelAllForObject(m_Target);
    EXPECT_EQ(s_Cleanups, (Names{"drop", "other callback", "keep"}));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 1u);
    EXPECT_TRUE(m_Calls->HasDelayedCall(m_Other, RecordRun));

    NextFrame(2.0);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"other object"}));
}

TEST_F(DelayedCallFixture, CallsOfGoneObjectsAreDroppedWithTheirCleanup)
{
    Schedule("target gone", 0.5f);
    Probe& none = NewProbe("no object");
    // An empty object reference is accepted when scheduling and is dealt with when the call comes
    // due.
    m_Calls->CallDelayed(RecordRun, PPtr<Object>(), 0.5f, &none, 0.0f, RecordCleanup);
    Probe& alive = NewProbe("alive");
    m_Calls->CallDelayed(RecordRun, m_Other, 0.5f, &alive, 0.0f, RecordCleanup);
    DeleteObjectInternal(m_Target);
    // Cleared so that TearDown does not delete the target a second time.
    m_Target = nullptr;

    m_Calls->Update(FramePass); // not due yet: nothing is looked at
    EXPECT_TRUE(s_Cleanups.empty());
    NextFrame(1.0);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"alive"}));
    // Dropped calls get their cleanup at their place in the due order, without their callback
    // being run.
    EXPECT_EQ(s_Cleanups, (Names{"target gone", "no object", "alive"}));
}

// Delays and rates as scripts may give them: NaN and -inf count as 0, +inf never comes due (the call
// stays pending and cancellable), nothing is reported.
TEST_F(DelayedCallFixture, NonFiniteTimesFollowOneRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float delay;
        float rate;
        // Runs in the passes at 10.0, 10.0 again, 10.5, 10.5 again and 1e30 seconds.
        std::vector<int> runs;
        // Also tells when cleanup is expected: after the passes for a call that has ended, or on
        // cancellation for one still pending.
        bool pendingAtTheEnd;
    };
    // With delay 0.5 and rate 0.5 the call runs at 10.5, moves to 11.0, sits out the second pass
    // at 10.5 and runs once at 1e30. An infinite rate moves the due time to infinity after the
    // first run, so the call stays pending.
    const Case cases[] = {
        {"delay NaN", nan, 0.0f, {1, 0, 0, 0, 0}, false},
        {"delay +inf", inf, 0.0f, {0, 0, 0, 0, 0}, true},
        {"delay -inf", -inf, 0.0f, {1, 0, 0, 0, 0}, false},
        {"delay negative", -2.0f, 0.0f, {1, 0, 0, 0, 0}, false},
        {"delay 0", 0.0f, 0.0f, {1, 0, 0, 0, 0}, false},
        {"delay 0.5", 0.5f, 0.0f, {0, 0, 1, 0, 0}, false},
        {"rate NaN", 0.5f, nan, {0, 0, 1, 0, 0}, false},
        {"rate +inf: once, then never again", 0.5f, inf, {0, 0, 1, 0, 0}, true},
        {"rate -inf", 0.5f, -inf, {0, 0, 1, 0, 0}, false},
        {"rate negative: every pass", 0.5f, -1.0f, {0, 0, 1, 1, 1}, true},
        {"rate 0", 0.5f, 0.0f, {0, 0, 1, 0, 0}, false},
        {"rate 0.5", 0.5f, 0.5f, {0, 0, 1, 0, 1}, true},
    };
    const double times[] = {10.0, 10.0, 10.5, 10.5, 1e30};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case before left the clock at 1e30, so it is set back before the due time is
        // computed.
        ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.0));
        s_Runs.clear();
        LogCapture log(LogCapture::kQuietConsole);
        Probe& probe = NewProbe(c.what);
        EXPECT_TRUE(m_Calls->CallDelayed(RecordRun, m_Target, c.delay, &probe, c.rate, RecordCleanup));
        ASSERT_EQ(m_Calls->GetPendingCallCount(), 1u);
        // NaN compares false with every number, so a NaN due time would break the ordering of the
        // pending calls.
        EXPECT_FALSE(std::isnan(m_Calls->GetPendingCalls().begin()->dueTime));
        for (size_t pass = 0; pass < std::size(times); ++pass)
        {
            ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, times[pass]));
            const size_t before = s_Runs.size();
            m_Calls->Update(FramePass);
            EXPECT_EQ(int(s_Runs.size() - before), c.runs[pass]) << "pass " << pass;
        }
        EXPECT_EQ(m_Calls->HasDelayedCall(m_Target, RecordRun), c.pendingAtTheEnd);
        EXPECT_EQ(probe.cleanups, c.pendingAtTheEnd ? 0 : 1);
        m_Calls->CancelCallDelayed(m_Target, RecordRun);
        // Cancelling brings a pending call to one cleanup and finds nothing for a finished one, so
        // the count is 1 either way.
        EXPECT_EQ(probe.cleanups, 1);
        EXPECT_EQ(log.Count(), 0) << log.Text();
    }

    // A call that never comes due with nothing to clean up is not kept at all.
    EXPECT_TRUE(m_Calls->CallDelayed(RecordRun, m_Target, inf, nullptr));
    // This one has no cleanup either, but its first due time is 11.0, so it is kept. The call
    // before it was accepted with true and yet left nothing pending.
    EXPECT_TRUE(m_Calls->CallDelayed(RecordRun, m_Target, 1.0f, &NewProbe("kept"), inf));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 1u);
    m_Calls->ClearAll();
}

// Due times that a rate cannot move (far in the past, or at a clock so far on that the rate is below
// its precision) run once per pass instead of spinning; due times that overflow never come due.
TEST_F(DelayedCallFixture, RepeatsThatCannotAdvanceRunOncePerPassAndOverflowNeverComesDue)
{
    const float most = std::numeric_limits<float>::max();
    Probe& a = NewProbe("far past a");
    Probe& b = NewProbe("far past b");
    // Near the negative float limit, adding a rate of 1 changes nothing, so the copy gets the same
    // due time and sorts behind the other call. A pass that followed such copies would alternate
    // between the two without end.
    m_Calls->CallDelayed(RecordRun, m_Target, -most, &a, 1.0f, RecordCleanup);
    m_Calls->CallDelayed(RecordRun, m_Target, -most, &b, 1.0f, RecordCleanup);
    for (int pass = 0; pass < 3; ++pass)
        m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"far past a", "far past b", "far past a", "far past b", "far past a", "far past b"}));
    m_Calls->ClearAll();

    s_Runs.clear();
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 1e8));
    Probe& c = NewProbe("tiny rate c");
    Probe& d = NewProbe("tiny rate d");
    // Neighbouring floats around 1e8 are 8 apart, so both the delay of -1 and the tiny rate are
    // lost in rounding and the due time stays at 1e8.
    m_Calls->CallDelayed(RecordRun, m_Target, -1.0f, &c, 0.00002f, RecordCleanup);
    m_Calls->CallDelayed(RecordRun, m_Target, -1.0f, &d, 0.00002f, RecordCleanup);
    m_Calls->Update(FramePass);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"tiny rate c", "tiny rate d", "tiny rate c", "tiny rate d"}));
    m_Calls->ClearAll();

    // A finite delay and a rate beyond the float range: the first run, then never again.
    s_Runs.clear();
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.0));
    Probe& e = NewProbe("overflowing rate");
    // Adding 10 to the largest float rounds back to it, so the first run is reachable. Adding the
    // rate then overflows to infinity, which no finite clock reaches.
    m_Calls->CallDelayed(RecordRun, m_Target, most, &e, most, RecordCleanup);
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, double(most)));
    m_Calls->Update(FramePass);
    m_Calls->Update(FramePass);
    EXPECT_EQ(s_Runs, (Names{"overflowing rate"}));
    EXPECT_EQ(m_Calls->GetPendingCalls().begin()->dueTime, std::numeric_limits<float>::infinity());
    m_Calls->ClearAll();
}

TEST_F(DelayedCallFixture, ANullCallbackAndAClockThatIsNoNumberAreRefused)
{
    LogCapture log(LogCapture::kQuietConsole);
    Probe& refused = NewProbe("refused");
    EXPECT_FALSE(m_Calls->CallDelayed(nullptr, m_Target, 1.0f, &refused, 0.0f, RecordCleanup));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Delayed call refused: no function to call.");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
    EXPECT_EQ(log.Entries()[0].instanceID, m_Target->GetInstanceID());
    // A refused call still runs its cleanup, so the caller must not release the user data again
    // after getting false.
    EXPECT_EQ(refused.cleanups, 1);
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Schedule("broken clock", 1.0f));
    EXPECT_TRUE(log.Contains("Delayed call refused: the game clock does not read a number."));
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 10.0));
    // Huge but finite values are kept and stay ordered.
    EXPECT_TRUE(Schedule("far", std::numeric_limits<float>::max()));
    EXPECT_TRUE(Schedule("near", 1.0f));
    // The later call with the nearer due time, 10 + 1, goes ahead of the huge one, which shows
    // that the ordering holds.
    EXPECT_EQ(m_Calls->GetPendingCalls().begin()->dueTime, 11.0f);
}

TEST_F(DelayedCallFixture, TheTableManagerServesTheFreeFunctionAndItsAbsenceIsReported)
{
    Probe& probe = NewProbe("through the table");
    EXPECT_EQ(GetDelayedCallManagerPtr(), m_Calls);
    EXPECT_TRUE(CallDelayed(RecordRun, m_Target, 0.0f, &probe, 0.0f, RecordCleanup));
    GetDelayedCallManager().Update(FixedStepPass);
    EXPECT_EQ(s_Runs, (Names{"through the table"}));

    DeleteObjectInternal(m_Calls); // leaves its slot
    // Cleared so that TearDown skips the scheduler that is already gone.
    m_Calls = nullptr;
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    Probe& refused = NewProbe("refused");
    EXPECT_FALSE(CallDelayed(RecordRun, m_Target, 0.0f, &refused, 0.0f, RecordCleanup));
    EXPECT_TRUE(log.Contains("Delayed call refused: there is no DelayedCallManager."));
    // The free function keeps the same rule without a manager: it returns false and cleans up the
    // user data once.
    EXPECT_EQ(refused.cleanups, 1);
}

TEST_F(DelayedCallFixture, DestroyingTheManagerRunsEveryCleanup)
{
    Schedule("one", 1.0f);
    Schedule("two", 0.5f);
    Probe& noCleanup = NewProbe("no cleanup");
    // Scheduled without a cleanup function, so destruction has to cope with a null one.
    m_Calls->CallDelayed(RecordRun, m_Target, 0.0f, &noCleanup);
    DeleteObjectInternal(m_Calls);
    m_Calls = nullptr;
    // Cleanups follow the due order, 10.5 before 11.0, and not the order of scheduling. The
    // callbacks do not run, not even for the call that was already due.
    EXPECT_EQ(s_Cleanups, (Names{"two", "one"}));
    EXPECT_TRUE(s_Runs.empty());
}

TEST_F(DelayedCallFixture, WithoutATimeManagerTheClockReadsZero)
{
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    Schedule("soon", 0.5f);
    // The clock counts as 0 here, so the due time is the delay itself, and the pass that follows,
    // also at 0, finds nothing due.
    EXPECT_EQ(m_Calls->GetPendingCalls().begin()->dueTime, 0.5f);
    m_Calls->Update(FramePass);
    EXPECT_TRUE(s_Runs.empty());
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
}

TEST(DelayedCallManager, IsARegisteredGlobalManagerWithPooledNodes)
{
    EXPECT_EQ(Object::StringToClassID("DelayedCallManager"), 98);
    EXPECT_EQ(Object::GetSuperClassID(98), ClassID_GlobalGameManager);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kDelayedCallManager], 98);
    Object* manager = Object::Produce(98, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetClassID(), 98);
    EXPECT_STREQ(manager->GetName(), "DelayedCallManager");
    DeleteObjectInternal(manager);

    // A tree node: colour word, three links, then the record, whatever the pointer width.
    EXPECT_EQ(GetDelayedCallNodeSize() % sizeof(void*), 0u);
    // A lower bound and not an exact size, because alignment may add padding: with 8-byte pointers
    // the 4-byte colour word is followed by 4 unused bytes.
    EXPECT_GE(GetDelayedCallNodeSize(), sizeof(int32_t) + 3 * sizeof(void*) + sizeof(DelayedCallManager::Callback));
    FixedSizeMemoryPool& pool = GetDelayedCallPool();
    EXPECT_EQ(&pool, &GetDelayedCallPool());
    // Each pool block has to hold exactly one tree node, so a change to the record must change
    // both sizes together.
    EXPECT_EQ((size_t)pool.GetBlockSize(), GetDelayedCallNodeSize());
    EXPECT_EQ(pool.GetBubbleSize(), 0x8000u);
    EXPECT_EQ(pool.GetLabel(), kMemPoolAlloc);
}
