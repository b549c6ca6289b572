// The physics kit over Bullet: exact stepping, groups and pair flags, combine modes, validity tests
// and refused values, frozen axes, kinematic targets and sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"

namespace
{
// Keeps errors and asserts in one list and plain prints in another. Tests can count refusals
// through errors.size(), and an empty errors list also means that no assert was raised.
class RecordingStream : public NxUserOutputStream
{
public:
    void reportError(int code, const char* message, const char*, int) override
    {
        errors.push_back(std::to_string(code) + ": " + message);
    }
    // An assert goes into the same list as the errors, with a prefix that tells it apart, and the
    // returned 0 lets the test run on to its own checks.
    int reportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(std::string("assert: ") + message);
        return 0;
    }
    void print(const char* message) override { prints.push_back(message); }
    std::vector<std::string> errors;
    std::vector<std::string> prints;
};

// A fresh SDK and scene for each test. Members are destroyed in reverse order, so the stream has
// to stay declared before the SDK that was given its address. The scene is a plain pointer
// obtained from the SDK, and this struct never releases it.
struct KitWorld
{
    KitWorld()
    {
        sdk.reset(NxPhysicsSDK::Create(kNxSDKVersion, &stream));
        NxSceneDesc desc;
        desc.gravity = NxVec3(0.0f, -9.81f, 0.0f);
        scene = sdk->createScene(desc);
    }
    // The size is given as half extents: the default box is 1 wide, and a floor at y -0.5 with
    // half height 0.5 has its top at 0. Without dynamic the body pointer stays unset, which makes
    // the actor static. The descriptions are locals linked by pointers, so they must all live
    // until createActor returns.
    NxActor* Box(const NxVec3& position, bool dynamic, const NxVec3& half = NxVec3(0.5f, 0.5f, 0.5f), uint16_t group = 0)
    {
        NxShapeDesc shape;
        shape.type = NX_SHAPE_BOX;
        shape.dimensions = half;
        shape.group = group;
        NxBodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = NxVec3(1, 1, 1);
        NxActorDesc actor;
        actor.globalPose.t = position;
        actor.shapes.push_back(&shape);
        if (dynamic)
            actor.body = &body;
        return scene->createActor(actor);
    }
    RecordingStream stream;
    std::unique_ptr<NxPhysicsSDK> sdk;
    NxScene* scene = nullptr;
};

// NaN compares unequal to everything, itself included, so a plain range check such as value < 0
// lets it through. That is why the tests feed it to setters and descriptions.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(PhysicsKit, OnlyTheKitVersionMakesAnSDK)
{
    RecordingStream stream;
    // A version other than kNxSDKVersion gives null and exactly one error. The count is taken
    // before the good Create, so it belongs to this call alone.
    EXPECT_EQ(nullptr, NxPhysicsSDK::Create(0x02070000, &stream));
    EXPECT_EQ(1u, stream.errors.size());
    std::unique_ptr<NxPhysicsSDK> sdk(NxPhysicsSDK::Create(kNxSDKVersion, &stream));
    EXPECT_NE(nullptr, sdk);
}

TEST(PhysicsKit, FreeFallFollowsSemiImplicitEuler)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 10, 0), true);
    ASSERT_NE(nullptr, body);
    const float dt = 0.02f;
    for (int n = 1; n <= 50; ++n)
    {
        world.scene->simulate(dt);
        EXPECT_TRUE(world.scene->fetchResults(true));
        // The velocity is updated before the position, so step k moves the body by g * dt * (k *
        // dt), and n steps sum to g * dt * dt * n * (n + 1) / 2. For n = 1 that is 9.81 * 0.0004 =
        // 0.0039, where explicit Euler would give 0. For n = 50 it is 5.003, leaving the body at
        // about 4.997.
        const double drop = 9.81 * dt * dt * n * (n + 1) / 2.0;
        // An assert rather than an expect: the error of one wrong step carries into the later
        // ones, so the first failing step is the useful one.
        ASSERT_NEAR(10.0 - drop, body->getGlobalPosition().y, 1e-4) << "step " << n;
    }
    EXPECT_NEAR(-9.81 * dt * 50, body->getLinearVelocity().y, 1e-4);
}

TEST(PhysicsKit, ZeroTimeMovesNothing)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 3, 0), true);
    body->setLinearVelocity(NxVec3(1, 0, 0));
    // A step of zero length has to leave the position bit for bit the same despite gravity and a
    // set velocity, hence the exact comparisons below.
    world.scene->simulate(0.0f);
    world.scene->fetchResults(true);
    EXPECT_EQ(3.0f, body->getGlobalPosition().y);
    EXPECT_EQ(0.0f, body->getGlobalPosition().x);
}

