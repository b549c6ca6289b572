#include "Runtime/Objects/TimeManager.h"

#include <cmath>
#include <cstring>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(TimeManager)

namespace
{
constexpr float kDefaultFixedStep = 0.02f;
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;
constexpr float kDefaultMaximumDelta = 0.33333334f;
constexpr float kMinimumFrameDelta = 0.00001f;
// The range SetTimeScale accepts.
constexpr float kMaximumTimeScale = 100.0f;
// Built into the limiter's target so the spin after the sleep ends on time.
constexpr double kLimiterSlack = 0.0001;
// Clock reads between two checks that the clock still moves.
constexpr int kStalledClockCheckInterval = 1000;

TimeManager::RealTimeSource* s_RealTimeSource = nullptr;
TimeManager::SleepFunction* s_Sleep = nullptr;

double RealTime()
{
    return s_RealTimeSource != nullptr ? s_RealTimeSource() : GetTimeSinceStartup();
}

void SleepFor(double seconds)
{
    if (s_Sleep != nullptr)
        s_Sleep(seconds);
    else
        Thread::Sleep(seconds);
}
}

void TimeManager::SetRealTimeSourceForTests(RealTimeSource* source)
{
    s_RealTimeSource = source;
}

void TimeManager::SetSleepForTests(SleepFunction* sleep)
{
    s_Sleep = sleep;
}

float SafeInverse(float value)
{
    return value > 0.00001f ? 1.0f / value : 1.0f;
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_FixedClock.delta = kDefaultFixedStep;
    m_FixedClock.inverseDelta = 1.0f / kDefaultFixedStep;
    // A playing world starts with one default-length step; an idle one stands still.
    const bool playing = IsWorldPlaying();
    m_FrameClock.delta = playing ? kDefaultFixedStep : 0.0f;
    m_FrameClock.inverseDelta = playing ? 1.0f / kDefaultFixedStep : 0.0f;
    m_ActiveClock = m_FrameClock;
    m_RealTimeOrigin = RealTime();
    m_RealTimeAtReset = m_RealTimeOrigin;
}

void TimeManager::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;
    m_FixedClock.smoothedDelta = m_FixedClock.delta;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // The frame loop trusts these values: a fixed timestep of 0 or a huge time scale from a damaged
    // "mainData" would make the fixed-step loop of a frame never end.
    const float stored[3] = {m_FixedClock.delta, m_MaximumDelta, m_TimeScale};
    // Values from a file: a NaN timestep would grant fixed steps forever, a NaN maximum would lift
    // the cap on the frame delta and a NaN scale would turn every time into NaN.
    if (std::isnan(m_FixedClock.delta))
        m_FixedClock.delta = kDefaultFixedStep;
    if (std::isnan(m_MaximumDelta))
        m_MaximumDelta = kDefaultMaximumDelta;
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    else if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    else if (m_TimeScale > kMaximumTimeScale)
        m_TimeScale = kMaximumTimeScale;
    if (m_FixedClock.delta < kMinimumFixedStep)
        m_FixedClock.delta = kMinimumFixedStep;
    else if (m_FixedClock.delta > kMaximumFixedStep)
        m_FixedClock.delta = kMaximumFixedStep;
    if (m_MaximumDelta < m_FixedClock.delta)
        m_MaximumDelta = m_FixedClock.delta;
    const float checked[3] = {m_FixedClock.delta, m_MaximumDelta, m_TimeScale};
    if (memcmp(stored, checked, sizeof(stored)) != 0)
        ErrorStringFormat("TimeManager: stored values out of range (fixed timestep %g, maximum allowed timestep %g, "
                          "time scale %g); using %g, %g and %g",
                          stored[0], stored[1], stored[2], checked[0], checked[1], checked[2]);
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return RealTime() - m_RealTimeAtReset;
}

