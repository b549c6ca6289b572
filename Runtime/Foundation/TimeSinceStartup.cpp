/*
 * Measures elapsed seconds from s_Start, a clock reading taken when the program's statics are
 * initialised.
 */
#include "Runtime/Foundation/TimeSinceStartup.h"

#include "Runtime/Foundation/TimeHelper.h"

namespace
{
const uint64_t s_Start = GetAbsoluteTime();
}

double GetTimeSinceStartup()
{
    return (double)AbsoluteTimeToNanoseconds(AbsoluteTimeDifference(GetAbsoluteTime(), s_Start)) * 1e-9;
}
