#pragma once
// The frame driver of the interactive mode: one engine frame per tick of a repeating timer whose
// interval follows the limiter rate, paused frames skipped, quit requests carried out. Until the
// window layer exists the timer ticks without a window (the window layer then adds its event
// pump and focus changes around the same calls).
class PlayerFrameTimer
{
public:
    // Call once PlayerInit has returned.
    void Start();
    // Runs ticks until the process ends through PlayerQuit.
    void Run();

    // (Re)arms the timer for the current limiter rate; nothing before Start.
    void UpdateTimer();
    // One frame: skipped while paused or quitting; a set quit flag calls PlayerQuit afterwards.
    void UpdatePlayer();

    // Whether the application is in front; a window layer reports focus changes here.
    void SetApplicationActive(bool active);
    bool IsApplicationActive() const { return m_Active; }
    // Seconds between ticks, 0 while no timer is armed.
    double GetInterval() const { return m_Interval; }

private:
    bool m_DidStart = false;
    bool m_Active = true;
    int m_TargetFrameRate = 0;
    double m_Interval = 0.0;
};
