#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every object of one class
// (LODGroup, SceneSettings, WindZone, OcclusionArea, OcclusionPortal, Projector or Halo) it lists through whichever
// reader the file asks for, runs its consistency check and load, and then works what cameras,
// culling and the wind's consumers ask of it. Nothing may crash, hang or read outside a block;
// non-finite values only give non-finite results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/Halo.h"
#include "Support/FuzzSerializedObjects.h"

namespace CullingComponentsFuzz
{
struct Outcome
{
    int objects = 0;
    double sum = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_LODGroup))
        LODGroup::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_SceneSettings))
        SceneSettings::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_WindZone))
        WindZone::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_OcclusionArea))
        OcclusionArea::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_OcclusionPortal))
        OcclusionPortal::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_Projector))
    {
        Projector::RegisterClass();
        Projector::InitializeClass();
    }
    if (!Object::IsClassRegistered(ClassID_Halo))
        Halo::RegisterClass();
    Object::BuildClassBitSets();
}

inline void Add(Outcome& outcome, float value)
{
    if (std::isfinite(value))
        outcome.sum += value;
}

inline void Exercise(LODGroup& group, Outcome& outcome)
{
    outcome.sum += group.GetLODCount();
    // A manager of its own: the group's record for a few cameras, then removed again.
    LODGroupManager manager;
    manager.AddLODGroup(group, group.GetLocalReferencePoint(), group.GetSize());
    uint8_t masks[2] = {};
    float fades[2] = {};
    const LODCameraInputs cameras[] = {
        {Vector3f(0, 0, 0), 60.0f, 5.0f, false},
        {Vector3f(1e30f, 0, -1e30f), 179.0f, 5.0f, false},
        {Vector3f(0, 1, 0), 60.0f, 0.5f, true},
    };
    for (const LODCameraInputs& camera : cameras)
    {
        manager.ComputeLODMasks(camera, masks, fades);
        outcome.sum += masks[1];
        Add(outcome, fades[1]);
    }
    manager.SetMaximumLODLevel(7);
    manager.SetLODBias(0.0f);
    manager.ComputeLODMasks(cameras[0], masks, fades);
    outcome.sum += masks[1];
    manager.RemoveLODGroup(group);
    group.ForceLOD(1);
    group.RecalculateBounds();
    Add(outcome, group.GetSize() + group.GetLocalReferencePoint().x);
}

inline void Exercise(WindZone& zone, Outcome& outcome)
{
    const AABB boxes[] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(10, -3, 7), Vector3f(0, 0, 0)),
                          AABB(Vector3f(1e30f, 0, 0), Vector3f(1e30f, 1, 1))};
    for (const AABB& box : boxes)
        for (float time : {0.0f, 12.5f, 1e9f})
        {
            const Vector4f force = zone.ComputeWindForce(box, time);
            Add(outcome, force.x + force.y + force.z + force.w);
        }
    zone.AddToManager();
    const Vector4f sum = ComputeWindForceAtBounds(GetActiveWindZones(), boxes[0], 3.0f);
    Add(outcome, sum.x + sum.w);
    zone.RemoveFromManager();
}

inline void Exercise(OcclusionArea& area, Outcome& outcome)
{
    Add(outcome, area.GetWorldCenter().x + area.GetWorldExtent().y);
    outcome.sum += area.GetIsViewVolume() ? 1 : 0;
}

inline void Exercise(OcclusionPortal& portal, Outcome& outcome)
{
    outcome.sum += portal.CalculatePortalEnabled() ? 1 : 0;
    portal.SetOpen(!portal.GetOpen());
    Add(outcome, portal.GetCenter().x + portal.GetSize().z);
    portal.Deactivate(0);
}

inline void Exercise(SceneSettings& settings, Outcome& outcome)
{
    outcome.sum += settings.GetOcclusionData() != nullptr ? 1 : 0;
    outcome.sum += (double)settings.GetPVSObjectsArray().size() + (double)settings.GetPVSPortalsArray().size();
}

inline void Exercise(Projector& projector, Outcome& outcome)
{
    Matrix4x4f texture, distance, clip, culling;
    projector.CalculateMatrices(texture, distance, clip, culling);
    for (int i = 0; i < 16; ++i)
        Add(outcome, texture[i] + distance[i] + clip[i] + culling[i]);
    outcome.sum += projector.GetRegistrationQueue();
    outcome.sum += projector.GetIgnoreLayers() & 1u;
    outcome.sum += projector.GetMaterial() != nullptr ? 1 : 0;
}

inline void Exercise(Halo& halo, Outcome& outcome)
{
    // The stored size and colour as a halo entry, at a few depths.
    HaloManager manager(kMemBaseObject, kCreateObjectDefault);
    const int32_t handle = manager.AddHalo();
    manager.UpdateHalo(handle, Vector3f(0, 0, 0), halo.GetColor(), halo.GetSize(), 1);
    const HaloEntry& entry = manager.GetHalos()[0];
    for (float z : {-1.0f, -10.0f, -1e30f})
        outcome.sum += HaloFadeFactor(z, entry.size) * (double)entry.color.r;
    manager.RemoveHalo(handle);
    outcome.sum += (double)manager.GetHalos().size();
}

template<class T>
inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<T>(T::GetClassIDStatic(), T::GetClassStringStatic(), [&](T& object) {
        ++outcome.objects;
        // Stored references name nothing that is loaded here.
        if constexpr (std::is_base_of_v<Component, T>)
            object.SetGameObjectInternal(nullptr);
        object.CheckConsistency();
        object.PostLoad(kPostLoadReadOnMainThread);
        Exercise(object, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace CullingComponentsFuzz
