#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Particles/Legacy/LegacyEmitterShapes.h"

KAVRA_IMPLEMENT_SERIALIZE(EllipsoidParticleEmitter)

namespace
{
constexpr uint32_t kEllipsoidSeed = 3;

// Seeded at start-up; every level load seeds it again.
Xorshift128 s_EllipsoidRandom = [] {
    Xorshift128 random;
    random.Seed(kEllipsoidSeed);
    return random;
}();

// v / length, or zero when the length is too small to point anywhere.
Vector3f DirectionOrZero(const Vector3f& v, float length)
{
    return length > 0.00001f ? v / length : Vector3f::zero;
}
} // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode)
{
}

EllipsoidParticleEmitter::~EllipsoidParticleEmitter() {}

void EllipsoidParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().afterLevelLoad.Register(&EllipsoidParticleEmitter::ReseedRandom);
}

void EllipsoidParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().afterLevelLoad.Unregister(&EllipsoidParticleEmitter::ReseedRandom);
}

void EllipsoidParticleEmitter::ReseedRandom()
{
    s_EllipsoidRandom.Seed(kEllipsoidSeed);
}

Xorshift128& EllipsoidParticleEmitter::GetRandom()
{
    return s_EllipsoidRandom;
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity,
                                              const Matrix3x3f& rotation, int32_t firstIndex)
{
    using namespace LegacyEmitterShapes;
    Xorshift128& random = s_EllipsoidRandom;
    const float deltaTime = FrameDeltaTime();
    const float minRange = m_MinEmitterRange;
    for (size_t i = firstIndex < 0 ? 0 : (size_t)firstIndex; i < particles.size(); ++i)
    {
        EmitterParticle& particle = particles[i];
        InitParticleEnergy(random, particle, deltaTime);
        particle.position = SpreadStart(random, *this, velocity, deltaTime);
        // r cubed is uniform between the inner shell and 1, so the shell fills evenly.
        const Vector3f p = RandomPointInSphere(random, m_Ellipsoid, [minRange](float t) {
            return std::pow(t * minRange + (1.0f - t), 0.33333334f);
        });
        particle.position += rotation.MultiplyVector3(p);
        particle.velocity = velocity;

        // The tangent push draws nothing, so it may follow the end values (colour and size come
        // after it in the formulas, and neither touches the velocity).
        SetupEndValues(random, *this, rotation, particle);

        // From the point before rotation; a particle on an axis gets no push around that axis.
        const Vector3f d1 = DirectionOrZero(Vector3f(p.z, 0.0f, -p.x), std::sqrt(p.x * p.x + p.z * p.z));
        const Vector3f d2 = DirectionOrZero(Vector3f(p.x, 0.0f, -p.y), std::sqrt(p.x * p.x + p.y * p.y));
        const Vector3f d3 = DirectionOrZero(p, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
        particle.velocity += rotation.MultiplyVector3(d1 * m_TangentVelocity.x);
        particle.velocity += rotation.MultiplyVector3(d2 * m_TangentVelocity.y);
        particle.velocity += rotation.MultiplyVector3(d3 * m_TangentVelocity.z);
        m_Info.aabb.Encapsulate(particle.position);
    }
}
