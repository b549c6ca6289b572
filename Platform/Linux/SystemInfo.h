#pragma once
// What the engine asks of the machine it runs on: processor counts, memory, operating system and
// a monotonic clock.
#include <string>

// Physical cores (not hardware threads); 1 when the system does not say.
int GetPhysicalProcessorCount();
// Processors the system reports online (hardware threads included).
int GetProcessorCount();
// Real seconds since the first call; only differences between two calls are meaningful.
double GetTimeSinceStartup();
// "Linux <major>.<minor>.<fix>" from the kernel release.
std::string GetOperatingSystem();
// The processor brand text with runs of blanks collapsed to one; "Unknown" when it cannot be read.
std::string GetProcessorType();
// Physical memory in MB.
int GetSystemMemorySizeMB();
