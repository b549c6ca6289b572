// Joints built and measured by real C#: the scripts make the game objects, add the rigidbodies and
// joints and set anchors, axes, connected bodies and break forces through the script calls; their
// FixedUpdate measures each step (run before the physics step, as the player loop orders them). A
// hinge pendulum's period, a fixed pair's relative pose after a blow, and a break that sends
// "OnJointBreak" and leaves the script a destroyed joint; configurable joints' soft and distance
// limits, slerp drive and projection set from script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BehaviourUpdateList.h"

namespace
{
// The number after "key=" in a script's report; NaN when it is missing.
float Number(const std::string& report, const std::string& key)
{
    const std::string field = key + "=";
    size_t at = report.compare(0, field.size(), field) == 0 ? 0 : report.find(" " + field);
    if (at == std::string::npos)
        return NAN;
    at += report[at] == ' ' ? 1 : 0;
    return std::strtof(report.c_str() + at + field.size(), nullptr);
}

class JointScripts : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }
    void TearDown() override
    {
        CallStatic("JointScene", "Clear");
        PhysicsWorldTest::TearDown();
    }
    // The scripts' FixedUpdate, then the physics step.
    void FixedStep(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            GetFixedBehaviourManager()->Tick();
            Step();
        }
    }
};
} // namespace

TEST_F(JointScripts, AHingePendulumOfLengthOneSwingsWithItsPeriod)
{
    EXPECT_EQ("anchor=(0.00,1.00,0.00) axis=(0.00,0.00,1.00) world=True", ManagedText(CallStatic("JointProbe", "MakePendulum")));
    const float dt = m_Time->GetFixedDeltaTime();
    FixedStep((int)std::lround(10.0f / dt) + 1);
    const std::string report = ManagedText(CallStatic("JointProbe", "PendulumReport"));
    RecordProperty("report", report);
    // T = 2 pi sqrt(L / g) for small swings.
    const float expected = 2.0f * 3.1415927f * std::sqrt(1.0f / 9.81f);
    EXPECT_NEAR(2.006f, expected, 5e-4f);
    EXPECT_GE(Number(report, "crossings"), 4.0f) << report;
    EXPECT_NEAR(expected, Number(report, "period"), expected * 0.05f) << report;
    // A small swing, on its circle, and the hinge's angle is the bob's.
    EXPECT_GT(Number(report, "amplitude"), 5.0f) << report;
    EXPECT_LT(Number(report, "amplitude"), 15.0f) << report;
    const size_t range = report.find("radius=");
    ASSERT_NE(std::string::npos, range) << report;
    EXPECT_NEAR(1.0f, std::strtof(report.c_str() + range + 7, nullptr), 0.02f) << report;
    EXPECT_NEAR(1.0f, std::strtof(report.c_str() + report.find("..", range) + 2, nullptr), 0.02f) << report;
    EXPECT_LT(Number(report, "mismatch"), 0.5f) << report;
}

TEST_F(JointScripts, AFixedJointKeepsTheRelativePoseAfterABlow)
{
    EXPECT_EQ("connected=A offset=(1.00,0.00,0.50)", ManagedText(CallStatic("JointProbe", "MakeFixedPair")));
    FixedStep(50);
    const std::string report = ManagedText(CallStatic("JointProbe", "FixedPairReport"));
    RecordProperty("report", report);
    // The pair flew and turned, together.
    EXPECT_GT(Number(report, "moved"), 0.5f) << report;
    EXPECT_GT(Number(report, "turned"), 10.0f) << report;
    EXPECT_LT(Number(report, "offset"), 0.02f) << report;
    EXPECT_LT(Number(report, "twist"), 1.0f) << report;
    EXPECT_NE(std::string::npos, report.find("joint=True")) << report;
}

