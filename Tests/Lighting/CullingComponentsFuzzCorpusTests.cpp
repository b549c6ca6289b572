// The LODGroup, SceneSettings, WindZone, OcclusionArea, OcclusionPortal, Projector and Halo fuzz targets' seeds
// (written at build time by their seed programs) replayed through the targets' body, then cut and
// damaged copies of them: each seed reads one object without an error; damaged files never crash
// or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Lighting/Fuzz/CullingComponentsFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

namespace
{
template<class T>
void ReplayCullingSeeds(const char* folder)
{
    CullingComponentsFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        CullingComponentsFuzz::Outcome outcome;
        CullingComponentsFuzz::RunInput<T>(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.objects) << name;
        EXPECT_EQ(0, log.Count(LogType::Error)) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(folder, replay), 4u);
}

template<class T>
void ReplayDamagedCullingSeeds(const char* folder)
{
    CullingComponentsFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64},
                   [](const uint8_t* data, size_t size) { CullingComponentsFuzz::RunInput<T>(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0},
                           [](const uint8_t* data, size_t size) { CullingComponentsFuzz::RunInput<T>(data, size); });
    };
    ReplayCorpus(folder, replay);
}
} // namespace

TEST(CullingComponentsFuzzCorpus, SeedsReadOneObjectEach)
{
    ReplayCullingSeeds<LODGroup>(KAVRA_LOD_GROUP_SEED_CORPUS);
    ReplayCullingSeeds<SceneSettings>(KAVRA_SCENE_SETTINGS_SEED_CORPUS);
    ReplayCullingSeeds<WindZone>(KAVRA_WIND_ZONE_SEED_CORPUS);
    ReplayCullingSeeds<OcclusionArea>(KAVRA_OCCLUSION_AREA_SEED_CORPUS);
    ReplayCullingSeeds<OcclusionPortal>(KAVRA_OCCLUSION_PORTAL_SEED_CORPUS);
    ReplayCullingSeeds<Projector>(KAVRA_PROJECTOR_SEED_CORPUS);
    ReplayCullingSeeds<Halo>(KAVRA_HALO_SEED_CORPUS);
}

TEST(CullingComponentsFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    ReplayDamagedCullingSeeds<LODGroup>(KAVRA_LOD_GROUP_SEED_CORPUS);
    ReplayDamagedCullingSeeds<SceneSettings>(KAVRA_SCENE_SETTINGS_SEED_CORPUS);
    ReplayDamagedCullingSeeds<WindZone>(KAVRA_WIND_ZONE_SEED_CORPUS);
    ReplayDamagedCullingSeeds<OcclusionArea>(KAVRA_OCCLUSION_AREA_SEED_CORPUS);
    ReplayDamagedCullingSeeds<OcclusionPortal>(KAVRA_OCCLUSION_PORTAL_SEED_CORPUS);
    ReplayDamagedCullingSeeds<Projector>(KAVRA_PROJECTOR_SEED_CORPUS);
    ReplayDamagedCullingSeeds<Halo>(KAVRA_HALO_SEED_CORPUS);
}
