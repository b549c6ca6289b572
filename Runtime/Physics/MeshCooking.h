#pragma once
// Meshes turned into cooked kit meshes: the collision data taken from a mesh (positions, triangle
// list, vertices at equal positions welded) and the kit's convex or triangle cooking of it.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"

class Mesh;
class Matrix4x4f;
class NxStream;

struct CollisionMeshData
{
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemDynamicArray);
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemDynamicArray);
    // For each vertex of the mesh, the welded vertex that replaces it.
    dynamic_array<uint16_t> remap = dynamic_array<uint16_t>(kMemDynamicArray);
};

// False for a mesh without vertices (silently), a mesh that is not readable or one with a line or
// point sub-mesh (both logged).
bool ExtractCollisionMeshData(const Mesh& mesh, CollisionMeshData& data);

// Transform flags: non-zero bakes the matrix's rotation and scale into the vertices; bit value 4
// (a mirroring matrix) flips the triangle mesh's normals.
enum { kCookMirrored = 4 };
// Cooks the mesh into the stream as a convex hull of its points or as a triangle mesh.
bool CookMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags, NxStream& stream);

// Kit meshes as the physics module hands them out: an NxConvexMesh or NxTriangleMesh address.
// Made from cooked data (0, reported by the kit, when it is refused or there is no kit) or cooked
// from a mesh through a temporary stream (0 when cooking fails); released by their kind.
uintptr_t CreateKitMesh(bool convex, const NxStream* stream);
uintptr_t CreateKitMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags);
void ReleaseKitMesh(bool convex, uintptr_t mesh);
