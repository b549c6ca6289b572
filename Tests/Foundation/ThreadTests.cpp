/*
 * Runs real threads through Thread and checks what they saw. Typically a test points a Body at the
 * thread, passes it to Run with an entry function, and reads the plain fields back after
 * WaitForExit, whose join orders the thread's writes before those reads. While a thread is still
 * alive, the two sides meet through the atomic started flag and the release semaphore. Other tests
 * feed tables to the pure helpers for names, priorities and sleep intervals. A Body has to outlive
 * the thread that uses it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <sched.h>
#include <string>
#include <time.h>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/Thread.h"
#include "Support/LogCapture.h"

namespace
{
struct Body
{
    // Set before Run, because entry functions dereference it.
    Thread* thread = nullptr;
    int32_t started = 0;
    int32_t done = 0;
    int32_t sawQuit = 0;
    int32_t wasRunning = 0;
    void* userData = nullptr;
    char systemName[32] = {};
    // No expected tag is negative, so -5 left here means the entry never wrote it.
    int32_t affinityTag = -5;
    double cpuTime = -1.0;
    Semaphore release;
};

void* RecordAndReturn(void* data)
{
    Body& b = *static_cast<Body*>(data);
    b.userData = data;
    // Run has to mark the thread as running before the entry starts, or this could read false.
    b.wasRunning = b.thread->IsRunning();
    b.affinityTag = GetCurrentThreadAffinityTag();
    pthread_getname_np(pthread_self(), b.systemName, sizeof(b.systemName));
    AtomicStore(&b.started, 1);
    return data;
}

void* LoopUntilQuit(void* data)
{
    Body& b = *static_cast<Body*>(data);
    AtomicStore(&b.started, 1);
    // Bounded so that a broken quit request fails the test instead of hanging it.
    for (int i = 0; i < 5000 && !b.thread->IsQuitSignaled(); ++i)
        Thread::Sleep(0.001);
    // Asked again after the loop, so reaching the bound of 5000 naps, about five seconds or more,
    // leaves 0.
    AtomicStore(&b.sawQuit, b.thread->IsQuitSignaled() ? 1 : 0);
    return nullptr;
}

void* WaitForRelease(void* data)
{
    Body& b = *static_cast<Body*>(data);
    AtomicStore(&b.started, 1);
    // Signal may come before the thread gets here, as in tests that never call WaitUntilStarted,
    // so the semaphore has to remember it.
    b.release.Wait();
    return nullptr;
}

void WaitUntilStarted(Body& b)
{
    while (AtomicLoad(&b.started) == 0)
        Thread::Sleep(0.0005);
}
}

TEST(Thread, RunsTheEntryAndJoins)
{
    Thread thread;
    Body body;
    body.thread = &thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Run(RecordAndReturn, &body));
    thread.WaitForExit();
    EXPECT_EQ(body.userData, &body);
    EXPECT_EQ(body.wasRunning, 1);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.GetPlatformThread().HasThread());

    // A thread object may be run again once it has been waited for.
    Body second;
    second.thread = &thread;
    ASSERT_TRUE(thread.Run(RecordAndReturn, &second));
    thread.WaitForExit();
    EXPECT_EQ(second.userData, &second);
}

TEST(Thread, RunningClearsWhenTheEntryReturns)
{
    Thread thread;
    Body body;
    body.thread = &thread;
    ASSERT_TRUE(thread.Run(RecordAndReturn, &body));
    // Waits for the flag instead of joining: the entry has returned, but the system thread has not
    // been collected yet.
    while (thread.IsRunning())
        Thread::Sleep(0.0005);
    EXPECT_TRUE(thread.GetPlatformThread().HasThread()); // the handle lives until the join
    thread.WaitForExit();
    EXPECT_FALSE(thread.GetPlatformThread().HasThread());
}

TEST(Thread, WaitForExitWithQuitSignalsBeforeJoining)
{
    Thread thread;
    Body body;
    body.thread = &thread;
    ASSERT_TRUE(thread.Run(LoopUntilQuit, &body));
    WaitUntilStarted(body);
    thread.WaitForExit(true);
    EXPECT_EQ(body.sawQuit, 1);
    // The request outlives the join; the next Run is what resets it.
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());

    // Running again clears the request.
    Body again;
    again.thread = &thread;
    // The thread is held on its semaphore, so the flag is read during the second run and not after
    // it.
    ASSERT_TRUE(thread.Run(WaitForRelease, &again));
    EXPECT_FALSE(thread.IsQuitSignaled());
    again.release.Signal();
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(Thread, WaitForExitOnAThreadNeverRunDoesNothing)
{
    Thread thread;
    LogCapture log;
    // True would normally raise the quit flag; with no thread to join, the call leaves even that
    // untouched.
    thread.WaitForExit(true);
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

namespace
{
void* JoinSelf(void* data)
{
    Body& b = *static_cast<Body*>(data);
    // The self-join has to return with an error, not block. The started flag is stored after it,
    // so the test looks at the log once both messages are in.
    b.thread->WaitForExit(false);
    AtomicStore(&b.started, 1);
    b.release.Wait(); // stay alive until the log has been read
    AtomicStore(&b.done, 1);
    return nullptr;
}
}

TEST(Thread, JoiningItselfIsReportedAndFails)
{
    // Nobody can join this thread any more, so nothing it touches may go out of scope.
    static Thread thread;
    static Body body;
    thread.SetName("SelfJoiner");
    body.thread = &thread;
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(thread.Run(JoinSelf, &body));
    WaitUntilStarted(body);
    const std::vector<LogEntry> entries = log.Entries();
    body.release.Signal();
    while (AtomicLoad(&body.done) == 0) // done with the semaphore: it may be destroyed at exit
        Thread::Sleep(0.0005);

    // Gives the index of the first entry containing the part, or -1, so that the order of two
    // messages can be compared.
    auto find = [&entries](const std::string& part) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text.find(part) != std::string::npos)
                return (int)i;
        return -1;
    };
    const int selfJoin = find("***Thread 'SelfJoiner' tried to join itself!***");
    const int joinError = find(std::string("Error joining threads: ") + std::to_string(EDEADLK));
    ASSERT_GE(selfJoin, 0) << log.Text();
    ASSERT_GE(joinError, 0) << log.Text();
    EXPECT_LT(selfJoin, joinError);
    // The reported source line is part of the expectation, so a message that starts reporting
    // another line fails here.
    EXPECT_EQ(entries[selfJoin].line, 107);
    EXPECT_EQ(entries[joinError].line, 114);

    // The handle is gone (the thread ends detached), so a later wait has nothing to join.
    EXPECT_FALSE(thread.GetPlatformThread().HasThread());
    LogCapture quiet;
    thread.WaitForExit();
    EXPECT_EQ(quiet.Text(), "");
}

TEST(Thread, RefusesBadRuns)
{
    Thread thread;
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(thread.Run(nullptr, nullptr));
    EXPECT_FALSE(thread.IsRunning());

    Body body;
    body.thread = &thread;
    ASSERT_TRUE(thread.Run(WaitForRelease, &body));
    // Running again before the wait would lose the first thread's handle.
    EXPECT_FALSE(thread.Run(RecordAndReturn, &body));
    body.release.Signal();
    // Joins the first run, which the refused call must have left intact.
    thread.WaitForExit();
    const std::string text = log.Text();
    EXPECT_NE(text.find("entry function"), std::string::npos) << text;
    EXPECT_NE(text.find("not been waited for"), std::string::npos) << text;
}

TEST(Thread, SmallStackSizesAreHonouredSafely)
{
    Thread thread;
    Body body;
    body.thread = &thread;
    // Asks for a 16 KB stack; the test requires that the thread runs, not that it gets exactly
    // this size.
    ASSERT_TRUE(thread.Run(RecordAndReturn, &body, 16 * 1024));
    thread.WaitForExit();
    EXPECT_EQ(body.userData, &body);
}

TEST(Thread, NameIsCutForTheSystemOnly)
{
    const char* kLongName = "KavraLongThreadNameForTheLoader";
    Thread thread;
    thread.SetName(kLongName);
    Body body;
    body.thread = &thread;
    ASSERT_TRUE(thread.Run(RecordAndReturn, &body));
    thread.WaitForExit();
    // Linux holds 16 bytes of thread name, terminator included, which leaves 15; the Thread object
    // keeps the full text.
    EXPECT_EQ(std::string(body.systemName), std::string(kLongName, 15));
    EXPECT_STREQ(thread.GetName(), kLongName);

    Thread shortName;
    shortName.SetName("KavraWorker");
    Body second;
    second.thread = &shortName;
    ASSERT_TRUE(shortName.Run(RecordAndReturn, &second));
    shortName.WaitForExit();
    EXPECT_STREQ(second.systemName, "KavraWorker");
}

TEST(Thread, TruncateThreadNameForSystem)
{
    // The cut counts bytes but doesn't split a UTF-8 character. "AudioStreamDec" is 14 bytes and
    // the next character needs two, which would end at 16, so the result stops at 14. After the 12
    // bytes of "AudioStreamD" the same character ends at 14 and fits.
    struct Case
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"Short", "Short"},
        {"Exactly15Bytes!", "Exactly15Bytes!"},
        {"SixteenBytesLong", "SixteenBytesLon"},
        // A two-byte character straddling the limit is left out whole.
        {"AudioStreamDec\xc3\xa9" "oder", "AudioStreamDec"},
        {"AudioStreamD\xc3\xa9", "AudioStreamD\xc3\xa9"},
        {nullptr, ""},
    };
    for (const Case& c : cases)
    {
        char out[kSystemThreadNameMaxLength + 1];
        size_t length = TruncateThreadNameForSystem(c.name, out);
        EXPECT_STREQ(out, c.expected) << (c.name ? c.name : "(null)");
        EXPECT_EQ(length, strlen(c.expected));
    }
}

TEST(Thread, ProcessorRequestBecomesAnAffinityTag)
{
    // The tag is the processor number plus one, which frees 0 to mean no request: processor 0
    // gives 1 and -1 gives 0.
    struct Case
    {
        int32_t processor;
        int32_t tag;
    } cases[] = {{-1, 0}, {0, 1}, {3, 4}};
    for (const Case& c : cases)
    {
        Thread thread;
        Body body;
        body.thread = &thread;
        ASSERT_TRUE(thread.Run(RecordAndReturn, &body, 0, c.processor));
        thread.WaitForExit();
        EXPECT_EQ(body.affinityTag, c.tag) << c.processor;
        EXPECT_EQ(thread.GetPlatformThread().GetProcessor(), c.processor);
    }
}

namespace
{
struct AffinityProbe
{
    Thread* self;
    Thread* other;
    int32_t afterOther = -1;
    int32_t afterNone = -1;
    int32_t afterSelf = -1;
    int32_t afterCurrent = -1;
};

void* SetAffinities(void* data)
{
    // Has to run on the thread stored in self. The two ignored calls come first, while the tag is
    // still 0, and the tag is read after each call so that every step is judged by itself.
    AffinityProbe& p = *static_cast<AffinityProbe*>(data);
    SetThreadAffinity(p.other, 5); // another thread: ignored
    p.afterOther = GetCurrentThreadAffinityTag();
    SetThreadAffinity(p.self, -1); // no request: ignored
    p.afterNone = GetCurrentThreadAffinityTag();
    SetThreadAffinity(p.self, 2);
    p.afterSelf = GetCurrentThreadAffinityTag();
    SetCurrentThreadAffinity(0);
    p.afterCurrent = GetCurrentThreadAffinityTag();
    return nullptr;
}
}

TEST(Thread, SetThreadAffinityOnlyTouchesTheCaller)
{
    Thread self, other;
    Body otherBody;
    otherBody.thread = &other;
    // Kept alive during the probe, so that the call on it is ignored for coming from another
    // thread and not because nothing is running.
    ASSERT_TRUE(other.Run(WaitForRelease, &otherBody));
    AffinityProbe probe {&self, &other};
    ASSERT_TRUE(self.Run(SetAffinities, &probe));
    self.WaitForExit();
    otherBody.release.Signal();
    other.WaitForExit();
    EXPECT_EQ(probe.afterOther, 0);
    EXPECT_EQ(probe.afterNone, 0);
    EXPECT_EQ(probe.afterSelf, 3);
    EXPECT_EQ(probe.afterCurrent, 1);
}

TEST(Thread, PriorityTable)
{
    // High takes the maximum, normal the default, below normal the point halfway from the minimum
    // to the default, and low, above normal and unknown values the minimum. For default -3 and
    // minimum -20, half of 17 truncates to 8 and -20 + 8 = -12.
    struct Case
    {
        int32_t priority;
        int defaultPriority, min, max;
        int expected;
    } cases[] = {
        {kLowPriority, 10, 1, 99, 1},
        {kBelowNormalPriority, 10, 1, 99, 5}, // 1 + (10 - 1) / 2, truncated
        {kBelowNormalPriority, 0, -20, 19, -10},
        {kBelowNormalPriority, -3, -20, 19, -12}, // (-3 + 20) / 2 = 8
        {kNormalPriority, 10, 1, 99, 10},
        {kAboveNormalPriority, 10, 1, 99, 1}, // no level of its own
        {kHighPriority, 10, 1, 99, 99},
        {5, 10, 1, 99, 1},
        {-1, 10, 1, 99, 1},
        {kHighPriority, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThreadPriorityToSchedulingPriority(c.priority, c.defaultPriority, c.min, c.max), c.expected)
            << c.priority << " " << c.defaultPriority;
}

namespace
{
// Asks the system and not the Thread object, so it shows what really took effect. The thread must
// not have been joined yet, since its ID ends with the join.
int SchedulingPriorityOf(pthread_t thread)
{
    int policy = 0;
    sched_param param {};
    pthread_getschedparam(thread, &policy, &param);
    return param.sched_priority;
}
}

TEST(Thread, NormalPriorityKeepsTheSystemDefault)
{
    Thread thread;
    thread.SetPriority(kHighPriority); // not running: ignored, not even stored
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);

    Body body;
    body.thread = &thread;
    LogCapture log;
    ASSERT_TRUE(thread.Run(WaitForRelease, &body));
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(SchedulingPriorityOf(thread.GetThreadID()), SchedulingPriorityOf(pthread_self()));
    EXPECT_EQ(thread.GetPlatformThread().GetDefaultPriority(), SchedulingPriorityOf(pthread_self()));

    // Under the ordinary time-sharing policy every step maps to the same level: nothing to set,
    // nothing to report.
    int policy = 0;
    sched_param param {};
    pthread_getschedparam(thread.GetThreadID(), &policy, &param);
    // Linux reports 0 for both limits under this policy, so the level can't change, yet
    // GetPriority must return the last step requested.
    if (sched_get_priority_min(policy) == sched_get_priority_max(policy))
    {
        thread.SetPriority(kHighPriority);
        thread.SetPriority(kLowPriority);
        EXPECT_EQ(thread.GetPriority(), kLowPriority);
    }
    body.release.Signal();
    thread.WaitForExit();
    EXPECT_EQ(log.Text(), "");
}

namespace
{
struct RealTimeProbe
{
    bool permitted = false;
    int defaultPriority = -1;
    int high = -1, aboveNormal = -1, belowNormal = -1, normal = -1, low = -1;
    int min = 0, max = 0;
};

// Runs on a thread of its own: switches itself to the round-robin policy, so the thread it
// starts inherits a policy whose levels really differ.
void* ProbeRealTimePriorities(void* data)
{
    RealTimeProbe& p = *static_cast<RealTimeProbe*>(data);
    sched_param own {};
    // The thread started below inherits 10 as its default level, from which the expected levels
    // are worked out.
    own.sched_priority = 10;
    // Usually needs a privilege; on refusal permitted stays false and the test is skipped.
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &own) != 0)
        return nullptr;
    p.permitted = true;
    p.min = sched_get_priority_min(SCHED_RR);
    p.max = sched_get_priority_max(SCHED_RR);

    Thread thread;
    Body body;
    body.thread = &thread;
    // WaitForRelease keeps the thread alive while its level is changed and read back. It has to be
    // joined before returning, as thread and body live on this stack.
    thread.Run(WaitForRelease, &body);
    p.defaultPriority = thread.GetPlatformThread().GetDefaultPriority();
    thread.SetPriority(kHighPriority);
    p.high = SchedulingPriorityOf(thread.GetThreadID());
    thread.SetPriority(kAboveNormalPriority);
    p.aboveNormal = SchedulingPriorityOf(thread.GetThreadID());
    thread.SetPriority(kBelowNormalPriority);
    p.belowNormal = SchedulingPriorityOf(thread.GetThreadID());
    thread.SetPriority(kNormalPriority);
    p.normal = SchedulingPriorityOf(thread.GetThreadID());
    thread.SetPriority(kLowPriority);
    p.low = SchedulingPriorityOf(thread.GetThreadID());
    body.release.Signal();
    thread.WaitForExit();
    return nullptr;
}
}

TEST(Thread, PriorityStepsFollowThePolicyLimits)
{
    RealTimeProbe probe;
    Thread prober;
    ASSERT_TRUE(prober.Run(ProbeRealTimePriorities, &probe));
    prober.WaitForExit();
    if (!probe.permitted)
        GTEST_SKIP() << "no permission for a real-time scheduling policy here";
    EXPECT_EQ(probe.defaultPriority, 10);
    EXPECT_EQ(probe.high, probe.max);
    EXPECT_EQ(probe.aboveNormal, probe.min);
    // With the Linux limits of 1 to 99 this is 1 + 9 / 2 = 5.
    EXPECT_EQ(probe.belowNormal, probe.min + (10 - probe.min) / 2);
    EXPECT_EQ(probe.normal, 10);
    EXPECT_EQ(probe.low, probe.min);
}

TEST(Thread, SleepInterval)
{
    // Seconds pass through single precision and are then cut to whole microseconds. 1e30 clamps to
    // 2147483520, the largest float below 2^31. Zero still counts as a sleep, while negative
    // values and NaN do not.
    struct Case
    {
        double seconds;
        bool sleeps;
        time_t wholeSeconds;
        long nanoseconds;
    } cases[] = {
        {0.25, true, 0, 250000000},
        {1.5, true, 1, 500000000},
        {0.0, true, 0, 0},
        {0.1, true, 0, 100000000},       // single precision, whole microseconds
        {0.0000004, true, 0, 0},         // below a microsecond
        {2.0000001, true, 2, 0},         // lost in single precision
        {3.0000123, true, 3, 12000},     // 3.0000124f: the fraction keeps 12 microseconds
        {-0.5, false, 0, 0},
        {-3.0, false, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0, 0},
        {1e30, true, 2147483520, 0},     // clamped far beyond any real sleep
    };
    for (const Case& c : cases)
    {
        timespec interval {-1, -1};
        bool sleeps = GetThreadSleepInterval(c.seconds, interval);
        EXPECT_EQ(sleeps, c.sleeps) << c.seconds;
        if (sleeps && c.sleeps)
        {
            EXPECT_EQ(interval.tv_sec, c.wholeSeconds) << c.seconds;
            EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
        }
    }
}

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}
}

TEST(Thread, SleepWaitsAndNegativeReturnsAtOnce)
{
    double start = MonotonicSeconds();
    Thread::Sleep(0.02);
    // The bound sits 0.1 ms under the request to allow for rounding of the interval.
    EXPECT_GE(MonotonicSeconds() - start, 0.0199);

    start = MonotonicSeconds();
    Thread::Sleep(-5.0);
    EXPECT_LT(MonotonicSeconds() - start, 1.0);
}

namespace
{
void* BurnCpu(void* data)
{
    Body& b = *static_cast<Body*>(data);
    timespec start, now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    // Spins until the thread has used 20 ms of its own CPU time, so time spent waiting for a
    // processor doesn't count.
    do
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 20000000L);
    // Read before started is stored: the owner's reading then comes later, and as CPU time never
    // falls it can't be smaller. Waiting on release keeps the thread, and with it its clock, alive
    // for that reading.
    b.cpuTime = Thread::GetThreadCPUTime(pthread_self());
    AtomicStore(&b.started, 1);
    b.release.Wait();
    return nullptr;
}
}

TEST(Thread, GetThreadCPUTime)
{
    Thread thread;
    Body body;
    body.thread = &thread;
    ASSERT_TRUE(thread.Run(BurnCpu, &body));
    WaitUntilStarted(body);
    double fromOwner = Thread::GetThreadCPUTime(thread.GetThreadID());
    body.release.Signal();
    thread.WaitForExit();

    EXPECT_GE(body.cpuTime, 0.02);
    EXPECT_LT(body.cpuTime, 30.0);
    EXPECT_GE(fromOwner, body.cpuTime);
    // Microseconds are the finest step.
    EXPECT_DOUBLE_EQ(std::round(fromOwner * 1e6) / 1e6, fromOwner);
}

namespace
{
struct MainProbe
{
    // This and equalsSelf start at the opposite of what the test expects, so an entry that never
    // ran can't pass.
    bool isMain = true;
    bool equalsSelf = false;
    bool afterInitialize = false;
};

void* CheckMain(void* data)
{
    MainProbe& p = *static_cast<MainProbe*>(data);
    p.isMain = Thread::CurrentThreadIsMainThread();
    p.equalsSelf = Thread::EqualsCurrentThreadID(Thread::GetCurrentThreadID());
    return nullptr;
}
}

TEST(Thread, MainThreadID)
{
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    // Relies on the tests running on the process's main thread; gtest runs them on the thread that
    // starts the run.
    EXPECT_TRUE(pthread_equal(MainThreadID, pthread_self()));
    MainProbe probe;
    Thread thread;
    ASSERT_TRUE(thread.Run(CheckMain, &probe));
    thread.WaitForExit();
    EXPECT_FALSE(probe.isMain);
    EXPECT_TRUE(probe.equalsSelf);

    InitializeMainThreadID(); // again, as the run-time initialisation does
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}
