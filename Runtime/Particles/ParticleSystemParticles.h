#pragma once
// Particle storage: one array per attribute, all of the same length (the particle count). The
// optional arrays exist only while their flag is set. Kills copy the last particle over the dead
// one, so a kill costs one copy and the order of survivors changes.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3f.h"

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity; // before the collision response
    int32_t colliderInstanceID;
    int32_t bodyInstanceID; // the collider's rigidbody, else the collider
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "packed fields");

// The particle as scripts exchange it: 21 words.
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float rotationalSpeed;
    float size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ScriptParticle) == 84, "the scripts' particle record is 84 bytes");

struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

struct ParticleSystemParticles
{
    static constexpr int kMaxEmitAccumulators = 2;

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> rotationalSpeed;
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];
    dynamic_array<ParticleCollisionEvent> collisionEvents[2];
    int32_t currentCollisionEventList = 0;
    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool usesCollisionEvents = false;
    int32_t numEmitAccumulators = 0;

    size_t array_size() const { return position.size(); }

    // Every present array gets length n; new elements are undefined. Capacity grows to exactly n.
    void Resize(size_t n);
    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    // Arrays from the current count to n − 1 are zero-filled; a smaller n only lowers the count.
    void SetNumEmitAccumulators(int n);
    void SetUsesCollisionEvents(bool on);

    void CopyElement(size_t from, size_t to);
    void Swap(size_t a, size_t b);
    // Copies all of source to [at, at + source count); the caller has resized.
    void AppendFrom(const ParticleSystemParticles& source, size_t at, bool withAxes, bool withAccumulators);
    void AddParticle(const ScriptParticle& particle);
    // The caller has made sure that the axes and both accumulators exist.
    void CopyToScript(ScriptParticle* records, size_t n) const;
    void CopyFromScript(const ScriptParticle* records, size_t n);

    // Frees the owned arrays and views one caller-owned block of capacity particles (see
    // GetExternalStorageWords for its size). The arrays copy out if they must grow past it.
    void SetExternalStorage(void* block, size_t capacity);
    // Words of such a block for this storage's present arrays.
    size_t GetExternalStorageWords(size_t capacity) const;
};

// Kills particle index of a storage whose live count is count: copies the last live particle over it
// and decrements count. The arrays keep their length; the walking caller resizes at the end and
// looks at the same index again.
void KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
    size_t index, size_t& count);

// Moves the staged particles behind the live ones and empties the staging storage.
void MergeStagedParticles(ParticleSystemParticles& particles, ParticleSystemParticles& staging);
