// Controller hits received by real C#: the ControllerColliderHit of each touched collider, none
// without a receiver, and a receiver that deactivates the controller ending the move in place.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"

namespace
{
class ControllerScripts : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }
    GameObject& MakeBox(const char* name, const Vector3f& position, const Vector3f& size)
    {
        GameObject& box = MakeObject(name, position);
        Add<BoxCollider>(box).SetSize(size);
        return box;
    }
};
} // namespace

TEST_F(ControllerScripts, EachTouchedColliderReachesTheScriptOnce)
{
    // The floor's top face lies at y = -0.5 + 0.5 = 0 and the wall's near face at x = 2.5 - 0.5 =
    // 2; the expected contact points carry these coordinates.
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    MakeBox("Wall", Vector3f(2.5f, 1, 0), Vector3f(1, 2, 20));
    GameObject& hero = MakeObject("Hero", Vector3f(0, 1.5f, 0));
    CharacterController& controller = Add<CharacterController>(hero);
    controller.SetStepOffset(0.0f);
    ASSERT_NE(nullptr, AddBehaviour(hero, "ControllerHitLogger"));
    EXPECT_EQ(4, controller.Move(Vector3f(0, -1, 0)));
    EXPECT_EQ("Hit controller=Hero other=Floor p=(0.00,0.00,0.00) n=(0.00,1.00,0.00) dir=(0.00,-1.00,0.00) len=1.00 "
              "type=True",
              TakeEvents());
    // 5 is the 4 of the floor contact plus 1 for the wall touched from the side.
    EXPECT_EQ(5, controller.Move(Vector3f(3, -0.5f, 0)));
    const std::string events = TakeEvents();
    // Searching for fragments leaves the order of the wall and floor hits open.
    EXPECT_NE(std::string::npos, events.find("other=Wall p=(2.00,")) << events;
    // The sideways part is reported apart from the downward part: the motion (3, -0.5, 0) gives
    // dir (1, 0, 0) and len 3. That length is the one asked for, since the wall at x = 2 stops the
    // controller earlier.
    EXPECT_NE(std::string::npos, events.find("n=(-1.00,0.00,0.00) dir=(1.00,0.00,0.00) len=3.00")) << events;
    EXPECT_NE(std::string::npos, events.find("other=Floor")) << events;
}

TEST_F(ControllerScripts, ADeactivatingReceiverEndsTheMoveWhereItStood)
{
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    GameObject& hero = MakeObject("Hero", Vector3f(0, 3, 0));
    CharacterController& controller = Add<CharacterController>(hero);
    // No receiver yet: nothing is recorded or sent.
    EXPECT_EQ(4, controller.Move(Vector3f(0, -2.5f, 0)));
    EXPECT_EQ("", TakeEvents());
    // Back at 3, then up by 1 through empty space: the velocity and flags taken below belong to a
    // move that ends at y = 4 without a floor contact, so values from the interrupted move would
    // stand out.
    TransformOf(hero).SetPosition(Vector3f(0, 3, 0));
    controller.Move(Vector3f(0, 1, 0));
    const Vector3f velocity = controller.GetVelocity();
    const int32_t flags = controller.GetCollisionFlags();

    ASSERT_NE(nullptr, AddBehaviour(hero, "ControllerHitDeactivator"));
    // The return value still reports the floor contact, while the stored flags checked below stay
    // those of the upward move.
    EXPECT_EQ(4, controller.Move(Vector3f(0, -5, 0)));
    EXPECT_EQ("Hit Floor", TakeEvents());
    EXPECT_EQ(nullptr, controller.GetController());
    // y = 4 is where this move began (3 + 1), so no part of the 5 units down reaches the
    // transform.
    EXPECT_EQ(Vector3f(0, 4, 0), TransformOf(hero).GetPosition());
    EXPECT_EQ(flags, controller.GetCollisionFlags());
    EXPECT_EQ(velocity, controller.GetVelocity());
}
