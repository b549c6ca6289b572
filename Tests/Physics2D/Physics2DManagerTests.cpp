// The 2D manager on the engine's world with a driven clock: what start-up made, free fall and linear
// drag against their closed forms, write-back (awake bodies only; x and y rotations and z kept),
// interpolation, extrapolation, teleports and the pose reset, and the layer filter.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
using Physics2DStep = Physics2DWorldTest;

// Gives the angle in radians for a rotation about z alone: that quaternion is (0, 0, sin(a/2),
// cos(a/2)), so atan2 returns half the angle. With an x or y tilt mixed in, the result is no
// longer the Euler z angle.
float ZAngleOf(const Quaternionf& q)
{
    return 2.0f * std::atan2(q.z, q.w);
}
} // namespace

TEST(Physics2DStartup, TheSettingsClassMadeTheWorldTheGroundBodyAndTheHooks)
{
    b2World* world = GetPhysics2DWorld();
    ASSERT_NE(nullptr, world);
    // Colliders without a Rigidbody2D sit on this static body, so it has to stay at the origin for
    // their shapes to lie where their Transforms are.
    b2Body* ground = GetPhysics2DGroundBody();
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ(b2_staticBody, ground->GetType());
    EXPECT_EQ(0.0f, ground->GetPosition().x);
    EXPECT_EQ(0.0f, ground->GetPosition().y);
    EXPECT_EQ(0u, ground->GetUserData().pointer);
    ASSERT_NE(nullptr, GetPhysics2DManager());
    // Compared as interface pointers, because a base subobject can have a different address from
    // the manager itself.
    EXPECT_EQ(static_cast<Physics2DInterface*>(GetPhysics2DManager()), GetPhysics2DInterface());
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    EXPECT_NE(nullptr, hooks.physics2DFixedUpdate);
    EXPECT_NE(nullptr, hooks.physics2DInterpolate);
    EXPECT_NE(nullptr, hooks.physics2DResetInterpolation);
    EXPECT_TRUE(GetPhysics2DManager()->GetTransformMessagesEnabled());
    // Every concrete collider class, and no abstract one.
    const dynamic_array<int32_t>& classes = GetPhysics2DManager()->GetColliderClassIDs();
    auto has = [&](int32_t id) { return std::find(classes.begin(), classes.end(), id) != classes.end(); };
    EXPECT_TRUE(has(ClassID_BoxCollider2D));
    EXPECT_TRUE(has(ClassID_CircleCollider2D));
    EXPECT_FALSE(has(ClassID_Collider2D));
    EXPECT_FALSE(has(ClassID_PolygonColliderBase2D));
}

// Velocity is updated before position, so step k drops g·dt²·k and n steps drop g·dt²·n(n+1)/2.
// With dt = 0.02 the first step already falls 0.003924, to 9.996076; updating position first would
// leave the ball at 10 after that step.
TEST_F(Physics2DStep, FreeFallFollowsSemiImplicitEuler)
{
    GameObject& go = MakeObject("Ball", Vector3f(0, 10, 4));
    Add<CircleCollider2D>(go);
    Add<Rigidbody2D>(go);
    const double dt = m_Time->GetFixedDeltaTime();
    ASSERT_FLOAT_EQ(0.02f, (float)dt);
    for (int n = 1; n <= 60; ++n)
    {
        Step();
        const double expected = 10.0 - 9.81 * dt * dt * n * (n + 1) / 2.0;
        ASSERT_NEAR(expected, TransformOf(go).GetPosition().y, 1e-4) << "step " << n;
        // The 2D physics never changes z.
        ASSERT_EQ(4.0f, TransformOf(go).GetPosition().z);
    }
}

// Damping divides by 1 + dt·c, which cannot flip the velocity's sign however large the drag. For c
// = 25 the first step gives -0.1962 / 1.5 = -0.1308, and the speed levels off at 9.81 / 25 =
// 0.3924.
TEST_F(Physics2DStep, LinearDragDampsAfterGravityEachStep)
{
    for (float c : {0.5f, 2.0f, 25.0f})
    {
        SCOPED_TRACE(c);
        GameObject& go = MakeObject("Ball", Vector3f(0, 50, 0));
        Rigidbody2D& body = Add<Rigidbody2D>(go);
        body.SetDrag(c);
        double v = 0.0;
        for (int n = 1; n <= 40; ++n)
        {
            Step();
            v = (v - 9.81 * 0.02) / (1.0 + 0.02 * c);
            ASSERT_NEAR(v, body.GetVelocity().y, 1e-4) << "step " << n;
        }
        DestroyObjectHighLevel(&go, true);
    }
}

