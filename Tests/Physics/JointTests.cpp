// Joints on the kit: what each class hands the kit (limits, motors, springs, drives, frames and
// actors, break limits) read back from the kit joint; a hinge pendulum's period, a fixed joint
// holding its relative pose, a break destroying the joint, kit joints that went with a released
// actor, and the stored forms through the data writer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "PhysicsKit/PhysicsKitJoints.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using JointTest = PhysicsWorldTest;

namespace
{
// Logged by SetLimits once for each end that lies beyond 360 degrees either way; the hinge limit
// cases count it by this text.
const char* kHingeLimitError = "Joint limits for hinge joint out of bounds";

// Converts the degrees the joints take into the radians the kit stores, in single precision: 90 /
// 360 is 0.25, times 2 pi gives 1.5708.
float Rad(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

// Copies the kit joint's present state into a descriptor. The copy doesn't follow later changes,
// so tests call this again after each setter they want to see. A missing kit joint is recorded as
// a failure and the default descriptor comes back; EXPECT is used because a fatal ASSERT can't
// return from a function with a result.
NxRevoluteJointDesc RevoluteOf(Joint& joint)
{
    NxRevoluteJointDesc desc;
    EXPECT_NE(nullptr, joint.GetKitJoint());
    if (joint.GetKitJoint() != nullptr && joint.GetKitJoint()->isRevoluteJoint() != nullptr)
        joint.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
    return desc;
}

// As RevoluteOf, for the character and configurable joints, which are both six-degree-of-freedom
// joints in the kit.
NxD6JointDesc D6Of(Joint& joint)
{
    NxD6JointDesc desc;
    EXPECT_NE(nullptr, joint.GetKitJoint());
    if (joint.GetKitJoint() != nullptr && joint.GetKitJoint()->isD6Joint() != nullptr)
        joint.GetKitJoint()->isD6Joint()->saveToDesc(desc);
    return desc;
}

// As RevoluteOf, for spring joints, which the kit holds as distance joints.
NxDistanceJointDesc DistanceOf(Joint& joint)
{
    NxDistanceJointDesc desc;
    EXPECT_NE(nullptr, joint.GetKitJoint());
    if (joint.GetKitJoint() != nullptr && joint.GetKitJoint()->isDistanceJoint() != nullptr)
        joint.GetKitJoint()->isDistanceJoint()->saveToDesc(desc);
    return desc;
}

// Compares an engine vector with a kit vector component by component. The tolerance is absolute,
// so it suits the small coordinates used here.
void ExpectNear(const Vector3f& expected, const NxVec3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Builds a limit in one expression. The kit calls two of these values by other names: bounciness
// arrives as restitution and damper as damping.
SoftJointLimit Soft(float limit, float bounciness, float spring, float damper)
{
    SoftJointLimit l;
    l.limit = limit;
    l.bounciness = bounciness;
    l.spring = spring;
    l.damper = damper;
    return l;
}
} // namespace

// Covers the kit joint's life: made when the component is added, released when its object goes
// inactive, made anew on activation.
TEST_F(JointTest, AJointNeedsItsRigidbodyAndTiesItToTheWorld)
{
    GameObject& go = MakeObject("Door");
    HingeJoint& hinge = Add<HingeJoint>(go);
    // The test adds just the hinge, so a body found here was brought in by adding the joint.
    Rigidbody* body = go.QueryComponent<Rigidbody>();
    ASSERT_NE(nullptr, body);
    NxJoint* kit = hinge.GetKitJoint();
    ASSERT_NE(nullptr, kit);
    // The kit joint points back at its component, which lets code that starts from a kit joint
    // find the engine's one.
    EXPECT_EQ(&hinge, kit->userData);
    NxActor* a0 = nullptr;
    NxActor* a1 = nullptr;
    kit->getActors(&a0, &a1);
    // The joint's own body comes first. A null second actor is how the kit expresses an attachment
    // to the world.
    EXPECT_EQ(body->GetActor(), a0);
    EXPECT_EQ(nullptr, a1);
    EXPECT_EQ(1u, GetDynamicsScene()->getNbJoints());
    // Unbreakable reaches the kit as the largest float; a finite value as it is.
    float force = 0.0f, torque = 0.0f;
    kit->getBreakable(force, torque);
    EXPECT_EQ(FLT_MAX, force);
    EXPECT_EQ(FLT_MAX, torque);
    // Force and torque limits are independent: a finite force leaves the torque at the largest
    // float.
    hinge.SetBreakForce(100.0f);
    kit->getBreakable(force, torque);
    EXPECT_EQ(100.0f, force);
    EXPECT_EQ(FLT_MAX, torque);
    go.Deactivate(0);
    EXPECT_EQ(nullptr, hinge.GetKitJoint());
    EXPECT_EQ(0u, GetDynamicsScene()->getNbJoints());
    // Without a kit joint there is nothing to measure, so angle and velocity read as zero.
    EXPECT_EQ(0.0f, hinge.GetAngle());
    EXPECT_EQ(0.0f, hinge.GetVelocity());
    go.Activate();
    EXPECT_NE(nullptr, hinge.GetKitJoint());
}

// Sends a NaN anchor, a negative break force and a negative spring to a live joint. Each must log
// one error and leave the kit's copy untouched, which is checked against the valid anchor set
// beforehand.
TEST_F(JointTest, RefusedValuesLeaveTheKitJointAsItWas)
{
    GameObject& go = MakeObject("Door");
    HingeJoint& hinge = Add<HingeJoint>(go);
    hinge.SetAnchor(Vector3f(0, 1, 0));
    LogCapture log(LogCapture::kQuietConsole);
    hinge.SetAnchor(Vector3f(NAN, 0, 0));
    hinge.SetBreakForce(-1.0f);
    JointSpring spring;
    // The spring is refused even though SetUseSpring was not called: its values are checked
    // whether or not the spring is in use.
    spring.spring = -5.0f;
    hinge.SetSpring(spring);
    EXPECT_EQ(3, log.Count(LogType::Error));
    const NxRevoluteJointDesc desc = RevoluteOf(hinge);
    ExpectNear(Vector3f(0, 1, 0), desc.localAnchor[0]);
    EXPECT_EQ(FLT_MAX, desc.maxForce);
    EXPECT_EQ(0.0f, desc.spring.spring);
    // The script's values are kept; the joint goes on with the old ones.
    EXPECT_EQ(-1.0f, hinge.GetBreakForce());
    // A step with the refused -1 still stored in the component must not break the joint, because
    // the kit still works with its unbreakable limit.
    Step();
    EXPECT_NE(nullptr, hinge.GetKitJoint());
}

// Follows the connected anchor through three states: tied to the world, tied to a body, and set by
// hand. Neither object is rotated, so the expected values are plain sums and differences of
// positions.
TEST_F(JointTest, TheConnectedAnchorFollowsTheAnchorWhenAutomatic)
{
    GameObject& a = MakeObject("A", Vector3f(1, 2, 3));
    GameObject& b = MakeObject("B", Vector3f(4, 2, 3));
    Rigidbody& other = Add<Rigidbody>(b);
    HingeJoint& hinge = Add<HingeJoint>(a);
    hinge.SetAnchor(Vector3f(0.5f, 0, 0));
    // Without a connected body the connected anchor is the anchor's world position.
    EXPECT_EQ(Vector3f(1.5f, 2, 3), hinge.GetConnectedAnchor());
    // Connecting a body recomputes the anchor in that body's space: world x 1.5 minus B's x of 4
    // gives -2.5, while y and z cancel.
    hinge.SetConnectedBody(&other);
    EXPECT_EQ(Vector3f(-2.5f, 0, 0), hinge.GetConnectedAnchor());
    NxRevoluteJointDesc desc = RevoluteOf(hinge);
    // The connected body takes index 1 in the kit's arrays, and localAnchor uses the same indices.
    EXPECT_EQ(other.GetActor(), desc.actor[1]);
    ExpectNear(Vector3f(0.5f, 0, 0), desc.localAnchor[0]);
    ExpectNear(Vector3f(-2.5f, 0, 0), desc.localAnchor[1]);
    // A zero axis behaves as x; the normal comes from the perpendicular fallback.
    hinge.SetAxis(Vector3f::zero);
    desc = RevoluteOf(hinge);
    ExpectNear(Vector3f(1, 0, 0), desc.localAxis[0]);
    EXPECT_NEAR(0.0f, desc.localNormal[0].x, 1e-5f);
    // Set by hand while automatic: overwritten from the anchor at once.
    hinge.SetConnectedAnchor(Vector3f(9, 9, 9));
    EXPECT_EQ(Vector3f(-2.5f, 0, 0), hinge.GetConnectedAnchor());
    // With the automatic mode off, the value set by hand is kept and goes to the kit's second
    // anchor.
    hinge.SetAutoConfigureConnectedAnchor(false);
    hinge.SetConnectedAnchor(Vector3f(1, 0, 0));
    ExpectNear(Vector3f(1, 0, 0), RevoluteOf(hinge).localAnchor[1]);
}

// Runs each pair of limits on a hinge of its own. Limits given in the wrong order are exchanged
// together with their bounce and hardness, and each end is clamped to 360 degrees either way.
TEST_F(JointTest, HingeLimitsReachTheKitInRadiansOrderedAndClamped)
{
    struct Case
    {
        // What the script sets, in degrees.
        float min, max;
        // What the kit should hold, still in degrees; the checks convert it with Rad.
        float low, high;
        // True when min exceeds max, so that the max side's bounce and hardness end up on the
        // kit's low limit.
        bool swapped;
        // One error for each clamped end: -400 with 500 gives two, -400 with 20 gives one.
        int errors;
    };
    // For 30 and -30 the low limit becomes -30 and carries the max side's bounce of 0.2 and
    // hardness of 0.4. That is a reordering, not an error, so nothing is logged.
    const Case cases[] = {
        {30, -30, -30, 30, true, 0},
        {-10, 45, -10, 45, false, 0},
        {-400, 20, -360, 20, false, 1},
        {-400, 500, -360, 360, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max));
        GameObject& go = MakeObject("Hinge");
        HingeJoint& hinge = Add<HingeJoint>(go);
        JointLimits limits;
        limits.min = c.min;
        limits.minBounce = 0.1f;
        limits.minHardness = 0.3f;
        limits.max = c.max;
        limits.maxBounce = 0.2f;
        limits.maxHardness = 0.4f;
        // Capturing starts after the hinge exists, so the count covers the SetLimits call and not
        // the creation.
        LogCapture log(LogCapture::kQuietConsole);
        hinge.SetLimits(limits);
        EXPECT_EQ(c.errors, log.Count(kHingeLimitError));
        const NxRevoluteJointDesc desc = RevoluteOf(hinge);
        EXPECT_FLOAT_EQ(Rad(c.low), desc.limit.low.value);
        EXPECT_FLOAT_EQ(Rad(c.high), desc.limit.high.value);
        EXPECT_FLOAT_EQ(c.swapped ? 0.2f : 0.1f, desc.limit.low.restitution);
        EXPECT_FLOAT_EQ(c.swapped ? 0.4f : 0.3f, desc.limit.low.hardness);
        EXPECT_FLOAT_EQ(c.swapped ? 0.1f : 0.2f, desc.limit.high.restitution);
        // The script's values stay.
        EXPECT_EQ(c.min, hinge.GetLimits().min);
        // The limit values reach the kit although limits are not switched on; the flag is
        // separate, so enabling limits later needs no second SetLimits.
        EXPECT_EQ(0u, desc.flags);
    }
}

// Angles and angular speeds are converted to radians, while forces and spring strengths go through
// unchanged. The flags are compared as whole words, so an extra flag would fail as well as a
// missing one.
TEST_F(JointTest, HingeMotorSpringAndFlagsReachTheKit)
{
    GameObject& go = MakeObject("Hinge");
    HingeJoint& hinge = Add<HingeJoint>(go);
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 5.0f;
    motor.freeSpin = 1;
    // The motor and the spring are set before either is enabled; the checks below show that the
    // values were kept and the flags added to them.
    hinge.SetMotor(motor);
    JointSpring spring;
    spring.spring = 10.0f;
    spring.damper = 1.0f;
    spring.targetPosition = 45.0f;
    hinge.SetSpring(spring);
    hinge.SetUseMotor(true);
    hinge.SetUseSpring(true);
    NxRevoluteJointDesc desc = RevoluteOf(hinge);
    EXPECT_FLOAT_EQ(Rad(90.0f), desc.motor.velTarget);
    EXPECT_EQ(5.0f, desc.motor.maxForce);
    EXPECT_EQ(1u, desc.motor.freeSpin);
    EXPECT_FLOAT_EQ(Rad(45.0f), desc.spring.targetValue);
    EXPECT_EQ(10.0f, desc.spring.spring);
    EXPECT_EQ((uint32_t)(NX_RJF_MOTOR_ENABLED | NX_RJF_SPRING_ENABLED), desc.flags);
    // The engine never sets the projection.
    EXPECT_EQ(1.0f, desc.projectionDistance);
    EXPECT_FLOAT_EQ(0.0872f, desc.projectionAngle);
    // Turning one feature off must clear its own bit and leave the motor's.
    hinge.SetUseSpring(false);
    EXPECT_EQ((uint32_t)NX_RJF_MOTOR_ENABLED, RevoluteOf(hinge).flags);
    // Without a kit joint a flag is only stored; the next creation uses it.
    go.Deactivate(0);
    hinge.SetUseLimits(true);
    hinge.SetUseMotor(false);
    go.Activate();
    // Equality shows both changes made while inactive: the limit bit has appeared and the motor
    // bit is gone.
    EXPECT_EQ((uint32_t)NX_RJF_LIMIT_ENABLED, RevoluteOf(hinge).flags);
}

// Starts from the reset values, then raises the minimum above the maximum to show that the kit
// still receives an ordered pair.
TEST_F(JointTest, SpringJointsKeepTheirDistancesOrdered)
{
    GameObject& go = MakeObject("Spring");
    SpringJoint& joint = Add<SpringJoint>(go);
    EXPECT_EQ(0.0f, joint.GetMinDistance());
    EXPECT_EQ(0.5f, joint.GetMaxDistance());
    EXPECT_EQ(2.0f, joint.GetSpring());
    EXPECT_FLOAT_EQ(0.2f, joint.GetDamper());
    NxDistanceJointDesc desc = DistanceOf(joint);
    EXPECT_EQ(7u, desc.flags);
    EXPECT_EQ(2.0f, desc.spring.spring);
    // The minimum of 1 now exceeds the maximum of 0.5, so the kit gets 0.5 as its minimum and 1 as
    // its maximum.
    joint.SetMinDistance(1.0f);
    desc = DistanceOf(joint);
    EXPECT_EQ(0.5f, desc.minDistance);
    EXPECT_EQ(1.0f, desc.maxDistance);
    joint.SetDamper(3.0f);
    EXPECT_EQ(3.0f, DistanceOf(joint).spring.damper);
}

// Checks the defaults, the exchange of twist limits, the one drive shared by three kit drives, the
// target rotation and the clamping done by CheckConsistency.
TEST_F(JointTest, CharacterJointsLimitTwistAndSwing)
{
    GameObject& go = MakeObject("Arm");
    // The object is turned before the joint is added. With an identity rotation the expected drive
    // orientation below would be the identity too, and the check could not tell a right formula
    // from a missing one.
    TransformOf(go).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f));
    CharacterJoint& joint = Add<CharacterJoint>(go);
    EXPECT_EQ(-20.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(70.0f, joint.GetHighTwistLimit().limit);
    EXPECT_EQ(40.0f, joint.GetSwing1Limit().limit);
    EXPECT_EQ(0.0f, joint.GetSwing2Limit().limit);
    EXPECT_EQ(50.0f, joint.GetRotationDrive().positionSpring);
    NxD6JointDesc desc = D6Of(joint);
    // Position is locked while twist and swing are limited, so the parts stay attached and turn
    // within a range.
    EXPECT_EQ(NX_D6JOINT_MOTION_LOCKED, desc.xMotion);
    EXPECT_EQ(NX_D6JOINT_MOTION_LIMITED, desc.twistMotion);
    EXPECT_EQ(NX_D6JOINT_MOTION_LIMITED, desc.swing1Motion);
    EXPECT_EQ((uint32_t)NX_D6JOINT_SLERP_DRIVE, desc.flags);
    EXPECT_FLOAT_EQ(Rad(-20.0f), desc.twistLimit.low.value);
    EXPECT_FLOAT_EQ(Rad(40.0f), desc.swing1Limit.value);
    // Right after creation the drive turns towards the creation-time rotation R: Q R^-1 Q^-1.
    const Quaternionf q = joint.GetConfigurationRotation();
    const Quaternionf expected = q * Conjugate(TransformOf(go).GetRotation()) * Conjugate(q);
    EXPECT_NEAR(expected.x, desc.driveOrientation.x, 1e-5f);
    EXPECT_NEAR(expected.w, desc.driveOrientation.w, 1e-5f);

    // The low limit of 50 lies above the high limit of -30, so the two trade places as complete
    // sets: the kit's low end takes -30 with bounciness 0.2 and spring 4, and its high end takes
    // 50 with damper 3.
    joint.SetLowTwistLimit(Soft(50, 0.1f, 2, 3));
    joint.SetHighTwistLimit(Soft(-30, 0.2f, 4, 5));
    desc = D6Of(joint);
    EXPECT_FLOAT_EQ(Rad(-30.0f), desc.twistLimit.low.value);
    EXPECT_FLOAT_EQ(0.2f, desc.twistLimit.low.restitution);
    EXPECT_EQ(4.0f, desc.twistLimit.low.spring);
    EXPECT_FLOAT_EQ(Rad(50.0f), desc.twistLimit.high.value);
    EXPECT_EQ(3.0f, desc.twistLimit.high.damping);

    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 7.0f;
    drive.positionDamper = 8.0f;
    drive.maximumForce = 9.0f;
    joint.SetRotationDrive(drive);
    desc = D6Of(joint);
    // One rotation drive feeds all three kit drives. The mode of 3 does not reach the kit, where
    // driveType stays 0, but the component still returns it.
    for (const NxJointDriveDesc* d : {&desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
    {
        EXPECT_EQ(0u, d->driveType);
        EXPECT_EQ(7.0f, d->spring);
        EXPECT_EQ(9.0f, d->forceLimit);
    }
    EXPECT_EQ(3, joint.GetRotationDrive().mode);

    // A zero quaternion describes no rotation, so the identity has to stand in for it.
    joint.SetTargetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf::identity(), joint.GetTargetRotation());
    go.Deactivate(0);
    // With no kit joint this setter changes nothing, and the identity from before is still read.
    // The hinge's flags behave differently: they are stored while inactive.
    joint.SetTargetRotation(Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(Quaternionf::identity(), joint.GetTargetRotation());
    go.Activate();

    joint.SetSwing1Limit(Soft(200, 0, 0, 0));
    joint.SetLowTwistLimit(Soft(-250, 0, 0, 0));
    // The range is enforced here: 200 becomes 180 and -250 becomes -180. Code that needs limits in
    // range must not count on the setters for it.
    joint.CheckConsistency();
    EXPECT_EQ(180.0f, joint.GetSwing1Limit().limit);
    EXPECT_EQ(-180.0f, joint.GetLowTwistLimit().limit);
}

// Sets a different value on nearly every input so that a crossed wire shows up. Angular X drives
// the kit's twist, angular Y its swing1 and angular Z its swing2.
TEST_F(JointTest, ConfigurableJointsMapEveryMotionLimitAndDrive)
{
    GameObject& go = MakeObject("Rig");
    ConfigurableJoint& joint = Add<ConfigurableJoint>(go);
    // The reset values constrain nothing.
    NxD6JointDesc desc = D6Of(joint);
    for (int motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(NX_D6JOINT_MOTION_FREE, motion);
    // Motions are plain integers that pass to the kit unchanged: 0 is locked, 1 limited and 2
    // free. Z is left alone and must still read 2.
    joint.SetXMotion(0);
    joint.SetYMotion(1);
    joint.SetAngularXMotion(1);
    joint.SetAngularYMotion(0);
    joint.SetAngularZMotion(2);
    joint.SetLinearLimit(Soft(0.5f, 0.1f, 0, 0));
    // Low 40 with high -40 is exchanged as in the character joint: the kit's low twist limit
    // becomes -40 and carries restitution 0.4 and damping 4.
    joint.SetLowAngularXLimit(Soft(40, 0.3f, 1, 2));
    joint.SetHighAngularXLimit(Soft(-40, 0.4f, 3, 4));
    joint.SetAngularYLimit(Soft(30, 0, 0, 0));
    JointDrive drive;
    drive.mode = 1;
    drive.positionSpring = 5.0f;
    // The angular YZ drive lands in the kit's swing drive. Its mode reaches driveType here, unlike
    // the mode of a character joint's rotation drive.
    joint.SetAngularYZDrive(drive);
    // This mode is what puts the slerp flag into the descriptor checked below.
    joint.SetRotationDriveMode(2);
    joint.SetProjectionMode(1);
    joint.SetProjectionDistance(0.25f);
    joint.SetProjectionAngle(5.0f);
    joint.SetTargetRotation(Quaternionf(0, 0, 2, 0));
    desc = D6Of(joint);
    EXPECT_EQ(0, desc.xMotion);
    EXPECT_EQ(1, desc.yMotion);
    EXPECT_EQ(2, desc.zMotion);
    EXPECT_EQ(1, desc.twistMotion);
    EXPECT_EQ(0, desc.swing1Motion);
    EXPECT_EQ(2, desc.swing2Motion);
    // The linear limit is a distance and is not converted; the angular limits below are turned
    // into radians.
    EXPECT_EQ(0.5f, desc.linearLimit.value);
    EXPECT_FLOAT_EQ(Rad(-40.0f), desc.twistLimit.low.value);
    EXPECT_FLOAT_EQ(0.4f, desc.twistLimit.low.restitution);
    EXPECT_EQ(4.0f, desc.twistLimit.low.damping);
    EXPECT_FLOAT_EQ(Rad(40.0f), desc.twistLimit.high.value);
    EXPECT_FLOAT_EQ(Rad(30.0f), desc.swing1Limit.value);
    EXPECT_EQ(1u, desc.swingDrive.driveType);
    EXPECT_EQ(5.0f, desc.swingDrive.spring);
    EXPECT_EQ(FLT_MAX, desc.swingDrive.forceLimit);
    EXPECT_EQ((uint32_t)NX_D6JOINT_SLERP_DRIVE, desc.flags);
    EXPECT_EQ(1, desc.projectionMode);
    EXPECT_EQ(0.25f, desc.projectionDistance);
    // The 5 degrees set above, in radians; the projection distance is passed on as given.
    EXPECT_FLOAT_EQ(0.0872665f, desc.projectionAngle);
    // Sent as it is: no normalisation.
    EXPECT_EQ(2.0f, desc.driveOrientation.z);
    EXPECT_EQ(0.0f, desc.driveOrientation.w);
}

// Builds the same turned joint twice, with the axes read in local space and then in world space.
// The flag must change the axis and leave the anchor alone.
TEST_F(JointTest, ConfigurableAxesInWorldSpaceIgnoreTheRotation)
{
    for (bool worldSpace : {false, true})
    {
        GameObject& go = MakeObject("Rig", Vector3f(1, 0, 0));
        // A quarter turn about y carries local x to world -z. The anchor (1, 0, 0) therefore
        // becomes (0, 0, -1), and adding the position (1, 0, 0) gives (1, 0, -1).
        TransformOf(go).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.1415927f * 0.5f));
        Add<Rigidbody>(go);
        ConfigurableJoint& joint = Add<ConfigurableJoint>(go);
        joint.SetAnchor(Vector3f(1, 0, 0));
        joint.SetConfiguredInWorldSpace(worldSpace);
        // No body is connected, so index 1 is the world and localAnchor[1] is a world position.
        const NxD6JointDesc desc = D6Of(joint);
        // The anchor always turns with the object: local (1, 0, 0) lands at (1, 0, -1).
        ExpectNear(Vector3f(1, 0, -1), desc.localAnchor[1]);
        // World x seen from the turned body is its local z (or -z); in local space x stays x.
        if (worldSpace)
            ExpectNear(Vector3f(0, 0, 1), desc.localAxis[0]);
        else
            ExpectNear(Vector3f(1, 0, 0), desc.localAxis[0]);
        DestroyObjectHighLevel(&joint, true);
    }
}

// Swapping reverses the usual order, in which the own body has index 0. Anchors move with their
// bodies, so code that reads the kit's arrays must take the flag into account.
TEST_F(JointTest, SwappedBodiesPutTheOwnBodyAtIndexOne)
{
    GameObject& go = MakeObject("Rig", Vector3f(0, 2, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    ConfigurableJoint& joint = Add<ConfigurableJoint>(go);
    joint.SetAnchor(Vector3f(0, 1, 0));
    joint.SetSwapBodies(true);
    const NxD6JointDesc desc = D6Of(joint);
    EXPECT_EQ(nullptr, desc.actor[0]);
    EXPECT_EQ(body.GetActor(), desc.actor[1]);
    // The own anchor keeps its local value at the body's new index. The world side moves to index
    // 0 and holds the body's position plus the anchor: 2 + 1 = 3 in y.
    ExpectNear(Vector3f(0, 1, 0), desc.localAnchor[1]);
    ExpectNear(Vector3f(0, 3, 0), desc.localAnchor[0]);
    // Inactive: the flag is stored and the kit joint released.
    go.Deactivate(0);
    joint.SetSwapBodies(false);
    EXPECT_EQ(nullptr, joint.GetKitJoint());
    EXPECT_FALSE(joint.GetSwapBodies());
}

// Times a swing over about 10 seconds and compares it with the small-angle formula, which checks
// the anchor, the axis and the solver together.
TEST_F(JointTest, AHingePendulumSwingsWithItsPeriod)
{
    // A point mass 1 below the hinge: T = 2 pi sqrt(L / g) = 2.006 s for small swings.
    GameObject& go = MakeObject("Bob", Vector3f(0, -1, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    // A body swinging about a point adds its own inertia to that of its mass at distance 1. Making
    // it tiny leaves the point mass the formula assumes. Drag is removed next so that the swing
    // doesn't die down.
    body.SetInertiaTensor(Vector3f(1e-5f, 1e-5f, 1e-5f));
    body.SetAngularDrag(0.0f);
    HingeJoint& hinge = Add<HingeJoint>(go);
    // The anchor lies 1 above the body, which puts the hinge at the world's origin. The body's
    // distance from the origin is then the pendulum's length, as used at the end.
    hinge.SetAnchor(Vector3f(0, 1, 0));
    // Turning about z keeps the swing in the x-y plane, so the sign of x tells which side the bob
    // is on.
    hinge.SetAxis(Vector3f(0, 0, 1));
    // About 11 degrees of swing: fast enough that the body never falls asleep at the turns.
    body.SetVelocity(Vector3f(0.6f, 0, 0));
    const float dt = m_Time->GetFixedDeltaTime();
    std::vector<float> crossings;
    // The start at x = 0 is not counted as a crossing, because the loop asks for a previous x
    // strictly below zero.
    float previous = TransformOf(go).GetPosition().x;
    for (int i = 1; i <= (int)(10.0f / dt); ++i)
    {
        Step();
        // The crossing is placed by linear interpolation. With x going from -0.01 to 0.03,
        // previous / (previous - x) is 0.25, so the time is a quarter step after step i - 1.
        const float x = body.GetPosition().x;
        // Upward crossings of x = 0 (moving towards +x), between two steps.
        if (previous < 0.0f && x >= 0.0f)
            crossings.push_back(((float)(i - 1) + previous / (previous - x)) * dt);
        previous = x;
    }
    // Two crossings would give one period; three at least let the average run over two.
    ASSERT_GE(crossings.size(), 3u);
    // Crossings in the same direction lie one full period apart. N of them enclose N - 1 periods,
    // hence the division.
    const float period = (crossings.back() - crossings.front()) / (float)(crossings.size() - 1);
    const float expected = 2.0f * 3.1415927f * std::sqrt(1.0f / 9.81f);
    EXPECT_NEAR(expected, period, expected * 0.05f);
    // The bob stays on its circle.
    EXPECT_NEAR(1.0f, Magnitude(body.GetPosition()), 0.02f);
    EXPECT_NE(0.0f, hinge.GetAngle());
}

// Gravity and angular drag are switched off so that the motor alone decides the speed.
TEST_F(JointTest, AMotorTurnsTheHingeTowardsItsTargetVelocity)
{
    GameObject& go = MakeObject("Wheel");
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetAngularDrag(0.0f);
    HingeJoint& hinge = Add<HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 0, 1));
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 100.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    Step(20);
    // The hinge reports degrees per second and the body radians per second, so the same speed
    // reads as 90 here and 1.5708 below. The signs must agree as well.
    EXPECT_NEAR(90.0f, hinge.GetVelocity(), 2.0f);
    EXPECT_NEAR(Rad(90.0f), body.GetAngularVelocity().z, 0.05f);
    EXPECT_GT(hinge.GetAngle(), 0.0f);
}

// B starts both offset and turned relative to A, so a joint that merely pulled the two poses
// together would fail.
TEST_F(JointTest, AFixedJointKeepsTheRelativePose)
{
    GameObject& a = MakeObject("A", Vector3f(0, 5, 0));
    GameObject& b = MakeObject("B", Vector3f(1, 5, 0.5f));
    TransformOf(b).SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f));
    Rigidbody& bodyA = Add<Rigidbody>(a);
    Rigidbody& bodyB = Add<Rigidbody>(b);
    FixedJoint& joint = Add<FixedJoint>(b);
    joint.SetConnectedBody(&bodyA);
    // Both quantities are expressed in A's frame. They stay constant when the pair moves or turns
    // as a whole and change when B shifts against A.
    const Quaternionf relativeRotation = Conjugate(bodyA.GetRotation()) * bodyB.GetRotation();
    const Vector3f relativePosition = RotateVectorByQuat(Conjugate(bodyA.GetRotation()), bodyB.GetPosition() - bodyA.GetPosition());
    // Only A is set in motion; the joint has to pass the movement and the turning on to B.
    bodyA.SetAngularVelocity(Vector3f(0, 2, 1));
    bodyA.SetVelocity(Vector3f(0, 3, 0));
    Step(50);
    // The pair moved and turned, together.
    EXPECT_LT(bodyA.GetPosition().y, 5.0f);
    const Quaternionf nowRotation = Conjugate(bodyA.GetRotation()) * bodyB.GetRotation();
    const Vector3f nowPosition = RotateVectorByQuat(Conjugate(bodyA.GetRotation()), bodyB.GetPosition() - bodyA.GetPosition());
    EXPECT_NEAR(0.0f, Magnitude(nowPosition - relativePosition), 0.02f);
    // A quaternion and its negative describe the same rotation, hence the absolute value. A dot
    // product of 0.9995 allows about 3.6 degrees of difference.
    EXPECT_GT(std::fabs(Dot(nowRotation, relativeRotation)), 0.9995f);
    EXPECT_NE(nullptr, joint.GetKitJoint());
}

// First holds the body with a limit above its weight, then lowers the limit below it and expects
// the component itself to be gone after one step.
TEST_F(JointTest, ABreakForceDestroysTheJointAfterTheStep)
{
    GameObject& go = MakeObject("Lamp", Vector3f(0, -1, 0));
    Add<Rigidbody>(go);
    HingeJoint& hinge = Add<HingeJoint>(go);
    hinge.SetAnchor(Vector3f(0, 1, 0));
    hinge.SetBreakForce(20.0f);
    // The reference to the hinge dangles once the joint breaks, so its end is checked through the
    // instance ID.
    const int32_t id = hinge.GetInstanceID();
    // Holding the body against gravity takes 9.81 N: under the limit.
    Step(5);
    ASSERT_NE(nullptr, Object::IDToPointer(id));
    // 5 is less than the 9.81 N needed to hold the body.
    hinge.SetBreakForce(5.0f);
    Step();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0u, GetDynamicsScene()->getNbJoints());
    // The break takes the joint and leaves the body it was attached to.
    EXPECT_NE(nullptr, go.QueryComponent<Rigidbody>());
}

