#include "Runtime/Main/PlayerLoop.h"

#include <cmath>
#include <time.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Input/DrawSoftwareCursor.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
bool s_InsidePlayerLoop = false;
bool s_PresentPending = false;
// The one present at the end of a frame in present mode 0: the very first frame's.
bool s_FirstFramePresented = false;
int32_t s_FrameCounter = 0;
PlayerLoopProfile s_Profile;

constexpr float kMaximumLimiterRate = 1000.0f;
// Without a display refresh rate, frames are paced as on a 60 Hz display.
constexpr int32_t kDefaultRefreshRate = 60;

int64_t RawTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Adds the scope's raw ticks to one accumulator of the profile.
class ProfileScope
{
public:
    explicit ProfileScope(int64_t& accumulator) : m_Accumulator(accumulator), m_Start(RawTicks()) {}
    ~ProfileScope() { m_Accumulator += RawTicks() - m_Start; }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    int64_t& m_Accumulator;
    int64_t m_Start;
};

void Call(PlayerLoopHooks::Function* hook)
{
    if (hook != nullptr)
        hook();
}

// The end-of-frame pass counts as rendering, the others as delayed calls.
void RunDelayedCalls(int32_t passMask)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    if (passMask == EndOfFramePass)
    {
        calls->Update(passMask);
        return;
    }
    ProfileScope timed(s_Profile.delayedCalls);
    calls->Update(passMask);
}

void Tick(BehaviourUpdateList* list, int64_t& accumulator)
{
    if (list == nullptr)
        return;
    ProfileScope timed(accumulator);
    list->Tick();
}

void ProcessScreenShotRequest()
{
    const ScreenshotRequest request = TakeScreenshotRequest();
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    if (request.pending && steps.writeScreenshot != nullptr)
        steps.writeScreenshot(request.path, request.superSize);
}

void NetworkUpdate(int32_t slot)
{
    GameManager* manager = static_cast<GameManager*>(GetManagerPtrFromContext(slot));
    if (manager != nullptr)
        manager->NetworkUpdate();
}

void Present()
{
    GetScreenManager().SetupScreenBlit();
    GetGfxDevice().PresentFrame();
    s_PresentPending = false;
    s_Profile = PlayerLoopProfile();
}
}

const PlayerLoopProfile& GetPlayerLoopProfile()
{
    return s_Profile;
}

bool IsInsidePlayerLoop()
{
    return s_InsidePlayerLoop;
}

int32_t GetPlayerLoopFrameCount()
{
    return s_FrameCounter;
}

bool IsPlayerLoopPresentPending()
{
    return s_PresentPending;
}

void ResetPlayerLoopStateForTests()
{
    s_PresentPending = false;
    s_FirstFramePresented = false;
    s_FrameCounter = 0;
    s_Profile = PlayerLoopProfile();
}

namespace
{
// The current quality level's vSync count; false without quality settings.
bool GetCurrentVSyncCount(int32_t& vSyncCount)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return false;
    const int32_t index = quality->GetCurrentIndex();
    vSyncCount = index >= 0 && index < quality->GetQualityLevelCount() ? quality->GetCurrent().vSyncCount : 0;
    return true;
}
}

float ComputeLimiterFrameRate()
{
    float rate = (float)GetTargetFrameRate();
    int32_t vSyncCount = 0;
    if (GetCurrentVSyncCount(vSyncCount) && vSyncCount > 0)
    {
        int32_t refreshRate = GetScreenManager().GetRefreshRate();
        if (refreshRate <= 0)
            refreshRate = kDefaultRefreshRate;
        rate = (float)refreshRate / (float)vSyncCount;
    }
    if (rate <= 0.0f)
        return kMaximumLimiterRate;
    return rate < kMaximumLimiterRate ? rate : kMaximumLimiterRate;
}

namespace
{
void WaitServingLoads(double seconds)
{
    GetPreloadManager().WaitServingLoads(seconds);
}
} // namespace

