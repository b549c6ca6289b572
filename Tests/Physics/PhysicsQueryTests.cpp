// World queries of the physics manager on the real kit: closest, any and all-hits rays, capsule and
// sphere casts, sphere and capsule overlaps, layer masks, triggers, unlimited distances, and script
// values that are not numbers or point backwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/LogCapture.h"

namespace
{
// Builds small scenes of boxes, spheres and capsules and checks what the manager's ray, sweep and
// overlap queries report about them. Most expected values are worked out from the shapes'
// dimensions, and the two large tests run tables of named cases through a single-result query and
// its sibling, which must agree. No test steps the simulation, so the queries must see colliders
// as soon as they are added, moved or flagged. The list queries return references that a later
// call can overwrite, so results are read before the next call of the same kind.
const float kInfinity = std::numeric_limits<float>::infinity();

// Tests that call MakeScene share its three colliders through the pointers below; the others build
// their own objects and leave the pointers null.
class PhysicsQueries : public PhysicsWorldTest
{
protected:
    // A box of size 2 facing the origin at z = 9, a sphere of radius 1 at x = 5 and a capsule
    // (radius 0.5, 3 high from cap to cap, along Y) at x = -5, all 10 units ahead; the box on layer 8.
    void MakeScene()
    {
        GameObject& boxObject = MakeObject("Box", Vector3f(0, 0, 10));
        boxObject.SetLayer(8);
        BoxCollider& box = Add<BoxCollider>(boxObject);
        box.SetSize(Vector3f(2, 2, 2));
        SphereCollider& sphere = Add<SphereCollider>(MakeObject("Sphere", Vector3f(5, 0, 10)));
        sphere.SetRadius(1.0f);
        CapsuleCollider& capsule = Add<CapsuleCollider>(MakeObject("Capsule", Vector3f(-5, 0, 10)));
        capsule.SetRadius(0.5f);
        // The height includes both caps, so the capsule spans y = -1.5 to 1.5, with a straight
        // part from -1 to 1. The cases below that come down onto the cap rely on this.
        capsule.SetHeight(3.0f);
        m_Box = &box;
        m_Sphere = &sphere;
        m_Capsule = &capsule;
    }

    // Null until MakeScene has run, so a test must call it before copying these pointers into its
    // table of targets.
    Collider* m_Box = nullptr;
    Collider* m_Sphere = nullptr;
    Collider* m_Capsule = nullptr;
};

// Compares each component on its own, so the tolerance bounds the error per axis and not the
// length of the difference. The text names the failing case, which a loop over a table would
// otherwise hide.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
} // namespace

