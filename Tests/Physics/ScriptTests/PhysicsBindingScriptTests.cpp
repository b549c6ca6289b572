// The physics script calls driven by real C#: NullReferenceException for null, destroyed and
// mistyped components, the shortest direction a query takes, hit records whose colliders are the
// same managed objects across queries and survive collections, refused NaN values, and the joint
// and constant-force records as the engine stores them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Support/LogCapture.h"

namespace
{
// The initializer is there for its call, which has to run during static initialization, before any
// test body adds a ConstantForce.
const bool s_RealConstantForce = SkipComponentStandIn(ClassID_ConstantForce);

// Finds a native script call by its exact registered name, with a linear search of the
// registration table. The result is untyped, so the caller must cast it to the call's true
// signature, and must check for null, which means that no entry has the name.
const void* RegisteredCall(const char* name)
{
    for (int i = 0; i < GetRegisteredInternalCallCount(); ++i)
        if (strcmp(GetRegisteredInternalCall(i).name, name) == 0)
            return GetRegisteredInternalCall(i).function;
    return nullptr;
}

class PhysicsBindingScripts : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }
    BoxCollider& MakeBox(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1))
    {
        BoxCollider& box = Add<BoxCollider>(MakeObject(name, position));
        box.SetSize(size);
        return box;
    }
};
} // namespace

TEST_F(PhysicsBindingScripts, ComponentsThatAreGoneRaiseNullReferenceExceptionWithAnEmptyMessage)
{
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    Rigidbody& body = Add<Rigidbody>(MakeObject("Body", Vector3f(0, 5, 0)));
    // Slot 0 is the body and the other six start out null; they are filled below, one further
    // along than their owners: owners[0] carries components[1], and so on up to owners[5] and
    // components[6].
    Component* components[7] = {&body};
    const char* names[] = {"Fixed", "Hinge", "Spring", "Character", "Configurable", "Force"};
    GameObject* owners[6];
    for (int i = 0; i < 6; ++i)
    {
        owners[i] = &MakeObject(names[i], Vector3f((float)i * 3, 5, 0));
        // Each owner gets its own Rigidbody before its joint or force is added, so those
        // components find a body on their object.
        Add<Rigidbody>(*owners[i]);
    }
    components[1] = &Add<FixedJoint>(*owners[0]);
    components[2] = &Add<HingeJoint>(*owners[1]);
    components[3] = &Add<SpringJoint>(*owners[2]);
    components[4] = &Add<CharacterJoint>(*owners[3]);
    components[5] = &Add<ConfigurableJoint>(*owners[4]);
    components[6] = &Add<ConstantForce>(*owners[5]);
    // The script takes its arguments by position: the seven components in the order of the array,
    // then the collider in slot 7. Reordering the array would hand the script wrappers of the
    // wrong class.
    void* args[8];
    for (int i = 0; i < 7; ++i)
        args[i] = GetOrCreateScriptingWrapper(components[i]);
    args[7] = GetOrCreateScriptingWrapper(&box);
    EXPECT_EQ("velocity setVelocity mass AddForce interpolation IsSleeping SweepTest SweepTestAll connectedBody "
              "setConnectedBody anchor breakForce motor angle spring swingAxis xDrive swapBodies force "
              "IgnoreCollision1 IgnoreCollision2 ShortSweepTest! ShortSweepTestAll!",
              ManagedText(CallStatic("PhysicsBindingProbe", "NullTable", args)));
    // A null body: a too short direction answers first, a valid one raises.
    EXPECT_EQ("False,0 NullReferenceException", ManagedText(CallStatic("PhysicsBindingProbe", "NullBodySweeps")));
}

TEST_F(PhysicsBindingScripts, DestroyedComponentsRaiseThroughTheWrapperTheyLeft)
{
    GameObject& crate = MakeObject("Crate", Vector3f(0, 3, 0));
    Rigidbody& body = Add<Rigidbody>(crate);
    // The wrapper is made while the body is alive, because the test is about what a wrapper does
    // once its component has gone. The native reference isn't used again after the script call;
    // the two colliders below are handled the same way.
    void* bodyArgs[] = {GetOrCreateScriptingWrapper(&body)};
    EXPECT_EQ("mass AddForce", ManagedText(CallStatic("PhysicsBindingProbe", "DestroyedRigidbody", bodyArgs)));

    BoxCollider& a = MakeBox("A", Vector3f(0, 0, 0));
    BoxCollider& b = MakeBox("B", Vector3f(3, 0, 0));
    void* colliderArgs[] = {GetOrCreateScriptingWrapper(&a), GetOrCreateScriptingWrapper(&b)};
    EXPECT_EQ("IgnoreCollision", ManagedText(CallStatic("PhysicsBindingProbe", "DestroyedCollider", colliderArgs)));
}