// The body knows just one angle, so write-back has to merge it into the Transform's existing
// rotation as Euler z and leave the x and y tilts standing.
TEST_F(Physics2DStep, WriteBackKeepsXAndYRotationsAndLeavesSleepingBodiesAlone)
{
    GameObject& go = MakeObject("Tilted", Vector3f(0, 5, 0));
    Transform& transform = TransformOf(go);
    transform.SetRotation(EulerToQuaternion(Vector3f(0.5f, 0.25f, 0.0f)));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetAngularVelocity(90.0f);
    Step(5);
    const Vector3f euler = QuaternionToEuler(transform.GetRotation());
    EXPECT_NEAR(0.5f, euler.x, 1e-4f);
    EXPECT_NEAR(0.25f, euler.y, 1e-4f);
    EXPECT_NEAR(body.GetBody()->GetAngle(), euler.z, 1e-4f);
    // Asleep: not written.
    body.SetSleeping(true);
    ASSERT_TRUE(body.IsSleeping());
    // SetPosition would tell the body about the move. The silent setter leaves body and Transform
    // disagreeing, so a write from the sleeping body would show up as a change from (7, 7, 7).
    transform.SetPositionWithoutNotification(Vector3f(7, 7, 7));
    Step();
    EXPECT_EQ(Vector3f(7, 7, 7), transform.GetPosition());
}

TEST_F(Physics2DStep, InterpolatedBodiesShowTheWayBetweenSteps)
{
    GameObject& go = MakeObject("Ball");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    // Without gravity the speed stays at 10, which makes every step 10 · 0.02 = 0.2 long.
    body.SetGravityScale(0.0f);
    body.SetVelocity(Vector2f(10, 0));
    body.SetInterpolation(Rigidbody2D::kInterpolate);
    ASSERT_NE(nullptr, body.GetInterpolationRecord());
    // Fixed steps up to 0.4; the frame ends 0.005 after the last one: a quarter of the way.
    FrameAt(0.405);
    // The shown pose lags the physics pose, so the reference comes from the Box2D body. A quarter
    // of the way from the previous pose to this one is current - 0.75 · 0.2 = current - 0.15.
    const float current = body.GetBody()->GetPosition().x;
    EXPECT_NEAR(current - 0.2f * 0.75f, TransformOf(go).GetPosition().x, 1e-3f);
    // A frame right at a step shows the pose before it.
    FrameAt(0.4);
    EXPECT_NEAR(body.GetBody()->GetPosition().x - 0.2f, TransformOf(go).GetPosition().x, 1e-3f);
}

TEST_F(Physics2DStep, ExtrapolatedBodiesRunAheadByTheirVelocities)
{
    GameObject& go = MakeObject("Ball");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetGravityScale(0.0f);
    body.SetAngularDrag(0.0f);
    body.SetVelocity(Vector2f(10, 0));
    body.SetAngularVelocity(90.0f);
    body.SetInterpolation(Rigidbody2D::kExtrapolate);
    FrameAt(0.405);
    // Extrapolation starts from the newest physics pose and adds velocity times the leftover time:
    // 10 · 0.005 = 0.05 ahead.
    EXPECT_NEAR(body.GetBody()->GetPosition().x + 10.0f * 0.005f, TransformOf(go).GetPosition().x, 1e-3f);
    const float shown = ZAngleOf(TransformOf(go).GetRotation());
    EXPECT_NEAR(body.GetBody()->GetAngle() + body.GetBody()->GetAngularVelocity() * 0.005f, shown, 1e-3f);
}

