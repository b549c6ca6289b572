// The hand-off between a parent particle system and its sub-emitters: the per-frame snapshots the
// parent's job reads instead of the sub-emitters, the queue the job fills, its playback on the
// main thread, and the emission of one record into a sub-emitter.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Math/Rotations.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemCore.h"

namespace
{
constexpr size_t kSubEmissionQueueCap = 1024;
// Systems a lifetime chain may visit in all: the longest chain through a web of systems that
// all name each other is a search over every order of them, which a file must not be able to ask.
constexpr int kLifetimeChainVisits = 4096;
// A record waits at most one frame; frames are limited far below this many fixed steps.
constexpr int kMaxCatchUpSteps = 1000;

// The sub-emitters of one kind without the system itself, which never emits into itself (its own
// update would change the storage it walks). Snapshots and playback index this same list.
int SubEmittersOfKind(const SubModule& sub, const ParticleSystemCore& self, int kind, ParticleSystem* out[2])
{
    ParticleSystem* found[2];
    const int n = sub.GetSubEmitters(kind, found);
    int k = 0;
    out[0] = out[1] = nullptr;
    for (int i = 0; i < n; ++i)
        if (&found[i]->GetCore() != &self)
            out[k++] = found[i];
    return k;
}

float MaxLifetimeBelow(ParticleSystemCore& system, float x, std::vector<const ParticleSystemCore*>& chain, int& visits)
{
    const SubModule* sub = system.GetSubModule();
    if (sub == nullptr)
        return 0.0f;
    ParticleSystem* all[SubModule::kSlots];
    const int n = sub->GetAllSubEmitters(all);
    float result = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        ParticleSystemCore& core = all[i]->GetCore();
        if (std::find(chain.begin(), chain.end(), &core) != chain.end())
            continue;
        if (--visits < 0)
            break;
        float lifeMin, lifeMax;
        core.GetInitialModule().startLifetime.GetValueRange(lifeMin, lifeMax);
        const float y = x + lifeMax;
        result = std::max(result, y);
        chain.push_back(&core);
        result = std::max(result, MaxLifetimeBelow(core, y, chain, visits));
        chain.pop_back();
    }
    return result;
}
} // namespace

bool ParticleSystemCore::SubEmittersEnabled() const
{
    return m_Sub != nullptr && m_Sub->GetEnabled();
}

void ParticleSystemCore::PrepareSubEmissions(float frameDelta, bool fixedStep)
{
    if (m_Sub != nullptr)
    {
        ParticleSystem* found[2];
        const int births = SubEmittersOfKind(*m_Sub, *this, kSubEmitterBirth, found);
        if (births > 0 && m_Sub->GetEnabled())
        {
            if (m_Particles.numEmitAccumulators != births)
                m_Particles.SetNumEmitAccumulators(births);
            if (m_ParticlesStaging.numEmitAccumulators != births)
                m_ParticlesStaging.SetNumEmitAccumulators(births);
        }
    }
    const int subEmitters = BuildSubEmitterSnapshots();
    m_State.subEmissions.resize_uninitialized(0);
    m_State.subEmissionCapacity = 0;
    if (m_State.recordSubEmissions && subEmitters > 0)
    {
        const uint64_t wanted = (uint64_t)subEmitters * (uint64_t)EstimateMaxEmissions(frameDelta, fixedStep);
        m_State.subEmissionCapacity = (size_t)std::min<uint64_t>(wanted, kSubEmissionQueueCap);
        m_State.subEmissions.reserve(m_State.subEmissionCapacity);
        // A failed reservation leaves a smaller queue, never one that grows on the worker.
        m_State.subEmissionCapacity = std::min(m_State.subEmissionCapacity, (size_t)m_State.subEmissions.capacity());
    }
}