TEST_F(PhysicsBindingScripts, ADirectionOfLengthOneHundredThousandthIsRefused)
{
    // The box reaches from y = -0.5 to 0.5, so a ray straight down that hits at distance 4.50
    // started at height 5. The limit itself counts as too short: the direction at the limit finds
    // nothing, the longer one finds the floor.
    MakeBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    EXPECT_EQ("zero=False:null limit=False:null nan=False:null longer=True:Floor d=4.50 test=False,True all=0,0 "
              "capsule=False:null miss=False:null kept=42.00",
              ManagedText(CallStatic("PhysicsBindingProbe", "ShortDirections")));
}

TEST_F(PhysicsBindingScripts, EveryHitOfRaycastAllIsTheManagedObjectRaycastReturns)
{
    // No wrappers exist yet: the first query makes them all, with collections between hits.
    MakeBox("First", Vector3f(0, 0, 0));
    // Boxes one unit wide and three apart have their near faces at x = -0.5, 2.5 and 5.5. Seen
    // from x = -10 these are the distances 9.50, 12.50 and 15.50 in the report.
    MakeBox("Second", Vector3f(3, 0, 0));
    MakeBox("Third", Vector3f(6, 0, 0));
    EXPECT_EQ("n=3 First@9.50=same Second@12.50=same Third@15.50=same",
              ManagedText(CallStatic("PhysicsBindingProbe", "AllHitsAfterCollections")));
    EXPECT_EQ("True:First", ManagedText(CallStatic("PhysicsBindingProbe", "HitInHeapRecord")));
}

TEST_F(PhysicsBindingScripts, OverlapFindingNothingIsAnEmptyColliderArray)
{
    // No collider is made in this test, so the query has nothing to find. The expected text pins
    // both the element type and the length: a null result would not satisfy it.
    EXPECT_EQ("Collider[]:0", ManagedText(CallStatic("PhysicsBindingProbe", "OverlapNothing")));
    EXPECT_EQ("0.00", ManagedText(CallStatic("PhysicsBindingProbe", "PenaltyForce")));
}

TEST_F(PhysicsBindingScripts, NaNValuesFromScriptsAreRefusedAndTheOldValuesKept)
{
    GameObject& crate = MakeObject("Crate", Vector3f(0, 3, 0));
    Add<BoxCollider>(crate);
    Rigidbody& body = Add<Rigidbody>(crate);
    // Distinct values set from native code first: a refused write must leave exactly these, and
    // they can't be confused with zeros left by a reset.
    body.SetMass(2.0f);
    body.SetVelocity(Vector3f(1, 2, 3));
    body.SetAngularVelocity(Vector3f(0.5f, 0, 0));
    // The capture has to be in place before the script runs, since the count below relies on the
    // messages logged during that call.
    LogCapture log(LogCapture::kQuietConsole);
    void* args[] = {GetOrCreateScriptingWrapper(&body)};
    CallStatic("PhysicsBindingProbe", "NaNValues", args);
    EXPECT_EQ(Vector3f(1, 2, 3), body.GetVelocity());
    EXPECT_EQ(Vector3f(0.5f, 0, 0), body.GetAngularVelocity());
    EXPECT_EQ(2.0f, body.GetMass());
    EXPECT_GE(log.Count(), 4) << log.Text();
    // The getters alone would not show a NaN that had reached the simulation. One step carries
    // such a value into the velocity and the position, where the checks for finite numbers catch
    // it.
    Step();
    EXPECT_TRUE(std::isfinite(body.GetVelocity().y));
    EXPECT_TRUE(std::isfinite(TransformOf(crate).GetPosition().y));
}

TEST_F(PhysicsBindingScripts, TheJointCallsServeEveryJointClass)
{
    GameObject& other = MakeObject("Other", Vector3f(0, 5, 0));
    Rigidbody& otherBody = Add<Rigidbody>(other);
    // The class names serve as object names and as the first word of each report, so this order
    // must match the order in which joints[] is filled.
    const char* expected[] = {"HingeJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint", "FixedJoint"};
    Joint* joints[5];
    GameObject* owners[5];
    for (int i = 0; i < 5; ++i)
    {
        owners[i] = &MakeObject(expected[i], Vector3f((float)i * 3, 0, 0));
        Add<Rigidbody>(*owners[i]);
    }
    joints[0] = &Add<HingeJoint>(*owners[0]);
    joints[1] = &Add<SpringJoint>(*owners[1]);
    joints[2] = &Add<CharacterJoint>(*owners[2]);
    joints[3] = &Add<ConfigurableJoint>(*owners[3]);
    joints[4] = &Add<FixedJoint>(*owners[4]);
    for (int i = 0; i < 5; ++i)
    {
        void* args[] = {GetOrCreateScriptingWrapper(joints[i]), GetOrCreateScriptingWrapper(&otherBody)};
        EXPECT_EQ(std::string(expected[i]) + " Other null (0.50,0.25,0.00) 12.00 34.00",
                  ManagedText(CallStatic("PhysicsBindingProbe", "JointBase", args)));
        // Reading through the native joint shows that the script's writes reached the component,
        // and not just that the script can read back what it wrote.
        EXPECT_EQ(12.0f, joints[i]->GetBreakForce());
        EXPECT_EQ(Vector3f(0.5f, 0.25f, 0), joints[i]->GetAnchor());
    }
}

