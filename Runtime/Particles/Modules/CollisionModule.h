#pragma once
// The stored fields and validation of the collision module; the collision response comes with
// the module behaviour.
#include <cstdint>

#include "Runtime/Math/BitField.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ModuleRecordClamps.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class Transform;

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    CollisionModule() : ParticleSystemModule(false) {}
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

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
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
};
