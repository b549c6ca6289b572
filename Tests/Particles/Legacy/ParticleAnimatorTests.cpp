// The legacy particle animator on a game object: ageing and removal, the five-key colour fade on
// bytes, damping that does not depend on the frame rate, forces, the random force from the class
// generator and its reseed after level loads, the rotation axis in both spaces, size growth and
// the info's size limit, freezing, and the autodestruct states through the delayed-call service.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

namespace
{
const bool s_AnimatorModule = (RegisterModule_Particles(), true);

EmitterParticle MakeParticle(float energy, float startEnergy, const Vector3f& velocity = Vector3f::zero, float size = 1.0f)
{
    EmitterParticle p{};
    p.position = Vector3f::zero;
    p.velocity = velocity;
    p.size = size;
    p.energy = energy;
    p.startEnergy = startEnergy;
    p.color = ColorRGBA32(0, 0, 0, 0);
    return p;
}

// a + (b - a) * w / 256 per channel, rounded down.
ColorRGBA32 Blend(const ColorRGBA32& a, const ColorRGBA32& b, int w)
{
    auto channel = [w](int x, int y) { return (uint8_t)std::floor(x + (y - x) * w / 256.0); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

class ParticleAnimatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_AnimatorModule);
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 9.0, 10));
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        holder = NewGameObject("Effect");
        m_HolderID = holder->GetInstanceID();
        std::string error;
        animator = AddComponent<ParticleAnimator>(*holder, &error);
        ASSERT_NE(nullptr, animator) << error;
        info.aabb.Init();
        info.maxEnergy = 3.0f;
        info.maxEmitterParticleSize = 0.5f;
        info.useWorldSpace = true;
    }
    void TearDown() override
    {
        if (Object* object = Object::IDToPointerNoLoad(m_HolderID))
            DestroyObjectHighLevel(object, true);
        SetIsWorldPlaying(m_WasPlaying);
        DeleteObjectInternal(m_Calls);
        DeleteObjectInternal(m_Time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
    }
    bool HolderAlive() const { return Object::IDToPointerNoLoad(m_HolderID) != nullptr; }
    // The delayed calls' frame pass, as the player loop runs it.
    void RunDelayedCalls() { m_Calls->Update(FramePass); }
    void Key(int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a) { animator->SetColorKey(i, ColorRGBA32(r, g, b, a)); }

    GameObject* holder = nullptr;
    ParticleAnimator* animator = nullptr;
    ParticleArray particles{kMemParticles};
    ParticleEmitterInfo info;

private:
    Object* m_SavedTime = nullptr;
    Object* m_SavedCalls = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    int32_t m_HolderID = 0;
    bool m_WasPlaying = true;
};
} // namespace

TEST_F(ParticleAnimatorTest, ANewAnimatorHasItsDefaults)
{
    EXPECT_EQ(ClassID_ParticleAnimator, animator->GetClassIDVirtual());
    EXPECT_EQ(Vector3f::zero, animator->GetWorldRotationAxis());
    EXPECT_EQ(Vector3f::zero, animator->GetLocalRotationAxis());
    EXPECT_EQ(Vector3f::zero, animator->GetRndForce());
    EXPECT_EQ(Vector3f::zero, animator->GetForce());
    EXPECT_EQ(1.0f, animator->GetDamping());
    EXPECT_EQ(0.0f, animator->GetSizeGrow());
    const uint8_t alphas[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ColorRGBA32(255, 255, 255, alphas[i]), animator->GetColorKey(i)) << i;
    EXPECT_FALSE(animator->GetAutodestruct());
    EXPECT_TRUE(animator->GetDoesAnimateColor());
    EXPECT_FALSE(animator->GetStopSimulation());
}

struct FadeCase
{
    float energyBefore; // the update takes 0.5 off
    float startEnergy;
    int fromKey;        // colorAnimation index of the key on the death side
    int towardsKey;     // and of the next key towards birth
    int weight;         // out of 256, towards towardsKey
};

