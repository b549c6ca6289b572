// A 32 x 32 interactive cloth (1024 vertices, 0.1 apart) falling freely: 200 frames of the engine's
// fixed step (the cloth's FixedUpdate, the physics step that fills its receive buffers) and the
// cloth renderer's upload of the new results, against the same grid as a bare btSoftBody in a
// soft-rigid world stepped by the same 0.02 s with the same links and solver iterations.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Points per side, not cells: the grid has 32 * 32 = 1024 points but 31 * 31 = 961 cells, so 1922
// triangles. Both benchmarks build from this value and stay comparable when it changes, but their
// names spell out 32x32 and have to be changed by hand.
const int kSide = 32;
const float kSpacing = 0.1f;
const int kFrames = 200;

// Makes an object through T's own Factory and gives it an instance ID. The static_cast is
// unchecked and relies on that Factory returning a T.
template<class T>
T* NewClothObject()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// A non-null dynamics scene is taken as the sign that the engine is up, so a second call returns
// at once and does not register a second pair of managers.
void StartClothEngine()
{
    if (GetDynamicsScene() != nullptr)
        return;
    ExecuteInitializations();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    TimeManager* time = NewClothObject<TimeManager>();
    time->Reset();
    time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    PhysicsManager* physics = NewClothObject<PhysicsManager>();
    physics->Reset();
    // The physics manager goes into the context before its PostLoad, and after the time manager,
    // so a lookup of either manager during that PostLoad finds it.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->PostLoad(kPostLoadDefault);
}

// Without a graphics device (no window here) the uploads go to the null device's buffers, which
// take the bytes as a real one does and draw nothing.
void EnsureClothDevice()
{
    if (!IsGfxDevice())
        SetGfxDevice(KAVRA_NEW(GfxNullDevice, kMemGfxDevice)());
}

// Appends two triangles per cell, with point (x, z) numbered z * kSide + x; callers must lay out
// their points in that order. The cell at (0, 0) has a = 0, b = 1, c = 32, d = 33 and gives 0, 32,
// 1 and 1, 32, 33. Both wind so that their normal points along +y, matching the normals in
// MakeGridMesh.
void GridTriangles(std::vector<uint32_t>& indices)
{
    for (int z = 0; z + 1 < kSide; ++z)
        for (int x = 0; x + 1 < kSide; ++x)
        {
            const uint32_t a = z * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d})
                indices.push_back(i);
        }
}

Mesh* MakeGridMesh()
{
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
        {
            vertices.emplace_back(x * kSpacing, 10.0f, z * kSpacing);
            normals.emplace_back(0.0f, 1.0f, 0.0f);
            // Dividing by kSide - 1 makes the last row and column land exactly on 1; the cast
            // keeps the division from truncating to 0.
            uv.emplace_back((float)x / (kSide - 1), (float)z / (kSide - 1));
        }
    std::vector<uint32_t> indices;
    GridTriangles(indices);
    Mesh* mesh = NewClothObject<Mesh>();
    mesh->SetVertices(vertices.data(), (uint32_t)vertices.size());
    mesh->SetNormals(normals.data(), (uint32_t)normals.size());
    mesh->SetUv(0, uv.data(), (uint32_t)uv.size());
    mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles);
    return mesh;
}

