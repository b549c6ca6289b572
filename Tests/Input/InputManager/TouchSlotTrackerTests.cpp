// The touch tracker: taps counted within time and radius, phases across frames, finger ids kept
// small, multi-touch filtering, and the tap radius following the density of each call.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Input/TouchSlotTracker.h"

namespace
{
// 100 dpi: a tap radius of about 15.7 units.
class TouchTracker : public testing::Test
{
protected:
    TouchSlotTracker tracker{100.0f, false};

    void Event(int32_t key, float x, float y, int32_t phase, uint64_t time)
    {
        tracker.AddTouchEvent(key, x, y, phase, time, tracker.GetFrame());
    }

    std::vector<Touch> Touches()
    {
        std::vector<Touch> touches;
        Touch touch;
        for (int32_t i = 0; tracker.GetTouch(i, touch); ++i)
            touches.push_back(touch);
        EXPECT_EQ((int32_t)touches.size(), tracker.GetTouchCount());
        return touches;
    }

    // A tap: begin, then end two frames later.
    void Tap(float x, float y, uint64_t begin, uint64_t end)
    {
        Event(0, x, y, kTouchBegan, begin);
        tracker.NextFrame();
        tracker.NextFrame();
        Event(0, x, y, kTouchEnded, end);
        tracker.NextFrame();
    }
};

TEST_F(TouchTracker, TapCountsWithinTimeAndRadius)
{
    struct Case
    {
        const char* name;
        uint64_t delay; // after the first touch's last event
        float dx;
        int32_t taps;
    };
    const Case cases[] = {
        {"quick and close", 100, 5.0f, 2},
        {"at 149 ms", 149, 0.0f, 2},
        {"at 150 ms", 150, 0.0f, 1},
        {"too far", 50, 20.0f, 1},
    };
    for (const Case& c : cases)
    {
        tracker.ResetSlots();
        Tap(100.0f, 100.0f, 1000, 1040);
        Event(0, 100.0f + c.dx, 100.0f, kTouchBegan, 1040 + c.delay);
        const std::vector<Touch> touches = Touches();
        ASSERT_EQ(touches.size(), 1u) << c.name;
        EXPECT_EQ(touches[0].tapCount, c.taps) << c.name;
        EXPECT_EQ(touches[0].phase, kTouchBegan) << c.name;
        EXPECT_EQ(touches[0].id, 0) << c.name;
    }
}

// The radius is computed from the density of each call, not kept from the first one.
TEST_F(TouchTracker, TapRadiusFollowsTheCurrentDensity)
{
    Tap(100.0f, 100.0f, 1000, 1040);
    // 20 units away: outside 0.4 inch at 100 dpi (15.7), inside at 200 dpi (31.5).
    EXPECT_EQ(tracker.GetTapCountAt(1060, Vector2f(120.0f, 100.0f)), 0);
    tracker.SetDpi(200.0f);
    EXPECT_EQ(tracker.GetTapCountAt(1060, Vector2f(120.0f, 100.0f)), 1);
    tracker.SetDpi(100.0f);
    EXPECT_EQ(tracker.GetTapCountAt(1060, Vector2f(120.0f, 100.0f)), 0);
    EXPECT_EQ(tracker.GetTapCountAt(1060, Vector2f(110.0f, 100.0f)), 1);
}

TEST_F(TouchTracker, BeginAndEndInOneFrameShowBothPhases)
{
    Event(0, 10.0f, 10.0f, kTouchBegan, 1000);
    Event(0, 10.0f, 10.0f, kTouchEnded, 1010);
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    tracker.NextFrame();
    touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchEnded);
    tracker.NextFrame();
    EXPECT_TRUE(Touches().empty());
    EXPECT_EQ(tracker.GetActiveTouchCount(), 0);
}

TEST_F(TouchTracker, MovesOfHalfAUnitOrMoreMakeAStationaryTouchMove)
{
    Event(0, 10.0f, 10.0f, kTouchBegan, 1000);
    tracker.NextFrame();
    EXPECT_EQ(Touches()[0].phase, kTouchStationary);
    Event(0, 10.3f, 10.0f, kTouchMoved, 1016);
    EXPECT_EQ(Touches()[0].phase, kTouchStationary);
    tracker.NextFrame();
    Event(0, 11.0f, 10.0f, kTouchMoved, 1032);
    const Touch touch = Touches()[0];
    EXPECT_EQ(touch.phase, kTouchMoved);
    EXPECT_NEAR(touch.deltaPosition.x, 0.7f, 1e-5f);
    EXPECT_NEAR(touch.deltaTime, 0.016f, 1e-6f);
    EXPECT_EQ(touch.rawPosition.x, 10.0f);
}

