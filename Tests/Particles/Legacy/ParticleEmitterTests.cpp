// The legacy emitter base through a small emitter of the test's own (its setup gives every new
// particle the emitter position and the base velocity): the frame threshold, the capacity target,
// the carried remainder, one-shot bursts, the inherited emitter movement, the script particle
// exchange and its limits, the global list and its walk, the class generator's reseed, the frame
// step and the level-load settle, and the stored form through written files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Particles/Legacy/LegacyEmitterStoredFields.h"
#include "Particles/Legacy/TestLegacyEmitter.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The module's classes and the test emitter, before the test environment starts the object model.
const bool s_LegacyEmitterClasses = (RegisterModule_Particles(), RegisterTestLegacyEmitterClass());

// Walks the links from the list head and compares addresses, so it reports membership as
// UpdateAllParticleEmitters would meet it, independent of the emitter's own IsListed flag. An
// empty list gives false.
bool IsOnList(const ParticleEmitter* emitter)
{
    for (ParticleEmitter* e = ParticleEmitter::GetFirstListedEmitter(); e != nullptr; e = e->m_ListNext)
        if (e == emitter)
            return true;
    return false;
}

// Derives the position from the energy, so a test can tell which input a surviving particle came
// from: energy 2 sits at (2, 4, -2). With the default startEnergy of 0, a particle with positive
// energy depends on WriteParticles raising its start energy.
LegacyScriptParticle ScriptParticle(float energy, float startEnergy = 0.0f, float rotation = 0.0f)
{
    LegacyScriptParticle p = {};
    p.position = Vector3f(energy, 2.0f * energy, -energy);
    p.size = 0.5f;
    p.rotation = rotation;
    p.angularVelocity = -rotation;
    p.energy = energy;
    p.startEnergy = startEnergy;
    // Red and blue lie outside 0 to 1 on purpose, to show the clamping on the way to bytes: 1.5
    // becomes 255, 0.5 becomes 128 and -1 becomes 0.
    p.color[0] = 1.5f;
    p.color[1] = 0.5f;
    p.color[2] = -1.0f;
    p.color[3] = 1.0f;
    return p;
}

// Gives each test a TimeManager of its own in the manager context and freshly seeded generators,
// so frame deltas and draws are repeatable. Game objects from Make are remembered by instance ID
// rather than by pointer, because several tests destroy them before TearDown runs.
class LegacyEmitter : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_LegacyEmitterClasses);
        // The class generator is shared by all emitters, so without the reseed its state would
        // depend on which tests ran before. The carried-fraction test counts draws from this
        // point.
        ParticleEmitter::ReseedRandom();
        TestLegacyEmitter::s_Random.Seed(3);
        TestLegacyEmitter::s_AfterSetup = nullptr;
        // The previous manager is kept so that TearDown can put it back; the context holds just
        // one pointer for this slot.
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // The hook is static and would outlive a test that stopped early on a failed ASSERT, then
        // act on the emitters of the next test.
        TestLegacyEmitter::s_AfterSetup = nullptr;
        // An ID whose object is already gone resolves to null and is skipped, so tests may destroy
        // their own emitters freely.
        for (int32_t id : m_ObjectIDs)
            if (Object* go = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(go, true);
        // The list is global: an emitter left on it would be updated by the walks of later tests
        // and would shift the head they compare with.
        EXPECT_EQ(nullptr, ParticleEmitter::GetFirstListedEmitter());
        // The saved manager goes back before m_Time is deleted, so the context does not point at a
        // deleted object in between.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
    }

    // An emitter on a new game object; the rate and lifetimes are fixed (no spread) unless changed.
    TestLegacyEmitter* Make(float rate = 10.0f, float energy = 3.0f, bool active = true)
    {
        GameObject* go = NewGameObject("emitter", active);
        m_ObjectIDs.push_back(go->GetInstanceID());
        std::string error;
        TestLegacyEmitter* e = static_cast<TestLegacyEmitter*>(AddComponent(*go, kTestLegacyEmitterClassID, nullptr, &error));
        // ASSERT_NE returns without a value and cannot be used in a function that returns one. A
        // failure is recorded here, null is returned, and the callers stop on it.
        EXPECT_NE(nullptr, e) << error;
        if (e != nullptr)
        {
            e->m_MinEmission = e->m_MaxEmission = rate;
            e->m_MinEnergy = e->m_MaxEnergy = energy;
        }
        return e;
    }

    // The frame delta of the next frames: capture frames of 1/10000 s times the time scale.
    void SetFrameDelta(float timeScale)
    {
        // The resulting delta is timeScale / 10000 seconds: 1.0 gives 0.0001 s and 0.9 gives
        // 0.00009 s, one on each side of the threshold that UpdateAllParticleEmitters applies.
        // Tests that call UpdateEmitter directly pass their own delta and do not need this.
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(10000);
        m_Time->SetTimeScale(timeScale);
        m_Time->Update();
    }

    TimeManager* m_Time = nullptr;
    Object* m_SavedTime = nullptr;
    std::vector<int32_t> m_ObjectIDs;
};
} // namespace

