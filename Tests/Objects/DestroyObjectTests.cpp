#include <gtest/gtest.h>

#include "ComponentTestSupport.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/TimeManagerDriver.h"

namespace
{
typedef std::vector<int32_t> IDs;

const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectBusy[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// Works from the ID, not a pointer, so it can be asked about an object that has already been
// deleted.
bool IsLive(int32_t instanceID)
{
    return Object::IDToPointerNoLoad(instanceID) != nullptr;
}

// The query result is dereferenced unchecked, so the game object must still have its transform.
// After a forced transform removal, query the component directly instead.
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

void Parent(GameObject& child, GameObject& parent)
{
    // A fatal failure here returns from this helper only; the calling test goes on with the
    // objects unparented.
    ASSERT_TRUE(TransformOf(child).SetParent(&TransformOf(parent)));
}

class DestroyTest : public testing::Test
{
protected:
    // Leaving component null ends the name list right after "Transform", so the game object gets a
    // transform and nothing else. The cast on the last argument gives the variadic call a null of
    // pointer-to-char type.
    GameObject* Make(const char* name, const char* component = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", component, (const char*)nullptr);
        // The ID is kept instead of the pointer, since many tests delete the object before
        // TearDown runs.
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    void TearDown() override
    {
        // Lifts the ban for the next test, also when a test ends with it still on, as
        // ForbiddenGameObjectDestruction does. It comes before the deletions below.
        SetDisableImmediateDestruction(false);
        // Runs in creation order. An object that the test or an earlier deletion has destroyed
        // resolves to null here.
        for (int32_t id : m_Made)
            DeleteGameObjectForTest(static_cast<GameObject*>(Object::IDToPointerNoLoad(id)));
    }
    std::vector<int32_t> m_Made;
};

TEST_F(DestroyTest, ComponentRemovalNotifiesThenDeletes)
{
    GameObject* go = Make("Lit", "Light");
    Component* light = go->QueryComponent(ClassID_Light);
    StandInRecord* record = GetStandInRecord(*light);
    std::vector<std::string> steps;
    // The hooks write to locals by reference, so the component has to be destroyed, or the hook
    // cleared, before those locals go out of scope.
    record->onDeactivate = [&](Component&) { steps.push_back("deactivate"); };
    record->onWillDestroy = [&](Component& c) {
        steps.push_back("will destroy");
        // Still listed while notified.
        EXPECT_NE(c.GetGameObject().GetComponentIndex(&c), -1);
    };
    const int32_t id = light->GetInstanceID();
    DestroyObjectHighLevel(light);
    // Deactivation comes first, and the destruction notice follows while the component is still
    // attached.
    EXPECT_EQ(steps, (std::vector<std::string>{"deactivate", "will destroy"}));
    EXPECT_FALSE(IsLive(id));
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    // An inactive game object's component is not deactivated again.
    go->Deactivate(0);
    // Added while the game object is inactive, so the camera has never been active and its
    // destruction has only the notice to send.
    Component* camera = AddComponent(*go, ClassID_Camera);
    StandInRecord* cameraRecord = GetStandInRecord(*camera);
    int willDestroy = 0;
    int deactivated = 0;
    cameraRecord->onWillDestroy = [&](Component&) { ++willDestroy; };
    cameraRecord->onDeactivate = [&](Component&) { ++deactivated; };
    DestroyObjectHighLevel(camera);
    EXPECT_EQ(willDestroy, 1);
    EXPECT_EQ(deactivated, 0);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));
}

TEST_F(DestroyTest, ComponentRefusals)
{
    // One refused request. setUp returns the component to destroy, force is handed to
    // DestroyObjectHighLevel, and namesGameObject selects whether the log entry must carry the ID
    // of the game object or of the component.
    struct Case
    {
        const char* name;
        std::function<Component*(GameObject&)> setUp;
        std::string text;
        bool namesGameObject;
        bool force;
    };
    // The first row passes force as true and is still refused: forcing skips the dependency test,
    // not the ban on immediate destruction. The row name is also the game object's name, which is
    // why 'transform' appears in the second message.
    const Case cases[] = {
        {"forbidden",
         [](GameObject& go) {
             SetDisableImmediateDestruction(true);
             return go.QueryComponent(ClassID_Light);
         },
         "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks "
         "or OnValidate. You must use Destroy instead.",
         false, true},
        {"transform", [](GameObject& go) { return go.QueryComponent(ClassID_Transform); },
         "Can't destroy Transform component of 'transform'. If you want to destroy the game object, please call "
         "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
         false, false},
        {"required",
         [](GameObject& go) {
             // Adding the hinge joint also brings in the Rigidbody it requires, which is the
             // component returned for destruction.
             AddComponent(go, ClassID_HingeJoint);
             return go.QueryComponent(ClassID_Rigidbody);
         },
         "Can't remove Rigidbody because HingeJoint depends on it", false, false},
    };
    for (const Case& c : cases)
    {
        GameObject* go = Make(c.name, "Light");
        Component* component = c.setUp(*go);
        ASSERT_NE(component, nullptr) << c.name;
        // Taken after setUp, because setUp may add components. A refusal must leave exactly this
        // list.
        const IDs before = ComponentClassIDs(*go);
        LogCapture log(LogCapture::kQuietConsole);
        DestroyObjectHighLevel(component, c.force);
        // Lifted inside the loop so that the ban set by the first row does not decide the outcome
        // of the next ones.
        SetDisableImmediateDestruction(false);
        // Fatal on purpose, since the lines below index the first entry.
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].text, c.text);
        EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
        EXPECT_EQ(log.Entries()[0].instanceID, c.namesGameObject ? go->GetInstanceID() : component->GetInstanceID());
        EXPECT_EQ(ComponentClassIDs(*go), before) << c.name;
    }
}

