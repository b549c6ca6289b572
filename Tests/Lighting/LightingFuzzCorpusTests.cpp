// The Light, RenderSettings and Skybox fuzz targets' seeds (written at build time by
// MakeLightingSeeds) replayed through the targets' body, then cut and damaged copies of them: each
// seed reads one object without an error; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Lighting/Fuzz/LightingFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

namespace
{
template<class T>
void ReplayLightSeeds(const char* folder)
{
    LightingFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        LightingFuzz::Outcome outcome;
        LightingFuzz::RunInput<T>(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.objects) << name;
        EXPECT_EQ(0, log.Count(LogType::Error)) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(folder, replay), 4u);
}

template<class T>
void ReplayDamagedLightSeeds(const char* folder)
{
    LightingFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { LightingFuzz::RunInput<T>(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0},
                           [](const uint8_t* data, size_t size) { LightingFuzz::RunInput<T>(data, size); });
    };
    ReplayCorpus(folder, replay);
}
} // namespace

TEST(LightingFuzzCorpus, LightSeedsReadOneLight)
{
    ReplayLightSeeds<Light>(KAVRA_LIGHT_SEED_CORPUS);
}

TEST(LightingFuzzCorpus, RenderSettingsSeedsReadOneRenderSettings)
{
    ReplayLightSeeds<RenderSettings>(KAVRA_RENDER_SETTINGS_SEED_CORPUS);
}

TEST(LightingFuzzCorpus, SkyboxSeedsReadOneSkybox)
{
    ReplayLightSeeds<Skybox>(KAVRA_SKYBOX_SEED_CORPUS);
}

TEST(LightingFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    ReplayDamagedLightSeeds<Light>(KAVRA_LIGHT_SEED_CORPUS);
    ReplayDamagedLightSeeds<RenderSettings>(KAVRA_RENDER_SETTINGS_SEED_CORPUS);
    ReplayDamagedLightSeeds<Skybox>(KAVRA_SKYBOX_SEED_CORPUS);
}
