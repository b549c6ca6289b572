#pragma once
// Optional functions that modules the frame loop does not know by name (physics, 2D physics,
// animation, navigation) fill in; the loop skips an empty hook.
struct PlayerLoopHooks
{
    typedef void Function();

    Function* animatorFixedEnd = nullptr;
    Function* animatorFrameEnd = nullptr;
    Function* animatorFrameBegin = nullptr;
    Function* animatorFixedBegin = nullptr;
    Function* physicsFixedUpdate = nullptr;
    Function* physicsInterpolate = nullptr;
    Function* physicsPausedStep = nullptr;
    Function* physicsEndFrame = nullptr;
    Function* physicsResetInterpolation = nullptr;
    Function* physics2DInterpolate = nullptr;
    Function* physics2DFixedUpdate = nullptr;
    Function* physics2DResetInterpolation = nullptr;
    Function* navigationUpdate = nullptr;
    Function* legacyAnimationUpdateUnused = nullptr;
    Function* legacyAnimationUpdate = nullptr;

    enum { kHookCount = 15 };
    // Empties every hook.
    void Reset() { *this = PlayerLoopHooks(); }
};

// The one process-wide block, empty until modules fill it at start-up.
PlayerLoopHooks& GetPlayerLoopHooks();
