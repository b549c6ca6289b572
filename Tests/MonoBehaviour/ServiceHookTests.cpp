// The services other subsystems install for script components: the GUI pass, the OnRenderObject
// list, the audio script filter and the waits on asynchronous operations.
#include <cstring>

#include "BehaviourTestSupport.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"

namespace
{
typedef BehaviourTest ScriptServices;

// Every call appends one word and a space to a single string, so one comparison checks both which
// calls were made and their order. Calls that are handed the state pointer compare it with this
// object's own member and append a "?" on a mismatch, so a wrong pointer also fails the string
// comparison.
class RecordingGUI : public ScriptGUIServices
{
public:
    void* CreateObjectGUIState() override
    {
        calls += "create ";
        return &state;
    }
    void DestroyObjectGUIState(void* destroyed) override { calls += destroyed == &state ? "destroy " : "destroy? "; }
    void BeginOnGUI() override { calls += "begin "; }
    void EndOnGUI() override { calls += "end "; }
    void ClearClipStack() override { calls += "clear "; }
    void BeginObjectGUI(void* begun) override { calls += begun == &state ? "beginObject " : "beginObject? "; }
    void EndObjectGUI(void* ended) override { calls += ended == &state ? "endObject " : "endObject? "; }
    bool IsCurrentEventUsed() override { return used; }

    int state = 0;
    bool used = true;
    std::string calls;
};

class FakeFilter : public ScriptAudioFilter
{
public:
    void* GetDSP() override { return &dsp; }
    void SetBypass(bool value) override { bypass = value ? 1 : 0; }
    // The flag belongs to the FakeAudio that made the filter, because the filter's own members are
    // gone after the delete. It must be set before the delete and must outlive the filter.
    void Release() override { *released = true; delete this; }

    int dsp = 0;
    // Starts at -1 so that a later 0 proves SetBypass(false) was really called, not that nothing
    // happened.
    int bypass = -1;
    bool* released = nullptr;
};

class FakeAudio : public ScriptAudioServices
{
public:
    ScriptAudioFilter* CreateScriptFilter(MonoBehaviour&) override
    {
        filter = new FakeFilter();
        filter->released = &released;
        return filter;
    }
    FakeFilter* filter = nullptr;
    bool released = false;
};

// An operation the test completes itself.
struct FakeOperation
{
    bool done = false;
    int32_t references = 0;
    DelayedCallback* callback = nullptr;
    Object* behaviour = nullptr;
    void* userData = nullptr;
    CleanupDelayedCallData* cleanup = nullptr;

    // The fields are copied to locals and cleared before anything runs, so a callback that
    // registers itself on this operation again is not wiped out afterwards. The done flag is set
    // first, so resumed code already sees the operation as finished. The cleanup comes last
    // because the callback still uses the same data.
    void Complete()
    {
        done = true;
        DelayedCallback* run = callback;
        CleanupDelayedCallData* clean = cleanup;
        void* data = userData;
        callback = nullptr;
        cleanup = nullptr;
        if (run != nullptr)
            run(behaviour, data);
        if (clean != nullptr)
            clean(data);
    }
};

class FakeAsync : public ScriptAsyncServices
{
public:
    static FakeOperation& Of(void* operation) { return *static_cast<FakeOperation*>(operation); }
    bool IsOperationDone(void* operation) override { return Of(operation).done; }
    bool OperationHasCoroutineCallback(void* operation) override { return Of(operation).callback != nullptr; }
    // There is one slot, so a second registration would replace the first;
    // OperationHasCoroutineCallback lets the caller ask beforehand. Passing nulls empties the
    // slot.
    void SetOperationCoroutineCallback(void* operation, DelayedCallback* callback, Object* behaviour, void* userData,
                                       CleanupDelayedCallData* cleanup) override
    {
        FakeOperation& op = Of(operation);
        op.callback = callback;
        op.behaviour = behaviour;
        op.userData = userData;
        op.cleanup = cleanup;
    }
    void RetainOperation(void* operation) override { ++Of(operation).references; }
    void ReleaseOperation(void* operation) override { --Of(operation).references; }
};

// A managed AsyncOperation whose native operation is op.
MonoObject* ManagedOperation(FakeOperation* op)
{
    MonoObject* managed = CreateScriptingObjectOfClass(GetCommonScriptingClassesPtr()->asyncOperation);
    // Copies the pointer itself, not the operation, into the bytes right after the object header.
    // This relies on the class keeping its native pointer as its first field. The operation must
    // outlive every use of the managed object.
    memcpy(reinterpret_cast<char*>(managed) + sizeof(MonoObject), &op, sizeof(op));
    return managed;
}
} // namespace

