#pragma once
// A capsule collision shape: a cylinder with half-sphere ends along one axis.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class CapsuleCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(CapsuleCollider)

public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5, height 1, along the y axis.
    void Reset() override;
    void SmartReset() override;
    void PostLoad(int32_t mode) override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    // Other subsystems change the height through the physics module's interface, which also
    // updates the shape.
    void SetHeight(float height);
    // 0 x, 1 y, 2 z.
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);

    // The kit's radius (X and Z scales) and cylinder height (Y scale), whatever the direction.
    static float ScaledRadius(float radius, const Vector3f& scale);
    static float ScaledHeight(float radius, float height, const Vector3f& scale);

    AABB GetBounds() override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose) override;
    void TransformChanged(uint32_t mask) override;
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float shrink) override;

private:
    // The capsule's world pose: the kit's axis (local Y) turned onto the direction.
    void GetWorldPose(Vector3f& position, Quaternionf& rotation);

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f::zero;
};

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
