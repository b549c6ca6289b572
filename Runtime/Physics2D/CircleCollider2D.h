#pragma once
// A 2D circle: one circle fixture of m_Radius at m_Center; the larger of the Transform's lossy x and
// y scale scales the radius, so it never becomes an ellipse.
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Physics2D/Collider2D.h"

class CircleCollider2D : public Collider2D
{
    KAVRA_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
    KAVRA_DECLARE_SERIALIZE(CircleCollider2D)

public:
    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void Create(Rigidbody2D* ignore) override;

    float GetRadius() const { return m_Radius; }
    // Clamped to [0.0001, 1000000] (NaN: 0.0001); rebuilds only when fixtures exist.
    void SetRadius(float radius);
    const Vector2f& GetCenter() const { return m_Center; }
    // A non-finite centre is refused (with an error).
    void SetCenter(const Vector2f& center);

private:
    void ClampStoredValues();

    float m_Radius = 0.5f;
    Vector2f m_Center = Vector2f(0.0f, 0.0f);
};

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}
