#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Support/ToVector.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectQueries.h"

namespace
{
template<class T>
T* Attach(GameObject& gameObject)
{
    T* component = NewObject<T>();
    gameObject.AttachComponent(*component);
    return component;
}

// A game object as a level file gives it: a positive instance ID, not owned by the file any more.
GameObject* NewLoadedGameObject(int32_t instanceID, const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID_GameObject, instanceID, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AttachComponent(*NewTransform());
    gameObject->PostLoad(kPostLoadDefault);
    gameObject->Activate();
    return gameObject;
}

// A component that notes its game object's name in visits when the message sent to everyone
// reaches it (activation sends others).
void AttachVisitRecorder(GameObject& gameObject, std::vector<std::string>& visits)
{
    TestComponentA* a = Attach<TestComponentA>(gameObject);
    GameObject* owner = &gameObject;
    a->onMessage = [&visits, owner, a]() {
        if (a->received.back() == "TestComponentA:OnLayersChanged")
            visits.push_back(owner->GetName());
    };
}

std::vector<std::string> NamesOf(const dynamic_array<GameObject*>& gameObjects)
{
    std::vector<std::string> names;
    for (GameObject* gameObject : gameObjects)
        names.push_back(gameObject->GetName());
    return names;
}
}

TEST(GameObjectQueries, FindWithTagSearchesOnlyActiveTaggedObjectsInListOrder)
{
    GameObject* untagged = NewGameObject("Untagged");
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    GameObject* inactive = NewGameObject("Inactive", false);
    GameObject* other = NewGameObject("Other");
    first->SetTag(3);
    second->SetTag(3);
    inactive->SetTag(3);
    other->SetTag(4);

    // Relinking puts a game object in front: the last one tagged is found first.
    EXPECT_EQ(second, FindGameObjectWithTag(3));
    dynamic_array<GameObject*> found;
    FindGameObjectsWithTag(3, found);
    EXPECT_EQ((std::vector<std::string>{"Second", "First"}), NamesOf(found));
    EXPECT_EQ(other, FindGameObjectWithTag(4));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(7));
    // Tag 0 is never found, though active untagged game objects exist.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    found.clear();
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());

    second->Deactivate(0);
    EXPECT_EQ(first, FindGameObjectWithTag(3));
    inactive->Activate();
    EXPECT_EQ(inactive, FindGameObjectWithTag(3));

    for (GameObject* gameObject : {untagged, first, second, inactive, other})
        DeleteGameObjectTree(gameObject);
}

TEST(GameObjectQueries, ComponentsInChildrenArePreOrderAndHonourActivity)
{
    // root -> {left -> {leaf}, right}
    GameObject* root = NewGameObject("Root");
    GameObject* left = NewGameObject("Left");
    GameObject* leaf = NewGameObject("Leaf");
    GameObject* right = NewGameObject("Right");
    GetTransform(*left)->SetParent(GetTransform(*root));
    GetTransform(*leaf)->SetParent(GetTransform(*left));
    GetTransform(*right)->SetParent(GetTransform(*root));
    TestComponentA* rootA = Attach<TestComponentA>(*root);
    TestComponentB* rootB = Attach<TestComponentB>(*root);
    TestComponentB* leftB = Attach<TestComponentB>(*left);
    TestComponentA* leafA = Attach<TestComponentA>(*leaf);
    TestComponentA* rightA = Attach<TestComponentA>(*right);
    Attach<TestBehaviour>(*right);

    dynamic_array<Component*> found;
    GetComponentsInChildrenRecursive(*root, false, kTestComponentAClassID, found);
    EXPECT_EQ((std::vector<Component*>{rootA, rootB, leftB, leafA, rightA}), ToVector(found));

    found.clear();
    GetComponentsInChildrenRecursive(*left, false, kTestComponentBClassID, found);
    EXPECT_EQ((std::vector<Component*>{leftB}), ToVector(found));

    // An inactive subtree: still walked, but nothing is taken from it unless asked.
    left->SetActive(false);
    found.clear();
    GetComponentsInChildrenRecursive(*root, false, kTestComponentAClassID, found);
    EXPECT_EQ((std::vector<Component*>{rootA, rootB, rightA}), ToVector(found));
    found.clear();
    GetComponentsInChildrenRecursive(*left, false, kTestComponentAClassID, found);
    EXPECT_TRUE(found.empty());
    found.clear();
    GetComponentsInChildrenRecursive(*left, true, kTestComponentAClassID, found);
    EXPECT_EQ((std::vector<Component*>{leftB, leafA}), ToVector(found));

    DeleteGameObjectTree(root);
}

