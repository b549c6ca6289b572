#pragma once
// Monotonic real time in seconds since the first call in the process.
double GetTimeSinceStartup();
