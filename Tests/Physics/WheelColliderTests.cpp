// Wheel colliders on the real kit: the wheel shape's scaled sizes, mass, steering and axle speed,
// setters that wake the body, the ground contact, a car settling on its springs, driving and
// braking, and a wheel without a rigidbody.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
class WheelColliderTest : public PhysicsWorldTest
{
protected:
    // A wheel on a game object that has its own rigidbody (no gravity: it stays put).
    WheelCollider& MakeWheelOnBody(const Vector3f& position, const Vector3f& scale = Vector3f::one,
                                   GameObject** out = nullptr)
    {
        GameObject& go = MakeObject("Wheel", position);
        TransformOf(go).SetLocalScale(scale);
        Rigidbody& body = Add<Rigidbody>(go);
        body.SetUseGravity(false);
        WheelCollider& wheel = Add<WheelCollider>(go);
        if (out != nullptr)
            *out = &go;
        return wheel;
    }
    void MakeGround()
    {
        GameObject& ground = MakeObject("Ground", Vector3f(0, -0.5f, 0));
        m_Ground = &Add<BoxCollider>(ground);
        m_Ground->SetSize(Vector3f(400, 1, 400));
    }

    struct Car
    {
        GameObject* body = nullptr;
        Rigidbody* rigidbody = nullptr;
        WheelCollider* wheels[4] = {};
    };
    // A 100 kg chassis (2 x 0.5 x 4 box) at height 0.88, near where it rests, on four wheels of
    // radius 0.4 and travel 0.2, 0.3 below its centre at (+-1, +-1.5); wheels 0 and 1 in front.
    Car MakeCar()
    {
        Car car;
        car.body = &MakeObject("Car", Vector3f(0, 0.88f, 0));
        Add<BoxCollider>(*car.body).SetSize(Vector3f(2, 0.5f, 4));
        car.rigidbody = &Add<Rigidbody>(*car.body);
        car.rigidbody->SetMass(100.0f);
        const Vector3f corners[4] = {Vector3f(-1, -0.3f, 1.5f), Vector3f(1, -0.3f, 1.5f), Vector3f(-1, -0.3f, -1.5f),
                                     Vector3f(1, -0.3f, -1.5f)};
        for (int i = 0; i < 4; ++i)
        {
            GameObject& go = MakeObject("Wheel", Vector3f(0, 0.88f, 0) + corners[i], car.body);
            WheelCollider& wheel = Add<WheelCollider>(go);
            wheel.SetRadius(0.4f);
            wheel.SetSuspensionDistance(0.2f);
            JointSpring spring;
            spring.spring = 10000.0f;
            spring.damper = 1000.0f;
            spring.targetPosition = 0.0f;
            wheel.SetSuspensionSpring(spring);
            car.wheels[i] = &wheel;
        }
        return car;
    }
    // How far the wheel's suspension is pushed in over flat ground at height 0.
    static float Compression(WheelCollider& wheel)
    {
        NxWheelShape* kit = wheel.GetKitShape()->isWheel();
        const float centre = kit->getShape().getGlobalPose().t.y - kit->getRadius();
        return kit->getSuspensionTravel() - centre;
    }

    BoxCollider* m_Ground = nullptr;
};
} // namespace

TEST_F(WheelColliderTest, ResetValuesOfAWheelAddedAtRunTime)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f::zero);
    EXPECT_EQ(Vector3f::zero, wheel.GetCenter());
    EXPECT_EQ(1.0f, wheel.GetRadius());
    EXPECT_FLOAT_EQ(0.1f, wheel.GetSuspensionDistance());
    EXPECT_EQ(1.0f, wheel.GetMass());
    EXPECT_EQ(1.0f, wheel.GetSuspensionSpring().spring);
    EXPECT_EQ(0.0f, wheel.GetSuspensionSpring().damper);
    EXPECT_EQ(0.0f, wheel.GetSuspensionSpring().targetPosition);
    for (const WheelFrictionCurve* curve : {&wheel.GetForwardFriction(), &wheel.GetSidewaysFriction()})
    {
        EXPECT_EQ(1.0f, curve->extremumSlip);
        EXPECT_EQ(20000.0f, curve->extremumValue);
        EXPECT_EQ(2.0f, curve->asymptoteSlip);
        EXPECT_EQ(10000.0f, curve->asymptoteValue);
        EXPECT_EQ(1.0f, curve->stiffnessFactor);
    }
    // The kit shape: a wheel with the fixed frictionless material, never a trigger, adding no mass.
    NxShape* shape = wheel.GetKitShape();
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(NX_SHAPE_WHEEL, shape->getType());
    ASSERT_NE(nullptr, shape->isWheel());
    EXPECT_EQ(2, shape->getMaterial());
    EXPECT_EQ(6u, shape->isWheel()->getWheelFlags());
    EXPECT_EQ(0u, shape->getFlags() & NX_TRIGGER_ENABLE);
    EXPECT_EQ(&wheel, shape->userData);
    EXPECT_EQ(1.0f, shape->getActor().getMass());
    EXPECT_EQ(20000.0f, shape->isWheel()->getLongitudalTireForceFunction().extremumValue);
    EXPECT_EQ(10000.0f, shape->isWheel()->getLateralTireForceFunction().asymptoteValue);
}

