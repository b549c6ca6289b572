/*
 * Drives a TimeManager on a fake real-time source and a fake sleep, so a frame lasts exactly as
 * long as the test moves the clock. The fixture installs both hooks and the playing flag before it
 * makes the manager, and takes them out after deleting it. Most tests follow the order of a real
 * frame loop: ResetTime once, Update for a frame, then StepFixedTime until it returns false, with
 * checks on the frame, fixed and active clocks. Two tests write a mainData file and load it
 * through the global ManagerContext, whose tables they save and put back. Others cover the
 * setters' ranges, the stored layout and the frame limiter in Sync.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TimeManagerDriver.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using TimeManagerDriver::FakeNow;

// Requested sleeps in seconds, in call order. SetUp empties the list, so its size counts the
// sleeps of the running test alone.
std::vector<double> s_Sleeps;
// When false, a sleep is recorded but the clock stays put, which is how a stalled clock is played.
bool s_SleepAdvancesClock = true;
// Takes the place of the real sleep: nothing waits, and time passes by moving the same clock that
// the manager reads.
void FakeSleep(double seconds)
{
    s_Sleeps.push_back(seconds);
    if (s_SleepAdvancesClock)
        FakeNow() += seconds;
}

// A time manager of its own on the fake real-time source and sleep, in a playing world.
class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The playing flag is global, so the old value is kept for TearDown to put back.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        // With a start of 100, an absolute clock reading and a time since reset are far apart, so
        // mixing them up shows in the numbers.
        FakeNow() = 100.0;
        s_Sleeps.clear();
        s_SleepAdvancesClock = true;
        // The hooks have to be in place before NewObject, because the constructor already reads
        // the clock as its startup time.
        TimeManager::SetRealTimeSourceForTests(&TimeManagerDriver::FakeRealTime);
        TimeManager::SetSleepForTests(&FakeSleep);
        m_Time = NewObject<TimeManager>();
    }
    void TearDown() override
    {
        // The tests that load a manager through the context delete this one early and set the
        // pointer to null, which skips a second delete here.
        if (m_Time != nullptr)
            DeleteObjectInternal(m_Time);
        TimeManager::SetRealTimeSourceForTests(nullptr);
        TimeManager::SetSleepForTests(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
    }
    // Reset, then the frozen frame and the default step, so the next Update follows real time.
    void StartRunning()
    {
        // At time scale 1 the first Update leaves the time at 0 and the second adds 0.02, so on
        // return the frame time is 0.02 and real time is based at the current FakeNow. The time
        // scale is not touched; a caller that changed it sets it back first.
        m_Time->ResetTime();
        m_Time->Update();
        FakeNow() += 0.02;
        m_Time->Update();
    }

    // Owned by the fixture from SetUp to TearDown; null once a test has deleted it to make room
    // for a loaded manager.
    TimeManager* m_Time = nullptr;
    bool m_WasPlaying = false;
};

// The bit pattern of a float, for exact comparisons and for building file bytes. It is copied with
// memcpy because reading a float through a uint32_t pointer breaks the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}
}

TEST_F(TimeManagerTest, ConstructorDefaultsPlayingAndIdle)
{
    for (bool playing : {true, false})
    {
        SCOPED_TRACE(playing ? "playing" : "idle");
        // Set before NewObject, since the constructor picks its first frame delta from this flag:
        // 0.02 when playing, 0 when idle.
        SetIsWorldPlaying(playing);
        FakeNow() = 42.0;
        TimeManager* time = NewObject<TimeManager>();
        EXPECT_EQ(time->GetTimeScale(), 1.0f);
        // 0x3CA3D70A is the float nearest to 0.02, and 0x3EAAAAAB below is the one nearest to 1/3.
        // Comparing bits leaves no room for a default that is one rounding step off.
        EXPECT_EQ(Bits(time->GetFixedDeltaTime()), 0x3CA3D70Au);
        EXPECT_EQ(time->GetFixedClock().inverseDelta, 1.0f / 0.02f);
        EXPECT_EQ(Bits(time->GetMaximumDeltaTime()), 0x3EAAAAABu);
        EXPECT_EQ(time->GetFrameClock().delta, playing ? 0.02f : 0.0f);
        // The idle clock has delta 0 and also reports an inverse of 0, not infinity.
        EXPECT_EQ(time->GetFrameClock().inverseDelta, playing ? 50.0f : 0.0f);
        EXPECT_EQ(time->GetActiveClock().delta, time->GetFrameClock().delta);
        EXPECT_EQ(time->GetCurrentTime(), 0.0);
        EXPECT_EQ(time->GetFrameCount(), 0);
        EXPECT_EQ(time->GetCaptureFrameRate(), 0);
        EXPECT_FALSE(time->IsInsideFixedStep());
        EXPECT_EQ(time->GetLastLimiterRelease(), 0.0);
        FakeNow() = 43.5;
        // Startup is the moment of construction: 43.5 - 42.0 = 1.5.
        EXPECT_DOUBLE_EQ(time->GetRealtimeSinceStartup(), 1.5);
        DeleteObjectInternal(time);
    }
}

TEST_F(TimeManagerTest, TypeTreeHasTheThreeFloatsWithFlag0x800)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The builder goes through the same TransferEntry as the readers, so the child order checked
    // here is also the order of the floats in the stored bytes.
    m_Time->TransferEntry(builder);
    EXPECT_EQ(tree.m_Type, "TimeManager");
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    // An ASSERT, because the loop below uses the child's position as an index into the three
    // names.
    ASSERT_EQ(tree.m_Children.size(), 3u);
    int i = 0;
    for (const TypeTree& node : tree.m_Children)
    {
        EXPECT_EQ(node.m_Name, names[i]);
        EXPECT_EQ(node.m_Type, "float");
        EXPECT_EQ(node.m_ByteSize, 4);
        EXPECT_EQ(node.m_MetaFlag, 0x800u) << names[i];
        ++i;
    }
}

// Stored values as the file holds them, read directly and byte-swapped, then finished by the load
// steps: PostLoad fills the reciprocal, CheckConsistency clamps.
TEST_F(TimeManagerTest, ReadValuesAreFinishedByPostLoadAndCheckConsistency)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The stored values are in file order: fixed step, maximum, scale. A stored step of 20 is cut
    // to 10, and the maximum of 1 is then raised to 10, since it may not lie below the step. In
    // the same way a step of 0 becomes 0.0001 and takes the maximum of 0 up with it.
    const struct
    {
        const char* name;
        float stored[3];
        float fixed, maximum, scale;
    } cases[] = {
        {"plain", {0.05f, 0.5f, 2.0f}, 0.05f, 0.5f, 2.0f},
        {"step 0 clamps", {0.0f, 0.0f, 1.0f}, 0.0001f, 0.0001f, 1.0f},
        {"step 20 clamps and raises the maximum", {20.0f, 1.0f, 1.0f}, 10.0f, 10.0f, 1.0f},
        {"NaN values fall back to defaults", {nan, nan, nan}, 0.02f, 0.33333334f, 1.0f},
    };
    for (const auto& c : cases)
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (swapped ? " swapped" : ""));
            dynamic_array<uint8_t> bytes;
            for (float v : c.stored)
            {
                uint32_t bits = Bits(v);
                // The swapped reader turns each value round again, so both byte orders must end in
                // the same numbers.
                if (swapped)
                    bits = __builtin_bswap32(bits);
                const uint8_t* p = reinterpret_cast<const uint8_t*>(&bits);
                bytes.insert(bytes.end(), p, p + 4);
            }
            TimeManager* time = NewObject<TimeManager>();
            MemoryCacheReader memory(bytes);
            // Generic, so that one body serves both reader types and the two paths can't drift
            // apart.
            auto read = [&](auto& reader) {
                reader.GetCachedReader().StartReading(memory, 0, bytes.size());
                time->TransferEntry(reader);
                // Three floats of 4 bytes with no padding make 12. Another position would mean
                // that the stored layout has changed.
                EXPECT_EQ(reader.GetCachedReader().GetAbsolutePosition(), 12u);
                reader.GetCachedReader().FinishReading();
            };
            if (swapped)
            {
                DirectReaderSwapped reader(0);
                read(reader);
            }
            else
            {
                DirectReader reader(0);
                read(reader);
            }
            // The clamp runs first, so the reciprocal checked after PostLoad belongs to the
            // clamped step: a stored 0 becomes 0.0001 and its inverse 1 / 0.0001f.
            time->CheckConsistency();
            time->PostLoad(0);
            EXPECT_EQ(time->GetFixedDeltaTime(), c.fixed);
            EXPECT_EQ(time->GetFixedClock().inverseDelta, 1.0f / c.fixed);
            EXPECT_EQ(time->GetFixedClock().smoothedDelta, c.fixed);
            EXPECT_EQ(time->GetMaximumDeltaTime(), c.maximum);
            EXPECT_EQ(time->GetTimeScale(), c.scale);
            DeleteObjectInternal(time);
        }
}

// The road real data takes: the writer stores a time manager in "mainData", the global-manager load
// makes it again.
TEST_F(TimeManagerTest, StoredSettingsComeBackThroughMainData)
{
    // The load makes the one time manager there may be.
    DeleteObjectInternal(m_Time);
    m_Time = nullptr;
    ScopedDataFiles data;
    const std::string mainData = data.Path("mainData");
    {
        TimeManager* stored = NewObject<TimeManager>();
        // All three values differ from the constructor's 0.02, 0.33333334 and 1, so a load that
        // left the defaults in place would fail the checks below.
        stored->SetFixedDeltaTime(0.01f);
        stored->SetMaximumDeltaTime(0.25f);
        stored->SetTimeScale(0.5f);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(2, ClassID_TimeManager, *stored));
        ASSERT_TRUE(writer.WriteToFile(mainData));
        // The written manager has to be gone before the load makes its own.
        DeleteObjectInternal(stored);
    }
    ManagerContext& context = GetManagerContext();
    // The context is shared by the whole process. Both tables are copied here and written back at
    // the end, so later tests find the managers they expect.
    int32_t savedIDs[ManagerContext::kManagerCount];
    Object* savedManagers[ManagerContext::kManagerCount];
    memcpy(savedIDs, context.m_ManagerClassIDs, sizeof(savedIDs));
    memcpy(savedManagers, context.m_Managers, sizeof(savedManagers));
    // Clearing each slot and then naming the time manager alone lets a file with a single object
    // satisfy the load.
    for (int32_t& id : context.m_ManagerClassIDs)
        id = -1;
    context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID_TimeManager;
    // With the slot emptied, a pointer found there afterwards can only come from the load.
    context.m_Managers[ManagerContext::kTimeManager] = nullptr;

    EXPECT_EQ(PlayerLoadGlobalManagers(mainData), "");
    TimeManager* loaded = GetTimeManagerPtr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFixedDeltaTime(), 0.01f);
    EXPECT_EQ(loaded->GetFixedClock().inverseDelta, 100.0f);
    EXPECT_EQ(loaded->GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(loaded->GetTimeScale(), 0.5f);
    // Deleted while its slot still points at it; the restore below then overwrites that slot, so
    // the table keeps no pointer to the dead object.
    DeleteObjectInternal(loaded);

    memcpy(context.m_ManagerClassIDs, savedIDs, sizeof(savedIDs));
    memcpy(context.m_Managers, savedManagers, sizeof(savedManagers));
}

namespace
{
// The three stored floats as a damaged file may hold them (the setters would clamp them).
struct StoredTimeValues
{
    float fixed, maximum, scale;

    // Shared by both entries, so the written data and its type tree can't disagree. The names,
    // their order and the flag are those that the type tree test expects of TimeManager itself.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(fixed, "Fixed Timestep", 0x800);
        transfer.Transfer(maximum, "Maximum Allowed Timestep", 0x800);
        transfer.Transfer(scale, "m_TimeScale", 0x800);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The tree needs a root node of type TimeManager with the three floats under it. BeginTransfer
    // opens that node and EndTransfer has to close it.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "TimeManager", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
}

// Found by the settings fuzz target: a fixed timestep of 0 or NaN, or a huge time scale, reached the
// frame loop, whose fixed steps then never ended; the loader's consistency step reports and clamps them.
TEST_F(TimeManagerTest, OutOfRangeStoredValuesAreReportedAndClampedOnLoad)
{
    DeleteObjectInternal(m_Time);
    m_Time = nullptr;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each bad value has its own way back: 7e28 and infinity are cut to the scale limit 100, a
    // scale of -3 rises to 0, NaN takes the default, and a maximum of -1 rises to the step 0.02.
    // The last column says whether the load must log a message, which it must not do for values in
    // range.
    const struct
    {
        const char* name;
        StoredTimeValues stored;
        float fixed, maximum, scale;
        bool reported;
    } cases[] = {
        {"in range", {0.01f, 0.25f, 0.5f}, 0.01f, 0.25f, 0.5f, false},
        {"fixed timestep 0", {0.0f, 0.25f, 1.0f}, 0.0001f, 0.25f, 1.0f, true},
        {"NaN everywhere", {nan, nan, nan}, 0.02f, 0.33333334f, 1.0f, true},
        {"huge time scale", {0.0001f, 0.0001f, 7e28f}, 0.0001f, 0.0001f, 100.0f, true},
        {"infinite time scale", {0.02f, 0.1f, inf}, 0.02f, 0.1f, 100.0f, true},
        {"negative time scale", {0.02f, 0.1f, -3.0f}, 0.02f, 0.1f, 0.0f, true},
        {"negative maximum", {0.02f, -1.0f, 1.0f}, 0.02f, 0.02f, 1.0f, true},
    };
    ManagerContext& context = GetManagerContext();
    int32_t savedIDs[ManagerContext::kManagerCount];
    Object* savedManagers[ManagerContext::kManagerCount];
    memcpy(savedIDs, context.m_ManagerClassIDs, sizeof(savedIDs));
    memcpy(savedManagers, context.m_Managers, sizeof(savedManagers));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedDataFiles data;
        const std::string mainData = data.Path("mainData");
        // A copy, because the table is const while the transfer methods need an object they may
        // change.
        StoredTimeValues stored = c.stored;
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(2, ClassID_TimeManager, stored));
        ASSERT_TRUE(writer.WriteToFile(mainData));
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID_TimeManager;
        context.m_Managers[ManagerContext::kTimeManager] = nullptr;

        // Capturing starts after the file is written, so the message looked for below comes from
        // the load.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(PlayerLoadGlobalManagers(mainData), "");
        TimeManager* loaded = GetTimeManagerPtr();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(log.Contains("TimeManager: stored values out of range"), c.reported);
        EXPECT_EQ(loaded->GetFixedDeltaTime(), c.fixed);
        EXPECT_EQ(loaded->GetFixedClock().inverseDelta, 1.0f / c.fixed);
        EXPECT_EQ(loaded->GetMaximumDeltaTime(), c.maximum);
        EXPECT_EQ(loaded->GetTimeScale(), c.scale);

        // A second of frames at 60 per second runs a bounded number of fixed steps.
        loaded->ResetTime();
        // The largest scale over the smallest step, 100 / 0.0001, is a million steps for one real
        // second. The bound of two million leaves room for that and still catches a loop that
        // doesn't end.
        int steps = 0;
        for (int frame = 0; frame < 60; ++frame)
        {
            FakeNow() += 1.0 / 60.0;
            loaded->Update();
            // The count is part of the loop condition, so endless stepping stops at 2000001 and
            // fails the check below instead of hanging the test run.
            while (loaded->StepFixedTime() && steps <= 2000000)
                ++steps;
        }
        EXPECT_LE(steps, 2000000);
        DeleteObjectInternal(loaded);
        // The loaded manager was just deleted, so its slot is emptied as well.
        context.m_Managers[ManagerContext::kTimeManager] = nullptr;
    }
    memcpy(context.m_ManagerClassIDs, savedIDs, sizeof(savedIDs));
    memcpy(context.m_Managers, savedManagers, sizeof(savedManagers));
}

TEST_F(TimeManagerTest, FirstFramesAfterResetFreezeThenTakeTheDefaultStep)
{
    for (float scale : {1.0f, 0.5f, 3.0f})
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime();
        FakeNow() += 7.0; // whatever real time passed
        m_Time->Update();
        // The time stands at 0 while the delta already reads 0.02, the same at each of the three
        // scales.
        EXPECT_EQ(m_Time->GetCurrentTime(), 0.0);
        EXPECT_EQ(m_Time->GetActiveClock().delta, 0.02f);
        EXPECT_EQ(m_Time->GetFrameCount(), 1);
        FakeNow() += 5.0;
        m_Time->Update();
        // The product is formed in float and widened afterwards. Computed in double, 3 * 0.02
        // would differ in the last digits and the exact comparison would fail.
        EXPECT_EQ(m_Time->GetCurrentTime(), (double)(scale * 0.02f));
        // A weight of 0 means that the default step is kept out of the smoothing, which starts
        // with the next frame.
        EXPECT_EQ(m_Time->GetFrameClock().smoothingWeight, 0.0f);
        EXPECT_EQ(m_Time->GetActiveClock().smoothingWeight, 0.0f);
        EXPECT_EQ(m_Time->GetFrameCount(), 2);
        EXPECT_EQ(m_Time->GetRenderedFrameCount(), 2);
        // Re-based: the next frame follows real time from here, not from the reset.
        FakeNow() += 0.01;
        m_Time->Update();
        // At scale 3 the delta is 0.03. Had the earlier 12 s been counted, it would have hit the
        // maximum and come out near 1.
        EXPECT_NEAR(m_Time->GetActiveClock().delta, 0.01f * scale, 1e-6);
    }
}

// One Update after the running start: real seconds elapsed -> the frame clock's advance.
TEST_F(TimeManagerTest, UpdateBranchesTable)
{
    // Real time is first held between 0.00001 and the maximum, then multiplied by the scale: 2 s
    // at scale 2 gives 0.33333334 * 2, and no time at scale 3 gives 0.00003. A capture rate
    // replaces the real time by 1 / rate before scaling, so 25 at scale 2 gives 0.08.
    const struct
    {
        const char* name;
        float scale;
        int32_t capture;
        double elapsed;
        double expectedDelta;
    } cases[] = {
        {"time scale 1 follows real time", 1.0f, 0, 0.015, 0.015},
        {"a 2 s frame is cut to the maximum", 1.0f, 0, 2.0, 0.33333334f},
        {"a 2 s frame at scale 2", 2.0f, 0, 2.0, 0.33333334f * 2.0f},
        {"a tiny frame still advances", 1.0f, 0, 0.000001, 0.00001f},
        {"no real time at scale 3", 3.0f, 0, 0.0, 3.0f * 0.00001f},
        {"time scale 0.5", 0.5f, 0, 0.1, 0.1f * 0.5f},
        {"time scale 0 stands still", 0.0f, 0, 0.1, 0.0},
        {"capture 25 ignores real time", 1.0f, 25, 3.0, 1.0f / 25.0f},
        {"capture 25 at scale 2", 2.0f, 25, 0.0, (1.0f / 25.0f) * 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ResetTime keeps the time scale, so the scale of the previous case is undone by hand;
        // otherwise the warm-up step would not be 0.02.
        m_Time->SetTimeScale(1.0f);
        StartRunning();
        m_Time->SetTimeScale(c.scale);
        m_Time->SetCaptureFrameRate(c.capture);
        const double before = m_Time->GetCurrentTime();
        FakeNow() += c.elapsed;
        m_Time->Update();
        EXPECT_NEAR(m_Time->GetCurrentTime() - before, c.expectedDelta, 1e-7);
        EXPECT_NEAR(m_Time->GetActiveClock().delta, c.expectedDelta, 1e-7);
        EXPECT_EQ(m_Time->GetActiveClock().previousTime, before);
        // A plain 1 / delta would be infinite in the case with time scale 0, so the expectation
        // goes through SafeInverse as well.
        EXPECT_EQ(m_Time->GetActiveClock().inverseDelta, SafeInverse(m_Time->GetActiveClock().delta));
        // Whatever branch ran, the next 10 ms frame follows real time again (no catching up).
        m_Time->SetCaptureFrameRate(0);
        const double mid = m_Time->GetCurrentTime();
        // After the 2 s frame, which used 0.33 s, the other 1.67 s are dropped: this frame adds
        // 0.01 times the scale and nothing more.
        FakeNow() += 0.01;
        m_Time->Update();
        EXPECT_NEAR(m_Time->GetCurrentTime() - mid, 0.01 * c.scale, 1e-6);
    }
}

TEST_F(TimeManagerTest, TimeScaleOneMakesTheFrameClockExactlyTheRealTime)
{
    StartRunning();
    // The distance between the real clock and the frame clock, which stays constant as long as the
    // scale is 1.
    const double origin = FakeNow() - m_Time->GetCurrentTime();
    FakeNow() += 0.0123;
    m_Time->Update();
    // Compared exactly: a frame time built by adding up float deltas would drift away from the
    // double clock.
    EXPECT_EQ(m_Time->GetCurrentTime(), FakeNow() - origin);
    // The odd-looking sum repeats the roundings of subtracting the previous time in double, before
    // the result is narrowed to float.
    EXPECT_EQ(m_Time->GetActiveClock().delta, (float)(0.0123 + 0.02 - 0.02));
}

TEST_F(TimeManagerTest, SmoothedDeltaFollowsTheWeights)
{
    StartRunning();
    // Capture rates give exact frame lengths without moving the clock: 0.1 s at 10 and 0.05 s at
    // 20.
    m_Time->SetCaptureFrameRate(10);
    m_Time->Update();
    // weight 0 -> 0.2, k = 1: smoothed = delta.
    EXPECT_FLOAT_EQ(m_Time->GetActiveClock().smoothingWeight, 0.2f);
    EXPECT_FLOAT_EQ(m_Time->GetActiveClock().smoothedDelta, 0.1f);
    m_Time->SetCaptureFrameRate(20);
    m_Time->Update();
    // In numbers: weight = 0.2 * 0.8 + 0.2 = 0.36, k = 0.2 / 0.36 = 0.556, and the smoothed delta
    // is 0.05 * 0.556 + 0.444 * 0.1 = 0.0722, between the old 0.1 and the new 0.05.
    const float weight = 0.2f * 0.8f + 0.2f;
    const float k = 0.2f / weight;
    EXPECT_FLOAT_EQ(m_Time->GetActiveClock().smoothingWeight, weight);
    EXPECT_FLOAT_EQ(m_Time->GetActiveClock().smoothedDelta, 0.05f * k + (1.0f - k) * 0.1f);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameClock)
{
    m_Time->ResetTime();
    m_Time->Update(); // frozen at 0
    // The first step after a reset runs at fixed time 0 without advancing.
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_TRUE(m_Time->IsInsideFixedStep());
    EXPECT_EQ(m_Time->GetCurrentTime(), 0.0);
    EXPECT_EQ(m_Time->GetActiveClock().delta, 0.02f);
    // The call that returns false also ends the stepping: the inside flag drops and the frame
    // clock is active again. A caller therefore has to loop until false.
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsInsideFixedStep());

    m_Time->SetCaptureFrameRate(10); // frames of 0.1 s
    m_Time->Update();
    m_Time->Update();
    std::vector<double> stepTimes;
    // The float 0.02 is a little below 0.02, so the tenth step, just under 0.2, still fits into
    // the frame time, while an eleventh would land near 0.22.
    while (m_Time->StepFixedTime())
    {
        EXPECT_EQ(m_Time->GetActiveClock().delta, 0.02f);
        // The step is added as a float widened to double; adding the double 0.02 would miss the
        // exact value.
        EXPECT_EQ(m_Time->GetActiveClock().previousTime + (double)0.02f, m_Time->GetCurrentTime());
        stepTimes.push_back(m_Time->GetCurrentTime());
    }
    // Capture frames advance even before the default step: frame time 0.2, ten steps of 0.02.
    EXPECT_EQ(stepTimes.size(), 10u);
    EXPECT_LE(m_Time->GetFixedClock().currentTime, m_Time->GetFrameClock().currentTime);
    EXPECT_EQ(m_Time->GetCurrentTime(), m_Time->GetFrameClock().currentTime);
}

TEST_F(TimeManagerTest, TimeScaleZeroRunsOnlyTheFirstFixedStepAfterReset)
{
    m_Time->SetTimeScale(0.0f);
    m_Time->ResetTime();
    int steps = 0;
    for (int frame = 0; frame < 5; ++frame)
    {
        FakeNow() += 0.05;
        m_Time->Update();
        steps += TimeManagerDriver::RunFixedSteps(*m_Time);
        // With the frame clock held at 0, the fixed clock has nothing to catch up with after its
        // first step at time 0. The first frame still reports 0.02, as after any reset, and the
        // later ones report 0.
        EXPECT_EQ(m_Time->GetActiveClock().delta, frame == 0 ? 0.02f : 0.0f);
    }
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(m_Time->GetFrameClock().currentTime, 0.0);
}

TEST_F(TimeManagerTest, LevelLoadFreezesOneFrameThenTakesADefaultStep)
{
    StartRunning();
    FakeNow() += 0.1;
    m_Time->Update();
    const double loadedAt = m_Time->GetCurrentTime();
    m_Time->NoteLevelLoaded();
    // Added to the current time, this offset gives the time since the level load, which is 0 at
    // this moment.
    EXPECT_EQ(m_Time->GetLevelLoadTimeOffset(), -loadedAt);
    FakeNow() += 3.0;
    m_Time->Update();
    EXPECT_EQ(m_Time->GetCurrentTime(), loadedAt);
    FakeNow() += 3.0;
    m_Time->Update();
    // Six real seconds have passed over two frames, and only one default step shows in the time,
    // so a slow load causes no jump.
    EXPECT_EQ(m_Time->GetCurrentTime(), loadedAt + (double)0.02f);

    // Pause or resume: only the default step.
    m_Time->RequestDefaultDeltaStep();
    FakeNow() += 3.0;
    m_Time->Update();
    // Unlike a level load, this request has no frozen frame before it: the very next Update takes
    // the 0.02.
    EXPECT_EQ(m_Time->GetCurrentTime(), loadedAt + (double)0.02f + (double)0.02f);
}

TEST_F(TimeManagerTest, ResetTimeStartsEverythingOver)
{
    StartRunning();
    // Capture rate, frame and fixed time and level offset are all moved away from their start
    // values, so that the reset has something to clear.
    m_Time->SetCaptureFrameRate(30);
    m_Time->Update();
    TimeManagerDriver::RunFixedSteps(*m_Time);
    m_Time->NoteLevelLoaded();
    // The startup time must be taken anew by the reset: the time since startup reads 0 at a clock
    // of 500.
    FakeNow() = 500.0;
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetCurrentTime(), 0.0);
    EXPECT_EQ(m_Time->GetFixedClock().currentTime, 0.0);
    EXPECT_EQ(m_Time->GetFrameClock().delta, 0.02f);
    EXPECT_EQ(m_Time->GetActiveClock().smoothedDelta, 0.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_EQ(m_Time->GetRenderedFrameCount(), 0);
    EXPECT_EQ(m_Time->GetCaptureFrameRate(), 0);
    EXPECT_EQ(m_Time->GetLevelLoadTimeOffset(), 0.0);
    EXPECT_EQ(m_Time->GetRealtimeSinceStartup(), 0.0);

    // As in the constructor, the delta after a reset depends on the playing flag.
    SetIsWorldPlaying(false);
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->GetFrameClock().delta, 0.0f);
    EXPECT_EQ(m_Time->GetActiveClock().inverseDelta, 0.0f);
}

TEST_F(TimeManagerTest, SettersClampAndRefuse)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Both ends of the range are accepted. A value outside it, or NaN, leaves the old scale in
    // place and logs a message, whereas the load clamps such a value.
    const struct
    {
        float scale;
        bool accepted;
    } scales[] = {{0.0f, true}, {100.0f, true}, {100.5f, false}, {-0.1f, false}, {std::nanf(""), false}};
    for (const auto& s : scales)
    {
        // 0.75 is not among the tested values, so a refused call can be told from an accepted one.
        // The log is cleared afterwards, so only the second call can have filled it.
        m_Time->SetTimeScale(0.75f);
        log.Clear();
        m_Time->SetTimeScale(s.scale);
        EXPECT_EQ(m_Time->GetTimeScale(), s.accepted ? s.scale : 0.75f) << s.scale;
        EXPECT_EQ(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100."), !s.accepted);
    }

    // A step above the maximum takes the maximum up with it: 20 is cut to 10 and lifts 0.33333334
    // to 10, and 0.5 lifts it to 0.5. A step of 0.01 leaves it alone.
    const struct
    {
        float step;
        float stored;
        float maximum;
    } steps[] = {{0.0f, 0.0001f, 0.33333334f}, {20.0f, 10.0f, 10.0f}, {0.5f, 0.5f, 0.5f}, {0.01f, 0.01f, 0.33333334f}};
    for (const auto& s : steps)
    {
        // A new manager for each case, so that each starts from the default maximum and not from
        // one raised by the case before.
        TimeManager* time = NewObject<TimeManager>();
        time->SetFixedDeltaTime(s.step);
        EXPECT_EQ(time->GetFixedDeltaTime(), s.stored) << s.step;
        EXPECT_EQ(time->GetFixedClock().inverseDelta, 1.0f / s.stored);
        EXPECT_EQ(time->GetFixedClock().smoothedDelta, s.stored);
        EXPECT_EQ(time->GetMaximumDeltaTime(), s.maximum) << s.step;
        // The maximum never goes below the fixed step; NaN is refused.
        time->SetMaximumDeltaTime(0.0f);
        EXPECT_EQ(time->GetMaximumDeltaTime(), s.stored);
        time->SetMaximumDeltaTime(std::nanf(""));
        EXPECT_EQ(time->GetMaximumDeltaTime(), s.stored);
        time->SetFixedDeltaTime(std::nanf(""));
        EXPECT_EQ(time->GetFixedDeltaTime(), s.stored);
        DeleteObjectInternal(time);
    }
    // An ordinary value gives its reciprocal. A tiny or negative one gives 1, where plain division
    // would give 100000 or -0.33.
    EXPECT_EQ(SafeInverse(0.5f), 2.0f);
    EXPECT_EQ(SafeInverse(0.00001f), 1.0f);
    EXPECT_EQ(SafeInverse(-3.0f), 1.0f);
}

TEST_F(TimeManagerTest, SyncSleepsThenReleasesOnTheSchedule)
{
    // A 5 ms frame at 60 Hz: sleep about 11.57 ms, release 1/60 - 0.0001 s after the previous one.
    m_Time->Sync(60.0f); // first call: the release is now
    const double first = m_Time->GetLastLimiterRelease();
    EXPECT_EQ(first, FakeNow());
    FakeNow() += 0.005;
    m_Time->Sync(60.0f);
    const double frameTime = 1.0 / 60.0f - 0.0001;
    ASSERT_EQ(s_Sleeps.size(), 1u);
    EXPECT_NEAR(s_Sleeps[0], frameTime - 0.005, 1e-9);
    EXPECT_NEAR(s_Sleeps[0], 0.011567, 1e-5);
    // The release is recorded as the planned time, not as the moment of waking, so small errors in
    // the sleep don't add up from frame to frame.
    EXPECT_EQ(m_Time->GetLastLimiterRelease(), first + frameTime);

    // A frame longer than the frame time: no sleep, released at once.
    FakeNow() += 0.5;
    // The late frame moves the schedule to the present, so the limiter does not try to win back
    // the lost half second.
    m_Time->Sync(60.0f);
    EXPECT_EQ(s_Sleeps.size(), 1u);
    EXPECT_EQ(m_Time->GetLastLimiterRelease(), FakeNow());

    // No rate, or no time since the last release: released at once.
    for (float rate : {0.0f, -5.0f, 60.0f})
    {
        // For the rate of 60, a call without a rate first sets the last release to now. With the
        // clock unmoved, the next call then sees no elapsed time. The other two rates get 1 ms of
        // elapsed time and are released because they aren't positive.
        if (rate > 0.0f)
            m_Time->Sync(0.0f);
        FakeNow() += rate > 0.0f ? 0.0 : 0.001;
        m_Time->Sync(rate);
        EXPECT_EQ(m_Time->GetLastLimiterRelease(), FakeNow());
    }
    EXPECT_EQ(s_Sleeps.size(), 1u);
}

TEST_F(TimeManagerTest, SyncStopsSpinningOnAStalledClock)
{
    s_SleepAdvancesClock = false;
    m_Time->Sync(60.0f);
    FakeNow() += 0.005;
    m_Time->Sync(60.0f); // the clock never reaches the release time
    EXPECT_EQ(s_Sleeps.size(), 1u);
    // The wait after the sleep gives up and records the clock as it stands, 100.005, and not the
    // planned release near 100.0166.
    EXPECT_EQ(m_Time->GetLastLimiterRelease(), FakeNow());
}
