#include "Runtime/Foundation/Thread.h"

ThreadID MainThreadID = pthread_self();

void InitializeMainThreadID()
{
    MainThreadID = pthread_self();
}
