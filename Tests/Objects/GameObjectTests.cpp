/*
 * Exercises game objects from component queries and messages through activation to list repair and
 * serialization. Tests build live objects, run an operation and then read the vectors that the
 * test components fill from their handlers and overrides, or the text taken by a LogCapture.
 * NewGameObject puts a transform at index 0, so components attached by a test start at index 1.
 * The object model, the message handler table and the active lists are shared by the tests, so
 * each test deletes what it made, and a component taken off its game object has to be deleted
 * separately.
 */
#include <gtest/gtest.h>

#include <random>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/SceneWriteStamp.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The list is a ring that ends where it began: the walk stops on returning to head, and head
// itself is never compared. In an empty list head.next is head, so the loop body does not run.
bool InList(GameObjectListNode& head, GameObject* gameObject)
{
    for (GameObjectListNode* n = head.next; n != &head; n = n->next)
    {
        if (n->owner == gameObject)
            return true;
    }
    return false;
}
}

// The list is transform 0, a 1, behaviour 2, b 3. A plain query takes the first entry of the asked
// class or a class derived from it; the exact query accepts no derived class.
TEST(GameObject, ComponentQueriesWalkTheListInOrder)
{
    GameObject* go = NewGameObject("Queries");
    TestComponentA* a = NewObject<TestComponentA>();
    TestBehaviour* behaviour = NewObject<TestBehaviour>();
    TestComponentB* b = NewObject<TestComponentB>();
    go->AttachComponent(*a);
    go->AttachComponent(*behaviour);
    go->AttachComponent(*b);

    EXPECT_EQ(go->QueryComponent(ClassID_Component), GetTransform(*go));
    EXPECT_EQ(go->QueryComponent(ClassID_Behaviour), behaviour);
    // Both a and b match, since TestComponentB derives from TestComponentA; a wins because it
    // comes earlier in the list.
    EXPECT_EQ(go->QueryComponent(kTestComponentAClassID), a);
    EXPECT_EQ(go->QueryComponentExactType(kTestComponentBClassID), b);
    // TestBehaviour is only derived from Behaviour, so the exact query finds nothing although the
    // plain one above did.
    EXPECT_EQ(go->QueryComponentExactType(ClassID_Behaviour), nullptr);
    EXPECT_EQ(go->CountDerivedComponents(kTestComponentAClassID), 2);
    EXPECT_EQ(go->GetComponentIndex(b), 3);
    EXPECT_EQ(go->GetComponentIndex(nullptr), -1);
    EXPECT_EQ(b->GetGameObjectPtr(), go);
    // While attached, a component reads and writes the name of its game object. Once removed it
    // falls back to its class name, as checked further down.
    EXPECT_STREQ(b->GetName(), "Queries");
    b->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");

    b->RemoveFromGameObject();
    EXPECT_EQ(b->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 3);
    EXPECT_STREQ(b->GetName(), "TestComponentB");
    // The removed component is no longer in the tree, so deleting the tree would not reach it.
    DeleteObjectInternal(b);
    DeleteGameObjectTree(go);
}

TEST(GameObject, AttachPostLoadsByActivityAndSendsDidAddComponent)
{
    GameObject* inactive = NewGameObject("Inactive", false);
    GameObject* active = NewGameObject("Active", true);
    TestComponentA* first = NewObject<TestComponentA>();
    TestComponentA* second = NewObject<TestComponentA>();
    inactive->AttachComponent(*first);
    active->AttachComponent(*second);
    // The post-load mode depends on the owner's state at the time of attaching: 0 under an
    // inactive game object, 8 under an active one.
    EXPECT_EQ(first->postLoadModes, std::vector<int32_t>{0});
    EXPECT_EQ(second->postLoadModes, std::vector<int32_t>{8});
    // The new component hears about itself.
    ASSERT_EQ(second->received, std::vector<std::string>{"TestComponentA:OnDidAddComponent"});
    // The data word of this message is the address of the added component, stored as an integer.
    EXPECT_EQ(second->receivedData[0], reinterpret_cast<intptr_t>(second));

    TestComponentA* third = NewObject<TestComponentA>();
    active->AttachComponent(*third);
    // Components already on the game object hear of a new one as well: second has one entry for
    // itself and one for third.
    EXPECT_EQ(second->received.size(), 2u);
    EXPECT_EQ(second->receivedData[1], reinterpret_cast<intptr_t>(third));
    DeleteGameObjectTree(inactive);
    DeleteGameObjectTree(active);
}

