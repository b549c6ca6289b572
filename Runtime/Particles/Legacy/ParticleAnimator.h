#pragma once
// Ages, moves, colours and removes the particles of the legacy emitter on its game object, and
// can destroy the game object once the effect is over.
#include <cstdint>

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/EmitterParticle.h"

class ParticleAnimator : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    KAVRA_DECLARE_SERIALIZE(ParticleAnimator)

public:
    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleAnimator() override;

    void UpdateAnimator(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);
    bool IsAboutToAutodestruct(const ParticleEmitterInfo& info) const;
    void UpdateParticles(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