// A break has two stages: the report arrives during the simulation, and the component is destroyed
// later, when recorded reports are processed. The object goes inactive between the two, and the
// destruction must still take place.
TEST_F(JointTest, AJointOnAnInactiveObjectIsDestroyedWhenItBreaks)
{
    GameObject& go = MakeObject("Lamp");
    Add<Rigidbody>(go);
    HingeJoint& hinge = Add<HingeJoint>(go);
    const int32_t id = hinge.GetInstanceID();
    NxJoint* kit = hinge.GetKitJoint();
    ASSERT_NE(nullptr, kit);
    // Provokes the break directly, so the test depends on neither forces nor masses.
    GetDynamicsScene()->InjectJointBreak(*kit, 3.0f);
    // The report arrives inside the step; the handle is cleared then and there.
    GetDynamicsScene()->simulate(0.0f);
    // The scene is driven by hand instead of through Step, which leaves a gap before
    // ProcessRecordedReports in which to deactivate the object.
    GetDynamicsScene()->fetchResults(true);
    EXPECT_EQ(nullptr, hinge.GetKitJoint());
    go.Deactivate(0);
    m_Physics->ProcessRecordedReports();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// A kit joint goes with either actor; the joint must not keep (and later use or release) it.
TEST_F(JointTest, KitJointsReleasedWithAnActorAreForgotten)
{
    // The ways in which an actor, and the kit joint with it, can go away while the joint component
    // lives on.
    enum Release
    {
        kConnectedInactive,
        kConnectedBodyDestroyed,
        kOwnObjectInactive,
    };
    for (Release release : {kConnectedInactive, kConnectedBodyDestroyed, kOwnObjectInactive})
    {
        SCOPED_TRACE((int)release);
        GameObject& a = MakeObject("A", Vector3f(0, 1, 0));
        GameObject& b = MakeObject("B");
        Rigidbody& other = Add<Rigidbody>(b);
        Add<Rigidbody>(a);
        FixedJoint& joint = Add<FixedJoint>(a);
        joint.SetConnectedBody(&other);
        ASSERT_NE(nullptr, joint.GetKitJoint());
        // Opened after the setup, so an error caught here comes from the release or from what
        // follows it.
        LogCapture log(LogCapture::kQuietConsole);
        if (release == kConnectedInactive)
            b.Deactivate(0);
        else if (release == kConnectedBodyDestroyed)
            DestroyObjectHighLevel(&other, true);
        else
        {
            // The body parks its actor before the joint hears of the deactivation.
            a.QueryComponent<Rigidbody>()->Deactivate(0);
            // The body alone was deactivated, yet the joint must already have dropped its handle.
            // The full deactivation that follows then finds nothing to release a second time.
            EXPECT_EQ(nullptr, joint.GetKitJoint());
            a.Deactivate(0);
        }
        EXPECT_EQ(nullptr, joint.GetKitJoint());
        EXPECT_EQ(0u, GetDynamicsScene()->getNbJoints());
        // The setter, the step and the destruction are the places where a stale handle would be
        // used. None of them may log an error.
        joint.SetBreakForce(10.0f);
        Step();
        DestroyObjectHighLevel(&joint, true);
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Count();
        if (release == kOwnObjectInactive)
            a.Activate();
    }
}

namespace
{
// Finds the object by the file ID 1 under which the tests write it, loading it if need be. The
// cast gives null when the object is missing or of another class, so callers assert on the result
// before using it.
template<class T>
T* ReadBackJoint(ScopedDataFiles& data, const std::string& path)
{
    return dynamic_cast<T*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
}

// Deletes whatever was loaded from the file. The IDs are gathered into a set of their own first,
// so deleting doesn't disturb the loop, and the lookup that doesn't load keeps the cleanup from
// bringing in new objects.
void DeleteLoadedJoints(ScopedDataFiles& data, const std::string& path)
{
    std::set<int32_t> loaded;
    data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        DeleteObjectInternal(Object::IDToPointerNoLoad(id));
}

// Writes a joint and reads it back in four forms: with and without type trees, in either byte
// order. The configure callback sets fields on the original, and check sees just the loaded copy.
// An ASSERT that fails here ends this RoundTrip and not the test that called it.
template<class T, class Configure, class Check>
void RoundTrip(int32_t classID, Configure configure, Check check)
{
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(typeTrees ? "trees" : "direct") + (bigEndian ? " big" : " little"));
            ScopedDataFiles data;
            const std::string path = data.Path("level");
            T* original = NewObject<T>();
            // Gives the fields that configure doesn't touch their reset values, which some of the
            // checks expect to find again.
            original->Reset();
            configure(*original);
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, classID, *original));
            ASSERT_TRUE(writer.WriteToFile(path));
            // The original is gone before the file is read, so the values checked can't come from
            // it.
            DeleteObjectInternal(original);
            T* loaded = ReadBackJoint<T>(data, path);
            ASSERT_NE(nullptr, loaded);
            check(*loaded);
            // The joint belongs to no active object, so loading must restore the fields without
            // making a kit joint.
            EXPECT_EQ(nullptr, loaded->GetKitJoint());
            DeleteLoadedJoints(data, path);
        }
}
} // namespace

