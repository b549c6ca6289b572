#pragma once
// The records the older particle components share: the emitter owns the array and the info, its
// animator, world collider and renderer on the same game object read and change them in place.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector3f.h"

// No emitter holds more particles than this.
constexpr int32_t kMaxLegacyParticles = 16250;

// One particle; 48 bytes, aligned to 16 so the array's storage is.
struct alignas(16) EmitterParticle
{
    Vector3f position;        // world space, or the emitter's local space
    Vector3f velocity;        // units per second, in the position's space
    float size;               // edge length of the drawn quad
    float rotation;           // radians
    float angularVelocity;    // radians per second
    float energy;             // seconds left; dead at 0 or less
    float startEnergy;        // lifetime at birth
    ColorRGBA32 color;
};
static_assert(sizeof(EmitterParticle) == 48, "legacy particles are 48-byte records");

// Order carries no meaning: a particle is removed by moving the last one into its slot.
typedef dynamic_array<EmitterParticle> ParticleArray;

// Written by the emitter each update, read (and partly rewritten) by its companions.
struct ParticleEmitterInfo
{
    MinMaxAABB aabb;                     // around every particle position; empty when none
    float maxEmitterParticleSize = 0.0f; // the emitter's largest start size this update
    float maxParticleSize = 0.0f;        // the largest size a particle can reach
    float maxEnergy = 0.0f;              // the longest lifetime, 0 .. 1e20
    bool useWorldSpace = false;
    bool hadEverEmitted = false;         // since the emitter was last deactivated
    bool isEmitting = false;             // the emitter's emit flag this update
};

// Removes particle i by moving the last one into its slot.
inline void RemoveEmitterParticle(ParticleArray& particles, size_t i)
{
    particles[i] = particles.back();
    particles.pop_back();
}
