/*
 * Simulates a particle system and decides when it runs. An update takes PrepareForUpdate, then
 * Update, then FinishUpdate: the first refreshes transforms and collects wind zones and collision
 * planes, the second advances time in steps, and the last plays back sub-emissions and releases
 * what was collected. Particles are either stepped in place or, in procedural mode, rebuilt on
 * each update from emission records as a function of their age. Playback calls such as Play, Pause
 * and Cull share the flags in m_State and add or remove the system in a global active list.
 */
#include "Runtime/Particles/ParticleSystemCore.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/ColorRotationModules.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/Modules/SizeVelocityModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityLimitForceModules.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

static_assert(sizeof(Vector3f) == 3 * sizeof(float), "the update walks the vector arrays as packed floats");

namespace
{
// p[i] += (v[i] + a[i]) * dt for i in [first, end), over the packed floats four at a time; each
// float gets the same operations in the same order as the scalar form.
void MoveByVelocities(Vector3f* p, const Vector3f* v, const Vector3f* a, size_t first, size_t end, float dt)
{
    // The sizes are unsigned, so an empty or reversed range must leave before the subtraction
    // below, which would wrap to a huge count.
    if (end <= first)
        return;
    float* pf = p[first].GetPtr();
    const float* vf = v[first].GetPtr();
    const float* af = a[first].GetPtr();
    // Counted in floats, not vectors: 5 vectors give 15 floats, so three blocks of four run below
    // and the last 3 floats go through the scalar loop. A block may straddle two vectors, which is
    // fine because x, y and z share one formula.
    const size_t n = (end - first) * 3;
    size_t k = 0;
    const __m128 step = _mm_set1_ps(dt);
    for (; k + 4 <= n; k += 4)
    {
        // Unaligned loads are needed because first can put the start at any multiple of three
        // floats.
        const __m128 w = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vf + k), _mm_loadu_ps(af + k)), step);
        _mm_storeu_ps(pf + k, _mm_add_ps(_mm_loadu_ps(pf + k), w));
    }
    for (; k < n; ++k)
        pf[k] = pf[k] + (vf[k] + af[k]) * dt;
}

// f[i] -= dt for i in [first, end), four at a time.
void AgeBy(float* f, size_t first, size_t end, float dt)
{
    size_t i = first;
    const __m128 step = _mm_set1_ps(dt);
    for (; i + 4 <= end; i += 4)
        _mm_storeu_ps(f + i, _mm_sub_ps(_mm_loadu_ps(f + i), step));
    for (; i < end; ++i)
        f[i] -= dt;
}

// f[i] += s[i] * dt for i in [first, end), four at a time.
void AddScaled(float* f, const float* s, size_t first, size_t end, float dt)
{
    size_t i = first;
    const __m128 step = _mm_set1_ps(dt);
    for (; i + 4 <= end; i += 4)
        _mm_storeu_ps(f + i, _mm_add_ps(_mm_loadu_ps(f + i), _mm_mul_ps(_mm_loadu_ps(s + i), step)));
    for (; i < end; ++i)
        f[i] += s[i] * dt;
}

// Treats a missing module and a disabled one alike, so callers have one pointer to test.
template<class Module>
Module* EnabledModule(Module* module)
{
    return module != nullptr && module->GetEnabled() ? module : nullptr;
}

const Matrix4x4f& ParticleCoreIdentity()
{
    static const Matrix4x4f identity = [] {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}
} // namespace

ParticleSystemCore::ParticleSystemCore()
{
}

// The active list holds plain pointers, so a destroyed system must take itself out or the list
// would keep a dangling one.
ParticleSystemCore::~ParticleSystemCore()
{
    RemoveFromList();
}

// The list is built on the first call, so it does not depend on the order in which static objects
// are initialised. The reserve sets capacity only; the list starts empty.
dynamic_array<ParticleSystemCore*>& ParticleSystemCore::GetActiveSystems()
{
    static dynamic_array<ParticleSystemCore*> systems = [] {
        dynamic_array<ParticleSystemCore*> list;
        list.reserve(32);
        return list;
    }();
    return systems;
}

namespace
{
// Moves on additions and removals alike, so comparing two readings shows a change even when the
// list has the same length again.
uint32_t s_ActiveListChanges = 0;
}

uint32_t ParticleSystemCore::GetListChangeCount()
{
    return s_ActiveListChanges;
}

// An m_ListIndex of -1 means not listed, which makes a second call harmless; Play and Emit call
// this without checking first. The stored index lets RemoveFromList find the slot without a
// search.
void ParticleSystemCore::AddToList()
{
    if (m_ListIndex != -1)
        return;
    ++s_ActiveListChanges;
    dynamic_array<ParticleSystemCore*>& list = GetActiveSystems();
    m_ListIndex = (int32_t)list.size();
    list.push_back(this);
}

// Fills the gap with the last entry, so removal takes constant time but does not keep the order:
// removing A from [A, B, C] leaves [C, B], and C's index becomes 0. Code that walks the list while
// systems leave it must expect another system in the current slot.
void ParticleSystemCore::RemoveFromList()
{
    if (m_ListIndex == -1)
        return;
    ++s_ActiveListChanges;
    dynamic_array<ParticleSystemCore*>& list = GetActiveSystems();
    ParticleSystemCore* last = list.back();
    list[m_ListIndex] = last;
    last->m_ListIndex = m_ListIndex;
    list.pop_back();
    // Must come after the write to last->m_ListIndex, because last is this very system when it
    // sits at the end of the list.
    m_ListIndex = -1;
}

// Particles that move with the transform are stored relative to the emitter and need no matrix;
// the others are placed in the world as they are emitted.
Matrix4x4f ParticleSystemCore::EmissionMatrix() const
{
    return m_ReadOnlyState.moveWithTransform ? ParticleCoreIdentity() : m_State.localToWorld;
}

// Support alone is not enough. CheckSupportsProcedural, EmitParticle and SetParticles raise
// invalidateProcedural because the particles may then not match the emission records, and stepping
// is used until a restart in Play clears the flag.
bool ParticleSystemCore::CanUseProcedural() const
{
    return !UsesStretchedRenderer() && m_State.supportsProcedural && !m_State.invalidateProcedural;
}

