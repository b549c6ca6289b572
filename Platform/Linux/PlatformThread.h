#pragma once
// The operating-system side of Thread: POSIX threads. Affinity and priorities are hints only:
// threads are never pinned to a processor.
#include <cstddef>
#include <cstdint>
#include <pthread.h>

class Thread;

class PlatformThread
{
public:
    PlatformThread() = default;

    // Starts a pthread in ThreadEntry(thread). A stack size of 0 takes the system default.
    // False (and logged) when the system refuses to create the thread.
    bool Create(Thread* thread, uint32_t stackSize, int32_t processor);
    // Joins the thread and forgets its handle; failures are logged.
    void Join(const Thread* thread);
    // Maps the thread's ThreadPriority onto its scheduling policy and applies it.
    void UpdatePriority(const Thread* thread) const;
    // Called on the new thread: records its processor request, if any.
    void ApplyAffinity() const;

    // Whether a handle is held: from Create until Join.
    bool HasThread() const;
    // Only meaningful while HasThread().
    pthread_t GetHandle() const { return m_Thread; }
    int32_t GetDefaultPriority() const { return m_DefaultPriority; }
    int32_t GetProcessor() const { return m_Processor; }

private:
    pthread_t m_Thread {};
    // pthread_t has no portable null value, so whether a handle is held is kept beside it.
    bool m_HasThread = false;
    int32_t m_DefaultPriority = 0;
    int32_t m_Processor = -1;
};

// The function every engine pthread starts in.
void* ThreadEntry(void* thread);

// SDL frees a thread's own storage (the current GL context and window, the error text) only for the
// threads it made itself: a thread of ours that called SDL gives it back before it ends (ThreadEntry
// does for engine threads). Nothing when SDL is not loaded.
void ReleaseSDLThreadStorage();

// The processor request of an engine thread is kept as an affinity tag (processor + 1, 0 for none)
// that the thread can read back; this system has no soft affinity, and hard pinning is never used.
// Nothing happens for processor -1 or when a thread other than the caller is given.
void SetThreadAffinity(const Thread* thread, int32_t processor);
void SetCurrentThreadAffinity(int32_t processor);
int32_t GetCurrentThreadAffinityTag();

// Names the calling thread for debuggers; the system keeps at most 15 bytes of it.
void ApplyThreadName(const char* name);
constexpr size_t kSystemThreadNameMaxLength = 15;
// Copies at most 15 bytes of name into out (not splitting a UTF-8 character) and terminates it.
// Returns the copied length.
size_t TruncateThreadNameForSystem(const char* name, char (&out)[kSystemThreadNameMaxLength + 1]);

// The scheduling priority that a ThreadPriority value (0..4) stands for within [minPriority, maxPriority].
int ThreadPriorityToSchedulingPriority(int32_t priority, int defaultPriority, int minPriority, int maxPriority);
