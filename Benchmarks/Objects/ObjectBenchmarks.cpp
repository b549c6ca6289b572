// Object creation and destruction, and instance-ID lookups of live and missing IDs next to a
// std::unordered_map<int, void*> reference holding the same entries and doing the same lookups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/InstanceIDMap.h"

namespace
{
constexpr int32_t kBenchClassID = 7; // a free class ID

class BenchObject : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(BenchObject, EditorExtension, kBenchClassID, false)
public:
    BenchObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

void BM_ProduceAndDestroy(benchmark::State& state)
{
    const size_t count = (size_t)state.range(0);
    std::vector<Object*> objects(count);
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            objects[i] = Object::Produce(kBenchClassID, 0, kMemBaseObject, kCreateObjectDefault);
        for (size_t i = 0; i < count; ++i)
            DeleteObjectInternal(objects[i]);
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * count));
}
BENCHMARK(BM_ProduceAndDestroy)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Live objects registered in the instance-ID map and, with the same IDs, in the reference map. The
// reference also gets every other live object (other benchmarks keep scenes alive), so that both
// maps hold the same entries.
struct LookupFixture
{
    std::vector<Object*> objects;
    std::unordered_map<int, void*> reference;
    std::vector<int32_t> liveIDs;    // shuffled
    std::vector<int32_t> missingIDs; // even IDs that name nothing, shuffled

    void Build(size_t count)
    {
        Clear();
        std::mt19937 random(12345);
        for (size_t i = 0; i < count; ++i)
        {
            Object* object = Object::Produce(kBenchClassID, 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            liveIDs.push_back(object->GetInstanceID());
        }
        // In creation order (run-time IDs count down), as the map would have been filled.
        dynamic_array<int32_t> everything;
        Object::FindAllDerivedObjects(ClassID_Object, &everything, true);
        for (size_t i = everything.size(); i-- > 0;)
            reference.emplace(everything[i], Object::IDToPointerNoLoad(everything[i]));
        // Both further-down run-time IDs and persistent IDs that no object has.
        int32_t lowest = objects.back()->GetInstanceID();
        for (size_t i = 0; i < count; ++i)
            missingIDs.push_back(i % 2 == 0 ? lowest - 2 * (int32_t)(i + 1) : 2 * (int32_t)(i + 1));
        std::shuffle(liveIDs.begin(), liveIDs.end(), random);
        std::shuffle(missingIDs.begin(), missingIDs.end(), random);
    }
    void Clear()
    {
        for (Object* object : objects)
            DeleteObjectInternal(object);
        objects.clear();
        // A new reference map, not clear(): clear() keeps the bucket array, and a 10,000-entry
        // map left with the million-entry array answers misses from empty buckets it would not
        // have at that size.
        reference = std::unordered_map<int, void*>();
        liveIDs.clear();
        missingIDs.clear();
    }
};

LookupFixture s_Fixture;
size_t s_FixtureSize = 0;

const LookupFixture& FixtureOfSize(size_t count)
{
    if (s_FixtureSize != count)
    {
        s_Fixture.Build(count);
        s_FixtureSize = count;
    }
    return s_Fixture;
}

void BM_InstanceIDLookupLive(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.liveIDs)
            benchmark::DoNotOptimize(Object::IDToPointer(id));
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.liveIDs.size()));
}

void BM_UnorderedMapLookupLive(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.liveIDs)
        {
            auto i = f.reference.find(id);
            benchmark::DoNotOptimize(i != f.reference.end() ? i->second : nullptr);
        }
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.liveIDs.size()));
}

// Missing IDs through the lookup that may load: negative IDs stop at once, positive ones would ask
// the asset files (none are installed here).
void BM_InstanceIDLookupMissing(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.missingIDs)
            benchmark::DoNotOptimize(Object::IDToPointer(id));
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.missingIDs.size()));
}

void BM_InstanceIDLookupMissingNoLoad(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.missingIDs)
            benchmark::DoNotOptimize(Object::IDToPointerNoLoad(id));
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.missingIDs.size()));
}

// The lookup loading threads use, called from the main thread as shared code does.
void BM_InstanceIDLookupThreadSafeLive(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.liveIDs)
            benchmark::DoNotOptimize(Object::IDToPointerThreadSafe(id));
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.liveIDs.size()));
}

void BM_InstanceIDLookupThreadSafeMissing(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.missingIDs)
            benchmark::DoNotOptimize(Object::IDToPointerThreadSafe(id));
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.missingIDs.size()));
}

void BM_UnorderedMapLookupMissing(benchmark::State& state)
{
    const LookupFixture& f = FixtureOfSize((size_t)state.range(0));
    for (auto _ : state)
    {
        for (int32_t id : f.missingIDs)
        {
            auto i = f.reference.find(id);
            benchmark::DoNotOptimize(i != f.reference.end() ? i->second : nullptr);
        }
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * f.missingIDs.size()));
}

// A scene's objects registered one by one into a fresh map created with the starting size (no
// rehash up to 65536 entries) or with the smallest size (doubling as they arrive); then one look-up
// of each, as the scene's first frame makes.
void BM_InstanceIDMapFillFresh(benchmark::State& state)
{
    const int32_t count = (int32_t)state.range(0);
    const size_t buckets = (size_t)state.range(1);
    Object* const dummy = reinterpret_cast<Object*>(uintptr_t(16));
    for (auto _ : state)
    {
        InstanceIDMap map(buckets);
        for (int32_t i = 0; i < count; ++i)
            map.Insert(2 + 2 * i, dummy);
        for (int32_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(map.Find(2 + 2 * i));
    }
    state.SetItemsProcessed((int64_t)state.iterations() * count);
}
BENCHMARK(BM_InstanceIDMapFillFresh)
    ->ArgsProduct({{1000, 20000, 60000}, {(int64_t)kInstanceIDMapMinBuckets, (int64_t)kInstanceIDMapInitialBuckets}})
    ->Unit(benchmark::kMicrosecond);

// Same sizes in the same order for each pair, so both sides see the same fixture.
#define KAVRA_LOOKUP_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_InstanceIDLookupLive) KAVRA_LOOKUP_SIZES;
BENCHMARK(BM_UnorderedMapLookupLive) KAVRA_LOOKUP_SIZES;
BENCHMARK(BM_InstanceIDLookupMissing) KAVRA_LOOKUP_SIZES;
BENCHMARK(BM_InstanceIDLookupMissingNoLoad) KAVRA_LOOKUP_SIZES;
BENCHMARK(BM_InstanceIDLookupThreadSafeLive) KAVRA_LOOKUP_SIZES;
BENCHMARK(BM_InstanceIDLookupThreadSafeMissing) KAVRA_LOOKUP_SIZES;
BENCHMARK(BM_UnorderedMapLookupMissing) KAVRA_LOOKUP_SIZES;
}

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    BenchObject::RegisterClass();
    Object::InitializeAllClasses();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    s_Fixture.Clear();
    ExecuteCleanup();
    return 0;
}

#undef KAVRA_LOOKUP_SIZES