TEST_F(WheelColliderTest, AddedAtRunTimeTheWheelFitsTheMeshBounds)
{
    // A mesh of centre (0, 0.1, 0) and extent (0.3, 0.4, 0.3).
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f corners[2] = {Vector3f(-0.3f, -0.3f, -0.3f), Vector3f(0.3f, 0.5f, 0.3f)};
    ASSERT_TRUE(mesh->SetVertices(corners, 2));
    GameObject& go = MakeObject("Tyre");
    MeshFilter& filter = Add<MeshFilter>(go);
    filter.SetSharedMesh(mesh);
    Add<Rigidbody>(go).SetUseGravity(false);
    WheelCollider& wheel = Add<WheelCollider>(go);
    EXPECT_FLOAT_EQ(0.4f, wheel.GetRadius());
    EXPECT_FLOAT_EQ(0.04f, wheel.GetSuspensionDistance());
    EXPECT_NEAR(0.1f, wheel.GetCenter().y, 1e-6f);
    ASSERT_NE(nullptr, wheel.GetKitShape());
    EXPECT_FLOAT_EQ(0.4f, wheel.GetKitShape()->getRadius());
    EXPECT_FLOAT_EQ(0.04f, wheel.GetKitShape()->isWheel()->getSuspensionTravel());
    EXPECT_NEAR(0.1f, wheel.GetKitShape()->getLocalPose().t.y, 1e-6f);
    EXPECT_EQ(20000.0f, wheel.GetKitShape()->isWheel()->getLateralTireForceFunction().extremumValue);
    filter.SetSharedMesh(PPtr<Mesh>());
    DeleteObjectInternal(mesh);
}

TEST_F(WheelColliderTest, KitRadiusAndTravelFollowTheYScale)
{
    struct Case
    {
        float radius, distance;
        Vector3f scale;
        float kitRadius, kitTravel;
    };
    const Case cases[] = {
        {0.5f, 0.1f, Vector3f(1, 1, 1), 0.5f, 0.1f},
        {0.5f, 0.1f, Vector3f(1, 2, 1), 1.0f, 0.2f},
        {0.5f, 0.1f, Vector3f(4, -3, 4), 1.5f, 0.3f},
        {0.0f, -0.2f, Vector3f(1, 1, 1), 0.00001f, 0.2f},
        {0.0f, 0.0f, Vector3f(1, 1, 1), 0.00001f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.scale.y);
        WheelCollider& wheel = MakeWheelOnBody(Vector3f::zero, c.scale);
        wheel.SetRadius(c.radius);
        wheel.SetSuspensionDistance(c.distance);
        NxWheelShape* kit = wheel.GetKitShape()->isWheel();
        EXPECT_FLOAT_EQ(c.kitRadius, kit->getRadius());
        EXPECT_FLOAT_EQ(c.kitTravel, kit->getSuspensionTravel());
        EXPECT_EQ(c.radius, wheel.GetRadius());
        EXPECT_EQ(c.distance, wheel.GetSuspensionDistance());
        // A re-created shape takes the same sizes.
        wheel.SetEnabled(false);
        wheel.SetEnabled(true);
        kit = wheel.GetKitShape()->isWheel();
        EXPECT_FLOAT_EQ(c.kitRadius, kit->getRadius());
        EXPECT_FLOAT_EQ(c.kitTravel, kit->getSuspensionTravel());
    }

    // Scaling the Transform of a live wheel pushes the new sizes.
    GameObject* go = nullptr;
    WheelCollider& wheel = MakeWheelOnBody(Vector3f::zero, Vector3f::one, &go);
    TransformOf(*go).SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_FLOAT_EQ(2.0f, wheel.GetKitShape()->isWheel()->getRadius());
    EXPECT_FLOAT_EQ(0.2f, wheel.GetKitShape()->isWheel()->getSuspensionTravel());
    EXPECT_EQ(1.0f, wheel.GetRadius());
}

