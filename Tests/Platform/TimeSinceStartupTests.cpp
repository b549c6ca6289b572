/*
 * Checks the startup clock through its public call, first on a hand-moved raw clock and then on
 * the real one. The fixture swaps the raw clock in and out around a test, and setting it also
 * restarts the count, so the next reading is zero. The last tests look at order and a common
 * start, since real times can't be predicted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Platform/Linux/TimeSinceStartup.h"

namespace
{
double s_FakeNow = 0.0;
double FakeClock()
{
    return s_FakeNow;
}

class FakeRawClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A start far from zero shows that the first reading is subtracted.
        s_FakeNow = 5000.0;
        SetTimeSinceStartupRawClockForTests(&FakeClock);
    }
    void TearDown() override { SetTimeSinceStartupRawClockForTests(nullptr); }
};
}

TEST_F(FakeRawClock, FirstCallIsZeroAndForwardStepsPassThrough)
{
    // This call fixes the start, so it has to come before the clock moves.
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    s_FakeNow += 2.5;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 2.5);
    s_FakeNow += 3600.0;
    EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), 3602.5);
}

// Each case: raw clock moves applied one after another, and the value expected after each.
struct SetBackCase
{
    const char* name;
    std::vector<double> moves;
    std::vector<double> expected;
};

TEST_F(FakeRawClock, SetBackRuleTable)
{
    // Corrections add up. In the second case the raw clock reads 120, 110, 113, 103, 104; the two
    // large steps back add 10 each, giving 20, 20, 23, 23, 24.
    const SetBackCase cases[] = {
        {"ten seconds back continues from the last value", {10.0, -10.0, 1.0, 2.0}, {10.0, 10.0, 11.0, 13.0}},
        {"twice back never falls back", {20.0, -10.0, 3.0, -10.0, 1.0}, {20.0, 20.0, 23.0, 23.0, 24.0}},
        {"half a second back passes through", {10.0, -0.5, 1.0}, {10.0, 9.5, 10.5}},
        {"exactly one second back passes through", {10.0, -1.0}, {10.0, 9.0}},
        {"back past the start", {3.0, -100.0, 0.25}, {3.0, 3.0, 3.25}},
    };
    for (const SetBackCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_FakeNow = 100.0;
        // Without this restart a case would inherit the start and corrections of the one before.
        SetTimeSinceStartupRawClockForTests(&FakeClock);
        ASSERT_EQ(GetTimeSinceStartup(), 0.0);
        // Guards the indexing of expected below.
        ASSERT_EQ(c.moves.size(), c.expected.size());
        for (size_t i = 0; i < c.moves.size(); ++i)
        {
            s_FakeNow += c.moves[i];
            EXPECT_DOUBLE_EQ(GetTimeSinceStartup(), c.expected[i]) << "after move " << i;
        }
    }
}

TEST(TimeSinceStartup, MonotonicClockStartsNearZeroAndAdvances)
{
    SetTimeSinceStartupRawClockForTests(nullptr);
    const double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.5);
    double previous = first;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        // Equal neighbours are allowed, as two calls can fall within one clock tick.
        EXPECT_GE(now, previous);
        previous = now;
    }
}

// The first call and the shared state from several threads at once: every thread sees a clock that
// never runs back, and all values come from one start.
TEST(TimeSinceStartup, SeveralThreadsShareOneClock)
{
    SetTimeSinceStartupRawClockForTests(nullptr);
    constexpr int kThreads = 6;
    // Holds the threads back so that their first calls compete to set the start.
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    // Each thread writes just its own element, and it is read after the joins, so no lock is
    // needed.
    std::vector<double> lastSeen(kThreads, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            double previous = -1.0;
            for (int i = 0; i < 20000; ++i)
            {
                const double now = GetTimeSinceStartup();
                if (now < previous || now < 0.0)
                    failures.fetch_add(1);
                previous = now;
            }
            lastSeen[t] = previous;
        });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    const double after = GetTimeSinceStartup();
    for (double seen : lastSeen)
    {
        EXPECT_LE(seen, after);
        EXPECT_LT(after - seen, 60.0);
    }
}
