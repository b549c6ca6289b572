#pragma once
// Arbitrary bytes read as a height-field description and its samples, handed to the physics
// module's CreateHeightField. A field the module lets through becomes the shape of a static actor
// (with scales, hole material and material bits from the input) that a sphere and a box fall onto;
// the world steps, rays, overlaps and a capsule sweep are cast at it, the field reloads from the
// same description, and everything is released. Nothing may crash; no step may leave a non-finite
// pose; every field is released again.
//
// Layout: rows, columns (16 bits each), sample stride, format, flags, bytes held back from the
// sample count (8 bits each), height, row and column scales (floats), hole material, material high
// bits (8 bits each); then the samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Physics/Fuzz/PhysicsFuzzBody.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

namespace HeightFieldFuzz
{
const size_t kHeaderSize = 22;

struct Header
{
    uint16_t rows = 0;
    uint16_t columns = 0;
    uint8_t stride = 4;
    uint8_t format = NX_HF_S16_TM;
    uint8_t flags = 0;
    uint8_t heldBack = 0;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint8_t holeMaterial = 1;
    uint8_t highBits = 0;
};

inline std::vector<uint8_t> Encode(const Header& header, const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> bytes(kHeaderSize);
    uint8_t* p = bytes.data();
    std::memcpy(p, &header.rows, 2);
    std::memcpy(p + 2, &header.columns, 2);
    p[4] = header.stride;
    p[5] = header.format;
    p[6] = header.flags;
    p[7] = header.heldBack;
    std::memcpy(p + 8, &header.heightScale, 4);
    std::memcpy(p + 12, &header.rowScale, 4);
    std::memcpy(p + 16, &header.columnScale, 4);
    p[20] = header.holeMaterial;
    p[21] = header.highBits;
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

struct Outcome
{
    int heightFields = 0;
    int shapes = 0;
    int rayHits = 0;
    int reloads = 0;
    bool finite = true;
    bool released = true;
};

inline void Initialize()
{
    PhysicsFuzz::Initialize();
}

inline bool Finite(const NxVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline NxActor* Falling(NxScene& scene, const NxShapeDesc& shape, const NxVec3& position)
{
    NxBodyDesc body;
    NxActorDesc actor;
    actor.body = &body;
    actor.density = 1.0f;
    actor.shapes.push_back(&shape);
    actor.globalPose.t = position;
    return scene.createActor(actor);
}

inline void Exercise(NxScene& scene, NxHeightField& field, const Header& header, const NxHeightFieldDesc& desc,
                     Outcome& outcome)
{
    NxShapeDesc shape;
    shape.type = NX_SHAPE_HEIGHTFIELD;
    shape.heightField = &field;
    shape.heightScale = header.heightScale;
    shape.rowScale = header.rowScale;
    shape.columnScale = header.columnScale;
    shape.holeMaterial = header.holeMaterial;
    shape.materialIndexHighBits = header.highBits;
    shape.meshFlags = NX_MESH_SMOOTH_SPHERE_COLLISIONS;
    NxActorDesc ground;
    ground.shapes.push_back(&shape);
    NxActor* groundActor = scene.createActor(ground);
    if (groundActor == nullptr)
        return;
    outcome.shapes++;
    NxShape& kitShape = *groundActor->getShapes()[0];
    NxVec3 lo, hi;
    kitShape.getWorldBounds(lo, hi);
    const NxVec3 centre((lo.x + hi.x) * 0.5f, hi.y, (lo.z + hi.z) * 0.5f);
    std::vector<NxActor*> actors = {groundActor};
    NxShapeDesc sphere;
    sphere.type = NX_SHAPE_SPHERE;
    sphere.radius = 0.5f;
    NxShapeDesc box;
    box.type = NX_SHAPE_BOX;
    box.dimensions = NxVec3(0.5f, 0.25f, 0.5f);
    if (Finite(centre))
        for (NxActor* falling : {Falling(scene, sphere, NxVec3(centre.x, centre.y + 1.0f, centre.z)),
                                 Falling(scene, box, NxVec3(lo.x + 0.3f, centre.y + 2.0f, lo.z + 0.3f))})
            if (falling != nullptr)
                actors.push_back(falling);
    for (int step = 0; step < 4; ++step)
        scene.simulate(0.02f);
    for (NxActor* actor : actors)
        outcome.finite &= actor->getGlobalPose().IsFinite() && Finite(actor->getLinearVelocity()) &&
                          Finite(actor->getAngularVelocity());
    for (float t : {0.1f, 0.5f, 0.9f})
    {
        const NxVec3 origin(lo.x + (hi.x - lo.x) * t, hi.y + 10.0f, lo.z + (hi.z - lo.z) * (1.0f - t));
        NxRaycastHit hit;
        if (kitShape.raycast(origin, NxVec3(0.0f, -1.0f, 0.0f), 1e6f, hit))
            outcome.rayHits++;
        NxRay ray;
        ray.orig = origin;
        ray.dir = NxVec3(0.6f, -0.8f, 0.0f);
        scene.raycastClosestShape(ray, NX_ALL_SHAPES, hit);
    }
    kitShape.checkOverlapSphere(centre, 1.0f);
    kitShape.checkOverlapCapsule(lo, hi, 0.5f);
    std::vector<NxSweepQueryHit> hits;
    scene.linearCapsuleSweep(NxVec3(centre.x, centre.y + 8.0f, centre.z), NxVec3(centre.x, centre.y + 9.0f, centre.z),
                             0.3f, NxVec3(0.0f, -40.0f, 0.0f), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                             0xFFFFFFFFu, 8, hits);
    // A reload keeps the live shape on the samples it was made with.
    if (field.loadFromDesc(desc))
        outcome.reloads++;
    for (int step = 0; step < 2; ++step)
        scene.simulate(0.02f);
    for (NxActor* actor : actors)
        scene.releaseActor(*actor);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    if (size >= kHeaderSize)
    {
        Header header;
        std::memcpy(&header.rows, data, 2);
        std::memcpy(&header.columns, data + 2, 2);
        header.stride = data[4];
        header.format = data[5];
        header.flags = data[6];
        header.heldBack = data[7];
        std::memcpy(&header.heightScale, data + 8, 4);
        std::memcpy(&header.rowScale, data + 12, 4);
        std::memcpy(&header.columnScale, data + 16, 4);
        header.holeMaterial = data[20];
        header.highBits = data[21];
        // The samples in a block of their own, so that a read past them is caught.
        std::vector<uint8_t> samples(data + kHeaderSize, data + size);
        NxHeightFieldDesc desc;
        desc.nbRows = header.rows;
        desc.nbColumns = header.columns;
        desc.sampleStride = header.stride;
        desc.format = header.format;
        desc.flags = header.flags;
        desc.samples = samples.empty() ? nullptr : samples.data();
        desc.samplesByteSize = samples.size() > header.heldBack ? samples.size() - header.heldBack : 0;
        desc.convexEdgeThreshold = 4.0f;
        PhysicsModuleInterface& physics = *GetPhysicsModuleInterface();
        NxPhysicsSDK& sdk = *GetPhysicsSDK();
        const uint32_t before = sdk.getNbHeightFields();
        NxHeightField* field = reinterpret_cast<NxHeightField*>(physics.CreateHeightField(&desc));
        if (field != nullptr)
        {
            outcome.heightFields++;
            Exercise(*GetDynamicsScene(), *field, header, desc, outcome);
            physics.ReleaseHeightField(reinterpret_cast<PhysicsModuleInterface::Handle>(field));
        }
        outcome.released = sdk.getNbHeightFields() == before;
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace HeightFieldFuzz
