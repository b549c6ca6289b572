/*
 * Gives each lifecycle test a script manager loaded from stored data, plus a time manager and a
 * delayed-call manager of its own. SetUp saves the two managers found in the context before
 * putting the new ones there; TearDown deletes what the test left behind, restores the saved
 * pointers and only then deletes its own managers. In between, tests call static methods of the C#
 * class Life.Life through Call and its typed variants, and RunFrame moves the clock and runs the
 * delayed calls.
 */
#include "LifecycleTestSupport.h"

#include <mono/metadata/class.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/TimeManagerDriver.h"

std::vector<MonoBehaviour*> GetLiveScriptableObjects()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_MonoBehaviour, &ids, false);
    std::vector<MonoBehaviour*> found;
    for (int32_t id : ids)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointerNoLoad(id));
        // A script component belongs to a game object, so a MonoBehaviour without one is taken for
        // a scriptable object. The result is a separate list, which lets TearDown delete while
        // looping over it.
        if (behaviour != nullptr && behaviour->GetGameObjectPtr() == nullptr)
            found.push_back(behaviour);
    }
    return found;
}

std::vector<StoredScript> LifecycleTest::LifeScripts(const std::vector<std::string>& classNames)
{
    std::vector<StoredScript> scripts;
    for (size_t i = 0; i < classNames.size(); ++i)
        scripts.push_back(StoredScript(classNames[i], "Life", "LifecycleScripts.dll", (int32_t)(i * 100) - 100));
    return scripts;
}

void LifecycleTest::SetUp()
{
    data.AddAssembly("KavraEngine.dll", "KavraEngine.dll");
    data.AddAssembly("GameScripts.dll", "GameScripts.dll");
    data.AddAssembly("LifecycleScripts.dll", "LifecycleScripts.dll");
    const std::vector<StoredScript> scripts = ScriptsToStore();
    std::vector<int32_t> stored;
    for (size_t i = 0; i < scripts.size(); ++i)
        stored.push_back((int32_t)i + 2);
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        manager = data.WriteAndLoadManager({2, stored, {"KavraEngine.dll", "", "GameScripts.dll", "LifecycleScripts.dll"}, {}},
                                           scripts);
    }
    ASSERT_NE(manager, nullptr);

    m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    time = static_cast<TimeManager*>(Object::Produce(ClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    calls = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID_DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(time, nullptr);
    ASSERT_NE(calls, nullptr);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    // Starts from a fixed time, so results do not depend on the real clock: after RunFrame(0.5)
    // the time is 10.5.
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 10.0, 3));
    SetIsWorldPlaying(true);
}

void LifecycleTest::TearDown()
{
    for (MonoBehaviour* made : GetLiveScriptableObjects())
        DeleteObjectInternal(made);
    // Text assets read from the test's files go with its asset file manager (their IDs are handed out
    // again by the next one).
    dynamic_array<Object*> loaded(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_TextAsset, &loaded, false);
    for (Object* object : loaded)
    {
        // Objects made at run time are kept, and the exact class ID leaves out types derived from
        // TextAsset.
        if (object->IsPersistent() && object->GetClassID() == ClassID_TextAsset)
            DeleteObjectInternal(object);
    }
    // Restored first, so the context never points at a deleted manager.
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
    // gtest runs TearDown even after a fatal failure in SetUp, so a manager may not have been
    // made.
    if (calls != nullptr)
    {
        calls->ClearAll();
        DeleteObjectInternal(calls);
    }
    if (time != nullptr)
        DeleteObjectInternal(time);
}

MonoClass* LifecycleTest::Class(const char* nameSpace, const char* name)
{
    MonoClass* klass = manager->FindClass(nameSpace, name);
    EXPECT_NE(klass, nullptr) << nameSpace << "." << name;
    return klass;
}

MonoScript* LifecycleTest::Script(const char* className)
{
    MonoScript* script = manager->FindScriptByName(className);
    EXPECT_NE(script, nullptr) << className;
    return script;
}

MonoObject* LifecycleTest::Call(const char* method, std::vector<void*> arguments, MonoObject** exception)
{
    MonoClass* klass = Class("Life", "Life");
    // Picks the overload by name and number of arguments. Value-type arguments are passed as
    // addresses of their values, objects as their pointers.
    MonoMethod* found = klass != nullptr ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    if (found == nullptr)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &thrown);
    // A caller that passes exception judges it alone and gets null when nothing was thrown;
    // otherwise a throw fails the test. If the method is missing, the variable is left untouched.
    if (exception != nullptr)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << method;
    return result;
}

bool LifecycleTest::CallBool(const char* method, std::vector<void*> arguments)
{
    MonoObject* result = Call(method, arguments);
    // A bool comes back boxed, so it is unboxed first. A null result, as after a failed call,
    // counts as false.
    return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

std::string LifecycleTest::CallString(const char* method, std::vector<void*> arguments)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(Call(method, arguments)));
}

void LifecycleTest::RunFrame(double seconds)
{
    // The same frame, later: the delayed calls' clock moves on.
    ASSERT_TRUE(TimeManagerDriver::MoveTo(*time, time->GetActiveClock().currentTime + seconds));
    // Runs after the clock has moved, so calls that came due during the step are handled in this
    // update.
    calls->Update(FramePass);
}
