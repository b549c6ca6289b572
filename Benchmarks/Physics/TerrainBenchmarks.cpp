// 10,000 rays cast down onto a 513 x 513 terrain (1000 x 600 x 1000, rolling hills): through the
// engine's world raycast onto a terrain collider over the terrain data's height field, against the
// same rays through Bullet's rayTest in a bare collision world holding a btHeightfieldTerrainShape
// of the same samples and scales, and the ratio from runs taken in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include "Runtime/Math/Ray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kTerrainRays = 10000;
// 513 samples a side make 512 cells, each 1000 / 512 = 1.953125 wide.
constexpr int kSamples = 513;
constexpr float kSize = 1000.0f;
constexpr float kTop = 600.0f;

float Hill(int x, int z)
{
    // Stays within 0.25 and 0.75 of the full height, so the ground lies between 150 and 450.
    return 0.5f + 0.25f * std::sin((float)x * 0.031f) * std::cos((float)z * 0.027f);
}

// Spread over the whole terrain, slightly slanted so that rays cross cells.
void RayAt(int i, Vector3f& from, Vector3f& to)
{
    // Ray 250 is column 50 of row 2: u = 0.503, v = 0.024. The small offsets keep the first rays
    // off the terrain's edge, and the 0.98 below keeps the slanted ends of the last ones inside
    // it.
    const float u = (float)(i % 100) / 100.0f + 0.003f, v = (float)(i / 100) / 100.0f + 0.004f;
    from = Vector3f(u * kSize * 0.98f, 700.0f, v * kSize * 0.98f);
    // From 700, above the highest hill, to -10, below the terrain's base, so each ray has to pass
    // through the surface.
    to = Vector3f(from.x + 5.0f, -10.0f, from.z + 3.0f);
}

// Source of the heights for both sides: the engine's collider refers to it and the bare world
// copies its samples. EnsureEngineTerrain has to run before either is used.
TerrainData* s_Terrain = nullptr;

