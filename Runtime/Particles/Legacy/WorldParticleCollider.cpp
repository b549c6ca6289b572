#include "Runtime/Particles/Legacy/WorldParticleCollider.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(WorldParticleCollider)

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
WorldParticleCollider::~WorldParticleCollider() {}

void WorldParticleCollider::UpdateParticleCollider(ParticleArray&, ParticleEmitterInfo&, float) {}