TEST(GameObjectQueries, ComponentInParentsWalksUpFromTheGameObjectItself)
{
    GameObject* root = NewGameObject("Root");
    GameObject* middle = NewGameObject("Middle");
    GameObject* leaf = NewGameObject("Leaf");
    GetTransform(*middle)->SetParent(GetTransform(*root));
    GetTransform(*leaf)->SetParent(GetTransform(*middle));
    TestComponentA* rootA = Attach<TestComponentA>(*root);
    TestComponentB* middleB = Attach<TestComponentB>(*middle);
    TestBehaviour* leafBehaviour = Attach<TestBehaviour>(*leaf);

    struct Case
    {
        GameObject* start;
        int32_t classID;
        Component* derived;
        Component* exact;
    };
    const Case cases[] = {
        {leaf, kTestComponentAClassID, middleB, rootA},
        {leaf, kTestComponentBClassID, middleB, middleB},
        {leaf, kTestBehaviourClassID, leafBehaviour, leafBehaviour},
        {leaf, ClassID_Behaviour, leafBehaviour, nullptr},
        {middle, kTestBehaviourClassID, nullptr, nullptr},
        {root, kTestComponentAClassID, rootA, rootA},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.derived, FindComponentInParents(*c.start, c.classID)) << c.start->GetName() << " " << c.classID;
        EXPECT_EQ(c.exact, FindComponentInParentsExactType(*c.start, c.classID))
            << c.start->GetName() << " " << c.classID;
    }

    // Without a transform there is no chain to walk, not even the game object itself.
    GameObject* bare = NewObject<GameObject>();
    bare->Reset();
    bare->AttachComponent(*NewObject<TestComponentA>());
    EXPECT_EQ(nullptr, FindComponentInParents(*bare, kTestComponentAClassID));
    EXPECT_EQ(nullptr, FindComponentInParentsExactType(*bare, kTestComponentAClassID));

    DeleteGameObjectTree(bare);
    DeleteGameObjectTree(root);
}

TEST(GameObjectQueries, MessageToEveryoneVisitsActiveGameObjectsInInstanceIDOrder)
{
    std::vector<std::string> visits;
    auto attachRecorder = [&](GameObject* gameObject) { AttachVisitRecorder(*gameObject, visits); };
    GameObject* loadedHigh = NewLoadedGameObject(900004, "LoadedHigh");
    GameObject* runtimeOld = NewGameObject("RuntimeOld");
    GameObject* loadedLow = NewLoadedGameObject(900002, "LoadedLow");
    GameObject* runtimeNew = NewGameObject("RuntimeNew");
    GameObject* inactive = NewGameObject("Inactive", false);
    GameObject* toDeactivate = NewGameObject("ToDeactivate");
    GameObject* toDestroy = NewGameObject("ToDestroy");
    for (GameObject* gameObject : {loadedHigh, runtimeOld, loadedLow, runtimeNew, inactive, toDeactivate, toDestroy})
        attachRecorder(gameObject);
    ASSERT_LT(runtimeNew->GetInstanceID(), runtimeOld->GetInstanceID());

    MessageData data;
    SendMessageToEveryone(kOnLayersChanged, data);
    // Run-time IDs are negative and count down, so the newest comes first; loaded ones follow.
    EXPECT_EQ((std::vector<std::string>{"ToDestroy", "ToDeactivate", "RuntimeNew", "RuntimeOld", "LoadedLow",
                                        "LoadedHigh"}),
              visits);

    // The first receiver destroys one, deactivates another, creates and activates more: none of
    // those changes is seen by this walk.
    GameObject* created = nullptr;
    bool changed = false;
    TestComponentA* first = toDestroy->QueryComponent<TestComponentA>();
    first->onMessage = [&]() {
        if (first->received.back() != "TestComponentA:OnLayersChanged")
            return;
        visits.push_back("ToDestroy");
        if (changed)
            return;
        changed = true;
        created = NewGameObject("Created");
        attachRecorder(created);
        inactive->Activate();
        toDeactivate->Deactivate(0);
        DeleteGameObjectTree(loadedLow);
    };
    visits.clear();
    SendMessageToEveryone(kOnLayersChanged, data);
    EXPECT_EQ((std::vector<std::string>{"ToDestroy", "RuntimeNew", "RuntimeOld", "LoadedHigh"}), visits);

    // Deactivating alone, with no object leaving the map: the later one is still skipped.
    changed = false;
    first->onMessage = [&]() {
        if (first->received.back() != "TestComponentA:OnLayersChanged")
            return;
        visits.push_back("ToDestroy");
        if (changed)
            return;
        changed = true;
        runtimeOld->Deactivate(0);
    };
    visits.clear();
    SendMessageToEveryone(kOnLayersChanged, data);
    EXPECT_EQ((std::vector<std::string>{"Created", "ToDestroy", "Inactive", "RuntimeNew", "LoadedHigh"}), visits);

    for (GameObject* gameObject : {loadedHigh, runtimeOld, runtimeNew, inactive, toDeactivate, toDestroy, created})
        DeleteGameObjectTree(gameObject);
}

