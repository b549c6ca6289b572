#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every legacy particle object
// it lists (ellipsoid and mesh emitters, animators, world colliders, renderers) through whichever
// reader the file asks for, then runs each on its own: the emitters emit, the animator ages a
// small array, the renderer rebuilds its tiles. Nothing may crash, hang or read outside a block,
// and what the classes promise after loading holds.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Support/FuzzSerializedObjects.h"

namespace LegacyParticlesFuzz
{
struct Outcome
{
    int emitters = 0;        // ellipsoid and mesh emitters read
    int emittersInRange = 0; // ... holding at most the particle limit after emitting
    int animators = 0;
    int animatorsInRange = 0; // ... whose damping is within 0..1
    int colliders = 0;
    int renderers = 0;
    int renderersInRange = 0; // ... whose tile list is empty or the grid's count
    float lastMaxEmission = 0.0f;
    float lastDamping = -1.0f;
    int32_t lastXTile = 0;
};

// A burst and two timed steps; a file read alone names no game object, so positions are the origin.
inline bool RunEmitter(ParticleEmitter& emitter)
{
    emitter.EmitParticles(40, 0.0f);
    emitter.TimedEmit(0.1f);
    emitter.TimedEmit(0.1f);
    return emitter.GetParticles().size() <= (size_t)kMaxLegacyParticles;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<EllipsoidParticleEmitter>(ClassID_EllipsoidParticleEmitter, "EllipsoidParticleEmitter",
        [&](EllipsoidParticleEmitter& emitter) {
            ++outcome.emitters;
            emitter.CheckConsistency();
            outcome.emittersInRange += RunEmitter(emitter) ? 1 : 0;
            outcome.lastMaxEmission = emitter.m_MaxEmission;
        });
    file.ReadEach<MeshParticleEmitter>(ClassID_MeshParticleEmitter, "MeshParticleEmitter",
        [&](MeshParticleEmitter& emitter) {
            ++outcome.emitters;
            emitter.CheckConsistency();
            // Its mesh reference names nothing live: particles start at the emitter.
            outcome.emittersInRange += RunEmitter(emitter) ? 1 : 0;
            outcome.lastMaxEmission = emitter.m_MaxEmission;
        });
    file.ReadEach<ParticleAnimator>(ClassID_ParticleAnimator, "ParticleAnimator", [&](ParticleAnimator& animator) {
        ++outcome.animators;
        animator.CheckConsistency();
        const float damping = animator.GetDamping();
        if (damping >= 0.0f && damping <= 1.0f)
            ++outcome.animatorsInRange;
        outcome.lastDamping = damping;
        ParticleArray particles(kMemParticles);
        for (int i = 0; i < 8; ++i)
        {
            EmitterParticle p = {};
            p.position = Vector3f((float)i, 0.0f, 0.0f);
            p.velocity = Vector3f(0.0f, 1.0f, 0.0f);
            p.size = 0.5f;
            p.energy = 0.05f * (float)(i + 1);
            p.startEnergy = 1.0f;
            p.color = ColorRGBA32(255, 255, 255, 255);
            particles.push_back(p);
        }
        ParticleEmitterInfo info;
        info.useWorldSpace = true;
        animator.UpdateAnimator(particles, info, 0.1f);
        animator.UpdateAnimator(particles, info, 0.1f);
    });
    file.ReadEach<WorldParticleCollider>(ClassID_WorldParticleCollider, "WorldParticleCollider",
        [&](WorldParticleCollider& collider) {
            ++outcome.colliders;
            collider.CheckConsistency();
        });
    file.ReadEach<ParticleRenderer>(ClassID_ParticleRenderer, "ParticleRenderer", [&](ParticleRenderer& renderer) {
        ++outcome.renderers;
        renderer.CheckConsistency();
        renderer.RebuildUVTiles();
        const int64_t grid = (int64_t)renderer.GetUVAnimationXTile() * renderer.GetUVAnimationYTile();
        const size_t tiles = renderer.GetUVTiles().size();
        if (tiles == 0 || (int64_t)tiles == grid)
            ++outcome.renderersInRange;
        outcome.lastXTile = renderer.GetUVAnimationXTile();
        renderer.SetRendererListMembership(false);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace LegacyParticlesFuzz
