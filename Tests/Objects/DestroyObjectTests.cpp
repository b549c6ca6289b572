#include <gtest/gtest.h>

#include "ComponentTestSupport.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"

namespace
{
typedef std::vector<int32_t> IDs;

const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectBusy[] = "Cannot destroy GameObject while it is being activated or deactivated.";

bool IsLive(int32_t instanceID)
{
    return Object::IDToPointerNoLoad(instanceID) != nullptr;
}

class DestroyTest : public testing::Test
{
protected:
    GameObject* Make(const char* name, const char* component = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", component, (const char*)nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    void TearDown() override
    {
        SetDisableImmediateDestruction(false);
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
    record->onDeactivate = [&](Component&) { steps.push_back("deactivate"); };
    record->onWillDestroy = [&](Component& c) {
        steps.push_back("will destroy");
        // Still listed while notified.
        EXPECT_NE(c.GetGameObject().GetComponentIndex(&c), -1);
    };
    const int32_t id = light->GetInstanceID();
    DestroyObjectHighLevel(light);
    EXPECT_EQ(steps, (std::vector<std::string>{"deactivate", "will destroy"}));
    EXPECT_FALSE(IsLive(id));
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    // An inactive game object's component is not deactivated again.
    go->Deactivate(0);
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
    struct Case
    {
        const char* name;
        std::function<Component*(GameObject&)> setUp;
        std::string text;
        bool namesGameObject;
        bool force;
    };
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
        const IDs before = ComponentClassIDs(*go);
        ComponentLogCapture log;
        DestroyObjectHighLevel(component, c.force);
        SetDisableImmediateDestruction(false);
        ASSERT_EQ(log.entries.size(), 1u) << c.name;
        EXPECT_EQ(log.entries[0].text, c.text);
        EXPECT_EQ(log.entries[0].mode, LogMode::Error);
        EXPECT_EQ(log.entries[0].instanceID, c.namesGameObject ? go->GetInstanceID() : component->GetInstanceID());
        EXPECT_EQ(ComponentClassIDs(*go), before) << c.name;
    }
}

TEST_F(DestroyTest, RefusedWhileTheGameObjectIsBeingDestroyedOrActivated)
{
    GameObject* go = Make("Busy", "Light");
    Component* light = go->QueryComponent(ClassID_Light);
    Component* camera = AddComponent(*go, ClassID_Camera);
    ComponentLogCapture log;
    // From a component's deactivation, while the game object is being deactivated.
    GetStandInRecord(*camera)->onDeactivate = [&](Component&) {
        DestroyObjectHighLevel(light);
        DestroyObjectHighLevel(go);
    };
    go->Deactivate(0);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, "Cannot destroy Component while GameObject is being activated or deactivated.");
    EXPECT_EQ(log.entries[0].instanceID, go->GetInstanceID());
    EXPECT_EQ(log.entries[1].text, kGameObjectBusy);
    EXPECT_EQ(log.entries[1].instanceID, go->GetInstanceID());
    EXPECT_NE(go->QueryComponent(ClassID_Light), nullptr);
    GetStandInRecord(*camera)->onDeactivate = nullptr;

    // From a component's destruction notice: the game object is flagged.
    log.entries.clear();
    GetStandInRecord(*camera)->onWillDestroy = [&](Component&) {
        DestroyObjectHighLevel(light);
        DestroyObjectHighLevel(go);
    };
    go->WillDestroyGameObject();
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, kMultipleTimes);
    EXPECT_EQ(log.entries[0].instanceID, 0);
    EXPECT_EQ(log.entries[1].text, kMultipleTimes);
    EXPECT_EQ(log.entries[1].instanceID, 0);
    EXPECT_EQ(go->GetComponentCount(), 3);
    GetStandInRecord(*camera)->onWillDestroy = nullptr;
}

TEST_F(DestroyTest, ForbiddenGameObjectDestruction)
{
    GameObject* go = Make("Kept");
    SetDisableImmediateDestruction(true);
    ComponentLogCapture log;
    DestroyObjectHighLevel(go);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                                   "animation event callbacks or OnValidate. You must use Destroy instead.");
    EXPECT_EQ(log.entries[0].instanceID, go->GetInstanceID());
    EXPECT_TRUE(IsLive(go->GetInstanceID()));
}

TEST_F(DestroyTest, DependantsBlockUntilRemovedFirst)
{
    GameObject* go = Make("Hinged");
    Component* joint = AddComponent(*go, ClassID_HingeJoint);
    Component* body = go->QueryComponent(ClassID_Rigidbody);
    std::string error = "stale";
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    EXPECT_FALSE(CanRemoveComponent(*body, nullptr));
    EXPECT_TRUE(CanRemoveComponent(*joint, &error));
    EXPECT_EQ(error, "");

    DestroyObjectHighLevel(joint);
    DestroyObjectHighLevel(body);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    // Forced: the dependency test is skipped.
    AddComponent(*go, ClassID_ConstantForce);
    DestroyObjectHighLevel(go->QueryComponent(ClassID_Rigidbody), true);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform, ClassID_ConstantForce}));

    // Several dependants are listed in component order.
    GameObject* lit = Make("Camera");
    AddComponents(*lit, "Camera", "FlareLayer", "GUILayer", (const char*)nullptr);
    EXPECT_FALSE(CanRemoveComponent(*lit->QueryComponent(ClassID_Camera), &error));
    EXPECT_EQ(error, "Can't remove Camera because FlareLayer, GUILayer depends on it");
}

