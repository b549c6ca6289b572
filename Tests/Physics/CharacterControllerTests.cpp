// Character controllers on the kit: the scaled capsule and slope cosine the kit gets, moves against
// a floor and a wall with their collision flags, SimpleMove in the air, teleports through the
// Transform, refused descriptions (negative skin width or step offset) leaving no controller, and
// the controller manager's own allocator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Support/LogCapture.h"
#include "Support/TimeManagerDriver.h"

namespace
{
class CharacterControllerTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        // Inside a fixed step: the active clock's delta is the fixed 0.02 s.
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 1.0, 10));
        ASSERT_TRUE(m_Time->StepFixedTime());
        ASSERT_FLOAT_EQ(0.02f, m_Time->GetActiveClock().delta);
    }

    CharacterController& MakeCharacter(const Vector3f& position, GameObject** object = nullptr)
    {
        GameObject& go = MakeObject("Character", position);
        if (object != nullptr)
            *object = &go;
        return Add<CharacterController>(go);
    }
    // A static floor whose top lies at y = 0.
    void MakeFloor() { Add<BoxCollider>(MakeObject("Floor", Vector3f(0, -0.5f, 0))).SetSize(Vector3f(40, 1, 40)); }
    // A static wall whose face towards -x lies at x = `face`.
    BoxCollider& MakeWall(float face)
    {
        BoxCollider& wall = Add<BoxCollider>(MakeObject("Wall", Vector3f(face + 0.5f, 2, 0)));
        wall.SetSize(Vector3f(1, 4, 40));
        return wall;
    }
};
} // namespace

TEST(CharacterControllerSize, ScaledCapsulesAndSlopeCosines)
{
    struct Case
    {
        Vector3f scale;
        float radius, height;
        float kitRadius, kitHeight;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0.5f, 2.0f, 0.5f, 1.0f},
        {Vector3f(2, 3, 0.5f), 0.5f, 2.0f, 1.0f, 4.0f},
        {Vector3f(-1, -2, 3), 0.5f, 2.0f, 1.5f, 1.0f},
        // Shorter than its two half spheres: the cylinder part bottoms out.
        {Vector3f(1, 1, 1), 0.5f, 0.5f, 0.5f, 0.00001f},
        {Vector3f(1, 1, 1), 0.0f, 2.0f, 0.00001f, 2.0f},
        {Vector3f(1, 0, 1), 0.0f, 2.0f, 0.00001f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        EXPECT_FLOAT_EQ(c.kitRadius, CharacterController::ScaledRadius(c.radius, c.scale));
        EXPECT_FLOAT_EQ(c.kitHeight, CharacterController::ScaledKitHeight(c.radius, c.height, c.scale));
    }
    const struct
    {
        float degrees, cosine;
    } slopes[] = {{0.0f, 1.0f}, {45.0f, 0.70710677f}, {60.0f, 0.5f}, {90.0f, 0.0f}, {120.0f, 0.0f}, {-60.0f, 0.5f}};
    for (const auto& s : slopes)
        EXPECT_NEAR(s.cosine, CharacterController::SlopeLimitCosine(s.degrees), 1e-6f) << s.degrees;
}

TEST_F(CharacterControllerTest, ANewControllerHasTheDefaultsAndALiveScaledCapsule)
{
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 5, 0), &go);
    EXPECT_FLOAT_EQ(0.5f, controller.GetRadius());
    EXPECT_FLOAT_EQ(2.0f, controller.GetHeight());
    EXPECT_FLOAT_EQ(0.08f, controller.GetSkinWidth());
    EXPECT_FLOAT_EQ(0.3f, controller.GetStepOffset());
    EXPECT_FLOAT_EQ(45.0f, controller.GetSlopeLimit());
    ASSERT_NE(nullptr, controller.GetController());
    ASSERT_EQ(controller.GetKitShape(), controller.GetController()->getActor()->getShapes()[0]);
    EXPECT_EQ(&controller, controller.GetKitShape()->userData);
    EXPECT_EQ(nullptr, controller.GetAttachedRigidbody());
    EXPECT_NEAR(0.70710677f, controller.GetController()->getSlopeLimit(), 1e-6f);

    TransformOf(*go).SetLocalScale(Vector3f(2, 3, 0.5f));
    EXPECT_FLOAT_EQ(1.0f, controller.GetController()->getRadius());
    EXPECT_FLOAT_EQ(4.0f, controller.GetController()->getHeight());
    const AABB bounds = controller.GetBounds();
    EXPECT_FLOAT_EQ(5.0f, bounds.GetCenter().y);
    EXPECT_FLOAT_EQ(3.0f, bounds.GetExtent().y);
    EXPECT_FLOAT_EQ(1.0f, bounds.GetExtent().x);

    // Slope limit and centre go to a new kit controller; the step offset to the live one.
    controller.SetSlopeLimit(120.0f);
    EXPECT_EQ(0.0f, controller.GetController()->getSlopeLimit());
    controller.SetStepOffset(0.1f);
    EXPECT_FLOAT_EQ(0.1f, controller.GetController()->getStepOffset());

    LogCapture log;
    controller.SetIsTrigger(true);
    EXPECT_TRUE(log.Contains("A Character Controller cannot be a trigger."));
    EXPECT_FALSE(controller.GetIsTrigger());
}

