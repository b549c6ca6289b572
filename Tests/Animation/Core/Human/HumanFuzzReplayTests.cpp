// The human fuzz body over an encoded set-up human with a pose, and over damaged copies of it: the
// whole human passes and is retargeted and bent; every damaged copy is refused or runs, never crashes.
#include <gtest/gtest.h>

#include <random>

#include "Animation/Core/Human/Fuzz/HumanFuzzBody.h"
#include "Support/HumanTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
std::vector<uint8_t> EncodedTestHuman()
{
    TestHuman h;
    h.Setup();
    HumanPose pose;
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> v(-0.7f, 0.7f);
    for (float& x : pose.m_DoFArray)
        x = v(rng);
    pose.m_LookAtPosition = float4(0.5f, 1.6f, 2.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.5f, 0.5f, 1.0f, 1.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X.t = float4(v(rng), 0.5f + v(rng), v(rng), 0.0f);
        goal.m_WeightT = goal.m_WeightR = 0.8f;
    }
    return HumanFuzz::Encode(*h.human, pose);
}

TEST(HumanFuzzReplay, EncodedHumanPassesAndRuns)
{
    const std::vector<uint8_t> bytes = EncodedTestHuman();
    HumanFuzz::Outcome outcome;
    HumanFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
    EXPECT_TRUE(outcome.read);
    EXPECT_TRUE(outcome.valid);
}

TEST(HumanFuzzReplay, DamagedHumansNeverCrash)
{
    const std::vector<uint8_t> bytes = EncodedTestHuman();
    std::mt19937 rng(42);
    LogCapture log(LogCapture::kQuietConsole);
    int refused = 0, ran = 0;
    for (int i = 0; i < 400; ++i)
    {
        std::vector<uint8_t> damaged = bytes;
        if (i % 4 == 0)
            damaged.resize(rng() % bytes.size());
        const int flips = 1 + int(rng() % 6);
        for (int f = 0; f < flips && !damaged.empty(); ++f)
        {
            const size_t at = rng() % damaged.size();
            // Small integers where indices live, random bytes elsewhere.
            damaged[at] = (rng() & 1) ? uint8_t(rng()) : uint8_t(rng() % 60);
        }
        HumanFuzz::Outcome outcome;
        HumanFuzz::RunInput(damaged.data(), damaged.size(), &outcome);
        (outcome.valid ? ran : refused) += 1;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(ran, 0);
}
} // namespace
