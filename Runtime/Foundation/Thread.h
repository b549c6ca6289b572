#pragma once
// Every engine thread starts through Thread::Run: it gets its own temporary memory block for its
// whole life, an optional processor request, a name for debuggers, a priority and an orderly join.
#include <cstdint>
#include <ctime>
#include <pthread.h>

#include "Platform/Linux/PlatformThread.h"

using ThreadID = pthread_t;

// The main thread: set by a static initialiser and again by the run-time initialisation.
extern ThreadID MainThreadID;
void InitializeMainThreadID();

// A five-step scale; the normal step keeps the priority the system gave the thread.
enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kAboveNormalPriority = 3,
    kHighPriority = 4,
};

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    Thread() = default;
    // Releases nothing: the owner joins with WaitForExit first.
    ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread. A stack size of 0 takes the system default;
    // processor -1 makes no processor request. False (and logged) when no thread was started.
    bool Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int32_t processor = -1);
    // Joins the thread; with signalQuit a running thread is first asked to quit.
    void WaitForExit(bool signalQuit = false);

    // True from Run until the entry function returns.
    bool IsRunning() const;
    // Set by WaitForExit(true); looping thread bodies poll it.
    bool IsQuitSignaled() const;

    // Ignored unless the thread is running.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    // The name must outlive the thread; set it before Run. The system sees at most 15 bytes of
    // it, the engine always the whole name.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    const PlatformThread& GetPlatformThread() const { return m_Thread; }
    // The pthread handle; only meaningful between Run and WaitForExit.
    ThreadID GetThreadID() const { return m_Thread.GetHandle(); }

    // Sleeps with microsecond resolution; negative durations return at once.
    static void Sleep(double seconds);
    static ThreadID GetCurrentThreadID() { return pthread_self(); }
    static bool EqualsCurrentThreadID(ThreadID thread) { return pthread_equal(thread, pthread_self()) != 0; }
    static bool CurrentThreadIsMainThread() { return pthread_equal(pthread_self(), MainThreadID) != 0; }
    // User plus system time the thread has run, in seconds (microsecond fraction); 0 when the
    // query fails. The handle must belong to a thread that has not been joined yet.
    static double GetThreadCPUTime(ThreadID thread);

private:
    friend class PlatformThread;
    friend void* ThreadEntry(void* thread);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    bool m_Running = false;
    bool m_QuitRequested = false;
    ThreadPriority m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};

// The interval Thread::Sleep waits for: the value is taken in single precision, negative values
// round down, and the fraction is kept in whole microseconds. False for a negative (or
// not-a-number) duration, which does not sleep at all.
bool GetThreadSleepInterval(double seconds, timespec& interval);

// The processor's spin-wait hint, for loops that poll a while before they sleep.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