// Covers two separate guards. A game object in the middle of a change of activity gives the busy
// messages, while one already flagged for destruction gives the "multiple times" message.
TEST_F(DestroyTest, RefusedWhileTheGameObjectIsBeingDestroyedOrActivated)
{
    GameObject* go = Make("Busy", "Light");
    Component* light = go->QueryComponent(ClassID_Light);
    Component* camera = AddComponent(*go, ClassID_Camera);
    LogCapture log(LogCapture::kQuietConsole);
    // From a component's deactivation, while the game object is being deactivated.
    GetStandInRecord(*camera)->onDeactivate = [&](Component&) {
        DestroyObjectHighLevel(light);
        DestroyObjectHighLevel(go);
    };
    // Runs the camera's hook, so both destroy calls are made from inside the deactivation and each
    // logs one refusal.
    go->Deactivate(0);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].text, "Cannot destroy Component while GameObject is being activated or deactivated.");
    // Although a component was to be destroyed, the entry names its game object.
    EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID());
    EXPECT_EQ(log.Entries()[1].text, kGameObjectBusy);
    EXPECT_EQ(log.Entries()[1].instanceID, go->GetInstanceID());
    EXPECT_NE(go->QueryComponent(ClassID_Light), nullptr);
    // The hook holds references to locals of this test, and TearDown deletes the game object after
    // they are gone.
    GetStandInRecord(*camera)->onDeactivate = nullptr;

    // From a component's destruction notice: the game object is flagged.
    log.Clear();
    GetStandInRecord(*camera)->onWillDestroy = [&](Component&) {
        DestroyObjectHighLevel(light);
        DestroyObjectHighLevel(go);
    };
    // Sends the notices and sets the flag without deleting anything, so the game object can still
    // be inspected afterwards.
    go->WillDestroyGameObject();
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].text, kMultipleTimes);
    // An ID of 0 means that the entry names no object, unlike the busy refusals above.
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    EXPECT_EQ(log.Entries()[1].text, kMultipleTimes);
    EXPECT_EQ(log.Entries()[1].instanceID, 0);
    // Transform, Light and Camera are all still there: neither nested call removed anything.
    EXPECT_EQ(go->GetComponentCount(), 3);
    GetStandInRecord(*camera)->onWillDestroy = nullptr;
}

TEST_F(DestroyTest, ForbiddenGameObjectDestruction)
{
    GameObject* go = Make("Kept");
    // Stays on until TearDown lifts it, which is what then lets the kept game object be deleted.
    SetDisableImmediateDestruction(true);
    LogCapture log(LogCapture::kQuietConsole);
    DestroyObjectHighLevel(go);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                                   "animation event callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID());
    EXPECT_TRUE(IsLive(go->GetInstanceID()));
}

