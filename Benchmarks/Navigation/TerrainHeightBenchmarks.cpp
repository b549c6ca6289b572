// 10,000 Terrain.SampleHeight calls from C# on a 513 x 513 terrain (500 x 100 x 500 metres of
// rolling hills, on a game object with the engine's terrain script, its data set from C#) at seeded
// random points, against NativeTerrain::SampleHeight of the same terrain at the same points, in
// turns within each iteration. Reported: both times and their ratio (`time_ratio`), and that the
// sums agree (`sum_difference`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"

namespace terrainheightbench
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kHeightCalls = 10000;
// 513 samples per side make 512 intervals, each 500 / 512 or about 0.98 m wide.
constexpr int kSide = 513;

// Creates an engine object through the type's factory, gives it an instance ID and resets it to
// defaults before use. The objects are not destroyed here; they live as long as the scene.
template<class T>
T* NewBenchObject()
{
    T* object = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    object->Reset();
    return object;
}

// Everything the benchmark needs, built in the constructor. Each early return leaves ok false, so
// a user must test ok before touching the other members.
struct HeightScene
{
    MonoMethod* loop = nullptr;
    uint32_t terrainHandle = 0;
    uint32_t pointsHandle = 0;
    NativeTerrain* native = nullptr;
    std::vector<float> points;
    bool ok = false;

    HeightScene()
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* heights = manager != nullptr ? manager->FindClass("KavraNavigationBench", "TerrainHeights") : nullptr;
        MonoClass* terrainClass = manager != nullptr ? manager->FindClass("KavraEngine", "Terrain") : nullptr;
        if (heights == nullptr || terrainClass == nullptr)
            return;
        // The 3 is the parameter count used to find the method and must match the argument array
        // the benchmark passes; likewise the 2 for SetData. Both are invoked without an object, so
        // they must be static in C#.
        loop = mono_class_get_method_from_name(heights, "Loop", 3);
        MonoMethod* setData = mono_class_get_method_from_name(heights, "SetData", 2);
        MonoClassField* handleField = mono_class_get_field_from_name(terrainClass, "m_TerrainInstance");
        if (loop == nullptr || setData == nullptr || handleField == nullptr)
            return;

        TerrainData* data = NewBenchObject<TerrainData>();
        Heightmap& map = data->GetHeightmap();
        // The resolution is set before the heights because the block written below is 513 x 513
        // samples.
        map.SetResolution(kSide);
        map.SetSize(Vector3f(500.0f, 100.0f, 500.0f));
        std::vector<float> values((size_t)kSide * kSide);
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                values[(size_t)z * kSide + x] = 0.5f + 0.3f * std::sin((float)x * 0.02f) * std::cos((float)z * 0.017f);
        map.SetHeights(0, 0, kSide, kSide, values.data(), false);

        GameObject* host = NewBenchObject<GameObject>();
        host->AttachComponent(*NewBenchObject<Transform>());
        host->PostLoad(kPostLoadDefault);
        host->Activate();
        // Adds the C# Terrain class as a script component. The managed object is created with it,
        // and a null instance means the script could not be started.
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            AddComponent(*host, ClassID_MonoBehaviour, MonoScript::CreateForClass(terrainClass)));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            return;
        MonoObject* terrain = behaviour->GetInstance();
        // The second argument asks for a pinned handle: the collector can neither free nor move
        // the object, so its raw pointer stays usable.
        terrainHandle = mono_gchandle_new(terrain, 1);
        // Mono expects reference arguments as the object pointers themselves, in parameter order.
        void* arguments[] = {terrain, GetOrCreateScriptingWrapper(data)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setData, nullptr, arguments, &exception);
        if (exception != nullptr)
            return;
        // Read only after SetData has succeeded. The field holds the native terrain's address,
        // which lets the native loop sample the very terrain that C# uses.
        mono_field_get_value(terrain, handleField, &native);

        std::mt19937 random(7);
        std::uniform_real_distribution<float> over(0.0f, 500.0f);
        // x and z alternate, so 20,000 floats make 10,000 points.
        for (int i = 0; i < 2 * kHeightCalls; ++i)
            points.push_back(over(random));
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), (uintptr_t)points.size());
        // A C# float array stores its elements contiguously, so one copy gives both sides
        // bit-identical coordinates.
        memcpy(mono_array_addr(array, float, 0), points.data(), sizeof(float) * points.size());
        // Pinned like the terrain, since the array is otherwise referenced from native code only.
        pointsHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
        ok = native != nullptr;
    }
};

// The scene is built on the first call and kept; a failed build is not retried.
HeightScene& Scene()
{
    static HeightScene* scene = new HeightScene();
    return *scene;
}

void BM_TerrainSampleHeightCSharpAgainstNative(benchmark::State& state)
{
    HeightScene& scene = Scene();
    if (!scene.ok)
        return state.SkipWithError("the terrain scene did not load");
    int32_t count = kHeightCalls;
    // The targets are looked up once, which holds for the whole loop because both handles are
    // pinned. The count is a value type, so Mono takes its address.
    void* arguments[] = {mono_gchandle_get_target(scene.terrainHandle), mono_gchandle_get_target(scene.pointsHandle), &count};
    double scriptSeconds = 0.0, nativeSeconds = 0.0, difference = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(scene.loop, nullptr, arguments, &exception);
        const Clock::time_point t1 = Clock::now();
        float sum = 0.0f;
        // Point i reads floats 2 * i and 2 * i + 1; the last, i = 9,999, ends at 19,999.
        for (int i = 0; i < kHeightCalls; ++i)
            sum += scene.native->SampleHeight(Vector3f(scene.points[2 * i], 0.0f, scene.points[2 * i + 1]));
        const Clock::time_point t2 = Clock::now();
        // Checked after both clocks have been read, but before unboxing, which needs a non-null
        // result.
        if (exception != nullptr || result == nullptr)
            return state.SkipWithError("the C# loop raised");
        // The absolute value keeps differences of opposite sign from cancelling over the
        // iterations.
        difference += std::fabs(*static_cast<float*>(mono_object_unbox(result)) - sum);
        scriptSeconds += std::chrono::duration<double>(t1 - t0).count();
        nativeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = (double)state.iterations();
    // The time covers all 10,000 calls, so 500 here would mean 50 ns per call.
    state.counters["csharp_us"] = 1e6 * scriptSeconds / runs;
    state.counters["native_us"] = 1e6 * nativeSeconds / runs;
    state.counters["time_ratio"] = scriptSeconds / nativeSeconds;
    state.counters["sum_difference"] = difference / runs;
}
// The library's own time column includes both loops, so the counters are the figures to compare.
BENCHMARK(BM_TerrainSampleHeightCSharpAgainstNative)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace terrainheightbench
