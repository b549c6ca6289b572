/*
 * Builds and clears the surroundings of each 2D physics test and drives the engine's 2D hooks by
 * hand. SetUp puts fresh time and settings managers into the context slots and remembers the old
 * ones; TearDown destroys the test's objects, puts the old managers back and checks that the
 * shared world is empty. Objects are tracked by instance ID, so a test may destroy its own early.
 */
#include "Physics2D/Physics2DTestSupport.h"

#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

int CountWorldBodies()
{
    int count = 0;
    for (b2Body* body = GetPhysics2DWorld()->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body != GetPhysics2DGroundBody())
            ++count;
    return count;
}

void Physics2DWorldTest::SetUp()
{
    ASSERT_NE(nullptr, GetPhysics2DWorld());
    ASSERT_NE(nullptr, GetPhysics2DGroundBody());
    m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    m_SavedSettings = GetManagerPtrFromContext(ManagerContext::kPhysics2DSettings);
    m_Time = NewObject<TimeManager>();
    m_Time->Reset();
    m_Time->PostLoad(kPostLoadDefault);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    m_Settings = NewObject<Physics2DSettings>();
    m_Settings->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_Settings);
    // Runs after the settings are in their slot, so code that looks them up through the context
    // finds this instance.
    m_Settings->PostLoad(kPostLoadDefault);
}

void Physics2DWorldTest::TearDown()
{
    // Newest first, so a child made after its parent goes before it. The lookup gives null for
    // objects already destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointerNoLoad(*it))
            DestroyObjectHighLevel(object, true);
    m_Objects.clear();
    DeleteObjectInternal(m_Settings);
    DeleteObjectInternal(m_Time);
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_SavedSettings);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
    // The world outlives the test and keeps the last gravity it was given, so it is set back by
    // hand.
    GetPhysics2DWorld()->SetGravity(b2Vec2(0.0f, -9.81f));
    // Everything the test made has left the world.
    EXPECT_EQ(0, CountWorldBodies());
    EXPECT_EQ(nullptr, GetPhysics2DGroundBody()->GetFixtureList());
}

GameObject& Physics2DWorldTest::MakeObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* gameObject = NewGameObject(name);
    m_Objects.push_back(gameObject->GetInstanceID());
    Transform& transform = TransformOf(*gameObject);
    if (parent != nullptr)
        transform.SetParent(&TransformOf(*parent));
    transform.SetPosition(position);
    return *gameObject;
}

void Physics2DWorldTest::Step(int n)
{
    for (int i = 0; i < n; ++i)
        GetPlayerLoopHooks().physics2DFixedUpdate();
}

void Physics2DWorldTest::FrameAt(double frameTime, int frames)
{
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, frameTime, frames));
    bool first = true;
    while (m_Time->StepFixedTime())
    {
        // Poses are reset once per frame, before the first due step. With no step due, only the
        // interpolation hook runs.
        if (first)
            GetPlayerLoopHooks().physics2DResetInterpolation();
        first = false;
        GetPlayerLoopHooks().physics2DFixedUpdate();
    }
    GetPlayerLoopHooks().physics2DInterpolate();
}
