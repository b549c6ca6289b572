#pragma once
// Merges the vertices of a triangle mesh that sit at exactly the same position (and, with skin
// data, carry the same skin), compacts the vertex arrays to the unique vertices in order of first
// appearance and rewrites the index buffer to refer to them.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/BoneInfluence.h"

// True when at least one vertex was merged and the arrays were rewritten. False when every vertex
// is unique (vertices, skin and indices unchanged, remap the identity) or when the input is
// refused (logged; nothing changed, remap empty): an index that names no vertex, a skin array
// whose length is neither 0 nor the vertex count, or more vertices than the index type can name.
// remap receives, for each input vertex, the unique vertex that replaces it.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& skin,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                  dynamic_array<uint16_t>& remap);

// 32-bit index forms for meshes with more vertices than 16-bit indices can name.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& skin,
                  dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices,
                  dynamic_array<uint32_t>& remap);
