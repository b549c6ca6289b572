// 2D collision and trigger messages received by real C# (compiled at build time) on the script
// runtime, with the 2D world on Box2D: enter once, stay every step, exit once; what the Collision2D
// carries for each side; no exit after a touching collider is disabled or deactivated; an object
// deactivated while the dispatch goes on; immediate destruction refused; the managed layouts as the
// runtime has them, and the Collision2D read after the collector has run in the receiver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collision2DScriptObject.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Support/LogCapture.h"

namespace
{
// The 2D physics module's own classes, not the component tests' stand-ins.
const bool s_NoPhysics2DStandIns = SkipComponentStandIn(ClassID_Rigidbody2D) &&
                                   SkipComponentStandIn(ClassID_BoxCollider2D) &&
                                   SkipComponentStandIn(ClassID_CircleCollider2D);
const bool s_Physics2DModuleAdded = AddBehaviourTestModule(&RegisterModule_Physics2D);

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text after key up to the next space, in the first event that starts with prefix.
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

// "(x,y)" as logged by the scripts.
Vector2f ParseVector(const std::string& text)
{
    Vector2f v(NAN, NAN);
    sscanf(text.c_str(), "(%f,%f)", &v.x, &v.y);
    return v;
}

class Collision2DScripts : public Physics2DWorldTest
{
protected:
    void SetUp() override
    {
        Physics2DWorldTest::SetUp();
        TakeEvents();
    }