TEST_F(LegacyEmitter, ANewEmitterHasItsDefaultsAndJoinsTheListWhileItsGameObjectIsActive)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    // Constructed directly because Make overwrites the emission and energy ranges. It has no game
    // object, which is why it is expected to be off the list although m_Enabled is true.
    TestLegacyEmitter fresh(kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(0.1f, fresh.m_MinSize);
    EXPECT_EQ(0.1f, fresh.m_MaxSize);
    EXPECT_EQ(3.0f, fresh.m_MinEnergy);
    EXPECT_EQ(50.0f, fresh.m_MaxEmission);
    EXPECT_EQ(0.05f, fresh.m_EmitterVelocityScale);
    EXPECT_TRUE(fresh.m_UseWorldSpace && fresh.m_Enabled && fresh.m_Emit && fresh.m_FirstEmit);
    EXPECT_FALSE(fresh.m_OneShot || fresh.m_RndRotation || fresh.IsListed());
    // The box is invalid until a particle position is added to it, so an emitter without particles
    // does not claim a point at the origin.
    EXPECT_FALSE(fresh.GetInfo().aabb.IsValid());

    EXPECT_TRUE(IsOnList(e));
    // Disabled: still listed, but not updated.
    e->SetEnabled(false);
    EXPECT_TRUE(IsOnList(e));
    // One second at 10 per second would give ten particles, so an empty array shows that the
    // disabled emitter did no emission at all.
    e->UpdateEmitter(1.0f);
    EXPECT_TRUE(e->GetParticles().empty());
    e->SetEnabled(true);

    e->UpdateEmitter(1.0f);
    EXPECT_TRUE(e->GetInfo().hadEverEmitted);
    e->GetGameObject().Deactivate(0);
    EXPECT_FALSE(IsOnList(e));
    // Deactivation clears hadEverEmitted, whereas switching off m_Emit leaves it set, as the info
    // record test shows.
    EXPECT_FALSE(e->GetInfo().hadEverEmitted);
    // An inactive game object: no update at all.
    const size_t before = e->GetParticles().size();
    e->UpdateEmitter(1.0f);
    EXPECT_EQ(before, e->GetParticles().size());
    e->GetGameObject().Activate();
    EXPECT_TRUE(IsOnList(e));

    // One made on an inactive game object waits for the activation.
    TestLegacyEmitter* waiting = Make(10.0f, 3.0f, false);
    EXPECT_FALSE(IsOnList(waiting));
    waiting->GetGameObject().Activate();
    EXPECT_TRUE(IsOnList(waiting));
    // Joining adds at the tail: e returned to the list first, so the emitter activated after it
    // becomes its successor.
    EXPECT_EQ(waiting, e->m_ListNext);
    // Destruction leaves the list.
    DestroyObjectHighLevel(&waiting->GetGameObject(), true);
    // The predecessor's link has to be cleared when the tail is destroyed, or the next walk would
    // follow it into freed memory.
    EXPECT_EQ(nullptr, e->m_ListNext);
}

TEST_F(LegacyEmitter, AFrameBelowATenThousandthOfASecondUpdatesNoEmitter)
{
    TestLegacyEmitter* e = Make(10000.0f);
    ASSERT_NE(nullptr, e);
    struct Case
    {
        float timeScale;
        bool updates;
    };
    for (const Case& c : {Case{0.9f, false}, Case{1.0f, true}})
    {
        SetFrameDelta(c.timeScale);
        SCOPED_TRACE(m_Time->GetFrameClock().delta);
        // Compared exactly, so the expectation multiplies in single precision just as the frame
        // clock is expected to.
        EXPECT_EQ(0.0001f * c.timeScale, m_Time->GetFrameClock().delta);
        // The second case counts from zero; particles do not die in these tests, so earlier ones
        // would add to the size.
        e->ClearParticles();
        ParticleEmitter::UpdateAllParticleEmitters();
        // 10000 per second for 0.0001 s: one particle.
        EXPECT_EQ(c.updates ? 1u : 0u, e->GetParticles().size());
    }
    m_Time->SetCaptureFrameRate(0);
}

TEST_F(LegacyEmitter, TheArrayIsReservedForTheExpectedLiveCountAndNeverHoldsMore)
{
    // 10 per second living 0.25 s: 2.5 rounded up.
    TestLegacyEmitter* e = Make(10.0f, 0.25f);
    ASSERT_NE(nullptr, e);
    for (int update = 0; update < 6; ++update)
    {
        // A full second asks for ten particles, but the target is ceil(10 * 0.25) = 3. The first
        // update fills the three places and the later ones find no room, so the size stays at 3
        // instead of forcing the array to grow.
        e->UpdateEmitter(1.0f);
        EXPECT_EQ(3u, e->GetParticles().capacity());
        EXPECT_EQ(3u, e->GetParticles().size());
    }
    // The capacity never shrinks: a smaller target keeps it.
    e->m_MaxEmission = 1.0f;
    e->UpdateEmitter(1.0f);
    EXPECT_EQ(3u, e->GetParticles().capacity());
}

