// Rigidbody2D on the engine's world: the mass kept at m_Mass (no collider: inertia mass x 10; a box
// sets the centre and the spread), the setters' limits and units, kinematic bodies, sleeping modes,
// destruction, values Box2D would abort on (NaN, infinities, huge numbers) and the joints of a
// body re-created on a scale change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
using Rigidbody2DTest = Physics2DWorldTest;

bool BodyIsFinite(const b2Body& body)
{
    const b2Vec2 p = body.GetPosition();
    const b2Vec2 v = body.GetLinearVelocity();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(body.GetAngle()) && std::isfinite(v.x) &&
           std::isfinite(v.y) && std::isfinite(body.GetAngularVelocity()) && std::isfinite(body.GetMass()) &&
           std::isfinite(body.GetInertia());
}
} // namespace

TEST_F(Rigidbody2DTest, MassDataFollowsTheTable)
{
    // No collider, mass 2: inertia 20.
    GameObject& lone = MakeObject("Lone");
    Rigidbody2D& body = Add<Rigidbody2D>(lone);
    body.SetMass(2.0f);
    EXPECT_FLOAT_EQ(2.0f, body.GetBody()->GetMass());
    EXPECT_FLOAT_EQ(20.0f, body.GetBody()->GetInertia());
    // A 1 x 2 box and mass 3: density-1 mass 2 becomes 3, the box's inertia times 1.5.
    GameObject& boxed = MakeObject("Boxed", Vector3f(5, 0, 0));
    BoxCollider2D& box = Add<BoxCollider2D>(boxed);
    box.SetSize(Vector2f(1, 2));
    box.SetCenter(Vector2f(0.5f, 0));
    Rigidbody2D& boxBody = Add<Rigidbody2D>(boxed);
    boxBody.SetMass(3.0f);
    ASSERT_EQ(boxBody.GetBody(), box.GetFixtures()[0]->GetBody());
    const float aboutCentre = 2.0f * (1.0f + 4.0f) / 12.0f;
    EXPECT_FLOAT_EQ(3.0f, boxBody.GetBody()->GetMass());
    EXPECT_NEAR(0.5f, boxBody.GetBody()->GetLocalCenter().x, 1e-5f);
    // About the body origin: (I_c + m0 c^2) x 1.5.
    EXPECT_NEAR((aboutCentre + 2.0f * 0.25f) * 1.5f, boxBody.GetBody()->GetInertia(), 1e-3f);
    // Removing the collider gives the bare body's mass data again.
    DestroyObjectHighLevel(&box, true);
    EXPECT_FLOAT_EQ(3.0f, boxBody.GetBody()->GetMass());
    EXPECT_FLOAT_EQ(30.0f, boxBody.GetBody()->GetInertia());
}

TEST_F(Rigidbody2DTest, SettersClampAndNaNTakesTheLowerEndOrKeepsTheGravityScale)
{
    GameObject& go = MakeObject("Body");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    struct Case
    {
        float given, mass, drag, gravityScale;
    };
    for (const Case& c : {Case{0.0f, 0.0001f, 0.0f, 0.0f}, Case{2000000.0f, 1000000.0f, 1000000.0f, 1000000.0f},
                          // A NaN gravity scale is refused: the -3 before it stays.
                          Case{-3.0f, 0.0001f, 0.0f, -3.0f}, Case{kNaN, 0.0001f, 0.0f, -3.0f},
                          Case{kInf, 1000000.0f, 1000000.0f, 1000000.0f}})
    {
        SCOPED_TRACE(c.given);
        body.SetMass(c.given);
        body.SetDrag(c.given);
        body.SetAngularDrag(c.given);
        body.SetGravityScale(c.given);
        EXPECT_EQ(c.mass, body.GetMass());
        EXPECT_FLOAT_EQ(c.mass, body.GetBody()->GetMass());
        EXPECT_EQ(c.drag, body.GetDrag());
        EXPECT_EQ(c.drag, body.GetBody()->GetLinearDamping());
        EXPECT_EQ(c.drag, body.GetBody()->GetAngularDamping());
        EXPECT_EQ(c.gravityScale, body.GetGravityScale());
        EXPECT_EQ(c.gravityScale, body.GetBody()->GetGravityScale());
    }
}

TEST_F(Rigidbody2DTest, AngularVelocityIsDegreesOutsideAndRadiansInside)
{
    GameObject& go = MakeObject("Spinner");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetAngularVelocity(90.0f);
    EXPECT_NEAR(1.5707964f, body.GetBody()->GetAngularVelocity(), 1e-6f);
    EXPECT_NEAR(90.0f, body.GetAngularVelocity(), 1e-4f);
}

