// World queries of the 2D manager on the Box2D world: ray and line casts with their fractions,
// normals and start-inside hits, 3D rays against 2D colliders, point, circle and area overlaps, the
// depth range, the layer mask, the trigger rule, the array forms' capacity, the sort orders, and
// query shapes that are degenerate or not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const int kAllLayers = -1;

class Physics2DQueries : public Physics2DWorldTest
{
protected:
    // Along the x axis: a trigger circle "Trigger" (radius 0.5) at x = 2, z = 2; a unit box "Near" at
    // x = 5, z = 0; a unit box "Far" at x = 8, z = 5 on layer 8. All on the ground body.
    void MakeScene()
    {
        CircleCollider2D& trigger = Add<CircleCollider2D>(MakeObject("Trigger", Vector3f(2, 0, 2)));
        trigger.SetRadius(0.5f);
        trigger.SetIsTrigger(true);
        Add<BoxCollider2D>(MakeObject("Near", Vector3f(5, 0, 0))).SetSize(Vector2f(1, 1));
        GameObject& far = MakeObject("Far", Vector3f(8, 0, 5));
        far.SetLayer(8);
        Add<BoxCollider2D>(far).SetSize(Vector2f(1, 1));
    }

    static std::string Names(const RaycastHit2D* hits, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (text.empty() ? "" : " ") + std::string(hits[i].collider->GetGameObject().GetName());
        return text;
    }
    static std::string Names(const RaycastHit2DList& hits) { return Names(hits.data(), (int)hits.size()); }
    static std::string Names(Collider2D* const* colliders, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (text.empty() ? "" : " ") + std::string(colliders[i]->GetGameObject().GetName());
        return text;
    }
    static std::string Names(const Collider2DList& colliders) { return Names(colliders.data(), (int)colliders.size()); }

    Physics2DManager& Manager() { return *GetPhysics2DManager(); }
};
} // namespace

TEST_F(Physics2DQueries, RaycastAllReportsEveryColliderAlongTheRayByFraction)
{
    MakeScene();
    struct Case
    {
        float distance;
        int layerMask;
        bool hitTriggers;
        const char* names;
        std::vector<float> fractions;
    };
    const Case cases[] = {
        {10.0f, kAllLayers, true, "Trigger Near Far", {0.15f, 0.45f, 0.75f}},
        // Infinite rays report distances.
        {kInfinity, kAllLayers, true, "Trigger Near Far", {1.5f, 4.5f, 7.5f}},
        {10.0f, kAllLayers, false, "Near Far", {0.45f, 0.75f}},
        {10.0f, ~(1 << 8), true, "Trigger Near", {0.15f, 0.45f}},
        // Too short to reach the far box.
        {6.0f, kAllLayers, true, "Trigger Near", {1.5f / 6.0f, 4.5f / 6.0f}},
    };
    for (const Case& c : cases)
    {
        m_Settings->SetRaycastsHitTriggers(c.hitTriggers);
        RaycastHit2DList hits(kMemTempAlloc);
        const int count = Manager().RaycastAll(Vector2f(0, 0), Vector2f(3, 0), c.distance, c.layerMask, -kInfinity,
                                               kInfinity, hits);
        SCOPED_TRACE(c.names);
        ASSERT_EQ((int)c.fractions.size(), count);
        EXPECT_EQ(c.names, Names(hits));
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(c.fractions[i], hits[i].fraction, 1e-4f) << i;
    }
}

TEST_F(Physics2DQueries, ARayCrossingABoxReportsItOnceWithTheNearSide)
{
    MakeScene();
    RaycastHit2DList hits(kMemTempAlloc);
    ASSERT_EQ(1, Manager().LinecastAll(Vector2f(3, 0), Vector2f(7, 0), kAllLayers, -kInfinity, kInfinity, hits));
    EXPECT_EQ("Near", Names(hits));
    EXPECT_NEAR(4.5f, hits[0].point.x, 1e-4f);
    EXPECT_NEAR(0.0f, hits[0].point.y, 1e-4f);
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-4f);
    EXPECT_NEAR(0.375f, hits[0].fraction, 1e-4f);
}

