// PolygonCollider2D in the engine: its default and reset outlines, one fixture per convex piece on
// the right body, the path operations and their refusals (a negative path count among them), the
// rebuild on scale, a box resting on a polygon floor, and its paths through the data writer, a
// file and the asset file manager.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Polygon2DPaths.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Keeps the points in the order written and does not repeat the first one at the end: four corners
// make a square, the last joined back to the first.
dynamic_array<Vector2f> PathOf(std::initializer_list<Vector2f> points)
{
    dynamic_array<Vector2f> out;
    for (const Vector2f& p : points)
        out.push_back(p);
    return out;
}

// The corners lie on a circle of the given radius about the origin, since both axes get the same
// radius.
dynamic_array<Vector2f> Regular(int sides, float radius)
{
    Polygon2D::TPath path;
    CreateRegularPolygonPath(sides, Vector2f(radius, radius), Vector2f(0, 0), path);
    return path;
}

// Counts a corner once for each piece that uses it, so a square kept whole gives 4 but one cut
// into two triangles would give 6. The cast is unchecked: each fixture must hold a polygon shape,
// which rules out circle colliders.
int TotalVertices(const Collider2D& collider)
{
    int total = 0;
    for (b2Fixture* fixture : collider.GetFixtures())
        total += static_cast<b2PolygonShape*>(fixture->GetShape())->m_count;
    return total;
}
} // namespace

typedef Physics2DWorldTest PolygonCollider2DTest;

TEST_F(PolygonCollider2DTest, TheResetPentagonIsOneFixtureOnTheGroundBody)
{
    GameObject& object = MakeObject("Floor", Vector3f(3, 4, 0));
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(object);
    ASSERT_EQ(1, polygon.GetPathCount());
    const dynamic_array<Vector2f> points = polygon.GetPoints();
    ASSERT_EQ(5u, points.size());
    // The corners start at the top and are 72 degrees apart. That is 1.2566371 radians, so the
    // second one has x = sin(72°), about 0.951.
    EXPECT_FLOAT_EQ(0.0f, points[0].x);
    EXPECT_FLOAT_EQ(1.0f, points[0].y);
    // Clockwise: the second vertex is to the right.
    EXPECT_NEAR(std::sin(1.2566371f), points[1].x, 1e-6f);
    ASSERT_EQ(1, polygon.GetShapeCount());
    EXPECT_TRUE(polygon.IsOnGroundBody());
    b2Fixture* fixture = polygon.GetFixtures()[0];
    EXPECT_EQ(GetPhysics2DGroundBody(), fixture->GetBody());
    EXPECT_EQ(5, static_cast<b2PolygonShape*>(fixture->GetShape())->m_count);
    // The fixture's user data leads back from a Box2D fixture to the collider that owns it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&polygon), fixture->GetUserData().pointer);
    // At the object's world position.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(3, 4.9f)));
    // Local (0, 0.9) is just under the top corner at y = 1. It would be inside if the outline were
    // built at the world origin instead of at (3, 4).
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0, 0.9f)));
}

