/*
 * Keeps the joint's settings as plain members and declares the calls that carry them to the kit.
 * The getters hand back the stored members, not the state of the kit joint, while the setters are
 * defined out of line. Create and UpdateFrames are the same two overrides that FixedJoint and
 * HingeJoint have; ApplySettings, FillDescriptor and Recreate stand beside them here. Transfer
 * walks the members in one fixed sequence, between the base's data and the break limits, so the
 * stored layout follows the order of its calls.
 */
#pragma once
// The kit's six-degree-of-freedom joint almost field for field: each linear and angular motion
// locked, limited or free, soft limits, six drives with their targets and the projection settings;
// the axes may be given in world space and the two bodies swapped in the kit joint.
#include "Runtime/Physics/Joint.h"

// The name alone is enough here, because FillDescriptor takes the descriptor by reference and this
// header never looks inside it.
struct NxD6JointDesc;

class ConfigurableJoint : public Joint
{
    KAVRA_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
    KAVRA_DECLARE_SERIALIZE(ConfigurableJoint)

public:
    // Does nothing beyond the base constructor and the member defaults below.
    ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void Reset() override;

    int32_t GetXMotion() const { return m_XMotion; }
    void SetXMotion(int32_t motion);
    int32_t GetYMotion() const { return m_YMotion; }
    void SetYMotion(int32_t motion);
    int32_t GetZMotion() const { return m_ZMotion; }
    void SetZMotion(int32_t motion);
    int32_t GetAngularXMotion() const { return m_AngularXMotion; }
    void SetAngularXMotion(int32_t motion);
    int32_t GetAngularYMotion() const { return m_AngularYMotion; }
    void SetAngularYMotion(int32_t motion);
    int32_t GetAngularZMotion() const { return m_AngularZMotion; }
    void SetAngularZMotion(int32_t motion);
    // Like the other getters that return a const reference, this one refers into the object, so
    // copy the value first if the old one is needed after a setter call. To change a single field,
    // copy the struct, edit the copy and pass it whole to the setter.
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    // Rotation about x has separate low and high limits, so its range can be lopsided; y and z
    // have one limit each.
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    void SetAngularYLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit);
    const JointDrive& GetXDrive() const { return m_XDrive; }
    void SetXDrive(const JointDrive& drive);
    const JointDrive& GetYDrive() const { return m_YDrive; }
    void SetYDrive(const JointDrive& drive);
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    void SetZDrive(const JointDrive& drive);
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    void SetAngularXDrive(const JointDrive& drive);
    // One drive serves both y and z rotation, unlike the linear drives, which are separate for
    // each axis.
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    void SetAngularYZDrive(const JointDrive& drive);
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    void SetSlerpDrive(const JointDrive& drive);
    int32_t GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetRotationDriveMode(int32_t mode);
    int32_t GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int32_t mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float angle);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetTargetPosition(const Vector3f& position);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    // The only setter declared virtual in this class, so a derived class can replace it.
    virtual void SetSecondaryAxis(const Vector3f& axis);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetConfiguredInWorldSpace(bool worldSpace);
    bool GetSwapBodies() const { return m_SwapBodies; }
    void SetSwapBodies(bool swap);

    // Returns its result through the three reference parameters. FixedJoint and HingeJoint do not
    // override it.
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void UpdateFrames(int32_t mask) override;
    void ApplySettings();

private:
    // Const: it reads the settings and writes only to desc.
    void FillDescriptor(NxD6JointDesc& desc) const;
    void Recreate();

    // Transfer stores these integers as they are, so giving a value a new meaning would change
    // joints that are already saved.
    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit, m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 5.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition = Vector3f::zero;
    // The identity and not four zeros, since a zero quaternion describes no rotation.
    Quaternionf m_TargetRotation = Quaternionf::identity();
    Vector3f m_TargetVelocity = Vector3f::zero;
    Vector3f m_TargetAngularVelocity = Vector3f::zero;
    // Must not be parallel to the main axis, because two parallel directions do not fix a frame.
    // With a main axis of (1, 0, 0) this default leaves (0, 0, 1) as the third direction.
    Vector3f m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
};

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    // The two true arguments have the base store the anchor, axis and connected anchor, which
    // FixedJoint leaves out by passing false.
    TransferBase(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    // The x drive is stored before the shared y and z drive, the reverse of their declaration, so
    // do not reorder these calls to match the members.
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two bools above take one byte each, so the padding puts the break limits back on an
    // aligned offset.
    transfer.Align();
    TransferBreakLimits(transfer);
}