void LimitFrameRate()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    // The display's vertical sync paces the frames when the device honours the count.
    int32_t vSyncCount = 0;
    const bool vSyncPaces = GetCurrentVSyncCount(vSyncCount) && vSyncCount != 0 &&
                            vSyncCount <= GetGraphicsCaps().maxSwapInterval;
    // Before a step that finishes a load, the loading thread is served during the wait.
    if (!vSyncPaces)
        time->Sync(ComputeLimiterFrameRate(), GetPreloadManager().MustFinishAtNextStep() ? &WaitServingLoads : nullptr);
    time->Update();
}

void UpdateMouseInsideWindow()
{
    ScreenManager& screen = GetScreenManager();
    InputManager* input = GetInputManagerPtr();
    const Vector2f mouse = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    const bool inside = mouse.x >= 0.0f && mouse.x <= (float)screen.GetWidth() && mouse.y >= 0.0f &&
                        mouse.y <= (float)screen.GetHeight();
    screen.SetCursorInWindow(inside);
}

void PlayerRenderFrame(bool presentNow)
{
    GfxDevice& device = GetGfxDevice();
    for (;;)
    {
        if (!device.IsInsideFrame())
            device.BeginFrame();
        if (device.IsValidState())
            break;
        if (!device.TryRecoverDevice())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    Call(steps.renderOffscreenCameras);
    Call(steps.renderCameras);
    Call(steps.repaintGUI);
    DrawSoftwareCursor();
    s_PresentPending = true;
    if (presentNow)
    {
        device.EndFrame();
        Present();
    }
}

void PresentPendingFrame(int32_t presentMode)
{
    if (presentMode == 0 && s_PresentPending)
        Present();
}

void PresentAfterRendering(int32_t presentMode)
{
    if (!s_PresentPending)
        return;
    if (presentMode == 1)
        Present();
    else if (presentMode == 0 && !s_FirstFramePresented)
    {
        s_FirstFramePresented = true;
        Present();
    }
}

bool PlayerLoop(bool batchMode, bool fullFrame, PlayerLoopFrameCallback* frameCallback)
{
    if (s_InsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    s_InsidePlayerLoop = true;

    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState() && !device.TryRecoverDevice())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        s_InsidePlayerLoop = false;
        return false;
    }

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    Call(steps.updateProceduralMaterials);
    if (!batchMode)
        UpdateMouseInsideWindow();

    const int32_t presentMode = device.GetPresentMode();
    const bool playing = IsWorldPlaying();
    if (!batchMode)
        PresentPendingFrame(presentMode);
    if (presentMode == 0)
        device.ResetFrameStats();

    LimitFrameRate();

    Call(steps.updateWebStreams);
    GetPreloadManager().RunFrameStep();
    if (fullFrame)
        Call(steps.beginFrameVisibility);
    if (steps.releaseUnusedTemporaryRenderTextures != nullptr)
        steps.releaseUnusedTemporaryRenderTextures(15);
    Call(steps.releaseStaleGUIStates);

    InputManager* input = GetInputManagerPtr();
    if (playing && input != nullptr)
        input->ProcessInput();
    RunDelayedCalls(FrameStartPass);

    TimeManager* time = GetTimeManagerPtr();
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 0.000001f)
        Call(hooks.physicsPausedStep);

    // The fixed steps due since the last frame.
    int32_t fixedSteps = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        if (playing)
        {
            if (fixedSteps == 0)
            {
                Call(hooks.physicsResetInterpolation);
                Call(hooks.physics2DResetInterpolation);
            }
            if (AudioModuleInterface* audio = GetAudioInterface())
                audio->FixedUpdate();
            Tick(GetFixedBehaviourManager(), s_Profile.fixedBehaviourUpdate);
            {
                ProfileScope timed(s_Profile.animation);
                Call(hooks.animatorFixedBegin);
                Call(hooks.legacyAnimationUpdate);
            }
            {
                ProfileScope timed(s_Profile.physics);
                Call(hooks.physicsFixedUpdate);
                Call(hooks.physics2DFixedUpdate);
            }
            Call(hooks.animatorFixedEnd);
            RunDelayedCalls(FixedStepPass);
        }
        ++fixedSteps;
    }
    s_Profile.fixedStepCount = fixedSteps;

    if (playing)
    {
        Call(hooks.physicsInterpolate);
        Call(hooks.physics2DInterpolate);
    }

    const bool textFieldBefore = input != nullptr && input->GetTextFieldInput();
    Call(steps.processQueuedGUIEvents);
    BuildSettings* build = GetBuildSettingsPtr();
    if (playing && build != nullptr && build->usesOnMouseEvents && steps.sendMouseEvents != nullptr)
    {
        const bool guiHoldsMouse = steps.guiHoldsMouse != nullptr && steps.guiHoldsMouse();
        steps.sendMouseEvents(guiHoldsMouse ? 1 : 0, 1);
    }

    Call(hooks.navigationUpdate);
    Tick(GetBehaviourManager(), s_Profile.behaviourUpdate);
    RunDelayedCalls(FramePass);

    if (playing)
    {
        {
            ProfileScope timed(s_Profile.animation);
            Call(hooks.animatorFrameBegin);
            Call(hooks.legacyAnimationUpdate);
            Call(hooks.animatorFrameEnd);
        }
        NetworkUpdate(ManagerContext::kNetworkManager);
        NetworkUpdate(ManagerContext::kMasterServerInterface);
    }

    Call(steps.beginParticleUpdates);
    Tick(GetLateBehaviourManager(), s_Profile.behaviourUpdate);
    RunDelayedCalls(FramePass);
    if (AudioModuleInterface* audio = GetAudioInterface())
        audio->Update();
    Call(steps.updateLegacyParticleEmitters);

    if (playing && fullFrame && device.IsValidState())
        Call(hooks.physicsEndFrame);

    Call(steps.endParticleUpdates);
    Call(steps.renderManagerEndFrameUpdate);
    if (frameCallback != nullptr)
        frameCallback->OnFrameStep();

    if (fullFrame && device.IsValidState() && steps.updateSkinnedMeshes != nullptr)
    {
        ProfileScope timed(s_Profile.skinning);
        steps.updateSkinnedMeshes();
    }

    Tick(GetPreRenderBehaviourManager(), s_Profile.behaviourUpdate);
    if (frameCallback != nullptr)
        frameCallback->OnFrameStep();

    if (fullFrame)
    {
        if (device.IsValidState())
        {
            if (AudioModuleInterface* audio = GetAudioInterface())
                audio->UpdateMovies();
        }
        ProfileScope timed(s_Profile.rendering);
        if (!batchMode)
        {
            PlayerRenderFrame(false);
            RunDelayedCalls(EndOfFramePass);
            ProcessScreenShotRequest();
            device.EndFrame();
            PresentAfterRendering(presentMode);
        }
        else
        {
            RunDelayedCalls(EndOfFramePass);
            ProcessScreenShotRequest();
        }
    }

    Call(steps.sceneEndFrame);
    GetScreenManager().ApplyPendingRequests();
    if (input != nullptr)
        input->InputEndFrame();
    Call(steps.advanceFontUsageFrame);
    ++s_FrameCounter;

    // A text field that took the keyboard during this frame starts from clean input.
    if (input != nullptr && input->GetTextFieldInput() && !textFieldBefore)
        input->ResetInputAxes();

    GetMemoryManager().FrameMaintenance(false);
    Call(steps.processGameServiceCallbacks);
    // Releases that managed finalizers queued for the main thread.
    DrainMainThreadReleases();

    if (presentMode == 1)
        device.ResetFrameStats();

    s_InsidePlayerLoop = false;
    return true;
}
