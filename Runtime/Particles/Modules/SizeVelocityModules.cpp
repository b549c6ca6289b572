/*
 * Scales particle sizes and adds curve-driven motion. The two size functions multiply into an
 * array the caller has filled, so their results stack, and they leave the particles themselves
 * untouched. Velocity goes into animatedVelocity, apart from the particle's own velocity, either
 * step by step or, in the replayed form, together with the whole displacement since birth. Random
 * draws come from the particle's seed plus a per-module offset, so a particle gets the same draw
 * in each call.
 */
#include "Runtime/Particles/Modules/SizeVelocityModules.h"

#include <algorithm>

#include "Runtime/Particles/Modules/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

void SizeModule::ApplySize(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        const float t = ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
        // A curve value below 0 counts as 0: a size of 2 with the curve at -0.5 becomes 0, not -1.
        sizes[i] = sizes[i] * std::max(curve.Evaluate(t, RandomValue01(ps.randomSeed[i] + kRandomOffset)), 0.0f);
    }
}

void SizeBySpeedModule::ApplySize(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        // Speed takes in both velocity parts, so the result depends on what animatedVelocity holds
        // when this runs.
        const float s = ParticleSpeedToRange(Magnitude(ps.velocity[i] + ps.animatedVelocity[i]), range.x, range.y);
        sizes[i] = sizes[i] * std::max(curve.Evaluate(s, RandomValue01(ps.randomSeed[i] + kRandomOffset)), 0.0f);
    }
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t first, size_t end)
{
    Matrix4x4f m;
    const bool transform = ParticleModuleToSimulation(ro, state, inWorldSpace, m);
    MinMaxCurve* axes[3] = {&x, &y, &z};
    const ParticleAxesLoop loop = ChooseParticleAxesLoop(axes);
    // Constant axes depend on neither age nor seed, so one vector is built and turned once for the
    // whole range.
    if (loop == kParticleAxesConstant)
    {
        Vector3f v(x.scalar, y.scalar, z.scalar);
        if (transform)
            v = m.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
            ps.animatedVelocity[i] = ps.animatedVelocity[i] + v;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const ParticleDraws3 draws(ps.randomSeed[i], kRandomOffset);
        Vector3f v = EvaluateParticleAxes(loop, axes, ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]), draws.r);
        if (transform)
            v = m.MultiplyVector3(v);
        ps.animatedVelocity[i] = ps.animatedVelocity[i] + v;
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state,
    ParticleSystemParticles& ps)
{
    Matrix4x4f m;
    const bool transform = ParticleModuleToSimulation(ro, state, inWorldSpace, m);
    MinMaxCurve* axes[3] = {&x, &y, &z};
    const ParticleAxesIntegrals integrals(axes, false);
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleDraws3 draws(ps.randomSeed[i], kRandomOffset);
        const float T = ps.startLifetime[i];
        const float t = ParticleNormalizedAge(T, ps.lifetime[i]);
        Vector3f velocity(x.Evaluate(t, draws.r[0]), y.Evaluate(t, draws.r[1]), z.Evaluate(t, draws.r[2]));
        // The integral runs over normalised age, so T turns it into seconds: a constant 2 with T =
        // 4 and t = 0.25 integrates to 0.5, which gives 2 units.
        Vector3f displacement = integrals.Integral(t, draws.r) * T;
        if (transform)
        {
            velocity = m.MultiplyVector3(velocity);
            displacement = m.MultiplyVector3(displacement);
        }
        ps.position[i] = ps.position[i] + displacement;
        ps.animatedVelocity[i] = ps.animatedVelocity[i] + velocity;
    }
}

void VelocityModule::CalculateProceduralBounds(MinMaxAABB& out, const Matrix4x4f& matrix, float duration) const
{
    float lo[3], hi[3];
    x.GetIntegralRange(lo[0], hi[0]);
    y.GetIntegralRange(lo[1], hi[1]);
    z.GetIntegralRange(lo[2], hi[2]);
    out = MinMaxAABB(Vector3f(lo[0], lo[1], lo[2]) * duration, Vector3f(hi[0], hi[1], hi[2]) * duration);
    // World-space curves give a world-space box, which the inverse matrix brings back into the
    // emitter's space.
    if (inWorldSpace)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(matrix, inverse);
        // A box of displacements turns with the emitter but does not move with it.
        inverse.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        out = TransformParticleBox(out, inverse);
    }
}
