// The navigation and terrain script calls from C#, each beside the same work in C++ in the same run:
// - 10,000 NavMesh.CalculatePath calls with their corners (a NavMeshPath reused) on the scene's mesh
//   (8 x 8 tiles of 10 m, two polygons a tile) between seeded random points, against
//   NavMesh::CalculatePath + CalculatePathCorners through the asset on the same points. Goal: within
//   1.3x (`time_ratio`).
// - 10,000 Terrain.SampleHeight calls on a 513 x 513 terrain against NativeTerrain::SampleHeight of
//   the same terrain at the same points (reported, `time_ratio`).
// The runtime and the assemblies are those the program's main started, with the navigation and
// terrain modules registered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/NavMeshTestTiles.h"

namespace navterrainbench
{
namespace
{
using Clock = std::chrono::steady_clock;
// Both sides run this many calls in one benchmark iteration, and the point arrays below are sized
// from it.
constexpr int32_t kCalls = 10000;

// Makes an engine object from its class factory, gives it an instance ID and then resets it, all
// before the caller sets any value on it. Nothing here frees the result, so the scene's objects
// stay for the whole run.
template<class T>
T* NewBenchObject()
{
    T* object = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    object->Reset();
    return object;
}

// Copies the floats into a new managed float[] in one block, which works because its elements are
// plain values without references. The array is not rooted here: the caller has to take a GC
// handle on it. A failed allocation comes back as null.
MonoArray* FloatArray(const std::vector<float>& values)
{
    MonoArray* array = CreateScriptingArray(mono_get_single_class(), (int32_t)values.size());
    if (array != nullptr)
        memcpy(mono_array_addr(array, float, 0), values.data(), values.size() * sizeof(float));
    return array;
}

// The shared fixture of both benchmarks. Its constructor builds navigation first and terrain
// second, and returns early at the first piece it can't get. The point sets are kept twice, as
// native vectors and as managed copies, so that both languages read the same values.
struct NavigationTerrainScene
{
    MonoClass* loops = nullptr;
    NavMesh* mesh = nullptr;
    std::vector<float> pathPoints;
    // The managed objects are held through pinned GC handles: they are neither collected nor moved
    // while the benchmarks run.
    uint32_t pathPointsHandle = 0;
    MonoObject* terrain = nullptr;
    uint32_t terrainHandle = 0;
    NativeTerrain* nativeTerrain = nullptr;
    std::vector<float> heightPoints;
    uint32_t heightPointsHandle = 0;
    // Set as the constructor's last step, so any early return leaves it false. Both benchmarks
    // test it, which means that a terrain failure also skips the path benchmark.
    bool ok = false;

    NavigationTerrainScene()
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return;
        loops = manager->FindClass("KavraBench", "NavigationTerrainLoops");
        MonoClass* terrainClass = manager->FindClass("KavraEngine", "Terrain");
        if (loops == nullptr || terrainClass == nullptr)
            return;

        // The scene's navigation: the layer table, the mesh and the settings that name it.
        NavMeshLayers* layers = NewBenchObject<NavMeshLayers>();
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, layers);
        const std::vector<uint8_t> set = NavMeshTestTiles::GridTileSet(8, 8);
        mesh = NewBenchObject<NavMesh>();
        mesh->SetMeshData(set.data(), set.size());
        NavMeshSettings* settings = NewBenchObject<NavMeshSettings>();
        settings->SetNavMesh(mesh);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
        // The fixed seed gives the same points in every run. The height points further down draw
        // from the same generator, so a change in the number of draws here changes them too.
        std::mt19937 random(5);
        // The mesh spans 8 x 10 m = 80 m, so this range keeps the points 0.1 m inside its outer
        // edges.
        std::uniform_real_distribution<float> across(0.1f, 79.9f);
        // Two points a call, three floats a point: 60,000 floats in all. Call i reads floats 6i to
        // 6i + 5, the start first and then the end, so call 1 takes floats 6 to 11.
        for (int i = 0; i < 2 * kCalls; ++i)
            pathPoints.insert(pathPoints.end(), {across(random), 0.0f, across(random)});
        pathPointsHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(FloatArray(pathPoints)), true);

