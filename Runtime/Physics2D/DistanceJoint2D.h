#pragma once
// Keeps the two anchors at most a distance apart; they may come closer freely (2.3's rope joint,
// a distance joint with a minimum and maximum length in Box2D 2.4).
#include "Runtime/Physics2D/Joint2D.h"

class DistanceJoint2D : public Joint2D
{
    KAVRA_DECLARE_OBJECT_CLASS(DistanceJoint2D, Joint2D)
    KAVRA_DECLARE_SERIALIZE(DistanceJoint2D)

public:
    DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}

    void Reset() override;
    void Create() override;

    float GetDistance() const { return m_Distance; }
    // Clamped to [0.005, 1000000]; NaN takes the lower end.
    void SetDistance(float distance);

protected:
    void ClampStoredValues() override;

private:
    float m_Distance = 1.0f;
};

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_Distance, "m_Distance");
}
