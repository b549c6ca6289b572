// The assembly reload: every script behaviour drops its script instance before the assemblies and
// wrappers are replaced.
#include "BehaviourTestSupport.h"

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Transform.h"

namespace
{
typedef BehaviourTest ScriptReload;
} // namespace

TEST_F(ScriptReload, ReleasesTheInstanceOfEveryBehaviourFirst)
{
    GameObject* holder = NewGameObject("holder");
    MonoBehaviour* first = AddBehaviour(*holder, "Recorder", "a");
    MonoBehaviour* second = AddBehaviour(*holder, "LateRecorder", "b");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const uint32_t handles[2] = {ScriptingGCHandleNew(first->GetInstance()), ScriptingGCHandleNew(second->GetInstance())};
    // A script asset made before the reload and used after it.
    MonoScript* kept = TestScript("UpdateOnly");
    ASSERT_NE(kept, nullptr);
    TakeEvents();

    LogCapture log(LogCapture::kQuietConsole);
    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(manager.ReloadAssembly(manager.GetAvailableAssemblyMask()), MonoManager::kReloadSucceeded);
    // The old instances no longer name their behaviours; the behaviours stay, inert.
    for (uint32_t handle : handles)
    {
        MonoObject* old = ScriptingGCHandleGetTarget(handle);
        EXPECT_EQ(GetCachedPtrFromManagedWrapper(old), nullptr);
        EXPECT_EQ(GetInstanceIDFromManagedWrapper(old), 0);
        ScriptingGCHandleFree(handle);
    }
    EXPECT_EQ(first->GetInstance(), nullptr);
    EXPECT_EQ(second->GetInstance(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), nullptr);
    EXPECT_EQ(log.Count("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0"), 1);
    RunFrame();
    EXPECT_EQ(TakeEvents(), "");

    // Script assets alive across the reload are built again from the reloaded assembly (their old
    // caches named methods the reload freed), and their behaviours get their update calls made
    // anew (the delegates of the old assembly's methods are gone with it).
    EXPECT_EQ(kept->GetClass(), TestClass("UpdateOnly"));
    GameObject* fresh = NewGameObject("fresh");
    MonoBehaviour* updater = AddBehaviour(*fresh, "UpdateOnly", "new");
    ASSERT_NE(updater, nullptr);
    RunFrames(2);
    EXPECT_EQ(TakeEvents(), "new.Update new.Update");
}

// The thread's last component search is keyed by the type object, which a reload replaces: searches
// after one reload and after a second find what is there now (the new domain's wrappers).
TEST_F(ScriptReload, ComponentSearchesFindTheNewDomainsWrappersAfterEachReload)
{
    GameObject* holder = NewGameObject("searched");
    Transform* transform = static_cast<Transform*>(holder->QueryComponentExactType(ClassID_Transform));
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(AddBehaviour(*holder, "Recorder", "r"), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager& manager = GetMonoManager();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        if (round > 0)
        {
            ASSERT_EQ(manager.ReloadAssembly(manager.GetAvailableAssemblyMask()), MonoManager::kReloadSucceeded);
        }
        void* arguments[] = {GetOrCreateScriptingWrapper(holder)};
        MonoObject* found = CallStatic("SearchProbe", "TransformOf", arguments);
        EXPECT_NE(found, nullptr);
        EXPECT_EQ(found, GetOrCreateScriptingWrapper(transform));
        EXPECT_EQ(GetCachedPtrFromManagedWrapper(found), transform);
        // The script class: before a reload the behaviour's own wrapper; after one, the behaviour stays
        // without an instance of the new domain's class and the old domain's wrapper is never found.
        MonoObject* recorder = CallStatic("SearchProbe", "RecorderOf", arguments);
        if (round == 0)
        {
            EXPECT_NE(recorder, nullptr);
            EXPECT_EQ(recorder, holder->GetComponentPtrAtIndex(1)->GetCachedScriptingObject());
        }
        else
        {
            EXPECT_EQ(recorder, nullptr);
        }
    }
    DestroyGameObject(holder);
}