TEST_F(PolygonCollider2DTest, PathTable)
{
    struct Case
    {
        std::string name;
        std::vector<dynamic_array<Vector2f>> paths;
        // A range, because the outline may be cut in more than one valid way. The L has one inward
        // corner, so it needs at least 2 convex pieces, and cutting its 6 points into triangles
        // gives 4.
        int minFixtures, maxFixtures;
    };
    const dynamic_array<Vector2f> outer = PathOf({{-2, -2}, {-2, 2}, {2, 2}, {2, -2}});
    const dynamic_array<Vector2f> inner = PathOf({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
    const std::vector<Case> cases = {
        {"12 points", {Regular(12, 1)}, 2, 12},
        {"L shape", {PathOf({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}, 2, 4},
        {"ring", {outer, inner}, 2, 16},
        {"figure eight", {PathOf({{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})}, 2, 4},
        {"collinear", {PathOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}})}, 0, 0},
        {"a first path of 2 points stops the build", {PathOf({{0, 0}, {1, 0}}), Regular(10, 1)}, 0, 0},
        {"a far path contributes nothing", {Regular(5, 1), PathOf({{0, 0}, {2e6f, 0}, {0, 5}})}, 1, 1},
        {"a NaN point drops its path", {PathOf({{0, 0}, {NAN, 0}, {0, 5}}), inner}, 1, 2},
    };
    GameObject& object = MakeObject("Shape");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(object);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The count comes first because SetPath refuses an index beyond it. One collider serves
        // all the cases, so old and new paths can be mixed until the last SetPath; the fixtures
        // are looked at only after that.
        polygon.SetPathCount((int)c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i)
            polygon.SetPath((int)i, c.paths[i]);
        EXPECT_GE(polygon.GetShapeCount(), c.minFixtures);
        EXPECT_LE(polygon.GetShapeCount(), c.maxFixtures);
        // Box2D polygons hold at most 8 vertices by default, which is why even the convex outline
        // of 12 points needs two pieces or more.
        for (b2Fixture* fixture : polygon.GetFixtures())
            EXPECT_LE(static_cast<b2PolygonShape*>(fixture->GetShape())->m_count, 8);
    }
    // The ring's hole stays empty.
    polygon.SetPathCount(2);
    polygon.SetPath(0, outer);
    polygon.SetPath(1, inner);
    // Both squares run clockwise, so the hole comes from one path lying inside the other and not
    // from opposite winding. The point (1.5, 0) is in the band between x = 1 and x = 2, while the
    // origin is inside the inner square.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(1.5f, 0)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0, 0)));
}

TEST_F(PolygonCollider2DTest, PathOperationsAndRefusals)
{
    GameObject& object = MakeObject("Shape");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(object);
    // Raising the count keeps the reset pentagon as path 0 and adds an empty path 1. Once that is
    // filled, the total is 5 + 3 = 8 points in two fixtures.
    polygon.SetPathCount(2);
    polygon.SetPath(1, PathOf({{5, 5}, {6, 5}, {6, 6}}));
    ASSERT_EQ(2, polygon.GetShapeCount());
    EXPECT_EQ(8, polygon.GetTotalPointCount());

    LogCapture log(LogCapture::kQuietConsole);
    // Out of range: refused, the same fixtures rebuilt.
    polygon.SetPath(3, PathOf({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(2, polygon.GetPathCount());
    EXPECT_EQ(2, polygon.GetShapeCount());
    // A negative count (a script's pathCount) is refused instead of growing the store.
    polygon.SetPathCount(-1);
    EXPECT_EQ(2, polygon.GetPathCount());
    EXPECT_EQ(2, polygon.GetShapeCount());
    // Comparing the whole list checks the order too, and that each refused call logs one error and
    // no more.
    EXPECT_EQ(log.Texts(LogType::Error), (std::vector<std::string>{"Failed setting path. Index is out of bounds.",
                                                                    "Failed setting path count. -1 is negative."}));
    dynamic_array<Vector2f> path;
    // With two paths the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(polygon.GetPath(2, path));
    EXPECT_FALSE(polygon.GetPath(-1, path));
    ASSERT_TRUE(polygon.GetPath(1, path));
    EXPECT_EQ(3u, path.size());

    // Zero is a valid count, unlike -1: it drops the paths and their fixtures.
    polygon.SetPathCount(0);
    EXPECT_EQ(0, polygon.GetPathCount());
    EXPECT_EQ(0, polygon.GetShapeCount());
    EXPECT_TRUE(polygon.GetPoints().empty());
    // Index 0 of an empty store makes the first path.
    polygon.SetPath(0, PathOf({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(1, polygon.GetShapeCount());
    // No points is not the same as no paths: path 0 stays in the store but is empty, so the path
    // count is 1 while points and fixtures are 0.
    polygon.SetPoints(nullptr, 0);
    EXPECT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(0, polygon.GetTotalPointCount());
    EXPECT_EQ(0, polygon.GetShapeCount());

    polygon.CreatePrimitive(4, Vector2f(1, 1), Vector2f(0, 0));
    const dynamic_array<Vector2f> square = polygon.GetPoints();
    // Four sides start at the top and go clockwise in steps of 90 degrees. The tolerance below is
    // for the sines and cosines, which do not come out as exact zeros.
    const Vector2f expected[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    ASSERT_EQ(4u, square.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i].x, square[i].x, 1e-6f);
        EXPECT_NEAR(expected[i].y, square[i].y, 1e-6f);
    }
    EXPECT_EQ(1, polygon.GetShapeCount());
    EXPECT_EQ(4, TotalVertices(polygon));
}

TEST_F(PolygonCollider2DTest, ScaleAndBodyRebuildThePieces)
{
    GameObject& object = MakeObject("Shape");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(object);
    // The array made by PathOf lives until the end of this statement, so its pointer is valid for
    // this call only.
    polygon.SetPoints(PathOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}}).data(), 4);
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(1.5f, 0.5f)));
    object.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));
    // Doubling x stretches the square from 0..1 to 0..2, which takes in x = 1.5. No step runs in
    // between, so the query must already see the rebuilt shape.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(1.5f, 0.5f)));
    ASSERT_EQ(1, polygon.GetShapeCount());
    // A tiny scale collapses the square: no fixture.
    object.QueryComponent<Transform>()->SetLocalScale(Vector3f(0.001f, 0.001f, 1));
    EXPECT_EQ(0, polygon.GetShapeCount());
    object.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 1, 1));
    // The piece comes back because the stored path keeps its unscaled points; only the fixtures
    // were lost at the tiny scale.
    EXPECT_EQ(1, polygon.GetShapeCount());
    // A rigidbody takes the fixtures onto its body.
    Rigidbody2D& body = Add<Rigidbody2D>(object);
    ASSERT_NE(nullptr, body.GetBody());
    ASSERT_EQ(1, polygon.GetShapeCount());
    EXPECT_FALSE(polygon.IsOnGroundBody());
    EXPECT_EQ(body.GetBody(), polygon.GetFixtures()[0]->GetBody());
    EXPECT_EQ(&body, polygon.GetAttachedRigidbody());
}

