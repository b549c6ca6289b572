#pragma once
// A 2D box: one polygon fixture of m_Size at m_Center, under the lossy world scale of its Transform.
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Physics2D/Collider2D.h"

class BoxCollider2D : public Collider2D
{
    KAVRA_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    KAVRA_DECLARE_SERIALIZE(BoxCollider2D)

public:
    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    void CheckConsistency() override;
    void Reset() override;
    // Fits the game object's local bounds (renderer, else mesh); a unit box without them.
    void SmartReset() override;
    void Create(Rigidbody2D* ignore) override;

    const Vector2f& GetSize() const { return m_Size; }
    // Each component at least 0.0001 (NaN: 0.0001); rebuilds at once.
    void SetSize(const Vector2f& size);
    const Vector2f& GetCenter() const { return m_Center; }
    // A non-finite centre is refused (with an error).
    void SetCenter(const Vector2f& center);

private:
    void ClampStoredValues();

    Vector2f m_Size = Vector2f(0.0f, 0.0f);
    Vector2f m_Center = Vector2f(0.0f, 0.0f);
};

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}
