// Property lookups by ID: a material sheet's float lookup (the chain's first step hits) against a
// plain std::map::find over the same 20 IDs in the same order, 1,000,000 lookups per iteration.
// BM_GetValueProp_OverMapFind runs both in turns and reports their time ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"

namespace
{
constexpr int kProperties = 20;
constexpr int kLookups = 1000000;

// Holds the same IDs and values in a sheet and in a map, plus one lookup order for both, so the
// two loops do the same lookups and add up the same numbers.
struct LookupSetup
{
    ShaderLang::PropertySheet sheet;
    std::map<int32_t, float> map;
    std::vector<int32_t> order; // a fixed scrambled sequence of the 20 IDs

    LookupSetup()
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < kProperties; ++i)
        {
            const int32_t id = FastPropertyName(("_BenchProperty" + std::to_string(i)).c_str()).index;
            ids.push_back(id);
            sheet.SetFloatProp(id, (float)i);
            map[id] = (float)i;
            // Vectors and textures beside the floats, as a material's sheet has them.
            sheet.SetVectorProp(id, (float)i, 0, 0, 1);
        }
        // A fixed seed gives the same order on every run.
        uint32_t x = 12345;
        for (int i = 0; i < 1024; ++i)
        {
            // The unsigned product wraps modulo 2^32 by design. The first step gives 87628868; its
            // upper 16 bits are 1337, and 1337 % 20 picks ids[17]. The upper bits are used because
            // the low bits of such a generator repeat after short periods.
            x = x * 1664525u + 1013904223u;
            order.push_back(ids[(x >> 16) % kProperties]);
        }
    }
};

LookupSetup& GetSetup()
{
    // Every benchmark calls this before its loop, so building the setup is never timed.
    static LookupSetup* setup = new LookupSetup();
    return *setup;
}

// The result is dereferenced untested, which holds only because every ID in the order was given a
// float. The mask 1023 wraps the index and relies on the order having exactly 1024 entries.
float SheetLookups(const LookupSetup& s)
{
    float sum = 0.0f;
    int32_t source = 0;
    for (int i = 0; i < kLookups; ++i)
        sum += *s.sheet.GetValueProp(s.order[i & 1023], source);
    return sum;
}

// Keeps the usual test against end(), though every ID is present.
float MapLookups(const LookupSetup& s)
{
    float sum = 0.0f;
    for (int i = 0; i < kLookups; ++i)
    {
        std::map<int32_t, float>::const_iterator it = s.map.find(s.order[i & 1023]);
        sum += it != s.map.end() ? it->second : 0.0f;
    }
    return sum;
}

void BM_PropertySheet_GetValueProp(benchmark::State& state)
{
    const LookupSetup& s = GetSetup();
    for (auto _ : state)
        benchmark::DoNotOptimize(SheetLookups(s));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_PropertySheet_GetValueProp)->Unit(benchmark::kMillisecond);

void BM_StdMap_Find(benchmark::State& state)
{
    const LookupSetup& s = GetSetup();
    for (auto _ : state)
        benchmark::DoNotOptimize(MapLookups(s));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_StdMap_Find)->Unit(benchmark::kMillisecond);

// Timing both loops within each iteration exposes them to the same machine conditions.
void BM_GetValueProp_OverMapFind(benchmark::State& state)
{
    const LookupSetup& s = GetSetup();
    double sheetSeconds = 0.0;
    double mapSeconds = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        benchmark::DoNotOptimize(SheetLookups(s));
        const Clock::time_point b = Clock::now();
        benchmark::DoNotOptimize(MapLookups(s));
        const Clock::time_point c = Clock::now();
        sheetSeconds += std::chrono::duration<double>(b - a).count();
        mapSeconds += std::chrono::duration<double>(c - b).count();
    }
    const double n = (double)state.iterations();
    state.counters["sheet_ms"] = sheetSeconds * 1000.0 / n;
    state.counters["map_ms"] = mapSeconds * 1000.0 / n;
    // Below 1 the sheet is faster: 4 ms against 8 ms gives 0.5.
    state.counters["time_ratio"] = mapSeconds > 0.0 ? sheetSeconds / mapSeconds : 0.0;
}
BENCHMARK(BM_GetValueProp_OverMapFind)->Unit(benchmark::kMillisecond);
} // namespace
