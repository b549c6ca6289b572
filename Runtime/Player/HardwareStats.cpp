#include "Runtime/Player/HardwareStats.h"

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Player/CPUFeatures.h"
#include "Runtime/Player/EngineVersion.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/WWW.h"

namespace
{
HardwareStatsSources gSources = {nullptr, nullptr};
HardwareStatsGraphicsSource* gGraphicsSource = nullptr;
// Renaming this key would make installations that have already reported do so again.
const char* const kStatsDoneKey = "StandaloneStatsDone";
}

// Replaces both entries together. To change one, start from a copy of GetHardwareStatsSources.
void SetHardwareStatsSources(const HardwareStatsSources& sources)
{
    gSources = sources;
}

// Only stores the pointer; the source is called later, each time facts are gathered.
void SetHardwareStatsGraphicsSource(HardwareStatsGraphicsSource* source)
{
    gGraphicsSource = source;
}

const HardwareStatsSources& GetHardwareStatsSources()
{
    return gSources;
}

// Example: build settings loaded and a processor with only SSE4.1 and SSE4.2 give 192 + 2 + 256 +
// 512 = 962.
int ComputeHardwareStatsFlags(const CPUFeatures& cpu, bool buildSettingsLoaded, const HardwareStatsGraphics& caps)
{
    int flags = kHWStatsAlwaysSet;
    if (buildSettingsLoaded)
        flags |= kHWStatsBuildSettingsLoaded;
    if (cpu.sse41)
        flags |= kHWStatsSSE41;
    if (cpu.sse42)
        flags |= kHWStatsSSE42;
    if (cpu.avx)
        flags |= kHWStatsAVX;
    if (cpu.sse3)
        flags |= kHWStatsSSE3;
    if (cpu.ssse3)
        flags |= kHWStatsSSSE3;
    if (cpu.avx2)
        flags |= kHWStatsAVX2;
    if (cpu.avx512f)
        flags |= kHWStatsAVX512F;
    if (cpu.f16c)
        flags |= kHWStatsF16C;
    if (cpu.fma)
        flags |= kHWStatsFMA;
    if (caps.hasNativeDepthTexture)
        flags |= kHWStatsNativeDepthTexture;
    if (caps.hasNativeShadowMap)
        flags |= kHWStatsNativeShadowMap;
    return flags;
}

void GatherHardwareStatsFacts(HardwareStatsFacts& facts)
{
    // Keeps its empty strings, zero memory and false flags when no source is installed.
    HardwareStatsGraphics caps;
    if (gGraphicsSource != nullptr)
        gGraphicsSource(caps);
    facts.os = GetOperatingSystem();
    facts.cpu = GetProcessorType();
    facts.gfxName = caps.rendererString;
    facts.gfxVendor = caps.vendorString;
    facts.gfxVersion = caps.versionString;
    facts.gfxDriver = caps.driverVersionString;
    facts.cpuCount = GetProcessorCount();
    facts.ramMB = GetSystemMemorySizeMB();
    // The cast drops the fraction: 511.9 becomes 511.
    facts.vramMB = (int)caps.videoMemoryMB;

    int width = 0, height = 0;
    // Both are reset on failure, because the callback may have written one of them before
    // returning false.
    if (gSources.getMainDisplayMode == nullptr || !gSources.getMainDisplayMode(width, height))
        width = height = 0;
    facts.screenWidth = width;
    facts.screenHeight = height;

    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without settings the result is a lone ".", the same text that empty company and product
    // names give.
    facts.appId = settings ? FormatString("%s.%s", settings->companyName.c_str(), settings->productName.c_str()) : std::string(".");

    std::string buildVersion;
    // Decides both the version text and the build settings flag below, so the two agree in the
    // report.
    bool buildLoaded = gSources.getBuildVersion != nullptr && gSources.getBuildVersion(buildVersion);
    facts.buildVersion = buildLoaded ? buildVersion : std::string("0.0.0");
    facts.engineVersion = KAVRA_VERSION_TEXT;
    facts.flags = ComputeHardwareStatsFlags(GetCPUFeatures(), buildLoaded, caps);
}

// Works on the raw values, so a receiver has to decode the form fields before it can compute the
// same digest. The order of the appended fields is part of the result.
std::string ComputeHardwareStatsHash(const HardwareStatsFacts& facts, const std::string& integrityText)
{
    std::string input = integrityText;
    input += facts.os;
    input += facts.cpu;
    input += facts.gfxName;
    input += facts.gfxVendor;
    input += facts.gfxVersion;
    uint8_t digest[16];
    ComputeMD5(input.data(), input.size(), digest);
    return BytesToHexString(digest, sizeof(digest));
}

// The hash must come from the same facts, or it will not match the fields sent beside it. It is
// appended unescaped, being hex digits only.
std::string BuildHardwareStatsForm(const HardwareStatsFacts& facts, const std::string& hash)
{
    std::string form;
    form += "os=" + EscapeURL(facts.os);
    form += "&cpu=" + EscapeURL(facts.cpu);
    form += "&gfxname=" + EscapeURL(facts.gfxName);
    form += "&gfxvendor=" + EscapeURL(facts.gfxVendor);
    form += "&gfxversion=" + EscapeURL(facts.gfxVersion);
    form += "&gfxdriver=" + EscapeURL(facts.gfxDriver);
    form += "&cpucount=" + IntToString(facts.cpuCount);
    form += "&ram=" + IntToString(facts.ramMB);
    form += "&vram=" + IntToString(facts.vramMB);
    form += "&screen=" + EscapeURL(FormatString("%i x %i", facts.screenWidth, facts.screenHeight));
    form += "&platform=" + IntToString(1);
    form += "&flags=" + IntToString(facts.flags);
    form += "&hash=" + hash;
    form += "&appId=" + EscapeURL(facts.appId);
    form += "&kavra=" + facts.engineVersion;
    // The build version comes from the game's data; escaped so it cannot break the form apart.
    form += "&build=" + EscapeURL(facts.buildVersion);
    return form;
}

void SendHardwareStatistics(WWW** requestHolder)
{
    // Tested before the done flag is touched, so a call without a holder does not use up the one
    // report.
    if (requestHolder == nullptr)
        return;
    if (!IsInteractiveRun() || GetPreferenceBool(kStatsDoneKey, false))
        return;
    // Written (and synchronised) before anything leaves, so a failed send is never repeated.
    SetPreferenceBool(kStatsDoneKey, true);

    HardwareStatsSettings settings = GetHardwareStatsSettings();
    // The done flag is already set here, so a run with an empty endpoint counts as reported.
    if (settings.endpoint.empty())
        return;

    HardwareStatsFacts facts;
    GatherHardwareStatsFacts(facts);
    std::string hash = ComputeHardwareStatsHash(facts, settings.integrityText);
    std::string form = BuildHardwareStatsForm(facts, hash);

    WWW::Headers headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    // Drops a request left from an earlier call before its pointer is overwritten. The holder must
    // therefore start as null or as a live request, not uninitialised.
    ReleaseHardwareStatisticsRequest(requestHolder);
    *requestHolder = WWW::Create(settings.endpoint.c_str(), form.data(), form.size(), headers);
}

// Clears the holder after the release, so a second call does nothing.
void ReleaseHardwareStatisticsRequest(WWW** requestHolder)
{
    if (requestHolder == nullptr || *requestHolder == nullptr)
        return;
    (*requestHolder)->Release();
    *requestHolder = nullptr;
}