// Every case goes through Raycast and RaycastTest, which must agree on whether something is hit;
// the record is then checked for collider, distance, normal and point.
TEST_F(PhysicsQueries, RaysFindTheClosestColliderWithItsDistanceAndNormal)
{
    MakeScene();
    struct Case
    {
        const char* name;
        Vector3f origin, direction;
        float distance;
        uint32_t mask;
        // Index into the targets array built after the table; 0 also means that the hit distance
        // and normal of the case are not looked at.
        int target; // 0 none, 1 box, 2 sphere, 3 capsule
        float hitDistance;
        Vector3f normal;
    };
    // A ray 0.6 above the centre of the unit sphere meets it where sqrt(1 - 0.36) = 0.8 remains
    // along Z, so the hit is at z = 10 - 0.8 = 9.2 with normal (0, 0.6, -0.8).
    const float dy = 0.6f, dz = std::sqrt(1.0f - dy * dy);
    // Distances are counted to the surface: from x = 20 the sphere's side at x = 6 is 14 away and
    // the box's side at x = 1 is 19 away. They are in world units whatever the length of the
    // direction, so (0, 0, 4) still gives 9 and not 2.25. The mask has one bit per layer, so ~(1u
    // << 8) leaves out the box alone.
    const Case cases[] = {
        {"box face", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, ~0u, 1, 9.0f, Vector3f(0, 0, -1)},
        {"box short of reach", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 8.9f, ~0u, 0, 0, Vector3f::zero},
        {"box just in reach", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 9.1f, ~0u, 1, 9.0f, Vector3f(0, 0, -1)},
        {"box side from the right", Vector3f(3, 0.5f, 10), Vector3f(-1, 0, 0), 100.0f, ~0u, 1, 2.0f, Vector3f(1, 0, 0)},
        {"box off the edge", Vector3f(0, 1.1f, 0), Vector3f(0, 0, 1), kInfinity, ~0u, 0, 0, Vector3f::zero},
        {"box layer masked out", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, ~(1u << 8), 0, 0, Vector3f::zero},
        {"box on its layer only", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, 1u << 8, 1, 9.0f, Vector3f(0, 0, -1)},
        {"mask zero", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, 0u, 0, 0, Vector3f::zero},
        {"sphere pole", Vector3f(5, 0, 0), Vector3f(0, 0, 1), kInfinity, ~0u, 2, 9.0f, Vector3f(0, 0, -1)},
        {"sphere off centre", Vector3f(5, dy, 0), Vector3f(0, 0, 1), kInfinity, ~0u, 2, 10.0f - dz, Vector3f(0, dy, -dz)},
        {"sphere not on layer 8", Vector3f(5, 0, 0), Vector3f(0, 0, 1), kInfinity, 1u << 8, 0, 0, Vector3f::zero},
        {"capsule side", Vector3f(-5, 1.0f, 0), Vector3f(0, 0, 1), kInfinity, ~0u, 3, 9.5f, Vector3f(0, 0, -1)},
        {"capsule cap from above", Vector3f(-5, 10, 10), Vector3f(0, -1, 0), kInfinity, ~0u, 3, 8.5f, Vector3f(0, 1, 0)},
        {"direction not unit", Vector3f(0, 0, 0), Vector3f(0, 0, 4), kInfinity, ~0u, 1, 9.0f, Vector3f(0, 0, -1)},
        {"pointing away", Vector3f(0, 0, 0), Vector3f(0, 0, -1), kInfinity, ~0u, 0, 0, Vector3f::zero},
        {"sphere nearer than the box behind it", Vector3f(20, 0, 10), Vector3f(-1, 0, 0), kInfinity, ~0u, 2, 14.0f,
         Vector3f(1, 0, 0)},
        {"box when the sphere is masked out", Vector3f(20, 0, 10), Vector3f(-1, 0, 0), kInfinity, 1u << 8, 1, 19.0f,
         Vector3f(1, 0, 0)},
    };
    // Must follow MakeScene, since it copies the pointers. The order has to match the numbers used
    // in the target column.
    Collider* const targets[] = {nullptr, m_Box, m_Sphere, m_Capsule};
    for (const Case& c : cases)
    {
        const Ray ray(c.origin, c.direction);
        RaycastHit hit;
        // A marker no real hit can produce, as hit distances are not negative; finding it again
        // after a miss shows that the record was not written.
        hit.distance = -7.0f;
        const bool found = m_Physics->Raycast(ray, c.distance, hit, c.mask);
        EXPECT_EQ(c.target != 0, found) << c.name;
        EXPECT_EQ(c.target != 0, m_Physics->RaycastTest(ray, c.distance, c.mask)) << c.name;
        if (c.target == 0)
        {
            EXPECT_EQ(-7.0f, hit.distance) << c.name << ": a miss leaves the record alone";
            continue;
        }
        // The mismatch is already reported above. Skipping the details avoids a string of
        // follow-on failures from an unfilled record while the remaining cases still run.
        if (!found)
            continue;
        EXPECT_EQ(targets[c.target], hit.collider) << c.name;
        EXPECT_NEAR(c.hitDistance, hit.distance, 2e-3f) << c.name;
        ExpectNear(c.normal, hit.normal, 2e-3f, c.name);
        // The expected point is origin plus unit direction times distance, so the direction is
        // normalized first: (0, 0, 4) becomes (0, 0, 1) and the point lands at z = 9. A case with
        // a zero direction would divide by zero here, so none belongs in this table.
        const Vector3f unit = c.direction / Magnitude(c.direction);
        ExpectNear(c.origin + unit * c.hitDistance, hit.point, 2e-3f, c.name);
        EXPECT_EQ(0u, hit.faceID) << c.name;
    }
}

