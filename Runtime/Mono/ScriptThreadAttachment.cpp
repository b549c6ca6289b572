#include "Runtime/Mono/ScriptThreadAttachment.h"

#include <mono/metadata/mono-gc.h>
#include <signal.h>

#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"

namespace
{
struct AttachmentSlot
{
    ThreadID thread;
    MonoThread* managedThread;
    int32_t count;
};

// Zero-initialised; a slot is free while its count is 0.
AttachmentSlot s_Slots[kScriptThreadAttachmentSlots];
Mutex s_SlotsMutex;
// Held by a thread the runtime has never known while it attaches, and by the engine's own full
// collections. The collector stops every thread the runtime knows with a signal, and a thread the
// attach has just listed waits inside it for the collector's lock; under the thread checker, which
// holds a signal back while its thread is blocked on a lock, that thread never answered and the
// collection waited for good (players stopped in a level load's collection while the mixer
// attached for its first script filter). A thread the runtime knows never waits for it: the
// collection would wait for that thread in turn.
Mutex s_AttachCollectMutex;
thread_local bool t_EverAttached = false;

int FindSlotOfCurrentThread()
{
    for (int i = 0; i < kScriptThreadAttachmentSlots; ++i)
        if (s_Slots[i].count > 0 && Thread::EqualsCurrentThreadID(s_Slots[i].thread))
            return i;
    return -1;
}
} // namespace

void* ScriptingAttachCurrentThread(MonoDomain* domain)
{
    if (domain == nullptr)
        return nullptr; // no runtime to attach to
    const ThreadID self = Thread::GetCurrentThreadID();
    int slot = -1;
    {
        MutexAutoLock lock(s_SlotsMutex);
        slot = FindSlotOfCurrentThread();
        if (slot >= 0)
        {
            ++s_Slots[slot].count;
            return reinterpret_cast<void*>(self);
        }
        for (int i = 0; i < kScriptThreadAttachmentSlots && slot < 0; ++i)
            if (s_Slots[i].count == 0)
                slot = i;
        if (slot < 0)
            return nullptr;
        // Taken before the runtime knows the thread; only this thread changes its own slot.
        s_Slots[slot].thread = self;
        s_Slots[slot].count = 1;
        s_Slots[slot].managedThread = nullptr;
    }
    // The runtime attaches and detaches outside the table's lock: the attach waits for a
    // collection to end, and that collection waited for good for an attached thread that was
    // waiting for the table (to detach or to count a nested call).
    MonoThread* managedThread = nullptr;
    if (t_EverAttached)
        managedThread = mono_thread_attach(domain);
    else
    {
        MutexAutoLock attachLock(s_AttachCollectMutex);
        managedThread = mono_thread_attach(domain);
        t_EverAttached = true;
    }
    MutexAutoLock lock(s_SlotsMutex);
    s_Slots[slot].managedThread = managedThread;
    return reinterpret_cast<void*>(self);
}

void CollectAllScriptGarbage()
{
    if (mono_get_root_domain() == nullptr)
        return;
    MutexAutoLock attachLock(s_AttachCollectMutex);
    mono_gc_collect(mono_gc_max_generation());
}

bool ScriptingDetachCurrentThread()
{
    MonoThread* managedThread = nullptr;
    {
        MutexAutoLock lock(s_SlotsMutex);
        const int slot = FindSlotOfCurrentThread();
        if (slot < 0)
            return false;
        if (--s_Slots[slot].count > 0)
            return true;
        managedThread = s_Slots[slot].managedThread;
        s_Slots[slot] = AttachmentSlot();
    }
    mono_thread_detach(managedThread);
    return true;
}

// Exported by the runtime, not declared in its installed headers.
extern "C" void* mono_threads_enter_gc_safe_region_unbalanced(void** stackdata);
extern "C" void mono_threads_exit_gc_safe_region_unbalanced(void* cookie, void** stackdata);

