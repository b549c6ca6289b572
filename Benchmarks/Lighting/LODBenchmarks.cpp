// The LOD masks of 10,000 groups (three levels each, no fade band, spread over 200 units around the
// camera) computed by the LOD group manager, against a plain loop over the same records that picks
// each group's level the same way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "LightingBenchStartup.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Objects/ObjectDefines.h"

namespace
{
constexpr int kGroupCount = 10000;

struct BenchGroups
{
    LODGroupManager manager;
    std::vector<LODGroup*> groups;
};

BenchGroups& GetBenchGroups()
{
    static BenchGroups* s_Groups = nullptr;
    if (s_Groups != nullptr)
        return *s_Groups;
    StartLightingBenchEngine();
    s_Groups = new BenchGroups;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-100.0f, 100.0f), size(1.0f, 5.0f);
    LOD lods[3];
    lods[0].screenRelativeHeight = 0.6f;
    lods[1].screenRelativeHeight = 0.3f;
    lods[2].screenRelativeHeight = 0.1f;
    for (int i = 0; i < kGroupCount; ++i)
    {
        LODGroup* group = static_cast<LODGroup*>(
            Object::AllocateAndAssignInstanceID(LODGroup::Factory(kMemBaseObject, kCreateObjectDefault)));
        group->Reset();
        group->SetLODs(lods, 3);
        const Vector3f point(position(random), position(random), position(random));
        s_Groups->manager.AddLODGroup(*group, point, size(random));
        s_Groups->groups.push_back(group);
    }
    return *s_Groups;
}

const LODCameraInputs kCamera = {Vector3f(0, 0, 0), 60.0f, 5.0f, false};

void BM_ComputeLODMasks(benchmark::State& state)
{
    const LODGroupManager& manager = GetBenchGroups().manager;
    std::vector<uint8_t> masks((size_t)manager.GetRecordCount());
    std::vector<float> fades((size_t)manager.GetRecordCount());
    for (auto _ : state)
    {
        manager.ComputeLODMasks(kCamera, masks.data(), fades.data());
        benchmark::DoNotOptimize(masks.data());
        benchmark::DoNotOptimize(fades.data());
    }
    int drawn = 0;
    for (uint8_t mask : masks)
        drawn += mask != 0 ? 1 : 0;
    state.counters["drawn"] = drawn;
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}
BENCHMARK(BM_ComputeLODMasks)->Unit(benchmark::kMicrosecond);

// The same records read by a plain loop: squared camera distance, cull distance, first level whose
// squared switch distance lies beyond it; no bias, maximum level, forced levels, fades or fade bands.
void BM_PlainLODDistanceLoop(benchmark::State& state)
{
    const LODGroupManager& manager = GetBenchGroups().manager;
    const int32_t count = manager.GetRecordCount();
    const LODGroupRecord* records = &manager.GetRecord(0);
    std::vector<uint8_t> masks((size_t)count);
    const float k = 2.0f * std::tan(kCamera.fieldOfView * 3.14159265358979f / 360.0f);
    for (auto _ : state)
    {
        masks[0] = 0;
        for (int32_t r = 1; r < count; ++r)
        {
            const LODGroupRecord& p = records[r];
            const float d2 = k * k * SqrMagnitude(p.worldReferencePoint - kCamera.position);
            uint8_t mask = 0;
            if (!(d2 > p.cullDistanceSqr))
                for (int i = 0; i < p.lodCount; ++i)
                    if (p.switchDistances[i] * p.switchDistances[i] > d2)
                    {
                        mask = (uint8_t)(1u << i);
                        break;
                    }
            masks[(size_t)r] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
    }
    int drawn = 0;
    for (uint8_t mask : masks)
        drawn += mask != 0 ? 1 : 0;
    state.counters["drawn"] = drawn;
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}
BENCHMARK(BM_PlainLODDistanceLoop)->Unit(benchmark::kMicrosecond);
} // namespace