TEST(GameObject, HideFlagsPassToEveryComponent)
{
    GameObject* go = NewGameObject("Hidden");
    go->AttachComponent(*NewObject<TestComponentA>());
    go->AttachComponent(*NewObject<TestComponentB>());
    go->SetHideFlags(1);
    EXPECT_EQ(go->GetHideFlags(), 1);
    // Index 0 is the transform, so the loop covers three components, including the one the test
    // did not attach.
    for (int32_t i = 0; i < go->GetComponentCount(); ++i)
        EXPECT_EQ(go->GetComponentPtrAtIndex(i)->GetHideFlags(), 1);
    // A component attached later takes the game object's flags.
    TestComponentA* late = NewObject<TestComponentA>();
    go->AttachComponent(*late);
    EXPECT_EQ(late->GetHideFlags(), 1);
    DeleteGameObjectTree(go);
}

TEST(GameObject, SupportedMessageMaskIsRecomputedAndNotified)
{
    GameObject* go = NewGameObject("Mask");
    TestComponentA* a = NewObject<TestComponentA>();
    // Set before attaching, because attaching is what makes the game object ask its components for
    // their masks and combine them.
    a->supportedMask = 0x4;
    go->AttachComponent(*a);
    // The transform adds its bit 8: the test component handles "OnTransformChanged".
    EXPECT_EQ(go->GetSupportedMessages(), 0x4u | Transform::kSupportsTransformChanged);
    // One attach gives exactly one notification, and it carries the combined mask of the whole
    // game object, not the component's own 0x4.
    EXPECT_EQ(a->maskChanges, std::vector<uint32_t>{0x4u | Transform::kSupportsTransformChanged});
    // Contributes the same bit as a, so the combined mask stays as it was and no notification goes
    // out.
    TestComponentA* b = NewObject<TestComponentA>();
    b->supportedMask = 0x4;
    go->AttachComponent(*b);
    EXPECT_EQ(a->maskChanges.size(), 1u); // unchanged mask: nobody told
    // Removing an entry only detaches the component. It stays alive without an owner and has to be
    // deleted by hand.
    go->RemoveComponentAtIndex(go->GetComponentIndex(a));
    EXPECT_EQ(a->GetGameObjectPtr(), nullptr);
    DeleteObjectInternal(a);

    // From here on the game object counts as going away: a recompute gives mask 0, and the
    // components are not told although the value changed.
    go->WillDestroyGameObject();
    EXPECT_EQ(b->willDestroyCalls, 1);
    // Taken after WillDestroyGameObject, so the later comparison covers the recompute alone.
    const size_t before = b->maskChanges.size();
    go->RecomputeSupportedMessages();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_EQ(b->maskChanges.size(), before);
    DeleteGameObjectTree(go);
}

// The component list, its supported messages and the message dispatch move the structure stamp
// on; a transform's pose write and a look-up of the list leave it.
TEST(GameObject, ComponentListChangesMoveTheStructureStamp)
{
    GameObject* go = NewGameObject("Stamp");
    TestComponentA* a = NewObject<TestComponentA>();
    // The stamp is read again after each step that moves it, so each comparison covers only what
    // lies in between. The checks ask for a different value, not for plus one, and leave open how
    // far a step moves it.
    uint64_t stamp = ReadSceneStructureStamp();
    go->AttachComponent(*a);
    EXPECT_NE(stamp, ReadSceneStructureStamp());
    stamp = ReadSceneStructureStamp();
    // The results are dropped on purpose: the look-ups and the pose write are grouped under one
    // check that the stamp stood still.
    go->GetComponentIndex(a);
    go->QueryComponent(kTestComponentAClassID);
    Transform* transform = go->QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform);
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(stamp, ReadSceneStructureStamp());
    MessageHandler::SuppressedMessage saved;
    // The handler table is shared by all tests. Without the restore below, later tests would find
    // "OnTransformChanged" still suppressed for TestComponentA.
    ASSERT_TRUE(GetMessageHandler().SuppressMessage(kTestComponentAClassID, kOnTransformChanged.messageID, saved));
    EXPECT_NE(stamp, ReadSceneStructureStamp());
    stamp = ReadSceneStructureStamp();
    GetMessageHandler().RestoreMessage(saved);
    EXPECT_NE(stamp, ReadSceneStructureStamp());
    stamp = ReadSceneStructureStamp();
    go->RemoveComponentAtIndex(go->GetComponentIndex(a));
    EXPECT_NE(stamp, ReadSceneStructureStamp());
    DeleteObjectInternal(a);
    DeleteGameObjectTree(go);
}