TEST_F(PhysicsQueries, AnUnlimitedRayReachesTenThousandUnits)
{
    BoxCollider& far = Add<BoxCollider>(MakeObject("Far", Vector3f(0, 0, 10000)));
    RaycastHit hit;
    ASSERT_TRUE(m_Physics->Raycast(Ray(Vector3f::zero, Vector3f(0, 0, 1)), kInfinity, hit, ~0u));
    EXPECT_EQ(&far, hit.collider);
    // The default box is one unit wide, which puts its near face at 9999.5. Floats near 10000 are
    // about 0.001 apart, hence a wider tolerance than in the short-range cases.
    EXPECT_NEAR(9999.5f, hit.distance, 0.05f);
    EXPECT_TRUE(m_Physics->RaycastTest(Ray(Vector3f::zero, Vector3f(0, 0, 1)), kInfinity, ~0u));
}

TEST_F(PhysicsQueries, RaycastAllListsEveryBoxWithItsOwnDistanceAndTheNextCallReplacesTheList)
{
    // Filled in creation order, which here is also the order of distance: z = 10, 20 and 30, on
    // layers 1, 2 and 3.
    Collider* boxes[3];
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = MakeObject("Box", Vector3f(0, 0, 10.0f * (i + 1)));
        go.SetLayer(i + 1);
        boxes[i] = &Add<BoxCollider>(go);
    }
    const Ray ray(Vector3f::zero, Vector3f(0, 0, 1));
    // Refers to the manager's own list and is not a copy, so everything about this result has to
    // be checked before RaycastAll is called again.
    const std::vector<RaycastHit>& hits = m_Physics->RaycastAll(ray, kInfinity, ~0u);
    ASSERT_EQ(3u, hits.size());
    // The kit reports in the order the colliders were made.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(boxes[i], hits[i].collider);
        EXPECT_NEAR(10.0f * (i + 1) - 0.5f, hits[i].distance, 2e-3f);
        ExpectNear(Vector3f(0, 0, -1), hits[i].normal, 2e-3f, "normal");
    }
    // The near faces lie at 9.5, 19.5 and 29.5, so a reach of 25 takes in the first two. This call
    // already replaces the contents seen through the earlier reference.
    EXPECT_EQ(2u, m_Physics->RaycastAll(ray, 25.0f, ~0u).size());
    const std::vector<RaycastHit>& second = m_Physics->RaycastAll(ray, kInfinity, 1u << 3);
    // Both references name the same vector, which is why the old one now shows the single box on
    // layer 3.
    EXPECT_EQ(&hits, &second);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(boxes[2], hits[0].collider);
    EXPECT_TRUE(m_Physics->RaycastAll(ray, kInfinity, 0u).empty());
}

TEST_F(PhysicsQueries, TriggersThatRaysMayNotSeeAreSkipped)
{
    GameObject& zone = MakeObject("Zone", Vector3f::zero);
    SphereCollider& trigger = Add<SphereCollider>(zone);
    trigger.SetRadius(2.0f);
    trigger.SetIsTrigger(true);
    BoxCollider& wall = Add<BoxCollider>(MakeObject("Wall", Vector3f(0, 0, 10)));
    // Triggers are hit while the manager lets rays hit them (the default).
    RaycastHit hit;
    // The ray starts at z = -5, outside the trigger, and meets its surface at z = -2, a distance
    // of 3.
    ASSERT_TRUE(m_Physics->Raycast(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), kInfinity, hit, ~0u));
    EXPECT_EQ(&trigger, hit.collider);
    EXPECT_NEAR(3.0f, hit.distance, 2e-3f);
    // With "m_RaycastsHitTriggers" off the collider marks its shape so; a ray from inside the trigger
    // then meets only the wall.
    trigger.GetKitShape()->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    ASSERT_TRUE(m_Physics->Raycast(Ray(Vector3f::zero, Vector3f(0, 0, 1)), kInfinity, hit, ~0u));
    EXPECT_EQ(&wall, hit.collider);
    EXPECT_NEAR(9.5f, hit.distance, 2e-3f);
    // This ray starts outside and crosses the whole trigger on its way to the wall, so the flag
    // must hide the trigger from the all-hits query as well as from the closest one.
    const std::vector<RaycastHit>& all = m_Physics->RaycastAll(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), kInfinity, ~0u);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(&wall, all[0].collider);
    // Overlaps still see the trigger.
    EXPECT_TRUE(m_Physics->CheckSphere(Vector3f(0, 0, 1), 0.5f, ~0u));
}