TEST_F(PolygonCollider2DTest, ABoxRestsOnAPolygonFloor)
{
    GameObject& floor = MakeObject("Floor");
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(floor);
    // An L-shaped floor: two or more pieces, top surface at y = 0 under the box.
    polygon.SetPoints(PathOf({{-5, -1}, {-5, 0}, {5, 0}, {5, 3}, {6, 3}, {6, -1}}).data(), 6);
    // The inward corner at (5, 0) makes the outline concave, so no single convex piece can cover
    // it.
    ASSERT_GE(polygon.GetShapeCount(), 2);
    GameObject& crate = MakeObject("Crate", Vector3f(0, 2, 0));
    Add<BoxCollider2D>(crate);
    Rigidbody2D& body = Add<Rigidbody2D>(crate);
    Step(150);
    const Vector3f position = crate.QueryComponent<Transform>()->GetPosition();
    // The crate's centre rests half its height above the floor top at y = 0. The x check below
    // shows that the seams between the pieces do not push it sideways.
    EXPECT_NEAR(0.5f, position.y, 0.05f);
    EXPECT_NEAR(0.0f, position.x, 0.01f);
    EXPECT_NEAR(0.0f, body.GetVelocity().y, 0.01f);
}

namespace
{
// These ids name the objects inside the file. The mapped references, the added objects and the
// later lookup must all use the same ones.
constexpr int32_t kColliderPath = 1;
constexpr int32_t kGameObjectPath = 2;
constexpr int32_t kTransformPath = 3;
} // namespace

TEST_F(PolygonCollider2DTest, PathsThroughTheDataWriterAndAFile)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    {
        GameObject& live = MakeObject("Stored");
        PolygonCollider2D& polygon = Add<PolygonCollider2D>(live);
        // Path 2 is never set, so the file must carry an empty path and not drop it.
        polygon.SetPathCount(3);
        polygon.SetPath(0, PathOf({{-2, -2}, {-2, 2}, {2, 2}, {2, -2}}));
        polygon.SetPath(1, PathOf({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}));
        polygon.SetIsTrigger(true);
        SerializedFileWriter writer;
        // All three are mapped before any object is added, because the game object and its
        // components refer to each other and the first one written already names the others.
        writer.MapReference(live.GetInstanceID(), 0, kGameObjectPath);
        writer.MapReference(live.QueryComponent<Transform>()->GetInstanceID(), 0, kTransformPath);
        writer.MapReference(polygon.GetInstanceID(), 0, kColliderPath);
        ASSERT_TRUE(writer.AddObject(kGameObjectPath, ClassID_GameObject, live));
        ASSERT_TRUE(writer.AddObject(kTransformPath, ClassID_Transform, *live.QueryComponent<Transform>()));
        ASSERT_TRUE(writer.AddObject(kColliderPath, ClassID_PolygonCollider2D, polygon));
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    // IDToPointer may load the object from the file. The cast gives null both for a failed load
    // and for another type, so the one assertion below covers both.
    PolygonCollider2D* loaded = dynamic_cast<PolygonCollider2D*>(
        Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, kColliderPath)));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(3, loaded->GetPathCount());
    dynamic_array<Vector2f> points;
    ASSERT_TRUE(loaded->GetPath(1, points));
    ASSERT_EQ(4u, points.size());
    // Exact comparison is right here: -1 and 1 have exact float values, and storing them must not
    // change them.
    EXPECT_EQ(-1.0f, points[0].x);
    EXPECT_EQ(1.0f, points[1].y);
    // The array still holds the four points of path 1, so finding it empty also shows that GetPath
    // clears what was there.
    ASSERT_TRUE(loaded->GetPath(2, points));
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(loaded->GetIsTrigger());
    // Loaded objects are persistent and not active: no fixture until the object is live.
    EXPECT_EQ(0, loaded->GetShapeCount());
    std::set<int32_t> ids;
    // The ids are gathered before anything is destroyed. Destroying a game object takes its
    // components with it, so a later id may no longer have an object; the lookup that does not
    // load then gives null instead of reading it back from the file.
    data.manager->GetLoadedInstanceIDsAtPath(path, ids);
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointerNoLoad(id))
            if (object->GetClassID() == ClassID_GameObject)
                DestroyObjectHighLevel(object, true);
}

