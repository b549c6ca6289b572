// Raycast colliders: the thin swept capsule the kit gets (height from the scaled length, radius by
// the trigger flag), its pose from the centre down the local Y axis, static and on a body, and
// setters that only act on a change.
#include <gtest/gtest.h>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
class RaycastColliderTest : public PhysicsWorldTest
{
};
} // namespace

TEST_F(RaycastColliderTest, KitCapsuleFromLengthScaleAndTrigger)
{
    struct Case
    {
        float length;
        Vector3f scale;
        bool trigger;
        float height, radius;
    };
    const Case cases[] = {
        {1.0f, Vector3f(1, 1, 1), false, 1.0f, 0.00001f},
        {2.0f, Vector3f(1, -3, 1), false, 6.0f, 0.00001f},
        {0.0f, Vector3f(1, 1, 1), false, 0.00001f, 0.00001f},
        {2.0f, Vector3f(5, 0.5f, 5), true, 1.0f, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        GameObject& go = MakeObject("Ray");
        TransformOf(go).SetLocalScale(c.scale);
        RaycastCollider& ray = Add<RaycastCollider>(go);
        EXPECT_EQ(1.0f, ray.GetLength());
        EXPECT_EQ(Vector3f::zero, ray.GetCenter());
        ray.SetIsTrigger(c.trigger);
        ray.SetLength(c.length);
        ray.SetEnabled(false);
        ray.SetEnabled(true);
        NxShape* shape = ray.GetKitShape();
        ASSERT_NE(nullptr, shape);
        EXPECT_EQ(NX_SHAPE_CAPSULE, shape->getType());
        EXPECT_EQ((uint32_t)NX_SWEPT_SHAPE, shape->getCapsuleFlags());
        EXPECT_FLOAT_EQ(c.height, shape->getHeight());
        EXPECT_FLOAT_EQ(c.radius, shape->getRadius());
        EXPECT_FLOAT_EQ(c.height, RaycastCollider::KitHeight(c.length, c.scale));
    }
}

TEST_F(RaycastColliderTest, TheRaySpansFromTheCentreDownTheLocalYAxis)
{
    GameObject& go = MakeObject("Probe");
    RaycastCollider& ray = Add<RaycastCollider>(go);
    // The length changes the capsule's height only: it comes before the centre places it.
    ray.SetLength(2.0f);
    ray.SetCenter(Vector3f(0, 1, 0));
    NxShape* shape = ray.GetKitShape();
    ASSERT_NE(nullptr, shape);
    NxPose pose = shape->getGlobalPose();
    EXPECT_NEAR(0.0f, pose.t.y, 1e-6f);
    // A half turn about X: the capsule's axis along the local -Y.
    EXPECT_NEAR(1.0f, std::fabs(pose.q.x), 1e-6f);
    NxVec3 lo, hi;
    shape->getWorldBounds(lo, hi);
    EXPECT_NEAR(-1.0f, lo.y, 0.01f);
    EXPECT_NEAR(1.0f, hi.y, 0.01f);

    // Moving the Transform moves the static ray.
    TransformOf(go).SetPosition(Vector3f(3, 4, 0));
    pose = shape->getGlobalPose();
    EXPECT_NEAR(3.0f, pose.t.x, 1e-5f);
    EXPECT_NEAR(4.0f, pose.t.y, 1e-5f);

    // The same centre again does not touch the pose.
    NxPose moved = pose;
    moved.t = NxVec3(9, 9, 9);
    shape->setGlobalPose(moved);
    ray.SetCenter(Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(9.0f, shape->getGlobalPose().t.x);
    ray.SetCenter(Vector3f(0, 2, 0));
    EXPECT_NEAR(5.0f, shape->getGlobalPose().t.y, 1e-5f);
}

TEST_F(RaycastColliderTest, OnABodyItSitsAtItsRelativePoseAndAddsNoMass)
{
    GameObject& car = MakeObject("Car", Vector3f(0, 5, 0));
    Add<SphereCollider>(car);
    Rigidbody& body = Add<Rigidbody>(car);
    body.SetMass(3.0f);
    GameObject& wheel = MakeObject("Wheel", Vector3f(1, 5, 0), &car);
    RaycastCollider& ray = Add<RaycastCollider>(wheel);
    ASSERT_NE(nullptr, ray.GetKitShape());
    EXPECT_EQ(&body, ray.GetAttachedRigidbody());
    EXPECT_FLOAT_EQ(3.0f, body.GetMass());
    const NxPose local = ray.GetKitShape()->getLocalPose();
    EXPECT_NEAR(1.0f, local.t.x, 1e-5f);
    EXPECT_NEAR(-0.5f, local.t.y, 1e-5f);
    ray.SetCenter(Vector3f(0, 0.5f, 0));
    EXPECT_NEAR(0.0f, ray.GetKitShape()->getLocalPose().t.y, 1e-5f);
}

TEST_F(RaycastColliderTest, ReparentedTheRayFollowsToTheNewBodysActor)
{
    GameObject& first = MakeObject("First");
    Rigidbody& firstBody = Add<Rigidbody>(first);
    firstBody.SetUseGravity(false);
    GameObject& second = MakeObject("Second", Vector3f(5, 0, 0));
    Rigidbody& secondBody = Add<Rigidbody>(second);
    secondBody.SetUseGravity(false);
    GameObject& probe = MakeObject("Probe", Vector3f(1, 2, 0), &first);
    RaycastCollider& ray = Add<RaycastCollider>(probe);
    ASSERT_NE(nullptr, ray.GetKitShape());
    EXPECT_EQ(&firstBody, ray.GetAttachedRigidbody());

    // Under the second body: its shape leaves the first actor and sits on the second, relative to it.
    TransformOf(probe).SetParent(&TransformOf(second));
    ASSERT_NE(nullptr, ray.GetKitShape());
    EXPECT_EQ(&secondBody, ray.GetAttachedRigidbody());
    EXPECT_EQ(secondBody.GetActor(), &ray.GetKitShape()->getActor());
    EXPECT_EQ(0u, firstBody.GetActor()->getNbShapes());
    EXPECT_EQ(1u, secondBody.GetActor()->getNbShapes());
    EXPECT_NEAR(-4.0f, ray.GetKitShape()->getLocalPose().t.x, 1e-5f);
    EXPECT_NEAR(1.5f, ray.GetKitShape()->getLocalPose().t.y, 1e-5f);

    // Out from under every body: a static ray of its own where the Transform is.
    TransformOf(probe).SetParent(nullptr);
    ASSERT_NE(nullptr, ray.GetKitShape());
    EXPECT_EQ(nullptr, ray.GetAttachedRigidbody());
    EXPECT_FALSE(ray.GetKitShape()->getActor().isDynamic());
    EXPECT_EQ(0u, secondBody.GetActor()->getNbShapes());
    EXPECT_NEAR(1.0f, ray.GetKitShape()->getGlobalPose().t.x, 1e-5f);
    EXPECT_NEAR(1.5f, ray.GetKitShape()->getGlobalPose().t.y, 1e-5f);

    // And back under a body from the static actor.
    TransformOf(probe).SetParent(&TransformOf(first));
    EXPECT_EQ(&firstBody, ray.GetAttachedRigidbody());
    EXPECT_EQ(1u, firstBody.GetActor()->getNbShapes());
    // A ray adds no mass to the body it joins.
    EXPECT_FLOAT_EQ(1.0f, firstBody.GetMass());
}
