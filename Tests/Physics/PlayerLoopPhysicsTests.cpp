// The player's frame loop with the physics module's own hooks: each frame's fixed steps move the
// bodies on the real kit, and an interpolated body is placed between steps when the frame ends.
#include <gtest/gtest.h>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

namespace
{
class PlayerLoopPhysics : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        TimeManagerDriver::FakeNow() = 1000.0;
        TimeManager::SetRealTimeSourceForTests(&TimeManagerDriver::FakeRealTime);
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_SavedInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_SavedBuild = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
        m_SavedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Calls = NewObject<DelayedCallManager>();
        m_Input = NewObject<InputManager>();
        m_Build = NewObject<BuildSettings>();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        m_Time->ResetTime();
        SetGfxDevice(&m_Device);
        SetScreenManager(&m_Screen);
        ResetPlayerLoopStateForTests();
    }
    void TearDown() override
    {
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
        m_Calls->ClearAll();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_SavedInput);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_SavedBuild);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DeleteObjectInternal(m_Build);
        DeleteObjectInternal(m_Input);
        DeleteObjectInternal(m_Calls);
        TimeManager::SetRealTimeSourceForTests(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        ResetPlayerLoopStateForTests();
        PhysicsWorldTest::TearDown();
    }
    // One batch-mode frame `seconds` after the previous one; the fixed steps it ran.
    int Frame(double seconds)
    {
        TimeManagerDriver::FakeNow() += seconds;
        EXPECT_TRUE(PlayerLoop(true, true, nullptr));
        return GetPlayerLoopProfile().fixedStepCount;
    }

    GfxNullDevice m_Device;
    ScreenManager m_Screen;

private:
    bool m_WasPlaying = false;
    DelayedCallManager* m_Calls = nullptr;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
    Object* m_SavedCalls = nullptr;
    Object* m_SavedInput = nullptr;
    Object* m_SavedBuild = nullptr;
    Object* m_SavedQuality = nullptr;
};
} // namespace

TEST_F(PlayerLoopPhysics, FramesStepTheWorldThroughTheHooks)
{
    GameObject& falling = MakeObject("Falling", Vector3f(0, 50, 0));
    Add<BoxCollider>(falling);
    Add<Rigidbody>(falling);
    GameObject& smooth = MakeObject("Smooth", Vector3f(10, 50, 0));
    Add<BoxCollider>(smooth);
    Rigidbody& smoothBody = Add<Rigidbody>(smooth);
    smoothBody.SetInterpolation(Rigidbody::kInterpolate);
    int steps = 0;
    for (int frame = 0; frame < 12; ++frame)
        steps += Frame(0.025);
    ASSERT_GT(steps, 5);
    const double dt = m_Time->GetFixedDeltaTime();
    EXPECT_NEAR(50.0 - 9.81 * dt * dt * steps * (steps + 1) / 2.0, TransformOf(falling).GetPosition().y, 1e-3);
    // The interpolated body shows a pose between its last two steps, above the simulated one.
    const float shown = TransformOf(smooth).GetPosition().y;
    const float simulated = smoothBody.GetPosition().y;
    EXPECT_GE(shown, simulated);
    EXPECT_LE(shown, simulated + 9.81f * (float)(dt * (steps + 1) * dt) + 1e-4f);
}
