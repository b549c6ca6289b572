// The kit's joints: calls recorded by the fake, descriptions refused, joints going with their
// actors, breaks measured after a step and delivered at the fetch, and the distance joint's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsKit/PhysicsKitJoints.h"

namespace
{
class Stream : public NxUserOutputStream
{
public:
    void reportError(int code, const char* message, const char*, int) override
    {
        errors.push_back(std::to_string(code) + ": " + message);
    }
    int reportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(message);
        return 0;
    }
    void print(const char*) override {}
    std::vector<std::string> errors;
};

class Breaks : public NxUserNotify
{
public:
    bool onJointBreak(float impulse, NxJoint& joint) override
    {
        impulses.push_back(impulse);
        joints.push_back(&joint);
        return release;
    }
    std::vector<float> impulses;
    std::vector<NxJoint*> joints;
    bool release = true;
};

struct World
{
    explicit World(bool fake)
    {
        sdk.reset(fake ? NxPhysicsSDK::CreateFake(&stream) : NxPhysicsSDK::Create(kNxSDKVersion, &stream));
        NxSceneDesc desc;
        desc.gravity = NxVec3(0.0f, -9.81f, 0.0f);
        scene = sdk->createScene(desc);
        scene->setUserNotify(&breaks);
    }
    NxActor* Body(const NxVec3& position, float mass = 1.0f)
    {
        NxShapeDesc shape;
        shape.type = NX_SHAPE_SPHERE;
        shape.radius = 0.1f;
        NxBodyDesc body;
        body.mass = mass;
        body.massSpaceInertia = NxVec3(0.01f, 0.01f, 0.01f);
        NxActorDesc actor;
        actor.globalPose.t = position;
        actor.shapes.push_back(&shape);
        actor.body = &body;
        return scene->createActor(actor);
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
    }
    Stream stream;
    Breaks breaks;
    std::unique_ptr<NxPhysicsSDK> sdk;
    NxScene* scene = nullptr;
};

bool Logged(const std::vector<std::string>& log, const std::string& call)
{
    return std::find(log.begin(), log.end(), call) != log.end();
}
} // namespace

TEST(PhysicsKitJoints, TheFakeRecordsJointCallsAndDeliversInjectedBreaks)
{
    World world(true);
    NxActor* body = world.Body(NxVec3(0, 0, 0));
    NxRevoluteJointDesc desc;
    desc.actor[0] = body;
    desc.limit.low.value = -1.0f;
    desc.limit.high.value = 1.0f;
    desc.flags = NX_RJF_LIMIT_ENABLED;
    NxJoint* joint = world.scene->createJoint(desc);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(NX_JS_SIMULATING, joint->getState());
    desc.limit.high.value = 2.0f;
    joint->isRevoluteJoint()->loadFromDesc(desc);
    NxRevoluteJointDesc back;
    joint->isRevoluteJoint()->saveToDesc(back);
    EXPECT_EQ(2.0f, back.limit.high.value);
    EXPECT_EQ(body, back.actor[0]);
    const std::vector<std::string>& log = world.scene->GetCallLog();
    EXPECT_TRUE(Logged(log, "createJoint revolute"));
    EXPECT_TRUE(Logged(log, "loadFromDesc revolute"));
    world.scene->InjectJointBreak(*joint, 4.5f);
    EXPECT_EQ(NX_JS_BROKEN, joint->getState());
    // A broken joint takes no new description.
    joint->isRevoluteJoint()->loadFromDesc(desc);
    EXPECT_TRUE(world.breaks.impulses.empty());
    world.Step();
    ASSERT_EQ(1u, world.breaks.impulses.size());
    EXPECT_EQ(4.5f, world.breaks.impulses[0]);
    EXPECT_EQ(joint, world.breaks.joints[0]);
    // Answered true: the kit released it.
    EXPECT_EQ(0u, world.scene->getNbJoints());
    EXPECT_TRUE(Logged(log, "releaseJoint revolute"));
}

