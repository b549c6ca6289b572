#include "Runtime/Particles/Modules/InitialModule.h"

#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

InitialModule::InitialModule() : ParticleSystemModule(true)
{
    m_Random.Seed(0);
}

void InitialModule::Validate()
{
    // Written so that NaN lands on the lower bound.
    if (!(startLifetime.scalar >= 0.05f))
        startLifetime.scalar = 0.05f;
    if (startLifetime.scalar > 100000.0f)
        startLifetime.scalar = 100000.0f;
    startLifetime.BuildOptimizedForms();
    if (!(startSize.scalar >= 0.0f))
        startSize.scalar = 0.0f;
    startSize.BuildOptimizedForms();
    if (maxNumParticles < 0)
        maxNumParticles = 0;
}

void InitialModule::Reseed(const ParticleSystemReadOnlyState& roState)
{
    m_Random.Seed(roState.randomSeed != 0 ? roState.randomSeed : NextAutomaticParticleSeed());
}

InitialModule::StartValues InitialModule::DrawStartValues(float t)
{
    const uint32_t r = m_Random.Draw();
    const float f = XorShiftRandom::BitsToFloat01(r);
    const uint32_t b = (r >> 15) & 0xFFu;
    StartValues v;
    v.color = startColor.Evaluate(t, b);
    v.size = startSize.Evaluate(t, f);
    v.lifetime = startLifetime.Evaluate(t, f);
    v.rotation = startRotation.Evaluate(t, f);
    return v;
}

void InitialModule::WriteParticle(ParticleSystemParticles& ps, size_t i, const Matrix4x4f& emissionMatrix, const StartValues& v,
    float lifetime, float startLifetimeValue)
{
    ps.position[i] = emissionMatrix.GetPosition();
    ps.velocity[i] = emissionMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    ps.lifetime[i] = lifetime;
    ps.startLifetime[i] = startLifetimeValue;
    ps.size[i] = v.size > 0.0f ? v.size : 0.0f;
    ps.rotation[i] = v.rotation;
    if (ps.usesRotationalSpeed)
        ps.rotationalSpeed[i] = 0.0f;
    ps.color[i] = v.color;
    ps.randomSeed[i] = m_Random.Draw();
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < ps.numEmitAccumulators; ++k)
        ps.emitAccumulator[k][i] = 0.0f;
}

void InitialModule::InitNewParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& /*state*/,
    ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t first, float emissionTime)
{
    const float t = emissionTime / roState.lengthInSec;
    const size_t count = ps.array_size();
    for (size_t i = first; i < count; ++i)
    {
        const StartValues v = DrawStartValues(t);
        const float lifetime = v.lifetime > 0.0f ? v.lifetime : 0.0f;
        WriteParticle(ps, i, emissionMatrix, v, lifetime, lifetime);
    }
}

void InitialModule::InitReplayedParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
    ParticleSystemParticles& ps, const ProceduralEmissionRecord& record)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f& emissionMatrix = roState.moveWithTransform ? identity : state.localToWorld;
    const float t = record.emissionTime / roState.lengthInSec;
    for (int i = 0; i < record.numParticles; ++i)
    {
        const StartValues v = DrawStartValues(t);
        const float lifetime = v.lifetime > 0.0f ? v.lifetime : 0.0f;
        float remaining = lifetime - record.age;
        // Rate particles were spread over the step; burst particles all started together.
        if (i < record.numRateParticles)
            remaining -= ((float)i + record.toEmitAccumulator) * record.spacingTimesDeltaTime;
        if (remaining < 0.0f)
            continue;
        const size_t index = ps.array_size();
        ps.Resize(index + 1);
        WriteParticle(ps, index, emissionMatrix, v, remaining, lifetime);
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g = physics->GetGravity() * gravityModifier;
    if (roState.moveWithTransform)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(state.localToWorld, inverse);
        g = inverse.MultiplyVector3(g);
    }
    return g;
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
    ParticleSystemParticles& ps, size_t first, size_t end, float dt) const
{
    const Vector3f d = GetGravity(roState, state) * dt;
    // 9.999999e-9: the float just below the one nearest 1e-8.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z < 9.999999e-9f))
        for (size_t i = first; i < end; ++i)
            ps.velocity[i] = ps.velocity[i] + d;
    for (size_t i = first; i < end; ++i)
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (ps.usesRotationalSpeed)
        for (size_t i = first; i < end; ++i)
            ps.rotationalSpeed[i] = 0.0f;
}
