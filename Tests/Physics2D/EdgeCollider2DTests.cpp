// EdgeCollider2D in the engine: its reset points, one two-sided edge fixture per segment counted
// as one shape, the merge rule under scale, the path rule on its points (non-finite or far points
// give no fixture), refused point lists, a box resting on an edge floor, and its points through
// the data writer, a file and the asset file manager.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
typedef std::vector<Vector2f> Points;

// The fixtures' segments in order, in the body's frame.
Points Segments(const EdgeCollider2D& edge)
{
    // Rebuilds the path from the fixtures: the start of the first segment, then the end of each
    // one. Two fixtures give three points, and a collider without fixtures gives an empty list.
    Points out;
    for (b2Fixture* fixture : edge.GetFixtures())
    {
        // A failed EXPECT in this helper marks the calling test as failed but does not stop it, so
        // the cast below runs either way.
        EXPECT_EQ(b2Shape::e_edge, fixture->GetType());
        const b2EdgeShape* shape = static_cast<const b2EdgeShape*>(fixture->GetShape());
        // A two-sided edge collides from both sides, so the order of the points does not decide
        // which side is solid.
        EXPECT_FALSE(shape->m_oneSided);
        if (out.empty())
            out.push_back(Vector2f(shape->m_vertex1.x, shape->m_vertex1.y));
        out.push_back(Vector2f(shape->m_vertex2.x, shape->m_vertex2.y));
    }
    return out;
}
} // namespace

typedef Physics2DWorldTest EdgeCollider2DTest;

TEST_F(EdgeCollider2DTest, ResetPointsMakeOneShape)
{
    // The height of 2 lets the test tell local points from built ones: there is no rigidbody, so
    // the segments come out at the world position.
    GameObject& object = MakeObject("Edge", Vector3f(0, 2, 0));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    // No renderer or mesh: the reset points stay.
    ASSERT_EQ(2, edge.GetPointCount());
    EXPECT_EQ(1, edge.GetEdgeCount());
    EXPECT_EQ(-0.5f, edge.GetPoints()[0].x);
    EXPECT_EQ(0.5f, edge.GetPoints()[1].x);
    EXPECT_EQ(1, edge.GetShapeCount());
    const Points segments = Segments(edge);
    ASSERT_EQ(2u, segments.size());
    // The fixture carries the object's height, while the collider's own points stay local.
    EXPECT_FLOAT_EQ(2.0f, segments[0].y);
}

TEST_F(EdgeCollider2DTest, MergeAndPathRules)
{
    // The points are given in local space and expected is the path after scaling and merging. An
    // empty expected list means that no fixture may exist.
    struct Case
    {
        std::string name;
        Points points;
        Vector3f scale;
        Points expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the second case 0.005 is dropped for being too close to 0, and 0.01 is then measured from
    // 0, not from the dropped point, so it stays. Merging happens after scaling: at scale 0.001
    // two points 1 apart become one, which leaves no segment. The square's last point equals its
    // first but not its neighbour, so all five stay.
    const std::vector<Case> cases = {
        {"0.001 apart merges", {{0, 0}, {0.001f, 0}, {1, 0}}, {1, 1, 1}, {{0, 0}, {1, 0}}},
        {"compared with the last kept point", {{0, 0}, {0.005f, 0}, {0.01f, 0}, {1, 0}}, {1, 1, 1},
         {{0, 0}, {0.01f, 0}, {1, 0}}},
        {"scaled to 0.001 apart", {{0, 0}, {1, 0}}, {0.001f, 0.001f, 1}, {}},
        {"negative x scale mirrors", {{0, 0}, {1, 2}}, {-1, 1, 1}, {{0, 0}, {-1, 2}}},
        {"a closed square stays an open chain", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {1, 1, 1},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"a NaN point", {{0, 0}, {nan, 0}, {1, 0}}, {1, 1, 1}, {}},
        {"an infinite point", {{0, 0}, {1, INFINITY}}, {1, 1, 1}, {}},
        {"a point past 1,000,000", {{0, 0}, {1, 0}, {0, 2e6f}}, {1, 1, 1}, {}},
    };
    GameObject& object = MakeObject("Edge");
    // One collider serves all the cases, so each SetPoints must also clear away what the case
    // before it built.
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the points, so that SetPoints builds with this case's scale.
        object.QueryComponent<Transform>()->SetLocalScale(c.scale);
        // A list with NaN or far points is still accepted and stored in full; it is the building
        // of fixtures that is withheld.
        ASSERT_TRUE(edge.SetPoints(c.points.data(), c.points.size()));
        EXPECT_EQ((int)c.points.size(), edge.GetPointCount());
        EXPECT_EQ(c.expected.empty() ? 0 : 1, edge.GetShapeCount());
        // A path of n points has n - 1 segments, yet counts as one shape: the square has four
        // fixtures. The empty case is split off because size() is unsigned and 0 - 1 would wrap to
        // a huge number.
        EXPECT_EQ(c.expected.empty() ? 0u : c.expected.size() - 1, edge.GetFixtures().size());
        const Points segments = Segments(edge);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the length
        // of one.
        ASSERT_EQ(c.expected.size(), segments.size());
        for (size_t i = 0; i < segments.size(); ++i)
        {
            EXPECT_FLOAT_EQ(c.expected[i].x, segments[i].x);
            EXPECT_FLOAT_EQ(c.expected[i].y, segments[i].y);
        }
    }
}