        // A terrain of 513 x 513 heights over 500 x 100 x 500 metres with rolling hills, on a game
        // object with the engine's terrain script.
        TerrainData* data = NewBenchObject<TerrainData>();
        Heightmap& heights = data->GetHeightmap();
        heights.SetResolution(513);
        heights.SetSize(Vector3f(500.0f, 100.0f, 500.0f));
        std::vector<float> values(513 * 513);
        // Rows run along z, so sample (x, z) lies at z * 513 + x. The sine and cosine product
        // stays within -1 and 1, which keeps the values between 0.2 and 0.8.
        for (int z = 0; z < 513; ++z)
            for (int x = 0; x < 513; ++x)
                values[(size_t)z * 513 + x] = 0.5f + 0.3f * std::sin((float)x * 0.02f) * std::cos((float)z * 0.017f);
        heights.SetHeights(0, 0, 513, 513, values.data(), false);
        GameObject* host = NewBenchObject<GameObject>();
        Transform* transform = NewBenchObject<Transform>();
        // The transform is attached, and the host loaded and activated, before the script
        // component is added to it.
        host->AttachComponent(*transform);
        host->PostLoad(kPostLoadDefault);
        host->Activate();
        MonoScript* script = MonoScript::CreateForClass(terrainClass);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*host, ClassID_MonoBehaviour, script));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            return;
        terrain = behaviour->GetInstance();
        // Pinning also keeps the raw pointer in the terrain member valid, since the object can't
        // move.
        terrainHandle = mono_gchandle_new(terrain, true);
        MonoMethod* setData = mono_class_get_method_from_name(loops, "SetTerrainData", 2);
        // Mono takes reference arguments as the object pointers themselves. The null instance in
        // the invoke below means that SetTerrainData is called as a static method.
        void* arguments[] = {terrain, GetOrCreateScriptingWrapper(data)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setData, nullptr, arguments, &exception);
        MonoClassField* handleField = mono_class_get_field_from_name(terrainClass, "m_TerrainInstance");
        if (exception != nullptr || handleField == nullptr)
            return;
        // Copies the field's value straight into the pointer, so the managed field must be of
        // pointer size. It is read after SetTerrainData has run, and a field that is still zero
        // leaves ok false.
        mono_field_get_value(terrain, handleField, &nativeTerrain);
        std::uniform_real_distribution<float> over(0.0f, 500.0f);
        // Two floats a point, x and then z: point i lies at 2i and 2i + 1.
        for (int i = 0; i < kCalls; ++i)
            heightPoints.insert(heightPoints.end(), {over(random), over(random)});
        heightPointsHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(FloatArray(heightPoints)), true);
        ok = nativeTerrain != nullptr;
    }
};

// Builds the scene at the first call and then returns the same one. The library may call a
// benchmark function several times while it settles the iteration count, and this keeps the setup
// from being repeated. It is never deleted.
NavigationTerrainScene& Scene()
{
    static NavigationTerrainScene* scene = new NavigationTerrainScene();
    return *scene;
}

// The C++ yardstick: runs the same paths in the same order as the points array and returns the sum
// of their corners. One filter and one record serve all calls, and a path that isn't found adds
// nothing.
int NativePaths(const NavigationTerrainScene& scene)
{
    const NavMeshLayerFilter filter;
    NavMeshPathRecord record;
    Vector3f corners[NavMeshPathRecord::kMaxPolygons];
    int total = 0;
    for (int i = 0; i < kCalls; ++i)
    {
        const float* p = &scene.pathPoints[6 * (size_t)i];
        if (scene.mesh->CalculatePath(&record, Vector3f(p), Vector3f(p + 3), filter) > 0)
            total += scene.mesh->CalculatePathCorners(corners, NavMeshPathRecord::kMaxPolygons, record);
    }
    return total;
}

