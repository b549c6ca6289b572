#pragma once
// The draws both concrete legacy emitters share, in the order they are made: the frame spreading of
// a new particle's start, the random point in a scaled unit sphere and the end values (random
// velocity, rotation, angular velocity, colour, size).
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Particles/Legacy/EmitterParticle.h"

class ParticleEmitter;

namespace LegacyEmitterShapes
{
// t * a + (1 - t) * b for one draw t, in that form.
inline float RangedDraw(Xorshift128& random, float a, float b)
{
    const float t = random.DrawFloat();
    return t * a + (1.0f - t) * b;
}

// The time manager's frame delta time (0 without one).
float FrameDeltaTime();

// position = previous emitter position, then the two draws that spread the particles of one update
// along their own path and along the emitter's path over the frame.
Vector3f SpreadStart(Xorshift128& random, const ParticleEmitter& emitter, const Vector3f& velocity, float deltaTime);

// Three draws: the height, the angle, and the draw that radiusFromDraw turns into the radius r.
template<class RadiusFromDraw>
Vector3f RandomPointInSphere(Xorshift128& random, const Vector3f& extents, RadiusFromDraw radiusFromDraw)
{
    const float t = random.DrawFloat();
    const float s = (1.0f - t) - t;
    const float angle = RangedDraw(random, 0.0f, 6.2831855f);
    const float r = radiusFromDraw(random.DrawFloat());
    const float ring = std::sqrt(1.0f - s * s);
    return Vector3f(ring * std::cos(angle) * extents.x * r, ring * std::sin(angle) * extents.y * r, s * extents.z * r);
}

// Random velocity, rotation, angular velocity, colour and size of a new particle, in this order.
void SetupEndValues(Xorshift128& random, const ParticleEmitter& emitter, const Matrix3x3f& rotation,
                    EmitterParticle& particle);
} // namespace LegacyEmitterShapes
