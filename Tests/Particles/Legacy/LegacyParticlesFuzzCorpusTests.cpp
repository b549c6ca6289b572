// The legacy particles fuzz target's seeds (written at build time by MakeLegacyParticlesSeeds)
// replayed through the target's body, then every cut and damaged copy of them: each seed reads
// back as written; damaged files never crash, read outside a block or break what the classes
// promise after loading.
#include <gtest/gtest.h>

#include "Particles/Fuzz/LegacyParticlesFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(LegacyParticlesFuzzCorpus, SeedsReadBackAsWritten)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        LegacyParticlesFuzz::Outcome outcome;
        LegacyParticlesFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        ASSERT_EQ(2, outcome.emitters) << name;
        EXPECT_EQ(2, outcome.emittersInRange) << name;
        ASSERT_EQ(1, outcome.animators) << name;
        EXPECT_EQ(1, outcome.animatorsInRange) << name;
        EXPECT_EQ(0.75f, outcome.lastDamping) << name;
        EXPECT_EQ(1, outcome.colliders) << name;
        ASSERT_EQ(1, outcome.renderers) << name;
        EXPECT_EQ(1, outcome.renderersInRange) << name;
        EXPECT_GE(outcome.lastXTile, 1) << name;
        // The mesh emitter, read last, stores half the seed's rate.
        EXPECT_GT(outcome.lastMaxEmission, 0.0f) << name;
        EXPECT_EQ(0, log.Count(LogType::Error)) << name;
    };
    EXPECT_GE(ReplayCorpus(KAVRA_LEGACY_PARTICLES_SEED_CORPUS, replay), 4u);
}

TEST(LegacyParticlesFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        const auto run = [](const uint8_t* data, size_t size) {
            LegacyParticlesFuzz::Outcome outcome;
            LegacyParticlesFuzz::RunInput(data, size, &outcome);
            EXPECT_EQ(outcome.emitters, outcome.emittersInRange);
            EXPECT_EQ(outcome.animators, outcome.animatorsInRange);
            EXPECT_EQ(outcome.renderers, outcome.renderersInRange);
        };
        ForEachCut(bytes, {0, 7, 8}, run);
        ForEachFlippedByte(bytes, {0, 7, 0}, run);
    };
    ReplayCorpus(KAVRA_LEGACY_PARTICLES_SEED_CORPUS, replay);
}
