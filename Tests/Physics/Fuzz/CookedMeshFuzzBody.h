#pragma once
// Arbitrary bytes read as cooked mesh data through the physics module's CreateMeshFromStream, once
// as a convex mesh and once as a triangle mesh. A mesh the reader lets through then has to survive
// what the world does with it: it becomes the shape of a static actor that a sphere and a box fall
// onto (a convex mesh also falls itself, as a body), the world steps, and rays, overlaps and a
// capsule sweep are cast at it. Nothing may crash; no step may leave a non-finite pose; every
// mesh is released again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Physics/Fuzz/PhysicsFuzzBody.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

namespace CookedMeshFuzz
{
struct Outcome
{
    int convexMeshes = 0;
    int triangleMeshes = 0;
    // Static actors made with a created mesh as their shape.
    int shapes = 0;
    // Rays straight down onto the mesh that hit it.
    int rayHits = 0;
    bool finite = true;
    // Every mesh created was released again (no shape kept a reference to it).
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

inline NxActor* DynamicActor(NxScene& scene, const NxShapeDesc& shape, const NxVec3& position)
{
    NxBodyDesc body;
    NxActorDesc actor;
    actor.body = &body;
    actor.density = 1.0f;
    actor.shapes.push_back(&shape);
    actor.globalPose.t = position;
    return scene.createActor(actor);
}

// The mesh as a static shape at the origin (and, convex, as a falling body), stepped and queried.
inline void Exercise(NxScene& scene, bool convex, uintptr_t mesh, Outcome& outcome)
{
    NxShapeDesc meshShape;
    meshShape.type = convex ? NX_SHAPE_CONVEX : NX_SHAPE_MESH;
    if (convex)
        meshShape.convexMesh = reinterpret_cast<NxConvexMesh*>(mesh);
    else
        meshShape.triangleMesh = reinterpret_cast<NxTriangleMesh*>(mesh);
    NxActorDesc ground;
    ground.shapes.push_back(&meshShape);
    std::vector<NxActor*> actors;
    NxActor* groundActor = scene.createActor(ground);
    if (groundActor == nullptr)
        return;
    actors.push_back(groundActor);
    outcome.shapes++;

    NxShapeDesc sphere;
    sphere.type = NX_SHAPE_SPHERE;
    sphere.radius = 0.5f;
    NxShapeDesc box;
    box.type = NX_SHAPE_BOX;
    box.dimensions = NxVec3(0.5f, 0.25f, 0.5f);
    for (NxActor* falling : {DynamicActor(scene, sphere, NxVec3(0.1f, 2.0f, 0.2f)),
                             DynamicActor(scene, box, NxVec3(-0.3f, 3.0f, 0.0f)),
                             convex ? DynamicActor(scene, meshShape, NxVec3(0.0f, 5.0f, 0.3f)) : nullptr})
        if (falling != nullptr)
            actors.push_back(falling);

    for (int step = 0; step < 4; ++step)
        scene.simulate(0.02f);
    for (NxActor* actor : actors)
        outcome.finite &= actor->getGlobalPose().IsFinite() && Finite(actor->getLinearVelocity()) &&
                          Finite(actor->getAngularVelocity());

    NxShape& shape = *groundActor->getShapes()[0];
    for (float x : {-0.25f, 0.0f, 0.25f})
    {
        NxRay down;
        down.orig = NxVec3(x, 100.0f, 0.05f);
        down.dir = NxVec3(0.0f, -1.0f, 0.0f);
        NxRaycastHit hit;
        if (shape.raycast(down.orig, down.dir, 200.0f, hit))
            outcome.rayHits++;
        scene.raycastClosestShape(down, NX_ALL_SHAPES, hit);
        scene.raycastAnyShape(down, NX_STATIC_SHAPES);
    }
    const NxVec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const NxVec3& axis : axes)
    {
        NxRaycastHit hit;
        shape.raycast(NxVec3(-axis.x * 50.0f, -axis.y * 50.0f, -axis.z * 50.0f), axis, 100.0f, hit);
    }
    shape.checkOverlapSphere(NxVec3(0.0f, 0.0f, 0.0f), 1.0f);
    shape.checkOverlapCapsule(NxVec3(0.0f, -1.0f, 0.0f), NxVec3(0.0f, 1.0f, 0.0f), 0.5f);
    NxVec3 lo, hi;
    shape.getWorldBounds(lo, hi);
    std::vector<NxSweepQueryHit> hits;
    scene.linearCapsuleSweep(NxVec3(0.0f, 8.0f, 0.0f), NxVec3(0.0f, 9.0f, 0.0f), 0.3f, NxVec3(0.0f, -20.0f, 0.0f),
                             NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, 0xFFFFFFFFu, 8, hits);
    NxShape* found[8];
    scene.overlapAABBShapes(NxVec3(-2.0f, -2.0f, -2.0f), NxVec3(2.0f, 2.0f, 2.0f), NX_ALL_SHAPES, 8, found);

    for (NxActor* actor : actors)
        scene.releaseActor(*actor);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    PhysicsModuleInterface& physics = *GetPhysicsModuleInterface();
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    NxScene& scene = *GetDynamicsScene();
    const uint32_t convexBefore = sdk.getNbConvexMeshes(), triangleBefore = sdk.getNbTriangleMeshes();
    for (bool convex : {true, false})
    {
        // The reader gets the bytes as they are, over the caller's buffer.
        PhysicsMemoryStream stream(data, (uint32_t)size);
        const PhysicsModuleInterface::MeshKind kind =
            convex ? PhysicsModuleInterface::kConvexMesh : PhysicsModuleInterface::kTriangleMesh;
        const PhysicsModuleInterface::Handle mesh =
            physics.CreateMeshFromStream(kind, reinterpret_cast<PhysicsModuleInterface::Handle>(&stream));
        if (mesh == 0)
            continue;
        (convex ? outcome.convexMeshes : outcome.triangleMeshes)++;
        Exercise(scene, convex, mesh, outcome);
        if (convex)
            physics.ReleaseConvexMesh(mesh);
        else
            physics.ReleaseTriangleMesh(mesh);
    }
    outcome.released = sdk.getNbConvexMeshes() == convexBefore && sdk.getNbTriangleMeshes() == triangleBefore;
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace CookedMeshFuzz
