/*
 * Connects the particle classes to the rest of the engine by handing out function pointers; no
 * particle is simulated or drawn here. One function first gives the class roster the callbacks of
 * the legacy and current particle classes, then installs the hooks through which the player loop,
 * the renderer bounds and the draw call batcher reach particle code, and last adds the script
 * bindings. The only state kept between calls is a flag that guards those bindings.
 */
#include "Runtime/Particles/ParticlesModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleAnimatorBindings.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleEmitterBindings.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/ParticleRendererBindings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemBindings.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemRendererBindings.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Rendering/DrawCallBatcher.h"

void RegisterModule_Particles()
{
    // The arguments after the class ID are the register, initialize and cleanup functions, with a
    // slot before cleanup that no particle class fills. A null means the class supplies nothing
    // for that stage, so a class that gains an InitializeClass or CleanupClass must also be given
    // it here.
    SetCoreClassCallbacks(ClassID_ParticleRenderer, &ParticleRenderer::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_ParticleEmitter, &ParticleEmitter::RegisterClass, &ParticleEmitter::InitializeClass,
                          nullptr, &ParticleEmitter::CleanupClass);
    SetCoreClassCallbacks(ClassID_ParticleAnimator, &ParticleAnimator::RegisterClass, &ParticleAnimator::InitializeClass,
                          nullptr, &ParticleAnimator::CleanupClass);
    SetCoreClassCallbacks(ClassID_WorldParticleCollider, &WorldParticleCollider::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_ParticleSystem, &ParticleSystem::RegisterParticleSystemClass,
                          &ParticleSystem::InitializeParticleSystemClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_ParticleSystemRenderer, &ParticleSystemRenderer::RegisterClass,
                          &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_EllipsoidParticleEmitter, &EllipsoidParticleEmitter::RegisterClass,
                          &EllipsoidParticleEmitter::InitializeClass, nullptr, &EllipsoidParticleEmitter::CleanupClass);
    SetCoreClassCallbacks(ClassID_MeshParticleEmitter, &MeshParticleEmitter::RegisterClass,
                          &MeshParticleEmitter::InitializeClass, nullptr, &MeshParticleEmitter::CleanupClass);
    InstallMeshFilterEmitterHooks();
    ParticleSystemScheduling::InstallFrameSteps();
    // The scheduler calls this for each listed system once its update has finished and all jobs
    // are done, so the bounds it passes on are those of the current frame.
    ParticleSystemScheduling::SetFinishedHook(&UpdateParticleSystemRendererBounds);
    ParticleSystem::InstallSchedulingHooks();
    ParticleSystemBatchHooks batching;
    batching.canBatch = &ParticleSystemRenderer::CanBatch;
    batching.renderBatched = &ParticleSystemRenderer::RenderBatched;
    SetParticleSystemBatchHooks(batching);
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    // The flag outlives the call: registering twice leaves five binding registrations, not ten. A
    // new binding belongs inside this block, while the setters above run again on every call with
    // the same functions.
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterParticleRendererBindings);
        AddModuleICallRegistration(&RegisterParticleEmitterBindings);
        AddModuleICallRegistration(&RegisterParticleAnimatorBindings);
        AddModuleICallRegistration(&RegisterParticleSystemBindings);
        AddModuleICallRegistration(&RegisterParticleSystemRendererBindings);
    }
    s_CallsAdded = true;
}
