#pragma once
// Where the hardware statistics report goes and the integrity text its digest mixes in. Both are
// configuration shared with the statistics endpoint: they come from a settings text (built-in
// defaults, or a settings file), never from the code that sends the report.
#include <string>

struct HardwareStatsSettings
{
    std::string endpoint;      // full URL of the form handler
    std::string integrityText; // 28 ASCII characters
};

// The settings in force: the built-in defaults until replaced.
HardwareStatsSettings GetHardwareStatsSettings();
void SetHardwareStatsSettings(const HardwareStatsSettings& settings);

// "key=value" lines: "endpoint" and "integrity"; blank lines and lines starting with "#" are
// skipped. Keys not given keep the values already in settings. False (logged) on a malformed text.
bool ParseHardwareStatsSettings(const std::string& text, HardwareStatsSettings& settings);
// Reads a settings file over the settings in force; false (logged) when it cannot be read or parsed.
bool LoadHardwareStatsSettingsFile(const char* path);
// The built-in settings text.
const char* GetDefaultHardwareStatsSettingsText();
