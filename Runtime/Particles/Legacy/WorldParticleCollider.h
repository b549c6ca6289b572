#pragma once
// Bounces the particles of the legacy emitter on its game object off the physics world.
#include <cstdint>

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Legacy/EmitterParticle.h"

class WorldParticleCollider : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    KAVRA_DECLARE_SERIALIZE(WorldParticleCollider)

public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode);
    ~WorldParticleCollider() override;

    void UpdateParticleCollider(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