TEST(PhysicsKit, BoxRestsOnTheFloorUnlessItsGroupsAreOff)
{
    for (bool collide : {true, false})
    {
        KitWorld world;
        // The floor's top is at y 0 and the box starts with its bottom at 0.1, so the pair is not
        // touching yet when the group flag is set.
        world.Box(NxVec3(0, -0.5f, 0), false, NxVec3(10, 0.5f, 10), 3);
        NxActor* box = world.Box(NxVec3(0, 0.6f, 0), true, NxVec3(0.5f, 0.5f, 0.5f), 5);
        // The flag is set as (3, 5) and read back as (5, 3), because a group pair has no order.
        world.scene->setGroupCollisionFlag(3, 5, collide);
        EXPECT_EQ(collide, world.scene->getGroupCollisionFlag(5, 3));
        // Two seconds in 100 steps with no fetch between them: simulate may be called again, and
        // positions read, without fetchResults. In free fall the box drops 9.81 * 0.0004 * 5050 =
        // 19.8, far below the -5 checked for the pass-through case.
        for (int i = 0; i < 100; ++i)
            world.scene->simulate(0.02f);
        if (collide)
            EXPECT_NEAR(0.5f, box->getGlobalPosition().y, 0.05f);
        else
            EXPECT_LT(box->getGlobalPosition().y, -5.0f);
    }
}

// The scene's contact pools hold a few records; a scene with more touching pairs than that takes the
// rest from the heap: 200 boxes on one floor (200 floor contacts, and the row's neighbours) all rest.
TEST(PhysicsKit, MoreContactsThanThePoolsHoldAllCollide)
{
    KitWorld world;
    world.Box(NxVec3(0, -0.5f, 0), false, NxVec3(60, 0.5f, 60));
    std::vector<NxActor*> boxes;
    // Integer division makes a grid of 10 rows of 20: box 0 stands at x -15, z -7.5 and box 199 at
    // x 13.5, z 6, well inside the floor's 60 either way.
    for (int i = 0; i < 200; ++i)
        boxes.push_back(world.Box(NxVec3((float)(i % 20) * 1.5f - 15.0f, 0.6f, (float)(i / 20) * 1.5f - 7.5f), true));
    for (int i = 0; i < 100; ++i)
    {
        world.scene->simulate(0.02f);
        world.scene->fetchResults(true);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        ASSERT_NEAR(0.5f, boxes[i]->getGlobalPosition().y, 0.05f) << "box " << i;
    // Running past the pools is a normal case and must not be reported as an error.
    EXPECT_TRUE(world.stream.errors.empty());
}

TEST(PhysicsKit, IgnoredShapePairsPassThrough)
{
    KitWorld world;
    NxActor* floor = world.Box(NxVec3(0, -0.5f, 0), false, NxVec3(10, 0.5f, 10));
    NxActor* box = world.Box(NxVec3(0, 0.6f, 0), true);
    // This switches off one pair of shapes, not their groups, and the read below swaps the
    // arguments to show that the order of the two shapes does not matter.
    world.scene->setShapePairFlags(*floor->getShapes()[0], *box->getShapes()[0], NX_IGNORE_PAIR);
    EXPECT_EQ((uint32_t)NX_IGNORE_PAIR, world.scene->getShapePairFlags(*box->getShapes()[0], *floor->getShapes()[0]));
    for (int i = 0; i < 100; ++i)
        world.scene->simulate(0.02f);
    EXPECT_LT(box->getGlobalPosition().y, -5.0f);
}

TEST(PhysicsKit, TriggerShapesDoNotCollide)
{
    KitWorld world;
    NxActor* floor = world.Box(NxVec3(0, -0.5f, 0), false, NxVec3(10, 0.5f, 10));
    // The flag sits on the static side here, and that is enough for the falling box to pass
    // through.
    floor->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, true);
    NxActor* box = world.Box(NxVec3(0, 0.6f, 0), true);
    for (int i = 0; i < 100; ++i)
        world.scene->simulate(0.02f);
    EXPECT_LT(box->getGlobalPosition().y, -5.0f);
}

// The two sides may carry different modes, and one rule must be picked. The cases fix the ranking
// as average, min, multiply, max, from lowest to highest.
TEST(PhysicsKit, CombineModesTheHigherModeWins)
{
    struct Case
    {
        int modeA, modeB;
        float expected;
    };
    // With 0.2 and 0.8 the four rules give four different results, so a wrong choice shows:
    // average 0.5, min 0.2, multiply 0.16, max 0.8. Min against multiply, for instance, must give
    // 0.16.
    const Case cases[] = {
        {NX_CM_AVERAGE, NX_CM_AVERAGE, 0.5f}, {NX_CM_AVERAGE, NX_CM_MIN, 0.2f}, {NX_CM_MIN, NX_CM_MULTIPLY, 0.16f},
        {NX_CM_MAX, NX_CM_MIN, 0.8f},         {NX_CM_MULTIPLY, NX_CM_MAX, 0.8f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.expected, NxCombine(0.2f, 0.8f, c.modeA, c.modeB));
        // Values and modes are swapped together. Two touching shapes come in no fixed order, so
        // the result must not depend on which is first.
        EXPECT_FLOAT_EQ(c.expected, NxCombine(0.8f, 0.2f, c.modeB, c.modeA));
    }
}