// Uses plain TEST, without the physics world fixture: these joints hold data and have no kit
// joint. The callbacks pair changed fields with a few untouched ones, which must come back with
// their defaults.
TEST(JointFile, EveryJointClassReadsBackItsStoredFields)
{
    RoundTrip<HingeJoint>(
        ClassID_HingeJoint,
        [](HingeJoint& j) {
            j.SetAnchor(Vector3f(1, 2, 3));
            j.SetAxis(Vector3f(0, 1, 0));
            // Must be off for the connected anchor to be kept: in automatic mode it is overwritten
            // from the anchor.
            j.SetAutoConfigureConnectedAnchor(false);
            j.SetConnectedAnchor(Vector3f(4, 5, 6));
            JointLimits limits;
            limits.min = -20;
            limits.max = 30;
            limits.maxBounce = 0.5f;
            // Set to a value other than zero so that reading back 0 proves the field was left out
            // of the file.
            limits.minHardness = 0.7f;
            j.SetLimits(limits);
            JointMotor motor;
            motor.targetVelocity = 12;
            motor.freeSpin = 1;
            j.SetMotor(motor);
            j.SetUseMotor(true);
            j.SetUseSpring(true);
            j.SetBreakForce(50.0f);
        },
        [](HingeJoint& j) {
            EXPECT_EQ(Vector3f(1, 2, 3), j.GetAnchor());
            EXPECT_EQ(Vector3f(0, 1, 0), j.GetAxis());
            EXPECT_FALSE(j.GetAutoConfigureConnectedAnchor());
            EXPECT_EQ(Vector3f(4, 5, 6), j.GetConnectedAnchor());
            EXPECT_EQ(-20.0f, j.GetLimits().min);
            EXPECT_EQ(30.0f, j.GetLimits().max);
            EXPECT_EQ(0.5f, j.GetLimits().maxBounce);
            // Hardness is not stored.
            EXPECT_EQ(0.0f, j.GetLimits().minHardness);
            EXPECT_EQ(12.0f, j.GetMotor().targetVelocity);
            EXPECT_EQ(1, j.GetMotor().freeSpin);
            EXPECT_TRUE(j.GetUseMotor());
            EXPECT_TRUE(j.GetUseSpring());
            EXPECT_FALSE(j.GetUseLimits());
            EXPECT_EQ(50.0f, j.GetBreakForce());
            // Unbreakable is stored as infinity; the largest float appears only in the kit's copy.
            EXPECT_TRUE(std::isinf(j.GetBreakTorque()));
        });
    RoundTrip<FixedJoint>(
        ClassID_FixedJoint,
        [](FixedJoint& j) {
            // Set away from the default so that the loaded zero anchor shows that a fixed joint
            // doesn't store it.
            j.SetAnchor(Vector3f(1, 2, 3));
            j.SetBreakTorque(7.0f);
        },
        [](FixedJoint& j) {
            // Only the reference and the break limits are stored.
            EXPECT_EQ(Vector3f::zero, j.GetAnchor());
            EXPECT_EQ(Vector3f(1, 0, 0), j.GetAxis());
            EXPECT_EQ(7.0f, j.GetBreakTorque());
        });
    RoundTrip<SpringJoint>(
        ClassID_SpringJoint,
        [](SpringJoint& j) {
            j.SetAnchor(Vector3f(0, 1, 0));
            // The spring joint stores its anchor but not its axis, so this value is lost and the
            // default x axis is read back.
            j.SetAxis(Vector3f(0, 0, 1));
            j.SetSpring(9.0f);
            j.SetMaxDistance(3.0f);
        },
        [](SpringJoint& j) {
            EXPECT_EQ(Vector3f(0, 1, 0), j.GetAnchor());
            EXPECT_EQ(Vector3f(1, 0, 0), j.GetAxis());
            EXPECT_EQ(9.0f, j.GetSpring());
            EXPECT_EQ(3.0f, j.GetMaxDistance());
            EXPECT_FLOAT_EQ(0.2f, j.GetDamper());
        });
    RoundTrip<CharacterJoint>(
        ClassID_CharacterJoint,
        [](CharacterJoint& j) {
            j.SetSwingAxis(Vector3f(0, 0, 1));
            j.SetSwing2Limit(Soft(15, 0.1f, 0.2f, 0.3f));
        },
        [](CharacterJoint& j) {
            EXPECT_EQ(Vector3f(0, 0, 1), j.GetSwingAxis());
            EXPECT_EQ(15.0f, j.GetSwing2Limit().limit);
            EXPECT_EQ(0.3f, j.GetSwing2Limit().damper);
            EXPECT_EQ(-20.0f, j.GetLowTwistLimit().limit);
        });
    RoundTrip<ConfigurableJoint>(
        ClassID_ConfigurableJoint,
        [](ConfigurableJoint& j) {
            j.SetSecondaryAxis(Vector3f(0, 0, 1));
            j.SetAngularZMotion(1);
            j.SetAngularYLimit(Soft(25, 0, 0, 0));
            JointDrive drive;
            drive.mode = 2;
            drive.maximumForce = 4.0f;
            j.SetSlerpDrive(drive);
            // Fields from the middle and the end of the layout are set, because one misplaced
            // field would shift those after it when reading without type trees.
            j.SetTargetRotation(Quaternionf(0, 1, 0, 0));
            j.SetProjectionAngle(7.0f);
            j.SetSwapBodies(true);
            j.SetBreakForce(3.0f);
        },
        [](ConfigurableJoint& j) {
            EXPECT_EQ(Vector3f(0, 0, 1), j.GetSecondaryAxis());
            EXPECT_EQ(1, j.GetAngularZMotion());
            EXPECT_EQ(25.0f, j.GetAngularYLimit().limit);
            EXPECT_EQ(2, j.GetSlerpDrive().mode);
            EXPECT_EQ(4.0f, j.GetSlerpDrive().maximumForce);
            EXPECT_EQ(Quaternionf(0, 1, 0, 0), j.GetTargetRotation());
            EXPECT_EQ(7.0f, j.GetProjectionAngle());
            EXPECT_TRUE(j.GetSwapBodies());
            EXPECT_FALSE(j.GetConfiguredInWorldSpace());
            EXPECT_EQ(3.0f, j.GetBreakForce());
        });
}

