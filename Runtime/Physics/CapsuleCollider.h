#pragma once
// A capsule collision shape: a cylinder with half-sphere ends along one axis.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class CapsuleCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)

public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5, height 1, along the y axis.
    void Reset() override;

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    // 0 x, 1 y, 2 z.
    int32_t GetDirection() const { return m_Direction; }
    // Other subsystems change the height through the physics module's interface, which also
    // updates the shape.
    void SetHeight(float height);

private:
    Vector3f m_Center = Vector3f::zero;
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
};
