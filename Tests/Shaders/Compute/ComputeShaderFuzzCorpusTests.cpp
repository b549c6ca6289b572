// The compute-shader fuzz target's seeds (written at build time by MakeComputeShaderSeeds) replayed
// through the target's body, then every cut and damaged copy of them.
#include <gtest/gtest.h>

#include <string>

#include "Shaders/Fuzz/ComputeShaderFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(ComputeShaderFuzzCorpus, SeedsBuildBindAndDispatch)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ComputeShaderFuzz::Outcome outcome;
        ComputeShaderFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.shaders, 1);
        EXPECT_EQ(outcome.built, 1);
        // Each kernel index from -1 to the count once without compute support.
        EXPECT_EQ(log.Count(LogType::Error), 4) << log.Text();
    };
    EXPECT_EQ(ReplayCorpus(KAVRA_COMPUTE_SHADER_SEED_CORPUS, replay), 4u);
}

TEST(ComputeShaderFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { ComputeShaderFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { ComputeShaderFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_COMPUTE_SHADER_SEED_CORPUS, replay);
}