TEST_F(DestroyTest, DependantsBlockUntilRemovedFirst)
{
    GameObject* go = Make("Hinged");
    Component* joint = AddComponent(*go, ClassID_HingeJoint);
    Component* body = go->QueryComponent(ClassID_Rigidbody);
    // Starts with text in it to show that the string is overwritten on refusal. The later call for
    // the joint shows that it is emptied on success.
    std::string error = "stale";
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    // The reason is optional: with a null string only the answer is returned.
    EXPECT_FALSE(CanRemoveComponent(*body, nullptr));
    EXPECT_TRUE(CanRemoveComponent(*joint, &error));
    EXPECT_EQ(error, "");

    // The order matters. Once the joint is gone nothing depends on the Rigidbody, so the second
    // call succeeds without force.
    DestroyObjectHighLevel(joint);
    DestroyObjectHighLevel(body);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    // Forced: the dependency test is skipped.
    AddComponent(*go, ClassID_ConstantForce);
    // The Rigidbody came along with the ConstantForce. Forcing removes it and leaves the dependant
    // in place without it.
    DestroyObjectHighLevel(go->QueryComponent(ClassID_Rigidbody), true);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform, ClassID_ConstantForce}));

    // Several dependants are listed in component order.
    GameObject* lit = Make("Camera");
    // FlareLayer and GUILayer both need the Camera, so the refusal has to name the two of them in
    // one message.
    AddComponents(*lit, "Camera", "FlareLayer", "GUILayer", (const char*)nullptr);
    EXPECT_FALSE(CanRemoveComponent(*lit->QueryComponent(ClassID_Camera), &error));
    EXPECT_EQ(error, "Can't remove Camera because FlareLayer, GUILayer depends on it");
}

TEST_F(DestroyTest, ScriptCodeMayDestroyTheComponentOrDetachIt)
{
    GameObject* go = Make("Scripted", "Light");
    Component* light = go->QueryComponent(ClassID_Light);
    LogCapture log(LogCapture::kQuietConsole);
    // Destroyed by its own deactivation: the operation stops without a message.
    GetStandInRecord(*light)->onDeactivate = [](Component& c) {
        GameObject& owner = c.GetGameObject();
        // Taken off the list before it is deleted, so the game object keeps no entry for a dead
        // component.
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(&c));
        DeleteObjectInternal(&c);
    };
    // When the hook returns, light is already deleted. The operation has to notice that before it
    // touches the component again.
    DestroyObjectHighLevel(light);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    // Taken off the list by its notice but alive: reported, and still deleted.
    Component* camera = AddComponent(*go, ClassID_Camera);
    const int32_t cameraID = camera->GetInstanceID();
    // Erases the entry straight from the container and deletes nothing, so the component outlives
    // its place in the list.
    GetStandInRecord(*camera)->onWillDestroy = [](Component& c) {
        GameObject& owner = c.GetGameObject();
        owner.GetComponentContainerInternal().erase(owner.GetComponentContainerInternal().begin() +
                                                    owner.GetComponentIndex(&c));
    };
    DestroyObjectHighLevel(camera);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Component Removing internal failure"}));
    EXPECT_FALSE(IsLive(cameraID));
}

TEST_F(DestroyTest, ComponentWithoutGameObjectAndOtherObjects)
{
    // Never attached to a game object, so there is no list to leave and no activity to consult.
    // The notice is still sent once.
    Component* loose = static_cast<Component*>(Object::Produce(ClassID_Light, 0, kMemBaseObject, kCreateObjectDefault));
    int notices = 0;
    GetStandInRecord(*loose)->onWillDestroy = [&](Component&) { ++notices; };
    const int32_t looseID = loose->GetInstanceID();
    DestroyObjectHighLevel(loose);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(IsLive(looseID));

    // Neither a component nor a game object, so no hierarchy or dependency rule applies and it is
    // simply deleted.
    Object* font = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t fontID = font->GetInstanceID();
    DestroyObjectHighLevel(font);
    EXPECT_FALSE(IsLive(fontID));

    Object* bundle = Object::Produce(ClassID_AssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    LogCapture log(LogCapture::kQuietConsole);
    DestroyObjectHighLevel(bundle);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text,
              "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.");
    EXPECT_EQ(log.Entries()[0].instanceID, bundle->GetInstanceID());
    EXPECT_TRUE(IsLive(bundle->GetInstanceID()));
    // Bypasses the refusal. The bundle did not come from Make, so TearDown would not delete it.
    DeleteObjectInternal(bundle);

    // A null object is accepted and does nothing; the check is that the call returns.
    DestroyObjectHighLevel(nullptr);
}

