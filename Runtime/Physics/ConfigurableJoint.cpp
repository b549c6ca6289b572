/*
 * Keeps the settings of a configurable joint in its own fields and carries them over to a D6 joint
 * of the physics kit. Most changes pass through an NxD6JointDesc: the live joint's description is
 * read, the settings or the frames in it are overwritten, and it is loaded back. Drive targets
 * skip this and go straight to the joint, while a change of space or body order rebuilds it.
 * Fields are stored even when there is no kit joint, so the next Create picks them up.
 */
#include "Runtime/Physics/ConfigurableJoint.h"

#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointKit.h"

KAVRA_IMPLEMENT_SERIALIZE(ConfigurableJoint)

void ConfigurableJoint::Reset()
{
    Joint::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    // In degrees; FillDescriptor converts it to radians.
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = Vector3f::zero;
    m_TargetRotation = Quaternionf::identity();
    m_TargetVelocity = Vector3f::zero;
    m_TargetAngularVelocity = Vector3f::zero;
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

// Yields the anchor and two perpendicular unit axes in world space, or the stored local values
// when there is no transform.
void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis shorter than about 0.0032 has no dependable direction and gives way to X:
    // (0.003,0,0) has a squared length of 0.000009, below the limit.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SecondaryAxis;
    // The primary axis keeps its direction and the secondary one is bent to fit: (1,0,0) with
    // (1,1,0) gives (1,0,0) and (0,1,0).
    OrthoNormalize(&axis, &normal);
    Transform* transform = GetOwnTransform();
    // The anchor is taken as local even when the joint is configured in world space; that flag
    // affects only the axes.
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    if (m_ConfiguredInWorldSpace || transform == nullptr)
        return;
    axis = transform->TransformDirection(axis);
    normal = transform->TransformDirection(normal);
}

// Writes the settings only and leaves the actors and frames in the description alone, so it can be
// laid over one read from a live joint.
void ConfigurableJoint::FillDescriptor(NxD6JointDesc& desc) const
{
    // Motion values are passed on unconverted, so the fields must already hold the kit's own
    // numbers.
    desc.xMotion = m_XMotion;
    desc.yMotion = m_YMotion;
    desc.zMotion = m_ZMotion;
    // The kit calls rotation about the joint's X axis twist and the other two swing, hence Y to
    // swing1 and Z to swing2.
    desc.swing1Motion = m_AngularYMotion;
    desc.swing2Motion = m_AngularZMotion;
    desc.twistMotion = m_AngularXMotion;
    desc.linearLimit = ToKitLimit(m_LinearLimit, false);
    desc.swing1Limit = ToKitLimit(m_AngularYLimit, true);
    desc.swing2Limit = ToKitLimit(m_AngularZLimit, true);
    // Only twist has separate low and high limits; each swing axis has a single one.
    desc.twistLimit = ToKitTwistPair(m_LowAngularXLimit, m_HighAngularXLimit);
    desc.xDrive = ToKitDrive(m_XDrive);
    desc.yDrive = ToKitDrive(m_YDrive);
    desc.zDrive = ToKitDrive(m_ZDrive);
    desc.swingDrive = ToKitDrive(m_AngularYZDrive);
    desc.twistDrive = ToKitDrive(m_AngularXDrive);
    desc.slerpDrive = ToKitDrive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    // The default of 5 degrees becomes about 0.087 radians.
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Replaces all flags, including those read from a live joint. With slerp on, the kit uses
    // slerpDrive in place of the swing and twist drives.
    desc.flags = m_RotationDriveMode != 0 ? NX_D6JOINT_SLERP_DRIVE : 0;
    desc.drivePosition = ToNx(m_TargetPosition);
    desc.driveOrientation = ToNx(m_TargetRotation);
    desc.driveLinearVelocity = ToNx(m_TargetVelocity);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
}

void ConfigurableJoint::Create()
{
    NxD6JointDesc desc;
    // Only a simulating joint lends its current description; otherwise the kit's defaults are the
    // base. Either way the component's settings are laid over it next.
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitDescription(*m_Joint, desc);
    FillDescriptor(desc);
    // Without usable actors no joint may remain, so an existing one is released.
    if (!SetupActors(desc, m_SwapBodies))
        return ReleaseKitJoint();
    if (m_Joint != nullptr)
    {
        // A joint that isn't broken is kept and gets the new description; a broken one is released
        // first so that Commit starts without it.
        if (m_Joint->getState() != NX_JS_BROKEN)
            return Commit(desc);
        ReleaseKitJoint();
    }
    Commit(desc);
}