TEST_F(WheelColliderTest, MassSteeringAndAxleSpeed)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f::zero);
    NxWheelShape* kit = wheel.GetKitShape()->isWheel();

    wheel.SetMass(0.0f);
    EXPECT_EQ(0.00001f, wheel.GetMass());
    EXPECT_FLOAT_EQ(100000.0f, kit->getInverseWheelMass());
    wheel.SetMass(4.0f);
    EXPECT_EQ(0.25f, kit->getInverseWheelMass());

    wheel.SetSteerAngle(90.0f);
    EXPECT_EQ(1.5707964f, kit->getSteerAngle());
    EXPECT_NEAR(90.0f, wheel.GetSteerAngle(), 1e-4f);

    kit->setAxleSpeed(2.0f * 3.14159265f);
    EXPECT_FLOAT_EQ(60.0f, wheel.GetRpm());

    wheel.SetMotorTorque(12.0f);
    wheel.SetBrakeTorque(7.0f);
    EXPECT_EQ(12.0f, wheel.GetMotorTorque());
    EXPECT_EQ(7.0f, wheel.GetBrakeTorque());
    EXPECT_EQ(12.0f, kit->getMotorTorque());

    // Re-creation forgets what lives in the kit only.
    wheel.SetEnabled(false);
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());
    EXPECT_EQ(0.0f, wheel.GetSteerAngle());
    EXPECT_EQ(0.0f, wheel.GetRpm());
    // Set while there is no shape: lost.
    wheel.SetMotorTorque(5.0f);
    wheel.SetEnabled(true);
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());
    EXPECT_EQ(0.0f, wheel.GetBrakeTorque());
    EXPECT_EQ(0.0f, wheel.GetSteerAngle());
    // The stored settings come back.
    EXPECT_EQ(0.25f, wheel.GetKitShape()->isWheel()->getInverseWheelMass());
}

TEST_F(WheelColliderTest, EverySetterWakesTheBody)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f::zero);
    NxActor& actor = wheel.GetKitShape()->getActor();
    JointSpring spring;
    spring.spring = 5.0f;
    WheelFrictionCurve curve;
    curve.extremumValue = 3.0f;
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"center", [&] { wheel.SetCenter(Vector3f(0, 1, 0)); }},
        {"radius", [&] { wheel.SetRadius(0.3f); }},
        {"suspension distance", [&] { wheel.SetSuspensionDistance(0.3f); }},
        {"spring", [&] { wheel.SetSuspensionSpring(spring); }},
        {"mass", [&] { wheel.SetMass(3.0f); }},
        {"forward friction", [&] { wheel.SetForwardFriction(curve); }},
        {"sideways friction", [&] { wheel.SetSidewaysFriction(curve); }},
        {"motor torque", [&] { wheel.SetMotorTorque(1.0f); }},
        {"brake torque", [&] { wheel.SetBrakeTorque(1.0f); }},
        {"steer angle", [&] { wheel.SetSteerAngle(10.0f); }},
        // The same value again still reaches the shape and wakes the body.
        {"radius again", [&] { wheel.SetRadius(0.3f); }},
    };
    for (const auto& setter : setters)
    {
        SCOPED_TRACE(setter.first);
        actor.putToSleep();
        ASSERT_TRUE(actor.isSleeping());
        setter.second();
        EXPECT_FALSE(actor.isSleeping());
    }
    EXPECT_EQ(3.0f, wheel.GetKitShape()->isWheel()->getLateralTireForceFunction().extremumValue);
    EXPECT_EQ(5.0f, wheel.GetKitShape()->isWheel()->getSuspension().spring);
    // The centre places the shape: the wheel centre in the body's frame.
    EXPECT_NEAR(1.0f, wheel.GetKitShape()->getLocalPose().t.y, 1e-6f);
}

TEST_F(WheelColliderTest, InTheAirThereIsNoGroundHit)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f(0, 10, 0));
    MakeGround();
    Step(2);
    EXPECT_FALSE(wheel.GetIsGrounded());
    WheelHitRecord hit;
    std::memset(&hit, 0x5a, sizeof(hit));
    WheelHitRecord before = hit;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(0, std::memcmp(&before, &hit, sizeof(hit)));
    // Scene rays do not see the wheel.
    NxRay ray;
    ray.orig = NxVec3(0, 20, 0);
    ray.dir = NxVec3(0, -1, 0);
    NxRaycastHit kitHit;
    NxShape* seen = GetDynamicsScene()->raycastClosestShape(ray, NX_ALL_SHAPES, kitHit);
    EXPECT_EQ(m_Ground->GetKitShape(), seen);
}

