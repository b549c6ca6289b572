#pragma once
// What scripts are told about a state pack or an arriving call: when, from whom, for which view.
#include <cstdint>

#include "Runtime/Network/NetworkViewID.h"

struct NetworkMessageInfo
{
    // Seconds; -1 when unknown.
    double timestamp = -1.0;
    // Player index; -1 when unknown.
    int32_t sender = -1;
    NetworkViewID viewID;
};
