// The LightProbes fuzz target's seeds (written at build time by MakeLightProbesSeeds) replayed
// through the target's body, then cut and damaged copies of them: each seed reads its six sets
// with their cells and finds a cell at every position it tries; damaged files never crash or read
// outside an array.
#include <gtest/gtest.h>

#include <string>

#include "Lighting/Fuzz/LightProbesFuzzBody.h"
#include "Lighting/Fuzz/LightProbesSeeds.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(LightProbesFuzzCorpus, SeedsReadEverySetWithItsCells)
{
    LightProbesFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        LightProbesFuzz::Outcome outcome;
        LightProbesFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        const int sets = 1 + (int)LightProbesSeeds::Variants().size();
        EXPECT_EQ(outcome.sets, sets) << name;
        EXPECT_EQ(outcome.cells, 5 * sets) << name;
        EXPECT_GT(outcome.found, 0) << name;
        // The body's one deliberate error per set: coefficients of the wrong count.
        EXPECT_EQ(log.Count(LogType::Error), sets) << name << ": " << log.Text();
        EXPECT_EQ(log.Count("Number of coefficient sets"), sets) << name;
    };
    EXPECT_GE(ReplayCorpus(KAVRA_LIGHT_PROBES_SEED_CORPUS, replay), 4u);
}

TEST(LightProbesFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    LightProbesFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { LightProbesFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0},
                           [](const uint8_t* data, size_t size) { LightProbesFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_LIGHT_PROBES_SEED_CORPUS, replay);
}
