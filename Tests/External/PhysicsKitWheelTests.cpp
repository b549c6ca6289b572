// The kit's wheel shapes on their own: descriptions refused, no mass, collision or queries of their
// own, the suspension ray's contact (exact on large boxes), contacts forgotten with the shape they
// touched, and a wheel standing on a dynamic body pushing it down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"

namespace
{
class WheelStream : public NxUserOutputStream
{
public:
    void reportError(int code, const char* message, const char*, int) override { errors.push_back(message); }
    int reportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(message);
        return 0;
    }
    void print(const char*) override {}
    std::vector<std::string> errors;
};

struct WheelWorld
{
    WheelWorld()
    {
        sdk.reset(NxPhysicsSDK::Create(kNxSDKVersion, &stream));
        NxSceneDesc desc;
        desc.gravity = NxVec3(0.0f, -9.81f, 0.0f);
        scene = sdk->createScene(desc);
    }
    // A box of the given half extents; dynamic with a mass.
    NxActor* Box(const NxVec3& position, const NxVec3& half, float mass = 0.0f)
    {
        NxShapeDesc shape;
        shape.type = NX_SHAPE_BOX;
        shape.dimensions = half;
        NxBodyDesc body;
        body.mass = mass;
        // A solid box's inertia: Bullet's contacts go wrong on a slab far lighter to turn than it is.
        body.massSpaceInertia = NxVec3(mass / 3.0f * (half.y * half.y + half.z * half.z),
                                       mass / 3.0f * (half.x * half.x + half.z * half.z),
                                       mass / 3.0f * (half.x * half.x + half.y * half.y));
        NxActorDesc actor;
        actor.globalPose.t = position;
        actor.shapes.push_back(&shape);
        actor.body = mass > 0.0f ? &body : nullptr;
        return scene->createActor(actor);
    }
    static NxShapeDesc WheelDesc(float radius, float travel)
    {
        NxShapeDesc desc;
        desc.type = NX_SHAPE_WHEEL;
        desc.radius = radius;
        desc.wheel.suspensionTravel = travel;
        desc.wheel.suspension.spring = 10000.0f;
        desc.wheel.suspension.damper = 1000.0f;
        return desc;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
    }
    WheelStream stream;
    std::unique_ptr<NxPhysicsSDK> sdk;
    NxScene* scene = nullptr;
};
} // namespace

