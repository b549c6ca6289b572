#pragma once
// A concrete legacy particle emitter for tests and benchmarks of its companions: new particles
// start at the emitter's position with its velocity, the largest size, white and an energy from
// the base; callers may also fill the emitter's array and info directly. Class 31 (a free engine
// ID), derived from ParticleEmitter (88); register it before the object model starts.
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
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f&, int32_t firstIndex) override
    {
        static Xorshift128 s_Random;
        for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
        {
            EmitterParticle& p = particles[i];
            InitParticleEnergy(s_Random, p, 0.0f);
            p.position = m_EmitterPos;
            p.velocity = velocity;
            p.size = m_MaxSize;
            p.rotation = 0.0f;
            p.angularVelocity = 0.0f;
            p.color = ColorRGBA32(255, 255, 255, 255);
            m_Info.aabb.Encapsulate(p.position);
        }
    }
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
