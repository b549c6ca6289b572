/*
 * Advances a legacy emitter's particles by one time step and schedules the game object's
 * destruction once the effect is over. UpdateAnimator is the entry: an empty array leads only to
 * the autodestruct test, while a filled one arms a waiting autodestruct and goes on to
 * UpdateParticles. The emitter must fill in the info beforehand, and the bounding box and largest
 * particle size are written back into it. The animators share one random generator, so the order
 * in which they run affects the random forces they get.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleAnimator)

namespace
{
constexpr uint32_t kAnimatorRandomSeed = 2;
// Due at once: the delayed-call service carries it out at its next pass.
constexpr float kAnimatorAutodestructDelay = -100.0f;

// Seeding in the constructor gives the generator a defined state before the first level-load
// callback reseeds it.
struct AnimatorRandom
{
    AnimatorRandom() { generator.Seed(kAnimatorRandomSeed); }
    Xorshift128 generator;
} s_AnimatorRandom;

// a + (b - a) * weight / 256 per byte, rounded down.
uint8_t AnimatorLerpByte(uint8_t a, uint8_t b, int32_t weight)
{
    // With a = 10, b = 180 and weight 128 this is (2560 + 21760) >> 8 = 95. Weight 255 gives 179,
    // so b itself is not quite reached.
    return (uint8_t)(((int32_t)a * 256 + ((int32_t)b - (int32_t)a) * weight) >> 8);
}

ColorRGBA32 AnimatorLerpColor(const ColorRGBA32& a, const ColorRGBA32& b, int32_t weight)
{
    return ColorRGBA32(AnimatorLerpByte(a.r, b.r, weight), AnimatorLerpByte(a.g, b.g, weight),
                       AnimatorLerpByte(a.b, b.b, weight), AnimatorLerpByte(a.a, b.a, weight));
}
} // namespace

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    // The stored keys run from birth to death, so by default a white particle fades in, peaks at
    // mid-life and fades out.
    static const uint8_t kAlphas[kColorKeys] = {10, 180, 255, 180, 10};
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, kAlphas[i]);
}

ParticleAnimator::~ParticleAnimator() {}

void ParticleAnimator::InitializeClass()
{
    GetGlobalCallbacks().afterLevelLoad.Register(&ParticleAnimator::ReseedRandom);
}

void ParticleAnimator::CleanupClass()
{
    GetGlobalCallbacks().afterLevelLoad.Unregister(&ParticleAnimator::ReseedRandom);
}

void ParticleAnimator::ReseedRandom()
{
    s_AnimatorRandom.generator.Seed(kAnimatorRandomSeed);
}

Xorshift128& ParticleAnimator::GetRandom()
{
    return s_AnimatorRandom.generator;
}

void ParticleAnimator::ClampDamping()
{
    // NaN becomes 0 rather than staying outside the range.
    m_Damping = !(m_Damping > 0.0f) ? 0.0f : (m_Damping > 1.0f ? 1.0f : m_Damping);
}

bool ParticleAnimator::IsAutodestructDue(const ParticleEmitterInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    // Once armed, an empty array is enough even if the emitter is still on. The second case covers
    // an effect that stopped before the animator saw a particle.
    return m_Autodestruct == kAutodestructArmed || (info.hadEverEmitted && !info.isEmitting);
}

bool ParticleAnimator::IsAboutToAutodestruct(const ParticleEmitterInfo& info) const
{
    return IsAutodestructDue(info);
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // Never at once: the emitter, collider and renderer of the object finish this update.
        if (IsAutodestructDue(info))
            if (GameObject* gameObject = GetGameObjectPtr())
                DestroyObjectDelayed(gameObject, kAnimatorAutodestructDelay);
        return;
    }
    // Arming comes before the stop test, so a frozen simulation still records that particles were
    // seen.
    if (m_Autodestruct == kAutodestructWaiting)
        m_Autodestruct = kAutodestructArmed;
    if (m_StopSimulation)
        return;

    // The box is rebuilt from this step's survivors, since UpdateParticles only ever enlarges it.
    info.aabb.Init();
    UpdateParticles(particles, info, deltaTime);
    // A growing particle is largest at the end of its life: size 2, growth 1 and energy 3 give 2 *
    // 2^3 = 16. A shrinking one is largest at birth.
    if (m_SizeGrow >= 0.0f)
        info.maxParticleSize = info.maxEmitterParticleSize * std::pow(m_SizeGrow + 1.0f, info.maxEnergy);
    else
        info.maxParticleSize = info.maxEmitterParticleSize;
}

void ParticleAnimator::UpdateParticles(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    const float dt = deltaTime;
    const Vector3f forceStep = m_Force * dt;
    // Without a transform the emitter's axes are the world's.
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    Vector3f axis;
    // The axis must be in the space the particles are stored in, so one of its two parts is
    // converted.
    if (info.useWorldSpace)
        axis = m_WorldRotationAxis +
               (transform != nullptr ? transform->TransformDirection(m_LocalRotationAxis) : m_LocalRotationAxis);
    else
        axis = (transform != nullptr ? transform->InverseTransformDirection(m_WorldRotationAxis) : m_WorldRotationAxis) +
               m_LocalRotationAxis;
    const Vector3f axisStep = axis * dt;
    // The power makes damping independent of the step length: 0.25 over two steps of 0.5 s is 0.5
    // * 0.5.
    const float dampingFactor = std::pow(m_Damping, dt);
    const Vector3f rndStep = m_RndForce * dt;
    const float growFactor = std::pow(m_SizeGrow + 1.0f, dt);
    // From death (0) to birth (4).
    ColorRGBA32 keys[kColorKeys];
    for (int i = 0; i < kColorKeys; ++i)
        keys[i] = m_ColorAnimation[kColorKeys - 1 - i];
    Xorshift128& random = s_AnimatorRandom.generator;

    size_t i = 0;
    while (i < particles.size())
    {
        EmitterParticle& p = particles[i];
        p.energy -= dt;
        if (p.energy <= 0.0f)
        {
            // The index stays put, because slot i now has to be examined again.
            RemoveEmitterParticle(particles, i);
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // A start energy of 0 gives an infinite share, capped; a negative one (bad data) stays on the last key.
            float life = std::min(4.0f - 0.00001f, p.energy * 4.0f / p.startEnergy);
            if (!(life >= 0.0f))
                life = 0.0f;
            // Energy 2.5 of 4 gives life 2.5, so k = 2 and weight = 128. The cap just below 4
            // keeps k + 1 inside the table.
            const int32_t k = (int32_t)life;
            const int32_t weight = (int32_t)((life - (float)k) * 255.0f + 0.5f);
            p.color = AnimatorLerpColor(keys[k], keys[k + 1], weight);
        }
        p.velocity = p.velocity * dampingFactor + forceStep;

        // The z, y, x order of the draws is part of the sequence a given seed produces.
        const float tz = random.DrawFloat();
        const float ty = random.DrawFloat();
        const float tx = random.DrawFloat();
        // This equals rndStep * (1 - 2t): a draw of 0.25 with a step of 2 adds 1.
        p.velocity.x += (1.0f - tx) * rndStep.x + tx * -rndStep.x;
        p.velocity.y += (1.0f - ty) * rndStep.y + ty * -rndStep.y;
        p.velocity.z += (1.0f - tz) * rndStep.z + tz * -rndStep.z;

        // A first-order turn about the axis, accurate for small angles per step.
        p.velocity += Cross(axisStep, p.velocity);
        p.position += p.velocity * dt;
        p.size *= growFactor;
        // Only centres go into the box; the particle extent is reported apart, as maxParticleSize.
        info.aabb.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* colors) const
{
    for (int i = 0; i < kColorKeys; ++i)
        colors[i] = ColorRGBAf(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = ColorRGBA32(colors[i]);
}
