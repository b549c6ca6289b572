#pragma once
// The wall clock in whole seconds that every network wait reads (the master server's update and
// idle times, the connection test's time-out); one setting, so tests can move it.
#include <ctime>

typedef time_t (*NetworkWallClock)();
time_t GetNetworkWallClock();
// Null restores the system clock.
void SetNetworkWallClock(NetworkWallClock clock);