TEST(GameObject, SendMessageSkipsNonHandlersAndReachesComponentsAddedDuringTheSend)
{
    GameObject* go = NewGameObject("Send");
    TestComponentA* a = NewObject<TestComponentA>();
    TestComponentB* b = NewObject<TestComponentB>();
    go->AttachComponent(*a);
    go->AttachComponent(*b);
    // Attaching already sent "OnDidAddComponent" to these components; clearing leaves only what
    // the send below causes.
    a->received.clear();
    b->received.clear();
    TestComponentA* added = nullptr;
    // The callback runs for each message a records, including the "OnDidAddComponent" caused by
    // its own attach. Because added is set before AttachComponent, the nested call finds it
    // non-null and stops; otherwise components would be attached without end.
    a->onMessage = [&] {
        if (added == nullptr)
        {
            added = NewObject<TestComponentA>();
            go->AttachComponent(*added);
        }
    };
    MessageData data;
    go->SendMessageToComponents(kOnLayersChanged, data);
    a->onMessage = nullptr;
    // The front is checked because the nested attach appends an "OnDidAddComponent" behind it. For
    // b the order is reversed: it hears of the new component first and gets the layer message when
    // the outer send reaches it.
    EXPECT_EQ(a->received.front(), "TestComponentA:OnLayersChanged");
    EXPECT_EQ(b->received.back(), "B-handler:OnLayersChanged");
    ASSERT_NE(added, nullptr);
    // The new component was appended behind b while the send was under way, so the send must look
    // at the current end of the list and not at a length taken at the start.
    EXPECT_EQ(added->received.back(), "TestComponentA:OnLayersChanged");
    EXPECT_TRUE(go->WillHandleMessage(kOnLayersChanged));
    // No test component registers a handler for this message and the transform does not handle it
    // either, so nobody would receive it.
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationQuit));
    DeleteGameObjectTree(go);
}

TEST(GameObject, SendMessageStopsWhenAHandlerDestroysTheGameObject)
{
    GameObject* go = NewGameObject("SelfDestroying");
    TestComponentA* a = NewObject<TestComponentA>();
    TestComponentB* b = NewObject<TestComponentB>();
    go->AttachComponent(*a);
    go->AttachComponent(*b);
    // The IDs are taken now because both pointers dangle after the send. Looking an ID up without
    // loading shows whether the object still exists.
    const int32_t goID = go->GetInstanceID();
    const int32_t bID = b->GetInstanceID();
    bool destroyed = false;
    a->onMessage = [&] {
        if (!destroyed)
        {
            // Set before the destroy call, so a message recorded during the destruction cannot
            // start a second one.
            destroyed = true;
            DestroyObjectHighLevel(go);
        }
    };
    MessageData data;
    go->SendMessageToComponents(kOnLayersChanged, data);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Object::IDToPointerNoLoad(goID), nullptr);
    // b stood behind a in the list and died with the game object; a send that carried on would
    // have used freed memory. Nothing is left to delete at the end.
    EXPECT_EQ(Object::IDToPointerNoLoad(bID), nullptr);
}

