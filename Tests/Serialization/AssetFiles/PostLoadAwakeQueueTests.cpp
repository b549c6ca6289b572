// The order in which a batch of objects takes its post-load step.
#include <gtest/gtest.h>

#include <map>

#include "AwakeProbes.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"

using namespace AssetFileTest;

namespace
{
// Checks in which order a PostLoadAwakeQueue wakes a batch: objects of the probe classes are made
// and queued, their post-load steps write to the awake log, and the logged IDs are compared with
// the expected ones. Script execution orders come from a map kept here, which the queue reaches
// through a function that the fixture installs and takes out again. The fixture also empties the
// log beforehand and destroys the objects handed to its Add.
std::map<int32_t, int32_t>& ExecutionOrders()
{
    static std::map<int32_t, int32_t> orders;
    return orders;
}

int32_t TestExecutionOrder(int32_t instanceID)
{
    // Uses find, not the index operator, so asking for an unlisted ID gives 0 without adding an
    // entry.
    std::map<int32_t, int32_t>::const_iterator found = ExecutionOrders().find(instanceID);
    return found != ExecutionOrders().end() ? found->second : 0;
}

template<class T>
Object* Make()
{
    return Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
}

std::vector<int32_t> IDs(const std::vector<std::pair<int32_t, int32_t>>& log)
{
    std::vector<int32_t> ids;
    for (const std::pair<int32_t, int32_t>& entry : log)
        ids.push_back(entry.first);
    return ids;
}

class AwakeQueueTest : public testing::Test
{
protected:
    AwakeQueueTest()
    {
        GetAwakeLog().Take();
        PostLoadAwakeQueue::SetExecutionOrderFunction(TestExecutionOrder);
    }
    ~AwakeQueueTest() override
    {
        // The function is static state of the queue class and would stay set for later tests; it
        // goes before the map it reads is emptied.
        PostLoadAwakeQueue::SetExecutionOrderFunction(nullptr);
        ExecutionOrders().clear();
        for (Object* object : made)
            DeleteObjectInternal(object);
    }
    // Hands the object to the destructor, so a test must not delete it as well.
    Object* Add(Object* object)
    {
        made.push_back(object);
        return object;
    }
    std::vector<Object*> made;
};
} // namespace