TEST(PhysicsKit, MaterialsReuseReleasedIndicesAndKeepTheDefault)
{
    KitWorld world;
    NxMaterialDesc desc;
    desc.dynamicFriction = 0.3f;
    NxMaterial* a = world.scene->createMaterial(desc);
    NxMaterial* b = world.scene->createMaterial(desc);
    ASSERT_NE(nullptr, a);
    // Index 0 belongs to the scene's default material, so created ones start at 1.
    EXPECT_EQ(1, a->getMaterialIndex());
    EXPECT_EQ(2, b->getMaterialIndex());
    world.scene->releaseMaterial(*a);
    // The freed index 1 is handed out again instead of 3. An index kept from before the release
    // would therefore name the new material.
    EXPECT_EQ(1, world.scene->createMaterial(desc)->getMaterialIndex());
    // Releasing the default has no effect: index 0 must still give a material afterwards.
    world.scene->releaseMaterial(*world.scene->getMaterialFromIndex(0));
    EXPECT_NE(nullptr, world.scene->getMaterialFromIndex(0));
    desc.restitution = kNaN;
    EXPECT_EQ(nullptr, world.scene->createMaterial(desc));
}

TEST(PhysicsKit, InvalidDescriptionsAreRefused)
{
    KitWorld world;
    NxShapeDesc shape;
    shape.type = NX_SHAPE_BOX;
    shape.dimensions = NxVec3(kNaN, 1, 1);
    EXPECT_FALSE(shape.isValid());
    // A box with a zero half extent is accepted, unlike a sphere with a zero radius below.
    shape.dimensions = NxVec3(0, 1, 1);
    EXPECT_TRUE(shape.isValid());
    shape.type = NX_SHAPE_SPHERE;
    shape.radius = 0.0f;
    EXPECT_FALSE(shape.isValid());
    shape.type = NX_SHAPE_CAPSULE;
    // The radius is made good again first, so that the negative height is what gets the capsule
    // refused.
    shape.radius = 0.5f;
    shape.height = -1.0f;
    EXPECT_FALSE(shape.isValid());
    shape.height = 0.0f;
    shape.group = 32;
    EXPECT_FALSE(shape.isValid());

    NxBodyDesc body;
    NxActorDesc actor;
    actor.body = &body;
    // Neither a mass nor shapes with a density.
    EXPECT_FALSE(actor.isValid());
    // A mass is enough by itself: this actor has no shapes at all and is still valid.
    body.mass = 1.0f;
    EXPECT_TRUE(actor.isValid());
    actor.globalPose.t.x = kNaN;
    EXPECT_EQ(nullptr, world.scene->createActor(actor));
    // The single error comes from createActor. The isValid calls above answer through their result
    // and add nothing to the stream.
    EXPECT_EQ(1u, world.stream.errors.size());
}

TEST(PhysicsKit, NonFiniteValuesAreRefusedAndTheOldValueStays)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(1, 2, 3), true);
    body->setLinearVelocity(NxVec3(1, 0, 0));
    body->setLinearVelocity(NxVec3(kNaN, 0, 0));
    EXPECT_EQ(1.0f, body->getLinearVelocity().x);
    body->setAngularVelocity(NxVec3(0, kNaN, 0));
    EXPECT_EQ(0.0f, body->getAngularVelocity().y);
    body->addForce(NxVec3(0, std::numeric_limits<float>::infinity(), 0));
    // The force is finite and the point is not. If the force were applied anyway, the body of mass
    // 1 would gain 0.02 in x velocity and end the step at 1.0204, outside the tolerance of the
    // position check below.
    body->addForceAtPos(NxVec3(1, 0, 0), NxVec3(kNaN, 0, 0));
    body->setGlobalPosition(NxVec3(0, kNaN, 0));
    NxPose pose;
    pose.q.w = kNaN;
    body->setGlobalPose(pose);
    for (float mass : {0.0f, -1.0f, kNaN})
        body->setMass(mass);
    EXPECT_EQ(1.0f, body->getMass());
    body->getShapes()[0]->setDimensions(NxVec3(kNaN, 1, 1));
    EXPECT_EQ(0.5f, body->getShapes()[0]->getDimensions().x);
    // One error for each refused call: two velocities, two forces, a position, a pose, three
    // masses and the dimensions make 10. A new refused call above changes this number.
    EXPECT_EQ(10u, world.stream.errors.size());
    world.scene->simulate(0.02f);
    // The step shows that no refused value was stored where the getters do not look: the body
    // moves by its old velocity of 1 for 0.02 s and nothing else.
    EXPECT_NEAR(1.0f + 0.02f, body->getGlobalPosition().x, 1e-5f);
    EXPECT_TRUE(body->getGlobalPose().IsFinite());
}