TEST_F(DestroyTest, DeleteObjectsByInstanceIDSkipsDeadIDs)
{
    Object* a = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    Object* gone = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t goneID = gone->GetInstanceID();
    DeleteObjectInternal(gone);
    // Notes watched objects in the order in which they are deleted. Watching does not fix that
    // order.
    DeletionLog deletions;
    deletions.Watch(*b);
    deletions.Watch(*a);
    // Lists b before a, against their creation order, to show that deletion follows the array. The
    // dead ID, the 0 and the number of no live object in between are passed over without stopping
    // the walk.
    const int32_t ids[] = {b->GetInstanceID(), goneID, 0, a->GetInstanceID(), 123456789};
    const int32_t aID = a->GetInstanceID();
    DeleteObjectsByInstanceID(ids, 5);
    EXPECT_EQ(deletions.order, (std::vector<Object*>{b, a}));
    EXPECT_FALSE(IsLive(aID));
    // A null array with a positive count and a valid array with a negative count must both return
    // without reading any ID.
    DeleteObjectsByInstanceID(nullptr, 3);
    DeleteObjectsByInstanceID(ids, -1);
}

// --- Hierarchies ---

TEST_F(DestroyTest, HierarchyIsNotifiedTopDownAndDeletedBottomUp)
{
    GameObject* holder = Make("Holder");
    GameObject* root = Make("Root", "Light");
    GameObject* child1 = Make("Child1", "Light");
    GameObject* child2 = Make("Child2", "Light");
    Parent(*root, *holder);
    Parent(*child1, *root);
    Parent(*child2, *root);

    std::vector<std::string> notices;
    DeletionLog deletions;
    std::vector<Object*> expected;
    // Visits the game objects in the order in which they should be deleted, children before root.
    // Each adds Transform, Light and itself, so expected ends up with nine entries, from Child1's
    // Transform to Root.
    for (GameObject* go : {child1, child2, root})
    {
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Component* component = go->GetComponentPtrAtIndex(i);
            deletions.Watch(*component);
            expected.push_back(component);
            if (StandInRecord* record = GetStandInRecord(*component))
            {
                record->onWillDestroy = [&notices](Component& c) {
                    notices.push_back(c.GetGameObject().GetName());
                    // The flag must already be set on a game object when its own components are
                    // notified.
                    EXPECT_TRUE(c.GetGameObject().IsDestroying());
                };
            }
        }
        deletions.Watch(*go);
        expected.push_back(go);
    }

    DestroyObjectHighLevel(root);
    // The notices run in the opposite direction to the deletions: the root hears first, then its
    // children in sibling order.
    EXPECT_EQ(notices, (std::vector<std::string>{"Root", "Child1", "Child2"}));
    // Deepest first; within a game object its components in list order, then the game object.
    EXPECT_EQ(deletions.order, expected);
    // The surviving parent must not keep a link to the deleted root.
    EXPECT_EQ(TransformOf(*holder).GetChildrenCount(), 0);
    EXPECT_TRUE(IsLive(holder->GetInstanceID()));
}

TEST_F(DestroyTest, GameObjectWithBusyParentIsNotDestroyed)
{
    GameObject* parent = Make("Parent", "Light");
    GameObject* child = Make("Child");
    Parent(*child, *parent);
    LogCapture log(LogCapture::kQuietConsole);
    // The child is not the one being deactivated directly, but destroying it would change the
    // child list of a parent that is in the middle of its deactivation.
    GetStandInRecord(*parent->QueryComponent(ClassID_Light))->onDeactivate = [&](Component&) {
        DestroyObjectHighLevel(child);
    };
    parent->Deactivate(0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, kGameObjectBusy);
    // The refusal names the child that was to be destroyed, not the busy parent.
    EXPECT_EQ(log.Entries()[0].instanceID, child->GetInstanceID());
    EXPECT_EQ(TransformOf(*child).GetParent(), &TransformOf(*parent));
    GetStandInRecord(*parent->QueryComponent(ClassID_Light))->onDeactivate = nullptr;
}

