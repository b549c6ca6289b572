#pragma once
// Absolute time: the monotonic clock's raw reading. Here the raw unit is already nanoseconds
// (CLOCK_MONOTONIC), so the time base is 1/1, but all conversions still go through it.
#include <cstdint>

struct AbsoluteTimeBase
{
    uint64_t numerator;
    uint64_t denominator;
};

// The clock's current raw reading.
uint64_t GetAbsoluteTime();
// The time base, read once on first use.
const AbsoluteTimeBase& GetAbsoluteTimeBase();

// time * numerator / denominator, the product taken modulo 2^64.
uint64_t AbsoluteTimeToNanoseconds(uint64_t time);
// nanoseconds * denominator / numerator.
uint64_t NanosecondsToAbsoluteTime(uint64_t nanoseconds);
// a - b, or 0 when a is smaller than b.
uint64_t AbsoluteTimeDifference(uint64_t a, uint64_t b);
// The time divided in nanoseconds; the divisor is widened with its sign, so a negative divisor
// divides by a huge unsigned value. A zero divisor is refused with an error and gives 0.
uint64_t DivideAbsoluteTime(uint64_t time, int32_t divisor);
