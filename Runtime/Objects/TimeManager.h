#pragma once
// The global manager that owns game time: the frame clock, the fixed-step clock and the active
// clock that scripts read (a copy of the fixed clock inside a fixed step, of the frame clock
// otherwise), the time scale and the frame counters. The frame loop that advances the clocks
// (Update, StepFixedTime) is not here yet: whoever drives frames sets the clocks directly.
#include <cstdint>

#include "Runtime/Objects/GlobalGameManager.h"

class TimeManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)

public:
    struct ClockState
    {
        double currentTime = 0.0;
        double previousTime = 0.0;
        float delta = 0.0f;
        float smoothedDelta = 0.0f;
        float smoothingWeight = 0.0f;
        float inverseDelta = 0.0f;
    };

    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    // Seconds; inside a fixed step the fixed-step time, otherwise the frame time.
    double GetCurrentTime() const { return m_ActiveClock.currentTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }

    const ClockState& GetActiveClock() const { return m_ActiveClock; }
    const ClockState& GetFixedClock() const { return m_FixedClock; }
    const ClockState& GetFrameClock() const { return m_FrameClock; }

    // Seconds to add to the active time to get the time since the last level load.
    double GetLevelLoadTimeOffset() const { return m_LevelLoadTimeOffset; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetFixedDeltaTime() const { return m_FixedClock.delta; }
    float GetMaximumDeltaTime() const { return m_MaximumDelta; }
    // 0 or less: frames follow real time; otherwise each frame advances 1 / rate x time scale.
    int32_t GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    // Real seconds since construction or the last reset.
    double GetRealtimeSinceStartup() const;

    // Refuses (with an error) values outside [0, 100]; the old scale stays.
    void SetTimeScale(float scale);
    // Clamps to [0.0001, 10]; raises the maximum delta time to at least the new step.
    void SetFixedDeltaTime(float step);
    // Never below the fixed delta time.
    void SetMaximumDeltaTime(float maximum);
    void SetCaptureFrameRate(int32_t rate) { m_CaptureFrameRate = rate; }
    // After a level load: time since level load starts again from the current frame time.
    void NoteLevelLoaded();

    // Stand-ins for the frame loop: the active time, a whole frame clock (copied to the active
    // clock, as a frame step does), the fixed-step time and the counters.
    void SetCurrentTime(double time) { m_ActiveClock.currentTime = time; }
    void SetFrameClock(const ClockState& clock);
    void SetFixedTime(double time) { m_FixedClock.currentTime = time; }
    void SetFrameCount(int32_t frameCount) { m_FrameCount = frameCount; }
    void SetRenderedFrameCount(int32_t frameCount) { m_RenderedFrameCount = frameCount; }

private:
    ClockState m_FixedClock;
    ClockState m_FrameClock;
    ClockState m_ActiveClock;
    bool m_FreezeNextFrame = true;
    bool m_DefaultDeltaNextFrame = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    int32_t m_CaptureFrameRate = 0;
    double m_RealTimeAtReset = 0.0;
    double m_LevelLoadTimeOffset = 0.0;
    float m_TimeScale = 1.0f;
    float m_MaximumDelta = 0.33333334f;
};

// The manager of the manager table (slot 7); null while the global managers are not loaded.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