TEST_F(WheelColliderTest, ACarSettlesOnItsSpringsAndReportsTheGround)
{
    MakeGround();
    Car car = MakeCar();
    Step(300);
    // Each wheel carries a quarter of the weight: compressed by 100 x 9.81 / (4 x 10000).
    const float expected = 100.0f * 9.81f / 40000.0f;
    for (WheelCollider* wheel : car.wheels)
    {
        EXPECT_TRUE(wheel->GetIsGrounded());
        EXPECT_NEAR(expected, Compression(*wheel), 0.1f * expected);
        WheelHitRecord hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(m_Ground, hit.collider);
        EXPECT_NEAR(0.0f, hit.point.y, 1e-4f);
        EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
        EXPECT_NEAR(1.0f, hit.forwardDir.z, 1e-4f);
        EXPECT_NEAR(1.0f, hit.sidewaysDir.x, 1e-4f);
        EXPECT_NEAR(100.0f * 9.81f / 4.0f, hit.force, 0.1f * 245.25f);
        EXPECT_NEAR(0.0f, hit.sidewaysSlip, 0.01f);
        EXPECT_NEAR(0.0f, hit.forwardSlip, 0.01f);
    }
    // The chassis floats on the wheels, level.
    const Vector3f position = TransformOf(*car.body).GetPosition();
    EXPECT_NEAR(0.4f + 0.2f - expected + 0.3f, position.y, 0.005f);
    EXPECT_NEAR(0.0f, position.x, 1e-3f);
    EXPECT_NEAR(0.0f, position.z, 1e-3f);
}

TEST_F(WheelColliderTest, MotorTorqueDrivesAndBrakeTorqueStops)
{
    MakeGround();
    Car car = MakeCar();
    // Tires with the grip of a road: about 1.2 times the load at best, 0.8 sliding (the curves give
    // the forces under a 10 kN load, in proportion under the car's 245 N per wheel).
    const WheelFrictionCurve road = {0.5f, 12000.0f, 2.0f, 8000.0f, 1.0f};
    for (WheelCollider* wheel : car.wheels)
    {
        wheel->SetForwardFriction(road);
        wheel->SetSidewaysFriction(road);
    }
    Step(100);
    // 100 N at each tire: within even the sliding grip of the front wheels, which the drive unloads.
    for (WheelCollider* wheel : car.wheels)
        wheel->SetMotorTorque(40.0f);
    Step(50);
    // 400 N forward on 100 kg for a second, a little less for spinning up the wheels.
    const Vector3f velocity = car.rigidbody->GetVelocity();
    EXPECT_GT(velocity.z, 3.3f);
    EXPECT_LT(velocity.z, 4.0f);
    EXPECT_NEAR(0.0f, velocity.x, 0.05f);
    // The axle turns with the ground speed, a little faster for the slip that drives the car.
    const float rolling = velocity.z / 0.4f / 6.2831855f * 60.0f;
    for (WheelCollider* wheel : car.wheels)
    {
        EXPECT_GT(wheel->GetRpm(), rolling);
        EXPECT_LT(wheel->GetRpm(), 1.1f * rolling);
        WheelHitRecord hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_GT(hit.forwardSlip, 0.0f);
        EXPECT_LT(hit.forwardSlip, 1.0f);
    }
    // The drive pushes the weight back onto the rear wheels.
    WheelHitRecord front, rear;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(front));
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(rear));
    EXPECT_GT(rear.force, 1.5f * front.force);

    for (WheelCollider* wheel : car.wheels)
    {
        wheel->SetMotorTorque(0.0f);
        wheel->SetBrakeTorque(1000.0f);
    }
    Step(100);
    EXPECT_NEAR(0.0f, car.rigidbody->GetVelocity().z, 0.05f);
    for (WheelCollider* wheel : car.wheels)
        EXPECT_NEAR(0.0f, wheel->GetRpm(), 0.5f);
    const float stopped = TransformOf(*car.body).GetPosition().z;
    Step(50);
    EXPECT_NEAR(stopped, TransformOf(*car.body).GetPosition().z, 0.01f);
}

