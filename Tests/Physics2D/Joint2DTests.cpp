// The 2D joints on the engine's world: the rope that goes slack but never longer, the spring whose
// period survives a change of mass, kept reference angles, the slide axis, motors, limits passed to
// Box2D in order, the setters' ranges (NaN takes the lower end), connection rules and the joints of
// a body whose scale changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Support/LogCapture.h"

namespace
{
using Joint2DTest = Physics2DWorldTest;
const float kDegToRad = 0.017453292f;

b2RevoluteJoint* Revolute(Joint2D& joint)
{
    return static_cast<b2RevoluteJoint*>(joint.GetJoint());
}
b2PrismaticJoint* Prismatic(Joint2D& joint)
{
    return static_cast<b2PrismaticJoint*>(joint.GetJoint());
}
b2DistanceJoint* Distance(Joint2D& joint)
{
    return static_cast<b2DistanceJoint*>(joint.GetJoint());
}

Quaternionf AboutZ(float radians)
{
    return EulerToQuaternion(Vector3f(0, 0, radians));
}

// Edges of the body's joint list, counted with a bound (a broken walk could loop).
int CountJointEdges(b2Body& body)
{
    int count = 0;
    for (b2JointEdge* edge = body.GetJointList(); edge != nullptr && count < 100; edge = edge->next)
        ++count;
    return count;
}
} // namespace

TEST_F(Joint2DTest, ADistanceJointGoesSlackButNeverLonger)
{
    GameObject& go = MakeObject("Weight", Vector3f(0, -0.5f, 0));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    DistanceJoint2D& rope = Add<DistanceJoint2D>(go);
    rope.SetDistance(2.0f);
    ASSERT_NE(nullptr, rope.GetJoint());
    // No connected body: the ground, the connected anchor a world point.
    EXPECT_EQ(GetPhysics2DGroundBody(), rope.GetJoint()->GetBodyB());
    EXPECT_EQ(body.GetBody(), rope.GetJoint()->GetBodyA());
    float longest = 0.0f;
    for (int n = 1; n <= 150; ++n)
    {
        Step();
        const b2Vec2 p = body.GetBody()->GetPosition();
        // Slack: the weight falls freely until the rope is taut.
        if (n <= 20)
        {
            EXPECT_NEAR(-0.5f - 9.81f * 0.02f * 0.02f * n * (n + 1) / 2.0f, p.y, 1e-4f) << n;
        }
        longest = std::max(longest, p.Length());
    }
    EXPECT_LE(longest, 2.0f + 0.01f);
    EXPECT_NEAR(2.0f, body.GetBody()->GetPosition().Length(), 0.01f);
    // Pushed towards the anchor it comes closer without resistance.
    body.SetVelocity(Vector2f(0, 3));
    Step();
    EXPECT_NEAR(3.0f - 9.81f * 0.02f, body.GetVelocity().y, 1e-3f);
    // A shorter rope pulls it in, never to more than the new length.
    rope.SetDistance(1.0f);
    Step(100);
    EXPECT_LE(body.GetBody()->GetPosition().Length(), 1.0f + 0.01f);
}

