#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/MinMaxAABB.h"

void Mesh::SetVertices(const Vector3f* vertices, size_t count)
{
    m_Vertices.assign(vertices, vertices + count);
    MinMaxAABB box;
    for (const Vector3f& v : m_Vertices)
        box.Encapsulate(v);
    m_Bounds = box.IsValid() ? AABB(box) : AABB::zero;
    // Triangles must never name a vertex that is gone.
    for (uint32_t index : m_Indices)
    {
        if (index >= count)
        {
            m_Indices.clear();
            break;
        }
    }
}

bool Mesh::SetIndices(const uint32_t* indices, size_t count)
{
    if (count % 3 != 0)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Mesh.SetIndices: %zu indices do not make whole triangles", count);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (indices[i] >= m_Vertices.size())
        {
            ErrorStringObjectFormat(GetInstanceID(), "Mesh.SetIndices: index %u is out of bounds for %u vertices",
                                    indices[i], (unsigned)m_Vertices.size());
            return false;
        }
    }
    m_Indices.assign(indices, indices + count);
    return true;
}