TEST_F(EdgeCollider2DTest, FewerThanTwoPointsChangeNothing)
{
    GameObject& object = MakeObject("Edge");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    const Points three = {{0, 0}, {1, 0}, {1, 1}};
    ASSERT_TRUE(edge.SetPoints(three.data(), three.size()));
    b2Fixture* first = edge.GetFixtures()[0];
    const Vector2f one(5, 5);
    // A refused list returns false, and the earlier three points stay with their two fixtures.
    EXPECT_FALSE(edge.SetPoints(&one, 1));
    EXPECT_FALSE(edge.SetPoints(nullptr, 0));
    EXPECT_EQ(3, edge.GetPointCount());
    ASSERT_EQ(2u, edge.GetFixtures().size());
    // The same pointer shows that the refused calls did not even rebuild an identical shape.
    EXPECT_EQ(first, edge.GetFixtures()[0]);
    // Afterwards the points and the fixtures disagree: two points are stored, but the two fixtures
    // of the old three-point path are still in place.
    edge.Reset();
    EXPECT_EQ(2, edge.GetPointCount());
    // Reset does not rebuild.
    EXPECT_EQ(2u, edge.GetFixtures().size());
}

TEST_F(EdgeCollider2DTest, ABoxRestsOnAnEdgeFloor)
{
    GameObject& floor = MakeObject("Floor");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(floor);
    // The inner joints lie at x = -1 and x = 1. The crate is 1 wide and centred on 0.1, so it
    // covers -0.4 to 0.6 and lands on the middle segment.
    const Points ground = {{-5, 0}, {-1, 0}, {1, 0}, {5, 0}};
    ASSERT_TRUE(edge.SetPoints(ground.data(), ground.size()));
    GameObject& crate = MakeObject("Crate", Vector3f(0.1f, 2, 0));
    Add<BoxCollider2D>(crate);
    // Added after the box, whose fixture must therefore move over to this body; otherwise the
    // crate would not fall.
    Rigidbody2D& body = Add<Rigidbody2D>(crate);
    Step(150);
    const Vector3f position = crate.QueryComponent<Transform>()->GetPosition();
    // The floor is at y = 0 and the unit box reaches 0.5 below its centre. The tolerance leaves
    // room for the small gap or overlap that Box2D allows at contacts.
    EXPECT_NEAR(0.5f, position.y, 0.05f);
    EXPECT_NEAR(0.0f, body.GetVelocity().y, 0.01f);
}

