#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleAnimator)

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
ParticleAnimator::~ParticleAnimator() {}

void ParticleAnimator::UpdateAnimator(ParticleArray&, ParticleEmitterInfo&, float) {}
bool ParticleAnimator::IsAboutToAutodestruct(const ParticleEmitterInfo&) const { return false; }
void ParticleAnimator::UpdateParticles(ParticleArray&, ParticleEmitterInfo&, float) {}