void TimeManager::AdvanceFrameClock(double dt)
{
    ClockState& clock = m_FrameClock;
    clock.previousTime = clock.currentTime;
    clock.currentTime += dt;
    clock.delta = (float)(clock.currentTime - clock.previousTime);
    clock.inverseDelta = SafeInverse(clock.delta);
    clock.smoothingWeight = clock.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / clock.smoothingWeight;
    clock.smoothedDelta = clock.delta * k + (1.0f - k) * clock.smoothedDelta;
    m_ActiveClock = clock;
}

void TimeManager::RebaseRealTimeOrigin()
{
    m_RealTimeOrigin = RealTime() - m_FrameClock.currentTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;

    if (m_CaptureFrameRate > 0)
    {
        AdvanceFrameClock((1.0f / (float)m_CaptureFrameRate) * m_TimeScale);
        RebaseRealTimeOrigin();
        return;
    }
    if (m_FreezeNextFrame)
    {
        // The first frame after a reset or a level load keeps the previous time and delta.
        m_FreezeNextFrame = false;
        return;
    }
    if (m_DefaultDeltaNextFrame)
    {
        m_DefaultDeltaNextFrame = false;
        AdvanceFrameClock(m_TimeScale * kDefaultFixedStep);
        RebaseRealTimeOrigin();
        m_FrameClock.smoothingWeight = 0.0f;
        m_ActiveClock.smoothingWeight = 0.0f;
        return;
    }

    const double target = RealTime() - m_RealTimeOrigin;
    const double elapsed = target - m_FrameClock.currentTime;
    if (elapsed > m_MaximumDelta)
    {
        // A long frame counts as the maximum only; the real time it took is not caught up later.
        AdvanceFrameClock(m_MaximumDelta * m_TimeScale);
        RebaseRealTimeOrigin();
    }
    else if (elapsed < (double)kMinimumFrameDelta)
    {
        AdvanceFrameClock(m_TimeScale * kMinimumFrameDelta);
        RebaseRealTimeOrigin();
    }
    else if (std::fabs(m_TimeScale - 1.0f) >= 0.000001f)
    {
        AdvanceFrameClock((float)elapsed * m_TimeScale);
        RebaseRealTimeOrigin();
    }
    else
    {
        // Time scale 1: the frame clock reads exactly the real time since its origin.
        ClockState& clock = m_FrameClock;
        clock.previousTime = clock.currentTime;
        clock.currentTime = target;
        clock.delta = (float)elapsed;
        clock.inverseDelta = SafeInverse(clock.delta);
        clock.smoothingWeight = clock.smoothingWeight * 0.8f + 0.2f;
        const float k = 0.2f / clock.smoothingWeight;
        clock.smoothedDelta = clock.delta * k + (1.0f - k) * clock.smoothedDelta;
        m_ActiveClock = clock;
    }
}

bool TimeManager::StepFixedTime()
{
    if (m_FixedClock.currentTime + (double)m_FixedClock.delta > m_FrameClock.currentTime && !m_HoldNextFixedStep)
    {
        m_ActiveClock = m_FrameClock;
        m_InsideFixedStep = false;
        return false;
    }
    const double previous = m_FixedClock.currentTime;
    m_FixedClock.previousTime = previous;
    // The first step after a reset runs at the current fixed time without advancing it.
    if (!m_HoldNextFixedStep)
        m_FixedClock.currentTime += (double)m_FixedClock.delta;
    m_ActiveClock.currentTime = m_FixedClock.currentTime;
    m_ActiveClock.previousTime = previous;
    m_ActiveClock.delta = m_FixedClock.delta;
    m_ActiveClock.smoothedDelta = m_FixedClock.smoothedDelta;
    m_ActiveClock.smoothingWeight = m_FixedClock.smoothingWeight;
    m_ActiveClock.inverseDelta = m_FixedClock.inverseDelta;
    m_InsideFixedStep = true;
    m_HoldNextFixedStep = false;
    return true;
}

