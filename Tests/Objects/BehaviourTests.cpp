/*
 * Checks when a behaviour is registered with its manager, in which order a tick calls the
 * registered ones, and how the base class is serialized. Registration needs an active game object
 * and an enabled behaviour, and either one changing adds or removes the list node. Ticks run by
 * ascending key, then by insertion. A shared call log records the names of the behaviours called
 * in each tick.
 */
#include <gtest/gtest.h>

#include "GameObjectTestSupport.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Name and key are set before attaching, because attaching to an active object registers the
// behaviour at once and the key decides its place in the list.
TestBehaviour* AddBehaviour(GameObject& go, const char* name, int32_t key = 0)
{
    TestBehaviour* behaviour = NewObject<TestBehaviour>();
    behaviour->name = name;
    behaviour->key = key;
    go.AttachComponent(*behaviour);
    return behaviour;
}

// Points the static log of TestBehaviour at this object, so only one may be alive at a time. The
// destructor resets the pointer, otherwise later calls would write into a destroyed vector.
struct CallLog
{
    CallLog() { TestBehaviour::s_CallLog = &calls; }
    ~CallLog() { TestBehaviour::s_CallLog = nullptr; }
    std::vector<std::string> Tick()
    {
        // Each result holds the calls of one tick only.
        calls.clear();
        GetBehaviourManager()->Tick();
        return calls;
    }
    std::vector<std::string> calls;
};
}

TEST(Behaviour, JoinsItsManagerOnlyWhileActiveAndEnabled)
{
    GameObject* go = NewGameObject("Behaviours", false);
    TestBehaviour* b = AddBehaviour(*go, "b");
    EXPECT_FALSE(b->IsAddedToManager());
    b->SetEnabled(true); // already enabled: nothing
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_EQ(b->addCalls, 0);

    go->SetActive(true);
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_EQ(b->addCalls, 1);
    b->SetEnabled(false);
    b->SetEnabled(false);
    // The second disable changes nothing, so one removal is counted.
    EXPECT_EQ(b->removeCalls, 1);
    b->SetEnabled(true);
    EXPECT_EQ(b->addCalls, 2);
    go->SetActive(false);
    EXPECT_EQ(b->removeCalls, 2);
    EXPECT_FALSE(b->node.IsInList());
    DeleteGameObjectTree(go);

    // No game object: never added.
    TestBehaviour* loose = NewObject<TestBehaviour>();
    // Activation alone doesn't register a behaviour that has no game object.
    loose->PostLoad(kPostLoadActivation);
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    EXPECT_EQ(loose->addCalls, 0);
    DeleteObjectInternal(loose);
}

TEST(Behaviour, SwapComponentsReRegistersEnabledBehaviours)
{
    GameObject* go = NewGameObject("Swap");
    TestBehaviour* first = AddBehaviour(*go, "first");
    TestBehaviour* second = AddBehaviour(*go, "second");
    CallLog log;
    EXPECT_EQ(log.Tick(), (std::vector<std::string>{"first", "second"}));
    go->SwapComponents(1, 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), second);
    EXPECT_EQ(first->removeCalls, 1);
    EXPECT_EQ(second->removeCalls, 1);
    // Re-registered in the order of the swapped slots: second went to the end first.
    EXPECT_EQ(log.Tick(), (std::vector<std::string>{"second", "first"}));
    DeleteGameObjectTree(go);
}

TEST(BehaviourUpdateList, OrdersByKeyThenInsertion)
{
    GameObject* go = NewGameObject("Order");
    AddBehaviour(*go, "zero-a", 0);
    AddBehaviour(*go, "minus", -1);
    AddBehaviour(*go, "zero-b", 0);
    AddBehaviour(*go, "ten", 10);
    CallLog log;
    // The zeros keep their insertion order although "minus" was added between them; its key of -1
    // puts it first.
    EXPECT_EQ(log.Tick(), (std::vector<std::string>{"minus", "zero-a", "zero-b", "ten"}));
    EXPECT_EQ(log.Tick(), (std::vector<std::string>{"minus", "zero-a", "zero-b", "ten"}));
    DeleteGameObjectTree(go);
    EXPECT_TRUE(log.Tick().empty()); // keys without nodes call nothing
}

