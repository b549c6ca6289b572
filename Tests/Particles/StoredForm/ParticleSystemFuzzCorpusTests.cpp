// The ParticleSystem fuzz target's seeds (written at build time by MakeParticleSystemSeeds)
// replayed through the target's body, then every cut and damaged copy of them: each seed reads as
// a valid system that emits; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include "Particles/Fuzz/ParticleSystemFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(ParticleSystemFuzzCorpus, SeedsReadAsValidSystemsThatEmit)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ParticleSystemFuzz::Outcome outcome;
        ParticleSystemFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.systems) << name;
        EXPECT_EQ(1, outcome.valid) << name;
        EXPECT_GT(outcome.particles, 0u) << name;
    };
    EXPECT_GE(ReplayCorpus(KAVRA_PARTICLE_SYSTEM_SEED_CORPUS, replay), 4u);
}

TEST(ParticleSystemFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    // Every 23rd byte: the type-tree seeds are 37 KB, and each copy runs four frames.
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 61, 64}, [](const uint8_t* data, size_t size) { ParticleSystemFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 23, 0}, [](const uint8_t* data, size_t size) { ParticleSystemFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_PARTICLE_SYSTEM_SEED_CORPUS, replay);
}
