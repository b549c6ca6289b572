// Collision, trigger and joint-break messages received by real C# (compiled at build time) on the
// script runtime, with the physics world on the kit: what the script Collision carries for each
// side, touching reports only for bodies whose scripts ask for them, triggers on a body's children,
// immediate destruction refused while messages go out, and the Collision read after the collector
// has run in the receiver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CollisionScriptObject.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/LogCapture.h"

namespace
{
// The physics module's own classes, not the component tests' stand-ins.
const bool s_NoPhysicsStandIns = SkipComponentStandIn(ClassID_Rigidbody) && SkipComponentStandIn(ClassID_BoxCollider) &&
                                 SkipComponentStandIn(ClassID_SphereCollider) &&
                                 SkipComponentStandIn(ClassID_CapsuleCollider) &&
                                 SkipComponentStandIn(ClassID_MeshCollider) &&
                                 SkipComponentStandIn(ClassID_HingeJoint) && SkipComponentStandIn(ClassID_FixedJoint);
const bool s_PhysicsModuleAdded = AddBehaviourTestModule(&RegisterModule_Physics);

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text after key up to the next space.
std::string Field(const std::string& events, const std::string& prefix, const std::string& key)
{
    const size_t start = events.find(prefix);
    if (start == std::string::npos)
        return "";
    const size_t at = events.find(key, start);
    if (at == std::string::npos)
        return "";
    const size_t end = events.find(' ', at);
    return events.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// "(x,y,z)" as logged by the scripts.
Vector3f ParseVector(const std::string& text)
{
    Vector3f v(NAN, NAN, NAN);
    sscanf(text.c_str(), "(%f,%f,%f)", &v.x, &v.y, &v.z);
    return v;
}

void ExpectOpposite(const std::string& a, const std::string& b)
{
    const Vector3f u = ParseVector(a);
    const Vector3f w = ParseVector(b);
    EXPECT_NEAR(u.x, -w.x, 0.011f) << a << " " << b;
    EXPECT_NEAR(u.y, -w.y, 0.011f) << a << " " << b;
    EXPECT_NEAR(u.z, -w.z, 0.011f) << a << " " << b;
}

class CollisionScripts : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }

    // A wide static floor whose top lies at y = 0.5.
    GameObject& MakeFloor()
    {
        GameObject& floor = MakeObject("Floor");
        Add<BoxCollider>(floor).SetSize(Vector3f(10, 1, 10));
        return floor;
    }
    GameObject& MakeCrate(const Vector3f& position)
    {
        GameObject& crate = MakeObject("Crate", position);
        Add<BoxCollider>(crate);
        Add<Rigidbody>(crate);
        return crate;
    }
    // Steps until the events hold the text (at most limit steps); the events so far.
    std::string StepUntil(const std::string& text, int limit = 200)
    {
        std::string events;
        for (int i = 0; i < limit && events.find(text) == std::string::npos; ++i)
        {
            Step();
            events += TakeEvents() + " ";
        }
        return events;
    }
};
} // namespace

