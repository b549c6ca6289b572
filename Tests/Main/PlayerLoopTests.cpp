/*
 * Drives PlayerLoop one frame at a time on a fake clock and compares the calls it makes with an
 * expected order. The fixture puts its own device, screen, audio module and managers into global
 * slots, and its hooks and frame steps append their names to one shared log. Frame clears that
 * log, moves the clock on and returns what a single pass recorded. Step counts, present timing,
 * limiter sleeps and device loss are then checked against the log, the recorded sleeps and the
 * loop's own counters. The slots outlive a test, so SetUp and TearDown have to mirror each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/LogCapture.h"
#include "Support/TimeManagerDriver.h"

namespace
{
using TimeManagerDriver::FakeNow;
typedef std::vector<std::string> Names;

// Kept at file level because the hook lambdas capture nothing and so can't reach the fixture.
Names s_Log;
void Record(const std::string& name)
{
    s_Log.push_back(name);
}

std::vector<double> s_Sleeps;
// Moves the fake clock by the time slept, so the limiter's wait is over when this returns and the
// time step after it includes the sleep.
void FakeSleep(double seconds)
{
    s_Sleeps.push_back(seconds);
    FakeNow() += seconds;
}

class RecordingDevice : public GfxNullDevice
{
public:
    bool IsValidState() override { return valid; }
    bool TryRecoverDevice() override
    {
        Record("device.TryRecoverDevice");
        // Counts down the tries until the device turns valid: with 2, the first call leaves 1, the
        // second reaches 0 and sets valid. If recoverAfter starts at 0 the countdown is off, and
        // valid stays as the test set it.
        if (recoverAfter > 0 && --recoverAfter == 0)
            valid = true;
        // Independent of valid, so a test can have a device that reports a recovery while its
        // state is still invalid.
        return recover;
    }
    int32_t GetPresentMode() override { return presentMode; }
    // Recorded first and then passed on, so the null device's own frame begin still runs; EndFrame
    // does the same.
    void BeginFrame() override
    {
        Record("device.BeginFrame");
        GfxNullDevice::BeginFrame();
    }
    void EndFrame() override
    {
        Record("device.EndFrame");
        GfxNullDevice::EndFrame();
    }
    void PresentFrame() override { Record("device.PresentFrame"); }
    void ResetFrameStats() override { Record("device.ResetFrameStats"); }

    bool valid = true;
    bool recover = false;
    int recoverAfter = 0;
    int32_t presentMode = 0;
};

class RecordingScreen : public ScreenManager
{
public:
    // The window is fixed at 100 by 50, and the mouse test further down depends on these bounds.
    int32_t GetWidth() const override { return 100; }
    int32_t GetHeight() const override { return 50; }
    void SetCursorInWindow(bool inside) override
    {
        // The log gets the new state, and the base class gets the value too, so that
        // GetCursorInWindow can be checked afterwards.
        Record(inside ? "screen.MouseInside" : "screen.MouseOutside");
        ScreenManager::SetCursorInWindow(inside);
    }
    int32_t GetRefreshRate() const override { return refreshRate; }
    void ApplyPendingRequests() override { Record("screen.ApplyPendingRequests"); }
    void SetupScreenBlit() override { Record("screen.SetupScreenBlit"); }

    // The limiter takes a rate of 0 or below as 60.
    int32_t refreshRate = 0;
};

class RecordingAudio : public AudioModuleInterface
{
public:
    // The flag isn't recorded, so pausing and resuming look alike in the log.
    void SetPause(bool paused) override { Record("audio.SetPause"); }
    void FixedUpdate() override { Record("audio.FixedUpdate"); }
    void Update() override { Record("audio.Update"); }
    void ResetMovies() override { Record("audio.ResetMovies"); }
    void UpdateMovies() override { Record("audio.UpdateMovies"); }
    void PauseMovies() override { Record("audio.PauseMovies"); }
    Object* CreateMovieTexture(WWW&) override { return nullptr; }
    Object* CreateAudioClipFromDownload(WWW&, bool, bool, int32_t) override { return nullptr; }
    Object* CreateAudioClipFromData(WWW&) override { return nullptr; }
    bool IsSupportedAudioType(const char*) override { return false; }
    FMOD::DSP* GetOrCreateScriptFilterDSP(ScriptAudioFilter*) override { return nullptr; }
    ScriptAudioFilter* CreateScriptFilter(MonoBehaviour&) override { return nullptr; }
    FMOD::DSP* GetScriptFilterDSP(ScriptAudioFilter*) override { return nullptr; }
    void SetDSPBypass(FMOD::DSP*, bool) override {}
    void ApplyAudioSettings(int32_t) override {}
};

class RecordingCallback : public PlayerLoopFrameCallback
{
public:
    void OnFrameStep() override { Record("callback"); }
};

template<class T>
T* NewManager()
{
    // The factory's object gets its instance ID here. The caller owns the result and has to delete
    // it, as TearDown does for the build and quality settings.
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// A repeating call that fell behind may run more than once in one pass: one entry per pass.
void RecordDelayedCall(Object*, void* userData)
{
    const char* name = static_cast<const char*>(userData);
    // Only the last entry is compared, so repeats within one pass merge, while the two frame
    // passes stay apart because other steps are logged between them.
    if (s_Log.empty() || s_Log.back() != name)
        Record(name);
}

// Every hook, frame step and interface slot records its name; the managers the loop drives are the
// test's own, on a fake real-time source.
class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Log.clear();
        s_Sleeps.clear();
        // Global state is read before it is replaced, so that TearDown can put it back.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_SavedTargetRate = GetTargetFrameRate();
        SetTargetFrameRate(-1);
        // Set before ResetTime runs below. With a start of 1000, real time can't be mistaken for
        // game time, which begins at 0.
        FakeNow() = 1000.0;
        TimeManager::SetRealTimeSourceForTests(&TimeManagerDriver::FakeRealTime);
        TimeManager::SetSleepForTests(&FakeSleep);
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_SavedInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_SavedBuild = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
        m_SavedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Build = NewManager<BuildSettings>();
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        // Without quality settings the limiter follows the target frame rate alone; the
        // vertical-sync tests put in their own.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        m_Input = NewObject<InputManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        // Has to come after the fake source is installed, so that the time manager starts from the
        // fake clock.
        m_Time->ResetTime();
        SetGfxDevice(&m_Device);
        SetScreenManager(&m_Screen);
        SetAudioInterface(&m_Audio);
        InstallRecorders();
        m_Target = NewObject<TestComponentA>();
        // Clears what earlier tests left in the loop, such as the frame count and a pending
        // present. The loop treats its first frame differently, so each test has to begin with
        // one.
        ResetPlayerLoopStateForTests();
    }
    void TearDown() override
    {
        // The recorders go first, so nothing that follows can call into them.
        GetPlayerLoopHooks().Reset();
        GetPlayerFrameSteps().Reset();
        // These three slots point to members of the fixture, which is destroyed after this method.
        SetAudioInterface(nullptr);
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
        // The scheduled calls refer to m_Target, so they are dropped before it is deleted.
        m_Calls->ClearAll();
        // The context gets its old pointers back before the test's managers are deleted, so it
        // doesn't refer to a deleted one in between.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_SavedInput);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_SavedBuild);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DeleteObjectInternal(m_Build);
        if (m_Quality != nullptr)
            DeleteObjectInternal(m_Quality);
        // Left raised, this would switch the limiter off in a later test that uses vertical sync.
        GetGraphicsCaps().maxSwapInterval = 0;
        DeleteObjectInternal(m_Target);
        DeleteObjectInternal(m_Input);
        DeleteObjectInternal(m_Calls);
        DeleteObjectInternal(m_Time);
        TimeManager::SetRealTimeSourceForTests(nullptr);
        TimeManager::SetSleepForTests(nullptr);
        SetTargetFrameRate(m_SavedTargetRate);
        SetIsWorldPlaying(m_WasPlaying);
        ResetPlayerLoopStateForTests();
        // Takes and drops a request that a test may have left pending, so that no later test
        // writes it.
        TakeScreenshotRequest();
    }

    static void InstallRecorders()
    {
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.animatorFixedEnd = [] { Record("animatorFixedEnd"); };
        hooks.animatorFrameEnd = [] { Record("animatorFrameEnd"); };
        hooks.animatorFrameBegin = [] { Record("animatorFrameBegin"); };
        hooks.animatorFixedBegin = [] { Record("animatorFixedBegin"); };
        hooks.physicsFixedUpdate = [] { Record("physicsFixedUpdate"); };
        hooks.physicsInterpolate = [] { Record("physicsInterpolate"); };
        hooks.physicsPausedStep = [] { Record("physicsPausedStep"); };
        hooks.physicsEndFrame = [] { Record("physicsEndFrame"); };
        hooks.physicsResetInterpolation = [] { Record("physicsResetInterpolation"); };
        hooks.physics2DInterpolate = [] { Record("physics2DInterpolate"); };
        hooks.physics2DFixedUpdate = [] { Record("physics2DFixedUpdate"); };
        hooks.physics2DResetInterpolation = [] { Record("physics2DResetInterpolation"); };
        hooks.navigationUpdate = [] { Record("navigationUpdate"); };
        // Installed only to show that the loop leaves it alone: the order test expects no entry
        // with this name.
        hooks.legacyAnimationUpdateUnused = [] { Record("legacyAnimationUpdateUnused"); };
        hooks.legacyAnimationUpdate = [] { Record("legacyAnimationUpdate"); };

        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.updateProceduralMaterials = [] { Record("updateProceduralMaterials"); };
        steps.updateWebStreams = [] { Record("updateWebStreams"); };
        steps.beginFrameVisibility = [] { Record("beginFrameVisibility"); };
        // The argument becomes part of the entry, so the expected order also checks the number
        // passed, which is 15.
        steps.releaseUnusedTemporaryRenderTextures = [](int32_t frames) {
            Record("releaseUnusedTemporaryRenderTextures " + std::to_string(frames));
        };
        steps.releaseStaleGUIStates = [] { Record("releaseStaleGUIStates"); };
        steps.processQueuedGUIEvents = [] { Record("processQueuedGUIEvents"); };
        // The answer true arrives as the first number of sendMouseEvents, hence the entry
        // "sendMouseEvents 1 1" in the tests.
        steps.guiHoldsMouse = [] {
            Record("guiHoldsMouse");
            return true;
        };
        steps.sendMouseEvents = [](int32_t guiHoldsMouse, int32_t allCameras) {
            Record("sendMouseEvents " + std::to_string(guiHoldsMouse) + " " + std::to_string(allCameras));
        };
        steps.beginParticleUpdates = [] { Record("beginParticleUpdates"); };
        steps.updateLegacyParticleEmitters = [] { Record("updateLegacyParticleEmitters"); };
        steps.endParticleUpdates = [] { Record("endParticleUpdates"); };
        steps.renderManagerEndFrameUpdate = [] { Record("renderManagerEndFrameUpdate"); };
        steps.updateSkinnedMeshes = [] { Record("updateSkinnedMeshes"); };
        steps.renderOffscreenCameras = [] { Record("renderOffscreenCameras"); };
        steps.renderCameras = [] { Record("renderCameras"); };
        steps.repaintGUI = [] { Record("repaintGUI"); };
        steps.writeScreenshot = [](const std::string& path, int32_t superSize) {
            Record("writeScreenshot " + path + " " + std::to_string(superSize));
        };
        steps.sceneEndFrame = [] { Record("sceneEndFrame"); };
        steps.processGameServiceCallbacks = [] { Record("processGameServiceCallbacks"); };
    }

    // A call in each delayed-call pass, repeating faster than any frame, so every pass runs it once.
    void ScheduleDelayedCallRecorders()
    {
        // The names are string literals, so the pointers handed over as user data stay valid for
        // as long as the calls repeat.
        const struct
        {
            int32_t mode;
            const char* name;
        } passes[] = {{FrameStartPass, "delayed.FrameStart"},
                      {FixedStepPass, "delayed.FixedStep"},
                      {FramePass, "delayed.Frame"},
                      {EndOfFramePass, "delayed.EndOfFrame"}};
        // The calls are due at once and then at intervals of 0.0001 s, which fit 500 times into a
        // frame of 0.05 s. RecordDelayedCall merges the repeats that this can cause.
        for (const auto& pass : passes)
            ASSERT_TRUE(m_Calls->CallDelayed(RecordDelayedCall, m_Target, 0.0f, const_cast<char*>(pass.name),
                                             0.0001f, nullptr, pass.mode));
    }

    // One frame `seconds` of real time after the previous one; the log of that frame.
    Names Frame(double seconds, bool batchMode = false, PlayerLoopFrameCallback* callback = nullptr)
    {
        // Clearing comes first, so the returned copy holds this frame alone. The clock moves
        // before the call, so the loop sees the given time as already passed when it starts.
        s_Log.clear();
        FakeNow() += seconds;
        EXPECT_TRUE(PlayerLoop(batchMode, true, callback));
        return s_Log;
    }

    static int Count(const Names& log, const std::string& name)
    {
        // Whole entries are compared, arguments included: "sendMouseEvents 0 1" doesn't count as
        // "sendMouseEvents 1 1".
        return (int)std::count(log.begin(), log.end(), name);
    }

    RecordingDevice m_Device;
    RecordingScreen m_Screen;
    RecordingAudio m_Audio;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    InputManager* m_Input = nullptr;
    TestComponentA* m_Target = nullptr;
    Object* m_SavedTime = nullptr;
    Object* m_SavedCalls = nullptr;
    Object* m_SavedInput = nullptr;
    Object* m_SavedBuild = nullptr;
    Object* m_SavedQuality = nullptr;
    BuildSettings* m_Build = nullptr;
    QualitySettings* m_Quality = nullptr;
    bool m_WasPlaying = false;
    int32_t m_SavedTargetRate = -1;
};

// The frame's order with `fixedSteps` fixed steps, in present mode 0: the first frame is presented
// at its end, every later one at the start of the next frame.
Names ExpectedFrame(int fixedSteps, int frameIndex)
{
    const bool firstFrame = frameIndex == 0;
    Names order = {"updateProceduralMaterials", "screen.MouseInside"};
    // Index 0 was presented at its own end, so index 1 finds nothing waiting. Index 1 is left
    // pending and appears at the start of index 2, the first frame to begin with a present.
    if (frameIndex >= 2)
        order.insert(order.end(), {"screen.SetupScreenBlit", "device.PresentFrame"});
    order.insert(order.end(), {"device.ResetFrameStats", "updateWebStreams", "beginFrameVisibility",
                               "releaseUnusedTemporaryRenderTextures 15", "releaseStaleGUIStates",
                               "delayed.FrameStart"});
    for (int step = 0; step < fixedSteps; ++step)
    {
        // The interpolation resets come once, before the first step, and are absent from a frame
        // in which no step is due.
        if (step == 0)
            order.insert(order.end(), {"physicsResetInterpolation", "physics2DResetInterpolation"});
        // legacyAnimationUpdate runs in a fixed step and again in the frame itself, so a frame
        // with two steps logs it three times.
        order.insert(order.end(), {"audio.FixedUpdate", "animatorFixedBegin", "legacyAnimationUpdate",
                                   "physicsFixedUpdate", "physics2DFixedUpdate", "animatorFixedEnd",
                                   "delayed.FixedStep"});
    }
    // Two names come twice on purpose: the delayed calls' frame pass runs before and after the
    // animators, the callback before and after the skinned meshes. The end-of-frame calls run
    // while the device's frame is still open, between BeginFrame and EndFrame.
    order.insert(order.end(),
                 {"physicsInterpolate", "physics2DInterpolate", "processQueuedGUIEvents", "guiHoldsMouse",
                  "sendMouseEvents 1 1", "navigationUpdate", "delayed.Frame", "animatorFrameBegin",
                  "legacyAnimationUpdate", "animatorFrameEnd", "beginParticleUpdates", "delayed.Frame",
                  "audio.Update", "updateLegacyParticleEmitters", "physicsEndFrame", "endParticleUpdates",
                  "renderManagerEndFrameUpdate", "callback", "updateSkinnedMeshes", "callback",
                  "audio.UpdateMovies", "device.BeginFrame", "renderOffscreenCameras",
                  "renderCameras", "repaintGUI", "delayed.EndOfFrame", "device.EndFrame"});
    if (firstFrame)
        order.insert(order.end(), {"screen.SetupScreenBlit", "device.PresentFrame"});
    order.insert(order.end(), {"sceneEndFrame", "screen.ApplyPendingRequests", "processGameServiceCallbacks"});
    return order;
}
}

TEST_F(PlayerLoopTest, FramesRunInTheFixedOrderWithTheirFixedSteps)
{
    ScheduleDelayedCallRecorders();
    RecordingCallback callback;
    // Frame 1 stands at 0 (one fixed step, the held first one); frame 2 is the default 0.02 step
    // (one step); frames of 0.05 s then run two or three steps (0.02 each, remainders carried).
    const struct
    {
        double realSeconds;
        int fixedSteps;
    } frames[] = {{0.05, 1}, {0.05, 1}, {0.05, 2}, {0.05, 3}, {0.05, 2}, {0.05, 3}};
    // Traced on the game clock, the frames stand at 0, 0.02, 0.07, 0.12, 0.17 and 0.22. The fixed
    // steps due are 0; 0.02; 0.04 and 0.06; 0.08, 0.10 and 0.12; 0.14 and 0.16; 0.18, 0.20 and
    // 0.22. That gives the counts 1, 1, 2, 3, 2 and 3.
    int frameIndex = 0;
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frameIndex);
        const Names log = Frame(frame.realSeconds, false, &callback);
        EXPECT_EQ(log, ExpectedFrame(frame.fixedSteps, frameIndex));
        ++frameIndex;
        EXPECT_EQ(GetPlayerLoopFrameCount(), frameIndex);
        EXPECT_EQ(m_Time->GetFrameCount(), frameIndex);
        // Both flags have to be down again between frames; a loop flag left up would make the next
        // call look recursive.
        EXPECT_FALSE(IsInsidePlayerLoop());
        EXPECT_FALSE(m_Time->IsInsideFixedStep());
        EXPECT_EQ(Count(log, "legacyAnimationUpdateUnused"), 0);
        // Presented at the start of the next frame (the first one at its own end).
        EXPECT_EQ(IsPlayerLoopPresentPending(), frameIndex > 1);
        if (frameIndex > 1)
        {
            EXPECT_EQ(GetPlayerLoopProfile().fixedStepCount, frame.fixedSteps);
        }
    }
}

TEST_F(PlayerLoopTest, NoFixedStepWhenTheFixedTimeIsAhead)
{
    // These three frames bring the game clock to 0.07 and the last fixed step to 0.06. The next
    // step is due at 0.08, which the tiny frame below doesn't reach.
    Frame(0.05, true);
    Frame(0.05, true);
    Frame(0.05, true);
    // Hardly any real time: the frame advances by 0.00001 and no fixed step is due.
    const Names log = Frame(0.0, true);
    EXPECT_EQ(GetPlayerLoopProfile().fixedStepCount, 0);
    EXPECT_EQ(Count(log, "physicsResetInterpolation"), 0);
    EXPECT_EQ(Count(log, "physics2DResetInterpolation"), 0);
    EXPECT_EQ(Count(log, "audio.FixedUpdate"), 0);
    // Interpolation belongs to the frame and not to a step, so it runs even when no step does.
    EXPECT_EQ(Count(log, "physicsInterpolate"), 1);
}

TEST_F(PlayerLoopTest, NotPlayingCountsFixedStepsButCallsNothingInThem)
{
    SetIsWorldPlaying(false);
    ScheduleDelayedCallRecorders();
    // Names from inside the fixed step and from the frame itself; legacyAnimationUpdate occurs in
    // both places, so its count of 0 covers both.
    const char* playingOnly[] = {"physicsResetInterpolation", "audio.FixedUpdate", "animatorFixedBegin",
                                 "physicsFixedUpdate", "animatorFixedEnd", "delayed.FixedStep",
                                 "physicsInterpolate", "physics2DInterpolate", "sendMouseEvents 1 1",
                                 "animatorFrameBegin", "legacyAnimationUpdate", "animatorFrameEnd",
                                 "physicsEndFrame"};
    for (int frame = 0; frame < 4; ++frame)
    {
        const Names log = Frame(0.05, true);
        for (const char* name : playingOnly)
            EXPECT_EQ(Count(log, name), 0) << name;
        EXPECT_EQ(Count(log, "navigationUpdate"), 1);
        EXPECT_EQ(Count(log, "physicsPausedStep"), 0);
        // Both frame passes of the delayed calls run without playing, unlike the fixed-step pass
        // in the list above.
        EXPECT_EQ(Count(log, "delayed.Frame"), 2);
    }
    // The loop still went through its fixed steps, although it called nothing in them.
    EXPECT_GT(GetPlayerLoopProfile().fixedStepCount, 0);

    // At time scale 0 the paused-physics hook runs even so.
    m_Time->SetTimeScale(0.0f);
    EXPECT_EQ(Count(Frame(0.05, true), "physicsPausedStep"), 1);
}

TEST_F(PlayerLoopTest, TimeScaleZeroRunsThePausedStepEachFrameAndOnlyTheFirstFixedStep)
{
    m_Time->SetTimeScale(0.0f);
    int fixedSteps = 0;
    for (int frame = 0; frame < 5; ++frame)
    {
        const Names log = Frame(0.05, true);
        EXPECT_EQ(Count(log, "physicsPausedStep"), 1);
        // Before the fixed steps.
        EXPECT_LT(std::find(log.begin(), log.end(), "physicsPausedStep") - log.begin(),
                  std::find(log.begin(), log.end(), "physicsInterpolate") - log.begin());
        fixedSteps += Count(log, "physicsFixedUpdate");
    }
    // The clock stays at 0, so the step at time 0 is due once, and the next one, at 0.02, is never
    // reached.
    EXPECT_EQ(fixedSteps, 1);
    EXPECT_EQ(m_Time->GetFrameClock().currentTime, 0.0);
}

TEST_F(PlayerLoopTest, AHugeFrameTimeObeysTheMaximumDelta)
{
    // The first two frames get deltas of their own, 0 and 0.02, so they have to be over before an
    // ordinary frame can be measured.
    Frame(0.05, true);
    Frame(0.05, true);
    Frame(0.05, true);
    const double before = m_Time->GetFrameClock().currentTime;
    const Names log = Frame(2.0, true);
    // Compared with a tolerance because the difference of two double times carries rounding; the
    // delta itself is a float and has to match exactly.
    EXPECT_NEAR(m_Time->GetFrameClock().currentTime - before, 0.33333334f, 1e-6);
    EXPECT_EQ(m_Time->GetActiveClock().delta, 0.33333334f);
    // A third of a second in 0.02 steps: 16 or 17, with the remainder carried.
    const int steps = Count(log, "physicsFixedUpdate");
    // The clock goes from 0.07 to about 0.4033 and the last step was at 0.06, so the steps from
    // 0.08 to 0.40 are due, 17 by exact arithmetic. The range leaves room for rounding at the
    // edge.
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 17);
    EXPECT_EQ(GetPlayerLoopProfile().fixedStepCount, steps);
    // The next ordinary frame does not catch up the rest of the 2 s.
    const Names next = Frame(0.05, true);
    // The clock reaches about 0.4533, so 0.42 and 0.44 are due. Catching up the 1.67 s that were
    // cut off would take some 83 steps more.
    EXPECT_LE(Count(next, "physicsFixedUpdate"), 3);
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedAndTheOuterFrameGoesOn)
{
    // Static because the hook below captures nothing and still has to hand its result back to the
    // test.
    static bool s_NestedResult = false;
    GetPlayerLoopHooks().navigationUpdate = [] {
        Record("navigationUpdate");
        s_NestedResult = PlayerLoop(true, true, nullptr);
    };
    LogCapture log(LogCapture::kQuietConsole);
    const Names frame = Frame(0.05, true);
    // A refused call returns true as well, so the result doesn't tell whether a frame ran; the
    // logged error does.
    EXPECT_TRUE(s_NestedResult);
    EXPECT_TRUE(log.Contains("PlayerLoop called recursively!"));
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().front().Type(), LogType::Error);
    // The first and the last step of a frame appear once and the counter stands at 1, so the inner
    // call ran no part of a second frame.
    EXPECT_EQ(Count(frame, "updateProceduralMaterials"), 1);
    EXPECT_EQ(Count(frame, "processGameServiceCallbacks"), 1);
    EXPECT_EQ(GetPlayerLoopFrameCount(), 1);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsTheFrame)
{
    m_Device.valid = false;
    LogCapture log(LogCapture::kQuietConsole);
    // The helper Frame can't be used here, because it expects PlayerLoop to return true.
    s_Log.clear();
    FakeNow() += 0.05;
    EXPECT_FALSE(PlayerLoop(false, true, nullptr));
    EXPECT_EQ(s_Log, (Names{"device.TryRecoverDevice"}));
    EXPECT_TRUE(log.Contains("Skipped frame because GfxDevice is in invalid state (device lost)"));
    // The loop gives up before its time step, so a lost frame doesn't count in the time manager.
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_FALSE(IsInsidePlayerLoop());

    // A device that recovers runs the frame.
    m_Device.recover = true;
    // With recoverAfter at 0 the device is still invalid here: the result of TryRecoverDevice
    // alone lets the frame run. Batch mode keeps the frame out of rendering, which checks the
    // device state again.
    EXPECT_TRUE(PlayerLoop(true, true, nullptr));
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
}

TEST_F(PlayerLoopTest, RenderingWaitsForARecoveringDeviceOrSkipsOnlyTheRendering)
{
    // Lost inside the frame, recovered after two tries: rendering goes on.
    m_Device.valid = false;
    m_Device.recover = true;
    // Rendering asks again while the device reports a recovery but is still invalid. The first try
    // takes 2 to 1, the second takes it to 0 and sets valid, which gives the two entries below.
    m_Device.recoverAfter = 2;
    s_Log.clear();
    PlayerRenderFrame(false);
    EXPECT_EQ(s_Log, (Names{"device.BeginFrame", "device.TryRecoverDevice", "device.TryRecoverDevice",
                            "renderOffscreenCameras", "renderCameras", "repaintGUI"}));
    EXPECT_TRUE(IsPlayerLoopPresentPending());
    // PlayerRenderFrame leaves the device's frame open and its present pending. Both are finished
    // by hand, so that the pending check at the end speaks for the second call alone.
    m_Device.EndFrame();
    PresentPendingFrame(0);

    // Not recovering: a log entry, nothing rendered.
    m_Device.valid = false;
    m_Device.recover = false;
    LogCapture log(LogCapture::kQuietConsole);
    s_Log.clear();
    PlayerRenderFrame(true);
    // BeginFrame comes before the state check, so even a skipped rendering logs it. One failed try
    // is enough to give up.
    EXPECT_EQ(s_Log, (Names{"device.BeginFrame", "device.TryRecoverDevice"}));
    EXPECT_TRUE(log.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_FALSE(IsPlayerLoopPresentPending());
}

TEST_F(PlayerLoopTest, PresentModesDecideWhereFramesArePresentedAndStatsReset)
{
    const struct
    {
        // In mode 0 the middle frame shows no present at all: the first frame was presented at its
        // own end, and the second waits for the start of the third. In mode 1 each frame is
        // presented at its own end, and the stats are reset there too.
        int32_t mode;
        // Per frame: present at its start, at its end; stats reset at its start, at its end.
        bool presentAtStart[3];
        bool presentAtEnd[3];
        bool resetAtStart;
    } cases[] = {
        {0, {false, false, true}, {true, false, false}, true},
        {1, {false, false, false}, {true, true, true}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Each mode has to begin with a first frame, since mode 0 presents that one differently.
        ResetPlayerLoopStateForTests();
        m_Device.presentMode = c.mode;
        for (int frame = 0; frame < 3; ++frame)
        {
            const Names log = Frame(0.05);
            // updateWebStreams serves as the border: a present or a stats reset that belongs to
            // the start of the frame lies before it.
            const auto firstDelayed = std::find(log.begin(), log.end(), "updateWebStreams");
            const auto render = std::find(log.begin(), log.end(), "renderCameras");
            const auto present = std::find(log.begin(), log.end(), "device.PresentFrame");
            const auto reset = std::find(log.begin(), log.end(), "device.ResetFrameStats");
            EXPECT_EQ(Count(log, "device.PresentFrame"), (c.presentAtStart[frame] ? 1 : 0) + (c.presentAtEnd[frame] ? 1 : 0))
                << frame;
            if (c.presentAtStart[frame])
            {
                EXPECT_LT(present, firstDelayed) << frame;
            }
            if (c.presentAtEnd[frame])
            {
                // The search begins at the rendering, so a present at the frame's start can't
                // satisfy it.
                EXPECT_NE(std::find(render, log.end(), "device.PresentFrame"), log.end()) << frame;
            }
            ASSERT_EQ(Count(log, "device.ResetFrameStats"), 1);
            // There is exactly one reset in the frame, so its side of the border tells where it
            // was made.
            EXPECT_EQ(reset < firstDelayed, c.resetAtStart) << frame;
            // Setting up the blit and presenting go together, so a frame without a present has no
            // blit either.
            EXPECT_EQ(Count(log, "screen.SetupScreenBlit"), Count(log, "device.PresentFrame"));
        }
    }
}

TEST_F(PlayerLoopTest, BatchModeNeverRendersButRunsEndOfFrameCallsAndScreenshots)
{
    ScheduleDelayedCallRecorders();
    // Asked for once, before the loop: the first frame writes the file and clears the request, so
    // the later frames write nothing.
    RequestScreenshot("shot.png", 2);
    for (int frame = 0; frame < 3; ++frame)
    {
        const Names log = Frame(0.05, true);
        for (const char* name : {"device.BeginFrame", "device.EndFrame", "device.PresentFrame", "renderCameras",
                                 "renderOffscreenCameras", "repaintGUI", "screen.SetupScreenBlit",
                                 "screen.MouseInside", "screen.MouseOutside"})
            EXPECT_EQ(Count(log, name), 0) << name;
        EXPECT_EQ(Count(log, "delayed.EndOfFrame"), 1);
        EXPECT_EQ(Count(log, "writeScreenshot shot.png 2"), frame == 0 ? 1 : 0);
        EXPECT_FALSE(PeekScreenshotRequest().pending);
        EXPECT_FALSE(IsPlayerLoopPresentPending());
    }
}

TEST_F(PlayerLoopTest, PartialFramesSkipTheFullFrameSteps)
{
    s_Log.clear();
    FakeNow() += 0.05;
    // Batch mode is off, so it is the false second argument alone that keeps the rendering out of
    // this frame.
    EXPECT_TRUE(PlayerLoop(false, false, nullptr));
    for (const char* name : {"beginFrameVisibility", "physicsEndFrame", "updateSkinnedMeshes",
                             "audio.UpdateMovies", "renderCameras", "device.PresentFrame"})
        EXPECT_EQ(Count(s_Log, name), 0) << name;
    // A partial frame still ends the scene's frame.
    EXPECT_EQ(Count(s_Log, "sceneEndFrame"), 1);
}

TEST_F(PlayerLoopTest, MouseInsideTheWindowIncludesBothEdges)
{
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true},       {100, 50, true},  {50, 25, true},  {-0.1f, 10, false},
                 {100.1f, 10, false}, {50, 50.5f, false}, {50, -1, false}};
    // The recording screen is 100 by 50, so the corner (100, 50) is still inside, while 100.1
    // across or 50.5 up is not.
    for (const auto& c : cases)
    {
        m_Input->SetMousePosition(Vector2f(c.x, c.y));
        UpdateMouseInsideWindow();
        EXPECT_EQ(m_Screen.GetCursorInWindow(), c.inside) << c.x << ", " << c.y;
    }
}

TEST_F(PlayerLoopTest, LimiterRateFollowsTheTargetFrameRate)
{
    const struct
    {
        // No quality settings are installed here, so the target alone decides. Targets of 0 or
        // below mean no limit of their own and give 1000, which is also the cap: 2000 comes out as
        // 1000, 30 stays 30.
        int32_t target;
        float rate;
    } cases[] = {{-1, 1000.0f}, {0, 1000.0f}, {2000, 1000.0f}, {1000, 1000.0f}, {30, 30.0f}, {1, 1.0f}};
    for (const auto& c : cases)
    {
        SetTargetFrameRate(c.target);
        EXPECT_EQ(ComputeLimiterFrameRate(), c.rate) << c.target;
    }
}

TEST_F(PlayerLoopTest, TheLimiterSleepsToTheTargetRateBeforeTheTimeStep)
{
    SetTargetFrameRate(50);
    Frame(0.05, true); // the first release
    // The first frame only gives the limiter a point to count from; a sleep recorded there doesn't
    // matter.
    s_Sleeps.clear();
    const double frameStart = FakeNow();
    Frame(0.005, true);
    ASSERT_EQ(s_Sleeps.size(), 1u);
    // At 50 frames a second a frame lasts 0.02 s. Of that 0.005 s have passed and 0.0001 s are
    // held back, which leaves a sleep of 0.0149 s.
    EXPECT_NEAR(s_Sleeps[0], 0.02 - 0.0001 - 0.005, 1e-9);
    EXPECT_NEAR(FakeNow() - frameStart, 0.02 - 0.0001, 1e-9);
    // Both frames ran their time step; the limiter delays a frame and doesn't drop it.
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
}

TEST_F(PlayerLoopTest, ScriptMouseEventsOnlyWhenTheBuildUsesThem)
{
    m_Build->usesOnMouseEvents = false;
    // guiHoldsMouse still answers true here, so an event step that ran would have logged exactly
    // this entry.
    EXPECT_EQ(Count(Frame(0.05, true), "sendMouseEvents 1 1"), 0);
    m_Build->usesOnMouseEvents = true;
    // Without this step the GUI counts as not holding the mouse, and the first number becomes 0.
    GetPlayerFrameSteps().guiHoldsMouse = nullptr;
    EXPECT_EQ(Count(Frame(0.05, true), "sendMouseEvents 0 1"), 1);
}

TEST_F(PlayerLoopTest, LimiterRateFollowsTheQualityLevelsVSyncCount)
{
    m_Quality = NewManager<QualitySettings>();
    m_Quality->Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    const struct
    {
        // A positive count decides the rate and the target is ignored: 60 / 2 = 30, even with a
        // target of 500. A refresh rate of 0 or below counts as 60, so -5 with a count of 3 gives
        // 20. With a count of 0 the target applies. The cap of 1000 holds for both ways, as the
        // refresh rate of 2000 shows.
        int32_t vSyncCount;
        int32_t refreshRate;
        int32_t target;
        float rate;
    } cases[] = {
        {2, 60, -1, 30.0f}, {2, 0, 500, 30.0f}, {1, 144, 30, 144.0f}, {3, -5, 30, 20.0f},
        {0, 60, 45, 45.0f}, {0, 60, -1, 1000.0f}, {1, 2000, -1, 1000.0f},
    };
    for (const auto& c : cases)
    {
        m_Quality->GetCurrentMutable().vSyncCount = c.vSyncCount;
        m_Screen.refreshRate = c.refreshRate;
        SetTargetFrameRate(c.target);
        EXPECT_EQ(ComputeLimiterFrameRate(), c.rate) << c.vSyncCount << " " << c.refreshRate << " " << c.target;
    }
}

TEST_F(PlayerLoopTest, VerticalSyncTheDeviceHonoursReplacesTheLimiter)
{
    m_Quality = NewManager<QualitySettings>();
    m_Quality->Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    m_Quality->GetCurrentMutable().vSyncCount = 2;
    m_Screen.refreshRate = 50;
    const struct
    {
        // The limiter steps aside only if the device can wait for as many refreshes as the quality
        // level asks for. The count is 2, so maximums of 4 and 2 are enough, while 1 and 0 leave
        // the sleeping to the limiter.
        int maxSwapInterval;
        bool sleeps;
    } cases[] = {{4, false}, {2, false}, {1, true}, {0, true}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().maxSwapInterval = c.maxSwapInterval;
        // Half a second is far longer than the 0.04 s frame, so the timing of the previous case
        // has no effect on the sleep measured next.
        Frame(0.5, true);
        s_Sleeps.clear();
        Frame(0.005, true);
        EXPECT_EQ(!s_Sleeps.empty(), c.sleeps) << c.maxSwapInterval;
        if (c.sleeps)
        {
            // 50 Hz / 2: frames of 0.04 s.
            EXPECT_NEAR(s_Sleeps[0], 0.04 - 0.0001 - 0.005, 1e-9);
        }
    }
}

// The input manager's steps: its update early in a playing frame (axes move before the GUI and the
// scripts), its end of frame, and the release of every key when a text field takes the keyboard
// during a frame (once, not again while it keeps it).
TEST_F(PlayerLoopTest, InputUpdatesEarlyEndsWithTheFrameAndResetsWhenATextFieldTakesTheKeyboard)
{
    // Static because the step below captures nothing. Statics keep their values if the test runs
    // again, so the pointer and the keyboard switch are set anew before use.
    static InputManager* s_Input = nullptr;
    static float s_AxisSeen = 0.0f;
    static bool s_DownSeen = false;
    static bool s_TakeKeyboard = false;
    s_Input = m_Input;
    s_TakeKeyboard = false;
    // Runs in the middle of the frame, so it sees the input after its update and before the end of
    // the frame clears it.
    GetPlayerFrameSteps().processQueuedGUIEvents = [] {
        s_AxisSeen = s_Input->GetAxis("Horizontal");
        s_DownSeen = s_Input->GetKeyDown(kKeyRightArrow);
        if (s_TakeKeyboard)
            s_Input->SetTextFieldInput(true);
    };
    Frame(0.1, true);
    // Pressed between two frames, so the next update moves the axis and reports the key as newly
    // down.
    m_Input->SetKeyState(kKeyRightArrow, true);
    m_Input->AppendInputCharacter('x');
    Frame(0.1, true);
    EXPECT_GT(s_AxisSeen, 0.0f);
    EXPECT_TRUE(s_DownSeen);
    // The key is still held after the frame, but its down state and the typed text are gone,
    // because both last for a single frame.
    EXPECT_FALSE(m_Input->GetKeyDown(kKeyRightArrow));
    EXPECT_TRUE(m_Input->GetKey(kKeyRightArrow));
    EXPECT_EQ(m_Input->GetInputString(), "");

    s_TakeKeyboard = true;
    // The text field takes the keyboard after this frame's input update. The reset therefore comes
    // later in the same frame, and by its end the key is up and the axis is back at 0.
    Frame(0.1, true);
    EXPECT_FALSE(m_Input->GetKey(kKeyRightArrow));
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    // The text field still has the keyboard, and the step sets the same flag again. The key stays
    // held and moves the axis, since only the change to text input releases the keys.
    m_Input->SetKeyState(kKeyRightArrow, true);
    Frame(0.1, true);
    EXPECT_TRUE(m_Input->GetKey(kKeyRightArrow));
    EXPECT_GT(s_AxisSeen, 0.0f);
    m_Input->SetTextFieldInput(false);
    // TearDown deletes the manager, so the static pointer must not keep its address.
    s_Input = nullptr;
}