// The root itself is free to go, but a descendant is not. The root is destroyed, and the busy
// branch is cut off with its own children still attached.
TEST_F(DestroyTest, BusySubtreeIsLeftAliveWithoutItsFather)
{
    GameObject* root = Make("Root");
    GameObject* busy = Make("Busy", "Light");
    GameObject* grandchild = Make("Grandchild");
    Parent(*busy, *root);
    Parent(*grandchild, *busy);
    const int32_t rootID = root->GetInstanceID();

    LogCapture log(LogCapture::kQuietConsole);
    GetStandInRecord(*busy->QueryComponent(ClassID_Light))->onDeactivate = [&](Component&) {
        // Called from inside Busy's deactivation, on its father. Root is dead when the hook
        // returns.
        DestroyGameObjectHierarchy(*root);
    };
    busy->Deactivate(0);
    EXPECT_FALSE(IsLive(rootID));
    EXPECT_TRUE(IsLive(busy->GetInstanceID()));
    EXPECT_TRUE(IsLive(grandchild->GetInstanceID()));
    EXPECT_EQ(TransformOf(*busy).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(*grandchild).GetParent(), &TransformOf(*busy));
    // The refused branch must not stay flagged, or a later destruction would be turned away as a
    // repeated one.
    EXPECT_FALSE(busy->IsDestroying());
    EXPECT_FALSE(grandchild->IsDestroying());
    // The refusal may be logged more than once, so only a lower bound is checked. The loop below
    // then requires each busy entry to name Busy, and ignores other messages.
    EXPECT_GE(log.Count(kGameObjectBusy), 2);
    for (const LogEntry& entry : log.Entries())
    {
        if (entry.text == kGameObjectBusy)
        {
            EXPECT_EQ(entry.instanceID, busy->GetInstanceID());
        }
    }
    GetStandInRecord(*busy->QueryComponent(ClassID_Light))->onDeactivate = nullptr;
    // The survivor is a sound root: it can be destroyed later.
    const int32_t grandchildID = grandchild->GetInstanceID();
    // Takes Grandchild along, which shows that the link between the two survived.
    DestroyObjectHighLevel(busy);
    EXPECT_FALSE(IsLive(grandchildID));
}

TEST_F(DestroyTest, ForcedTransformDestroyLeavesNoLinksToIt)
{
    GameObject* top = Make("Top");
    GameObject* middle = Make("Middle", "Light");
    GameObject* bottom = Make("Bottom");
    GameObject* sibling = Make("Sibling");
    Parent(*middle, *top);
    Parent(*sibling, *top);
    Parent(*bottom, *middle);
    // With the plain offsets (1, 2, 3) and (10, 0, 0), Bottom stands at (11, 2, 3) in the world.
    // It must still stand there once Middle's transform is gone.
    TransformOf(*middle).SetLocalPosition(Vector3f(1, 2, 3));
    TransformOf(*bottom).SetLocalPosition(Vector3f(10, 0, 0));
    middle->Deactivate(0);
    EXPECT_FALSE(bottom->IsActive());

    // Kept for the calls below, because TransformOf would dereference null once the transform has
    // been removed.
    Transform* middleTransform = &TransformOf(*middle);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Without force the transform is refused with one message and stays in place.
        DestroyObjectHighLevel(middleTransform);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(middle->QueryComponentExactType(ClassID_Transform), middleTransform);
    }
    DestroyObjectHighLevel(middleTransform, true);
    EXPECT_EQ(middle->QueryComponentExactType(ClassID_Transform), nullptr);
    // Only Sibling is left, and as the first child: the gap left by Middle has been closed.
    ASSERT_EQ(TransformOf(*top).GetChildrenCount(), 1);
    EXPECT_EQ(TransformOf(*top).GetChildPtr(0), &TransformOf(*sibling));
    EXPECT_EQ(TransformOf(*bottom).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(*bottom).GetPosition(), Vector3f(11, 2, 3));
    // No longer below an inactive game object.
    EXPECT_TRUE(bottom->IsActive());

    // Walking the remaining hierarchies touches only live transforms.
    const int32_t siblingID = sibling->GetInstanceID();
    DestroyObjectHighLevel(top);
    // Middle has no transform any more, and must still be destroyable.
    DestroyObjectHighLevel(middle);
    DestroyObjectHighLevel(bottom);
    EXPECT_FALSE(IsLive(siblingID));
}