TEST_F(LegacyEmitter, TheFractionOfAParticleIsCarriedFromUpdateToUpdate)
{
    TestLegacyEmitter* e = Make(1.0f, 3.0f);
    ASSERT_NE(nullptr, e);
    std::vector<int32_t> counts;
    for (int update = 0; update < 8; ++update)
    {
        // Each step adds 0.3 to the remainder: 0.3, 0.6, 0.9, then 1.2 emits one and leaves 0.2;
        // 0.5, 0.8, then 1.1 emits one and leaves 0.1; the eighth step ends at 0.4. Dropping the
        // remainder would mean that no particle ever appeared at this rate.
        e->UpdateEmitter(0.3f);
        counts.push_back((int32_t)e->GetParticles().size());
    }
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2}), counts);
    EXPECT_NEAR(0.4f, e->m_EmissionFrac, 1e-5f);
    // One class draw per update, also when nothing is emitted.
    Xorshift128 expected;
    // Seed 5 is what ReseedRandom used in SetUp. Drawing eight times on a second generator and
    // comparing a state word shows how many draws the updates made; an extra or a missing draw
    // would change the random sequence seen by every later emitter.
    expected.Seed(5);
    for (int i = 0; i < 8; ++i)
        expected.Draw();
    EXPECT_EQ(expected.s3, ParticleEmitter::GetRandom().s3);
}

TEST_F(LegacyEmitter, AOneShotEmitterBurstsOnlyIntoAnEmptyArray)
{
    // For a one-shot emitter the rate is the size of the burst and the delta plays no part: 20.4
    // gives 20 particles, where a timed emission over 0.1 s would give 2.
    TestLegacyEmitter* e = Make(20.4f, 3.0f);
    ASSERT_NE(nullptr, e);
    e->m_OneShot = true;
    e->UpdateEmitter(0.1f);
    EXPECT_EQ(20u, e->GetParticles().size());
    ASSERT_EQ(1u, e->setups.size());
    EXPECT_EQ(20, e->setups[0].count);
    // Without an animator nothing dies, so nothing follows.
    for (int update = 0; update < 5; ++update)
        e->UpdateEmitter(0.1f);
    EXPECT_EQ(20u, e->GetParticles().size());
    // The setup count is checked beside the size, since an update that ran the setup without
    // adding particles would leave the size unchanged.
    EXPECT_EQ(1u, e->setups.size());
    // Once all are gone the next update bursts again.
    e->ClearParticles();
    e->UpdateEmitter(0.1f);
    EXPECT_EQ(20u, e->GetParticles().size());
    EXPECT_EQ(2u, e->setups.size());
    // Loading a one-shot emitter empties it.
    e->PostLoad(kPostLoadDefault);
    EXPECT_TRUE(e->GetParticles().empty());
}

TEST_F(LegacyEmitter, NewParticlesInheritTheEmitterMovementOnlyInWorldSpace)
{
    struct Case
    {
        bool worldSpace;
        // The emitter moves 1 unit in 0.1 s, which is 10 units per second; times the default
        // velocity scale of 0.05 that is 0.5. In local space the particles move along with the
        // emitter, so nothing is added.
        float expectedX;
    };
    for (const Case& c : {Case{true, 0.5f}, Case{false, 0.0f}})
    {
        SCOPED_TRACE(c.worldSpace);
        TestLegacyEmitter* e = Make(100.0f, 3.0f);
        ASSERT_NE(nullptr, e);
        e->m_UseWorldSpace = c.worldSpace;
        Transform* transform = GetTransform(e->GetGameObject());
        transform->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
        // The first emission starts from where the emitter is, not from the origin.
        e->UpdateEmitter(0.1f);
        ASSERT_EQ(1u, e->setups.size());
        // Had the previous position started at the origin, the 4 units covered in 0.1 s would show
        // here as a velocity of 4 / 0.1 * 0.05 = 2.
        EXPECT_EQ(0.0f, e->setups[0].velocity.x);
        transform->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
        e->UpdateEmitter(0.1f);
        ASSERT_EQ(2u, e->setups.size());
        EXPECT_NEAR(c.expectedX, e->setups[1].velocity.x, 1e-5f);
        EXPECT_EQ(0.0f, e->setups[1].velocity.y);
        // A local-space emitter keeps zero as its position, because its particles are placed
        // relative to the transform.
        EXPECT_EQ(c.worldSpace ? Vector3f(5.0f, 0.0f, 0.0f) : Vector3f::zero, e->m_EmitterPos);
        // A re-started emitter inherits no jump made while it was off.
        e->SetEmit(false);
        transform->SetPosition(Vector3f(9.0f, 0.0f, 0.0f));
        e->SetEmit(true);
        e->UpdateEmitter(0.1f);
        ASSERT_EQ(3u, e->setups.size());
        EXPECT_EQ(0.0f, e->setups[2].velocity.x);
    }
}

