#pragma once
// The engine's real-time clock: seconds since the first call, on the monotonic clock. A backward
// step of the underlying clock by more than one second is absorbed, so the value never runs back
// past the last one returned; smaller steps back pass through. Safe to call from any thread.

double GetTimeSinceStartup();

// The underlying clock in seconds (CLOCK_MONOTONIC unless a test replaces it).
typedef double TimeSinceStartupRawClock();
double GetMonotonicClockSeconds();
// Tests only: replaces the underlying clock (null restores the monotonic one) and starts the clock
// over, so the next call is a first call again.
void SetTimeSinceStartupRawClockForTests(TimeSinceStartupRawClock* clock);
