#include "Runtime/Particles/ParticleSystemScheduling.h"

#include <algorithm>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// Main thread only: the jobs never touch these.
JobScheduler* s_ParticleJobScheduler = nullptr;
JobGroupID s_ParticleRaycastGroup = -1;
JobGroupID s_ParticlePlainGroup = -1;
bool s_ParticleJobsInFlight = false;
float s_ParticleFrameDelta = 0.0f;
ParticleSystemScheduling::CollisionMessageFunction* s_ParticleCollisionHook = nullptr;
ParticleSystemScheduling::RefreshFunction* s_ParticleRefreshHook = nullptr;
ParticleSystemScheduling::FinishedFunction* s_ParticleFinishedHook = nullptr;
void (*s_ParticlePreviousSettle)() = nullptr;

int32_t ParticleSystemJob(void* userData)
{
    ParticleSystemCore& system = *static_cast<ParticleSystemCore*>(userData);
    system.Update(system.jobState.jobDeltaTime, false, false, system.jobState.rayBudget);
    return 0;
}

// The plain group's systems in list order, handed to the workers as ranges; kept from frame to
// frame, so that a frame allocates nothing once the list has grown.
dynamic_array<ParticleSystemCore*>& PlainSystems()
{
    static dynamic_array<ParticleSystemCore*> systems = [] {
        dynamic_array<ParticleSystemCore*> list;
        list.reserve(32);
        return list;
    }();
    return systems;
}

void PlainSystemsJob(void* userData, int32_t begin, int32_t end)
{
    ParticleSystemCore* const* systems = static_cast<ParticleSystemCore* const*>(userData);
    for (int32_t i = begin; i < end; ++i)
        ParticleSystemJob(systems[i]);
}

// Still one job per system, but published as ranges of one-system chunks, as many as the scheduler
// takes in one hand-off: it wakes the sleeping workers once for the lot, not once per job.
void SubmitPlainSystems(JobScheduler* scheduler, JobGroupID group, ParticleSystemCore* const* systems, int count)
{
    ParticleSystemCore** list = const_cast<ParticleSystemCore**>(systems);
    int submitted = 0;
    if (scheduler != nullptr && group >= 0)
    {
        while (submitted < count)
        {
            const int slice = std::max(1, scheduler->GetRangeJobCount(count - submitted, 1));
            if (!scheduler->SubmitJobRange(group, PlainSystemsJob, list + submitted, slice, 1))
                break;
            submitted += slice;
        }
    }
    // Without a scheduler or a group (all groups in use) the main thread updates the rest.
    PlainSystemsJob(list, submitted, count);
}

void RunOrSubmitParticleJob(JobGroupID group, ParticleSystemCore& system)
{
    // Without a scheduler or a group (all groups in use) the main thread updates the system.
    if (s_ParticleJobScheduler == nullptr || group < 0 || !s_ParticleJobScheduler->SubmitJob(group, ParticleSystemJob, &system, nullptr))
        ParticleSystemJob(&system);
}

void WaitForParticleGroup(JobGroupID& group)
{
    if (group >= 0 && s_ParticleJobScheduler != nullptr)
        s_ParticleJobScheduler->WaitForGroup(group);
    group = -1;
}

void ShapeMeshChangeSync(Object&)
{
    ParticleSystemScheduling::SyncJobs();
}

// A player loop without a time manager (some tools and tests) steps no particles; without quality
// settings the budget stays at its default.
ParticleFrameInputs CurrentParticleFrameInputs()
{
    ParticleFrameInputs inputs;
    if (TimeManager* time = GetTimeManagerPtr())
        inputs.deltaTime = time->GetFrameClock().delta;
    else
        inputs.deltaTime = 0.0f;
    if (QualitySettings* quality = GetQualitySettingsPtr())
        inputs.particleRaycastBudget = quality->GetCurrent().particleRaycastBudget;
    return inputs;
}

void BeginParticleUpdatesStep()
{
    if (ParticleSystemCore::GetActiveSystems().empty())
        return;
    ParticleSystemScheduling::BeginUpdateAll(CurrentParticleFrameInputs());
}

void EndParticleUpdatesStep()
{
    ParticleSystemScheduling::EndUpdateAll();
}

