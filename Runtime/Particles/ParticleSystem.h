#pragma once
// The particle system component (class 198): the engine object around one ParticleSystemCore and
// the shape module, stored with the system's settings and its modules in a fixed order.
#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystemCore.h"

class ParticleSystem : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    KAVRA_DECLARE_SERIALIZE(ParticleSystem)

public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);

    // Reseeds both modules' generators (initial first) and binds the shape's mesh.
    void PostLoad(int32_t mode) override;

    // The class record, then the mesh messages routed to the shape module.
    static void RegisterParticleSystemClass();

    ParticleSystemCore& GetCore() { return m_Core; }
    ShapeModule& GetShapeModule() { return m_Shape; }

private:
    ParticleSystemCore m_Core;
    ShapeModule m_Shape;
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

    if (transfer.IsReading())
    {
        ParticleSystemState& state = m_Core.GetState();
        state.supportsProcedural = m_Core.CheckSupportsProcedural();
        state.invalidateProcedural = true;
    }
}
