#pragma once
// A box collision shape, fitted to the mesh of its game object.
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(BoxCollider)

public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // A unit box at the centre.
    void Reset() override;
    // Encloses the bounds of the mesh filter's mesh, when there is one.
    void SmartReset() override;
    void PostLoad(int32_t mode) override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    // The kit's half extents under the Transform's scale: abs(scale x size / 2), no lower bound.
    static Vector3f ScaledHalfExtents(const Vector3f& size, const Vector3f& scale);

    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose) override;
    void TransformChanged(uint32_t mask) override;
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float shrink) override;

private:
    Vector3f GetScaledHalfExtents();

    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f::zero;
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}
