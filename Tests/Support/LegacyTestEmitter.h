#pragma once
// A concrete legacy particle emitter for tests and benchmarks of its companions: it gives new
// particles nothing, so the caller fills the emitter's array and info directly. Class 31 (a free
// engine ID), derived from ParticleEmitter (88); register it before the object model starts.
#include <cstdint>

#include "Runtime/Objects/Object.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

constexpr int32_t kLegacyTestEmitterClassID = 31;

class LegacyTestEmitter : public ParticleEmitter
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(LegacyTestEmitter, ParticleEmitter, kLegacyTestEmitterClassID, false)
public:
    LegacyTestEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

protected:
    void SetupParticles(ParticleArray&, const Vector3f&, const Matrix3x3f&, int32_t) override {}
};

inline void RegisterLegacyTestEmitterClass()
{
    Object::RegisterClassCallbacks(kLegacyTestEmitterClassID, &LegacyTestEmitter::RegisterClass, nullptr, nullptr, nullptr);
}

// Replaces the emitter's particles by the given ones and sets its info as the emitter's update
// would: the box around the positions and the largest size.
inline void FillLegacyEmitter(ParticleEmitter& emitter, const EmitterParticle* particles, size_t count, bool worldSpace)
{
    ParticleArray& array = emitter.GetParticles();
    ParticleEmitterInfo& info = emitter.GetInfo();
    array.assign(particles, particles + count);
    info.aabb.Init();
    info.maxParticleSize = 0.0f;
    info.useWorldSpace = worldSpace;
    for (size_t i = 0; i < count; ++i)
    {
        info.aabb.Encapsulate(particles[i].position);
        info.maxParticleSize = particles[i].size > info.maxParticleSize ? particles[i].size : info.maxParticleSize;
    }
}