TEST_F(Rigidbody2DTest, KinematicBodiesIgnoreForcesButMoveByVelocity)
{
    GameObject& go = MakeObject("Mover");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetVelocity(Vector2f(1, 2));
    body.SetAngularVelocity(30.0f);
    body.SetIsKinematic(true);
    EXPECT_EQ(b2_kinematicBody, body.GetBody()->GetType());
    EXPECT_EQ(Vector2f(0, 0), body.GetVelocity());
    EXPECT_EQ(0.0f, body.GetAngularVelocity());
    EXPECT_TRUE(body.GetBody()->IsAwake());
    body.AddForce(Vector2f(1000, 0));
    Step();
    EXPECT_EQ(0.0f, TransformOf(go).GetPosition().x);
    body.SetVelocity(Vector2f(5, 0));
    Step(10);
    EXPECT_NEAR(1.0f, TransformOf(go).GetPosition().x, 1e-4f);
    EXPECT_EQ(0.0f, TransformOf(go).GetPosition().y);
    body.SetIsKinematic(false);
    EXPECT_EQ(b2_dynamicBody, body.GetBody()->GetType());
    EXPECT_FLOAT_EQ(1.0f, body.GetBody()->GetMass());
}

TEST_F(Rigidbody2DTest, SleepingModesAndGravityScaleWakeUps)
{
    GameObject& go = MakeObject("Sleeper");
    Rigidbody2D* body = AddComponent<Rigidbody2D>(go);
    ASSERT_NE(nullptr, body);
    body->SetSleepMode(Rigidbody2D::kStartAsleep);
    // Re-made with the mode: created asleep, and it stays so.
    body->Cleanup();
    body->Create();
    EXPECT_TRUE(body->IsSleeping());
    Step(3);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_EQ(0.0f, TransformOf(go).GetPosition().y);
    body->SetGravityScale(0.0f);
    EXPECT_TRUE(body->IsSleeping());
    body->SetGravityScale(2.0f);
    EXPECT_FALSE(body->IsSleeping());
    body->SetSleepMode(Rigidbody2D::kNeverSleep);
    EXPECT_FALSE(body->GetBody()->IsSleepingAllowed());
}

TEST_F(Rigidbody2DTest, DestroyingTheRigidbodyLeavesItsCollidersWithoutFixtures)
{
    GameObject& go = MakeObject("Box");
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    // Added after the collider: the collider moves over from the ground body.
    ASSERT_EQ(1, box.GetShapeCount());
    EXPECT_EQ(&body, box.GetAttachedRigidbody());
    EXPECT_EQ(nullptr, GetPhysics2DGroundBody()->GetFixtureList());
    DestroyObjectHighLevel(&body, true);
    EXPECT_EQ(0, box.GetShapeCount());
    EXPECT_EQ(0, CountWorldBodies());
}

TEST_F(Rigidbody2DTest, BadNumbersNeverReachBox2D)
{
    GameObject& go = MakeObject("Body", Vector3f(1, 2, 0));
    Add<BoxCollider2D>(go);
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    for (float bad : {kNaN, kInf, -kInf, 3e38f})
    {
        SCOPED_TRACE(bad);
        body.SetVelocity(Vector2f(bad, 1));
        body.SetAngularVelocity(bad);
        body.AddForce(Vector2f(1, bad));
        body.AddTorque(bad);
        body.AddForceAtPosition(Vector2f(bad, bad), Vector2f(bad, 0));
        body.SetDrag(bad);
        body.SetAngularDrag(bad);
        body.SetGravityScale(1.0f);
        // A teleport to a point Box2D cannot hold is refused; the body stays where it was.
        TransformOf(go).SetPosition(Vector3f(bad, 0, 0));
        Step(2);
        EXPECT_TRUE(BodyIsFinite(*body.GetBody()));
        body.SetVelocity(Vector2f(0, 0));
        body.SetAngularVelocity(0.0f);
        TransformOf(go).SetPosition(Vector3f(1, 2, 0));
    }
    EXPECT_FLOAT_EQ(1.0f, body.GetBody()->GetPosition().x);
}

namespace
{
// Joints on the test's body that stand in for the joint components: each re-creation destroys the
// Box2D joint and makes a new one, which frees the edge a walk of the body's list would stand on.
struct FakeJoint
{
    b2Joint* joint = nullptr;
    b2Body* other = nullptr;
    int recreated = 0;
};
std::vector<FakeJoint*> s_Fakes;

b2Joint* MakeJoint(FakeJoint& fake, b2Body& body)
{
    b2DistanceJointDef def;
    def.Initialize(&body, fake.other, body.GetPosition(), fake.other->GetPosition());
    def.userData.pointer = reinterpret_cast<uintptr_t>(&fake);
    return GetPhysics2DWorld()->CreateJoint(&def);
}

void RecreateFake(Joint2D& joint)
{
    FakeJoint& fake = reinterpret_cast<FakeJoint&>(joint);
    b2Body* body = fake.joint->GetBodyA();
    GetPhysics2DWorld()->DestroyJoint(fake.joint);
    fake.joint = MakeJoint(fake, *body);
    ++fake.recreated;
}

void CleanupFake(Joint2D& joint)
{
    FakeJoint& fake = reinterpret_cast<FakeJoint&>(joint);
    GetPhysics2DWorld()->DestroyJoint(fake.joint);
    fake.joint = nullptr;
}
} // namespace