TEST_F(DestroyTest, ScriptRequirementsBlockOnlyTheLastMatch)
{
    FakeScriptHost host;
    Object* script = nullptr;
    FakeClass* needy = host.AddScriptClass("Needy", &script);
    host.EngineClass(ClassID_BoxCollider)->base = host.EngineClass(ClassID_Collider);
    FakeScriptHost::Require(needy, host.EngineClass(ClassID_BoxCollider));

    GameObject* go = Make("Boxed");
    Component* first = AddComponent(*go, ClassID_BoxCollider);
    Component* second = AddComponent(*go, ClassID_BoxCollider);
    Component* behaviour = AddComponent(*go, ClassID_MonoBehaviour, script);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(GetComponentDisplayName(*behaviour), "Needy (Script)");
    EXPECT_EQ(GetComponentDisplayName(*first), "BoxCollider");

    std::string error;
    EXPECT_TRUE(CanRemoveComponent(*first, &error));
    DestroyObjectHighLevel(first);
    EXPECT_FALSE(CanRemoveComponent(*second, &error));
    EXPECT_EQ(error, "Can't remove BoxCollider because Needy (Script) depends on it");
    {
        ComponentLogCapture log;
        DestroyObjectHighLevel(second);
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{error}));
        EXPECT_EQ(go->CountDerivedComponents(ClassID_BoxCollider), 1);
    }

    // A script that another script requires counts its own kind.
    FakeClass* user = host.AddScriptClass("User", &script);
    FakeScriptHost::Require(user, needy);
    Component* userBehaviour = AddComponent(*go, ClassID_MonoBehaviour, script);
    ASSERT_NE(userBehaviour, nullptr);
    EXPECT_FALSE(CanRemoveComponent(*behaviour, &error));
    EXPECT_EQ(error, "Can't remove Needy (Script) because User (Script) depends on it");
    DestroyObjectHighLevel(userBehaviour);
    DestroyObjectHighLevel(behaviour);
    EXPECT_EQ(go->CountDerivedComponents(ClassID_MonoBehaviour), 0);
}

TEST_F(DestroyTest, ScriptBehaviourBeingDestroyedIsNotDestroyedAgain)
{
    FakeScriptHost host;
    Object* script = nullptr;
    host.AddScriptClass("Twice", &script);
    GameObject* go = Make("Twice");
    Component* behaviour = AddComponent(*go, ClassID_MonoBehaviour, script);
    ComponentLogCapture log;
    int notices = 0;
    GetStandInRecord(*behaviour)->onWillDestroy = [&](Component& c) {
        ++notices;
        DestroyObjectHighLevel(&c);
    };
    DestroyObjectHighLevel(behaviour);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{kMultipleTimes}));
    EXPECT_EQ(go->CountDerivedComponents(ClassID_MonoBehaviour), 0);
}

TEST_F(DestroyTest, ScriptCodeMayDestroyTheComponentOrDetachIt)
{
    GameObject* go = Make("Scripted", "Light");
    Component* light = go->QueryComponent(ClassID_Light);
    ComponentLogCapture log;
    // Destroyed by its own deactivation: the operation stops without a message.
    GetStandInRecord(*light)->onDeactivate = [](Component& c) {
        GameObject& owner = c.GetGameObject();
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(&c));
        DeleteObjectInternal(&c);
    };
    DestroyObjectHighLevel(light);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    // Taken off the list by its notice but alive: reported, and still deleted.
    Component* camera = AddComponent(*go, ClassID_Camera);
    const int32_t cameraID = camera->GetInstanceID();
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
    Component* loose = static_cast<Component*>(Object::Produce(ClassID_Light, 0, kMemBaseObject, kCreateObjectDefault));
    int notices = 0;
    GetStandInRecord(*loose)->onWillDestroy = [&](Component&) { ++notices; };
    const int32_t looseID = loose->GetInstanceID();
    DestroyObjectHighLevel(loose);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(IsLive(looseID));

    Object* font = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t fontID = font->GetInstanceID();
    DestroyObjectHighLevel(font);
    EXPECT_FALSE(IsLive(fontID));

    Object* bundle = Object::Produce(ClassID_AssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    ComponentLogCapture log;
    DestroyObjectHighLevel(bundle);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text,
              "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.");
    EXPECT_EQ(log.entries[0].instanceID, bundle->GetInstanceID());
    EXPECT_TRUE(IsLive(bundle->GetInstanceID()));
    DeleteObjectInternal(bundle);

    DestroyObjectHighLevel(nullptr);
}

TEST_F(DestroyTest, DeleteObjectsByInstanceIDSkipsDeadIDs)
{
    Object* a = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    Object* gone = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t goneID = gone->GetInstanceID();
    DeleteObjectInternal(gone);
    DeletionLog deletions;
    deletions.Watch(*b);
    deletions.Watch(*a);
    const int32_t ids[] = {b->GetInstanceID(), goneID, 0, a->GetInstanceID(), 123456789};
    const int32_t aID = a->GetInstanceID();
    DeleteObjectsByInstanceID(ids, 5);
    EXPECT_EQ(deletions.order, (std::vector<Object*>{b, a}));
    EXPECT_FALSE(IsLive(aID));
    DeleteObjectsByInstanceID(nullptr, 3);
    DeleteObjectsByInstanceID(ids, -1);
}
}