TEST_F(PhysicsQueries, CapsuleAndSphereCastsMeetTheFacingSurface)
{
    MakeScene();
    struct Case
    {
        const char* name;
        // Centres of the two end spheres, not the tips: the swept shape reaches one radius beyond
        // each. Equal points make it a plain sphere.
        Vector3f p1, p2;
        float radius;
        Vector3f direction;
        float distance;
        uint32_t mask;
        int target;
        float hitDistance;
        Vector3f normal;
    };
    // A sweep distance is how far the shape travels until it touches, so the radius comes off the
    // ray distance: 9 - 0.5 = 8.5 for the box, and 10 - 1.5 - 0.5 = 8 down onto the capsule. For
    // the sphere the centres end up 1 + 0.5 = 1.5 apart with 0.4 of that along X, leaving
    // sqrt(2.25 - 0.16) = sqrt(2.09) along Z. The grazing capsule spans x = 1.1 to 3.1, between
    // the box's side at 1 and the sphere's at 4.
    const Case cases[] = {
        {"capsule into the box", Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), kInfinity, ~0u, 1,
         8.5f, Vector3f(0, 0, -1)},
        {"capsule short of the box", Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), 8.0f, ~0u, 0, 0,
         Vector3f::zero},
        {"capsule masked out", Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), kInfinity, ~(1u << 8),
         0, 0, Vector3f::zero},
        {"lying capsule grazes past the box edge", Vector3f(1.2f, 0, 0), Vector3f(3.0f, 0, 0), 0.1f, Vector3f(0, 0, 1),
         kInfinity, ~0u, 0, 0, Vector3f::zero},
        // The end point at x = 4.6 meets the sphere 0.4 off its centre line.
        {"lying capsule meets the sphere", Vector3f(1.6f, 0, 0), Vector3f(4.6f, 0, 0), 0.5f, Vector3f(0, 0, 1), kInfinity,
         ~0u, 2, 10.0f - std::sqrt(2.09f), Vector3f(-0.4f, 0, -std::sqrt(2.09f)) / 1.5f},
        {"sphere cast (equal end points)", Vector3f(5, 0, 0), Vector3f(5, 0, 0), 0.5f, Vector3f(0, 0, 1), kInfinity, ~0u, 2,
         8.5f, Vector3f(0, 0, -1)},
        {"sphere cast onto the capsule cap", Vector3f(-5, 10, 10), Vector3f(-5, 10, 10), 0.5f, Vector3f(0, -1, 0),
         kInfinity, ~0u, 3, 8.0f, Vector3f(0, 1, 0)},
    };
    Collider* const targets[] = {nullptr, m_Box, m_Sphere, m_Capsule};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        hit.distance = -7.0f;
        const bool found = m_Physics->CapsuleCast(c.p1, c.p2, c.radius, c.direction, c.distance, hit, c.mask);
        EXPECT_EQ(c.target != 0, found) << c.name;
        const std::vector<RaycastHit>& all = m_Physics->CapsuleCastAll(c.p1, c.p2, c.radius, c.direction, c.distance, c.mask);
        // No sweep in the table has more than one collider in its path, so the full list holds
        // exactly the closest hit or nothing.
        EXPECT_EQ(c.target != 0 ? 1u : 0u, all.size()) << c.name;
        if (c.target == 0)
        {
            EXPECT_EQ(-7.0f, hit.distance) << c.name;
            continue;
        }
        if (!found)
            continue;
        EXPECT_EQ(targets[c.target], hit.collider) << c.name;
        // Sweeps are held to a tolerance ten times wider than the rays above.
        EXPECT_NEAR(c.hitDistance, hit.distance, 2e-2f) << c.name;
        ExpectNear(c.normal, hit.normal, 2e-2f, c.name);
        EXPECT_EQ(Vector2f(0, 0), hit.uv) << c.name;
        // Has to stop the test, because the next lines read all[0] and the size check above only
        // records a failure.
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(hit.collider, all[0].collider) << c.name;
        EXPECT_NEAR(hit.distance, all[0].distance, 1e-3f) << c.name;
    }
}

