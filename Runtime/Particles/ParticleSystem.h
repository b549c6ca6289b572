#pragma once
// The particle system component (class 198): the engine object around one ParticleSystemCore and
// the shape module, stored with the system's settings and its modules in a fixed order.
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Modules/ColorRotationModules.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/Modules/SizeVelocityModules.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityLimitForceModules.h"
#include "Runtime/Particles/ParticleSystemCore.h"

class ParticleSystem : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    KAVRA_DECLARE_SERIALIZE(ParticleSystem)

public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    // Waits for a job still updating this system and leaves the active list.
    ~ParticleSystem() override;

    // Reseeds both modules' generators (initial first) and binds the shape's mesh; loaded or
    // activated on an active game object, it starts the system (StartAfterLoad).
    void PostLoad(int32_t mode) override;
    // Leaving the active hierarchy: the jobs are waited for and the system stops being updated.
    void Deactivate(int32_t mode) override;

    // The class record.
    static void RegisterParticleSystemClass();
    // The mesh messages routed to the shape module: from the class's initialise callback, once the
    // message registry has given the messages their IDs (a handler registered earlier is lost).
    static void InitializeParticleSystemClass();

    // Stored values that would make the update read out of bounds or compute with garbage: curve
    // and gradient states outside 0..3, gradient key counts above the eight that exist, scalars
    // that are not finite. Each is repaired (state 0, count 8, scalar 0); true when none was found.
    bool CheckLoadedValues();
    // False after a read that found damaged values: the system is logged and never emits.
    bool IsLoadValid() const { return m_LoadValid; }

    // The scene and the clock into the core's environment: the transform's translate-rotate matrix
    // and lossy scale, whether the game object is active, whether the world plays, the time
    // manager's fixed delta time and time. Main thread, never while a job runs on the system.
    void RefreshSceneInputs();
    // The collision module's settings that the frame scheduling reads.
    void RefreshCollisionInputs();
    // Installs the scheduling's refresh and collision-message hooks for the components.
    static void InstallSchedulingHooks();

    ParticleSystemCore& GetCore() { return m_Core; }
    // A sub-emission of a parent into this system, main thread: with the scene refreshed first.
    void EmitSubEmission(const SubEmitterEmitRecord& record, bool staging);
    ShapeModule& GetShapeModule() { return m_Shape; }

    // The renderer on the same game object, as the core sees it (absent without one).
    void RefreshRendererInputs();
    // The renderer's visibility reports, with the system's current environment.
    void BecameVisible();
    void BecameInvisible();
    // A system added to a game object brings its renderer along.
    void SmartReset() override;

    // The modules whose behaviour is not built yet: stored and validated only.
    SizeModule sizeModule;
    RotationModule rotationModule;
    ColorModule colorModule;
    UVModule uvModule;
    VelocityModule velocityModule;
    ForceModule forceModule;
    ExternalForcesModule externalForcesModule;
    ClampVelocityModule clampVelocityModule;
    SizeBySpeedModule sizeBySpeedModule;
    RotationBySpeedModule rotationBySpeedModule;
    ColorBySpeedModule colorBySpeedModule;
    CollisionModule collisionModule;
    SubModule subModule;

private:
    void StartAfterLoad(int32_t mode);

    ParticleSystemCore m_Core;
    ShapeModule m_Shape;
    bool m_LoadValid = true;
};

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleSystemReadOnlyState& ro = m_Core.GetReadOnlyState();
    transfer.Transfer(ro.lengthInSec, "lengthInSec");
    transfer.Transfer(ro.startDelay, "startDelay");
    transfer.Transfer(ro.speed, "speed");
    transfer.Transfer(ro.randomSeed, "randomSeed");
    transfer.Transfer(ro.looping, "looping");
    transfer.Transfer(ro.prewarm, "prewarm");
    transfer.Transfer(ro.playOnAwake, "playOnAwake");
    transfer.Transfer(ro.moveWithTransform, "moveWithTransform");
    // Writing validates too, after the values went out: memory is clamped, the stored form is not.
    ro.Validate();

    InitialModule& initial = m_Core.GetInitialModule();
    transfer.Transfer(initial, InitialModule::GetTypeString());
    initial.Validate();
    transfer.Transfer(m_Shape, ShapeModule::GetTypeString());
    m_Shape.Validate();
    EmissionModule& emission = m_Core.GetEmissionModule();
    transfer.Transfer(emission, EmissionModule::GetTypeString());
    emission.Validate();
    transfer.Transfer(sizeModule, SizeModule::GetTypeString());
    transfer.Transfer(rotationModule, RotationModule::GetTypeString());
    transfer.Transfer(colorModule, ColorModule::GetTypeString());
    transfer.Transfer(uvModule, UVModule::GetTypeString());
    uvModule.Validate();
    transfer.Transfer(velocityModule, VelocityModule::GetTypeString());
    transfer.Transfer(forceModule, ForceModule::GetTypeString());
    transfer.Transfer(externalForcesModule, ExternalForcesModule::GetTypeString());
    transfer.Transfer(clampVelocityModule, ClampVelocityModule::GetTypeString());
    clampVelocityModule.Validate();
    transfer.Transfer(sizeBySpeedModule, SizeBySpeedModule::GetTypeString());
    sizeBySpeedModule.Validate();
    transfer.Transfer(rotationBySpeedModule, RotationBySpeedModule::GetTypeString());
    rotationBySpeedModule.Validate();
    transfer.Transfer(colorBySpeedModule, ColorBySpeedModule::GetTypeString());
    colorBySpeedModule.Validate();
    transfer.Transfer(collisionModule, CollisionModule::GetTypeString());
    collisionModule.Validate();
    transfer.Transfer(subModule, SubModule::GetTypeString());

    if (transfer.IsReading())
    {
        ParticleSystemState& state = m_Core.GetState();
        // Collisions and sub-emitters have no replayed form.
        state.supportsProcedural = m_Core.CheckSupportsProcedural() && !collisionModule.GetEnabled() && !subModule.GetEnabled();
        state.invalidateProcedural = true;
        m_LoadValid = CheckLoadedValues();
    }
}