// The staged particles and the emission records must go too, or the next merge or procedural
// rebuild would bring particles back.
void ParticleSystemCore::EmptyStorages()
{
    m_Particles.Resize(0);
    m_ParticlesStaging.Resize(0);
    m_State.proceduralEmissions.clear();
}

// ---- Per-frame update ----

void ParticleSystemCore::PrepareForUpdate(const ParticleSystemEnvironment& env, float frameDelta, bool fixedStep)
{
    // Copied because UpdateBounds and CanUseProcedural consult the renderer later without being
    // given the environment.
    m_Renderer = env.renderer;
    m_FixedDeltaTime = env.fixedDeltaTime;
    // Read before the matrix is replaced, since the emitter's velocity comes from the difference:
    // a move of 1 unit in 0.02 s gives 50 units per second.
    const Vector3f oldPosition = m_State.localToWorld.GetPosition();
    m_State.localToWorld = env.transformTR;
    Matrix4x4f::InvertAffine(m_State.localToWorld, m_State.worldToLocal);
    m_State.emitterScale = env.lossyScale;
    // Not scaled by the playback speed.
    if (m_State.playing && frameDelta > kFrameThreshold)
    {
        // Particles stored relative to the emitter already follow it, so a zero velocity keeps
        // StartParticles from moving them back along its path or passing its motion on.
        if (m_ReadOnlyState.moveWithTransform)
            m_State.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        else
            m_State.emitterVelocity = (m_State.localToWorld.GetPosition() - oldPosition) / frameDelta;
    }
    MergeStagedParticles(m_Particles, m_ParticlesStaging);
    // Both storages get the optional arrays, since staged particles are merged into the main ones
    // several times during an update.
    if (m_Renderer.present && m_Renderer.renderMode == 4)
    {
        if (!m_Particles.usesAxisOfRotation)
            m_Particles.SetUsesAxisOfRotation();
        if (!m_ParticlesStaging.usesAxisOfRotation)
            m_ParticlesStaging.SetUsesAxisOfRotation();
    }
    // Integrate and StartParticles turn particles only while usesRotationalSpeed is set, so it has
    // to be on before the first step.
    if (EnabledModule(m_Modules.rotation) || EnabledModule(m_Modules.rotationBySpeed))
    {
        if (!m_Particles.usesRotationalSpeed)
            m_Particles.SetUsesRotationalSpeed();
        if (!m_ParticlesStaging.usesRotationalSpeed)
            m_ParticlesStaging.SetUsesRotationalSpeed();
    }
    // The zones and planes collected here are held until FinishUpdate releases them, so this call
    // has to be paired with that one. They are gathered after the new matrices are in place.
    if (EnabledModule(m_Modules.externalForces))
        ExternalForcesModule::CollectWindZones(m_ReadOnlyState, m_State);
    if (CollisionEnabled())
        m_Collision->PreparePlanes(m_ReadOnlyState, m_State);
    PrepareSubEmissions(frameDelta, fixedStep);
}

bool ParticleSystemCore::CollisionEnabled() const
{
    return m_Collision != nullptr && m_Collision->GetEnabled();
}

// Returns the index of the first new particle. With a cap of 1000, 990 particles and 50 wanted,
// the size becomes 1000 and 990 is returned, so ten are started. With no room left the result
// equals the size, and StartParticles returns at once. If the cap has dropped below the count, the
// surplus particles are cut off here.
size_t ParticleSystemCore::GrowForEmission(uint32_t total)
{
    const size_t count = m_Particles.array_size();
    const size_t cap = GetParticleCap();
    // The room left bounds the batch before anything is resized.
    const size_t newCount = count >= cap ? cap : count + std::min<size_t>(total, cap - count);
    m_Particles.Resize(newCount);
    return std::min(count, newCount);
}

void ParticleSystemCore::Update(float frameDelta, bool fixedStep, bool procedural, int32_t rayBudget)
{
    m_State.rayBudget = rayBudget;
    // A negative playback speed counts as zero, so time does not run backwards.
    const float d = std::max(m_ReadOnlyState.speed, 0.0f) * frameDelta;
    float step = fixedStep ? m_FixedDeltaTime : d;
    // Splits a long frame into equal steps no longer than kMaxStep. If that limit were 0.03, a d
    // of 0.1 would give ceil(3.33) = 4 steps of 0.025.
    if (!fixedStep && d > kMaxStep)
        step = d / std::ceil(d / kMaxStep);
    // Written as a negation so that a NaN step leaves as well. UpdateSteps divides by the step and
    // subtracts it until the time runs out, so a zero must not reach it.
    if (!(step >= kMinStep))
        return;

    if (m_State.playing)
    {
        const float a = m_State.accumulatedDt;
        m_State.accumulatedDt += d;
        // Emission by distance is done once for the whole frame, from the emitter's velocity over
        // that frame; UpdateSteps skips this type for that reason.
        if (m_Emission.m_Type == kEmissionTypeDistance && !m_State.stopEmitting)
        {
            const float length = m_ReadOnlyState.lengthInSec;
            // The time at which this frame's emission ends. With t = 4.9, d = 0.2, nothing left
            // over and a length of 5, a looping system gets 0.1 and a non-looping one stays at 5.
            float target = a + d + m_State.t;
            target = m_ReadOnlyState.looping ? std::fmod(target, length) : std::min(target, length);
            if (m_Emission.GetEnabled())
            {
                uint32_t total = 0, rate = 0;
                m_Emission.ComputeEmissionCount(m_State.emissionState, total, rate, m_State.emitterVelocity, m_State.t, target, d,
                    length, GetParticleCap());
                if (total != 0)
                {
                    const size_t first = GrowForEmission(total);
                    StartParticles(m_State.emissionState, m_State.emitterVelocity, EmissionMatrix(), first, d, target, rate, 0);
                }
            }
        }
        // In procedural mode the steps merely add and age emission records; the particles are then
        // built once from the final ages.
        UpdateSteps(step, procedural);
        if (procedural)
            UpdateProcedural();
    }
    UpdateBounds();
}