TEST_F(LegacyEmitter, TheBaseVelocityTurnsLocalVelocityIntoWorldAxesOrWorldVelocityIntoLocalAxes)
{
    TestLegacyEmitter* e = Make(100.0f, 3.0f);
    ASSERT_NE(nullptr, e);
    Transform* transform = GetTransform(e->GetGameObject());
    // 90 degrees about y: local x is world -z.
    transform->SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    e->m_LocalVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    e->m_WorldVelocity = Vector3f(0.0f, 2.0f, 0.0f);
    // Local (1, 0, 0) turns into world (0, 0, -1), and adding the world velocity (0, 2, 0) gives
    // (0, 2, -1).
    e->UpdateEmitter(0.1f);
    ASSERT_EQ(1u, e->setups.size());
    EXPECT_NEAR(0.0f, e->setups[0].velocity.x, 1e-5f);
    EXPECT_NEAR(2.0f, e->setups[0].velocity.y, 1e-5f);
    EXPECT_NEAR(-1.0f, e->setups[0].velocity.z, 1e-5f);
    e->m_UseWorldSpace = false;
    e->m_WorldVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    // Here the world velocity goes through the inverse rotation: world (1, 0, 0) becomes local (0,
    // 0, 1), and adding the untouched local velocity (1, 0, 0) gives (1, 0, 1).
    e->UpdateEmitter(0.1f);
    ASSERT_EQ(2u, e->setups.size());
    // World x is local +z; the rotation handed on is the identity.
    EXPECT_NEAR(1.0f, e->setups[1].velocity.x, 1e-5f);
    EXPECT_NEAR(1.0f, e->setups[1].velocity.z, 1e-5f);
    // With local axes the transform's rotation is applied later to the particles as a whole, so
    // handing it to the setup as well would turn them twice.
    EXPECT_EQ(1.0f, e->setups[1].rotation.Get(0, 0));
    EXPECT_EQ(0.0f, e->setups[1].rotation.Get(0, 2));
}

TEST_F(LegacyEmitter, TheInfoRecordFollowsTheSettingsOfEachUpdate)
{
    TestLegacyEmitter* e = Make(10.0f, 3.0f);
    ASSERT_NE(nullptr, e);
    e->m_MaxSize = 0.75f;
    struct Case
    {
        float maxEnergy;
        float infoEnergy;
    };
    // The energy in the record is clamped to the range 0 to 1e20, the same limits
    // InitParticleEnergy applies to a particle, so neither a negative nor a huge setting reaches
    // its readers.
    for (const Case& c : {Case{-2.0f, 0.0f}, Case{1e30f, 1e20f}, Case{4.0f, 4.0f}})
    {
        e->m_MinEnergy = e->m_MaxEnergy = c.maxEnergy;
        // Emission is off, yet the record must still be refreshed; hadEverEmitted stays false
        // through all three cases.
        e->m_Emit = false;
        e->UpdateEmitter(0.1f);
        EXPECT_EQ(c.infoEnergy, e->GetInfo().maxEnergy);
        EXPECT_EQ(0.75f, e->GetInfo().maxParticleSize);
        EXPECT_EQ(0.75f, e->GetInfo().maxEmitterParticleSize);
        EXPECT_FALSE(e->GetInfo().isEmitting);
    }
    EXPECT_FALSE(e->GetInfo().hadEverEmitted);
    e->m_Emit = true;
    e->UpdateEmitter(0.1f);
    EXPECT_TRUE(e->GetInfo().hadEverEmitted && e->GetInfo().isEmitting && e->GetInfo().useWorldSpace);
    e->m_Emit = false;
    e->UpdateEmitter(0.1f);
    // The flag remembers the past: it stays set after emission stops, while particles may still be
    // alive.
    EXPECT_TRUE(e->GetInfo().hadEverEmitted);
}

TEST_F(LegacyEmitter, EnergyIsARangedDrawPlusTheFrameDeltaAndAThousandth)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    e->m_MinEnergy = 1.0f;
    e->m_MaxEnergy = 3.0f;
    Xorshift128 random, mirror;
    random.Seed(11);
    // The mirror has the same seed, so its next draw equals the one made inside InitParticleEnergy
    // and the expected value can be computed exactly.
    mirror.Seed(11);
    EmitterParticle p = {};
    e->InitParticleEnergy(random, p, 0.5f);
    const float t = mirror.DrawFloat();
    // The draw weights the minimum, so a larger t gives a shorter life: t = 0.25 gives 0.25 * 1 +
    // 0.75 * 3 = 2.5. With a delta of 0.5 the energy is then 3.001, while the start energy stays
    // 2.5.
    const float drawn = t * 1.0f + (1.0f - t) * 3.0f;
    EXPECT_EQ(drawn, p.startEnergy);
    EXPECT_EQ(0.5f + drawn + 0.001f, p.energy);
    // Below 0 is 0, above 1e20 is 1e20.
    e->m_MinEnergy = e->m_MaxEnergy = -5.0f;
    e->InitParticleEnergy(random, p, 0.0f);
    EXPECT_EQ(0.0f, p.startEnergy);
    e->m_MinEnergy = e->m_MaxEnergy = 1e30f;
    e->InitParticleEnergy(random, p, 0.0f);
    EXPECT_EQ(1e20f, p.startEnergy);
}

