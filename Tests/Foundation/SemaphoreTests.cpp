/*
 * Checks a counting semaphore that starts at zero and holds at most kSemaphoreMaxCount signals.
 * Worker functions run on a Thread and share a struct with the test through a void pointer, so the
 * struct must outlive the thread. A lost signal shows up as a Wait that never returns, a surplus
 * one as a Signal that is refused too early.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
struct PingPong
{
    Semaphore ping;
    Semaphore pong;
    int value = 0; // handed back and forth, guarded by the semaphores
    int32_t waited = 0;
};
constexpr int kSemaphoreRounds = 1000;

void* Ponger(void* data)
{
    PingPong& p = *static_cast<PingPong*>(data);
    for (int i = 0; i < kSemaphoreRounds; ++i)
    {
        p.ping.Wait();
        // A plain increment is enough: the other thread is blocked in pong.Wait() until the Signal
        // below hands the value back.
        ++p.value;
        p.pong.Signal();
    }
    return nullptr;
}
}

TEST(Semaphore, WaitAndSignalAcrossThreads)
{
    PingPong p;
    Thread thread;
    ASSERT_TRUE(thread.Run(Ponger, &p));
    for (int i = 0; i < kSemaphoreRounds; ++i)
    {
        ++p.value;
        p.ping.Signal();
        p.pong.Wait();
    }
    thread.WaitForExit();
    EXPECT_EQ(p.value, 2 * kSemaphoreRounds);
}

namespace
{
void* WaitOnce(void* data)
{
    PingPong& p = *static_cast<PingPong*>(data);
    p.ping.Wait();
    AtomicStore(&p.waited, 1);
    return nullptr;
}
}

TEST(Semaphore, StartsAtZero)
{
    PingPong p;
    Thread thread;
    ASSERT_TRUE(thread.Run(WaitOnce, &p));
    // Gives the thread time to pass Wait if the count wrongly began above zero. A thread that
    // starts late can't make the check below fail.
    Thread::Sleep(0.02);
    EXPECT_EQ(AtomicLoad(&p.waited), 0);
    EXPECT_TRUE(p.ping.Signal());
    thread.WaitForExit();
    EXPECT_EQ(p.waited, 1);
}

TEST(Semaphore, CountsUpTo256)
{
    Semaphore semaphore;
    for (int i = 0; i < kSemaphoreMaxCount; ++i)
        ASSERT_TRUE(semaphore.Signal()) << i;
    EXPECT_FALSE(semaphore.Signal());
    // No other thread signals here, so one missing count would block for ever.
    for (int i = 0; i < kSemaphoreMaxCount; ++i)
        semaphore.Wait(); // none of these blocks
    EXPECT_TRUE(semaphore.Signal());
    semaphore.Wait();
}

TEST(Semaphore, CreateStartsAfreshAndDestroyEndsIt)
{
    Semaphore semaphore;
    for (int i = 0; i < 5; ++i)
        semaphore.Signal();
    // Without the reset, 5 of the 256 places would be taken and the loop below would fail at i =
    // 251.
    semaphore.Create(); // back to 0: the full 256 fit again
    for (int i = 0; i < kSemaphoreMaxCount; ++i)
        ASSERT_TRUE(semaphore.Signal()) << i;
    EXPECT_FALSE(semaphore.Signal());

    semaphore.Destroy();
    EXPECT_FALSE(semaphore.Signal());
    semaphore.Destroy(); // nothing left to delete
}

namespace
{
struct Crowd
{
    Semaphore semaphore;
    int32_t delivered = 0;
};
constexpr int kSignalsPerThread = 100;

void* SignalMany(void* data)
{
    Crowd& c = *static_cast<Crowd*>(data);
    // Counts only the signals that were accepted, so a refusal is retried and each thread delivers
    // exactly 100.
    for (int i = 0; i < kSignalsPerThread;)
    {
        if (c.semaphore.Signal())
            ++i;
        else
            Thread::Sleep(0.0001); // full: let the waiter catch up
    }
    return nullptr;
}
}

TEST(Semaphore, ConcurrentSignalsAreAllDelivered)
{
    Crowd crowd;
    Thread threads[4];
    for (Thread& t : threads)
        ASSERT_TRUE(t.Run(SignalMany, &crowd));
    // 4 * 100 = 400 signals are more than the semaphore can hold, so the threads depend on these
    // waits to make room.
    for (int i = 0; i < 4 * kSignalsPerThread; ++i)
        crowd.semaphore.Wait();
    for (Thread& t : threads)
        t.WaitForExit();
    // Nothing extra is left over: the whole range of 256 is free again.
    for (int i = 0; i < kSemaphoreMaxCount; ++i)
        ASSERT_TRUE(crowd.semaphore.Signal()) << i;
    EXPECT_FALSE(crowd.semaphore.Signal());
}
