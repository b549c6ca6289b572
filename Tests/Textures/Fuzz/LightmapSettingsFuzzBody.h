#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every LightmapSettings it lists
// through whichever reader the file asks for, rebuilds its texture table, asks for its probes and
// dual-lightmap switch, and appends its own list to itself (past the limit for long lists). Nothing
// may crash, hang or read outside an array; the table always matches the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Support/FuzzSerializedObjects.h"

namespace LightmapSettingsFuzz
{
struct Outcome
{
    int settings = 0;
    int lightmaps = 0; // as read
    int tableMismatches = 0; // tables whose count differs from the list
    int dual = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_Texture2D))
        Texture2D::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_LightmapSettings))
        LightmapSettings::RegisterClass();
    Object::BuildClassBitSets();
}

inline void CheckTable(const LightmapSettings& settings, Outcome& outcome)
{
    if (settings.GetLightmapTextureCount() != (int32_t)settings.GetLightmaps().size())
        ++outcome.tableMismatches;
}

inline void Exercise(LightmapSettings& settings, Outcome& outcome)
{
    outcome.lightmaps += (int)settings.GetLightmaps().size();
    settings.PostLoad(kPostLoadReadOnMainThread);
    CheckTable(settings, outcome);
    if (settings.GetUseDualLightmapsInForward())
        ++outcome.dual;
    // Whatever the reference names, only a probe set comes back (none exists here).
    if (settings.GetLightProbes<Object>() != nullptr)
        ++outcome.tableMismatches;
    const std::vector<LightmapData> own = settings.GetLightmaps();
    settings.AppendLightmaps(own);
    CheckTable(settings, outcome);
    // Appending never grows a list past the limit (a stored list may already be longer).
    if (settings.GetLightmaps().size() > std::max(own.size(), (size_t)LightmapSettings::kMaxLightmaps))
        ++outcome.tableMismatches;
    settings.ClearLightmaps();
    CheckTable(settings, outcome);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<LightmapSettings>(ClassID_LightmapSettings, "LightmapSettings", [&](LightmapSettings& settings) {
        ++outcome.settings;
        Exercise(settings, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace LightmapSettingsFuzz
