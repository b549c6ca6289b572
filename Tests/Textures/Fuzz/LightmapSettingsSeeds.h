#pragma once
// LightmapSettings managers as the data writer stores them, for the fuzz target's seeds and the
// file tests: lightmaps whose two references point at path IDs of the same file (null references
// among them), a light-probes reference, each mode and both dual-lightmap switches, with and
// without type trees and in both byte orders.
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace LightmapSettingsSeeds
{
struct Seed
{
    const char* name;
    int lightmaps;
    int32_t mode;
    bool dual;
    bool bigEndian, typeTrees;
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"dual-3", 3, 1, true, false, true},
        {"single-2-big", 2, 0, false, true, false},
        {"directional-5-big-trees", 5, 2, true, true, true},
        {"rnm-1-notrees", 1, 3, false, false, false},
        {"empty", 0, 1, false, false, true},
        {"dual-254", 254, 1, true, false, true},
    };
    return seeds;
}

// Instance IDs the written references stand for: lightmap i at path 10 + 2i, its indirect map at
// path 11 + 2i except every third, which is null; the probes at path 2.
inline int32_t LightmapInstanceID(int i) { return 100000 + 4 * i; }
inline int32_t IndirectInstanceID(int i) { return i % 3 == 2 ? 0 : 100002 + 4 * i; }
inline int32_t LightmapPathID(int i) { return 10 + 2 * i; }
inline int32_t IndirectPathID(int i) { return 11 + 2 * i; }
constexpr int32_t kProbesInstanceID = 90000;
constexpr int32_t kProbesPathID = 2;

inline std::vector<LightmapData> Lightmaps(int count)
{
    std::vector<LightmapData> lightmaps((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        lightmaps[(size_t)i].m_Lightmap.SetInstanceID(LightmapInstanceID(i));
        lightmaps[(size_t)i].m_IndirectLightmap.SetInstanceID(IndirectInstanceID(i));
        // Never stored.
        lightmaps[(size_t)i].m_ThirdLightmap = 77;
    }
    return lightmaps;
}

// The writer with every reference of the seed mapped; the settings at path 1. Objects for the
// referenced paths are the caller's to add.
inline SerializedFileWriter MakeWriter(const Seed& seed)
{
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    for (int i = 0; i < seed.lightmaps; ++i)
    {
        writer.MapReference(LightmapInstanceID(i), 0, LightmapPathID(i));
        if (IndirectInstanceID(i) != 0)
            writer.MapReference(IndirectInstanceID(i), 0, IndirectPathID(i));
    }
    writer.MapReference(kProbesInstanceID, 0, kProbesPathID);
    return writer;
}

inline bool AddSettings(SerializedFileWriter& writer, const Seed& seed)
{
    LightmapSettings settings(kMemBaseObject, kCreateObjectDefault);
    settings.SetLightmaps(Lightmaps(seed.lightmaps));
    settings.SetLightmapsMode(seed.mode);
    settings.SetBakedColorSpace(seed.mode == 2 ? 1 : 0);
    settings.SetUseDualLightmapsInForward(seed.dual);
    settings.SetLightProbesInstanceID(kProbesInstanceID);
    return writer.AddObject(1, ClassID_LightmapSettings, settings);
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriter writer = MakeWriter(seed);
    return AddSettings(writer, seed) && writer.WriteToFile(path);
}
} // namespace LightmapSettingsSeeds
