#pragma once
// The 2D collider of polygon paths (m_Poly): a pentagon by default, the outline of the object's
// sprite when it is added at run time, a regular polygon on request; rebuilt after every change.
#include <cstdint>

#include "Runtime/Math/Polygon2D.h"
#include "Runtime/Physics2D/PolygonColliderBase2D.h"

class PolygonCollider2D : public PolygonColliderBase2D
{
    KAVRA_DECLARE_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D)
    KAVRA_DECLARE_SERIALIZE(PolygonCollider2D)

public:
    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : PolygonColliderBase2D(label, mode) {}

    // One path: the regular pentagon of radius 1, first vertex (0, 1), clockwise.
    void Reset() override;
    // The outline of the SpriteRenderer's sprite; without one (or when it traces nothing) the
    // pentagon sized and placed on the local bounds. Builds nothing.
    void SmartReset() override;
    const Polygon2D& GetPoly() const override { return m_Poly; }

    // The first path's points (none without a path).
    dynamic_array<Vector2f> GetPoints() const;
    void SetPoints(const Vector2f* points, size_t count);
    // False for an index outside the paths (the caller reports it); out is then untouched.
    bool GetPath(int index, dynamic_array<Vector2f>& out) const;
    // Rebuilds also when the index was refused.
    void SetPath(int index, const dynamic_array<Vector2f>& points);
    int GetPathCount() const { return m_Poly.GetPathCount(); }
    // A negative count is refused with an error; rebuilds either way.
    void SetPathCount(int count);
    int GetTotalPointCount() const { return m_Poly.GetTotalPointCount(); }
    // One path, the regular polygon of sides points scaled and moved (CreateRegularPolygonPath).
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset);

private:
    Polygon2D m_Poly;
};

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Poly, "m_Poly");
}
