/*
 * Reads the monotonic clock and converts its readings to and from nanoseconds through one shared
 * time base.
 */
#include "Runtime/Foundation/TimeHelper.h"

#include <time.h>

#include "Runtime/Foundation/LogAssert.h"

uint64_t GetAbsoluteTime()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The seconds are widened before multiplying, so the product is formed in 64 bits.
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

const AbsoluteTimeBase& GetAbsoluteTimeBase()
{
    // The monotonic clock counts nanoseconds.
    static const AbsoluteTimeBase base = {1, 1};
    return base;
}

uint64_t AbsoluteTimeToNanoseconds(uint64_t time)
{
    const AbsoluteTimeBase& base = GetAbsoluteTimeBase();
    return time * base.numerator / base.denominator;
}

uint64_t NanosecondsToAbsoluteTime(uint64_t nanoseconds)
{
    const AbsoluteTimeBase& base = GetAbsoluteTimeBase();
    return nanoseconds * base.denominator / base.numerator;
}

uint64_t AbsoluteTimeDifference(uint64_t a, uint64_t b)
{
    // Clamping prevents unsigned wrap-around: 5 minus 7 gives 0, not 2^64 - 2.
    return a < b ? 0 : a - b;
}

uint64_t DivideAbsoluteTime(uint64_t time, int32_t divisor)
{
    if (divisor == 0)
    {
        ErrorString("DivideAbsoluteTime: division by zero");
        return 0;
    }
    // With the 1/1 base, 10 divided by 4 gives 2; the remainder is dropped.
    return NanosecondsToAbsoluteTime(AbsoluteTimeToNanoseconds(time) / uint64_t(int64_t(divisor)));
}
