// Rigidbodies: defaults, the actor's scene as the game object's activity, mass distribution,
// constraints and wake-ups, forces (explosions), refused script values, releasing many colliders,
// and root motion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/LogCapture.h"

using RigidbodyTest = PhysicsWorldTest;

// No collider is added, so these values come from the body alone. The actor exists as soon as the
// component does, and its userData leads from the kit's actor back to the Rigidbody.
TEST_F(RigidbodyTest, ANewBodyHasTheDefaults)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    ASSERT_NE(nullptr, body.GetActor());
    EXPECT_TRUE(body.IsActorInDynamicsScene());
    EXPECT_EQ(1.0f, body.GetMass());
    EXPECT_EQ(0.0f, body.GetDrag());
    EXPECT_FLOAT_EQ(0.05f, body.GetAngularDrag());
    EXPECT_TRUE(body.GetUseGravity());
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_EQ(0, body.GetConstraints());
    EXPECT_EQ(0, body.GetCollisionDetectionMode());
    EXPECT_EQ(0, body.GetInterpolation());
    EXPECT_EQ(Vector3f::one, body.GetInertiaTensor());
    EXPECT_EQ(6, body.GetSolverIterationCount());
    EXPECT_EQ(&body, body.GetActor()->userData);
}

// Deactivating moves the actor to the inactive scene instead of destroying it. Its shapes are
// dropped while it is parked and made again on activation, whereas velocity and position survive
// the round trip.
TEST_F(RigidbodyTest, InactiveBodiesParkTheirActorAndKeepTheirVelocity)
{
    GameObject& go = MakeObject("Body", Vector3f(0, 10, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1, 2, 3));
    go.Deactivate(0);
    ASSERT_NE(nullptr, body.GetActor());
    EXPECT_FALSE(body.IsActorInDynamicsScene());
    EXPECT_EQ(GetInactiveScene(), &body.GetActor()->getScene());
    EXPECT_EQ(0u, body.GetActor()->getNbShapes());
    go.Activate();
    EXPECT_TRUE(body.IsActorInDynamicsScene());
    EXPECT_EQ(Vector3f(1, 2, 3), body.GetVelocity());
    EXPECT_EQ(1u, body.GetActor()->getNbShapes());
    EXPECT_NEAR(10.0f, body.GetPosition().y, 1e-5f);
}

// A record needs both an interpolation mode and an actor in the dynamics scene. Becoming kinematic
// does not drop it; deactivation does, even though the mode stays set, which is why activation
// alone brings it back.
TEST_F(RigidbodyTest, InterpolationRecordsExistOnlyInTheDynamicsScene)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetInterpolation(Rigidbody::kInterpolate);
    ASSERT_NE(nullptr, body.GetInterpolationRecord());
    // A new record starts disabled, since there is no earlier step to blend from; the next fixed
    // step clears the flag.
    EXPECT_EQ(1, body.GetInterpolationRecord()->disabled);
    body.SetIsKinematic(true);
    EXPECT_NE(nullptr, body.GetInterpolationRecord());
    go.Deactivate(0);
    EXPECT_EQ(nullptr, body.GetInterpolationRecord());
    go.Activate();
    EXPECT_NE(nullptr, body.GetInterpolationRecord());
    body.SetInterpolation(Rigidbody::kNoInterpolation);
    EXPECT_EQ(nullptr, body.GetInterpolationRecord());
}

// The constraints are a bit mask in which 112 (16 + 32 + 64) holds the three rotation axes and 2
// is a position axis. Clearing any bit that was set wakes the body, while only adding bits lets it
// sleep on.
TEST_F(RigidbodyTest, ConstraintsWakeTheBodyWhenAxesAreReleased)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetConstraints(112);
    body.Sleep();
    // From 112 to 2 the three rotation bits are released, so the body wakes although a new bit is
    // set at the same time.
    body.SetConstraints(2);
    EXPECT_FALSE(body.IsSleeping());
    body.Sleep();
    // From 2 to 114 nothing is released, so the body stays asleep.
    body.SetConstraints(114);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_EQ(114, body.GetConstraints());
    // Only the rotation bits change: 114 without 112 leaves the position bit 2, and freezing again
    // gives 114.
    body.SetFreezeRotation(false);
    EXPECT_EQ(2, body.GetConstraints());
    body.SetFreezeRotation(true);
    EXPECT_EQ(114, body.GetConstraints());
    EXPECT_TRUE(body.GetFreezeRotation());
    // Bits outside the frozen axes never reach the kit.
    body.SetConstraints(0x7ff);
    // 0x7ff sets bits 0 to 10; the mask 0x7e keeps bits 1 to 6, three for position and three for
    // rotation.
    EXPECT_EQ(0x7e, body.GetConstraints());
}