TEST(PhysicsKit, FrozenAxesAndDisabledGravity)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 0, 0), true);
    // Gravity stays on, so it is the frozen axis alone that keeps y at exactly 0, while x moves
    // freely: 10 steps of 0.02 at speed 1 make 0.2.
    body->raiseBodyFlag(NX_BF_FROZEN_POS_Y);
    body->setLinearVelocity(NxVec3(1, 0, 0));
    for (int i = 0; i < 10; ++i)
        world.scene->simulate(0.02f);
    EXPECT_EQ(0.0f, body->getGlobalPosition().y);
    EXPECT_NEAR(0.2f, body->getGlobalPosition().x, 1e-5f);
    body->clearBodyFlag(NX_BF_FROZEN_POS_Y);
    body->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    world.scene->simulate(0.02f);
    // This also shows that gravity built up no hidden speed while y was frozen. Ten steps of it
    // would be -1.96, which would move the body by -0.039 in this step.
    EXPECT_EQ(0.0f, body->getGlobalPosition().y);
    body->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
    world.scene->simulate(0.02f);
    EXPECT_LT(body->getGlobalPosition().y, 0.0f);
}

TEST(PhysicsKit, KinematicBodiesReachTheirTargetAndIgnoreGravity)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 0, 0), true);
    body->raiseBodyFlag(NX_BF_KINEMATIC);
    world.scene->simulate(0.02f);
    EXPECT_EQ(0.0f, body->getGlobalPosition().y);
    // A kinematic body is given a target, and the next simulate carries it all the way there in
    // one step. Its velocity is the distance over the step time: 1 / 0.02 = 50.
    body->moveGlobalPosition(NxVec3(1, 0, 0));
    world.scene->simulate(0.02f);
    EXPECT_NEAR(1.0f, body->getGlobalPosition().x, 1e-5f);
    EXPECT_NEAR(50.0f, body->getLinearVelocity().x, 1e-2f);
}

TEST(PhysicsKit, SlowBodiesFallAsleepAfterTheirWakeCounter)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 0, 0), true);
    // Without gravity the body stays at rest, so its wake counter runs down undisturbed.
    body->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    int steps = 0;
    // The bound of 100 keeps the test from hanging if the body never falls asleep.
    while (!body->isSleeping() && steps < 100)
    {
        world.scene->simulate(0.02f);
        ++steps;
    }
    // 20 steps of 0.02 s are 0.4 s, the same time that wakeUp is given below.
    EXPECT_EQ(20, steps);
    body->wakeUp(0.4f);
    EXPECT_FALSE(body->isSleeping());
    body->putToSleep();
    EXPECT_TRUE(body->isSleeping());
}

TEST(PhysicsKit, MassFromShapesAndShapeQueries)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 0, 0), true, NxVec3(1, 1, 1));
    NxShapeDesc sphere;
    sphere.type = NX_SHAPE_SPHERE;
    sphere.radius = 0.5f;
    sphere.localPose.t = NxVec3(3, 0, 0);
    NxShape* second = body->createShape(sphere);
    ASSERT_NE(nullptr, second);
    // The density is 0 and the total mass 10, so the mass is spread over both shapes. The box is
    // centred on the origin, so the sphere at x 3 pulls the centre of mass towards positive x.
    ASSERT_TRUE(body->updateMassFromShapes(0.0f, 10.0f));
    EXPECT_FLOAT_EQ(10.0f, body->getMass());
    EXPECT_GT(body->getCMassLocalPose().t.x, 0.0f);
    // The actor's pose stays where it was; only the mass frame moved.
    EXPECT_NEAR(0.0f, body->getGlobalPosition().x, 1e-5f);
    NxVec3 lo, hi;
    // World bounds of a sphere at x 3 with radius 0.5: 2.5 to 3.5.
    second->getWorldBounds(lo, hi);
    EXPECT_NEAR(2.5f, lo.x, 1e-4f);
    EXPECT_NEAR(3.5f, hi.x, 1e-4f);
    NxRaycastHit hit;
    // The ray starts at x 10 and meets the sphere's near side at 3.5, so the distance is 6.5. The
    // normal points back towards the ray's origin.
    ASSERT_TRUE(second->raycast(NxVec3(10, 0, 0), NxVec3(-1, 0, 0), 100.0f, hit));
    EXPECT_NEAR(6.5f, hit.distance, 1e-3f);
    EXPECT_NEAR(1.0f, hit.worldNormal.x, 1e-3f);
    // A length of 5 ends at x 5, short of the sphere, so the same ray misses.
    EXPECT_FALSE(second->raycast(NxVec3(10, 0, 0), NxVec3(-1, 0, 0), 5.0f, hit));
}

