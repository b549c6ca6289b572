// Built-in statistics endpoint configuration, kept as a settings text so it can be replaced by a
// settings file without touching code.
#include "Runtime/Player/HardwareStatsSettings.h"

const char* GetDefaultHardwareStatsSettingsText()
{
    return "# hardware statistics endpoint\n"
           "endpoint=https://stats.kavra-engine.example/HWStats.cgi\n"
           "integrity=kavra-hwstats-integrity-2026\n";
}
