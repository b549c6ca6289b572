// Cloning a scene of 10,000 game objects with transforms: 1,000 roots, each with 3 children that
// have 2 children each (three levels), cloned root by root with CloneObject. The clones are
// destroyed outside the timed region.
#include <benchmark/benchmark.h>

#include <vector>

#include "GameObjectBenchmarkStartup.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int kRoots = 1000;
constexpr int kChildren = 3;
constexpr int kGrandchildren = 2;
// 1 root + 3 children + 3 * 2 grandchildren = 10, so 1,000 roots make 10,000 game objects.
constexpr int kObjectsPerRoot = 1 + kChildren + kChildren * kGrandchildren;

// Builds one game object with a transform; a null parent makes it a root. The transform is added
// to its object before it is parented, and both are loaded only once they are linked.
GameObject* NewNode(Transform* parent, float x)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName("Node");
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentPairNoNotify(*transform);
    transform->Reset();
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    transform->SetLocalPosition(Vector3f(x, 1.0f, 0.0f));
    gameObject->PostLoad(kPostLoadDefault);
    transform->PostLoad(kPostLoadDefault);
    return gameObject;
}

Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

// Deletes a game object, its components and its descendants (links cut first).
void DeleteHierarchy(GameObject* root)
{
    std::vector<GameObject*> pending{root};
    std::vector<Object*> doomed;
    while (!pending.empty())
    {
        GameObject* gameObject = pending.back();
        pending.pop_back();
        if (Transform* transform = TransformOf(*gameObject))
        {
            // Children must be collected before the list is cleared, or they would be lost to the
            // walk.
            for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
                pending.push_back(transform->GetChild(i).GetGameObjectPtr());
            transform->GetChildrenInternal().clear();
            // Clears only the child's side. Descendants are reached after their parent's list was
            // emptied, but the root passed in must not still be listed by a parent.
            transform->SetFatherInternal(nullptr);
        }
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            component->SetGameObjectInternal(nullptr);
            doomed.push_back(component);
        }
        gameObject->GetComponentContainerInternal().clear();
        doomed.push_back(gameObject);
    }
    for (Object* object : doomed)
        DeleteObjectInternal(object);
}

struct CloneScene
{
    std::vector<GameObject*> roots;
    CloneScene()
    {
        // The classes must be started before NewNode can produce objects.
        StartGameObjectClasses();
        for (int r = 0; r < kRoots; ++r)
        {
            GameObject* root = NewNode(nullptr, (float)r);
            for (int c = 0; c < kChildren; ++c)
            {
                GameObject* child = NewNode(TransformOf(*root), (float)c);
                for (int g = 0; g < kGrandchildren; ++g)
                    NewNode(TransformOf(*child), (float)g);
            }
            roots.push_back(root);
        }
    }
};

// Both clone benchmarks share this scene, so each has to leave it as 1,000 separate roots.
CloneScene& GetCloneScene()
{
    static CloneScene* scene = new CloneScene();
    return *scene;
}

void BM_CloneScene10000(benchmark::State& state)
{
    CloneScene& scene = GetCloneScene();
    std::vector<Object*> clones;
    // Reserved up front, and clear keeps the capacity, so storing the clones never reallocates in
    // the timed region.
    clones.reserve(kRoots);
    for (auto _ : state)
    {
        for (GameObject* root : scene.roots)
            clones.push_back(CloneObject(root));
        state.PauseTiming();
        for (Object* clone : clones)
            DeleteHierarchy(static_cast<GameObject*>(clone));
        clones.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRoots * kObjectsPerRoot);
    state.counters["gameObjects"] = kRoots * kObjectsPerRoot;
}
BENCHMARK(BM_CloneScene10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same scene as one hierarchy of 1,000 children under a single root, cloned in one operation.
void BM_CloneScene10000AsOneHierarchy(benchmark::State& state)
{
    CloneScene& scene = GetCloneScene();
    // The benchmark library may call this function several times while it looks for an iteration
    // count, so the holder is built on entry and reset to null at the end.
    static GameObject* holder = nullptr;
    if (holder == nullptr)
    {
        holder = NewNode(nullptr, 0.0f);
        for (GameObject* root : scene.roots)
            TransformOf(*root)->SetParent(TransformOf(*holder), 0);
    }
    for (auto _ : state)
    {
        Object* clone = CloneObject(holder);
        state.PauseTiming();
        DeleteHierarchy(static_cast<GameObject*>(clone));
        state.ResumeTiming();
    }
    // Back to 1,000 roots for the other benchmark.
    for (GameObject* root : scene.roots)
        TransformOf(*root)->SetParent(nullptr, 0);
    // Safe only after the roots were detached: with them still attached, the walk would delete the
    // shared scene as well.
    DeleteHierarchy(holder);
    holder = nullptr;
    // The holder is cloned too, which makes 10,001 objects per iteration.
    state.SetItemsProcessed(state.iterations() * (kRoots * kObjectsPerRoot + 1));
}
BENCHMARK(BM_CloneScene10000AsOneHierarchy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