TEST_F(LegacyEmitter, AssignedParticlesWithoutEnergyAreDroppedAndAnglesRoundTripInDegrees)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    // The middle particle has no energy and must vanish, and the survivors close up: the third
    // input is read back at index 1.
    const LegacyScriptParticle in[3] = {ScriptParticle(1.0f, 0.5f, 90.0f), ScriptParticle(0.0f, 4.0f),
                                        ScriptParticle(2.0f, 5.0f, -45.0f)};
    e->WriteParticles(in, 3);
    ASSERT_EQ(2u, e->GetParticles().size());
    EXPECT_EQ(1.0f, e->GetParticles()[0].energy);
    EXPECT_EQ(2.0f, e->GetParticles()[1].energy);
    // A start energy below the energy is raised to it.
    EXPECT_EQ(1.0f, e->GetParticles()[0].startEnergy);
    EXPECT_EQ(5.0f, e->GetParticles()[1].startEnergy);
    EXPECT_NEAR(3.1415927f / 2.0f, e->GetParticles()[0].rotation, 1e-6f);
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), e->GetParticles()[0].color);
    // The box holds every assigned position, the dropped one's too.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, -2.0f), e->GetInfo().aabb.GetMin());
    EXPECT_EQ(Vector3f(2.0f, 4.0f, 0.0f), e->GetInfo().aabb.GetMax());

    LegacyScriptParticle out[2] = {};
    e->ReadParticles(out, 0, 2);
    EXPECT_NEAR(90.0f, out[0].rotation, 1e-4f);
    EXPECT_NEAR(-90.0f, out[0].angularVelocity, 1e-4f);
    EXPECT_NEAR(-45.0f, out[1].rotation, 1e-4f);
    // Colours do not round trip exactly: 0.5 was stored as byte 128 and returns as about 0.502.
    EXPECT_EQ(128.0f / 255.0f, out[0].color[1]);
    EXPECT_EQ(Vector3f(2.0f, 4.0f, -2.0f), out[1].position);
    EXPECT_EQ(0.5f, out[1].size);
}

TEST_F(LegacyEmitter, MoreThanTheLimitIsReportedOnceAndCutToTheLimit)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    // The excess of 750 particles is cut off the assignment. The message belongs to the call, not
    // to each lost particle, so one entry is expected.
    std::vector<LegacyScriptParticle> many(17000, ScriptParticle(1.0f));
    LogCapture log(LogCapture::kQuietConsole);
    e->WriteParticles(many.data(), (int32_t)many.size());
    EXPECT_EQ(std::vector<std::string>{"You are assigning more than 16250 particles"}, log.Texts(LogType::Error));
    EXPECT_EQ((size_t)kMaxLegacyParticles, e->GetParticles().size());
    // A full array takes no single particle, and a timed or scripted emission adds nothing.
    e->EmitParticle(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32(1, 2, 3, 4), 0.0f, 0.0f);
    e->EmitParticles(100, 0.0f);
    EXPECT_EQ((size_t)kMaxLegacyParticles, e->GetParticles().size());
    // With no free place the setup is not run at all, so derived emitters are not asked to fill an
    // empty range.
    EXPECT_TRUE(e->setups.empty());
    // Still one message: emitting into a full array is silent, unlike assigning too many
    // particles.
    EXPECT_EQ(1, log.Count(LogType::Error));
}

TEST_F(LegacyEmitter, ReadingOutsideTheArrayIsReportedAndWritesNothing)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    const LegacyScriptParticle in[2] = {ScriptParticle(1.0f), ScriptParticle(2.0f)};
    e->WriteParticles(in, 2);
    struct Case
    {
        int32_t first, count;
        bool reported;
    };
    // The array holds two particles. Starting at 1 and reading 2 passes the end by one; 2147483647
    // + 2 does not fit in 32 bits, so a check on a wrapped sum would let it through. An empty
    // range at the very end is valid, and a negative count reads nothing without a message.
    for (const Case& c : {Case{-1, 1, true}, Case{1, 2, true}, Case{2147483647, 2, true}, Case{0, 2, false},
                          Case{2, 0, false}, Case{1, -3, false}})
    {
        SCOPED_TRACE(c.first);
        LegacyScriptParticle out[2] = {};
        // A marker that no stored particle has, so an untouched output can be told from one that
        // was filled with the size 0.5.
        out[0].size = -7.0f;
        LogCapture log(LogCapture::kQuietConsole);
        e->ReadParticles(out, c.first, c.count);
        EXPECT_EQ(c.reported ? std::vector<std::string>{"Reading out of bounds particles"} : std::vector<std::string>{},
                  log.Texts(LogType::Error));
        EXPECT_EQ(c.count == 2 && !c.reported ? 0.5f : -7.0f, out[0].size);
    }
}