// With job workers a level-wide message asks them first which game objects have a component whose
// class handles it: thousands of bare ones (a transform only) are passed over, the receivers get it
// in ID order as without workers, and a handling component a receiver adds to a later bare one is
// reached in the same walk.
TEST(GameObjectQueries, MessageToEveryoneReachesTheSameReceiversWithJobWorkers)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    for (const bool workers : {false, true})
    {
        SCOPED_TRACE(workers ? "with job workers" : "without creating the job workers");
        if (workers)
            CreateJobScheduler();
        std::vector<GameObject*> made;
        for (int i = 0; i < 6000; ++i)
            made.push_back(NewGameObject(("Bare" + std::to_string(i)).c_str()));
        std::vector<std::string> visits;
        auto attachRecorder = [&](GameObject* gameObject) { AttachVisitRecorder(*gameObject, visits); };
        // Run-time IDs count down: the newest comes first.
        for (int i : {4000, 2500, 10})
            attachRecorder(made[(size_t)i]);
        TestComponentA* first = Attach<TestComponentA>(*made[5999]);
        first->onMessage = [&]() {
            if (first->received.back() != "TestComponentA:OnLayersChanged")
                return;
            visits.push_back("Bare5999");
            attachRecorder(made[1000]);
        };

        MessageData data;
        SendMessageToEveryone(kOnLayersChanged, data);
        EXPECT_EQ((std::vector<std::string>{"Bare5999", "Bare4000", "Bare2500", "Bare1000", "Bare10"}), visits);
        for (GameObject* gameObject : made)
            DeleteGameObjectTree(gameObject);
    }
    if (ownScheduler)
        DestroyJobScheduler();
}

TEST(GameObjectQueries, DerivedObjectsWithIDsComeInIDOrder)
{
    // Enough for the counting sort, run-time IDs below zero and loaded ones above, apart by more
    // than one digit of the sort.
    std::vector<GameObject*> made;
    for (int i = 0; i < 600; ++i)
        made.push_back(NewGameObject("Runtime"));
    for (int32_t id : {900002, 4000002, 900004, 2, 70000002})
        made.push_back(NewLoadedGameObject(id, "Loaded"));
    dynamic_array<Object::WithID> found(kMemTempAlloc);
    found.push_back(Object::WithID{-7, nullptr}); // kept in front: only what is appended is sorted
    const int32_t count = Object::FindAllDerivedObjectsWithIDs(ClassID_GameObject, &found);
    ASSERT_EQ((size_t)count + 1, found.size());
    EXPECT_GE(count, 605);
    EXPECT_EQ(found[0].instanceID, -7);
    for (size_t i = 1; i < found.size(); ++i)
    {
        EXPECT_EQ(Object::IDToPointerNoLoad(found[i].instanceID), found[i].object);
        if (i > 1)
        {
            EXPECT_LT(found[i - 1].instanceID, found[i].instanceID);
        }
    }
    for (GameObject* gameObject : made)
        DeleteGameObjectTree(gameObject);
}

TEST(GameObjectQueries, OpenConsoleFileWithoutAPlayerLogReportsIt)
{
    LogCapture capture(LogCapture::kQuietConsole);
    ASSERT_EQ("", GetConsoleLogPath());
    OpenConsoleFile();
    EXPECT_EQ(1, capture.Count("There is no player log file to open"));
}
