#pragma once
// Keeps the two anchors at a rest distance, softly: a spring of a frequency (Hz) and damping ratio,
// rigid at frequency 0. Box2D 2.4 takes a stiffness and damping instead, which depend on the
// bodies' masses: they are computed again whenever a mass changes.
#include "Runtime/Physics2D/Joint2D.h"

class SpringJoint2D : public Joint2D
{
    KAVRA_DECLARE_OBJECT_CLASS(SpringJoint2D, Joint2D)
    KAVRA_DECLARE_SERIALIZE(SpringJoint2D)

public:
    SpringJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}

    void Reset() override;
    void Create() override;
    void MassChanged() override;

    float GetDistance() const { return m_Distance; }
    // Clamped to [0.005, 1000000]; NaN takes the lower end.
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    // Clamped to [0, 1].
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    // Clamped to [0, 1000000].
    void SetFrequency(float frequency);

protected:
    void ClampStoredValues() override;

private:
    void ApplySpring();

    float m_Distance = 1.0f;
    float m_DampingRatio = 0.0f;
    float m_Frequency = 10.0f;
};

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}