TEST_F(JointScripts, ABreakForceSendsOnJointBreakThenTheJointIsDestroyed)
{
    MonoObject* idObject = CallStatic("JointProbe", "MakeLamp");
    ASSERT_NE(nullptr, idObject);
    const int32_t id = *static_cast<int32_t*>(mono_object_unbox(idObject));
    // Under the limit the lamp hangs on.
    FixedStep(5);
    EXPECT_EQ("", TakeEvents());
    ASSERT_NE(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(1u, GetDynamicsScene()->getNbJoints());

    EXPECT_EQ("5.00", ManagedText(CallStatic("JointProbe", "WeakenLamp")));
    FixedStep();
    const std::string events = TakeEvents();
    ASSERT_EQ(0u, events.find("OnJointBreak ")) << events;
    // The force the joint held, the lamp's weight; the component is still there for the message.
    EXPECT_NEAR(9.81f, std::strtof(events.c_str() + 13, nullptr), 0.5f) << events;
    EXPECT_NE(std::string::npos, events.find("present=True")) << events;
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0u, GetDynamicsScene()->getNbJoints());

    // The next step's script holds a destroyed joint.
    FixedStep();
    EXPECT_EQ("Next hinge=null component=null breakForce=NullReferenceException", TakeEvents());
    // The lamp falls free from then on: four steps of gravity, the joint's last step held it.
    FixedStep(3);
    EXPECT_EQ("", TakeEvents());
    const std::string fall = ManagedText(CallStatic("JointProbe", "LampFall"));
    RecordProperty("break", events);
    RecordProperty("fall", fall);
    const float dt = m_Time->GetFixedDeltaTime();
    EXPECT_NEAR(-9.81f * 4 * dt, Number(fall, "vy"), 0.02f) << fall;
    EXPECT_NEAR(-1.0f - 9.81f * (1 + 2 + 3 + 4) * dt * dt, Number(fall, "y"), 0.01f) << fall;
}

namespace
{
class ConfigurableScripts : public JointScripts
{
protected:
    std::string Pose() { return ManagedText(CallStatic("ConfigurableProbe", "Pose")); }
};
} // namespace

// A soft linear limit set from script lets the body through and springs it back with its stiffness:
// limit 0 and spring 100 on 1 kg, pushed at 1, go out v / 10 = 0.1 and come back after pi / 10 s.
TEST_F(ConfigurableScripts, ASoftLinearLimitSpringsBackWithTheSpringsStiffness)
{
    EXPECT_EQ("spring=100", ManagedText(CallStatic("ConfigurableProbe", "MakeSoftLimit")));
    float farthest = 0.0f;
    int back = 0;
    for (int i = 1; i <= 40 && back == 0; ++i)
    {
        FixedStep();
        const float x = Number(Pose(), "x");
        farthest = std::max(farthest, x);
        if (x <= 0.0f)
            back = i;
    }
    EXPECT_NEAR(0.1f, farthest, 0.01f);
    EXPECT_GE(back, 15);
    EXPECT_LE(back, 18);
}

// Three limited linear motions keep the body within the limit's distance of the anchor.
TEST_F(ConfigurableScripts, TheLinearLimitIsADistanceFromTheAnchor)
{
    EXPECT_EQ("limit=0.5", ManagedText(CallStatic("ConfigurableProbe", "MakeSphereLimit")));
    float farthest = 0.0f;
    for (int i = 0; i < 50; ++i)
    {
        FixedStep();
        const std::string pose = Pose();
        const float x = Number(pose, "x"), y = Number(pose, "y"), z = Number(pose, "z");
        farthest = std::max(farthest, std::sqrt(x * x + y * y + z * z));
    }
    EXPECT_GT(farthest, 0.45f);
    EXPECT_LT(farthest, 0.52f);
}

// The slerp drive turns the body about the target's own axis all the way and ends on it (the joint
// holds the world's frame relative to the body's, so the body ends at the inverse turn).
TEST_F(ConfigurableScripts, TheSlerpDriveTurnsAboutTheTargetsAxis)
{
    EXPECT_EQ("mode=Slerp", ManagedText(CallStatic("ConfigurableProbe", "MakeSlerp")));
    float worst = 1.0f;
    std::string pose;
    for (int i = 0; i < 200; ++i)
    {
        FixedStep();
        pose = Pose();
        if (Number(pose, "angle") > 5.0f)
            worst = std::min(worst, std::fabs(Number(pose, "ax") + Number(pose, "ay") + Number(pose, "az")) / std::sqrt(3.0f));
    }
    EXPECT_GT(worst, 0.999f) << pose;
    EXPECT_NEAR(2.0f * 180.0f / 3.1415927f, Number(pose, "angle"), 1.0f) << pose;
}

// Projection set from script brings a body pushed far off its joint back within the projection
// distance and angle in one step.
TEST_F(ConfigurableScripts, ProjectionKeepsTheBodyWithinTheProjectionDistanceAndAngle)
{
    EXPECT_EQ("mode=PositionAndRotation distance=0.05", ManagedText(CallStatic("ConfigurableProbe", "MakeProjected")));
    FixedStep();
    CallStatic("ConfigurableProbe", "Displace");
    Step();
    const std::string pose = Pose();
    const float x = Number(pose, "x"), y = Number(pose, "y"), z = Number(pose, "z");
    EXPECT_LE(std::sqrt(x * x + y * y + z * z), 0.05f + 1e-3f) << pose;
    EXPECT_LE(Number(pose, "angle"), 5.0f + 0.05f) << pose;
}
