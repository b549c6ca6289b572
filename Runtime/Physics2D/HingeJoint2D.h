#pragma once
// Lets the two bodies turn about one anchor, with an optional motor (degrees per second, maximum
// torque) and angle limits (degrees). A rebuild while running keeps the relative rest angle the
// joint was first made with.
#include <limits>

#include "Runtime/Physics2D/Joint2D.h"

class HingeJoint2D : public Joint2D
{
    KAVRA_DECLARE_OBJECT_CLASS(HingeJoint2D, Joint2D)
    KAVRA_DECLARE_SERIALIZE(HingeJoint2D)

public:
    HingeJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}

    void Reset() override;
    void Create() override;
    // Keeps the running joint's reference angle for the new one.
    void ReCreate() override;

    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    // Speed clamped to +-1000000, force to [0, 1000000]; turns the motor on.
    void SetMotor(const JointMotor2D& motor);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointAngleLimit2D& GetLimits() const { return m_AngleLimits; }
    // Both clamped to +-359.9999 and stored as given; Box2D gets them ordered. Turns the limits on.
    void SetLimits(const JointAngleLimit2D& limits);
    // The kept reference angle in radians (+infinity: none).
    float GetKeptReferenceAngle() const { return m_ReferenceAngle; }

protected:
    void ClampStoredValues() override;

private:
    b2RevoluteJoint* GetRevoluteJoint() const { return static_cast<b2RevoluteJoint*>(m_Joint); }

    JointMotor2D m_Motor;
    JointAngleLimit2D m_AngleLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;
    float m_ReferenceAngle = std::numeric_limits<float>::infinity();
};

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}