void EnsureEngineTerrain()
{
    if (s_Terrain != nullptr)
        return;
    s_Terrain = static_cast<TerrainData*>(Object::AllocateAndAssignInstanceID(
        TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    Heightmap& heightmap = s_Terrain->GetHeightmap();
    heightmap.SetResolution(kSamples);
    heightmap.SetSize(Vector3f(kSize, kTop, kSize));
    // Fractions of the full height, with X running fastest: sample (x, z) is at z * 513 + x.
    std::vector<float> heights((size_t)kSamples * kSamples);
    for (int z = 0; z < kSamples; ++z)
        for (int x = 0; x < kSamples; ++x)
            heights[(size_t)z * kSamples + x] = Hill(x, z);
    heightmap.SetHeights(0, 0, kSamples, kSamples, heights.data(), false);
    GameObject* ground = CreateGameObjectWithHideFlags("Terrain", true, 0, "Transform", nullptr);
    // The collider is given the terrain data by instance ID. The object is not moved after it is
    // made; the bare world places its shape to match a terrain with its corner at the origin.
    AddComponent<TerrainCollider>(*ground)->SetTerrainData(TerrainDataReference(s_Terrain->GetInstanceID()));
}

struct TerrainRayRun
{
    double seconds = 0.0;
    // A double, because 10,000 heights of about 300 add up to some 3 million, where a float moves
    // in steps of 0.25.
    double heightSum = 0.0;
    int hits = 0;
};

TerrainRayRun RunEngineTerrainRays()
{
    PhysicsManager& physics = GetPhysicsManager();
    TerrainRayRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTerrainRays; ++i)
    {
        Vector3f from, to;
        RayAt(i, from, to);
        const Vector3f delta = to - from;
        const float length = Magnitude(delta);
        Ray ray;
        ray.m_Origin = from;
        // The engine takes a unit direction and a length (about 710.02 here), where Bullet takes
        // two end points. This conversion is inside the timed loop and counts as the engine's
        // cost.
        ray.m_Direction = delta / length;
        RaycastHit hit;
        // The mask has every bit set. The boxes that other benchmarks leave in the engine's scene
        // lie near y = 0, under the lowest ground, so the terrain is met first.
        if (physics.Raycast(ray, length, hit, 0xFFFFFFFFu))
        {
            run.heightSum += hit.point.y;
            ++run.hits;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The same samples in a bare collision world (Bullet's width runs along X).
struct BareTerrainWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Bullet's shape reads this array in place and makes no copy, so it must outlive the shape;
    // declared earlier, it is destroyed later.
    std::vector<short> heights;
    std::unique_ptr<btHeightfieldTerrainShape> shape;
    btCollisionObject object;

    BareTerrainWorld() : heights((size_t)kSamples * kSamples)
    {
        const dynamic_array<int16_t>& stored = s_Terrain->GetHeightmap().GetRawHeights();
        // Start at the opposite extremes so that the first sample replaces both.
        short lo = 32767, hi = -32768;
        for (int x = 0; x < kSamples; ++x)
            for (int z = 0; z < kSamples; ++z)
            {
                const short h = stored[(size_t)x * kSamples + z];
                // Swaps the axes: the engine's samples run fastest along Z, Bullet's along X.
                // Sample x = 2, z = 5 moves from index 1031 to 2567.
                heights[(size_t)z * kSamples + x] = h;
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        // World height of one raw step: a raw 32766 is the full 600, and 16383 is 300.
        const float scale = kTop / 32766.0f;
        // The 1 makes Y the up axis, and the last argument chooses which diagonal splits each cell
        // into triangles.
        shape.reset(new btHeightfieldTerrainShape(kSamples, kSamples, heights.data(), scale, lo * scale, hi * scale, 1, true));
        const float spacing = kSize / (float)(kSamples - 1);
        // Only X and Z are stretched to the cell width; the heights already carry their scale.
        shape->setLocalScaling(btVector3(spacing, 1.0f, spacing));
        object.setCollisionShape(shape.get());
        // Bullet centres a heightfield on the middle of its width, length and height range. Moving
        // it by half the size and by the mid height, about 300 for ground from 150 to 450, lines
        // it up with the engine's terrain.
        object.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                             btVector3(kSize * 0.5f, 0.5f * (lo + hi) * scale, kSize * 0.5f)));
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
};

TerrainRayRun RunBareTerrainRays()
{
    // The first call copies the samples and builds the shape before the clock starts; it needs the
    // engine's terrain to be there already.
    static BareTerrainWorld* bare = new BareTerrainWorld();
    TerrainRayRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTerrainRays; ++i)
    {
        Vector3f f, t;
        RayAt(i, f, t);
        const btVector3 from(f.x, f.y, f.z), to(t.x, t.y, t.z);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        bare->world.rayTest(from, to, callback);
        if (callback.hasHit())
        {
            run.heightSum += callback.m_hitPointWorld.y();
            ++run.hits;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

void Report(benchmark::State& state, const TerrainRayRun& run)
{
    state.counters["hits"] = run.hits;
    // The mean surface height at the hits, comparable between the two sides; 0 when nothing was
    // hit, which avoids dividing by zero.
    state.counters["mean_height"] = run.hits > 0 ? run.heightSum / run.hits : 0.0;
    state.SetItemsProcessed(state.iterations() * kTerrainRays);
}

void BM_TerrainColliderRaycast_10000Rays(benchmark::State& state)
{
    EnsureEngineTerrain();
    TerrainRayRun run = RunEngineTerrainRays();
    for (auto _ : state)
    {
        run = RunEngineTerrainRays();
        // Manual time: the benchmark counts the span the run measured for itself, around its ray
        // loop.
        state.SetIterationTime(run.seconds);
    }
    Report(state, run);
}
BENCHMARK(BM_TerrainColliderRaycast_10000Rays)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BareBulletHeightfieldRayTest_10000Rays(benchmark::State& state)
{
    EnsureEngineTerrain();
    TerrainRayRun run = RunBareTerrainRays();
    for (auto _ : state)
    {
        run = RunBareTerrainRays();
        state.SetIterationTime(run.seconds);
    }
    Report(state, run);
}
BENCHMARK(BM_BareBulletHeightfieldRayTest_10000Rays)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The median of the ratios of engine and bare runs taken in turn, so that both see the same load.
void BM_TerrainRaycastOverBareBullet_10000Rays(benchmark::State& state)
{
    EnsureEngineTerrain();
    // One untimed run of each side, so that first-call work, such as building the bare world,
    // stays out of the ratios.
    RunEngineTerrainRays();
    RunBareTerrainRays();
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const TerrainRayRun engine = RunEngineTerrainRays();
        const TerrainRayRun bare = RunBareTerrainRays();
        ratios.push_back(engine.seconds / bare.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    // 31 pairs put the median at index 15, where a few disturbed runs at either end have little
    // effect.
    state.counters["engine_over_bullet"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_TerrainRaycastOverBareBullet_10000Rays)->Unit(benchmark::kMillisecond)->Iterations(31);
} // namespace