TEST_F(Physics2DQueries, ARayStartingInsideAColliderReportsItFirstAtTheStart)
{
    MakeScene();
    RaycastHit2DList hits(kMemTempAlloc);
    ASSERT_EQ(2, Manager().RaycastAll(Vector2f(5.2f, 0), Vector2f(1, 0), 10.0f, kAllLayers, -kInfinity, kInfinity,
                                      hits));
    EXPECT_EQ("Near Far", Names(hits));
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(Vector2f(5.2f, 0), hits[0].point);
    // The reversed ray direction.
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-6f);
    EXPECT_NEAR(0.0f, hits[0].normal.y, 1e-6f);
    EXPECT_NEAR(0.23f, hits[1].fraction, 1e-4f);

    // A zero-length line still reports what holds its start, with no normal.
    ASSERT_EQ(1, Manager().LinecastAll(Vector2f(5, 0), Vector2f(5, 0), kAllLayers, -kInfinity, kInfinity, hits));
    EXPECT_EQ("Near", Names(hits));
    EXPECT_EQ(Vector2f(0, 0), hits[0].normal);
}

TEST_F(Physics2DQueries, DepthRangesIncludeBothEndsAndAreOrdered)
{
    MakeScene();
    struct Case
    {
        float minimum, maximum;
        const char* castNames;
        const char* overlapNames;
    };
    const Case cases[] = {
        {0.0f, 10.0f, "Trigger Near Far", "Near Trigger Far"},
        {10.0f, 0.0f, "Trigger Near Far", "Near Trigger Far"},
        {6.0f, 10.0f, "", ""},
        {5.0f, 5.0f, "Far", "Far"},
        {-kInfinity, 0.0f, "Near", "Near"},
        {2.0f, kInfinity, "Trigger Far", "Trigger Far"},
        {kNaN, 10.0f, "", ""},
    };
    for (const Case& c : cases)
    {
        RaycastHit2DList hits(kMemTempAlloc);
        Manager().LinecastAll(Vector2f(0, 0), Vector2f(10, 0), kAllLayers, c.minimum, c.maximum, hits);
        EXPECT_EQ(c.castNames, Names(hits)) << c.minimum << " " << c.maximum;
        Collider2DList colliders(kMemTempAlloc);
        Manager().OverlapAreaAll(Vector2f(0, -1), Vector2f(10, 1), kAllLayers, c.minimum, c.maximum, colliders);
        EXPECT_EQ(c.overlapNames, Names(colliders)) << c.minimum << " " << c.maximum;
    }
}

TEST_F(Physics2DQueries, OverlapsComeBackByDepthAndFollowTheTriggerRule)
{
    MakeScene();
    Collider2DList colliders(kMemTempAlloc);
    // Depths: Near 0, Trigger 2, Far 5.
    EXPECT_EQ(3, Manager().OverlapCircleAll(Vector2f(5, 0), 3.5f, kAllLayers, -kInfinity, kInfinity, colliders));
    EXPECT_EQ("Near Trigger Far", Names(colliders));
    EXPECT_EQ(3, Manager().OverlapAreaAll(Vector2f(9, 1), Vector2f(1, -1), kAllLayers, -kInfinity, kInfinity,
                                          colliders));
    EXPECT_EQ("Near Trigger Far", Names(colliders));
    EXPECT_EQ(1, Manager().OverlapPointAll(Vector2f(2.2f, 0.2f), kAllLayers, -kInfinity, kInfinity, colliders));
    EXPECT_EQ("Trigger", Names(colliders));
    // Radius 0 is the point test at the centre.
    EXPECT_EQ(1, Manager().OverlapCircleAll(Vector2f(5.4f, 0.4f), 0.0f, kAllLayers, -kInfinity, kInfinity,
                                            colliders));
    EXPECT_EQ("Near", Names(colliders));
    EXPECT_EQ(0, Manager().OverlapCircleAll(Vector2f(5.6f, 0), 0.0f, kAllLayers, -kInfinity, kInfinity, colliders));

    m_Settings->SetRaycastsHitTriggers(false);
    EXPECT_EQ(2, Manager().OverlapCircleAll(Vector2f(5, 0), 3.5f, kAllLayers, -kInfinity, kInfinity, colliders));
    EXPECT_EQ("Near Far", Names(colliders));
    EXPECT_EQ(0, Manager().OverlapPointAll(Vector2f(2, 0), kAllLayers, -kInfinity, kInfinity, colliders));
    RaycastHit2DList hits(kMemTempAlloc);
    EXPECT_EQ(0, Manager().LinecastAll(Vector2f(2, 0), Vector2f(2, 1), kAllLayers, -kInfinity, kInfinity, hits));
    EXPECT_EQ(0, Manager().GetRayIntersectionAll(Ray(Vector3f(2, 0, -5), Vector3f(0, 0, 1)), kInfinity, kAllLayers,
                                                 hits));
}

