/*
 * Turns events of a parent particle into emissions of other systems. The birth trigger runs over a
 * range of aged particles with a carry per sub-emitter and particle, while collision and death use
 * a tiny one-off window with a fresh state. All three end in EmitFromParticle, which takes the
 * particle's motion in world space, counts what to emit and builds a record. That record is queued
 * in the state when recording is on, or goes straight to the snapshot's system. The triggers read
 * snapshots held in the state, not the module's references.
 */
#include "Runtime/Particles/Modules/SubModule.h"

#include <algorithm>

#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// A collision or death emits once: a 0.0001 s window of a 1 s cycle from an empty carry.
constexpr float kSingleEmissionStep = 0.0001f;
constexpr float kSingleEmissionCycle = 1.0f;

void EmitOnceForEachSnapshot(std::vector<SubEmitterSnapshot>& snapshots, int kind, const ParticleSystemReadOnlyState& roState,
    ParticleSystemState& state, const ParticleSystemParticles& ps, size_t index)
{
    for (size_t j = 0; j < snapshots.size(); ++j)
    {
        // A new state for each snapshot keeps one sub-emitter's leftover fraction out of the next
        // one's count.
        ParticleSystemEmissionState emission;
        EmitFromParticle(emission, snapshots[j], roState, state, ps, kind, (int)j, index, 0.0f, kSingleEmissionStep,
            kSingleEmissionCycle);
    }
}
} // namespace

int SubModule::GetSubEmitters(int kind, ParticleSystem* out[2]) const
{
    out[0] = out[1] = nullptr;
    if (kind < kSubEmitterBirth || kind >= kSubEmitterKindCount)
        return 0;
    int n = 0;
    // Kind k owns slots 2k and 2k + 1, so collision (1) reads slots 2 and 3. If only slot 3
    // resolves, its system lands in out[0].
    for (int slot = kind * 2; slot < kind * 2 + 2; ++slot)
        // Get tests the class: a file may name any object here.
        if (ParticleSystem* system = subEmitters[slot].Get())
            out[n++] = system;
    return n;
}

int SubModule::ClearReferencesToOtherClasses()
{
    int cleared = 0;
    for (PPtr<ParticleSystem>& slot : subEmitters)
    {
        if (slot.IsNull())
            continue;
        // A target that is not loaded comes back null and its slot is kept, since its class cannot
        // be told yet.
        Object* target = Object::IDToPointerNoLoad(slot.GetInstanceID());
        if (target != nullptr && !Object::IsDerivedFromClassID(target->GetClassID(), ClassID_ParticleSystem))
        {
            slot = PPtr<ParticleSystem>();
            ++cleared;
        }
    }
    return cleared;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* found[2];
    return GetSubEmitters(kind, found);
}

int SubModule::GetAllSubEmitters(ParticleSystem* out[kSlots]) const
{
    for (int i = 0; i < kSlots; ++i)
        out[i] = nullptr;
    int n = 0;
    for (int kind = kSubEmitterBirth; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* found[2];
        const int k = GetSubEmitters(kind, found);
        for (int i = 0; i < k; ++i)
            out[n++] = found[i];
    }
    return n;
}

