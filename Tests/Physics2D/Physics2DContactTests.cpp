// The contact records of the 2D world's listener, driven through the 2D fixed-step hook: one record
// per collider pair however many fixture contacts it has, the geometry of the step in which a pair
// began touching, the states the dispatch moves records through, removal without exit, triggers, and
// the hash that orders the table.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
class Physics2DContacts : public Physics2DWorldTest
{
protected:
    const Physics2DContactListener::ContactMap& Map() { return GetPhysics2DContactListener().GetContactMap(); }

    // The record of the pair, or null.
    const Collision2DRecord* RecordOf(Collider2D& a, Collider2D& b)
    {
        auto found = Map().find(MakeColliderPair2D(&a, &b));
        return found != Map().end() ? &found->second : nullptr;
    }

    // A static floor 10 wide whose top lies at y = 0.5.
    BoxCollider2D& MakeFloor()
    {
        BoxCollider2D& floor = Add<BoxCollider2D>(MakeObject("Floor"));
        floor.SetSize(Vector2f(10, 1));
        return floor;
    }
    BoxCollider2D& MakeCrate(const Vector3f& position)
    {
        GameObject& crate = MakeObject("Crate", position);
        BoxCollider2D& box = Add<BoxCollider2D>(crate);
        box.SetSize(Vector2f(1, 1));
        Add<Rigidbody2D>(crate);
        return box;
    }
    // Steps until the pair has a record (at most limit steps); the number of steps taken.
    int StepUntilTouching(Collider2D& a, Collider2D& b, int limit = 200)
    {
        for (int i = 1; i <= limit; ++i)
        {
            Step();
            if (RecordOf(a, b) != nullptr)
                return i;
        }
        return -1;
    }
};
} // namespace

TEST(ColliderPair2DHash, MixesTheTwoInstanceIDsAsTheTableOrderExpects)
{
    struct Case
    {
        int32_t first, second;
        uint32_t hash;
    };
    const Case cases[] = {
        {1, 2, 0xe40f8370u}, {2, 1, 0x9832bcfcu}, {100, -4, 0x5cf2039eu}, {12345, 67890, 0x9611b7d7u}};
    for (const Case& c : cases)
    {
        ColliderPair2D pair;
        pair.firstID = c.first;
        pair.secondID = c.second;
        EXPECT_EQ((size_t)c.hash, ColliderPair2DHash()(pair)) << c.first << " " << c.second;
    }
}

TEST_F(Physics2DContacts, ACrateLandingOnTheFloorKeepsTheGeometryOfItsFirstStep)
{
    BoxCollider2D& floor = MakeFloor();
    BoxCollider2D& crate = MakeCrate(Vector3f(0, 1.5f, 0));
    ASSERT_GT(StepUntilTouching(floor, crate), 0);
    const Collision2DRecord* record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    // Entered, then moved on to staying by the dispatch.
    EXPECT_EQ(kCollision2DStaying, record->state);
    EXPECT_FALSE(record->trigger);
    EXPECT_EQ(1, record->contactCount);
    EXPECT_EQ(2, record->pointCount);
    // The rigidbodies as the colliders had them: the floor is on the ground body.
    Rigidbody2D* crateBody = crate.GetGameObject().QueryComponent<Rigidbody2D>();
    const bool floorIsA = record->colliderA == &floor;
    EXPECT_EQ(floorIsA ? nullptr : crateBody, record->rigidbodyA);
    EXPECT_EQ(floorIsA ? crateBody : nullptr, record->rigidbodyB);
    // The normal points from A to B.
    EXPECT_NEAR(0.0f, record->normal.x, 1e-4f);
    EXPECT_NEAR(floorIsA ? 1.0f : -1.0f, record->normal.y, 1e-4f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(0.5f, record->points[i].y, 0.02f) << i;
        EXPECT_NEAR(0.5f, std::fabs(record->points[i].x), 0.02f) << i;
    }
    // B's point velocity minus A's: the crate falls onto the still floor.
    const float fall = floorIsA ? record->relativeVelocity.y : -record->relativeVelocity.y;
    EXPECT_LT(fall, -0.1f);
    const Vector2f captured = record->relativeVelocity;

    // Resting: the record stays with the first step's geometry.
    Step(10);
    record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kCollision2DStaying, record->state);
    EXPECT_EQ(captured, record->relativeVelocity);

    // Lifted away: exited, sent and erased in the same step.
    crate.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 6, 0));
    Step();
    EXPECT_EQ(nullptr, RecordOf(floor, crate));
}