// One zero component is enough to refuse the whole vector: an error is logged and the previous
// tensor stays.
TEST_F(RigidbodyTest, InertiaTensorMustBePositive)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    LogCapture log(LogCapture::kQuietConsole);
    body.SetInertiaTensor(Vector3f(0, 1, 1));
    EXPECT_EQ(1, log.Count("Inertia tensor must be larger then zero in all coordinates."));
    EXPECT_EQ(Vector3f::one, body.GetInertiaTensor());
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    EXPECT_EQ(Vector3f(2, 3, 4), body.GetInertiaTensor());
}

TEST_F(RigidbodyTest, AnExplicitCentreOfMassStopsTheAutomaticDistribution)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    BoxCollider& box = Add<BoxCollider>(go);
    box.SetCenter(Vector3f(1, 0, 0));
    // While distribution is automatic, moving the collider moves the centre of mass with it.
    EXPECT_NEAR(1.0f, body.GetCenterOfMass().x, 1e-5f);
    body.SetCenterOfMass(Vector3f(0, 2, 0));
    // Resizing would trigger a new distribution. The box is still centred at x 1, so an automatic
    // result would be (1, 0, 0) rather than the explicit (0, 2, 0).
    box.SetSize(Vector3f(4, 4, 4));
    EXPECT_NEAR(2.0f, body.GetCenterOfMass().y, 1e-5f);
    EXPECT_NEAR(0.0f, body.GetCenterOfMass().x, 1e-5f);
}

// Distance is measured from the explosion to the closest point of the bounds, not to the body's
// centre. From x -1.5 to the box face at -0.5 is 1, so with radius 2 the factor is 1 - 1/2 and a
// force of 10 gives a velocity of 5.
TEST_F(RigidbodyTest, ExplosionsPushAlongTheFalloff)
{
    struct Case
    {
        Vector3f explosion;
        float radius;
        Vector3f expected;
    };
    // A unit box at the origin, force 10 as a velocity change.
    const Case cases[] = {
        {Vector3f(0, 0, 0), 5.0f, Vector3f(0, 10, 0)},      // inside the bounds: straight up, full force
        {Vector3f(-2.5f, 0, 0), 0.0f, Vector3f(10, 0, 0)},  // radius 0: full force at any distance
        {Vector3f(-1.5f, 0, 0), 2.0f, Vector3f(5, 0, 0)},   // 1 away of 2: half the force
        {Vector3f(-10, 0, 0), 2.0f, Vector3f(0, 0, 0)},     // beyond the radius: nothing
    };
    // Bodies from earlier cases stay at the origin until TearDown. No step runs, so they cannot
    // push each other, and the velocity change can be read straight after the call.
    for (const Case& c : cases)
    {
        GameObject& go = MakeObject("Body");
        Add<BoxCollider>(go);
        Rigidbody& body = Add<Rigidbody>(go);
        body.AddExplosionForce(10.0f, c.explosion, c.radius, 0.0f, NX_VELOCITY_CHANGE);
        EXPECT_NEAR(c.expected.x, body.GetVelocity().x, 1e-3f) << c.explosion.x;
        EXPECT_NEAR(c.expected.y, body.GetVelocity().y, 1e-3f) << c.explosion.x;
        EXPECT_NEAR(c.expected.z, body.GetVelocity().z, 1e-3f) << c.explosion.x;
    }
}

// Each refused call must log exactly one error and leave the body's state as it was, so that the
// later steps still run on finite numbers.
TEST_F(RigidbodyTest, ScriptValuesTheKitRefusesKeepTheOldValue)
{
    GameObject& go = MakeObject("Body", Vector3f(0, 5, 0));
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetMass(2.0f);
    body.SetVelocity(Vector3f(1, 0, 0));
    LogCapture log(LogCapture::kQuietConsole);
    for (float mass : {0.0f, -1.0f, kNaN})
        body.SetMass(mass);
    EXPECT_EQ(2.0f, body.GetMass());
    body.SetVelocity(Vector3f(kNaN, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, kNaN));
    body.AddForce(Vector3f(0, kNaN, 0), NX_FORCE);
    body.AddTorque(Vector3f(kNaN, 0, 0), NX_FORCE);
    body.SetPosition(Vector3f(kNaN, 0, 0));
    body.SetRotation(Quaternionf(kNaN, 0, 0, 1));
    body.MoveRotation(Quaternionf(0, kNaN, 0, 1));
    body.SetDrag(kNaN);
    // Three masses plus the eight calls with a NaN argument make 11.
    EXPECT_EQ(11, log.Count(LogType::Error));
    EXPECT_EQ(Vector3f(1, 0, 0), body.GetVelocity());
    Step(5);
    // One NaN would have spread into the Transform.
    const Vector3f p = TransformOf(go).GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // The old velocity of 1 over five steps of 0.02 gives 0.1; gravity only changes y.
    EXPECT_NEAR(0.1f, p.x, 1e-4f);
}

