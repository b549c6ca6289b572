#pragma once
// The script component: a Behaviour bound to a MonoScript that owns one instance of the script's
// managed class and turns the engine's events into calls of its methods: Awake, OnEnable and Start
// at loading and activation, Update, LateUpdate and FixedUpdate through the update lists, OnGUI,
// OnRenderObject, OnRenderImage and OnAudioFilterRead through the subsystems that install their
// services (ScriptComponentServices.h), every message scripts may receive, OnDisable and OnDestroy.
// The same class carries ScriptableObject instances (script status 1, no game object).
//
// A behaviour is alive while its managed instance still holds its native pointer. Script code may
// destroy the behaviour during any call, so every sequence keeps the instance on the stack and
// tests it after each call before touching the behaviour again.
#include <cstdint>
#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectDefines.h"

class DeferredScriptFields;
class MonoScript;
class ScriptAudioFilter;
class ScriptUpdateBatch;
struct ScriptMethod;

class MonoBehaviour : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)

public:
    // The three update operations, by index (CallUpdateMethod).
    enum UpdateIndex : int32_t
    {
        kUpdate = 0,
        kLateUpdate = 1,
        kFixedUpdate = 2,
    };

    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    // Message forwarding, the script binder of clones, the scriptable-object factory, the execution
    // order of the awake queue and the m_Enabled animation binding (class callbacks).
    static void InitializeClass();
    static void CleanupClass();

    // --- Object ---
    void PostLoad(int32_t mode) override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsTypeTreePerInstance() const override { return true; }
    using Super::TransferEntry;
    void TransferEntry(DirectWriter& transfer) override;
    void TransferEntry(DirectReader& transfer) override;
    void TransferEntry(ReferenceRemapTransfer& transfer) override;
    void TransferEntry(TypeTreeBuilder& transfer) override;
    void TransferEntry(DirectReaderSwapped& transfer) override;
    void TransferEntry(ConvertingReader& transfer) override;

    // --- Component ---
    uint32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    // Stops the coroutines, except for operation code 1.
    void Deactivate(int32_t mode) override;

    // --- Behaviour ---
    void Update() override { CallUpdateMethod(kUpdate); }
    void LateUpdate() override { CallUpdateMethod(kLateUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kFixedUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // The GUI manager's call for each listener: OnGUI between the GUI state's begin and end; whether
    // the current event was used.
    virtual bool DoGUI(int32_t layoutType, int32_t skinMode);

    // --- Script and managed instance ---
    // Binds the script (by instance ID; 0 for none) and rebuilds the managed instance, taking the
    // given one instead of creating it when not null.
    void SetScript(int32_t scriptInstanceID, MonoObject* instance = nullptr);
    int32_t GetScriptInstanceID() const { return m_Script; }
    // The bound script, resolved (loaded when needed); null when it does not resolve to a script.
    MonoScript* GetScript() const;
    void RebuildMonoInstance(MonoObject* instance);
    void ReleaseMonoInstance();
    // A component read on a loading thread binds its script and reads its script fields on the main
    // thread: this does it (on the main thread only; nothing when it was done). Every post-load
    // step, a request for its managed object and the wake of its loaded batch run it first. False
    // when the script's constructor destroyed the component.
    bool ApplyDeferredScriptFields();
    bool HasDeferredScriptFields() const { return m_DeferredFields != nullptr; }
    MonoObject* GetInstance() const { return static_cast<MonoObject*>(GetCachedScriptingObject()); }
    // The cache's class; null without cache.
    MonoClass* GetClass() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // Method table slot (ScriptMethodSlot, or kScriptMessageSlotBase + message ID); null without table.
    ScriptMethod* GetMethod(int32_t slot) const
    {
        return m_Methods != nullptr && (uint32_t)slot < m_MethodCount ? m_Methods[slot] : nullptr;
    }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    // The script's declared class name and its namespace-qualified form; empty without script.
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    // The order key of the update lists: the script's execution order, 0 without script.
    int32_t GetExecutionOrder() const;

    // --- Calls ---
    // The instance method of that name (its class or a base); null without managed instance.
    ScriptMethod* FindMethod(const char* name) const;
    // Calls the method with the optional argument converted to its parameter (see the .cpp);
    // null (logged) when the parameters do not fit or the thread is not attached.
    MonoObject* CallMethod(ScriptMethod* method, MonoObject* argument, MonoObject** exception);
    // CallMethod with exception logging; an IEnumerator result starts a coroutine, returned.
    Coroutine* CallMethodOrStartCoroutine(ScriptMethod* method, MonoObject* argument = nullptr);
    // A coroutine over what the method returned, when its return class is IEnumerator.
    Coroutine* TryCreateAndRunCoroutine(ScriptMethod* method, MonoObject* returned);
    // The parameterless method of that name, called with exception logging; false when none.
    bool CallMethodByName(const char* name);
    void CallUpdateMethod(int32_t index);
    // Hands the update call of that kind (UpdateIndex) to the batch of the running tick; false when
    // it must be called now (not started yet, not in its managers, or no dispatcher).
    bool DeferUpdate(int32_t index, ScriptUpdateBatch& batch);
    void CallOnRenderObject();
    bool IsInRenderObjectList() const { return m_RenderObjectNode.IsInList(); }
    static void RenderImageFilterCallback(MonoBehaviour* behaviour, Object* source, Object* destination);

    // The forwarder and test registered for every message of the class.
    static void HandleMessage(Object* receiver, int32_t messageID, MessageData& data);
    static bool CanHandleMessage(Object* receiver, int32_t messageID, MessageData& data);

    // Reset, smart reset and post-load (mode 4), after creation at run time.
    void CallResetAndPostLoad();
    // Before the unloading of unreferenced assets destroys it; whether it is still alive.
    bool DisableForUnload();

    // --- GUI and audio ---
    void* GetObjectGUIState();
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // The DSP of the script audio filter, made on first use (OnAudioFilterRead on an active object).
    void* GetOrCreateAudioCustomFilter();
    void* GetAudioCustomFilterDSP() const;

    // AttributeHelperEngine.GetRequiredComponents of the class's type object.
    static MonoArray* GetRequiredComponentsForClass(MonoClass* klass);
    MonoArray* GetRequiredComponents() const { return GetRequiredComponentsForClass(GetClass()); }

    // --- Coroutines ---
    static Coroutine* CreateCoroutine(MonoBehaviour& behaviour, MonoObject* enumerator, ScriptMethod* method);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManagedFromEnumerator(MonoObject* enumerator);
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    CoroutineList& GetCoroutines() { return m_Coroutines; }
    // The delayed call that runs Start when no update came first.
    static void DelayedStartCall(Object* object, void* userData);

    template<class TransferFunction>
    void TransferOwnFields(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferScriptFields(TransferFunction& transfer);
    template<class Reader>
    void TransferReadEntry(Reader& transfer);

private:
    // Awake (and OnEnable when the game object is active) the first time; false when the behaviour
    // died or was disabled on the way.
    void AddToUpdateLists();
    void RemoveFromUpdateLists();
    // Main, then Start, once.
    void StartIfNeeded(MonoObject* instance);
    // Calls a parameterless slot with exception logging; whether it threw.
    bool CallSlot(MonoObject* instance, int32_t slot);
    // Turns the bypass of the audio filter on or off when there is one.
    void SetAudioFilterBypass(bool bypass);
    Component* FindCamera();
    ScriptImageFilter MakeImageFilter() const;
    void CallOnDisableForScriptableObject(MonoObject* instance);
    // Drops the call waiting in the update batch.
    void CancelBatchedUpdate();

    // The native entry points of Update, LateUpdate and FixedUpdate (this, exception out).
    typedef void (*UpdateThunk)(MonoObject* self, MonoException** exception);

    // What every frame reads comes first, next to the base classes' fields, so that a behaviour's
    // per-frame call touches as few cache lines as possible.
    ScriptMethod* const* m_Methods = nullptr;
    uint32_t m_MethodCount = 0;
    // The slot of this behaviour's call in the update batch of that generation; -1 when none.
    int32_t m_BatchSlot = -1;
    uint32_t m_BatchGeneration = 0;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    BehaviourListNode m_UpdateNode;
    // The delegates the update batch calls (pinned by their handles), made on first use.
    MonoObject* m_UpdateCalls[3] = {};
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    UpdateThunk m_UpdateThunks[3] = {};
    uint32_t m_UpdateCallHandles[3] = {};

    int32_t m_Script = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_Name;
    CoroutineList m_Coroutines;
    ScriptBehaviourListNode m_GUINode;
    ScriptBehaviourListNode m_RenderObjectNode;
    void* m_ObjectGUIState = nullptr;
    ScriptAudioFilter* m_AudioFilter = nullptr;
    // The script fields of a read on a loading thread, until the main thread reads them.
    DeferredScriptFields* m_DeferredFields = nullptr;
};

// Whether the managed instance still holds a native pointer (the behaviour was not destroyed).
inline bool IsScriptInstanceAlive(MonoObject* instance)
{
    return instance != nullptr && GetCachedPtrFromManagedWrapper(instance) != nullptr;
}

// The behaviour whose managed instance this is; null for null or a destroyed behaviour.
MonoBehaviour* GetMonoBehaviourFromInstance(MonoObject* instance);

// Registrars of KavraEngine.Behaviour's and KavraEngine.MonoBehaviour's internal calls.
void RegisterBehaviourBindings();
void RegisterMonoBehaviourBindings();