TEST_F(TouchTracker, SecondaryPointersNeedMultiTouch)
{
    TouchSlotTracker single(100.0f, true);
    single.SetMultiTouchEnabled(true);
    EXPECT_FALSE(single.IsMultiTouchEnabled());
    tracker.SetMultiTouchEnabled(false);
    for (TouchSlotTracker* t : {&tracker, &single})
    {
        t->AddTouchEventFiltered(1, 5.0f, 5.0f, kTouchBegan, 1000, t->GetFrame());
        EXPECT_EQ(t->GetTouchCount(), 0);
        t->AddTouchEventFiltered(0, 5.0f, 5.0f, kTouchBegan, 1000, t->GetFrame());
        EXPECT_EQ(t->GetTouchCount(), 1);
    }
    tracker.SetMultiTouchEnabled(true);
    tracker.AddTouchEventFiltered(2, 50.0f, 5.0f, kTouchBegan, 1000, tracker.GetFrame());
    EXPECT_EQ(tracker.GetTouchCount(), 2);
}

TEST_F(TouchTracker, FingerIdsStayTakenUntilTheEndedSlotExpires)
{
    Event(0, 10.0f, 10.0f, kTouchBegan, 1000);
    Event(1, 100.0f, 10.0f, kTouchBegan, 1000);
    Event(2, 200.0f, 10.0f, kTouchBegan, 1000);
    tracker.NextFrame();
    Event(0, 10.0f, 10.0f, kTouchEnded, 1020);
    tracker.NextFrame();
    // Touch 0 ended but is kept for a tap: a new pointer gets id 3.
    Event(3, 300.0f, 10.0f, kTouchBegan, 1060);
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches.back().id, 3);
    tracker.NextFrame();
    Event(3, 300.0f, 10.0f, kTouchEnded, 1080);
    tracker.NextFrame();
    // 151 ms after touch 0's last event, in a later frame: its slot is freed, id 0 is taken again.
    Event(4, 400.0f, 10.0f, kTouchBegan, 1171);
    touches = Touches();
    bool found = false;
    for (const Touch& touch : touches)
        found = found || (touch.position.x == 400.0f && touch.id == 0);
    EXPECT_TRUE(found);
}

TEST_F(TouchTracker, CancelEndsEveryOtherOpenTouch)
{
    Event(0, 10.0f, 10.0f, kTouchBegan, 1000);
    Event(1, 100.0f, 10.0f, kTouchBegan, 1000);
    tracker.NextFrame();
    Event(1, 100.0f, 10.0f, kTouchCanceled, 1020);
    tracker.NextFrame();
    for (const Touch& touch : Touches())
        EXPECT_EQ(touch.phase, kTouchCanceled) << touch.id;
    EXPECT_EQ(tracker.GetActiveTouchCount(), 0);
}

TEST_F(TouchTracker, EventsForUnknownPointersAndBadPhasesAreIgnored)
{
    Event(7, 10.0f, 10.0f, kTouchMoved, 1000);
    Event(7, 10.0f, 10.0f, kTouchEnded, 1000);
    Event(7, 10.0f, 10.0f, 5, 1000);
    Event(7, 10.0f, 10.0f, -1, 1000);
    EXPECT_EQ(tracker.GetTouchCount(), 0);
    Touch touch;
    EXPECT_FALSE(tracker.GetTouch(0, touch));
    EXPECT_FALSE(tracker.GetTouch(-1, touch));
}

TEST_F(TouchTracker, MoreThanThirtyTwoPointersFindNoSlot)
{
    for (int32_t key = 0; key < 40; ++key)
        Event(key, 20.0f * key, 0.0f, kTouchBegan, 1000);
    EXPECT_EQ(tracker.GetTouchCount(), 32);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 32);
    EXPECT_TRUE(tracker.HasSlotForKey(31));
    EXPECT_FALSE(tracker.HasSlotForKey(32));
}

// A second quick tap in the same frame as a touch that began and ended there replaces it.
TEST_F(TouchTracker, RepeatedTapInOneFrameDropsTheFirstTouch)
{
    Tap(50.0f, 50.0f, 1000, 1010);
    Event(0, 50.0f, 50.0f, kTouchBegan, 1050);
    Event(0, 50.0f, 50.0f, kTouchEnded, 1060);
    Event(0, 52.0f, 50.0f, kTouchBegan, 1100);
    // The ended slot of the first tap was reused by the second begin; the third begin took a new slot.
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 2u);
    tracker.DropRepeatedTaps();
    touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].tapCount, 3);
    EXPECT_EQ(touches[0].id, 0);
}

// Two open touches of one pointer: the older one is closed by the pointer's next event.
TEST_F(TouchTracker, AnOlderOpenTouchOfAPointerIsClosedByItsNextEvent)
{
    tracker.AddTouchEvent(0, 1.0f, 1.0f, kTouchBegan, 1000, tracker.GetFrame());
    tracker.NextFrame();
    // A begin of the same pointer while its touch is open takes a second slot.
    tracker.AddTouchEvent(0, 1.0f, 1.0f, kTouchBegan, 1010, tracker.GetFrame());
    EXPECT_EQ(tracker.GetActiveTouchCount(), 2);
    Event(0, 2.0f, 1.0f, kTouchMoved, 1020);
    EXPECT_EQ(tracker.GetActiveTouchCount(), 1);
}
} // namespace
