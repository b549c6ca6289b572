// The Material fuzz target's seeds (written at build time by MakeMaterialSeeds) replayed through the
// target's body, then cut and damaged copies of them: each seed reads, post-loads and applies its
// passes without a message; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Materials/Fuzz/MaterialFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(MaterialFuzzCorpus, SeedsReadAndApplyTheirPasses)
{
    MaterialFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        MaterialFuzz::Outcome outcome;
        MaterialFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.materials, 1) << name;
        EXPECT_GT(outcome.passesApplied, 0) << name;
        EXPECT_EQ(log.Count(LogType::Error), 0) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(KAVRA_MATERIAL_SEED_CORPUS, replay), 5u);
}

TEST(MaterialFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    MaterialFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { MaterialFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { MaterialFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_MATERIAL_SEED_CORPUS, replay);
}
