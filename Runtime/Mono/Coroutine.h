#pragma once
// The native record of a running coroutine: a script enumerator stepped by MoveNext, whose yielded
// value (Current) says when the next step runs. Every resumption is a delayed call on the owning
// behaviour's instance ID (so destroying the behaviour drops its pending steps), a wait on another
// coroutine, or the completion of a download or asynchronous operation. Main thread only.
//
// Reference counting: the creator holds one reference during the first step, each running step one,
// and each scheduled resumption one until its clean-up runs (or the awaited coroutine ends). At 0 the
// record is done and detached; it is freed unless a managed Coroutine object still holds it.
#include <cstdint>

#include <mono/metadata/object.h>

class MonoBehaviour;
class Object;
struct ScriptMethod;

// Links in the owning behaviour's list (null when not linked). The list's head is a bare link, so a
// behaviour without coroutines does not carry a whole record.
struct CoroutineLink
{
    CoroutineLink* next = nullptr;
    CoroutineLink* prev = nullptr;
};

struct Coroutine : CoroutineLink
{
    // Pinned by the handle, so the raw pointer stays valid while the handle lives.
    MonoObject* enumerator = nullptr;
    uint32_t enumeratorHandle = 0;
    // The method that returned the enumerator; null when started from an enumerator value.
    ScriptMethod* method = nullptr;
    ScriptMethod* moveNext = nullptr;
    ScriptMethod* current = nullptr;
    // Their native entry points (this, exception out): each step calls them without boxing.
    typedef MonoBoolean (*MoveNextThunk)(MonoObject* self, MonoException** exception);
    typedef MonoObject* (*CurrentThunk)(MonoObject* self, MonoException** exception);
    MoveNextThunk moveNextThunk = nullptr;
    CurrentThunk currentThunk = nullptr;
    // Null once the coroutine has been stopped.
    MonoBehaviour* behaviour = nullptr;
    int32_t refCount = 0;
    // A managed Coroutine object holds this record.
    uint32_t referencedByManaged = 0;
    bool done = false;
    Coroutine* continueWhenFinished = nullptr;
    Coroutine* waitingFor = nullptr;
    // The asynchronous operation this one waits for (retained).
    void* asyncOperation = nullptr;

    bool IsInList() const { return prev != nullptr; }
    void RemoveFromList();

    // One step: MoveNext, then what the yielded value asks for.
    static void Run(Coroutine* coroutine);
    static void ProcessCurrent(Coroutine* coroutine);
    static void ProcessYieldInstruction(Coroutine* coroutine, MonoObject* yielded);
    // The callback of every scheduled step; object is the behaviour the call was bound to.
    static void ContinueCallback(Object* object, void* userData);
    // The clean-up of every scheduled step: drops one reference.
    static void Release(void* userData);
    // The managed Coroutine object is gone (its finalizer ran).
    static void CleanupFromManagedWrapper(Coroutine* coroutine);
    static bool IsStartedFromMethodNamed(Coroutine* coroutine, const char* name);
};

// A behaviour's coroutines: an intrusive list with a sentinel head, newest at the front. It holds no
// references.
class CoroutineList
{
public:
    CoroutineList()
    {
        m_Head.next = &m_Head;
        m_Head.prev = &m_Head;
    }
    ~CoroutineList() { DetachAll(); }
    CoroutineList(const CoroutineList&) = delete;
    CoroutineList& operator=(const CoroutineList&) = delete;

    void PushFront(Coroutine& coroutine);
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    // The oldest coroutine, null when empty.
    Coroutine* Oldest() { return IsEmpty() ? nullptr : static_cast<Coroutine*>(m_Head.prev); }
    // The next newer coroutine, null at the front.
    Coroutine* Newer(Coroutine& coroutine)
    {
        return coroutine.prev != &m_Head ? static_cast<Coroutine*>(coroutine.prev) : nullptr;
    }
    // Unlinks every record and clears its behaviour.
    void DetachAll();

private:
    CoroutineLink m_Head;
};

// A managed Coroutine object for the record (which it then holds); null when the class is missing.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
// The record of a managed Coroutine object, null for null.
Coroutine* GetCoroutineFromManaged(MonoObject* managed);
// The finalizer's release of a managed Coroutine's record: run on the main thread (queued when it
// comes from another thread).
void ReleaseCoroutineFromFinalizer(Coroutine* coroutine);
// Records alive now (for tests and leak checks).
int32_t GetLiveCoroutineRecordCount();

// Registrar of KavraEngine.Coroutine's internal call.
void RegisterCoroutineBindings();
