/*
 * Builds small object trees and checks how Transform links, moves and finds its nodes. The
 * parenting tests call SetParent with different options and look at the child lists, the local and
 * world values, the change notices received by a TestComponentA and the active state of the
 * subtree. The search tests look nodes up by relative path, scene path and name, and follow a
 * message down the tree. Scene lookups see the active objects of the whole scene, so each test
 * deletes its own trees before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/Transform.h"
#include "Support/MathNear.h"

namespace
{
// Keeps the tables and checks below short. The result is null when the object has no real
// transform, as the last test shows.
Transform* T(GameObject* go)
{
    return GetTransform(*go);
}

// Hangs the new object at the end of the parent's child list with option 0, so no world pose is
// kept. It then belongs to the parent's tree and goes when that tree is deleted.
GameObject* NewChild(const char* name, GameObject* parent, bool active = true)
{
    GameObject* go = NewGameObject(name, active);
    EXPECT_TRUE(T(go)->SetParent(T(parent), 0));
    return go;
}

// A copy in list order, so comparing it checks the order of the siblings as well as which ones are
// there.
std::vector<Transform*> Children(Transform* t)
{
    std::vector<Transform*> children;
    for (int32_t i = 0; i < t->GetChildrenCount(); ++i)
        children.push_back(t->GetChildPtr(i));
    return children;
}
}

TEST(TransformParenting, CyclesAreRefusedSilently)
{
    GameObject* a = NewGameObject("A");
    GameObject* b = NewChild("B", a);
    GameObject* c = NewChild("C", b);
    LogCapture log(LogCapture::kQuietConsole);
    // The chain is A, B, C from the top. Putting A under itself or under C, or B under C, would
    // close a ring, and a walk up to the root would never end.
    EXPECT_FALSE(T(a)->SetParent(T(a)));
    EXPECT_FALSE(T(a)->SetParent(T(c)));
    EXPECT_FALSE(T(b)->SetParent(T(c), kNoNotification));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(T(a)->GetParent(), nullptr);
    // A refused call must leave both directions of the link as they were: the parent's list and
    // the child's parent pointer.
    EXPECT_EQ(Children(T(a)), std::vector<Transform*>{T(b)});
    EXPECT_EQ(T(c)->GetParent(), T(b));

    EXPECT_TRUE(T(c)->IsChildOf(*T(a)));
    // A transform counts as a child of itself here, so a caller that wants true descendants has to
    // rule out equality.
    EXPECT_TRUE(T(c)->IsChildOf(*T(c)));
    EXPECT_FALSE(T(a)->IsChildOf(*T(c)));
    EXPECT_EQ(&T(c)->GetRoot(), T(a));
    EXPECT_EQ(&T(a)->GetRoot(), T(a));
    // Depth is the number of parents above: B and A for C, none for a root.
    EXPECT_EQ(T(c)->GetDepth(), 2);
    EXPECT_EQ(T(a)->GetDepth(), 0);
    DeleteGameObjectTree(a);
}

TEST(TransformParenting, SameParentMovesToTheEndAndNotifies)
{
    GameObject* parent = NewGameObject("Parent");
    GameObject* first = NewChild("First", parent);
    GameObject* second = NewChild("Second", parent);
    TestComponentA* listener = NewObject<TestComponentA>();
    first->AttachComponent(*listener);
    // Attaching may already have sent messages; both lists are emptied so that only those of the
    // next call remain.
    listener->received.clear(), listener->receivedData.clear();

    EXPECT_TRUE(T(first)->SetParent(T(parent)));
    // Setting the parent a child already has is not skipped: First is taken out and added again at
    // the end, so it now follows Second.
    EXPECT_EQ(Children(T(parent)), (std::vector<Transform*>{T(second), T(first)}));
    EXPECT_EQ(ChangeMasks(*listener), (std::vector<intptr_t>{2, 1, 11, 0x20}));
    listener->received.clear(), listener->receivedData.clear();

    EXPECT_TRUE(T(first)->SetParent(T(parent), 0));
    // With option 0 a single notice arrives. Its mask 0x2B is 2 | 1 | 11 | 0x20, the four masks of
    // the default call combined.
    EXPECT_EQ(ChangeMasks(*listener), std::vector<intptr_t>{0x2B});
    listener->received.clear(), listener->receivedData.clear();

    // A root to no parent: true, with the notices.
    EXPECT_TRUE(T(first)->SetParent(nullptr));
    EXPECT_TRUE(T(first)->SetParent(nullptr));
    // The four notices appear twice, once for the real detach and once for the call that found no
    // parent to leave.
    EXPECT_EQ(ChangeMasks(*listener), (std::vector<intptr_t>{2, 1, 11, 0x20, 2, 1, 11, 0x20}));
    EXPECT_EQ(Children(T(parent)), std::vector<Transform*>{T(second)});
    // First is a root by now and would not be deleted along with Parent.
    DeleteGameObjectTree(first);
    DeleteGameObjectTree(parent);
}

TEST(TransformParenting, KeepWorldPoseAndNotNotifying)
{
    GameObject* parent = NewGameObject("Parent");
    GameObject* child = NewChild("Child", parent);
    const Quaternionf turn = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.8f);
    // The parent's scale is uniform, so turning the child adds no shear and its world scale can be
    // given exactly as three numbers: 2 * (1, 0.5, 1) = (2, 1, 2).
    T(parent)->SetLocalTRS(Vector3f(3, -1, 2), turn, Vector3f(2, 2, 2));
    T(child)->SetLocalTRS(Vector3f(1, 1, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f), Vector3f(1, 0.5f, 1));
    Vector3f position;
    Quaternionf rotation;
    // The world pose is read before the move, to be compared after each of the two moves.
    T(child)->GetPositionAndRotation(position, rotation);
    const Vector3f lossy = T(child)->GetWorldScaleLossy();

    EXPECT_TRUE(T(child)->SetParent(nullptr, kKeepWorldPose));
    EXPECT_TRUE(VectorsNear(T(child)->GetPosition(), position, 1e-4f));
    EXPECT_TRUE(QuaternionsNear(T(child)->GetRotation(), rotation, 1e-4f));
    // Without a parent, local and world values are the same, so the old world scale must now be
    // the local one.
    EXPECT_TRUE(VectorsNear(T(child)->GetLocalScale(), lossy, 1e-4f));
    EXPECT_TRUE(VectorsNear(T(child)->GetLocalScale(), Vector3f(2, 1, 2), 1e-4f));

    // Back under the parent, keeping the pose again.
    EXPECT_TRUE(T(child)->SetParent(T(parent), kKeepWorldPose));
    EXPECT_TRUE(VectorsNear(T(child)->GetPosition(), position, 1e-4f));
    EXPECT_TRUE(QuaternionsNear(T(child)->GetRotation(), rotation, 1e-4f));
    // The world scale (2, 1, 2) divided by the parent's 2 gives back the child's first local
    // scale.
    EXPECT_TRUE(VectorsNear(T(child)->GetLocalScale(), Vector3f(1, 0.5f, 1), 1e-4f));

    // Without notification: local values stay, the subtree is still invalidated, nobody is told.
    GameObject* grandchild = NewChild("Grandchild", child);
    TestComponentA* listener = NewObject<TestComponentA>();
    grandchild->AttachComponent(*listener);
    listener->received.clear(), listener->receivedData.clear();
    // Computing the matrix first gives the grandchild a world matrix that SetParent can make
    // invalid; otherwise the check below would prove nothing.
    Matrix4x4f m;
    T(grandchild)->CalculateTransformMatrix(m);
    // Both flags are lowered here, so finding them raised later is the work of SetParent.
    T(child)->SetHasChanged(false);
    T(grandchild)->SetHasChanged(false);
    const Vector3f local = T(child)->GetLocalPosition();
    // Here kNoNotification wins over kKeepWorldPose: the local position stays as it was, so the
    // world pose may change.
    EXPECT_TRUE(T(child)->SetParent(nullptr, kKeepWorldPose | kNoNotification));
    EXPECT_EQ(T(child)->GetLocalPosition(), local);
    EXPECT_TRUE(T(child)->GetHasChanged());
    EXPECT_TRUE(T(grandchild)->GetHasChanged());
    EXPECT_FALSE(T(grandchild)->IsWorldMatrixValid());
    EXPECT_TRUE(ChangeMasks(*listener).empty());
    // The child is a root again and takes the grandchild with it.
    DeleteGameObjectTree(child);
    DeleteGameObjectTree(parent);
}

TEST(TransformParenting, RefusalsWhileDestroyingOrActivating)
{
    GameObject* parent = NewGameObject("Parent");
    GameObject* child = NewChild("Child", parent);
    GameObject* other = NewGameObject("Other");

    // Busy activation of the current parent: refused with the message, nothing changes.
    TestComponentA* hook = NewObject<TestComponentA>();
    parent->AttachComponent(*hook);
    // Starts as true, so a hook that never ran can't be taken for a refusal.
    bool result = true;
    // Runs inside the parent's SetActive(false), at a moment when its child list must not change.
    hook->onDeactivate = [&] { result = T(child)->SetParent(T(other)); };
    {
        LogCapture log(LogCapture::kQuietConsole);
        parent->SetActive(false);
        EXPECT_FALSE(result);
        ASSERT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1);
        // The message is tied to the transform that was to be moved, not to the busy parent.
        EXPECT_EQ(log.Entries()[0].instanceID, T(child)->GetInstanceID());
    }
    EXPECT_EQ(T(child)->GetParent(), T(parent));
    EXPECT_EQ(T(other)->GetChildrenCount(), 0);

    // Busy activation of the new parent.
    hook->onDeactivate = [&] { result = T(other)->SetParent(T(parent)); };
    // The parent has to be active again, or the next SetActive(false) would have nothing to
    // deactivate and the hook would not run.
    parent->SetActive(true);
    {
        LogCapture log(LogCapture::kQuietConsole);
        parent->SetActive(false);
        EXPECT_FALSE(result);
        EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1);
    }
    // Removed before the trees are deleted, so that a deactivation during the cleanup can't try to
    // move objects again.
    hook->onDeactivate = nullptr;
    EXPECT_EQ(T(other)->GetParent(), nullptr);

    // Being destroyed: refused silently.
    other->WillDestroyGameObject();
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Refused on both sides: the dying object can neither be moved nor take a new child.
        EXPECT_FALSE(T(other)->SetParent(T(parent)));
        EXPECT_FALSE(T(child)->SetParent(T(other)));
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(T(child)->GetParent(), T(parent));
    DeleteGameObjectTree(other);
    DeleteGameObjectTree(parent);
}

TEST(TransformParenting, ActivationFollowsTheRealHierarchy)
{
    GameObject* inactiveParent = NewGameObject("Off", false);
    GameObject* child = NewGameObject("Child");
    GameObject* grandchild = NewChild("Grandchild", child);
    TestComponentA* component = NewObject<TestComponentA>();
    grandchild->AttachComponent(*component);
    EXPECT_TRUE(grandchild->IsActive());

    // Under an inactive parent the subtree leaves the active hierarchy and is told so.
    EXPECT_TRUE(T(child)->SetParent(T(inactiveParent)));
    // IsActive tells the state within the hierarchy and IsSelfActive the object's own flag. The
    // child keeps its own flag under the inactive parent, which is why it can wake up again later
    // without being told to.
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(grandchild->IsActive());
    EXPECT_EQ(component->deactivateModes, std::vector<int32_t>{0});
    EXPECT_TRUE(child->IsSelfActive());

    // Back to a root: awake again.
    component->postLoadModes.clear();
    EXPECT_TRUE(T(child)->SetParent(nullptr));
    EXPECT_TRUE(grandchild->IsActive());
    ASSERT_FALSE(component->postLoadModes.empty());
    EXPECT_EQ(component->postLoadModes.back(), 8);

    // Activating the parent activates the children through the real child list.
    T(child)->SetParent(T(inactiveParent));
    // The parent was inactive, so the moved subtree went to sleep once more and this call has to
    // reach down to the grandchild.
    inactiveParent->SetActiveRecursively(true);
    EXPECT_TRUE(grandchild->IsActive());
    DeleteGameObjectTree(inactiveParent);
}

TEST(TransformParenting, UnlinkEraseAndRelease)
{
    // Bare transforms without game objects, so only the child list and the parent link are at
    // work.
    Transform* parent = NewTransform();
    std::vector<Transform*> children;
    for (int i = 0; i < 4; ++i)
    {
        children.push_back(NewTransform());
        children.back()->SetParent(parent, 0);
    }
    children[3]->UnlinkFromFather(); // the last one: popped
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{children[0], children[1], children[2]}));
    EXPECT_EQ(children[3]->GetParent(), parent); // the link itself is left
    children[0]->UnlinkFromFather(); // the others move down
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{children[1], children[2]}));
    // After the first entry went, children[2] sits at index 1. A transform that isn't in the list
    // gives end().
    EXPECT_EQ(parent->FindChild(children[2]), parent->begin() + 1);
    EXPECT_EQ(parent->FindChild(children[0]), parent->end());
    parent->EraseChild(children[0]); // absent: nothing
    parent->EraseChild(children[1]);
    EXPECT_EQ(Children(parent), std::vector<Transform*>{children[2]});

    parent->ReleaseChildren();
    EXPECT_EQ(children[2]->GetParent(), nullptr);
    EXPECT_EQ(parent->GetChildrenCount(), 1); // the list itself is not changed
    // UnlinkFromFather changed only the parent's list, so these two still point at the parent and
    // are detached by hand.
    children[0]->SetFatherInternal(nullptr);
    children[3]->SetFatherInternal(nullptr);
    // The list still holds children[2]. It is emptied first, so the parent keeps no pointer to a
    // deleted child.
    parent->GetChildrenInternal().clear();
    for (Transform* t : children)
        DeleteObjectInternal(t);
    DeleteObjectInternal(parent);
}

TEST(TransformSearch, FindChildByPath)
{
    GameObject* root = NewGameObject("Root");
    GameObject* a1 = NewChild("A", root);
    GameObject* a2 = NewChild("A", root);
    GameObject* b = NewChild("B", a2);
    GameObject* dotted = NewChild(".x", root);
    GameObject* dotdot = NewChild("..x", root);

    // Root has two children named A, and only the second holds B. "A" gives the first match, while
    // "A/B" has to go on to the second when the first leads nowhere. Two dots mean the parent only
    // as a whole component, so ".x" and "..x" are plain names, and going above a root gives null.
    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    } cases[] = {
        {T(root), "", T(root)},
        {T(root), "A", T(a1)},
        {T(root), "A/B", T(b)}, // the second A holds B
        {T(b), "..", T(a2)},
        {T(b), "../B", T(b)},
        {T(b), "../..", T(root)},
        {T(root), "..", nullptr},
        {T(root), "../A", nullptr},
        {T(root), "A/..", T(root)},
        {T(root), "A/../.x", T(dotted)},
        {T(root), ".x", T(dotted)},
        {T(root), "..x", T(dotdot)},
        {T(root), "C", nullptr},
        {T(root), "A/", T(a1)}, // an empty last component names the child itself
        {T(root), "Ro", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindChildByPath(c.path), c.expected) << c.path;

    // A doubled "/" restarts at the scene's roots.
    GameObject* sceneRoot = NewGameObject("Elsewhere");
    // Root has no child named Elsewhere, so a hit proves that the search left the subtree. A
    // leading slash has the same effect as a doubled one.
    EXPECT_EQ(T(root)->FindChildByPath("A//Elsewhere"), T(sceneRoot));
    EXPECT_EQ(T(root)->FindChildByPath("/Elsewhere"), T(sceneRoot));
    DeleteGameObjectTree(sceneRoot);

    // Every nested call counts; 2000 are allowed.
    std::string path;
    // 1000 pairs of "B" and ".." make 2000 components and end where they began, at the second A.
    // One more "/B" makes 2001 and is refused, although B exists. The first pair has no slash in
    // front, as that would send the search to the scene's roots.
    for (int i = 0; i < 1000; ++i)
        path += i == 0 ? "B/.." : "/B/..";
    EXPECT_EQ(T(a2)->FindChildByPath(path.c_str()), T(a2));
    path += "/B";
    EXPECT_EQ(T(a2)->FindChildByPath(path.c_str()), nullptr);
    EXPECT_EQ(T(a2)->FindChildByPath("B"), T(b)); // the counter is back
    DeleteGameObjectTree(root);
}

TEST(TransformSearch, ScenePathsAndNames)
{
    // Two objects are named A: this root without children, and one under Holder that holds Inner.
    // The cases below depend on telling them apart.
    GameObject* top = NewGameObject("A");
    GameObject* camera = NewGameObject("Cam");
    GameObject* holder = NewGameObject("Holder");
    GameObject* nested = NewChild("A", holder);
    GameObject* inner = NewChild("Inner", nested);
    GameObject* hidden = NewChild("Hidden", holder);
    hidden->SetActive(false);
    GameObject* offRoot = NewGameObject("Off", false);

    // A leading slash limits the first component to roots, so "/A/Inner" finds only the A without
    // children and fails. Names must match in full, so "/Camera" does not find Cam. The inactive
    // Hidden and Off are not found by a path of either kind.
    struct Case
    {
        const char* path;
        Transform* expected;
    } cases[] = {
        {"/Holder/A/Inner", T(inner)},
        {"A/Inner", T(inner)}, // any active game object named A
        {"/A/Inner", nullptr}, // only roots
        {"/Cam", T(camera)},
        {"/Camera", nullptr},
        {"Holder/Hidden", nullptr},
        {"Hidden", nullptr},
        {"/Off", nullptr},
        {"/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTransformByScenePath(c.path), c.expected) << c.path;
    Transform* found = FindTransformByScenePath("A");
    // Without a slash either A is a valid answer, so the test does not depend on the order in
    // which active objects are visited.
    EXPECT_TRUE(found == T(top) || found == T(nested));
    EXPECT_EQ(FindTransformByScenePath("/A"), T(top));

    EXPECT_EQ(T(holder)->FindDescendantByName("Holder"), T(holder));
    EXPECT_EQ(T(holder)->FindDescendantByName("Inner"), T(inner));
    // The search by name starts with the transform itself and also finds inactive objects, unlike
    // the lookup by scene path.
    EXPECT_EQ(T(holder)->FindDescendantByName("Hidden"), T(hidden));
    EXPECT_EQ(T(holder)->FindDescendantByName("Inne"), nullptr);

    EXPECT_EQ(T(inner)->BuildPathFromAncestor(T(inner)), "");
    // The ancestor's own name is left out of the path. With null, or with a transform that isn't
    // an ancestor, the path goes all the way up and includes the root's name.
    EXPECT_EQ(T(inner)->BuildPathFromAncestor(T(holder)), "A/Inner");
    EXPECT_EQ(T(inner)->BuildPathFromAncestor(nullptr), "Holder/A/Inner");
    EXPECT_EQ(T(inner)->BuildPathFromAncestor(T(top)), "Holder/A/Inner");
    std::string text;
    // The slash goes only between components: the first append to an empty text adds none.
    AppendPathComponent(text, "x");
    AppendPathComponent(text, "y");
    EXPECT_EQ(text, "x/y");

    for (GameObject* go : {top, camera, holder, offRoot})
        DeleteGameObjectTree(go);
}

TEST(TransformSearch, SendMessageToHierarchyVisitsDepthFirst)
{
    GameObject* root = NewGameObject("Root");
    GameObject* a = NewChild("A", root);
    GameObject* a1 = NewChild("A1", a);
    GameObject* b = NewChild("B", root);
    std::vector<std::string> order;
    for (GameObject* go : {root, a, a1, b})
    {
        TestComponentA* c = NewObject<TestComponentA>();
        go->AttachComponent(*c);
        // The object pointer is captured by value because the loop variable changes; the list is
        // captured by reference, so each handler adds to the same one.
        c->onMessage = [&order, go] { order.push_back(go->GetName()); };
    }
    // A transform without a game object is passed over, its children still visited.
    Transform* loose = NewTransform();
    // Added after A1, so whatever hangs below it is expected between A1 and B.
    loose->SetParent(T(a), 0);
    GameObject* underLoose = NewGameObject("UnderLoose");
    T(underLoose)->SetParent(loose, 0);
    for (GameObject* go : {underLoose})
    {
        TestComponentA* c = NewObject<TestComponentA>();
        go->AttachComponent(*c);
        c->onMessage = [&order, go] { order.push_back(go->GetName()); };
    }
    // Drops anything the handlers recorded while the tree was being built.
    order.clear();
    MessageData data;
    T(root)->SendMessageToHierarchy(kOnLayersChanged, data);
    EXPECT_EQ(order, (std::vector<std::string>{"Root", "A", "A1", "UnderLoose", "B"}));
    for (GameObject* go : {root, a, a1, b, underLoose})
    {
        TestComponentA* c = static_cast<TestComponentA*>(go->QueryComponent(kTestComponentAClassID));
        // The handlers refer to a local list and to objects about to be deleted, so they are taken
        // off before the cleanup can send more messages.
        c->onMessage = nullptr;
    }
    // UnderLoose hangs below a transform without a game object, so it is taken out and deleted on
    // its own.
    T(underLoose)->SetParent(nullptr, 0);
    DeleteGameObjectTree(underLoose);
    DeleteGameObjectTree(root);
}

TEST(TransformSearch, APairMislabelledAsTransformIsNoTransform)
{
    // Stored pairs carry their own class ID; one naming class 4 for another component is not used as one.
    GameObject* go = NewObject<GameObject>();
    // Put together by hand, because an object from NewGameObject would already have a real
    // transform.
    go->Reset();
    go->SetName("Mislabelled");
    TestComponentA* component = NewObject<TestComponentA>();
    ComponentPair pair;
    // The label and the component disagree on purpose: the pair says Transform and points to a
    // TestComponentA.
    pair.classID = ClassID_Transform;
    pair.component = component;
    go->GetComponentContainerInternal().push_back(pair);
    // Filling the container directly skips AttachComponent, so the link back to the owner has to
    // be set here.
    component->GetGameObjectLink() = go;
    go->PostLoad(kPostLoadDefault);
    go->Activate();
    EXPECT_TRUE(go->IsActive());
    // The pair's label isn't enough: using the component as a Transform would read the memory of
    // an unrelated class. The path lookup below has to cope with the same null.
    EXPECT_EQ(GetTransform(*go), nullptr);
    EXPECT_EQ(FindTransformByScenePath("/Mislabelled"), nullptr);
    go->Deactivate(0);
    // Emptied before the deletes, so the game object no longer refers to the component and each of
    // the two is deleted once.
    go->GetComponentContainerInternal().clear();
    DeleteObjectInternal(component);
    DeleteObjectInternal(go);
}