TEST(GameObject, LayersAndTags)
{
    GameObject* go = NewGameObject("Layers");
    TestComponentA* a = NewObject<TestComponentA>();
    go->AttachComponent(*a);
    a->received.clear();
    {
        LogCapture log(LogCapture::kQuietConsole);
        // 32 is the first value past the range. It is refused with a message: the layer stays 0
        // and no component is told.
        go->SetLayer(32);
        EXPECT_TRUE(log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    }
    EXPECT_EQ(go->GetLayer(), 0u);
    // Setting the same layer again is not skipped. Both calls send "OnLayersChanged", which gives
    // the count of 2 below.
    go->SetLayer(5);
    go->SetLayer(5);
    EXPECT_EQ(go->GetLayer(), 5u);
    EXPECT_EQ(go->GetLayerMask(), 1u << 5);
    EXPECT_EQ(a->received.size(), 2u);

    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_TRUE(InList(lists->untagged, go));
    // A non-zero tag moves the game object from the untagged list to the tagged one and sends one
    // more message, the third.
    go->SetTag(3);
    EXPECT_FALSE(InList(lists->untagged, go));
    EXPECT_EQ(lists->tagged.next->owner, go);
    EXPECT_EQ(a->received.size(), 3u);
    // Only active game objects are in these lists, so switching off takes it out of the tagged
    // one.
    go->SetActive(false);
    EXPECT_FALSE(InList(lists->tagged, go));
    DeleteGameObjectTree(go);
}

TEST(GameObjectActivation, ChildrenAreQueuedBeforeTheParentsComponents)
{
    GameObject* parent = NewGameObject("Parent", false);
    GameObject* child = NewGameObject("Child", false);
    child->SetActive(true); // own switch on, but under an inactive parent once parented
    GetTransform(*child)->SetParent(GetTransform(*parent));
    // The child was switched on while it had no parent. This works its state out again under the
    // inactive parent: its own switch stays on, but it no longer counts as active.
    child->UpdateActivation(0);
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive());

    TestComponentA* parentComponent = NewObject<TestComponentA>();
    TestComponentA* childComponent = NewObject<TestComponentA>();
    parent->AttachComponent(*parentComponent);
    child->AttachComponent(*childComponent);

    std::vector<int32_t> order;
    // Set only after both attaches, since attaching post-loads too and would add entries that have
    // nothing to do with the activation order.
    TestComponentA::s_PostLoadLog = &order;
    parent->Activate();
    TestComponentA::s_PostLoadLog = nullptr;
    EXPECT_TRUE(child->IsActive());
    // The child's component comes first although the activation started at the parent.
    EXPECT_EQ(order, (std::vector<int32_t>{childComponent->GetInstanceID(), parentComponent->GetInstanceID()}));
    EXPECT_EQ(childComponent->postLoadModes.back(), 8);

    parent->Deactivate(3);
    EXPECT_FALSE(child->IsActive());
    // The mode given to the parent's Deactivate arrives unchanged at the components of the whole
    // subtree.
    EXPECT_EQ(childComponent->deactivateModes, std::vector<int32_t>{3});
    EXPECT_EQ(parentComponent->deactivateModes, std::vector<int32_t>{3});
    // Deactivating the parent leaves the child's own switch alone, so the child can come back when
    // the parent is activated again.
    EXPECT_TRUE(child->IsSelfActive());
    DeleteGameObjectTree(parent);
}

TEST(GameObjectActivation, DeactivatingAnInactiveGameObjectOnlyClearsItsSwitch)
{
    GameObject* parent = NewGameObject("Parent", false);
    GameObject* child = NewGameObject("Child", false);
    GetTransform(*child)->SetParent(GetTransform(*parent));
    TestComponentA* component = NewObject<TestComponentA>();
    child->AttachComponent(*component);
    // Turns on the child's own switch only; with an inactive parent the child does not become
    // active.
    child->SetActive(true);
    EXPECT_FALSE(child->IsActive());
    // The child was not active, so its component has nothing to shut down and gets no Deactivate
    // call. Only the switch changes.
    child->Deactivate(0);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_TRUE(component->deactivateModes.empty());
    DeleteGameObjectTree(parent);
}

TEST(GameObjectActivation, ReentryWhileBusyIsRefused)
{
    GameObject* go = NewGameObject("Busy");
    TestComponentA* component = NewObject<TestComponentA>();
    go->AttachComponent(*component);
    // Runs from inside the component's Deactivate, while the outer SetActive(false) is still at
    // work on the same game object.
    component->onDeactivate = [&] { go->SetActive(true); };
    LogCapture log(LogCapture::kQuietConsole);
    go->SetActive(false);
    component->onDeactivate = nullptr;
    EXPECT_TRUE(log.Contains("GameObject is already being activated or deactivated."));
    // The refused inner call must not leave the busy mark behind, or later activations of this
    // object would be refused as well.
    EXPECT_FALSE(go->IsActivationBusy());
    EXPECT_FALSE(go->IsActive()); // the outer update completed
    DeleteGameObjectTree(go);
}