// Locked wheels sliding on the reset curves (stiffness 1) take the car's speed off at about 1 g,
// however heavy the car: the tire forces follow the load the suspension carries.
TEST_F(WheelColliderTest, LockedWheelsBrakeAtAboutOneGWhateverTheCarWeighs)
{
    MakeGround();
    for (float mass : {100.0f, 400.0f})
    {
        SCOPED_TRACE(mass);
        Car car = MakeCar();
        car.rigidbody->SetMass(mass);
        Step(100);
        for (WheelCollider* wheel : car.wheels)
            wheel->SetBrakeTorque(1.0e5f);
        car.rigidbody->SetVelocity(Vector3f(0, 0, 12.0f));
        Step(5);
        const float before = car.rigidbody->GetVelocity().z;
        Step(25);
        const float after = car.rigidbody->GetVelocity().z;
        // Still sliding above the curves' asymptote slip (2 m/s): the asymptote's grip, once the load.
        ASSERT_GT(after, 2.5f);
        const float deceleration = (before - after) / (25 * m_Time->GetFixedDeltaTime());
        EXPECT_NEAR(9.81f, deceleration, 1.0f);
        for (WheelCollider* wheel : car.wheels)
            EXPECT_NEAR(0.0f, wheel->GetRpm(), 0.5f);
        DestroyObjectHighLevel(car.body, true);
    }
}

TEST_F(WheelColliderTest, WithoutARigidbodyNothingIsCreated)
{
    GameObject& go = MakeObject("Loose wheel");
    LogCapture log(LogCapture::kQuietConsole);
    WheelCollider& wheel = Add<WheelCollider>(go);
    EXPECT_EQ(nullptr, wheel.GetKitShape());
    ASSERT_GE(log.Count("WheelCollider requires an attached Rigidbody to function."), 1);
    for (const LogEntry& entry : log.Entries())
        if (entry.text == "WheelCollider requires an attached Rigidbody to function.")
        {
            EXPECT_EQ(LogType::Error, entry.Type());
            EXPECT_EQ(wheel.GetInstanceID(), entry.instanceID);
        }
    // The setters only store; what the kit would hold reads 0.
    wheel.SetRadius(2.0f);
    wheel.SetMotorTorque(3.0f);
    wheel.SetSteerAngle(10.0f);
    EXPECT_EQ(2.0f, wheel.GetRadius());
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());
    EXPECT_EQ(0.0f, wheel.GetSteerAngle());
    EXPECT_EQ(0.0f, wheel.GetRpm());
    EXPECT_FALSE(wheel.GetIsGrounded());
    WheelHitRecord hit{};
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(0u, GetDynamicsScene()->getNbActors());

    // A material from a script is refused by name; the wheel keeps no material of its own.
    wheel.SetSharedMaterial(PPtr<PhysicMaterial>());
    EXPECT_TRUE(log.Contains("Setting the Material property is not supported for Colliders of type WheelCollider."));

    // Given a rigidbody, the wheel goes onto it.
    Add<Rigidbody>(go).SetUseGravity(false);
    wheel.SetEnabled(false);
    wheel.SetEnabled(true);
    ASSERT_NE(nullptr, wheel.GetKitShape());
    EXPECT_TRUE(wheel.GetKitShape()->getActor().isDynamic());
    EXPECT_FLOAT_EQ(2.0f, wheel.GetKitShape()->getRadius());
}

TEST_F(WheelColliderTest, IllegalCurvesAreRefusedAtCreation)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f::zero);
    WheelFrictionCurve curve;
    curve.extremumSlip = 2.0f;
    curve.asymptoteSlip = 1.0f;
    {
        LogCapture log(LogCapture::kQuietConsole);
        wheel.SetForwardFriction(curve);
        // The live shape refuses it and keeps its curve.
        EXPECT_EQ(2.0f, wheel.GetKitShape()->isWheel()->getLongitudalTireForceFunction().asymptoteSlip);
        wheel.SetEnabled(false);
        wheel.SetEnabled(true);
        EXPECT_EQ(nullptr, wheel.GetKitShape());
        EXPECT_TRUE(log.Contains(
            "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."));
    }
    wheel.SetForwardFriction(WheelFrictionCurve());
    wheel.SetEnabled(false);
    wheel.SetEnabled(true);
    EXPECT_NE(nullptr, wheel.GetKitShape());
}

