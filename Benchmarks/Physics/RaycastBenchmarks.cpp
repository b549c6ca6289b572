// 1,000 rays straight down onto a floor with a 10 x 10 grid of unit boxes on it: Physics.Raycast
// called from C# (one script call casts them all) against the same rays through Bullet's rayTest in
// a bare collision world holding the same boxes, and the ratio from runs taken in turn. Runs in the
// physics benchmark program, whose main starts the script runtime.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"

namespace
{
// As in PhysicsBenchScripts.cs (RayCaster).
constexpr int kRays = 1000;
// Row length of the ray grid: 1,000 rays make 31 full rows and a last one of 8. At 0.45 apart they
// reach 13.95 along X and Z, about as far as the boxes, whose last edge is at 14.
constexpr int kColumns = 32;
constexpr float kRaySpacing = 0.45f;
constexpr float kHeight = 10.0f;
constexpr float kMaxDistance = 100.0f;
constexpr int kGrid = 10;

// The top is at y = 0 and the floor runs from -8 to 22 along X and Z, so a ray that misses the
// boxes still lands on it.
const Vector3f kRayFloorPosition(7, -0.5f, 7);
const Vector3f kRayFloorSize(30, 1, 30);

Vector3f BoxPosition(int i)
{
    // Box 37 stands in column 7 of row 3, at (10.5, 0.5, 4.5). Half a unit up puts a unit box on
    // the floor with its top at y = 1, and the 1.5 step leaves gaps of 0.5 for rays to fall
    // through.
    return Vector3f((float)(i % kGrid) * 1.5f, 0.5f, (float)(i / kGrid) * 1.5f);
}

Vector3f RayOrigin(int i)
{
    // Ray 33 starts at (0.45, 10, 0.45) and meets the first box after 9 units; ray 2, at x = 0.9,
    // falls between two boxes and meets the floor after 10.
    return Vector3f((float)(i % kColumns) * kRaySpacing, kHeight, (float)(i / kColumns) * kRaySpacing);
}

GameObject* MakeStaticBox(const Vector3f& position, const Vector3f& size)
{
    GameObject* go = CreateGameObjectWithHideFlags("Box", true, 0, "Transform", nullptr);
    go->QueryComponent<Transform>()->SetPosition(position);
    AddComponent<BoxCollider>(*go)->SetSize(size);
    return go;
}

// The engine's scene, made once for the program.
void EnsureEngineScene()
{
    // Filled on the first call and kept: a second set of boxes in the same places would change
    // what the engine's rays have to test.
    static std::vector<GameObject*> s_Objects;
    if (!s_Objects.empty())
        return;
    s_Objects.push_back(MakeStaticBox(kRayFloorPosition, kRayFloorSize));
    for (int i = 0; i < kGrid * kGrid; ++i)
        s_Objects.push_back(MakeStaticBox(BoxPosition(i), Vector3f::one));
}

MonoMethod* CastRaysMethod()
{
    // Only a found method is kept; after a failed lookup the pointer is still null and the next
    // call searches again.
    static MonoMethod* s_Method = nullptr;
    if (s_Method != nullptr)
        return s_Method;
    dynamic_array<Object*> managers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_MonoManager, &managers, false);
    MonoClass* klass = managers.empty()
                           ? nullptr
                           : static_cast<MonoManager*>(managers[0])->FindClass("KavraPhysicsBench", "RayCaster");
    // The 1 is the parameter count Mono has to match along with the name.
    s_Method = klass != nullptr ? mono_class_get_method_from_name(klass, "CastRays", 1) : nullptr;
    return s_Method;
}

struct RayRun
{
    double seconds = 0.0;
    float distanceSum = 0.0f;
    int hits = 0;
};

bool RunScriptRays(RayRun& run)
{
    // Looked up before the clock starts, so the search is not in the measured time.
    MonoMethod* method = CastRaysMethod();
    if (method == nullptr)
        return false;
    int32_t hits = 0;
    // Mono takes a pointer to each argument's storage, so the script's hit count is written
    // straight into the local.
    void* args[] = {&hits};
    MonoObject* exception = nullptr;
    const auto start = std::chrono::steady_clock::now();
    // The null object calls a static method. An exception thrown by the script comes back through
    // the last argument and becomes a false return below.
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    // Set before the result is checked: a failed call changes the time but leaves the earlier sum
    // and hits in the run.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (exception != nullptr || result == nullptr)
        return false;
    // The return value comes back boxed; this cast holds only while CastRays returns a float.
    run.distanceSum = *static_cast<float*>(mono_object_unbox(result));
    run.hits = hits;
    return true;
}

