/*
 * Exercises a recursive mutex from its holder and from other threads. The holder can always take
 * it again, so exclusion shows only from a second thread, which reports back through a struct
 * passed as the void* argument. That struct lives on the starting function's stack, so the thread
 * is joined before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
struct Probe
{
    Mutex* mutex;
    bool tryLock = false;
    bool isLocked = false;
    int32_t passed = 0;
};

void* ProbeFromOtherThread(void* data)
{
    Probe& p = *static_cast<Probe*>(data);
    p.isLocked = p.mutex->IsLocked();
    p.tryLock = p.mutex->TryLock();
    // A successful try is undone on this same thread, or the mutex would stay held after the
    // thread ends.
    if (p.tryLock)
        p.mutex->Unlock();
    return nullptr;
}

Probe ProbeOnAnotherThread(Mutex& mutex)
{
    Probe probe {&mutex};
    Thread thread;
    thread.Run(ProbeFromOtherThread, &probe);
    thread.WaitForExit();
    return probe;
}
}

TEST(Mutex, IsRecursiveForItsHolder)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked()); // the holder takes it again, so it reads as unlocked
    mutex.Unlock();
    mutex.Unlock();

    // Three acquisitions, TryLock included, less two releases leave one, so another thread is
    // still refused.
    Probe stillHeld = ProbeOnAnotherThread(mutex);
    EXPECT_TRUE(stillHeld.isLocked);
    EXPECT_FALSE(stillHeld.tryLock);

    mutex.Unlock(); // unlocked as often as locked: free for others now
    Probe released = ProbeOnAnotherThread(mutex);
    EXPECT_FALSE(released.isLocked);
    EXPECT_TRUE(released.tryLock);
    EXPECT_FALSE(mutex.IsLocked());
}

namespace
{
void* BlockThenPass(void* data)
{
    Probe& p = *static_cast<Probe*>(data);
    p.mutex->BlockUntilUnlocked();
    AtomicStore(&p.passed, 1);
    return nullptr;
}
}

TEST(Mutex, BlockUntilUnlockedWaitsForTheHolder)
{
    Mutex mutex;
    Probe probe {&mutex};
    mutex.Lock();
    Thread thread;
    ASSERT_TRUE(thread.Run(BlockThenPass, &probe));
    Thread::Sleep(0.02);
    // If the thread has not started within the sleep, passed is still 0, so a slow start cannot
    // fail this check.
    EXPECT_EQ(AtomicLoad(&probe.passed), 0);
    mutex.Unlock();
    thread.WaitForExit();
    EXPECT_EQ(probe.passed, 1);
    EXPECT_FALSE(mutex.IsLocked()); // it released what it took
}

namespace
{
struct Shared
{
    Mutex mutex;
    int counter = 0; // plain: only touched under the lock
};
constexpr int kIncrements = 10000;

void* CountUnderLock(void* data)
{
    Shared& s = *static_cast<Shared*>(data);
    for (int i = 0; i < kIncrements; ++i)
    {
        MutexAutoLock lock(s.mutex);
        // The second lock relies on recursion; a non-recursive mutex would hang here.
        MutexAutoLock again(s.mutex);
        ++s.counter;
    }
    return nullptr;
}
}

TEST(Mutex, AutoLockSerialisesThreads)
{
    Shared shared;
    Thread threads[4];
    for (Thread& t : threads)
        ASSERT_TRUE(t.Run(CountUnderLock, &shared));
    for (Thread& t : threads)
        t.WaitForExit();
    EXPECT_EQ(shared.counter, 4 * kIncrements);
}