TEST(GameObjectActivation, PersistentGameObjectsAreNeverActive)
{
    GameObject* go = NewGameObject("Stored", false);
    go->SetPersistent(true);
    go->SetActive(true);
    // The switch and the resulting state differ here: persistence keeps the game object inactive
    // and out of the active lists even with its switch on.
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(InList(GetActiveGameObjectLists()->untagged, go));
    go->SetPersistent(false);
    DeleteGameObjectTree(go);
}

TEST(GameObjectActivation, SetActiveRecursivelyAndRefresh)
{
    GameObject* parent = NewGameObject("Parent", false);
    GameObject* child = NewGameObject("Child", false);
    GetTransform(*child)->SetParent(GetTransform(*parent));
    // Both were created with their switch off. Activating just the parent would leave the child
    // inactive, so the call has to turn on the switch of each.
    parent->SetActiveRecursively(true);
    EXPECT_TRUE(parent->IsActive());
    EXPECT_TRUE(child->IsActive());

    // Never computed: a refresh does nothing, not even computing the state.
    GameObject* fresh = NewObject<GameObject>();
    fresh->Reset();
    TestComponentA* component = NewObject<TestComponentA>();
    // Puts the entry into the list directly, without the post-load and message that
    // AttachComponent brings.
    fresh->AddComponentPairNoNotify(*component);
    fresh->SetActive(false);
    // SetActive works the state out even when the answer is inactive, so the cache holds 0. The
    // value 255, seen below on an object that was never asked, stands for not computed yet.
    EXPECT_EQ(fresh->GetActiveCache(), 0);
    GameObject* neverAsked = NewObject<GameObject>();
    neverAsked->RefreshActivation();
    EXPECT_EQ(neverAsked->GetActiveCache(), 255);
    DeleteObjectInternal(neverAsked);

    // Stored by ID: the class is read from the object, the entry stays unresolved until used.
    fresh->SetComponentAtIndexByID(component->GetInstanceID(), 0);
    // Must come before the query below, which uses the pointer and so resolves the entry.
    EXPECT_FALSE(fresh->GetComponentContainerInternal()[0].component.IsResolved());
    EXPECT_EQ(fresh->GetComponentClassIDAtIndex(0), kTestComponentAClassID);
    EXPECT_EQ(fresh->QueryComponent(kTestComponentAClassID), component);
    DeleteGameObjectTree(fresh);
    DeleteGameObjectTree(parent);
}

TEST(GameObjectConsistency, RepairsLoadedComponentLists)
{
    ScopedAssetFileManager files;
    GameObject* other = NewGameObject("Other");
    GameObject* go = NewObject<GameObject>();
    go->Reset();
    TestComponentA* good = NewObject<TestComponentA>();
    TestComponentA* broken = NewObject<TestComponentA>();
    TestComponentA* foreign = NewObject<TestComponentA>();
    other->AttachComponent(*foreign);
    // Sets only the component's side of the link. That makes good the one entry whose link agrees
    // with the list; broken has no owner and foreign belongs to other.
    good->GetGameObjectLink() = go;

    GameObject::Container& list = go->GetComponentContainerInternal();
    // Writes the class ID and instance ID straight into the container, as a list read from a file
    // would arrive: unresolved, and with no link set on the component.
    auto addPair = [&](int32_t classID, int32_t id) {
        ComponentPair pair;
        pair.classID = classID;
        pair.component.SetInstanceID(id);
        list.push_back(pair);
    };
    addPair(kTestComponentAClassID, 123456); // no file holds it
    addPair(kTestComponentAClassID, good->GetInstanceID());
    addPair(kTestComponentAClassID, broken->GetInstanceID());
    addPair(kTestComponentAClassID, foreign->GetInstanceID());

    LogCapture log(LogCapture::kQuietConsole);
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Component TestComponentA could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(log.Contains("Component (TestComponentA) has a broken GameObject reference. Fixing!"));
    EXPECT_TRUE(log.Contains("Failed to load component (TestComponentA)! Removing it!"));
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    // Each report is logged against the game object under repair, even when its text is about a
    // component.
    for (const LogEntry& e : log.Entries())
        EXPECT_EQ(e.instanceID, go->GetInstanceID());
    // Four entries went in. The missing one and foreign are dropped, good and broken stay in their
    // order, and a transform is added at the end: 4 - 2 + 1 = 3.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), good);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), broken);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(2), ClassID_Transform);
    EXPECT_EQ(broken->GetGameObjectPtr(), go);
    // Dropping foreign from this list leaves its real owner untouched, but its hide flags read 13
    // afterwards.
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
    EXPECT_EQ(foreign->GetHideFlags(), 13);
    DeleteGameObjectTree(go);
    DeleteGameObjectTree(other);
}

