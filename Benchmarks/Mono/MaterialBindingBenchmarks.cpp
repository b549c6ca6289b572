// Material.SetFloat with an integer property ID from a C# loop, in turns with the same loop calling
// an empty internal call of the same arguments (self, ID, float): what the binding itself costs
// (resolving the wrapper, the saved value, the runtime sheet). 1,000,000 calls per loop.
#include <benchmark/benchmark.h>

#include <chrono>

#include <mono/metadata/object.h>

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int32_t kMaterialCalls = 1000000;

const char kFloatShader[] = R"(Shader "Bench/Float" {
Properties { _Value ("Value", Float) = 0 _Color ("Color", Color) = (1,1,1,1) _Glossiness ("Gloss", Range(0,1)) = 0.5 }
SubShader { Pass { Color [_Color] } } })";

// Built once and shared by every run. The constructor returns early when the bindings class is not
// found, leaving the pointers null, so callers must check Ready() before using any field.
struct MaterialScene
{
    Material* material = nullptr;
    MonoObject* wrapper = nullptr;
    MonoMethod* setFloat = nullptr;
    MonoMethod* empty = nullptr;
    int32_t nameID = -1;

    MaterialScene()
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* bindings = manager != nullptr ? manager->FindClass("KavraBench", "Bindings") : nullptr;
        if (bindings == nullptr)
            return;
        // The 3 is the parameter count that the lookup matches: wrapper, property ID and call
        // count, in the order RunMaterialLoop packs them. No match gives null, which Ready()
        // catches.
        setFloat = mono_class_get_method_from_name(bindings, "LoopSetFloat", 3);
        empty = mono_class_get_method_from_name(bindings, "LoopEmptyMaterialCall", 3);
        Shader* shader = static_cast<Shader*>(
            Object::AllocateAndAssignInstanceID(Shader::Factory(kMemBaseObject, kCreateObjectDefault)));
        shader->Reset();
        shader->SetScript(kFloatShader);
        material = Material::CreateMaterial(*shader, 0);
        wrapper = material != nullptr ? GetOrCreateScriptingWrapper(material) : nullptr;
        // The name is resolved to its ID here, once, so the timed loop passes an integer and no
        // name lookup from this side enters the measurement.
        nameID = FastPropertyName("_Value").index;
    }
    // A null material needs no test of its own, because the wrapper is then null too.
    bool Ready() const { return wrapper != nullptr && setFloat != nullptr && empty != nullptr; }
};

MaterialScene& GetMaterialScene()
{
    // Made on the first call rather than at static initialization, since the constructor needs the
    // MonoManager to be running already.
    static MaterialScene* scene = new MaterialScene();
    return *scene;
}

bool RunMaterialLoop(MonoMethod* loop, MaterialScene& scene)
{
    int32_t id = scene.nameID;
    int32_t count = kMaterialCalls;
    // Mono's invoke convention: a reference argument is the object pointer itself, a value type is
    // the address of its value. Hence id and count are locals that live through the call.
    void* arguments[] = {scene.wrapper, &id, &count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, arguments, &exception);
    return exception == nullptr;
}

void BM_MaterialSetFloat_CSharp_OverEmptyInternalCall(benchmark::State& state)
{
    MaterialScene& scene = GetMaterialScene();
    if (!scene.Ready())
        return state.SkipWithError("the material or the loops are missing");
    // Both loops compiled and the sheet built before anything is timed.
    if (!RunMaterialLoop(scene.setFloat, scene) || !RunMaterialLoop(scene.empty, scene))
        return state.SkipWithError("a loop raised");
    double setSeconds = 0.0;
    double emptySeconds = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        RunMaterialLoop(scene.setFloat, scene);
        // One reading ends the first span and starts the second, so the two loops are timed back
        // to back.
        const Clock::time_point b = Clock::now();
        RunMaterialLoop(scene.empty, scene);
        const Clock::time_point c = Clock::now();
        setSeconds += std::chrono::duration<double>(b - a).count();
        emptySeconds += std::chrono::duration<double>(c - b).count();
    }
    const double n = (double)state.iterations();
    state.counters["setfloat_ms"] = setSeconds * 1000.0 / n;
    state.counters["empty_ms"] = emptySeconds * 1000.0 / n;
    // With 30 ms for SetFloat and 10 ms for the empty call the ratio is 3; a zero divisor reports
    // 0.
    state.counters["time_ratio"] = emptySeconds > 0.0 ? setSeconds / emptySeconds : 0.0;
    // The benchmark's own time spans both loops, so one item here stands for a SetFloat call plus
    // an empty call; the counters above separate them.
    state.SetItemsProcessed(state.iterations() * kMaterialCalls);
}
BENCHMARK(BM_MaterialSetFloat_CSharp_OverEmptyInternalCall)->Unit(benchmark::kMillisecond);
} // namespace
