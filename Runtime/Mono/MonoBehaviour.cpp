/*
 * Binds an engine behaviour to the managed instance of its script and runs the script's methods at
 * the right moments. SetScript leads to RebuildMonoInstance, which takes the script's method
 * table, then creates or links the instance; the other calls look up their method in that table by
 * slot. AddToManager and RemoveFromManager put the behaviour into the update, render and GUI lists
 * and take it out, running Awake, OnEnable and OnDisable on the way. Start runs once, before the
 * first update, render or GUI call, or from a delayed call. Script code may destroy the behaviour,
 * so members are used after a call only once IsScriptInstanceAlive or the instance ID has
 * confirmed it.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cmath>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/DeferredScriptFields.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"

namespace
{
// Script-facing messages of this class are logged without a file name, at fixed line numbers.
void LogAt(const char* text, int32_t line, int32_t mode, int32_t instanceID)
{
    LogMessage(text, 0, "", line, mode, instanceID, 0);
}

constexpr int32_t kScriptWarningMode = LogMode::Warning;
constexpr int32_t kNotAttachedMode = LogMode::NoScriptContext | LogMode::Error;
// The delayed start is due at once and runs in the first delayed-call pass of any kind.
constexpr float kStartDelay = -10.0f;
constexpr int32_t kStartPasses = FixedStepPass | FramePass | FrameStartPass;

bool ReturnsEnumerator(ScriptMethod* method)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->iEnumerator == nullptr)
        return false;
    // The declared return class counts, compared exactly, not the class of the returned object: a
    // method declared to return object does not start a coroutine even when it returns an
    // enumerator.
    return GetScriptingMethodReturnClass(method) == common->iEnumerator;
}

// A script method called with raw argument pointers; an exception goes to the slot.
MonoObject* InvokeScriptMethod(ScriptMethod* method, MonoObject* target, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    // The runtime expects a pointer to the raw value for a value-type parameter and the object
    // itself for a reference parameter; target is null for a static method.
    return mono_runtime_invoke(method->method, target, arguments, exception);
}

// The saturating conversion of script messages: NaN is 0, values beyond the int range take its end.
int32_t ClampToInt(double value)
{
    // NaN has to be caught first: it fails both range tests below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    // The range checks above make this cast defined. It cuts towards zero, so 3.9 gives 3 and -2.7
    // gives -2, while 3e9 has already become INT32_MAX.
    return (int32_t)value;
}
} // namespace

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The list nodes are members of this object; the back pointer is how a list that holds just
    // the node finds its behaviour.
    m_UpdateNode.behaviour = this;
    m_FixedUpdateNode.behaviour = this;
    m_LateUpdateNode.behaviour = this;
    m_GUINode.behaviour = this;
    m_RenderObjectNode.behaviour = this;
}

MonoBehaviour::~MonoBehaviour()
{
    // Wrappers are linked under this lock, so holding it keeps another thread from creating or
    // linking one while the instance is being let go.
    LockObjectCreation();
    ReleaseMonoInstance();
    StopAllCoroutines();
    UnlockObjectCreation();

    if (m_ObjectGUIState != nullptr)
    {
        // The state goes back to the service that made it. When that service is already gone, the
        // pointer is just dropped.
        if (ScriptGUIServices* gui = GetScriptGUIServices())
            gui->DestroyObjectGUIState(m_ObjectGUIState);
        m_ObjectGUIState = nullptr;
    }
    if (m_AudioFilter != nullptr)
    {
        m_AudioFilter->Release();
        m_AudioFilter = nullptr;
    }
    // No list may keep a node once this object's memory is freed, so all five are taken out here
    // whatever state the behaviour was in.
    m_RenderObjectNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    BehaviourUpdateList::RemoveBehaviour(m_LateUpdateNode);
    BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode);
    BehaviourUpdateList::RemoveBehaviour(m_UpdateNode);
    // Pending steps of these records find them detached (their calls are dropped with this object).
    m_Coroutines.DetachAll();
    // Fields kept from a read on a loading thread but not applied so far are still owned by this
    // object.
    FreeDeferredScriptFields(m_DeferredFields);
    m_DeferredFields = nullptr;
}

// --- Script and managed instance ---

MonoScript* MonoBehaviour::GetScript() const
{
    if (m_Script == 0)
        return nullptr;
    // The script is looked up by ID on each call, so a destroyed script gives null and not a stale
    // pointer. The class is checked as well, because a file can name an object of another class.
    Object* script = Object::IDToPointerThreadSafe(m_Script);
    if (script == nullptr || !Object::IsDerivedFromClassID(script->GetClassID(), ClassID_MonoScript))
        return nullptr;
    return static_cast<MonoScript*>(script);
}

MonoClass* MonoBehaviour::GetClass() const
{
    // Comes from the cache this behaviour holds, so it answers for the script that is bound now.
    // The name getters below ask the script asset instead and work without a bound cache.
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = GetScript();
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = GetScript();
    return script != nullptr ? script->GetScriptFullClassName() : std::string();
}

int32_t MonoBehaviour::GetExecutionOrder() const
{
    MonoScript* script = GetScript();
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

void MonoBehaviour::SetScript(int32_t scriptInstanceID, MonoObject* instance)
{
    // Setting the same script again rebuilds nothing. ApplyDeferredScriptFields relies on this
    // test when it clears m_Script first to force a rebuild.
    if (scriptInstanceID == m_Script)
    {
        if (IsWorldPlaying() && scriptInstanceID == 0)
            LogAt("The referenced script on this Behaviour is missing!", 1699, kScriptWarningMode, GetInstanceID());
        return;
    }
    // Stored before the rebuild, since RebuildMonoInstance finds the script through this member.
    m_Script = scriptInstanceID;
    // A behaviour being read (on a loading thread too) is in no manager yet.
    if (!IsAddedToManager())
    {
        RebuildMonoInstance(instance);
        return;
    }
    // The lists were filled according to the old script's methods, so the behaviour leaves them,
    // with OnDisable run on the old instance, and joins again for the new one. The ID is copied
    // because this object may be gone after the rebuild.
    RemoveFromManager();
    const int32_t selfID = GetInstanceID();
    RebuildMonoInstance(instance);
    // The script's constructor may have destroyed this behaviour.
    if (Object::IDToPointerNoLoad(selfID) != this)
        return;
    // Asked again because script code ran in between and may have switched the behaviour off.
    if (IsAddedToManager())
        AddToManager();
}

bool MonoBehaviour::ApplyDeferredScriptFields()
{
    DeferredScriptFields* kept = m_DeferredFields;
    // True means the behaviour can still be used, also when there was nothing to apply or this is
    // not the main thread; in the latter case the fields stay kept for a later call.
    if (kept == nullptr || !Thread::CurrentThreadIsMainThread())
        return true;
    // Taken out of the member before any script code runs: a nested call then finds nothing to
    // apply, and the destructor cannot free the fields that are still needed below.
    m_DeferredFields = nullptr;
    const int32_t selfID = GetInstanceID();
    // An object not yet registered under its ID would look destroyed in the check further down, so
    // that check counts only if it was registered here.
    const bool registered = Object::IDToPointerNoLoad(selfID) == this;
    // A script read in the same batch may not have woken yet: its class and message table are built
    // now, on the main thread, as the script's own post-load step would build them.
    if (MonoScript* asset = GetScript())
    {
        if (asset->GetScriptCache() == nullptr)
            asset->Rebuild();
    }
    // As a read on the main thread binds the script it read: from no script to that one.
    const int32_t script = m_Script;
    // SetScript returns early for an unchanged ID; clearing the member makes it see a change and
    // build the instance.
    m_Script = 0;
    SetScript(script);
    // The script's constructor may have destroyed this behaviour.
    const bool alive = !registered || Object::IDToPointerNoLoad(selfID) == this;
    // The fields are read after the constructor has run, so the stored values replace the defaults
    // that the constructor set.
    if (alive)
        ReadDeferredScriptFields(*kept, GetInstance(), GetClass(), GetClassID());
    FreeDeferredScriptFields(kept);
    return alive;
}

void MonoBehaviour::ReleaseMonoInstance()
{
    if (MonoObject* instance = GetInstance())
    {
        // Scripts may still hold the managed object after this. With ID 0 it no longer leads back
        // to this behaviour.
        SetInstanceIDOnManagedWrapper(instance, 0);
        SetCachedScriptingObject(nullptr);
    }
    // A queued update still refers to the old instance and must not run once it has been let go.
    CancelBatchedUpdate();
    m_Methods = nullptr;
    m_MethodCount = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        // The entry points and bound calls belong to the old script's methods and instance.
        // Keeping them would make CallUpdateMethod or DeferUpdate run the old script after a
        // rebind. Freeing the handle lets the bound call be collected.
        m_UpdateThunks[i] = nullptr;
        ScriptingGCHandleFree(m_UpdateCallHandles[i]);
        m_UpdateCallHandles[i] = 0;
        m_UpdateCalls[i] = nullptr;
    }
    // Released last: m_Methods pointed into the table of this cache and has been cleared above.
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

void MonoBehaviour::RebuildMonoInstance(MonoObject* instance)
{
    // Managed objects are touched on the main thread or on a thread attached to the runtime only.
    if (!Thread::CurrentThreadIsMainThread() && !IsCurrentThreadAttachedToScripting())
    {
        LogAt("Thread is not attached to scripting runtime", 0, kNotAttachedMode, GetInstanceID());
        return;
    }
    // From here on the old binding is gone even if the new script turns out to be unusable; the
    // behaviour then simply has no instance. The thread check above returns earlier and leaves the
    // old binding as it was.
    ReleaseMonoInstance();

    MonoScript* script = GetScript();
    int32_t status = kScriptCacheScriptMissing;
    if (script != nullptr)
    {
        m_ScriptCache = script->GetScriptCache();
        if (m_ScriptCache != nullptr)
        {
            // Matched by the Release in ReleaseMonoInstance. Holding the cache keeps the method
            // table taken below valid.
            m_ScriptCache->Retain();
            status = m_ScriptCache->GetStatus();
        }
        else
            status = kScriptCacheNotInitialized;
    }
    if (!IsValidScriptCacheStatus(status))
    {
        // A loading thread may meet a script whose message table is built later, on the main
        // thread: the post-load step of the integration binds it then.
        const bool deferred = status == kScriptCacheNotInitialized && !Thread::CurrentThreadIsMainThread();
        // Problems are reported while the world is playing; otherwise the behaviour silently stays
        // without an instance. The cache, if there was one, stays held until the next release.
        if (IsWorldPlaying() && !deferred)
        {
            const std::string text = GetScriptErrorText(status, script != nullptr ? script->GetName() : "");
            LogAt(text.c_str(), 1615, kScriptWarningMode, GetInstanceID());
        }
        return;
    }

    m_Methods = m_ScriptCache->GetMethodTable();
    m_MethodCount = (uint32_t)m_ScriptCache->GetMethodCount();
    // An instance handed in was made by managed code, so it is linked and its constructor is not
    // called from here.
    if (instance != nullptr)
    {
        ConnectManagedWrapperToObject(instance, this);
        return;
    }
    MonoObject* created = CreateScriptingObjectOfClass(m_ScriptCache->GetClass());
    if (created == nullptr)
    {
        if (IsWorldPlaying())
        {
            const std::string text = FormatString("The script behaviour '%s' could not be instantiated!",
                                                  script->GetScriptClassName().c_str());
            LogAt(text.c_str(), 1634, kScriptWarningMode, GetInstanceID());
        }
        // Without an instance the table is dropped again, so no slot offers a method that has
        // nothing to run on.
        m_Methods = nullptr;
        m_MethodCount = 0;
        return;
    }
    // Linked before the constructor runs, so that constructor code can already reach this
    // behaviour through the instance.
    ConnectManagedWrapperToObject(created, this);
    MonoObject* exception = nullptr;
    InvokeDefaultConstructor(created, &exception);
    // A throwing constructor is logged but the instance stays bound. The ID is read from the
    // managed object, because the constructor may have destroyed this behaviour.
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceIDFromManagedWrapper(created), "");
}

ScriptMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return nullptr;
    return m_ScriptCache->FindMethod(name);
}

// --- Object ---

const char* MonoBehaviour::GetName() const
{
    // On a game object the behaviour has no name of its own: SetName renames the game object, and
    // m_Name is used just for behaviours without one, such as scriptable objects.
    GameObject* gameObject = const_cast<MonoBehaviour*>(this)->GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void MonoBehaviour::SmartReset()
{
    // Reset is called outside play mode only. It goes by name through the shared method cache and
    // not through a slot.
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodByName("Reset");
}

void MonoBehaviour::PostLoad(int32_t mode)
{
    // A behaviour read on a loading thread makes its script instance and reads its fields now.
    if (!ApplyDeferredScriptFields())
        return;
    // The supported messages depend on which methods the script has, and that may have changed
    // with the instance made just above.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RecomputeSupportedMessages();
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
    {
        Behaviour::PostLoad(mode);
        return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // For an enabled script on an active game object the first Awake is left to AddToManager; the
    // code below handles the cases that do not take that path.
    if (GetEnabled() && active)
    {
        Behaviour::PostLoad(mode);
        return;
    }

    // A disabled script on an active game object is awake without being enabled; a scriptable
    // object (no game object) is awake and enabled once loaded.
    const bool awakeHere = !m_DidAwake && active;
    // m_ScriptCache can be read without a test, because a valid cache is a condition for having an
    // instance.
    const bool scriptableHere = !m_DidAwake && m_ScriptCache->GetStatus() == kScriptCacheIsScriptableObject;
    if (awakeHere || scriptableHere)
    {
        // Set before the call, so that script code which leads back here does not run Awake a
        // second time.
        m_DidAwake = true;
        const bool threw = CallSlot(instance, kScriptSlotAwake);
        if (!IsScriptInstanceAlive(instance))
            return;
        // A script whose Awake threw is switched off, as in AddToManager.
        if (threw)
            SetEnabled(false);
    }
    if (scriptableHere && GetMethod(kScriptSlotOnEnable) != nullptr)
    {
        CallSlot(instance, kScriptSlotOnEnable);
        if (!IsScriptInstanceAlive(instance))
            return;
    }
    Behaviour::PostLoad(mode);
}

void MonoBehaviour::CallResetAndPostLoad()
{
    MonoObject* instance = GetInstance();
    Reset();
    SmartReset();
    // Reset is script code and may have destroyed the behaviour. A behaviour that had no instance
    // beforehand has nothing to test and goes on.
    if (instance != nullptr && !IsScriptInstanceAlive(instance))
        return;
    PostLoad(kPostLoadCreated);
}

bool MonoBehaviour::DisableForUnload()
{
    MonoObject* instance = GetInstance();
    // Returns whether the behaviour survived. With no script or instance there is nothing to call,
    // and it counts as alive.
    if (m_Script == 0 || GetScript() == nullptr || instance == nullptr)
        return true;
    if (m_ScriptCache->GetStatus() == kScriptCacheIsScriptableObject)
        CallOnDisableForScriptableObject(instance);
    return IsScriptInstanceAlive(instance);
}

void MonoBehaviour::CallOnDisableForScriptableObject(MonoObject* instance)
{
    if (GetMethod(kScriptSlotOnDisable) != nullptr)
        CallSlot(instance, kScriptSlotOnDisable);
    // The liveness test comes first because GetMethod reads this object, which the first call may
    // have destroyed.
    if (IsScriptInstanceAlive(instance) && GetMethod(kScriptSlotOnDisableInternal) != nullptr)
        CallSlot(instance, kScriptSlotOnDisableInternal);
}

// --- Calls ---

bool MonoBehaviour::CallSlot(MonoObject* instance, int32_t slot)
{
    ScriptMethod* method = GetMethod(slot);
    // The result tells whether the method threw, so a missing method gives false like a normal
    // return. Nothing of this object is read after the call, so callers test for life themselves.
    if (method == nullptr)
        return false;
    ManagedInvocationBase invocation(method);
    invocation.target = instance;
    invocation.context = GetInstanceID();
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception != nullptr;
}

void MonoBehaviour::StartIfNeeded(MonoObject* instance)
{
    if (m_DidStart)
        return;
    // Set before any script code, so that an update or GUI call triggered from inside Start does
    // not start the script again. Main runs before Start, and either becomes a coroutine if it
    // returns an enumerator.
    m_DidStart = true;
    if (ScriptMethod* main = GetMethod(kScriptSlotCoroutineMain))
    {
        CallMethodOrStartCoroutine(main);
        if (!IsScriptInstanceAlive(instance))
            return;
    }
    if (ScriptMethod* start = GetMethod(kScriptSlotCoroutineStart))
        CallMethodOrStartCoroutine(start);
}

void MonoBehaviour::DelayedStartCall(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    // The object can be gone by the time the delayed call comes due, and an update, render or GUI
    // call may have started the script already.
    if (behaviour == nullptr || behaviour->m_DidStart)
        return;
    if (MonoObject* instance = behaviour->GetInstance())
        behaviour->StartIfNeeded(instance);
}

void MonoBehaviour::CallUpdateMethod(int32_t index)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // This is what guarantees that Start runs before the first update, even when the delayed start
    // has not come due.
    if (!m_DidStart)
    {
        StartIfNeeded(instance);
        if (!IsScriptInstanceAlive(instance))
            return;
    }
    // Looked up after Start, since script code may have changed the binding.
    ScriptMethod* method = GetMethod(index);
    if (method == nullptr)
        return;
    // Added to its managers means its game object is active: the game object is then not read.
    if (!IsAddedToManager())
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActive())
            return;
    }
    // The per-frame calls go through the method's native entry point, made once per behaviour.
    UpdateThunk& thunk = m_UpdateThunks[index];
    if (thunk == nullptr)
        thunk = reinterpret_cast<UpdateThunk>(mono_method_get_unmanaged_thunk(method->method));
    // Copied because the method may destroy this behaviour; after the thunk returns no member is
    // used.
    const int32_t selfID = GetInstanceID();
    MonoException* exception = nullptr;
    thunk(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, selfID, "");
}

bool MonoBehaviour::DeferUpdate(int32_t index, ScriptUpdateBatch& batch)
{
    MonoObject* instance = GetInstance();
    // The batch calls the script's method directly, without the Start step of CallUpdateMethod, so
    // a script that has not started is refused. False means that nothing was queued.
    if (instance == nullptr || !m_DidStart || !IsAddedToManager())
        return false;
    // One queued call per batch: m_BatchSlot has room for a single slot, and a second one could
    // not be cancelled.
    if (m_BatchSlot >= 0 && m_BatchGeneration == batch.GetGeneration())
        return false;
    ScriptMethod* method = GetMethod(index);
    if (method == nullptr)
        return false;
    if (m_UpdateCalls[index] == nullptr)
    {
        MonoObject* call = batch.Bind(instance, method);
        if (call == nullptr)
            return false;
        // The handle keeps the bound call from being collected while m_UpdateCalls holds its plain
        // pointer. Both are made once per method and reused until ReleaseMonoInstance.
        m_UpdateCallHandles[index] = ScriptingGCHandleNew(call);
        m_UpdateCalls[index] = call;
    }
    m_BatchSlot = batch.Append(*this, m_UpdateCalls[index]);
    m_BatchGeneration = batch.GetGeneration();
    return m_BatchSlot >= 0;
}

void MonoBehaviour::CancelBatchedUpdate()
{
    if (m_BatchSlot < 0)
        return;
    ScriptUpdateBatch& batch = GetScriptUpdateBatch();
    // Slot numbers are reused from batch to batch. If the generation has moved on, this number may
    // belong to another behaviour, so it is just forgotten.
    if (m_BatchGeneration == batch.GetGeneration())
        batch.Cancel(m_BatchSlot);
    m_BatchSlot = -1;
}

void MonoBehaviour::CallOnRenderObject()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Rendering can come before the first update, so the script may have to be started here.
    StartIfNeeded(instance);
    if (!IsScriptInstanceAlive(instance) || GetMethod(kScriptSlotRenderObject) == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        CallSlot(instance, kScriptSlotRenderObject);
}

void MonoBehaviour::RenderImageFilterCallback(MonoBehaviour* behaviour, Object* source, Object* destination)
{
    if (behaviour == nullptr)
        return;
    MonoObject* instance = behaviour->GetInstance();
    if (instance == nullptr)
        return;
    behaviour->StartIfNeeded(instance);
    if (!IsScriptInstanceAlive(instance))
        return;
    ScriptMethod* method = behaviour->GetMethod(kScriptSlotRenderImage);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.target = instance;
    invocation.context = behaviour->GetInstanceID();
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(source));
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(destination));
    invocation.InvokeNoException();
}

MonoObject* MonoBehaviour::CallMethod(ScriptMethod* method, MonoObject* argument, MonoObject** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    const int32_t parameterCount = GetScriptingMethodParameterCount(method);
    // A method without parameters is called even when an argument was given; the argument is
    // ignored.
    if (parameterCount == 0)
    {
        if (!IsCurrentThreadAttachedToScripting())
        {
            LogAt("Thread is not attached to scripting runtime", 398, kNotAttachedMode, 0);
            return nullptr;
        }
        return InvokeScriptMethod(method, instance, nullptr, exception);
    }
    // What remains must be a method with one parameter and an argument for it; anything else is
    // logged and not called.
    if (parameterCount != 1 || argument == nullptr)
    {
        const char* name = GetScriptingMethodName(method);
        std::string text = FormatString("Failed to call function %s of class %s\n", name, GetScriptClassName().c_str());
        if (argument == nullptr)
            text += FormatString("Calling function %s with no parameters but the function requires %d.", name,
                                 parameterCount);
        else
            text += FormatString("Calling function %s with 1 parameter but the function requires %d.", name,
                                 parameterCount);
        LogAt(text.c_str(), argument == nullptr ? 867 : 871, LogMode::Error, GetInstanceID());
        return nullptr;
    }
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogAt("Thread is not attached to scripting runtime", 448, kNotAttachedMode, 0);
        return nullptr;
    }

    MonoMethodSignature* signature = mono_method_signature(method->method);
    void* iterator = nullptr;
    MonoType* parameterType = signature != nullptr ? mono_signature_get_params(signature, &iterator) : nullptr;
    const int32_t declared = parameterType != nullptr ? mono_type_get_type(parameterType) : 0;
    MonoClass* declaredClass = parameterType != nullptr ? mono_class_from_mono_type(parameterType) : nullptr;
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int32_t given = mono_type_get_type(mono_class_get_type(argumentClass));

    // Numbers are converted between int, float and double; anything else must fit as it is.
    double number = 0.0;
    // These three are declared out here because value may point at one of them, and they have to
    // live until the call at the end.
    float single = 0.0f;
    int32_t integer = 0;
    void* value = nullptr;
    bool converted = true;
    // This range of type codes covers bool, char, the integer types, float and double.
    if (declared >= MONO_TYPE_BOOLEAN && declared <= MONO_TYPE_R8)
    {
        if (given == declared)
            value = mono_object_unbox(argument);
        else if (given == MONO_TYPE_I4 || given == MONO_TYPE_R4 || given == MONO_TYPE_R8)
        {
            const void* raw = mono_object_unbox(argument);
            // Every int and float fits a double exactly, so one source value serves all
            // conversions. A boxed 2.9 for an int parameter becomes 2, and a boxed int 7 for a
            // float parameter becomes 7.0.
            const double source = given == MONO_TYPE_I4   ? (double)*static_cast<const int32_t*>(raw)
                                  : given == MONO_TYPE_R4 ? (double)*static_cast<const float*>(raw)
                                                          : *static_cast<const double*>(raw);
            if (declared == MONO_TYPE_R8)
            {
                number = source;
                value = &number;
            }
            else if (declared == MONO_TYPE_R4)
            {
                single = (float)source;
                value = &single;
            }
            else if (declared == MONO_TYPE_I4)
            {
                integer = ClampToInt(source);
                value = &integer;
            }
            else
                converted = false;
        }
        else
            converted = false;
    }
    else if (declared == MONO_TYPE_STRING)
    {
        converted = given == MONO_TYPE_STRING;
        value = argument;
    }
    else if (declared == MONO_TYPE_OBJECT)
        value = argument;
    else if (declared == MONO_TYPE_VALUETYPE)
    {
        // A structure must be of exactly the declared class, since the method reads its raw bytes.
        converted = argumentClass == declaredClass;
        value = converted ? mono_object_unbox(argument) : nullptr;
    }
    else if (declared == MONO_TYPE_CLASS)
    {
        // Interfaces are not considered, so an argument that only implements a declared interface
        // goes to the reflection call below.
        converted = declaredClass != nullptr && mono_class_is_subclass_of(argumentClass, declaredClass, false);
        value = argument;
    }
    else
        converted = false;

    if (converted)
    {
        void* arguments[1] = {value};
        return InvokeScriptMethod(method, instance, arguments, exception);
    }

    // The reflection call finds an overload or converts what the engine cannot.
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->setupCoroutineInvokeMember == nullptr)
        return nullptr;
    // The helper is static, hence the null target; it receives the instance, the method's name and
    // the original argument, not a converted one.
    void* arguments[3] = {instance, CreateScriptingString(GetScriptingMethodName(method)), argument};
    return InvokeScriptMethod(common->setupCoroutineInvokeMember, nullptr, arguments, exception);
}

Coroutine* MonoBehaviour::CallMethodOrStartCoroutine(ScriptMethod* method, MonoObject* argument)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return nullptr;
    const int32_t selfID = GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = CallMethod(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, selfID, "");
        return nullptr;
    }
    // The liveness test matters because the coroutine would be attached to this behaviour, which
    // the method may have destroyed.
    if (result == nullptr || !IsScriptInstanceAlive(instance) || !ReturnsEnumerator(method))
        return nullptr;
    return CreateCoroutine(*this, result, method);
}

Coroutine* MonoBehaviour::TryCreateAndRunCoroutine(ScriptMethod* method, MonoObject* returned)
{
    // For a result that a caller already has: nothing is run here, and null means that the method
    // does not declare an enumerator or returned none.
    if (returned == nullptr || method == nullptr || !ReturnsEnumerator(method))
        return nullptr;
    return CreateCoroutine(*this, returned, method);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    MonoObject* instance = GetInstance();
    ScriptMethodCache* methods = GetScriptMethodCachePtr();
    if (instance == nullptr || methods == nullptr || name == nullptr)
        return false;
    // Searches the class by name, so it also finds methods that have no slot, such as Reset. True
    // means that a method was found and called, even if it threw.
    ScriptMethod* method = methods->FindMethod(GetClass(), name, kScriptMethodParameterless);
    if (method == nullptr)
        return false;
    ManagedInvocationBase invocation(method);
    invocation.target = instance;
    invocation.context = GetInstanceID();
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return true;
}

// --- Messages ---

void MonoBehaviour::HandleMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    ScriptMethod* method = behaviour.GetMethod(kScriptMessageSlotBase + messageID);
    if (method == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    // Disabled behaviours do receive messages; just those whose descriptor carries this option are
    // held back.
    if (!behaviour.GetEnabled() && (handler.GetDescriptor(messageID).options & kMessageOnlyEnabledBehaviours) != 0)
        return;

    ManagedInvocation invocation(method);
    invocation.target = instance;
    invocation.context = behaviour.GetInstanceID();
    // The script table only keeps message methods that take nothing or the message's value.
    if (GetScriptingMethodParameterCount(method) == 1)
    {
        switch (data.type)
        {
        case ParamNone:
            break;
        case ParamInt:
            invocation.arguments.AddInt(data.GetInt());
            break;
        case ParamBool:
            invocation.arguments.AddBool(data.GetBool());
            break;
        case ParamFloat:
            invocation.arguments.AddFloat(data.GetFloat());
            break;
        case ParamScriptObject:
        {
            MonoObject* object = static_cast<MonoObject*>(data.scriptingObject);
            MonoClass* expected = GetScriptingMethodFirstParameterClass(method, GetScriptClassCachePtr());
            // A null object fits any parameter. One of the wrong class is logged and the message
            // dropped, because the runtime call itself would not check the type.
            if (object != nullptr && expected != nullptr &&
                !mono_class_is_subclass_of(mono_object_get_class(object), expected, false))
            {
                const std::string text = FormatString(
                    "%s couldn't be called because the expected parameter %s doesn't match %s.",
                    GetScriptingMethodName(method), mono_class_get_name(expected),
                    mono_class_get_name(mono_object_get_class(object)));
                LogAt(text.c_str(), 1195, LogMode::Error, behaviour.GetInstanceID());
                return;
            }
            invocation.arguments.AddObject(object);
            break;
        }
        case ParamCollision:
        {
            // The managed collision is built here, so a method that takes no parameter does not
            // pay for it. Without a physics service the script receives null.
            ScriptCollisionServices* physics = GetScriptCollisionServices();
            invocation.arguments.AddObject(physics != nullptr ? physics->CreateCollision(data.GetPointer<void>())
                                                              : nullptr);
            break;
        }
        case ParamCollision2D:
        {
            ScriptCollisionServices* physics = GetScriptCollision2DServices();
            invocation.arguments.AddObject(physics != nullptr ? physics->CreateCollision2D(data.GetPointer<void>())
                                                              : nullptr);
            break;
        }
        // All remaining types are treated as a pointer to an engine object, so a new kind of
        // message data that is not one needs its own case above.
        default:
            invocation.arguments.AddObject(GetOrCreateScriptingWrapper(data.GetPointer<Object>()));
            break;
        }
    }
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr && IsScriptInstanceAlive(instance) && ReturnsEnumerator(method))
        CreateCoroutine(behaviour, result, method);
}

bool MonoBehaviour::CanHandleMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    // Tells whether the script has the method and does not look at the enabled state, which
    // HandleMessage tests when the message is delivered.
    return behaviour.GetInstance() != nullptr && behaviour.GetMethod(kScriptMessageSlotBase + messageID) != nullptr;
}

uint32_t MonoBehaviour::CalculateSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    auto has = [this](const MessageDescriptor& message) {
        // A negative ID would index below the message slots, so such a message counts as not
        // handled.
        return message.messageID >= 0 && GetMethod(kScriptMessageSlotBase + message.messageID) != nullptr;
    };
    uint32_t mask = 0;
    // One bit can stand for several messages: a script with OnCollisionStay and OnCollisionExit
    // gets 0x1 | 0x2 = 0x3, and the three 2D collision messages share a single bit.
    if (has(kOnCollisionStay))
        mask |= 0x1;
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        mask |= 0x2;
    if (has(kOnWillRenderObject))
        mask |= 0x10;
    if (has(kOnAnimatorMove))
        mask |= 0x40;
    if (has(kOnAnimatorIK))
        mask |= 0x80;
    if (has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D))
        mask |= 0x100;
    return mask;
}

// --- Activation ---

void MonoBehaviour::AddToUpdateLists()
{
    const int32_t order = GetExecutionOrder();
    // The behaviour joins only the lists whose method its script has, so a script without Update
    // costs nothing in the update pass.
    if (GetMethod(kScriptSlotUpdate) != nullptr)
        if (BehaviourUpdateList* list = GetBehaviourManager())
            list->AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptSlotFixedUpdate) != nullptr)
        if (BehaviourUpdateList* list = GetFixedBehaviourManager())
            list->AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptSlotLateUpdate) != nullptr)
        if (BehaviourUpdateList* list = GetLateBehaviourManager())
            list->AddBehaviour(m_LateUpdateNode, order);
    // The execution order plays no part in the render and GUI lists; there the place depends on
    // when the behaviour was added.
    if (GetMethod(kScriptSlotRenderObject) != nullptr)
        GetRenderObjectBehaviours().PushFront(m_RenderObjectNode);
    if (GetMethod(kScriptSlotGUI) != nullptr)
        GetGUIListeners().PushBack(m_GUINode);
}

void MonoBehaviour::RemoveFromUpdateLists()
{
    BehaviourUpdateList::RemoveBehaviour(m_UpdateNode);
    BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode);
    BehaviourUpdateList::RemoveBehaviour(m_LateUpdateNode);
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

Component* MonoBehaviour::FindCamera()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentExactType(ClassID_Camera) : nullptr;
}

ScriptImageFilter MonoBehaviour::MakeImageFilter() const
{
    ScriptMethod* method = GetMethod(kScriptSlotRenderImage);
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptImageFilter filter;
    // The same function describes the filter when adding and when removing it, so both calls hand
    // the camera matching behaviour and callback values.
    filter.behaviour = const_cast<MonoBehaviour*>(this);
    filter.callback = &MonoBehaviour::RenderImageFilterCallback;
    filter.transformsToLDR = common != nullptr && ScriptingMethodHasAttribute(method, common->imageEffectTransformsToLDR);
    filter.afterOpaque = common != nullptr && ScriptingMethodHasAttribute(method, common->imageEffectOpaque);
    return filter;
}

void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Makes sure Start runs even for a script with no update, render or GUI method. Registered
    // before Awake, so the cancel in RemoveFromManager finds it if Awake disables the script.
    if (GetMethod(kScriptSlotCoroutineStart) != nullptr || GetMethod(kScriptSlotCoroutineMain) != nullptr)
        CallDelayed(&MonoBehaviour::DelayedStartCall, PPtr<Object>(this), kStartDelay, nullptr, 0.0f, nullptr,
                    kStartPasses);
    AddToUpdateLists();

    if (!m_DidAwake)
    {
        m_DidAwake = true;
        const bool threw = CallSlot(instance, kScriptSlotAwake);
        if (!IsScriptInstanceAlive(instance))
            return;
        // Switching off may take the behaviour out of its managers again; the test below then ends
        // the activation before OnEnable.
        if (threw)
            SetEnabled(false);
        if (!IsAddedToManager())
            return;
    }
    if (GetMethod(kScriptSlotOnEnable) != nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive())
        {
            CallSlot(instance, kScriptSlotOnEnable);
            // OnEnable may destroy or disable the behaviour, and the camera and audio steps must
            // not be done for one that has already left its managers.
            if (!IsScriptInstanceAlive(instance) || !IsAddedToManager())
                return;
        }
    }
    if (GetMethod(kScriptSlotRenderImage) != nullptr)
    {
        ScriptCameraServices* cameras = GetScriptCameraServices();
        Component* camera = cameras != nullptr ? FindCamera() : nullptr;
        if (camera != nullptr)
            cameras->AddImageFilter(*camera, MakeImageFilter());
    }
    SetAudioFilterBypass(false);
}

void MonoBehaviour::RemoveFromManager()
{
    CancelBatchedUpdate();
    // Done before the instance test, so a behaviour without an instance leaves the lists too.
    RemoveFromUpdateLists();
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (GetMethod(kScriptSlotRenderImage) != nullptr)
    {
        ScriptCameraServices* cameras = GetScriptCameraServices();
        Component* camera = cameras != nullptr ? FindCamera() : nullptr;
        if (camera != nullptr)
            cameras->RemoveImageFilter(*camera, MakeImageFilter());
    }
    // A script that was not awakened was not enabled either, so it gets no OnDisable.
    if (m_DidAwake && GetMethod(kScriptSlotOnDisable) != nullptr)
    {
        CallSlot(instance, kScriptSlotOnDisable);
        if (!IsScriptInstanceAlive(instance))
            return;
    }
    if (m_DidAwake && GetMethod(kScriptSlotOnDisableInternal) != nullptr)
    {
        CallSlot(instance, kScriptSlotOnDisableInternal);
        if (!IsScriptInstanceAlive(instance))
            return;
    }
    // A script disabled before its start came due must not start while it is off; AddToManager
    // registers the call again.
    if (GetMethod(kScriptSlotCoroutineStart) != nullptr || GetMethod(kScriptSlotCoroutineMain) != nullptr)
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallDelayed(PPtr<Object>(this), &MonoBehaviour::DelayedStartCall);
    SetAudioFilterBypass(true);
}

void MonoBehaviour::Deactivate(int32_t mode)
{
    // Mode 1 is the one case in which the coroutines keep running.
    if (mode != 1)
        StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // The flag stays set, so an OnDestroy or OnDisable that destroys the same behaviour again ends
    // here and OnDestroy does not run twice.
    if (m_IsDestroying)
    {
        LogAt("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 261,
              LogMode::Error, 0);
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    // A script that was never awake gets no OnDestroy.
    if (instance == nullptr || !m_DidAwake)
        return;
    if (m_ScriptCache->GetStatus() == kScriptCacheIsScriptableObject)
        CallOnDisableForScriptableObject(instance);
    if (!IsScriptInstanceAlive(instance))
        return;
    if (GetMethod(kScriptSlotOnDestroy) != nullptr)
        CallSlot(instance, kScriptSlotOnDestroy);
}

// --- GUI and audio ---

void* MonoBehaviour::GetObjectGUIState()
{
    // Made on first use and kept for later GUI calls; the destructor gives it back. Stays null
    // without a GUI service.
    if (m_ObjectGUIState == nullptr)
        if (ScriptGUIServices* gui = GetScriptGUIServices())
            m_ObjectGUIState = gui->CreateObjectGUIState();
    return m_ObjectGUIState;
}

bool MonoBehaviour::DoGUI(int32_t layoutType, int32_t skinMode)
{
    MonoObject* instance = GetInstance();
    ScriptGUIServices* gui = GetScriptGUIServices();
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptMethod* onGUI = GetMethod(kScriptSlotGUI);
    if (instance == nullptr || onGUI == nullptr || gui == nullptr || common == nullptr)
        return false;
    StartIfNeeded(instance);
    if (!IsScriptInstanceAlive(instance))
        return false;

    void* state = GetObjectGUIState();
    const int32_t selfID = GetInstanceID();
    // The two Begin calls are closed in reverse order on both ways out below; a return added in
    // between would leave the GUI service unbalanced.
    gui->BeginOnGUI();
    gui->BeginObjectGUI(state);
    if (common->beginGUI != nullptr)
    {
        int32_t arguments[3] = {skinMode, selfID, layoutType};
        void* pointers[3] = {&arguments[0], &arguments[1], &arguments[2]};
        MonoObject* exception = nullptr;
        InvokeScriptMethod(common->beginGUI, nullptr, pointers, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, selfID, "");
    }

    MonoObject* exception = nullptr;
    InvokeScriptMethod(onGUI, instance, nullptr, &exception);
    // The object GUI state belongs to this behaviour: a destroyed behaviour took it along.
    const bool alive = IsScriptInstanceAlive(instance);
    if (exception == nullptr)
    {
        if (common->endGUI != nullptr)
        {
            void* pointers[1] = {&layoutType};
            MonoObject* endException = nullptr;
            InvokeScriptMethod(common->endGUI, nullptr, pointers, &endException);
            if (endException != nullptr)
                LogScriptingException(endException, selfID, "");
        }
        // A destroyed behaviour freed its state in the destructor, so null is passed in place of
        // the stale pointer.
        gui->EndObjectGUI(alive ? state : nullptr);
        gui->EndOnGUI();
        return gui->IsCurrentEventUsed();
    }

    void* pointers[1] = {exception};
    // Managed code decides whether the exception is an ordinary way of leaving the GUI method. If
    // it answers true, the event result is returned and nothing is logged.
    MonoObject* handled = ManagedInvocation::CallMethodByName(RequireEngineClass("GUIUtility"), "EndGUIFromException",
                                                              pointers);
    // The exception may have skipped the calls that close open clip areas, so the stack is emptied
    // before the object GUI ends.
    gui->ClearClipStack();
    gui->EndObjectGUI(alive ? state : nullptr);
    if (IsBoxedTrue(handled))
        return gui->IsCurrentEventUsed();
    LogScriptingException(exception, selfID, "");
    return false;
}

void* MonoBehaviour::GetOrCreateAudioCustomFilter()
{
    ScriptAudioServices* audio = GetScriptAudioServices();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioFilter == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        // These conditions apply to making the filter. One that exists already is returned even
        // when the game object is inactive, which is how it can be bypassed then.
        if (GetMethod(kScriptSlotAudioFilterRead) == nullptr || gameObject == nullptr || !gameObject->IsActive())
            return nullptr;
        m_AudioFilter = audio->CreateScriptFilter(*this);
        if (m_AudioFilter == nullptr)
            return nullptr;
    }
    return m_AudioFilter->GetDSP();
}

void* MonoBehaviour::GetAudioCustomFilterDSP() const
{
    return m_AudioFilter != nullptr ? m_AudioFilter->GetDSP() : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    // This call may create the filter. When it gives something, m_AudioFilter is set and can be
    // used below.
    if (GetScriptAudioServices() == nullptr || GetOrCreateAudioCustomFilter() == nullptr)
        return;
    m_AudioFilter->SetBypass(bypass);
}

MonoArray* MonoBehaviour::GetRequiredComponentsForClass(MonoClass* klass)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (klass == nullptr || common == nullptr || common->getRequiredComponents == nullptr)
        return nullptr;
    ManagedInvocation invocation(common->getRequiredComponents);
    // The runtime's type object is itself a managed object, which is why the cast to MonoObject
    // holds.
    invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(GetScriptingTypeObject(klass)));
    return reinterpret_cast<MonoArray*>(invocation.InvokeNoException());
}

MonoBehaviour* GetMonoBehaviourFromInstance(MonoObject* instance)
{
    Object* object = GetCachedPtrFromManagedWrapper(instance);
    // Requires exactly this class ID. An unlinked managed object has no cached pointer and gives
    // null; nothing is loaded by its ID.
    if (object == nullptr || object->GetClassID() != ClassID_MonoBehaviour)
        return nullptr;
    return static_cast<MonoBehaviour*>(object);
}