TEST(GameObjectConsistency, ExtraTransformMovesToAnOrphanGameObject)
{
    GameObject* go = NewGameObject("Twice", false);
    GameObject* holder = NewGameObject("Holder", false);
    Transform* extra = NewTransform();
    extra->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    GetTransform(*holder)->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    extra->SetParent(GetTransform(*holder), 0);
    // Goes around AttachComponent to produce a list with two transforms, which the consistency
    // check then has to sort out.
    go->AddComponentPairNoNotify(*extra);
    LogCapture log(LogCapture::kQuietConsole);
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Object has multiple transform components. Created dummy GameObject and added transform to it!"));
    EXPECT_EQ(go->CountDerivedComponents(ClassID_Transform), 1);
    GameObject* orphan = extra->GetGameObjectPtr();
    ASSERT_NE(orphan, nullptr);
    EXPECT_NE(orphan, go);
    EXPECT_STREQ(orphan->GetName(), "!! ORPHAN TRANSFORM !!");
    // Detached from its parent with its world pose kept.
    EXPECT_EQ(extra->GetParent(), nullptr);
    EXPECT_EQ(GetTransform(*holder)->GetChildrenCount(), 0);
    // The parent stood at (10, 0, 0) and the local position was (1, 2, 3), so the world position
    // was (11, 2, 3). With no parent left, that becomes the local position.
    EXPECT_EQ(extra->GetLocalPosition(), Vector3f(11.0f, 2.0f, 3.0f));
    // The orphan is a separate root that the check created, so deleting go would not remove it.
    DeleteGameObjectTree(orphan);
    DeleteGameObjectTree(holder);

    // A persistent game object keeps both, with a message.
    Transform* second = NewTransform();
    go->AddComponentPairNoNotify(*second);
    go->SetPersistent(true);
    // A second capture keeps the two checks apart; the expected text ends in an exclamation mark
    // where the first one goes on with a full stop.
    LogCapture log2(LogCapture::kQuietConsole);
    go->CheckConsistency();
    EXPECT_TRUE(log2.Contains("Object has multiple transform components!"));
    EXPECT_EQ(go->CountDerivedComponents(ClassID_Transform), 2);
    go->SetPersistent(false);
    DeleteGameObjectTree(go);
}

TEST(ComponentConsistency, ReattachesToAGameObjectThatDoesNotListIt)
{
    GameObject* go = NewGameObject("Owner");
    TestComponentA* component = NewObject<TestComponentA>();
    // Only the component knows of the link; the list of the game object lacks it. This is the
    // opposite of the broken entry in the test above, which was listed but had no link.
    component->GetGameObjectLink() = go;
    LogCapture log(LogCapture::kQuietConsole);
    component->CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component TestComponentA. Fixing."));
    // Appended behind the transform at index 0.
    EXPECT_EQ(go->GetComponentIndex(component), 1);
    DeleteGameObjectTree(go);
}

