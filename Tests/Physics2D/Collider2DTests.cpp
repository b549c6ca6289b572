// Colliders on the engine's world: which body carries the fixtures (own, ancestor, ground) and when
// they are rebuilt, box and circle shapes under scale and rotation, triggers, enabling, points, and
// the limits of sizes, radii and centres (NaN, infinities and huge values never reach Box2D).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Support/LogCapture.h"

namespace
{
using Collider2DTest = Physics2DWorldTest;

// The cast is unchecked and index 0 must exist, so call this for a collider that holds a polygon
// fixture. The reference points into that fixture, and a rebuild replaces it, which is why the
// tests call this again after each change instead of keeping the result.
const b2PolygonShape& PolygonOf(Collider2D& collider)
{
    return *static_cast<const b2PolygonShape*>(collider.GetFixtures()[0]->GetShape());
}
// Same conditions as PolygonOf, for a circle fixture. The centre and radius read from it are in
// the frame of the body that carries it.
const b2CircleShape& CircleOf(Collider2D& collider)
{
    return *static_cast<const b2CircleShape*>(collider.GetFixtures()[0]->GetShape());
}
// Half extents of an axis-aligned box polygon.
b2Vec2 HalfExtents(const b2PolygonShape& shape)
{
    // Starting bounds far outside the shapes measured here, so the first vertex replaces all four.
    float maxX = -1e30f, maxY = -1e30f, minX = 1e30f, minY = 1e30f;
    for (int i = 0; i < shape.m_count; ++i)
    {
        maxX = std::max(maxX, shape.m_vertices[i].x);
        minX = std::min(minX, shape.m_vertices[i].x);
        maxY = std::max(maxY, shape.m_vertices[i].y);
        minY = std::min(minY, shape.m_vertices[i].y);
    }
    // Subtracting the bounds removes the centre from the result. A box turned by something other
    // than a quarter turn would give the half extents of its bounding box, not its own.
    return b2Vec2((maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
}
} // namespace

TEST_F(Collider2DTest, WithoutARigidbodyTheFixtureSitsOnTheGroundAtItsWorldPose)
{
    GameObject& go = MakeObject("Wall", Vector3f(3, 4, 9));
    TransformOf(go).SetLocalScale(Vector3f(5, 5, 5));
    // The angle is in radians. The box is centred on the Transform, so the turn leaves its
    // centroid at (3, 4).
    TransformOf(go).SetRotation(EulerToQuaternion(Vector3f(0, 0, 0.5f)));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    ASSERT_EQ(1, box.GetShapeCount());
    EXPECT_TRUE(box.IsOnGroundBody());
    EXPECT_EQ(nullptr, box.GetAttachedRigidbody());
    b2Fixture* fixture = box.GetFixtures()[0];
    EXPECT_EQ(GetPhysics2DGroundBody(), fixture->GetBody());
    EXPECT_EQ(&box, Box2DAdapter::GetCollider(fixture));
    // A fixture on the ground body holds world coordinates, so the centroid equals the Transform's
    // position; z plays no part.
    EXPECT_NEAR(3.0f, PolygonOf(box).m_centroid.x, 1e-5f);
    EXPECT_NEAR(4.0f, PolygonOf(box).m_centroid.y, 1e-5f);
    EXPECT_TRUE(box.OverlapPoint(Vector2f(3, 4)));
    // Size 1 scaled by 5 reaches 2.5 from the centre. This point lies 3 to the right, which in the
    // box's turned frame is 3 * cos(0.5) = 2.63 along x, just outside.
    EXPECT_FALSE(box.OverlapPoint(Vector2f(6, 4)));
    // Every move rebuilds it where the Transform now is.
    TransformOf(go).SetPosition(Vector3f(-2, 0, 0));
    ASSERT_EQ(1, box.GetShapeCount());
    EXPECT_NEAR(-2.0f, PolygonOf(box).m_centroid.x, 1e-5f);
    // An inactive game object answers no point, whatever it holds.
    go.SetActive(false);
    EXPECT_FALSE(box.OverlapPoint(Vector2f(-2, 0)));
    EXPECT_EQ(0, box.GetShapeCount());
}

TEST_F(Collider2DTest, AChildColliderFollowsItsRigidbodyAndIsRebuiltOnlyForItsOwnMoves)
{
    GameObject& parent = MakeObject("Parent");
    Rigidbody2D& body = Add<Rigidbody2D>(parent);
    GameObject& child = MakeObject("Child", Vector3f(2, 0, 0), &parent);
    TransformOf(child).SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
    BoxCollider2D& box = Add<BoxCollider2D>(child);
    box.SetSize(Vector2f(1, 3));
    ASSERT_EQ(1, box.GetShapeCount());
    EXPECT_EQ(&body, box.GetAttachedRigidbody());
    // In the body's frame: at the child's position, turned by 90 degrees (3 wide now along x).
    EXPECT_NEAR(2.0f, PolygonOf(box).m_centroid.x, 1e-5f);
    EXPECT_NEAR(1.5f, HalfExtents(PolygonOf(box)).x, 1e-4f);
    EXPECT_NEAR(0.5f, HalfExtents(PolygonOf(box)).y, 1e-4f);
    // Kept to detect a rebuild by comparing pointers; it must not be dereferenced once the child
    // itself has moved.
    b2Fixture* before = box.GetFixtures()[0];
    // Moving the parent carries the body and the child together. The child's pose in the body's
    // frame is unchanged, so the existing fixture still fits.
    TransformOf(parent).SetPosition(Vector3f(10, 10, 0));
    EXPECT_EQ(before, box.GetFixtures()[0]);
    // This move changes the child's offset from the body, so the shape has to be rebuilt. The new
    // centroid is (0, 1) although the parent is at (10, 10), because it is relative to the body.
    TransformOf(child).SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_NEAR(0.0f, PolygonOf(box).m_centroid.x, 1e-5f);
    EXPECT_NEAR(1.0f, PolygonOf(box).m_centroid.y, 1e-5f);
    // Re-parented to the top: onto the ground body.
    TransformOf(child).SetParent(nullptr);
    EXPECT_TRUE(box.IsOnGroundBody());
    // An inactive rigidbody's children go to the next active ancestor with a body, or the ground.
    GameObject& top = MakeObject("Top");
    Rigidbody2D& topBody = Add<Rigidbody2D>(top);
    TransformOf(parent).SetParent(&TransformOf(top));
    TransformOf(child).SetParent(&TransformOf(parent));
    // Both ancestors now have a rigidbody; the nearer one, on the parent, takes the collider
    // rather than topBody.
    EXPECT_EQ(&body, box.GetAttachedRigidbody());
    // The child goes inactive together with its parent, so the box ends up with no fixture at all,
    // not with one on topBody.
    parent.SetActive(false);
    EXPECT_EQ(nullptr, body.GetBody());
    EXPECT_EQ(0, box.GetShapeCount());
    parent.SetActive(true);
    ASSERT_NE(nullptr, body.GetBody());
    EXPECT_EQ(&body, box.GetAttachedRigidbody());
    (void)topBody;
}

TEST_F(Collider2DTest, BoxesAndCirclesScaleWithTheTransform)
{
    // The expected values follow from the scale: half extents are half its absolute value, the
    // centre keeps its sign, and the radius takes the larger absolute component. For (-2, 3) that
    // gives (1, 1.5), (-2, 3) and 3.
    struct Case
    {
        Vector3f scale;
        b2Vec2 halfExtents;
        b2Vec2 centre;
        float radius;
    };
    // Size (1, 1), centre (1, 1), radius 1.
    for (const Case& c : {Case{Vector3f(2, 3, 1), b2Vec2(1, 1.5f), b2Vec2(2, 3), 3.0f},
                          Case{Vector3f(-2, 3, 1), b2Vec2(1, 1.5f), b2Vec2(-2, 3), 3.0f},
                          Case{Vector3f(2, 0.5f, 1), b2Vec2(1, 0.25f), b2Vec2(2, 0.5f), 2.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y);
        GameObject& go = MakeObject("Shapes");
        TransformOf(go).SetLocalScale(c.scale);
        BoxCollider2D& box = Add<BoxCollider2D>(go);
        box.SetCenter(Vector2f(1, 1));
        CircleCollider2D& circle = Add<CircleCollider2D>(go);
        circle.SetRadius(1.0f);
        circle.SetCenter(Vector2f(1, 1));
        const b2Vec2 h = HalfExtents(PolygonOf(box));
        EXPECT_NEAR(c.halfExtents.x, h.x, 1e-4f);
        EXPECT_NEAR(c.halfExtents.y, h.y, 1e-4f);
        EXPECT_NEAR(c.centre.x, PolygonOf(box).m_centroid.x, 1e-4f);
        EXPECT_NEAR(c.centre.y, PolygonOf(box).m_centroid.y, 1e-4f);
        EXPECT_FLOAT_EQ(c.radius, CircleOf(circle).m_radius);
        EXPECT_NEAR(c.centre.x, CircleOf(circle).m_p.x, 1e-4f);
        // Any scale change rebuilds.
        TransformOf(go).SetLocalScale(Vector3f(1, 1, 1));
        // The helpers fetch the fixtures afresh, because the scale change has replaced the ones
        // read above.
        EXPECT_NEAR(0.5f, HalfExtents(PolygonOf(box)).x, 1e-4f);
        EXPECT_FLOAT_EQ(1.0f, CircleOf(circle).m_radius);
        DestroyObjectHighLevel(&go, true);
    }
}

TEST_F(Collider2DTest, TriggersEnablingAndUnchangedValues)
{
    GameObject& go = MakeObject("Box");
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    b2Fixture* before = box.GetFixtures()[0];
    box.SetIsTrigger(false);
    box.SetSize(Vector2f(1, 1));
    box.SetCenter(Vector2f(0, 0));
    // The three setters were given values the box already had, so the fixture must survive them.
    EXPECT_EQ(before, box.GetFixtures()[0]);
    box.SetEnabled(false);
    EXPECT_EQ(0, box.GetShapeCount());
    // Disabled: only stored.
    box.SetIsTrigger(true);
    EXPECT_EQ(0, box.GetShapeCount());
    box.SetEnabled(true);
    ASSERT_EQ(1, box.GetShapeCount());
    // The trigger flag stored while disabled takes effect when enabling builds the fixture.
    EXPECT_TRUE(box.GetFixtures()[0]->IsSensor());
    // A radius on a collider without fixtures is stored, nothing built.
    go.SetActive(false);
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    circle.SetRadius(-4.0f);
    // A negative radius is raised to the lower limit at once, before there is a fixture to build.
    EXPECT_EQ(0.0001f, circle.GetRadius());
    EXPECT_EQ(0, circle.GetShapeCount());
    go.SetActive(true);
    // Activation builds from the stored radius, and even the smallest permitted one is enough for
    // a fixture.
    EXPECT_EQ(1, circle.GetShapeCount());
}

TEST_F(Collider2DTest, SizesRadiiAndCentresKeepTheirLimits)
{
    GameObject& go = MakeObject("Limits");
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    struct SizeCase
    {
        Vector2f given, stored;
    };
    // Each component is limited on its own: NaN becomes 0.0001 while the 2 beside it survives. A
    // box with both sides at the minimum still gets its fixture.
    for (const SizeCase& c : {SizeCase{Vector2f(-3, 0), Vector2f(0.0001f, 0.0001f)},
                              SizeCase{Vector2f(kNaN, 2), Vector2f(0.0001f, 2)},
                              SizeCase{Vector2f(4, 5), Vector2f(4, 5)}})
    {
        box.SetSize(c.given);
        EXPECT_EQ(c.stored, box.GetSize());
        EXPECT_EQ(1, box.GetShapeCount());
    }
    // Radii are held between 0.0001 and 1,000,000. Infinity goes to the upper limit, but NaN,
    // which has no order, goes to the lower one.
    for (auto [given, stored] : {std::pair<float, float>{0.0f, 0.0001f}, {2e6f, 1e6f}, {kNaN, 0.0001f}, {kInf, 1e6f}})
    {
        circle.SetRadius(given);
        EXPECT_EQ(stored, circle.GetRadius()) << given;
        EXPECT_EQ(1, circle.GetShapeCount());
    }
    // Centres that are not finite are refused; the shape stays where it was.
    LogCapture log(LogCapture::kQuietConsole);
    // A finite centre comes first, so that the refused call after it has a recognisable value to
    // leave in place.
    box.SetCenter(Vector2f(1, 2));
    box.SetCenter(Vector2f(kNaN, 0));
    circle.SetCenter(Vector2f(0, -kInf));
    // One error for each refused call; the accepted centre (1, 2) logs none.
    EXPECT_EQ(2, log.Count(LogType::Error));
    EXPECT_EQ(Vector2f(1, 2), box.GetCenter());
    EXPECT_NEAR(1.0f, PolygonOf(box).m_centroid.x, 1e-5f);
    EXPECT_EQ(Vector2f(0, 0), circle.GetCenter());
    // Huge values on a huge scale give no fixture rather than an abort.
    TransformOf(go).SetLocalScale(Vector3f(1e30f, 1e30f, 1));
    // The given size times the scale is 1e60, far above the largest float of about 3.4e38.
    box.SetSize(Vector2f(1e30f, 1e30f));
    EXPECT_EQ(0, box.GetShapeCount());
    // Stepping shows that the world still runs while the box has no fixture.
    Step(2);
}

TEST_F(Collider2DTest, SmartResetWithoutBoundsGivesTheUnitShapes)
{
    GameObject& go = MakeObject("Plain");
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    // Size and centre are moved off their defaults first, so that the reset has something to undo.
    box.SetSize(Vector2f(4, 4));
    box.SetCenter(Vector2f(1, 1));
    box.SmartReset();
    EXPECT_EQ(Vector2f(1, 1), box.GetSize());
    EXPECT_EQ(Vector2f(0, 0), box.GetCenter());
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    circle.SetRadius(3.0f);
    circle.SmartReset();
    // Radius 0.5 makes the circle as wide as the unit box.
    EXPECT_EQ(0.5f, circle.GetRadius());
    EXPECT_EQ(Vector2f(0, 0), circle.GetCenter());
}
