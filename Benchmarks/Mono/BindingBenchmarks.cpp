// Script API calls on engine objects from C#, next to the same native calls from C++: the world
// position read and written (Transform.position get and set), and a component query by type
// (GameObject.GetComponent<T>() for an engine class and for a script class, the native side being
// GameObject::QueryComponent and QueryComponentWithScriptClass), the engine-class search also with
// both loops in turns, from the game object and from one of its components. Each run is one loop of 1,000,000 calls; the runtime and the game assembly
// are those the program's main started.
#include <benchmark/benchmark.h>

#include <chrono>

#include <mono/metadata/object.h>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int32_t kCalls = 1000000;

template<class T>
T* NewBindingObject()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// An active game object with a Transform and one script behaviour (KavraBench.Game) after it.
struct BindingScene
{
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    MonoScript* script = nullptr;
    MonoClass* bindings = nullptr;
    bool ok = false;

    BindingScene()
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return;
        bindings = manager->FindClass("KavraBench", "Bindings");
        MonoClass* game = manager->FindClass("KavraBench", "Game");
        if (bindings == nullptr || game == nullptr)
            return;
        script = MonoScript::CreateForClass(game);
        gameObject = NewBindingObject<GameObject>();
        gameObject->Reset();
        transform = NewBindingObject<Transform>();
        transform->Reset();
        gameObject->AttachComponent(*transform);
        gameObject->PostLoad(kPostLoadDefault);
        gameObject->Activate();
        ok = script != nullptr && AddComponent(*gameObject, ClassID_MonoBehaviour, script) != nullptr;
    }
};

BindingScene& GetBindingScene()
{
    static BindingScene* scene = new BindingScene();
    return *scene;
}