#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A sprite of 80 x 80 texels at 20 per unit, pivot in the middle, opaque in a disc of radius 20
// texels (1 unit) about the centre.
Sprite* DiscSprite(std::vector<Object*>& made)
{
    // Neither the texture nor the sprite is a component, so destroying a game object does not
    // remove them. The caller deletes what is collected in made.
    Texture2D* texture = NewObject<Texture2D>();
    made.push_back(texture);
    EXPECT_TRUE(texture->CreateImage(80, 80, kTexFormatRGBA32));
    uint8_t* texels = texture->GetRawImageData();
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            // Measured from texel centres, so the disc is symmetric: columns 39 and 40 lie at -0.5
            // and 0.5. In row 40, column 59 gives 19.5² + 0.5² = 380.5 and is opaque, while column
            // 60 gives 420.5 and is clear.
            const float dx = x + 0.5f - 40, dy = y + 0.5f - 40;
            uint8_t* t = texels + ((size_t)y * 80 + x) * 4;
            t[0] = t[1] = t[2] = 255;
            // Only alpha marks the disc; the colour is white everywhere.
            t[3] = dx * dx + dy * dy <= 400.0f ? 255 : 0;
        }
    Sprite* sprite = NewObject<Sprite>();
    made.push_back(sprite);
    sprite->Initialize(texture, Rectf(0, 0, 80, 80), Vector2f(0.5f, 0.5f), 20, 0, 0);
    return sprite;
}
} // namespace

TEST_F(PolygonCollider2DTest, SmartResetTakesTheSpriteOutlineElseThePentagonOnTheBounds)
{
    std::vector<Object*> made;
    {
        GameObject& object = MakeObject("Sprite", Vector3f(10, 0, 0));
        SpriteRenderer& renderer = Add<SpriteRenderer>(object);
        // The sprite must be set before the collider is added, because adding it runs the reset
        // that looks for an outline.
        renderer.SetSprite(PPtr<Sprite>(DiscSprite(made)->GetInstanceID()));
        PolygonCollider2D& polygon = Add<PolygonCollider2D>(object);
        ASSERT_EQ(1, polygon.GetPathCount());
        const dynamic_array<Vector2f> outline = polygon.GetPoints();
        // More than 5 points rules out the fallback pentagon.
        ASSERT_GT(outline.size(), 5u);
        for (const Vector2f& p : outline)
        {
            const float r = std::sqrt(p.x * p.x + p.y * p.y);
            EXPECT_GT(r, 0.8f);
            EXPECT_LT(r, 1.45f); // detail 0.25 simplifies the circle into a coarse polygon around it
        }
        // The outline is built once the component is in place.
        EXPECT_GE(polygon.GetShapeCount(), 1);
        EXPECT_TRUE(polygon.OverlapPoint(Vector2f(10, 0)));
        EXPECT_TRUE(polygon.OverlapPoint(Vector2f(10.7f, 0)));
        // This is 1.6 units from the centre, beyond the largest corner radius allowed above but
        // within the sprite's half width of 80 / 20 / 2 = 2 units. A collider made from the
        // sprite's full rectangle would fail here.
        EXPECT_FALSE(polygon.OverlapPoint(Vector2f(11.6f, 0)));
    }
    {
        // A renderer without a sprite: the pentagon on its (empty) bounds has radius 1.
        GameObject& object = MakeObject("No sprite");
        Add<SpriteRenderer>(object);
        PolygonCollider2D& polygon = Add<PolygonCollider2D>(object);
        const dynamic_array<Vector2f> points = polygon.GetPoints();
        ASSERT_EQ(5u, points.size());
        EXPECT_FLOAT_EQ(1.0f, points[0].y);
    }
    for (Object* object : made)
        DeleteObjectInternal(object);
}
