#pragma once
// A concrete legacy particle emitter for tests of its companions (animator, world collider): each
// new particle starts at the emitter's base velocity with the emitter's "maxEnergy" as energy and
// start energy, size "maxSize" and white; tests may also hand it particles directly. Its class is
// registered by RegisterHandFedLegacyEmitter before the object model starts.
#include "Runtime/Objects/Object.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

constexpr int32_t kHandFedEmitterClassID = 7;

class HandFedEmitter : public ParticleEmitter
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(HandFedEmitter, ParticleEmitter, kHandFedEmitterClassID, false)
public:
    HandFedEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

protected:
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f&, int32_t firstIndex) override
    {
        for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
        {
            EmitterParticle& p = particles[i];
            p = EmitterParticle{};
            p.velocity = velocity;
            p.size = m_MaxSize;
            p.energy = p.startEnergy = m_MaxEnergy;
            p.color = ColorRGBA32(255, 255, 255, 255);
            m_Info.aabb.Encapsulate(p.position);
        }
    }
};

// Once per program, however many test files ask.
inline bool RegisterHandFedLegacyEmitter()
{
    static const bool s_Registered =
        (Object::RegisterClassCallbacks(kHandFedEmitterClassID, &HandFedEmitter::RegisterClass, nullptr, nullptr, nullptr),
         true);
    return s_Registered;
}
