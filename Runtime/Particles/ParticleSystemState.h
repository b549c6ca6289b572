#pragma once
// The settings a particle system is stored with, its run-time state, and the small records that
// carry emissions between systems and between threads.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

class ParticleSystem;
class WindZone;

struct ParticleSystemReadOnlyState
{
    float lengthInSec = 5.0f; // cycle length
    float startDelay = 0.0f;
    float speed = 1.0f; // playback speed
    uint32_t randomSeed = 0; // 0: a new automatic seed on every reseed
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true; // simulate in the emitter's space

    // lengthInSec into 0.1 .. 100000; startDelay and speed at least 0 (NaN becomes the bound).
    void Validate();
};

struct ParticleSystemEmissionState
{
    float m_ParticleSpacing = 0.0f; // 1 / the amount of the last counted step (1 below 0.0001)
    float m_ToEmitAccumulator = 0.0f; // fractional particles carried to the next step

    void Clear()
    {
        m_ParticleSpacing = 0.0f;
        m_ToEmitAccumulator = 0.0f;
    }
};

// What a parent's worker needs of one sub-emitter, copied before the update.
struct SubEmitterSnapshot
{
    int32_t emissionType = 0;
    MinMaxCurve rate;
    float time[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t count[4] = {0, 0, 0, 0};
    uint8_t burstCount = 0;
    // Birth sub-emitters only.
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float cycleLength = 0.0f; // the largest finite float when the sub-emitter loops
    ParticleSystem* system = nullptr;
    // The sub-emitter's particle cap, which bounds one count as its own emission is bounded.
    uint32_t maxCount = 0;
};

struct SubEmitterEmitRecord
{
    ParticleSystemEmissionState emissionState;
    Vector3f position; // world space
    Vector3f velocity; // velocity + animated velocity, world space
    int32_t kind;      // 0 birth, 1 collision, 2 death
    int32_t subEmitterIndex;
    int32_t numParticles;
    int32_t numRateParticles; // the rest are burst particles
    float deltaTime;
    float emissionTime; // in the sub-emitter's cycle
    float age;          // seconds waited since the record was made
};

// One active wind zone as the wind module reads it during the update (world space).
struct ParticleWindZoneRecord
{
    Vector3f position;
    Vector3f direction; // the zone's z axis
    int32_t mode;       // 0 directional, 1 sphere of influence
    float radius;
    float strength;
};

struct ProceduralEmissionRecord
{
    float emissionTime;
    float age;
    float toEmitAccumulator;
    float spacingTimesDeltaTime;
    int32_t numParticles;
    int32_t numRateParticles;
};

struct ParticleSystemState
{
    float accumulatedDt = 0.0f;
    float delayT = 0.0f;
    bool playing = false;
    bool needRestart = true;
    bool stopEmitting = false;
    int32_t rayBudget = 0;
    int32_t raycastCursor = 0;
    bool isSubEmitter = false;
    bool recordSubEmissions = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool culled = false;
    double cullTime = 0.0;
    int32_t numLoops = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
    Vector3f emitterScale{1.0f, 1.0f, 1.0f};
    MinMaxAABB minMaxAABB{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    float maxSize = 0.0f;
    float t = 0.0f;
    // Rebuilt before every update and freed after it. Not the per-thread temporary allocator:
    // the queue is filled on a worker and emptied on the main thread. The snapshots own curve
    // copies, hence plain vectors.
    std::vector<SubEmitterSnapshot> birthSubEmitters;
    std::vector<SubEmitterSnapshot> collisionSubEmitters;
    std::vector<SubEmitterSnapshot> deathSubEmitters;
    dynamic_array<ParticleWindZoneRecord> windZones;
    dynamic_array<Plane> collisionPlanes;
    dynamic_array<SubEmitterEmitRecord> subEmissions;
    // Records the queue takes this frame (reserved on the main thread, so a worker never grows it).
    size_t subEmissionCapacity = 0;
    dynamic_array<ProceduralEmissionRecord> proceduralEmissions;
    ParticleSystemEmissionState emissionState;

    ParticleSystemState()
    {
        localToWorld.SetIdentity();
        worldToLocal.SetIdentity();
    }
};
