#pragma once
// Every engine thread starts through Thread::Run. Interim: only the thread identity services.
#include <pthread.h>

using ThreadID = pthread_t;

// The main thread: set by a static initialiser and again by the run-time initialisation.
extern ThreadID MainThreadID;
void InitializeMainThreadID();

class Thread
{
public:
    static ThreadID GetCurrentThreadID() { return pthread_self(); }
    static bool CurrentThreadIsMainThread() { return pthread_equal(pthread_self(), MainThreadID) != 0; }
};
