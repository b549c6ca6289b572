#pragma once
// A sphere collision shape.
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class SphereCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(SphereCollider, Collider)

public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5 at the centre: the built-in sphere mesh exactly.
    void Reset() override;

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }

private:
    Vector3f m_Center = Vector3f::zero;
    float m_Radius = 0.5f;
};