TEST_F(RigidbodyTest, ReleasingAnActorWithManyCollidersMakesThemStatic)
{
    // Collider pointers on the stack below 2000 bytes, on the heap above: both sides of the edge.
    const size_t capacity = Rigidbody::GetReleaseScratchStackCapacity();
    // With 8-byte pointers this is 1985 / 8, rounded down to 248, so the loop runs with 247, 248,
    // 249 and 503 colliders.
    EXPECT_EQ((2000u - 15u) / sizeof(void*), capacity);
    for (size_t count : {capacity - 1, capacity, capacity + 1, 2 * capacity + 7})
    {
        GameObject& root = MakeObject("Body");
        Rigidbody& body = Add<Rigidbody>(root);
        std::vector<BoxCollider*> boxes;
        for (size_t i = 0; i < count; ++i)
        {
            GameObject& child = MakeObject("Child", Vector3f((float)i, 0, 0), &root);
            boxes.push_back(&Add<BoxCollider>(child));
        }
        ASSERT_EQ(count, body.GetActor()->getNbShapes());
        // Passing true has the colliders rebuilt without the body. Each must come out with a shape
        // of its own on a non-dynamic actor, so none may be lost when the pointer list moves to
        // the heap.
        body.ReleaseActor(true);
        EXPECT_EQ(nullptr, body.GetActor());
        for (BoxCollider* box : boxes)
        {
            ASSERT_NE(nullptr, box->GetKitShape());
            EXPECT_FALSE(box->GetKitShape()->getActor().isDynamic());
        }
        // Destroyed here so that hundreds of colliders do not pile up across the four rounds.
        DestroyObjectHighLevel(&root, true);
    }
}

// The position is a delta added to the body's pose, while the rotation is an absolute target, here
// a quarter turn about Y. didApply is how receivers tell each other that the motion has been used.
TEST_F(RigidbodyTest, RootMotionMovesTheBodyAndMarksTheMotionApplied)
{
    GameObject& go = MakeObject("Body", Vector3f(1, 0, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0, 0, 2);
    motion.targetRotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    MessageData data;
    data.SetPointer(ParamRootMotion, &motion);
    go.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_EQ(1, motion.didApply);
    EXPECT_NEAR(2.0f, body.GetPosition().z, 1e-5f);
    EXPECT_NEAR(0.70710677f, body.GetRotation().y, 1e-5f);
    // Applied once: a second receiver leaves it.
    motion.deltaPosition = Vector3f(0, 0, 5);
    // didApply is still 1 from the first message, so z stays at 2 instead of reaching 7.
    go.SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_NEAR(2.0f, body.GetPosition().z, 1e-5f);
}

// After the actor is released the component lives on: getters fall back to fixed answers, and
// AddForce has to return without an actor to push.
TEST_F(RigidbodyTest, WithoutAnActorGettersAnswerSafely)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    body.ReleaseActor(false);
    EXPECT_TRUE(body.GetDetectCollisions());
    EXPECT_TRUE(body.GetUseConeFriction());
    EXPECT_EQ(Vector3f::zero, body.GetVelocity());
    EXPECT_FALSE(body.IsSleeping());
    body.AddForce(Vector3f(1, 0, 0), NX_FORCE);
}

// The unit box spans y 1 to 2, between the floor's top at 0 and the shelf's underside at 2.5. That
// leaves a gap of 1 below and 0.5 above, and nothing to either side.
TEST_F(RigidbodyTest, SweepsFindTheShapesAlongTheWay)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    BoxCollider& floorBox = Add<BoxCollider>(floor);
    floorBox.SetSize(Vector3f(20, 1, 20));
    GameObject& shelf = MakeObject("Shelf", Vector3f(0, 3, 0));
    BoxCollider& shelfBox = Add<BoxCollider>(shelf);
    shelfBox.SetSize(Vector3f(20, 1, 20));
    GameObject& go = MakeObject("Body", Vector3f(0, 1.5f, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(0, -1, 0), std::numeric_limits<float>::infinity(), hit));
    EXPECT_EQ(&floorBox, hit.collider);
    EXPECT_NEAR(1.0f, hit.distance, 0.05f);
    // The normal points out of the surface that was hit, against the sweep.
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-3f);
    // The floor is 1 away, so a sweep limited to 0.5 ends before it.
    EXPECT_FALSE(body.SweepTest(Vector3f(0, -1, 0), 0.5f, hit));
    EXPECT_FALSE(body.SweepTest(Vector3f(1, 0, 0), 100.0f, hit));
    // Every hit, nearest first; the list is the one shared list.
    const std::vector<RaycastHit>& up = body.SweepTestAll(Vector3f(0, 1, 0), 10.0f);
    ASSERT_EQ(1u, up.size());
    EXPECT_EQ(&shelfBox, up[0].collider);
    EXPECT_NEAR(0.5f, up[0].distance, 0.05f);
    // The second sweep refills the same vector, so the reference from the first now shows its
    // empty result. Copy the hits to keep them past another call.
    EXPECT_EQ(&up, &body.SweepTestAll(Vector3f(1, 0, 0), 1.0f));
    EXPECT_TRUE(up.empty());
}