// Two fixtures of one collider (the floor's box and a second fixture that the test adds with the
// floor as its user data, as a polygon of two pieces has) meet one crate: one record, which counts
// both contacts and ends with the last of them.
TEST_F(Physics2DContacts, TwoFixturesOfOneColliderAreOnePair)
{
    BoxCollider2D& floor = Add<BoxCollider2D>(MakeObject("Floor", Vector3f(-1, 0, 0)));
    floor.SetSize(Vector2f(2, 1));
    b2PolygonShape piece;
    piece.SetAsBox(1.0f, 0.5f, b2Vec2(1, 0), 0.0f);
    b2FixtureDef def;
    def.shape = &piece;
    Box2DAdapter::SetUserData(def, &floor);
    b2Fixture* second = GetPhysics2DGroundBody()->CreateFixture(&def);
    // The floor's Cleanup does not know this fixture: it must go before the floor does.
    struct FixtureGuard
    {
        b2Fixture*& fixture;
        ~FixtureGuard()
        {
            if (fixture != nullptr)
                GetPhysics2DGroundBody()->DestroyFixture(fixture);
        }
    } guard{second};
    BoxCollider2D& crate = MakeCrate(Vector3f(0, 1.2f, 0));
    crate.SetSize(Vector2f(1.5f, 1));

    ASSERT_GT(StepUntilTouching(floor, crate), 0);
    Step(5);
    ASSERT_EQ(1u, Map().size());
    const Collision2DRecord* record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(2, record->contactCount);
    EXPECT_EQ(kCollision2DStaying, record->state);

    // One fixture goes: the pair still touches through the other.
    GetPhysics2DGroundBody()->DestroyFixture(second);
    second = nullptr;
    record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->contactCount);
    EXPECT_EQ(kCollision2DStaying, record->state);
    Step();
    ASSERT_NE(nullptr, RecordOf(floor, crate));

    crate.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 6, 0));
    Step();
    EXPECT_EQ(nullptr, RecordOf(floor, crate));
}

// A floor outline with a notch in its top is cut into several convex pieces; a crate over the notch
// rests on pieces on both sides of it: one pair, counting both contacts.
TEST_F(Physics2DContacts, ABoxOnTwoPiecesOfOnePolygonIsOnePair)
{
    PolygonCollider2D& floor = Add<PolygonCollider2D>(MakeObject("Floor"));
    const Vector2f outline[] = {Vector2f(-5, -1),   Vector2f(5, -1),     Vector2f(5, 0.5f), Vector2f(0.2f, 0.5f),
                                Vector2f(0, 0.3f),  Vector2f(-0.2f, 0.5f), Vector2f(-5, 0.5f)};
    floor.SetPoints(outline, sizeof(outline) / sizeof(outline[0]));
    ASSERT_GE(floor.GetShapeCount(), 2);
    BoxCollider2D& crate = MakeCrate(Vector3f(0, 1.2f, 0));
    ASSERT_GT(StepUntilTouching(floor, crate), 0);
    Step(5);
    EXPECT_EQ(1u, Map().size());
    const Collision2DRecord* record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    EXPECT_GE(record->contactCount, 2);
    EXPECT_EQ(kCollision2DStaying, record->state);
    crate.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 6, 0));
    Step();
    EXPECT_EQ(nullptr, RecordOf(floor, crate));
}

TEST_F(Physics2DContacts, DisablingOrDeactivatingATouchingColliderLeavesNoRecordToExit)
{
    for (int deactivate = 0; deactivate < 2; ++deactivate)
    {
        SCOPED_TRACE(deactivate ? "deactivate" : "disable");
        BoxCollider2D& floor = MakeFloor();
        BoxCollider2D& crate = MakeCrate(Vector3f(0, 1.2f, 0));
        ASSERT_GT(StepUntilTouching(floor, crate), 0);
        if (deactivate)
        {
            // Deactivation erases the pair's records at once.
            floor.GetGameObject().SetActive(false);
            EXPECT_EQ(nullptr, RecordOf(floor, crate));
        }
        else
        {
            floor.SetEnabled(false);
            const Collision2DRecord* record = RecordOf(floor, crate);
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(kCollision2DNone, record->state);
        }
        Step();
        EXPECT_EQ(nullptr, RecordOf(floor, crate));
        EXPECT_EQ(0u, Map().size());
        DestroyObjectHighLevel(&crate.GetGameObject(), true);
        DestroyObjectHighLevel(&floor.GetGameObject(), true);
    }
}

TEST_F(Physics2DContacts, ATriggerPairHasARecordWithoutGeometry)
{
    BoxCollider2D& floor = MakeFloor();
    floor.SetIsTrigger(true);
    GameObject& ball = MakeObject("Ball", Vector3f(0, 1, 0));
    CircleCollider2D& circle = Add<CircleCollider2D>(ball);
    circle.SetRadius(0.5f);
    Add<Rigidbody2D>(ball);
    ASSERT_GT(StepUntilTouching(floor, circle), 0);
    const Collision2DRecord* record = RecordOf(floor, circle);
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->trigger);
    EXPECT_EQ(0, record->pointCount);
    EXPECT_EQ(kCollision2DStaying, record->state);
    // It falls through and leaves.
    for (int i = 0; i < 200 && RecordOf(floor, circle) != nullptr; ++i)
        Step();
    EXPECT_EQ(nullptr, RecordOf(floor, circle));
    EXPECT_LT(ball.QueryComponent<Transform>()->GetPosition().y, -0.9f);
}

