// A legacy effect on one game object (emitter, animator) run through the emitter's update: one-shot
// bursts that the animator ages away, autodestruct after the last particle through the delayed-call
// service (never while the world is stopped), and an emitter that keeps particles alive.
#include <gtest/gtest.h>

#include "Particles/Legacy/TestLegacyEmitter.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Support/TestGameObjects.h"

namespace
{
const bool s_EffectModules = [] {
    RegisterModule_Particles();
    return RegisterTestLegacyEmitterClass();
}();

class LegacyParticleEffectTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_EffectModules);
        PhysicsWorldTest::SetUp();
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        m_WasPlaying = IsWorldPlaying();
        effect = &MakeObject("Effect");
        effectID = effect->GetInstanceID();
        emitter = &Add<TestLegacyEmitter>(*effect);
        animator = &Add<ParticleAnimator>(*effect);
        // Bursts of 3 particles that live 0.25 s: born, 0.15 and 0.05 left, gone in the third update.
        emitter->m_OneShot = true;
        emitter->m_MinEmission = emitter->m_MaxEmission = 3.0f;
        emitter->m_MinEnergy = emitter->m_MaxEnergy = 0.25f;
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        DeleteObjectInternal(m_Calls);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
        PhysicsWorldTest::TearDown();
    }
    // One frame of 0.1 s: the emitter's update, then the delayed calls' frame pass.
    size_t Frame()
    {
        if (Object::IDToPointerNoLoad(effectID) == nullptr)
            return 0;
        emitter->UpdateEmitter(0.1f);
        const size_t count = emitter->GetParticles().size();
        m_Calls->Update(FramePass);
        return count;
    }
    bool EffectAlive() const { return Object::IDToPointerNoLoad(effectID) != nullptr; }

    GameObject* effect = nullptr;
    int32_t effectID = 0;
    TestLegacyEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;

private:
    Object* m_SavedCalls = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    bool m_WasPlaying = true;
};
} // namespace

TEST_F(LegacyParticleEffectTest, AOneShotEmitterBurstsAgainOnceTheAnimatorHasAgedTheLastBurstAway)
{
    const size_t expected[] = {3, 3, 0, 3, 3, 0, 3};
    for (size_t f = 0; f < sizeof(expected) / sizeof(expected[0]); ++f)
        EXPECT_EQ(expected[f], Frame()) << f;
    EXPECT_TRUE(EffectAlive());
    // The burst of this frame has been aged once by the animator.
    // Born with 0.25 + 0.001.
    EXPECT_NEAR(0.151f, emitter->GetParticles()[0].energy, 1e-6f);
}

TEST_F(LegacyParticleEffectTest, AutodestructEndsTheEffectAfterItsLastParticleAndNotWhileTheWorldIsStopped)
{
    animator->SetAutodestruct(true);
    EXPECT_EQ(3u, Frame());
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
    EXPECT_EQ(3u, Frame());
    EXPECT_EQ(0u, Frame());
    EXPECT_TRUE(EffectAlive());

    // The world stopped: the emitter bursts again and nothing is destroyed.
    SetIsWorldPlaying(false);
    EXPECT_EQ(3u, Frame());
    EXPECT_EQ(3u, Frame());
    EXPECT_EQ(0u, Frame());
    EXPECT_EQ(3u, Frame());
    EXPECT_TRUE(EffectAlive());
    EXPECT_EQ(3u, Frame());
    EXPECT_EQ(0u, Frame());

    // Playing: the armed animator sees the empty array, the one-shot emitter holds its burst back,
    // and the game object goes at the delayed calls' pass of the same frame.
    SetIsWorldPlaying(true);
    EXPECT_EQ(0u, Frame());
    EXPECT_FALSE(EffectAlive());
}

TEST_F(LegacyParticleEffectTest, AnEmitterThatAlwaysLeavesParticlesAliveIsNeverDestroyed)
{
    // 20 particles a second living 0.25 s: about 5 always alive, and the array never empties.
    emitter->m_OneShot = false;
    emitter->m_MinEmission = emitter->m_MaxEmission = 20.0f;
    animator->SetAutodestruct(true);
    for (int f = 0; f < 50; ++f)
        Frame();
    EXPECT_TRUE(EffectAlive());
    EXPECT_FALSE(emitter->GetParticles().empty());
    // Stopping the emitter lets the last particles die, and then the effect ends.
    emitter->SetEmit(false);
    for (int f = 0; f < 5 && EffectAlive(); ++f)
        Frame();
    EXPECT_FALSE(EffectAlive());
}