namespace
{
// The collector's safe mode, entered by a thread attached until exit between its calls. Not
// instrumented: the runtime copies the stack between the marker and its own frames.
__attribute__((no_sanitize_address)) void* EnterSafeRegion()
{
    void* stackdata = nullptr;
    return mono_threads_enter_gc_safe_region_unbalanced(&stackdata);
}
__attribute__((no_sanitize_address)) void ExitSafeRegion(void* cookie)
{
    void* stackdata = nullptr;
    mono_threads_exit_gc_safe_region_unbalanced(cookie, &stackdata);
}

// Runs on the thread's way out, before the runtime's own per-thread clean-up.
struct AttachedUntilExit
{
    bool attached = false;
    bool resting = false;
    void* cookie = nullptr;
    // The signal mask the thread had when it attached. The collector stops an attached thread with
    // a suspend signal whose handler waits for a restart signal; under the thread checker, which
    // holds such signals back and delivers them nested, the thread came out of that handshake with
    // every signal blocked, and the next collection waited for good for its answer. The mask is put
    // back at each call's start and before each rest.
    sigset_t ownMask;
    void RestoreOwnMask() const { pthread_sigmask(SIG_SETMASK, &ownMask, nullptr); }
    ~AttachedUntilExit()
    {
        if (!attached || GetScriptRootDomain() == nullptr)
            return;
        if (resting)
            ExitSafeRegion(cookie);
        ScriptingDetachCurrentThread();
    }
};
thread_local AttachedUntilExit t_AttachedUntilExit;
} // namespace

bool ScriptingAttachCurrentThreadUntilExit(MonoDomain* domain)
{
    if (Thread::CurrentThreadIsMainThread())
        return true;
    AttachedUntilExit& attachment = t_AttachedUntilExit;
    if (!attachment.attached)
    {
        pthread_sigmask(SIG_SETMASK, nullptr, &attachment.ownMask);
        attachment.attached = ScriptingAttachCurrentThread(domain) != nullptr;
    }
    else if (attachment.resting)
    {
        ExitSafeRegion(attachment.cookie);
        attachment.resting = false;
        attachment.RestoreOwnMask();
    }
    return attachment.attached;
}

void ScriptingRestUntilNextCall()
{
    AttachedUntilExit& attachment = t_AttachedUntilExit;
    if (Thread::CurrentThreadIsMainThread() || !attachment.attached || attachment.resting)
        return;
    // A suspend signal that came during the call and was left blocked is answered here, while the
    // collector still counts the thread as running.
    attachment.RestoreOwnMask();
    attachment.cookie = EnterSafeRegion();
    attachment.resting = true;
}

bool IsCurrentThreadAttachedToScripting()
{
    // mono_thread_current aborts the process on a thread the runtime does not know; the current
    // domain is thread-local, set by the attach and cleared by the detach.
    return mono_domain_get() != nullptr;
}

void* BeginScriptingThreadCall()
{
    if (Thread::CurrentThreadIsMainThread())
        return nullptr;
    return ScriptingAttachCurrentThread(GetScriptRootDomain());
}

void EndScriptingThreadCall(void* token)
{
    if (token != nullptr)
        ScriptingDetachCurrentThread();
}

ScriptThreadAttachmentSlot GetScriptThreadAttachmentSlot(int index)
{
    ScriptThreadAttachmentSlot result = {false, ThreadID(), 0};
    if (index < 0 || index >= kScriptThreadAttachmentSlots)
        return result;
    MutexAutoLock lock(s_SlotsMutex);
    result.used = s_Slots[index].count > 0;
    result.thread = s_Slots[index].thread;
    result.count = s_Slots[index].count;
    return result;
}

extern "C" void* mono_threads_enter_gc_unsafe_region(void** stackdata);
extern "C" void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackdata);

// Not instrumented: the runtime copies the stack between the marker and its own frames, which
// AddressSanitizer's red zones around the marker would fault.
__attribute__((no_sanitize_address)) void SetScriptingMainThread()
{
    void* stackdata = nullptr;
    void* cookie = mono_threads_enter_gc_unsafe_region(&stackdata);
    mono_thread_set_main(mono_thread_current());
    mono_threads_exit_gc_unsafe_region(cookie, &stackdata);
}
