// The legacy particle animator's pass over a full emitter (16,250 particles, lifetimes too long to
// end, colour fade, damping, force, random force, rotation axis and size growth all on) against a
// plain C++ loop doing the same arithmetic over a copy of the same array with its own generator,
// taken in turns a frame of 1/60 s at a time. Goal: within 1.3x. Both sides' particles are compared
// afterwards and must be equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

// Runs the engine's animator and PlainAnimator over two identically filled arrays, timing each
// separately within the same iteration. The settings go into the animator first and are read back
// for the plain loop, and both generators are seeded before the first frame. The plain loop has to
// keep its order of arithmetic and random draws, because the final check compares the particles
// byte by byte. The particle classes have to be started before the game object is created.
void StartParticleClasses();

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

void FillParticles(ParticleArray& particles)
{
    particles.clear();
    for (int i = 0; i < kMaxLegacyParticles; ++i)
    {
        // Starts from an empty value, so that fields not set below also match between the two
        // arrays.
        EmitterParticle p = {};
        // A grid 100 particles wide with a spacing of 0.1: particle 250 lands at (5.0, 0.2, 0).
        p.position = Vector3f((float)(i % 100) * 0.1f, (float)(i / 100) * 0.1f, 0.0f);
        p.velocity = Vector3f(0.0f, 1.0f, 0.5f);
        p.size = 0.2f;
        p.angularVelocity = 0.5f;
        // Long enough for every frame the benchmark runs.
        p.startEnergy = 1.0e6f;
        p.energy = 1.0e6f - (float)i;
        p.color = ColorRGBA32(255, 255, 255, 255);
        particles.push_back(p);
    }
}

// Blends in 1/256 steps and rounds down. Weight 0 gives a exactly, but the highest weight used
// here, 255, stops just short of b: from 0 to 255 it gives 65025 >> 8 = 254.
uint8_t LerpByte(uint8_t a, uint8_t b, int32_t weight) { return (uint8_t)(((int32_t)a * (256 - weight) + (int32_t)b * weight) >> 8); }

// The same per-particle arithmetic written out plainly, with the settings as locals.
struct PlainAnimator
{
    Vector3f force, rndForce, axis;
    float damping, sizeGrow;
    ColorRGBA32 keys[5]; // from death to birth
    Xorshift128 random;

    void Pass(ParticleArray& particles, MinMaxAABB& box, float dt)
    {
        const Vector3f forceStep = force * dt, rndStep = rndForce * dt, axisStep = axis * dt;
        // Powers of dt turn per-second rates into per-frame factors: damping 0.9 becomes about
        // 0.99824 at 1/60 s, which multiplies back to 0.9 over 60 frames. They are the same for
        // all particles, so they are computed once per pass.
        const float dampingFactor = std::pow(damping, dt), growFactor = std::pow(sizeGrow + 1.0f, dt);
        size_t i = 0;
        while (i < particles.size())
        {
            EmitterParticle& p = particles[i];
            p.energy -= dt;
            if (p.energy <= 0.0f)
            {
                // The index stays where it is, so the particle that now occupies this slot is
                // processed too.
                RemoveEmitterParticle(particles, i);
                continue;
            }
            // Kept just below 4 so that keys[k + 1] stays inside the five keys: a full-energy
            // particle gives 3.99999, hence k = 3 and w = 255.
            float life = std::min(4.0f - 0.00001f, p.energy * 4.0f / p.startEnergy);
            // A negative startEnergy would make life negative and index before the first key.
            if (!(life >= 0.0f))
                life = 0.0f;
            const int32_t k = (int32_t)life;
            const int32_t w = (int32_t)((life - (float)k) * 255.0f + 0.5f);
            const ColorRGBA32 &a = keys[k], &b = keys[k + 1];
            p.color = ColorRGBA32(LerpByte(a.r, b.r, w), LerpByte(a.g, b.g, w), LerpByte(a.b, b.b, w), LerpByte(a.a, b.a, w));
            p.velocity = p.velocity * dampingFactor + forceStep;
            // Drawn in the order z, y, x. Separate declarators are evaluated left to right, so the
            // order is fixed; changing it would hand the axes different numbers.
            const float tz = random.DrawFloat(), ty = random.DrawFloat(), tx = random.DrawFloat();
            // Maps a draw from 0 to 1 onto +rndStep to -rndStep: 0.25 gives 0.75 - 0.25 = half of
            // rndStep.
            p.velocity.x += (1.0f - tx) * rndStep.x + tx * -rndStep.x;
            p.velocity.y += (1.0f - ty) * rndStep.y + ty * -rndStep.y;
            p.velocity.z += (1.0f - tz) * rndStep.z + tz * -rndStep.z;
            // Uses the velocity with damping and both forces already applied, and the position
            // step below then uses the rotated result.
            p.velocity += Cross(axisStep, p.velocity);
            p.position += p.velocity * dt;
            p.size *= growFactor;
            box.Encapsulate(p.position);
            p.rotation += p.angularVelocity * dt;
            ++i;
        }
    }
};