namespace
{
// Stores both kinds of report in the order they are delivered. Shapes and actors are kept as bare
// pointers for comparing identity, and of the contact points just their number is kept.
class RecordingReports : public NxUserTriggerReport, public NxUserContactReport
{
public:
    void onTrigger(NxShape& trigger, NxShape& other, uint32_t status) override
    {
        triggers.push_back({&trigger, &other, status});
    }
    void onContactNotify(NxContactPair& pair, uint32_t events) override
    {
        contacts.push_back({pair.actors[0], pair.actors[1], events, pair.points.size()});
    }
    struct Trigger
    {
        NxShape* trigger;
        NxShape* other;
        uint32_t status;
    };
    struct Contact
    {
        NxActor* a;
        NxActor* b;
        uint32_t events;
        size_t points;
    };
    std::vector<Trigger> triggers;
    std::vector<Contact> contacts;
};
} // namespace

TEST(PhysicsKit, TriggersReportEnterStayAndLeaveInTheFetch)
{
    KitWorld world;
    RecordingReports reports;
    world.scene->setUserTriggerReport(&reports);
    NxActor* zone = world.Box(NxVec3(0, 0, 0), false, NxVec3(1, 1, 1));
    NxShape* trigger = zone->getShapes()[0];
    trigger->setFlag(NX_TRIGGER_ENABLE, true);
    NxActor* ball = world.Box(NxVec3(0, 3, 0), true, NxVec3(0.25f, 0.25f, 0.25f));
    ball->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    // At speed 10 the ball moves 0.2 a step. It meets the zone when its centre is at 1.25, after
    // about 9 steps, and is clear below -1.25 after about 22, so 60 steps cover the whole passage
    // with several stays.
    ball->setLinearVelocity(NxVec3(0, -10, 0));
    std::vector<uint32_t> statuses;
    for (int i = 0; i < 60; ++i)
    {
        world.scene->simulate(0.02f);
        // Nothing reaches the report before the fetch.
        EXPECT_TRUE(reports.triggers.empty());
        world.scene->fetchResults(true);
        for (const RecordingReports::Trigger& t : reports.triggers)
        {
            EXPECT_EQ(trigger, t.trigger);
            EXPECT_EQ(ball->getShapes()[0], t.other);
            statuses.push_back(t.status);
        }
        // Cleared after every fetch, since the check after the next simulate expects an empty
        // list.
        reports.triggers.clear();
    }
    // An enter, at least one stay and a leave. This must be an assert because front and back are
    // undefined on an empty vector.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ((uint32_t)NX_TRIGGER_ON_ENTER, statuses.front());
    EXPECT_EQ((uint32_t)NX_TRIGGER_ON_LEAVE, statuses.back());
    for (size_t i = 1; i + 1 < statuses.size(); ++i)
        EXPECT_EQ((uint32_t)NX_TRIGGER_ON_STAY, statuses[i]);
    // The ball passed through: it was never pushed.
    EXPECT_NEAR(-10.0f, ball->getLinearVelocity().y, 1e-4f);
}

