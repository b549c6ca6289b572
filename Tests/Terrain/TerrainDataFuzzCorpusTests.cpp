// The terrain data fuzz target's seeds (written at build time by MakeTerrainDataSeeds) replayed
// through the target's body, then cut and damaged copies of them: the whole seeds load with their
// heights, the short error array is refused with its message, and no query is non-finite.
#include <gtest/gtest.h>

#include <string>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"
#include "Terrain/Fuzz/TerrainDataFuzzBody.h"
#include "Terrain/Fuzz/TerrainDataSeeds.h"

namespace
{
// The objects the modules keep for the whole process (the renderers' identity transform) go with
// the object model at the end, as in the player's shutdown.
class FuzzBodyEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        if (GetTerrainManagerInterface() != nullptr)
            ShutDownObjectModel();
    }
};
testing::Environment* const s_FuzzBodyEnvironment = testing::AddGlobalTestEnvironment(new FuzzBodyEnvironment);
} // namespace

TEST(TerrainDataFuzzCorpus, SeedsLoadTheirHeightsAndTheDamagedOneIsRefused)
{
    TerrainDataFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        TerrainDataFuzz::Outcome outcome;
        TerrainDataFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        const bool damaged = name.rfind("damaged", 0) == 0;
        EXPECT_EQ(1, outcome.terrains) << name;
        EXPECT_EQ(damaged ? 0 : 1, outcome.withHeights) << name;
        EXPECT_TRUE(outcome.finite) << name;
        EXPECT_EQ(damaged ? 1 : 0, log.Count("3 patch errors")) << name << ": " << log.Text();
    };
    EXPECT_EQ(TerrainDataSeeds::AllSeeds().size(), ReplayCorpus(KAVRA_TERRAIN_DATA_SEED_CORPUS, replay));
}

TEST(TerrainDataFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    TerrainDataFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { TerrainDataFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 5, 0}, [](const uint8_t* data, size_t size) {
            TerrainDataFuzz::Outcome outcome;
            TerrainDataFuzz::RunInput(data, size, &outcome);
            EXPECT_TRUE(outcome.finite);
        });
    };
    ReplayCorpus(KAVRA_TERRAIN_DATA_SEED_CORPUS, replay);
}
