#include "Runtime/Foundation/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <time.h>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/LogAssert.h"

ThreadID MainThreadID;

// Set ahead of the ordinary static initialisers, so that those which ask about the main thread
// (the first allocations, for one) already get the right answer.
__attribute__((constructor(101))) static void SetMainThreadIDAtStartup()
{
    MainThreadID = pthread_self();
}

void InitializeMainThreadID()
{
    // Start-up may run this more than once; only a change is written, so threads already
    // reading the ID never see a store.
    if (!pthread_equal(MainThreadID, pthread_self()))
        MainThreadID = pthread_self();
}

bool Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int32_t processor)
{
    if (entry == nullptr)
    {
        ErrorString("Thread::Run needs an entry function");
        return false;
    }
    // Starting again over a thread that was not joined would lose its handle for good.
    if (m_Thread.HasThread())
    {
        ErrorString("Thread::Run called on a thread that has not been waited for");
        return false;
    }

    AtomicStore(&m_QuitRequested, false);
    m_UserData = userData;
    m_EntryPoint = entry;
    AtomicStore(&m_Running, true);
    if (!m_Thread.Create(this, stackSize, processor))
    {
        AtomicStore(&m_Running, false);
        return false;
    }
    return true;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (signalQuit && IsRunning())
        AtomicStore(&m_QuitRequested, true);
    m_Thread.Join(this);
    AtomicStore(&m_Running, false);
}

bool Thread::IsRunning() const
{
    return AtomicLoad(&m_Running);
}

bool Thread::IsQuitSignaled() const
{
    return AtomicLoad(&m_QuitRequested);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (!IsRunning() || priority == m_Priority)
        return;
    m_Priority = priority;
    m_Thread.UpdatePriority(this);
}

bool GetThreadSleepInterval(double seconds, timespec& interval)
{
    float value = (float)seconds;
    if (!(value >= 0.0f))
        return false; // negative or not a number

    // Longer than anyone sleeps; keeps the conversion below in range.
    const float kMaxSeconds = 2147483520.0f; // the largest float below 2^31
    if (value > kMaxSeconds)
        value = kMaxSeconds;

    const int64_t whole = (int64_t)value;
    const int64_t micro = (int64_t)((value - (float)whole) * 1000000.0f);
    interval.tv_sec = (time_t)whole;
    interval.tv_nsec = (long)(micro * 1000);
    return true;
}

void Thread::Sleep(double seconds)
{
    timespec interval;
    if (!GetThreadSleepInterval(seconds, interval))
        return;
    timespec remaining;
    // A signal handler cuts nanosleep short: sleep the rest.
    while (nanosleep(&interval, &remaining) == -1 && errno == EINTR)
        interval = remaining;
}

double Thread::GetThreadCPUTime(ThreadID thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0.0;
    timespec time;
    if (clock_gettime(clock, &time) != 0)
        return 0.0;
    return (double)time.tv_sec + (double)(time.tv_nsec / 1000) / 1000000.0;
}
