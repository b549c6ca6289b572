#pragma once
// One frame of the game: every subsystem updated in a fixed order, the fixed-step loop, the frame
// limiter, rendering and the present. Subsystems this layer does not name take part through
// PlayerLoopHooks and the module interface slots.
#include <cstdint>

// The object a shell may pass to PlayerLoop; its first operation runs twice per frame (after the
// end-of-frame render-manager update and after the fourth behaviour list).
class PlayerLoopFrameCallback
{
public:
    virtual ~PlayerLoopFrameCallback() {}
    virtual void OnFrameStep() = 0;
};

// Runs one frame. False when the frame was skipped because the graphics device is lost; true after
// a frame, and true at once (with an error) when called from inside a frame. The shell passes
// (false, true, null) from its frame timer and (true, true, null) in batch mode.
bool PlayerLoop(bool batchMode, bool fullFrame, PlayerLoopFrameCallback* frameCallback);

// The frame limiter (sleeps to the limiter rate unless vertical sync paces frames), then the time
// manager's frame step.
void LimitFrameRate();
// The rate the limiter and the shell's frame timer aim at: the display refresh rate divided by the
// quality level's vSync count, else the target frame rate; 0 or less gives 1000, capped at 1000.
float ComputeLimiterFrameRate();

// Renders the cameras into the device; presentNow also ends the frame and presents it.
void PlayerRenderFrame(bool presentNow);
// presentMode 0: a rendered frame is presented at the start of the next frame.
void PresentPendingFrame(int32_t presentMode);
// presentMode 1: presents at once; presentMode 0: only once, after the very first frame.
void PresentAfterRendering(int32_t presentMode);
// Tells the screen whether the mouse is inside the window (both edges count as inside).
void UpdateMouseInsideWindow();

// Raw monotonic clock ticks (nanoseconds) spent in the frame's parts since the last present.
struct PlayerLoopProfile
{
    int64_t fixedBehaviourUpdate = 0;
    int64_t physics = 0;
    int64_t behaviourUpdate = 0;
    int64_t delayedCalls = 0;
    int64_t skinning = 0;
    int64_t animation = 0;
    int64_t rendering = 0;
    // Fixed steps run in the last frame.
    int32_t fixedStepCount = 0;
};
const PlayerLoopProfile& GetPlayerLoopProfile();

bool IsInsidePlayerLoop();
// Frames completed since the process started.
int32_t GetPlayerLoopFrameCount();
// True while a rendered frame waits for its present.
bool IsPlayerLoopPresentPending();

// Tests only: the loop's process-wide state (present flags, profile, frame counter) back to start.
void ResetPlayerLoopStateForTests();
