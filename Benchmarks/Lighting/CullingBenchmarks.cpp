// A camera's culling over 100,000 registered renderers (10 % inside the frustum, layers 0-3 with
// radial distances) against a plain loop that tests the same bounds array with the six frustum
// planes; a sun's shadow casters among them (150 units of shadow distance) against a plain loop over
// the same caster planes; and the pending pass that registers 100,000 new renderers.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "LightingBenchStartup.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ShadowCulling.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Renderer.h"

namespace
{
// Builds one scene of unit boxes on first use and runs the culling benchmarks over it, pairing the
// engine's culling with a bare loop over the same bounds array. GetBenchScene starts the engine
// and registers the renderers, so each benchmark calls it before it asks for the camera or the
// sun. Those two are also made once and kept, which means later benchmarks see the same objects
// and quality settings. The last benchmark takes the renderers out and puts them back, leaving the
// scene full again.
constexpr int kRendererCount = 100000;

// A renderer reduced to what culling needs: a fixed box of half-size 0.5 around its position and
// an empty draw. No mesh or material cost can enter the measurements.
class BenchRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(BenchRenderer, Renderer, kBenchRendererClassID, false)
public:
    BenchRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int32_t, const VertexChannelBindings&) override {}

protected:
    AABB ComputeLocalBounds() override { return AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)); }
};

} // namespace

// Sits outside the unnamed namespace so that other source files can call it. The class has to be
// registered before objects of it are made.
void RegisterCullingBenchClasses()
{
    BenchRenderer::RegisterClass();
}

namespace
{
// Makes an engine object and gives it an instance ID, but does not call Reset or PostLoad. Callers
// do that where the type needs it.
template<class T>
T* New(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(label, kCreateObjectDefault)));
}

// A camera at the origin looking down -z (explicit identity view), radial layer distances.
Camera* MakeCamera()
{
    // Kept for the whole run, so all the benchmarks cull from the same view and the set-up is paid
    // once.
    static Camera* s_Camera = nullptr;
    if (s_Camera != nullptr)
        return s_Camera;
    GameObject* gameObject = CreateGameObjectWithHideFlags("camera", true, 0, "Transform", nullptr);
    s_Camera = New<Camera>();
    s_Camera->Reset();
    gameObject->AttachComponent(*s_Camera);
    s_Camera->PostLoad(kPostLoadDefault);
    Matrix4x4f identity;
    s_Camera->SetWorldToCameraMatrix(identity.SetIdentity());
    s_Camera->SetAspect(1.0f);
    s_Camera->SetLayerCullSpherical(true);
    // The entries not listed are zero. The scene uses layers 0 to 3 only, and its in-view
    // renderers have even indices divisible by ten, so they fall on layers 0 and 2.
    float distances[Camera::kLayerCount] = {0.0f, 800.0f, 900.0f, 950.0f};
    s_Camera->SetLayerCullDistances(distances);
    return s_Camera;
}

struct BenchScene
{
    // Plain pointers that own nothing, kept so that the pending-pass benchmark can switch every
    // renderer off and on.
    std::vector<BenchRenderer*> renderers;

    BenchScene()
    {
        StartLightingBenchEngine();
        // The fixed seed gives the same positions in every run, so times and visible counts can be
        // compared between runs.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        renderers.reserve(kRendererCount);
        for (int i = 0; i < kRendererCount; ++i)
        {
            // Every tenth inside the view cone (depth 2..700, within half the cone's width);
            // the rest behind the camera.
            Vector3f position;
            // At depth 100, half is about 28.9, so x and y stay within 28.9 of the axis. At the
            // far end, depth 700, they reach about 202, which puts the farthest centre some 756
            // units from the camera, nearer than any of the non-zero layer distances.
            if (i % 10 == 0)
            {
                const float depth = 2.0f + unit(random) * 698.0f;
                const float half = depth * 0.57735f * 0.5f;
                position = Vector3f((unit(random) * 2 - 1) * half, (unit(random) * 2 - 1) * half, -depth);
            }
            else
                position = Vector3f((unit(random) * 2 - 1) * 500, (unit(random) * 2 - 1) * 500, 2.0f + unit(random) * 700);
            GameObject* go = New<GameObject>();
            go->Reset();
            Transform* transform = New<Transform>();
            transform->Reset();
            go->AttachComponent(*transform);
            go->SetLayer(i % 4);
            go->PostLoad(kPostLoadDefault);
            go->Activate();
            // The position is set before the renderer is attached and registered, so the pass
            // below already finds it in place.
            transform->SetPosition(position);
            BenchRenderer* renderer = New<BenchRenderer>(kMemRenderer);
            go->AttachComponent(*renderer);
            renderers.push_back(renderer);
        }
        // One pass registers all the renderers together. The benchmarks read the scene's node
        // count and bounds array directly, so both must be complete by then.
        Renderer::ProcessPendingSceneUpdates();
    }
};

BenchScene& GetBenchScene()
{
    // Built on the first call and shared from then on, which keeps the cost of 100,000 objects out
    // of every timed loop.
    static BenchScene scene;
    return scene;
}

void BM_ExecuteCulling(benchmark::State& state)
{
    GetBenchScene();
    Camera& camera = *MakeCamera();
    size_t visible = 0;
    for (auto _ : state)
    {
        // A new result object each time, so its allocation and release are part of the measured
        // cost, as they are not in the plain loop.
        CullResults results;
        camera.Cull(results);
        visible = results.visibleNodes.size();
        benchmark::DoNotOptimize(results.visibleNodes.data());
    }
    state.counters["nodes"] = GetScene().GetNodeCount();
    state.counters["visible"] = (double)visible;
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_ExecuteCulling)->Unit(benchmark::kMicrosecond);