// The same static boxes in a bare collision world.
struct BareRayWorld
{
    // The order of these members matters: they are constructed as declared, and the world is given
    // the addresses of the ones before it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // Bullet takes half extents: the 30 x 1 x 30 floor becomes 15, 0.5, 15.
    btBoxShape floorShape{btVector3(kRayFloorSize.x * 0.5f, kRayFloorSize.y * 0.5f, kRayFloorSize.z * 0.5f)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    // The world holds plain pointers to these, so each has its own allocation, which stays put
    // when the vector grows.
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BareRayWorld()
    {
        Add(floorShape, kRayFloorPosition);
        for (int i = 0; i < kGrid * kGrid; ++i)
            Add(boxShape, BoxPosition(i));
        world.updateAabbs();
    }
    void Add(btCollisionShape& shape, const Vector3f& p)
    {
        objects.emplace_back(new btCollisionObject());
        btCollisionObject& object = *objects.back();
        object.setCollisionShape(&shape);
        object.setCollisionFlags(object.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Set before the object is added, since adding it computes the broadphase box from this
        // transform.
        object.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(&object);
    }
};

RayRun RunBareRays()
{
    // Built on the first call, before the clock starts, and reused by every later run.
    static BareRayWorld* bare = new BareRayWorld();
    RayRun run;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRays; ++i)
    {
        const Vector3f o = RayOrigin(i);
        const btVector3 from(o.x, o.y, o.z);
        const btVector3 to(o.x, o.y - kMaxDistance, o.z);
        // A new callback for each ray: it carries the closest fraction found so far, which would
        // cut the next ray short.
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        bare->world.rayTest(from, to, callback);
        if (callback.hasHit())
        {
            // The fraction is of the whole 100 units: a box top gives 0.09, so 9, and the floor
            // 0.1, so 10.
            run.distanceSum += callback.m_closestHitFraction * kMaxDistance;
            ++run.hits;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

void BM_ScriptRaycast_1000Rays(benchmark::State& state)
{
    EnsureEngineScene();
    RayRun run;
    // The first call compiles the script method and makes the wrappers; not measured.
    if (!RunScriptRays(run))
    {
        state.SkipWithError("the RayCaster script did not run");
        return;
    }
    for (auto _ : state)
    {
        RunScriptRays(run);
        state.SetIterationTime(run.seconds);
    }
    // From the last run. Set beside the bare benchmark's counters, these show whether both sides
    // hit the same things.
    state.counters["hits"] = run.hits;
    state.counters["distance_sum"] = run.distanceSum;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_ScriptRaycast_1000Rays)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_BareBulletRayTest_1000Rays(benchmark::State& state)
{
    // An untimed run, which also builds the bare world.
    RayRun run = RunBareRays();
    for (auto _ : state)
    {
        run = RunBareRays();
        state.SetIterationTime(run.seconds);
    }
    state.counters["hits"] = run.hits;
    state.counters["distance_sum"] = run.distanceSum;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BareBulletRayTest_1000Rays)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The median of the ratios of script and bare runs taken in turn, so that both see the same load.
void BM_ScriptRaycastOverBareBullet_1000Rays(benchmark::State& state)
{
    EnsureEngineScene();
    RayRun script;
    if (!RunScriptRays(script))
    {
        state.SkipWithError("the RayCaster script did not run");
        return;
    }
    RunBareRays();
    std::vector<double> ratios;
    for (auto _ : state)
    {
        RunScriptRays(script);
        const RayRun bare = RunBareRays();
        ratios.push_back(script.seconds / bare.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    // With 101 pairs this is index 50, the middle one; above 1 the script side is the slower.
    state.counters["script_over_bullet"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_ScriptRaycastOverBareBullet_1000Rays)->Unit(benchmark::kMillisecond)->Iterations(101);
} // namespace
