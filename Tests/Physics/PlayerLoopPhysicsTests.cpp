// The player's frame loop with the physics module's own hooks: each frame's fixed steps move the
// bodies on the real kit, and an interpolated body is placed between steps when the frame ends.
#include <gtest/gtest.h>

#include <memory>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Support/BatchPlayerLoopScope.h"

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
        m_Time->ResetTime();
        m_Loop = std::make_unique<BatchPlayerLoopScope>();
    }
    void TearDown() override
    {
        m_Loop.reset();
        TimeManager::SetRealTimeSourceForTests(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        PhysicsWorldTest::TearDown();
    }
    // One batch-mode frame `seconds` after the previous one; the fixed steps it ran.
    int Frame(double seconds) { return m_Loop->Frame(seconds); }

private:
    bool m_WasPlaying = false;
    std::unique_ptr<BatchPlayerLoopScope> m_Loop;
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