TEST_F(CollisionScripts, ACrateOnTheFloorEntersOnceAndLeavesWhenLifted)
{
    GameObject& floor = MakeFloor();
    GameObject& crate = MakeCrate(Vector3f(0, 2, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "CollisionLogger", "crate"));
    // A static collider's own game object receives the messages.
    ASSERT_NE(nullptr, AddBehaviour(floor, "CollisionLogger", "floor"));
    std::string events = StepUntil("crate.Enter");
    ASSERT_NE(std::string::npos, events.find("crate.Enter")) << events;
    EXPECT_EQ(1u, CountOf(events, "crate.Enter")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Enter")) << events;
    // Each side sees the other's collider and body, its own collider as the contact's, and the
    // normal and relative velocity turned its way.
    EXPECT_EQ("Floor", Field(events, "crate.Enter", "other="));
    EXPECT_EQ("null", Field(events, "crate.Enter", "body="));
    EXPECT_EQ("Crate", Field(events, "crate.Enter", "this="));
    EXPECT_EQ("Crate", Field(events, "floor.Enter", "other="));
    EXPECT_EQ("Crate", Field(events, "floor.Enter", "body="));
    EXPECT_EQ("Floor", Field(events, "floor.Enter", "this="));
    const Vector3f crateNormal = ParseVector(Field(events, "crate.Enter", "normal="));
    // Normals point at the receiver: up for the crate, down for the floor.
    EXPECT_NEAR(1.0f, crateNormal.y, 1e-2f) << events;
    ExpectOpposite(Field(events, "crate.Enter", "normal="), Field(events, "floor.Enter", "normal="));
    ExpectOpposite(Field(events, "crate.Enter", "v="), Field(events, "floor.Enter", "v="));

    // Resting: no script asks for touching reports, so none come.
    events.clear();
    for (int i = 0; i < 20; ++i)
    {
        Step();
        events += TakeEvents() + " ";
    }
    EXPECT_EQ(std::string::npos, events.find("Stay")) << events;
    EXPECT_EQ(std::string::npos, events.find("Enter")) << events;

    TransformOf(crate).SetPosition(Vector3f(0, 6, 0));
    events = StepUntil("crate.Exit", 5);
    EXPECT_EQ(1u, CountOf(events, "crate.Exit other=Floor")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Exit other=Crate")) << events;
}

// The sample's crate level: a unit crate falls from 1.5 above the floor. Its first touch comes in
// the step that brings it to the floor, not a step later once the solver has stopped it: the crate
// then stands no deeper than that step's fall, and the relative velocity is the approach speed of
// a free fall that long (the floor's velocity, zero, minus the crate's).
TEST_F(CollisionScripts, ACrateFallingOnTheFloorReportsItsFirstTouchWithItsApproachSpeed)
{
    MakeFloor();
    GameObject& crate = MakeCrate(Vector3f(0, 2.5f, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "LandingLogger", "crate"));
    const float dt = m_Time->GetFixedDeltaTime();
    const float g = 9.81f;
    std::string events;
    int steps = 0;
    int firstWithinSkin = 0;
    for (; steps < 100 && events.find("Landed") == std::string::npos; ++steps)
    {
        Step();
        events += TakeEvents();
        const float bottom = TransformOf(crate).GetPosition().y - 0.5f;
        if (firstWithinSkin == 0 && bottom <= 0.5f + 0.01f)
            firstWithinSkin = steps + 1;
    }
    ASSERT_NE(std::string::npos, events.find("Landed")) << events;
    // Free fall, step by step: the bottom reaches the floor's top in step 28 (0.093 below it).
    EXPECT_EQ(28, firstWithinSkin);
    EXPECT_EQ(firstWithinSkin, steps) << events;
    float y = NAN, vy = NAN, ny = NAN;
    ASSERT_EQ(3, sscanf(events.c_str() + events.find("Landed"), "Landed y=%f vy=%f ny=%f", &y, &vy, &ny)) << events;
    const float fall = g * dt * dt * steps * (steps + 1) * 0.5f;
    EXPECT_NEAR(2.5f - fall, y, 1e-3f) << events;
    EXPECT_GT(y - 0.5f, 0.5f - g * dt * dt * steps) << "deeper than one step's fall: " << events;
    EXPECT_NEAR(g * dt * steps, vy, 0.01f) << events;
    EXPECT_NEAR(1.0f, ny, 1e-3f) << events;
}

TEST_F(CollisionScripts, TouchingIsReportedEveryStepWhenAScriptHasOnCollisionStay)
{
    MakeFloor();
    GameObject& crate = MakeCrate(Vector3f(0, 1.2f, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "CollisionStayLogger", "crate"));
    const std::string events = StepUntil("crate.Enter");
    ASSERT_NE(std::string::npos, events.find("crate.Enter")) << events;
    for (int i = 1; i <= 10; ++i)
    {
        Step();
        EXPECT_EQ("crate.Stay", TakeEvents()) << "step " << i;
    }
}

TEST_F(CollisionScripts, TwoBodiesSeeEachOtherWithOppositeVelocities)
{
    GameObject& left = MakeObject("Left", Vector3f(-1, 0, 0));
    Add<SphereCollider>(left).SetRadius(0.5f);
    Rigidbody& leftBody = Add<Rigidbody>(left);
    leftBody.SetUseGravity(false);
    leftBody.SetVelocity(Vector3f(3, 0, 0));
    GameObject& right = MakeObject("Right", Vector3f(1, 0, 0));
    Add<SphereCollider>(right).SetRadius(0.5f);
    Rigidbody& rightBody = Add<Rigidbody>(right);
    rightBody.SetUseGravity(false);
    rightBody.SetVelocity(Vector3f(-1, 0, 0));
    ASSERT_NE(nullptr, AddBehaviour(left, "CollisionLogger", "left"));
    ASSERT_NE(nullptr, AddBehaviour(right, "CollisionLogger", "right"));
    const std::string events = StepUntil("left.Enter", 50);
    ASSERT_NE(std::string::npos, events.find("right.Enter")) << events;
    EXPECT_EQ("Right", Field(events, "left.Enter", "other="));
    EXPECT_EQ("Right", Field(events, "left.Enter", "body="));
    EXPECT_EQ("Left", Field(events, "right.Enter", "other="));
    EXPECT_EQ("Left", Field(events, "right.Enter", "body="));
    // The normals point at the receiver.
    EXPECT_NEAR(-1.0f, ParseVector(Field(events, "left.Enter", "normal=")).x, 1e-2f) << events;
    ExpectOpposite(Field(events, "left.Enter", "v="), Field(events, "right.Enter", "v="));
    ExpectOpposite(Field(events, "left.Enter", "normal="), Field(events, "right.Enter", "normal="));
}

TEST_F(CollisionScripts, ChildTriggersOfABodyReachTheTriggersAndTheBody)
{
    GameObject& wall = MakeObject("Wall");
    Add<BoxCollider>(wall).SetSize(Vector3f(4, 4, 4));
    ASSERT_NE(nullptr, AddBehaviour(wall, "TriggerLogger", "wall"));
    GameObject& body = MakeObject("Body", Vector3f(0, 0, 0));
    Add<Rigidbody>(body).SetUseGravity(false);
    ASSERT_NE(nullptr, AddBehaviour(body, "TriggerLogger", "body"));
    for (const char* name : {"Left Sensor", "Right Sensor"})
    {
        GameObject& sensor = MakeObject(name, Vector3f(name[0] == 'L' ? -0.5f : 0.5f, 0, 0), &body);
        SphereCollider& sphere = Add<SphereCollider>(sensor);
        sphere.SetRadius(0.25f);
        sphere.SetIsTrigger(true);
        ASSERT_NE(nullptr, AddBehaviour(sensor, "TriggerLogger", name[0] == 'L' ? "left" : "right"));
    }
    const std::string events = StepUntil("TriggerEnter", 5);
    EXPECT_EQ(1u, CountOf(events, "left.TriggerEnter:Wall")) << events;
    EXPECT_EQ(1u, CountOf(events, "right.TriggerEnter:Wall")) << events;
    EXPECT_EQ(2u, CountOf(events, "body.TriggerEnter:Wall")) << events;
    EXPECT_EQ(1u, CountOf(events, "wall.TriggerEnter:Left Sensor")) << events;
    EXPECT_EQ(1u, CountOf(events, "wall.TriggerEnter:Right Sensor")) << events;

    TransformOf(body).SetPosition(Vector3f(0, 20, 0));
    const std::string left = StepUntil("TriggerExit", 5);
    EXPECT_EQ(1u, CountOf(left, "left.TriggerExit:Wall")) << left;
    EXPECT_EQ(1u, CountOf(left, "right.TriggerExit:Wall")) << left;
    EXPECT_EQ(2u, CountOf(left, "body.TriggerExit:Wall")) << left;
    EXPECT_EQ(2u, CountOf(left, "wall.TriggerExit:")) << left;
}

TEST_F(CollisionScripts, ImmediateDestructionIsRefusedInsideAMessage)
{
    MakeFloor();
    GameObject& crate = MakeCrate(Vector3f(0, 1.2f, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "DestroyingReceiver"));
    std::string events;
    {
        LogCapture log(LogCapture::kQuietConsole);
        events = StepUntil("after Destroy");
        bool refused = false;
        for (const std::string& text : log.Texts(LogType::Error))
            refused = refused || text.find("Destroying components immediately is not permitted") != std::string::npos;
        EXPECT_TRUE(refused);
    }
    EXPECT_NE(std::string::npos, events.find("after DestroyImmediate: True")) << events;
    // The deferred destruction waits for the frame's delayed calls.
    EXPECT_NE(std::string::npos, events.find("after Destroy: True")) << events;
    EXPECT_NE(nullptr, crate.QueryComponent<BoxCollider>());
    RunFrame();
    EXPECT_EQ(nullptr, crate.QueryComponent<BoxCollider>());
}

// The managed layouts are the runtime's, not the 32-bit sizes: a ContactPoint holds two vectors and
// two references.
TEST_F(CollisionScripts, TheScriptLayoutsComeFromTheRuntime)
{
    const CollisionScriptLayout* layout = GetCollisionScriptLayout();
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ((int32_t)(2 * sizeof(Vector3f) + 2 * sizeof(void*)), layout->contactSize);
    EXPECT_EQ(40, layout->contactSize);
    EXPECT_EQ(0, layout->pointOffset);
    EXPECT_EQ(12, layout->normalOffset);
    EXPECT_EQ(24, layout->thisColliderOffset);
    EXPECT_EQ(32, layout->otherColliderOffset);
}

// A record made by hand, delivered to each side through the message path; the receiver runs the
// collector before it reads every field back. Enough contacts that the array is a large object, which
// the collector keeps outside the nursery from the start.
TEST_F(CollisionScripts, TheCollisionReadsBackAfterTheCollectorRanInTheReceiver)
{
    GameObject& a = MakeObject("A", Vector3f(-5, 0, 0));
    BoxCollider& boxA = Add<BoxCollider>(a);
    Rigidbody& bodyA = Add<Rigidbody>(a);
    bodyA.SetIsKinematic(true);
    GameObject& b = MakeObject("B", Vector3f(5, 0, 0));
    SphereCollider& sphereB = Add<SphereCollider>(b);
    ASSERT_NE(nullptr, AddBehaviour(a, "CollectingReceiver"));
    ASSERT_NE(nullptr, AddBehaviour(b, "CollectingReceiver"));

    const int kContacts = 250;
    CollisionReportRecord record;
    record.events = NX_NOTIFY_ON_START_TOUCH;
    record.rigidbodyA = &bodyA;
    record.colliderA = &boxA;
    record.colliderB = &sphereB;
    record.relativeVelocity = Vector3f(1.0f, -2.0f, 3.5f);
    for (int i = 0; i < kContacts; ++i)
    {
        ContactPointRecord contact;
        contact.colliderA = &boxA;
        // A shape the kit flagged as deleted has no collider.
        contact.colliderB = i == 1 ? nullptr : &sphereB;
        contact.point = Vector3f((float)i, 0.25f, -1.0f);
        contact.normal = Vector3f(0.0f, 0.0f, i % 2 == 0 ? 1.0f : -1.0f);
        record.points.push_back(contact);
    }
    auto expected = [&](bool sideB) {
        std::string text = sideB ? "other=A body=A object=A v=(1.00,-2.00,3.50)" : "other=B body=null object=B v=(-1.00,2.00,-3.50)";
        text += " n=" + std::to_string(kContacts);
        for (int i = 0; i < kContacts; ++i)
        {
            const std::string self = sideB ? (i == 1 ? "null" : "B") : "A";
            const std::string other = sideB ? "A" : (i == 1 ? "null" : "B");
            const bool up = (i % 2 == 0) != sideB;
            text += " [" + self + "|" + other + " p=(" + std::to_string(i) + ".00,0.25,-1.00) normal=(0.00,0.00," +
                    (up ? "1.00" : "-1.00") + ")]";
        }
        return WithoutNegativeZeros(text);
    };
    for (uint8_t side = 0; side < 2; ++side)
    {
        record.receiverSide = side;
        MessageData data;
        data.SetPointer(ParamCollision, &record);
        GameObject& receiver = side == 0 ? a : b;
        receiver.SendMessageToComponents(kOnCollisionEnter, data);
        EXPECT_EQ("Enter " + expected(side == 1), WithoutNegativeZeros(TakeEvents()));
    }
}

TEST_F(CollisionScripts, OnJointBreakReceivesTheBreakingForce)
{
    GameObject& holder = MakeObject("Holder");
    ASSERT_NE(nullptr, AddBehaviour(holder, "JointBreakReceiver"));
    MessageData data;
    data.SetFloat(12.5f);
    holder.SendMessageToComponents(kOnJointBreak, data);
    EXPECT_EQ("OnJointBreak 12.50", TakeEvents());
}

TEST_F(CollisionScripts, ABrokenHingeSendsOnJointBreakAndIsThenDestroyed)
{
    GameObject& lamp = MakeObject("Lamp", Vector3f(0, -1, 0));
    ASSERT_NE(nullptr, AddBehaviour(lamp, "JointBreakReceiver"));
    Add<Rigidbody>(lamp);
    HingeJoint& hinge = Add<HingeJoint>(lamp);
    hinge.SetAnchor(Vector3f(0, 1, 0));
    // The lamp's weight (9.81 N) is more than the joint takes.
    hinge.SetBreakForce(5.0f);
    const int32_t id = hinge.GetInstanceID();
    Step();
    const std::string events = TakeEvents();
    ASSERT_EQ(0u, events.find("OnJointBreak ")) << events;
    EXPECT_NEAR(9.81f, std::stof(events.substr(13)), 0.5f);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0u, GetDynamicsScene()->getNbJoints());
    Step();
    EXPECT_EQ("", TakeEvents());
}
