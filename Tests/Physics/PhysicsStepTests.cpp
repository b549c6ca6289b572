// The fixed step and interpolation on the real kit with a driven clock: free fall, write-back in
// depth order with physics' own notices off, sleeping bodies left alone, interpolation and
// extrapolation between steps, the pose reset, the zero-time step and the end of frame.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/TimeManagerDriver.h"

namespace
{
class PhysicsStep : public PhysicsWorldTest
{
protected:
    // The frame clock at `frameTime`, then every due fixed step through the hooks, as the player
    // loop runs them.
    void FrameAt(double frameTime, int frames = 10)
    {
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, frameTime, frames));
        bool first = true;
        while (m_Time->StepFixedTime())
        {
            if (first)
                GetPlayerLoopHooks().physicsResetInterpolation();
            first = false;
            GetPlayerLoopHooks().physicsFixedUpdate();
        }
        GetPlayerLoopHooks().physicsInterpolate();
    }
};
} // namespace

TEST_F(PhysicsStep, FreeFallFollowsSemiImplicitEuler)
{
    GameObject& go = MakeObject("Ball", Vector3f(0, 100, 0));
    Add<SphereCollider>(go);
    Add<Rigidbody>(go);
    const double dt = m_Time->GetFixedDeltaTime();
    ASSERT_FLOAT_EQ(0.02f, (float)dt);
    for (int n = 1; n <= 60; ++n)
    {
        Step();
        const double expected = 100.0 - 9.81 * dt * dt * n * (n + 1) / 2.0;
        ASSERT_NEAR(expected, TransformOf(go).GetPosition().y, 1e-4) << "step " << n;
    }
}

TEST_F(PhysicsStep, ABodyComesToRestOnTheFloorAndSleeps)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    GameObject& box = MakeObject("Box", Vector3f(0, 1, 0));
    Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    Step(200);
    EXPECT_NEAR(0.5f, TransformOf(box).GetPosition().y, 0.02f);
    EXPECT_TRUE(body.IsSleeping());
    // A sleeping body is not written back: a pose set on its Transform stays.
    TransformOf(box).SetPositionWithoutNotification(Vector3f(3, 3, 3));
    Step();
    EXPECT_EQ(Vector3f(3, 3, 3), TransformOf(box).GetPosition());
}

TEST_F(PhysicsStep, ChildrenAreWrittenAfterTheirParents)
{
    // The child's body keeps its own world pose while its parent's Transform moves under it.
    GameObject& parent = MakeObject("Parent", Vector3f(0, 10, 0));
    Add<SphereCollider>(parent);
    Rigidbody& parentBody = Add<Rigidbody>(parent);
    parentBody.SetUseGravity(false);
    parentBody.SetVelocity(Vector3f(5, 0, 0));
    GameObject& child = MakeObject("Child", Vector3f(0, 12, 0), &parent);
    Add<SphereCollider>(child);
    Add<Rigidbody>(child);
    Step(10);
    const double dt = 0.02;
    const double fall = 9.81 * dt * dt * 10 * 11 / 2.0;
    EXPECT_NEAR(1.0f, TransformOf(parent).GetPosition().x, 1e-4f);
    EXPECT_NEAR(0.0f, TransformOf(child).GetPosition().x, 1e-4f);
    EXPECT_NEAR(12.0 - fall, TransformOf(child).GetPosition().y, 1e-4);
}

TEST_F(PhysicsStep, InterpolatedBodiesShowTheWayBetweenSteps)
{
    GameObject& go = MakeObject("Ball", Vector3f(0, 0, 0));
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(10, 0, 0));
    body.SetInterpolation(Rigidbody::kInterpolate);
    // Fixed steps up to 0.4; the frame ends 0.005 after the last one: a quarter of the way.
    FrameAt(0.405);
    const float current = body.GetPosition().x;
    EXPECT_NEAR(current - 0.2f * 0.75f, TransformOf(go).GetPosition().x, 1e-3f);
}

TEST_F(PhysicsStep, AFrameEndingAtAStepShowsThePreviousPose)
{
    GameObject& go = MakeObject("Ball");
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(10, 0, 0));
    body.SetInterpolation(Rigidbody::kInterpolate);
    FrameAt(0.4);
    EXPECT_NEAR(body.GetPosition().x - 0.2f, TransformOf(go).GetPosition().x, 1e-3f);
}