TEST(PostLoadAwakeQueue, ListOfEachClass)
{
    struct Case { int32_t classID; int list; };
    // Pairs of class ID and list. 2 and 65 share list 3 with 1, while 50 and 54 go ahead of them
    // in list 2; 35 and 0 fall into list 1 along with 28.
    const Case cases[] = {
        {95, 4}, {114, 6}, {156, 5}, {50, 2}, {54, 2}, {1, 3}, {65, 3}, {2, 3}, {9, 0}, {11, 0}, {28, 1}, {35, 1}, {0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostLoadAwakeQueue::ListForClassID(c.classID), c.list) << c.classID;
}

TEST_F(AwakeQueueTest, SevenGroupsInOrderScriptsByExecutionOrder)
{
    // Added in reverse of the wake order; created in this order, so IDs go downwards.
    Object* scriptLate = Add(Make<ScriptProbe>());
    Object* scriptEarly = Add(Make<ScriptProbe>());
    Object* scriptTieSmall = Add(Make<ScriptProbe>());
    Object* scriptTieLarge = Add(Make<ScriptProbe>());
    Object* terrain = Add(Make<TerrainDataProbe>());
    Object* animator = Add(Make<AnimatorProbe>());
    Object* gameObject = Add(Make<GameObjectProbe>());
    Object* collider = Add(Make<ColliderProbe>());
    Object* rigidbody = Add(Make<RigidbodyProbe>());
    Object* texture = Add(Make<TextureProbe>());
    Object* gameManager = Add(Make<AudioManagerProbe>());
    // With -100 here, 50 for the late one and 0 for the two without an entry, scripts wake as
    // early, ties, late.
    ExecutionOrders()[scriptEarly->GetInstanceID()] = -100;
    ExecutionOrders()[scriptLate->GetInstanceID()] = 50;
    // The two ties keep order 0; the larger instance ID wakes first.
    const bool smallFirst = scriptTieSmall->GetInstanceID() > scriptTieLarge->GetInstanceID();
    Object* tieFirst = smallFirst ? scriptTieSmall : scriptTieLarge;
    Object* tieSecond = smallFirst ? scriptTieLarge : scriptTieSmall;

    PostLoadAwakeQueue queue(kMemTempAlloc);
    queue.Reserve(11);
    for (Object* object : {scriptLate, scriptEarly, scriptTieSmall, scriptTieLarge, terrain, animator, gameObject,
                           collider, rigidbody, texture, gameManager})
        queue.Add(*object);
    queue.AwakeAll(kPostLoadDefault);
    // Lists 0 to 6 in turn. List 3 holds two objects, the game object and the collider, which wake
    // in the order they were added.
    const std::vector<int32_t> expected = {
        gameManager->GetInstanceID(), texture->GetInstanceID(),  rigidbody->GetInstanceID(),
        gameObject->GetInstanceID(),  collider->GetInstanceID(), animator->GetInstanceID(),
        terrain->GetInstanceID(),     scriptEarly->GetInstanceID(), tieFirst->GetInstanceID(),
        tieSecond->GetInstanceID(),   scriptLate->GetInstanceID()};
    EXPECT_EQ(IDs(GetAwakeLog().Take()), expected);
}

TEST_F(AwakeQueueTest, SortedByInstanceIDWithinEachList)
{
    Object* scriptA = Add(Make<ScriptProbe>());
    Object* scriptB = Add(Make<ScriptProbe>());
    Object* colliderA = Add(Make<ColliderProbe>());
    Object* colliderB = Add(Make<ColliderProbe>());
    ExecutionOrders()[scriptA->GetInstanceID()] = -100; // ignored here
    PostLoadAwakeQueue queue(kMemTempAlloc);
    for (Object* object : {scriptA, scriptB, colliderA, colliderB})
        queue.Add(*object);
    // Within a list only the instance ID counts here, in ascending order, so the script with -100
    // gains nothing. The lists themselves keep their order: colliders (3) before scripts (6).
    queue.AwakeAllSortedByInstanceID(kPostLoadThreadedIntegration);
    std::vector<int32_t> colliders = {colliderA->GetInstanceID(), colliderB->GetInstanceID()};
    std::vector<int32_t> scripts = {scriptA->GetInstanceID(), scriptB->GetInstanceID()};
    std::sort(colliders.begin(), colliders.end());
    std::sort(scripts.begin(), scripts.end());
    const std::vector<std::pair<int32_t, int32_t>> log = GetAwakeLog().Take();
    EXPECT_EQ(IDs(log), (std::vector<int32_t>{colliders[0], colliders[1], scripts[0], scripts[1]}));
    for (const std::pair<int32_t, int32_t>& entry : log)
        EXPECT_EQ(entry.second, kPostLoadThreadedIntegration);
}

TEST_F(AwakeQueueTest, DestroyedEntriesAreSkippedAndListsClear)
{
    Object* kept = Add(Make<TextureProbe>());
    // Not passed to the fixture's Add, because the test destroys it itself.
    Object* gone = Make<TextureProbe>();
    PostLoadAwakeQueue queue(kMemTempAlloc);
    queue.Add(*kept);
    queue.Add(*gone);
    // The queue still holds an entry for this object and must find out that it is gone without
    // waking it.
    DeleteObjectInternal(gone);
    queue.AwakeList(1, 0);
    EXPECT_EQ(IDs(GetAwakeLog().Take()), std::vector<int32_t>{kept->GetInstanceID()});
    // Both entries, including that of the destroyed object, went to list 1, so clearing this list
    // empties the queue.
    queue.ClearList(1);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(AwakeQueueTest, AnIDAlreadyRegisteredKeepsItsObjectThroughTheChecksAndWaking)
{
    // The queued object loses its ID to the one registered first: the batch's steps go to the
    // registered object, as a look-up by ID finds it, never to the queued one.
    StoredThing* registered = static_cast<StoredThing*>(Add(Make<StoredThing>()));
    const int32_t id = registered->GetInstanceID();
    // Created as if off the main thread, so it is not in the ID map yet; that is how two objects
    // can carry the same ID until registration.
    StoredThing* queued = static_cast<StoredThing*>(
        Object::Produce(kStoredThingClassID, id, kMemBaseObject, kCreateObjectFromNonMainThread));
    ASSERT_NE(queued, nullptr);
    StoredThing* fresh = static_cast<StoredThing*>(Object::Produce(
        kStoredThingClassID, id + 1000000, kMemBaseObject, kCreateObjectFromNonMainThread));
    ASSERT_NE(fresh, nullptr);
    // No transfer ran on these objects, so the flag is set by hand; PostLoad would otherwise mark
    // them as woken early.
    registered->readCompleted = queued->readCompleted = fresh->readCompleted = true;
    PostLoadAwakeQueue queue(kMemTempAlloc);
    queue.Add(*queued);
    queue.Add(*fresh);
    queue.RegisterObjects();
    ASSERT_EQ(Object::IDToPointerNoLoad(id), registered);
    ASSERT_EQ(Object::IDToPointerNoLoad(id + 1000000), fresh);
    // Handed to the fixture only now that it is registered; "queued" never is and gets freed at
    // the end of the test.
    made.push_back(fresh);
    queue.AwakeAll(kPostLoadReadFromFileBit);
    // The field starts at -1 and CheckConsistency overwrites it, so -1 means that no check reached
    // the object. The log below holds IDs only and could not tell "registered" from "queued".
    EXPECT_NE(registered->threadedPostLoadsAtCheck, -1);
    EXPECT_EQ(queued->threadedPostLoadsAtCheck, -1);
    EXPECT_NE(fresh->threadedPostLoadsAtCheck, -1);
    EXPECT_EQ(IDs(GetAwakeLog().Take()), (std::vector<int32_t>{id, id + 1000000}));
    // Never in the map: freed without leaving it.
    Object::DestroyAndFree(queued);
}
