#include "Runtime/Physics/MeshCollider.h"

#include "Runtime/Meshes/Mesh.h"

void MeshCollider::Reset()
{
    Collider::Reset();
    m_Mesh = PPtr<Mesh>();
}

void MeshCollider::SmartReset()
{
    Collider::SmartReset();
    if (Mesh* mesh = GetMeshFromFilter())
        m_Mesh = mesh;
}
