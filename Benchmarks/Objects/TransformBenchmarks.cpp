// A scene of 10,000 game objects (1,000 roots, each with 3 children holding 2 children each):
// moving every root and reading every world position, next to the lower bound of recomputing the
// same 10,000 world matrices from flat arrays of local poses in parent order; and creating and
// destroying the hierarchy.
#include <benchmark/benchmark.h>

#include <vector>

#include "GameObjectBenchmarkStartup.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Builds one tree shape twice, as live game objects in Hierarchy and as plain arrays in FlatScene,
// with LocalPose giving a node number the same pose in both. Nodes are numbered depth first, so a
// parent comes before its children; the flat recompute and the teardown both rely on that order.
// GetHierarchy starts the engine's classes, so it has to run before the first node is made. The
// benchmarks that move the live roots share one scene and set the root positions before reading.
constexpr int kTransformRoots = 1000;
constexpr int kTransformChildren = 3;
constexpr int kTransformGrandchildren = 2;
// 1 + 3 + 3 * 2 = 10 nodes per root, so 1,000 roots give 10,000. The scale rule in LocalPose
// counts on these ten.
constexpr int kTransformPerRoot = 1 + kTransformChildren + kTransformChildren * kTransformGrandchildren;
constexpr int kTransformCount = kTransformRoots * kTransformPerRoot;

// Local pose of node i of a root's subtree: varied rotations and a few scaled nodes.
void LocalPose(int index, Vector3f& position, Quaternionf& rotation, Vector3f& scale)
{
    // The index runs through the whole scene, so neighbouring subtrees differ: node 13 sits at (3,
    // 1.5, 1), from 13 % 7 = 6, 13 % 5 = 3 and 13 % 3 = 1.
    position = Vector3f((float)(index % 7) - 3.0f, (float)(index % 5) * 0.5f, (float)(index % 3));
    rotation = EulerToQuaternion(Vector3f(0.1f * (float)(index % 11), 0.2f * (float)(index % 13), 0.05f * (float)(index % 4)));
    // With ten nodes per root, remainder 3 is the second grandchild under the first child. It is a
    // leaf, so its scale reaches no other node.
    scale = index % 10 == 3 ? Vector3f(2.0f, 2.0f, 2.0f) : Vector3f::one;
}

Transform* NewTransformNode(int index, Transform* parent)
{
    GameObject* go = New<GameObject>();
    go->Reset();
    go->SetName("Node");
    Transform* t = New<Transform>();
    t->Reset();
    // The transform is the only component attached here, which is why Destroy can remove it by
    // index 0.
    go->AttachComponent(*t);
    go->PostLoad(kPostLoadDefault);
    go->Activate();
    Vector3f position, scale;
    Quaternionf rotation;
    LocalPose(index, position, rotation, scale);
    t->SetLocalTRS(position, rotation, scale);
    if (parent != nullptr)
        t->SetParent(parent, 0);
    return t;
}

struct Hierarchy
{
    std::vector<Transform*> roots;
    std::vector<Transform*> all; // parents before children

    void Build()
    {
        int index = 0;
        for (int r = 0; r < kTransformRoots; ++r)
        {
            // The first root is node 0, its children are 1, 4 and 7, and their grandchildren 2 and
            // 3, 5 and 6, 8 and 9. FlatScene has to number its nodes alike, or the two scenes
            // would hold different poses.
            Transform* root = NewTransformNode(index++, nullptr);
            roots.push_back(root);
            all.push_back(root);
            for (int c = 0; c < kTransformChildren; ++c)
            {
                Transform* child = NewTransformNode(index++, root);
                all.push_back(child);
                for (int g = 0; g < kTransformGrandchildren; ++g)
                    all.push_back(NewTransformNode(index++, child));
            }
        }
    }

    // Deepest first: unlinked from the parent, then the game object's components and the game object.
    void Destroy()
    {
        // Counting down to 1 and reading all[i - 1] keeps the unsigned index from wrapping below
        // zero, and an empty list is simply skipped.
        for (size_t i = all.size(); i > 0; --i)
        {
            Transform* t = all[i - 1];
            // Fetched while the transform is still attached, because the two objects are deleted
            // separately below.
            GameObject* go = t->GetGameObjectPtr();
            t->UnlinkFromFather();
            go->WillDestroyGameObject();
            go->RemoveComponentAtIndex(0);
            DeleteObjectInternal(t);
            DeleteObjectInternal(go);
        }
        // Build appends, so without this a second build would follow pointers to deleted objects.
        roots.clear();
        all.clear();
    }
};

