// The 2D settings and material: layer pairs and their errors, iteration clamps, gravity that wakes
// resting bodies (not those with gravity scale 0), Reset, the material's limits, and the default
// material reaching new fixtures.
#include <gtest/gtest.h>

#include <limits>

#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
using Physics2DSettingsTest = Physics2DWorldTest;
} // namespace

// A set bit means the two layers collide, and each pair is stored twice: row 3 holds bit 7 and row
// 7 holds bit 3. Ignoring (3, 7) leaves row 3 at 0xFFFFFF7F and row 7 at 0xFFFFFFF7. The pair is
// then restored with the arguments swapped, since both orders must reach the same two bits.
TEST_F(Physics2DSettingsTest, IgnoringALayerPairClearsBothBits)
{
    Physics2DSettings& s = *m_Settings;
    s.IgnoreLayerCollision(3, 7, true);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 7), s.GetLayerCollisionMatrix()[3]);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 3), s.GetLayerCollisionMatrix()[7]);
    EXPECT_TRUE(s.GetIgnoreLayerCollision(7, 3));
    EXPECT_TRUE(s.GetIgnoreLayerCollision(3, 7));
    EXPECT_FALSE(s.GetIgnoreLayerCollision(3, 6));
    s.IgnoreLayerCollision(7, 3, false);
    EXPECT_FALSE(s.GetIgnoreLayerCollision(3, 7));
}

TEST_F(Physics2DSettingsTest, LayersOutsideTheRangeAreReportedAndChangeNothing)
{
    // Each pair has one bad layer, tried in both positions, so a range check on only one argument
    // would fail here. 32 is already outside, because a row has bits 0 to 31.
    for (auto [a, b] : {std::pair<int, int>{32, 0}, {0, 32}, {-1, 4}, {4, -1}})
    {
        // The capture lives inside the loop, so the count starts again for each pair. The set and
        // the query together must log two errors, and the query must answer false.
        LogCapture log(LogCapture::kQuietConsole);
        m_Settings->IgnoreLayerCollision(a, b, true);
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(a, b));
        EXPECT_EQ(2, log.Count(LogType::Error));
        EXPECT_TRUE(log.Contains("layer numbers must be between 0 and 32")) << log.Text();
    }
    // The rows were all ones after SetUp reset the settings, so one cleared bit anywhere would
    // show that a refused pair still wrote to the matrix.
    for (uint32_t row : m_Settings->GetLayerCollisionMatrix())
        EXPECT_EQ(0xFFFFFFFFu, row);
}

TEST_F(Physics2DSettingsTest, IterationCountsStayAtLeastOne)
{
    struct Case
    {
        int32_t given;
        int32_t stored;
    };
    // 0 and -5 are raised to 1, while 1 and 12 are stored as given. The same input goes through
    // both setters, so neither count can lose its lower limit unnoticed.
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{12, 12}, Case{1, 1}})
    {
        m_Settings->SetVelocityIterations(c.given);
        m_Settings->SetPositionIterations(c.given);
        EXPECT_EQ(c.stored, m_Settings->GetVelocityIterations()) << c.given;
        EXPECT_EQ(c.stored, m_Settings->GetPositionIterations()) << c.given;
    }
}

TEST_F(Physics2DSettingsTest, NewGravityWakesSleepingBodiesThatFeelIt)
{
    GameObject& a = MakeObject("A", Vector3f(0, 0, 0));
    Rigidbody2D& feels = Add<Rigidbody2D>(a);
    GameObject& b = MakeObject("B", Vector3f(5, 0, 0));
    Rigidbody2D& floats = Add<Rigidbody2D>(b);
    // With scale 0 no gravity acts on this body, so a change of gravity gives it no reason to
    // wake. The other body keeps its default scale.
    floats.SetGravityScale(0.0f);
    feels.SetSleeping(true);
    floats.SetSleeping(true);
    // Zero gravity reaches the world but wakes nobody. This also makes the next call a real
    // change, from (0, 0) to (1, -3), with both bodies still asleep.
    m_Settings->SetGravity(Vector2f(0, 0));
    EXPECT_TRUE(feels.IsSleeping());
    EXPECT_EQ(0.0f, GetPhysics2DWorld()->GetGravity().y);
    m_Settings->SetGravity(Vector2f(1, -3));
    EXPECT_FALSE(feels.IsSleeping());
    EXPECT_TRUE(floats.IsSleeping());
    EXPECT_EQ(-3.0f, GetPhysics2DWorld()->GetGravity().y);
    // A gravity Box2D would spread as NaN into every body is refused.
    LogCapture log(LogCapture::kQuietConsole);
    // The capture opened just before this call, so the single error belongs to it. One NaN
    // component refuses the whole vector: settings and world both stay at (1, -3), and the valid y
    // of 1 is not taken over.
    m_Settings->SetGravity(Vector2f(kNaN, 1));
    EXPECT_EQ(1, log.Count(LogType::Error));
    EXPECT_EQ(Vector2f(1, -3), m_Settings->GetGravity());
    EXPECT_EQ(1.0f, GetPhysics2DWorld()->GetGravity().x);
}

