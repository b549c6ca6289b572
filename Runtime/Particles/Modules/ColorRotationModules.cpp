/*
 * Tints copies of particle colours and adds to rotational speeds, from a gradient or curve read at
 * a position between birth and death or within a speed range. The update methods differ only in
 * the position function they hand to one shared template for colours and one for rotation. Random
 * blends come from the particle's stored seed plus an offset per module, so a particle keeps its
 * blend from step to step. Rotational speeds only accumulate here, so InitialModule's update must
 * have zeroed them earlier in the step.
 */
#include "Runtime/Particles/Modules/ColorRotationModules.h"

#include <cmath>

#include "Runtime/Particles/Modules/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Each channel times (g + 1) / 256: a white tint leaves the colour as it was.
ColorRGBA32 TintParticleColor(ColorRGBA32 c, ColorRGBA32 g)
{
    // The product needs more than 8 bits before the shift: 200 tinted by 128 is 200 * 129 = 25800,
    // and 25800 >> 8 = 100. A tint of 0 gives 0, since c * 1 is below 256.
    return ColorRGBA32((uint8_t)((c.r * (g.r + 1u)) >> 8), (uint8_t)((c.g * (g.g + 1u)) >> 8), (uint8_t)((c.b * (g.b + 1u)) >> 8),
        (uint8_t)((c.a * (g.a + 1u)) >> 8));
}

// The gradient's tables are built once per call; the one-gradient and two-gradient states read
// them, the colour states evaluate directly.
template<class LookupPosition>
void TintParticleColors(const MinMaxGradient& gradient, const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first,
    size_t end, uint32_t offset, LookupPosition position)
{
    GradientLookup lookups[2];
    gradient.BuildGradientLookups(lookups);
    switch (gradient.minMaxState)
    {
        case kMinMaxGradientTwoGradients:
            for (size_t i = first; i < end; ++i)
            {
                // Taken once because both lookups need it, and the speed version computes a vector
                // length.
                const float t = position(i);
                const ColorRGBA32 g = Lerp8(EvaluateGradientLookup(lookups[1], t), EvaluateGradientLookup(lookups[0], t),
                    RandomByte(ps.randomSeed[i] + offset));
                colors[i] = TintParticleColor(colors[i], g);
            }
            break;
        case kMinMaxGradientGradient:
            for (size_t i = first; i < end; ++i)
                colors[i] = TintParticleColor(colors[i], EvaluateGradientLookup(lookups[0], position(i)));
            break;
        default:
            for (size_t i = first; i < end; ++i)
                colors[i] = TintParticleColor(colors[i], gradient.Evaluate(position(i), RandomByte(ps.randomSeed[i] + offset)));
            break;
    }
}

float ParticleSpeed(const ParticleSystemParticles& ps, size_t i)
{
    // Includes animatedVelocity, so the result depends on which modules have already run in this
    // step.
    return Magnitude(ps.velocity[i] + ps.animatedVelocity[i]);
}

// rotationalSpeed += curve(position, r) over [first, end).
template<class LookupPosition>
void AddRotationalSpeeds(MinMaxCurve& curve, ParticleSystemParticles& ps, size_t first, size_t end, uint32_t offset,
    LookupPosition position)
{
    // A constant needs neither position nor random value, so both are skipped for the whole range.
    if (curve.minMaxState == kMinMaxCurveScalar)
    {
        for (size_t i = first; i < end; ++i)
            ps.rotationalSpeed[i] += curve.scalar;
        return;
    }
    for (size_t i = first; i < end; ++i)
        ps.rotationalSpeed[i] += curve.Evaluate(position(i), RandomValue01(ps.randomSeed[i] + offset));
}
} // namespace

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end) const
{
    TintParticleColors(gradient, ps, colors, first, end, kRandomOffset,
        [&](size_t i) { return ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]); });
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end) const
{
    const float x = range.x, y = range.y;
    TintParticleColors(gradient, ps, colors, first, end, kRandomOffset,
        [&](size_t i) { return ParticleSpeedToRange(ParticleSpeed(ps, i), x, y); });
}

void RotationModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&, ParticleSystemParticles& ps, size_t first,
    size_t end)
{
    // Without this flag the particles keep no rotationalSpeed array to write to.
    if (!ps.usesRotationalSpeed)
        return;
    AddRotationalSpeeds(curve, ps, first, end, kRandomOffset,
        [&](size_t i) { return ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]); });
}

void RotationModule::ApplyReplayed(const ParticleSystemState&, ParticleSystemParticles& ps)
{
    // One curve stands in for all three axes and gets the same random value for each, so the x
    // result alone is the turn.
    MinMaxCurve* axes[3] = {&curve, &curve, &curve};
    const ParticleAxesIntegrals integrals(axes, false);
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float T = ps.startLifetime[i];
        const float t = ParticleNormalizedAge(T, ps.lifetime[i]);
        // The same offset as in Update, so a replayed particle picks the same blend between two
        // curves as a stepped one.
        const float r = RandomValue01(ps.randomSeed[i] + kRandomOffset);
        const float rs[3] = {r, r, r};
        // The integral runs over normalized age, so T turns it into seconds: a constant 90 with T
        // = 4 at t = 0.5 gives 45 * 4 = 180, which is 90 for 2 seconds.
        ps.rotation[i] += integrals.Integral(t, rs).x * T;
    }
}

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&, ParticleSystemParticles& ps,
    size_t first, size_t end)
{
    if (!ps.usesRotationalSpeed)
        return;
    const float x = range.x, y = range.y;
    AddRotationalSpeeds(curve, ps, first, end, kRandomOffset,
        [&](size_t i) { return ParticleSpeedToRange(ParticleSpeed(ps, i), x, y); });
}
