// Constant forces in the fixed-update list: a body pushed as F/m per fixed step, nothing while
// disabled, and the missing-rigidbody error on every step while it lasts.
#include <gtest/gtest.h>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/LogCapture.h"

namespace
{
class ConstantForceTest : public PhysicsWorldTest
{
protected:
    // One fixed step as the player loop runs it: the fixed behaviours, then physics.
    void FixedStep(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            GetFixedBehaviourManager()->Tick();
            Step();
        }
    }
};
} // namespace

TEST_F(ConstantForceTest, PushesItsBodyByForceOverMassEveryFixedStep)
{
    GameObject& go = MakeObject("Rocket", Vector3f(0, 10, 0));
    Add<SphereCollider>(go);
    ConstantForce& force = Add<ConstantForce>(go);
    Rigidbody* body = go.QueryComponent<Rigidbody>();
    ASSERT_NE(nullptr, body);
    body->SetUseGravity(false);
    body->SetMass(2.0f);
    EXPECT_EQ(Vector3f::zero, force.GetForce());
    EXPECT_EQ(Vector3f::zero, force.GetRelativeTorque());
    FixedStep(3);
    EXPECT_EQ(Vector3f::zero, body->GetVelocity());

    const float dt = m_Time->GetFixedDeltaTime();
    force.SetForce(Vector3f(0, 10, 0));
    for (int n = 1; n <= 5; ++n)
    {
        FixedStep();
        ASSERT_NEAR(n * 5.0f * dt, body->GetVelocity().y, 1e-4f) << n;
    }
    // The relative force turns with the body; both add up.
    force.SetForce(Vector3f::zero);
    force.SetRelativeForce(Vector3f(4, 0, 0));
    body->SetVelocity(Vector3f::zero);
    body->SetRotation(Quaternionf(0, 0, 0.70710677f, 0.70710677f));
    FixedStep();
    EXPECT_NEAR(0.0f, body->GetVelocity().x, 1e-4f);
    EXPECT_NEAR(2.0f * dt, body->GetVelocity().y, 1e-4f);

    // Disabled: nothing more.
    const Vector3f velocity = body->GetVelocity();
    force.SetEnabled(false);
    FixedStep(2);
    EXPECT_NEAR(velocity.y, body->GetVelocity().y, 1e-5f);
}

TEST_F(ConstantForceTest, WithoutARigidbodyItReportsEveryStepUntilDisabled)
{
    GameObject& go = MakeObject("Lost");
    ConstantForce& force = Add<ConstantForce>(go);
    force.SetForce(Vector3f(0, 1, 0));
    DestroyObjectHighLevel(go.QueryComponent<Rigidbody>(), true);
    ASSERT_EQ(nullptr, go.QueryComponent<Rigidbody>());
    LogCapture log;
    FixedStep(3);
    EXPECT_EQ(3, log.Count("ConstantForce requires a Rigidbody component, but non is present."));
    force.SetEnabled(false);
    FixedStep(2);
    EXPECT_EQ(3, log.Count("ConstantForce requires a Rigidbody component"));
}
