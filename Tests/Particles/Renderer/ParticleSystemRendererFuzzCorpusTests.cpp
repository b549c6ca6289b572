// The ParticleSystemRenderer fuzz target's seeds (written at build time by
// MakeParticleSystemRendererSeeds) replayed through the target's body, then every cut and damaged
// copy of them: each seed reads back as written; damaged files never crash, read outside a block or
// leave values out of range after the check.
#include <gtest/gtest.h>

#include "Particles/Fuzz/ParticleSystemRendererFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(ParticleSystemRendererFuzzCorpus, SeedsReadBackAsWritten)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ParticleSystemRendererFuzz::Outcome outcome;
        ParticleSystemRendererFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        ASSERT_EQ(1, outcome.renderers) << name;
        EXPECT_EQ(1, outcome.inRange) << name;
        // The seeds' modes are 0, 1, 3 and 4, each with length scale 3 + mode.
        EXPECT_EQ(3.0f + (float)outcome.lastRenderMode, outcome.lastLengthScale) << name;
        EXPECT_GE(outcome.lastMaterialCount, 0) << name;
        EXPECT_EQ(0, log.Count(LogType::Error)) << name;
    };
    EXPECT_GE(ReplayCorpus(KAVRA_PARTICLE_SYSTEM_RENDERER_SEED_CORPUS, replay), 4u);
}

TEST(ParticleSystemRendererFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        const auto run = [](const uint8_t* data, size_t size) {
            ParticleSystemRendererFuzz::Outcome outcome;
            ParticleSystemRendererFuzz::RunInput(data, size, &outcome);
            EXPECT_EQ(outcome.renderers, outcome.inRange);
        };
        ForEachCut(bytes, {0, 7, 8}, run);
        ForEachFlippedByte(bytes, {0, 1, 0}, run);
    };
    ReplayCorpus(KAVRA_PARTICLE_SYSTEM_RENDERER_SEED_CORPUS, replay);
}
