// The physics fuzz target's seeds (written at build time by MakePhysicsSeeds) replayed through the
// target's body, then cut and damaged copies of them: every stored object loads and reaches the kit,
// damaged values are refused with a message, and no step yields a non-finite pose.
#include <gtest/gtest.h>

#include <string>

#include "Physics/Fuzz/PhysicsFuzzBody.h"
#include "Physics/Fuzz/PhysicsSeeds.h"
#include "Support/FuzzCorpus.h"
#include "Support/FuzzProcess.h"
#include "Support/LogCapture.h"

TEST(PhysicsFuzzCorpus, SeedsLoadEveryObjectIntoTheKit)
{
    PhysicsFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        PhysicsFuzz::Outcome outcome;
        PhysicsFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        const bool damaged = name.rfind("damaged", 0) == 0;
        EXPECT_EQ(1, outcome.managers) << name;
        EXPECT_EQ(1, outcome.materials) << name;
        EXPECT_EQ(1, outcome.bodies) << name;
        EXPECT_EQ(3, outcome.colliders) << name;
        // The NaN box is refused; the negative sphere radius only shrinks to the smallest size.
        EXPECT_EQ(damaged ? 2 : 3, outcome.shapes) << name;
        EXPECT_TRUE(outcome.finite) << name;
        EXPECT_EQ(damaged ? 1 : 0,
                  log.Count("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."))
            << name << ": " << log.Text();
    };
    EXPECT_EQ(PhysicsSeeds::AllSeeds().size(), ReplayCorpus(KAVRA_PHYSICS_SEED_CORPUS, replay));
}

TEST(PhysicsFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    PhysicsFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { PhysicsFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) {
            PhysicsFuzz::Outcome outcome;
            PhysicsFuzz::RunInput(data, size, &outcome);
            EXPECT_TRUE(outcome.finite);
        });
    };
    ReplayCorpus(KAVRA_PHYSICS_SEED_CORPUS, replay);
}
