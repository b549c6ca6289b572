// Writes the seed corpora of the Light, RenderSettings and Skybox fuzz targets into the three
// folders given: objects with distinct stored values, with and without type trees, in both byte
// orders, plus a light of the version-2 stored form and render settings with the old ambient name.
#include <cstdio>
#include <string>

#include "Lighting/Fuzz/LightingFuzzBody.h"
#include "Lighting/Fuzz/LightingSeeds.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: %s <light folder> <render settings folder> <skybox folder>\n", argv[0]);
        return 1;
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    LightingFuzz::Initialize();
    const std::string lights = argv[1], settings = argv[2], skyboxes = argv[3];
    bool written = true;
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        written = written && LightingSeeds::WriteLightSeed(lights + "/light-" + seed.name, seed);
        written = written && LightingSeeds::WriteRenderSettingsSeed(settings + "/render-settings-" + seed.name, seed);
        written = written && LightingSeeds::WriteSkyboxSeed(skyboxes + "/skybox-" + seed.name, seed);
    }
    const LightingSeeds::Seed& big = LightingSeeds::AllSeeds()[1];
    written = written && LightingSeeds::WriteLightSeed(lights + "/light-version2-big", big, true);
    written = written && LightingSeeds::WriteRenderSettingsSeed(settings + "/render-settings-old-ambient-big", big, true);
    if (!written)
    {
        fprintf(stderr, "could not write the lighting seeds\n");
        return 1;
    }
    return 0;
}
