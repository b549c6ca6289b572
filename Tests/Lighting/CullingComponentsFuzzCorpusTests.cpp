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
void ReplaySeeds(const char* folder)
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
void ReplayDamagedSeeds(const char* folder)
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
    ReplaySeeds<LODGroup>(KAVRA_LOD_GROUP_SEED_CORPUS);
    ReplaySeeds<SceneSettings>(KAVRA_SCENE_SETTINGS_SEED_CORPUS);
    ReplaySeeds<WindZone>(KAVRA_WIND_ZONE_SEED_CORPUS);
    ReplaySeeds<OcclusionArea>(KAVRA_OCCLUSION_AREA_SEED_CORPUS);
    ReplaySeeds<OcclusionPortal>(KAVRA_OCCLUSION_PORTAL_SEED_CORPUS);
    ReplaySeeds<Projector>(KAVRA_PROJECTOR_SEED_CORPUS);
    ReplaySeeds<Halo>(KAVRA_HALO_SEED_CORPUS);
}

TEST(CullingComponentsFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    ReplayDamagedSeeds<LODGroup>(KAVRA_LOD_GROUP_SEED_CORPUS);
    ReplayDamagedSeeds<SceneSettings>(KAVRA_SCENE_SETTINGS_SEED_CORPUS);
    ReplayDamagedSeeds<WindZone>(KAVRA_WIND_ZONE_SEED_CORPUS);
    ReplayDamagedSeeds<OcclusionArea>(KAVRA_OCCLUSION_AREA_SEED_CORPUS);
    ReplayDamagedSeeds<OcclusionPortal>(KAVRA_OCCLUSION_PORTAL_SEED_CORPUS);
    ReplayDamagedSeeds<Projector>(KAVRA_PROJECTOR_SEED_CORPUS);
    ReplayDamagedSeeds<Halo>(KAVRA_HALO_SEED_CORPUS);
}