TEST(GameObjectSerialization, TypeTreeMatchesTheStoredLayout)
{
    GameObject* go = NewGameObject("Tree");
    TypeTree tree;
    // The builder goes through the same TransferEntry as the readers and writers, but records
    // names, types and sizes instead of moving data. A change to the stored fields or their order
    // therefore shows up here.
    TypeTreeBuilder builder(tree, 0);
    go->TransferEntry(builder);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 4);
    // The three arrays run in parallel, one position per stored field in order. A size of -1 marks
    // a field of variable length, whose size is not compared.
    const char* names[] = {"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"};
    const char* types[] = {"vector", "unsigned int", "string", "UInt16", "bool"};
    const int32_t sizes[] = {-1, 4, -1, 2, 1};
    ASSERT_EQ(tree.m_Children.size(), 5u);
    int i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, types[i]);
        if (sizes[i] != -1)
        {
            EXPECT_EQ(child.m_ByteSize, sizes[i]);
        }
        ++i;
    }
    const TypeTree& components = tree.m_Children.front();
    // Masking first means that these bits must all be set while others may be present.
    EXPECT_EQ(components.m_MetaFlag & 0x10041u, 0x10041u);
    const TypeTree& array = components.m_Children.front();
    EXPECT_EQ(array.m_Name, "Array");
    // The element type is the last child of the array node. Each element pairs a class ID with a
    // reference to the component.
    const TypeTree& pair = array.m_Children.back();
    EXPECT_EQ(pair.m_Type, "pair");
    EXPECT_EQ(pair.m_Children.front().m_Type, "int");
    EXPECT_EQ(pair.m_Children.back().m_Type, "PPtr<Component>");

    TypeTree componentTree;
    TypeTreeBuilder componentBuilder(componentTree, 0);
    // The qualified call runs the base class part alone, without the transform's own fields, so
    // the link to the game object is the only child.
    GetTransform(*go)->Component::TransferEntry(componentBuilder);
    ASSERT_EQ(componentTree.m_Children.size(), 1u);
    EXPECT_EQ(componentTree.m_Children.front().m_Name, "m_GameObject");
    EXPECT_EQ(componentTree.m_Children.front().m_Type, "PPtr<GameObject>");
    EXPECT_EQ(componentTree.m_Children.front().m_MetaFlag & 0x10041u, 0x10041u);

    // Cloning skips the ownership links.
    TypeTree cloneTree;
    TypeTreeBuilder cloneBuilder(cloneTree, TransferInstructionFlags::kIsCloningObject);
    go->TransferEntry(cloneBuilder);
    // With the component list left out, the layer moves up to first place.
    EXPECT_EQ(cloneTree.m_Children.front().m_Name, "m_Layer");
    DeleteGameObjectTree(go);
}

TEST(GameObjectSerialization, DirectRoundTripKeepsFieldsAndSizesTheListExactly)
{
    GameObject* source = NewGameObject("Round trip");
    source->AttachComponent(*NewObject<TestComponentA>());
    source->SetLayer(9);
    source->SetTag(3);

    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    source->TransferEntry(writer);
    // The writer works through a cache, so it has to finish before bytes is read.
    writer.GetCachedWriter().FinishWriting();

    GameObject* copy = NewObject<GameObject>();
    MemoryCacheReader memoryReader(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().StartReading(memoryReader, 0, bytes.size());
    copy->TransferEntry(reader);
    reader.GetCachedReader().FinishReading();

    EXPECT_STREQ(copy->GetName(), "Round trip");
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 3u);
    EXPECT_TRUE(copy->IsSelfActive());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    // The list holds the transform and one component, and reading reserves exactly those two
    // places with no spare room.
    EXPECT_EQ(copy->GetComponentContainerInternal().capacity(), 2u);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), kTestComponentAClassID);
    // Checked before the next access by pointer, which resolves the entry.
    EXPECT_FALSE(copy->GetComponentContainerInternal()[1].component.IsResolved());
    // The stored reference is an instance ID, so the copy names the very component of the source
    // and not a duplicate.
    EXPECT_EQ(copy->GetComponentPtrAtIndex(1), source->GetComponentPtrAtIndex(1));

    // The reference walk sees exactly the component references.
    struct Collect : ReferenceRemapFunctor
    {
        std::vector<int32_t> ids;
        std::vector<uint32_t> flags;
        int32_t Remap(int32_t id, uint32_t f) override
        {
            ids.push_back(id);
            flags.push_back(f);
            // Returning the ID unchanged lets the walk collect references without altering the
            // source.
            return id;
        }
    } collect;
    ReferenceRemapTransfer remap(0, false, &collect);
    source->TransferEntry(remap);
    ASSERT_EQ(collect.ids.size(), 2u);
    EXPECT_EQ(collect.ids[1], source->GetComponentPtrAtIndex(1)->GetInstanceID());
    EXPECT_EQ(collect.flags[0] & 0x10041u, 0x10041u);

    // The copy is deleted alone: the components it lists belong to the source and go with the
    // source's tree.
    DeleteObjectInternal(copy);
    DeleteGameObjectTree(source);
}