TEST_F(CharacterControllerTest, FlagsAtAFloorAndAWall)
{
    MakeFloor();
    MakeWall(2.0f);
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 1.5f, 0), &go);
    controller.SetStepOffset(0.0f);

    // Falling onto the floor: below, and the capsule stops a skin width above it.
    EXPECT_EQ(4, controller.Move(Vector3f(0, -2, 0)));
    EXPECT_TRUE(controller.GetIsGrounded());
    EXPECT_NEAR(1.0f + controller.GetSkinWidth(), TransformOf(*go).GetPosition().y, 0.01f);
    EXPECT_NEAR(-(1.5f - TransformOf(*go).GetPosition().y) / 0.02f, controller.GetVelocity().y, 0.5f);

    // Along the floor into the wall: sides only, stopped before the wall, the height kept.
    const float y = TransformOf(*go).GetPosition().y;
    EXPECT_EQ(1, controller.Move(Vector3f(3, 0, 0)));
    EXPECT_NEAR(2.0f - 0.5f - controller.GetSkinWidth(), TransformOf(*go).GetPosition().x, 0.01f);
    EXPECT_NEAR(y, TransformOf(*go).GetPosition().y, 1e-4f);
    EXPECT_EQ(1, controller.GetCollisionFlags());

    // Diagonally into the wall: it slides along it.
    EXPECT_EQ(1, controller.Move(Vector3f(1, 0, 1)));
    EXPECT_NEAR(1.0f, TransformOf(*go).GetPosition().z, 0.01f);

    // Into the wall and the floor at once: both flags.
    EXPECT_EQ(5, controller.Move(Vector3f(1, -1, 0)));

    // Nothing in the way: no flags, the whole displacement.
    EXPECT_EQ(0, controller.Move(Vector3f(-1, 1, 0)));
    EXPECT_NEAR(y + 1.0f, TransformOf(*go).GetPosition().y, 1e-4f);
}

TEST_F(CharacterControllerTest, SlopesAndStepsFollowTheirLimits)
{
    MakeFloor();
    // A step 0.25 high at x = 1.
    Add<BoxCollider>(MakeObject("Step", Vector3f(3, 0.125f, 0))).SetSize(Vector3f(4, 0.25f, 4));
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 1.2f, 0), &go);
    ASSERT_EQ(4, controller.Move(Vector3f(0, -1, 0)));
    // Walking onto it within the step offset climbs it.
    for (int i = 0; i < 10; ++i)
        controller.Move(Vector3f(0.2f, -0.05f, 0));
    EXPECT_GT(TransformOf(*go).GetPosition().x, 1.5f);
    EXPECT_NEAR(1.25f + controller.GetSkinWidth(), TransformOf(*go).GetPosition().y, 0.02f);
    EXPECT_TRUE(controller.GetIsGrounded());

    // Without a step offset the same step is a wall.
    TransformOf(*go).SetPosition(Vector3f(0, 1.1f, 0));
    controller.SetStepOffset(0.0f);
    ASSERT_EQ(4, controller.Move(Vector3f(0, -1, 0)));
    for (int i = 0; i < 10; ++i)
        controller.Move(Vector3f(0.2f, -0.05f, 0));
    EXPECT_LT(TransformOf(*go).GetPosition().x, 0.65f);
    EXPECT_NEAR(1.0f + controller.GetSkinWidth(), TransformOf(*go).GetPosition().y, 0.01f);
    EXPECT_EQ(5, controller.GetCollisionFlags());
}