// Keys sit at equal quarters of the life; with energy 3 of 4 the particle shows colorAnimation[1]
// exactly, with 3.5 the halfway colour between [1] and [0] (weight 128).
TEST_F(ParticleAnimatorTest, TheColourFadesThroughTheFiveKeysInEightBitSteps)
{
    Key(0, 250, 0, 10, 255);
    Key(1, 10, 200, 30, 180);
    Key(2, 0, 40, 255, 100);
    Key(3, 90, 90, 90, 50);
    Key(4, 255, 255, 0, 0);
    const FadeCase cases[] = {
        {3.5f, 4.0f, 1, 0, 0},     // l = 3 exactly
        {4.0f, 4.0f, 1, 0, 128},   // l = 3.5
        {4.5f, 4.0f, 1, 0, 255},   // fresh: capped just below the first key
        {2.5f, 4.0f, 2, 1, 0},     // l = 2: colorAnimation[2]
        {1.0f, 4.0f, 4, 3, 128},   // l = 0.5
        {0.75f, 4.0f, 4, 3, 64},   // l = 0.25: weight 0.25 x 255 + 0.5 truncated
        {1.0f, 0.0f, 1, 0, 255},   // start energy 0: infinite share, capped
    };
    for (const FadeCase& c : cases)
    {
        particles.clear();
        particles.push_back(MakeParticle(c.energyBefore, c.startEnergy));
        animator->UpdateParticles(particles, info, 0.5f);
        ASSERT_EQ(1u, particles.size());
        const ColorRGBA32 expected = Blend(animator->GetColorKey(c.fromKey), animator->GetColorKey(c.towardsKey), c.weight);
        const ColorRGBA32 got = particles[0].color;
        EXPECT_EQ(expected, got) << c.energyBefore << "/" << c.startEnergy << ": " << (int)got.r << " " << (int)got.g
                                 << " " << (int)got.b << " " << (int)got.a;
    }
    // Exactly the key, not a blend of it.
    particles.clear();
    particles.push_back(MakeParticle(3.5f, 4.0f));
    animator->UpdateParticles(particles, info, 0.5f);
    EXPECT_EQ(ColorRGBA32(10, 200, 30, 180), particles[0].color);

    // Without colour animation the colour stays.
    animator->SetDoesAnimateColor(false);
    particles[0].color = ColorRGBA32(1, 2, 3, 4);
    animator->UpdateParticles(particles, info, 0.5f);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), particles[0].color);
}

TEST_F(ParticleAnimatorTest, DampingHalvesTheSpeedPerSecondAtAnyFrameRate)
{
    animator->SetDamping(0.5f);
    for (int frames : {1, 3, 10, 60, 250})
    {
        particles.clear();
        particles.push_back(MakeParticle(100.0f, 100.0f, Vector3f(4.0f, 0.0f, -2.0f)));
        const float dt = 1.0f / (float)frames;
        for (int f = 0; f < frames; ++f)
            animator->UpdateParticles(particles, info, dt);
        EXPECT_NEAR(2.0f, particles[0].velocity.x, 1e-4f) << frames;
        EXPECT_NEAR(-1.0f, particles[0].velocity.z, 1e-4f) << frames;
        EXPECT_NEAR(100.0f - 1.0f, particles[0].energy, 1e-3f) << frames;
    }
}

TEST_F(ParticleAnimatorTest, DeadParticlesAreReplacedByTheLastOneInPlace)
{
    // p0 .. p3 told apart by size; p1 and p2 die in this update: p0, p3 remain.
    for (int i = 0; i < 4; ++i)
        particles.push_back(MakeParticle(i == 1 || i == 2 ? 0.1f : 5.0f, 5.0f, Vector3f::zero, 1.0f + (float)i));
    animator->UpdateParticles(particles, info, 0.25f);
    ASSERT_EQ(2u, particles.size());
    EXPECT_EQ(1.0f, particles[0].size);
    EXPECT_EQ(4.0f, particles[1].size);
    // Energy that reaches exactly 0 is dead as well.
    particles[1].energy = 0.25f;
    animator->UpdateParticles(particles, info, 0.25f);
    ASSERT_EQ(1u, particles.size());
    EXPECT_EQ(1.0f, particles[0].size);
}

