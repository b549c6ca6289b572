// Script components per frame: 10,000 game objects whose C# Update moves their transform by
// speed * Time.deltaTime, next to the same work as a plain C++ virtual call per object; and 10,000
// coroutines that yield null every frame. Each iteration is one frame (300 frames); the runtime and
// the game assembly are those the program's main started.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int kObjects = 10000;
constexpr int kFrames = 300;
constexpr float kDeltaTime = 1.0f / 60.0f;

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// The reference: the same move as a plain C++ virtual call.
class NativeMover
{
public:
    explicit NativeMover(Transform* moved) : transform(moved) {}
    virtual ~NativeMover() {}
    __attribute__((noinline)) virtual void Update()
    {
        Vector3f position = transform->GetPosition();
        position.x += speed * GetTimeManager().GetActiveClock().delta;
        transform->SetPosition(position);
    }

    Transform* transform;
    float speed = 1.0f;
};

struct Frames
{
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;

    Frames()
    {
        time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
        if (time == nullptr)
        {
            time = NewObject<TimeManager>();
            SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        }
        calls = static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
        if (calls == nullptr)
        {
            calls = NewObject<DelayedCallManager>();
            SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
        }
    }

    // The clocks of the next frame.
    void Advance()
    {
        // Frames of exactly kDeltaTime, whatever the real time.
        time->SetCaptureFrameRate((int32_t)std::lround(1.0 / kDeltaTime));
        time->Update();
    }
};

Frames& GetFrames()
{
    static Frames* frames = new Frames();
    return *frames;
}

GameObject* NewActiveGameObject()
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    gameObject->AttachComponent(*transform);
    gameObject->PostLoad(kPostLoadDefault);
    gameObject->Activate();
    return gameObject;
}

Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

MonoScript* BenchScript(const char* className)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->FindClass("KavraBench", className) : nullptr;
    return klass != nullptr ? MonoScript::CreateForClass(klass) : nullptr;
}

struct MoverScene
{
    std::vector<GameObject*> scripted;
    std::vector<NativeMover*> native;
    bool ok = false;

    explicit MoverScene(const char* className)
    {
        GetFrames();
        MonoScript* script = BenchScript(className);
        if (script == nullptr)
            return;
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* gameObject = NewActiveGameObject();
            if (AddComponent(*gameObject, ClassID_MonoBehaviour, script) == nullptr)
                return;
            scripted.push_back(gameObject);
        }
        if (strcmp(className, "Mover") == 0)
        {
            for (int i = 0; i < kObjects; ++i)
                native.push_back(new NativeMover(TransformOf(*NewActiveGameObject())));
        }
        // Start runs before the first frame measured, and one frame binds the update calls and
        // compiles the scripts, so the first run measures what the later ones do.
        GetFrames().Advance();
        GetFrames().calls->Update(FramePass);
        GetBehaviourManager()->Tick();
        ok = true;
    }

    // Every object back at the origin, where it was made.
    void ReturnToStart()
    {
        for (GameObject* gameObject : scripted)
            TransformOf(*gameObject)->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        for (NativeMover* mover : native)
            mover->transform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    }
};

MoverScene& GetMoverScene()
{
    static MoverScene* scene = new MoverScene("Mover");
    return *scene;
}

MoverScene& GetEmptyScene()
{
    static MoverScene* scene = new MoverScene("EmptyUpdate");
    return *scene;
}

void SetActive(MoverScene& scene, bool active)
{
    for (GameObject* gameObject : scene.scripted)
    {
        if (active)
            gameObject->Activate();
        else
            gameObject->Deactivate(0);
    }
}

// Ticks with only the given scene's scripts in the update list: the other scripted scene is
// deactivated for the run and both are put back as they were (active: only the movers), so every
// run and repetition measures the same list whatever ran before.
class OnlySceneActive
{
public:
    OnlySceneActive(MoverScene& measured, MoverScene& other) : m_Measured(measured), m_Other(other)
    {
        SetActive(m_Other, false);
        SetActive(m_Measured, true);
    }
    ~OnlySceneActive()
    {
        SetActive(GetEmptyScene(), false);
        SetActive(GetMoverScene(), true);
    }

private:
    MoverScene& m_Measured;
    MoverScene& m_Other;
};

