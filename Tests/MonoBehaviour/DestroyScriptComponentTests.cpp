// Destroying components of game objects that carry script components, on the real script runtime:
// the required-component attributes of script classes block removals, and a script behaviour whose
// destruction has begun is not destroyed again by its own script code.
#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"

namespace
{
const char kMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

class DestroyScriptComponentTest : public testing::Test
{
protected:
    // A game object with a Transform.
    GameObject* Make(const char* name) { return CreateGameObject(name, "Transform", (const char*)nullptr); }
    void TearDown() override { DestroyAllGameObjects(); }
};

TEST_F(DestroyScriptComponentTest, ScriptRequirementsBlockOnlyTheLastMatch)
{
    // Needy requires BoxCollider. Its script is named like a stored one (a script made at run time
    // has no name of its own).
    MonoScript* needy = NewUnlistedScript("Needy", "KavraTests", "Needy");
    GameObject* go = Make("Boxed");
    Component* first = AddComponent(*go, ClassID_BoxCollider);
    Component* second = AddComponent(*go, ClassID_BoxCollider);
    Component* behaviour = AddComponent(*go, ClassID_MonoBehaviour, needy);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(GetComponentDisplayName(*behaviour), "Needy (Script)");
    EXPECT_EQ(GetComponentDisplayName(*first), "BoxCollider");

    std::string error;
    EXPECT_TRUE(CanRemoveComponent(*first, &error));
    DestroyObjectHighLevel(first);
    EXPECT_FALSE(CanRemoveComponent(*second, &error));
    EXPECT_EQ(error, "Can't remove BoxCollider because Needy (Script) depends on it");
    {
        LogCapture log(LogCapture::kQuietConsole);
        DestroyObjectHighLevel(second);
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{error}));
        EXPECT_EQ(go->CountDerivedComponents(ClassID_BoxCollider), 1);
    }

    // A script that another script requires counts its own kind (User requires Needy).
    Component* userBehaviour = AddComponent(*go, ClassID_MonoBehaviour, TestScript("User"));
    ASSERT_NE(userBehaviour, nullptr);
    EXPECT_FALSE(CanRemoveComponent(*behaviour, &error));
    // The dependant is named by its script's class, the removed component by its script's name.
    EXPECT_EQ(error, "Can't remove Needy (Script) because User (Script) depends on it");
    EXPECT_EQ(GetComponentDisplayName(*userBehaviour), " (Script)");
    LogCapture log(LogCapture::kQuietConsole);
    DestroyObjectHighLevel(userBehaviour);
    DestroyObjectHighLevel(behaviour);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_EQ(go->CountDerivedComponents(ClassID_MonoBehaviour), 0);
    DeleteObjectInternal(needy);
}

TEST_F(DestroyScriptComponentTest, ScriptBehaviourBeingDestroyedIsNotDestroyedAgain)
{
    // Twice destroys itself again from its OnDestroy.
    SetStaticInt("Twice", "notices", 0);
    GameObject* go = Make("Twice");
    Component* behaviour = AddComponent(*go, ClassID_MonoBehaviour, TestScript("Twice"));
    ASSERT_NE(behaviour, nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    DestroyObjectHighLevel(behaviour);
    EXPECT_EQ(GetStaticInt("Twice", "notices"), 1);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{kMultipleTimes}));
    EXPECT_EQ(go->CountDerivedComponents(ClassID_MonoBehaviour), 0);
}
} // namespace