void ParticleSystemCore::UpdateSteps(float s, bool procedural)
{
    ParticleSystemState& st = m_State;
    // The start delay is paid out of the accumulated time first. A delay of 0.5 with 0.2
    // accumulated leaves 0.3 of delay and no time; a delay of 0.1 with 0.3 accumulated leaves 0.2
    // to simulate.
    if (st.delayT > 0.0f)
    {
        const float r = st.delayT - st.accumulatedDt;
        st.accumulatedDt = std::max(-r, 0.0f);
        st.delayT = std::max(r, 0.0f);
    }
    const float length = m_ReadOnlyState.lengthInSec;
    // In double, and limited: a script's huge time must not overflow the conversion.
    const double steps = std::floor((double)st.accumulatedDt / (double)s);
    const int64_t k = steps < 1e15 ? (int64_t)steps : (int64_t)1e15;
    int64_t n = 0;
    while (st.accumulatedDt >= s)
    {
        // How many steps still follow this one: 2, 1, 0 for three steps. The matrix already holds
        // the emitter's position at the end of the frame, so StartParticles uses this to move
        // particles from earlier steps further back.
        const int64_t remaining = k - 1 - n;
        const uint32_t stepOffset = remaining > 0 ? (uint32_t)remaining : 0u;
        // Kept from before the wrap, because the emission count needs both ends of the step. With
        // a length of 5, a step of 0.02 from 4.99 ends at 0.01, so the end can be smaller than the
        // start.
        const float t0 = st.t;
        st.t += s;
        for (SubEmitterEmitRecord& record : st.subEmissions)
            record.age += s;
        if (m_ReadOnlyState.looping)
        {
            if (st.t > length)
            {
                st.t -= length;
                st.numLoops += 1;
            }
        }
        else
            st.t = std::min(st.t, length);
        // Reaching the end stops emission but leaves playing set, so the particles still around
        // live out their time. needRestart makes the next Play begin from zero.
        if (!m_ReadOnlyState.looping && st.t >= length)
        {
            st.needRestart = true;
            st.stopEmitting = true;
        }

        // Existing particles are advanced before new ones are emitted. The other order would age a
        // new particle twice, since StartParticles already gives it its own share of the step.
        if (!procedural)
            SimulateStep(0, s);
        else
            for (ProceduralEmissionRecord& record : st.proceduralEmissions)
                record.age += s;

        if (m_Emission.m_Type != kEmissionTypeDistance && !st.stopEmitting)
        {
            uint32_t total = 0, rate = 0;
            if (m_Emission.GetEnabled())
                m_Emission.ComputeEmissionCount(st.emissionState, total, rate, st.emitterVelocity, t0, st.t, s, length, GetParticleCap());
            if (!procedural)
            {
                if (total > 0)
                {
                    const size_t first = GrowForEmission(total);
                    StartParticles(st.emissionState, st.emitterVelocity, EmissionMatrix(), first, s, st.t, rate, stepOffset);
                }
            }
            else
            {
                // Particles owed by the existing records count against the cap. With 95 recorded,
                // 10 wanted and a cap of 100, the new record holds 5; when nothing fits, no record
                // is made. The 64-bit sum cannot wrap.
                uint64_t recorded = 0;
                for (const ProceduralEmissionRecord& record : st.proceduralEmissions)
                    recorded += (uint64_t)record.numParticles;
                const uint64_t newTotal = std::min<uint64_t>(recorded + total, GetParticleCap());
                if (newTotal > recorded)
                {
                    ProceduralEmissionRecord record;
                    record.emissionTime = st.t;
                    record.age = 0.0f;
                    // The accumulator and spacing are saved as they are now, because
                    // UpdateProcedural needs them later to work out when within the step a
                    // particle was emitted.
                    record.toEmitAccumulator = st.emissionState.m_ToEmitAccumulator;
                    record.spacingTimesDeltaTime = st.emissionState.m_ParticleSpacing * s;
                    record.numParticles = (int32_t)(newTotal - recorded);
                    record.numRateParticles = (int32_t)rate;
                    st.proceduralEmissions.push_back(record);
                }
            }
        }
        const float before = st.accumulatedDt;
        st.accumulatedDt -= s;
        MergeStagedParticles(m_Particles, m_ParticlesStaging);
        // The next step's wind test against the spheres uses current bounds.
        if (!procedural && st.accumulatedDt >= s && EnabledModule(m_Modules.externalForces))
            UpdateBounds();
        ++n;
        ++steppedCount;
        // A time so large that a step no longer changes it would never run out.
        if (st.accumulatedDt == before)
        {
            st.accumulatedDt = 0.0f;
            break;
        }
    }
}

// The order matters: velocity, force and wind make their changes before the clamp limits them, and
// rotation by speed follows the clamp. SimulateStep passes the whole range with the full step,
// while StartParticles passes one new particle with the age it has reached.
void ParticleSystemCore::UpdateModules(size_t first, size_t end, float dt, const Vector3f& gravity)
{
    m_Initial.Update(m_Particles, first, end, dt, gravity);
    const ParticleSystemModules& m = m_Modules;
    if (RotationModule* rotation = EnabledModule(m.rotation))
        rotation->Update(m_ReadOnlyState, m_State, m_Particles, first, end);
    if (VelocityModule* velocity = EnabledModule(m.velocity))
        velocity->Update(m_ReadOnlyState, m_State, m_Particles, first, end);
    if (ForceModule* force = EnabledModule(m.force))
        force->Update(m_ReadOnlyState, m_State, m_Particles, first, end, dt);
    if (ExternalForcesModule* wind = EnabledModule(m.externalForces))
        wind->Update(m_ReadOnlyState, m_State, m_Particles, first, end, dt);
    if (ClampVelocityModule* clamp = EnabledModule(m.clampVelocity))
        clamp->Update(m_ReadOnlyState, m_State, m_Particles, first, end);
    if (RotationBySpeedModule* rotationBySpeed = EnabledModule(m.rotationBySpeed))
        rotationBySpeed->Update(m_ReadOnlyState, m_State, m_Particles, first, end);
}