void SettleParticleSystemsAfterLoad()
{
    if (s_ParticlePreviousSettle != nullptr)
        s_ParticlePreviousSettle();
    // The frame's order: the systems start, the legacy emitters update, the systems finish.
    const bool systems = !ParticleSystemCore::GetActiveSystems().empty();
    if (systems)
        ParticleSystemScheduling::BeginUpdateAll(CurrentParticleFrameInputs());
    ParticleEmitter::UpdateAllParticleEmitters();
    if (systems)
        ParticleSystemScheduling::EndUpdateAll();
}
} // namespace

namespace ParticleSystemScheduling
{
void SetCollisionMessageHook(CollisionMessageFunction* deliver)
{
    s_ParticleCollisionHook = deliver;
}

void SetRefreshHook(RefreshFunction* refresh)
{
    s_ParticleRefreshHook = refresh;
}

void SetFinishedHook(FinishedFunction* finished)
{
    s_ParticleFinishedHook = finished;
}

void InstallFrameSteps()
{
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.beginParticleUpdates = &BeginParticleUpdatesStep;
    steps.endParticleUpdates = &EndParticleUpdatesStep;
    steps.updateLegacyParticleEmitters = &ParticleEmitter::UpdateAllParticleEmitters;
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    if (hooks.settleFrameSystems != &SettleParticleSystemsAfterLoad)
    {
        s_ParticlePreviousSettle = hooks.settleFrameSystems;
        hooks.settleFrameSystems = &SettleParticleSystemsAfterLoad;
    }
    InstallSyncHooks();
}

bool JobsInFlight()
{
    return s_ParticleJobsInFlight;
}

void InstallSyncHooks()
{
    ShapeModule::SetMeshChangeSyncHook(ShapeMeshChangeSync);
    SetRenderingJobsSyncHook(&SyncJobs);
}

void BeginUpdateAll(const ParticleFrameInputs& inputs)
{
    s_ParticleFrameDelta = inputs.deltaTime;
    const float dt = inputs.deltaTime;
    if (dt < ParticleSystemCore::kFrameThreshold)
        return;
    // Jobs of an earlier frame that nobody synced are finished first.
    SyncJobs();

    dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystemCore& system = *list[i];
        if (s_ParticleRefreshHook != nullptr)
            s_ParticleRefreshHook(system);
        if (!system.jobState.environment.gameObjectActive)
        {
            // The last system moves into slot i and is prepared there.
            system.RemoveFromList();
            continue;
        }
        system.GetState().recordSubEmissions = true;
        system.PrepareForUpdate(system.jobState.environment, dt, false);
        ++i;
    }

    s_ParticleJobsInFlight = true;
    DistributeRaycastBudget(inputs.particleRaycastBudget);

    s_ParticleJobScheduler = inputs.scheduler != nullptr ? inputs.scheduler : GetJobScheduler();
    int raycasting = 0;
    for (ParticleSystemCore* system : list)
        if (system->jobState.rayBudget > 0)
            ++raycasting;
    const int plain = (int)list.size() - raycasting;
    s_ParticleRaycastGroup = -1;
    s_ParticlePlainGroup = -1;
    if (s_ParticleJobScheduler != nullptr)
    {
        if (raycasting > 0)
            s_ParticleRaycastGroup = s_ParticleJobScheduler->BeginGroup(raycasting);
        if (plain > 0)
            s_ParticlePlainGroup = s_ParticleJobScheduler->BeginGroup(plain);
    }
    dynamic_array<ParticleSystemCore*>& plainSystems = PlainSystems();
    plainSystems.resize_uninitialized(0);
    for (ParticleSystemCore* system : list)
    {
        system->jobState.jobDeltaTime = dt;
        if (system->jobState.rayBudget > 0)
            RunOrSubmitParticleJob(s_ParticleRaycastGroup, *system);
        else
            plainSystems.push_back(system);
    }
    SubmitPlainSystems(s_ParticleJobScheduler, s_ParticlePlainGroup, plainSystems.data(), (int)plainSystems.size());
    // Ray casts are over when this returns; the plain jobs run on in the background.
    WaitForParticleGroup(s_ParticleRaycastGroup);
}