TEST(PhysicsKitWheel, DescriptionsAreChecked)
{
    WheelWorld world;
    NxActor* body = world.Box(NxVec3(0, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), 10.0f);
    ASSERT_NE(nullptr, body);
    struct Case
    {
        const char* name;
        void (*spoil)(NxShapeDesc&);
    };
    const Case cases[] = {
        {"radius", [](NxShapeDesc& d) { d.radius = 0.0f; }},
        {"travel", [](NxShapeDesc& d) { d.wheel.suspensionTravel = -1.0f; }},
        {"spring", [](NxShapeDesc& d) { d.wheel.suspension.spring = -1.0f; }},
        {"damper", [](NxShapeDesc& d) { d.wheel.suspension.damper = NAN; }},
        {"inverse mass", [](NxShapeDesc& d) { d.wheel.inverseWheelMass = 0.0f; }},
        {"asymptote slip", [](NxShapeDesc& d) { d.wheel.lateralTireForceFunction.asymptoteSlip = 0.5f; }},
        {"extremum value", [](NxShapeDesc& d) { d.wheel.longitudalTireForceFunction.extremumValue = 0.0f; }},
        {"stiffness", [](NxShapeDesc& d) { d.wheel.longitudalTireForceFunction.stiffnessFactor = -1.0f; }},
        {"torque", [](NxShapeDesc& d) { d.wheel.motorTorque = INFINITY; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxShapeDesc desc = WheelWorld::WheelDesc(0.5f, 0.2f);
        EXPECT_TRUE(desc.isValid());
        c.spoil(desc);
        EXPECT_FALSE(desc.isValid());
        EXPECT_EQ(nullptr, body->createShape(desc));
    }
    EXPECT_EQ(1u, body->getNbShapes());

    // Refused values leave the live wheel as it was.
    NxWheelShape* wheel = body->createShape(WheelWorld::WheelDesc(0.5f, 0.2f))->isWheel();
    ASSERT_NE(nullptr, wheel);
    world.stream.errors.clear();
    wheel->setSuspensionTravel(-1.0f);
    wheel->setInverseWheelMass(0.0f);
    wheel->setSteerAngle(NAN);
    NxTireFunctionDesc flat;
    flat.asymptoteSlip = flat.extremumSlip;
    wheel->setLateralTireForceFunction(flat);
    EXPECT_EQ(4u, world.stream.errors.size());
    EXPECT_EQ(0.2f, wheel->getSuspensionTravel());
    EXPECT_EQ(1.0f, wheel->getInverseWheelMass());
    EXPECT_EQ(0.0f, wheel->getSteerAngle());
    EXPECT_EQ(2.0f, wheel->getLateralTireForceFunction().asymptoteSlip);
}

TEST(PhysicsKitWheel, AWheelAddsNoMassAndNoCollisionAndQueriesDoNotSeeIt)
{
    WheelWorld world;
    NxActor* body = world.Box(NxVec3(0, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), 10.0f);
    NxShapeDesc desc = WheelWorld::WheelDesc(1.0f, 0.2f);
    desc.localPose.t = NxVec3(3, 0, 0);
    NxShape* shape = body->createShape(desc);
    ASSERT_NE(nullptr, shape);
    ASSERT_TRUE(body->updateMassFromShapes(0.0f, 10.0f));
    // The box alone decides the centre of mass.
    EXPECT_NEAR(0.0f, body->getCMassLocalPose().t.x, 1e-6f);
    NxRay ray;
    ray.orig = NxVec3(3, 10, 0);
    ray.dir = NxVec3(0, -1, 0);
    NxRaycastHit hit;
    EXPECT_EQ(nullptr, world.scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit));
    EXPECT_FALSE(world.scene->checkOverlapSphere(NxVec3(3, 5, 0), 0.5f, NX_ALL_SHAPES));
    NxVec3 lo, hi;
    shape->getWorldBounds(lo, hi);
    EXPECT_NEAR(2.0f, lo.x, 0.05f);
    EXPECT_NEAR(4.0f, hi.x, 0.05f);
    // A box falling through where the wheel is meets nothing.
    NxActor* falling = world.Box(NxVec3(3, 8, 0), NxVec3(0.2f, 0.2f, 0.2f), 1.0f);
    body->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    world.Step(50);
    EXPECT_LT(falling->getGlobalPosition().y, 3.0f);
}

TEST(PhysicsKitWheel, TheContactIsExactAndForgottenWithTheGround)
{
    WheelWorld world;
    NxActor* ground = world.Box(NxVec3(0, -0.5f, 0), NxVec3(200, 0.5f, 200));
    NxActor* body = world.Box(NxVec3(1.37f, 0.55f, 1.5f), NxVec3(0.1f, 0.1f, 0.1f), 10.0f);
    body->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    NxWheelShape* wheel = body->createShape(WheelWorld::WheelDesc(0.4f, 0.2f))->isWheel();
    world.Step();
    NxWheelContactData contact;
    ASSERT_EQ(ground->getShapes()[0], wheel->getContact(contact));
    EXPECT_NEAR(0.0f, contact.contactPoint.y, 1e-6f);
    EXPECT_NEAR(1.0f, contact.contactNormal.y, 1e-6f);
    EXPECT_NEAR(0.15f, contact.contactPosition, 1e-5f);
    EXPECT_GT(contact.contactForce, 0.0f);
    // Releasing the ground leaves no dangling contact.
    world.scene->releaseActor(*ground);
    EXPECT_EQ(nullptr, wheel->getContact(contact));
    world.Step();
    EXPECT_EQ(nullptr, wheel->getContact(contact));
}

TEST(PhysicsKitWheel, AWheelOnADynamicBodyPushesItDown)
{
    WheelWorld world;
    // A 50 kg slab floating without gravity, a 10 kg body on one wheel standing on it.
    NxActor* slab = world.Box(NxVec3(0, 0.1f, 0), NxVec3(2, 0.1f, 2), 50.0f);
    slab->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    NxActor* body = world.Box(NxVec3(0, 0.69f, 0), NxVec3(0.1f, 0.1f, 0.1f), 10.0f);
    NxWheelShape* wheel = body->createShape(WheelWorld::WheelDesc(0.3f, 0.2f))->isWheel();
    world.Step(50);
    NxWheelContactData contact;
    ASSERT_EQ(slab->getShapes()[0], wheel->getContact(contact));
    // Both go down together at 10 x 9.81 / 60; in that fall the spring holds the body with its
    // weight less what the slab's share takes, 10 x 9.81 x 50 / 60, and is compressed by that much.
    const float expected = -10.0f * 9.81f / 60.0f;
    EXPECT_NEAR(expected, slab->getLinearVelocity().y, 0.1f);
    EXPECT_NEAR(expected, body->getLinearVelocity().y, 0.1f);
    const float force = 10.0f * 9.81f * 50.0f / 60.0f;
    EXPECT_NEAR(force, contact.contactForce, 2.0f);
    const float height = body->getGlobalPosition().y - (slab->getGlobalPosition().y + 0.1f);
    EXPECT_NEAR(0.2f - force / 10000.0f + 0.3f, height, 0.002f);
}
