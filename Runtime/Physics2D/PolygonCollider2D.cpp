/*
 * Edits the polygon m_Poly and supplies default shapes for it. SetPoints, SetPath, SetPathCount
 * and CreatePrimitive change the paths first and then call Create(nullptr), inherited from
 * PolygonColliderBase2D, which replaces the fixtures with ones built from the new paths. Reset and
 * SmartReset change the paths alone, so the fixtures follow at a later Create.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Polygon2DPaths.h"
#include "Runtime/Rendering/GameObjectBounds.h"
#include "Runtime/Rendering/SpriteRenderer.h"

KAVRA_IMPLEMENT_SERIALIZE(PolygonCollider2D)

namespace
{
void SetPentagon(Polygon2D& polygon, float radius, const Vector2f& centre)
{
    Polygon2D::TPath path;
    CreateRegularPolygonPath(5, Vector2f(radius, radius), centre, path);
    // The count is set before the path: index 0 has to exist, and further paths of the old outline
    // have to go.
    polygon.SetPathCount(1);
    polygon.SetPath(0, path);
}
} // namespace

void PolygonCollider2D::Reset()
{
    Super::Reset();
    SetPentagon(m_Poly, 1.0f, Vector2f(0.0f, 0.0f));
}

void PolygonCollider2D::SmartReset()
{
    Super::SmartReset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        if (SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>())
            if (Sprite* sprite = renderer->GetSprite().Get())
            {
                m_Poly.GenerateFrom(*sprite, Vector2f(0.0f, 0.0f), 0.25f, 200, true);
                if (m_Poly.GetPathCount() > 0)
                    return;
            }
    }
    float radius = 1.0f;
    Vector2f centre(0.0f, 0.0f);
    AABB bounds;
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        const Vector3f extent = bounds.GetExtent();
        const float larger = std::max(extent.x, extent.y);
        // Extents of 2 by 0.5 give radius 2, taken from the longer axis; bounds that are flat in
        // both x and y give radius 1 rather than a pentagon collapsed to a point.
        radius = larger > 0.0f ? larger : 1.0f;
        centre = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    SetPentagon(m_Poly, radius, centre);
}

dynamic_array<Vector2f> PolygonCollider2D::GetPoints() const
{
    dynamic_array<Vector2f> points;
    if (m_Poly.GetPathCount() > 0)
        points.assign(m_Poly.GetPath(0).begin(), m_Poly.GetPath(0).end());
    return points;
}

void PolygonCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    m_Poly.SetPoints(points, count);
    Create(nullptr);
}

bool PolygonCollider2D::GetPath(int index, dynamic_array<Vector2f>& out) const
{
    if (index < 0 || index >= m_Poly.GetPathCount())
        return false;
    // out receives a copy, so changing it does not alter the collider until it is handed back
    // through SetPath.
    out.assign(m_Poly.GetPath(index).begin(), m_Poly.GetPath(index).end());
    return true;
}

void PolygonCollider2D::SetPath(int index, const dynamic_array<Vector2f>& points)
{
    m_Poly.SetPath(index, points);
    Create(nullptr);
}

void PolygonCollider2D::SetPathCount(int count)
{
    m_Poly.SetPathCount(count);
    Create(nullptr);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset)
{
    // One point per side: bounded like any path, the old paths kept.
    if (sides > Polygon2D::kMaxPathPoints)
    {
        // Returning here leaves m_Poly and the fixtures as they were; exactly kMaxPathPoints sides
        // are still accepted.
        ErrorStringFormat("Cannot create a 2D polygon primitive collider with more than %d sides.",
                          Polygon2D::kMaxPathPoints);
        return;
    }
    Polygon2D::TPath path;
    CreateRegularPolygonPath(sides, scale, offset, path);
    m_Poly.SetPathCount(1);
    m_Poly.SetPath(0, path);
    Create(nullptr);
}
