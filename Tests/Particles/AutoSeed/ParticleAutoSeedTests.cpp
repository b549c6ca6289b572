// A program of its own: the automatic seeds count from the process start.
#include <gtest/gtest.h>

#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleSystemState.h"

TEST(ParticleAutoSeedTests, FirstSystemOfTheProcessTakes4920And4921)
{
    InitialModule module;
    ParticleSystemReadOnlyState roState; // seed 0: automatic
    module.Reseed(roState);
    XorShiftRandom expected;
    expected.Seed(4920);
    EXPECT_EQ(module.GetRandom().s0, 4920u);
    EXPECT_EQ(module.GetRandom().s3, expected.s3);
    // The shape module's reseed takes the next value of the same counter.
    EXPECT_EQ(NextAutomaticParticleSeed(), 4921u);
    // A stored seed takes no counter value.
    roState.randomSeed = 3;
    module.Reseed(roState);
    EXPECT_EQ(module.GetRandom().s0, 3u);
    EXPECT_EQ(NextAutomaticParticleSeed(), 4922u);
}
