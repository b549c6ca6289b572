// Trigger and collision messages after each step on the real kit: who receives which message, the
// collision record each side sees, and actor groups chosen by the messages a game object handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
class PhysicsReports : public PhysicsWorldTest
{
protected:
    // A script-like receiver on the game object that logs "<object>:<message>".
    TestScriptLike& Listen(GameObject& gameObject)
    {
        TestScriptLike& listener = Add<TestScriptLike>(gameObject);
        const std::string name = gameObject.GetName();
        listener.onMessage = [this, name](int32_t messageID) {
            const std::string message = GetMessageHandler().GetMessageName(messageID);
            if (message.rfind("OnTrigger", 0) == 0 || message.rfind("OnCollision", 0) == 0)
                log.push_back(name + ":" + message);
            if (const CollisionReportRecord* record = m_Physics->GetCollisionBeingDelivered())
            {
                seen.push_back(*record);
                watchedVelocities.push_back(watched != nullptr ? watched->GetVelocity() : Vector3f::zero);
            }
        };
        return listener;
    }
    // The game object's scripts handle collision messages (Enter/Exit: 2, Stay: 1).
    void HandleCollisions(GameObject& gameObject, uint32_t mask)
    {
        Add<TestComponentA>(gameObject).supportedMask = mask;
        gameObject.RecomputeSupportedMessages();
    }
    int Count(const std::string& entry) const { return (int)std::count(log.begin(), log.end(), entry); }

    std::vector<std::string> log;
    std::vector<CollisionReportRecord> seen;
    Rigidbody* watched = nullptr;
    std::vector<Vector3f> watchedVelocities;
};
} // namespace

TEST_F(PhysicsReports, ABodyPassingATriggerEntersStaysAndLeaves)
{
    GameObject& zone = MakeObject("Zone");
    BoxCollider& trigger = Add<BoxCollider>(zone);
    trigger.SetSize(Vector3f(2, 2, 2));
    trigger.SetIsTrigger(true);
    Listen(zone);
    GameObject& ball = MakeObject("Ball", Vector3f(0, 3, 0));
    Add<SphereCollider>(ball).SetRadius(0.25f);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(0, -10, 0));
    Listen(ball);
    Step(60);
    EXPECT_EQ(1, Count("Zone:OnTriggerEnter"));
    EXPECT_EQ(1, Count("Ball:OnTriggerEnter"));
    EXPECT_EQ(1, Count("Zone:OnTriggerExit"));
    EXPECT_EQ(1, Count("Ball:OnTriggerExit"));
    EXPECT_GE(Count("Zone:OnTriggerStay"), 5);
    EXPECT_EQ(Count("Zone:OnTriggerStay"), Count("Ball:OnTriggerStay"));
    EXPECT_EQ("Zone:OnTriggerEnter", log.front());
}

TEST_F(PhysicsReports, ChildTriggersOfABodyTellTheBodyOncePerTrigger)
{
    GameObject& wall = MakeObject("Wall", Vector3f(0, 0, 0));
    Add<BoxCollider>(wall).SetSize(Vector3f(4, 4, 4));
    Listen(wall);
    GameObject& root = MakeObject("Body", Vector3f(0, 6, 0));
    Rigidbody& body = Add<Rigidbody>(root);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(0, -10, 0));
    Listen(root);
    for (const char* name : {"Left", "Right"})
    {
        GameObject& child = MakeObject(name, Vector3f(name[0] == 'L' ? -0.5f : 0.5f, 6, 0), &root);
        SphereCollider& sphere = Add<SphereCollider>(child);
        sphere.SetRadius(0.25f);
        sphere.SetIsTrigger(true);
        Listen(child);
    }
    Step(30);
    EXPECT_EQ(1, Count("Left:OnTriggerEnter"));
    EXPECT_EQ(1, Count("Right:OnTriggerEnter"));
    EXPECT_EQ(2, Count("Body:OnTriggerEnter"));
    EXPECT_EQ(2, Count("Wall:OnTriggerEnter"));
}

