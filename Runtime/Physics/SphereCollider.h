/*
 * Declares a collider that persists an unscaled radius and centre. Both feed the shape through the
 * overrides below, while ScaledRadius is static, so its size rule can be applied without an
 * instance.
 */
#pragma once
// A sphere collision shape.
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class SphereCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(SphereCollider)

public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5 at the centre: the built-in sphere mesh exactly.
    void Reset() override;
    void SmartReset() override;
    void PostLoad(int32_t mode) override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    // abs(largest abs scale x radius), at least 1e-5.
    static float ScaledRadius(float radius, const Vector3f& scale);

    AABB GetBounds() override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose) override;
    void TransformChanged(uint32_t mask) override;
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float shrink) override;

private:
    float GetScaledRadius();

    // Radius and centre start at the same values that Reset is documented to give, so a newly
    // constructed sphere is usable before anything is loaded.
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f::zero;
};

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    // The base data goes through first, then radius, then centre; changing this order would change
    // the order of the stored fields.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}
