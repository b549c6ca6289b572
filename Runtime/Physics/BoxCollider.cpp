#include "Runtime/Physics/BoxCollider.h"

#include "Runtime/Meshes/Mesh.h"

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::SmartReset()
{
    Collider::SmartReset();
    Mesh* mesh = GetMeshFromFilter();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    const AABB& bounds = mesh->GetBounds();
    m_Center = bounds.GetCenter();
    m_Size = bounds.GetExtent() * 2.0f;
}
