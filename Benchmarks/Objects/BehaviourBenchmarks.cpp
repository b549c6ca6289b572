// Ticking behaviours through the Update list and sending a message to components, each next to a
// plain loop of virtual calls over the same objects, measured in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "GameObjectBenchmarkStartup.h"

namespace
{
constexpr int kCount = 10000;

// A behaviour whose Update only counts, so a tick costs little more than reaching it. Its list
// node is a member that points back to it, which spares a separate allocation.
class BenchBehaviour : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(BenchBehaviour, Behaviour, 35, false)
public:
    BenchBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) { node.behaviour = this; }
    // All behaviours join with the same order value, 0.
    void AddToManager() override { GetBehaviourManager()->AddBehaviour(node, 0); }
    void RemoveFromManager() override { BehaviourUpdateList::RemoveBehaviour(node); }
    // Out of line, so the reference loop makes real calls too.
    __attribute__((noinline)) void Update() override { ++counter; }
    BehaviourListNode node;
    int64_t counter = 0;
};

// Its virtual method and HandleLayersChanged do the same addition, so the benchmarks differ only
// in how the call arrives.
class BenchComponent : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(BenchComponent, Component, 36, false)
public:
    BenchComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // The plain-call reference for message delivery.
    __attribute__((noinline)) virtual void OnLayersChanged(MessageData& data) { counter += data.data; }
    int64_t counter = 0;
};

// The unchecked cast holds because this handler is registered for class ID 36 alone, the ID
// BenchComponent declares.
void HandleLayersChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<BenchComponent*>(receiver)->counter += data.data;
}

void RegisterBenchClasses()
{
    BenchBehaviour::RegisterClass();
    BenchComponent::RegisterClass();
}

// Kept apart from RegisterBenchClasses because the handler refers to a class ID that has to be
// registered first.
void InitializeBenchClasses()
{
    GameObject::RegisterMessageHandler(36, kOnLayersChanged, HandleLayersChanged, 0);
}

GameObject* NewActiveGameObject()
{
    GameObject* go = New<GameObject>();
    go->Reset();
    go->PostLoad(kPostLoadDefault);
    go->Activate();
    return go;
}

struct Scene
{
    std::vector<BenchBehaviour*> behaviours;
    GameObject* holder = nullptr;
    std::vector<BenchComponent*> components;

    Scene()
    {
        // One behaviour per game object, as scenes usually have them.
        for (int i = 0; i < kCount; ++i)
        {
            BenchBehaviour* b = New<BenchBehaviour>();
            NewActiveGameObject()->AttachComponent(*b);
            behaviours.push_back(b);
        }
        // A single game object holds all 10,000 components, so one message sent to it reaches each
        // of them.
        holder = NewActiveGameObject();
        for (int i = 0; i < kCount; ++i)
        {
            BenchComponent* c = New<BenchComponent>();
            holder->AddComponentPairNoNotify(*c);
            components.push_back(c);
        }
    }
};

}

// The engine's class start-up (this program's main belongs to the object benchmarks), once for
// every benchmark of this program that needs game objects.
void StartGameObjectClasses()
{
    // Object and clone benchmarks both come through here, and the guard keeps the class start-up
    // from running twice in one program.
    static bool started = false;
    if (started)
        return;
    started = true;
    // One entry under ID 35 covers both bench classes. It is made before InitializeObjectModel so
    // that they are part of the start-up.
    Object::RegisterClassCallbacks(35, RegisterBenchClasses, InitializeBenchClasses, nullptr, nullptr);
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

namespace
{
// Builds the scene on first use and keeps it until the program ends. The classes must be started
// before Scene's constructor makes its first object.
Scene& GetScene()
{
    static Scene* scene = [] {
        StartGameObjectClasses();
        return new Scene();
    }();
    return *scene;
}

void BM_UpdateListTick(benchmark::State& state)
{
    // Called for its side effect: without the scene the update list would not hold the 10,000
    // behaviours.
    GetScene();
    BehaviourUpdateList* list = GetBehaviourManager();
    for (auto _ : state)
        list->Tick();
    // Counts behaviours instead of ticks, so 5 iterations report 50,000 items and the rate
    // compares directly with the plain loop.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UpdateListTick);

void BM_UpdateVirtualCallLoop(benchmark::State& state)
{
    // Copied to base pointers before timing starts, so the loop calls through Behaviour as an
    // engine list would.
    std::vector<Behaviour*> behaviours(GetScene().behaviours.begin(), GetScene().behaviours.end());
    for (auto _ : state)
    {
        for (Behaviour* b : behaviours)
            b->Update();
        // Makes the compiler treat the counters as read, so the writes of one pass cannot be
        // dropped or merged with the next.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UpdateVirtualCallLoop);

void BM_SendMessageToComponents(benchmark::State& state)
{
    GameObject* holder = GetScene().holder;
    MessageData data;
    data.data = 1;
    // One call per iteration makes 10,000 deliveries, hence the factor kCount in the item count.
    for (auto _ : state)
        holder->SendMessageToComponents(kOnLayersChanged, data);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SendMessageToComponents);

void BM_SendMessageToObject(benchmark::State& state)
{
    std::vector<BenchComponent*>& components = GetScene().components;
    MessageData data;
    data.data = 1;
    for (auto _ : state)
    {
        // Here each component is addressed by a call of its own, so any per-call cost is paid
        // 10,000 times per iteration.
        for (BenchComponent* c : components)
            SendMessageToObject(*c, kOnLayersChanged, data);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SendMessageToObject);

// The baseline for both message benchmarks: the same components and the same data, without a
// message lookup.
void BM_MessageVirtualCallLoop(benchmark::State& state)
{
    std::vector<BenchComponent*>& components = GetScene().components;
    MessageData data;
    data.data = 1;
    for (auto _ : state)
    {
        for (BenchComponent* c : components)
            c->OnLayersChanged(data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MessageVirtualCallLoop);
}