TEST_F(ScriptServices, OnGUIRunsInsideTheGUIStateAndOnRenderObjectFromItsList)
{
    RecordingGUI gui;
    SetScriptGUIServices(&gui);
    GameObject* holder = NewGameObject("hooks");
    MonoBehaviour* hooks = AddBehaviour(*holder, "Hooks");
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(GetGUIListeners().Size(), 1u);
    EXPECT_EQ(GetRenderObjectBehaviours().Size(), 1u);

    EXPECT_TRUE(hooks->DoGUI(1, 0));
    gui.used = false;
    EXPECT_FALSE(hooks->DoGUI(1, 0));
    EXPECT_EQ(TakeEvents(), "OnGUI OnGUI");
    // "create" appears once for two passes, so the second pass reuses the first state. The result
    // of DoGUI follows the used flag, while the bracketing calls are the same either way.
    EXPECT_EQ(gui.calls, "create begin beginObject endObject end begin beginObject endObject end ");

    RunFrame();
    EXPECT_EQ(TakeEvents(), "OnRenderObject");
    // A disabled behaviour leaves both lists.
    hooks->SetEnabled(false);
    EXPECT_TRUE(GetGUIListeners().IsEmpty());
    EXPECT_TRUE(GetRenderObjectBehaviours().IsEmpty());
    // Emptied after the disabling, so the "destroy" seen below can only come from destroying the
    // game object: the GUI state survives being disabled.
    gui.calls.clear();
    DestroyGameObject(holder);
    EXPECT_EQ(gui.calls, "destroy ");
    SetScriptGUIServices(nullptr);
}

TEST_F(ScriptServices, TheAudioFilterIsBypassedWhileTheBehaviourIsDisabledAndReleasedWithIt)
{
    FakeAudio audio;
    SetScriptAudioServices(&audio);
    GameObject* holder = NewGameObject("hooks");
    MonoBehaviour* hooks = AddBehaviour(*holder, "Hooks");
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(audio.filter, nullptr);
    EXPECT_EQ(hooks->GetAudioCustomFilterDSP(), &audio.filter->dsp);
    EXPECT_EQ(audio.filter->bypass, 0);
    hooks->SetEnabled(false);
    EXPECT_EQ(audio.filter->bypass, 1);
    hooks->SetEnabled(true);
    EXPECT_EQ(audio.filter->bypass, 0);
    DestroyGameObject(holder);
    // Read from the services object, since audio.filter points to deleted memory by now.
    EXPECT_TRUE(audio.released);
    SetScriptAudioServices(nullptr);
}

TEST_F(ScriptServices, CoroutinesWaitForAsynchronousOperations)
{
    FakeAsync async;
    SetScriptAsyncServices(&async);
    GameObject* holder = NewGameObject("hooks");
    MonoBehaviour* hooks = AddBehaviour(*holder, "Hooks");
    ASSERT_NE(hooks, nullptr);

    // Pending: resumed by the operation's completion, which releases it.
    FakeOperation pending;
    SetStaticObject("Hooks", "operation", ManagedOperation(&pending));
    // Taken before the coroutine starts, because its markers carry frame numbers. With start 10,
    // the log reads wait0@10, and after two frames wait1@12.
    const int32_t start = CurrentFrame();
    CallScript(*hooks, "StartWait");
    EXPECT_EQ(pending.references, 1);
    RunFrames(2);
    // The behaviour's OnRenderObject runs every frame as well.
    EXPECT_EQ(TakeEvents(), "wait0@" + std::to_string(start) + " OnRenderObject OnRenderObject");
    pending.Complete();
    // No frame runs between Complete and this check, so the coroutine was resumed inside the
    // callback itself.
    EXPECT_EQ(TakeEvents(), "wait1@" + std::to_string(start + 2));
    EXPECT_EQ(pending.references, 0);
    EXPECT_EQ(pending.callback, nullptr);

    // Already done: the next frame. Yielded by a second coroutine while waited for: logged, and
    // that one goes on in the next frame.
    FakeOperation done;
    done.done = true;
    SetStaticObject("Hooks", "operation", ManagedOperation(&done));
    CallScript(*hooks, "StartWait");
    FakeOperation shared;
    // The first coroutine has already run up to its yield on the finished operation, so swapping
    // the static field affects only the two started next.
    SetStaticObject("Hooks", "operation", ManagedOperation(&shared));
    LogCapture log(LogCapture::kQuietConsole);
    CallScript(*hooks, "StartWait");
    CallScript(*hooks, "StartWait");
    EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine."), 1);
    RunFrame();
    // RunFrame has advanced the counter, so the coroutines started one frame earlier. Three of
    // them log wait0 but only two log wait1: the one on the finished operation and the one refused
    // on the shared operation. The first waiter on the shared operation is still suspended.
    const std::string now = std::to_string(CurrentFrame() - 1);
    const std::string next = std::to_string(CurrentFrame());
    EXPECT_EQ(TakeEvents(), "wait0@" + now + " wait0@" + now + " wait0@" + now + " wait1@" + next + " wait1@" + next +
                                " OnRenderObject");

    // Stopping the waiting coroutine clears its callback and hands the operation back.
    EXPECT_EQ(shared.references, 1);
    hooks->StopAllCoroutines();
    EXPECT_EQ(shared.references, 0);
    EXPECT_EQ(shared.callback, nullptr);
    // Drops the static field's managed object, which holds the address of a local of this test.
    SetStaticObject("Hooks", "operation", nullptr);
    SetScriptAsyncServices(nullptr);
}