// One mesh serves all iterations, while the cloth object is built and destroyed with the clock
// paused, so each iteration starts from the same flat grid. The reported time covers 200 frames.
void BM_EngineClothStepAndUpload_32x32(benchmark::State& state)
{
    StartClothEngine();
    EnsureClothDevice();
    Mesh* mesh = MakeGridMesh();
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelNormal, kVertexTargetNormal);
    bindings.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    int64_t uploads = 0;
    bool deviceBuffer = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* go = CreateGameObjectWithHideFlags("Cloth", true, 0, "Transform", nullptr);
        InteractiveCloth* cloth = AddComponent<InteractiveCloth>(*go);
        cloth->SetMesh(PPtr<Mesh>(mesh));
        ClothRenderer* renderer = AddComponent<ClothRenderer>(*go);
        deviceBuffer = renderer->GetVertexBuffer() != nullptr;
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            cloth->FixedUpdate();
            GetPlayerLoopHooks().physicsFixedUpdate();
            // Read after the physics step and before Render, so it shows whether there are
            // vertices for this frame's upload.
            if (cloth->GetKitVertexCounter() != 0)
                ++uploads;
            renderer->Render(0, bindings);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(cloth->GetRenderVertices()[0].y);
        DestroyObjectHighLevel(go, true);
        state.ResumeTiming();
    }
    // Released only after the loop, when each cloth that pointed at it has been destroyed.
    DestroyObjectHighLevel(mesh);
    // 1 when the renderer had a device buffer to upload into (the benchmark's device).
    state.counters["device_buffer"] = deviceBuffer ? 1.0 : 0.0;
    // With 10 iterations the divisor is 10 * 200 = 2000, so 1.0 means that the vertex counter was
    // non-zero in every frame.
    state.counters["uploads_per_frame"] = (double)uploads / (double)(state.iterations() * kFrames);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_EngineClothStepAndUpload_32x32)->Unit(benchmark::kMillisecond)->Iterations(10);

// Points and masses are computed once outside the loop; the world and body are rebuilt with the
// clock paused, so no iteration inherits motion from the one before.
void BM_BareSoftBodyStep_32x32(benchmark::State& state)
{
    std::vector<btVector3> points;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
            points.emplace_back(x * kSpacing, 10.0f, z * kSpacing);
    std::vector<uint32_t> indices;
    GridTriangles(indices);
    // Density 1: a point weighs a third of the area of its triangles.
    std::vector<btScalar> masses(points.size(), 0.0f);
    // The area of one triangle is 0.5 * 0.1 * 0.1 = 0.005, a third of it about 0.00167. Point 0
    // touches one triangle and gets that much; an inner point touches six and gets 0.01. No point
    // is left at zero, which Bullet would treat as fixed in place.
    const btScalar third = 0.5f * kSpacing * kSpacing / 3.0f;
    for (uint32_t index : indices)
        masses[index] += third;
    for (auto _ : state)
    {
        state.PauseTiming();
        btSoftBodyRigidBodyCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        // Gravity is added by hand in the frame loop, so the world's own, non-zero by default, is
        // cleared to keep it from being applied twice.
        world.getWorldInfo().m_gravity.setValue(0, 0, 0);
        world.getWorldInfo().m_sparsesdf.Initialize();
        // Declared after the world, so it is destroyed first, while the world info it points to
        // still exists.
        std::unique_ptr<btSoftBody> body(
            new btSoftBody(&world.getWorldInfo(), (int)points.size(), points.data(), masses.data()));
        // Neighbouring triangles share edges, and appendLink does not look for duplicates by
        // default. Storing the smaller index first makes (32, 1) and (1, 32) the same entry, so
        // the diagonal becomes one link instead of two.
        std::set<std::pair<uint32_t, uint32_t>> edges;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            body->appendFace((int)indices[i], (int)indices[i + 1], (int)indices[i + 2]);
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t a = indices[i + k], b = indices[i + (k + 1) % 3];
                edges.insert({std::min(a, b), std::max(a, b)});
            }
        }
        for (const auto& edge : edges)
            body->appendLink((int)edge.first, (int)edge.second);
        body->m_cfg.piterations = 5;
        body->getCollisionShape()->setMargin(0.2f);
        world.addSoftBody(body.get());
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            // One step of gravity as a velocity change: -9.81 * 0.02 = -0.1962 on y.
            body->addVelocity(btVector3(0.0f, -9.81f * 0.02f, 0.0f));
            // Zero substeps makes Bullet take exactly one step of the given 0.02 s, without
            // accumulating or interpolating time.
            world.stepSimulation(0.02f, 0, 0.02f);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(body->m_nodes[0].m_x.y());
        world.removeSoftBody(body.get());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_BareSoftBodyStep_32x32)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