void ParticleSystemCore::Integrate(size_t first, float dt)
{
    ParticleSystemParticles& ps = m_Particles;
    size_t count = ps.array_size();
    // Every particle ages once, all of them first; then the kills walk the aged times. A kill
    // moves the last particle, aged already, into the slot, which is looked at again: the same
    // kills in the same order as ageing and killing one particle at a time.
    AgeBy(ps.lifetime.data(), first, count, dt);
    const float* lifetime = ps.lifetime.data();
    const __m128 zero = _mm_setzero_ps();
    for (size_t i = first; i < count;)
    {
        // Skips four particles at once when none has run out. Otherwise the loop goes on one
        // particle at a time until a group of four passes again. A lifetime of exactly zero
        // survives this step, since only negative values are killed.
        if (i + 4 <= count && _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(lifetime + i), zero)) == 0)
        {
            i += 4;
            continue;
        }
        if (lifetime[i] < 0.0f)
        {
            KillParticle(m_ReadOnlyState, m_State, ps, i, count);
            // Fetched again after the kill, so the loop does not rely on the arrays staying where
            // they were.
            lifetime = ps.lifetime.data();
            continue; // i now holds the former last particle
        }
        ++i;
    }
    ps.Resize(count);
    // Runs after the kills, so dead particles are not moved, and after UpdateModules, so the
    // positions use this step's new velocities.
    MoveByVelocities(ps.position.data(), ps.velocity.data(), ps.animatedVelocity.data(), first, count, dt);
    if (ps.usesRotationalSpeed)
        AddScaled(ps.rotation.data(), ps.rotationalSpeed.data(), first, count, dt);
}

// Velocities change first, then particles move, then collisions are handled at the new positions,
// and last the survivors give birth to sub-emissions. The array size is read again for the births
// because particles can be gone by then.
void ParticleSystemCore::SimulateStep(size_t first, float dt)
{
    UpdateModules(first, m_Particles.array_size(), dt, m_Initial.GetGravity(m_ReadOnlyState, m_State));
    Integrate(first, dt);
    if (CollisionEnabled())
        m_Collision->Update(m_ReadOnlyState, m_State, m_Particles, first, dt);
    if (SubEmittersEnabled())
        SubModule::EmitBirths(m_ReadOnlyState, m_State, m_Particles, first, m_Particles.array_size(), dt);
}

void ParticleSystemCore::StartParticles(ParticleSystemEmissionState& emission, const Vector3f& v, const Matrix4x4f& emissionMatrix,
    size_t first, float s, float emissionTime, uint32_t rateCount, uint32_t stepOffset)
{
    ParticleSystemParticles& ps = m_Particles;
    size_t count = ps.array_size();
    if (first >= count)
        return;
    // Until the speed loop below, velocity holds just a direction. The shape must therefore place
    // the particles before that loop scales them, and the emitter's inherited velocity is added
    // unscaled.
    m_Initial.InitNewParticles(m_ReadOnlyState, m_State, ps, emissionMatrix, first, emissionTime);
    if (m_Shape != nullptr && m_Shape->GetEnabled())
        m_Shape->PlaceNewParticles(m_ReadOnlyState, m_State, ps, emissionMatrix, first);

    const float normalizedTime = emissionTime / m_ReadOnlyState.lengthInSec;
    for (size_t p = first; p < count; ++p)
    {
        // The random value comes from the particle's own seed, so UpdateProcedural gets the same
        // speed whenever it replays the particle. The two expressions must stay alike, or a system
        // would look different in the two modes.
        const float speed = m_Initial.startSpeed.Evaluate(normalizedTime, RandomValue01(ps.randomSeed[p] + kStartSpeedRandomOffset));
        ps.velocity[p] = ps.velocity[p] * speed + v * m_Initial.inheritVelocity;
    }

    // Catch-up: each new particle is aged by its share of the step and moved back along the
    // emitter's path to where the emitter was when it emitted.
    const float offset = (float)stepOffset;
    // Nothing below moves the emitter or changes the physics gravity.
    const Vector3f gravity = m_Initial.GetGravity(m_ReadOnlyState, m_State);
    size_t p = first;
    uint32_t j = 0;
    while (p < count)
    {
        // The fraction of the step a particle has already lived. Rate particles are spread out: an
        // accumulator of 0.25 and a spacing of 0.2 give 0.05, 0.25, 0.45 and so on. Those from
        // rateCount onward keep zero and start at the end of the step.
        float f = 0.0f;
        if (j < rateCount)
            f = std::clamp((emission.m_ToEmitAccumulator + (float)j) * emission.m_ParticleSpacing, 0.0f, 1.0f);
        const float age = f * s;
        UpdateModules(p, p + 1, age, gravity);
        // With f = 0.5, two steps still to follow and s = 0.02, the particle goes back by 0.05 s
        // of emitter travel.
        ps.position[p] = ps.position[p] - v * ((f + offset) * s);
        ps.lifetime[p] -= age;
        // A lifetime shorter than the particle's share of the step ends here. The walk goes
        // upward, so the last particle that the kill moves into p has not been aged yet and still
        // needs its turn.
        if (ps.lifetime[p] < 0.0f)
        {
            KillParticle(m_ReadOnlyState, m_State, ps, p, count);
            continue; // the particle now at p is taken with the same j
        }
        ps.position[p] = ps.position[p] + (ps.velocity[p] + ps.animatedVelocity[p]) * age;
        if (ps.usesRotationalSpeed)
            ps.rotation[p] += ps.rotationalSpeed[p] * age;
        // Covers just the time this particle has lived, so that SimulateStep can carry on with
        // full steps from the next one.
        if (SubEmittersEnabled())
            SubModule::EmitBirths(m_ReadOnlyState, m_State, ps, p, p + 1, age);
        ++p;
        ++j;
    }
    ps.Resize(count);
}