TEST_F(CharacterControllerTest, SimpleMoveInTheAirKeepsTheGroundedSpeed)
{
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 10, 0), &go);
    m_Physics->SetGravity(Vector3f(0, -10, 0));
    // The first call after creation (flags 0) moves only vertically.
    EXPECT_FALSE(controller.SimpleMove(Vector3f(5, 99, 0)));
    EXPECT_FLOAT_EQ(-0.2f, controller.GetVerticalSpeed());
    EXPECT_NEAR(0.0f, TransformOf(*go).GetPosition().x, 1e-6f);
    EXPECT_NEAR(10.0f - 0.2f * 0.02f, TransformOf(*go).GetPosition().y, 1e-5f);
    EXPECT_NEAR(-0.2f, controller.GetVelocity().y, 1e-3f);

    // Land, then walk off at speed 5 and fall: the air keeps the speed given on the ground.
    MakeFloor();
    TransformOf(*go).SetPosition(Vector3f(0, 1.05f, 0));
    EXPECT_EQ(0.0f, controller.GetVerticalSpeed());
    controller.SimpleMove(Vector3f(0, 0, 0));
    EXPECT_TRUE(controller.SimpleMove(Vector3f(5, 0, 0)));
    EXPECT_EQ(0.0f, controller.GetVerticalSpeed());
    // Off the ground: the move still takes the new speed (the flags were grounded), later ones not.
    TransformOf(*go).SetPosition(Vector3f(0, 30, 0));
    EXPECT_FALSE(controller.SimpleMove(Vector3f(5, 0, 0)));
    EXPECT_NEAR(5.0f * 0.02f, TransformOf(*go).GetPosition().x, 1e-4f);
    EXPECT_FALSE(controller.SimpleMove(Vector3f(-3, 0, 7)));
    EXPECT_NEAR(2.0f * 5.0f * 0.02f, TransformOf(*go).GetPosition().x, 1e-4f);
    EXPECT_NEAR(0.0f, TransformOf(*go).GetPosition().z, 1e-6f);

    // Without a kit controller: gravity still adds up, nothing moves, the stored grounded bit.
    const Vector3f before = TransformOf(*go).GetPosition();
    const float speed = controller.GetVerticalSpeed();
    controller.SetEnabled(false);
    ASSERT_EQ(nullptr, controller.GetController());
    EXPECT_FALSE(controller.SimpleMove(Vector3f(1, 0, 0)));
    EXPECT_EQ(0, controller.Move(Vector3f(1, 0, 0)));
    EXPECT_FLOAT_EQ(speed - 0.2f, controller.GetVerticalSpeed());
    EXPECT_EQ(before, TransformOf(*go).GetPosition());
}

TEST_F(CharacterControllerTest, TeleportsReplaceTheCapsuleAndZeroTheVerticalSpeed)
{
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 10, 0), &go);
    controller.SetCenter(Vector3f(0, 1, 0));
    controller.SimpleMove(Vector3f::zero);
    controller.SimpleMove(Vector3f::zero);
    // Its own moves keep the speed falling.
    EXPECT_NEAR(-2.0f * 9.81f * 0.02f, controller.GetVerticalSpeed(), 1e-4f);
    EXPECT_NEAR(11.0f - 3.0f * 9.81f * 0.02f * 0.02f, (float)controller.GetController()->getDebugPosition().y, 1e-4f);

    TransformOf(*go).SetPosition(Vector3f(4, 20, 0));
    EXPECT_EQ(0.0f, controller.GetVerticalSpeed());
    const NxExtendedVec3 p = controller.GetController()->getDebugPosition();
    EXPECT_FLOAT_EQ(4.0f, (float)p.x);
    EXPECT_FLOAT_EQ(21.0f, (float)p.y);
    // Rotating leaves the capsule upright at the rotated centre.
    TransformOf(*go).SetRotation(Quaternionf(0, 0, 1, 0));
    const NxQuat q = controller.GetController()->getActor()->getGlobalOrientation();
    EXPECT_NEAR(1.0f, std::fabs(q.w), 1e-6f);
    controller.Move(Vector3f(1, 0, 0));
    EXPECT_NEAR(5.0f, TransformOf(*go).GetPosition().x, 1e-4f);
}

TEST_F(CharacterControllerTest, NegativeSkinWidthOrStepOffsetLeavesNoController)
{
    MakeFloor();
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 3, 0), &go);
    ASSERT_NE(nullptr, controller.GetController());
    const uint32_t actors = GetDynamicsScene()->getNbActors();
    LogCapture log;
    // The live controller refuses the value; the re-creation a new centre asks for is refused too.
    controller.SetStepOffset(-0.5f);
    controller.SetCenter(Vector3f(0, 0.5f, 0));
    EXPECT_EQ(nullptr, controller.GetController());
    EXPECT_EQ(nullptr, controller.GetKitShape());
    EXPECT_TRUE(log.Contains("skin width and step offset must not be negative"));
    EXPECT_EQ(actors - 1, GetDynamicsScene()->getNbActors());
    // A controller never created: moves do nothing, the component stays usable.
    EXPECT_EQ(0, controller.Move(Vector3f(0, -5, 0)));
    EXPECT_FALSE(controller.SimpleMove(Vector3f(1, 0, 0)));
    EXPECT_EQ(Vector3f(0, 3, 0), TransformOf(*go).GetPosition());
    TransformOf(*go).SetPosition(Vector3f(1, 3, 0));
    controller.SetEnabled(false);
    controller.SetEnabled(true);
    EXPECT_EQ(nullptr, controller.GetController());
    // A valid value brings it back.
    controller.SetStepOffset(0.2f);
    controller.SetSlopeLimit(30.0f);
    EXPECT_EQ(nullptr, controller.GetController());
    controller.SetEnabled(false);
    controller.SetEnabled(true);
    ASSERT_NE(nullptr, controller.GetController());
    EXPECT_EQ(4, controller.Move(Vector3f(0, -5, 0)));
}