TEST(PhysicsKitJoints, InvalidDescriptionsAreRefused)
{
    World world(true);
    NxActor* a = world.Body(NxVec3(0, 0, 0));
    NxActor* b = world.Body(NxVec3(1, 0, 0));
    struct Case
    {
        const char* name;
        void (*spoil)(NxD6JointDesc&, NxActor*, NxActor*);
    };
    const Case cases[] = {
        {"two worlds", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.actor[0] = d.actor[1] = nullptr; }},
        {"one actor twice", [](NxD6JointDesc& d, NxActor* a, NxActor*) { d.actor[1] = a; }},
        {"zero axis", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.localAxis[0] = NxVec3(0, 0, 0); }},
        {"NaN anchor", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.localAnchor[1].y = NAN; }},
        {"negative break force", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.maxForce = -1.0f; }},
        {"NaN break torque", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.maxTorque = NAN; }},
        {"motion 3", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.twistMotion = 3; }},
        {"twist low above high", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.twistLimit.low.value = 1.0f; }},
        {"negative swing", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.swing1Limit.value = -0.1f; }},
        {"negative drive spring", [](NxD6JointDesc& d, NxActor*, NxActor*) { d.slerpDrive.spring = -1.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxD6JointDesc desc;
        desc.actor[0] = a;
        desc.actor[1] = b;
        ASSERT_TRUE(desc.isValid());
        c.spoil(desc, a, b);
        world.stream.errors.clear();
        EXPECT_EQ(nullptr, world.scene->createJoint(desc));
        EXPECT_EQ(1u, world.stream.errors.size());
    }
    EXPECT_EQ(0u, world.scene->getNbJoints());
}

TEST(PhysicsKitJoints, ReleasingAnActorReleasesItsJoints)
{
    for (bool fake : {true, false})
    {
        World world(fake);
        NxActor* a = world.Body(NxVec3(0, 0, 0));
        NxActor* b = world.Body(NxVec3(1, 0, 0));
        NxActor* c = world.Body(NxVec3(2, 0, 0));
        NxDistanceJointDesc ab;
        ab.actor[0] = a;
        ab.actor[1] = b;
        NxD6JointDesc bc;
        bc.actor[0] = b;
        bc.actor[1] = c;
        NxRevoluteJointDesc world0;
        world0.actor[1] = c;
        ASSERT_NE(nullptr, world.scene->createJoint(ab));
        ASSERT_NE(nullptr, world.scene->createJoint(bc));
        NxJoint* kept = world.scene->createJoint(world0);
        ASSERT_NE(nullptr, kept);
        world.scene->releaseActor(*b);
        ASSERT_EQ(1u, world.scene->getNbJoints());
        EXPECT_EQ(kept, world.scene->getJoints()[0]);
        world.Step(3);
        EXPECT_TRUE(world.stream.errors.empty());
    }
}

TEST(PhysicsKitJoints, ABreakForceIsMeasuredAfterTheStep)
{
    World world(false);
    // A body of 2 kg hanging from the world: the joint holds 19.6 N.
    NxActor* body = world.Body(NxVec3(0, -1, 0), 2.0f);
    NxRevoluteJointDesc desc;
    desc.actor[0] = body;
    desc.localAnchor[0] = NxVec3(0, 1, 0);
    desc.maxForce = 25.0f;
    NxJoint* joint = world.scene->createJoint(desc);
    ASSERT_NE(nullptr, joint);
    world.Step(10);
    EXPECT_TRUE(world.breaks.impulses.empty());
    joint->setBreakable(15.0f, FLT_MAX);
    world.breaks.release = false;
    world.Step();
    ASSERT_EQ(1u, world.breaks.impulses.size());
    EXPECT_NEAR(19.62f, world.breaks.impulses[0], 1.0f);
    // Answered false: the broken joint stays, out of the simulation.
    EXPECT_EQ(1u, world.scene->getNbJoints());
    EXPECT_EQ(NX_JS_BROKEN, joint->getState());
    world.Step(10);
    EXPECT_LT(body->getGlobalPosition().y, -1.15f);
    world.scene->releaseJoint(*joint);
}

TEST(PhysicsKitJoints, TheDistanceJointKeepsItsBounds)
{
    struct Case
    {
        float start, minimum, maximum;
        uint32_t flags;
        float low, high;
    };
    const Case cases[] = {
        // Below the anchor: falls to the maximum and hangs there.
        {-0.5f, 0.0f, 1.0f, NX_DJF_MAX_DISTANCE_ENABLED, 0.98f, 1.02f},
        // Above it, inside the minimum: pushed out to the minimum and held up there.
        {0.5f, 0.8f, 0.0f, NX_DJF_MIN_DISTANCE_ENABLED, 0.78f, 0.82f},
    };
    for (const Case& c : cases)
    {
        World world(false);
        NxActor* body = world.Body(NxVec3(0, c.start, 0));
        NxDistanceJointDesc desc;
        desc.actor[0] = body;
        desc.localAnchor[1] = NxVec3(0, 0, 0);
        desc.minDistance = c.minimum;
        desc.maxDistance = c.maximum;
        desc.flags = c.flags;
        ASSERT_NE(nullptr, world.scene->createJoint(desc));
        world.Step(100);
        const NxVec3 p = body->getGlobalPosition();
        const float distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_GT(distance, c.low);
        EXPECT_LT(distance, c.high);
    }
}