void ParticleSystemCore::UpdateBounds()
{
    MinMaxAABB& bounds = m_State.minMaxAABB;
    const ParticleSystemParticles& ps = m_Particles;
    const size_t count = ps.array_size();
    // An empty system gets a zero-size box at the origin without any margin, instead of the
    // inverted box that Init would leave.
    if (count == 0)
    {
        bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    if (CanUseProcedural())
    {
        float lifeMin, lifeMax, speedMin, speedMax;
        m_Initial.startLifetime.GetValueRange(lifeMin, lifeMax);
        m_Initial.startSpeed.GetValueRange(speedMin, speedMax);
        // The procedural box comes from the settings, not the particles: it must hold whatever can
        // be reached within the longest lifetime. A speed of 5 for 2 s reaches 10 along z, the
        // direction assumed before the shape widens the box.
        const float T = lifeMax;
        bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, speedMin * T));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, speedMax * T));
        if (m_Shape != nullptr && m_Shape->GetEnabled())
            m_Shape->ComputeBounds(bounds, m_State.emitterScale, speedMin * T, speedMax * T);
        // Distance fallen in the longest life, g * T * T / 2: with gravity -9.81 and 2 s it is
        // -19.62. Taking Min and Max against zero stretches the box on the side of the fall and
        // leaves the opposite side where it was.
        const Vector3f fall = m_Initial.GetGravity(m_ReadOnlyState, m_State) * (T * T * 0.5f);
        bounds.m_Min = bounds.m_Min + Min(Vector3f(0.0f, 0.0f, 0.0f), fall);
        bounds.m_Max = bounds.m_Max + Max(Vector3f(0.0f, 0.0f, 0.0f), fall);
        MinMaxAABB growth;
        if (const VelocityModule* velocity = EnabledModule(m_Modules.velocity))
        {
            velocity->CalculateProceduralBounds(growth, m_State.localToWorld, T);
            bounds.m_Min = bounds.m_Min + growth.m_Min;
            bounds.m_Max = bounds.m_Max + growth.m_Max;
        }
        if (const ForceModule* force = EnabledModule(m_Modules.force))
        {
            force->ComputeBoundsGrowth(growth, m_State.localToWorld, T);
            bounds.m_Min = bounds.m_Min + growth.m_Min;
            bounds.m_Max = bounds.m_Max + growth.m_Max;
        }
    }
    else
    {
        bounds.Init();
        for (size_t i = 0; i < count; ++i)
            bounds.Encapsulate(ps.position[i]);
        if (UsesStretchedRenderer())
        {
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f w = ps.velocity[i] + ps.animatedVelocity[i];
                const float sqr = SqrMagnitude(w);
                // A particle that hardly moves has no usable direction, and dividing by its length
                // would give huge or invalid numbers. The negated test skips NaN too.
                if (!(sqr > 0.00001f))
                    continue;
                // The far end of the stretched particle. At velocity 10, velocityScale 0.1,
                // lengthScale 2 and size 0.5, it lies 1 + 1 = 2 units behind the position.
                const Vector3f tail = ps.position[i] - w * m_Renderer.velocityScale -
                                      (w / std::sqrt(sqr)) * (m_Renderer.lengthScale * ps.size[i]);
                bounds.Encapsulate(tail);
            }
        }
    }
    // The box so far holds particle centres, so it grows by the largest size they can have: the
    // biggest start size times the upper ends of the enabled size curves.
    float sizeMin, sizeMax;
    m_Initial.startSize.GetValueRange(sizeMin, sizeMax);
    float margin = sizeMax * kSizeMargin;
    if (const SizeModule* size = EnabledModule(m_Modules.size))
    {
        float lo, hi;
        size->curve.GetValueRange(lo, hi);
        margin *= hi;
    }
    if (const SizeBySpeedModule* sizeBySpeed = EnabledModule(m_Modules.sizeBySpeed))
    {
        float lo, hi;
        sizeBySpeed->curve.GetValueRange(lo, hi);
        margin *= hi;
    }
    // maxSize is raised by EmitParticle and SetParticles, whose sizes come from a script and can
    // exceed what the start size and curves allow.
    margin = std::max(margin, m_State.maxSize);
    const Vector3f m(margin, margin, margin);
    bounds.m_Min = bounds.m_Min - m;
    bounds.m_Max = bounds.m_Max + m;
}

// Recorded sub-emissions are played back before their records are released, and the merge comes
// last so that particles staged up to this point join the main storage.
void ParticleSystemCore::FinishUpdate()
{
    PlaybackSubEmissions();
    ReleaseSubEmissions();
    ExternalForcesModule::ReleaseWindZones(m_State);
    CollisionModule::ReleasePlanes(m_State);
    MergeStagedParticles(m_Particles, m_ParticlesStaging);
}

// ---- Render values ----

void ParticleSystemCore::GetNumTiles(int& tilesX, int& tilesY) const
{
    tilesX = 1;
    tilesY = 1;
    if (const UVModule* uv = EnabledModule(m_Modules.uv))
        uv->GetTiles(tilesX, tilesY);
}

