#pragma once
// Particles colliding with up to six planes or with the physics world through batched ray casts:
// the stored fields, their validation, and the per-step collision and response.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/CollisionVoxelCache.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ModuleRecordClamps.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class Transform;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemParticles;

// One collision's contact, for the collision sub-emitters and the events.
struct ParticleCollisionContact
{
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};


class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    CollisionModule() : ParticleSystemModule(false) {}

    // Main thread, before the system's update when enabled: the frame's planes from the plane
    // transforms (their up axis and position), in simulation space. Transforms whose up axis has
    // collapsed (a zero scale) give no plane.
    void PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const;
    static void ReleasePlanes(ParticleSystemState& state);
    // One simulation step of particles [firstIndex, count), after integration; may kill.
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
        size_t firstIndex, float dt);

    CollisionVoxelCache& GetPlaneCache() { return m_PlaneCache; }
    const CollisionVoxelCache& GetPlaneCache() const { return m_PlaneCache; }
    static const char* GetTypeString() { return "CollisionModule"; }

    // dampen into 0..1, bounce into 0..2, energyLossOnCollision into 0..1, particleRadius at
    // least 0.01.
    void Validate()
    {
        ClampModuleValue(dampen, 0.0f, 1.0f);
        ClampModuleValue(bounce, 0.0f, 2.0f);
        ClampModuleValue(energyLossOnCollision, 0.0f, 1.0f);
        ClampModuleValueAtLeast(particleRadius, 0.01f);
    }

    // The stored quality and cell size are kept as read; these are what the update uses. A quality
    // outside 0..2 and a cell size of 0 or less (rays of no length or backwards, so every particle
    // fell through the floor) work as the defaults.
    int32_t GetUsedQuality() const { return quality >= 0 && quality <= 2 ? quality : 0; }
    float GetUsedVoxelSize() const { return voxelSize <= 0.0f ? 0.5f : voxelSize; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }

    int32_t type = 0; // 0 planes, 1 world
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    BitField collidesWith{0xFFFFFFFFu};
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    PPtr<Transform> planes[kMaxPlanes];

private:
    // Planes found by world rays (qualities 1 and 2); kept for the module's life.
    CollisionVoxelCache m_PlaneCache;
};
