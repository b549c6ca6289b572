#include "Platform/Linux/PlatformThread.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Sanitizers.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
// The line numbers the player has always reported these messages with.
constexpr int kSelfJoinLine = 107;
constexpr int kJoinErrorLine = 114;
constexpr int kGetSchedParamLine = 137;
constexpr int kSetSchedParamLine = 174;

thread_local int32_t tAffinityTag = 0;

void LogThreadError(const char* message, int line)
{
    LogMessage(message, 0, __FILE__, line, LogMode::Error, 0, 0);
}

// Stack sizes are given for 32-bit frames; pointers and frames are twice as large here, and
// sanitizer builds need more still.
size_t SystemStackSize(uint32_t requested)
{
    size_t size = (size_t)requested * (sizeof(void*) / 4);
#if defined(KAVRA_ADDRESS_SANITIZER) || defined(KAVRA_THREAD_SANITIZER)
    size *= 4;
#endif
    if (size < (size_t)PTHREAD_STACK_MIN)
        size = PTHREAD_STACK_MIN;
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        size = (size + (size_t)page - 1) / (size_t)page * (size_t)page;
    return size;
}
}

bool PlatformThread::HasThread() const
{
    return AtomicLoad(&m_HasThread);
}

bool PlatformThread::Create(Thread* thread, uint32_t stackSize, int32_t processor)
{
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attr;
    pthread_attr_t* attrPtr = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, SystemStackSize(stackSize));
        attrPtr = &attr;
    }

    // Set before the thread starts so that the thread itself sees it (a self-join must be noticed).
    AtomicStore(&m_HasThread, true);
    int result = pthread_create(&m_Thread, attrPtr, ThreadEntry, thread);
    if (attrPtr)
        pthread_attr_destroy(attrPtr);
    if (result != 0)
    {
        AtomicStore(&m_HasThread, false);
        LogThreadError(FormatString("Error creating thread: %d", result).c_str(), __LINE__);
        return false;
    }

    int policy = 0;
    sched_param param {};
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;

    if (thread->m_Priority != kNormalPriority)
        UpdatePriority(thread);
    return true;
}

void PlatformThread::Join(const Thread* thread)
{
    const bool hasThread = HasThread();
    const bool joiningSelf = hasThread && pthread_equal(m_Thread, pthread_self()) != 0;
    if (joiningSelf)
    {
        const char* name = thread->m_Name ? thread->m_Name : "(null)";
        LogThreadError(FormatString("***Thread '%s' tried to join itself!***", name).c_str(), kSelfJoinLine);
    }
    if (!hasThread)
        return;

    // A thread cannot join itself: the system's answer is always EDEADLK, so it is given without
    // asking (the call would also upset thread-checking tools).
    int result = joiningSelf ? EDEADLK : pthread_join(m_Thread, nullptr);
    if (result != 0)
    {
        LogThreadError(FormatString("Error joining threads: %d", result).c_str(), kJoinErrorLine);
        // The handle is forgotten below, so nobody can join this thread any more: let the
        // system reclaim it when it ends instead of leaking it.
        if (joiningSelf)
            pthread_detach(m_Thread);
    }
    // Only the flag is cleared: after a self-join the creator may still be reading the handle.
    AtomicStore(&m_HasThread, false);
}

int ThreadPriorityToSchedulingPriority(int32_t priority, int defaultPriority, int minPriority, int maxPriority)
{
    switch (priority)
    {
        case kLowPriority: return minPriority;
        case kBelowNormalPriority: return minPriority + (defaultPriority - minPriority) / 2;
        case kNormalPriority: return defaultPriority;
        case kAboveNormalPriority: return minPriority; // has no level of its own
        case kHighPriority: return maxPriority;
        default: return minPriority;
    }
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    if (!HasThread())
        return;

    int policy = 0;
    sched_param param {};
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
        LogThreadError("pthread_getschedparam(m_Thread, &policy, &param)", kGetSchedParamLine);

    const int minPriority = sched_get_priority_min(policy);
    const int maxPriority = sched_get_priority_max(policy);
    const int target = ThreadPriorityToSchedulingPriority(thread->m_Priority, m_DefaultPriority, minPriority, maxPriority);
    if (target == param.sched_priority)
        return;

    // A refusal (no permission for this policy) is only reported: priorities are hints.
    param.sched_priority = target;
    if (pthread_setschedparam(m_Thread, policy, &param) != 0)
        LogThreadError("pthread_setschedparam(m_Thread, policy, &param)", kSetSchedParamLine);
}

void PlatformThread::ApplyAffinity() const
{
    if (m_Processor != -1)
        tAffinityTag = m_Processor + 1;
}

void SetThreadAffinity(const Thread* thread, int32_t processor)
{
    if (processor == -1)
        return;
    if (thread != nullptr)
    {
        const PlatformThread& platform = thread->GetPlatformThread();
        if (!platform.HasThread() || pthread_equal(platform.GetHandle(), pthread_self()) == 0)
            return;
    }
    tAffinityTag = processor + 1;
}

void SetCurrentThreadAffinity(int32_t processor)
{
    SetThreadAffinity(nullptr, processor);
}

int32_t GetCurrentThreadAffinityTag()
{
    return tAffinityTag;
}

size_t TruncateThreadNameForSystem(const char* name, char (&out)[kSystemThreadNameMaxLength + 1])
{
    size_t length = name ? strnlen(name, kSystemThreadNameMaxLength + 1) : 0;
    if (length > kSystemThreadNameMaxLength)
    {
        length = kSystemThreadNameMaxLength;
        // Cut before a character, never inside one.
        while (length > 0 && ((unsigned char)name[length] & 0xC0) == 0x80)
            --length;
    }
    if (length)
        memcpy(out, name, length);
    out[length] = '\0';
    return length;
}

void ApplyThreadName(const char* name)
{
    if (name == nullptr)
        return;
    char systemName[kSystemThreadNameMaxLength + 1];
    TruncateThreadNameForSystem(name, systemName);
    pthread_setname_np(pthread_self(), systemName);
}

void ReleaseSDLThreadStorage()
{
    // Only asked when already loaded: opening SDL maps some forty libraries.
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (sdl == nullptr)
        return;
    if (auto cleanup = reinterpret_cast<void (*)()>(dlsym(sdl, "SDL_TLSCleanup")))
        cleanup();
    dlclose(sdl);
}

void* ThreadEntry(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    GetMemoryManager().ThreadInitialize(0);
    thread->m_Thread.ApplyAffinity();
    ApplyThreadName(thread->m_Name);

    void* result = thread->m_EntryPoint(thread->m_UserData);
    ReleaseSDLThreadStorage();

    // The owner may reuse or destroy the Thread once it sees running cleared: touch it no more.
    AtomicStore(&thread->m_Running, false);
    AtomicMemoryBarrier();
    GetMemoryManager().ThreadCleanup();
    return result;
}