void BM_LegacyAnimatorPass(benchmark::State& state)
{
    StartParticleClasses();
    GameObject* go = CreateGameObject("Animated", "Transform", "ParticleAnimator", nullptr);
    ParticleAnimator& animator = *go->QueryComponent<ParticleAnimator>();
    animator.SetForce(Vector3f(0.0f, -9.81f, 0.0f));
    animator.SetRndForce(Vector3f(1.0f, 2.0f, 3.0f));
    animator.SetWorldRotationAxis(Vector3f(0.0f, 0.5f, 0.0f));
    animator.SetDamping(0.9f);
    animator.SetSizeGrow(0.1f);
    for (int i = 0; i < ParticleAnimator::kColorKeys; ++i)
        animator.SetColorKey(i, ColorRGBA32((uint8_t)(50 * i), 200, (uint8_t)(250 - 50 * i), (uint8_t)(10 + 60 * i)));

    PlainAnimator plain;
    plain.force = animator.GetForce();
    plain.rndForce = animator.GetRndForce();
    plain.axis = animator.GetWorldRotationAxis();
    plain.damping = animator.GetDamping();
    plain.sizeGrow = animator.GetSizeGrow();
    // The animator's keys are copied in reverse, so its key 4 becomes keys[0], the colour at
    // death, and its key 0 the colour at birth.
    for (int i = 0; i < 5; ++i)
        plain.keys[i] = animator.GetColorKey(4 - i);
    // The animator's generator is static, so draws from an earlier run of this function would
    // otherwise carry over and break the match with the plain one.
    ParticleAnimator::ReseedRandom();
    plain.random.Seed(2);

    ParticleArray engineParticles(kMemParticles), plainParticles(kMemParticles);
    FillParticles(engineParticles);
    FillParticles(plainParticles);
    ParticleEmitterInfo info;
    // The plain loop converts nothing between spaces, so the engine side is set to world space as
    // well.
    info.useWorldSpace = true;
    MinMaxAABB plainBox;
    double engineSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        // Both sides run inside every iteration, so changes in machine speed affect them alike.
        // The benchmark's own time covers the two together; the counters below tell them apart.
        auto t0 = std::chrono::steady_clock::now();
        info.aabb.Init();
        animator.UpdateParticles(engineParticles, info, kFrame);
        auto t1 = std::chrono::steady_clock::now();
        plainBox.Init();
        plain.Pass(plainParticles, plainBox, kFrame);
        auto t2 = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(engineParticles.data());
        benchmark::DoNotOptimize(plainParticles.data());
    }
    // The sizes are compared first, so memcmp runs only when both arrays hold the same number of
    // particles. A difference in a single bit counts as a mismatch.
    const bool same = engineParticles.size() == plainParticles.size() &&
                      std::memcmp(engineParticles.data(), plainParticles.data(), engineParticles.size() * sizeof(EmitterParticle)) == 0;
    if (!same)
        state.SkipWithError("the animator and the plain loop disagree");
    const double n = (double)state.iterations();
    state.counters["engine_us"] = engineSeconds / n * 1e6;
    state.counters["plain_us"] = plainSeconds / n * 1e6;
    state.counters["time_ratio"] = plainSeconds > 0.0 ? engineSeconds / plainSeconds : 0.0;
    DestroyObjectHighLevel(go);
}
BENCHMARK(BM_LegacyAnimatorPass)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