TEST_F(Rigidbody2DTest, AScaleChangeReCreatesEveryJointOnce)
{
    GameObject& go = MakeObject("Jointed");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    FakeJoint first, second;
    first.other = second.other = GetPhysics2DGroundBody();
    first.joint = MakeJoint(first, *body.GetBody());
    second.joint = MakeJoint(second, *body.GetBody());
    Joint2DCalls saved = GetJoint2DCalls();
    GetJoint2DCalls().reCreate = &RecreateFake;
    GetJoint2DCalls().cleanup = &CleanupFake;
    GetJoint2DCalls().massChanged = nullptr;
    TransformOf(go).SetLocalScale(Vector3f(2, 2, 1));
    EXPECT_EQ(1, first.recreated);
    EXPECT_EQ(1, second.recreated);
    // A move alone re-creates nothing.
    TransformOf(go).SetPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(1, first.recreated);
    // The body's cleanup hands each joint to its cleanup, collected first as well.
    body.Cleanup();
    EXPECT_EQ(nullptr, first.joint);
    EXPECT_EQ(nullptr, second.joint);
    GetJoint2DCalls() = saved;
}

TEST_F(Rigidbody2DTest, RootMotionMovesKinematicBodiesAndSteersDynamicOnes)
{
    GameObject& go = MakeObject("Walker", Vector3f(1, 1, 0));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.5f, -0.25f, 3.0f);
    motion.targetRotation = EulerToQuaternion(Vector3f(0, 0, 1.5707964f));
    MessageData data;
    data.SetPointer(ParamRootMotion, &motion);
    go.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(1, motion.didApply);
    EXPECT_FLOAT_EQ(1.5f, body.GetBody()->GetPosition().x);
    EXPECT_FLOAT_EQ(0.75f, body.GetBody()->GetPosition().y);
    EXPECT_NEAR(1.5707964f, body.GetBody()->GetAngle(), 1e-5f);
    // Handled already: nothing more.
    go.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_FLOAT_EQ(1.5f, body.GetBody()->GetPosition().x);

    // Dynamic, full gravity weight: x from the motion, y kept from the body's own velocity.
    body.SetIsKinematic(false);
    body.SetVelocity(Vector2f(0, -3));
    RootMotionData steer;
    steer.deltaPosition = Vector3f(0.1f, 5.0f, 0.0f);
    steer.gravityWeight = 1.0f;
    data.SetPointer(ParamRootMotion, &steer);
    go.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    const float inverseDelta = SafeInverse(m_Time->GetActiveClock().delta);
    EXPECT_NEAR(0.1f * inverseDelta, body.GetVelocity().x, 1e-4f);
    EXPECT_NEAR(-3.0f, body.GetVelocity().y, 1e-4f);
    EXPECT_EQ(1, steer.didApply);
}

TEST_F(Rigidbody2DTest, ARigidbodyAddedAboveTakesTheCollidersOfItsActiveChildren)
{
    GameObject& parent = MakeObject("Parent");
    GameObject& child = MakeObject("Child", Vector3f(0, 2, 0), &parent);
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    ASSERT_TRUE(circle.IsOnGroundBody());
    Rigidbody2D& body = Add<Rigidbody2D>(parent);
    EXPECT_FALSE(circle.IsOnGroundBody());
    EXPECT_EQ(&body, circle.GetAttachedRigidbody());
    EXPECT_NEAR(2.0f, static_cast<const b2CircleShape*>(circle.GetFixtures()[0]->GetShape())->m_p.y, 1e-5f);
    // The child's circle moved the centre of mass; the mass stays.
    EXPECT_FLOAT_EQ(1.0f, body.GetBody()->GetMass());
    EXPECT_NEAR(2.0f, body.GetBody()->GetLocalCenter().y, 1e-5f);
}

TEST_F(Rigidbody2DTest, ASmallColliderFarFromItsBodyNeitherAbortsNorSpinsWildly)
{
    // Far from the origin, I - m |c|^2 is lost to rounding: Box2D asserts on it when it weighs the
    // body itself (adding, removing fixtures, changing the type or fixed rotation).
    GameObject& go = MakeObject("Far");
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    box.SetSize(Vector2f(0.1f, 0.1f));
    box.SetCenter(Vector2f(1414, 1414));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    ASSERT_NE(nullptr, body.GetBody());
    GameObject& child = MakeObject("Child", Vector3f(-1000, 1000, 0));
    TransformOf(child).SetParent(&TransformOf(go));
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    circle.SetRadius(0.05f);
    body.SetMass(2.0f);
    body.SetFixedAngle(true);
    body.SetFixedAngle(false);
    body.SetIsKinematic(true);
    body.SetIsKinematic(false);
    DestroyObjectHighLevel(&circle, true);
    Step(5);
    EXPECT_TRUE(BodyIsFinite(*body.GetBody()));
    EXPECT_FLOAT_EQ(2.0f, body.GetBody()->GetMass());
    EXPECT_GE(body.GetBody()->GetInertia(), 0.0f);
    // The box still falls with the body.
    EXPECT_LT(body.GetBody()->GetPosition().y, 0.0f);
}