void DistributeRaycastBudget(int32_t particleRaycastBudget)
{
    dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
    auto eligible = [](const ParticleSystemJobState& js) {
        return js.environment.gameObjectActive && js.collisionEnabled && js.collisionType == 1 && js.collisionQualityCountdown == 0;
    };
    int32_t sharers = 0;
    for (ParticleSystemCore* system : list)
    {
        ParticleSystemJobState& js = system->jobState;
        const int32_t q = js.collisionQuality;
        if (q != js.lastCollisionQuality)
        {
            js.collisionQualityInterval = js.collisionQualityCountdown = q == 2 ? 4 : 0;
            js.lastCollisionQuality = q;
        }
        js.rayBudget = 0;
        if (!eligible(js))
            continue;
        if (q <= 0)
            js.rayBudget = (int32_t)std::min<size_t>(system->GetParticles().array_size(), INT32_MAX);
        else
            ++sharers;
    }
    if (sharers > 0)
    {
        int32_t budget = particleRaycastBudget;
        const int32_t share = std::max(budget / sharers, 0);
        for (ParticleSystemCore* system : list)
        {
            ParticleSystemJobState& js = system->jobState;
            if (!eligible(js) || js.collisionQuality < 1)
                continue;
            const int32_t count = (int32_t)std::min<size_t>(system->GetParticles().array_size(), INT32_MAX);
            js.rayBudget = std::min(share, count);
            budget = std::max(budget - js.rayBudget, 0);
        }
        for (ParticleSystemCore* system : list)
        {
            ParticleSystemJobState& js = system->jobState;
            if (!eligible(js) || js.collisionQuality < 1)
                continue;
            const int32_t count = (int32_t)std::min<size_t>(system->GetParticles().array_size(), INT32_MAX);
            const int32_t extra = std::min(budget, count - js.rayBudget);
            budget -= extra;
            js.rayBudget += extra;
        }
    }
    for (ParticleSystemCore* system : list)
    {
        ParticleSystemJobState& js = system->jobState;
        js.collisionQualityCountdown = js.collisionQualityCountdown == 0 ? js.collisionQualityInterval : js.collisionQualityCountdown - 1;
    }
}

void SyncJobs()
{
    if (!s_ParticleJobsInFlight)
        return;
    WaitForParticleGroup(s_ParticleRaycastGroup);
    WaitForParticleGroup(s_ParticlePlainGroup);
    if (s_ParticleFrameDelta < ParticleSystemCore::kFrameThreshold)
        return;
    dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->FinishUpdate();
    // After every system finished: a renderer's bounds take in its child systems too.
    if (s_ParticleFinishedHook != nullptr)
        for (size_t i = 0; i < list.size(); ++i)
            s_ParticleFinishedHook(*list[i]);
    s_ParticleJobsInFlight = false;
}

void EndUpdateAll()
{
    SyncJobs();
    dynamic_array<ParticleSystemCore*>& list = ParticleSystemCore::GetActiveSystems();
    if (s_ParticleCollisionHook != nullptr)
    {
        // Message handlers may destroy or add systems, which reorders the list: walk a copy, and
        // once the list has changed, take only the systems still in it (a destroyed one is never
        // looked at again).
        dynamic_array<ParticleSystemCore*> receivers(kMemTempAlloc);
        for (ParticleSystemCore* system : list)
            if (system->jobState.environment.gameObjectActive && system->jobState.collisionMessages)
                receivers.push_back(system);
        const uint32_t changes = ParticleSystemCore::GetListChangeCount();
        for (ParticleSystemCore* system : receivers)
        {
            if (ParticleSystemCore::GetListChangeCount() != changes &&
                std::find(list.begin(), list.end(), system) == list.end())
                continue;
            if (system->jobState.environment.gameObjectActive && system->jobState.collisionMessages)
                s_ParticleCollisionHook(*system);
        }
    }
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystemCore& system = *list[i];
        ParticleSystemState& st = system.GetState();
        if (system.GetParticles().array_size() == 0 && st.playing && st.stopEmitting)
        {
            st.playing = false;
            system.RemoveFromList();
            continue;
        }
        ++i;
    }
}
} // namespace ParticleSystemScheduling
