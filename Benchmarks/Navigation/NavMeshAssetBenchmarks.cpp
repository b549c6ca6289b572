// Three measures of the navigation asset and the crowd's avoidance sampler, each side by side with
// its yardstick in the same run:
// - 10,000 NavMesh::CalculatePath + CalculatePathCorners calls through the asset (the layer table's
//   costs copied into the filter each time) against the tiled mesh's query path alone (locate both
//   ends, search, straighten) on the same mesh and points. Goal: within 1.1x (`time_ratio`).
// - 10,000 NavMesh.CalculatePath calls from C# (the scene's mesh, one path object) against the same
//   10,000 NavMesh::CalculatePath calls in C++ through the asset. Goal: within 1.3x
//   (`csharp_over_native`).
// - 1,000 AvoidanceSampler::SampleVelocity calls with 8 circles and 8 segments against Detour's
//   dtObstacleAvoidanceQuery::sampleVelocityAdaptive on the same obstacles and parameters
//   (7 divisions, 3 rings, depth 3). Reported: time per call of each and their ratio.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <DetourObstacleAvoidance.h>

#include <chrono>
#include <cstring>
#include <random>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Navigation/AvoidanceSampler.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/NavMeshDetourTwins.h"

namespace
{
using Clock = std::chrono::steady_clock;

// What both sides of the path benchmarks share: the asset, a query of its own on the asset's tiled
// mesh, and the points, six floats a path (start, then end).
struct AssetBench
{
    NavMesh* mesh = nullptr;
    NavMeshQuery* query = nullptr;
    std::vector<float> points;
};

// Builds the mesh, query and points once, at the first call, and keeps them for the life of the
// process. Callers fetch it before their timed loop, so the setup isn't measured.
const AssetBench& Asset()
{
    static const AssetBench* bench = [] {
        // The program's main has started the engine: the classes are registered.
        NavMeshLayers* layers = static_cast<NavMeshLayers*>(
            Object::AllocateAndAssignInstanceID(NavMeshLayers::Factory(kMemBaseObject, kCreateObjectDefault)));
        layers->Reset();
        // Installed before the mesh is made and used, since path calls through the asset take
        // their layer costs from this table.
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, layers);
        NavMeshDetourTwins::TwinShape shape;
        // 4 tiles of 16 quads of 1 m make a side of 64 m, which the random range of 0.1 to 63.9
        // below stays just inside.
        shape.tiles = 4;
        shape.quads = 16;
        shape.quad = 1.0f;
        shape.triangles = true;
        const NavMeshDetourTwins::Meshes twins(shape);
        AssetBench* b = new AssetBench();
        b->mesh = static_cast<NavMesh*>(Object::AllocateAndAssignInstanceID(NavMesh::Factory(kMemBaseObject, kCreateObjectDefault)));
        b->mesh->SetMeshData(twins.set.data(), twins.set.size());
        // The query is created on the asset's own tiled mesh, so the mesh data has to be set
        // first. Using the asset's node count gives both searches the same limit.
        b->query = NavMeshQuery::Create(b->mesh->GetTiledNavMesh(), NavMesh::kQueryNodes);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(0.1f, 63.9f);
        // 20,000 points make 10,000 start and end pairs, or 60,000 floats. This has to stay at
        // least twice kPathCalls, because the loops index up to 6 * kPathCalls without a check.
        for (int i = 0; i < 20000; ++i)
            b->points.insert(b->points.end(), {across(random), 1.0f, across(random)});
        return b;
    }();
    return *bench;
}

const int kPathCalls = 10000;

// The measured side: each call goes through the asset, and the corners of the found paths are
// summed. The limit of 64 corners equals the one in CorePaths, so long paths are cut alike and the
// totals stay comparable.
int AssetPaths(const AssetBench& b)
{
    const NavMeshLayerFilter filter;
    NavMeshPathRecord record;
    Vector3f corners[64];
    int total = 0;
    for (int i = 0; i < kPathCalls; ++i)
    {
        const float* p = &b.points[6 * (size_t)i];
        if (b.mesh->CalculatePath(&record, Vector3f(p), Vector3f(p + 3), filter) > 0)
            total += b.mesh->CalculatePathCorners(corners, 64, record);
    }
    return total;
}

