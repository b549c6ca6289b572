/*
 * Computes the start position and end values of a new particle from the caller's generator. Each
 * draw advances that generator, so reordering draws changes what later particles get from the same
 * seed. SetupEndValues adds to the velocity, so the caller sets it first.
 */
#include "Runtime/Particles/Legacy/LegacyEmitterShapes.h"

#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

namespace LegacyEmitterShapes
{
float FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameClock().delta : 0.0f;
}

Vector3f SpreadStart(Xorshift128& random, const ParticleEmitter& emitter, const Vector3f& velocity, float deltaTime)
{
    Vector3f position = emitter.m_PreviousEmitterPos;
    const float t1 = random.DrawFloat();
    position += velocity * ((1.0f - t1) * deltaTime);
    const float t2 = random.DrawFloat();
    position += (emitter.m_EmitterPos - emitter.m_PreviousEmitterPos) * t2;
    return position;
}

void SetupEndValues(Xorshift128& random, const ParticleEmitter& emitter, const Matrix3x3f& rotation,
                    EmitterParticle& particle)
{
    // The cube root spreads the points evenly through the volume; a plain draw would crowd the
    // centre.
    const Vector3f spread =
        RandomPointInSphere(random, emitter.m_RndVelocity, [](float t) { return std::pow(t, 0.33333334f); });
    particle.velocity += rotation.MultiplyVector3(spread);
    particle.rotation = emitter.m_RndRotation ? RangedDraw(random, 0.0f, 6.2831855f) : 0.0f;
    const float t = random.DrawFloat();
    const float spin = emitter.m_RndAngularVelocity;
    // Degrees, spread evenly around the base, then turned into radians: spin 90, base 0 and t =
    // 0.25 give 45 degrees, about 0.785.
    particle.angularVelocity = ((1.0f - t) * spin - t * spin + emitter.m_AngularVelocity) / 360.0f * 2.0f * 3.1415927f;
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RangedDraw(random, emitter.m_MinSize, emitter.m_MaxSize);
}
} // namespace LegacyEmitterShapes