TEST_F(PhysicsQueries, CapsuleCastAllListsEveryColliderInTheWayNearestFirst)
{
    Collider* boxes[3];
    // Creates the farthest box first, at z = 30, then 20 and 10, while boxes[] is filled nearest
    // first. Creation order is thus the reverse of the expected order, so the check passes only if
    // the results are ordered by distance.
    for (int i = 0; i < 3; ++i)
        boxes[2 - i] = &Add<BoxCollider>(MakeObject("Box", Vector3f(0, 0, 10.0f * (3 - i))));
    const std::vector<RaycastHit>& hits =
        m_Physics->CapsuleCastAll(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.25f, Vector3f(0, 0, 1), kInfinity, ~0u);
    ASSERT_EQ(3u, hits.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(boxes[i], hits[i].collider);
        // Half the box (0.5) and the capsule's radius (0.25) come off each centre distance, giving
        // 9.25, 19.25 and 29.25.
        EXPECT_NEAR(10.0f * (i + 1) - 0.75f, hits[i].distance, 2e-2f);
    }
}

TEST_F(PhysicsQueries, AnUnlimitedCapsuleCastStopsAtAMillionUnits)
{
    BoxCollider& box = Add<BoxCollider>(MakeObject("Far", Vector3f(0, 0, 2000000)));
    RaycastHit hit;
    // Infinity is accepted as a distance, but the sweep covers a finite length, so a box at two
    // million units is out of reach.
    EXPECT_FALSE(m_Physics->CapsuleCast(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), kInfinity,
                                        hit, ~0u));
    // Within the million units it is met.
    TransformOf(*box.GetGameObjectPtr()).SetPosition(Vector3f(0, 0, 500000));
    ASSERT_TRUE(m_Physics->CapsuleCast(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), kInfinity,
                                       hit, ~0u));
    EXPECT_EQ(&box, hit.collider);
    // The near face is at 499999.5 and the radius takes off another 0.5. Floats of this size are
    // about 0.03 apart, so a tight tolerance would be pointless.
    EXPECT_NEAR(499999.0f, hit.distance, 1.0f);
}

