// The NavMeshAgent fuzz target's seeds (written at build time by MakeNavMeshAgentSeeds) replayed
// through the target's body, then cut and damaged copies of them.
#include <gtest/gtest.h>

#include <string>

#include "Navigation/Fuzz/NavMeshAgentFuzzBody.h"
#include "Navigation/Fuzz/NavMeshAgentSeeds.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

// Replays each seed file unchanged and expects its exact agent count, so a seed that no longer
// loads fails here instead of passing with nothing checked.
TEST(NavMeshAgentFuzzCorpus, SeedsLoadWithinTheClamps)
{
    NavMeshAgentFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Created anew for each seed, so the warning count below belongs to that seed alone.
        LogCapture log(LogCapture::kQuietConsole);
        NavMeshAgentFuzz::Outcome outcome;
        NavMeshAgentFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.agents, name == "several" ? 3 : 1) << name;
        EXPECT_EQ(outcome.outOfRange, 0) << name;
        // Only the damaged seeds warn of clamped values.
        EXPECT_EQ(log.Count("stored values out of range"), name.rfind("damaged", 0) == 0 ? 1 : 0) << name << ": " << log.Text();
    };
    // Comparing the number of replayed files with the seed list makes a missing or incomplete
    // corpus fail.
    EXPECT_EQ(ReplayCorpus(KAVRA_NAVMESH_AGENT_SEED_CORPUS, replay), NavMeshAgentSeeds::AllSeeds().size());
}

TEST(NavMeshAgentFuzzCorpus, CutAndDamagedSeedsReplayWithinTheClamps)
{
    // Repeated in both tests so that either can run alone; the class is registered only if it is
    // not registered yet.
    NavMeshAgentFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        // Agent counts and warnings are not compared here, since damaged bytes can change both.
        LogCapture log(LogCapture::kQuietConsole);
        NavMeshAgentFuzz::Outcome outcome;
        auto run = [&](const uint8_t* data, size_t size) { NavMeshAgentFuzz::RunInput(data, size, &outcome); };
        ForEachCut(bytes, {0, 13, 64}, run);
        ForEachFlippedByte(bytes, {0, 3, 0}, run);
        EXPECT_EQ(outcome.outOfRange, 0);
    };
    ReplayCorpus(KAVRA_NAVMESH_AGENT_SEED_CORPUS, replay);
}
