// The physics manager: the kit brought up by the engine's start-up, the hooks it fills, settings
// pushed into the kit, the layer matrix as the kit's group flags, pair ignoring, depth ordering and
// the dynamics scene made anew after unused assets were unloaded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

using PhysicsManagerTest = PhysicsWorldTest;

// Checks what start-up leaves behind before any test changes it: hooks, two separate scenes, the
// callback that remakes the scene, and the built-in materials by index.
TEST_F(PhysicsManagerTest, StartUpMakesTheKitAndFillsTheHooks)
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    EXPECT_NE(nullptr, hooks.physicsFixedUpdate);
    EXPECT_NE(nullptr, hooks.physicsInterpolate);
    EXPECT_NE(nullptr, hooks.physicsPausedStep);
    EXPECT_NE(nullptr, hooks.physicsEndFrame);
    EXPECT_NE(nullptr, hooks.physicsResetInterpolation);
    EXPECT_NE(nullptr, GetLevelLoadingHooks().physicsPostLoad);
    EXPECT_NE(nullptr, GetPhysicsModuleInterface());
    EXPECT_NE(nullptr, GetInactiveScene());
    EXPECT_NE(GetInactiveScene(), GetDynamicsScene());
    // The callback's slot depends on the order of registration, so all slots are searched, and |=
    // keeps a match once it is found.
    bool registered = false;
    for (int i = 0; i < CallbackArray::kMaxCallbacks; ++i)
        registered |= GetGlobalCallbacks().afterUnusedAssetsUnload.GetSlot(i) == &PhysicsManager::RecreateSceneIfEmpty;
    EXPECT_TRUE(registered);
    NxScene& scene = *GetDynamicsScene();
    // The actor groups' report flags and the two frictionless materials after the default one.
    EXPECT_EQ(0u, scene.getActorGroupPairFlags(0, 0));
    EXPECT_EQ(6u, scene.getActorGroupPairFlags(0, 1));
    EXPECT_EQ(14u, scene.getActorGroupPairFlags(1, 2));
    EXPECT_EQ(14u, scene.getActorGroupPairFlags(2, 2));
    // Materials 0, 1 and 2 are found by fixed index, so the order in which the scene creates them
    // matters. Number 1 has zero friction, while number 2 has friction switched off by a flag.
    ASSERT_NE(nullptr, scene.getMaterialFromIndex(2));
    EXPECT_EQ(0.0f, scene.getMaterialFromIndex(1)->getDesc().dynamicFriction);
    EXPECT_EQ((uint32_t)NX_MF_DISABLE_FRICTION, scene.getMaterialFromIndex(2)->getDesc().flags);
    // The library allocates through the engine (memory label "Physics").
    const uint64_t allocations = NxGetUserAllocationCount();
    EXPECT_GT(allocations, 0u);
    GameObject& box = MakeObject("Box");
    Add<BoxCollider>(box);
    // Making a collider has to raise the count taken just before it, which shows the kit still
    // allocates through the counted path after start-up.
    EXPECT_GT(NxGetUserAllocationCount(), allocations);
    // The default material's built-in values.
    EXPECT_EQ(0.6f, scene.getMaterialFromIndex(0)->getDesc().dynamicFriction);
    EXPECT_EQ(0.6f, scene.getMaterialFromIndex(0)->getDesc().staticFriction);
}

TEST_F(PhysicsManagerTest, AFreshManagerHasTheDefaultWorld)
{
    EXPECT_EQ(Vector3f(0.0f, -9.81f, 0.0f), m_Physics->GetGravity());
    ASSERT_EQ(32u, m_Physics->GetLayerCollisionMatrix().size());
    // All ones means each layer collides with all 32, itself included.
    for (uint32_t word : m_Physics->GetLayerCollisionMatrix())
        EXPECT_EQ(0xFFFFFFFFu, word);
    EXPECT_EQ(6, m_Physics->GetSolverIterationCount());
    EXPECT_TRUE(m_Physics->GetRaycastsHitTriggers());
    EXPECT_FLOAT_EQ(0.01f, m_Physics->GetMinPenetrationForPenalty());
    EXPECT_EQ(1.0f, GetPhysicsSDK()->getParameter(NX_CONTINUOUS_CD));
    EXPECT_FALSE(m_Physics->GetIgnoreLayerCollision(0, 31));
}