void BM_ScriptUpdate_MoveTransform_10000(benchmark::State& state)
{
    MoverScene& scene = GetMoverScene();
    MoverScene& empty = GetEmptyScene();
    if (!scene.ok || !empty.ok)
    {
        state.SkipWithError("the scripts did not load");
        return;
    }
    OnlySceneActive only(scene, empty);
    scene.ReturnToStart();
    Frames& frames = GetFrames();
    BehaviourUpdateList* updates = GetBehaviourManager();
    for (auto _ : state)
    {
        frames.Advance();
        updates->Tick();
    }
    // Every frame moved every object (all start at the origin).
    const float moved = TransformOf(*scene.scripted.back())->GetPosition().x;
    state.counters["moved_per_frame"] = moved / (float)state.iterations();
    scene.ReturnToStart();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ScriptUpdate_MoveTransform_10000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// The call alone: 10,000 empty script Updates, ticked without the movers.
void BM_ScriptUpdate_Empty_10000(benchmark::State& state)
{
    MoverScene& empty = GetEmptyScene();
    MoverScene& movers = GetMoverScene();
    if (!empty.ok || !movers.ok)
    {
        state.SkipWithError("the scripts did not load");
        return;
    }
    OnlySceneActive only(empty, movers);
    Frames& frames = GetFrames();
    BehaviourUpdateList* updates = GetBehaviourManager();
    for (auto _ : state)
    {
        frames.Advance();
        updates->Tick();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ScriptUpdate_Empty_10000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_NativeVirtualUpdate_MoveTransform_10000(benchmark::State& state)
{
    MoverScene& scene = GetMoverScene();
    if (!scene.ok)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    scene.ReturnToStart();
    Frames& frames = GetFrames();
    for (auto _ : state)
    {
        frames.Advance();
        for (NativeMover* mover : scene.native)
            mover->Update();
        benchmark::ClobberMemory();
    }
    scene.ReturnToStart();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_NativeVirtualUpdate_MoveTransform_10000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// One behaviour whose coroutines each run start to stop inside one benchmark run.
struct CoroutineScene
{
    MonoBehaviour* yielder = nullptr;
    MonoMethod* start = nullptr;

    CoroutineScene()
    {
        GetFrames();
        MonoScript* script = BenchScript("Yielder");
        if (script == nullptr)
            return;
        GameObject* gameObject = NewActiveGameObject();
        yielder = static_cast<MonoBehaviour*>(AddComponent(*gameObject, ClassID_MonoBehaviour, script));
        if (yielder != nullptr)
            start = mono_class_get_method_from_name(yielder->GetClass(), "StartLoops", 1);
    }

    // Starts count coroutines, each past its first step; false when the script raised.
    bool StartLoops(int32_t count)
    {
        void* arguments[1] = {&count};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(start, yielder->GetInstance(), arguments, &exception);
        return exception == nullptr;
    }
};

void BM_Coroutines_YieldNull_10000(benchmark::State& state)
{
    static CoroutineScene* scene = new CoroutineScene();
    if (scene->start == nullptr)
    {
        state.SkipWithError("the Yielder script did not load");
        return;
    }
    if (!scene->StartLoops(kObjects))
    {
        scene->yielder->StopAllCoroutines();
        state.SkipWithError("StartLoops raised");
        return;
    }
    Frames& frames = GetFrames();
    for (auto _ : state)
    {
        frames.Advance();
        frames.calls->Update(FramePass);
    }
    state.counters["pending_steps"] = (double)frames.calls->GetPendingCallCount();
    // The next run (or repetition) starts its own coroutines from none.
    scene->yielder->StopAllCoroutines();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Coroutines_YieldNull_10000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// What one scripted game object costs: a game object, its transform and a C# mover with its managed
// wrapper, 10,000 of them made after everything else in the process, measured per allocator of the
// engine, in the collector's heap and in resident memory.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r"))
    {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return (size_t)resident * 4096;
}

void BM_MemoryPerScriptedObject_10000(benchmark::State& state)
{
    GetFrames();
    MonoScript* script = BenchScript("Mover");
    if (script == nullptr)
    {
        state.SkipWithError("the scripts did not load");
        return;
    }
    MemoryManager& memory = GetMemoryManager();
    std::vector<size_t> before((size_t)memory.GetAllocatorCount());
    std::vector<GameObject*> made;
    size_t residentBefore = 0, collectorBefore = 0;
    for (auto _ : state)
    {
        mono_gc_collect(mono_gc_max_generation());
        for (int i = 0; i < memory.GetAllocatorCount(); ++i)
            before[(size_t)i] = memory.GetAllocatorAt(i) != nullptr ? memory.GetAllocatorAt(i)->GetAllocatedMemorySizeWithOverhead() : 0;
        residentBefore = ResidentBytes();
        collectorBefore = (size_t)mono_gc_get_used_size();
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* gameObject = NewActiveGameObject();
            if (AddComponent(*gameObject, ClassID_MonoBehaviour, script) == nullptr)
            {
                state.SkipWithError("the mover did not attach");
                return;
            }
            made.push_back(gameObject);
        }
        mono_gc_collect(mono_gc_max_generation());
    }
    double engine = 0.0;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
    {
        Allocator* allocator = memory.GetAllocatorAt(i);
        if (allocator == nullptr)
            continue;
        const double grown = ((double)allocator->GetAllocatedMemorySizeWithOverhead() - (double)before[(size_t)i]) / kObjects;
        engine += grown;
        if (grown >= 1.0)
            state.counters[std::string("B_") + memory.GetAllocatorName(i)] = grown;
    }
    state.counters["B_engine"] = engine;
    state.counters["B_collector"] = ((double)mono_gc_get_used_size() - (double)collectorBefore) / kObjects;
    state.counters["B_resident"] = ((double)ResidentBytes() - (double)residentBefore) / kObjects;
    for (GameObject* gameObject : made)
        DestroyObjectHighLevel(gameObject);
}
BENCHMARK(BM_MemoryPerScriptedObject_10000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
