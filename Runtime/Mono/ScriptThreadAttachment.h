#pragma once
// Threads other than the main thread attach to the script runtime for their managed calls through
// one process-wide table of four slots, so nested calls on a thread attach and detach it once.
//
// Calling pattern (no RAII: managed code may unwind past native frames):
//     void* token = BeginScriptingThreadCall();   // null on the main thread or when refused
//     ... managed call, unless the thread is not attached ...
//     EndScriptingThreadCall(token);              // detaches only when token is not null
#include <cstdint>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/threads.h>

#include "Runtime/Foundation/Thread.h"

enum { kScriptThreadAttachmentSlots = 4 };

// Attaches the calling thread (once per thread; nested calls count). Returns an opaque non-null
// token, or null when all four slots hold other threads (the thread stays unattached).
void* ScriptingAttachCurrentThread(MonoDomain* domain);

// For threads that call managed code over and over (the audio kit's mixer thread): attaches the
// calling thread on its first call and keeps it attached until the thread ends, when it leaves the
// runtime and its slot (unless the runtime has shut down by then). True on the main thread and on
// an attached thread; false when no slot was free.
bool ScriptingAttachCurrentThreadUntilExit(MonoDomain* domain);
// Such a thread going back to native work that never reaches one of the runtime's safe points (the
// mixer waiting for its next block) lets the collector run without it until its next
// ScriptingAttachCurrentThreadUntilExit: a collection would otherwise wait for it forever. Does
// nothing on the main thread or an unattached one.
void ScriptingRestUntilNextCall();

// A full collection of every generation (nothing without a runtime), kept apart from threads
// being attached: the engine's own collections (after a level load, an assembly reload) go
// through it.
void CollectAllScriptGarbage();

// Makes the calling thread the runtime's main thread (mono_thread_set_main). Between runtime calls
// an embedding thread may sit in the collector's safe mode; this call takes a runtime lock without
// leaving it, and the runtime aborts if that lock is contended, so it runs in unsafe mode.
void SetScriptingMainThread();
// Undoes one attach of the calling thread; detaches it from the runtime when the count reaches 0.
// False when the calling thread holds no slot.
bool ScriptingDetachCurrentThread();

// Whether the runtime knows the calling thread (it has a current domain). Never attaches.
bool IsCurrentThreadAttachedToScripting();

// The pattern above: on a thread other than the main thread, attaches to the root domain
// (GetScriptRootDomain) and returns the token; on the main thread returns null.
void* BeginScriptingThreadCall();
void EndScriptingThreadCall(void* token);

// One slot as it is now (for diagnostics and tests).
struct ScriptThreadAttachmentSlot
{
    bool used;
    ThreadID thread;
    int32_t count;
};
ScriptThreadAttachmentSlot GetScriptThreadAttachmentSlot(int index);
