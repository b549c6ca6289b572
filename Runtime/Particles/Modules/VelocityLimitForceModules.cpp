/*
 * Changes particle velocities by a speed limit, by force curves and by wind. The limit works on
 * the sum of velocity and animatedVelocity but stores its result in velocity alone; forces and
 * wind add to velocity. Forces also have a replayed form that applies the whole effect since birth
 * at once, and a matching bounds estimate. Wind takes two steps: CollectWindZones copies the
 * active zones into the state, and Update then reads those records without going back to the scene
 * objects, until ReleaseWindZones or the next collection clears them.
 */
#include "Runtime/Particles/Modules/VelocityLimitForceModules.h"

#include <cmath>

#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// Removes the share dampen of the excess over limit: 10 with limit 4 and dampen 0.25 becomes 8.5.
// A dampen of 1 cuts straight to the limit, and 0 changes nothing.
float DampenTowards(float value, float limit, float dampen)
{
    return value > limit ? value * (1.0f - dampen) + limit * dampen : value;
}
} // namespace

// ---- Velocity limit ----

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t first, size_t end)
{
    if (!separateAxis)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
            const float limit = magnitude.minMaxState == kMinMaxCurveScalar
                                    ? magnitude.scalar
                                    : magnitude.Evaluate(t, RandomValue01(ps.randomSeed[i] + kRandomOffset));
            const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
            const float s = Magnitude(v);
            const float limited = DampenTowards(s, limit, dampen);
            // A near-zero speed has no usable direction; the zero vector avoids the division and
            // makes the total velocity exactly 0.
            const Vector3f n = s > 1e-5f ? v / s : Vector3f(0.0f, 0.0f, 0.0f);
            // The animated part is taken off again so that the sum of both comes out at the
            // limited speed. With velocity 6 and animated 2 along one axis, limit 4 and dampen
            // 0.5, the total 8 becomes 6 and velocity is stored as 4.
            ps.velocity[i] = n * limited - ps.animatedVelocity[i];
        }
        return;
    }
    Matrix4x4f a, b;
    const bool transform = ParticleModuleToSimulation(ro, state, inWorldSpace, a);
    if (transform)
        Matrix4x4f::InvertAffine(a, b);
    MinMaxCurve* axes[3] = {&x, &y, &z};
    for (size_t i = first; i < end; ++i)
    {
        const float t = ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
        const ParticleDraws3 draws(ps.randomSeed[i], kRandomOffset);
        Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        if (transform)
            v = a.MultiplyVector3(v);
        for (int k = 0; k < 3; ++k)
        {
            const float limit = axes[k]->Evaluate(t, draws.r[k]);
            const float mag = DampenTowards(std::fabs(v[k]), limit, dampen);
            // The limit applies to the absolute value, so the sign is put back: -10 with limit 4
            // and dampen 0.5 becomes -7.
            v[k] = v[k] < 0.0f ? -mag : mag;
        }
        const Vector3f w = v - ps.animatedVelocity[i];
        ps.velocity[i] = transform ? b.MultiplyVector3(w) : w;
    }
}

// ---- Force ----

void ForceModule::Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool transform = ParticleModuleToSimulation(ro, state, inWorldSpace, m);
    MinMaxCurve* axes[3] = {&x, &y, &z};
    if (randomizePerFrame)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float t = ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
            // Three separate statements fix the draw order as x, y, z; as constructor arguments
            // the order would be unspecified. The generator is shared by the whole module, so
            // results depend on the order in which particles are visited.
            const float rx = m_Random.DrawFloat();
            const float ry = m_Random.DrawFloat();
            const float rz = m_Random.DrawFloat();
            Vector3f f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
            if (transform)
                f = m.MultiplyVector3(f);
            ps.velocity[i] = ps.velocity[i] + f * dt;
        }
        return;
    }
    // The kind of curves is the same for the whole range, so it is chosen once; constant axes then
    // skip the seed draws.
    const ParticleAxesLoop loop = ChooseParticleAxesLoop(axes);
    for (size_t i = first; i < end; ++i)
    {
        Vector3f f;
        if (loop == kParticleAxesConstant)
            f = Vector3f(x.scalar, y.scalar, z.scalar);
        else
        {
            const ParticleDraws3 draws(ps.randomSeed[i], kRandomOffset);
            f = EvaluateParticleAxes(loop, axes, ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]), draws.r);
        }
        if (transform)
            f = m.MultiplyVector3(f);
        ps.velocity[i] = ps.velocity[i] + f * dt;
    }
}

void ForceModule::ApplyReplayed(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps)
{
    Matrix4x4f m;
    const bool transform = ParticleModuleToSimulation(ro, state, inWorldSpace, m);
    MinMaxCurve* axes[3] = {&x, &y, &z};
    const ParticleAxesIntegrals integrals(axes, true);
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float T = ps.startLifetime[i];
        const float t = ParticleNormalizedAge(T, ps.lifetime[i]);
        const ParticleDraws3 draws(ps.randomSeed[i], kRandomOffset);
        // Both integrals run over normalised age, so velocity scales with T and displacement with
        // T squared. A constant force of 2 with T = 4 and t = 0.5 gives a velocity change of 1 * 4
        // = 4 and a displacement of 0.25 * 16 = 4, the same as half of 2 times 2 seconds squared.
        Vector3f displacement = integrals.DoubleIntegral(t, draws.r) * (T * T);
        Vector3f velocityChange = integrals.Integral(t, draws.r) * T;
        if (transform)
        {
            displacement = m.MultiplyVector3(displacement);
            velocityChange = m.MultiplyVector3(velocityChange);
        }
        ps.position[i] = ps.position[i] + displacement;
        ps.velocity[i] = ps.velocity[i] + velocityChange;
    }
}