TEST_F(LegacyEmitter, ASingleParticleTakesItsValuesInDegreesAndGrowsTheBox)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    e->EmitParticle(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 1.0f, 0.0f), 2.0f, 4.0f, ColorRGBA32(10, 20, 30, 40),
                    180.0f, 360.0f);
    ASSERT_EQ(1u, e->GetParticles().size());
    // The reference points into the array's storage and is used before ClearParticles below; it
    // must not be read once the array has changed.
    const EmitterParticle& p = e->GetParticles()[0];
    EXPECT_FLOAT_EQ(3.1415927f, p.rotation);
    EXPECT_FLOAT_EQ(2.0f * 3.1415927f, p.angularVelocity);
    EXPECT_EQ(4.0f, p.energy);
    EXPECT_EQ(4.0f, p.startEnergy);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), p.color);
    // The box had no point before, so its maximum is exactly the position of this first particle.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), e->GetInfo().aabb.GetMax());
    // Clearing keeps the storage and the box.
    const size_t capacity = e->GetParticles().capacity();
    e->ClearParticles();
    EXPECT_TRUE(e->GetParticles().empty());
    // Keeping the storage lets an emitter that is cleared and refilled do without a new
    // allocation.
    EXPECT_EQ(capacity, e->GetParticles().capacity());
    EXPECT_TRUE(e->GetInfo().aabb.IsValid());
}

namespace
{
void DestroyOwnGameObject(TestLegacyEmitter& emitter)
{
    if (emitter.m_MinSize == 0.5f)
        DestroyObjectHighLevel(&emitter.GetGameObject(), true);
}

// The milder variant: the emitter leaves the list during its own update but its memory stays, so
// the test can still ask it whether it is listed.
void DeactivateOwnGameObject(TestLegacyEmitter& emitter)
{
    if (emitter.m_MinSize == 0.5f)
        emitter.GetGameObject().Deactivate(0);
}
} // namespace

TEST_F(LegacyEmitter, TheWalkGoesOnPastAnEmitterThatLeavesOrDestroysItselfInItsUpdate)
{
    for (auto* leave : {&DeactivateOwnGameObject, &DestroyOwnGameObject})
    {
        // At 10000 per second a frame of 0.0001 s gives each emitter one whole particle, so all
        // three run their setup and reach the hook. The middle one leaves, which puts both a
        // predecessor and a successor at stake.
        std::vector<TestLegacyEmitter*> emitters = {Make(10000.0f), Make(10000.0f), Make(10000.0f)};
        // Shows that the previous pass left the list empty, since new emitters join at the end.
        ASSERT_EQ(emitters[0], ParticleEmitter::GetFirstListedEmitter());
        emitters[1]->m_MinSize = 0.5f;
        // Read before the walk, because the pointer is invalid afterwards in the destroying pass.
        const int32_t middleID = emitters[1]->GetInstanceID();
        TestLegacyEmitter::s_AfterSetup = leave;
        SetFrameDelta(1.0f);
        ParticleEmitter::UpdateAllParticleEmitters();
        TestLegacyEmitter::s_AfterSetup = nullptr;
        EXPECT_EQ(1u, emitters[0]->GetParticles().size());
        // The third emitter is the real check: a walk that read the link of the departed middle
        // one would stop early or use freed memory.
        EXPECT_EQ(1u, emitters[2]->GetParticles().size());
        EXPECT_EQ(emitters[2], emitters[0]->m_ListNext);
        if (leave == &DestroyOwnGameObject)
            EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(middleID));
        else
            EXPECT_FALSE(emitters[1]->IsListed());
        for (TestLegacyEmitter* e : {emitters[0], emitters[2]})
            DestroyObjectHighLevel(&e->GetGameObject(), true);
        // In the destroying pass the middle emitter no longer exists, so just the deactivated one
        // may be reached through its pointer.
        if (leave == &DeactivateOwnGameObject)
            DestroyObjectHighLevel(&emitters[1]->GetGameObject(), true);
        EXPECT_EQ(nullptr, ParticleEmitter::GetFirstListedEmitter());
    }
    m_Time->SetCaptureFrameRate(0);
}