TEST_F(CharacterControllerTest, DetectCollisionsOffPassesThroughAndIsNotMet)
{
    MakeFloor();
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 2, 0), &go);
    controller.SetDetectCollisions(false);
    EXPECT_EQ(0, controller.Move(Vector3f(0, -5, 0)));
    EXPECT_FLOAT_EQ(-3.0f, TransformOf(*go).GetPosition().y);
    NxRay ray;
    ray.orig = NxVec3(0, -3, -5);
    ray.dir = NxVec3(0, 0, 1);
    NxRaycastHit hit;
    EXPECT_EQ(nullptr, GetDynamicsScene()->raycastClosestShape(ray, NX_ALL_SHAPES, hit));
    controller.SetDetectCollisions(true);
    EXPECT_EQ(controller.GetKitShape(), GetDynamicsScene()->raycastClosestShape(ray, NX_ALL_SHAPES, hit));
}

TEST_F(CharacterControllerTest, LayersThatDoNotCollideAreNotMet)
{
    MakeFloor();
    GameObject* go = nullptr;
    CharacterController& controller = MakeCharacter(Vector3f(0, 2, 0), &go);
    go->SetLayer(5);
    m_Physics->IgnoreLayerCollision(5, 0, true);
    EXPECT_EQ(0, controller.Move(Vector3f(0, -5, 0)));
    m_Physics->IgnoreLayerCollision(5, 0, false);
    TransformOf(*go).SetPosition(Vector3f(0, 2, 0));
    EXPECT_EQ(4, controller.Move(Vector3f(0, -5, 0)));
}

TEST(ControllerManagerKit, ControllersLiveInTheManagersAllocator)
{
    struct CountingAllocator : NxUserAllocator
    {
        int live = 0, reallocs = 0;
        void* malloc(size_t size) override { return ++live, std::malloc(size); }
        void* realloc(void* memory, size_t size) override { return ++reallocs, std::realloc(memory, size); }
        void free(void* memory) override
        {
            if (memory != nullptr)
                --live;
            std::free(memory);
        }
    } allocator;
    struct Stream : NxUserOutputStream
    {
        std::string errors;
        void reportError(int, const char* message, const char*, int) override { errors += message; }
        int reportAssertViolation(const char*, const char*, int) override { return 0; }
        void print(const char*) override {}
    } stream;
    std::unique_ptr<NxPhysicsSDK> sdk(NxPhysicsSDK::Create(kNxSDKVersion, &stream));
    ASSERT_NE(nullptr, sdk);
    NxScene* scene = sdk->createScene(NxSceneDesc());
    NxControllerManager* manager = NxCreateControllerManager(&allocator);
    ASSERT_NE(nullptr, manager);
    NxCapsuleControllerDesc desc;
    desc.radius = 0.5f;
    desc.height = 1.0f;
    for (int i = 0; i < 20; ++i)
    {
        desc.position = NxExtendedVec3(3.0 * i, 0, 0);
        ASSERT_NE(nullptr, manager->createController(scene, desc));
    }
    EXPECT_EQ(20u, manager->getNbControllers());
    EXPECT_EQ(20u, scene->getNbActors());
    EXPECT_GT(allocator.reallocs, 0);
    // Refused descriptions: nothing created, reported through the stream.
    for (float* field : {&desc.skinWidth, &desc.stepOffset, &desc.radius, &desc.height})
    {
        const float saved = *field;
        *field = -0.1f;
        EXPECT_EQ(nullptr, manager->createController(scene, desc));
        *field = saved;
    }
    EXPECT_NE(std::string::npos, stream.errors.find("controller description is invalid"));
    manager->releaseController(*manager->getController(3));
    EXPECT_EQ(19u, manager->getNbControllers());
    NxReleaseControllerManager(manager);
    EXPECT_EQ(0, allocator.live);
    EXPECT_EQ(0u, scene->getNbActors());
    sdk->releaseScene(*scene);
}
