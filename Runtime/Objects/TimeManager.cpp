#include "Runtime/Objects/TimeManager.h"

#include <cmath>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
constexpr float kDefaultFixedStep = 0.02f;
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;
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
    m_RealTimeAtReset = GetTimeSinceStartup();
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_RealTimeAtReset;
}

void TimeManager::SetTimeScale(float scale)
{
    // Written so that NaN is refused too.
    if (!(scale >= 0.0f && scale <= 100.0f))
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

void TimeManager::SetFrameClock(const ClockState& clock)
{
    m_FrameClock = clock;
    m_ActiveClock = clock;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}
