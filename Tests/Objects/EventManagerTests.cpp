/*
 * Tests the list of event callbacks an object carries and the pooled nodes behind it. The
 * callbacks append to one shared string, so a single comparison shows who was called, with which
 * user data and event, and in what order. The fixture clears that string and makes a fresh object
 * for each test, while the last test drives an EventManager directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"

namespace
{
// Global because the callbacks are plain functions and their user data is already used as a
// number.
std::string s_Calls;

void CallbackA(void* userData, Object*, int32_t eventType)
{
    // User data 1 and event 0 give "A1:0 ", with a trailing space that the expected strings
    // include.
    s_Calls += "A" + std::to_string((intptr_t)userData) + ":" + std::to_string(eventType) + " ";
}

void CallbackB(void* userData, Object*, int32_t eventType)
{
    s_Calls += "B" + std::to_string((intptr_t)userData) + ":" + std::to_string(eventType) + " ";
}

class EventManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        object = NewObject<TestBase>();
    }
    void TearDown() override { DeleteObjectInternal(object); }
    TestBase* object = nullptr;
};

TEST_F(EventManagerTest, NewestSubscriptionIsCalledFirst)
{
    object->AddEvent(CallbackA, (void*)1);
    object->AddEvent(CallbackB, (void*)2);
    object->InvokeEvent(kRendererBecameVisibleEvent);
    EXPECT_EQ("B2:0 A1:0 ", s_Calls);
}

// From newest to oldest the list is A1, B2, A1. Removing A1 drops the front one, so the walk gives
// B2 and then the older A1; a second removal is needed to lose the pair.
TEST_F(EventManagerTest, RemovingAPairAddedTwiceRemovesOnlyTheNewest)
{
    object->AddEvent(CallbackA, (void*)1);
    object->AddEvent(CallbackB, (void*)2);
    object->AddEvent(CallbackA, (void*)1);
    object->RemoveEvent(CallbackA, (void*)1);
    object->InvokeEvent(kRendererBecameInvisibleEvent);
    EXPECT_EQ("B2:1 A1:1 ", s_Calls);
    EXPECT_TRUE(object->HasEvent(CallbackA, (void*)1));
    object->RemoveEvent(CallbackA, (void*)1);
    EXPECT_FALSE(object->HasEvent(CallbackA, (void*)1));
    EXPECT_TRUE(object->HasEvent(CallbackB, (void*)2));
    EXPECT_FALSE(object->HasEvent(CallbackB, (void*)3)); // both must match
}

TEST_F(EventManagerTest, EmptyListsAndUnmatchedRemovals)
{
    object->InvokeEvent(kAnimationBindingsClearedEvent);
    EXPECT_EQ("", s_Calls);
    object->RemoveEvent(CallbackA, (void*)1);
    // Removing from an object without subscriptions does not create a list, and removing the last
    // one below drops the list again.
    EXPECT_FALSE(object->HasEventList());
    object->AddEvent(CallbackA, (void*)1);
    object->RemoveEvent(CallbackA, (void*)9);
    object->RemoveEvent(CallbackB, (void*)1);
    EXPECT_TRUE(object->HasEvent(CallbackA, (void*)1));
    object->RemoveEvent(CallbackA, (void*)1);
    EXPECT_FALSE(object->HasEventList());
}

struct SelfRemover
{
    TestBase* object;
    int calls;
};

// Removes the very node the walk is standing on, so the walk must not read that node after the
// callback returns.
void RemoveItself(void* userData, Object*, int32_t)
{
    auto* self = static_cast<SelfRemover*>(userData);
    ++self->calls;
    self->object->RemoveEvent(RemoveItself, userData);
}

TEST_F(EventManagerTest, CallbackMayRemoveItsOwnNodeDuringTheWalk)
{
    SelfRemover remover{object, 0};
    object->AddEvent(CallbackA, (void*)1);
    object->AddEvent(RemoveItself, &remover);
    // The order of calls is B, RemoveItself, A. A can only be reached if the walk gets past the
    // removed node.
    object->AddEvent(CallbackB, (void*)2);
    object->InvokeEvent(kRendererBecameVisibleEvent);
    EXPECT_EQ(1, remover.calls);
    EXPECT_EQ("B2:0 A1:0 ", s_Calls);
    EXPECT_FALSE(object->HasEvent(RemoveItself, &remover));
    s_Calls.clear();
    object->InvokeEvent(kRendererBecameVisibleEvent);
    EXPECT_EQ(1, remover.calls);
    EXPECT_EQ("B2:0 A1:0 ", s_Calls);
}

TEST(EventManager, NodesAreSizedForThePointersAndComeFromPooledBubbles)
{
    EXPECT_EQ(3 * sizeof(void*), EventManager::kNodeSize);
    EventManager manager;
    EXPECT_EQ(0u, manager.GetBubbleCount());
    // Sixteen bytes of each bubble are not available for nodes; the rest is divided by the node
    // size, rounding down.
    const size_t perBubble = (EventManager::kBubbleSize - 16) / EventManager::kNodeSize;
    EventManager::EventIndex head = nullptr;
    std::vector<EventManager::EventEntry*> nodes;
    // One node more than a bubble holds, which forces a second bubble.
    for (size_t i = 0; i < perBubble + 1; ++i)
    {
        head = manager.AddEvent(CallbackA, (void*)(intptr_t)i, head);
        nodes.push_back(head);
    }
    EXPECT_EQ(2u, manager.GetBubbleCount());
    EXPECT_EQ(perBubble + 1, manager.GetLiveNodeCount());
    // Nodes of one bubble do not overlap.
    for (size_t i = 1; i < perBubble; ++i)
        EXPECT_GE((char*)nodes[i] - (char*)nodes[i - 1], (ptrdiff_t)EventManager::kNodeSize);

    // Frees all the nodes of the list but keeps both bubbles for reuse.
    manager.RemoveEventList(head);
    head = nullptr;
    EXPECT_EQ(0u, manager.GetLiveNodeCount());
    // Freed nodes are reused before any new bubble.
    for (size_t i = 0; i < perBubble + 1; ++i)
        head = manager.AddEvent(CallbackB, nullptr, head);
    EXPECT_EQ(2u, manager.GetBubbleCount());
    manager.RemoveEventList(head);
}
}
