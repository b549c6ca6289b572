/*
 * Checks that nanoseconds survive the trip to clock ticks and back, that tick subtraction clamps
 * at zero, and how tick division treats odd divisors. The division test builds its input with the
 * same conversion, so it depends on the round trip tested first.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/TimeHelper.h"

TEST(TimeHelper, ConversionsRoundTripThroughTheTimeBase)
{
    const AbsoluteTimeBase& base = GetAbsoluteTimeBase();
    ASSERT_NE(base.numerator, 0u);
    ASSERT_NE(base.denominator, 0u);
    // Exact equality needs a tick no coarser than a nanosecond, which 1 and 999 would expose. The
    // largest value is one day.
    for (uint64_t ns : {0ull, 1ull, 999ull, 1000000000ull, 86400000000000ull})
        EXPECT_EQ(AbsoluteTimeToNanoseconds(NanosecondsToAbsoluteTime(ns)), ns);
}

TEST(TimeHelper, AbsoluteTimeDifferenceNeverWraps)
{
    struct Case
    {
        uint64_t a, b, expected;
    };
    const Case cases[] = {
        {10, 3, 7},
        {5, 5, 0},
        {3, 10, 0},
        {~0ull, 0, ~0ull},
        {0, ~0ull, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsoluteTimeDifference(c.a, c.b), c.expected) << c.a << " - " << c.b;
}

TEST(TimeHelper, DivideAbsoluteTime)
{
    const uint64_t second = NanosecondsToAbsoluteTime(1000000000ull);
    EXPECT_EQ(AbsoluteTimeToNanoseconds(DivideAbsoluteTime(second, 4)), 250000000ull);
    EXPECT_EQ(DivideAbsoluteTime(second, 1), second);
    // A negative divisor is widened with its sign: the division is by a huge unsigned value.
    EXPECT_EQ(DivideAbsoluteTime(second, -1), 0u);
    EXPECT_EQ(DivideAbsoluteTime(second, 0), 0u);
}

TEST(TimeHelper, ClockIsMonotonicNanoseconds)
{
    const uint64_t a = GetAbsoluteTime();
    const uint64_t b = GetAbsoluteTime();
    // Equality is allowed because both reads can land on the same tick.
    EXPECT_GE(b, a);
    EXPECT_GT(AbsoluteTimeToNanoseconds(a), 0u);
}