void TimeManager::Sync(float rate, void (*wait)(double seconds))
{
    const double now = RealTime();
    if (rate <= 0.0f)
    {
        m_LastLimiterRelease = RealTime();
        return;
    }
    if (std::fabs((float)now - (float)m_LastLimiterRelease) < 0.000001f)
    {
        m_LastLimiterRelease = RealTime();
        return;
    }
    const double frameTime = 1.0 / rate - kLimiterSlack;
    if (frameTime <= now - m_LastLimiterRelease)
    {
        m_LastLimiterRelease = RealTime();
        return;
    }
    if (wait != nullptr && s_Sleep == nullptr)
        wait(frameTime - (now - m_LastLimiterRelease));
    else
        SleepFor(frameTime - (now - m_LastLimiterRelease));

    // The schedule moves on by whole frame times, not to the wake-up time.
    double lastCheck = RealTime();
    for (int reads = 1;; ++reads)
    {
        const double clock = RealTime();
        if (clock - m_LastLimiterRelease >= frameTime)
        {
            m_LastLimiterRelease += frameTime;
            return;
        }
        if (reads % kStalledClockCheckInterval == 0)
        {
            if (clock == lastCheck)
            {
                // The clock stands still: waiting longer would never end.
                m_LastLimiterRelease = RealTime();
                return;
            }
            lastCheck = clock;
        }
    }
}

void TimeManager::ResetTime()
{
    const bool playing = IsWorldPlaying();
    m_FrameClock.currentTime = 0.0;
    m_FrameClock.previousTime = 0.0;
    m_FrameClock.delta = playing ? kDefaultFixedStep : 0.0f;
    m_FrameClock.inverseDelta = playing ? 1.0f / kDefaultFixedStep : 0.0f;
    m_FrameClock.smoothedDelta = 0.0f;
    m_FrameClock.smoothingWeight = 0.0f;
    m_FixedClock.currentTime = 0.0;
    m_FixedClock.previousTime = 0.0;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;
    m_ActiveClock.currentTime = m_FrameClock.currentTime;
    m_ActiveClock.previousTime = m_FrameClock.previousTime;
    m_ActiveClock.delta = m_FrameClock.delta;
    m_ActiveClock.smoothedDelta = 0.0f;
    m_ActiveClock.smoothingWeight = 0.0f;
    m_ActiveClock.inverseDelta = m_FrameClock.inverseDelta;
    m_FreezeNextFrame = true;
    m_DefaultDeltaNextFrame = true;
    m_HoldNextFixedStep = true;
    m_FrameCount = 0;
    m_RenderedFrameCount = 0;
    m_RealTimeOrigin = RealTime();
    m_RealTimeAtReset = m_RealTimeOrigin;
    m_LevelLoadTimeOffset = 0.0;
    m_CaptureFrameRate = 0;
}

void TimeManager::SetTimeScale(float scale)
{
    // Written so that NaN is refused too.
    if (!(scale >= 0.0f && scale <= kMaximumTimeScale))
    {
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
        return;
    }
    m_TimeScale = scale;
}

void TimeManager::SetFixedDeltaTime(float step)
{
    // A NaN step would make every fixed-step loop run forever: keep the old one.
    if (std::isnan(step))
        return;
    if (!(step >= kMinimumFixedStep))
        step = kMinimumFixedStep;
    else if (step > kMaximumFixedStep)
        step = kMaximumFixedStep;
    m_FixedClock.delta = step;
    m_FixedClock.inverseDelta = 1.0f / step;
    m_FixedClock.smoothedDelta = step;
    if (m_MaximumDelta < step)
        m_MaximumDelta = step;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    if (std::isnan(maximum))
        return;
    m_MaximumDelta = maximum > m_FixedClock.delta ? maximum : m_FixedClock.delta;
}

void TimeManager::NoteLevelLoaded()
{
    m_LevelLoadTimeOffset = -m_FrameClock.currentTime;
    m_FreezeNextFrame = true;
    m_DefaultDeltaNextFrame = true;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}
