// The game-object queries that look at script classes, on the real script runtime: components by
// script class (the managed instance's class decides) and object descriptions naming the script's
// class.
#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameObjectUtility.h"

namespace
{
class GameObjectQueriesScriptTest : public testing::Test
{
protected:
    // A game object without components.
    GameObject* Make(const char* name) { return CreateGameObject(name, (const char*)nullptr); }
    void TearDown() override { DestroyAllGameObjects(); }
};

TEST_F(GameObjectQueriesScriptTest, ScriptClassQueryNeedsAManagedInstanceOfTheClass)
{
    // Game.Actors.Runner derives from Game.Actors.Walker.
    MonoScript* scriptA = TestScriptIn("Game.Actors", "Walker");
    MonoScript* scriptB = TestScriptIn("Game.Actors", "Runner");
    MonoScript* scriptC = TestScript("Unrelated");
    // Its names resolve to no class.
    MonoScript* classless = NewUnlistedScript("Pending", "KavraTests", "Pending");
    ASSERT_EQ(classless->GetClass(), nullptr);

    GameObject* go = Make("Actor");
    Component* rigidbody = AddComponent(*go, ClassID_Rigidbody);
    Component* noInstance = AddComponent(*go, ClassID_MonoBehaviour, scriptA);
    Component* runner = AddComponent(*go, ClassID_MonoBehaviour, scriptB);
    Component* walker = AddComponent(*go, ClassID_MonoBehaviour, scriptA);
    ASSERT_TRUE(rigidbody && noInstance && runner && walker);
    // Bound to its script without a managed instance, as an assembly reload leaves a behaviour until
    // it makes the instance again.
    static_cast<MonoBehaviour*>(noInstance)->ReleaseMonoInstance();
    ASSERT_EQ(static_cast<MonoBehaviour*>(noInstance)->GetInstance(), nullptr);
    ASSERT_EQ(GetMonoBehaviourScript(*noInstance), scriptA);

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
    DeleteObjectInternal(classless);
}

TEST_F(GameObjectQueriesScriptTest, DescriptionNamesTheScriptOrEngineClass)
{
    MonoScript* script = TestScriptIn("Game.Actors", "Walker");
    // In the global namespace.
    MonoScript* plainScript = TestScriptIn("", "Plain");

    GameObject* box = Make("Box");
    Component* rigidbody = AddComponent(*box, ClassID_Rigidbody);
    Component* behaviour = AddComponent(*box, ClassID_MonoBehaviour, script);
    Component* plain = AddComponent(*box, ClassID_MonoBehaviour, plainScript);
    Component* unbound = AddComponent(*box, ClassID_MonoBehaviour, plainScript);
    ASSERT_TRUE(rigidbody && behaviour && plain && unbound);
    {
        // Without a script the behaviour warns that its script is missing.
        LogCapture quiet(LogCapture::kQuietConsole);
        static_cast<MonoBehaviour*>(unbound)->SetScript(0);
    }
    ASSERT_EQ(GetMonoBehaviourScript(*unbound), nullptr);

    EXPECT_EQ("null", GetObjectDescription(nullptr));
    EXPECT_EQ("Box (KavraEngine.Rigidbody)", GetObjectDescription(rigidbody));
    EXPECT_EQ("Box (KavraEngine.GameObject)", GetObjectDescription(box));
    EXPECT_EQ("Box (Game.Actors.Walker)", GetObjectDescription(behaviour));
    EXPECT_EQ("Box (Plain)", GetObjectDescription(plain));
    EXPECT_EQ("Box ()", GetObjectDescription(unbound));
}
} // namespace