void BM_PlainSixPlaneLoop(benchmark::State& state)
{
    GetBenchScene();
    const Matrix4x4f worldToClip = MakeCamera()->GetWorldToClipMatrix();
    Plane planes[6];
    // The planes are worked out once, outside the loop, so the baseline times nothing but the box
    // tests.
    ExtractProjectionPlanes(worldToClip, planes);
    const AABB* bounds = GetScene().GetBounds();
    const int32_t count = GetScene().GetNodeCount();
    // Sized for the case that every node passes, so the loop can store indices without checking or
    // growing.
    std::vector<int32_t> indices((size_t)count);
    size_t visible = 0;
    for (auto _ : state)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (IntersectAABBPlanes(bounds[i], planes, 6))
                indices[(size_t)n++] = i;
        visible = (size_t)n;
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["visible"] = (double)visible;
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainSixPlaneLoop)->Unit(benchmark::kMicrosecond);

// A sun shining down, the quality level's shadow distance at 150 (close fit).
Light* MakeSun()
{
    static Light* s_Sun = nullptr;
    if (s_Sun != nullptr)
        return s_Sun;
    // The engine may have been started without quality settings. In that case a default object is
    // made and installed, so that the shadow distance has somewhere to live.
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
    {
        quality = New<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    }
    // This changes the shared settings, so it stays in force for every benchmark that runs after
    // the sun is first made.
    quality->GetCurrentMutable().shadowDistance = 150.0f;
    quality->GetCurrentMutable().shadowProjection = 0;
    GameObject* gameObject = CreateGameObjectWithHideFlags("sun", true, 0, "Transform", nullptr);
    s_Sun = New<Light>();
    s_Sun->Reset();
    s_Sun->SetType(kLightDirectional);
    gameObject->AttachComponent(*s_Sun);
    s_Sun->PostLoad(kPostLoadDefault);
    // A quarter turn about x takes the forward axis +z to -y, which is straight down.
    AsTransform(gameObject->QueryComponentExactType(ClassID_Transform))->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707963f));
    return s_Sun;
}

void BM_CullShadowCasters(benchmark::State& state)
{
    GetBenchScene();
    // The sun is made before the camera culls, because making it sets the shadow distance and the
    // shadow data read below comes out of that cull.
    Light& sun = *MakeSun();
    CullResults camera;
    MakeCamera()->Cull(camera);
    // This refers to data held by the camera's results, so they have to stay alive for the whole
    // loop.
    const ShadowCullData& data = *static_cast<const ShadowCullData*>(camera.shadowCullData);
    int32_t casters = 0;
    for (auto _ : state)
    {
        // The lists are allocated, filled and freed in every iteration, so the time includes that
        // handling. Their sizes follow the camera's node lists.
        CullingOutput output;
        AllocateCullingOutputLists(camera.parameters.nodeLists, output);
        CullShadowCasters(sun, data, false, output);
        // Reset each time, so the counter reports the casters of one pass and not a running sum.
        casters = 0;
        for (const IndexList& list : output.lists)
            casters += list.size;
        benchmark::DoNotOptimize(output.lists[0].indices);
        FreeCullingOutputLists(output);
    }
    state.counters["casters"] = casters;
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CullShadowCasters)->Unit(benchmark::kMicrosecond);

// The same caster planes and cast-shadows flag over the bounds array, nothing else.
void BM_PlainCasterPlaneLoop(benchmark::State& state)
{
    GetBenchScene();
    Light& sun = *MakeSun();
    CullResults camera;
    MakeCamera()->Cull(camera);
    const ShadowCullData& data = *static_cast<const ShadowCullData*>(camera.shadowCullData);
    ShadowCasterPlanes planes;
    CalculateShadowCasterPlanes(data.shadowPlanes, data.clipToWorld, data.cameraPosition, 1.0f,
                                data.shadowDistanceOverProjectionFar, sun, planes);
    const AABB* bounds = GetScene().GetBounds();
    // Bounds and nodes share one index. The box test comes first, so the renderer's flag is
    // fetched only for boxes that pass the planes.
    const SceneNode* nodes = GetScene().GetNodes();
    const int32_t count = GetScene().GetNodeCount();
    std::vector<int32_t> indices((size_t)count);
    int32_t casters = 0;
    for (auto _ : state)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (IntersectAABBPlanes(bounds[i], planes.planes, planes.count) && nodes[i].renderer->GetCastShadows())
                indices[(size_t)n++] = i;
        casters = n;
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["casters"] = casters;
    state.counters["planes"] = planes.count;
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainCasterPlaneLoop)->Unit(benchmark::kMicrosecond);

// Every renderer leaves the scene (untimed) and re-joins through one pending pass (timed).
void BM_PendingPassOfNewRenderers(benchmark::State& state)
{
    BenchScene& scene = GetBenchScene();
    for (auto _ : state)
    {
        state.PauseTiming();
        // All renderers are switched off before any is switched on again, so the whole set is
        // waiting when the timer resumes and the timed call handles it in one pass.
        for (BenchRenderer* renderer : scene.renderers)
            renderer->SetEnabled(false);
        for (BenchRenderer* renderer : scene.renderers)
            renderer->SetEnabled(true);
        state.ResumeTiming();
        Renderer::ProcessPendingSceneUpdates();
    }
    state.counters["nodes"] = GetScene().GetNodeCount();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
// The untimed switching is heavy and does not count towards the measured time, so a fixed five
// iterations keep the total run short.
BENCHMARK(BM_PendingPassOfNewRenderers)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