// The yardstick: does by hand, on the bare query, the steps that a path needs, without the asset's
// layer. It returns the same kind of corner total as AssetPaths.
int CorePaths(const AssetBench& b)
{
    const NavMeshLayerFilter filter;
    const float* extents = b.mesh->GetQueryExtents().GetPtr();
    PolygonRef path[NavMeshPathRecord::kMaxPolygons];
    float corners[3 * 64];
    int total = 0;
    for (int i = 0; i < kPathCalls; ++i)
    {
        const float* p = &b.points[6 * (size_t)i];
        PolygonRef from = 0, to = 0;
        float a[3], c[3];
        // Each lookup gives the polygon and the nearest point on it. The search and the
        // straightening below use these points, a for the start and c for the end, not the raw
        // random ones.
        b.query->LocateNearestPolygon(p + 3, extents, &filter, &to, c);
        b.query->LocateNearestPolygon(p, extents, &filter, &from, a);
        // A zero reference means that no polygon lies within the extents. Such a path adds no
        // corners, just as a failed CalculatePath adds none in AssetPaths.
        if (from == 0 || to == 0)
            continue;
        int count = 0, n = 0;
        // These calls depend on their order: the query holds the search state from Init through
        // Continue to Finish, which writes the polygons and their count. Straightening then turns
        // that corridor into corners.
        b.query->InitPathSearch(from, to, a, c, &filter);
        b.query->ContinuePathSearch(65535, nullptr);
        b.query->FinishPathSearch(path, &count, NavMeshPathRecord::kMaxPolygons);
        // An empty corridor is never straightened, and corners count only on full success.
        if (count > 0 && b.query->StraightenPath(a, c, path, count, corners, nullptr, nullptr, &n, 64) == kNavMeshSuccess)
            total += n;
    }
    return total;
}

// Both in turns within each iteration, so that the machine's load falls on both alike.
void BM_NavMeshAssetPathsAgainstQuery(benchmark::State& state)
{
    const AssetBench& b = Asset();
    double assetSeconds = 0.0, coreSeconds = 0.0;
    // The asset's corners are added and the query's subtracted, so equal answers bring this back
    // to zero after each iteration and the value doesn't grow with the run. Using both results
    // also keeps the calls from being optimised away.
    int corners = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        corners += AssetPaths(b);
        const Clock::time_point t1 = Clock::now();
        corners -= CorePaths(b);
        const Clock::time_point t2 = Clock::now();
        assetSeconds += std::chrono::duration<double>(t1 - t0).count();
        coreSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(corners);
    const double runs = (double)state.iterations();
    state.counters["asset_ms"] = 1e3 * assetSeconds / runs;
    state.counters["query_ms"] = 1e3 * coreSeconds / runs;
    // Total over total, so the iteration count drops out: 22 ms against 20 ms gives 1.1.
    state.counters["time_ratio"] = assetSeconds / coreSeconds;
    // Both answer alike: the corner counts cancel.
    state.counters["corner_difference"] = corners;
}
BENCHMARK(BM_NavMeshAssetPathsAgainstQuery)->Unit(benchmark::kMillisecond);

// The C++ side of the C# comparison. It counts the paths found instead of their corners, and
// fetches no corners, because the C# loop's result is compared as such a count.
int NativeScriptPaths(const AssetBench& b)
{
    const NavMeshLayerFilter filter;
    NavMeshPathRecord record;
    int found = 0;
    for (int i = 0; i < kPathCalls; ++i)
    {
        const float* p = &b.points[6 * (size_t)i];
        found += b.mesh->CalculatePath(&record, Vector3f(p), Vector3f(p + 3), filter) > 0 ? 1 : 0;
    }
    return found;
}

// The C# loop and its points, the asset standing as the scene's mesh.
struct ScriptPaths
{
    // Stays null when the C# class or a two-parameter method named Loop isn't found; the benchmark
    // tests it to skip.
    MonoMethod* loop = nullptr;
    uint32_t pointsHandle = 0;
    // A raw pointer, valid for the whole run because the handle above pins the array.
    MonoArray* points = nullptr;
};