TEST_F(ParticleAnimatorTest, ForceMovesTurnsAndTheBoxFollowsTheNewPositions)
{
    animator->SetForce(Vector3f(0.0f, -10.0f, 0.0f));
    EmitterParticle p = MakeParticle(10.0f, 10.0f, Vector3f(2.0f, 0.0f, 0.0f));
    p.angularVelocity = 3.0f;
    p.rotation = 1.0f;
    particles.push_back(p);
    particles.push_back(MakeParticle(10.0f, 10.0f, Vector3f(0.0f, 0.0f, -4.0f)));
    particles[1].position = Vector3f(1.0f, 1.0f, 1.0f);
    info.aabb.Encapsulate(Vector3f(100.0f, 100.0f, 100.0f)); // stale; the animator recomputes it
    animator->UpdateAnimator(particles, info, 0.5f);
    // velocity = velocity + force x dt, then position += velocity x dt.
    EXPECT_EQ(Vector3f(2.0f, -5.0f, 0.0f), particles[0].velocity);
    EXPECT_EQ(Vector3f(1.0f, -2.5f, 0.0f), particles[0].position);
    EXPECT_EQ(2.5f, particles[0].rotation);
    EXPECT_EQ(Vector3f(1.0f, -1.5f, -1.0f), particles[1].position);
    EXPECT_EQ(Vector3f(1.0f, -2.5f, -1.0f), info.aabb.GetMin());
    EXPECT_EQ(Vector3f(1.0f, -1.5f, 0.0f), info.aabb.GetMax());
}

struct AxisCase
{
    bool worldSpace;
    Vector3f worldAxis;
    Vector3f localAxis;
    Vector3f expectedVelocity; // from (1, 0, 0) over 0.5 s
};

// The holder is turned 90 degrees about z: its x axis points along world y.
TEST_F(ParticleAnimatorTest, TheRotationAxisTurnsTheVelocityInWorldOrLocalAxes)
{
    GetTransform(*holder)->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
    const AxisCase cases[] = {
        // axisStep (0, 0, 0.5) x (1, 0, 0) = (0, 0.5, 0).
        {true, Vector3f(0.0f, 0.0f, 1.0f), Vector3f::zero, Vector3f(1.0f, 0.5f, 0.0f)},
        // A local x axis is world y there: (0, 0.5, 0) x (1, 0, 0) = (0, 0, -0.5).
        {true, Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, -0.5f)},
        // Local space: world y is the local x axis, so the step is (0.5, 0, 0) x (1, 0, 0) = 0.
        {false, Vector3f(0.0f, 1.0f, 0.0f), Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f)},
        // Local space: world x is local -y: (0, -0.5, 0) x (1, 0, 0) = (0, 0, 0.5); plus a local z axis.
        {false, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 2.0f), Vector3f(1.0f, 1.0f, 0.5f)},
    };
    for (const AxisCase& c : cases)
    {
        info.useWorldSpace = c.worldSpace;
        animator->SetWorldRotationAxis(c.worldAxis);
        animator->SetLocalRotationAxis(c.localAxis);
        particles.clear();
        particles.push_back(MakeParticle(10.0f, 10.0f, Vector3f(1.0f, 0.0f, 0.0f)));
        animator->UpdateParticles(particles, info, 0.5f);
        const Vector3f v = particles[0].velocity;
        EXPECT_NEAR(c.expectedVelocity.x, v.x, 1e-5f) << c.worldSpace;
        EXPECT_NEAR(c.expectedVelocity.y, v.y, 1e-5f) << c.worldSpace;
        EXPECT_NEAR(c.expectedVelocity.z, v.z, 1e-5f) << c.worldSpace;
    }
}

struct GrowCase
{
    float sizeGrow;
    float sizeAfterOneSecond; // from 1
    float maxParticleSize;    // maxSize 0.5, maxEnergy 3
};