Hierarchy& GetHierarchy()
{
    // Built by whichever benchmark asks first and kept until the program ends, so repeated runs
    // don't pay for the build.
    static Hierarchy* hierarchy = [] {
        StartGameObjectClasses();
        Hierarchy* h = new Hierarchy();
        h->Build();
        return h;
    }();
    return *hierarchy;
}

// The same poses as flat arrays in parent order.
struct FlatScene
{
    std::vector<Vector3f> positions;
    std::vector<Quaternionf> rotations;
    std::vector<Vector3f> scales;
    std::vector<int> parents;
    std::vector<int> rootIndices;
    std::vector<Matrix4x4f> world;

    FlatScene()
    {
        int index = 0;
        // Appends one node and returns its index, which the caller passes on as the parent of the
        // next level; -1 marks a root.
        auto add = [&](int parent) {
            Vector3f position, scale;
            Quaternionf rotation;
            LocalPose(index++, position, rotation, scale);
            positions.push_back(position);
            rotations.push_back(rotation);
            scales.push_back(scale);
            parents.push_back(parent);
            return (int)parents.size() - 1;
        };
        for (int r = 0; r < kTransformRoots; ++r)
        {
            const int root = add(-1);
            rootIndices.push_back(root);
            for (int c = 0; c < kTransformChildren; ++c)
            {
                const int child = add(root);
                for (int g = 0; g < kTransformGrandchildren; ++g)
                    add(child);
            }
        }
        world.resize(positions.size());
    }
};

void BM_TransformMoveRootsAndReadWorldPositions(benchmark::State& state)
{
    Hierarchy& h = GetHierarchy();
    float offset = 0.0f;
    for (auto _ : state)
    {
        // A new x each iteration, so the roots really move before the positions are read.
        offset += 0.001f;
        for (Transform* root : h.roots)
            root->SetPosition(Vector3f(offset, 1.0f, 2.0f));
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (Transform* t : h.all)
            sum += t->GetPosition();
        // The sum depends on every position read, and this keeps the compiler from dropping the
        // reads as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformMoveRootsAndReadWorldPositions)->Unit(benchmark::kMicrosecond);

// The same through the matrix cache.
void BM_TransformMoveRootsAndReadWorldMatrices(benchmark::State& state)
{
    Hierarchy& h = GetHierarchy();
    float offset = 0.0f;
    Matrix4x4f m;
    for (auto _ : state)
    {
        offset += 0.001f;
        for (Transform* root : h.roots)
            root->SetPosition(Vector3f(offset, 1.0f, 2.0f));
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (Transform* t : h.all)
        {
            t->CalculateTransformMatrix(m);
            sum += m.GetPosition();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformMoveRootsAndReadWorldMatrices)->Unit(benchmark::kMicrosecond);

// Lower bound: move the roots in the flat arrays, recompute every world matrix in parent order and
// read its position.
void BM_FlatWorldMatrixRecompute(benchmark::State& state)
{
    static FlatScene flat;
    float offset = 0.0f;
    Matrix4x4f local;
    for (auto _ : state)
    {
        offset += 0.001f;
        // A root has no parent, so its local position is also its world position and can be
        // written directly.
        for (int root : flat.rootIndices)
            flat.positions[root] = Vector3f(offset, 1.0f, 2.0f);
        Vector3f sum(0.0f, 0.0f, 0.0f);
        const size_t count = flat.positions.size();
        for (size_t i = 0; i < count; ++i)
        {
            local.SetTRS(flat.positions[i], flat.rotations[i], flat.scales[i]);
            // A parent's index is lower than its child's, so its matrix is already up to date in
            // this pass: node 5 uses matrix 4, which was made from matrix 0.
            const int parent = flat.parents[i];
            if (parent < 0)
                flat.world[i] = local;
            else
                MultiplyMatrices3x4(flat.world[parent], local, flat.world[i]);
            sum += flat.world[i].GetPosition();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_FlatWorldMatrixRecompute)->Unit(benchmark::kMicrosecond);

void BM_TransformCreateAndDestroyHierarchy(benchmark::State& state)
{
    // Called for the class start-up; the shared scene itself isn't used, but stays alive beside
    // the one built below.
    GetHierarchy();
    for (auto _ : state)
    {
        Hierarchy h;
        h.Build();
        // Hierarchy has no destructor, so the objects of each iteration have to be destroyed
        // explicitly.
        h.Destroy();
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_TransformCreateAndDestroyHierarchy)->Unit(benchmark::kMillisecond);
}