TEST_F(Physics2DQueries, ArrayFormsWriteTheLeadingResultsUpToTheirCapacity)
{
    MakeScene();
    RaycastHit2D hits[3];
    for (RaycastHit2D& hit : hits)
        hit = RaycastHit2D{Vector2f(-1, -1), Vector2f(-1, -1), -1.0f, nullptr};
    EXPECT_EQ(0, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), 10.0f, kAllLayers, -kInfinity, kInfinity, hits, 0));
    EXPECT_EQ(nullptr, hits[0].collider);
    ASSERT_EQ(1, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), kInfinity, kAllLayers, -kInfinity, kInfinity,
                                   hits, 1));
    EXPECT_EQ("Trigger", Names(hits, 1));
    EXPECT_NEAR(1.5f, hits[0].fraction, 1e-4f);
    // The rest of the array is left alone.
    EXPECT_EQ(nullptr, hits[1].collider);
    EXPECT_EQ(-1.0f, hits[1].fraction);
    ASSERT_EQ(2, Manager().Linecast(Vector2f(10, 0), Vector2f(0, 0), kAllLayers, -kInfinity, kInfinity, hits, 2));
    EXPECT_EQ("Far Near", Names(hits, 2));

    Collider2D* colliders[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(1, Manager().OverlapArea(Vector2f(0, -1), Vector2f(10, 1), kAllLayers, -kInfinity, kInfinity,
                                       colliders, 1));
    // The lowest depth.
    EXPECT_EQ("Near", Names(colliders, 1));
    EXPECT_EQ(nullptr, colliders[1]);
    EXPECT_EQ(0, Manager().OverlapCircle(Vector2f(5, 0), 5.0f, kAllLayers, -kInfinity, kInfinity, colliders, 0));
    ASSERT_EQ(1, Manager().OverlapCircle(Vector2f(5, 0), 5.0f, kAllLayers, 1.0f, kInfinity, colliders, 1));
    EXPECT_EQ("Trigger", Names(colliders, 1));
    ASSERT_EQ(1, Manager().OverlapPoint(Vector2f(8, 0), kAllLayers, -kInfinity, kInfinity, colliders, 3));
    EXPECT_EQ("Far", Names(colliders, 1));
    EXPECT_EQ(1, Manager().GetRayIntersection(Ray(Vector3f(8, 0, -5), Vector3f(0, 0, 1)), 20.0f, kAllLayers, hits, 1));
    EXPECT_EQ(0, Manager().GetRayIntersection(Ray(Vector3f(8, 0, -5), Vector3f(0, 0, 1)), 20.0f, kAllLayers, hits, 0));
}

TEST_F(Physics2DQueries, ThreeDimensionalRaysFindCollidersAtTheDepthsTheyCross)
{
    MakeScene();
    // A second box behind the near one.
    Add<BoxCollider2D>(MakeObject("Behind", Vector3f(5, 0, 3))).SetSize(Vector2f(2, 2));
    RaycastHit2DList hits(kMemTempAlloc);
    // Looking along +z from z = -10: nearest first, fractions as distances for an infinite ray.
    ASSERT_EQ(2, Manager().GetRayIntersectionAll(Ray(Vector3f(5.1f, 0.1f, -10), Vector3f(0, 0, 2)), kInfinity,
                                                 kAllLayers, hits));
    EXPECT_EQ("Near Behind", Names(hits));
    EXPECT_NEAR(10.0f, hits[0].fraction, 1e-4f);
    EXPECT_NEAR(13.0f, hits[1].fraction, 1e-4f);
    EXPECT_NEAR(5.1f, hits[0].point.x, 1e-5f);
    EXPECT_NEAR(0.1f, hits[0].point.y, 1e-5f);
    // Looking back along -z from z = 10 with a length of 20: the far side first, as fractions.
    ASSERT_EQ(2, Manager().GetRayIntersectionAll(Ray(Vector3f(5.1f, 0.1f, 10), Vector3f(0, 0, -1)), 20.0f,
                                                 kAllLayers, hits));
    EXPECT_EQ("Behind Near", Names(hits));
    EXPECT_NEAR(0.35f, hits[0].fraction, 1e-4f);
    EXPECT_NEAR(0.5f, hits[1].fraction, 1e-4f);
    // A slanted ray meets each collider's plane at its own point: it passes beside the near box.
    ASSERT_EQ(1, Manager().GetRayIntersectionAll(Ray(Vector3f(3.6f, 0, -1), Vector3f(0.5f, 0, 1)), 10.0f,
                                                 kAllLayers, hits));
    EXPECT_EQ("Behind", Names(hits));
    EXPECT_NEAR(5.6f, hits[0].point.x, 1e-4f);
    // Parallel to the plane: nothing.
    EXPECT_EQ(0, Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), kInfinity, kAllLayers,
                                                 hits));
    EXPECT_TRUE(hits.empty());
}

