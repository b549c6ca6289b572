/*
 * Reads whole seconds from the replaceable clock function, or time() when it is null.
 */
#include "Runtime/Network/NetworkClock.h"

namespace
{
NetworkWallClock s_Clock = nullptr;
}

time_t GetNetworkWallClock()
{
    return s_Clock != nullptr ? s_Clock() : time(nullptr);
}

void SetNetworkWallClock(NetworkWallClock clock)
{
    s_Clock = clock;
}