TEST_F(LegacyEmitter, TheUpdateQueuesTheParticleRendererOfItsGameObject)
{
    TestLegacyEmitter* e = Make();
    ASSERT_NE(nullptr, e);
    std::string error;
    ParticleRenderer* renderer = AddComponent<ParticleRenderer>(e->GetGameObject(), &error);
    ASSERT_NE(nullptr, renderer) << error;
    // Taken off the renderer list first, so that the pending state checked below comes from the
    // emitter's update and not from adding the component.
    renderer->SetRendererListMembership(false);
    e->UpdateEmitter(0.1f);
    EXPECT_TRUE(renderer->IsPendingSceneUpdate());
    renderer->SetRendererListMembership(false);
}

TEST_F(LegacyEmitter, TheClassGeneratorStartsAgainAfterEachLevelLoad)
{
    Xorshift128& random = ParticleEmitter::GetRandom();
    // Two draws move the state away from the seed; otherwise the checks would pass even if the
    // callback did nothing.
    random.Draw();
    random.Draw();
    GetGlobalCallbacks().afterLevelLoad.Invoke();
    // Seed 5 expanded by s(n+1) = 1812433253 s(n) + 1.
    EXPECT_EQ(5u, random.s0);
    // The arithmetic is unsigned and wraps at 32 bits: 5 * 1812433253 + 1 = 9062166266, which is
    // stored as 472231674.
    EXPECT_EQ(5u * 1812433253u + 1u, random.s1);
    EXPECT_EQ((5u * 1812433253u + 1u) * 1812433253u + 1u, random.s2);
}

TEST_F(LegacyEmitter, ThePlayerFrameAndTheLevelLoadSettleUpdateTheEmitters)
{
    // The frame step is the walk itself and is compared by address; the settle hook is a function
    // of its own, so it is checked by its effect on the emitter.
    EXPECT_EQ(&ParticleEmitter::UpdateAllParticleEmitters, GetPlayerFrameSteps().updateLegacyParticleEmitters);
    ASSERT_NE(nullptr, GetLevelLoadingHooks().settleFrameSystems);
    TestLegacyEmitter* e = Make(10000.0f);
    ASSERT_NE(nullptr, e);
    SetFrameDelta(1.0f);
    GetLevelLoadingHooks().settleFrameSystems();
    EXPECT_EQ(1u, e->GetParticles().size());
    GetPlayerFrameSteps().updateLegacyParticleEmitters();
    // No time update happens between the two calls, so both see the same 0.0001 s and each adds
    // one particle.
    EXPECT_EQ(2u, e->GetParticles().size());
    m_Time->SetCaptureFrameRate(0);
}

TEST_F(LegacyEmitter, TheStoredFormHasTheFieldsInOrderWithTheirFlagsAndVersion2)
{
    TestLegacyEmitter e(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The builder visits the same transfer code as reading and writing but records names, types
    // and flags, so the layout can be checked without a file.
    e.TransferEntry(builder);
    EXPECT_EQ(2, tree.m_Version);
    std::vector<LegacyEmitterStoredForm::Field> expected = LegacyEmitterStoredForm::BaseFields();
    // The test emitter's own alignment.
    expected.push_back({"m_OneShot", "bool", 0x4000});
    LegacyEmitterStoredForm::ExpectFields(tree, expected);
}

namespace
{
// The emitter's fields as the first stored version kept them (same names, the scale 40 times larger).
struct StoredEmitterVersion1
{
    PPtr<GameObject> gameObject;
    bool enabled = true, emit = false;
    float minSize = 0.2f, maxSize = 0.3f, minEnergy = 1.0f, maxEnergy = 2.0f, minEmission = 5.0f, maxEmission = 6.0f;
    Vector3f worldVelocity{1.0f, 0.0f, 0.0f}, localVelocity{0.0f, 1.0f, 0.0f}, rndVelocity{0.0f, 0.0f, 1.0f};
    float emitterVelocityScale = 2.0f;
    Vector3f tangentVelocity{1.0f, 1.0f, 1.0f};
    float angularVelocity = 30.0f, rndAngularVelocity = 10.0f;
    bool rndRotation = true, worldSpace = false, oneShot = true;

    // One field list serves both the data writer and the type tree, so the bytes and their
    // description cannot drift apart. Names and order are part of the stored format.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x1);
        transfer.Transfer(emit, "m_Emit", 0x800);
        // The two flags take one byte each; the padding brings the floats after them back to a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(minSize, "minSize");
        transfer.Transfer(maxSize, "maxSize");
        transfer.Transfer(minEnergy, "minEnergy");
        transfer.Transfer(maxEnergy, "maxEnergy");
        transfer.Transfer(minEmission, "minEmission");
        transfer.Transfer(maxEmission, "maxEmission");
        transfer.Transfer(worldVelocity, "worldVelocity");
        transfer.Transfer(localVelocity, "localVelocity");
        transfer.Transfer(rndVelocity, "rndVelocity");
        transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
        transfer.Transfer(tangentVelocity, "tangentVelocity");
        transfer.Transfer(angularVelocity, "angularVelocity");
        transfer.Transfer(rndAngularVelocity, "rndAngularVelocity");
        transfer.Transfer(rndRotation, "rndRotation");
        // The stored name differs from the member m_UseWorldSpace and includes the spaces and the
        // question mark; a changed spelling would no longer match the field.
        transfer.Transfer(worldSpace, "Simulate in Worldspace?");
        transfer.Transfer(oneShot, "m_OneShot");
        transfer.Align();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "TestLegacyEmitter", this, 0);
        // The version number is what tells the loader to convert the scale: 2.0 / 40 = 0.05. The
        // field names alone look the same in both versions.
        transfer.SetVersion(1);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Shared by the old and the current format; the velocity scale is the one value that depends on
// the version and is therefore passed in.
void ExpectStoredValues(const ParticleEmitter& e, float scale)
{
    EXPECT_TRUE(e.m_Enabled);
    EXPECT_FALSE(e.m_Emit);
    EXPECT_EQ(0.2f, e.m_MinSize);
    EXPECT_EQ(0.3f, e.m_MaxSize);
    EXPECT_EQ(1.0f, e.m_MinEnergy);
    EXPECT_EQ(2.0f, e.m_MaxEnergy);
    EXPECT_EQ(5.0f, e.m_MinEmission);
    EXPECT_EQ(6.0f, e.m_MaxEmission);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), e.m_WorldVelocity);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), e.m_LocalVelocity);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), e.m_RndVelocity);
    EXPECT_EQ(scale, e.m_EmitterVelocityScale);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), e.m_TangentVelocity);
    EXPECT_EQ(30.0f, e.m_AngularVelocity);
    EXPECT_EQ(10.0f, e.m_RndAngularVelocity);
    EXPECT_TRUE(e.m_RndRotation);
    EXPECT_FALSE(e.m_UseWorldSpace);
    EXPECT_TRUE(e.m_OneShot);
    // Nothing else is stored; without a game object the loaded emitter stays off the list.
    EXPECT_TRUE(e.GetParticles().empty());
    EXPECT_FALSE(e.IsListed());
}
} // namespace