TEST_F(PhysicsQueries, OverlapsTestTheGeometryNotJustTheBounds)
{
    // A box turned 45 degrees about Z: its bounds reach 1.414 along X and Y, its corner only 1.
    GameObject& turnedObject = MakeObject("Turned", Vector3f::zero);
    // A quaternion takes half the angle: 0.3926991 radians is 22.5 degrees, which makes the 45
    // degree turn.
    const float s = std::sin(0.3926991f), c = std::cos(0.3926991f);
    TransformOf(turnedObject).SetRotation(Quaternionf(0, 0, s, c));
    BoxCollider& turned = Add<BoxCollider>(turnedObject);
    turned.SetSize(Vector3f(2, 2, 2));
    SphereCollider& ball = Add<SphereCollider>(MakeObject("Ball", Vector3f(4, 0, 0)));
    GameObject& pillObject = MakeObject("Pill", Vector3f(0, 4, 0));
    pillObject.SetLayer(5);
    CapsuleCollider& pill = Add<CapsuleCollider>(pillObject);
    // With the default radius of 0.5 the pill reaches from y = 2.5 to y = 5.5, and its upper cap
    // is centred at y = 5.
    pill.SetHeight(3.0f);

    // In the corner of the bounds, 0.697 away from the turned box.
    const Vector3f corner(1.2f, 1.2f, 0);
    EXPECT_TRUE(m_Physics->OverlapSphere(corner, 0.1f, ~0u).empty());
    EXPECT_FALSE(m_Physics->CheckSphere(corner, 0.1f, ~0u));
    // The point lies 1.2 * sqrt(2) = 1.697 from the centre along the diagonal, where the turned
    // face is 1 away. Radii of 0.69 and 0.71 bracket the remaining 0.697.
    EXPECT_FALSE(m_Physics->CheckSphere(corner, 0.69f, ~0u));
    EXPECT_TRUE(m_Physics->CheckSphere(corner, 0.71f, ~0u));
    // The segment runs parallel to Z, the axis of the turn, so its gap to the box is the same
    // 0.697 as for the sphere.
    EXPECT_FALSE(m_Physics->CheckCapsule(Vector3f(1.2f, 1.2f, -3), Vector3f(1.2f, 1.2f, 3), 0.69f, ~0u));
    EXPECT_TRUE(m_Physics->CheckCapsule(Vector3f(1.2f, 1.2f, -3), Vector3f(1.2f, 1.2f, 3), 0.71f, ~0u));
    // A capsule lying across the turned box's corner region, its end points outside it.
    EXPECT_TRUE(m_Physics->CheckCapsule(Vector3f(-3, 0, 0), Vector3f(3, 0, 0), 0.1f, ~0u));

    // Covers x = 1.4 to 3.6, just enough to touch the turned box's corner at 1.414 and the ball's
    // side at 3.5.
    const std::vector<Collider*>& near = m_Physics->OverlapSphere(Vector3f(2.5f, 0, 0), 1.1f, ~0u);
    ASSERT_EQ(2u, near.size());
    EXPECT_EQ(&turned, near[0]);
    EXPECT_EQ(&ball, near[1]);
    // Sphere and capsule geometry: the pill's lower cap ends at y = 2.5.
    EXPECT_TRUE(m_Physics->CheckSphere(Vector3f(0, 2.0f, 0), 0.51f, 1u << 5));
    EXPECT_FALSE(m_Physics->CheckSphere(Vector3f(0, 2.0f, 0), 0.49f, 1u << 5));
    // With the pill's layer left out nothing remains to hit: the sphere's lowest point, y = 1.49,
    // stays above the turned box's top corner at 1.414.
    EXPECT_FALSE(m_Physics->CheckSphere(Vector3f(0, 2.0f, 0), 0.51f, ~(1u << 5)));
    EXPECT_TRUE(m_Physics->CheckCapsule(Vector3f(-2, 2.4f, 0), Vector3f(2, 2.4f, 0), 0.11f, ~0u));
    EXPECT_FALSE(m_Physics->CheckCapsule(Vector3f(-2, 2.3f, 0), Vector3f(2, 2.3f, 0), 0.1f, 1u << 5));
    EXPECT_TRUE(m_Physics->CheckCapsule(Vector3f(3, -2, 0), Vector3f(3, 2, 0), 0.51f, ~0u));
    // The point is sqrt(0.16 + 0.25) = 0.64 from the centre of the upper cap, so 0.14 from its
    // surface and within the radius of 0.2.
    const std::vector<Collider*>& pills = m_Physics->OverlapSphere(Vector3f(0.4f, 5.5f, 0), 0.2f, ~0u);
    ASSERT_EQ(1u, pills.size());
    EXPECT_EQ(&pill, pills[0]);
    EXPECT_TRUE(m_Physics->OverlapSphere(Vector3f(0, 4, 0), 5.0f, 0u).empty());
}