TEST(GameObjectSerialization, AStoredLayerOutOfRangeIsReportedAndReset)
{
    // count 0, layer 40, name "", tag, active
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    int32_t count = 0;
    uint32_t layer = 40;
    std::string name;
    uint16_t tag = 0;
    bool active = true;
    // The fields must be written in the order TransferEntry reads them. The count stands for the
    // empty component list.
    writer.Transfer(count, "count");
    writer.Transfer(layer, "m_Layer");
    writer.Transfer(name, "m_Name");
    writer.Transfer(tag, "m_Tag");
    writer.Transfer(active, "m_IsActive");
    writer.GetCachedWriter().FinishWriting();

    GameObject* go = NewObject<GameObject>();
    LogCapture log(LogCapture::kQuietConsole);
    MemoryCacheReader source(bytes);
    DirectReader reader(0);
    reader.GetCachedReader().StartReading(source, 0, bytes.size());
    go->TransferEntry(reader);
    reader.GetCachedReader().FinishReading();
    EXPECT_TRUE(log.Contains("The layer needs to be in the range [0...31]"));
    // 40 is not clamped to 31 but replaced by 0, with the message as the only trace of the stored
    // value.
    EXPECT_EQ(go->GetLayer(), 0u);
    // No transform appears, because only the transfer ran here and not CheckConsistency, which
    // adds missing ones.
    EXPECT_EQ(go->GetComponentCount(), 0);
    DeleteObjectInternal(go);
}

TEST(GameObjectSerialization, RandomBytesNeverCrashTheReaders)
{
    // The fixed seed repeats the same bytes from run to run, so a failing round can be reproduced.
    std::mt19937 engine(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 200);
    TagManager* tags = NewObject<TagManager>();
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    LogCapture quiet(LogCapture::kQuietConsole);
    // Lengths run from 0 to 200, so empty and cut-off input occurs too. On even rounds with at
    // least four bytes, the upper three bytes of the leading count are cleared, which leaves a
    // count of at most 255.
    for (int round = 0; round < 300; ++round)
    {
        dynamic_array<uint8_t> bytes;
        bytes.resize_initialized((size_t)length(engine), 0);
        for (uint8_t& b : bytes)
            b = (uint8_t)byte(engine);
        // Small counts now and then, so the readers get past the first field.
        if (bytes.size() >= 4 && round % 2 == 0)
            bytes[1] = bytes[2] = bytes[3] = 0;

        GameObject* go = NewObject<GameObject>();
        {
            // The block ends the first reader before the game object is deleted and frees both
            // names for the second read.
            MemoryCacheReader source(bytes);
            DirectReader reader(0);
            reader.GetCachedReader().StartReading(source, 0, bytes.size());
            go->TransferEntry(reader);
            reader.GetCachedReader().FinishReading();
        }
        // Holds for any input: a layer outside the range is reset to 0 while reading.
        EXPECT_LT(go->GetLayer(), 32u);
        DeleteObjectInternal(go);

        MemoryCacheReader source(bytes);
        DirectReader reader(0);
        reader.GetCachedReader().StartReading(source, 0, bytes.size());
        // The same tag manager is read over in each round, so a round starts from whatever the
        // previous bytes left in it.
        tags->TransferEntry(reader);
        reader.GetCachedReader().FinishReading();
        // Whatever was read, at least one sorting layer must remain, and user ID 0 must still map
        // to value 0.
        EXPECT_GE(SortingLayerCount(), 1);
        EXPECT_EQ(SortingLayerValueByUserID(0), 0);
    }
    DeleteObjectInternal(tags);
}