int ParticleSystemCore::BuildSubEmitterSnapshots()
{
    std::vector<SubEmitterSnapshot>* lists[kSubEmitterKindCount] = {
        &m_State.birthSubEmitters, &m_State.collisionSubEmitters, &m_State.deathSubEmitters};
    for (std::vector<SubEmitterSnapshot>* list : lists)
        list->clear();
    if (!SubEmittersEnabled())
        return 0;
    int total = 0;
    for (int kind = kSubEmitterBirth; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* found[2];
        const int n = SubEmittersOfKind(*m_Sub, *this, kind, found);
        for (int i = 0; i < n; ++i)
        {
            ParticleSystemCore& sub = found[i]->GetCore();
            EmissionModule& emission = sub.GetEmissionModule();
            SubEmitterSnapshot snapshot;
            snapshot.emissionType = emission.m_Type;
            snapshot.rate = emission.rate;
            for (int k = 0; k < EmissionModule::kMaxBursts; ++k)
            {
                snapshot.time[k] = emission.time[k];
                snapshot.count[k] = emission.cnt[k];
            }
            snapshot.burstCount = emission.m_BurstCount;
            if (kind == kSubEmitterBirth)
            {
                const ParticleSystemReadOnlyState& ro = sub.GetReadOnlyState();
                snapshot.startLifetime = sub.GetInitialModule().startLifetime.scalar;
                snapshot.startDelay = ro.startDelay;
                snapshot.cycleLength = ro.looping ? FLT_MAX : ro.lengthInSec;
            }
            snapshot.system = found[i];
            snapshot.maxCount = sub.GetParticleCap();
            lists[kind]->push_back(snapshot);
            // From now on it emits only for its parents.
            ParticleSystemState& subState = sub.GetState();
            subState.stopEmitting = true;
            subState.invalidateProcedural = true;
            subState.isSubEmitter = true;
            ++total;
        }
    }
    return total;
}

uint32_t ParticleSystemCore::EstimateMaxEmissions(float frameDelta, bool fixedStep)
{
    // The unscaled frame cut into the update's steps.
    const float d = frameDelta;
    float step = fixedStep ? m_FixedDeltaTime : d;
    if (!fixedStep && d > kMaxStep)
        step = d / std::ceil(d / kMaxStep);
    const uint64_t count = m_Particles.array_size();
    if (!(step >= kMinStep) || !(d >= step))
        return (uint32_t)std::min<uint64_t>(count + 5, UINT32_MAX);
    const double whole = std::floor((double)d / (double)step);
    // More steps than the queue could ever take change nothing: it is capped far below.
    const int64_t steps = whole < (double)kSubEmissionQueueCap ? (int64_t)whole : (int64_t)kSubEmissionQueueCap;
    const float length = m_ReadOnlyState.lengthInSec;
    ParticleSystemEmissionState scratch = m_State.emissionState;
    float t = m_State.t;
    uint64_t running = count;
    uint64_t sum = 0;
    for (int64_t n = 0; n < steps; ++n)
    {
        const float t0 = t;
        t += step;
        if (m_ReadOnlyState.looping)
        {
            if (t > length)
                t -= length;
        }
        else
            t = std::min(t, length);
        uint32_t total = 0, rate = 0;
        if (m_Emission.GetEnabled())
            m_Emission.ComputeEmissionCount(scratch, total, rate, m_State.emitterVelocity, t0, t, step, length, GetParticleCap());
        running += total;
        sum += running;
    }
    return (uint32_t)std::min<uint64_t>(sum + running + 5, UINT32_MAX);
}

void ParticleSystemCore::PlaybackSubEmissions()
{
    if (m_Sub == nullptr || m_State.subEmissions.empty())
        return;
    // The sub-emitters are found again: one destroyed since the snapshots has dropped out. The
    // queue is this system's own; emitting into others never appends to it.
    for (size_t i = 0; i < m_State.subEmissions.size(); ++i)
    {
        const SubEmitterEmitRecord record = m_State.subEmissions[i];
        ParticleSystem* found[2];
        const int n = SubEmittersOfKind(*m_Sub, *this, record.kind, found);
        if (record.subEmitterIndex < 0 || record.subEmitterIndex >= n)
            continue;
        found[record.subEmitterIndex]->EmitSubEmission(record, false);
    }
    m_State.subEmissions.resize_uninitialized(0);
}

void ParticleSystemCore::ReleaseSubEmissions()
{
    m_State.birthSubEmitters.clear();
    m_State.collisionSubEmitters.clear();
    m_State.deathSubEmitters.clear();
    m_State.subEmissions.resize_uninitialized(0);
    m_State.subEmissionCapacity = 0;
}