TEST(PhysicsKitJoints, ASpringDistanceJointStretchesBeyondTheMaximum)
{
    World world(false);
    NxActor* body = world.Body(NxVec3(0, -1, 0));
    body->setLinearDamping(2.0f);
    NxDistanceJointDesc desc;
    desc.actor[0] = body;
    desc.maxDistance = 1.0f;
    desc.spring.spring = 98.1f;
    desc.spring.damper = 2.0f;
    desc.flags = NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    ASSERT_NE(nullptr, world.scene->createJoint(desc));
    world.Step(300);
    // Rest where the spring holds the weight: 9.81 N / 98.1 N/m = 0.1 m beyond the maximum.
    EXPECT_NEAR(-1.1f, body->getGlobalPosition().y, 0.01f);
}

namespace
{
// A six-degree-of-freedom joint whose frames line up with the world axes (twist about x), from the
// body's centre to the same world point; every motion free unless the caller says otherwise.
NxD6JointDesc AlignedD6(NxActor* own, NxActor* other, const NxVec3& worldAnchor)
{
    NxD6JointDesc desc;
    desc.actor[0] = own;
    desc.actor[1] = other;
    for (int i = 0; i < 2; ++i)
    {
        desc.localAxis[i] = NxVec3(1, 0, 0);
        desc.localNormal[i] = NxVec3(0, 1, 0);
    }
    desc.localAnchor[1] = worldAnchor;
    return desc;
}

float Length(const NxVec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// Three limited linear motions share one limit: the body stays within that distance of the anchor
// (a sphere), not within a box of that half size; with two limited the third stays free.
TEST(PhysicsKitJoints, TheLinearLimitIsADistanceOverTheLimitedMotions)
{
    World world(false);
    world.scene->setGravity(NxVec3(0, 0, 0));
    NxActor* sphere = world.Body(NxVec3(0, 0, 0));
    NxD6JointDesc desc = AlignedD6(sphere, nullptr, NxVec3(0, 0, 0));
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LIMITED;
    desc.linearLimit.value = 0.5f;
    ASSERT_NE(nullptr, world.scene->createJoint(desc));
    NxActor* cylinder = world.Body(NxVec3(0, 0, 5));
    NxD6JointDesc second = AlignedD6(cylinder, nullptr, NxVec3(0, 0, 5));
    second.xMotion = second.yMotion = NX_D6JOINT_MOTION_LIMITED;
    second.linearLimit.value = 0.5f;
    ASSERT_NE(nullptr, world.scene->createJoint(second));
    sphere->setLinearVelocity(NxVec3(2, 2, 2));
    cylinder->setLinearVelocity(NxVec3(2, 2, 2));
    float farthest = 0.0f;
    for (int i = 0; i < 50; ++i)
    {
        world.Step();
        farthest = std::max(farthest, Length(sphere->getGlobalPosition()));
    }
    EXPECT_GT(farthest, 0.45f);
    EXPECT_LT(farthest, 0.52f);
    EXPECT_NEAR(0.5f, Length(sphere->getGlobalPosition()), 0.02f);
    const NxVec3 p = cylinder->getGlobalPosition();
    EXPECT_NEAR(0.5f, std::sqrt(p.x * p.x + p.y * p.y), 0.02f);
    EXPECT_NEAR(5.0f + 2.0f * 50 * 0.02f, p.z, 0.05f);
}

// A soft limit lets the body through and springs it back with the limit's stiffness: with limit 0
// and spring 100 on a 1 kg body the motion is a half swing of period 2 pi / 10, out by v / 10.
TEST(PhysicsKitJoints, ASoftLimitSpringsBackWithItsStiffness)
{
    World world(false);
    world.scene->setGravity(NxVec3(0, 0, 0));
    NxActor* body = world.Body(NxVec3(0, 0, 0));
    NxD6JointDesc desc = AlignedD6(body, nullptr, NxVec3(0, 0, 0));
    desc.xMotion = NX_D6JOINT_MOTION_LIMITED;
    desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.linearLimit.spring = 100.0f;
    ASSERT_NE(nullptr, world.scene->createJoint(desc));
    body->setLinearVelocity(NxVec3(1, 0, 0));
    float farthest = 0.0f;
    int back = 0;
    for (int i = 1; i <= 40 && back == 0; ++i)
    {
        world.Step();
        const float x = body->getGlobalPosition().x;
        farthest = std::max(farthest, x);
        if (x <= 0.0f)
            back = i;
    }
    EXPECT_NEAR(0.1f, farthest, 0.01f);
    // Half a period, 0.314 s, is 15.7 steps.
    EXPECT_GE(back, 15);
    EXPECT_LE(back, 18);

    // The same for a turn: twist limit 0 with spring 1 on the inertia 0.01.
    World turning(false);
    turning.scene->setGravity(NxVec3(0, 0, 0));
    NxActor* wheel = turning.Body(NxVec3(0, 0, 0));
    NxD6JointDesc twist = AlignedD6(wheel, nullptr, NxVec3(0, 0, 0));
    twist.xMotion = twist.yMotion = twist.zMotion = NX_D6JOINT_MOTION_LOCKED;
    twist.swing1Motion = twist.swing2Motion = NX_D6JOINT_MOTION_LOCKED;
    twist.twistMotion = NX_D6JOINT_MOTION_LIMITED;
    twist.twistLimit.low.spring = twist.twistLimit.high.spring = 1.0f;
    ASSERT_NE(nullptr, turning.scene->createJoint(twist));
    wheel->setAngularVelocity(NxVec3(1, 0, 0));
    float widest = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        turning.Step();
        const NxQuat q = wheel->getGlobalOrientation();
        widest = std::max(widest, 2.0f * std::atan2(std::fabs(q.x), std::fabs(q.w)));
    }
    EXPECT_NEAR(0.1f, widest, 0.01f);
}

// The slerp drive turns the body along the shortest arc: all the way the body's turn keeps the
// target's axis, and it ends at the target.
TEST(PhysicsKitJoints, TheSlerpDriveTurnsAlongTheShortestArc)
{
    World world(false);
    world.scene->setGravity(NxVec3(0, 0, 0));
    NxActor* body = world.Body(NxVec3(0, 0, 0));
    NxD6JointDesc desc = AlignedD6(nullptr, body, NxVec3(0, 0, 0));
    desc.localAnchor[0] = NxVec3(0, 0, 0);
    desc.localAnchor[1] = NxVec3(0, 0, 0);
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.flags = NX_D6JOINT_SLERP_DRIVE;
    desc.slerpDrive.driveType = NX_D6JOINT_DRIVE_POSITION;
    desc.slerpDrive.spring = 1.0f;
    desc.slerpDrive.damping = 0.1f;
    // The swing and twist drives are not used while the slerp drive is.
    desc.twistDrive.driveType = NX_D6JOINT_DRIVE_POSITION;
    desc.twistDrive.spring = 50.0f;
    const float half = 1.0f;
    const float s = std::sin(half) / std::sqrt(3.0f);
    desc.driveOrientation = NxQuat(s, s, s, std::cos(half));
    ASSERT_NE(nullptr, world.scene->createJoint(desc));
    float worstAxis = 1.0f;
    for (int i = 0; i < 200; ++i)
    {
        world.Step();
        const NxQuat q = body->getGlobalOrientation();
        const float sine = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        if (sine > 0.05f)
            worstAxis = std::min(worstAxis, std::fabs(q.x + q.y + q.z) / (sine * std::sqrt(3.0f)));
    }
    EXPECT_GT(worstAxis, 0.999f);
    const NxQuat q = body->getGlobalOrientation();
    const float sign = q.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(desc.driveOrientation.x, sign * q.x, 0.01f);
    EXPECT_NEAR(desc.driveOrientation.y, sign * q.y, 0.01f);
    EXPECT_NEAR(desc.driveOrientation.z, sign * q.z, 0.01f);
    EXPECT_NEAR(desc.driveOrientation.w, sign * q.w, 0.01f);
}

// Projection puts a body that was pushed far off its joint back within the projection distance,
// and (point projection of a joint with every turn locked) within the projection angle.
TEST(PhysicsKitJoints, ProjectionKeepsTheErrorWithinTheProjectionDistance)
{
    for (int mode : {NX_JPM_NONE, NX_JPM_POINT_MINDIST, NX_JPM_LINEAR_MINDIST})
    {
        SCOPED_TRACE(mode);
        World world(false);
        NxActor* body = world.Body(NxVec3(0, 0, 0));
        NxD6JointDesc desc = AlignedD6(body, nullptr, NxVec3(0, 0, 0));
        desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
        desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
        desc.projectionMode = mode;
        desc.projectionDistance = 0.05f;
        desc.projectionAngle = 0.0872f;
        ASSERT_NE(nullptr, world.scene->createJoint(desc));
        world.Step();
        body->setGlobalPosition(NxVec3(1, 0, 0));
        body->setGlobalOrientation(NxQuat(0, 0, std::sin(0.5f), std::cos(0.5f)));
        world.Step();
        const float error = Length(body->getGlobalPosition());
        const NxQuat q = body->getGlobalOrientation();
        const float angle = 2.0f * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), std::fabs(q.w));
        if (mode == NX_JPM_NONE)
        {
            // The solver alone takes only part of it back in one step.
            EXPECT_GT(error, 0.2f);
            continue;
        }
        EXPECT_LE(error, 0.05f + 1e-3f);
        if (mode == NX_JPM_POINT_MINDIST)
            EXPECT_LE(angle, 0.0872f + 1e-3f);
        else
            EXPECT_GT(angle, 0.2f);
    }
}