// Rewrites just the frames chosen by the mask; limits, drives and the rest return as they were
// read.
void ConfigurableJoint::UpdateFrames(int32_t mask)
{
    if (!IsLive() || m_Joint == nullptr)
        return;
    NxD6JointDesc desc;
    SaveKitDescription(*m_Joint, desc);
    FillFrames(desc, mask, m_SwapBodies);
    LoadKitDescription(*m_Joint, desc);
}

// A broken or absent joint is left alone; the fields keep the new values for the next Create.
void ConfigurableJoint::ApplySettings()
{
    if (m_Joint == nullptr || m_Joint->getState() == NX_JS_BROKEN)
        return;
    NxD6JointDesc desc;
    SaveKitDescription(*m_Joint, desc);
    FillDescriptor(desc);
    LoadKitDescription(*m_Joint, desc);
}

// Releasing first makes Create start from a fresh description instead of the old joint's. If the
// component isn't live, it stays without a joint.
void ConfigurableJoint::Recreate()
{
    ReleaseKitJoint();
    if (IsLive())
        Create();
}

// Each of these setters resends the full set of settings, even for a single changed value.
#define KAVRA_CONFIGURABLE_SETTER(NAME, TYPE, FIELD) \
    void ConfigurableJoint::Set##NAME(TYPE value) \
    { \
        FIELD = value; \
        ApplySettings(); \
    }
KAVRA_CONFIGURABLE_SETTER(XMotion, int32_t, m_XMotion)
KAVRA_CONFIGURABLE_SETTER(YMotion, int32_t, m_YMotion)
KAVRA_CONFIGURABLE_SETTER(ZMotion, int32_t, m_ZMotion)
KAVRA_CONFIGURABLE_SETTER(AngularXMotion, int32_t, m_AngularXMotion)
KAVRA_CONFIGURABLE_SETTER(AngularYMotion, int32_t, m_AngularYMotion)
KAVRA_CONFIGURABLE_SETTER(AngularZMotion, int32_t, m_AngularZMotion)
KAVRA_CONFIGURABLE_SETTER(LinearLimit, const SoftJointLimit&, m_LinearLimit)
KAVRA_CONFIGURABLE_SETTER(LowAngularXLimit, const SoftJointLimit&, m_LowAngularXLimit)
KAVRA_CONFIGURABLE_SETTER(HighAngularXLimit, const SoftJointLimit&, m_HighAngularXLimit)
KAVRA_CONFIGURABLE_SETTER(AngularYLimit, const SoftJointLimit&, m_AngularYLimit)
KAVRA_CONFIGURABLE_SETTER(AngularZLimit, const SoftJointLimit&, m_AngularZLimit)
KAVRA_CONFIGURABLE_SETTER(XDrive, const JointDrive&, m_XDrive)
KAVRA_CONFIGURABLE_SETTER(YDrive, const JointDrive&, m_YDrive)
KAVRA_CONFIGURABLE_SETTER(ZDrive, const JointDrive&, m_ZDrive)
KAVRA_CONFIGURABLE_SETTER(AngularXDrive, const JointDrive&, m_AngularXDrive)
KAVRA_CONFIGURABLE_SETTER(AngularYZDrive, const JointDrive&, m_AngularYZDrive)
KAVRA_CONFIGURABLE_SETTER(SlerpDrive, const JointDrive&, m_SlerpDrive)
KAVRA_CONFIGURABLE_SETTER(RotationDriveMode, int32_t, m_RotationDriveMode)
KAVRA_CONFIGURABLE_SETTER(ProjectionMode, int32_t, m_ProjectionMode)
KAVRA_CONFIGURABLE_SETTER(ProjectionDistance, float, m_ProjectionDistance)
KAVRA_CONFIGURABLE_SETTER(ProjectionAngle, float, m_ProjectionAngle)
#undef KAVRA_CONFIGURABLE_SETTER

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    // Only the target changes, so the description round trip isn't needed. Without a D6 joint the
    // value is just stored.
    if (NxD6Joint* d6 = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr)
        d6->setDrivePosition(ToNx(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (NxD6Joint* d6 = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr)
        d6->setDriveOrientation(ToNx(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (NxD6Joint* d6 = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr)
        d6->setDriveLinearVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* d6 = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr)
        d6->setDriveAngularVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // The secondary axis shapes the joint's frame, which ApplySettings doesn't touch.
    UpdateFrames(1);
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool worldSpace)
{
    m_ConfiguredInWorldSpace = worldSpace;
    // The flag changes how the stored axes are read, so the joint is built again.
    Recreate();
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    m_SwapBodies = swap;
    Recreate();
}
