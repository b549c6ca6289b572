#pragma once
// A concrete legacy emitter of the tests' own, on a free class ID, for the base class without the
// shipped emitters, and the filling of an emitter's array and info by hand for its companions'
// tests. Include it in one source file of a program (it defines the transfer entries).
#include <vector>

#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

constexpr int32_t kTestLegacyEmitterClassID = 86;

// Every new particle: energy from the base, the current emitter position, the base velocity.
class TestLegacyEmitter : public ParticleEmitter
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestLegacyEmitter, ParticleEmitter, kTestLegacyEmitterClassID, false)
    KAVRA_DECLARE_SERIALIZE(TestLegacyEmitter)

public:
    TestLegacyEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    struct Setup
    {
        Vector3f velocity;
        Matrix3x3f rotation;
        int32_t first;
        int32_t count;
    };
    std::vector<Setup> setups;
    // Runs after a setup, as the last thing the emitter does in it (it may destroy the emitter).
    static inline void (*s_AfterSetup)(TestLegacyEmitter& emitter) = nullptr;
    static inline Xorshift128 s_Random;

protected:
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int32_t firstIndex) override
    {
        setups.push_back({velocity, rotation, firstIndex, (int32_t)particles.size() - firstIndex});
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
        if (s_AfterSetup != nullptr)
            s_AfterSetup(*this);
    }
};

template<class TransferFunction>
void TestLegacyEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
}

KAVRA_IMPLEMENT_SERIALIZE(TestLegacyEmitter)

// Registers the class with the object model's start-up; call it from a static initializer.
inline bool RegisterTestLegacyEmitterClass()
{
    Object::RegisterClassCallbacks(kTestLegacyEmitterClassID, &TestLegacyEmitter::RegisterClass, nullptr, nullptr, nullptr);
    return true;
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
