/*
 * Gives new particles their start values and opens each update by applying gravity and clearing
 * what later modules add to. Live emission fills slots the caller has already added, while replay
 * appends one slot for each particle that is still alive. Both go through DrawStartValues and then
 * WriteParticle, sharing one random generator, so the number and order of draws decide every later
 * particle's values.
 */
#include "Runtime/Particles/Modules/InitialModule.h"

#include <cstring>
#include <xmmintrin.h>

#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

// AddToEach reads four vectors as twelve consecutive floats, and padding would shift its pattern.
static_assert(sizeof(Vector3f) == 3 * sizeof(float), "the update walks the vector arrays as packed floats");

namespace
{
// v[i] += d for i in [first, end), four particles (three SSE words) at a time; each float gets the
// same single addition as the scalar form.
void AddToEach(Vector3f* v, size_t first, size_t end, const Vector3f& d)
{
    size_t i = first;
    if (end - first >= 4)
    {
        // The three words cover four particles as x y z x, y z x y and z x y z, so each word needs
        // its own rotation of d.
        const __m128 d0 = _mm_setr_ps(d.x, d.y, d.z, d.x);
        const __m128 d1 = _mm_setr_ps(d.y, d.z, d.x, d.y);
        const __m128 d2 = _mm_setr_ps(d.z, d.x, d.y, d.z);
        for (; i + 4 <= end; i += 4)
        {
            float* f = v[i].GetPtr();
            _mm_storeu_ps(f, _mm_add_ps(_mm_loadu_ps(f), d0));
            _mm_storeu_ps(f + 4, _mm_add_ps(_mm_loadu_ps(f + 4), d1));
            _mm_storeu_ps(f + 8, _mm_add_ps(_mm_loadu_ps(f + 8), d2));
        }
    }
    // Handles the last 0 to 3 particles: of ten, eight go through the wide loop and two come here.
    for (; i < end; ++i)
        v[i] = v[i] + d;
}
} // namespace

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
    // The forms are rebuilt after the scalar has its final value, otherwise they would hold the
    // old one.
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
    // One draw feeds all four values, so size, lifetime and rotation share the same random
    // fraction and vary together. Another draw here would shift the sequence for all particles
    // that follow.
    const uint32_t r = m_Random.Draw();
    const float f = XorShiftRandom::BitsToFloat01(r);
    // Bits 15 to 22 of the same draw, giving 0 to 255 for the colour.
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
    // The particle starts at the matrix's origin and heads along its z axis, and any scale in the
    // matrix also scales the velocity.
    ps.position[i] = emissionMatrix.GetPosition();
    ps.velocity[i] = emissionMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    ps.lifetime[i] = lifetime;
    ps.startLifetime[i] = startLifetimeValue;
    // A negative or NaN size becomes 0.
    ps.size[i] = v.size > 0.0f ? v.size : 0.0f;
    ps.rotation[i] = v.rotation;
    if (ps.usesRotationalSpeed)
        ps.rotationalSpeed[i] = 0.0f;
    ps.color[i] = v.color;
    // The particle's second draw. Other modules add their own offsets to this seed, so it must
    // stay unchanged while the particle lives.
    ps.randomSeed[i] = m_Random.Draw();
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    // Starts the carried fractions at 0, so nothing from an earlier user of the slot remains.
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
        // Validate limits only the scalar, so a curve can still give a negative value here.
        const float lifetime = v.lifetime > 0.0f ? v.lifetime : 0.0f;
        WriteParticle(ps, i, emissionMatrix, v, lifetime, lifetime);
    }
}

void InitialModule::InitReplayedParticles(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
    ParticleSystemParticles& ps, const ProceduralEmissionRecord& record)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Particles that move with the transform are simulated in its space, so the emitter is the
    // identity there.
    const Matrix4x4f& emissionMatrix = roState.moveWithTransform ? identity : state.localToWorld;
    const float t = record.emissionTime / roState.lengthInSec;
    for (int i = 0; i < record.numParticles; ++i)
    {
        const StartValues v = DrawStartValues(t);
        const float lifetime = v.lifetime > 0.0f ? v.lifetime : 0.0f;
        // With lifetime 5, age 1, a carry of 0.5 and a spacing of 0.02, rate particle 2 has 4 -
        // 2.5 * 0.02 = 3.95 left.
        float remaining = lifetime - record.age;
        // Rate particles were spread over the step; burst particles all started together.
        if (i < record.numRateParticles)
            remaining -= ((float)i + record.toEmitAccumulator) * record.spacingTimesDeltaTime;
        // Exactly 0 still counts as alive and is appended.
        if (remaining < 0.0f)
            continue;
        const size_t index = ps.array_size();
        ps.Resize(index + 1);
        // The full lifetime is stored beside the remaining one, so normalized age comes out right
        // for replayed particles.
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
        // Physics gravity is in world space. Under an emitter scaled by 2, a pull of 9.8 becomes
        // 4.9 in local units.
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(state.localToWorld, inverse);
        g = inverse.MultiplyVector3(g);
    }
    return g;
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
    ParticleSystemParticles& ps, size_t first, size_t end, float dt) const
{
    // Checked before GetGravity, so an empty range costs no matrix inverse.
    if (end <= first)
        return;
    Update(ps, first, end, dt, GetGravity(roState, state));
}

void InitialModule::Update(ParticleSystemParticles& ps, size_t first, size_t end, float dt, const Vector3f& gravity) const
{
    // Needed for direct callers too: with end below first, the unsigned difference would wrap and
    // the memset would run far past the array.
    if (end <= first)
        return;
    // The test below uses the squared length, so a change under about 0.0001 is skipped. It is
    // negated, so a NaN is added and not skipped.
    const Vector3f d = gravity * dt;
    // 9.999999e-9: the float just below the one nearest 1e-8.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z < 9.999999e-9f))
        AddToEach(ps.velocity.data(), first, end, d);
    // All-zero bytes are +0.0f.
    memset(ps.animatedVelocity.data() + first, 0, (end - first) * sizeof(Vector3f));
    // The rotation modules add to this value, so without the reset their speeds would pile up step
    // after step.
    if (ps.usesRotationalSpeed)
        memset(ps.rotationalSpeed.data() + first, 0, (end - first) * sizeof(float));
}