TEST_F(EdgeCollider2DTest, PointsThroughTheDataWriterAndAFile)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    {
        GameObject& live = MakeObject("Stored");
        EdgeCollider2D& edge = Add<EdgeCollider2D>(live);
        // The NaN in the last point must survive storage, although it keeps the live collider from
        // building a fixture.
        const Points stored = {{0, 0}, {1, 0.5f}, {2, 0}, {std::numeric_limits<float>::quiet_NaN(), 1}};
        ASSERT_TRUE(edge.SetPoints(stored.data(), stored.size()));
        EXPECT_EQ(0, edge.GetShapeCount());
        SerializedFileWriter writer;
        // The ids mapped here must match those passed to AddObject below. Id 1, the collider, is
        // the one looked up after writing.
        writer.MapReference(live.GetInstanceID(), 0, 2);
        writer.MapReference(live.QueryComponent<Transform>()->GetInstanceID(), 0, 3);
        writer.MapReference(edge.GetInstanceID(), 0, 1);
        ASSERT_TRUE(writer.AddObject(2, ClassID_GameObject, live));
        ASSERT_TRUE(writer.AddObject(3, ClassID_Transform, *live.QueryComponent<Transform>()));
        ASSERT_TRUE(writer.AddObject(1, ClassID_EdgeCollider2D, edge));
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    // The dynamic_cast gives null both for a failed load and for an object of another type, so the
    // one check below covers the two.
    EdgeCollider2D* loaded =
        dynamic_cast<EdgeCollider2D*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(4, loaded->GetPointCount());
    EXPECT_EQ(0.5f, loaded->GetPoints()[1].y);
    // NaN is unequal even to itself, so it needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(loaded->GetPoints()[3].x));
    EXPECT_EQ(0, loaded->GetShapeCount());
    // The stored points with their NaN, given to a live collider, build nothing.
    GameObject& object = MakeObject("Live");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    ASSERT_TRUE(edge.SetPoints(loaded->GetPoints().data(), loaded->GetPoints().size()));
    EXPECT_EQ(0, edge.GetShapeCount());
    // The ids are copied into a set first, so destroying objects cannot disturb the container
    // being walked.
    std::set<int32_t> ids;
    data.manager->GetLoadedInstanceIDsAtPath(path, ids);
    // The lookup must not load, or the cleanup could bring objects back. Destroying a game object
    // takes its components with it, so an id later in the set may already give null.
    for (int32_t id : ids)
        if (Object* o = Object::IDToPointerNoLoad(id))
            if (o->GetClassID() == ClassID_GameObject)
                DestroyObjectHighLevel(o, true);
}

#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

TEST_F(EdgeCollider2DTest, SmartResetSpansTheSpriteBounds)
{
    // 120 x 160 texels at 20 per unit: extent (3, 4); the pivot puts the centre at (1, 2).
    Texture2D* texture = NewObject<Texture2D>();
    ASSERT_TRUE(texture->CreateImage(120, 160, kTexFormatRGBA32));
    Sprite* sprite = NewObject<Sprite>();
    // The pivot is at texel (40, 40) and the middle of the sprite at (60, 80). The difference of
    // (20, 40) at 20 texels per unit gives the centre (1, 2).
    sprite->Initialize(texture, Rectf(0, 0, 120, 160), Vector2f(1.0f / 3.0f, 0.25f), 20, 0, 0);
    {
        GameObject& object = MakeObject("Sprite");
        // The sprite has to be set before the collider is added, because the points are taken from
        // the bounds at that moment.
        Add<SpriteRenderer>(object).SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
        EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
        ASSERT_EQ(2, edge.GetPointCount());
        // The edge runs across the bounds at mid height: x from 1 - 3 = -2 to 1 + 3 = 4, both ends
        // at y = 2.
        EXPECT_NEAR(-2.0f, edge.GetPoints()[0].x, 1e-5f);
        EXPECT_NEAR(2.0f, edge.GetPoints()[0].y, 1e-5f);
        EXPECT_NEAR(4.0f, edge.GetPoints()[1].x, 1e-5f);
        EXPECT_NEAR(2.0f, edge.GetPoints()[1].y, 1e-5f);
        // Taking the bounds rebuilds.
        EXPECT_EQ(1, edge.GetShapeCount());
    }
    {
        // Bounds of no width (a renderer without a sprite): the reset segment.
        GameObject& object = MakeObject("No sprite");
        // Without a width both ends of the edge would fall on the same point, which could not form
        // a segment.
        Add<SpriteRenderer>(object);
        EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
        ASSERT_EQ(2, edge.GetPointCount());
        EXPECT_EQ(-0.5f, edge.GetPoints()[0].x);
        EXPECT_EQ(0.5f, edge.GetPoints()[1].x);
    }
    // The sprite goes before the texture it was initialised with.
    DeleteObjectInternal(sprite);
    DeleteObjectInternal(texture);
}