TEST_F(Joint2DTest, AOneHertzSpringKeepsItsPeriodWhenTheMassIsQuadrupled)
{
    GameObject& go = MakeObject("Bob", Vector3f(0, -1.5f, 0));
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetGravityScale(0.0f);
    SpringJoint2D& spring = Add<SpringJoint2D>(go);
    spring.SetDistance(1.0f);
    spring.SetDampingRatio(0.0f);
    spring.SetFrequency(1.0f);
    ASSERT_NE(nullptr, spring.GetJoint());
    // Released from 0.5 beyond the rest length: the time between upward passes through the rest
    // length, averaged over three swings.
    auto period = [&]() {
        TransformOf(go).SetPosition(Vector3f(0, -1.5f, 0));
        body.SetVelocity(Vector2f(0, 0));
        std::vector<double> crossings;
        double previous = body.GetBody()->GetPosition().Length() - 1.0;
        for (int n = 1; n <= 250 && crossings.size() < 4; ++n)
        {
            Step();
            const double now = body.GetBody()->GetPosition().Length() - 1.0;
            if (previous > 0.0 && now <= 0.0)
                crossings.push_back(0.02 * (n - 1 + previous / (previous - now)));
            previous = now;
        }
        return crossings.size() < 4 ? 0.0 : (crossings[3] - crossings[0]) / 3.0;
    };
    const double light = period();
    EXPECT_NEAR(1.0, light, 0.03);
    const float stiffness = Distance(spring)->GetStiffness();
    EXPECT_NEAR(4.0f * 3.14159265f * 3.14159265f, stiffness, 1e-3f);
    body.SetMass(4.0f);
    EXPECT_FLOAT_EQ(4.0f * stiffness, Distance(spring)->GetStiffness());
    // Unchanged stiffness would double the period.
    EXPECT_NEAR(light, period(), 0.005);
    // Frequency 0 is a rigid rod, not a slack one.
    spring.SetFrequency(0.0f);
    body.SetGravityScale(1.0f);
    Step(100);
    EXPECT_NEAR(1.0f, body.GetBody()->GetPosition().Length(), 0.01f);
}