void SubModule::EmitBirths(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t first, size_t end, float dt)
{
    std::vector<SubEmitterSnapshot>& snapshots = state.birthSubEmitters;
    end = std::min(end, ps.array_size());
    // The carries live in the storage; without them (a storage not prepared) nothing is emitted.
    const size_t n = std::min(snapshots.size(), (size_t)std::max(ps.numEmitAccumulators, 0));
    // numEmitAccumulators is raised to 0 before the cast because a negative int would become a
    // huge size_t and let k run past the carries.
    for (size_t k = 0; k < n; ++k)
    {
        SubEmitterSnapshot& snapshot = snapshots[k];
        float* carries = ps.emitAccumulator[k].data();
        for (size_t i = first; i < end; ++i)
        {
            // lifetime has already been lowered by dt, so taking dt off again gives the age at the
            // start of the step: 5 - 3.9 - 0.1 = 1. A particle younger than dt starts at 0.
            const float age = std::max(ps.startLifetime[i] - ps.lifetime[i] - dt, 0.0f);
            const float t = age - snapshot.startDelay;
            // Each parent gets a single cycle after the delay. The negated test also skips a NaN
            // age.
            if (!(t >= 0.0f && t < snapshot.cycleLength))
                continue;
            ParticleSystemEmissionState emission;
            emission.m_ParticleSpacing = 0.0f;
            emission.m_ToEmitAccumulator = carries[i];
            EmitFromParticle(emission, snapshot, roState, state, ps, kSubEmitterBirth, (int)k, i, t, dt, snapshot.cycleLength);
            // Written back even when nothing was emitted, so that a fraction left by this step
            // counts in the next one.
            carries[i] = emission.m_ToEmitAccumulator;
        }
    }
}

void EmitCollisionSubEmissions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
    const ParticleSystemParticles& ps, size_t index)
{
    EmitOnceForEachSnapshot(state.collisionSubEmitters, kSubEmitterCollision, roState, state, ps, index);
}

void EmitDeathSubEmissions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
    const ParticleSystemParticles& ps, size_t index)
{
    EmitOnceForEachSnapshot(state.deathSubEmitters, kSubEmitterDeath, roState, state, ps, index);
}

void GetParticleWorldMotion(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
    const ParticleSystemParticles& ps, size_t index, Vector3f& outPosition, Vector3f& outVelocity)
{
    outPosition = ps.position[index];
    outVelocity = ps.velocity[index] + ps.animatedVelocity[index];
    // With moveWithTransform the particles are stored in the emitter's space. The velocity is
    // turned as a vector, so the emitter's position does not leak into it.
    if (roState.moveWithTransform)
    {
        outPosition = state.localToWorld.MultiplyPoint3(outPosition);
        outVelocity = state.localToWorld.MultiplyVector3(outVelocity);
    }
}

void EmitFromParticle(ParticleSystemEmissionState& emission, SubEmitterSnapshot& snapshot, const ParticleSystemReadOnlyState& roState,
    ParticleSystemState& state, const ParticleSystemParticles& ps, int kind, int index, size_t particle, float time, float dt,
    float cycleLength)
{
    Vector3f position, velocity;
    GetParticleWorldMotion(roState, state, ps, particle, position, velocity);
    const EmissionCountSettings settings{snapshot.emissionType, &snapshot.rate, snapshot.time, snapshot.count, snapshot.burstCount};
    uint32_t total = 0, rate = 0;
    // The window stops at the end of the cycle: time 0.95 with dt 0.1 and a cycle of 1 counts up
    // to 1, not 1.05. emission is updated here, before the early return below.
    EmissionModule::ComputeEmissionCount(emission, total, rate, settings, velocity, time, std::min(cycleLength, time + dt), dt,
        cycleLength, snapshot.maxCount);
    if (total == 0)
        return;

    SubEmitterEmitRecord record;
    record.emissionState = emission;
    record.position = position;
    record.velocity = velocity;
    record.kind = kind;
    record.subEmitterIndex = index;
    // A record carries int counts; the sub-emitter's cap bounds the rate part already.
    record.numParticles = (int32_t)std::min<uint32_t>(total, INT32_MAX);
    record.numRateParticles = (int32_t)std::min<uint32_t>(rate, INT32_MAX);
    record.deltaTime = dt;
    record.emissionTime = time;
    record.age = 0.0f;

    // While recording, the target system is not touched; the record names it by kind and index
    // instead.
    if (state.recordSubEmissions)
    {
        // Reserved on the main thread: the worker never grows the queue; the surplus is dropped.
        if (state.subEmissions.size() < state.subEmissionCapacity)
            state.subEmissions.push_back(record);
        return;
    }
    if (snapshot.system != nullptr)
        snapshot.system->EmitSubEmission(record, true);
}
