/*
 * Checks the atomic operations first on one thread, for what each call answers, and then across
 * real threads, for lost updates and for ordering. Each threaded test puts a Counters object on
 * its own stack and hands its address to the workers, so the threads must be joined before the
 * test returns. Hammer workers compete for added, highest and swapped, while the publishing test
 * uses only message and ready.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/Thread.h"

TEST(Atomic, AddAnswersTheNewValue)
{
    int32_t value = 5;
    EXPECT_EQ(AtomicAdd(&value, 3), 8);
    EXPECT_EQ(AtomicAdd(&value, -10), -2);
    EXPECT_EQ(AtomicIncrement(&value), -1);
    EXPECT_EQ(AtomicDecrement(&value), -2);
    EXPECT_EQ(value, -2);

    int64_t wide = INT64_C(0x100000000);
    EXPECT_EQ(AtomicAdd(&wide, 1), INT64_C(0x100000001));

    // Unsigned counting wraps, so one below 0 is the largest 32-bit value.
    uint32_t wrapping = 0;
    EXPECT_EQ(AtomicDecrement(&wrapping), 0xffffffffu);
}

TEST(Atomic, CompareAndSwapAnswersWhetherItSwapped)
{
    int32_t value = 7;
    EXPECT_FALSE(AtomicCompareAndSwap(6, 9, &value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(AtomicCompareAndSwap(7, 9, &value));
    EXPECT_EQ(value, 9);

    int a = 0, b = 0;
    int* pointer = &a;
    // The expected value comes first, the replacement second and the target last. The pointer
    // holds &a here, so expecting &b must leave it alone.
    EXPECT_FALSE(AtomicCompareAndSwap(&b, nullptr, &pointer));
    EXPECT_EQ(pointer, &a);
    EXPECT_TRUE(AtomicCompareAndSwap(&a, &b, &pointer));
    EXPECT_EQ(pointer, &b);
}

TEST(Atomic, ExchangeLoadAndStore)
{
    int32_t value = 1;
    EXPECT_EQ(AtomicExchange(&value, 4), 1);
    EXPECT_EQ(AtomicLoad(&value), 4);
    AtomicStore(&value, 12);
    EXPECT_EQ(AtomicLoad(&value), 12);
}

namespace
{
struct Counters
{
    int32_t added = 0;
    int32_t swapped = 0;
    int32_t highest = 0; // highest value AtomicAdd answered: proves each answer is unique
    int32_t message = 0;
    int32_t ready = 0;
};
constexpr int kRounds = 20000;
constexpr int kThreads = 4;

void* Hammer(void* data)
{
    Counters& c = *static_cast<Counters*>(data);
    for (int i = 0; i < kRounds; ++i)
    {
        int32_t now = AtomicIncrement(&c.added);
        // Raises highest to now unless another thread has stored more already. A failed swap means
        // the value moved after it was read, so it is loaded and compared again.
        for (int32_t seen = AtomicLoad(&c.highest); now > seen; seen = AtomicLoad(&c.highest))
        {
            if (AtomicCompareAndSwap(seen, now, &c.highest))
                break;
        }
        for (;;)
        {
            // An increment made of a load and a swap; it retries whenever another thread changed
            // swapped in between.
            int32_t old = AtomicLoad(&c.swapped);
            if (AtomicCompareAndSwap(old, old + 1, &c.swapped))
                break;
        }
    }
    return nullptr;
}
}

TEST(Atomic, ConcurrentAddsAndSwapsLoseNothing)
{
    Counters counters;
    Thread threads[kThreads];
    for (Thread& t : threads)
        ASSERT_TRUE(t.Run(Hammer, &counters));
    for (Thread& t : threads)
        t.WaitForExit();
    // 4 threads of 20000 rounds must give exactly 80000; less would mean that one thread had
    // overwritten another's update.
    EXPECT_EQ(counters.added, kRounds * kThreads);
    EXPECT_EQ(counters.swapped, kRounds * kThreads);
    EXPECT_EQ(counters.highest, kRounds * kThreads);
}

namespace
{
void* PublishAfterBarrier(void* data)
{
    Counters& c = *static_cast<Counters*>(data);
    AtomicStore(&c.message, 42);
    // Keeps the message store ahead of the ready store. Without that order the reader could see
    // ready as 1 and still find the old message.
    AtomicMemoryBarrier();
    AtomicStore(&c.ready, 1);
    return nullptr;
}
}

TEST(Atomic, BarrierOrdersAPublishedValue)
{
    Counters counters;
    Thread writer;
    ASSERT_TRUE(writer.Run(PublishAfterBarrier, &counters));
    while (AtomicLoad(&counters.ready) == 0)
        AtomicMemoryBarrier();
    EXPECT_EQ(AtomicLoad(&counters.message), 42);
    writer.WaitForExit();
}
