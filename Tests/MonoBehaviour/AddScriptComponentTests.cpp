// Adding script components through the object model's guarded add path, on the real script runtime:
// scripts found by class name and by managed type, the refusals of scripts that cannot be attached,
// the required-component attributes of script classes, and script code that destroys the behaviour
// it is being added as.
#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityScripting.h"

namespace
{
typedef std::vector<int32_t> IDs;

MonoObject* TypeOf(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(GetScriptingTypeObject(klass));
}

Object* ScriptOf(Component* component)
{
    return component != nullptr ? GetMonoBehaviourScript(*component) : nullptr;
}

class ScriptComponentTest : public testing::Test
{
protected:
    // A game object without components.
    GameObject* Make(const char* name) { return CreateGameObject(name, (const char*)nullptr); }
    void TearDown() override { DestroyAllGameObjects(); }
};

TEST_F(ScriptComponentTest, AddByNameFindsTheScriptOfTheClassName)
{
    MonoScript* script = TestScript("Mover");
    GameObject* go = Make("Named");
    std::string error;
    Component* mover = AddComponentByName(*go, "Mover", &error);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(mover->GetClassID(), ClassID_MonoBehaviour);
    EXPECT_EQ(ScriptOf(mover), script);
    MonoObject* instance = static_cast<MonoBehaviour*>(mover)->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mono_object_get_class(instance), TestClass("Mover"));
}

