#pragma once
// Per-vertex tangent frames of a triangle mesh from its texture coordinates.
#include <cstdint>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

// Each frame's columns are tangent (increasing u), binormal (increasing v) and normal. Triangles
// with collinear texture coordinates (|det| < 1e-6) or an index outside the vertex range add nothing.
// Returns false (frames untouched) when the temporary sums cannot be allocated.
bool CalculateVertexTangentFrames(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                  Matrix3x3f* outFrames, int vertexCount, const uint32_t* indices, int triangleCount);
