#pragma once
// A collider standing for a ray of fixed length down the Transform's local Y axis: a very thin kit
// capsule that the kit treats as a swept shape. A simple wheel or probe on a rigidbody, or a static
// ray of its own.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class RaycastCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(RaycastCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(RaycastCollider)

public:
    RaycastCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void Reset() override;
    void SmartReset() override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose) override;
    void TransformChanged(uint32_t mask) override;
    void UpdateStaticPose() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetLength() const { return m_Length; }
    void SetLength(float length);

    // The kit capsule's height for a lossy world scale, and its radius.
    static float KitHeight(float length, const Vector3f& scale);
    static float KitRadius(bool trigger) { return trigger ? 0.05f : 0.00001f; }

private:
    // World centre and rotation of the kit capsule (its axis along the local -Y).
    void GetWorldPose(Vector3f& position, Quaternionf& rotation);
    float ScaledLength();

    Vector3f m_Center = Vector3f::zero;
    float m_Length = 1.0f;
};

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", 0x800);
    transfer.Transfer(m_Length, "m_Length", 0x800);
}