// A zero-width rectangle made by b2PolygonShape::Set would be welded into a 2 x 2 box at the origin:
// it must stay a thin rectangle where it is.
TEST_F(Physics2DQueries, DegenerateAreasStayThinRectanglesWhereTheyAre)
{
    Add<BoxCollider2D>(MakeObject("Origin", Vector3f(0, 0, 0))).SetSize(Vector2f(1, 1));
    Add<BoxCollider2D>(MakeObject("Right", Vector3f(20, 0, 0))).SetSize(Vector2f(1, 1));
    struct Case
    {
        Vector2f a, b;
        const char* names;
    };
    const Case cases[] = {
        // Zero width, zero height, a point and a sliver, each far from the origin.
        {Vector2f(20, -3), Vector2f(20, 3), "Right"},
        {Vector2f(17, 0.2f), Vector2f(23, 0.2f), "Right"},
        {Vector2f(20.1f, 0.1f), Vector2f(20.1f, 0.1f), "Right"},
        {Vector2f(30, -3), Vector2f(30, 3), ""},
        {Vector2f(10, -3), Vector2f(10.001f, 3), ""},
        {Vector2f(0.7f, 5), Vector2f(0.7f, -5), ""},
        // Through the origin's box.
        {Vector2f(0, -3), Vector2f(0, 3), "Origin"},
        // Not numbers: nothing, and no shape is made.
        {Vector2f(kNaN, 0), Vector2f(1, 1), ""},
        {Vector2f(-kInfinity, -1), Vector2f(kInfinity, 1), ""},
    };
    for (const Case& c : cases)
    {
        Collider2DList colliders(kMemTempAlloc);
        Manager().OverlapAreaAll(c.a, c.b, kAllLayers, -kInfinity, kInfinity, colliders);
        EXPECT_EQ(c.names, Names(colliders)) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
    b2PolygonShape shape;
    MakeQueryRectangle2D(Vector2f(20, -3), Vector2f(20, 3), shape);
    ASSERT_EQ(4, shape.m_count);
    EXPECT_NEAR(20.0f, shape.m_centroid.x, 1e-5f);
    EXPECT_NEAR(0.0f, shape.m_centroid.y, 1e-5f);
    EXPECT_NEAR(-3.0f, shape.m_vertices[0].y, 1e-5f);
    EXPECT_LT(shape.m_vertices[1].x - shape.m_vertices[0].x, 0.01f);
    EXPECT_EQ(0.01f, shape.m_radius);
}

TEST_F(Physics2DQueries, QueriesOfValuesThatAreNotNumbersFindNothing)
{
    MakeScene();
    RaycastHit2DList hits(kMemTempAlloc);
    Collider2DList colliders(kMemTempAlloc);
    EXPECT_EQ(0, Manager().RaycastAll(Vector2f(kNaN, 0), Vector2f(1, 0), 10.0f, kAllLayers, -kInfinity, kInfinity,
                                      hits));
    EXPECT_EQ(0, Manager().RaycastAll(Vector2f(0, 0), Vector2f(kNaN, 0), 10.0f, kAllLayers, -kInfinity, kInfinity,
                                      hits));
    EXPECT_EQ(0, Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), kNaN, kAllLayers, -kInfinity, kInfinity, hits));
    // A line too long for floats is a zero-length ray at its start.
    EXPECT_EQ(0, Manager().LinecastAll(Vector2f(-3e38f, 0), Vector2f(3e38f, 0), kAllLayers, -kInfinity, kInfinity,
                                       hits));
    EXPECT_EQ(1, Manager().LinecastAll(Vector2f(5, 0), Vector2f(kInfinity, 0), kAllLayers, -kInfinity, kInfinity,
                                       hits));
    EXPECT_EQ(0, Manager().GetRayIntersectionAll(Ray(Vector3f(5, 0, kNaN), Vector3f(0, 0, 1)), 10.0f, kAllLayers,
                                                 hits));
    EXPECT_EQ(0, Manager().OverlapPointAll(Vector2f(kNaN, kNaN), kAllLayers, -kInfinity, kInfinity, colliders));
    EXPECT_EQ(0, Manager().OverlapCircleAll(Vector2f(kNaN, 0), 1.0f, kAllLayers, -kInfinity, kInfinity, colliders));
    EXPECT_EQ(0, Manager().OverlapCircleAll(Vector2f(5, 0), kInfinity, kAllLayers, -kInfinity, kInfinity, colliders));
    // A NaN radius is the point test.
    EXPECT_EQ(1, Manager().OverlapCircleAll(Vector2f(5, 0), kNaN, kAllLayers, -kInfinity, kInfinity, colliders));
}
