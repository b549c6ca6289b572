// The render manager's OnRenderObject pass on the real script runtime: behaviours are called oldest
// first; one that joins during the pass waits for the next, one that leaves before its turn is
// skipped.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
class RenderObjectScripts : public BehaviourTest
{
protected:
    // This program has the script layer's classes only: the manager the graphics settings class
    // hook would make is made here.
    static void SetUpTestSuite() { InitializeRenderManager(); }
    static void TearDownTestSuite() { CleanupRenderManager(); }
};

void ChangeDuringB(const char* enable, const char* disable)
{
    void* arguments[] = {mono_string_new(mono_domain_get(), enable), mono_string_new(mono_domain_get(), disable)};
    CallStatic("RenderObjectProbe", "ChangeDuringB", arguments);
}
} // namespace

TEST_F(RenderObjectScripts, BehavioursAreCalledOldestFirstAndChangesWaitForTheNextPass)
{
    GameObject* holder = NewGameObject("probes");
    AddBehaviour(*holder, "RenderObjectProbe", "a");
    AddBehaviour(*holder, "RenderObjectProbe", "b");
    AddBehaviour(*holder, "RenderObjectProbe", "c");
    MonoBehaviour* d = AddBehaviour(*holder, "RenderObjectProbe", "d");
    ASSERT_NE(nullptr, d);
    d->SetEnabled(false);
    ASSERT_EQ(3u, GetRenderObjectBehaviours().Size());
    TakeEvents();

    RenderManager& manager = GetRenderManager();
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("a b c", TakeEvents());

    // b enables d (it joins for the next pass) and disables c (before c's turn: not called).
    ChangeDuringB("d", "c");
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("a b", TakeEvents());
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("a b d", TakeEvents());
    DestroyGameObject(holder);
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("", TakeEvents());
}