TEST_F(PhysicsBindingScripts, AConnectedBodyOfAnotherClassReadsAsNull)
{
    GameObject& door = MakeObject("Door", Vector3f(0, 0, 0));
    Add<Rigidbody>(door);
    HingeJoint& hinge = Add<HingeJoint>(door);
    BoxCollider& box = MakeBox("Frame", Vector3f(3, 0, 0));
    // Building the pointer from an instance ID gets a BoxCollider's ID into a Rigidbody reference,
    // which the typed constructor used further down would not accept.
    hinge.SetConnectedBody(PPtr<Rigidbody>(box.GetInstanceID()));
    void* args[] = {GetOrCreateScriptingWrapper(&hinge)};
    EXPECT_EQ("null", ManagedText(CallStatic("PhysicsBindingProbe", "ConnectedBody", args)));
    GameObject& frame = MakeObject("Body", Vector3f(6, 0, 0));
    Rigidbody& body = Add<Rigidbody>(frame);
    // The same hinge and wrapper with a real body now give a Rigidbody, so the null above came
    // from the class of the object and not from the hinge.
    hinge.SetConnectedBody(PPtr<Rigidbody>(&body));
    EXPECT_EQ("Rigidbody", ManagedText(CallStatic("PhysicsBindingProbe", "ConnectedBody", args)));
}

TEST_F(PhysicsBindingScripts, OnlyTheLowSixteenBitsOfFreeSpinTravel)
{
    GameObject& door = MakeObject("Door", Vector3f(0, 0, 0));
    Add<Rigidbody>(door);
    HingeJoint& hinge = Add<HingeJoint>(door);
    void* args[] = {GetOrCreateScriptingWrapper(&hinge)};
    EXPECT_EQ("90.00 10.00 True", ManagedText(CallStatic("PhysicsBindingProbe", "HingeMotor", args)));
    EXPECT_EQ(1, hinge.GetMotor().freeSpin);

    // The native functions are called directly because a C# bool can't carry integers such as
    // 65537. The casts are unchecked, so these signatures must agree with the registered
    // functions.
    typedef void SetMotor(MonoObject*, const JointMotor*);
    typedef void GetMotor(MonoObject*, JointMotor*);
    SetMotor* set = (SetMotor*)RegisteredCall("KavraEngine.HingeJoint::INTERNAL_set_motor");
    GetMotor* get = (GetMotor*)RegisteredCall("KavraEngine.HingeJoint::INTERNAL_get_motor");
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, get);
    // The stored value is the low 16 bits read as a signed number: 65537 is 0x10001 and leaves 1,
    // 65535 is 0xFFFF and becomes -1, 0x18000 leaves 0x8000, which is -32768. 0x7FFF is the
    // largest value that stays positive.
    const struct
    {
        int32_t written;
        int32_t stored;
    } cases[] = {{65537, 1}, {65535, -1}, {0x7FFF, 0x7FFF}, {0x18000, -0x8000}, {0, 0}};
    for (const auto& c : cases)
    {
        JointMotor motor;
        motor.targetVelocity = 5;
        motor.force = 6;
        motor.freeSpin = c.written;
        set(GetOrCreateScriptingWrapper(&hinge), &motor);
        EXPECT_EQ(c.stored, hinge.GetMotor().freeSpin) << c.written;
        // The getter writes the low two bytes of the third word only.
        JointMotor read;
        // The fill pattern makes untouched bytes visible. For 65535 the stored -1 gives the low
        // half 0xFFFF, and the upper half must still be 0xAAAA, so the word reads 0xAAAAFFFF.
        read.freeSpin = (int32_t)0xAAAAAAAAu;
        get(GetOrCreateScriptingWrapper(&hinge), &read);
        EXPECT_EQ(5.0f, read.targetVelocity);
        EXPECT_EQ(((uint32_t)c.stored & 0xFFFFu) | 0xAAAA0000u, (uint32_t)read.freeSpin) << c.written;
    }
}

TEST_F(PhysicsBindingScripts, ConstantForceValuesReadBackExactly)
{
    GameObject& crate = MakeObject("Crate", Vector3f(0, 3, 0));
    Add<Rigidbody>(crate);
    ConstantForce& force = Add<ConstantForce>(crate);
    void* args[] = {GetOrCreateScriptingWrapper(&force)};
    // The report rounds to two decimals, so 0.125 appears as 0.13; the native checks below compare
    // the full value. All the numbers used are exact in binary, which lets those checks ask for
    // equality without a tolerance.
    EXPECT_EQ("(1.50,-2.00,3.00)(0.13,0.00,0.00)(0.00,7.00,0.00)(0.00,0.00,-9.75)",
              ManagedText(CallStatic("PhysicsBindingProbe", "ConstantForces", args)));
    EXPECT_EQ(Vector3f(1.5f, -2, 3), force.GetForce());
    EXPECT_EQ(Vector3f(0.125f, 0, 0), force.GetRelativeForce());
    EXPECT_EQ(Vector3f(0, 7, 0), force.GetTorque());
    EXPECT_EQ(Vector3f(0, 0, -9.75f), force.GetRelativeTorque());
}
