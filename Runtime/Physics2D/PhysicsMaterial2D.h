#pragma once
// The asset that gives a 2D surface its friction and bounciness; colliders copy both into their
// fixtures when they build them.
#include "Runtime/Objects/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    KAVRA_DECLARE_SERIALIZE(PhysicsMaterial2D)

public:
    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    // Clamped to [0, 100000] (NaN: 0).
    void SetFriction(float friction);
    float GetBounciness() const { return m_Bounciness; }
    // Clamped to [0, 1] (NaN: 0).
    void SetBounciness(float bounciness);

private:
    float m_Friction = 0.4f;
    float m_Bounciness = 0.0f;
};

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", 0x800);
    transfer.Transfer(m_Bounciness, "bounciness", 0x800);
}
