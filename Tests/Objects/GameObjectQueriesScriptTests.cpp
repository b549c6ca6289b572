/*
 * Tests the queries that depend on script classes: finding a component by script class, and
 * describing an object by name and class. A fake host maps scripts to classes and managed
 * instances to classes, and the tests change those tables to create missing classes, instances and
 * scripts. The fixture's host lives until after TearDown has deleted the game objects made through
 * Make.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ComponentTestSupport.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameObjectUtility.h"

namespace
{
// Also knows the managed class of each managed instance.
class InstanceScriptHost : public FakeScriptHost
{
public:
    ScriptingClassPtr GetObjectClass(ScriptingObjectPtr object) override
    {
        // An instance never registered through Instantiate has no class, which is reported as
        // null.
        auto found = instanceClasses.find(object);
        return found != instanceClasses.end() ? found->second : nullptr;
    }
    // Gives the behaviour a managed instance of the class.
    void Instantiate(Component& behaviour, FakeClass* klass)
    {
        // The integer is never read; its address alone serves as the identity of the managed
        // instance. m_Instances owns it, so the pointer cached in the behaviour lives as long as
        // the host.
        int* instance = new int(0);
        m_Instances.push_back(std::unique_ptr<int>(instance));
        instanceClasses[instance] = klass;
        behaviour.SetCachedScriptingObject(instance);
    }
    std::map<ScriptingObjectPtr, FakeClass*> instanceClasses;

private:
    std::vector<std::unique_ptr<int>> m_Instances;
};

class GameObjectQueriesScriptTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Made)
            DeleteGameObjectForTest(static_cast<GameObject*>(Object::IDToPointerNoLoad(id)));
    }
    // Names no components, so each test adds the ones it needs.
    GameObject* Make(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, (const char*)nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    InstanceScriptHost host;
    std::vector<int32_t> m_Made;
};
}

TEST_F(GameObjectQueriesScriptTest, ScriptClassQueryNeedsAManagedInstanceOfTheClass)
{
    Object* scriptA = nullptr;
    Object* scriptB = nullptr;
    Object* scriptC = nullptr;
    FakeClass* a = host.AddScriptClass("Walker", &scriptA);
    FakeClass* b = host.AddScriptClass("Runner", &scriptB);
    // Makes Runner derive from Walker, so a query for Walker may be answered by a Runner instance.
    b->base = a;
    host.AddScriptClass("Unrelated", &scriptC);
    Object* classless = nullptr;
    host.AddScriptClass("Pending", &classless);
    // The script remains known to the host but has no class, unlike a query with no script at all.
    host.scripts[classless].klass = nullptr;

    GameObject* go = Make("Actor");
    Component* rigidbody = AddComponent(*go, ClassID_Rigidbody);
    // Carries the Walker script and comes before the runner, but is never given an instance. The
    // first row below expects the runner, so this one must be passed over.
    Component* noInstance = AddComponent(*go, ClassID_MonoBehaviour, scriptA);
    Component* runner = AddComponent(*go, ClassID_MonoBehaviour, scriptB);
    Component* walker = AddComponent(*go, ClassID_MonoBehaviour, scriptA);
    ASSERT_TRUE(rigidbody && noInstance && runner && walker);
    host.Instantiate(*runner, b);
    host.Instantiate(*walker, a);

    // One query and the component it should give, with null for no match. The script matters only
    // when classID is that of MonoBehaviour; the last row passes a script that matches nothing and
    // still gets the first component.
    struct Case
    {
        const char* what;
        int32_t classID;
        Object* script;
        Component* expected;
    };
    const Case cases[] = {
        {"base script class: the first derived instance", ClassID_MonoBehaviour, scriptA, runner},
        {"derived script class", ClassID_MonoBehaviour, scriptB, runner},
        {"no behaviour of that class", ClassID_MonoBehaviour, scriptC, nullptr},
        {"no script", ClassID_MonoBehaviour, nullptr, nullptr},
        {"script without a class", ClassID_MonoBehaviour, classless, nullptr},
        {"engine class", ClassID_Rigidbody, nullptr, rigidbody},
        {"engine class ignores the script", ClassID_Component, scriptC, go->GetComponentPtrAtIndex(0)},
    };
    for (const Case& t : cases)
        EXPECT_EQ(t.expected, QueryComponentWithScriptClass(*go, t.classID, t.script)) << t.what;
}

TEST_F(GameObjectQueriesScriptTest, DescriptionNamesTheScriptOrEngineClass)
{
    Object* script = nullptr;
    FakeClass* walker = host.AddScriptClass("Walker", &script);
    // Set for one script only, to show that the namespace and its dot appear in the description
    // when there is one and are left out for Plain.
    walker->nameSpace = "Game.Actors";
    Object* plainScript = nullptr;
    host.AddScriptClass("Plain", &plainScript);

    GameObject* box = Make("Box");
    Component* rigidbody = AddComponent(*box, ClassID_Rigidbody);
    Component* behaviour = AddComponent(*box, ClassID_MonoBehaviour, script);
    Component* plain = AddComponent(*box, ClassID_MonoBehaviour, plainScript);
    Component* unbound = AddComponent(*box, ClassID_MonoBehaviour, plainScript);
    ASSERT_TRUE(rigidbody && behaviour && plain && unbound);
    // Unbinds this one behaviour while plain keeps the same script. With no script there is no
    // class name to print, so the brackets stay empty.
    host.behaviourScripts[unbound] = nullptr;

    // A null object gives a fixed word and is not dereferenced.
    EXPECT_EQ("null", GetObjectDescription(nullptr));
    EXPECT_EQ("Box (KavraEngine.Rigidbody)", GetObjectDescription(rigidbody));
    EXPECT_EQ("Box (KavraEngine.GameObject)", GetObjectDescription(box));
    EXPECT_EQ("Box (Game.Actors.Walker)", GetObjectDescription(behaviour));
    EXPECT_EQ("Box (Plain)", GetObjectDescription(plain));
    EXPECT_EQ("Box ()", GetObjectDescription(unbound));
}
