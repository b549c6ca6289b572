#pragma once
// A box collision shape, fitted to the mesh of its game object.
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(BoxCollider, Collider)

public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // A unit box at the centre.
    void Reset() override;
    // Encloses the bounds of the mesh filter's mesh, when there is one.
    void SmartReset() override;

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }

private:
    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f::one;
};
