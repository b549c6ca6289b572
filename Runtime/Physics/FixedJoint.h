#pragma once
// Holds the two bodies rigidly together: the kit's six-degree-of-freedom joint, every motion locked.
#include "Runtime/Physics/Joint.h"

class FixedJoint : public Joint
{
    KAVRA_DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    KAVRA_DECLARE_SERIALIZE(FixedJoint)

public:
    FixedJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void Create() override;
    void UpdateFrames(int32_t mask) override;
};

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    // Anchor, axis and connected anchor are not stored.
    TransferBase(transfer, false, false);
    TransferBreakLimits(transfer);
}
