#pragma once
// The once-per-frame cycle over the active particle systems: prepare on the main thread, update
// each system as one job on the job scheduler, finish on the main thread. What comes from the
// time manager and the quality settings is passed in by the player loop.
#include <cstdint>

class JobScheduler;
class ParticleSystemCore;

struct ParticleFrameInputs
{
    float deltaTime = 0.0f;             // the time manager's frame delta time
    int32_t particleRaycastBudget = 0;  // of the current quality level
    JobScheduler* scheduler = nullptr;  // null: the process-wide scheduler
};

namespace ParticleSystemScheduling
{
// Systems whose owner reads collision events get this after EndUpdateAll synced the jobs.
typedef void CollisionMessageFunction(ParticleSystemCore& system);
void SetCollisionMessageHook(CollisionMessageFunction* deliver);
// Called for every listed system before it is prepared: the owner brings the system's jobState
// (environment, collision settings) up to date. Null: the values stay as they are.
typedef void RefreshFunction(ParticleSystemCore& system);
void SetRefreshHook(RefreshFunction* refresh);
// Called for every listed system right after its update finished (all jobs are done by then): the
// owner hands the new bounds on. Null: nothing is called.
typedef void FinishedFunction(ParticleSystemCore& system);
void SetFinishedHook(FinishedFunction* finished);

void BeginUpdateAll(const ParticleFrameInputs& inputs);
void DistributeRaycastBudget(int32_t particleRaycastBudget);
// Every reader of particle data calls this first; the first call of a frame finishes all systems.
void SyncJobs();
void EndUpdateAll();
bool JobsInFlight();
// Makes the shape module sync the jobs before its mesh tables change, and the render manager
// before the renderers are updated and the cameras render.
void InstallSyncHooks();
// Fills the player loop's particle steps (the legacy emitters' update among them) and the level-load
// settle (keeping a settle already set) with the cycle over the time manager's frame delta and the
// current quality level's budget.
void InstallFrameSteps();
} // namespace ParticleSystemScheduling
