#pragma once
// Lets the two bodies slide along one axis, m_Angle degrees from -y towards +x in world space at
// creation (0 slides along -y, 90 along +x), with an optional motor and translation limits. A
// rebuild while running keeps the relative rest angle the joint was first made with.
#include <limits>

#include "Runtime/Physics2D/Joint2D.h"

class SliderJoint2D : public Joint2D
{
    KAVRA_DECLARE_OBJECT_CLASS(SliderJoint2D, Joint2D)
    KAVRA_DECLARE_SERIALIZE(SliderJoint2D)

public:
    SliderJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}

    void Reset() override;
    void Create() override;
    // Keeps the running joint's reference angle for the new one.
    void ReCreate() override;

    float GetAngle() const { return m_Angle; }
    // Clamped to [0, 359.9999]; a running joint is re-created.
    void SetAngle(float degrees);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    // Speed clamped to +-1000000, force to [0, 1000000]; turns the motor on.
    void SetMotor(const JointMotor2D& motor);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    // Both clamped to +-1000000 and stored as given; Box2D gets them ordered. Turns the limits on.
    void SetLimits(const JointTranslationLimits2D& limits);
    // The kept reference angle in radians (+infinity: none).
    float GetKeptReferenceAngle() const { return m_ReferenceAngle; }

protected:
    void ClampStoredValues() override;

private:
    b2PrismaticJoint* GetPrismaticJoint() const { return static_cast<b2PrismaticJoint*>(m_Joint); }

    float m_Angle = 0.0f;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;
    float m_ReferenceAngle = std::numeric_limits<float>::infinity();
};

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
}