TEST_F(DestroyTest, ImmediateDeletionsWithoutNotices)
{
    GameObject* root = Make("Root", "Light");
    GameObject* child = Make("Child", "Light");
    Parent(*child, *root);
    DeletionLog deletions;
    std::vector<Object*> expected;
    int notices = 0;
    // The same children-first order as in the notified path, so the two ways of deleting differ
    // only in the missing notices.
    for (GameObject* go : {child, root})
    {
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
        {
            deletions.Watch(*go->GetComponentPtrAtIndex(i));
            expected.push_back(go->GetComponentPtrAtIndex(i));
            if (StandInRecord* record = GetStandInRecord(*go->GetComponentPtrAtIndex(i)))
                record->onWillDestroy = [&](Component&) { ++notices; };
        }
        deletions.Watch(*go);
        expected.push_back(go);
    }
    EXPECT_TRUE(DeleteGameObjectHierarchyImmediate(*root));
    EXPECT_EQ(deletions.order, expected);
    EXPECT_EQ(notices, 0);

    // A component reference that names no live object is left alone.
    GameObject* partial = Make("Partial", "Light");
    const int32_t lightID = partial->QueryComponent(ClassID_Light)->GetInstanceID();
    const int32_t transformID = TransformOf(*partial).GetInstanceID();
    const int32_t partialID = partial->GetInstanceID();
    // A hand-made list entry whose ID belongs to no live object. The deletion must pass over it
    // and still free the Light, the Transform and the game object.
    ComponentPair unloaded;
    unloaded.classID = ClassID_Camera;
    unloaded.component.SetInstanceID(-999999);
    partial->GetComponentContainerInternal().push_back(unloaded);
    DeleteGameObjectAndLoadedComponents(*partial);
    EXPECT_FALSE(IsLive(partialID));
    EXPECT_FALSE(IsLive(lightID));
    EXPECT_FALSE(IsLive(transformID));
}
}

namespace
{
// Runs delayed destruction against private managers, so neither the clock nor the queue of the
// surrounding context takes part.
class DelayedDestroyTest : public DestroyTest
{
protected:
    void SetUp() override
    {
        // Both current managers are saved before either is replaced, so TearDown can put them
        // back.
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID_DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        // The clock starts at 10.0, so a delay of 1.5 falls due at 11.5.
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 10.0, 100));
    }
    void TearDown() override
    {
        // The saved managers go back before the private ones are deleted, so the context never
        // points at a dead manager.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
        DeleteObjectInternal(m_Calls);
        DeleteObjectInternal(m_Time);
        // Comes last, so the remaining game objects are deleted with the saved managers in place.
        DestroyTest::TearDown();
    }
    Object* m_SavedTime = nullptr;
    Object* m_SavedCalls = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};

// With the clock at 10.0, Now is due at once, Gone at 10.5 and Later at 11.5.
TEST_F(DelayedDestroyTest, DestroysAtTheFirstFixedStepOrFramePassAfterTheDelay)
{
    GameObject* now = Make("Now");
    GameObject* later = Make("Later");
    GameObject* gone = Make("Gone");
    DestroyObjectDelayed(now);
    DestroyObjectDelayed(later, 1.5f);
    DestroyObjectDelayed(gone, 0.5f);
    DestroyObjectDelayed(nullptr);
    EXPECT_TRUE(IsLive(now->GetInstanceID()));

    // Destroyed meanwhile: its call is dropped.
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectHighLevel(gone);

    const int32_t nowID = now->GetInstanceID();
    // The pass at the start of a frame does not run the call, even though it is already due; the
    // frame pass does.
    m_Calls->Update(FrameStartPass);
    EXPECT_TRUE(IsLive(nowID));
    m_Calls->Update(FramePass);
    EXPECT_FALSE(IsLive(nowID));
    EXPECT_FALSE(IsLive(goneID));

    const int32_t laterID = later->GetInstanceID();
    // 11.0 is short of 11.5, so the fixed step leaves Later alive. The move to 11.6 passes the due
    // time.
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 11.0));
    m_Calls->Update(FixedStepPass);
    EXPECT_TRUE(IsLive(laterID));
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*m_Time, 11.6));
    m_Calls->Update(FixedStepPass);
    EXPECT_FALSE(IsLive(laterID));
    // Nothing lingers in the queue, not even the call for Gone, which was destroyed before its
    // time came.
    EXPECT_EQ(m_Calls->GetPendingCallCount(), 0u);
}

TEST_F(DelayedDestroyTest, DelayedDestroyKeepsTheRefusals)
{
    GameObject* go = Make("Hinged");
    AddComponent(*go, ClassID_HingeJoint);
    DestroyObjectDelayed(go->QueryComponent(ClassID_Rigidbody));
    // Capturing starts after the call was queued, so the message must come from Update: the
    // dependency is tested when the call runs.
    LogCapture log(LogCapture::kQuietConsole);
    m_Calls->Update(FramePass);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Can't remove Rigidbody because HingeJoint depends on it"}));
    EXPECT_NE(go->QueryComponent(ClassID_Rigidbody), nullptr);
}
}
