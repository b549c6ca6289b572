#include "Platform/Linux/TimeSinceStartup.h"

#include <atomic>
#include <mutex>
#include <time.h>

namespace
{
// Called from the main thread and the graphics worker: the start, the last value and the offset
// change together, under one lock (constant-initialised, so usable during static start-up).
std::mutex s_ClockLock;
std::atomic<TimeSinceStartupRawClock*> s_RawClock{&GetMonotonicClockSeconds};
bool s_Started = false;
double s_Start = 0.0;
double s_LastValue = 0.0;
double s_Offset = 0.0;
}

double GetMonotonicClockSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

double GetTimeSinceStartup()
{
    std::lock_guard<std::mutex> lock(s_ClockLock);
    TimeSinceStartupRawClock* clock = s_RawClock.load(std::memory_order_relaxed);
    if (!s_Started)
    {
        s_Started = true;
        s_Start = clock();
        s_Offset = 0.0;
        const double sinceStart = clock() - s_Start;
        s_LastValue = sinceStart > 0.0 ? sinceStart : 0.0;
    }
    double t = s_Offset + (clock() - s_Start);
    if (t < s_LastValue - 1.0)
    {
        // The clock went back by more than a second: continue from the value returned last.
        s_Offset += s_LastValue - t;
        t = s_LastValue;
    }
    s_LastValue = t;
    return t;
}

void SetTimeSinceStartupRawClockForTests(TimeSinceStartupRawClock* clock)
{
    std::lock_guard<std::mutex> lock(s_ClockLock);
    s_RawClock.store(clock != nullptr ? clock : &GetMonotonicClockSeconds, std::memory_order_relaxed);
    s_Started = false;
}
