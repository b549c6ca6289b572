#pragma once
// A triangle mesh. This form holds what the object layer and the physics shapes rely on: vertex
// positions, triangle indices and the bounds of the positions; vertex formats, sub-meshes, upload
// and drawing come with the mesh system.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"

class Mesh : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Mesh, NamedObject)

public:
    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Skipped by the scan for objects that others reference.
    bool IsReferenceScanExempt() const override { return true; }

    // Replaces the positions and recomputes the bounds; the triangles are dropped when one of them
    // names a vertex past the new count.
    void SetVertices(const Vector3f* vertices, size_t count);
    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    // Three indices per triangle; false (logged, nothing changed) for a partial triangle or an index
    // that names no vertex.
    bool SetIndices(const uint32_t* indices, size_t count);
    const dynamic_array<uint32_t>& GetIndices() const { return m_Indices; }
    // Zero for a mesh without vertices.
    const AABB& GetBounds() const { return m_Bounds; }

private:
    dynamic_array<Vector3f> m_Vertices{kMemGeometry};
    dynamic_array<uint32_t> m_Indices{kMemGeometry};
    AABB m_Bounds = AABB::zero;
};