namespace
{
// A drive as the first stored version holds it.
struct StoredDriveVersion1
{
    // Mode 0 is the default; the test changes it on chosen drives.
    int32_t mode = 0;
    // Three different values, so a reader that mixed up the fields would be noticed.
    float positionSpring = 1.0f, positionDamper = 2.0f, maximumForce = 3.0f;
    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, which is what makes the reader apply its conversion.
        transfer.SetVersion(1);
        transfer.Transfer(mode, "mode", 0x800);
        transfer.Transfer(positionSpring, "positionSpring", 0x800);
        transfer.Transfer(positionDamper, "positionDamper", 0x800);
        transfer.Transfer(maximumForce, "maximumForce", 0x800);
    }
};

// A configurable joint in its stored layout, with first-version drives.
struct StoredConfigurableJoint
{
    // The file's layout follows the order of the calls in Fields, not the order of these members.
    PPtr<GameObject> gameObject;
    PPtr<Rigidbody> connectedBody;
    Vector3f anchor{0, 1, 0}, axis{1, 0, 0};
    bool autoConfigure = true;
    Vector3f connectedAnchor, secondaryAxis{0, 1, 0};
    // In the order of motionNames: linear x, y, z, then angular x, y, z. Index 1 and index 4 are
    // therefore the limited ones the test looks for.
    int32_t motions[6] = {0, 1, 2, 2, 1, 0};
    // Ordered as limitNames, so index 3 is the angular Y limit.
    SoftJointLimit limits[5];
    Vector3f targetPosition, targetVelocity;
    StoredDriveVersion1 linearDrives[3];
    Quaternionf targetRotation = Quaternionf::identity();
    Vector3f targetAngularVelocity;
    int32_t rotationDriveMode = 1;
    // Ordered as angularNames: angular X, angular YZ, slerp.
    StoredDriveVersion1 angularDrives[3];
    int32_t projectionMode = 0;
    float projectionDistance = 0.1f, projectionAngle = 5.0f;
    bool worldSpace = false, swapBodies = false;
    float breakForce = INFINITY, breakTorque = INFINITY;

