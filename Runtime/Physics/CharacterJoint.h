/*
 * Holds limits, drive and targets as plain fields and mirrors changes into the kit joint while one
 * exists. The getters return these fields and never ask the kit. Building a joint and updating it
 * share FillParts and the Part bits, so a field is translated the same way on both paths. The
 * overridden base methods compute the frame, create the joint and refresh its frames.
 */
#pragma once
// A ball-and-socket joint over the kit's six-degree-of-freedom joint: the twist about the primary
// axis is limited between two angles, the swing away from it by two more; a rotation drive turns
// towards a target rotation.
#include "Runtime/Physics/Joint.h"

struct NxD6JointDesc;

class CharacterJoint : public Joint
{
    KAVRA_DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
    KAVRA_DECLARE_SERIALIZE(CharacterJoint)

public:
    CharacterJoint(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    virtual void SetSwingAxis(const Vector3f& axis);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    void SetRotationDrive(const JointDrive& drive);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // Only while a kit joint exists.
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    void ApplyTargetRotation();
    const Quaternionf& GetConfigurationRotation() const { return m_ConfigurationRotation; }

    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void UpdateFrames(int32_t mask) override;

private:
    // Bits that may be combined: Create passes kTwist | kSwing1 | kSwing2, that is 1 + 2 + 4 = 7,
    // and then the drives on their own as 8.
    enum Part
    {
        kTwist = 1,
        kSwing1 = 2,
        kSwing2 = 4,
        kDrives = 8,
    };
    void FillParts(NxD6JointDesc& desc, uint32_t parts) const;
    void Reapply(uint32_t parts);

    bool m_UseRotationDrive = false;
    Quaternionf m_TargetRotation = Quaternionf::identity();
    Vector3f m_TargetAngularVelocity = Vector3f::zero;
    // Written by CalculateWorldFrame and read by ApplyTargetRotation; it stays identity until a
    // frame has been computed.
    Quaternionf m_ConfigurationRotation = Quaternionf::identity();
    Vector3f m_SwingAxis = Vector3f(0.0f, 1.0f, 0.0f);
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    // The rotation drive, its switch and the two targets are not transferred here, so loading
    // leaves them as they are.
    TransferBase(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferBreakLimits(transfer);
}
