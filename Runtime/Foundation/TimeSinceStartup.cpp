#include "Runtime/Foundation/TimeSinceStartup.h"

#include <time.h>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
const double s_Start = MonotonicSeconds();
} // namespace

double GetTimeSinceStartup()
{
    return MonotonicSeconds() - s_Start;
}