// The values checked for a return to defaults are moved off them first, except the position
// iterations. Reset must bring back gravity, iterations and the layer matrix, but leave the
// material reference and the trigger flag as the test set them.
TEST_F(Physics2DSettingsTest, ResetKeepsTheDefaultMaterialAndTheTriggerSetting)
{
    PhysicsMaterial2D* material = NewObject<PhysicsMaterial2D>();
    m_Settings->SetDefaultMaterial(material);
    m_Settings->SetRaycastsHitTriggers(false);
    m_Settings->SetGravity(Vector2f(2, 2));
    m_Settings->SetVelocityIterations(20);
    m_Settings->IgnoreLayerCollision(1, 2, true);
    m_Settings->Reset();
    EXPECT_EQ(Vector2f(0.0f, -9.81f), m_Settings->GetGravity());
    EXPECT_EQ(8, m_Settings->GetVelocityIterations());
    EXPECT_EQ(3, m_Settings->GetPositionIterations());
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(1, 2));
    EXPECT_FALSE(m_Settings->GetRaycastsHitTriggers());
    EXPECT_EQ(material, m_Settings->GetDefaultMaterial().Get());
    // The settings outlive this test body until TearDown, so they must let go of the material
    // before it is deleted.
    m_Settings->SetDefaultMaterial(PPtr<PhysicsMaterial2D>());
    DeleteObjectInternal(material);
}

TEST(PhysicsMaterial2DTest, FrictionAndBouncinessKeepTheirLimits)
{
    struct Case
    {
        float given, friction, bounciness;
    };
    PhysicsMaterial2D* material = NewObject<PhysicsMaterial2D>();
    material->Reset();
    EXPECT_EQ(0.4f, material->GetFriction());
    EXPECT_EQ(0.0f, material->GetBounciness());
    // One input feeds both setters, whose ranges differ: friction is held to 0 to 100000 and
    // bounciness to 0 to 1. So 200000 becomes 100000 and 1, and 2 stays 2 as friction but becomes
    // 1 as bounciness. NaN must end as 0 in both; it needs its own row because comparisons with
    // NaN are false and can slip past a simple clamp.
    for (const Case& c : {Case{200000.0f, 100000.0f, 1.0f}, Case{2.0f, 2.0f, 1.0f}, Case{-1.0f, 0.0f, 0.0f},
                          Case{0.5f, 0.5f, 0.5f}, Case{kNaN, 0.0f, 0.0f}})
    {
        material->SetFriction(c.given);
        material->SetBounciness(c.given);
        EXPECT_EQ(c.friction, material->GetFriction()) << c.given;
        EXPECT_EQ(c.bounciness, material->GetBounciness()) << c.given;
    }
    DeleteObjectInternal(material);
}

TEST_F(Physics2DSettingsTest, FixturesTakeTheMaterialElseTheDefaultElseTheBuiltInValues)
{
    PhysicsMaterial2D* fallback = NewObject<PhysicsMaterial2D>();
    fallback->Reset();
    fallback->SetFriction(1.0f);
    fallback->SetBounciness(0.25f);
    PhysicsMaterial2D* own = NewObject<PhysicsMaterial2D>();
    own->Reset();
    own->SetFriction(3.0f);
    own->SetBounciness(0.75f);

    GameObject& go = MakeObject("Box");
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    ASSERT_EQ(1, box.GetShapeCount());
    EXPECT_FLOAT_EQ(0.4f, box.GetFixtures()[0]->GetFriction());
    EXPECT_FLOAT_EQ(0.0f, box.GetFixtures()[0]->GetRestitution());
    EXPECT_FLOAT_EQ(1.0f, box.GetFixtures()[0]->GetDensity());
    m_Settings->SetDefaultMaterial(fallback);
    // Switching the trigger flag rebuilds the fixture, and the rebuild picks up the default
    // material. The fixture is fetched again for each check, since a pointer kept from before a
    // rebuild could be stale.
    box.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(1.0f, box.GetFixtures()[0]->GetFriction());
    EXPECT_FLOAT_EQ(0.25f, box.GetFixtures()[0]->GetRestitution());
    EXPECT_TRUE(box.GetFixtures()[0]->IsSensor());
    // A new material waits for the next rebuild.
    box.SetSharedMaterial(own);
    EXPECT_FLOAT_EQ(1.0f, box.GetFixtures()[0]->GetFriction());
    box.SetIsTrigger(false);
    EXPECT_FLOAT_EQ(3.0f, box.GetFixtures()[0]->GetFriction());
    EXPECT_FLOAT_EQ(0.75f, box.GetFixtures()[0]->GetRestitution());
    EXPECT_FALSE(box.GetFixtures()[0]->IsSensor());
    // The collider goes first and the settings' reference next, so nothing here still uses the
    // materials when they are deleted. TearDown looks the object up by ID and skips it once it is
    // gone.
    DestroyObjectHighLevel(&go, true);
    m_Settings->SetDefaultMaterial(PPtr<PhysicsMaterial2D>());
    DeleteObjectInternal(own);
    DeleteObjectInternal(fallback);
}
