// KavraEngine.Time: the time manager's clocks for scripts. Times kept as doubles are handed out as
// floats.
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
// The manager decides at each call which clock is active; deltaTime and smoothDeltaTime read that
// same clock. Narrowing to float costs precision as the time grows: near 100,000 seconds
// neighbouring floats are about 0.008 apart.
float Time_get_time()
{
    return (float)GetTimeManager().GetActiveClock().currentTime;
}

float Time_get_timeSinceLevelLoad()
{
    const TimeManager& time = GetTimeManager();
    // The offset is added, not subtracted, so for a level loaded at 100 seconds it has to be -100:
    // at 130 the result is 30. The sum is formed before the cast, which keeps small differences
    // that two separately rounded floats would lose.
    return (float)(time.GetActiveClock().currentTime + time.GetLevelLoadTimeOffset());
}

float Time_get_deltaTime()
{
    return GetTimeManager().GetActiveClock().delta;
}

// Reads the fixed clock whichever clock is active, so it can differ from the time getter.
float Time_get_fixedTime()
{
    return (float)GetTimeManager().GetFixedClock().currentTime;
}

float Time_get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}

void Time_set_fixedDeltaTime(float value)
{
    // Passed on unchecked, as in the other setters here: whatever limits apply are up to the time
    // manager.
    GetTimeManager().SetFixedDeltaTime(value);
}

float Time_get_maximumDeltaTime()
{
    return GetTimeManager().GetMaximumDeltaTime();
}

void Time_set_maximumDeltaTime(float value)
{
    GetTimeManager().SetMaximumDeltaTime(value);
}

float Time_get_smoothDeltaTime()
{
    return GetTimeManager().GetActiveClock().smoothedDelta;
}

float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}

void Time_set_timeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}

int32_t Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}

int32_t Time_get_renderedFrameCount()
{
    return GetTimeManager().GetRenderedFrameCount();
}

float Time_get_realtimeSinceStartup()
{
    return (float)GetTimeManager().GetRealtimeSinceStartup();
}

int32_t Time_get_captureFramerate()
{
    return GetTimeManager().GetCaptureFrameRate();
}

void Time_set_captureFramerate(int32_t value)
{
    GetTimeManager().SetCaptureFrameRate(value);
}

// Each name must match the managed declaration exactly. The cast to a plain pointer hides the
// signature from the compiler, so a changed parameter or return type has to be matched by hand on
// the managed side.
const InternalCallEntry kTimeBindings[] = {
    {"KavraEngine.Time::get_time", (const void*)&Time_get_time},
    {"KavraEngine.Time::get_timeSinceLevelLoad", (const void*)&Time_get_timeSinceLevelLoad},
    {"KavraEngine.Time::get_deltaTime", (const void*)&Time_get_deltaTime},
    {"KavraEngine.Time::get_fixedTime", (const void*)&Time_get_fixedTime},
    {"KavraEngine.Time::get_fixedDeltaTime", (const void*)&Time_get_fixedDeltaTime},
    {"KavraEngine.Time::set_fixedDeltaTime", (const void*)&Time_set_fixedDeltaTime},
    {"KavraEngine.Time::get_maximumDeltaTime", (const void*)&Time_get_maximumDeltaTime},
    {"KavraEngine.Time::set_maximumDeltaTime", (const void*)&Time_set_maximumDeltaTime},
    {"KavraEngine.Time::get_smoothDeltaTime", (const void*)&Time_get_smoothDeltaTime},
    {"KavraEngine.Time::get_timeScale", (const void*)&Time_get_timeScale},
    {"KavraEngine.Time::set_timeScale", (const void*)&Time_set_timeScale},
    {"KavraEngine.Time::get_frameCount", (const void*)&Time_get_frameCount},
    {"KavraEngine.Time::get_renderedFrameCount", (const void*)&Time_get_renderedFrameCount},
    {"KavraEngine.Time::get_realtimeSinceStartup", (const void*)&Time_get_realtimeSinceStartup},
    {"KavraEngine.Time::get_captureFramerate", (const void*)&Time_get_captureFramerate},
    {"KavraEngine.Time::set_captureFramerate", (const void*)&Time_set_captureFramerate},
};
}

void RegisterTimeBindings()
{
    // The count comes from the array's size, so a new row needs no other change here.
    RegisterInternalCallTable(kTimeBindings, int(sizeof(kTimeBindings) / sizeof(kTimeBindings[0])));
}