// Prepares the script side once, with the asset given at the first call; a different asset passed
// later would be ignored. The settings object makes that asset the scene's mesh, which is how the
// C# calls reach it without being handed it.
const ScriptPaths& Scripts(const AssetBench& b)
{
    static const ScriptPaths* scripts = [&b] {
        ScriptPaths* s = new ScriptPaths();
        NavMeshSettings* settings = static_cast<NavMeshSettings*>(
            Object::AllocateAndAssignInstanceID(NavMeshSettings::Factory(kMemBaseObject, kCreateObjectDefault)));
        settings->SetNavMesh(b.mesh);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* paths = manager != nullptr ? manager->FindClass("KavraNavigationBench", "Paths") : nullptr;
        if (paths == nullptr)
            return s;
        s->loop = mono_class_get_method_from_name(paths, "Loop", 2);
        s->points = mono_array_new(mono_domain_get(), mono_get_single_class(), (uintptr_t)(6 * kPathCalls));
        // Pinned before the copy, and never released, so the array stays in place for all
        // iterations.
        s->pointsHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(s->points), 1);
        // Copies the first 6 * 10,000 floats, the same ones that NativeScriptPaths reads, so both
        // sides solve the same paths.
        memcpy(mono_array_addr(s->points, float, 0), b.points.data(), sizeof(float) * 6 * kPathCalls);
        return s;
    }();
    return *scripts;
}

// Both in turns within each iteration.
void BM_NavMeshCalculatePathCSharpAgainstNative(benchmark::State& state)
{
    const AssetBench& b = Asset();
    const ScriptPaths& s = Scripts(b);
    if (s.loop == nullptr)
        return state.SkipWithError("the benchmarks' C# loop is missing");
    int32_t count = kPathCalls;
    // The array is passed as its object pointer and the int as the address of its value, in the
    // order of Loop's two parameters.
    void* arguments[] = {s.points, &count};
    double scriptSeconds = 0.0, nativeSeconds = 0.0;
    int difference = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        MonoObject* exception = nullptr;
        MonoObject* found = mono_runtime_invoke(s.loop, nullptr, arguments, &exception);
        const Clock::time_point t1 = Clock::now();
        // This test and the unboxing fall into the native span, but they are a few instructions
        // next to 10,000 path searches.
        if (exception != nullptr || found == nullptr)
            return state.SkipWithError("the C# loop raised");
        difference += *static_cast<int32_t*>(mono_object_unbox(found));
        difference -= NativeScriptPaths(b);
        const Clock::time_point t2 = Clock::now();
        scriptSeconds += std::chrono::duration<double>(t1 - t0).count();
        nativeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = (double)state.iterations();
    state.counters["csharp_ms"] = 1e3 * scriptSeconds / runs;
    state.counters["native_ms"] = 1e3 * nativeSeconds / runs;
    state.counters["csharp_over_native"] = scriptSeconds / nativeSeconds;
    // Both find the same paths: the counts cancel.
    state.counters["found_difference"] = difference;
}
BENCHMARK(BM_NavMeshCalculatePathCSharpAgainstNative)->Unit(benchmark::kMillisecond);

// 8 neighbours on a ring around the agent moving across its way, 8 walls of a room around it.
struct Obstacles
{
    // Positions and velocities are x, y, z triples. A segment is two such points, the start in
    // floats 0 to 2 and the end in 3 to 5.
    float circles[8][3], velocities[8][3], desired[8][3];
    float segments[8][6];
};

// Builds the same obstacles for the same seed, so both samplers face one fixed situation in every
// run.
Obstacles MakeObstacles(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    Obstacles o;
    for (int i = 0; i < 8; ++i)
    {
        // Steps of an eighth of a turn. For i = 2 the angle is about 1.571, which puts the circle
        // near (0, 0, r) with a velocity near (-1, 0, 0) before jitter: at right angles to the
        // line from the agent.
        const float angle = 0.785398f * (float)i;
        const float r = 1.5f + jitter(random);
        o.circles[i][0] = r * std::cos(angle);
        o.circles[i][1] = 0.0f;
        o.circles[i][2] = r * std::sin(angle);
        o.velocities[i][0] = -std::sin(angle) + jitter(random);
        o.velocities[i][1] = 0.0f;
        o.velocities[i][2] = std::cos(angle) + jitter(random);
        // Each neighbour wants the velocity it already has.
        for (int k = 0; k < 3; ++k)
            o.desired[i][k] = o.velocities[i][k];
        // Each wall ends at the angle where the next begins, and the eighth comes back to the
        // first, so they form a closed octagon. Its corners are 3 m out and its sides about 2.77
        // m, beyond the circles, which reach at most 1.8 + 0.5 = 2.3 m.
        const float a0 = angle, a1 = angle + 0.785398f;
        const float wall = 3.0f;
        const float s[6] = {wall * std::cos(a0), 0.0f, wall * std::sin(a0), wall * std::cos(a1), 0.0f, wall * std::sin(a1)};
        for (int k = 0; k < 6; ++k)
            o.segments[i][k] = s[k];
    }
    return o;
}

