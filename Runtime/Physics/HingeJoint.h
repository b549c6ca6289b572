#pragma once
// Turns about one axis over the kit's revolute joint, with an optional motor, spring and limits
// (all in degrees here, radians in the kit).
#include "Runtime/Physics/Joint.h"

struct NxJointLimitPairDesc;

class HingeJoint : public Joint
{
    KAVRA_DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    KAVRA_DECLARE_SERIALIZE(HingeJoint)

public:
    HingeJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool use);
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

    void Create() override;
    void UpdateFrames(int32_t mask) override;

    // Clamped to [-360, 360] for the kit (reported), in radians, low below high.
    static NxJointLimitPairDesc ConvertJointLimits(const JointLimits& limits);

private:
    void SetFlag(uint32_t bit, bool on);
    void PushMotor();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferBreakLimits(transfer);
}
