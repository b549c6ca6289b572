#pragma once
// The 2D collider of an open polyline (m_Points): one two-sided Box2D edge per segment of the kept
// points (EdgeChain2D.h), all of them together counting as the collider's one shape.
#include <cstddef>
#include <cstdint>

#include "Runtime/Physics2D/Collider2D.h"

class EdgeCollider2D : public Collider2D
{
    KAVRA_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    KAVRA_DECLARE_SERIALIZE(EdgeCollider2D)

public:
    EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

    // (-0.5, 0), (0.5, 0); builds nothing.
    void Reset() override;
    // A horizontal segment across the local bounds through their centre (and a rebuild); bounds
    // narrower than the merge distance give the Reset points, no bounds keep the points.
    void SmartReset() override;
    void Create(Rigidbody2D* ignore) override;
    // The segments are one chain, one shape.
    int32_t GetShapeCount() const override { return m_Fixtures.empty() ? 0 : 1; }

    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }
    // False, changing nothing, for fewer than 2 points (the caller reports it); else rebuilds.
    bool SetPoints(const Vector2f* points, size_t count);
    int GetPointCount() const { return (int)m_Points.size(); }
    int GetEdgeCount() const { return (int)m_Points.size() - 1; }

private:
    dynamic_array<Vector2f> m_Points;
};

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}
