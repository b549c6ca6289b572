/*
 * Runs managed enumerators as coroutines, one MoveNext per step, and lets the yielded object
 * decide when the next step comes. CreateCoroutine makes a record, links it into its behaviour's
 * list and calls Run; Run hands over to ProcessCurrent and ProcessYieldInstruction, which arrange
 * for ContinueCallback to call Run again. A record lives by refCount, with a reference for each
 * pending continuation, and ends in Release when nothing will continue it. A managed Coroutine
 * object can keep the finished record's memory until its finalizer has run. The counts and lists
 * are unlocked, so the work belongs on the main thread.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Counts allocated records, including finished ones that a managed object still points to. Atomic
// but relaxed: the number orders no other memory access.
std::atomic<int32_t> s_LiveRecords{0};

// The modes of the scheduled steps: the frame passes from the next frame on, the fixed-step pass,
// the end-of-frame pass.
constexpr int32_t kNextFrame = FramePass | NotThisFrame;

void LogCoroutineMessageAt(const char* text, int32_t line, int32_t mode, int32_t instanceID)
{
    LogMessage(text, 0, "", line, mode, instanceID, 0);
}

int32_t BehaviourID(const Coroutine* coroutine)
{
    return coroutine->behaviour != nullptr ? coroutine->behaviour->GetInstanceID() : 0;
}

// Yield instructions keep their one value in the first field after the object header.
template<class T>
T ReadFirstField(MonoObject* object)
{
    // Copied without any check of the object's class, so the caller tests the class first and
    // picks T to match the managed field. In a 64-bit process the header is two pointers, so the
    // value is read from byte 16.
    T value;
    memcpy(&value, reinterpret_cast<char*>(object) + sizeof(MonoObject), sizeof(T));
    return value;
}

// A class counts as a subclass of itself here, and interfaces are not considered. A null base,
// from a failed lookup, matches nothing.
bool IsOfClass(MonoClass* klass, MonoClass* base)
{
    return base != nullptr && mono_class_is_subclass_of(klass, base, false);
}

// One more reference for the step scheduled now; a refused schedule hands it back at once.
void ScheduleStep(Coroutine* coroutine, float delay, int32_t mode)
{
    // Counted before the call, because a refused schedule runs Release inside it; counting
    // afterwards could let the record be freed first.
    ++coroutine->refCount;
    // The behaviour is both the target that ContinueCallback compares and the key by which the
    // stop methods find this call to cancel it.
    CallDelayed(&Coroutine::ContinueCallback, PPtr<Object>(coroutine->behaviour), delay, coroutine, 0.0f,
                &Coroutine::Release, mode);
}

// Filter for CancelCallDelayed: the first argument is the record stored with the call, the second
// the name that StopCoroutine passed in.
bool NameMatches(void* callUserData, void* name)
{
    return Coroutine::IsStartedFromMethodNamed(static_cast<Coroutine*>(callUserData), static_cast<const char*>(name));
}

// Only for a record whose refCount is 0 and whose pointer no managed object will use again.
void FreeRecord(Coroutine* coroutine)
{
    delete coroutine;
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

void ReleaseFromFinalizer(void* data)
{
    Coroutine::CleanupFromManagedWrapper(static_cast<Coroutine*>(data));
}

// A stopped coroutine loses its behaviour; what it waited for no longer holds it.
void Detach(Coroutine* coroutine)
{
    // Unlinked first: StopAllCoroutines loops until the list is empty, and the Release below may
    // free the record.
    coroutine->RemoveFromList();
    coroutine->behaviour = nullptr;
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        // Both directions of the link are cut before the waiting reference is given back, so
        // neither record is left pointing at one that may be gone.
        awaited->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
        Coroutine::Release(coroutine);
    }
    else if (coroutine->asyncOperation != nullptr)
        Coroutine::Release(coroutine);
}
} // namespace

// A null prev means not linked, so a second call does nothing. The list is a ring through the
// head, so a linked record has two neighbours and the ends need no special case.
void Coroutine::RemoveFromList()
{
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void CoroutineList::PushFront(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    coroutine.prev = &m_Head;
    coroutine.next = m_Head.next;
    // The old first record is reached through m_Head.next, so that pointer is overwritten last. In
    // an empty ring it is the head itself, and the same four assignments work.
    m_Head.next->prev = &coroutine;
    m_Head.next = &coroutine;
}

// Cuts the records loose without releasing references. A continuation that still arrives finds no
// behaviour, so ContinueCallback logs instead of running it.
void CoroutineList::DetachAll()
{
    while (Coroutine* oldest = Oldest())
    {
        oldest->RemoveFromList();
        oldest->behaviour = nullptr;
    }
}

// --- Steps ---

void Coroutine::Run(Coroutine* coroutine)
{
    // Run's own reference: the managed step can stop this very coroutine and drop the others, and
    // the record must outlast the call.
    ++coroutine->refCount;
    // Read before the step, which may clear the behaviour, so that an exception is still logged
    // against the right object.
    const int32_t context = BehaviourID(coroutine);
    MonoException* exception = nullptr;
    const bool moved = coroutine->moveNextThunk(coroutine->enumerator, &exception) != 0;
    if (exception != nullptr)
        LogScriptingException(exception, context, "");
    // The return value of MoveNext counts only when no exception was thrown.
    const bool keepGoing = exception == nullptr && moved;

    // Read before Release, which may free the record. A value of 1 means that only Run's own
    // reference was left, so the record has ended and must not be touched below.
    const int32_t remembered = coroutine->refCount;
    Release(coroutine);
    if (remembered == 1 || exception != nullptr)
        return;
    if (!keepGoing)
    {
        if (Coroutine* waiter = coroutine->continueWhenFinished)
        {
            // The links are cleared before the waiter runs, since its next step may wait for
            // another coroutine and set them anew. The Release after it returns the reference
            // taken when the waiting began.
            coroutine->continueWhenFinished = nullptr;
            waiter->waitingFor = nullptr;
            if (waiter->behaviour != nullptr)
                Run(waiter);
            Release(waiter);
        }
        return;
    }
    // The behaviour is null when the step stopped its own coroutine; nothing more is scheduled
    // then, and the record ends with its remaining references.
    if (coroutine->behaviour != nullptr)
        ProcessCurrent(coroutine);
}

// Reads the enumerator's Current and arranges the next step. Returning without arranging one takes
// no new reference, so the coroutine ends when the caller releases its own.
void Coroutine::ProcessCurrent(Coroutine* coroutine)
{
    if (coroutine->currentThunk == nullptr)
        return;
    const int32_t context = BehaviourID(coroutine);
    MonoException* exception = nullptr;
    MonoObject* yielded = coroutine->currentThunk(coroutine->enumerator, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, context, "");
        return;
    }
    // Current is managed code too and may have stopped the coroutine.
    if (coroutine->behaviour == nullptr)
        return;
    if (yielded != nullptr)
        ProcessYieldInstruction(coroutine, yielded);
    else
        ScheduleStep(coroutine, 0.0f, kNextFrame);
}

// Chooses the continuation by the class of the yielded object. A branch that wants a later step
// takes a reference for it.
void Coroutine::ProcessYieldInstruction(Coroutine* coroutine, MonoObject* yielded)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = mono_object_get_class(yielded);
    if (common == nullptr)
    {
        ScheduleStep(coroutine, 0.0f, kNextFrame);
        return;
    }
    if (IsOfClass(klass, common->waitForSeconds))
    {
        // The float is the delay: a yielded 2.5 schedules the step 2.5 later, and a 0 still waits
        // for the next frame because of the mode.
        ScheduleStep(coroutine, ReadFirstField<float>(yielded), kNextFrame);
        return;
    }
    if (IsOfClass(klass, common->waitForFixedUpdate))
    {
        ScheduleStep(coroutine, 0.0f, FixedStepPass);
        return;
    }
    if (IsOfClass(klass, common->waitForEndOfFrame))
    {
        ScheduleStep(coroutine, 0.0f, EndOfFramePass);
        return;
    }
    if (IsOfClass(klass, common->coroutine))
    {
        Coroutine* awaited = ReadFirstField<Coroutine*>(yielded);
        // Nothing to wait for, so the next step runs at once, nested in this call and within the
        // same frame.
        if (awaited == nullptr || awaited->done)
            Run(coroutine);
        else if (awaited->continueWhenFinished != nullptr)
            LogCoroutineMessageAt("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
                  "another coroutine!",
                  322, LogMode::Log, BehaviourID(coroutine));
        else
        {
            // Keeps the waiter alive while no delayed call refers to it; Run, Release or Detach
            // gives this reference back.
            ++coroutine->refCount;
            awaited->continueWhenFinished = coroutine;
            coroutine->waitingFor = awaited;
        }
        return;
    }
    ScriptAsyncServices* async = GetScriptAsyncServices();
    if (IsOfClass(klass, common->www))
    {
        void* download = ReadFirstField<void*>(yielded);
        if (download != nullptr && async != nullptr)
        {
            // Taken before the request, as in ScheduleStep, but here a refusal is reported by the
            // return value and the reference is handed back by this method.
            ++coroutine->refCount;
            if (!async->CallWhenDownloadDone(download, &ContinueCallback, coroutine->behaviour, coroutine, &Release))
                Release(coroutine);
        }
        return;
    }
    if (IsOfClass(klass, common->asyncOperation))
    {
        void* operation = ReadFirstField<void*>(yielded);
        // With a null operation or no services the code falls through to the wait for the next
        // frame at the end.
        if (operation != nullptr && async != nullptr)
        {
            if (async->IsOperationDone(operation))
                ScheduleStep(coroutine, 0.0f, kNextFrame);
            else if (async->OperationHasCoroutineCallback(operation))
            {
                // The operation has room for one coroutine callback. The second coroutine doesn't
                // replace it but goes on in the next frame, without waiting for the operation.
                LogCoroutineMessageAt("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                      "operation can only be yielded once.",
                      362, LogMode::Error, 0);
                ScheduleStep(coroutine, 0.0f, kNextFrame);
            }
            else
            {
                ++coroutine->refCount;
                coroutine->asyncOperation = operation;
                // The operation gets a reference of its own, because Release still uses the
                // pointer to clear the callback.
                async->RetainOperation(operation);
                async->SetOperationCoroutineCallback(operation, &ContinueCallback, coroutine->behaviour, coroutine,
                                                     &Release);
            }
            return;
        }
    }
    // Any other object ends up here: a boxed 5 matches none of the classes and simply waits one
    // frame.
    ScheduleStep(coroutine, 0.0f, kNextFrame);
}

void Coroutine::ContinueCallback(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // The object must still be the coroutine's behaviour. After Detach or DetachAll that field is
    // null, so a late call can't run the step. The reference isn't dropped here; that is left to
    // the cleanup function registered with the call.
    if (object != nullptr && object == static_cast<Object*>(coroutine->behaviour))
        Run(coroutine);
    else
        LogCoroutineMessageAt("Coroutine continue failure", 65, LogMode::Error, 0);
}

// Gives back one reference; the last one ends the coroutine. Also serves as the cleanup function
// of delayed calls and async callbacks, hence the void pointer.
void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->refCount > 0)
        return;
    coroutine->done = true;
    if (Coroutine* waiter = coroutine->continueWhenFinished)
    {
        coroutine->continueWhenFinished = nullptr;
        waiter->waitingFor = nullptr;
        // The waiter is released, not run. If B throws while A waits for it, Run returns early,
        // B's count falls to 0 here, and A ends too when this was its last reference.
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    if (void* operation = coroutine->asyncOperation)
    {
        coroutine->asyncOperation = nullptr;
        if (ScriptAsyncServices* async = GetScriptAsyncServices())
        {
            async->SetOperationCoroutineCallback(operation, nullptr, nullptr, nullptr, nullptr);
            async->ReleaseOperation(operation);
        }
    }
    // The record lies in native memory that the collector doesn't scan, so this handle kept the
    // enumerator alive; the raw pointer is useless from here on.
    ScriptingGCHandleFree(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    coroutine->enumerator = nullptr;
    // With a managed object left, the memory stays, so that a script yielding it later can still
    // read done. CleanupFromManagedWrapper then frees it.
    if (coroutine->referencedByManaged == 0)
        FreeRecord(coroutine);
}

// The managed object's side of the lifetime, run on the main thread. Whichever of this and the
// last Release comes second frees the record.
void Coroutine::CleanupFromManagedWrapper(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->referencedByManaged == 0)
        return;
    if (coroutine->refCount != 0)
    {
        // Still running: it frees itself when its count reaches 0.
        coroutine->referencedByManaged = 0;
        return;
    }
    if (coroutine->IsInList())
    {
        LogCoroutineMessageAt("coroutine->IsInList()", 151, LogMode::Error, 0);
        coroutine->RemoveFromList();
    }
    FreeRecord(coroutine);
}

bool Coroutine::IsStartedFromMethodNamed(Coroutine* coroutine, const char* name)
{
    // A coroutine started from an enumerator has no method, so it matches no name.
    return coroutine->method != nullptr && name != nullptr &&
           strcmp(GetScriptingMethodName(coroutine->method), name) == 0;
}

// --- The behaviour's side ---

Coroutine* MonoBehaviour::CreateCoroutine(MonoBehaviour& behaviour, MonoObject* enumerator, ScriptMethod* method)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptMethodCache* methods = GetScriptMethodCachePtr();
    ScriptMethod* moveNext = nullptr;
    ScriptMethod* current = nullptr;
    if (common != nullptr && methods != nullptr && enumerator != nullptr)
    {
        if (common->iEnumeratorMoveNext != nullptr)
            moveNext = FindVirtualScriptingMethod(enumerator, common->iEnumeratorMoveNext, *methods);
        if (common->iEnumeratorCurrent != nullptr)
            current = FindVirtualScriptingMethod(enumerator, common->iEnumeratorCurrent, *methods);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        const std::string text = method != nullptr ? FormatString("Coroutine '%s' couldn't be started!",
                                                                  GetScriptingMethodName(method))
                                                   : std::string("Coroutine couldn't be started!");
        LogCoroutineMessageAt(text.c_str(), 757, LogMode::Log, behaviour.GetInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine();
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
    coroutine->enumerator = enumerator;
    // Taken before the first step, since managed code may trigger a collection.
    coroutine->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->moveNextThunk = reinterpret_cast<Coroutine::MoveNextThunk>(mono_method_get_unmanaged_thunk(moveNext->method));
    coroutine->currentThunk = reinterpret_cast<Coroutine::CurrentThunk>(mono_method_get_unmanaged_thunk(current->method));
    coroutine->behaviour = &behaviour;
    // The creator's reference, held across the first step and returned below.
    coroutine->refCount = 1;
    // Linked before the first step, so that a script which stops its coroutines in that step finds
    // this one as well.
    behaviour.m_Coroutines.PushFront(*coroutine);

    Coroutine::Run(coroutine);
    // Tells whether anything will continue the coroutine. If the first step yields null, the
    // scheduled step makes the count 2 and the record is returned with 1 left. If it finishes at
    // once, the count is 1, Release ends the record and the caller gets null.
    const int32_t remembered = coroutine->refCount;
    Coroutine::Release(coroutine);
    return remembered >= 2 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        const std::string text =
            FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                         GetName());
        LogCoroutineMessageAt(text.c_str(), 993, LogMode::Error, GetInstanceID());
        return nullptr;
    }
    ScriptMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        const std::string text = FormatString("Coroutine '%s' couldn't be started!", name);
        LogCoroutineMessageAt(text.c_str(), 1000, LogMode::Error, GetInstanceID());
        return nullptr;
    }
    return CallMethodOrStartCoroutine(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    // A null here can also mean that the coroutine finished in its first step, not just that it
    // failed to start.
    Coroutine* coroutine = StartCoroutineByName(name, argument);
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

MonoObject* MonoBehaviour::StartCoroutineManagedFromEnumerator(MonoObject* enumerator)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        const std::string text = FormatString(
            "Coroutine couldn't be started because the the game object '%s' is inactive!", GetName());
        LogCoroutineMessageAt(text.c_str(), 820, LogMode::Error, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = CreateCoroutine(*this, enumerator, nullptr);
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (name == nullptr)
        return;
    // Cancelled before the list is searched: a record that lived only by its delayed step is
    // released, and so unlinked, by then.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCallback, &NameMatches,
                                 const_cast<char*>(name));
    // The cancelled steps took their references along; the oldest record of that name that still
    // waits for something else is stopped here.
    for (Coroutine* coroutine = m_Coroutines.Oldest(); coroutine != nullptr; coroutine = m_Coroutines.Newer(*coroutine))
    {
        if (Coroutine::IsStartedFromMethodNamed(coroutine, name))
        {
            // May free the record, so the loop must leave at once instead of asking for the next
            // one.
            Detach(coroutine);
            break;
        }
    }
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    if (GetInstanceID() != 0)
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        {
            ScriptAsyncServices* async = GetScriptAsyncServices();
            // Steps waiting for a download are polled through a callback of their own, so it has
            // to be cancelled along with ContinueCallback.
            DelayedCallback* poll = async != nullptr ? async->GetDownloadPollCallback() : nullptr;
            if (poll != nullptr)
                calls->CancelEitherCallback(PPtr<Object>(this), &Coroutine::ContinueCallback, poll);
            else
                calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCallback);
        }
    }
    // Restarts from the oldest each time, because Detach unlinks the record and may free it.
    while (Coroutine* coroutine = m_Coroutines.Oldest())
        Detach(coroutine);
}

// --- Managed Coroutine objects ---

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    MonoObject* managed = CreateScriptingObjectOfClass(common->coroutine);
    if (managed == nullptr)
        return nullptr;
    // A flag, not a count: a record may have one managed object. It is set only after the
    // allocation succeeded; otherwise the record would wait for a finalizer that never runs.
    coroutine->referencedByManaged = 1;
    memcpy(reinterpret_cast<char*>(managed) + sizeof(MonoObject), &coroutine, sizeof(coroutine));
    return managed;
}

Coroutine* GetCoroutineFromManaged(MonoObject* managed)
{
    return managed != nullptr ? ReadFirstField<Coroutine*>(managed) : nullptr;
}

void ReleaseCoroutineFromFinalizer(Coroutine* coroutine)
{
    // Finalizers run on a thread of their own, while the count and the list are unlocked, so the
    // cleanup is queued for the main thread.
    if (coroutine != nullptr)
        ReleaseOnMainThread(&ReleaseFromFinalizer, coroutine);
}

int32_t GetLiveCoroutineRecordCount()
{
    return s_LiveRecords.load(std::memory_order_relaxed);
}

// --- Bindings ---

namespace
{
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    ReleaseCoroutineFromFinalizer(GetCoroutineFromManaged(self));
}

// Each row pairs the full managed method name with its native function, whose parameters must
// match the managed declaration, here the object itself.
const InternalCallEntry kCoroutineBindings[] = {
    {"KavraEngine.Coroutine::ReleaseCoroutine", (const void*)&Coroutine_ReleaseCoroutine},
};
} // namespace

void RegisterCoroutineBindings()
{
    RegisterInternalCallTable(kCoroutineBindings, int(sizeof(kCoroutineBindings) / sizeof(kCoroutineBindings[0])));
}