TEST_F(PhysicsReports, CollisionsTellBothSidesWithThePairsRecord)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    Listen(floor);
    GameObject& box = MakeObject("Box", Vector3f(0, 1, 0));
    BoxCollider& boxCollider = Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    watched = &body;
    Listen(box);
    // Enter and exit only: no stay.
    HandleCollisions(box, 2);
    Step(40);
    EXPECT_EQ(1, Count("Box:OnCollisionEnter"));
    EXPECT_EQ(1, Count("Floor:OnCollisionEnter"));
    EXPECT_EQ(0, Count("Box:OnCollisionStay"));
    ASSERT_EQ(2u, seen.size());
    EXPECT_NE(seen[0].receiverSide, seen[1].receiverSide);
    const CollisionReportRecord& record = seen[0];
    const bool boxIsA = record.rigidbodyA == &body;
    EXPECT_EQ(&body, boxIsA ? record.rigidbodyA : record.rigidbodyB);
    EXPECT_EQ(nullptr, boxIsA ? record.rigidbodyB : record.rigidbodyA);
    EXPECT_EQ(&boxCollider, boxIsA ? record.colliderA : record.colliderB);
    EXPECT_FALSE(record.points.empty());
    // A's velocity minus B's, the floor counting as still.
    const Vector3f boxVelocity = watchedVelocities[0];
    EXPECT_EQ(boxIsA ? boxVelocity : -boxVelocity, record.relativeVelocity);
    // Lifted off, the touch ends on both sides.
    body.SetIsKinematic(true);
    body.SetPosition(Vector3f(0, 10, 0));
    Step();
    EXPECT_EQ(1, Count("Box:OnCollisionExit"));
    EXPECT_EQ(1, Count("Floor:OnCollisionExit"));
}

TEST_F(PhysicsReports, StayNeedsAScriptThatHandlesIt)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    GameObject& box = MakeObject("Box", Vector3f(0, 0.55f, 0));
    Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    Listen(box);
    Step(5);
    // No script handles collisions: the body's actor group reports nothing.
    EXPECT_EQ(0u, log.size());
    EXPECT_EQ(0, body.GetActor()->getGroup());
    HandleCollisions(box, 1);
    EXPECT_EQ(2, body.GetActor()->getGroup());
    Step(5);
    EXPECT_GE(Count("Box:OnCollisionStay"), 4);
}

// Delivering the reports forbids immediate destruction and then gives the caller back its own value:
// a step taken while an outer pass forbids it leaves it forbidden, and an allowing caller stays allowed.
TEST_F(PhysicsReports, ProcessingGivesBackTheCallersImmediateDestructionFlag)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    GameObject& box = MakeObject("Box", Vector3f(0, 0.6f, 0));
    Add<BoxCollider>(box);
    Add<Rigidbody>(box);
    TestScriptLike& listener = Listen(box);
    HandleCollisions(box, 2);
    bool forbiddenDuringDelivery = false;
    const auto logMessage = listener.onMessage;
    listener.onMessage = [&, logMessage](int32_t messageID) {
        logMessage(messageID);
        forbiddenDuringDelivery |= GetDisableImmediateDestruction();
    };
    SetDisableImmediateDestruction(true);
    for (int i = 0; i < 20 && Count("Box:OnCollisionEnter") == 0; ++i)
        Step();
    const bool afterForbiddingCaller = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(false);
    EXPECT_EQ(1, Count("Box:OnCollisionEnter"));
    EXPECT_TRUE(forbiddenDuringDelivery);
    EXPECT_TRUE(afterForbiddingCaller);
    m_Physics->SimulateZeroTime();
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

// A ball drifting down onto the floor starts touching once it is within the skin width (0.01, the
// manager's setting), not only when it is nearly in contact.
TEST_F(PhysicsReports, ContactsBeginWithinTheSkinWidth)
{
    ASSERT_FLOAT_EQ(0.01f, m_Physics->GetMinPenetrationForPenalty());
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
    GameObject& ball = MakeObject("Ball", Vector3f(0, 1.05f, 0));
    Add<SphereCollider>(ball).SetRadius(1.0f);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetUseGravity(false);
    Listen(ball);
    HandleCollisions(ball, 2);
    // Faster than the sleep velocity, so that it does not fall asleep on the way.
    body.SetVelocity(Vector3f(0, -0.2f, 0));
    float gap = NAN;
    for (int i = 0; i < 100 && Count("Ball:OnCollisionEnter") == 0; ++i)
    {
        Step();
        gap = TransformOf(ball).GetPosition().y - 1.0f;
    }
    ASSERT_EQ(1, Count("Ball:OnCollisionEnter"));
    // Each step closes 0.004: the first step within the skin reports.
    EXPECT_LE(gap, 0.01f + 1e-4f);
    EXPECT_GT(gap, 0.01f - 0.0045f);
}
