/*
 * Swaps its own managers into the global context slots around a test and drives the physics hook
 * by hand. SetUp remembers the previous occupants, TearDown empties the world and puts them back.
 * Objects are tracked by instance ID rather than pointer, so a test may destroy some of them
 * itself.
 */
#include "Physics/PhysicsTestSupport.h"

#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/TestGameObjects.h"

void PhysicsWorldTest::SetUp()
{
    ASSERT_NE(nullptr, GetPhysicsSDK());
    ASSERT_NE(nullptr, GetDynamicsScene());
    m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    m_SavedPhysics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
    m_Time = NewObject<TimeManager>();
    m_Time->Reset();
    m_Time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    m_Physics = NewObject<PhysicsManager>();
    m_Physics->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Physics);
    m_Physics->PostLoad(kPostLoadDefault);
}

void PhysicsWorldTest::TearDown()
{
    // Newest first, so children made after their parent go before it. An ID that no longer
    // resolves is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointerNoLoad(*it))
            DestroyObjectHighLevel(object, true);
    m_Objects.clear();
    DeleteObjectInternal(m_Physics);
    DeleteObjectInternal(m_Time);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_SavedPhysics);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
    // The kit's settings go back to the ones a fresh manager makes.
    NxScene* scene = GetDynamicsScene();
    // Starting j at i covers each unordered pair once, including a group with itself.
    for (uint16_t i = 0; i < 32; ++i)
        for (uint16_t j = i; j < 32; ++j)
            scene->setGroupCollisionFlag(i, j, true);
    EXPECT_EQ(0u, scene->getNbActors());
}

GameObject& PhysicsWorldTest::MakeObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* gameObject = NewGameObject(name);
    m_Objects.push_back(gameObject->GetInstanceID());
    Transform& transform = TransformOf(*gameObject);
    if (parent != nullptr)
        transform.SetParent(&TransformOf(*parent));
    // Set after parenting, because the position is a world position: a child asked for at y 12
    // under a parent at y 10 ends up at 12, not 22.
    transform.SetPosition(position);
    return *gameObject;
}

void PhysicsWorldTest::Step(int n)
{
    for (int i = 0; i < n; ++i)
        GetPlayerLoopHooks().physicsFixedUpdate();
}
