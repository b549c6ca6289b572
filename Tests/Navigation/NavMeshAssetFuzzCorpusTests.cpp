// The NavMesh asset fuzz target's seeds (written at build time by MakeNavMeshAssetSeeds) replayed
// through the target's body, then cut and damaged copies of them.
#include <gtest/gtest.h>

#include <string>

#include "Navigation/Fuzz/NavMeshAssetFuzzBody.h"
#include "Navigation/Fuzz/NavMeshAssetSeeds.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

// Both tests give ReplayCorpus a callback that passes a seed's bytes to RunInput and checks the
// Outcome it fills. The intact seeds must match the tile counts listed in AllSeeds, while altered
// ones need only give no answers without a mesh.
TEST(NavMeshAssetFuzzCorpus, SeedsBuildTheirMeshes)
{
    NavMeshAssetFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const NavMeshAssetSeeds::Seed* seed = nullptr;
        for (const NavMeshAssetSeeds::Seed& s : NavMeshAssetSeeds::AllSeeds())
            if (name == s.name)
                seed = &s;
        // A fatal assertion returns from this lambda alone, so an unlisted name ends its own
        // replay before seed is dereferenced below.
        ASSERT_NE(seed, nullptr) << name;
        LogCapture log(LogCapture::kQuietConsole);
        NavMeshAssetFuzz::Outcome outcome;
        NavMeshAssetFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.meshes, 1) << name;
        // A seed with 0 tiles still counts as one mesh but expects built 0; one with 2 tiles
        // expects built 1.
        EXPECT_EQ(outcome.built, seed->tiles > 0 ? 1 : 0) << name;
        EXPECT_EQ(outcome.tiles, seed->tiles) << name;
        EXPECT_EQ(outcome.answersWithoutMesh, 0) << name;
        EXPECT_EQ(log.Count(LogType::Error), 0) << name << ": " << log.Text();
    };
    // Comparing the counts catches an empty or incomplete corpus, where the callback's checks
    // would not run.
    EXPECT_EQ(ReplayCorpus(KAVRA_NAVMESH_ASSET_SEED_CORPUS, replay), NavMeshAssetSeeds::AllSeeds().size());
}

TEST(NavMeshAssetFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    NavMeshAssetFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        // Errors are captured but not counted here, as damaged bytes may be reported.
        LogCapture log(LogCapture::kQuietConsole);
        NavMeshAssetFuzz::Outcome outcome;
        auto run = [&](const uint8_t* data, size_t size) { NavMeshAssetFuzz::RunInput(data, size, &outcome); };
        ForEachCut(bytes, {0, 13, 64}, run);
        ForEachFlippedByte(bytes, {0, 3, 0}, run);
        EXPECT_EQ(outcome.answersWithoutMesh, 0);
    };
    ReplayCorpus(KAVRA_NAVMESH_ASSET_SEED_CORPUS, replay);
}