// The flags of the two actors' groups decide which events arrive: 0 gives none, 6 gives the start
// and the end of the touch, and 14 adds a report for the steps in which the touch lasts.
TEST(PhysicsKit, ContactsReportByTheActorGroupsPairFlags)
{
    for (uint32_t flags : {0u, 6u, 14u})
    {
        KitWorld world;
        RecordingReports reports;
        world.scene->setUserContactReport(&reports);
        // The box is put in actor group 1 below and the floor stays in the default group. This is
        // separate from the shape groups used for collision filtering.
        world.scene->setActorGroupPairFlags(1, 0, flags);
        world.Box(NxVec3(0, -0.5f, 0), false, NxVec3(10, 0.5f, 10));
        NxActor* box = world.Box(NxVec3(0, 0.6f, 0), true);
        box->setGroup(1);
        for (int i = 0; i < 30; ++i)
        {
            world.scene->simulate(0.02f);
            world.scene->fetchResults(true);
        }
        // Lifted away: the touch ends.
        box->raiseBodyFlag(NX_BF_KINEMATIC);
        // Made kinematic first, so the box does not fall back. The end of the touch is found by
        // the next step, not by the move itself, hence one more simulate and fetch.
        box->setGlobalPosition(NxVec3(0, 5, 0));
        world.scene->simulate(0.02f);
        world.scene->fetchResults(true);
        int starts = 0, touches = 0, ends = 0;
        for (const RecordingReports::Contact& c : reports.contacts)
        {
            starts += (c.events & NX_NOTIFY_ON_START_TOUCH) != 0;
            touches += (c.events & NX_NOTIFY_ON_TOUCH) != 0;
            ends += (c.events & NX_NOTIFY_ON_END_TOUCH) != 0;
            // An end report carries no contact points, and any other report here has at least one.
            // Code that reads the points must allow for an empty list.
            EXPECT_EQ((c.events & NX_NOTIFY_ON_END_TOUCH) == 0, c.points > 0);
        }
        EXPECT_EQ(flags == 0 ? 0 : 1, starts) << flags;
        EXPECT_EQ(flags == 0 ? 0 : 1, ends) << flags;
        // The box falls the 0.1 gap in 7 steps, since 9.81 * 0.0004 * 28 = 0.11, which leaves
        // about 23 of the 30 steps in touch. Together with the next check, flags 0 and 6 must give
        // no touch report at all.
        EXPECT_EQ(flags == 14, touches >= 20) << flags << ": " << touches;
        EXPECT_EQ(flags == 14, touches != 0) << flags;
    }
}

TEST(PhysicsKit, ReleasedShapesLeaveWithoutAReport)
{
    KitWorld world;
    RecordingReports reports;
    world.scene->setUserTriggerReport(&reports);
    NxActor* zone = world.Box(NxVec3(0, 0, 0), false, NxVec3(1, 1, 1));
    zone->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, true);
    NxActor* ball = world.Box(NxVec3(0, 0, 0), true, NxVec3(0.25f, 0.25f, 0.25f));
    ball->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    world.scene->simulate(0.02f);
    world.scene->fetchResults(true);
    // The ball starts inside the zone, so the first step already gives the enter.
    ASSERT_EQ(1u, reports.triggers.size());
    world.scene->simulate(0.02f);
    // Released between the step and the fetch: its queued stay goes too.
    world.scene->releaseActor(*ball);
    world.scene->fetchResults(true);
    // One more step after the release shows that no leave is made up for the shape that is gone:
    // the count stays at the single enter.
    world.scene->simulate(0.02f);
    world.scene->fetchResults(true);
    EXPECT_EQ(1u, reports.triggers.size());
}

TEST(PhysicsKit, TheFakeRecordsCallsAndDeliversInjectedReports)
{
    RecordingStream stream;
    // The fake takes no version. It has the same interface, so the calling code runs unchanged,
    // but its reports come from the Inject calls.
    std::unique_ptr<NxPhysicsSDK> sdk(NxPhysicsSDK::CreateFake(&stream));
    ASSERT_TRUE(sdk->IsFake());
    NxSceneDesc desc;
    desc.gravity = NxVec3(0, -9.81f, 0);
    NxScene* scene = sdk->createScene(desc);
    ASSERT_TRUE(scene->IsFake());
    RecordingReports reports;
    scene->setUserTriggerReport(&reports);
    scene->setUserContactReport(&reports);
    NxShapeDesc shape;
    shape.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    body.mass = 1.0f;
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&shape);
    actorDesc.body = &body;
    NxActor* a = scene->createActor(actorDesc);
    // The same description is used again, and clearing the body is what makes the second actor
    // static.
    actorDesc.body = nullptr;
    NxActor* b = scene->createActor(actorDesc);
    scene->simulate(0.02f);
    // Nothing moves in the fake.
    EXPECT_EQ(0.0f, a->getGlobalPosition().y);
    // The trigger shape comes first and the shape that entered it second. Injected reports wait
    // for fetchResults like real ones, as the empty list checked below shows.
    scene->InjectTrigger(*b->getShapes()[0], *a->getShapes()[0], NX_TRIGGER_ON_ENTER);
    NxContactPair pair;
    pair.actors[0] = a;
    pair.actors[1] = b;
    scene->InjectContact(pair, NX_NOTIFY_ON_START_TOUCH);
    EXPECT_TRUE(reports.triggers.empty());
    scene->fetchResults(true);
    ASSERT_EQ(1u, reports.triggers.size());
    EXPECT_EQ((uint32_t)NX_TRIGGER_ON_ENTER, reports.triggers[0].status);
    ASSERT_EQ(1u, reports.contacts.size());
    EXPECT_EQ(a, reports.contacts[0].a);
    scene->releaseActor(*a);
    // The log holds the calls that change or step the scene, in order. Setting the reports,
    // injecting and reading positions leave no entry, so adding such calls above does not change
    // this list.
    const std::vector<std::string> expected = {"createActor dynamic", "createActor static", "simulate 0.02",
                                               "fetchResults", "releaseActor"};
    EXPECT_EQ(expected, scene->GetCallLog());
}