// One C# loop (a static method of KavraBench.Bindings taking the object's wrapper and the count).
void RunCSharpLoop(benchmark::State& state, const char* loopName, Object& object)
{
    BindingScene& scene = GetBindingScene();
    MonoMethod* method = mono_class_get_method_from_name(scene.bindings, loopName, 2);
    if (method == nullptr)
    {
        state.SkipWithError("the loop method is missing");
        return;
    }
    MonoObject* wrapper = GetOrCreateScriptingWrapper(&object);
    int32_t count = kCalls;
    void* arguments[] = {wrapper, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
        if (exception != nullptr)
        {
            state.SkipWithError("the loop raised");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_TransformPosition_GetSet_CSharp(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    const Vector3f start = scene.transform->GetPosition();
    RunCSharpLoop(state, "LoopPosition", *scene.transform);
    scene.transform->SetPosition(start);
}
BENCHMARK(BM_TransformPosition_GetSet_CSharp)->Unit(benchmark::kMillisecond);

void BM_TransformPosition_GetSet_Native(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    const Vector3f start = scene.transform->GetPosition();
    for (auto _ : state)
    {
        Transform* transform = scene.transform;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(transform);
            Vector3f position = transform->GetPosition();
            position.x += 1.0f;
            transform->SetPosition(position);
        }
    }
    // Where every run starts (a float this far out would stop changing).
    scene.transform->SetPosition(start);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TransformPosition_GetSet_Native)->Unit(benchmark::kMillisecond);

void BM_GetComponent_EngineClass_CSharp(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    RunCSharpLoop(state, "LoopGetTransform", *scene.gameObject);
}
BENCHMARK(BM_GetComponent_EngineClass_CSharp)->Unit(benchmark::kMillisecond);

// The parts of the C# cost: the same search with a Type argument (no generic method), and the
// floor of a call that finds a component and hands out its wrapper (GameObject.transform).
void BM_GetComponent_EngineClass_CSharpByType(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    RunCSharpLoop(state, "LoopGetTransformByType", *scene.gameObject);
}
BENCHMARK(BM_GetComponent_EngineClass_CSharpByType)->Unit(benchmark::kMillisecond);

void BM_GameObjectTransformProperty_CSharp(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    RunCSharpLoop(state, "LoopTransformProperty", *scene.gameObject);
}
BENCHMARK(BM_GameObjectTransformProperty_CSharp)->Unit(benchmark::kMillisecond);

void BM_GetComponent_EngineClass_Native(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    for (auto _ : state)
    {
        GameObject* gameObject = scene.gameObject;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(gameObject);
            benchmark::DoNotOptimize(gameObject->QueryComponent(ClassID_Transform));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetComponent_EngineClass_Native)->Unit(benchmark::kMillisecond);

// The C# loop and the native loop one after the other in every iteration, so both see the same
// machine load (time_ratio = C# / native; goal: within 5).
void RunGetComponentInTurns(benchmark::State& state, const char* loopName, Object& self)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    MonoMethod* method = mono_class_get_method_from_name(scene.bindings, loopName, 2);
    if (method == nullptr)
        return state.SkipWithError("the loop method is missing");
    MonoObject* wrapper = GetOrCreateScriptingWrapper(&self);
    int32_t count = kCalls;
    void* arguments[] = {wrapper, &count};
    using Clock = std::chrono::steady_clock;
    double scriptSeconds = 0.0, nativeSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
        if (exception != nullptr)
            return state.SkipWithError("the loop raised");
        const Clock::time_point b = Clock::now();
        GameObject* gameObject = scene.gameObject;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(gameObject);
            benchmark::DoNotOptimize(gameObject->QueryComponent(ClassID_Transform));
        }
        const Clock::time_point c = Clock::now();
        scriptSeconds += std::chrono::duration<double>(b - a).count();
        nativeSeconds += std::chrono::duration<double>(c - b).count();
    }
    const double n = (double)state.iterations();
    state.counters["csharp_ms"] = scriptSeconds * 1000.0 / n;
    state.counters["native_ms"] = nativeSeconds * 1000.0 / n;
    state.counters["time_ratio"] = nativeSeconds > 0.0 ? scriptSeconds / nativeSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_GetComponent_EngineClass_CSharpOverNative_InTurns(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    RunGetComponentInTurns(state, "LoopGetTransform", *scene.gameObject);
}
BENCHMARK(BM_GetComponent_EngineClass_CSharpOverNative_InTurns)->Unit(benchmark::kMillisecond);

// The same from a component (the usual call inside a script): Component.GetComponent<Transform>()
// on the game object's script behaviour, against the same native query.
void BM_GetComponent_EngineClass_FromComponent_CSharpOverNative_InTurns(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    Component* behaviour = scene.gameObject->QueryComponent(ClassID_MonoBehaviour);
    if (behaviour == nullptr)
        return state.SkipWithError("the script behaviour is missing");
    RunGetComponentInTurns(state, "LoopComponentGetTransform", *behaviour);
}
BENCHMARK(BM_GetComponent_EngineClass_FromComponent_CSharpOverNative_InTurns)->Unit(benchmark::kMillisecond);

// The search the binding runs, called from C++ with the Type object: the C# share is the rest.
void BM_GetComponent_EngineClass_NativeByType(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    MonoObject* type = reinterpret_cast<MonoObject*>(
        GetScriptingTypeObject(GetMonoManagerPtr()->GetScriptingClassForClassID(ClassID_Transform)));
    for (auto _ : state)
    {
        GameObject* gameObject = scene.gameObject;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(gameObject);
            benchmark::DoNotOptimize(ScriptGetComponent(*gameObject, type));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetComponent_EngineClass_NativeByType)->Unit(benchmark::kMillisecond);

void BM_GetComponent_ScriptClass_CSharp(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    RunCSharpLoop(state, "LoopGetScript", *scene.gameObject);
}
BENCHMARK(BM_GetComponent_ScriptClass_CSharp)->Unit(benchmark::kMillisecond);

void BM_GetComponent_ScriptClass_Native(benchmark::State& state)
{
    BindingScene& scene = GetBindingScene();
    if (!scene.ok)
        return state.SkipWithError("the binding scene did not load");
    for (auto _ : state)
    {
        GameObject* gameObject = scene.gameObject;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(gameObject);
            benchmark::DoNotOptimize(QueryComponentWithScriptClass(*gameObject, ClassID_MonoBehaviour, scene.script));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GetComponent_ScriptClass_Native)->Unit(benchmark::kMillisecond);
} // namespace
