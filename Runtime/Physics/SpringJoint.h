/*
 * Declares the spring joint's persistent settings and their serialization. The fields are the
 * source of truth: setters store there first and then forward the change to a kit joint if one
 * exists, so values set before creation are picked up by Create.
 */
#pragma once
// Keeps the two anchors between a minimum and a maximum distance with a spring, over the kit's
// distance joint.
#include "Runtime/Physics/Joint.h"

struct NxDistanceJointDesc;

class SpringJoint : public Joint
{
    KAVRA_DECLARE_OBJECT_CLASS(SpringJoint, Joint)
    KAVRA_DECLARE_SERIALIZE(SpringJoint)

public:
    SpringJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void Reset() override;

    float GetSpring() const { return m_Spring; }
    void SetSpring(float spring);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);

    void Create() override;
    void UpdateFrames(int32_t mask) override;

private:
    // Names the group of kit settings a setter has touched, so that Push leaves the others as the
    // kit reports them.
    enum class Changed
    {
        kSpring,
        kDamper,
        kDistances,
    };
    void Push(Changed changed);

    // The two distances may be stored in either order; they are sorted when handed to the kit.
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2.0f;
    float m_Damper = 0.2f;
};

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", 0x800);
    transfer.Transfer(m_Damper, "m_Damper", 0x800);
    transfer.Transfer(m_MinDistance, "m_MinDistance", 0x800);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", 0x800);
    TransferBreakLimits(transfer);
}