    // Writes the fields one after another under the names the engine's joint uses. Names and order
    // must both match it, and a field added there has to be added here at the same place.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // Each table runs parallel to the array it names, so the two must be reordered together.
        static const char* motionNames[6] = {"m_XMotion", "m_YMotion", "m_ZMotion", "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion"};
        static const char* limitNames[5] = {"m_LinearLimit", "m_LowAngularXLimit", "m_HighAngularXLimit", "m_AngularYLimit", "m_AngularZLimit"};
        static const char* linearNames[3] = {"m_XDrive", "m_YDrive", "m_ZDrive"};
        static const char* angularNames[3] = {"m_AngularXDrive", "m_AngularYZDrive", "m_SlerpDrive"};
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(connectedBody, "m_ConnectedBody", 0x800);
        transfer.Transfer(anchor, "m_Anchor", 0x800);
        transfer.Transfer(axis, "m_Axis", 0x800);
        transfer.Transfer(autoConfigure, "m_AutoConfigureConnectedAnchor", 0x800);
        // A single bool leaves the position off the boundary on which the next vector is expected;
        // without this the following values would be read from the wrong place. The pair of bools
        // near the end needs the same.
        transfer.Align();
        transfer.Transfer(connectedAnchor, "m_ConnectedAnchor", 0x800);
        transfer.Transfer(secondaryAxis, "m_SecondaryAxis");
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(motions[i], motionNames[i]);
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(limits[i], limitNames[i]);
        transfer.Transfer(targetPosition, "m_TargetPosition");
        transfer.Transfer(targetVelocity, "m_TargetVelocity");
        for (int i = 0; i < 3; ++i)
            transfer.Transfer(linearDrives[i], linearNames[i]);
        transfer.Transfer(targetRotation, "m_TargetRotation");
        transfer.Transfer(targetAngularVelocity, "m_TargetAngularVelocity");
        transfer.Transfer(rotationDriveMode, "m_RotationDriveMode");
        for (int i = 0; i < 3; ++i)
            transfer.Transfer(angularDrives[i], angularNames[i]);
        transfer.Transfer(projectionMode, "m_ProjectionMode");
        transfer.Transfer(projectionDistance, "m_ProjectionDistance");
        transfer.Transfer(projectionAngle, "m_ProjectionAngle");
        transfer.Transfer(worldSpace, "m_ConfiguredInWorldSpace");
        transfer.Transfer(swapBodies, "m_SwapBodies");
        transfer.Align();
        transfer.Transfer(breakForce, "m_BreakForce");
        transfer.Transfer(breakTorque, "m_BreakTorque");
    }
    // The data and its type tree both come from Fields, so the description can't drift from the
    // bytes it describes. The tree alone needs the enclosing root node, which carries the class
    // name.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "ConfigurableJoint", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