// Several settings are kept by the kit in another form, so the tests read both the kit's parameter
// and the manager's getter, which converts it back.
TEST_F(PhysicsManagerTest, SettingsGoIntoTheKit)
{
    m_Physics->SetBounceThreshold(2.5f);
    // The sign is flipped on the way in and back again in the getter.
    EXPECT_EQ(-2.5f, GetPhysicsSDK()->getParameter(NX_BOUNCE_THRESHOLD));
    EXPECT_EQ(2.5f, m_Physics->GetBounceThreshold());
    m_Physics->SetSleepVelocity(0.2f);
    // Stored squared, 0.2 * 0.2 = 0.04; the getter takes the root, hence the comparison with float
    // tolerance.
    EXPECT_FLOAT_EQ(0.04f, GetPhysicsSDK()->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
    EXPECT_FLOAT_EQ(0.2f, m_Physics->GetSleepVelocity());
    m_Physics->SetSleepAngularVelocity(0.3f);
    EXPECT_FLOAT_EQ(0.3f, m_Physics->GetSleepAngularVelocity());
    m_Physics->SetMaxAngularVelocity(9.0f);
    EXPECT_EQ(9.0f, m_Physics->GetMaxAngularVelocity());
    struct Case
    {
        int32_t given, stored;
    };
    // Counts are held within 1 to 100: 0 and -3 become 1, 500 becomes 100 and 42 passes unchanged.
    for (const Case& c : {Case{0, 1}, Case{500, 100}, Case{-3, 1}, Case{42, 42}})
    {
        m_Physics->SetSolverIterationCount(c.given);
        EXPECT_EQ(c.stored, m_Physics->GetSolverIterationCount()) << c.given;
    }
    // A value the kit refuses keeps the old one and says so.
    LogCapture log(LogCapture::kQuietConsole);
    m_Physics->SetSleepVelocity(NAN);
    // The 0.2 set earlier in this test is still in force after the refused NaN.
    EXPECT_FLOAT_EQ(0.2f, m_Physics->GetSleepVelocity());
    EXPECT_EQ(1, log.Count(LogType::Error));
}

// One call must clear both halves of the pair, bit 5 in word 3 and bit 3 in word 5, and the kit's
// group flag with them. Undoing it with the layers swapped must restore the same pair.
TEST_F(PhysicsManagerTest, IgnoringLayersKeepsTheMatrixSymmetric)
{
    m_Physics->IgnoreLayerCollision(3, 5, true);
    EXPECT_EQ(0u, m_Physics->GetLayerCollisionMatrix()[3] & (1u << 5));
    EXPECT_EQ(0u, m_Physics->GetLayerCollisionMatrix()[5] & (1u << 3));
    EXPECT_TRUE(m_Physics->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(GetDynamicsScene()->getGroupCollisionFlag(3, 5));
    m_Physics->IgnoreLayerCollision(5, 3, false);
    EXPECT_FALSE(m_Physics->GetIgnoreLayerCollision(3, 5));
    EXPECT_EQ(0xFFFFFFFFu, m_Physics->GetLayerCollisionMatrix()[3]);
}

// Valid layers are 0 to 31. A refused call changes nothing, and a refused query answers false.
TEST_F(PhysicsManagerTest, LayersOutsideTheRangeAreRefused)
{
    struct Case
    {
        int32_t a, b;
    };
    for (const Case& c : {Case{32, 0}, Case{0, 32}, Case{-1, 4}, Case{4, -1}, Case{1000, 1000}})
    {
        // A new capture for each case starts the count at zero.
        LogCapture log(LogCapture::kQuietConsole);
        m_Physics->IgnoreLayerCollision(c.a, c.b, true);
        EXPECT_FALSE(m_Physics->GetIgnoreLayerCollision(c.a, c.b));
        // Two messages, one from the setter and one from the getter; a call with both layers out
        // of range still reports once.
        EXPECT_EQ(2, log.Count("layer numbers must be between 0 and 32")) << c.a << " " << c.b;
    }
    // No refused number may have wrapped round to a valid bit, so the whole matrix is checked.
    for (uint32_t word : m_Physics->GetLayerCollisionMatrix())
        EXPECT_EQ(0xFFFFFFFFu, word);
}

TEST_F(PhysicsManagerTest, IgnoreCollisionNeedsBothShapes)
{
    // The floor's top lies at y = 0, since its centre is at -0.5 and its height is 1. The box's
    // bottom starts at 0.6 - 0.5 = 0.1, just above it.
    GameObject& floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    BoxCollider& floorBox = Add<BoxCollider>(floor);
    floorBox.SetSize(Vector3f(20, 1, 20));
    GameObject& box = MakeObject("Box", Vector3f(0, 0.6f, 0));
    BoxCollider& boxCollider = Add<BoxCollider>(box);
    Add<Rigidbody>(box);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A disabled collider has no shape to pair, so the call reports the failure.
        boxCollider.SetEnabled(false);
        m_Physics->IgnoreCollision(floorBox, boxCollider, true);
        EXPECT_EQ(1, log.Count("Ignore collision failed. Both colliders need to be activated when calling this "
                               "IgnoreCollision"));
        boxCollider.SetEnabled(true);
    }
    m_Physics->IgnoreCollision(floorBox, boxCollider, true);
    Step(50);
    // Resting on the floor would leave the box near y = 0.5; anything below -1 means it fell
    // through.
    EXPECT_LT(TransformOf(box).GetPosition().y, -1.0f);
}

// Setting the gravity already in force must not disturb sleeping bodies, while a new value must
// wake them, as they would otherwise hang where they are.
TEST_F(PhysicsManagerTest, GravityWakesBodiesOnlyWhenItChanges)
{
    GameObject& box = MakeObject("Box", Vector3f(0, 5, 0));
    Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    body.Sleep();
    m_Physics->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_TRUE(body.IsSleeping());
    m_Physics->SetGravity(Vector3f(0.0f, -5.0f, 0.0f));
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_EQ(-5.0f, GetDynamicsScene()->getGravity().y);
}

TEST_F(PhysicsManagerTest, TooDeepHierarchiesAreOrderedAtTheLastDepth)
{
    PhysicsListNode<Rigidbody> node;
    LogCapture log(LogCapture::kQuietConsole);
    // Depth 70 is beyond the last list, so the node is put in that list with a warning instead of
    // being left out.
    m_Physics->SetRigidbodyDepth(70, node);
    EXPECT_EQ(1, log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    EXPECT_TRUE(node.IsLinked());
    // The node is taken out before it is linked at another depth, and again below before it leaves
    // the stack, so no list is left pointing at it.
    node.Unlink();
    m_Physics->SetRigidbodyDepth(2, node);
    // The total is still 1, so depth 2 was accepted without a message.
    EXPECT_EQ(1, log.Count(LogType::Error));
    node.Unlink();
}

// The scene is remade only when it holds no actors. Materials outlive it: each gets a new kit
// material in the new scene, filled from its own values.
TEST_F(PhysicsManagerTest, AnEmptySceneIsMadeAnewWithItsMaterials)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->SetName("Bouncy");
    material->SetBounciness(0.75f);
    material->PostLoad(kPostLoadDefault);
    ASSERT_NE(nullptr, material->GetKitMaterial());
    // A step makes the simulation count non-zero, so a count of 0 afterwards can only come from a
    // new scene.
    Step();
    ASSERT_LT(0u, GetDynamicsScene()->getSimulationCount());
    GetGlobalCallbacks().afterUnusedAssetsUnload.Invoke();
    // Fetched again after the callback, because a pointer taken earlier may refer to the scene
    // that was released.
    NxScene* after = GetDynamicsScene();
    ASSERT_NE(nullptr, after);
    // A new scene (it may lie where the old one was).
    EXPECT_EQ(0u, after->getSimulationCount());
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_EQ(&material->GetKitMaterial()->getScene(), after);
    EXPECT_EQ(0.75f, material->GetKitMaterial()->getDesc().restitution);
    EXPECT_EQ(0.75f, material->GetBounciness());
    DeleteObjectInternal(material);

    // A scene with an actor stays.
    GameObject& box = MakeObject("Box");
    // A collider without a rigidbody is enough to put an actor in the scene.
    Add<BoxCollider>(box);
    Step();
    GetGlobalCallbacks().afterUnusedAssetsUnload.Invoke();
    // The count is 1 from the single step since the scene was remade; another remake would have
    // set it back to 0.
    EXPECT_EQ(1u, GetDynamicsScene()->getSimulationCount());
}