TEST(PhysicsKit, AnAllocatorComesBeforeTheFirstScene)
{
    struct CountingAllocator : NxUserAllocator
    {
        // The global scope operator is needed: a plain malloc here would find this member and call
        // itself without end.
        void* malloc(size_t size) override { return ::malloc(size); }
        void free(void* memory) override { ::free(memory); }
    };
    // The library has allocated from its own heap by now: its blocks must keep going back there.
    KitWorld world;
    // Static, so its address stays good to the end of the program, past the SDK that was handed
    // it.
    static CountingAllocator allocator;
    RecordingStream stream;
    // The counter is a free function and not tied to one SDK, so the test compares it before and
    // after instead of expecting zero.
    const uint64_t before = NxGetUserAllocationCount();
    // KitWorld has already made a scene, so this allocator comes too late. It is refused with an
    // error, yet the SDK is still created, and the scene made below must leave the count
    // unchanged.
    std::unique_ptr<NxPhysicsSDK> sdk(NxPhysicsSDK::Create(kNxSDKVersion, &stream, &allocator));
    ASSERT_NE(nullptr, sdk);
    ASSERT_EQ(1u, stream.errors.size());
    EXPECT_NE(std::string::npos, stream.errors[0].find("before the first scene"));
    sdk->createScene(NxSceneDesc());
    EXPECT_EQ(before, NxGetUserAllocationCount());
}

namespace
{
// Takes the shapes from each contact point, so the same pair is stored many times over, and a
// report without points adds nothing.
class ShapeRecordingReports : public NxUserContactReport
{
public:
    void onContactNotify(NxContactPair& pair, uint32_t) override
    {
        for (const NxContactPoint& point : pair.points)
            shapes.push_back({point.shapes[0], point.shapes[1]});
    }
    std::vector<std::pair<NxShape*, NxShape*>> shapes;
};
} // namespace

// A body whose one shape sits at its mass frame collides through that shape alone; an offset shape
// or a second one goes through a compound. Contacts and sweeps name the shape met either way.
TEST(PhysicsKit, ContactsAndSweepsNameTheShapeWhateverTheBodyHolds)
{
    struct Case
    {
        const char* name;
        NxVec3 offset;
        bool secondShape;
    };
    for (const Case& c : {Case{"centred", NxVec3(0, 0, 0), false}, Case{"offset", NxVec3(0.3f, 0, 0), false},
                          Case{"two shapes", NxVec3(0, 0, 0), true}})
    {
        KitWorld world;
        ShapeRecordingReports reports;
        world.scene->setUserContactReport(&reports);
        world.scene->setActorGroupPairFlags(1, 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH);
        NxActor* floor = world.Box(NxVec3(0, -0.5f, 0), false, NxVec3(10, 0.5f, 10));
        NxShapeDesc box;
        box.type = NX_SHAPE_BOX;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        // With an offset of 0.3 the box spans x -0.2 to 0.8 around the actor's origin, so the
        // origin is still above its base and the box can rest flat.
        box.localPose.t = c.offset;
        NxShapeDesc far;
        far.type = NX_SHAPE_SPHERE;
        far.radius = 0.25f;
        // Five units up, the sphere stays clear of the floor and above the start of the later
        // sweep. It makes the body hold two shapes without being touched itself.
        far.localPose.t = NxVec3(0, 5, 0);
        NxBodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = NxVec3(1, 1, 1);
        NxActorDesc desc;
        desc.globalPose.t = NxVec3(0, 2, 0);
        desc.shapes.push_back(&box);
        if (c.secondShape)
            desc.shapes.push_back(&far);
        desc.body = &body;
        desc.group = 1;
        NxActor* actor = world.scene->createActor(desc);
        ASSERT_NE(nullptr, actor) << c.name;
        NxShape* boxShape = actor->getShapes()[0];
        for (int i = 0; i < 100; ++i)
        {
            world.scene->simulate(0.02f);
            world.scene->fetchResults(true);
        }
        // Resting on the floor: the box's bottom at 0.
        EXPECT_NEAR(0.5f, actor->getGlobalPosition().y, 0.05f) << c.name;
        ASSERT_FALSE(reports.shapes.empty()) << c.name;
        for (const auto& pair : reports.shapes)
        {
            // A pair may come in either order, so the box is looked for first. If neither shape is
            // the box, the second check below fails.
            const bool boxFirst = pair.first == boxShape;
            EXPECT_EQ(boxFirst ? pair.second : pair.first, floor->getShapes()[0]) << c.name;
            EXPECT_EQ(boxFirst ? pair.first : pair.second, boxShape) << c.name;
        }

        // A ball swept down onto the box from above meets the box's shape.
        NxActor* ball = world.Box(NxVec3(c.offset.x, 3, 0), true, NxVec3(0.2f, 0.2f, 0.2f));
        // The ball is placed by hand and swept without a further step. The sweep asks for dynamic
        // shapes, which leaves the floor out, and one hit is expected.
        ball->raiseBodyFlag(NX_BF_KINEMATIC);
        std::vector<NxSweepQueryHit> hits;
        ASSERT_EQ(1u, ball->linearSweep(NxVec3(0, -10, 0), NX_SF_DYNAMICS, 1, hits)) << c.name;
        EXPECT_EQ(boxShape, hits[0].hitShape) << c.name;
        // The sweep starts at y 3, the ball reaches 0.2 down and the box's top is at 1, so 1.8 is
        // left. The result is a distance along the sweep and not a share of its length, which
        // would be 0.18.
        EXPECT_NEAR(3.0f - 0.2f - 1.0f, hits[0].t, 0.05f) << c.name;
    }
}