TEST(WheelTireCurve, RisesToTheExtremumAndSettlesAtTheAsymptote)
{
    NxTireFunctionDesc curve = WheelCollider::ToTireFunction({1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f});
    EXPECT_TRUE(curve.isValid());
    EXPECT_EQ(0.0f, curve.hermiteEval(0.0f));
    EXPECT_FLOAT_EQ(15000.0f, curve.hermiteEval(0.5f));
    EXPECT_FLOAT_EQ(20000.0f, curve.hermiteEval(1.0f));
    EXPECT_FLOAT_EQ(20000.0f, curve.hermiteEval(-1.0f));
    EXPECT_FLOAT_EQ(15000.0f, curve.hermiteEval(1.5f));
    EXPECT_FLOAT_EQ(10000.0f, curve.hermiteEval(2.0f));
    EXPECT_FLOAT_EQ(10000.0f, curve.hermiteEval(50.0f));
    // An extremum at no slip: the force jumps straight to it.
    NxTireFunctionDesc sudden = WheelCollider::ToTireFunction({0.0f, 300.0f, 1.0f, 200.0f, 1.0f});
    EXPECT_TRUE(sudden.isValid());
    EXPECT_EQ(0.0f, sudden.hermiteEval(0.0f));
    EXPECT_FLOAT_EQ(300.0f, sudden.hermiteEval(1e-6f));
    const WheelFrictionCurve invalid[] = {
        {1.0f, 20000.0f, 1.0f, 10000.0f, 1.0f},
        {1.0f, 0.0f, 2.0f, 10000.0f, 1.0f},
        {1.0f, 20000.0f, 2.0f, -1.0f, 1.0f},
        {1.0f, 20000.0f, 2.0f, 10000.0f, -1.0f},
        {NAN, 20000.0f, 2.0f, 10000.0f, 1.0f},
    };
    for (const WheelFrictionCurve& c : invalid)
        EXPECT_FALSE(WheelCollider::ToTireFunction(c).isValid());
}

TEST_F(WheelColliderTest, SteeredFrontWheelsTurnTheCarRight)
{
    MakeGround();
    Car car = MakeCar();
    Step(50);
    car.wheels[0]->SetSteerAngle(20.0f);
    car.wheels[1]->SetSteerAngle(20.0f);
    for (WheelCollider* wheel : {car.wheels[2], car.wheels[3]})
        wheel->SetMotorTorque(60.0f);
    Step(100);
    const Vector3f position = TransformOf(*car.body).GetPosition();
    const Vector3f heading = RotateVectorByQuat(TransformOf(*car.body).GetRotation(), Vector3f(0, 0, 1));
    EXPECT_GT(position.z, 1.0f);
    EXPECT_GT(position.x, 0.1f);
    EXPECT_GT(heading.x, 0.1f);
    // Still on its wheels.
    EXPECT_GT(RotateVectorByQuat(TransformOf(*car.body).GetRotation(), Vector3f(0, 1, 0)).y, 0.95f);
    WheelHitRecord hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    // The steered wheel's forward direction is turned by the steer angle from the body's.
    EXPECT_NEAR(std::cos(20.0f * 3.14159265f / 180.0f), Dot(hit.forwardDir, heading), 0.02f);
}

TEST_F(WheelColliderTest, AWheelMovedUnderAnotherBodyGoesOntoIt)
{
    GameObject& first = MakeObject("First");
    Add<Rigidbody>(first).SetUseGravity(false);
    GameObject& second = MakeObject("Second", Vector3f(5, 0, 0));
    Rigidbody& secondBody = Add<Rigidbody>(second);
    secondBody.SetUseGravity(false);
    GameObject& go = MakeObject("Wheel", Vector3f(0, -1, 0), &first);
    WheelCollider& wheel = Add<WheelCollider>(go);
    ASSERT_NE(nullptr, wheel.GetKitShape());
    EXPECT_EQ(first.QueryComponent<Rigidbody>(), wheel.GetAttachedRigidbody());
    TransformOf(go).SetParent(&TransformOf(second));
    ASSERT_NE(nullptr, wheel.GetKitShape());
    EXPECT_EQ(&secondBody, wheel.GetAttachedRigidbody());
    EXPECT_EQ(1u, secondBody.GetActor()->getNbShapes());
    EXPECT_EQ(0u, first.QueryComponent<Rigidbody>()->GetActor()->getNbShapes());
    // Its pose is now relative to the second body.
    EXPECT_NEAR(-5.0f, wheel.GetKitShape()->getLocalPose().t.x, 1e-5f);
}