// Works on copies, so the stored colours and sizes stay as they were and the modules start from
// them again next time. The by-speed modules run second and build on the results of the first
// ones. The range is cut to both the buffer capacity and the particle count.
void ParticleSystemCore::ComputeRenderValues(const ParticleSystemParticles& ps, ParticleRenderValues& values, size_t first, size_t end) const
{
    end = std::min(end, std::min(values.capacity, ps.array_size()));
    for (size_t i = first; i < end; ++i)
    {
        values.colors[i] = ps.color[i];
        values.sizes[i] = ps.size[i];
    }
    const ParticleSystemModules& m = m_Modules;
    if (const ColorModule* color = EnabledModule(m.color))
        color->Update(ps, values.colors, first, end);
    if (const ColorBySpeedModule* colorBySpeed = EnabledModule(m.colorBySpeed))
        colorBySpeed->Update(ps, values.colors, first, end);
    if (SizeModule* size = EnabledModule(m.size))
        size->ApplySize(ps, values.sizes, first, end);
    if (SizeBySpeedModule* sizeBySpeed = EnabledModule(m.sizeBySpeed))
        sizeBySpeed->ApplySize(ps, values.sizes, first, end);
    // The frame buffer is allocated when an enabled sheet module first needs it and then stays
    // with values. If the module is off later, the range is set to zero so that old frames are not
    // drawn.
    if (UVModule* uv = EnabledModule(m.uv))
    {
        if (values.sheetFrames == nullptr && values.capacity > 0)
        {
            values.sheetFrames =
                static_cast<float*>(MallocWithLabel(values.capacity * sizeof(float), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            // This call fills the buffer from first onward, so the entries before it would
            // otherwise hold uninitialised memory.
            for (size_t i = 0; i < first && i < values.capacity; ++i)
                values.sheetFrames[i] = 0.0f;
        }
        if (values.sheetFrames != nullptr)
            uv->ComputeFrames(ps, values.sheetFrames, first, end);
    }
    else if (values.sheetFrames != nullptr)
        for (size_t i = first; i < end; ++i)
            values.sheetFrames[i] = 0.0f;
}

// ---- Procedural mode ----

bool ParticleSystemCore::ModulesSupportProcedural() const
{
    // A replay jumps straight to a particle's age, so effects that depend on the steps before,
    // such as wind, the speed limit and rotation by speed, rule it out. Curves must fit a
    // piecewise cubic, and a force that is random per frame cannot be repeated.
    const ParticleSystemModules& m = m_Modules;
    if (EnabledModule(m.externalForces) || EnabledModule(m.clampVelocity) || EnabledModule(m.rotationBySpeed))
        return false;
    if (const RotationModule* rotation = EnabledModule(m.rotation))
        if (!rotation->curve.FitsPiecewiseCubic())
            return false;
    if (const VelocityModule* velocity = EnabledModule(m.velocity))
        if (!velocity->x.FitsPiecewiseCubic() || !velocity->y.FitsPiecewiseCubic() || !velocity->z.FitsPiecewiseCubic())
            return false;
    if (const ForceModule* force = EnabledModule(m.force))
        if (force->randomizePerFrame || !force->x.FitsPiecewiseCubic() || !force->y.FitsPiecewiseCubic() ||
            !force->z.FitsPiecewiseCubic())
            return false;
    return true;
}

bool ParticleSystemCore::CheckSupportsProcedural()
{
    const int16_t lifetimeState = m_Initial.startLifetime.minMaxState;
    // Emission records hold no emitter matrix, so the particles must move with the transform.
    // Collisions and sub-emissions happen during steps and distance emission makes no records, so
    // these exclude the mode as well.
    const bool supports = m_ReadOnlyState.moveWithTransform &&
                          (lifetimeState == kMinMaxCurveScalar || lifetimeState == kMinMaxCurveCurve) &&
                          m_Emission.m_Type != kEmissionTypeDistance && ModulesSupportProcedural() &&
                          !CollisionEnabled() && !SubEmittersEnabled();
    m_State.supportsProcedural = supports;
    // Raised even when the mode is supported: particles stepped so far have no records to be
    // rebuilt from, so a restart through Play has to come first.
    m_State.invalidateProcedural = true;
    return supports;
}

void ParticleSystemCore::UpdateProcedural()
{
    ParticleSystemParticles& ps = m_Particles;
    ps.Resize(0);
    const Vector3f g = m_Initial.GetGravity(m_ReadOnlyState, m_State);
    dynamic_array<ProceduralEmissionRecord>& records = m_State.proceduralEmissions;
    for (size_t k = 0; k < records.size();)
    {
        const ProceduralEmissionRecord record = records[k];
        const size_t first = ps.array_size();
        m_Initial.InitReplayedParticles(m_ReadOnlyState, m_State, ps, record);
        if (m_Shape != nullptr && m_Shape->GetEnabled())
            m_Shape->PlaceNewParticles(m_ReadOnlyState, m_State, ps, ParticleCoreIdentity(), first);
        const size_t count = ps.array_size();
        // A record that yields no particles is spent. The last record takes its place, and k stays
        // put so that this one is looked at next.
        if (count == first)
        {
            records[k] = records.back();
            records.pop_back();
            continue;
        }
        const float normalizedTime = record.emissionTime / m_ReadOnlyState.lengthInSec;
        for (size_t p = first; p < count; ++p)
        {
            const size_t j = p - first;
            const float speed = m_Initial.startSpeed.Evaluate(normalizedTime, RandomValue01(ps.randomSeed[p] + kStartSpeedRandomOffset));
            ps.velocity[p] = ps.velocity[p] * speed;
            // The record's age plus the particle's own share of the emitting step: an age of 0.04,
            // accumulator 0.5, j = 1 and spacing 0.01 give 0.055. The max with zero keeps a
            // negative count from turning into a huge unsigned one.
            float a = record.age;
            if (j < (size_t)std::max(record.numRateParticles, 0))
                a += (record.toEmitAccumulator + (float)j) * record.spacingTimesDeltaTime;
            // Constant acceleration in closed form: velocity 5, gravity -10 and age 2 give 10 - 20
            // = -10. The position has to be computed first because the formula needs the starting
            // velocity, which the next line overwrites.
            ps.position[p] = ps.position[p] + ps.velocity[p] * a + g * (a * a * 0.5f);
            ps.velocity[p] = ps.velocity[p] + g * a;
        }
        ++k;
    }
    if (RotationModule* rotation = EnabledModule(m_Modules.rotation))
        rotation->ApplyReplayed(m_State, ps);
    if (VelocityModule* velocity = EnabledModule(m_Modules.velocity))
        velocity->UpdateProcedural(m_ReadOnlyState, m_State, ps);
    if (ForceModule* force = EnabledModule(m_Modules.force))
        force->ApplyReplayed(m_ReadOnlyState, m_State, ps);
}

// Finds how late a simulation of T seconds can start and still show the right particles at the
// end, since older ones have died by then. Sets the clock and emission accumulator for that start
// and returns the time left to simulate. False means nothing can be simulated, and Simulate then
// leaves the system stopped and empty.
bool ParticleSystemCore::ComputePrewarmStart(float& outPrewarmTime, float T, float F)
{
    float lifeMin, L;
    m_Initial.startLifetime.GetValueRange(lifeMin, L);
    const float D = m_ReadOnlyState.lengthInSec;
    // A non-looping system has emitted its last particle by D, and that one is gone by L + D.
    if (!m_ReadOnlyState.looping && T > L + D)
        return false;
    // Long enough for the sub-emitters' particles to have come and gone too.
    const float P = std::max(L, SubEmittersEnabled() ? GetMaxSubEmitterLifetime(L) : 0.0f);
    // The remainder keeps the start on a multiple of the fixed step. With T = 10.5, F = 1 and P =
    // 2, r is 0.5, the start is 8 and 2.5 s are simulated; with a duration of 5 the clock is set
    // to 3.
    const float r = F > 0.0f ? std::fmod(T, F) : 0.0f;
    float start = T - P - r;
    float prewarmTime = P + r;
    // Without prewarm nothing exists before time zero. With T = 1 and a lifetime of 2, the start
    // of -1 becomes 0 and just 1 s is simulated.
    if (!m_ReadOnlyState.prewarm)
    {
        start = std::max(start, 0.0f);
        prewarmTime = std::min(prewarmTime, T);
    }
    outPrewarmTime = prewarmTime;

    // One modulo brings a negative start into the cycle: adding D step by step stops changing
    // the sum once start is large against D, and never ends.
    float s = start;
    if (s < 0.0f)
    {
        double reduced = std::fmod((double)start, (double)D);
        if (reduced < 0.0)
            reduced += (double)D;
        s = (float)reduced;
        // Rounding to float can turn a value just below D into D itself, which belongs to the
        // start of the cycle.
        if (!(s < D))
            s = 0.0f;
    }
    m_State.t = std::fmod(s, D);

    const float absStart = std::fabs(start);
    const float s0 = s;
    // If adding a step leaves the sum unchanged, the loop below would not end. The test is made at
    // the start and at the far end, where floats are coarser; volatile forces the sums to float
    // precision so that extra digits cannot hide the problem.
    const volatile float stepped = s + F;
    const volatile float far = absStart + s0;
    const volatile float farStepped = far + F;
    if (stepped == s || farStepped == far)
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
            instanceID);
        return false;
    }

    ParticleSystemEmissionState scratch;
    bool ran = false;
    const Vector3f still(0.0f, 0.0f, 0.0f);
    // The loop covers |start| seconds of emission on a scratch state, without making particles,
    // just to learn the fraction left in the accumulator. A start of 8 runs from 8 to 16, as many
    // steps as from 0 to 8. The guard keeps rounding from adding one more step.
    const float limit = absStart + s0;
    while (s + kPrewarmGuard < limit)
    {
        if (m_Emission.GetEnabled())
        {
            uint32_t total = 0, rate = 0;
            m_Emission.ComputeEmissionCount(scratch, total, rate, still, std::fmod(s, D), std::fmod(s + F, D), F, D, GetParticleCap());
        }
        s += F;
        ran = true;
    }
    float c = ran ? scratch.m_ToEmitAccumulator : 0.0f;
    // For a start before zero, the loop covered the time from the start up to zero, so the
    // complement of the fraction is taken.
    if (start < 0.0f)
        c = 1.0f - c;
    m_State.emissionState.m_ToEmitAccumulator = c + kPrewarmGuard;
    return true;
}