TEST_F(ScriptComponentTest, ScriptStatusTexts)
{
    struct Case
    {
        const char* what;
        const char* nameSpace;
        const char* className;
        bool editor;
        bool built;
        const char* text;
    };
    const Case cases[] = {
        // The names resolve to no class (status -3), whether or not it is an editor script.
        {"no such class", "KavraTests", "NoSuchClass", true, true,
         "Can't add script behaviour Broken. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {"editor script", "KavraEditor", "InspectorProbe", true, true,
         "Can't add script behaviour Broken because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        // An interface is abstract to the runtime: the script cache gives it the abstract status (-4),
        // never the interface status (-5), whose text no real script reaches.
        {"interface", "KavraTests", "IBrokenBehaviour", false, true,
         "Can't add script behaviour Broken. The script class can't be abstract!"},
        {"abstract class", "KavraTests", "AbstractBehaviour", false, true,
         "Can't add script behaviour Broken. The script class can't be abstract!"},
        {"not built", "KavraTests", "Mover", false, false,
         "Script Broken has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {"generic class", "KavraTests", "GenericBehaviour`1", false, true,
         "Can't add script behaviour Broken. Generic MonoBehaviours are not supported!"},
        {"no behaviour", "KavraTests", "PlainManagedClass", false, true,
         "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
        // A scriptable object's script is valid (status 1), but not as a component.
        {"scriptable object", "KavraTests", "SettingsAsset", false, true,
         "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MonoScript* script = NewUnlistedScript("Broken", c.nameSpace, c.className, c.editor, c.built);
        GameObject* go = Make("Scripted");
        std::string error;
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(AddComponent(*go, ClassID_MonoBehaviour, script, &error), nullptr);
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(go->GetComponentCount(), 0);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        DeleteObjectInternal(script);
    }
}

TEST_F(ScriptComponentTest, ScriptsRequiringEachOtherAddEachOnce)
{
    MonoScript* scriptA = TestScript("PairA");
    MonoScript* scriptB = TestScript("PairB");
    GameObject* go = Make("Pair");
    Component* added = AddComponent(*go, ClassID_MonoBehaviour, scriptA);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(ScriptOf(go->GetComponentPtrAtIndex(0)), scriptB);
    EXPECT_EQ(ScriptOf(go->GetComponentPtrAtIndex(1)), scriptA);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), added);

    // Scripts repeat: a second A finds B present and adds only itself.
    ASSERT_NE(AddComponent(*go, ClassID_MonoBehaviour, scriptA), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 3);
}

TEST_F(ScriptComponentTest, ScriptRequirementsOnEngineClasses)
{
    // Walker requires Rigidbody, the abstract Collider, a class that is neither a script nor an engine
    // class, and an empty entry (which the engine assembly's attribute query leaves out).
    MonoScript* script = TestScript("Walker");
    GameObject* go = Make("Walker");
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_NE(AddComponent(*go, ClassID_MonoBehaviour, script), nullptr);
    // The abstract Collider cannot be met: logged, and the script is still added.
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform, ClassID_Rigidbody, ClassID_MonoBehaviour}));
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_EQ(log.Entries()[0].text.rfind("Adding component failed. Add required component of type 'MeshCollider' or "
                                          "'BoxCollider' or 'SphereCollider' or 'CapsuleCollider' to the game object "
                                          "'Walker' first.",
                                          0),
              0u)
        << log.Entries()[0].text;
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);

    // A requirement already met by a derived engine component is skipped (BoxCollider's managed class
    // derives from Collider's).
    ASSERT_NE(AddComponent(*go, ClassID_BoxCollider), nullptr);
    const size_t before = log.Entries().size();
    ASSERT_NE(AddComponent(*go, ClassID_MonoBehaviour, script), nullptr);
    EXPECT_EQ(log.Entries().size(), before) << log.Text();
    EXPECT_EQ(go->CountDerivedComponents(ClassID_Rigidbody), 1);
}

TEST_F(ScriptComponentTest, ScriptCodeDestroyingTheNewBehaviour)
{
    // In its constructor (while the script is bound), in Awake and in OnEnable.
    for (const char* className : {"DestroyedWhenMade", "DestroyedInAwake", "DestroyedInOnEnable"})
    {
        SCOPED_TRACE(className);
        MonoScript* script = TestScript(className);
        GameObject* go = Make("Short lived");
        LogCapture log(LogCapture::kQuietConsole);
        std::string error;
        EXPECT_EQ(AddComponent(*go, ClassID_MonoBehaviour, script, &error), nullptr);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        EXPECT_EQ(go->GetComponentCount(), 0);
    }
}

TEST_F(ScriptComponentTest, ScriptingCreateGameObject)
{
    GameObject* go = ScriptingCreateGameObject(nullptr);
    EXPECT_STREQ(go->GetName(), "New Game Object");
    EXPECT_TRUE(go->IsActive());
    EXPECT_EQ(ComponentClassIDs(*go), (IDs{ClassID_Transform}));

    GameObject* named = ScriptingCreateGameObject("Player");
    EXPECT_STREQ(named->GetName(), "Player");
}

TEST_F(ScriptComponentTest, ScriptingAddComponentWithType)
{
    MonoClass* carrier = TestClass("Carrier");
    ASSERT_EQ(FindScriptForClass(carrier), nullptr) << "no script for the class yet";
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    ScriptingObjectPtr wrapper = ScriptingAddComponentWithType(first, TypeOf(carrier), false);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(ScriptingAddComponentWithType(second, TypeOf(carrier), false), nullptr);
    // One run-time script serves both; the result is the behaviour's script instance.
    Object* made = ScriptOf(first->GetComponentPtrAtIndex(0));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->IsPersistent());
    EXPECT_EQ(GetMonoScriptClass(*made), carrier);
    EXPECT_EQ(FindScriptForClass(carrier), made);
    EXPECT_EQ(ScriptOf(second->GetComponentPtrAtIndex(0)), made);
    EXPECT_EQ(wrapper, GetOrCreateManagedWrapper(*first->GetComponentPtrAtIndex(0)));
    EXPECT_EQ(mono_object_get_class(static_cast<MonoObject*>(wrapper)), carrier);
    // Always a new script when asked.
    EXPECT_NE(ScriptingAddComponentWithType(second, TypeOf(carrier), true), nullptr);
    Object* another = ScriptOf(second->GetComponentPtrAtIndex(1));
    ASSERT_NE(another, nullptr);
    EXPECT_NE(another, made);
    EXPECT_EQ(GetMonoScriptClass(*another), carrier);

    // An engine class by its managed name.
    MonoClass* light = TestClassIn("KavraEngine", "Light");
    ScriptingObjectPtr lightWrapper = ScriptingAddComponentWithType(first, TypeOf(light), false);
    ASSERT_NE(lightWrapper, nullptr);
    EXPECT_EQ(first->QueryComponent(ClassID_Light)->GetClassID(), ClassID_Light);
    EXPECT_EQ(mono_object_get_class(static_cast<MonoObject*>(lightWrapper)), light);

    // Neither a script behaviour nor an engine class: class -1, its text logged with mode 4.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(ScriptingAddComponentWithType(first, TypeOf(TestClass("PlainManagedClass")), false), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_EQ(log.Entries()[0].text, "Can't add component because '' is not derived from Component.");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Log);
    EXPECT_EQ(log.Entries()[0].instanceID, first->GetInstanceID());

    // An unknown type is not reported.
    EXPECT_EQ(ScriptingAddComponentWithType(first, nullptr, false), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);

    // The run-time scripts go with the test.
    DestroyAllGameObjects();
    DeleteObjectInternal(made);
    DeleteObjectInternal(another);
    EXPECT_EQ(FindScriptForClass(carrier), nullptr);
}

TEST_F(ScriptComponentTest, ScriptingAddComponentByName)
{
    GameObject* go = Make("ByName");
    EXPECT_NE(ScriptingAddComponentByName(go, "Camera"), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(ScriptingAddComponentByName(go, "Camera"), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Can't add component 'Camera' to ByName because such a component is already added "
                                     "to the game object!");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Log);
    EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID());
    EXPECT_EQ(ScriptingAddComponentByName(nullptr, "Camera"), nullptr);
}
} // namespace