TEST_F(Joint2DTest, HingesAndSlidersKeepTheirReferenceAngleAcrossRebuilds)
{
    GameObject& a = MakeObject("A");
    Rigidbody2D& bodyA = Add<Rigidbody2D>(a);
    bodyA.SetGravityScale(0.0f);
    GameObject& b = MakeObject("B");
    TransformOf(b).SetRotation(AboutZ(0.5f));
    Rigidbody2D& bodyB = Add<Rigidbody2D>(b);
    bodyB.SetGravityScale(0.0f);
    HingeJoint2D& hinge = Add<HingeJoint2D>(a);
    // Built at once to the ground, then rebuilt for the new body: that keeps the first rest angle.
    EXPECT_EQ(0.0f, Revolute(hinge)->GetReferenceAngle());
    hinge.SetConnectedBody(&bodyB);
    EXPECT_EQ(0.0f, Revolute(hinge)->GetReferenceAngle());
    // Built from scratch: the bodies' relative angle.
    hinge.SetEnabled(false);
    hinge.SetEnabled(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_NEAR(0.5f, Revolute(hinge)->GetReferenceAngle(), 1e-6f);
    // The bodies turn apart; a new anchor rebuilds the joint with the first rest angle.
    bodyB.SetAngularVelocity(90.0f);
    Step(10);
    const float turned = bodyB.GetBody()->GetAngle() - bodyA.GetBody()->GetAngle();
    ASSERT_GT(std::fabs(turned - 0.5f), 0.1f);
    hinge.SetAnchor(Vector2f(0.25f, 0));
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_NEAR(0.5f, Revolute(hinge)->GetReferenceAngle(), 1e-6f);
    EXPECT_EQ(0.25f, Revolute(hinge)->GetLocalAnchorA().x);
    // Disabled and enabled again: built from scratch, at the bodies' angle of that moment.
    hinge.SetEnabled(false);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(0, GetPhysics2DWorld()->GetJointCount());
    hinge.SetEnabled(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_NEAR(bodyB.GetBody()->GetAngle() - bodyA.GetBody()->GetAngle(), Revolute(hinge)->GetReferenceAngle(),
                1e-6f);

    // The slider, rebuilt by a new angle.
    hinge.SetEnabled(false);
    GameObject& c = MakeObject("C");
    TransformOf(c).SetRotation(AboutZ(0.25f));
    Rigidbody2D& bodyC = Add<Rigidbody2D>(c);
    bodyC.SetGravityScale(0.0f);
    SliderJoint2D& slider = Add<SliderJoint2D>(c);
    ASSERT_NE(nullptr, slider.GetJoint());
    EXPECT_NEAR(-0.25f, Prismatic(slider)->GetReferenceAngle(), 1e-6f);
    bodyC.SetAngularVelocity(-45.0f);
    Step(5);
    slider.SetAngle(90.0f);
    ASSERT_NE(nullptr, slider.GetJoint());
    EXPECT_NEAR(-0.25f, Prismatic(slider)->GetReferenceAngle(), 1e-6f);
}

TEST_F(Joint2DTest, TheSlideAxisFollowsTheAngleInWorldSpace)
{
    for (float bodyAngle : {0.0f, 0.5f, -2.0f})
        for (float degrees : {0.0f, 90.0f, 200.0f})
        {
            SCOPED_TRACE(testing::Message() << bodyAngle << " " << degrees);
            GameObject& go = MakeObject("Slide");
            TransformOf(go).SetRotation(AboutZ(bodyAngle));
            Rigidbody2D& body = Add<Rigidbody2D>(go);
            SliderJoint2D& slider = Add<SliderJoint2D>(go);
            slider.SetAngle(degrees);
            ASSERT_NE(nullptr, slider.GetJoint());
            const b2Vec2 axis = body.GetBody()->GetWorldVector(Prismatic(slider)->GetLocalAxisA());
            EXPECT_NEAR(std::sin(degrees * kDegToRad), axis.x, 1e-5f);
            EXPECT_NEAR(-std::cos(degrees * kDegToRad), axis.y, 1e-5f);
            DestroyObjectHighLevel(&go, true);
        }
}

TEST_F(Joint2DTest, MotorsDriveTheBodies)
{
    GameObject& wheel = MakeObject("Wheel");
    Rigidbody2D& wheelBody = Add<Rigidbody2D>(wheel);
    wheelBody.SetGravityScale(0.0f);
    HingeJoint2D& hinge = Add<HingeJoint2D>(wheel);
    EXPECT_FALSE(Revolute(hinge)->IsMotorEnabled());
    JointMotor2D motor;
    motor.m_MotorSpeed = 90.0f;
    motor.m_MaximumMotorForce = 10000.0f;
    hinge.SetMotor(motor);
    EXPECT_TRUE(hinge.GetUseMotor());
    EXPECT_TRUE(Revolute(hinge)->IsMotorEnabled());
    EXPECT_FLOAT_EQ(1.5707963f, Revolute(hinge)->GetMotorSpeed());
    EXPECT_FLOAT_EQ(10000.0f, Revolute(hinge)->GetMaxMotorTorque());
    Step(10);
    EXPECT_NEAR(1.5707963f, Revolute(hinge)->GetJointSpeed(), 1e-3f);
    EXPECT_NEAR(90.0f, std::fabs(wheelBody.GetAngularVelocity()), 0.1f);
    // Limits stop it: the angle stays within 0 to 45 degrees of the rest angle.
    JointAngleLimit2D limits;
    limits.m_LowerAngle = -45.0f;
    limits.m_UpperAngle = 45.0f;
    hinge.SetLimits(limits);
    Step(100);
    EXPECT_LE(std::fabs(Revolute(hinge)->GetJointAngle()), 45.0f * kDegToRad + 0.01f);
    hinge.SetUseMotor(false);
    EXPECT_FALSE(Revolute(hinge)->IsMotorEnabled());

    GameObject& cart = MakeObject("Cart", Vector3f(5, 0, 0));
    Rigidbody2D& cartBody = Add<Rigidbody2D>(cart);
    cartBody.SetGravityScale(0.0f);
    SliderJoint2D& slider = Add<SliderJoint2D>(cart);
    slider.SetAngle(90.0f);
    slider.SetMotor(motor);
    EXPECT_TRUE(Prismatic(slider)->IsMotorEnabled());
    // The hinge's degree factor on a linear speed, as stored data expect.
    EXPECT_FLOAT_EQ(1.5707963f, Prismatic(slider)->GetMotorSpeed());
    EXPECT_FLOAT_EQ(10000.0f, Prismatic(slider)->GetMaxMotorForce());
    Step(10);
    EXPECT_NEAR(1.5707963f, Prismatic(slider)->GetJointSpeed(), 1e-3f);
    EXPECT_NEAR(1.5707963f, std::fabs(cartBody.GetVelocity().x), 1e-3f);
    EXPECT_NEAR(0.0f, cartBody.GetVelocity().y, 1e-4f);
}

TEST_F(Joint2DTest, UnorderedLimitsReachBox2DInOrder)
{
    // Box2D ends the process on reversed limits; the stored values keep the order they were given.
    GameObject& go = MakeObject("Hinged");
    Add<Rigidbody2D>(go).SetGravityScale(0.0f);
    HingeJoint2D& hinge = Add<HingeJoint2D>(go);
    JointAngleLimit2D reversed;
    reversed.m_LowerAngle = 30.0f;
    reversed.m_UpperAngle = -30.0f;
    hinge.SetEnabled(false);
    hinge.SetLimits(reversed);
    EXPECT_TRUE(hinge.GetUseLimits());
    hinge.SetEnabled(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_TRUE(Revolute(hinge)->IsLimitEnabled());
    EXPECT_FLOAT_EQ(-30.0f * kDegToRad, Revolute(hinge)->GetLowerLimit());
    EXPECT_FLOAT_EQ(30.0f * kDegToRad, Revolute(hinge)->GetUpperLimit());
    // On the running hinge.
    reversed.m_LowerAngle = 60.0f;
    reversed.m_UpperAngle = 10.0f;
    hinge.SetLimits(reversed);
    EXPECT_EQ(60.0f, hinge.GetLimits().m_LowerAngle);
    EXPECT_EQ(10.0f, hinge.GetLimits().m_UpperAngle);
    EXPECT_FLOAT_EQ(10.0f * kDegToRad, Revolute(hinge)->GetLowerLimit());
    EXPECT_FLOAT_EQ(60.0f * kDegToRad, Revolute(hinge)->GetUpperLimit());
    Step(5);

    GameObject& cart = MakeObject("Cart", Vector3f(3, 0, 0));
    Add<Rigidbody2D>(cart).SetGravityScale(0.0f);
    SliderJoint2D& slider = Add<SliderJoint2D>(cart);
    JointTranslationLimits2D translation;
    translation.m_LowerTranslation = 2.0f;
    translation.m_UpperTranslation = -1.0f;
    slider.SetEnabled(false);
    slider.SetLimits(translation);
    slider.SetEnabled(true);
    ASSERT_NE(nullptr, slider.GetJoint());
    EXPECT_TRUE(Prismatic(slider)->IsLimitEnabled());
    EXPECT_EQ(-1.0f, Prismatic(slider)->GetLowerLimit());
    EXPECT_EQ(2.0f, Prismatic(slider)->GetUpperLimit());
    translation.m_LowerTranslation = 5.0f;
    translation.m_UpperTranslation = -5.0f;
    slider.SetLimits(translation);
    EXPECT_EQ(5.0f, slider.GetLimits().m_LowerTranslation);
    EXPECT_EQ(-5.0f, Prismatic(slider)->GetLowerLimit());
    EXPECT_EQ(5.0f, Prismatic(slider)->GetUpperLimit());
    Step(5);
}

TEST_F(Joint2DTest, SettersKeepTheirRangesAndNaNTakesTheLowerEnd)
{
    GameObject& go = MakeObject("Ranges");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    SpringJoint2D& spring = Add<SpringJoint2D>(go);
    DistanceJoint2D& rope = Add<DistanceJoint2D>(go);
    HingeJoint2D& hinge = Add<HingeJoint2D>(go);
    SliderJoint2D& slider = Add<SliderJoint2D>(go);
    auto motor = [](float speed, float force) {
        JointMotor2D m;
        m.m_MotorSpeed = speed;
        m.m_MaximumMotorForce = force;
        return m;
    };
    auto angles = [](float lower, float upper) {
        JointAngleLimit2D l;
        l.m_LowerAngle = lower;
        l.m_UpperAngle = upper;
        return l;
    };
    auto translations = [](float lower, float upper) {
        JointTranslationLimits2D l;
        l.m_LowerTranslation = lower;
        l.m_UpperTranslation = upper;
        return l;
    };
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<float()> get;
        float expected;
    };
    const std::vector<Case> cases = {
        {"spring distance 0", [&] { spring.SetDistance(0); }, [&] { return spring.GetDistance(); }, 0.005f},
        {"spring distance NaN", [&] { spring.SetDistance(kNaN); }, [&] { return spring.GetDistance(); }, 0.005f},
        {"spring distance 2e6", [&] { spring.SetDistance(2e6f); }, [&] { return spring.GetDistance(); }, 1e6f},
        {"damping 2", [&] { spring.SetDampingRatio(2); }, [&] { return spring.GetDampingRatio(); }, 1.0f},
        {"damping NaN", [&] { spring.SetDampingRatio(kNaN); }, [&] { return spring.GetDampingRatio(); }, 0.0f},
        {"frequency -1", [&] { spring.SetFrequency(-1); }, [&] { return spring.GetFrequency(); }, 0.0f},
        {"frequency NaN", [&] { spring.SetFrequency(kNaN); }, [&] { return spring.GetFrequency(); }, 0.0f},
        {"frequency inf", [&] { spring.SetFrequency(kInf); }, [&] { return spring.GetFrequency(); }, 1e6f},
        {"rope NaN", [&] { rope.SetDistance(kNaN); }, [&] { return rope.GetDistance(); }, 0.005f},
        {"rope -inf", [&] { rope.SetDistance(-kInf); }, [&] { return rope.GetDistance(); }, 0.005f},
        {"rope 3", [&] { rope.SetDistance(3); }, [&] { return rope.GetDistance(); }, 3.0f},
        {"hinge speed NaN", [&] { hinge.SetMotor(motor(kNaN, 5)); },
         [&] { return hinge.GetMotor().m_MotorSpeed; }, -1e6f},
        {"hinge speed 2e6", [&] { hinge.SetMotor(motor(2e6f, 5)); },
         [&] { return hinge.GetMotor().m_MotorSpeed; }, 1e6f},
        {"hinge force NaN", [&] { hinge.SetMotor(motor(0, kNaN)); },
         [&] { return hinge.GetMotor().m_MaximumMotorForce; }, 0.0f},
        {"hinge force -5", [&] { hinge.SetMotor(motor(0, -5)); },
         [&] { return hinge.GetMotor().m_MaximumMotorForce; }, 0.0f},
        {"hinge lower NaN", [&] { hinge.SetLimits(angles(kNaN, 10)); },
         [&] { return hinge.GetLimits().m_LowerAngle; }, -359.9999f},
        {"hinge upper 400", [&] { hinge.SetLimits(angles(0, 400)); },
         [&] { return hinge.GetLimits().m_UpperAngle; }, 359.9999f},
        {"slider angle 400", [&] { slider.SetAngle(400); }, [&] { return slider.GetAngle(); }, 359.9999f},
        {"slider angle -10", [&] { slider.SetAngle(-10); }, [&] { return slider.GetAngle(); }, 0.0f},
        {"slider angle NaN", [&] { slider.SetAngle(kNaN); }, [&] { return slider.GetAngle(); }, 0.0f},
        {"slider speed inf", [&] { slider.SetMotor(motor(kInf, 1)); },
         [&] { return slider.GetMotor().m_MotorSpeed; }, 1e6f},
        {"slider force NaN", [&] { slider.SetMotor(motor(1, kNaN)); },
         [&] { return slider.GetMotor().m_MaximumMotorForce; }, 0.0f},
        {"slider lower NaN", [&] { slider.SetLimits(translations(kNaN, 1)); },
         [&] { return slider.GetLimits().m_LowerTranslation; }, -1e6f},
        {"slider upper 2e6", [&] { slider.SetLimits(translations(0, 2e6f)); },
         [&] { return slider.GetLimits().m_UpperTranslation; }, 1e6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(c.expected, c.get());
        // What reached Box2D is finite and ordered; the world steps on.
        EXPECT_LE(Revolute(hinge)->GetLowerLimit(), Revolute(hinge)->GetUpperLimit());
        EXPECT_LE(Prismatic(slider)->GetLowerLimit(), Prismatic(slider)->GetUpperLimit());
        EXPECT_TRUE(std::isfinite(Revolute(hinge)->GetMotorSpeed()));
        EXPECT_TRUE(std::isfinite(Prismatic(slider)->GetMaxMotorForce()));
        EXPECT_TRUE(std::isfinite(Distance(spring)->GetStiffness()));
        Step();
        EXPECT_TRUE(std::isfinite(body.GetBody()->GetPosition().x));
        EXPECT_TRUE(std::isfinite(body.GetBody()->GetPosition().y));
    }
    // Anchors that are not finite are refused; the joint stays as it was.
    LogCapture log(LogCapture::kQuietConsole);
    const b2Joint* running = hinge.GetJoint();
    hinge.SetAnchor(Vector2f(kNaN, 0));
    hinge.SetConnectedAnchor(Vector2f(0, kInf));
    EXPECT_EQ(2, log.Count(LogType::Error));
    EXPECT_EQ(Vector2f(0, 0), hinge.GetAnchor());
    EXPECT_EQ(Vector2f(0, 0), hinge.GetConnectedAnchor());
    EXPECT_EQ(running, hinge.GetJoint());
}

TEST_F(Joint2DTest, ConnectionRules)
{
    GameObject& go = MakeObject("Self", Vector3f(1, 0, 0));
    Rigidbody2D& own = Add<Rigidbody2D>(go);
    HingeJoint2D& hinge = Add<HingeJoint2D>(go);
    // Added at run time: built at once, to the ground, the connected anchor a world point.
    ASSERT_NE(nullptr, hinge.GetJoint());
    hinge.SetConnectedAnchor(Vector2f(5, 0));
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(GetPhysics2DGroundBody(), hinge.GetJoint()->GetBodyB());
    EXPECT_EQ(b2Vec2(5, 0), hinge.GetJoint()->GetAnchorB());
    {
        LogCapture log(LogCapture::kQuietConsole);
        hinge.SetConnectedBody(&own);
        EXPECT_EQ(nullptr, hinge.GetJoint());
        ASSERT_EQ(1, log.Count(LogType::Warning));
        EXPECT_NE(std::string::npos,
                  log.Entries()[0].rawText.find("Cannot create 2D joint on 'Self' as it connects to itself.\n"));
        EXPECT_EQ(hinge.GetInstanceID(), log.Entries()[0].instanceID);
    }
    hinge.SetConnectedBody(nullptr);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(GetPhysics2DGroundBody(), hinge.GetJoint()->GetBodyB());
    // A disabled joint only stores.
    hinge.SetEnabled(false);
    hinge.SetCollideConnected(true);
    EXPECT_TRUE(hinge.GetCollideConnected());
    EXPECT_EQ(nullptr, hinge.GetJoint());
    hinge.SetEnabled(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_TRUE(hinge.GetJoint()->GetCollideConnected());
    // Destroying the connected rigidbody's body removes the joint first; the component stays and
    // connects to the ground on its next rebuild.
    GameObject& other = MakeObject("Other", Vector3f(3, 0, 0));
    Rigidbody2D& otherBody = Add<Rigidbody2D>(other);
    hinge.SetConnectedBody(&otherBody);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(otherBody.GetBody(), hinge.GetJoint()->GetBodyB());
    DestroyObjectHighLevel(&otherBody, true);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(0, GetPhysics2DWorld()->GetJointCount());
    hinge.SetCollideConnected(false);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(GetPhysics2DGroundBody(), hinge.GetJoint()->GetBodyB());
    // A connected rigidbody on an inactive game object gets no body (it would sit at the origin on
    // activation) and the joint waits for it.
    GameObject& asleep = MakeObject("Asleep", Vector3f(-3, 1, 0));
    Rigidbody2D& asleepBody = Add<Rigidbody2D>(asleep);
    asleep.SetActive(false);
    ASSERT_EQ(nullptr, asleepBody.GetBody());
    hinge.SetConnectedBody(&asleepBody);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(nullptr, asleepBody.GetBody());
    asleep.SetActive(true);
    ASSERT_NE(nullptr, asleepBody.GetBody());
    EXPECT_EQ(b2Vec2(-3, 1), asleepBody.GetBody()->GetPosition());
    hinge.SetConnectedBody(&asleepBody);
    ASSERT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(asleepBody.GetBody(), hinge.GetJoint()->GetBodyB());
    DestroyObjectHighLevel(&asleep, true);
    EXPECT_EQ(nullptr, hinge.GetJoint());
    hinge.SetConnectedBody(nullptr);
    // Deactivating the game object removes the joint; reactivating builds it again.
    go.SetActive(false);
    EXPECT_EQ(0, GetPhysics2DWorld()->GetJointCount());
    go.SetActive(true);
    EXPECT_NE(nullptr, hinge.GetJoint());
    EXPECT_EQ(1, GetPhysics2DWorld()->GetJointCount());
}

TEST_F(Joint2DTest, AScaleChangeRebuildsEveryJointOnTheBodyWithScaledAnchors)
{
    GameObject& go = MakeObject("Jointed");
    Rigidbody2D& body = Add<Rigidbody2D>(go);
    body.SetGravityScale(0.0f);
    GameObject& other = MakeObject("Other", Vector3f(3, 0, 0));
    Rigidbody2D& otherBody = Add<Rigidbody2D>(other);
    otherBody.SetGravityScale(0.0f);
    HingeJoint2D& hinge = Add<HingeJoint2D>(go);
    DistanceJoint2D& rope = Add<DistanceJoint2D>(go);
    SliderJoint2D& slider = Add<SliderJoint2D>(go);
    SpringJoint2D& spring = Add<SpringJoint2D>(go);
    for (Joint2D* joint : std::vector<Joint2D*>{&hinge, &rope, &slider, &spring})
        joint->SetAnchor(Vector2f(1, 1));
    rope.SetConnectedBody(&otherBody);
    rope.SetConnectedAnchor(Vector2f(0.5f, 0));
    slider.SetConnectedBody(&otherBody);
    ASSERT_EQ(4, GetPhysics2DWorld()->GetJointCount());
    const float hingeRest = Revolute(hinge)->GetReferenceAngle();
    // Each rebuild frees the joint edge a walk of the body's list would stand on, and puts the new
    // joint at the head of that list.
    TransformOf(go).SetLocalScale(Vector3f(2, 3, 1));
    EXPECT_EQ(4, GetPhysics2DWorld()->GetJointCount());
    EXPECT_EQ(4, CountJointEdges(*body.GetBody()));
    EXPECT_EQ(2, CountJointEdges(*otherBody.GetBody()));
    for (Joint2D* joint : std::vector<Joint2D*>{&hinge, &rope, &slider, &spring})
    {
        ASSERT_NE(nullptr, joint->GetJoint());
        EXPECT_EQ(joint, Box2DAdapter::GetJoint(joint->GetJoint()));
    }
    EXPECT_EQ(b2Vec2(2, 3), Revolute(hinge)->GetLocalAnchorA());
    EXPECT_EQ(b2Vec2(2, 3), Distance(rope)->GetLocalAnchorA());
    EXPECT_EQ(b2Vec2(2, 3), Prismatic(slider)->GetLocalAnchorA());
    EXPECT_EQ(b2Vec2(2, 3), Distance(spring)->GetLocalAnchorA());
    EXPECT_EQ(hingeRest, Revolute(hinge)->GetReferenceAngle());
    // The connected body's scale scales the connected anchors of the joints on it.
    TransformOf(other).SetLocalScale(Vector3f(4, 4, 1));
    EXPECT_EQ(4, GetPhysics2DWorld()->GetJointCount());
    EXPECT_EQ(b2Vec2(2, 0), Distance(rope)->GetLocalAnchorB());
    Step(5);
    // The body's cleanup hands every joint its own cleanup first.
    DestroyObjectHighLevel(&other, true);
    EXPECT_EQ(2, GetPhysics2DWorld()->GetJointCount());
    EXPECT_EQ(nullptr, rope.GetJoint());
    EXPECT_EQ(nullptr, slider.GetJoint());
    DestroyObjectHighLevel(&go, true);
    EXPECT_EQ(0, GetPhysics2DWorld()->GetJointCount());
}