// ---- Playback ----

bool ParticleSystemCore::IsAlive() const
{
    // A paused system counts as alive even without particles, because Pause clears needRestart.
    return m_State.playing || !m_State.needRestart || m_Particles.array_size() > 0;
}

void ParticleSystemCore::Play(const ParticleSystemEnvironment& env, bool autoPrewarm)
{
    if (!env.gameObjectActive || m_State.isSubEmitter)
        return;
    m_Renderer = env.renderer;
    ParticleSystemState& st = m_State;
    st.stopEmitting = false;
    st.playing = true;
    // Tells a fresh start from a resume: Pause clears needRestart, so a Play after it carries on
    // at the same time with the same particles. A prewarmed system does not get the start delay.
    if (st.needRestart)
    {
        if (!m_ReadOnlyState.prewarm)
            st.delayT = m_ReadOnlyState.startDelay;
        else if (autoPrewarm && m_ReadOnlyState.looping)
            Simulate(env, 0.0f, true);
        // Needed after a prewarm, because Simulate leaves the system paused. Simulate itself calls
        // Play with autoPrewarm false, so the two do not call each other without end.
        st.playing = true;
        st.t = 0.0f;
        st.numLoops = 0;
        st.invalidateProcedural = false;
        st.accumulatedDt = 0.0f;
        st.emissionState.Clear();
    }
    // A suspended procedural system stays out of the active list. Cull notes the current time,
    // from which BecameVisible later works out what was missed.
    if (st.culled && CanUseProcedural())
    {
        if (env.worldPlaying)
            Cull(env);
        return;
    }
    AddToList();
}

// Ends emission but keeps playing and the particles, so they fade out by age. The next Play starts
// over.
void ParticleSystemCore::Stop()
{
    m_State.needRestart = true;
    m_State.stopEmitting = true;
}

void ParticleSystemCore::Pause()
{
    m_State.playing = false;
    m_State.needRestart = false;
    RemoveFromList();
}

void ParticleSystemCore::Clear(bool updateBounds)
{
    EmptyStorages();
    // If emission continues, the system keeps running and fills up again. If it has stopped,
    // nothing more can appear, so the system leaves the active list.
    if (m_State.stopEmitting)
    {
        m_State.playing = false;
        RemoveFromList();
    }
    if (updateBounds)
    {
        UpdateBounds();
        FinishUpdate();
    }
}

void ParticleSystemCore::Simulate(const ParticleSystemEnvironment& env, float T, bool restart)
{
    m_Renderer = env.renderer;
    m_FixedDeltaTime = env.fixedDeltaTime;
    ParticleSystemState& st = m_State;
    // Without a restart, T is added to the present state as fixed steps. The system is left
    // paused, with needRestart cleared so that Play carries on from there.
    if (!restart)
    {
        st.playing = true;
        st.recordSubEmissions = false;
        PrepareForUpdate(env, T, true);
        Update(T, true, false, 0);
        FinishUpdate();
        st.playing = false;
        st.needRestart = false;
        RemoveFromList();
        return;
    }

    // Both generators start again, so that two systems of one seed restart into the same particles.
    m_Initial.Reseed(m_ReadOnlyState);
    if (m_Shape != nullptr)
        m_Shape->Reseed(m_ReadOnlyState);
    // Both flags are set before the two calls: stopEmitting makes Clear halt the system, and
    // needRestart makes Play reset the clock, delay and accumulators.
    st.needRestart = true;
    st.stopEmitting = true;
    Clear(true);
    Play(env, false);
    // The start delay uses up part of the requested time: a delay of 0.5 with T = 2 leaves 1.5 to
    // simulate, while a delay of 3 leaves 1 of delay and nothing to simulate.
    if (st.delayT > 0.0f)
    {
        const float r = st.delayT - T;
        st.delayT = std::max(r, 0.0f);
        T = std::max(-r, 0.0f);
    }
    float prewarmTime = 0.0f;
    if (!ComputePrewarmStart(prewarmTime, T, env.fixedDeltaTime))
    {
        st.needRestart = true;
        st.stopEmitting = true;
        Clear(true);
        RemoveFromList();
        return;
    }
    // Asked after Play, whose restart clears invalidateProcedural; asked earlier, the answer could
    // still be no.
    const bool procedural = CanUseProcedural();
    st.recordSubEmissions = false;
    PrepareForUpdate(env, prewarmTime, true);
    Update(prewarmTime, true, procedural, 0);
    FinishUpdate();
    st.playing = false;
    st.needRestart = false;
    RemoveFromList();
}