void ForceModule::ComputeBoundsGrowth(MinMaxAABB& out, const Matrix4x4f& emitterMatrix, float T) const
{
    float lo[3], hi[3];
    x.GetDoubleIntegralRange(lo[0], hi[0]);
    y.GetDoubleIntegralRange(lo[1], hi[1]);
    z.GetDoubleIntegralRange(lo[2], hi[2]);
    const float T2 = T * T;
    out = MinMaxAABB(Vector3f(lo[0], lo[1], lo[2]) * T2, Vector3f(hi[0], hi[1], hi[2]) * T2);
    if (inWorldSpace)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(emitterMatrix, inverse);
        // A box of displacements turns with the emitter but does not move with it.
        inverse.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        out = TransformParticleBox(out, inverse);
    }
}

// ---- Wind ----

void ExternalForcesModule::CollectWindZones(const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    float time = 0.0f;
    if (const TimeManager* manager = GetTimeManagerPtr())
        time = (float)(manager->GetCurrentTime() + manager->GetLevelLoadTimeOffset());
    CollectWindZones(state, GetActiveWindZones(), time);
}

void ExternalForcesModule::CollectWindZones(ParticleSystemState& state, const WindZoneList& zones, float time)
{
    state.windZones.clear();
    // The list is a ring closed by its head, so the loop ends on reaching the head again. A null
    // next means the ring was not set up, and following it would crash.
    if (zones.head.next == nullptr)
        return;
    for (const WindZoneListNode* node = zones.head.next; node != &zones.head; node = node->next)
    {
        WindZone& zone = *node->owner;
        ParticleWindZoneRecord record;
        // A zone without a transform keeps these values: at the origin, blowing along +Z.
        record.position = Vector3f(0.0f, 0.0f, 0.0f);
        record.direction = Vector3f(0.0f, 0.0f, 1.0f);
        GameObject* go = zone.GetGameObjectPtr();
        if (Transform* transform = go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr)
        {
            const Matrix4x4f m = transform->GetLocalToWorldMatrix();
            record.position = transform->GetPosition();
            record.direction = m.GetAxisZ();
        }
        record.mode = zone.GetMode();
        record.radius = zone.GetRadius();
        // Three cosines of different speeds make an uneven pulse around the main strength. At time
        // 0 all are 1, so main 2 with magnitude 0.5 gives (1 + 0.4995) * 2 = 2.999. All particles
        // share this value.
        const float w = zone.GetWindPulseFrequency() * time * 3.1415927f;
        record.strength = (1.0f + zone.GetWindPulseMagnitude() * 0.333f * (std::cos(w) + std::cos(0.375f * w) + std::cos(0.05f * w))) *
                          zone.GetWindMain();
        state.windZones.push_back(record);
    }
}

void ExternalForcesModule::ReleaseWindZones(ParticleSystemState& state)
{
    state.windZones.clear();
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t first, size_t end, float dt) const
{
    // The records are in world space; particles that move with the emitter need them in its local
    // space.
    const bool local = ro.moveWithTransform;
    for (const ParticleWindZoneRecord& record : state.windZones)
    {
        const float f = record.strength * multiplier;
        if (record.mode == kWindZoneDirectional)
        {
            const Vector3f dir = local ? state.worldToLocal.MultiplyVector3(record.direction) : record.direction;
            const Vector3f dv = dir * (f * dt);
            for (size_t i = first; i < end; ++i)
                ps.velocity[i] = ps.velocity[i] + dv;
        }
        else if (record.mode == kWindZoneSpherical)
        {
            // A sphere of no size holds no particle (a negative radius made every u 0: full push).
            if (!(record.radius > 0.0f))
                continue;
            const Vector3f c = local ? state.worldToLocal.MultiplyPoint3(record.position) : record.position;
            // Skips the particle loop when the zone misses the system's bounds. minMaxAABB has to
            // be in the particles' space and enclose them, or particles inside the zone would get
            // no wind.
            const AABB box(state.minMaxAABB.GetCenter(), state.minMaxAABB.GetExtent());
            if (!IntersectAABBSphere(box, Sphere(c, record.radius)))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                const Vector3f d = c - ps.position[i];
                const float l = Magnitude(d);
                const Vector3f n = l > 1e-5f ? d / l : Vector3f(0.0f, 0.0f, 0.0f);
                float u = l / record.radius;
                // Strength falls off as 1 - u * u: at half the radius 0.75 is left. From the
                // radius outwards u is 1 and the push is 0, so no separate distance test is
                // needed.
                u = !(u > 0.0f) ? 0.0f : (u > 1.0f ? 1.0f : u);
                ps.velocity[i] = ps.velocity[i] + n * (f * (1.0f - u * u) * dt);
            }
        }
    }
}