const int kSampleCalls = 1000;
// The agent stands at the origin, the centre of the ring and the room. Its present velocity
// differs from the desired one, so the two velocity weights pull towards different points.
const float kAgent[3] = {0, 0, 0}, kVelocity[3] = {0.8f, 0, 0.2f}, kDesired[3] = {1.0f, 0, 0};

void BM_AvoidanceSamplerAgainstDetour(benchmark::State& state)
{
    const Obstacles o = MakeObstacles(3);
    AvoidanceSampler* sampler = AvoidanceSampler::Create();
    const AvoidanceParams params;
    dtObstacleAvoidanceQuery* detour = dtAllocObstacleAvoidanceQuery();
    // Room for 8 circles and 8 segments, exactly what each call adds after its reset.
    detour->init(8, 8);
    // Zeroed first and then filled from our own default parameters, so both samplers score with
    // the same weights and the same pattern. The grid size stays zero, as only Detour's grid
    // sampling reads it, not the adaptive one used here.
    dtObstacleAvoidanceParams detourParams = {};
    detourParams.velBias = params.velocityBias;
    detourParams.weightDesVel = params.desiredVelocityWeight;
    detourParams.weightCurVel = params.currentVelocityWeight;
    detourParams.weightSide = params.sideWeight;
    detourParams.weightToi = params.timeOfImpactWeight;
    detourParams.horizTime = params.horizonTime;
    detourParams.adaptiveDivs = params.divisions;
    detourParams.adaptiveRings = params.rings;
    detourParams.adaptiveDepth = params.depth;
    double ourSeconds = 0.0, detourSeconds = 0.0;
    int samples = 0, detourSamples = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        for (int call = 0; call < kSampleCalls; ++call)
        {
            // Clears the obstacles of the previous call, so each call works with 8 and 8. Loading
            // them is part of the measured time on both sides.
            sampler->Reset();
            for (int i = 0; i < 8; ++i)
            {
                sampler->AddCircle(Vector3f(o.circles[i]), 0.5f, 0.5f, Vector3f(o.velocities[i]), Vector3f(o.desired[i]));
                sampler->AddSegment(Vector3f(o.segments[i]), Vector3f(o.segments[i] + 3));
            }
            Vector3f out;
            samples += sampler->SampleVelocity(Vector3f(kAgent), 0.5f, 1.5f, Vector3f(kVelocity), Vector3f(kDesired), &out, params);
            // The velocity isn't used otherwise; this keeps the compiler from treating the result
            // as dead.
            benchmark::DoNotOptimize(out);
        }
        const Clock::time_point t1 = Clock::now();
        for (int call = 0; call < kSampleCalls; ++call)
        {
            detour->reset();
            for (int i = 0; i < 8; ++i)
            {
                detour->addCircle(o.circles[i], 0.5f, o.velocities[i], o.desired[i]);
                detour->addSegment(o.segments[i], o.segments[i] + 3);
            }
            float out[3];
            detourSamples += detour->sampleVelocityAdaptive(kAgent, 0.5f, 1.5f, kVelocity, kDesired, out, &detourParams);
            benchmark::DoNotOptimize(out);
        }
        const Clock::time_point t2 = Clock::now();
        ourSeconds += std::chrono::duration<double>(t1 - t0).count();
        detourSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Counted per call, not per iteration: 3 ms in an iteration of 1,000 calls is 3 us per call.
    const double calls = (double)state.iterations() * kSampleCalls;
    state.counters["sampler_us_per_call"] = 1e6 * ourSeconds / calls;
    state.counters["detour_us_per_call"] = 1e6 * detourSeconds / calls;
    state.counters["time_ratio"] = ourSeconds / detourSeconds;
    // The samples tried per call show whether the two do a like amount of work, which the time
    // ratio alone can't tell.
    state.counters["samples_per_call"] = samples / calls;
    state.counters["detour_samples_per_call"] = detourSamples / calls;
    // The loop has no early exit, so both samplers are always released here, each by the function
    // that pairs with its creation.
    dtFreeObstacleAvoidanceQuery(detour);
    AvoidanceSampler::Destroy(sampler);
}
BENCHMARK(BM_AvoidanceSamplerAgainstDetour)->Unit(benchmark::kMillisecond);
} // namespace
