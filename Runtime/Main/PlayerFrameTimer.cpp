#include "Runtime/Main/PlayerFrameTimer.h"

#include <time.h>

#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Main/PlayerMain.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Main/PlayerStartup.h"

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void SleepUntil(double when)
{
    const double wait = when - MonotonicSeconds();
    if (wait <= 0.0)
        return;
    timespec duration;
    duration.tv_sec = (time_t)wait;
    duration.tv_nsec = (long)((wait - (double)duration.tv_sec) * 1e9);
    nanosleep(&duration, nullptr);
}

// Until the next tick the window system's events are handled as they come; without a display the
// thread just sleeps.
void WaitForTick(double when)
{
    if (!SDLEventPump::IsVideoInitialized())
    {
        SleepUntil(when);
        return;
    }
    for (;;)
    {
        const double wait = when - MonotonicSeconds();
        SDLEventPump::PumpEvents(wait > 0.0 ? wait : 0.0);
        if (wait <= 0.0)
            return;
    }
}
} // namespace

void PlayerFrameTimer::Start()
{
    m_DidStart = true;
    UpdateTimer();
}

void PlayerFrameTimer::UpdateTimer()
{
    if (!m_DidStart)
        return;
    if (m_Active && GetPlayerPauseState() != kPlayerRunning)
        ChangePlayerPauseState(kPlayerRunning);
    m_TargetFrameRate = (int)ComputeLimiterFrameRate();
    // While paused no timer is armed.
    m_Interval = GetPlayerPauseState() != kPlayerPaused && m_TargetFrameRate > 0 ? (double)(float)(1.0 / m_TargetFrameRate) : 0.0;
}

void PlayerFrameTimer::SetApplicationActive(bool active)
{
    m_Active = active;
    if (active)
        UpdateTimer();
}

void PlayerFrameTimer::UpdatePlayer()
{
    // A quit signal is answered while paused too; a script may cancel the quit.
    if (NoticeQuitSignal())
        PlayerQuit();
    // The game's cursor again, whatever the window system set in between.
    GetCursorManager().ApplyCurrentCursor();
    if (GetPlayerPauseState() == kPlayerPaused)
        return;
    // Leaving the foreground pauses the game after this one last frame.
    if (!m_Active && !GetPlayerRunInBackground() && GetPlayerPauseState() == kPlayerRunning)
        ChangePlayerPauseState(kPlayerPaused);
    if ((float)m_TargetFrameRate != ComputeLimiterFrameRate())
        UpdateTimer();
    // Mouse every frame; joysticks and the input method only while in front.
    if (IsInputInitialized())
        PollPlatformInput(m_Active);
    PlayerLoop(false, true, nullptr);
    CountFrameTowardsQuit();
    if (IsApplicationQuitRequested())
        PlayerQuit();
}

void PlayerFrameTimer::Run()
{
    double next = MonotonicSeconds();
    for (;;)
    {
        // Without an armed timer (paused), ticks come at a slow idle pace.
        const double interval = m_Interval > 0.0 ? m_Interval : 0.1;
        next += interval;
        UpdatePlayer();
        const double now = MonotonicSeconds();
        // A late tick does not try to catch up: a repeating timer skips the ticks it missed.
        if (next < now)
            next = now;
        WaitForTick(next);
    }
}