TEST_F(ParticleAnimatorTest, SizeGrowsPerSecondAndTheInfoAllowsForTheGrowthOverTheLongestLife)
{
    const GrowCase cases[] = {
        {1.0f, 2.0f, 0.5f * 8.0f},
        {0.0f, 1.0f, 0.5f},
        {-0.5f, 0.5f, 0.5f}, // shrinking: the emitter's size stays the limit
    };
    for (const GrowCase& c : cases)
    {
        animator->SetSizeGrow(c.sizeGrow);
        particles.clear();
        particles.push_back(MakeParticle(10.0f, 10.0f));
        for (int f = 0; f < 4; ++f)
            animator->UpdateAnimator(particles, info, 0.25f);
        EXPECT_NEAR(c.sizeAfterOneSecond, particles[0].size, 1e-5f) << c.sizeGrow;
        EXPECT_NEAR(c.maxParticleSize, info.maxParticleSize, 1e-5f) << c.sizeGrow;
    }
}

TEST_F(ParticleAnimatorTest, RandomForceDrawsZThenYThenXFromTheSeedTwoGeneratorReseededAfterLevelLoads)
{
    // Different extents per axis tell the draws apart.
    animator->SetRndForce(Vector3f(1.0f, 10.0f, 100.0f));
    auto run = [&]() {
        particles.clear();
        particles.push_back(MakeParticle(10.0f, 10.0f));
        particles.push_back(MakeParticle(10.0f, 10.0f));
        animator->UpdateParticles(particles, info, 0.5f);
        return std::vector<Vector3f>{particles[0].velocity, particles[1].velocity};
    };
    GetGlobalCallbacks().afterLevelLoad.Invoke();
    const std::vector<Vector3f> first = run();

    Xorshift128 reference;
    reference.Seed(2);
    for (int i = 0; i < 2; ++i)
    {
        const float tz = reference.DrawFloat(), ty = reference.DrawFloat(), tx = reference.DrawFloat();
        const Vector3f step(0.5f, 5.0f, 50.0f);
        const Vector3f expected((1.0f - tx) * step.x + tx * -step.x, (1.0f - ty) * step.y + ty * -step.y,
                                (1.0f - tz) * step.z + tz * -step.z);
        EXPECT_EQ(expected, first[i]) << i;
    }
    // The generator goes on; after the next level load it starts over.
    EXPECT_NE(first, run());
    GetGlobalCallbacks().afterLevelLoad.Invoke();
    EXPECT_EQ(first, run());
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesParticlesAndTheBox)
{
    animator->SetStopSimulation(true);
    animator->SetForce(Vector3f(0.0f, -10.0f, 0.0f));
    particles.push_back(MakeParticle(0.1f, 4.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    info.aabb.Encapsulate(Vector3f(7.0f, 7.0f, 7.0f));
    info.maxParticleSize = 0.25f;
    for (int f = 0; f < 10; ++f)
        animator->UpdateAnimator(particles, info, 0.5f);
    ASSERT_EQ(1u, particles.size());
    EXPECT_EQ(0.1f, particles[0].energy);
    EXPECT_EQ(Vector3f::zero, particles[0].position);
    EXPECT_EQ(Vector3f(7.0f, 7.0f, 7.0f), info.aabb.GetMax());
    EXPECT_EQ(0.25f, info.maxParticleSize);
}

TEST_F(ParticleAnimatorTest, ColourKeysConvertToFloatsAndBackClampedAndRounded)
{
    const ColorRGBAf in[5] = {ColorRGBAf(1.5f, 0.5f, -1.0f, 1.0f), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f),
                              ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0.001f, 0.999f, 0.5f, 0.25f)};
    animator->SetColorAnimation(in);
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), animator->GetColorKey(0));
    EXPECT_EQ(ColorRGBA32(51, 102, 153, 204), animator->GetColorKey(2));
    EXPECT_EQ(ColorRGBA32(0, 255, 128, 64), animator->GetColorKey(4));
    ColorRGBAf out[5];
    animator->GetColorAnimation(out);
    EXPECT_EQ(ColorRGBAf(1.0f, 128.0f / 255.0f, 0.0f, 1.0f), out[0]);
    EXPECT_EQ(ColorRGBAf(0.0f, 1.0f, 128.0f / 255.0f, 64.0f / 255.0f), out[4]);
}

