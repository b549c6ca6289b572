#pragma once
// Brings a time manager to a chosen clock through its own frame steps (ResetTime, Update,
// StepFixedTime) on a fake real-time source, so tests see exact times without waiting.
#include <cfloat>
#include <cmath>

#include "Runtime/Objects/TimeManager.h"

namespace TimeManagerDriver
{
inline double& FakeNow()
{
    static double now = 0.0;
    return now;
}
inline double FakeRealTime()
{
    return FakeNow();
}

// The fake source while it lives (the real clock again afterwards).
class FakeRealTimeScope
{
public:
    FakeRealTimeScope() { TimeManager::SetRealTimeSourceForTests(&FakeRealTime); }
    ~FakeRealTimeScope() { TimeManager::SetRealTimeSourceForTests(nullptr); }
    FakeRealTimeScope(const FakeRealTimeScope&) = delete;
    FakeRealTimeScope& operator=(const FakeRealTimeScope&) = delete;
};

// Frames of exact length: real time runs from 0 with the frame clock, time scale 1 and no cap, so
// Update makes the frame time exactly the fake real time.
class ExactFrames
{
public:
    explicit ExactFrames(TimeManager& time)
        : m_Time(time), m_Maximum(time.GetMaximumDeltaTime()), m_Scale(time.GetTimeScale())
    {
        m_Time.SetTimeScale(1.0f);
        m_Time.SetMaximumDeltaTime(FLT_MAX);
    }
    ~ExactFrames()
    {
        m_Time.SetTimeScale(m_Scale);
        m_Time.SetMaximumDeltaTime(m_Maximum);
    }
    ExactFrames(const ExactFrames&) = delete;
    ExactFrames& operator=(const ExactFrames&) = delete;

    void FrameAt(double time)
    {
        FakeNow() = time;
        m_Time.Update();
    }

private:
    FakeRealTimeScope m_Fake;
    TimeManager& m_Time;
    float m_Maximum;
    float m_Scale;
};

// Resets the manager and runs frameCount frames ending with the frame (and active) clock at exactly
// `time` (NaN allowed): frame 1 stands at 0, frame 2 is the default 0.02 step, later frames are
// spread evenly up to `time`. Needs frameCount >= 3 and time above 0.02 unless NaN; the fixed clock
// stays at 0. Returns false when the request cannot be met.
inline bool RestartAt(TimeManager& time, double target, int frameCount)
{
    const double second = (double)0.02f;
    if (frameCount < 3 || !(std::isnan(target) || target > second + 0.0001))
        return false;
    const int32_t capture = time.GetCaptureFrameRate();
    {
        ExactFrames frames(time);
        FakeNow() = 0.0;
        time.ResetTime();
        frames.FrameAt(0.0);
        frames.FrameAt(second);
        const double step = std::isnan(target) ? 0.001 : (target - second) / (frameCount - 2);
        for (int frame = 3; frame < frameCount; ++frame)
            frames.FrameAt(second + step * (frame - 2));
        frames.FrameAt(target);
    }
    time.SetCaptureFrameRate(capture);
    return time.GetFrameCount() == frameCount && (std::isnan(target) || time.GetCurrentTime() == target);
}

// The clock at `target` in the current frame (the frame count stays).
inline bool MoveTo(TimeManager& time, double target)
{
    return RestartAt(time, target, time.GetFrameCount());
}

// One more frame, `seconds` (at least 0.00001) after the current one; valid after RestartAt.
inline void NextFrame(TimeManager& time, double seconds)
{
    ExactFrames frames(time);
    frames.FrameAt(time.GetFrameClock().currentTime + seconds);
}

// The fixed steps due in the current frame (the active clock back on the frame clock afterwards).
inline int RunFixedSteps(TimeManager& time)
{
    int steps = 0;
    while (time.StepFixedTime())
        ++steps;
    return steps;
}
}