// The gear ties the two bodies' turns about their twist axes: actor 0 turns gearRatio times as fast.
TEST(PhysicsKitJoints, TheGearTurnsActorZeroByTheGearRatio)
{
    World world(false);
    world.scene->setGravity(NxVec3(0, 0, 0));
    NxActor* driven = world.Body(NxVec3(0, 0, 0));
    NxActor* driver = world.Body(NxVec3(0, 1, 0));
    NxD6JointDesc desc = AlignedD6(driven, driver, NxVec3(0, 0, 0));
    desc.localAnchor[1] = NxVec3(0, -1, 0);
    desc.flags = NX_D6JOINT_GEAR_ENABLED;
    desc.gearRatio = 2.0f;
    ASSERT_NE(nullptr, world.scene->createJoint(desc));
    driver->setAngularVelocity(NxVec3(3, 0, 0));
    world.Step(5);
    const float ratio = driven->getAngularVelocity().x / driver->getAngularVelocity().x;
    EXPECT_NEAR(2.0f, ratio, 0.02f);
    // The gear's impulse j turns the driver back by 2 j for j on the driven body: equal inertias end
    // at w1 = 3 / (1 + 2 x 2), w0 = 2 w1.
    EXPECT_NEAR(0.6f, driver->getAngularVelocity().x, 0.02f);
}

