/*
 * Checks how components are added to a game object by class ID, by name and in lists, and which
 * rules can refuse them. An addition first brings in the required classes, then must pass the
 * checks for conflicts and single instances. Refusals reach the caller as a null result with an
 * optional error text, while failures inside a requirement go to the log, so the tests watch both
 * channels. The tests create their objects through a shared fixture that records instance IDs and
 * deletes the objects afterwards.
 */
#include <gtest/gtest.h>

#include "ComponentTestSupport.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Support/ToVector.h"

namespace
{
// Compared as an ordered list, so the expectations check the order of components as well as which
// ones exist.
typedef std::vector<int32_t> IDs;

// Owns the game objects of a test: those recorded in m_Made are deleted in TearDown, even when an
// ASSERT ends the test early.
class AddComponentTest : public testing::Test
{
protected:
    GameObject* Make(const char* name)
    {
        // The null ends the list of component names at once, so the object starts with no
        // components, not even a Transform.
        GameObject* gameObject = CreateGameObject(name, (const char*)nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    void TearDown() override
    {
        for (int32_t id : m_Made)
            DeleteGameObjectForTest(static_cast<GameObject*>(Object::IDToPointerNoLoad(id)));
    }
    std::vector<int32_t> m_Made;
};

TEST_F(AddComponentTest, RequiredComponentsComeFirstInAscendingClassOrder)
{
    GameObject* go = Make("Joint");
    // A marker text: it must survive a successful call, which shows that the error is written only
    // on refusal.
    std::string error = "untouched";
    Component* joint = AddComponent(*go, ClassID_HingeJoint2D, nullptr, &error);
    ASSERT_NE(joint, nullptr);
    // The hinge joint was the only class asked for; the Transform and Rigidbody2D are its
    // requirements and go in ahead of it. The parentheses around IDs keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform, ClassID_Rigidbody2D, ClassID_HingeJoint2D}));
    EXPECT_EQ(joint->GetGameObjectPtr(), go);
    EXPECT_EQ(error, "untouched");

    // A further joint finds its requirements present; joints are repeatable.
    ASSERT_NE(AddComponent(*go, ClassID_HingeJoint2D), nullptr);
    // Three components from the first call plus one joint; the Transform and Rigidbody2D are not
    // added again.
    EXPECT_EQ(go->GetComponentCount(), 4);
}

TEST_F(AddComponentTest, RuleTablesExpandOverDerivedClasses)
{
    EXPECT_EQ(ToVector(GetRequiredComponents(ClassID_Joint2D)), (IDs{ClassID_Transform, ClassID_Rigidbody2D}));
    // HingeJoint2D gets the same list as Joint2D, its base class.
    EXPECT_EQ(ToVector(GetRequiredComponents(ClassID_HingeJoint2D)), (IDs{ClassID_Transform, ClassID_Rigidbody2D}));
    EXPECT_EQ(ToVector(GetRequiredComponents(ClassID_AudioEchoFilter)), (IDs{ClassID_AudioBehaviour}));
    EXPECT_EQ(ToVector(GetRequiredComponents(ClassID_HingeJoint)), (IDs{ClassID_Rigidbody}));
    EXPECT_EQ(ToVector(GetRequiredComponents(ClassID_TextMesh)), (IDs{ClassID_Transform, ClassID_MeshRenderer}));
    EXPECT_TRUE(GetRequiredComponents(ClassID_Transform).empty());
    // IDs outside the class range, negative or too large, give an empty list, so a lookup needs no
    // check beforehand.
    EXPECT_TRUE(GetRequiredComponents(-1).empty());
    EXPECT_TRUE(GetRequiredComponents(100000).empty());

    dynamic_array<int32_t> closure(kMemTempAlloc);
    // The closure ends with the class itself, after everything it needs. Adding from front to back
    // therefore meets each requirement before the class that depends on it.
    CollectRequiredComponentsRecursive(ClassID_TextMesh, closure);
    EXPECT_EQ(ToVector(closure), (IDs{ClassID_Transform, ClassID_MeshRenderer, ClassID_TextMesh}));

    EXPECT_TRUE(IsComponentRepeatable(ClassID_BoxCollider));
    EXPECT_TRUE(IsComponentRepeatable(ClassID_MonoBehaviour));
    // The abstract base Collider is not repeatable although the concrete BoxCollider is, so ask
    // about the class that is actually added.
    EXPECT_FALSE(IsComponentRepeatable(ClassID_Collider));
    EXPECT_FALSE(IsComponentRepeatable(ClassID_MeshRenderer));
    EXPECT_FALSE(IsComponentRepeatable(-5));
}

TEST_F(AddComponentTest, ConflictsAreSymmetricAndCoverDerivedClasses)
{
    const std::pair<int32_t, int32_t> pairs[] = {
        {ClassID_MeshFilter, ClassID_SpriteRenderer}, {ClassID_MeshRenderer, ClassID_SpriteRenderer},
        {ClassID_Rigidbody, ClassID_Rigidbody2D},     {ClassID_Collider, ClassID_Collider2D},
        {ClassID_Joint, ClassID_Joint2D},             {ClassID_ConstantForce, ClassID_Rigidbody2D},
    };
    // Looks up each pair from both sides; a rule entered for one class only would let the order of
    // the two additions decide whether they can be combined.
    for (const auto& pair : pairs)
    {
        const IDs a = ToVector(GetConflictingComponents(pair.first));
        const IDs b = ToVector(GetConflictingComponents(pair.second));
        EXPECT_NE(std::find(a.begin(), a.end(), pair.second), a.end()) << pair.first;
        EXPECT_NE(std::find(b.begin(), b.end(), pair.first), b.end()) << pair.second;
    }
    // Derived classes inherit the rule of their base, in both directions.
    EXPECT_EQ(ToVector(GetConflictingComponents(ClassID_BoxCollider)),
              (IDs{ClassID_Rigidbody2D, ClassID_Collider2D, ClassID_Joint2D}));
    // The lists name base classes, so Collider stands for BoxCollider as well and a check must
    // count derived components.
    EXPECT_EQ(ToVector(GetConflictingComponents(ClassID_CircleCollider2D)),
              (IDs{ClassID_Rigidbody, ClassID_Collider, ClassID_Joint, ClassID_ConstantForce}));

    // One class already on the object, one to add, and the name the message must give for the
    // existing one.
    struct Case
    {
        int32_t present;
        int32_t added;
        const char* existingName;
    };
    const Case cases[] = {
        {ClassID_CircleCollider2D, ClassID_BoxCollider, "CircleCollider2D"},
        {ClassID_BoxCollider, ClassID_CircleCollider2D, "BoxCollider"},
        {ClassID_SpriteRenderer, ClassID_MeshRenderer, "SpriteRenderer"},
        {ClassID_MeshFilter, ClassID_SpriteRenderer, "MeshFilter"},
        {ClassID_Rigidbody, ClassID_HingeJoint2D, "Rigidbody"},
    };
    for (const Case& c : cases)
    {
        GameObject* go = Make("Both");
        ASSERT_NE(AddComponent(*go, c.present), nullptr);
        const IDs before = ComponentClassIDs(*go);
        // The query must agree with the result of the real attempt below.
        EXPECT_FALSE(CanAddComponent(*go, c.added));
        std::string error;
        EXPECT_EQ(AddComponent(*go, c.added, nullptr, &error), nullptr);
        EXPECT_EQ(error, std::string("Can't add component '") + Object::ClassIDToString(c.added) +
                             "' to Both because it conflicts with the existing '" + c.existingName +
                             "' derived component!");
        // A refusal for a conflict leaves the object exactly as it was, without any requirement
        // added on the way.
        EXPECT_EQ(ComponentClassIDs(*go), before);
        // The finder returns the component on the object, not the rule's base class: for a
        // BoxCollider against a CircleCollider2D it is the circle collider.
        EXPECT_EQ(FindConflictingComponent(*go, c.added)->GetClassID(), c.present);
    }
}

TEST_F(AddComponentTest, SingleInstanceUnlessRepeatable)
{
    GameObject* go = Make("Once");
    ASSERT_NE(AddComponent(*go, ClassID_MeshRenderer), nullptr);
    std::string error;
    EXPECT_EQ(AddComponent(*go, ClassID_MeshRenderer, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'MeshRenderer' to Once because such a component is already added to the game "
                     "object!");
    // The test counts derived components: a second Transform is refused the same way.
    EXPECT_EQ(AddComponent(*go, ClassID_Transform, nullptr, &error), nullptr);
    EXPECT_FALSE(CanAddComponent(*go, ClassID_MeshRenderer));

    // Each class is added twice, with the query asked in between while one instance is already
    // present.
    for (int32_t repeatable : {ClassID_BoxCollider, ClassID_AudioSource})
    {
        EXPECT_NE(AddComponent(*go, repeatable), nullptr);
        EXPECT_TRUE(CanAddComponent(*go, repeatable));
        EXPECT_NE(AddComponent(*go, repeatable), nullptr);
    }
    EXPECT_EQ(go->CountDerivedComponents(ClassID_BoxCollider), 2);
    EXPECT_EQ(go->CountDerivedComponents(ClassID_AudioSource), 2);
}

TEST_F(AddComponentTest, RefusalTexts)
{
    struct Case
    {
        int32_t classID;
        const char* text;
        IDs left; // what stays on an empty game object
    };
    // The Collider row leaves a Transform behind: its requirement goes in before the abstract
    // class is refused and is not taken back. In the other rows the object stays empty.
    const Case cases[] = {
        {ClassID_GameObject, "Can't add component because 'GameObject' is not derived from Component.", {}},
        {ClassID_NamedObject, "Can't add component because 'NamedObject' is not derived from Component.", {}},
        {ClassID_Collider,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead.",
         {ClassID_Transform}},
        {ClassID_WindZone, "Can't add component because the component 'WindZone' can't be produced.", {}},
        {ClassID_MonoBehaviour, "Can't add script behaviour because the script couldn't be found.", {}},
    };
    for (const Case& c : cases)
    {
        GameObject* go = Make("Target");
        std::string error;
        EXPECT_EQ(AddComponent(*go, c.classID, nullptr, &error), nullptr);
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(ComponentClassIDs(*go), c.left) << c.text;
        // Without an error text the refusal is silent.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(AddComponent(*go, c.classID), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }

    GameObject* go = Make("Unregistered");
    std::string error;
    EXPECT_EQ(AddComponent(*go, -1, nullptr, &error), nullptr);
    // An unregistered ID has no class name, so the quotes in the message stay empty.
    EXPECT_EQ(error, "Can't add component because '' is not derived from Component.");
    EXPECT_EQ(AddComponent(*go, 100000, nullptr, &error), nullptr);
}

TEST_F(AddComponentTest, GeneratedPrefabRefusesAdditions)
{
    GameObject* go = Make("Generated");
    go->SetHideFlags(8);
    // Hide flag 8 and persistence together mark the object as a generated prefab. The test sets
    // both, then drops persistence to show that one of them is not enough.
    go->SetPersistent(true);
    std::string error;
    EXPECT_EQ(AddComponent(*go, ClassID_Transform, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Transform' to Generated because the game object is a generated prefab and "
                     "can only be modified through an AssetPostprocessor.");
    go->SetPersistent(false);
    // Hide flag 8 alone is no generated prefab.
    EXPECT_NE(AddComponent(*go, ClassID_Transform), nullptr);
    // The new component takes over the hide flags of its game object.
    EXPECT_EQ(go->GetComponentPtrAtIndex(0)->GetHideFlags(), 8);
}

TEST_F(AddComponentTest, AbstractRequirementFailsWithLoggedCandidates)
{
    GameObject* go = Make("Filtered");
    LogCapture log(LogCapture::kQuietConsole);
    std::string error = "untouched";
    EXPECT_EQ(AddComponent(*go, ClassID_AudioLowPassFilter, nullptr, &error), nullptr);
    // The missing requirement is reported through the log alone; the caller sees null and an
    // unchanged error text, so an empty error does not mean success.
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(go->GetComponentCount(), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    // The required class is abstract and can't be created, so the message offers the concrete
    // classes that would satisfy it.
    EXPECT_EQ(log.Entries()[0].text, "Adding component failed. Add required component of type 'AudioListener' or "
                                   "'AudioSource' to the game object 'Filtered' first.");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);

    // With a source present the filter is added.
    ASSERT_NE(AddComponent(*go, ClassID_AudioSource), nullptr);
    // The AudioSource now meets the requirement as a derived class of it, so the same call
    // succeeds.
    EXPECT_NE(AddComponent(*go, ClassID_AudioLowPassFilter), nullptr);
}

TEST_F(AddComponentTest, FailedRequirementIsLoggedNotReturned)
{
    GameObject* sprite = Make("Sprite");
    ASSERT_NE(AddComponent(*sprite, ClassID_SpriteRenderer), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    std::string error;
    // TextMesh needs a MeshRenderer, which conflicts with the sprite renderer.
    EXPECT_EQ(AddComponent(*sprite, ClassID_TextMesh, nullptr, &error), nullptr);
    // The refusal concerns the MeshRenderer that TextMesh needs, not TextMesh itself, and so it
    // lands in the log with the MeshRenderer's own text.
    EXPECT_EQ(error, "");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Can't add component 'MeshRenderer' to Sprite because it conflicts "
                                                     "with the existing 'SpriteRenderer' derived component!"}));
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
    EXPECT_EQ(ComponentClassIDs(*sprite), (IDs{ClassID_Transform, ClassID_SpriteRenderer}));
}

TEST_F(AddComponentTest, AddByName)
{
    GameObject* go = Make("Named");
    // The namespace prefix is dropped for the lookup; the plain name "Rigidbody" further down
    // finds the same class.
    Component* body = AddComponentByName(*go, "KavraEngine.Rigidbody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetClassID(), ClassID_Rigidbody);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform, ClassID_Rigidbody}));

    {
        LogCapture log(LogCapture::kQuietConsole);
        // Without an error string an unknown name is refused silently, as with class IDs.
        EXPECT_EQ(AddComponentByName(*go, "NoSuchClass"), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }
    std::string error;
    EXPECT_EQ(AddComponentByName(*go, "KavraEngine.NoSuchClass", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchClass' doesn't exist!");
    EXPECT_EQ(AddComponentByName(*go, "GameObject", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");
    EXPECT_EQ(AddComponentByName(*go, "Rigidbody", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody' to Named because such a component is already added to the game "
                     "object!");
    // Script class names: Tests/MonoBehaviour/AddScriptComponentTests.cpp (on the real script runtime).
}

TEST_F(AddComponentTest, AddComponentsTriesEveryNameAndLogsFailures)
{
    GameObject* go = Make("Listed");
    LogCapture log(LogCapture::kQuietConsole);
    // The first null ends the list, so the "Camera" behind it is not looked at.
    AddComponents(*go, (const char*)nullptr, "Camera", (const char*)nullptr);
    EXPECT_EQ(go->GetComponentCount(), 0);

    // The bad name in the middle is logged and skipped; FlareLayer after it is still added.
    AddComponents(*go, "Camera", "Bogus", "FlareLayer", (const char*)nullptr);
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform, ClassID_Camera, ClassID_FlareLayer}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Can't add component because class 'Bogus' doesn't exist!");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);
}

TEST_F(AddComponentTest, CreateGameObjectWithHideFlagsAndComponents)
{
    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 3, "Camera", "Light", (const char*)nullptr);
    // This object was not created through Make, so it must be recorded by hand for TearDown to
    // delete it.
    m_Made.push_back(hidden->GetInstanceID());
    EXPECT_STREQ(hidden->GetName(), "Hidden");
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 3);
    EXPECT_EQ(ComponentClassIDs(*hidden), (IDs{ClassID_Transform, ClassID_Camera, ClassID_Light}));
    // The flags reach all components, including the Transform that was not named but came in as a
    // requirement.
    for (int32_t i = 0; i < hidden->GetComponentCount(); ++i)
        EXPECT_EQ(hidden->GetComponentPtrAtIndex(i)->GetHideFlags(), 3);

    GameObject* plain = CreateGameObject("Plain", "Transform", (const char*)nullptr);
    m_Made.push_back(plain->GetInstanceID());
    EXPECT_TRUE(plain->IsActive());
    EXPECT_EQ(plain->GetHideFlags(), 0);
    // Naming the Transform explicitly gives one, not a second.
    EXPECT_EQ(ComponentClassIDs(*plain), (IDs{ClassID_Transform}));
}
}
