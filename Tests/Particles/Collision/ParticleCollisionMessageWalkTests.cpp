// The end of the frame's walk over the systems that deliver collision messages, with receivers that
// destroy systems before and after the one being delivered: every survivor is visited once and no
// destroyed system is looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"

namespace
{
struct WalkScript
{
    ParticleSystemCore* at = nullptr;                // while delivering this one
    std::vector<ParticleSystemCore*> destroy;        // these are destroyed
};
std::vector<std::unique_ptr<ParticleSystemCore>>* s_Cores = nullptr;
std::vector<WalkScript> s_Script;
std::vector<ParticleSystemCore*> s_Visited;

void DestroyingReceiver(ParticleSystemCore& core)
{
    s_Visited.push_back(&core);
    for (const WalkScript& step : s_Script)
        if (step.at == &core)
            for (ParticleSystemCore* victim : step.destroy)
                for (std::unique_ptr<ParticleSystemCore>& owned : *s_Cores)
                    if (owned.get() == victim)
                        owned.reset(); // leaves the list and frees it
}

class CollisionMessageWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ParticleSystemCore::GetActiveSystems().empty());
        s_Cores = &cores;
        s_Visited.clear();
        s_Script.clear();
        ParticleSystemScheduling::SetCollisionMessageHook(&DestroyingReceiver);
        for (int i = 0; i < 5; ++i)
        {
            cores.push_back(std::make_unique<ParticleSystemCore>());
            cores.back()->jobState.collisionMessages = true;
            cores.back()->AddToList();
        }
    }
    void TearDown() override
    {
        cores.clear();
        s_Cores = nullptr;
        // Back to the components' delivery, as the module installs it.
        ParticleSystem::InstallSchedulingHooks();
    }
    std::vector<std::unique_ptr<ParticleSystemCore>> cores;
};
} // namespace

TEST_F(CollisionMessageWalk, DestroyingEarlierLaterAndTheDeliveringSystemSkipsNoSurvivor)
{
    std::vector<ParticleSystemCore*> all;
    for (auto& c : cores)
        all.push_back(c.get());
    // While the second delivers it destroys the first (whose slot the last takes) and itself;
    // the fourth destroys the fifth before its turn.
    s_Script.push_back({all[1], {all[0], all[1]}});
    s_Script.push_back({all[3], {all[4]}});
    ParticleSystemScheduling::EndUpdateAll();
    const std::vector<ParticleSystemCore*> expected = {all[0], all[1], all[2], all[3]};
    EXPECT_EQ(s_Visited, expected);
    ASSERT_EQ(ParticleSystemCore::GetActiveSystems().size(), 2u);

    // The next frame visits the two left, once each.
    s_Visited.clear();
    s_Script.clear();
    ParticleSystemScheduling::EndUpdateAll();
    ASSERT_EQ(s_Visited.size(), 2u);
    EXPECT_NE(std::find(s_Visited.begin(), s_Visited.end(), all[2]), s_Visited.end());
    EXPECT_NE(std::find(s_Visited.begin(), s_Visited.end(), all[3]), s_Visited.end());
}

TEST_F(CollisionMessageWalk, SystemsWithoutMessagesOrInactiveAreNotVisited)
{
    cores[1]->jobState.collisionMessages = false;
    cores[2]->jobState.environment.gameObjectActive = false;
    ParticleSystemScheduling::EndUpdateAll();
    const std::vector<ParticleSystemCore*> expected = {cores[0].get(), cores[3].get(), cores[4].get()};
    EXPECT_EQ(s_Visited, expected);
}