// A revolute joint's projection too: the body goes back within the projection distance and its
// hinge axis within the projection angle of the world's.
TEST(PhysicsKitJoints, ARevoluteJointIsProjectedToo)
{
    World world(false);
    NxActor* body = world.Body(NxVec3(0, 0, 0));
    NxRevoluteJointDesc desc;
    desc.actor[0] = body;
    desc.localAxis[0] = desc.localAxis[1] = NxVec3(0, 0, 1);
    desc.localNormal[0] = desc.localNormal[1] = NxVec3(1, 0, 0);
    desc.projectionMode = NX_JPM_POINT_MINDIST;
    desc.projectionDistance = 0.05f;
    desc.projectionAngle = 0.0872f;
    ASSERT_NE(nullptr, world.scene->createJoint(desc));
    world.Step();
    body->setGlobalPosition(NxVec3(0.8f, 0.3f, 0));
    // Turned about x: the hinge axis (z) leaves the world's.
    body->setGlobalOrientation(NxQuat(std::sin(0.4f), 0, 0, std::cos(0.4f)));
    world.Step();
    EXPECT_LE(Length(body->getGlobalPosition()), 0.05f + 1e-3f);
    const NxQuat q = body->getGlobalOrientation();
    // The body's z axis against the world's.
    const float zz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    EXPECT_LE(std::acos(std::min(1.0f, zz)), 0.0872f + 1e-3f);
}