TEST(BehaviourUpdateList, ChangesDuringATick)
{
    struct Case
    {
        const char* what;
        // Runs during the first behaviour's call, with the three behaviours and a spare one.
        std::function<void(GameObject&, TestBehaviour**)> change;
        std::vector<std::string> thisTick;
        std::vector<std::string> nextTick;
    };
    // A node added during a tick waits for the next one, even under a lower key. Removing works at
    // once, so the second behaviour, removed and re-added, is missed in this tick and comes last
    // in the next: 1, 3, then 1, 3, 2.
    const Case cases[] = {
        {"second removes itself",
         [](GameObject&, TestBehaviour** b) { b[1]->SetEnabled(false); },
         {"1", "3"},
         {"1", "3"}},
        {"first removes itself", [](GameObject&, TestBehaviour** b) { b[0]->SetEnabled(false); }, {"1", "2", "3"},
         {"2", "3"}},
        {"a new behaviour under a lower key",
         [](GameObject& go, TestBehaviour**) { AddBehaviour(go, "new", -5); },
         {"1", "2", "3"},
         {"new", "1", "2", "3"}},
        {"second removed and added again",
         [](GameObject&, TestBehaviour** b) {
             b[1]->SetEnabled(false);
             b[1]->SetEnabled(true);
         },
         {"1", "3"},
         {"1", "3", "2"}},
        {"first re-added during its own call",
         [](GameObject&, TestBehaviour** b) {
             b[0]->SetEnabled(false);
             b[0]->SetEnabled(true);
         },
         {"1", "2", "3"},
         {"2", "3", "1"}},
    };
    for (const Case& c : cases)
    {
        GameObject* go = NewGameObject("Tick");
        TestBehaviour* b[3] = {AddBehaviour(*go, "1"), AddBehaviour(*go, "2"), AddBehaviour(*go, "3")};
        bool done = false;
        b[0]->onUpdate = [&] {
            // Limits the change to the first tick; without the flag the second tick would alter
            // the list again.
            if (!done)
            {
                done = true;
                c.change(*go, b);
            }
        };
        CallLog log;
        EXPECT_EQ(log.Tick(), c.thisTick) << c.what;
        EXPECT_EQ(log.Tick(), c.nextTick) << c.what;
        // The callback refers to locals of this loop pass, so it is cleared before they go away.
        b[0]->onUpdate = nullptr;
        DeleteGameObjectTree(go);
    }
}

TEST(BehaviourUpdateList, DestroyingAListUnlinksItsNodes)
{
    UpdateBehaviourList* list = new UpdateBehaviourList();
    BehaviourListNode active, pending;
    list->AddBehaviour(active, 1);
    list->AddBehaviour(pending, 2);
    // The nodes outlive the list here, so its destructor must unlink them or they would point into
    // freed memory.
    delete list;
    EXPECT_FALSE(active.IsInList());
    EXPECT_FALSE(pending.IsInList());
}

TEST(Behaviour, SerializedLayout)
{
    GameObject* go = NewGameObject("Layout");
    TestBehaviour* b = AddBehaviour(*go, "b");
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The qualified call transfers the base class fields only, leaving out those of TestBehaviour.
    b->Behaviour::TransferEntry(builder);
    ASSERT_EQ(tree.m_Children.size(), 2u);
    const TypeTree& enabled = tree.m_Children.back();
    EXPECT_EQ(enabled.m_Name, "m_Enabled");
    EXPECT_EQ(enabled.m_Type, "UInt8");
    EXPECT_EQ(enabled.m_ByteSize, 1);
    EXPECT_EQ(enabled.m_MetaFlag & 0x101u, 0x101u);
    EXPECT_NE(enabled.m_MetaFlag & MetaFlag::AlignAfter, 0u);

    b->SetEnabled(false);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    b->Behaviour::TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    // The flag takes one byte and alignment adds three: 8 + 1 + 3.
    EXPECT_EQ(bytes.size(), 12u); // reference (8), flag, padding

    TestBehaviour* copy = NewObject<TestBehaviour>();
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().StartReading(source, 0, bytes.size());
    copy->Behaviour::TransferEntry(reader);
    reader.GetCachedReader().FinishReading();
    // A new behaviour starts enabled, so false must come from the stream.
    EXPECT_FALSE(copy->GetEnabled());
    EXPECT_EQ(copy->GetGameObjectPtr(), go);
    // The copy only refers to the game object and was never attached, so deleting the tree would
    // not delete it.
    DeleteObjectInternal(copy);
    DeleteGameObjectTree(go);
}
