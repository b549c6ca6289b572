#pragma once
// Once per installation, on the first interactive run, the player posts a description of the
// machine to the statistics endpoint. The done flag is written before the report leaves, so a
// failed send is never repeated; nothing waits for or reads the answer.
#include <cstdint>
#include <string>

#include "Runtime/Player/HardwareStatsSettings.h"

class WWW;
struct CPUFeatures;

// What the graphics device knows of itself; empty until a device is probed.
struct HardwareStatsGraphics
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;
    float videoMemoryMB = 0.0f;
    bool hasNativeDepthTexture = false;
    bool hasNativeShadowMap = false;
};
// The graphics layer installs its reader (null: no graphics facts).
typedef void HardwareStatsGraphicsSource(HardwareStatsGraphics& graphics);
void SetHardwareStatsGraphicsSource(HardwareStatsGraphicsSource* source);

// What the player core and the display layer tell the report beyond the player settings. Each
// entry may be null: the fact is then missing (no build settings, a 0 x 0 screen).
struct HardwareStatsSources
{
    bool (*getBuildVersion)(std::string& version); // false while no build settings are loaded
    bool (*getMainDisplayMode)(int& width, int& height);
};
void SetHardwareStatsSources(const HardwareStatsSources& sources);
const HardwareStatsSources& GetHardwareStatsSources();

// The report's fields, raw (before form encoding).
struct HardwareStatsFacts
{
    std::string os;
    std::string cpu;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    int cpuCount = 0;
    int ramMB = 0;
    int vramMB = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int flags = 0;
    std::string appId;
    std::string engineVersion;
    std::string buildVersion;
};

enum HardwareStatsFlags : int32_t
{
    kHWStatsBuildSettingsLoaded = 1 << 1,
    kHWStatsAlwaysSet = (1 << 6) | (1 << 7),
    kHWStatsSSE41 = 1 << 8,
    kHWStatsSSE42 = 1 << 9,
    kHWStatsAVX = 1 << 10,
    kHWStatsSSE3 = 1 << 12,
    kHWStatsSSSE3 = 1 << 13,
    kHWStatsAVX2 = 1 << 14,
    kHWStatsAVX512F = 1 << 15,
    kHWStatsF16C = 1 << 16,
    kHWStatsFMA = 1 << 17,
    kHWStatsNativeDepthTexture = 1 << 24,
    kHWStatsNativeShadowMap = 1 << 25,
};

int ComputeHardwareStatsFlags(const CPUFeatures& cpu, bool buildSettingsLoaded, const HardwareStatsGraphics& caps);
// Gathers every field from the machine, the graphics source and the sources.
void GatherHardwareStatsFacts(HardwareStatsFacts& facts);
// 32 lowercase hex digits: MD5 of the integrity text, then os, cpu, gfxname, gfxvendor, gfxversion.
std::string ComputeHardwareStatsHash(const HardwareStatsFacts& facts, const std::string& integrityText);
// The urlencoded form text in its fixed field order.
std::string BuildHardwareStatsForm(const HardwareStatsFacts& facts, const std::string& hash);

// requestHolder receives the background request (release it with ReleaseHardwareStatisticsRequest).
void SendHardwareStatistics(WWW** requestHolder);
void ReleaseHardwareStatisticsRequest(WWW** requestHolder);