TEST_F(Physics2DContacts, LayersTheMatrixKeepsApartMakeNoRecord)
{
    BoxCollider2D& floor = MakeFloor();
    floor.GetGameObject().SetLayer(9);
    BoxCollider2D& crate = MakeCrate(Vector3f(0, 1.2f, 0));
    m_Settings->IgnoreLayerCollision(0, 9, true);
    Step(30);
    EXPECT_EQ(0u, Map().size());
    EXPECT_LT(crate.GetGameObject().QueryComponent<Transform>()->GetPosition().y, 0.0f);
}

// A pair that stops touching and touches again before the dispatch (here: the floor's piece under the
// crate is replaced between two steps) stays: no exit, no new enter.
TEST_F(Physics2DContacts, LeavingAndTouchingAgainWithinOneStepKeepsThePairStaying)
{
    // The floor collider itself lies far away; the crate rests on a piece that carries the floor.
    BoxCollider2D& floor = Add<BoxCollider2D>(MakeObject("Floor", Vector3f(100, 0, 0)));
    b2PolygonShape piece;
    piece.SetAsBox(5.0f, 0.5f);
    b2FixtureDef def;
    def.shape = &piece;
    Box2DAdapter::SetUserData(def, &floor);
    b2Fixture* fixture = GetPhysics2DGroundBody()->CreateFixture(&def);
    struct FixtureGuard
    {
        b2Fixture*& fixture;
        ~FixtureGuard()
        {
            if (fixture != nullptr)
                GetPhysics2DGroundBody()->DestroyFixture(fixture);
        }
    } guard{fixture};
    BoxCollider2D& crate = MakeCrate(Vector3f(0, 1.2f, 0));
    ASSERT_GT(StepUntilTouching(floor, crate), 0);
    Step(3);

    GetPhysics2DGroundBody()->DestroyFixture(fixture);
    fixture = nullptr;
    const Collision2DRecord* record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kCollision2DExited, record->state);
    EXPECT_EQ(0, record->contactCount);
    fixture = GetPhysics2DGroundBody()->CreateFixture(&def);
    Step();
    record = RecordOf(floor, crate);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kCollision2DStaying, record->state);
    EXPECT_EQ(1, record->contactCount);
}

// A rigidbody removed while its collider touches leaves the pair's record with the state none until
// the dispatch; a contact that begins before then (the collider rebuilt on the next body up) starts
// a fresh record with the rigidbody it has now, never the removed one.
TEST_F(Physics2DContacts, APairThatBeginsAgainAfterItsRigidbodyWentTakesTheNewOne)
{
    BoxCollider2D& floor = MakeFloor();
    GameObject& outer = MakeObject("Outer", Vector3f(0, 1.0f, 0));
    Rigidbody2D& outerBody = Add<Rigidbody2D>(outer);
    GameObject& inner = MakeObject("Inner", Vector3f(0, 1.0f, 0), &outer);
    Rigidbody2D& innerBody = Add<Rigidbody2D>(inner);
    GameObject& part = MakeObject("Part", Vector3f(0, 1.0f, 0), &inner);
    BoxCollider2D& box = Add<BoxCollider2D>(part);
    box.SetSize(Vector2f(1, 1));
    ASSERT_EQ(&innerBody, box.GetAttachedRigidbody());
    ASSERT_GT(StepUntilTouching(floor, box), 0);
    Step(2);

    DestroyObjectHighLevel(&innerBody, true);
    const Collision2DRecord* record = RecordOf(floor, box);
    if (record != nullptr)
    {
        EXPECT_EQ(kCollision2DNone, record->state);
    }
    // Moving the part rebuilds it on the outer body; its contact with the floor begins in the next step.
    Transform& partTransform = TransformOf(part);
    partTransform.SetLocalPosition(partTransform.GetLocalPosition() + Vector3f(0.01f, 0, 0));
    ASSERT_EQ(&outerBody, box.GetAttachedRigidbody());
    Step();
    record = RecordOf(floor, box);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kCollision2DStaying, record->state);
    EXPECT_EQ(1, record->contactCount);
    Rigidbody2D* partBody = record->colliderA == &box ? record->rigidbodyA : record->rigidbodyB;
    Rigidbody2D* floorBody = record->colliderA == &box ? record->rigidbodyB : record->rigidbodyA;
    EXPECT_EQ(&outerBody, partBody);
    EXPECT_EQ(nullptr, floorBody);
}