// Scene rays walk the world's broadphase: a body that fell during the steps is found where it is
// now; a static box moved by its pose is found at
// its new place; the closest of several boxes on the ray wins; a ray of unlimited length works.
TEST(PhysicsKit, SceneRaysFindShapesWhereTheyAreAfterSteps)
{
    KitWorld world;
    NxActor* body = world.Box(NxVec3(0, 10, 0), true);
    NxActor* wall = world.Box(NxVec3(20, 0, 0), false);
    NxActor* near = world.Box(NxVec3(10, 0, 0), false);
    ASSERT_NE(nullptr, body);
    // 60 steps drop the body by 9.81 * 0.0004 * 1830 = 7.18, from 10 to about 2.82.
    for (int n = 0; n < 60; ++n)
    {
        world.scene->simulate(0.02f);
        world.scene->fetchResults(true);
    }
    const float y = body->getGlobalPosition().y;
    ASSERT_LT(y, 5.0f);
    // Just above the box's bottom now.
    NxRay side;
    // The box's bottom is at y - 0.5, so this ray meets it just inside. A box looked up some steps
    // behind would be higher and missed. From x -10 to its side at -0.5 is 9.5.
    side.orig = NxVec3(-10, y - 0.4f, 0);
    side.dir = NxVec3(1, 0, 0);
    NxRaycastHit sideHit;
    ASSERT_EQ(body->getShapes()[0], world.scene->raycastClosestShape(side, NX_ALL_SHAPES, sideHit, 0xFFFFFFFFu, 100.0f));
    EXPECT_NEAR(9.5f, sideHit.distance, 1e-3f);
    NxRay down;
    down.orig = NxVec3(0, y + 5, 0);
    down.dir = NxVec3(0, -1, 0);
    NxRaycastHit hit;
    ASSERT_EQ(body->getShapes()[0], world.scene->raycastClosestShape(down, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 100.0f));
    EXPECT_NEAR(4.5f, hit.distance, 1e-3f);
    // Where the body started there is nothing now.
    down.orig = NxVec3(0, 20, 0);
    EXPECT_FALSE(world.scene->raycastAnyShape(down, NX_ALL_SHAPES, 0xFFFFFFFFu, 9.0f));

    NxRay across;
    across.orig = NxVec3(0, 0, 0);
    across.dir = NxVec3(1, 0, 0);
    // Both static boxes lie on this ray, with near sides at 9.5 and 19.5, and the fallen body is
    // above it. The length is the largest finite float, so sums with it must not spoil the search.
    ASSERT_EQ(near->getShapes()[0],
              world.scene->raycastClosestShape(across, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, std::numeric_limits<float>::max()));
    EXPECT_NEAR(9.5f, hit.distance, 1e-3f);
    NxPose moved;
    moved.t = NxVec3(0, 0, 30);
    // No simulate follows: a static actor moved by its pose has to be found at the new place at
    // once. The old ray now goes on to the wall at 19.5, and a ray along z finds the moved box.
    near->setGlobalPose(moved);
    ASSERT_EQ(wall->getShapes()[0], world.scene->raycastClosestShape(across, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1000.0f));
    EXPECT_NEAR(19.5f, hit.distance, 1e-3f);
    across.orig = NxVec3(0, 0, 25);
    across.dir = NxVec3(0, 0, 1);
    EXPECT_EQ(near->getShapes()[0], world.scene->raycastClosestShape(across, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1000.0f));
}