TEST_F(LegacyEmitter, AFileOfTheFirstVersionLoadsWithTheScaleDividedBy40)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    StoredEmitterVersion1 stored;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, kTestLegacyEmitterClassID, stored));
    ASSERT_TRUE(writer.WriteToFile(path));
    // Capture starts after writing, so the error count covers the load alone.
    LogCapture log(LogCapture::kQuietConsole);
    TestLegacyEmitter* loaded = ReadBack<TestLegacyEmitter>(data, path);
    ASSERT_NE(nullptr, loaded);
    ExpectStoredValues(*loaded, 0.05f);
    EXPECT_EQ(0, log.Count(LogType::Error));
    // The loaded pointer is dead after this call, and it has to come before the data files go out
    // of scope.
    DeleteLoadedObjects(data, path);
}

TEST_F(LegacyEmitter, TheCurrentVersionGoesThroughAWrittenFileInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ScopedDataFiles data;
        const std::string path = data.Path("level");
        {
            TestLegacyEmitter stored(kMemBaseObject, kCreateObjectDefault);
            StoredEmitterVersion1 values;
            stored.m_Emit = values.emit;
            stored.m_MinSize = values.minSize;
            stored.m_MaxSize = values.maxSize;
            stored.m_MinEnergy = values.minEnergy;
            stored.m_MaxEnergy = values.maxEnergy;
            stored.m_MinEmission = values.minEmission;
            stored.m_MaxEmission = values.maxEmission;
            stored.m_WorldVelocity = values.worldVelocity;
            stored.m_LocalVelocity = values.localVelocity;
            stored.m_RndVelocity = values.rndVelocity;
            // The same number as in the first version's file, but here it must come back as 2.0
            // and not 0.05, which shows that the division depends on the stored version.
            stored.m_EmitterVelocityScale = 2.0f;
            stored.m_TangentVelocity = values.tangentVelocity;
            stored.m_AngularVelocity = values.angularVelocity;
            stored.m_RndAngularVelocity = values.rndAngularVelocity;
            stored.m_RndRotation = values.rndRotation;
            stored.m_UseWorldSpace = values.worldSpace;
            stored.m_OneShot = values.oneShot;
            // Not stored: comes back empty.
            stored.EmitParticle(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32(1, 1, 1, 1), 0.0f, 0.0f);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, kTestLegacyEmitterClassID, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
        }
        LogCapture log(LogCapture::kQuietConsole);
        TestLegacyEmitter* loaded = ReadBack<TestLegacyEmitter>(data, path);
        ASSERT_NE(nullptr, loaded);
        // The current version keeps the scale as stored.
        ExpectStoredValues(*loaded, 2.0f);
        EXPECT_EQ(0, log.Count(LogType::Error));
        DeleteLoadedObjects(data, path);
    }
}