TEST_F(PhysicsQueries, ScriptValuesThatAreNotNumbersOrPointBackwardsFindNothing)
{
    // A box behind the origin that a reversed sweep would meet, one ahead that valid queries meet.
    BoxCollider& behind = Add<BoxCollider>(MakeObject("Behind", Vector3f(0, 0, -10)));
    Add<BoxCollider>(MakeObject("Ahead", Vector3f(0, 0, 10)));
    LogCapture log(LogCapture::kQuietConsole);
    struct RayCase
    {
        const char* name;
        Vector3f origin, direction;
        float distance;
        // Whether the three ray queries together must add at least one log entry. Values that are
        // not finite are reported, while a negative distance or a zero direction simply finds
        // nothing. An infinite distance is valid.
        bool logged;
    };
    const RayCase rays[] = {
        {"NaN origin", Vector3f(kNaN, 0, 0), Vector3f(0, 0, 1), kInfinity, true},
        {"infinite origin", Vector3f(0, kInfinity, 0), Vector3f(0, 0, 1), kInfinity, true},
        {"NaN direction", Vector3f::zero, Vector3f(0, kNaN, 1), kInfinity, true},
        {"NaN distance", Vector3f::zero, Vector3f(0, 0, 1), kNaN, true},
        {"negative distance", Vector3f::zero, Vector3f(0, 0, 1), -20.0f, false},
        {"zero direction", Vector3f::zero, Vector3f::zero, kInfinity, false},
    };
    for (const RayCase& c : rays)
    {
        // The capture keeps growing over the cases, so each one compares against the count at its
        // own start.
        const size_t before = log.Entries().size();
        const Ray ray(c.origin, c.direction);
        RaycastHit hit;
        hit.distance = -7.0f;
        EXPECT_FALSE(m_Physics->Raycast(ray, c.distance, hit, ~0u)) << c.name;
        EXPECT_EQ(-7.0f, hit.distance) << c.name;
        EXPECT_FALSE(m_Physics->RaycastTest(ray, c.distance, ~0u)) << c.name;
        EXPECT_TRUE(m_Physics->RaycastAll(ray, c.distance, ~0u).empty()) << c.name;
        EXPECT_EQ(c.logged, log.Entries().size() > before) << c.name;
    }
    // Has no log column: for sweeps only the empty result is checked. The second end point is the
    // same for all cases and is passed in the loop.
    struct SweepCase
    {
        const char* name;
        Vector3f p1;
        float radius;
        Vector3f direction;
        float distance;
    };
    const SweepCase sweeps[] = {
        {"negative distance would sweep backwards", Vector3f::zero, 0.5f, Vector3f(0, 0, 1), -100.0f},
        {"NaN distance", Vector3f::zero, 0.5f, Vector3f(0, 0, 1), kNaN},
        {"NaN radius", Vector3f::zero, kNaN, Vector3f(0, 0, 1), 100.0f},
        {"negative radius", Vector3f::zero, -1.0f, Vector3f(0, 0, 1), 100.0f},
        {"NaN direction", Vector3f::zero, 0.5f, Vector3f(kNaN, 0, 1), 100.0f},
        {"NaN end point", Vector3f(0, kNaN, 0), 0.5f, Vector3f(0, 0, 1), 100.0f},
    };
    for (const SweepCase& c : sweeps)
    {
        RaycastHit hit;
        EXPECT_FALSE(m_Physics->CapsuleCast(c.p1, Vector3f(0, 0.5f, 0), c.radius, c.direction, c.distance, hit, ~0u))
            << c.name;
        // Names the particular wrong answer to rule out: a sweep of -100 along +Z would run into
        // the box at z = -10.
        EXPECT_NE(&behind, hit.collider) << c.name;
        EXPECT_TRUE(m_Physics->CapsuleCastAll(c.p1, Vector3f(0, 0.5f, 0), c.radius, c.direction, c.distance, ~0u).empty())
            << c.name;
    }
    const float badRadii[] = {kNaN, -1.0f, -kInfinity};
    for (float radius : badRadii)
    {
        // The centre is that of the box ahead, so a valid radius would find it and the empty
        // result can come only from the radius.
        EXPECT_TRUE(m_Physics->OverlapSphere(Vector3f(0, 0, 10), radius, ~0u).empty()) << radius;
        EXPECT_FALSE(m_Physics->CheckSphere(Vector3f(0, 0, 10), radius, ~0u)) << radius;
        EXPECT_FALSE(m_Physics->CheckCapsule(Vector3f(0, 0, 9), Vector3f(0, 0, 11), radius, ~0u)) << radius;
    }
    // Now the radius is valid and a single coordinate is NaN, which must be enough to find
    // nothing.
    EXPECT_TRUE(m_Physics->OverlapSphere(Vector3f(kNaN, 0, 10), 1.0f, ~0u).empty());
    EXPECT_FALSE(m_Physics->CheckSphere(Vector3f(0, kNaN, 10), 1.0f, ~0u));
    EXPECT_FALSE(m_Physics->CheckCapsule(Vector3f(0, 0, kNaN), Vector3f(0, 0, 11), 1.0f, ~0u));
    // The same queries with sound values do find the boxes.
    RaycastHit hit;
    // Guards against the checks above passing merely because the scene holds nothing to hit.
    EXPECT_TRUE(m_Physics->CapsuleCast(Vector3f::zero, Vector3f(0, 0.5f, 0), 0.5f, Vector3f(0, 0, 1), 100.0f, hit, ~0u));
    EXPECT_TRUE(m_Physics->CheckSphere(Vector3f(0, 0, 10), 1.0f, ~0u));
}