TEST_F(Physics2DStep, ATeleportIsNotSmoothedUntilTheNextStepAndThePoseResetRestoresPhysics)
{
    GameObject& go = MakeObject("Ball");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetGravityScale(0.0f);
    body.SetInterpolation(Rigidbody2D::kInterpolate);
    // Just created: skipped until a fixed step has run.
    EXPECT_EQ(1, body.GetInterpolationRecord()->skip);
    Step();
    EXPECT_EQ(0, body.GetInterpolationRecord()->skip);
    // The notifying setter moves the body at once, without a step, and marks the record to be
    // skipped.
    TransformOf(go).SetPosition(Vector3f(3, 4, 0));
    EXPECT_EQ(1, body.GetInterpolationRecord()->skip);
    EXPECT_FLOAT_EQ(3.0f, body.GetBody()->GetPosition().x);
    // Without the skip mark this would blend from the pose before the teleport and show the ball
    // somewhere short of (3, 4).
    GetPlayerLoopHooks().physics2DInterpolate();
    EXPECT_EQ(Vector3f(3, 4, 0), TransformOf(go).GetPosition());
    // The reset writes the physics pose back without notifying anyone.
    TransformOf(go).SetPositionWithoutNotification(Vector3f(9, 9, 0));
    GetPlayerLoopHooks().physics2DResetInterpolation();
    EXPECT_EQ(Vector3f(3, 4, 0), TransformOf(go).GetPosition());
    // Turning interpolation off drops the record, so a pointer to it must not be kept across this
    // call.
    body.SetInterpolation(Rigidbody2D::kNoInterpolation);
    EXPECT_EQ(nullptr, body.GetInterpolationRecord());
}

// The first case is the control that lands; the other two each remove the contact in one way, so a
// box that falls through can be put down to that cause.
TEST_F(Physics2DStep, MaskedLayersAndDisabledCollidersNeverTouch)
{
    struct Case
    {
        bool ignoreLayers;
        bool disableFloor;
        bool lands;
    };
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}})
    {
        SCOPED_TRACE(testing::Message() << c.ignoreLayers << c.disableFloor);
        // Set in every round, because the settings outlive the objects: the third case needs the
        // second's ignored pair switched back on.
        m_Settings->IgnoreLayerCollision(3, 7, c.ignoreLayers);
        GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
        floor.SetLayer(3);
        BoxCollider2D& floorBox = Add<BoxCollider2D>(floor);
        floorBox.SetSize(Vector2f(20, 1));
        GameObject& box = MakeObject("Box", Vector3f(0, 1, 0));
        box.SetLayer(7);
        Add<BoxCollider2D>(box);
        Add<Rigidbody2D>(box);
        if (c.disableFloor)
        {
            floorBox.SetEnabled(false);
            // Disabling takes the shapes away immediately, before a step has run.
            EXPECT_EQ(0, floorBox.GetShapeCount());
        }
        // 100 steps are 2 seconds. Landing takes about a third of a second, while a box that
        // misses drops about 19.8, far below the -5 limit.
        Step(100);
        const float y = TransformOf(box).GetPosition().y;
        if (c.lands)
            EXPECT_NEAR(0.5f, y, 0.03f);
        else
            EXPECT_LT(y, -5.0f);
        DestroyObjectHighLevel(&box, true);
        DestroyObjectHighLevel(&floor, true);
    }
}

// Poses written by physics reach child Transforms but must not come back as Transform changes that
// rebuild the children's colliders.
TEST_F(Physics2DStep, WrittenPosesDoNotTravelBackAndInterpolationWritesPureZRotations)
{
    GameObject& parent = MakeObject("Parent", Vector3f(0, 5, 0));
    TransformOf(parent).SetRotation(EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f)));
    Rigidbody2D& body = Add<Rigidbody2D>(parent);
    GameObject& child = MakeObject("Child", Vector3f(1, 5, 0), &parent);
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    ASSERT_EQ(&body, circle.GetAttachedRigidbody());
    // The fixture's address stands for its identity: a rebuilt collider would be expected to hold
    // a different one.
    b2Fixture* fixture = circle.GetFixtures()[0];
    Step(10);
    // The child moved with the body's Transform; its collider was not rebuilt for it.
    EXPECT_EQ(fixture, circle.GetFixtures()[0]);
    // Shows that the child really moved, by about 0.22 in ten steps; otherwise the unchanged
    // fixture would prove nothing.
    EXPECT_LT(TransformOf(child).GetPosition().y, 5.0f);
    EXPECT_NEAR(0.5f, QuaternionToEuler(TransformOf(parent).GetRotation()).x, 1e-4f);
    body.SetInterpolation(Rigidbody2D::kInterpolate);
    FrameAt(0.405);
    const Quaternionf shown = TransformOf(parent).GetRotation();
    // Unlike the plain write-back checked above, the interpolated pose replaces the whole
    // rotation, so the parent's 0.5 tilt about x is gone.
    EXPECT_NEAR(0.0f, shown.x, 1e-6f);
    EXPECT_NEAR(0.0f, shown.y, 1e-6f);
    EXPECT_TRUE(GetPhysics2DManager()->GetTransformMessagesEnabled());
}
