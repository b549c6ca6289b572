#pragma once
// The global manager that owns game time: the frame clock, the fixed-step clock and the active
// clock that scripts read (a copy of the fixed clock inside a fixed step, of the frame clock
// otherwise), the time scale, the frame counters and the frame limiter. The player loop advances
// it: Sync and Update once per frame, StepFixedTime until it refuses.
#include <cstdint>

#include "Runtime/Objects/GlobalGameManager.h"

class TimeManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(TimeManager)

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

    // Fills the fixed clock's reciprocal.
    void PostLoad(int32_t mode) override;
    // Clamps the fixed timestep to [0.0001, 10], keeps the maximum timestep at least as long and the
    // time scale in [0, 100]; reports values it had to change.
    void CheckConsistency() override;

    // Advances the frame clock by one frame (the frame loop calls it once per frame).
    void Update();
    // One fixed step while the fixed clock is behind the frame clock: the active clock becomes the
    // fixed one. False (and the active clock back to the frame clock) when no step is due.
    bool StepFixedTime();
    // Frame limiter: waits until 1 / rate seconds (less 0.0001) after the previous release; sleeps
    // for the bulk of the wait and spins for the rest. A rate of 0 or less does not wait. A wait
    // function, when given, takes the sleep's place: it returns once the seconds it is given are over.
    void Sync(float rate, void (*wait)(double seconds) = nullptr);
    // Time, counters and capture rate back to the start (after the first scene has loaded).
    void ResetTime();

    // Seconds; inside a fixed step the fixed-step time, otherwise the frame time.
    double GetCurrentTime() const { return m_ActiveClock.currentTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }

    const ClockState& GetActiveClock() const { return m_ActiveClock; }
    const ClockState& GetFixedClock() const { return m_FixedClock; }
    const ClockState& GetFrameClock() const { return m_FrameClock; }
    // True while the active clock is the fixed one.
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }

    // Seconds to add to the active time to get the time since the last level load.
    double GetLevelLoadTimeOffset() const { return m_LevelLoadTimeOffset; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetFixedDeltaTime() const { return m_FixedClock.delta; }
    float GetMaximumDeltaTime() const { return m_MaximumDelta; }
    // 0 or less: frames follow real time; otherwise each frame advances 1 / rate x time scale.
    int32_t GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    // Real seconds since construction or the last reset.
    double GetRealtimeSinceStartup() const;
    // Real time of the last frame-limiter release.
    double GetLastLimiterRelease() const { return m_LastLimiterRelease; }

    // Refuses (with an error) values outside [0, 100]; the old scale stays.
    void SetTimeScale(float scale);
    // Clamps to [0.0001, 10]; raises the maximum delta time to at least the new step.
    void SetFixedDeltaTime(float step);
    // Never below the fixed delta time.
    void SetMaximumDeltaTime(float maximum);
    void SetCaptureFrameRate(int32_t rate) { m_CaptureFrameRate = rate; }
    // The next frame is a default-length step (pause and resume).
    void RequestDefaultDeltaStep() { m_DefaultDeltaNextFrame = true; }
    // After a level load: time since level load starts again from the current frame time; the next
    // frame stands still and the one after is a default-length step.
    void NoteLevelLoaded();

    // Tests only: the real-time source (null: GetTimeSinceStartup) and the limiter's sleep (null:
    // Thread::Sleep), for every time manager.
    typedef double RealTimeSource();
    typedef void SleepFunction(double seconds);
    static void SetRealTimeSourceForTests(RealTimeSource* source);
    static void SetSleepForTests(SleepFunction* sleep);

private:
    // The shared bookkeeping of every branch of Update: the frame clock moves on by dt.
    void AdvanceFrameClock(double dt);
    // The real time at which the frame clock would read 0, after a frame that did not follow real
    // time one to one.
    void RebaseRealTimeOrigin();

    ClockState m_FixedClock;
    ClockState m_FrameClock;
    ClockState m_ActiveClock;
    bool m_FreezeNextFrame = true;
    bool m_DefaultDeltaNextFrame = true;
    bool m_HoldNextFixedStep = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    int32_t m_CaptureFrameRate = 0;
    double m_RealTimeOrigin = 0.0;
    double m_RealTimeAtReset = 0.0;
    double m_LevelLoadTimeOffset = 0.0;
    bool m_InsideFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumDelta = 0.33333334f;
    double m_LastLimiterRelease = 0.0;
};

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedClock.delta, "Fixed Timestep", 0x800);
    transfer.Transfer(m_MaximumDelta, "Maximum Allowed Timestep", 0x800);
    transfer.Transfer(m_TimeScale, "m_TimeScale", 0x800);
}

// 1 / value, or 1 when value is 0.00001 or less.
float SafeInverse(float value);

// The manager of the manager table (slot 7); null while the global managers are not loaded.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