// Both sides in turns within each iteration, so that the machine's load falls on both alike.
void BM_CalculatePath_CSharpAgainstNative(benchmark::State& state)
{
    NavigationTerrainScene& scene = Scene();
    if (!scene.ok)
        return state.SkipWithError("the navigation and terrain scene did not load");
    MonoMethod* loop = mono_class_get_method_from_name(scene.loops, "LoopCalculatePath", 2);
    int32_t count = kCalls;
    // A reference argument is the object pointer, while an int argument is the address of its
    // value, so count has to outlive the loop. The pinned array lets this pointer be reused in
    // every iteration.
    void* arguments[] = {mono_gchandle_get_target(scene.pathPointsHandle), &count};
    double scriptSeconds = 0.0, nativeSeconds = 0.0;
    int64_t scriptCorners = 0, nativeCorners = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        MonoObject* exception = nullptr;
        // One invoke covers all 10,000 calls, so the cost of entering the runtime is spread over
        // them and the time shows mainly the calls made inside the C# loop.
        MonoObject* result = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        const Clock::time_point t1 = Clock::now();
        nativeCorners += NativePaths(scene);
        const Clock::time_point t2 = Clock::now();
        // Checked after t2 is taken, so neither the test nor the unboxing falls into a measured
        // span.
        if (exception != nullptr || result == nullptr)
            return state.SkipWithError("the C# loop raised");
        scriptCorners += *static_cast<int32_t*>(mono_object_unbox(result));
        scriptSeconds += std::chrono::duration<double>(t1 - t0).count();
        nativeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The benchmark's own time covers both sides together, so the separate figures are in these
    // counters. For example, 26 ms against 20 ms gives a time_ratio of 1.3.
    const double runs = (double)state.iterations();
    state.counters["csharp_ms"] = 1e3 * scriptSeconds / runs;
    state.counters["native_ms"] = 1e3 * nativeSeconds / runs;
    state.counters["time_ratio"] = scriptSeconds / nativeSeconds;
    // Both answer alike.
    state.counters["corner_difference"] = (double)(scriptCorners - nativeCorners);
}
BENCHMARK(BM_CalculatePath_CSharpAgainstNative)->Unit(benchmark::kMillisecond);

void BM_SampleHeight_CSharpAgainstNative(benchmark::State& state)
{
    NavigationTerrainScene& scene = Scene();
    if (!scene.ok)
        return state.SkipWithError("the navigation and terrain scene did not load");
    MonoMethod* loop = mono_class_get_method_from_name(scene.loops, "LoopSampleHeight", 3);
    int32_t count = kCalls;
    // The order must match the C# method's three parameters: terrain, points, count.
    void* arguments[] = {mono_gchandle_get_target(scene.terrainHandle), mono_gchandle_get_target(scene.heightPointsHandle),
                         &count};
    double scriptSeconds = 0.0, nativeSeconds = 0.0, difference = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        const Clock::time_point t1 = Clock::now();
        // Summed as a float, the type the C# result is unboxed as. The sum is used in the
        // difference below, so the compiler can't drop the loop.
        float sum = 0.0f;
        for (int i = 0; i < kCalls; ++i)
            sum += scene.nativeTerrain->SampleHeight(Vector3f(scene.heightPoints[2 * i], 0.0f, scene.heightPoints[2 * i + 1]));
        const Clock::time_point t2 = Clock::now();
        if (exception != nullptr || result == nullptr)
            return state.SkipWithError("the C# loop raised");
        // Absolute differences are added up, so a positive one in one iteration can't cancel a
        // negative one in another. The counter reports their mean per iteration.
        difference += std::fabs(*static_cast<float*>(mono_object_unbox(result)) - sum);
        scriptSeconds += std::chrono::duration<double>(t1 - t0).count();
        nativeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = (double)state.iterations();
    state.counters["csharp_us"] = 1e6 * scriptSeconds / runs;
    state.counters["native_us"] = 1e6 * nativeSeconds / runs;
    state.counters["time_ratio"] = scriptSeconds / nativeSeconds;
    state.counters["sum_difference"] = difference / runs;
}
BENCHMARK(BM_SampleHeight_CSharpAgainstNative)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace navterrainbench