struct AboutToCase
{
    bool autodestruct;
    bool armed;
    bool playing;
    bool hadEverEmitted;
    bool isEmitting;
    bool expected;
};

TEST_F(ParticleAnimatorTest, AboutToAutodestructNeedsTheWorldPlayingAndAnArmedStateOrAFinishedEmitter)
{
    const AboutToCase cases[] = {
        {false, false, true, true, false, false},
        {true, false, true, false, false, false}, // waiting, never emitted
        {true, false, true, true, true, false},   // waiting, still emitting
        {true, false, true, true, false, true},   // emitted and stopped
        {true, true, true, false, true, true},    // armed
        {true, true, false, true, false, false},  // the world is stopped
    };
    for (const AboutToCase& c : cases)
    {
        animator->SetAutodestruct(c.autodestruct);
        if (c.armed)
        {
            particles.clear();
            particles.push_back(MakeParticle(10.0f, 10.0f));
            animator->UpdateAnimator(particles, info, 0.01f);
            ASSERT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
        }
        SetIsWorldPlaying(c.playing);
        info.hadEverEmitted = c.hadEverEmitted;
        info.isEmitting = c.isEmitting;
        EXPECT_EQ(c.expected, animator->IsAboutToAutodestruct(info))
            << c.autodestruct << c.armed << c.playing << c.hadEverEmitted << c.isEmitting;
        SetIsWorldPlaying(true);
    }
}

TEST_F(ParticleAnimatorTest, AutodestructDestroysTheGameObjectThroughTheDelayedCallsAfterTheLastParticle)
{
    animator->SetAutodestruct(true);
    info.isEmitting = true;
    info.hadEverEmitted = true;
    // Waiting: no particles yet, the emitter still emits.
    animator->UpdateAnimator(particles, info, 0.1f);
    RunDelayedCalls();
    ASSERT_TRUE(HolderAlive());
    EXPECT_EQ(ParticleAnimator::kAutodestructWaiting, animator->GetAutodestructState());

    particles.push_back(MakeParticle(0.15f, 1.0f));
    animator->UpdateAnimator(particles, info, 0.1f);
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
    ASSERT_EQ(1u, particles.size());
    RunDelayedCalls();
    ASSERT_TRUE(HolderAlive());

    // The last particle dies in this update; the next update finds none and schedules.
    animator->UpdateAnimator(particles, info, 0.1f);
    ASSERT_TRUE(particles.empty());
    ASSERT_TRUE(HolderAlive());
    animator->UpdateAnimator(particles, info, 0.1f);
    // Never at once: only at the service's next pass.
    ASSERT_TRUE(HolderAlive());
    RunDelayedCalls();
    EXPECT_FALSE(HolderAlive());
}

TEST_F(ParticleAnimatorTest, AutodestructWaitsWhileTheWorldIsStoppedAndSettingItAgainDisarms)
{
    animator->SetAutodestruct(true);
    particles.push_back(MakeParticle(10.0f, 10.0f));
    animator->UpdateAnimator(particles, info, 0.1f);
    ASSERT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
    particles.clear();
    SetIsWorldPlaying(false);
    animator->UpdateAnimator(particles, info, 0.1f);
    RunDelayedCalls();
    EXPECT_TRUE(HolderAlive());
    SetIsWorldPlaying(true);

    // Setting it again disarms: an emitter that never emitted does not end the effect.
    animator->SetAutodestruct(true);
    EXPECT_EQ(ParticleAnimator::kAutodestructWaiting, animator->GetAutodestructState());
    animator->UpdateAnimator(particles, info, 0.1f);
    RunDelayedCalls();
    EXPECT_TRUE(HolderAlive());
    // Off: nothing at all.
    animator->SetAutodestruct(false);
    info.hadEverEmitted = true;
    animator->UpdateAnimator(particles, info, 0.1f);
    RunDelayedCalls();
    EXPECT_TRUE(HolderAlive());
    // Waiting with an emitter that emitted and stopped, though no particle was ever seen.
    animator->SetAutodestruct(true);
    animator->UpdateAnimator(particles, info, 0.1f);
    RunDelayedCalls();
    EXPECT_FALSE(HolderAlive());
}
