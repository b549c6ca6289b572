// The forward loop's per-object light choice: SelectForwardLights for 1,000 renderers that each see
// the same 8 lights (a main directional light and 7 point lights; 4 pixel lights allowed), against a
// plain loop that only sorts the same 8 importances per renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "LightingBenchStartup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightSelection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The rates below count objects, so with these values one iteration covers 1,000 objects and 8,000
// object-light pairs.
constexpr int kObjectCount = 1000;
constexpr int kLightsPerObject = 8;

// Built once and then only read by the three benchmarks, so they all work on the same lights,
// boxes and importances.
struct SelectionScene
{
    ActiveLights lights;
    std::vector<VisibleNode> nodes;
    // Positions in lights.lights, 0 to 7. Every object is given this same list.
    std::vector<int32_t> indices;
    // Per object, the importances SelectForwardLights sorts.
    std::vector<float> importances;

    SelectionScene()
    {
        // Has to come first, because the loop below creates game objects and lights.
        StartLightingBenchEngine();
        // The fixed seed repeats the same draws on each run. An extra draw anywhere below shifts
        // every value drawn after it.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kLightsPerObject; ++i)
        {
            GameObject* gameObject = CreateGameObjectWithHideFlags("light", true, 0, "Transform", nullptr);
            // unit * 2 - 1 maps 0..1 to -1..1, so each coordinate lies within 20 units of the
            // origin: a draw of 0.75 gives 10.
            const Vector3f position((unit(random) * 2 - 1) * 20, (unit(random) * 2 - 1) * 20, (unit(random) * 2 - 1) * 20);
            static_cast<Transform*>(gameObject->QueryComponent(ClassID_Transform))->SetPosition(position);
            Light* light =
                static_cast<Light*>(Object::AllocateAndAssignInstanceID(Light::Factory(kMemBaseObject, kCreateObjectDefault)));
            light->Reset();
            // Light 0 is the directional one. hasMainLight and the counts set after the loop rely
            // on this split.
            light->SetType(i == 0 ? kLightDirectional : kLightPoint);
            light->SetRange(30.0f);
            light->SetIntensity(0.5f + unit(random));
            gameObject->AttachComponent(*light);
            light->PostLoad(kPostLoadDefault);
            ActiveLight& record = lights.lights.push_back();
            // Resets the new slot to its defaults, so that a field not written by the fill or the
            // lines below does not hold leftover data.
            record = ActiveLight{};
            FillActiveLightRecord(record, *light);
            // No culling pass runs here, so the visibility results are written by hand.
            record.onScreen = true;
            record.visibilityFade = 1.0f;
            // The half size of 30 equals the range set above. The directional light gets such a
            // box too.
            record.bounds = AABB(position, Vector3f(30, 30, 30));
            indices.push_back(i);
        }
        lights.hasMainLight = true;
        // The counts have to add up to the records pushed above: 1 directional + 7 point = 8.
        lights.counts[kActiveDirectional] = 1;
        lights.counts[kActiveOnScreenPoint] = kLightsPerObject - 1;
        nodes.resize(kObjectCount);
        importances.resize((size_t)kObjectCount * kLightsPerObject);
        for (int k = 0; k < kObjectCount; ++k)
        {
            VisibleNode& node = nodes[(size_t)k];
            node = VisibleNode{};
            node.worldMatrix.SetIdentity();
            const Vector3f centre((unit(random) * 2 - 1) * 20, (unit(random) * 2 - 1) * 20, (unit(random) * 2 - 1) * 20);
            node.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            node.localAABB = AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
            node.inverseScale = 1.0f;
            LightSortRecord sorted[kLightsPerObject];
            SortLightsByImportance(indices.data(), kLightsPerObject, lights, centre, sorted);
            // Stores each row in the reverse of the order the sort returned, so the plain sort
            // does not start from that finished order. For k = 2 and i = 3, slot 2 * 8 + 3 = 19
            // takes sorted[4].
            for (int i = 0; i < kLightsPerObject; ++i)
                importances[(size_t)k * kLightsPerObject + (size_t)i] = sorted[(kLightsPerObject - 1) - i].importance;
        }
    }
};

// The scene is constructed on the first call. The benchmarks call this ahead of their timed loops,
// so building it is not measured.
SelectionScene& GetSelectionScene()
{
    static SelectionScene scene;
    return scene;
}

void BM_SelectForwardLights(benchmark::State& state)
{
    SelectionScene& scene = GetSelectionScene();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Room for one record and eight pointer-sized slots per object, reserved up front to keep
    // buffer growth out of the timing.
    buffer.reserve((size_t)kObjectCount * (sizeof(ForwardLightData) + kLightsPerObject * sizeof(void*)));
    for (auto _ : state)
    {
        // Drops the records of the previous iteration. Without this the buffer would gain another
        // 1,000 objects on every pass.
        buffer.resize_uninitialized(0);
        for (const VisibleNode& node : scene.nodes)
            SelectForwardLights(buffer, scene.indices.data(), kLightsPerObject, scene.lights, node, false, false, false,
                                4, false, ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_SelectForwardLights)->Unit(benchmark::kMicrosecond);

// The importance sort alone (its share of the above).
void BM_SortLightsByImportance(benchmark::State& state)
{
    SelectionScene& scene = GetSelectionScene();
    // One row of eight records per object. Object k writes from k * 8, so rows never overlap.
    std::vector<LightSortRecord> sorted((size_t)kObjectCount * kLightsPerObject);
    for (auto _ : state)
    {
        for (int k = 0; k < kObjectCount; ++k)
            SortLightsByImportance(scene.indices.data(), kLightsPerObject, scene.lights,
                                   scene.nodes[(size_t)k].worldAABB.GetCenter(), sorted.data() + (size_t)k * kLightsPerObject);
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_SortLightsByImportance)->Unit(benchmark::kMicrosecond);

// Baseline with the importances already computed: it orders bare floats from high to low, leaving
// out both the importance calculation and the moving of light records.
void BM_PlainImportanceSort(benchmark::State& state)
{
    SelectionScene& scene = GetSelectionScene();
    std::vector<float> work(scene.importances.size());
    for (auto _ : state)
    {
        // std::sort works in place, so every iteration needs a fresh unsorted copy; otherwise all
        // but the first would sort ordered data. The copy of 8,000 floats is part of the measured
        // time.
        std::copy(scene.importances.begin(), scene.importances.end(), work.begin());
        for (int k = 0; k < kObjectCount; ++k)
        {
            float* begin = work.data() + (size_t)k * kLightsPerObject;
            std::sort(begin, begin + kLightsPerObject, std::greater<float>());
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_PlainImportanceSort)->Unit(benchmark::kMicrosecond);
} // namespace