bool ParticleSystemCore::BeginImmediateSubEmissions()
{
    // Between updates only: inside one the snapshots and the queue are the update's.
    if (!SubEmittersEnabled() || !m_State.deathSubEmitters.empty() || !m_State.birthSubEmitters.empty() ||
        !m_State.collisionSubEmitters.empty())
        return false;
    BuildSubEmitterSnapshots();
    m_SavedRecordSubEmissions = m_State.recordSubEmissions;
    m_State.recordSubEmissions = false;
    return true;
}

void ParticleSystemCore::EndImmediateSubEmissions(bool begun)
{
    if (!begun)
        return;
    m_State.recordSubEmissions = m_SavedRecordSubEmissions;
    m_State.birthSubEmitters.clear();
    m_State.collisionSubEmitters.clear();
    m_State.deathSubEmitters.clear();
}

void ParticleSystemCore::EmitSubEmission(const SubEmitterEmitRecord& record, bool staging, const ParticleSystemEnvironment& env)
{
    if (record.numParticles <= 0)
        return;
    // Pointing along the parent's velocity; the up vector leans to y as the direction nears z.
    const Vector3f w = record.velocity;
    const float speed = Magnitude(w);
    const Vector3f dir = speed > 0.00001f ? w / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float c = std::fabs(Dot(dir, Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - c) + Vector3f(0.0f, 1.0f, 0.0f) * c;
    Quaternionf q = Quaternionf::identity();
    if (!LookRotationToQuaternion(dir, up, &q))
        q = Quaternionf::identity();
    Matrix4x4f emissionMatrix;
    emissionMatrix.SetTR(record.position, q);

    ParticleSystemState& st = m_State;
    // A system outside the list was not prepared this frame: its transform is taken now.
    if (!IsInList())
    {
        st.localToWorld = env.transformTR;
        Matrix4x4f::InvertAffine(st.localToWorld, st.worldToLocal);
        st.emitterScale = env.lossyScale;
    }
    Vector3f velocity = w;
    if (m_ReadOnlyState.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(st.worldToLocal, emissionMatrix, local);
        emissionMatrix = local;
        velocity = st.worldToLocal.MultiplyVector3(velocity);
    }
    const float length = m_ReadOnlyState.lengthInSec;
    const float emissionTime = m_ReadOnlyState.looping ? std::fmod(record.emissionTime, length) : record.emissionTime;

    // The building blocks work on the main storage: the staging storage takes its place meanwhile.
    if (staging)
        std::swap(m_Particles, m_ParticlesStaging);
    const size_t oldCount = m_Particles.array_size();
    const size_t first = GrowForEmission((uint32_t)record.numParticles);
    ParticleSystemEmissionState emission = record.emissionState;
    StartParticles(emission, velocity, emissionMatrix, first, record.deltaTime, emissionTime, (uint32_t)std::max(record.numRateParticles, 0),
        0);
    // The time the record waited, in whole fixed steps.
    const float fixedDelta = env.fixedDeltaTime;
    if (fixedDelta > kFrameThreshold)
    {
        float age = record.age;
        // Counted too: an age so large that a step no longer lowers it must still end.
        for (int steps = 0; fixedDelta <= age && steps < kMaxCatchUpSteps && oldCount < m_Particles.array_size(); ++steps)
        {
            age -= fixedDelta;
            SimulateStep(oldCount, fixedDelta);
        }
    }
    if (staging)
        std::swap(m_Particles, m_ParticlesStaging);

    if (oldCount == 0 && env.gameObjectActive)
    {
        st.playing = true;
        st.stopEmitting = true;
        AddToList();
    }
}

float ParticleSystemCore::GetMaxSubEmitterLifetime(float x) const
{
    ParticleSystemCore& self = const_cast<ParticleSystemCore&>(*this);
    std::vector<const ParticleSystemCore*> chain{this};
    int visits = kLifetimeChainVisits;
    return MaxLifetimeBelow(self, x, chain, visits);
}

void ParticleSystem::EmitSubEmission(const SubEmitterEmitRecord& record, bool staging)
{
    RefreshSceneInputs();
    m_Core.EmitSubEmission(record, staging, m_Core.jobState.environment);
}