TEST_F(PhysicsStep, ExtrapolatedBodiesRunAheadByTheirVelocity)
{
    GameObject& go = MakeObject("Ball");
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(10, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    body.SetInterpolation(Rigidbody::kExtrapolate);
    FrameAt(0.405);
    EXPECT_NEAR(body.GetPosition().x + 10.0f * 0.005f, TransformOf(go).GetPosition().x, 1e-3f);
    // The rotation turned on by w x d about Y.
    const Quaternionf shown = TransformOf(go).GetRotation();
    const Quaternionf actual = body.GetRotation();
    const float angleShown = 2.0f * std::atan2(shown.y, shown.w);
    const float angleActual = 2.0f * std::atan2(actual.y, actual.w);
    EXPECT_NEAR(body.GetAngularVelocity().y * 0.005f, angleShown - angleActual, 1e-3f);
}

TEST_F(PhysicsStep, APoseSetByScriptSkipsInterpolationUntilTheNextStep)
{
    GameObject& go = MakeObject("Ball");
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetInterpolation(Rigidbody::kInterpolate);
    FrameAt(0.405);
    body.SetPosition(Vector3f(7, 0, 0));
    TransformOf(go).SetPosition(Vector3f(7, 0, 0));
    GetPlayerLoopHooks().physicsInterpolate();
    EXPECT_EQ(Vector3f(7, 0, 0), TransformOf(go).GetPosition());
    EXPECT_EQ(1, body.GetInterpolationRecord()->disabled);
    Step();
    EXPECT_EQ(0, body.GetInterpolationRecord()->disabled);
}

TEST_F(PhysicsStep, TheResetPutsTheRealPoseBackWithoutNotices)
{
    GameObject& go = MakeObject("Ball");
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(10, 0, 0));
    body.SetInterpolation(Rigidbody::kInterpolate);
    FrameAt(0.405);
    ASSERT_NE(body.GetPosition().x, TransformOf(go).GetPosition().x);
    GetPlayerLoopHooks().physicsResetInterpolation();
    EXPECT_EQ(body.GetPosition().x, TransformOf(go).GetPosition().x);
}

TEST_F(PhysicsStep, TheZeroTimeStepMovesNothing)
{
    GameObject& go = MakeObject("Ball", Vector3f(0, 3, 0));
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetVelocity(Vector3f(1, 1, 1));
    for (int i = 0; i < 3; ++i)
        GetPlayerLoopHooks().physicsPausedStep();
    EXPECT_EQ(Vector3f(0, 3, 0), TransformOf(go).GetPosition());
    EXPECT_EQ(Vector3f(0, 3, 0), body.GetPosition());
}

TEST_F(PhysicsStep, TheEndOfFrameSmoothsTheFrameDelta)
{
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 1.0, 10));
    const float first = m_Time->GetActiveClock().delta;
    GetPlayerLoopHooks().physicsEndFrame();
    EXPECT_EQ(first, m_Physics->GetSmoothedFrameDelta());
    TimeManagerDriver::NextFrame(*m_Time, 0.5);
    GetPlayerLoopHooks().physicsEndFrame();
    EXPECT_FLOAT_EQ(m_Time->GetActiveClock().delta * 0.01f + first * 0.99f, m_Physics->GetSmoothedFrameDelta());
}

TEST_F(PhysicsStep, ColliderNoticesAreOffWhileTheStepWrites)
{
    // A collider on a child of a moving body keeps its pose relative to the body: the write-back
    // does not travel back into the kit as a Transform change.
    GameObject& root = MakeObject("Body", Vector3f(0, 10, 0));
    Rigidbody& body = Add<Rigidbody>(root);
    GameObject& child = MakeObject("Child", Vector3f(1, 10, 0), &root);
    SphereCollider& sphere = Add<SphereCollider>(child);
    Step(10);
    EXPECT_NEAR(1.0f, sphere.GetKitShape()->getLocalPose().t.x, 1e-5f);
    EXPECT_NEAR(body.GetPosition().y, TransformOf(root).GetPosition().y, 1e-5f);
    EXPECT_TRUE(m_Physics->GetExternalTransformChanges());
}
