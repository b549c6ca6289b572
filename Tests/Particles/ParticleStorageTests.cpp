/*
 * Checks the particle store, which keeps one array per attribute, and then the limits and starting
 * values of the two state types. Most storage tests fill particles with values computed from an
 * id, run an operation that moves them, and then check that all attributes of a particle moved
 * together. Some arrays exist only after their switch is set, so the helpers look at the switches
 * before they touch them. The same helpers serve killing, merging, script records and storage in a
 * caller's block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Particle i gets values derived from i, so a moved particle can be recognised.
void FillStorageParticle(ParticleSystemParticles& ps, size_t i, float id)
{
    // Position x holds the plain id, from which StorageParticleId recovers it. The other
    // attributes use different factors or offsets, so two arrays mixed up with each other would be
    // noticed for ids other than 0.
    ps.position[i] = Vector3f(id, id + 0.1f, id + 0.2f);
    ps.velocity[i] = Vector3f(-id, 0.0f, 1.0f);
    ps.animatedVelocity[i] = Vector3f(0.0f, id, 0.0f);
    // Without the switch this array is empty, and writing to it would run past its end.
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(1.0f, id, 0.0f);
    ps.rotation[i] = id * 2.0f;
    if (ps.usesRotationalSpeed)
        ps.rotationalSpeed[i] = id * 3.0f;
    ps.size[i] = id * 4.0f;
    // The red channel is one byte, so ids have to stay below 256. The largest used here is 103.
    ps.color[i] = ColorRGBA32((uint8_t)id, 1, 2, 3);
    ps.randomSeed[i] = (uint32_t)id * 7u;
    ps.lifetime[i] = id * 5.0f;
    ps.startLifetime[i] = id * 6.0f;
    // Particle 1 gets 11 in the first accumulator and 21 in the second.
    for (int k = 0; k < ps.numEmitAccumulators; ++k)
        ps.emitAccumulator[k][i] = id + 10.0f * (k + 1);
}

float StorageParticleId(const ParticleSystemParticles& ps, size_t i)
{
    return ps.position[i].x;
}

// Recomputes the values from the expected id with the same float expressions that filled them, so
// exact comparison is right. The caller passes the id it expects at index i, which may differ from
// i after a move.
void ExpectStorageParticle(const ParticleSystemParticles& ps, size_t i, float id)
{
    EXPECT_EQ(ps.position[i].y, id + 0.1f);
    EXPECT_EQ(ps.velocity[i].x, -id);
    EXPECT_EQ(ps.animatedVelocity[i].y, id);
    if (ps.usesAxisOfRotation)
    {
        EXPECT_EQ(ps.axisOfRotation[i].y, id);
    }
    EXPECT_EQ(ps.rotation[i], id * 2.0f);
    if (ps.usesRotationalSpeed)
    {
        EXPECT_EQ(ps.rotationalSpeed[i], id * 3.0f);
    }
    EXPECT_EQ(ps.size[i], id * 4.0f);
    EXPECT_EQ(ps.color[i].r, (uint8_t)id);
    EXPECT_EQ(ps.randomSeed[i], (uint32_t)id * 7u);
    EXPECT_EQ(ps.lifetime[i], id * 5.0f);
    EXPECT_EQ(ps.startLifetime[i], id * 6.0f);
    for (int k = 0; k < ps.numEmitAccumulators; ++k)
    {
        EXPECT_EQ(ps.emitAccumulator[k][i], id + 10.0f * (k + 1));
    }
}

// The switches come before Resize, so one call sizes the optional arrays along with the rest.
// firstId keeps the ids of two stores apart when they are merged.
void MakeStorageWithAllArrays(ParticleSystemParticles& ps, size_t n, float firstId = 0.0f)
{
    ps.SetUsesAxisOfRotation();
    ps.SetUsesRotationalSpeed();
    ps.SetNumEmitAccumulators(2);
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
        FillStorageParticle(ps, i, firstId + (float)i);
}
} // namespace

TEST(ParticleStorageTests, ResizeGrowsEveryPresentArrayOnly)
{
    ParticleSystemParticles ps;
    ps.Resize(4);
    EXPECT_EQ(ps.position.size(), 4u);
    EXPECT_EQ(ps.startLifetime.size(), 4u);
    EXPECT_EQ(ps.axisOfRotation.size(), 0u);
    EXPECT_EQ(ps.rotationalSpeed.size(), 0u);
    EXPECT_EQ(ps.emitAccumulator[0].size(), 0u);
    EXPECT_EQ(ps.position.get_memory_label(), kMemDynamicArray);
    ps.Resize(2);
    EXPECT_EQ(ps.array_size(), 2u);
    // The size falls to 2 but the memory for 4 particles stays.
    EXPECT_GE(ps.position.capacity(), 4u); // never shrinks
}

TEST(ParticleStorageTests, OptionalArraysStartFilled)
{
    ParticleSystemParticles ps;
    ps.Resize(5);
    // The arrays are switched on after the store already has five particles, so each switch must
    // bring its array up to that length and fill it: speed 0, axis pointing along y, accumulators
    // 0.
    ps.SetUsesRotationalSpeed();
    ps.SetUsesAxisOfRotation();
    ps.SetNumEmitAccumulators(2);
    ASSERT_EQ(ps.rotationalSpeed.size(), 5u);
    ASSERT_EQ(ps.emitAccumulator[1].size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ps.rotationalSpeed[i], 0.0f);
        EXPECT_EQ(ps.axisOfRotation[i].y, 1.0f);
        EXPECT_EQ(ps.emitAccumulator[0][i], 0.0f);
        EXPECT_EQ(ps.emitAccumulator[1][i], 0.0f);
    }
    ps.Resize(8);
    EXPECT_EQ(ps.emitAccumulator[0].size(), 8u);
    EXPECT_EQ(ps.emitAccumulator[1].size(), 8u);
    ps.SetNumEmitAccumulators(1);
    EXPECT_EQ(ps.numEmitAccumulators, 1);
    ps.Resize(9);
    // Lowering the count leaves the second array in place at its old length. Later resizes pass
    // over it, so code must go by numEmitAccumulators and not by the array's size.
    EXPECT_EQ(ps.emitAccumulator[1].size(), 8u);
}

TEST(ParticleStorageTests, CollisionEventsAreDroppedWhenSwitchedOff)
{
    ParticleSystemParticles ps;
    ps.SetUsesCollisionEvents(true);
    ps.collisionEvents[0].push_back(ParticleCollisionEvent{});
    ps.collisionEvents[1].push_back(ParticleCollisionEvent{});
    // Switching on what is already on keeps the recorded events. Only switching off empties both
    // lists.
    ps.SetUsesCollisionEvents(true);
    EXPECT_EQ(ps.collisionEvents[0].size(), 1u);
    ps.SetUsesCollisionEvents(false);
    EXPECT_EQ(ps.collisionEvents[0].size(), 0u);
    EXPECT_EQ(ps.collisionEvents[1].size(), 0u);
}

TEST(ParticleStorageTests, KillCopiesTheLastParticleOverTheDeadOne)
{
    ParticleSystemParticles ps;
    MakeStorageWithAllArrays(ps, 5);
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    size_t count = 5;
    // The count is passed by reference and lowered by the call. With 5 particles the last index is
    // 4, so particle 4 lands on index 1 and its neighbours stay put.
    KillParticle(roState, state, ps, 1, count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(ps.array_size(), 5u); // the arrays keep their length until the walk ends
    ExpectStorageParticle(ps, 1, 4.0f);
    ExpectStorageParticle(ps, 0, 0.0f);
    ExpectStorageParticle(ps, 2, 2.0f);
    // The last one onto itself.
    KillParticle(roState, state, ps, 3, count);
    EXPECT_EQ(count, 3u);
    ExpectStorageParticle(ps, 2, 2.0f);
}

// After a kill the index holds a particle that has not been looked at yet. At index 1, id 1 is
// replaced by 9, which is odd and dies too, and then by 8, which stays. Stepping on after the
// first kill would have left 9 alive.
TEST(ParticleStorageTests, WalkThatKillsLooksAtTheSameIndexAgain)
{
    ParticleSystemParticles ps;
    MakeStorageWithAllArrays(ps, 10);
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    // Kill the odd ids.
    size_t count = ps.array_size();
    for (size_t i = 0; i < count;)
    {
        if (((int)StorageParticleId(ps, i)) % 2 == 1)
            KillParticle(roState, state, ps, i, count);
        else
            ++i;
    }
    // Killing lowers only the count, so the arrays are cut to it once the walk is over.
    ps.Resize(count);
    ASSERT_EQ(ps.array_size(), 5u);
    std::vector<int> ids;
    for (size_t i = 0; i < count; ++i)
    {
        const float id = StorageParticleId(ps, i);
        ids.push_back((int)id);
        ExpectStorageParticle(ps, i, id);
    }
    // Filling gaps from the end changes the order, here to 0, 8, 2, 6, 4, so the ids are sorted
    // before they are compared.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 4, 6, 8}));
    // Everything.
    for (size_t i = 0; i < count;)
        KillParticle(roState, state, ps, i, count);
    // The loop above kills at index 0 each time and ends because the count reaches 0.
    ps.Resize(count);
    EXPECT_EQ(ps.array_size(), 0u);
}

TEST(ParticleStorageTests, SwapExchangesEveryAttribute)
{
    ParticleSystemParticles ps;
    MakeStorageWithAllArrays(ps, 3);
    ps.Swap(0, 2);
    ExpectStorageParticle(ps, 0, 2.0f);
    ExpectStorageParticle(ps, 2, 0.0f);
}

TEST(ParticleStorageTests, StagedParticlesMergeBehindTheLiveOnes)
{
    ParticleSystemParticles particles, staging;
    MakeStorageWithAllArrays(particles, 3);
    MakeStorageWithAllArrays(staging, 4, 100.0f);
    MergeStagedParticles(particles, staging);
    ASSERT_EQ(particles.array_size(), 7u);
    // The merge empties the staging store, so the same particles cannot be added a second time.
    EXPECT_EQ(staging.array_size(), 0u);
    for (size_t i = 0; i < 3; ++i)
        ExpectStorageParticle(particles, i, (float)i);
    for (size_t i = 0; i < 4; ++i)
        ExpectStorageParticle(particles, 3 + i, 100.0f + (float)i);
    // Nothing staged: nothing changes.
    MergeStagedParticles(particles, staging);
    EXPECT_EQ(particles.array_size(), 7u);
}

TEST(ParticleStorageTests, MergeWithoutOptionalArraysCopiesTheRest)
{
    ParticleSystemParticles particles, staging;
    particles.Resize(1);
    FillStorageParticle(particles, 0, 1.0f);
    staging.Resize(2);
    FillStorageParticle(staging, 0, 5.0f);
    FillStorageParticle(staging, 1, 6.0f);
    MergeStagedParticles(particles, staging);
    ASSERT_EQ(particles.array_size(), 3u);
    ExpectStorageParticle(particles, 2, 6.0f);
    // Merging must not bring an optional array into being when neither store uses it.
    EXPECT_EQ(particles.axisOfRotation.size(), 0u);
}

// Scripts read these records as raw memory, so the offsets are fixed. Four vectors of 12 bytes end
// at 48, seven single words from rotation to start lifetime end at 76, and two accumulators bring
// the size to 84 bytes, or 21 words.
TEST(ParticleStorageTests, ScriptParticleLayoutIs21Words)
{
    EXPECT_EQ(sizeof(ScriptParticle), 84u);
    EXPECT_EQ(offsetof(ScriptParticle, velocity), 12u);
    EXPECT_EQ(offsetof(ScriptParticle, animatedVelocity), 24u);
    EXPECT_EQ(offsetof(ScriptParticle, axisOfRotation), 36u);
    EXPECT_EQ(offsetof(ScriptParticle, rotation), 48u);
    EXPECT_EQ(offsetof(ScriptParticle, rotationalSpeed), 52u);
    EXPECT_EQ(offsetof(ScriptParticle, size), 56u);
    EXPECT_EQ(offsetof(ScriptParticle, color), 60u);
    EXPECT_EQ(offsetof(ScriptParticle, randomSeed), 64u);
    EXPECT_EQ(offsetof(ScriptParticle, lifetime), 68u);
    EXPECT_EQ(offsetof(ScriptParticle, startLifetime), 72u);
    EXPECT_EQ(offsetof(ScriptParticle, emitAccumulator), 76u);
    EXPECT_EQ(sizeof(ParticleCollisionEvent), 44u);
}

TEST(ParticleStorageTests, ScriptRecordsRoundTrip)
{
    ParticleSystemParticles ps;
    MakeStorageWithAllArrays(ps, 3);
    std::vector<ScriptParticle> records(3);
    ps.CopyToScript(records.data(), 3);
    // Size is 4 times the id, rotational speed 3 times, and the second accumulator is the id plus
    // 20.
    EXPECT_EQ(records[2].size, 8.0f);
    EXPECT_EQ(records[1].rotationalSpeed, 3.0f);
    EXPECT_EQ(records[1].emitAccumulator[1], 21.0f);
    // Changing one field makes sure that copying back really writes, since the other values would
    // be the same either way.
    records[0].size = 77.0f;
    ps.CopyFromScript(records.data(), 3);
    EXPECT_EQ(ps.size[0], 77.0f);
    ExpectStorageParticle(ps, 2, 2.0f);

    // Without a kept rotational speed the record's word is left as it was.
    ParticleSystemParticles plain;
    plain.SetUsesAxisOfRotation();
    plain.SetNumEmitAccumulators(2);
    // Adding a record takes the size over, but the animated velocity and the accumulators start at
    // 0, although the record holds 2 and 12 there.
    plain.AddParticle(records[2]);
    ASSERT_EQ(plain.array_size(), 1u);
    EXPECT_EQ(plain.animatedVelocity[0].y, 0.0f); // not taken from the record
    EXPECT_EQ(plain.emitAccumulator[0][0], 0.0f);
    EXPECT_EQ(plain.size[0], 8.0f);
    ScriptParticle out{};
    // A marker no particle would produce. It survives because the store has no rotational speed to
    // write.
    out.rotationalSpeed = -9.0f;
    plain.CopyToScript(&out, 1);
    EXPECT_EQ(out.rotationalSpeed, -9.0f);
    EXPECT_EQ(out.startLifetime, 12.0f);
}

TEST(ParticleStorageTests, ExternalStorageViewsOneBlockInTheFixedOrder)
{
    ParticleSystemParticles ps;
    ps.SetUsesRotationalSpeed();
    ps.SetUsesAxisOfRotation();
    ps.SetNumEmitAccumulators(1);
    const size_t capacity = 4;
    const size_t words = ps.GetExternalStorageWords(capacity);
    EXPECT_EQ(words, (9 + 8 + 3 + 1) * capacity);
    std::vector<float> block(words, -1.0f);
    // The arrays become views into the block and have the full capacity as their size at once,
    // without a Resize.
    ps.SetExternalStorage(block.data(), capacity);
    ASSERT_EQ(ps.array_size(), capacity);
    EXPECT_FALSE(ps.position.owns_data());
    // Ids start at 1 here, so particle 0 leaves values in the block that can be told from zero.
    for (size_t i = 0; i < capacity; ++i)
        FillStorageParticle(ps, i, (float)i + 1.0f);
    // Attributes follow one another, each taking its words per particle times the capacity.
    // Rotation starts at 9 * c, behind three vectors of three words, and its entry 1 belongs to id
    // 2 and is therefore 4.
    const float* b = block.data();
    const size_t c = capacity;
    EXPECT_EQ(b[3 * 2], 3.0f);                         // position 2 x
    EXPECT_EQ(b[3 * c + 3 * 1], -2.0f);                // velocity 1 x
    EXPECT_EQ(b[6 * c + 3 * 3 + 1], 4.0f);             // animated velocity 3 y
    EXPECT_EQ(b[9 * c + 1], 4.0f);                     // rotation 1
    EXPECT_EQ(b[10 * c + 1], 6.0f);                    // rotational speed 1
    EXPECT_EQ(b[11 * c + 2], 12.0f);                   // size 2
    // The colour is four bytes within one word, so it is read as bytes, red first.
    EXPECT_EQ(((const uint8_t*)&b[12 * c + 3])[0], 4); // colour 3 red
    EXPECT_EQ(((const uint32_t*)b)[13 * c + 0], 7u);   // seed 0
    EXPECT_EQ(b[14 * c + 0], 5.0f);                    // lifetime 0
    EXPECT_EQ(b[15 * c + 1], 12.0f);                   // start lifetime 1
    EXPECT_EQ(b[16 * c + 3 * 2 + 1], 3.0f);            // axis 2 y
    EXPECT_EQ(b[19 * c + 0], 11.0f);                   // accumulator 0 of particle 0
    // Growing past the block copies out and leaves the block alone.
    ps.Resize(capacity + 1);
    EXPECT_TRUE(ps.position.owns_data());
    ExpectStorageParticle(ps, 2, 3.0f);
    // Writing through the store and finding the old 1 in the block shows that the two no longer
    // share memory.
    ps.position[0].x = 42.0f;
    EXPECT_EQ(b[0], 1.0f);
}

TEST(ParticleStateTests, ReadOnlyStateValidationClamps)
{
    ParticleSystemReadOnlyState s;
    EXPECT_EQ(s.lengthInSec, 5.0f);
    EXPECT_TRUE(s.looping);
    EXPECT_TRUE(s.playOnAwake);
    EXPECT_TRUE(s.moveWithTransform);
    EXPECT_FALSE(s.prewarm);
    s.lengthInSec = 0.0f;
    s.speed = -1.0f;
    s.startDelay = -3.0f;
    // The length is held between 0.1 and 100000 seconds, while speed and start delay are only kept
    // from going below 0.
    s.Validate();
    EXPECT_EQ(s.lengthInSec, 0.1f);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(s.startDelay, 0.0f);
    s.lengthInSec = 1e6f;
    s.Validate();
    EXPECT_EQ(s.lengthInSec, 100000.0f);
}

TEST(ParticleStateTests, RunTimeStateStartsAsDocumented)
{
    ParticleSystemState s;
    EXPECT_FALSE(s.playing);
    EXPECT_TRUE(s.needRestart);
    EXPECT_TRUE(s.supportsProcedural);
    EXPECT_EQ(s.emitterScale.x, 1.0f);
    EXPECT_EQ(s.minMaxAABB.m_Min.x, 0.0f);
    EXPECT_EQ(s.minMaxAABB.m_Max.z, 0.0f);
    // One diagonal and one translation entry are sampled from a matrix that starts as the
    // identity.
    EXPECT_EQ(s.localToWorld.Get(0, 0), 1.0f);
    EXPECT_EQ(s.localToWorld.Get(0, 3), 0.0f);
    EXPECT_EQ(s.emissionState.m_ToEmitAccumulator, 0.0f);
}