    // A wide static floor whose top lies at y = 0.5.
    GameObject& MakeFloor(const char* name = "Floor")
    {
        GameObject& floor = MakeObject(name);
        Add<BoxCollider2D>(floor).SetSize(Vector2f(10, 1));
        return floor;
    }
    GameObject& MakeCrate(const char* name, const Vector3f& position)
    {
        GameObject& crate = MakeObject(name, position);
        Add<BoxCollider2D>(crate).SetSize(Vector2f(1, 1));
        Add<Rigidbody2D>(crate);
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
    std::string StepEvents(int steps)
    {
        std::string events;
        for (int i = 0; i < steps; ++i)
        {
            Step();
            events += TakeEvents() + " ";
        }
        return events;
    }
};
} // namespace

TEST_F(Collision2DScripts, ACrateOnTheFloorEntersOnceStaysEveryStepAndExitsOnce)
{
    GameObject& floor = MakeFloor();
    GameObject& crate = MakeCrate("Crate", Vector3f(0, 2, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "Collision2DLogger", "crate"));
    ASSERT_NE(nullptr, AddBehaviour(floor, "Collision2DLogger", "floor"));
    std::string events = StepUntil("crate.Enter");
    ASSERT_NE(std::string::npos, events.find("crate.Enter")) << events;
    EXPECT_EQ(1u, CountOf(events, "crate.Enter")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Enter")) << events;
    EXPECT_EQ(0u, CountOf(events, "Stay")) << events;
    // Each side sees what it hit in collider, body and the contacts' collider; the normal points from
    // the object hit towards the receiver.
    EXPECT_EQ("Floor", Field(events, "crate.Enter", "other="));
    EXPECT_EQ("null", Field(events, "crate.Enter", "body="));
    EXPECT_EQ("2", Field(events, "crate.Enter", "n="));
    EXPECT_EQ("Floor", Field(events, "crate.Enter", "this="));
    EXPECT_EQ("Crate", Field(events, "crate.Enter", "that="));
    EXPECT_EQ("Crate", Field(events, "floor.Enter", "other="));
    EXPECT_EQ("Crate", Field(events, "floor.Enter", "body="));
    EXPECT_EQ("Crate", Field(events, "floor.Enter", "this="));
    EXPECT_EQ("Floor", Field(events, "floor.Enter", "that="));
    EXPECT_EQ("(0.00,1.00)", WithoutNegativeZeros(Field(events, "crate.Enter", "normal=")));
    EXPECT_EQ("(0.00,-1.00)", WithoutNegativeZeros(Field(events, "floor.Enter", "normal=")));
    EXPECT_NEAR(0.5f, ParseVector(Field(events, "crate.Enter", "p=")).y, 0.02f);
    EXPECT_EQ(Field(events, "crate.Enter", "p="), Field(events, "floor.Enter", "p="));
    // The receiver's point velocity minus the other's: the crate moves down onto the floor.
    const Vector2f crateVelocity = ParseVector(Field(events, "crate.Enter", "v="));
    const Vector2f floorVelocity = ParseVector(Field(events, "floor.Enter", "v="));
    EXPECT_LT(crateVelocity.y, -0.1f) << events;
    EXPECT_NEAR(-crateVelocity.y, floorVelocity.y, 0.011f) << events;

    // Resting: one stay per step for each side, with the geometry of the first step.
    for (int i = 1; i <= 10; ++i)
    {
        Step();
        const std::string step = TakeEvents();
        EXPECT_EQ(1u, CountOf(step, "crate.Stay n=2 normal=(0.00,1.00)")) << "step " << i << ": " << step;
        EXPECT_EQ(1u, CountOf(WithoutNegativeZeros(step), "floor.Stay n=2 normal=(0.00,-1.00)"))
            << "step " << i << ": " << step;
        EXPECT_EQ(std::string::npos, step.find("Enter")) << step;
    }

    TransformOf(crate).SetPosition(Vector3f(0, 6, 0));
    events = StepEvents(5);
    EXPECT_EQ(1u, CountOf(events, "crate.Exit other=Floor")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Exit other=Crate")) << events;
    EXPECT_EQ(0u, CountOf(events, "Stay")) << events;
}

// The floor is one polygon cut into several convex pieces; the crate over its notch touches two of
// them: still one enter, one stay per step and one exit.
TEST_F(Collision2DScripts, ACrateOnTwoPiecesOfOnePolygonIsOnePair)
{
    GameObject& floor = MakeObject("Floor");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(floor);
    const Vector2f outline[] = {Vector2f(-5, -1),  Vector2f(5, -1),      Vector2f(5, 0.5f), Vector2f(0.2f, 0.5f),
                                Vector2f(0, 0.3f), Vector2f(-0.2f, 0.5f), Vector2f(-5, 0.5f)};
    polygon.SetPoints(outline, sizeof(outline) / sizeof(outline[0]));
    ASSERT_GE(polygon.GetShapeCount(), 2);
    GameObject& crate = MakeCrate("Crate", Vector3f(0, 1.2f, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "Collision2DLogger", "crate"));
    ASSERT_NE(nullptr, AddBehaviour(floor, "Collision2DLogger", "floor"));
    std::string events = StepUntil("crate.Enter");
    events += StepEvents(10);
    EXPECT_EQ(1u, CountOf(events, "crate.Enter other=Floor")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Enter other=Crate")) << events;
    EXPECT_EQ(10u, CountOf(events, "crate.Stay")) << events;
    EXPECT_EQ(10u, CountOf(events, "floor.Stay")) << events;
    TransformOf(crate).SetPosition(Vector3f(0, 6, 0));
    events = StepEvents(3);
    EXPECT_EQ(1u, CountOf(events, "crate.Exit other=Floor")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Exit other=Crate")) << events;
    EXPECT_EQ(std::string::npos, events.find("Enter")) << events;
}

TEST_F(Collision2DScripts, ATriggerTellsBothSidesOfTheOtherCollider)
{
    GameObject& floor = MakeFloor();
    floor.QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
    GameObject& ball = MakeObject("Ball", Vector3f(0, 1.5f, 0));
    Add<CircleCollider2D>(ball).SetRadius(0.5f);
    Add<Rigidbody2D>(ball);
    ASSERT_NE(nullptr, AddBehaviour(floor, "Trigger2DLogger", "floor"));
    ASSERT_NE(nullptr, AddBehaviour(ball, "Trigger2DLogger", "ball"));
    std::string events = StepUntil("ball.TriggerExit", 300);
    EXPECT_EQ(1u, CountOf(events, "floor.TriggerEnter:Ball")) << events;
    EXPECT_EQ(1u, CountOf(events, "ball.TriggerEnter:Floor")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.TriggerExit:Ball")) << events;
    EXPECT_EQ(1u, CountOf(events, "ball.TriggerExit:Floor")) << events;
    EXPECT_GT(CountOf(events, "ball.TriggerStay:Floor"), 2u) << events;
    EXPECT_EQ(CountOf(events, "ball.TriggerStay:Floor"), CountOf(events, "floor.TriggerStay:Ball")) << events;
    // Enter before the stays, exit after them.
    EXPECT_LT(events.find("ball.TriggerEnter"), events.find("ball.TriggerStay")) << events;
    EXPECT_LT(events.rfind("ball.TriggerStay"), events.find("ball.TriggerExit")) << events;
}

TEST_F(Collision2DScripts, DisablingOrDeactivatingATouchingColliderSendsNoExit)
{
    for (int deactivate = 0; deactivate < 2; ++deactivate)
    {
        SCOPED_TRACE(deactivate ? "deactivate" : "disable");
        GameObject& floor = MakeFloor();
        GameObject& crate = MakeCrate("Crate", Vector3f(0, 1.2f, 0));
        ASSERT_NE(nullptr, AddBehaviour(crate, "Collision2DLogger", "crate"));
        ASSERT_NE(nullptr, AddBehaviour(floor, "Collision2DLogger", "floor"));
        std::string events = StepUntil("crate.Enter");
        ASSERT_NE(std::string::npos, events.find("floor.Enter")) << events;
        if (deactivate)
            floor.SetActive(false);
        else
            floor.QueryComponent<BoxCollider2D>()->SetEnabled(false);
        // The crate falls away from where the floor was.
        events = StepEvents(20);
        EXPECT_EQ(std::string::npos, events.find("Exit")) << events;
        EXPECT_EQ(std::string::npos, events.find("Stay")) << events;
        // Below where it rested (y = 1) on the floor top.
        EXPECT_LT(TransformOf(crate).GetPosition().y, 0.5f);
        DestroyGameObject(&crate);
        DestroyGameObject(&floor);
    }
}

// Two crates land in the same step; one deactivates its own game object in its first message while
// the dispatch goes on: the floor still hears of both, nobody hears an exit of the deactivated one,
// and the other pair carries on.
TEST_F(Collision2DScripts, DeactivatingAnObjectInsideOnCollisionEnter2DLetsTheDispatchGoOn)
{
    GameObject& floor = MakeFloor();
    GameObject& leaving = MakeCrate("Leaving", Vector3f(-2, 1.2f, 0));
    GameObject& staying = MakeCrate("Staying", Vector3f(2, 1.2f, 0));
    ASSERT_NE(nullptr, AddBehaviour(floor, "Collision2DLogger", "floor"));
    ASSERT_NE(nullptr, AddBehaviour(leaving, "Deactivating2DReceiver", "leaving"));
    ASSERT_NE(nullptr, AddBehaviour(staying, "Collision2DLogger", "staying"));
    SetStaticString("Deactivating2DReceiver", "target", "");
    std::string events = StepUntil("leaving.Enter");
    ASSERT_NE(std::string::npos, events.find("leaving.Enter other=Floor")) << events;
    EXPECT_FALSE(leaving.IsActive());
    EXPECT_EQ(1u, CountOf(events, "floor.Enter other=Leaving")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Enter other=Staying")) << events;
    EXPECT_EQ(1u, CountOf(events, "staying.Enter other=Floor")) << events;

    events = StepEvents(10);
    EXPECT_EQ(std::string::npos, events.find("Leaving")) << events;
    EXPECT_EQ(std::string::npos, events.find("leaving.")) << events;
    EXPECT_EQ(std::string::npos, events.find("Exit")) << events;
    EXPECT_EQ(10u, CountOf(events, "staying.Stay")) << events;
    EXPECT_EQ(10u, CountOf(events, "floor.Stay")) << events;

    // Back again: it lands anew.
    leaving.SetActive(true);
    TransformOf(leaving).SetPosition(Vector3f(-2, 1.2f, 0));
    events = StepUntil("leaving.Enter");
    EXPECT_EQ(1u, CountOf(events, "floor.Enter other=Leaving")) << events;
}

// The receiver deactivates the floor (the other side) in its message.
TEST_F(Collision2DScripts, DeactivatingTheOtherSideInsideItsMessageSendsItNoExit)
{
    GameObject& floor = MakeFloor("Ground");
    GameObject& crate = MakeCrate("Crate", Vector3f(0, 1.2f, 0));
    ASSERT_NE(nullptr, AddBehaviour(floor, "Collision2DLogger", "ground"));
    ASSERT_NE(nullptr, AddBehaviour(crate, "Deactivating2DReceiver", "crate"));
    SetStaticString("Deactivating2DReceiver", "target", "Ground");
    std::string events = StepUntil("crate.Enter");
    ASSERT_NE(std::string::npos, events.find("crate.Enter other=Ground")) << events;
    EXPECT_FALSE(floor.IsActive());
    events = StepEvents(20);
    EXPECT_EQ(std::string::npos, events.find("Exit")) << events;
    EXPECT_EQ(std::string::npos, events.find("Stay")) << events;
    SetStaticString("Deactivating2DReceiver", "target", "");
}

TEST_F(Collision2DScripts, ImmediateDestructionIsRefusedInsideAMessage)
{
    MakeFloor();
    GameObject& crate = MakeCrate("Crate", Vector3f(0, 1.2f, 0));
    ASSERT_NE(nullptr, AddBehaviour(crate, "Destroying2DReceiver"));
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
    EXPECT_NE(std::string::npos, events.find("after Destroy: True")) << events;
    EXPECT_NE(nullptr, crate.QueryComponent<BoxCollider2D>());
    RunFrame();
    EXPECT_EQ(nullptr, crate.QueryComponent<BoxCollider2D>());
}

// The managed layouts are the runtime's, not the 32-bit sizes: a ContactPoint2D holds two vectors
// and two references, 32 bytes in a 64-bit process.
TEST_F(Collision2DScripts, TheScriptLayoutsComeFromTheRuntime)
{
    const Collision2DScriptLayout* layout = GetCollision2DScriptLayout();
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ((int32_t)(2 * sizeof(Vector2f) + 2 * sizeof(void*)), layout->contactSize);
    EXPECT_EQ(32, layout->contactSize);
    EXPECT_EQ(0, layout->pointOffset);
    EXPECT_EQ(8, layout->normalOffset);
    EXPECT_EQ(16, layout->colliderOffset);
    EXPECT_EQ(24, layout->otherColliderOffset);
}

// A record made by hand, delivered to each side through the message path; the receiver runs the
// collector before it reads every field back.
TEST_F(Collision2DScripts, TheCollisionReadsBackAfterTheCollectorRanInTheReceiver)
{
    GameObject& a = MakeObject("A", Vector3f(-5, 0, 0));
    BoxCollider2D& boxA = Add<BoxCollider2D>(a);
    Rigidbody2D& bodyA = Add<Rigidbody2D>(a);
    GameObject& b = MakeObject("B", Vector3f(5, 0, 0));
    CircleCollider2D& circleB = Add<CircleCollider2D>(b);
    ASSERT_NE(nullptr, AddBehaviour(a, "Collecting2DReceiver"));
    ASSERT_NE(nullptr, AddBehaviour(b, "Collecting2DReceiver"));

    Collision2DRecord record;
    record.rigidbodyA = &bodyA;
    record.colliderA = &boxA;
    record.colliderB = &circleB;
    record.pointCount = 2;
    record.contactCount = 1;
    record.normal = Vector2f(0.0f, 1.0f);
    record.points[0] = Vector2f(1.0f, 0.25f);
    record.points[1] = Vector2f(2.0f, -0.5f);
    record.relativeVelocity = Vector2f(1.0f, -2.0f);
    record.state = kCollision2DEntered;
    // To A (flip): it hit B, which has no body; the normal and velocity turn its way.
    record.flip = true;
    MessageData toA;
    toA.SetPointer(ParamCollision2D, &record);
    a.SendMessageToComponents(kOnCollisionEnter2D, toA);
    EXPECT_EQ("Enter other=B body=null object=B v=(-1.00,2.00) n=2 [B|A p=(1.00,0.25) normal=(0.00,-1.00)] "
              "[B|A p=(2.00,-0.50) normal=(0.00,-1.00)]",
              WithoutNegativeZeros(TakeEvents()));
    record.flip = false;
    MessageData toB;
    toB.SetPointer(ParamCollision2D, &record);
    b.SendMessageToComponents(kOnCollisionEnter2D, toB);
    EXPECT_EQ("Enter other=A body=A object=A v=(1.00,-2.00) n=2 [A|B p=(1.00,0.25) normal=(0.00,1.00)] "
              "[A|B p=(2.00,-0.50) normal=(0.00,1.00)]",
              WithoutNegativeZeros(TakeEvents()));
}