// Writes old drives with a force limit of 3 and loads them as a current joint. A drive with mode 1
// must come back with an unlimited force, while modes 0 and 2 keep their 3.
TEST(JointFile, FirstVersionPositionDrivesLoseTheirForceLimit)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    StoredConfigurableJoint stored;
    // X and slerp get mode 1, Y gets mode 2 and Z stays at 0, so the conversion is seen both on a
    // linear and on an angular drive.
    stored.linearDrives[0].mode = 1;
    stored.linearDrives[1].mode = 2;
    stored.angularDrives[2].mode = 1;
    stored.limits[3].limit = 33.0f;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_ConfigurableJoint, stored));
    ASSERT_TRUE(writer.WriteToFile(path));
    ConfigurableJoint* joint = ReadBackJoint<ConfigurableJoint>(data, path);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(FLT_MAX, joint->GetXDrive().maximumForce);
    // The conversion touches the force limit and leaves the spring value as stored.
    EXPECT_EQ(1.0f, joint->GetXDrive().positionSpring);
    EXPECT_EQ(3.0f, joint->GetYDrive().maximumForce);
    EXPECT_EQ(3.0f, joint->GetZDrive().maximumForce);
    EXPECT_EQ(FLT_MAX, joint->GetSlerpDrive().maximumForce);
    // The remaining checks read fields placed between and after the drives, which shows that the
    // old drive layout was consumed at its right size.
    EXPECT_EQ(1, joint->GetYMotion());
    EXPECT_EQ(1, joint->GetAngularYMotion());
    EXPECT_EQ(33.0f, joint->GetAngularYLimit().limit);
    EXPECT_EQ(1, joint->GetRotationDriveMode());
    EXPECT_TRUE(std::isinf(joint->GetBreakForce()));
    DeleteLoadedJoints(data, path);
}
