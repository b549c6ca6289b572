/*
 * Drives a six-degree-of-freedom kit joint from stored limits, a rotation drive and target values.
 * Create builds the whole description and commits it. After that the limit and drive setters store
 * their value and go through Reapply, which reads the live description, replaces only the named
 * parts and loads it back. The two targets skip that round trip and go straight to the kit joint.
 * CalculateWorldFrame also records the rotation with which ApplyTargetRotation converts a target,
 * so that conversion depends on the last computed frame.
 */
#include "Runtime/Physics/CharacterJoint.h"

#include <algorithm>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointKit.h"

KAVRA_IMPLEMENT_SERIALIZE(CharacterJoint)

namespace
{
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 1e-5f ? Quaternionf::identity() : q / length;
}

// Run after each SaveKitDescription as well as in Create, so the angular limits apply whatever
// motions were read back.
void LimitAngularMotions(NxD6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
}
} // namespace

CharacterJoint::CharacterJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode)
{
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
    m_LowTwistLimit.limit = -20.0f;
    m_HighTwistLimit.limit = 70.0f;
    m_Swing1Limit.limit = 40.0f;
}

void CharacterJoint::Reset()
{
    Joint::Reset();
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
    m_LowTwistLimit = SoftJointLimit();
    m_LowTwistLimit.limit = -20.0f;
    m_HighTwistLimit = SoftJointLimit();
    m_HighTwistLimit.limit = 70.0f;
    m_Swing1Limit = SoftJointLimit();
    m_Swing1Limit.limit = 40.0f;
    m_Swing2Limit = SoftJointLimit();
}

void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis shorter than about 0.003 has no usable direction and is replaced by local x; m_Axis
    // itself keeps its value.
    Vector3f localAxis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    Vector3f localNormal = m_SwingAxis;
    OrthoNormalize(&localAxis, &localNormal);
    Transform* transform = GetOwnTransform();
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    axis = transform != nullptr ? transform->TransformDirection(localAxis) : localAxis;
    normal = transform != nullptr ? transform->TransformDirection(localNormal) : localNormal;
    // Takes the world frame's axis to x, its normal to y and their cross product to z.
    Matrix3x3f m;
    m.SetBasisTransposed(axis, normal, Cross(axis, normal));
    // The conjugate first undoes the object's world rotation, then m turns the result into the
    // joint's axes. For an unrotated object this is the quaternion of m alone.
    m_ConfigurationRotation = MatrixToQuaternion(m) * Conjugate(rotation);
}

void CharacterJoint::FillParts(NxD6JointDesc& desc, uint32_t parts) const
{
    // The kit holds both twist limits as one pair, so changing either of them rewrites both.
    if ((parts & kTwist) != 0)
        desc.twistLimit = ToKitTwistPair(m_LowTwistLimit, m_HighTwistLimit);
    if ((parts & kSwing1) != 0)
        desc.swing1Limit = ToKitLimit(m_Swing1Limit, true);
    if ((parts & kSwing2) != 0)
        desc.swing2Limit = ToKitLimit(m_Swing2Limit, true);
    if ((parts & kDrives) != 0)
    {
        NxJointDriveDesc drive = ToKitDrive(m_RotationDrive);
        drive.driveType = m_UseRotationDrive ? NX_D6JOINT_DRIVE_POSITION : 0;
        desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
    }
}

void CharacterJoint::Create()
{
    NxD6JointDesc desc;
    // Only a simulating joint hands its settings on; otherwise the description starts from its
    // defaults. The motions, limits and drives are overwritten below in both cases.
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitDescription(*m_Joint, desc);
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    FillParts(desc, kTwist | kSwing1 | kSwing2);
    LimitAngularMotions(desc);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    desc.flags = NX_D6JOINT_SLERP_DRIVE;
    FillParts(desc, kDrives);
    if (!SetupActors(desc, false))
        return ReleaseKitJoint();
    Commit(desc);
    if (m_Joint != nullptr)
    {
        Transform* transform = GetOwnTransform();
        // A new joint starts with the object's present rotation as its target, so a target set
        // before a rebuild does not survive it.
        m_TargetRotation = NormalizedOrIdentity(transform != nullptr ? transform->GetRotation() : Quaternionf::identity());
    }
    ApplyTargetRotation();
}

void CharacterJoint::UpdateFrames(int32_t mask)
{
    if (!IsLive() || m_Joint == nullptr)
        return;
    // The present description is read first so that limits and drives survive a change of frames.
    NxD6JointDesc desc;
    SaveKitDescription(*m_Joint, desc);
    LimitAngularMotions(desc);
    FillFrames(desc, mask);
    LoadKitDescription(*m_Joint, desc);
}

void CharacterJoint::Reapply(uint32_t parts)
{
    if (m_Joint == nullptr)
        return;
    NxD6JointDesc desc;
    // Loading a description that could not be read would overwrite the joint's other settings. The
    // new value then stays in its field until the next Create.
    if (!SaveKitDescription(*m_Joint, desc))
        return;
    LimitAngularMotions(desc);
    FillParts(desc, parts);
    LoadKitDescription(*m_Joint, desc);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    UpdateFrames(1);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    Reapply(kTwist);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    Reapply(kTwist);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    Reapply(kSwing1);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    Reapply(kSwing2);
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    Reapply(kDrives);
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (m_Joint == nullptr)
        return;
    m_TargetRotation = NormalizedOrIdentity(rotation);
    ApplyTargetRotation();
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    // Unlike the target rotation, this is kept even without a kit joint, and Create passes it on
    // in the description.
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* d6 = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr)
        d6->setDriveAngularVelocity(ToNx(velocity));
}

void CharacterJoint::ApplyTargetRotation()
{
    NxD6Joint* d6 = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr;
    if (d6 == nullptr)
        return;
    const Quaternionf& q = m_ConfigurationRotation;
    // Conjugating by q keeps the angle and turns only the rotation axis. If q takes y to x, a
    // target of 30 degrees about y is inverted to 30 degrees about -y and reaches the kit as 30
    // degrees about -x.
    d6->setDriveOrientation(ToNx(q * Conjugate(m_TargetRotation) * Conjugate(q)));
}
