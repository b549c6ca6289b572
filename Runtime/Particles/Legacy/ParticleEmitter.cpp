#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleEmitter)

namespace
{
Xorshift128 s_EmitterRandom;
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
ParticleEmitter::~ParticleEmitter() {}

void ParticleEmitter::PostLoad(int32_t mode) { Super::PostLoad(mode); }
void ParticleEmitter::Deactivate(int32_t mode) { Super::Deactivate(mode); }
void ParticleEmitter::UpdateAllParticleEmitters() {}
void ParticleEmitter::UpdateEmitter(float) {}
void ParticleEmitter::TimedEmit(float) {}
void ParticleEmitter::EmitParticles(uint32_t, float) {}
void ParticleEmitter::CalcEmitterVelocity(float, Vector3f& velocity, Matrix3x3f& rotation)
{
    velocity = Vector3f::zero;
    rotation.SetIdentity();
}
void ParticleEmitter::InitParticleEnergy(Xorshift128&, EmitterParticle&, float) {}
void ParticleEmitter::EmitParticle(const Vector3f&, const Vector3f&, float, float, const ColorRGBA32&, float, float) {}
void ParticleEmitter::ClearParticles() {}
void ParticleEmitter::ReadParticles(LegacyScriptParticle*, int32_t, int32_t) const {}
void ParticleEmitter::WriteParticles(const LegacyScriptParticle*, int32_t) {}
void ParticleEmitter::ResetEmitterPosition() {}
void ParticleEmitter::SetEmit(bool emit) { m_Emit = emit; }
void ParticleEmitter::UpdateListMembership() {}
void ParticleEmitter::ReseedRandom() { s_EmitterRandom.Seed(5); }
Xorshift128& ParticleEmitter::GetRandom() { return s_EmitterRandom; }