// ---- Suspension ----

void ParticleSystemCore::Cull(const ParticleSystemEnvironment& env)
{
    m_State.culled = true;
    EmptyStorages();
    if (m_State.stopEmitting)
        m_State.playing = false;
    // The particles can be dropped because a procedural system can be rebuilt from its clock; this
    // time stamp is what makes the hidden span known.
    m_State.cullTime = env.time;
    RemoveFromList();
}

void ParticleSystemCore::BecameInvisible(const ParticleSystemEnvironment& env)
{
    if (!env.worldPlaying)
        return;
    m_Renderer = env.renderer;
    // Systems that have to be stepped are not suspended, since their state could not be worked out
    // afterwards.
    if (m_Renderer.present && m_Renderer.registeredInScene && !m_State.culled && CanUseProcedural())
        Cull(env);
}

void ParticleSystemCore::BecameVisible(const ParticleSystemEnvironment& env)
{
    if (!env.worldPlaying || !m_State.culled)
        return;
    m_Renderer = env.renderer;
    // Cleared before Simulate, because the Play inside it would otherwise suspend the system
    // again.
    m_State.culled = false;
    if (!m_State.stopEmitting && m_State.playing && CanUseProcedural())
    {
        // Total running time including the hidden span: t = 1 after 3 loops of 5 s, then 4 s
        // hidden, gives 20. The sum is done in double so that a large world time keeps its
        // fraction until the subtraction.
        const double T = (double)m_State.t + (double)m_State.numLoops * (double)m_ReadOnlyState.lengthInSec + (env.time - m_State.cullTime);
        Simulate(env, (float)T, true);
        Play(env, true);
    }
}

// ---- Script emission and particle access ----

void ParticleSystemCore::Emit(const ParticleSystemEnvironment& env, int32_t n)
{
    if (n <= 0)
        return;
    ParticleSystemState& st = m_State;
    if (env.gameObjectActive)
    {
        st.playing = true;
        st.stopEmitting = true;
        AddToList();
    }
    // The new particles need the emitter's present transform, but PrepareForUpdate derives the
    // emitter's velocity from the stored position. Without putting the old matrices back, the
    // movement up to this call would be missing from the next velocity.
    const Matrix4x4f savedLocalToWorld = st.localToWorld;
    const Matrix4x4f savedWorldToLocal = st.worldToLocal;
    const Vector3f savedScale = st.emitterScale;
    st.localToWorld = env.transformTR;
    Matrix4x4f::InvertAffine(st.localToWorld, st.worldToLocal);
    st.emitterScale = env.lossyScale;
    const size_t first = GrowForEmission((uint32_t)n);
    // A step of zero length with no rate particles means no catch-up: the particles start at age
    // zero at the emitter's present position.
    StartParticles(st.emissionState, st.emitterVelocity, EmissionMatrix(), first, 0.0f, st.t, 0, 0);
    st.localToWorld = savedLocalToWorld;
    st.worldToLocal = savedWorldToLocal;
    st.emitterScale = savedScale;
}

void ParticleSystemCore::EmitParticle(const ParticleSystemEnvironment& env, const ScriptParticle& record)
{
    ParticleSystemState& st = m_State;
    // A particle given by a script has no emission record, so a procedural rebuild would drop it;
    // the system steps from now on.
    st.invalidateProcedural = true;
    ScriptParticle particle = record;
    particle.lifetime = std::min(particle.lifetime, particle.startLifetime);
    st.maxSize = std::max(st.maxSize, particle.size);
    if (!(particle.lifetime > 0.0f))
        return;
    if (env.gameObjectActive)
    {
        st.playing = true;
        st.stopEmitting = true;
        AddToList();
    }
    m_Particles.AddParticle(particle);
    // A system that is not playing does not get new bounds from steps, so they are brought up to
    // date here.
    if (!st.playing)
        UpdateBounds();
}

void ParticleSystemCore::SetParticles(const ScriptParticle* records, size_t n)
{
    ParticleSystemState& st = m_State;
    ParticleSystemParticles& ps = m_Particles;
    st.invalidateProcedural = true;
    // The optional arrays are switched on before the copy so that the script's values for them
    // have somewhere to go.
    if (!ps.usesAxisOfRotation)
        ps.SetUsesAxisOfRotation();
    ps.SetNumEmitAccumulators(ParticleSystemParticles::kMaxEmitAccumulators);
    ps.Resize(n);
    ps.CopyFromScript(records, n);
    size_t count = n;
    const bool immediate = BeginImmediateSubEmissions();
    for (size_t i = 0; i < count;)
    {
        ps.lifetime[i] = std::min(ps.lifetime[i], ps.startLifetime[i]);
        st.maxSize = std::max(st.maxSize, ps.size[i]);
        // A kill moves the last particle into slot i, so i stays put and that particle gets its
        // own clamp and test. A lifetime of exactly zero is kept.
        if (ps.lifetime[i] < 0.0f)
        {
            KillParticle(m_ReadOnlyState, st, ps, i, count);
            continue;
        }
        ++i;
    }
    EndImmediateSubEmissions(immediate);
    ps.Resize(count);
    if (!st.playing)
        UpdateBounds();
}

// Copies at most n particles and returns how many were written, which is fewer when the system
// holds fewer. It is not const because it may first switch on the optional arrays that the script
// records are read from.
size_t ParticleSystemCore::GetParticles(ScriptParticle* records, size_t n)
{
    ParticleSystemParticles& ps = m_Particles;
    if (!ps.usesAxisOfRotation)
        ps.SetUsesAxisOfRotation();
    ps.SetNumEmitAccumulators(ParticleSystemParticles::kMaxEmitAccumulators);
    n = std::min(n, ps.array_size());
    ps.CopyToScript(records, n);
    return n;
}
